#pragma once
// The road drawing of the simulation window as plain rectangles, so it can be checked
// pixel by pixel without a window.

#include <QColor>

#include <array>
#include <cstdint>
#include <vector>

#include "sim_types.h"

// One filled rectangle with a one-pixel black outline. It covers the pixels Left..Right-1
// and Top..Bottom-1.
struct TRoadRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    QColor Fill;
};

// The road first, then one bar per vehicle from the lead vehicle on, for a window whose
// outer size is outerW x outerH. kindColours is indexed by TVehicleKind.
std::vector<TRoadRect> RoadRectangles(int outerW, int outerH, const TSimState& state, int32_t roadLength,
                                      const QColor& roadColour, const std::array<QColor, 3>& kindColours);

// Black outline and filled inside; a rectangle 1 or 2 pixels across shows only its outline.
class QPainter;
void PaintRoadRect(QPainter& painter, const TRoadRect& rect);
