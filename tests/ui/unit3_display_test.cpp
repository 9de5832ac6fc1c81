// SPDX-License-Identifier: MIT
// The simulation window's display: value labels, the two lists, the road drawing, the
// label layout for the window font and the place of the "Day Chart" button.

#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <memory>
#include <QTest>

#include "program.h"
#include "program_fixture.h"
#include "rounding.h"
#include "simulation.h"
#include "unit1.h"
#include "unit3.h"

// Opens the simulation window again and again and compares what it shows with the simulation's own
// record. The tests reach the window through the global Form3, the main window through Form1 and
// the run through SimState, so they share these and work in sequence. Before each test function,
// and before each row of a data-driven one, init sets the demand and window size and opens the
// window; cleanup closes it afterwards. RunMinutes moves the day forward by calling the timer
// handler directly. The results are then read back as captions, model cells, stored rectangles or
// pixels of a grabbed image.
class DisplayTest : public QObject {
    Q_OBJECT
private:
    // One fixture serves all the tests: initTestCase makes it and cleanupTestCase releases it, so
    // whatever a test changes in the forms lasts until something sets it again.
    std::unique_ptr<TProgramFixture> Program;

    // The font has to be set before LayoutRunLabels, because the value labels are placed by the
    // width of the captions in the window's font. A test that wants another font calls this again,
    // on top of the opening done in init.
    static void OpenWindow(const QFont& font) {
        Form3->ShowForm();
        Form3->setFont(font);
        Form3->ShowQueueGrids();
        Form3->LayoutRunLabels();
    }
    // The size is in pixels, not points, so the screen's resolution does not change it. Where the
    // family is not installed Qt picks a substitute.
    static QFont DesignFont() {
        QFont f(QStringLiteral("MS Sans Serif"));
        f.setPixelSize(11);
        return f;
    }
    // Each pass is one simulated minute and needs no waiting, since the handler is called directly
    // and the timer need not be running. The caption and the flag are put back to those of a
    // running day before each call, so a pending pause cannot swallow a minute.
    static void RunMinutes(int n) {
        for (int i = 0; i < n; ++i) {
            Form3->Button4->SetCaption(QStringLiteral("Pause"));
            Form3->PauseRequested = false;
            Form3->Timer1Timer();
        }
    }
    // The order must match ExpectedLabels entry by entry. Label28, the total, comes last here
    // although it stands in the top row of the right column.
    static QStringList ValueLabels() {
        QStringList texts;
        for (TLabel* l : {Form3->Label8, Form3->Label9, Form3->Label10, Form3->Label11, Form3->Label12,
                          Form3->Label13, Form3->Label14, Form3->Label21, Form3->Label22, Form3->Label23,
                          Form3->Label24, Form3->Label25, Form3->Label26, Form3->Label28}) {
            texts << l->Caption();
        }
        return texts;
    }
    // LastVehicle and LastPerson are indices of the last entry, so the count shown is one more:
    // index 4 gives "5", and an empty list at -1 gives "0". The averages go through RoundToText;
    // averagesRoundHalfToEven checks the rounding itself against fixed texts.
    static QStringList ExpectedLabels() {
        const TSimState& s = SimState;
        const auto round = [](double v) { return QString::fromStdString(RoundToText(v)); };
        return {QString::number(s.Hour),
                QString::number(s.Minute),
                QString::number(s.LastVehicle + 1),
                QString::number(s.CarCount),
                QString::number(s.BusCount),
                QString::number(s.LorryCount),
                QString::number(s.LastPerson + 1),
                QString::number(s.Stats.MaxTimeOnRoad),
                round(s.Stats.AvgTimeOnRoad),
                QString::number(s.Stats.MaxVehiclesOnRoad),
                round(s.Stats.AvgVehiclesOnRoad),
                QString::number(s.Stats.MaxTotalLength),
                round(s.Stats.AvgTotalLength),
                QString::number(s.Stats.TotalVehicles)};
    }
    // Reads the text from the model, so nothing has to be painted first. Row 0 holds the headings,
    // which puts entry i in row i + 1.
    static QString Cell(TRunListView* view, int row, int col) {
        return view->model()->data(view->model()->index(row, col)).toString();
    }

private slots:
    void initTestCase() {
        Program = std::make_unique<TProgramFixture>();
        // A failure here makes Qt Test skip the test functions, which would otherwise use null
        // forms.
        QVERIFY(Form1 && Form3);
        // The seed is set once and not for each test, so the traffic a test meets depends on what
        // ran before it. Checks on traffic therefore compare with SimState or ask for a minimum
        // instead of fixed counts.
        ProgramRandom().Seed(7);
    }

