// SPDX-License-Identifier: MIT
// The Day Chart window: its series follow the run minute by minute, Reset, Close and a new
// opening clear it, and "Save Data..." / "Save Image..." write whole files.

#include <QChartView>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QScatterSeries>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <memory>
#include <optional>
#include <string>

#include "day_chart.h"
#include "platform_dialogs.h"
#include "program.h"
#include "program_fixture.h"
#include "simulation.h"
#include "trace.h"
#include "unit1.h"
#include "unit3.h"

namespace {

// Steps the simulation form by calling its handlers directly and compares the chart window's
// series, summary, CSV text and saved files with SimState or with a second simulation run
// alongside. The forms, SimState and the program's random generator outlive a single test, so init
// reseeds, opens the form and empties the scripted dialogs, and cleanup closes the run again. A
// test usually calls Play to start and tick the run, then reads the result through Chart. Answers
// for save dialogs have to be queued before the button that asks for them is clicked.
void Open() {
    Form3->ShowForm();
    Form3->ShowQueueGrids();
    Form3->LayoutRunLabels();
}

// Starts the run if it is not going yet, then ticks it by calling the timer handler, so the number
// of minutes does not depend on the clock. Button4 reads "Pause" once the run is going, and the
// caption check keeps a second Play in one test from clicking it again. Play(0) only starts the
// run.
void Play(int minutes) {
    if (Form3->Button4->Caption() != QLatin1String("Pause")) Form3->Button4Click();
    for (int i = 0; i < minutes; ++i) Form3->Timer1Timer();
}

TDayChartForm& Chart() { return *Form3->DayChart; }

// Adds up the lengths of the vehicles on the road, independently of the chart. LastVehicle is the
// index of the last vehicle, not a count: at -1 the road is empty, the loop does not run and the
// sum is 0.
int64_t TotalVehicleLength(const TSimState& state) {
    int64_t total = 0;
    for (int32_t i = 0; i <= state.LastVehicle; ++i) total += VehicleLength[static_cast<size_t>(state.Vehicles[i].Kind)];
    return total;
}

// A failed QCOMPARE returns from this helper only, not from the test that called it, so callers
// use it as their last step.
void VerifyEmpty() {
    QCOMPARE(Chart().VehiclesSeries->count(), 0);
    QCOMPARE(Chart().PeopleSeries->count(), 0);
    QCOMPARE(Chart().LengthSeries->count(), 0);
    QCOMPARE(Chart().HeldSeries->count(), 0);
    QCOMPARE(Chart().Minutes(), 0);
    QCOMPARE(Chart().CsvText(), std::string(TraceHeader()) + "\n");
}

// A file that cannot be opened gives an empty array, so a missing file fails a comparison with
// non-empty expected bytes.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

}  // namespace

// Qt Test runs the private slots as tests: initTestCase and cleanupTestCase once, init and cleanup
// around every test and every data row. A slot whose name ends in _data supplies the rows for the
// slot of the same name without it.
class DayChartTest : public QObject {
    Q_OBJECT
private:
    // Created in initTestCase and released in cleanupTestCase, so the tests share one program and
    // one folder of files; whatever a test changes in them stays for the next unless it is put
    // back.
    std::unique_ptr<TProgramFixture> Program;
    TScriptedDialogs& Dialogs() { return Program->Dialogs; }
    QString Path(const QString& name) const { return Program->Path(name); }
    // Filters of the save dialogs asked for since init cleared SaveStates. Comparing the result
    // with a one-element list therefore also proves that exactly one dialog was shown.
    QStringList SaveFilters() {
        QStringList filters;
        for (const TFileDialogState& s : Dialogs().SaveStates) filters << s.Filter;
        return filters;
    }

private slots:
    void initTestCase() {
        Program = std::make_unique<TProgramFixture>();
        QVERIFY(Form1 && Form3 && Form3->DayChart);
        // Both demand figures rise with the hour, from {30, 90} at hour 0 and {35, 100} at hour 1
        // to {145, 320} at hour 23. summaryShowsTrueMeans relies on this when it expects the
        // second hour to be the busier one.
        for (int h = 0; h < 24; ++h) Form1->Schedule[static_cast<size_t>(h)] = {30 + 5 * h, 90 + 10 * h};
    }
    void cleanupTestCase() { Program.reset(); }
    void init() {
        // savedCsvMatchesTheTrace seeds a generator of its own with the same 2024, so the two
        // numbers have to change together.
        ProgramRandom().Seed(2024);
        Open();
        // An answer left unused by one test could otherwise be taken by a dialog of the next, and
        // old states and errors would upset the counts checked there.
        Dialogs().SaveAnswers.clear();
        Dialogs().SaveStates.clear();
        Dialogs().Errors.clear();
    }
    // Runs after a failed test too, so the next one does not open the form over a run still going.
    void cleanup() { Form3->Button1Click(); }

