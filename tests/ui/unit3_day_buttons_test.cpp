// SPDX-License-Identifier: MIT
// "Step" and "To 24:00" on the simulation window: both follow the run control's states, a
// day run to its end at once equals the same day run minute by minute, and Pause, Reset and
// Close stop it.

#include <QTest>

#include <memory>

#include "day_chart.h"
#include "program.h"
#include "program_fixture.h"
#include "unit1.h"
#include "unit3.h"

namespace {

// Everything the window shows of a run, and the chart's record.
struct TShown {
    QStringList Labels;
    QStringList Vehicles;
    QStringList People;
    QList<QList<int>> Road;
    QList<QColor> RoadColours;
    std::string Chart;
    QString Summary;
    bool operator==(const TShown&) const = default;
};

TShown Shown() {
    TShown shown;
    for (TLabel* l : {Form3->Label8, Form3->Label9, Form3->Label10, Form3->Label11, Form3->Label12, Form3->Label13,
                      Form3->Label14, Form3->Label21, Form3->Label22, Form3->Label23, Form3->Label24, Form3->Label25,
                      Form3->Label26, Form3->Label28}) {
        shown.Labels << l->Caption();
    }
    for (int row = 0; row < Form3->VehicleList->rowCount(); ++row)
        for (int col = 0; col < 3; ++col) shown.Vehicles << Form3->VehicleList->CellText(row, col);
    for (int row = 0; row < Form3->PeopleList->rowCount(); ++row)
        for (int col = 0; col < 2; ++col) shown.People << Form3->PeopleList->CellText(row, col);
    for (const TRoadRect& r : Form3->RoadDrawing()) {
        shown.Road << QList<int>{r.Left, r.Top, r.Right, r.Bottom};
        shown.RoadColours << r.Fill;
    }
    shown.Chart = Form3->DayChart->CsvText();
    shown.Summary = Form3->DayChart->SummaryText();
    return shown;
}

// The window opened anew (after a Close) on a fresh run with the generator at `seed`.
void Open(uint32_t seed) {
    Form3->Button1Click();
    Form3->ShowForm();
    Form3->ShowQueueGrids();
    Form3->LayoutRunLabels();
    SimState.CrossingActive = false;  // as on a fresh state (a reset keeps the flag)
    Form3->PauseRequested = false;
    ProgramRandom().Seed(seed);
}

int Clock() { return SimState.Hour * 60 + SimState.Minute; }

void TimerEvent() { Form3->Timer1->OnTimer(); }

}  // namespace

class DayButtonsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TProgramFixture> Program;