    void cleanupTestCase() { Program.reset(); }

    void init() {
        // Set anew for each test because openedFromTheMainWindow leaves the grid's values in the
        // schedule.
        for (THourDemand& h : Form1->Schedule) h = {40, 120};  // "Run Simulation" reads the grid's zeros
        // roadAtTheDesignSize expects exact coordinates for the road strip, and these hold at this
        // outer size.
        Form3->SetOuterSize(553, 572);
        OpenWindow(DesignFont());
    }
    // Also runs after a failed test, so the next one starts from a closed window.
    void cleanup() { Form3->Button1Click(); }

    // init has just opened the window, so no run is needed. The counts must read "0" here although
    // the indices behind them start below zero.
    void labelsAfterReset() {
        QCOMPARE(ValueLabels(), QStringList(14, QStringLiteral("0")));
        QCOMPARE(Form3->windowTitle(), QStringLiteral("Simulation"));
    }

    // The positions are relative to the parent widget. Neighbouring buttons share one pixel
    // column: Button4 covers x 8 to 96 and Button5 starts at 96.
    void controls() {
        struct TPlace {
            QWidget* Control;
            QRect Geometry;
            const char* Caption;
        };
        const TPlace places[] = {
            {Form3->ScrollBar1, QRect(256, 8, 281, 17), nullptr},
            {Form3->Button4, QRect(8, 440, 89, 25), "Play"},
            {Form3->Button5, QRect(96, 440, 89, 25), "Reset"},
            {Form3->Button1, QRect(184, 440, 177, 25), "Close"},
            {Form3->Button3, QRect(360, 440, 177, 25), "Print Statistics"},
        };
        for (const TPlace& p : places) {
            QCOMPARE(p.Control->geometry(), p.Geometry);
            if (p.Caption) QCOMPARE(static_cast<TButton*>(p.Control)->Caption(), QString::fromLatin1(p.Caption));
        }
        const std::pair<TLabel*, const char*> captions[] = {
            {Form3->Label1, "Hour :"},
            {Form3->Label2, "Minute :"},
            {Form3->Label3, "Number Of Vehicles :"},
            {Form3->Label4, "Number Of Cars :"},
            {Form3->Label5, "Number Of Buses :"},
            {Form3->Label6, "Number Of Lorries :"},
            {Form3->Label7, "Number Of People :"},
            {Form3->Label27, "Total Number Of Vehicles :"},
            {Form3->Label15, "Car Time On Road (Max) :"},
            {Form3->Label16, "Car Time On Road (Avg) :"},
            {Form3->Label17, "Cars On Road (Max) :"},
            {Form3->Label18, "Cars On Road (Avg) :"},
            {Form3->Label19, "Total Vehicle Length (Max) :"},
            {Form3->Label20, "Total Vehicle Length (Avg) :"},
            {Form3->Label29, "Timer Interval :"},
        };
        for (const auto& [label, caption] : captions) QCOMPARE(label->Caption(), QString::fromLatin1(caption));
        // The ends of each label column are checked. The left one has seven rows 24 pixels apart,
        // from 264 to 264 + 6 * 24 = 408.
        QCOMPARE(Form3->Label1->pos(), QPoint(8, 264));
        QCOMPARE(Form3->Label7->pos(), QPoint(8, 408));
        QCOMPARE(Form3->Label27->pos(), QPoint(280, 264));
        QCOMPARE(Form3->Label20->pos(), QPoint(280, 408));
        QCOMPARE(Form3->Label29->pos(), QPoint(8, 8));

        // Tab order: Close, the lists, Print Statistics, the scroll bar, Play/Pause, Reset.
        const QList<QWidget*> expected = {Form3->Button1,    Form3->StringGrid1, Form3->StringGrid2, Form3->Button3,
                                          Form3->ScrollBar1, Form3->Button4,     Form3->Button5,     Form3->Button6};
        QList<QWidget*> chain;
        QWidget* w = Form3->Button1;
        // The focus chain is a ring that also holds other widgets, so those not in the expected
        // list are passed over and their place is not checked. The walk ends when it is back at
        // Close or has found all eight.
        do {
            if (expected.contains(w)) chain << w;
            w = w->nextInFocusChain();
        } while (w != Form3->Button1 && chain.size() < expected.size());
        QCOMPARE(chain, expected);
    }

