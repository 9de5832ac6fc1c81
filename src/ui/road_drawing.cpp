// SPDX-License-Identifier: MIT
#include "road_drawing.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

#include "rounding.h"

namespace {

// Turns the simulation state into pixel rectangles and a legend layout, then paints them.
// RoadRectangles and RoadLegend do the geometry without a painter; PaintRoadRect and
// PaintRoadLegend draw what they return. Both layouts start the road at a tenth of the outer
// width, give it eight tenths and put its top at nine tenths of the outer height, so these factors
// must change together or the crossing leaves the road's midpoint.
int Rounded(double x) { return static_cast<int>(RoundHalfEven(x)); }

}  // namespace

std::vector<TRoadRect> RoadRectangles(int outerW, int outerH, const TSimState& state, int32_t roadLength,
                                      const QColor& roadColour, const std::array<QColor, 3>& kindColours) {
    const double a = 0.1 * outerW;
    const double b = 0.8 * outerW;
    const int y = Rounded(0.9 * outerH);

    std::vector<TRoadRect> rects;
    rects.reserve(static_cast<size_t>(std::max(state.LastVehicle + 1, 0)) + 1);
    // The strip runs 20 pixels past the scaled length, so a vehicle at Position == roadLength
    // still starts on it.
    rects.push_back({Rounded(a), y, Rounded(a + b) + 20, y + 20, roadColour});
    if (roadLength <= 0) return rects;  // the parameter check never lets this through

    for (int32_t i = 0; i <= state.LastVehicle; ++i) {
        const TVehicle& v = state.Vehicles[i];
        // Kind is used as an array index below, so a value outside car to lorry is clamped first.
        const size_t kind = static_cast<size_t>(std::clamp<int32_t>(v.Kind, vkCar, vkLorry));
        // With outerW 640, a is 64 and b is 512: position 500 on a road of 1000 gives x = 64 + 256
        // = 320.
        const int x = Rounded(a + b * (static_cast<double>(v.Position) / roadLength));
        // At least one pixel, because PaintRoadRect skips a rectangle without width and a short
        // vehicle on a long road would vanish.
        const int w = std::max(1, Rounded(b * (static_cast<double>(VehicleLength[kind]) / roadLength)));
        rects.push_back({x, y, x + w, y + 20, kindColours[kind]});
    }
    return rects;
}

void PaintRoadRect(QPainter& painter, const TRoadRect& rect) {
    const int w = rect.Right - rect.Left;
    const int h = rect.Bottom - rect.Top;
    if (w <= 0 || h <= 0) return;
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
    if (room < SmallestText + 1) return legend;

    // The window's font, made smaller where the band is lower than its text.
    QFont font = windowFont;
    int textHeight = QFontMetrics(font).height();
    // Tries pixel sizes from the band height down to 7 until one row stays free; a window font
    // that already fits is kept. With room 12 the text may be 11 rows high.
    for (int pixels = room; textHeight > room - 1 && pixels >= SmallestText; --pixels) {
        font.setPixelSize(pixels);
        textHeight = QFontMetrics(font).height();
    }
    if (textHeight > room - 1) return legend;
    legend.Font = font;
    const QFontMetrics metrics(font);
    const int top = roadTop - 1 - textHeight;  // one free row above the strip

    const int middle = Rounded(a + b / 2);
    legend.Crossing = QRect(middle - 4, top, 9, textHeight);
    legend.CrossingText = QStringLiteral("Crossing: %1 waiting").arg(peopleWaiting);
    // QRect::right() is the last pixel inside, so + 4 leaves three free pixels.
    legend.CrossingTextBox =
        QRect(legend.Crossing.right() + 4, top, metrics.horizontalAdvance(legend.CrossingText), textHeight);

    static const QString names[] = {QStringLiteral("Car"), QStringLiteral("Bus"), QStringLiteral("Lorry")};
    const int side = std::max(3, std::min(textHeight - 4, 10));
    int x = Rounded(a);
    std::vector<TRoadLegend::TKey> keys;
    for (size_t k = 0; k < 3; ++k) {
        TRoadLegend::TKey key;
        key.Swatch = QRect(x, top + (textHeight - side) / 2, side, side);
        key.Fill = kindColours[k];
        key.Text = names[k];
        key.TextBox = QRect(key.Swatch.right() + 4, top, metrics.horizontalAdvance(key.Text), textHeight);
        x = key.TextBox.right() + 1 + 10;
        keys.push_back(key);
    }
    // The keys are kept or dropped together, judged by where the last text ends.
    if (keys.back().TextBox.right() + 8 < legend.Crossing.left()) legend.Keys = std::move(keys);
    return legend;
}

void PaintRoadLegend(QPainter& painter, const TRoadLegend& legend, const QColor& text) {
    if (!legend.Shown()) return;
    painter.save();
    painter.setFont(legend.Font);
    painter.setPen(text);
    for (const TRoadLegend::TKey& key : legend.Keys) {
        // TRoadRect excludes its right and bottom edges while QRect includes them, hence the + 1.
        PaintRoadRect(painter, {key.Swatch.left(), key.Swatch.top(), key.Swatch.right() + 1, key.Swatch.bottom() + 1,
                                key.Fill});
        painter.drawText(key.TextBox, Qt::AlignLeft | Qt::AlignVCenter, key.Text);
    }
    // The zebra: black and white bars across the mark, in a black outline.
    const QRect mark = legend.Crossing;
    painter.fillRect(mark, Qt::black);
    // White bars two rows high, every four rows; the min keeps the last row black. A mark of 8
    // rows gets white in rows 2, 3 and 6.
    for (int y = mark.top() + 2; y < mark.bottom(); y += 4)
        painter.fillRect(mark.left() + 1, y, mark.width() - 2, std::min(2, mark.bottom() - y), Qt::white);
    painter.drawText(legend.CrossingTextBox, Qt::AlignLeft | Qt::AlignVCenter, legend.CrossingText);
    painter.restore();
}