private slots:
    void initTestCase() {
        Program = std::make_unique<TProgramFixture>();
        for (int h = 0; h < 24; ++h) Form1->Schedule[size_t(h)] = {40 + 3 * h, 60 + 20 * h};
    }
    void cleanupTestCase() { Program.reset(); }
    void cleanup() {
        Form3->ToEndSliceMilliseconds = 40;
        Form3->Button1->click();
        QVERIFY(Program->Dialogs.Errors.isEmpty());
    }

    void toEndEqualsTheDayMinuteByMinute() {
        Open(77);
        Form3->Button8->click();
        QVERIFY(Form3->RunningToEnd());
        QCOMPARE(Form3->Button4->Caption(), QStringLiteral("Pause"));
        QVERIFY(!Form3->Button7->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!Form3->RunningToEnd(), 120000);
        // Halted, as a day that ran out on the timer.
        QCOMPARE(Clock(), 1440);
        QCOMPARE(Form3->Label8->Caption(), QStringLiteral("24"));
        QCOMPARE(Form3->Button4->Caption(), QStringLiteral("Pause"));
        QVERIFY(!Form3->Timer1->Enabled());
        QVERIFY(!Form3->PauseRequested);
        QVERIFY(!Form3->Button7->isEnabled());
        QVERIFY(!Form3->Button8->isEnabled());
        QCOMPARE(Form3->DayChart->Minutes(), 1440);
        const TShown atOnce = Shown();

        Open(77);
        Form3->Button4Click();
        for (int minute = 0; minute < 1440; ++minute) Form3->Timer1Timer();
        const TShown byMinute = Shown();
        QCOMPARE(byMinute.Labels, atOnce.Labels);
        QCOMPARE(byMinute.Vehicles, atOnce.Vehicles);
        QCOMPARE(byMinute.People, atOnce.People);
        QCOMPARE(byMinute.Road, atOnce.Road);
        QCOMPARE(byMinute.RoadColours, atOnce.RoadColours);
        QCOMPARE(byMinute.Summary, atOnce.Summary);
        QVERIFY(byMinute.Chart == atOnce.Chart);
    }

    // The display is brought up to date after every slice of minutes; Pause stops the run
    // as the timer's next event would, and no minute more comes.
    void pauseStopsIt() {
        Open(5);
        Form3->ToEndSliceMilliseconds = 0;  // one minute a slice
        Form3->Button8->click();
        QTRY_VERIFY(Clock() >= 3);
        QCOMPARE(Form3->Label9->Caption(), QString::number(SimState.Minute));
        Form3->Button4->click();
        QCOMPARE(Form3->Button4->Caption(), QStringLiteral("Play"));
        QTRY_VERIFY(!Form3->RunningToEnd());
        const int stopped = Clock();
        QTest::qWait(30);
        QCOMPARE(Clock(), stopped);
        QVERIFY(!Form3->PauseRequested);
        QVERIFY(Form3->Button7->isEnabled());
        QVERIFY(Form3->Button8->isEnabled());

        // Pause before any slice ran: no minute at all.
        Form3->Button8->click();
        Form3->Button4->click();
        QTRY_VERIFY(!Form3->RunningToEnd());
        QCOMPARE(Clock(), stopped);
    }

    void resetAndCloseStopIt() {
        Open(6);
        Form3->ToEndSliceMilliseconds = 0;
        Form3->Button8->click();
        QTRY_VERIFY(Clock() >= 2);
        Form3->Button5->click();  // Reset: at once 00:00, then halted as after a reset during a run
        QCOMPARE(Form3->Label9->Caption(), QStringLiteral("0"));
        QTRY_VERIFY(!Form3->RunningToEnd());
        QCOMPARE(Clock(), 0);
        QCOMPARE(Form3->Button4->Caption(), QStringLiteral("Pause"));

        Form3->Button8->click();
        QTRY_VERIFY(Clock() >= 2);
        Form3->Button1->click();  // Close
        QVERIFY(!Form3->RunningToEnd());
        QTest::qWait(20);
        QCOMPARE(Clock(), 0);
        QCOMPARE(Form3->Button4->Caption(), QStringLiteral("Play"));
        QVERIFY(!Form3->isVisible());
    }

    // Step runs one minute now, only while no run is going and the day is not over; To 24:00
    // takes over a running day, not one whose pause is pending.
    void stepFollowsTheRunControl() {
        Open(8);
        Form3->Button7->click();
        QCOMPARE(Clock(), 1);
        QCOMPARE(Form3->Label9->Caption(), QStringLiteral("1"));
        QCOMPARE(Form3->Button4->Caption(), QStringLiteral("Play"));
        QVERIFY(!Form3->Timer1->Enabled());
        QTest::keyClick(Form3->StringGrid1, Qt::Key_F6);
        QTRY_COMPARE(Clock(), 2);

        Form3->Button4->click();  // Running
        QVERIFY(!Form3->Button7->isEnabled());
        QVERIFY(Form3->Button8->isEnabled());
        TimerEvent();
        QCOMPARE(Clock(), 3);
        Form3->Button4->click();  // Pausing: the timer's next event stops the run
        QVERIFY(!Form3->Button7->isEnabled());
        QVERIFY(!Form3->Button8->isEnabled());
        TimerEvent();
        QCOMPARE(Clock(), 3);
        QVERIFY(Form3->Button7->isEnabled());

        Form3->Button4->click();  // Running again, then To 24:00 takes over
        Form3->Button8->click();
        QVERIFY(!Form3->Timer1->Enabled());
        QTRY_VERIFY_WITH_TIMEOUT(!Form3->RunningToEnd(), 120000);
        QCOMPARE(Clock(), 1440);
        Form3->Button7Click();  // no minute after 24:00
        Form3->Button8Click();
        QCOMPARE(Clock(), 1440);
        QVERIFY(!Form3->RunningToEnd());
        Form3->Button5->click();
        QVERIFY(Form3->Button7->isEnabled());
        QVERIFY(Form3->Button8->isEnabled());
    }
};

QTEST_MAIN(DayButtonsTest)
#include "unit3_day_buttons_test.moc"