    // "Run Simulation" in the main window opens the window reset, in the appearance font.
    void openedFromTheMainWindow() {
        // Runs 20 minutes and closes, so that the zeros checked after the second opening come from
        // a reset and not from a window that was never used.
        Form3->Button4Click();
        for (int i = 0; i < 20; ++i) Form3->Timer1Timer();
        Form3->Button1Click();
        QVERIFY(Form1->isVisible());
        Form1->RunSimulation1Click();
        QVERIFY(Form3->isVisible());
        QVERIFY(!Form1->isVisible());
        QCOMPARE(Form3->font().family(), Form1->Appearance.WindowFont->family());
        QCOMPARE(ValueLabels(), QStringList(14, QStringLiteral("0")));
        QCOMPARE(Form3->Button4->Caption(), QStringLiteral("Play"));
        QVERIFY(!Form3->Timer1->Enabled());
        // Left margin 8, the widest caption of the left column, then a gap of 5. This ties the
        // layout to the appearance font, not to the one init had set.
        QCOMPARE(Form3->Label8->x(), 8 + Form3->Canvas.TextWidth(QStringLiteral("Number Of Vehicles :")) + 5);
    }

    void labelsDuringTheDay_data() {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        QTest::newRow("65 minutes") << 65 << QStringLiteral("1") << QStringLiteral("5");
        // 7 * 60 + 5 = 425 ticks. The minute is shown as "5", without a leading zero.
        QTest::newRow("five past seven") << 7 * 60 + 5 << QStringLiteral("7") << QStringLiteral("5");
    }
    void labelsDuringTheDay() {
        QFETCH(int, ticks);
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        RunMinutes(ticks);
        QCOMPARE(Form3->Label8->Caption(), hour);
        QCOMPARE(Form3->Label9->Caption(), minute);
        // Makes sure there is traffic, as otherwise the comparison below could pass on zeros
        // alone.
        QVERIFY(SimState.LastVehicle >= 0);
        QVERIFY(SimState.Stats.AvgTimeOnRoad > 0);
        QCOMPARE(ValueLabels(), ExpectedLabels());
    }

    // The two halves tell the rounding rules apart: rounding half up would turn 2.5 into 3, and
    // cutting off would turn 3.5 into 3.
    void averagesRoundHalfToEven_data() {
        QTest::addColumn<double>("average");
        QTest::addColumn<QString>("shown");
        QTest::newRow("2.5") << 2.5 << QStringLiteral("2");
        QTest::newRow("3.5") << 3.5 << QStringLiteral("4");
        QTest::newRow("0.4") << 0.4 << QStringLiteral("0");
        QTest::newRow("7.51") << 7.51 << QStringLiteral("8");
    }
    void averagesRoundHalfToEven() {
        QFETCH(double, average);
        QFETCH(QString, shown);
        // The averages are written straight into the state and the labels refreshed without a
        // tick, so no simulated minute can change the values in between.
        SimState.Stats.AvgTimeOnRoad = average;
        SimState.Stats.AvgVehiclesOnRoad = average;
        SimState.Stats.AvgTotalLength = average;
        Form3->ShowRunLabels();
        QCOMPARE(Form3->Label22->Caption(), shown);
        QCOMPARE(Form3->Label24->Caption(), shown);
        QCOMPARE(Form3->Label26->Caption(), shown);
    }

