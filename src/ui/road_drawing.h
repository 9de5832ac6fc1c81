// SPDX-License-Identifier: MIT
#pragma once
// The road drawing of the simulation window as plain rectangles, so it can be checked
// pixel by pixel without a window.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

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

// The legend in the free band above the road strip, from `bandTop` (below the lowest
// control) down to the strip, never on it: the crossing marked at the road's midpoint with
// the people waiting, and the three vehicle colours with their names. Empty where the band
// is too low for text; the names are left out where they would reach the crossing's text.
struct TRoadLegend {
    struct TKey {
        QRect Swatch;
        QColor Fill;
        QRect TextBox;
        QString Text;
    };
    std::vector<TKey> Keys;
    QRect Crossing;  // a small zebra over the midpoint
    QRect CrossingTextBox;
    QString CrossingText;
    QFont Font;
    bool Shown() const { return !Crossing.isEmpty(); }
};

TRoadLegend RoadLegend(int outerW, int outerH, int bandTop, int32_t peopleWaiting,
                       const std::array<QColor, 3>& kindColours, const QFont& windowFont);
// The least outer size of a window whose legend, from `bandTop` down, shows in `windowFont`
// itself with every name and up to `widestWaiting` people waiting, the road strip inside the
// client area; `frame` is the window's frame (width and height) around that area.
QSize RoadLegendOuterSize(int bandTop, const QFont& windowFont, int32_t widestWaiting, const QSize& frame);
void PaintRoadLegend(QPainter& painter, const TRoadLegend& legend, const QColor& text);