    void emptyAfterOpening() { VerifyEmpty(); }

    void seriesFollowTheRun() {
        // Starts the run without ticking it, because the loop has to look at the state before and
        // after each tick.
        Play(0);
        int held = 0;
        for (int minute = 1; minute <= 60; ++minute) {
            // Has to be read before the tick: only the change from set to clear shows from outside
            // that this minute held the traffic.
            const bool activeBefore = SimState.CrossingActive;
            Form3->Timer1Timer();
            // The time of day in hours: 0:30 gives 0.5 and 1:00 gives 1.0. The y value is unused;
            // only x.x() is read below.
            const QPointF x(SimState.Hour + SimState.Minute / 60.0, 0.0);
            const auto i = minute - 1;
            QCOMPARE(Chart().VehiclesSeries->at(i), QPointF(x.x(), SimState.LastVehicle + 1));
            QCOMPARE(Chart().PeopleSeries->at(i), QPointF(x.x(), SimState.LastPerson + 1));
            QCOMPARE(Chart().LengthSeries->at(i), QPointF(x.x(), double(TotalVehicleLength(SimState))));
            if (activeBefore && !SimState.CrossingActive) {  // cleared by a vehicle minute that held traffic
                ++held;
                // Marks are appended in the order of the minutes, so the newest one is at held -
                // 1.
                QCOMPARE(Chart().HeldSeries->at(held - 1), QPointF(x.x(), TDayChartForm::HeldMarkHeight));
            }
        }
        QCOMPARE(Chart().VehiclesSeries->count(), 60);
        QCOMPARE(Chart().PeopleSeries->count(), 60);
        QCOMPARE(Chart().LengthSeries->count(), 60);
        QCOMPARE(Chart().HeldSeries->count(), held);
        // Without a held minute the comparisons of marks above would pass without having checked
        // anything.
        QVERIFY(held > 0);
        QCOMPARE(Chart().VehiclesSeries->at(59).x(), 1.0);  // 01:00 after 60 minutes
        QCOMPARE(Chart().Minutes(), 60);
    }