    // An empty list still has one row, the headings.
    void listsAfterReset() {
        QCOMPARE(Form3->StringGrid1->model()->rowCount(), 1);
        QCOMPARE(Form3->StringGrid1->model()->columnCount(), 3);
        QCOMPARE(Form3->StringGrid2->model()->rowCount(), 1);
        QCOMPARE(Form3->StringGrid2->model()->columnCount(), 2);
        QCOMPARE(Cell(Form3->StringGrid1, 0, 0), QStringLiteral("Car No."));
        QCOMPARE(Cell(Form3->StringGrid1, 0, 1), QStringLiteral("Type"));
        QCOMPARE(Cell(Form3->StringGrid1, 0, 2), QStringLiteral("Position"));
        QCOMPARE(Cell(Form3->StringGrid2, 0, 0), QStringLiteral("Person No."));
        QCOMPARE(Cell(Form3->StringGrid2, 0, 1), QStringLiteral("Waittime"));
    }

    void listRowsFollowTheRun() {
        // The most people waiting at once. Without the check after the loop, a run in which nobody
        // came would pass with the second list never compared.
        int sawPeople = 0;
        for (int minute = 0; minute < 180; ++minute) {
            RunMinutes(1);
            TRunListView* v = Form3->StringGrid1;
            // One more for the heading row and one more because LastVehicle is an index: with the
            // last vehicle at 4 there are 6 rows. The same holds for the people below.
            QCOMPARE(v->model()->rowCount(), SimState.LastVehicle + 2);
            for (int i = 0; i <= SimState.LastVehicle; ++i) {
                QCOMPARE(Cell(v, i + 1, 0), QString::number(i));
                QCOMPARE(Cell(v, i + 1, 1), QString::number(SimState.Vehicles[i].Kind));
                QCOMPARE(Cell(v, i + 1, 2), QString::number(SimState.Vehicles[i].Position));
            }
            TRunListView* p = Form3->StringGrid2;
            QCOMPARE(p->model()->rowCount(), SimState.LastPerson + 2);
            for (int k = 0; k <= SimState.LastPerson; ++k) {
                QCOMPARE(Cell(p, k + 1, 0), QString::number(k));
                QCOMPARE(Cell(p, k + 1, 1), QString::number(SimState.WaitTimes[static_cast<size_t>(k)]));
            }
            sawPeople = std::max(sawPeople, SimState.LastPerson + 1);
        }
        QVERIFY(sawPeople >= 2);
        // The newest vehicle is the last row: it entered at the start of the road this minute or later.
        const int last = SimState.LastVehicle;
        // With a single vehicle the two comparisons below would compare it with itself.
        QVERIFY(last >= 1);
        QVERIFY(SimState.Vehicles[last].Position <= SimState.Vehicles[0].Position);
        QVERIFY(SimState.Vehicles[last].TimeOnRoad <= SimState.Vehicles[0].TimeOnRoad);
    }

    // The headings are an ordinary row of the model, which is why both of Qt's own headers must
    // stay hidden.
    void listLook() {
        for (TRunListView* v : {Form3->StringGrid1, Form3->StringGrid2}) {
            QCOMPARE(v->horizontalHeader()->defaultSectionSize(), 64);
            QCOMPARE(v->verticalHeader()->defaultSectionSize(), 24);
            QVERIFY(!v->horizontalHeader()->isVisible());
            QVERIFY(!v->verticalHeader()->isVisible());
            const QModelIndex fixed = v->model()->index(0, 0);
            const QModelIndex heading = v->model()->index(0, 1);
            // The cell in column 0 has no flags at all, so it is neither enabled nor selectable.
            // For the heading in column 1 only editing is ruled out.
            QCOMPARE(v->model()->flags(fixed), Qt::ItemFlags(Qt::NoItemFlags));
            QVERIFY(!(v->model()->flags(heading) & Qt::ItemIsEditable));
            QVERIFY(v->model()->data(fixed, Qt::BackgroundRole).isValid());
            QVERIFY(!v->model()->data(heading, Qt::BackgroundRole).isValid());
        }
        QCOMPARE(Form3->StringGrid1->objectName(), QStringLiteral("StringGrid1"));
        QCOMPARE(Form3->StringGrid2->objectName(), QStringLiteral("StringGrid2"));
        QCOMPARE(Form3->StringGrid1->geometry(), QRect(8, 40, 257, 217));
        QCOMPARE(Form3->StringGrid2->geometry(), QRect(280, 40, 257, 217));
    }

