// SPDX-License-Identifier: MIT
#include "road_drawing.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "rounding.h"

namespace {

// Computes the road, its vehicles and the legend as pixel rectangles, and paints them in separate
// functions. RoadRectangles and RoadLegend share one geometry: the road runs from 0.1 to 0.9 of
// the outer width, its top at 0.9 of the outer height. RoadLegendOuterSize solves the same
// formulas backwards for the least window size, so a change to a share or gap must be made in all
// three.
int Rounded(double x) { return static_cast<int>(RoundHalfEven(x)); }

// The legend's measures: the road strip's height, a free row above it, the gaps around the
// crossing's mark and between the keys.
constexpr int StripHeight = 20;
// The mark is 2 * 4 + 1 = 9 pixels wide, with the road's midpoint as its middle pixel.
constexpr int MarkHalfWidth = 4;
constexpr int TextGap = 4;
constexpr int KeyGap = 10;
constexpr int KeysClearOfMark = 8;

const QString KindNames[] = {QStringLiteral("Car"), QStringLiteral("Bus"), QStringLiteral("Lorry")};

// Used both to show and to measure the text, so the size RoadLegendOuterSize asks for matches what
// is drawn.
QString CrossingText(int32_t peopleWaiting) { return QStringLiteral("Crossing: %1 waiting").arg(peopleWaiting); }

// Two pixels less than the text at top and bottom, kept within 3 to 10: text 7 high gives 3, 12
// gives 8, 20 gives 10.
int SwatchSide(int textHeight) { return std::max(3, std::min(textHeight - 4, 10)); }

}  // namespace

std::vector<TRoadRect> RoadRectangles(int outerW, int outerH, const TSimState& state, int32_t roadLength,
                                      const QColor& roadColour, const std::array<QColor, 3>& kindColours) {
    const double a = 0.1 * outerW;
    const double b = 0.8 * outerW;
    const int y = Rounded(0.9 * outerH);

    std::vector<TRoadRect> rects;
    // LastVehicle is the last index in use, so -1 means no vehicles; max keeps a negative count
    // out of the unsigned cast.
    rects.reserve(static_cast<size_t>(std::max(state.LastVehicle + 1, 0)) + 1);
    // The strip goes 20 pixels past the road's end, so a vehicle positioned right at the end still
    // has road under it. At outer width 800 it spans 80 to 740.
    rects.push_back({Rounded(a), y, Rounded(a + b) + 20, y + 20, roadColour});
    if (roadLength <= 0) return rects;  // the parameter check never lets this through

    for (int32_t i = 0; i <= state.LastVehicle; ++i) {
        const TVehicle& v = state.Vehicles[i];
        // Clamped because the kind indexes both VehicleLength and kindColours.
        const size_t kind = static_cast<size_t>(std::clamp<int32_t>(v.Kind, vkCar, vkLorry));
        const int x = Rounded(a + b * (static_cast<double>(v.Position) / roadLength));
        // At outer width 800 and road length 1000, position 250 gives x = 80 + 640 * 0.25 = 240,
        // and a length of 5 gives 3.2, so 3 pixels. The minimum of 1 keeps vehicles visible on
        // long roads.
        const int w = std::max(1, Rounded(b * (static_cast<double>(VehicleLength[kind]) / roadLength)));
        rects.push_back({x, y, x + w, y + 20, kindColours[kind]});
    }
    return rects;
}

void PaintRoadRect(QPainter& painter, const TRoadRect& rect) {
    const int w = rect.Right - rect.Left;
    const int h = rect.Bottom - rect.Top;
    if (w <= 0 || h <= 0) return;
    // Black first, then the colour one pixel in from each side: a 5 x 20 bar gets 3 x 18 of
    // colour.
    painter.fillRect(rect.Left, rect.Top, w, h, Qt::black);
    if (w > 2 && h > 2) painter.fillRect(rect.Left + 1, rect.Top + 1, w - 2, h - 2, rect.Fill);
}