    // A held minute is marked also when the people cross again in the same tick, and an
    // empty road holds nothing.
    void heldMinutes_data() {
        QTest::addColumn<int>("vehicles");
        QTest::addColumn<int>("countdown");
        QTest::addColumn<bool>("activeAfter");
        QTest::addColumn<int>("marks");
        // Here the flag ends clear, which seriesFollowTheRun can see for itself. In the next row
        // it is set again by the end of the tick, so only the chart's mark tells that the minute
        // was held.
        QTest::newRow("held, flag cleared") << 1 << -1 << false << 1;
        QTest::newRow("held, people cross again") << 1 << 0 << true << 1;
        QTest::newRow("empty road: nothing held") << 0 << -1 << true << 0;
    }
    // Builds a road by hand on the freshly opened state, ticks it once and counts the marks.
    void heldMinutes() {
        QFETCH(int, vehicles);
        QFETCH(int, countdown);
        QFETCH(bool, activeAfter);
        QFETCH(int, marks);
        // The schedule belongs to the shared Form1. It is put back straight after the tick and
        // before the first QCOMPARE, since a failing one returns from the test and would leave
        // later tests without demand.
        const TDaySchedule demand = Form1->Schedule;
        Form1->Schedule = TDaySchedule{};  // no arrivals
        SimState.CrossingActive = true;
        // LastVehicle is raised before it is used as the index, so from -1 on an empty road the
        // first car goes to index 0, where its position is checked below.
        for (int i = 0; i < vehicles; ++i) SimState.Vehicles[++SimState.LastVehicle] = {vkCar, 100, 3};
        SimState.Stats.TotalVehicles = vehicles;
        // An index again: 1 means two people waiting, whose wait times are entries 0 and 1.
        SimState.LastPerson = 1;
        SimState.WaitTimes[0] = SimState.WaitTimes[1] = 2;
        SimState.CrossingCountdown = countdown;
        Play(1);
        Form1->Schedule = demand;
        QCOMPARE(SimState.CrossingActive, activeAfter);
        QCOMPARE(Chart().HeldSeries->count(), marks);
        if (vehicles > 0) QCOMPARE(SimState.Vehicles[0].Position, 100);  // the traffic stood
        // Resetting a simulation keeps CrossingActive, so a flag left set by two of the rows would
        // carry over into the next test.
        SimState.CrossingActive = false;
    }