    void roadAtTheDesignSize() {
        QCOMPARE(Form3->OuterWidth(), 553);
        QCOMPARE(Form3->OuterHeight(), 572);
        RunMinutes(30);
        const std::vector<TRoadRect>& rects = Form3->RoadDrawing();
        // The first rectangle is the road strip and the vehicles follow in order, so vehicle i is
        // rectangle i + 1.
        QCOMPARE(rects.size(), static_cast<size_t>(SimState.LastVehicle + 2));
        // A QRect made from two points counts both as inside. Both sides are built the same way,
        // so this compares the four edges as they are stored.
        QCOMPARE(QRect(QPoint(rects[0].Left, rects[0].Top), QPoint(rects[0].Right, rects[0].Bottom)),
                 QRect(QPoint(55, 515), QPoint(518, 535)));
        QCOMPARE(rects[0].Fill, Form1->palette().color(QPalette::Button));
        for (int i = 0; i <= SimState.LastVehicle; ++i) {
            const TVehicle& v = SimState.Vehicles[i];
            const TRoadRect& r = rects[static_cast<size_t>(i) + 1];
            QCOMPARE(r.Right - r.Left, v.Kind == vkCar ? 2 : 4);
            // Entry 0 of the colours is not a vehicle's: kind 0, the car, takes entry 1, and kind
            // 2, the lorry, takes entry 3.
            QCOMPARE(r.Fill, ColorFromTColor(Form1->Appearance.Colours[1 + static_cast<size_t>(v.Kind)]));
        }
        // On a road five times as long the widths of 2 and 4 would shrink to under one pixel. They
        // must still come out as 1, so that no vehicle vanishes from the drawing.
        Form3->Params.RoadLength = 5000;
        Form3->DrawRoad();
        for (size_t i = 1; i < Form3->RoadDrawing().size(); ++i) {
            const TRoadRect& r = Form3->RoadDrawing()[i];
            QCOMPARE(r.Right - r.Left, 1);
        }
        // Put back by hand, because init does not set the road length for the tests that follow.
        Form3->Params.RoadLength = 1000;
    }

    // The road is kept and painted again on every repaint, not lost with it.
    void roadSurvivesRepaint() {
        RunMinutes(5);
        Form3->Client()->repaint();
        // grab() makes the widget paint itself once more, into an image. Row 515 is the strip's
        // top edge, drawn in black, and row 525 lies in its middle, where the fill shows.
        const QImage shot = Form3->Client()->grab().toImage();
        QCOMPARE(QColor(shot.pixel(300, 515)), QColor(Qt::black));
        QCOMPARE(QColor(shot.pixel(300, 525)), Form1->palette().color(QPalette::Button));
    }

