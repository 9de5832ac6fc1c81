#include "road_drawing.h"

#include <QPainter>

#include <algorithm>

#include "rounding.h"

namespace {

int Rounded(double x) { return static_cast<int>(RoundHalfEven(x)); }

}  // namespace

std::vector<TRoadRect> RoadRectangles(int outerW, int outerH, const TSimState& state, int32_t roadLength,
                                      const QColor& roadColour, const std::array<QColor, 3>& kindColours) {
    const double a = 0.1 * outerW;
    const double b = 0.8 * outerW;
    const int y = Rounded(0.9 * outerH);

    std::vector<TRoadRect> rects;
    rects.reserve(static_cast<size_t>(std::max(state.LastVehicle + 1, 0)) + 1);
    rects.push_back({Rounded(a), y, Rounded(a + b) + 20, y + 20, roadColour});
    if (roadLength <= 0) return rects;  // the parameter check never lets this through

    for (int32_t i = 0; i <= state.LastVehicle; ++i) {
        const TVehicle& v = state.Vehicles[i];
        const size_t kind = static_cast<size_t>(std::clamp<int32_t>(v.Kind, vkCar, vkLorry));
        const int x = Rounded(a + b * (static_cast<double>(v.Position) / roadLength));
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