    void summaryShowsTrueMeans() {
        Play(0);
        double vehicles = 0;
        for (int minute = 0; minute < 120; ++minute) {
            Form3->Timer1Timer();
            // Sums the vehicles present after each minute; divided by 120 this gives the mean that
            // the summary has to show, worked out apart from the program's own AvgVehiclesOnRoad,
            // which it has to show as well.
            vehicles += SimState.LastVehicle + 1;
        }
        const QString summary = Chart().SummaryText();
        QVERIFY2(summary.contains(QString::number(vehicles / 120, 'f', 2)), qPrintable(summary));
        QVERIFY2(summary.contains(QString::number(SimState.Stats.AvgVehiclesOnRoad, 'f', 2)), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("1:00 to 2:00")), qPrintable(summary));  // demand grows by the hour
        QCOMPARE(Chart().Summary->text(), summary);
    }

    // People have an axis of their own, the held minutes stand in a strip above every line,
    // the axes name their units, and the summary counts the vehicles turned away.
    void axesAndSummary() {
        Play(90);
        // Finds the vertical axis a series is drawn against, or null if it has none. The
        // static_cast relies on the chart using value axes for its vertical ones.
        const auto axisOf = [](QAbstractSeries* series) {
            for (QAbstractAxis* axis : series->attachedAxes())
                if (axis->orientation() == Qt::Vertical) return static_cast<QValueAxis*>(axis);
            return static_cast<QValueAxis*>(nullptr);
        };
        QValueAxis* vehicles = axisOf(Chart().VehiclesSeries);
        QValueAxis* people = axisOf(Chart().PeopleSeries);
        QValueAxis* length = axisOf(Chart().LengthSeries);
        QValueAxis* held = axisOf(Chart().HeldSeries);
        QVERIFY(vehicles && people && length && held);
        // A set drops duplicates, so a size of 4 proves that no two series share a vertical axis.
        QCOMPARE(QSet<QValueAxis*>({vehicles, people, length, held}).size(), 4);
        QVERIFY(vehicles->titleText().contains(QStringLiteral("(vehicles)")));
        QVERIFY(people->titleText().contains(QStringLiteral("(people)")));
        QVERIFY(length->titleText().contains(QStringLiteral("(distance units)")));
        QVERIFY(people->max() <= 10.0);  // a few people fill the people axis, not a line on the floor
        QVERIFY(!held->isVisible());
        // The hidden axis has to reach beyond the height of the marks, or they would not lie
        // inside the plot.
        QVERIFY(held->max() > TDayChartForm::HeldMarkHeight);
        QVERIFY(Chart().SummaryText().contains(QStringLiteral("Vehicles turned away (the road full): 0")));
    }

    // The window takes the appearance font; a saved image is titled with the scenario, the
    // date and the true means.
    void fontAndImageTitle() {
        Play(10);
        Form3->Button6->click();
        QCOMPARE(Chart().font().family(), Form1->Appearance.WindowFont->family());
        QCOMPARE(Chart().ChartView->chart()->legend()->font().family(), Form1->Appearance.WindowFont->family());
        // The date is passed in, so the expected title does not depend on the day the test runs.
        const QString title = Chart().ImageTitle(QDate(2026, 5, 4));
        QVERIFY2(title.startsWith(QStringLiteral("unsaved scenario, 2026-05-04: 10 minutes")), qPrintable(title));
        // VehicleMinutes is the sum of vehicles over the minutes, so dividing by the 10 minutes
        // played gives the mean: a sum of 37 would read 3.70.
        QVERIFY(title.contains(QString::number(Chart().RecordSoFar().Day.VehicleMinutes / 10.0, 'f', 2)));
        Chart().ScenarioName = QStringLiteral("rush hour.Sim");
        QVERIFY(Chart().ImageTitle(QDate(2026, 5, 4)).startsWith(QStringLiteral("rush hour.Sim, 2026-05-04")));
        Chart().hide();
    }

    void clearedByResetCloseAndOpening_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Reset") << 0;
        QTest::newRow("Close") << 1;
        QTest::newRow("new opening") << 2;
    }
    void clearedByResetCloseAndOpening() {
        QFETCH(int, how);
        Play(60);
        // Makes sure there is something to clear before one of the three ways is tried.
        QCOMPARE(Chart().VehiclesSeries->count(), 60);
        if (how == 0) Form3->Button5Click();
        if (how == 1) Form3->Button1Click();
        if (how == 2) Open();
        VerifyEmpty();
    }

    void dayChartButtonOpensTheWindow() {
        Form3->Button6->click();
        QVERIFY(Chart().isVisible());
        Play(3);
        QCOMPARE(Chart().VehiclesSeries->count(), 3);
        // close() returns false because the window does not accept the close event; it hides
        // itself instead and keeps its series, as the last check shows.
        QVERIFY(!Chart().close());  // lives on; hidden only
        QVERIFY(!Chart().isVisible());
        QCOMPARE(Chart().VehiclesSeries->count(), 3);
    }

    // The saved rows are the batch trace of replication 0 for the same scenario and seed.
    void savedCsvMatchesTheTrace() {
        // Steps a second simulation through the batch functions and builds the expected text row
        // by row. This happens before Play, while SimState still holds the crossing flag that the
        // form's run will start with.
        auto reference = std::make_unique<TSimState>();
        reference->CrossingActive = SimState.CrossingActive;  // the reset keeps it
        ResetSimulation(*reference);
        TMersenneRandom random(2024);
        std::string expected(TraceHeader());
        expected.push_back('\n');
        // Trace ticks count from 1, and the 0 passed to AppendTraceRow is the replication number.
        for (int tick = 1; tick <= 300; ++tick) {
            SimulationTick(*reference, Form3->Params, Form1->Schedule, random);
            AppendTraceRow(expected, 0, tick, *reference);
        }
        Play(300);
        const QString path = Path(QStringLiteral("run.csv"));
        Dialogs().SaveAnswers.push_back(path);
        Chart().SaveDataButton->click();
        QVERIFY(Dialogs().Errors.isEmpty());
        QCOMPARE(SaveFilters(), QStringList{QStringLiteral("CSV Files (*.csv)")});
        QCOMPARE(FileBytes(path), QByteArray::fromStdString(expected));
    }

    // Minutes recorded in batches leave the chart exactly as minutes recorded one by one:
    // the same points, axes, summary and rows.
    void batchedMinutesEqualOneByOne() {
        // Both charts get the same report and state for every minute, so a difference between them
        // can only come from the batching.
        TDayChartForm oneByOne;
        TDayChartForm batched;
        auto state = std::make_unique<TSimState>();
        ResetSimulation(*state);
        TMersenneRandom random(77);
        TMinuteReport minute;
        // Ticks the simulation and records into both charts. With inBatch set, a batch on that
        // chart lives until the lambda returns, so the count is checked while it is still open.
        const auto run = [&](int minutes, TDayChartForm* inBatch) {
            std::optional<TDayChartForm::TMinuteBatch> batch;
            if (inBatch) batch.emplace(*inBatch);
            const int shown = batched.VehiclesSeries->count();
            for (int k = 0; k < minutes; ++k) {
                SimulationTick(*state, Form3->Params, Form1->Schedule, random, &minute);
                oneByOne.RecordMinute(minute, *state);
                batched.RecordMinute(minute, *state);
            }
            // Nothing more is shown until the batch ends.
            QCOMPARE(batched.VehiclesSeries->count(), inBatch ? shown : shown + minutes);
        };
        // Batched halves of unequal length, with a minute on its own between them.
        {
            TDayChartForm::TMinuteBatch outer(batched);
            run(500, &batched);  // nested: the outer batch still holds them
            QCOMPARE(batched.VehiclesSeries->count(), 0);
        }
        // Recorded outside a batch, so it has to show at once: the count goes from 500 to 501.
        // Together, 500 + 1 + 939 minutes make the 1440 of a full day.
        run(1, nullptr);
        run(939, &batched);
        for (const auto& series : {std::pair{oneByOne.VehiclesSeries, batched.VehiclesSeries},
                                   std::pair{oneByOne.PeopleSeries, batched.PeopleSeries},
                                   std::pair{oneByOne.LengthSeries, batched.LengthSeries}}) {
            QCOMPARE(series.second->count(), 1440);
            QCOMPARE(series.second->points(), series.first->points());
        }
        QVERIFY(oneByOne.HeldSeries->count() > 0);
        QCOMPARE(batched.HeldSeries->points(), oneByOne.HeldSeries->points());
        // Collects the minimum and maximum of the chart's axes; it relies on them all being value
        // axes.
        const auto ranges = [](TDayChartForm& chart) {
            QList<QPair<qreal, qreal>> r;
            for (QAbstractAxis* axis : chart.ChartView->chart()->axes()) {
                const auto* value = qobject_cast<QValueAxis*>(axis);
                r.append({value->min(), value->max()});
            }
            return r;
        };
        QCOMPARE(ranges(batched), ranges(oneByOne));
        QCOMPARE(batched.SummaryText(), oneByOne.SummaryText());
        QCOMPARE(batched.CsvText(), oneByOne.CsvText());
    }

    void saveImage() {
        Play(30);
        Form3->Button6->click();
        // The sizes compared below are only settled once the window has been laid out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(&Chart()));
        const QString path = Path(QStringLiteral("chart.png"));
        Dialogs().SaveAnswers.push_back(path);
        Chart().SaveImageButton->click();
        QVERIFY(Dialogs().Errors.isEmpty());
        QCOMPARE(SaveFilters(), QStringList{QStringLiteral("PNG Images (*.png)")});
        QImage image;
        QVERIFY(image.load(path, "PNG"));
        // The plot with its key under it.
        QCOMPARE(image.size(), Chart().Picture->size());
        QCOMPARE(image.width(), Chart().ChartView->width());
        QCOMPARE(image.height(), Chart().ChartView->height() + Chart().Key->height());
    }

    void cancelledSaveWritesNothing() {
        Play(5);
        // No answer is queued, which the scripted dialog takes as a cancel. The folder is shared
        // with the other tests, so its listing is compared before and after rather than expected
        // to be empty.
        const QStringList before = QDir(Path(QString())).entryList(QDir::Files);
        Chart().SaveDataButton->click();
        Chart().SaveImageButton->click();
        QCOMPARE(Dialogs().SaveStates.size(), 2);
        QVERIFY(Dialogs().Errors.isEmpty());
        QCOMPARE(QDir(Path(QString())).entryList(QDir::Files), before);
    }

    // The windows' saves go where the scenario saves go and nowhere else: never over the
    // scenario being edited, never into a FIFO or a device (also through a link), each refusal
    // shown, and what was there left as it was.
    void savesGoOnlyIntoRegularFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("the scenario being edited") << "scenario";
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a device") << "device";
        QTest::newRow("a link to a device") << "link";
    }
    void savesGoOnlyIntoRegularFiles() {
        QFETCH(QString, kind);
        Play(5);
        const QString scenario = Path(QStringLiteral("edited.Sim"));
        const QString fifo = Path(QStringLiteral("pipe.csv"));
        const QString device = Path(QStringLiteral("null.csv"));  // a null device of the test's own
        const QString link = Path(QStringLiteral("link.csv"));
        // The folder outlives a data row, and mkfifo, mknod and link fail when the name already
        // exists.
        QFile::remove(scenario);
        QFile::remove(fifo);
        QFile::remove(device);
        QFile::remove(link);
        {
            // The inner block closes the file, so its bytes are on disk before the save is tried.
            QFile f(scenario);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("10\r\n");
        }
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Making a character device normally needs privilege on Linux; without it the test stops
        // at this check.
        QCOMPARE(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        QVERIFY(QFile::link(device, link));
        const QString saved = Form1->CurrentFileName;
        // Makes the file the scenario being edited for one click only; the old name is restored
        // before the checks that may return early.
        Form1->CurrentFileName = scenario;
        const QString target = kind == "scenario" ? scenario : kind == "fifo" ? fifo : kind == "device" ? device : link;
        Dialogs().SaveAnswers.push_back(target);
        Chart().SaveDataButton->click();
        Form1->CurrentFileName = saved;
        QCOMPARE(Dialogs().Errors.size(), 1);
        QVERIFY2(Dialogs().Errors[0].second.startsWith(QStringLiteral("Cannot save")),
                 qPrintable(Dialogs().Errors[0].second));
        QCOMPARE(FileBytes(scenario), QByteArray("10\r\n"));
        struct stat info {};
        // Looks at the type with stat instead of opening the file, since opening a FIFO to read
        // blocks until there is a writer. The type still being FIFO, and device below, shows that
        // no regular file was put in its place.
        QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &info), 0);
        QVERIFY(S_ISFIFO(info.st_mode));
        QCOMPARE(::stat(QFile::encodeName(device).constData(), &info), 0);
        QVERIFY(S_ISCHR(info.st_mode));
        // A refused save must not leave a temporary file in the folder either.
        QCOMPARE(QDir(Path(QString())).entryList({QStringLiteral("*.tmp")}, QDir::Files), QStringList());
    }

    // A save that cannot be made shows the error and leaves no file behind.
    void failedSaveShowsTheError() {
        Play(5);
        // The folder in this path does not exist, so the file cannot be created.
        const QString path = Path(QStringLiteral("no such folder/run.csv"));
        Dialogs().SaveAnswers.push_back(path);
        Chart().SaveDataButton->click();
        QCOMPARE(Dialogs().Errors.size(), 1);
        QCOMPARE(Dialogs().Errors[0].first, QStringLiteral("Halvorne Simulation"));
        QVERIFY(Dialogs().Errors[0].second.startsWith(QStringLiteral("Cannot save")));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(DayChartTest)
#include "day_chart_test.moc"