    void valueLabelLefts_data() {
        QTest::addColumn<QFont>("font");
        QTest::newRow("design font") << DesignFont();
        QTest::newRow("Times 14") << QFont(QStringLiteral("Times New Roman"), 14);
        QTest::newRow("Times 10 bold") << QFont(QStringLiteral("Times New Roman"), 10, QFont::Bold);
    }
    // The expected places are worked out here with QFontMetrics, apart from the window's own
    // measuring. A widest caption of 110 pixels would put the left values at 8 + 110 + 5 = 123 and
    // the right ones at 280 + 110 + 5 = 395.
    void valueLabelLefts() {
        QFETCH(QFont, font);
        OpenWindow(font);
        const QFontMetrics m(font);
        int w1 = 0;
        for (const char* t : {"Hour :", "Minute :", "Number Of Vehicles :", "Number Of Cars :", "Number Of Buses :",
                              "Number Of Lorries :", "Number Of People :"}) {
            w1 = std::max(w1, m.horizontalAdvance(QString::fromLatin1(t)));
        }
        int w2 = 0;
        for (const char* t : {"Car Time On Road (Max) :", "Car Time On Road (Avg) :", "Cars On Road (Max) :",
                              "Cars On Road (Avg) :", "Total Vehicle Length (Max) :", "Total Vehicle Length (Avg) :",
                              "Total Number Of Vehicles :"}) {
            w2 = std::max(w2, m.horizontalAdvance(QString::fromLatin1(t)));
        }
        for (TLabel* l : {Form3->Label8, Form3->Label9, Form3->Label10, Form3->Label11, Form3->Label12,
                          Form3->Label13, Form3->Label14}) {
            QCOMPARE(l->x(), 8 + w1 + 5);
        }
        for (TLabel* l : {Form3->Label21, Form3->Label22, Form3->Label23, Form3->Label24, Form3->Label25,
                          Form3->Label26, Form3->Label28}) {
            QCOMPARE(l->x(), 280 + w2 + 5);
        }
        // The interval's value has a row of its own and follows its own caption, not the widest
        // one of a column.
        QCOMPARE(Form3->Label30->x(), 8 + m.horizontalAdvance(QStringLiteral("Timer Interval :")) + 5);
        // Rows stay where they are.
        QCOMPARE(Form3->Label14->y(), 408);
        QCOMPARE(Form3->Label28->y(), 264);
        QCOMPARE(Form3->Label30->y(), 8);
    }

    // Feeds dayChartButtonClear at the end of the class. Qt Test pairs the two by name, so they
    // have to be renamed together.
    void dayChartButtonClear_data() {
        QTest::addColumn<QFont>("font");
        QTest::newRow("design font") << DesignFont();
        QTest::newRow("Times 14") << QFont(QStringLiteral("Times New Roman"), 14);
        QTest::newRow("Sans 14 bold") << QFont(QStringLiteral("DejaVu Sans"), 14, QFont::Bold);
    }
    // The legend and the crossing in the free band between the buttons and the road strip:
    // clear of every control and of the strip, the crossing at the midpoint with the people
    // waiting, the three colours named.
    void legendInTheFreeBand_data() {
        QTest::addColumn<QFont>("font");
        QTest::newRow("design font") << DesignFont();
        QTest::newRow("Times 14") << QFont(QStringLiteral("Times New Roman"), 14);
    }
    void legendInTheFreeBand() {
        QFETCH(QFont, font);
        OpenWindow(font);
        RunMinutes(20);
        Form3->Client()->repaint();
        const TRoadLegend& legend = Form3->RoadKey();
        QVERIFY(legend.Shown());
        QCOMPARE(legend.CrossingText, QStringLiteral("Crossing: %1 waiting").arg(SimState.LastPerson + 1));
        const TRoadRect road = Form3->RoadDrawing().front();
        // The midpoint is that of the strip without its last 20 pixels. For a strip from 55 to 518
        // this is (55 + 518 - 20) / 2 = 276, as integer division drops the half.
        QCOMPARE(legend.Crossing.center().x(), (road.Left + road.Right - 20) / 2);
        QList<QRect> drawn = {legend.Crossing, legend.CrossingTextBox};
        QStringList names;
        for (const TRoadLegend::TKey& key : legend.Keys) {
            drawn << key.Swatch << key.TextBox;
            names << key.Text;
        }
        // This also fixes the number of keys at three, which the index 2 in the next check relies
        // on.
        QCOMPARE(names, (QStringList{"Car", "Bus", "Lorry"}));
        QCOMPARE(legend.Keys[2].Fill, ColorFromTColor(Form1->Appearance.Colours[3]));
        // Direct children only: the parts inside the lists have positions relative to the list,
        // which cannot be compared with rectangles of the client area.
        const QList<QWidget*> controls = Form3->Client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (const QRect& r : drawn) {
            // bottom() is the last pixel row inside the rectangle, so the drawing ends above the
            // strip's top edge without sharing a row.
            QVERIFY(r.bottom() < road.Top);
            for (QWidget* w : controls) QVERIFY2(!w->geometry().intersects(r), qPrintable(w->objectName()));
        }
        const QImage shot = Form3->Client()->grab().toImage();
        QCOMPARE(shot.pixelColor(legend.Crossing.topLeft()), QColor(Qt::black));
        QCOMPARE(shot.pixelColor(legend.Keys[0].Swatch.center()), ColorFromTColor(Form1->Appearance.Colours[1]));
    }

