// SPDX-License-Identifier: MIT
// Run control of the simulation window: the Play/Pause, Reset, Close and timer
// transitions, the end of the day, the interval scroll bar and the statistics print-out.

#include <QApplication>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform_dialogs.h"
#include "program.h"
#include "program_fixture.h"
#include "rounding.h"
#include "unit1.h"
#include "unit3.h"
#include "work_file.h"

namespace {

// Checks the run control as a state machine: Enter brings the window into a starting state, one
// event is fired, and the timer, pause flag, caption and clock are compared with a table row.
// Further tests follow longer sequences, such as a whole day or a reset in mid-run. One fixture
// serves the whole class, so the forms and the simulation state carry over between tests. The
// cleanup after each test therefore presses Close, and tests that change the interval put it back.
enum TStart { Stopped, StoppedAfterReset, Running, Pausing, Resetting, HaltedAtEndOfDay, HaltedByReset };
// Play stands for the Play/Pause button in both its roles. Step and StepKey differ only in the way
// in: the button's handler or the F6 key.
enum TEvent { Play, Reset, TimerEvent, Close, Step, StepKey };

// Puts the window into a state of the run control by the user's own steps.
void Enter(TStart start) {
    Form3->ShowForm();
    Form3->ShowQueueGrids();
    Form3->LayoutRunLabels();
    // Cleared by hand: a Reset while stopped leaves the flag set, and the table promises nothing
    // about it after Close.
    Form3->PauseRequested = false;
    switch (start) {
        case Stopped: break;
        case StoppedAfterReset: Form3->Button5Click(); break;
        // One minute is run, so the clock stands at 1 and a later Reset can be seen to take it
        // back to 0.
        case Running:
            Form3->Button4Click();
            Form3->Timer1Timer();
            break;
        // The timer is still on. The second press only sets the flag, which the next timer event
        // acts on.
        case Pausing:
            Form3->Button4Click();
            Form3->Timer1Timer();
            Form3->Button4Click();
            break;
        // Differs from Pausing in the caption, which stays "Pause", and in the clock, which is
        // already back at 0.
        case Resetting:
            Form3->Button4Click();
            Form3->Timer1Timer();
            Form3->Button5Click();
            break;
        // The loop ends because the event that reaches 24:00 switches the timer off.
        case HaltedAtEndOfDay:
            Form3->Button4Click();
            while (Form3->Timer1->Enabled()) Form3->Timer1Timer();
            break;
        // The last event uses up the request of the Reset: timer off, flag cleared, clock still 0,
        // caption still "Pause".
        case HaltedByReset:
            Form3->Button4Click();
            Form3->Timer1Timer();
            Form3->Button5Click();
            Form3->Timer1Timer();
            break;
    }
}

// The end of the day is Hour 24, Minute 0, so it gives 1440 and not 0.
int ClockMinutes() { return SimState.Hour * 60 + SimState.Minute; }

}  // namespace

// Lets the enums travel through the test table's columns. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(TStart)
Q_DECLARE_METATYPE(TEvent)

class RunControlTest : public QObject {
    Q_OBJECT
private:
    // Lives from initTestCase to cleanupTestCase. Form1 and Form3 are used only in between.
    std::unique_ptr<TProgramFixture> Program;

private slots:
    void initTestCase() {
        Program = std::make_unique<TProgramFixture>();
        // A failure here makes QtTest skip the tests, which would otherwise use null forms.
        QVERIFY(Form1 && Form3);
        // Every hour gets demand, so that vehicles come in whatever part of the day a test runs.
        // The fixed seed makes the runs repeatable.
        for (THourDemand& h : Form1->Schedule) h = {30, 60};
        ProgramRandom().Seed(11);
    }
    void cleanupTestCase() { Program.reset(); }
    void cleanup() {
        // Runs after each data row too. Close stops the timer and takes the clock back to 00:00.
        Form3->Button1Click();
        // The list is shared, and one test expects it empty, another exactly one entry.
        Program->Dialogs.Errors.clear();
    }