TRoadLegend RoadLegend(int outerW, int outerH, int bandTop, int32_t peopleWaiting,
                       const std::array<QColor, 3>& kindColours, const QFont& windowFont) {
    TRoadLegend legend;
    const double a = 0.1 * outerW;
    const double b = 0.8 * outerW;
    const int roadTop = Rounded(0.9 * outerH);
    const int room = roadTop - bandTop;  // rows bandTop .. roadTop - 1
    constexpr int SmallestText = 7;
    // The legend returned here has an empty Crossing, so Shown() is false and nothing is painted.
    if (room < SmallestText + 1) return legend;

    // The window's font, made smaller where the band is lower than its text.
    QFont font = windowFont;
    int textHeight = QFontMetrics(font).height();
    // Goes down one pixel size at a time until the text leaves a row free, ending at size 7. A
    // window font that already fits is left as it is.
    for (int pixels = room; textHeight > room - 1 && pixels >= SmallestText; --pixels) {
        font.setPixelSize(pixels);
        textHeight = QFontMetrics(font).height();
    }
    if (textHeight > room - 1) return legend;
    legend.Font = font;
    const QFontMetrics metrics(font);
    const int top = roadTop - 1 - textHeight;  // one free row above the strip

    const int middle = Rounded(a + b / 2);
    legend.Crossing = QRect(middle - MarkHalfWidth, top, 2 * MarkHalfWidth + 1, textHeight);
    legend.CrossingText = CrossingText(peopleWaiting);
    // QRect::right() is the last pixel covered, not one past it: a mark ending at 404 puts the
    // text at 408.
    legend.CrossingTextBox =
        QRect(legend.Crossing.right() + TextGap, top, metrics.horizontalAdvance(legend.CrossingText), textHeight);

    const int side = SwatchSide(textHeight);
    int x = Rounded(a);
    std::vector<TRoadLegend::TKey> keys;
    for (size_t k = 0; k < 3; ++k) {
        TRoadLegend::TKey key;
        key.Swatch = QRect(x, top + (textHeight - side) / 2, side, side);
        key.Fill = kindColours[k];
        key.Text = KindNames[k];
        key.TextBox = QRect(key.Swatch.right() + TextGap, top, metrics.horizontalAdvance(key.Text), textHeight);
        x = key.TextBox.right() + 1 + KeyGap;
        keys.push_back(key);
    }
    // The keys are shown all together or not at all; the crossing stays either way. With the mark
    // starting at 396, the last name may end at 387 at most.
    if (keys.back().TextBox.right() + KeysClearOfMark < legend.Crossing.left()) legend.Keys = std::move(keys);
    return legend;
}

QSize RoadLegendOuterSize(int bandTop, const QFont& windowFont, int32_t widestWaiting, const QSize& frame) {
    const QFontMetrics metrics(windowFont);
    const int textHeight = metrics.height();
    // The road's top at 0.9 of the height, a free row and the text above it; the strip inside.
    const int height = std::max(static_cast<int>(std::ceil((bandTop + textHeight + 2) / 0.9)),
                                10 * (StripHeight + frame.height()) + 1);
    // The keys from 0.1 of the width to clear of the mark at its middle ...
    int keys = 2 * KeyGap;
    for (const QString& name : KindNames) keys += SwatchSide(textHeight) + TextGap + metrics.horizontalAdvance(name);
    // The keys have the stretch from 0.1 to 0.5 of the width, hence 0.4; the 2 is spare for
    // rounding.
    const int forKeys = static_cast<int>(std::ceil((keys + KeysClearOfMark + MarkHalfWidth + 2) / 0.4));
    // ... and the crossing's text after the mark, inside the client area.
    const int text = metrics.horizontalAdvance(CrossingText(widestWaiting));
    // The text starts at the middle, so half the width must hold it and the frame: text 120 and
    // frame 10 give 2 * 142 + 2 = 286.
    const int forCrossing = 2 * (MarkHalfWidth + TextGap + text + TextGap + frame.width()) + 2;
    return {std::max(forKeys, forCrossing), height};
}

void PaintRoadLegend(QPainter& painter, const TRoadLegend& legend, const QColor& text) {
    if (!legend.Shown()) return;
    painter.save();
    painter.setFont(legend.Font);
    painter.setPen(text);
    for (const TRoadLegend::TKey& key : legend.Keys) {
        // TRoadRect's Right and Bottom lie one past the last pixel, hence the + 1.
        PaintRoadRect(painter, {key.Swatch.left(), key.Swatch.top(), key.Swatch.right() + 1, key.Swatch.bottom() + 1,
                                key.Fill});
        painter.drawText(key.TextBox, Qt::AlignLeft | Qt::AlignVCenter, key.Text);
    }
    // The zebra: black and white bars across the mark, in a black outline.
    const QRect mark = legend.Crossing;
    painter.fillRect(mark, Qt::black);
    // Two white rows, then two black. min keeps the bottom outline: for rows 524 to 539 the last
    // bar, at 538, is one row high.
    for (int y = mark.top() + 2; y < mark.bottom(); y += 4)
        painter.fillRect(mark.left() + 1, y, mark.width() - 2, std::min(2, mark.bottom() - y), Qt::white);
    painter.drawText(legend.CrossingTextBox, Qt::AlignLeft | Qt::AlignVCenter, legend.CrossingText);
    painter.restore();
}