    // What each label means: every statistics label has a tooltip, the halving averages say so
    // and where the true mean stands; the Type column and the interval say what they hold.
    void tooltipsSayWhatTheValuesAre() {
        OpenWindow(DesignFont());
        const QList<TLabel*> labels = Form3->Client()->findChildren<TLabel*>(Qt::FindDirectChildrenOnly);
        // A label added to the window changes this count, and the loop below then asks for its
        // tooltip too.
        QCOMPARE(labels.size(), 30);
        for (TLabel* l : labels) QVERIFY2(!l->toolTip().isEmpty(), qPrintable(l->objectName()));
        for (TLabel* l : {Form3->Label16, Form3->Label22, Form3->Label24, Form3->Label26}) {
            QVERIFY(l->toolTip().contains(QStringLiteral("halving average")));
            QVERIFY(l->toolTip().contains(QStringLiteral("true mean")));
        }
        // A value label carries the same tooltip as its caption.
        QCOMPARE(Form3->Label8->toolTip(), Form3->Label1->toolTip());
        RunMinutes(30);
        QVERIFY(SimState.LastVehicle >= 0);
        // Row 0 is the heading and row 1 the first vehicle, hence the check for at least one
        // vehicle above.
        for (int row : {0, 1}) {
            QCOMPARE(Form3->VehicleList->index(row, 1).data(Qt::ToolTipRole).toString(),
                     QStringLiteral("Type: 0 car, 1 bus, 2 lorry"));
        }
        // An invalid value means no tooltip: the Position column has none.
        QVERIFY(!Form3->VehicleList->index(1, 2).data(Qt::ToolTipRole).isValid());
        QVERIFY(Form3->ScrollBar1->toolTip().contains(QStringLiteral("interval")));
    }

    // Day Chart, Step and To 24:00 stand clear of every control and of the road strip.
    void dayChartButtonClear() {
        QFETCH(QFont, font);
        OpenWindow(font);
        RunMinutes(1);  // value labels with text
        QCOMPARE(Form3->Button6->Caption(), QStringLiteral("Day Chart"));
        QCOMPARE(Form3->Button7->Caption(), QStringLiteral("Step"));
        QCOMPARE(Form3->Button8->Caption(), QStringLiteral("To 24:00"));
        const QList<QWidget*> controls = Form3->Client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // 30 labels, 2 lists, the scroll bar with the four older buttons, and the three added
        // ones. An incomplete search would make the overlap check below pass too easily.
        QVERIFY(controls.size() >= 30 + 2 + 5 + 3);
        for (TButton* added : {Form3->Button6, Form3->Button7, Form3->Button8}) {
            const QRect button = added->geometry();
            QVERIFY(QFontMetrics(font).horizontalAdvance(added->Caption()) < button.width());
            for (QWidget* w : controls) {
                // A button always intersects itself, so it is left out.
                if (w == added) continue;
                QVERIFY2(!w->geometry().intersects(button), qPrintable(added->objectName() + " and " + w->objectName()));
            }
            QVERIFY(button.bottom() < Form3->RoadDrawing().front().Top);
        }
    }
};

// QTEST_MAIN supplies main() with a QApplication, which the widgets need. The class is declared in
// this source file, so its moc code has to be included after it, under the file's own name.
QTEST_MAIN(DisplayTest)
#include "unit3_display_test.moc"
