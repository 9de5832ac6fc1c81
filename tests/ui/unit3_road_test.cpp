// SPDX-License-Identifier: MIT
// The road drawing's rectangles and pixels at the design size.

#include <QImage>
#include <QPainter>
#include <QTest>

#include "road_drawing.h"

namespace {

const QColor RoadColour(240, 240, 240);
// Indexed by a vehicle's kind, as in KindColours[vkBus]. The three colours differ from each other
// and from the road's grey, so a bar filled for the wrong kind fails its comparison.
const std::array<QColor, 3> KindColours = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};

// LastVehicle is the index of the last used entry, not a count: -1 means an empty road, and three
// vehicles leave it at 2. The pre-increment fills Vehicles from index 0 in list order.
TSimState StateWith(std::initializer_list<TVehicle> vehicles) {
    TSimState state;
    state.LastVehicle = -1;
    for (const TVehicle& v : vehicles) state.Vehicles[++state.LastVehicle] = v;
    return state;
}

}  // namespace

class RoadTest : public QObject {
    Q_OBJECT
private slots:
    // An empty road still yields one rectangle. Its left edge is 55.3 rounded to 55, and its top
    // is 0.9 * 572 = 514.8 rounded to 515.
    void roadRectangle() {
        const TSimState state = StateWith({});
        const auto rects = RoadRectangles(553, 572, state, 1000, RoadColour, KindColours);
        QCOMPARE(rects.size(), size_t(1));
        QCOMPARE(rects[0].Left, 55);
        QCOMPARE(rects[0].Top, 515);
        QCOMPARE(rects[0].Right, 518);
        QCOMPARE(rects[0].Bottom, 535);
        QCOMPARE(rects[0].Fill, RoadColour);
    }

    // The expected left edge is 55.3 + 442.4 * position / roadLength, rounded: the full length
    // gives 497.7, so 498. Widths shrink as the road gets longer but stay at 1 or more, so a car's
    // 0.44 px still shows.
    void vehicleBars_data() {
        QTest::addColumn<int>("roadLength");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("width");
        QTest::newRow("car at the start") << 1000 << int(vkCar) << 0 << 55 << 2;
        QTest::newRow("bus at the start") << 1000 << int(vkBus) << 0 << 55 << 4;
        QTest::newRow("lorry at the end") << 1000 << int(vkLorry) << 1000 << 498 << 4;
        QTest::newRow("car at the midpoint") << 1000 << int(vkCar) << 500 << 276 << 2;  // 55.3 + 221.2
        QTest::newRow("car on a long road") << 5000 << int(vkCar) << 0 << 55 << 1;    // 0.44 px
        QTest::newRow("lorry on a long road") << 5000 << int(vkLorry) << 5000 << 498 << 1;  // 0.88 px
        // A position beyond the road length is not clamped: 55.3 + 1.05 * 442.4 = 519.82, so the
        // bar starts at 520, to the right of the road's edge at 518.
        QTest::newRow("past the end") << 1000 << int(vkCar) << 1050 << 520 << 2;
    }
    void vehicleBars() {
        QFETCH(int, roadLength);
        QFETCH(int, kind);
        QFETCH(int, position);
        QFETCH(int, left);
        QFETCH(int, width);
        const TSimState state = StateWith({{kind, position, 1}});
        const auto rects = RoadRectangles(553, 572, state, roadLength, RoadColour, KindColours);
        QCOMPARE(rects.size(), size_t(2));
        QCOMPARE(rects[1].Left, left);
        QCOMPARE(rects[1].Right - rects[1].Left, width);
        QCOMPARE(rects[1].Top, 515);
        QCOMPARE(rects[1].Bottom, 535);
        QCOMPARE(rects[1].Fill, KindColours[static_cast<size_t>(kind)]);
    }

    // The positions fall while the indices rise, so sorting the bars by position would fail here.
    // Index 0 is the road, which puts vehicle i at rectangle i + 1.
    void barsInVehicleOrder() {
        const TSimState state = StateWith({{vkLorry, 300, 4}, {vkBus, 100, 2}, {vkCar, 0, 1}});
        const auto rects = RoadRectangles(553, 572, state, 1000, RoadColour, KindColours);
        QCOMPARE(rects.size(), size_t(4));
        QCOMPARE(rects[1].Fill, KindColours[vkLorry]);
        QCOMPARE(rects[2].Fill, KindColours[vkBus]);
        QCOMPARE(rects[3].Fill, KindColours[vkCar]);
    }

    // Ties go to the even neighbour: H 565 gives 0.9 H = 508.5 -> 508, H 575 gives 517.5 -> 518.
    void tiesToEven() {
        // Rounding halves up would give 509 here. The 575 case gives 518 under that rule too, but
        // it rules out truncation to 517.
        QCOMPARE(RoadRectangles(553, 565, StateWith({}), 1000, RoadColour, KindColours)[0].Top, 508);
        QCOMPARE(RoadRectangles(553, 575, StateWith({}), 1000, RoadColour, KindColours)[0].Top, 518);
    }

    // Pixels: the outline is black, a bus bar has 2 pixels of colour inside, a car bar none.
    void paintedPixels() {
        const TSimState state = StateWith({{vkBus, 500, 1}, {vkCar, 0, 1}});
        const auto rects = RoadRectangles(553, 572, state, 1000, RoadColour, KindColours);
        QImage image(553, 572, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read. The rectangles are
            // painted in vector order, road first, so that the bars lie on top of it.
            QPainter painter(&image);
            for (const TRoadRect& r : rects) PaintRoadRect(painter, r);
        }
        const auto px = [&image](int x, int y) { return QColor(image.pixel(x, y)); };
        // Road: 55..517 x 515..534, outline black, inside the road colour, nothing beyond.
        QCOMPARE(px(55, 525), QColor(Qt::black));
        // Right and Bottom are exclusive: Right 518 makes 517 the last painted column, and Bottom
        // 535 makes 534 the last painted row.
        QCOMPARE(px(517, 525), QColor(Qt::black));
        QCOMPARE(px(300, 515), QColor(Qt::black));
        QCOMPARE(px(300, 534), QColor(Qt::black));
        QCOMPARE(px(518, 525), QColor(Qt::white));
        QCOMPARE(px(300, 535), QColor(Qt::white));
        QCOMPARE(px(400, 525), RoadColour);
        // Bus at x 276, 4 wide: 276 and 279 outline, 277 and 278 green, 280 road again.
        QCOMPARE(px(276, 525), QColor(Qt::black));
        QCOMPARE(px(277, 525), KindColours[vkBus]);
        QCOMPARE(px(278, 525), KindColours[vkBus]);
        QCOMPARE(px(279, 525), QColor(Qt::black));
        QCOMPARE(px(280, 525), RoadColour);
        // Car at 55, 2 wide: outline only.
        QCOMPARE(px(56, 525), QColor(Qt::black));
        QCOMPARE(px(57, 525), RoadColour);
    }
};

QTEST_MAIN(RoadTest)
#include "unit3_road_test.moc"