    // Before the window is ever shown the interval is 400, and so are the label and the bar.
    void afterCreation() {
        // Has to stay the first test, as later ones show the window and change its state. QtTest
        // runs slots in the order of their declaration.
        QVERIFY(!Form3->isVisible());
        QCOMPARE(Form3->ScrollBar1->Position(), 400);
        QCOMPARE(Form3->Label30->Caption(), QStringLiteral("400 ms"));
        QCOMPARE(Form3->Timer1->Interval(), 400);
        QVERIFY(!Form3->Timer1->Enabled());
        QCOMPARE(Form3->Button4->Caption(), QStringLiteral("Play"));
        QVERIFY(!Form3->PauseRequested);
        QCOMPARE(Form3->ScrollBar1->minimum(), 100);
        QCOMPARE(Form3->ScrollBar1->maximum(), 2000);
        QCOMPARE(Form3->ScrollBar1->singleStep(), 1);
        QCOMPARE(Form3->ScrollBar1->pageStep(), 20);
        const TSimParams defaults;
        QCOMPARE(Form3->Params.LorryPercent, defaults.LorryPercent);
        QCOMPARE(Form3->Params.RoadLength, 1000);
        QCOMPARE(Form3->Params.CrossingTime, 3);
    }

    void transitions_data() {
        QTest::addColumn<TStart>("start");
        QTest::addColumn<TEvent>("event");
        QTest::addColumn<bool>("timerOn");
        QTest::addColumn<int>("pauseRequested");  // 0, 1, or -1 for either
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("clockStep");       // minutes the clock moved; -1: back to 00:00

        const QString play = QStringLiteral("Play");
        const QString pause = QStringLiteral("Pause");
        // In the Play rows the button goes by its caption: "Play" switches the timer on and clears
        // the flag, "Pause" only sets the flag. Either way the caption flips.
        QTest::newRow("Stopped, Play -> Running") << Stopped << Play << true << 0 << pause << 0;
        QTest::newRow("Stopped after Reset, Play -> Running") << StoppedAfterReset << Play << true << 0 << pause << 0;
        QTest::newRow("Stopped, Reset -> Stopped") << Stopped << Reset << false << 1 << play << 0;
        QTest::newRow("Running, timer -> Running") << Running << TimerEvent << true << 0 << pause << 1;
        QTest::newRow("Running, Play/Pause -> Pausing") << Running << Play << true << 1 << play << 0;
        // Reset takes the clock to 0 and sets the flag, but leaves the caption and the timer as
        // they are. The next event then stops the run.
        QTest::newRow("Running, Reset -> Resetting") << Running << Reset << true << 1 << pause << -1;
        QTest::newRow("Pausing, timer -> Stopped") << Pausing << TimerEvent << false << 0 << play << 0;
        QTest::newRow("Pausing, Play/Pause -> Running") << Pausing << Play << true << 0 << pause << 0;
        QTest::newRow("Pausing, Reset -> Pausing") << Pausing << Reset << true << 1 << play << -1;
        // An event that finds the flag set runs no minute: it clears the flag and switches the
        // timer off. The caption is not touched, hence "Pause" on a halted run.
        QTest::newRow("Resetting, timer -> Halted") << Resetting << TimerEvent << false << 0 << pause << 0;
        QTest::newRow("Resetting, Play/Pause -> Pausing") << Resetting << Play << true << 1 << play << 0;
        QTest::newRow("Resetting, Reset -> Resetting") << Resetting << Reset << true << 1 << pause << 0;
        // The caption still says "Pause", so the first press only brings back "Play". It takes a
        // second one to start the timer.
        QTest::newRow("Halted (end of day), Play/Pause -> Stopped") << HaltedAtEndOfDay << Play << false << 1 << play << 0;
        QTest::newRow("Halted (end of day), Reset -> Halted") << HaltedAtEndOfDay << Reset << false << 1 << pause << -1;
        QTest::newRow("Halted (by reset), Play/Pause -> Stopped") << HaltedByReset << Play << false << 1 << play << 0;
        QTest::newRow("Halted (by reset), Reset -> Halted") << HaltedByReset << Reset << false << 1 << pause << 0;
        for (TStart s : {Stopped, Running, Pausing, Resetting, HaltedAtEndOfDay, HaltedByReset}) {
            // The state's number keeps the row names apart, so Running is "state 2". After Close
            // the flag may be either.
            QTest::addRow("state %d, Close -> Closed", int(s)) << s << Close << false << -1 << play << -1;
        }
        // Step runs a minute only while the run is not going; its key is the same.
        for (const TEvent e : {Step, StepKey}) {
            const char* how = e == Step ? "Step" : "F6";
            // The clock goes from 0 to 1 with the timer off and the caption unchanged.
            QTest::addRow("Stopped, %s -> Stopped, a minute on", how) << Stopped << e << false << 0 << play << 1;
            QTest::addRow("Running, %s -> Running", how) << Running << e << true << 0 << pause << 0;
            QTest::addRow("Pausing, %s -> Pausing", how) << Pausing << e << true << 1 << play << 0;
            QTest::addRow("Resetting, %s -> Resetting", how) << Resetting << e << true << 1 << pause << 0;
            // At 1440 there is no minute left to run, so the clock must stay there.
            QTest::addRow("Halted (end of day), %s -> Halted", how)
                << HaltedAtEndOfDay << e << false << -1 << pause << 0;
        }
    }
    void transitions() {
        QFETCH(TStart, start);
        QFETCH(TEvent, event);
        QFETCH(bool, timerOn);
        QFETCH(int, pauseRequested);
        QFETCH(QString, caption);
        QFETCH(int, clockStep);

        // The key clicks its button after a moment, as a click shows: the timer waits its longest
        // meanwhile, so that only the key can move the clock.
        const int interval = Form3->ScrollBar1->value();
        // Must come before Enter, which may start the timer. At 2000 ms no timer event falls into
        // the 300 ms wait below.
        if (event == StepKey) Form3->ScrollBar1->setValue(Form3->ScrollBar1->maximum());
        Enter(start);
        // Taken after Enter, which may itself run minutes: from Running it is 1, and a timer event
        // makes it 2.
        const int before = ClockMinutes();
        switch (event) {
            case Play: Form3->Button4Click(); break;
            case Reset: Form3->Button5Click(); break;
            case TimerEvent: Form3->Timer1Timer(); break;
            case Close: Form3->Button1Click(); break;
            case Step: Form3->Button7Click(); break;
            case StepKey:
                // A window's keys work in the active window.
                Form3->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(Form3));
                // Sent to the grid, not to the button, so the key has to work for the window as a
                // whole.
                QTest::keyClick(Form3->StringGrid1, Qt::Key_F6);
                // Long enough for the delayed click to happen, and well below the timer's
                // interval.
                QTest::qWait(300);
                break;
        }
        QCOMPARE(Form3->Timer1->Enabled(), timerOn);
        if (pauseRequested >= 0) QCOMPARE(Form3->PauseRequested, pauseRequested == 1);
        QCOMPARE(Form3->Button4->Caption(), caption);
        // The labels are checked along with the clock, because Reset and Close have to refresh the
        // display as well.
        if (clockStep < 0) {
            QCOMPARE(ClockMinutes(), 0);
            QCOMPARE(Form3->Label8->Caption(), QStringLiteral("0"));
            QCOMPARE(Form3->Label9->Caption(), QStringLiteral("0"));
        } else {
            QCOMPARE(ClockMinutes(), before + clockStep);
        }
        // Only Close hides the simulation window, and it must bring the main window back.
        QCOMPARE(Form3->isVisible(), event != Close);
        if (event == Close) QVERIFY(Form1->isVisible());
        // The scroll bar belongs to the shared window, so the interval is put back for the next
        // row.
        Form3->ScrollBar1->setValue(interval);
    }

    void firstMinuteAfterPlay() {
        Enter(Stopped);
        Form3->Button4Click();
        // Play by itself runs no minute. The first one comes with the first timer event.
        QCOMPARE(Form3->Label8->Caption(), QStringLiteral("0"));
        QCOMPARE(Form3->Label9->Caption(), QStringLiteral("0"));
        Form3->Timer1Timer();
        QCOMPARE(Form3->Label8->Caption(), QStringLiteral("0"));
        QCOMPARE(Form3->Label9->Caption(), QStringLiteral("1"));
    }

    // Pause and Play again before the next event: no minute lost, the run goes on.
    void pauseAndPlayBeforeTheNextEvent() {
        Enter(Running);
        const int before = ClockMinutes();
        Form3->Button4Click();
        Form3->Button4Click();
        // The second press withdraws the request before an event has seen it, so the next event
        // runs a minute as usual.
        QVERIFY(!Form3->PauseRequested);
        Form3->Timer1Timer();
        QCOMPARE(ClockMinutes(), before + 1);
        QVERIFY(Form3->Timer1->Enabled());
    }

    // Reset during a run, then the button twice: the new day's first minute shows 0 and 1.
    void newDayAfterResetDuringARun() {
        Enter(Resetting);
        // Spends the Reset's request, which leaves the run halted at 00:00.
        Form3->Timer1Timer();
        QCOMPARE(Form3->Button4->Caption(), QStringLiteral("Pause"));
        Form3->Button4Click();
        QCOMPARE(Form3->Button4->Caption(), QStringLiteral("Play"));
        // The press before set the flag again. This one has to clear it, or the event below would
        // stop the run instead of showing minute 1.
        Form3->Button4Click();
        Form3->Timer1Timer();
        QCOMPARE(Form3->Label8->Caption(), QStringLiteral("0"));
        QCOMPARE(Form3->Label9->Caption(), QStringLiteral("1"));
    }

    void endOfDay() {
        Enter(Stopped);
        Form3->Button4Click();
        for (int minute = 1; minute <= 1440; ++minute) {
            // Event n takes the clock to minute n, so the timer must still be on before each of
            // the 1440, the last included.
            QVERIFY(Form3->Timer1->Enabled());
            Form3->Timer1Timer();
        }
        // The day ends on 24 and 0 and does not wrap round to 0 and 0.
        QCOMPARE(Form3->Label8->Caption(), QStringLiteral("24"));
        QCOMPARE(Form3->Label9->Caption(), QStringLiteral("0"));
        QVERIFY(!Form3->Timer1->Enabled());
        QVERIFY(!Form3->PauseRequested);
        QCOMPARE(Form3->Button4->Caption(), QStringLiteral("Pause"));

        // The day is over: pressing the button twice switches the timer on, but its event
        // runs no minute past 24:00 and leaves the timer off.
        Form3->Button4Click();
        Form3->Button4Click();
        QVERIFY(Form3->Timer1->Enabled());
        // The flag is clear here, so the event must see from the clock that the day is over.
        Form3->Timer1Timer();
        QCOMPARE(SimState.Hour, 24);
        QCOMPARE(SimState.Minute, 0);
        QVERIFY(!Form3->Timer1->Enabled());
        QCOMPARE(Form3->Button4->Caption(), QStringLiteral("Pause"));
    }

    // The close box acts as "Close" and the window is not destroyed.
    void closeBoxActsAsClose() {
        Enter(Running);
        // The close event is refused and the handler of Close runs instead, so Form3 stays valid
        // for the tests that follow.
        QVERIFY(!Form3->close());
        QVERIFY(!Form3->isVisible());
        QVERIFY(Form1->isVisible());
        QVERIFY(!Form3->Timer1->Enabled());
        QCOMPARE(Form3->Button4->Caption(), QStringLiteral("Play"));
        QCOMPARE(ClockMinutes(), 0);
        // Opening the window again starts from "Play", although it was closed in mid-run.
        Enter(Stopped);
        QCOMPARE(Form3->Button4->Caption(), QStringLiteral("Play"));
    }

    void scrollBar_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("label");
        QTest::newRow("shortest") << 100 << QStringLiteral("100 ms");
        QTest::newRow("middle") << 1000 << QStringLiteral("1000 ms");
        QTest::newRow("longest") << 2000 << QStringLiteral("2000 ms");
        // The bar limits 50 to its minimum of 100, which is why the interval is compared with the
        // bar's position below, not with the value passed in.
        QTest::newRow("below the range") << 50 << QStringLiteral("100 ms");
    }
    void scrollBar() {
        QFETCH(int, position);
        QFETCH(QString, label);
        Enter(Running);
        Form3->ScrollBar1->SetPosition(position);
        QCOMPARE(Form3->Label30->Caption(), label);
        QCOMPARE(Form3->Timer1->Interval(), Form3->ScrollBar1->Position());
        // A new interval must neither stop nor pause a run.
        QVERIFY(Form3->Timer1->Enabled());
        QCOMPARE(Form3->Button4->Caption(), QStringLiteral("Pause"));
        // Back to the interval the window was created with.
        Form3->ScrollBar1->SetPosition(400);
    }

    void printStatistics() {
        Enter(Stopped);
        TCapturedPrinter& printer = Program->Printer;
        // The printer is shared and collects its bytes, so they are cleared before each print-out
        // that is compared.
        printer.Bytes.clear();
        // Enter(Stopped) runs no minute, so the statistics are still those of an unused day.
        Form3->Button3->click();  // right after a reset: every value 0
        const std::string zeros =
            "Total Cars On The Road\t\t\t\t:\t0\r\n"
            "Time For Cars On The Road (Max)\t\t:\t0\r\n"
            "Time For Cars On The Road (Avg)\t\t:\t0\r\n"
            "Number Of Cars On The Road (Max)\t\t:\t0\r\n"
            "Number Of Cars On The Road (Avg)\t\t:\t0\r\n"
            "Length Of Vehicles On The Road (Max)\t:\t0\r\n"
            "Length Of Vehicles On The Road (Avg)\t:\t0\r\n";
        QCOMPARE(printer.Bytes, zeros);
        QVERIFY(Program->Dialogs.Errors.isEmpty());

        Form3->Button4Click();
        // Takes the clock to 1:30.
        for (int i = 0; i < 90; ++i) Form3->Timer1Timer();
        const TSimStats& s = SimState.Stats;
        // The tabs after each label are part of the expected bytes, so their number is given line
        // by line.
        const auto line = [](const char* label, int tabs, const std::string& value) {
            return std::string(label) + std::string(static_cast<size_t>(tabs), '\t') + ":\t" + value + "\r\n";
        };
        // Built after the last timer event, so it and the print-out see the same statistics.
        // Averages go through RoundToText, the other values are printed as they are.
        const std::string expected =
            line("Total Cars On The Road", 4, std::to_string(s.TotalVehicles)) +
            line("Time For Cars On The Road (Max)", 2, std::to_string(s.MaxTimeOnRoad)) +
            line("Time For Cars On The Road (Avg)", 2, RoundToText(s.AvgTimeOnRoad)) +
            line("Number Of Cars On The Road (Max)", 2, std::to_string(s.MaxVehiclesOnRoad)) +
            line("Number Of Cars On The Road (Avg)", 2, RoundToText(s.AvgVehiclesOnRoad)) +
            line("Length Of Vehicles On The Road (Max)", 1, std::to_string(s.MaxTotalLength)) +
            line("Length Of Vehicles On The Road (Avg)", 1, RoundToText(s.AvgTotalLength));
        printer.Bytes.clear();
        const int jobs = printer.JobsEnded;
        Form3->Button3->click();
        QCOMPARE(printer.Bytes, expected);
        // The whole print-out is one job.
        QCOMPARE(printer.JobsEnded, jobs + 1);
        // Without a vehicle the comparison above would only repeat the one with zeros.
        QVERIFY(s.TotalVehicles > 0);
        // Printing changes nothing of the run.
        QVERIFY(Form3->Timer1->Enabled());
    }

    void printStatisticsWithoutAPrinter() {
        Enter(Running);
        TCapturedPrinter& printer = Program->Printer;
        printer.NoPrinter = true;
        printer.Bytes.clear();
        Form3->Button3->click();
        // Put back before any check, because a failing check returns at once and would leave the
        // shared printer switched off.
        printer.NoPrinter = false;
        QCOMPARE(printer.Bytes, std::string());
        using TShown = QPair<QString, QString>;
        // Exactly one error, under the program's title, and nothing printed before it.
        QCOMPARE(Program->Dialogs.Errors,
                 QList<TShown>{TShown(QStringLiteral("Halvorne Simulation"),
                                      QStringLiteral("There is no default printer currently selected."))});
        // The failed print must not leave the work file open, and the run goes on.
        QVERIFY(!Form1->WorkFile.IsOpen());
        QVERIFY(Form3->Timer1->Enabled());
    }
};

// Supplies main() and runs the slots. The moc include has to follow the class, as its code refers
// to it.
QTEST_MAIN(RunControlTest)
#include "unit3_run_control_test.moc"
