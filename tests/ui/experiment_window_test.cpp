// SPDX-License-Identifier: MIT
// The Experiment window: its button on the simulation window, the checks of what to vary, a
// sweep on worker threads that gives the batch runner's table, Cancel, and the end of a sweep
// when the simulation window closes or goes.

#include <QComboBox>
#include <QCoreApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "experiment_window.h"
#include "program.h"
#include "program_fixture.h"
#include "scenario_file.h"
#include "run/day_run.h"
#include "results/totals.h"
#include "unit1.h"
#include "unit3.h"

namespace {

// Reaches the window through Form3 on each call instead of keeping a reference, so it must not be
// used once the program's windows are gone.
TExperimentForm& Window() { return *Form3->Experiment; }

// The example scenario as the main window holds it after Load.
const int32_t ExampleDemand[24][2] = {{12, 2},   {8, 1},    {5, 0},    {4, 0},    {6, 1},    {20, 4},
                                      {90, 25},  {240, 70}, {300, 90}, {180, 45}, {120, 30}, {110, 35},
                                      {130, 60}, {120, 45}, {110, 30}, {130, 40}, {200, 65}, {280, 85},
                                      {210, 50}, {120, 25}, {80, 15},  {50, 10},  {30, 5},   {20, 3}};

// Sets the three things a run takes its scenario from: the demand table, the parameters and the
// file name. Tests change all three, so init() calls this before each test and each data row.
void UseExampleScenario() {
    // THourDemand takes people first, while a row of ExampleDemand has cars first, hence the
    // swapped indexes. Row 8, {300, 90}, becomes 90 people and 300 cars.
    for (size_t h = 0; h < 24; ++h) Form1->Schedule[h] = THourDemand{ExampleDemand[h][1], ExampleDemand[h][0]};
    Form3->Params = TSimParams{};
    // With no current file the window calls the scenario "unsaved", which is also ReferenceCsv's
    // default name for it.
    Form1->CurrentFileName.clear();
}

// Fills in a FROM:TO:STEP sweep as a user would. It does not press Run, so a caller can still
// change the hours box or replace the range by a list.
void Plan(const QString& name, const QString& from, const QString& to, const QString& step, int days, int threads,
          const QString& seed = QStringLiteral("1")) {
    TExperimentForm& w = Window();
    // The name goes in before the edits because VaryChange writes that name's own sweep into them;
    // values entered first could be lost.
    w.VaryBox->setCurrentText(name);
    w.FromEdit->setText(from);
    w.ToEdit->setText(to);
    w.StepEdit->setText(step);
    w.RangeButton->setChecked(true);
    w.DaysBox->setValue(days);
    w.ThreadsBox->setValue(threads);
    w.SeedEdit->setText(seed);
}

// Sets the name and the list and nothing else. Days, threads and seed stay as they were, so the
// caller sets them, either with Plan beforehand or box by box.
void PlanList(const QString& name, const QString& list) {
    Window().VaryBox->setCurrentText(name);
    Window().ListEdit->setText(list);
    Window().ListButton->setChecked(true);
}

// Keeps the event loop turning while it waits, so that what the worker threads post to the window
// is handled. It returns false if the sweep still runs after 120 seconds.
bool WaitForEnd() { return QTest::qWaitFor([] { return !Window().Running(); }, 120000); }

// The table the batch runner prints for the same plan: every day in pair order through the
// same day function, statistics and CSV form.
std::string ReferenceCsv(const std::string& name, const std::string& values, uint32_t seed, uint32_t days,
                         bool withHours, const std::string& scenario = "unsaved") {
    TSweepRequest request;
    request.Base.FileName = scenario;
    request.Base.Params = Form3->Params;
    request.Base.Schedule = Form1->Schedule;
    // The values pass through the parser as name=values text, the form that --vary takes, so
    // "3:10:1" and "0.5,1,1.75" both work here.
    TExpected<TOverride> parsed = ParseOverride(true, name + "=" + values);
    if (!parsed || !request.Plan.Add(*parsed)) return "refused";
    request.FirstSeed = seed;
    request.Replications = days;
    const uint64_t points = request.Plan.PointCount();
    TSweepTotals totals(points, withHours);
    auto scratch = std::make_unique<TSimState>();
    std::vector<TSimParams> params(points);
    std::vector<TDaySchedule> schedules(points);
    // Points count from 1 and the vectors from 0, hence p - 1. Each point's parameters and demand
    // are worked out once, before its days are run.
    for (uint64_t p = 1; p <= points; ++p) PointScenario(request.Plan, request.Base, p, params[p - 1], schedules[p - 1]);
    for (uint64_t p = 1; p <= points; ++p)
        for (uint32_t r = 0; r < days; ++r) {
            TDayValues day;
            // The seed is a 32-bit unsigned sum and wraps: from 4294967290, day 5 uses 4294967295
            // and day 6 uses 0. Each point goes through the same seeds, so day r of one point can
            // be paired with day r of another.
            RunSweepDay(params[p - 1], schedules[p - 1], seed + r, *scratch, day);
            // The point is counted from 1 here but the day from 0.
            if (!totals.Add(p, r, day)) return "not kept";
        }
    const TRunDescription run = DescribeRun(request.ProgramVersion, request.Plan, request.Base, request.FirstSeed,
                                            request.Replications, withHours);
    return SummaryCsv(*Summarise(run, request.Plan, totals, points * days, false));
}

// Reads the file without any conversion of line ends. A file that cannot be opened gives an empty
// array, which fails a comparison with a real table.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// What halvorne-batch prints on standard output for `arguments`.
QByteArray BatchOutput(const QStringList& arguments) {
    QProcess batch;
    batch.start(QStringLiteral(BATCH_EXECUTABLE), arguments);
    if (!batch.waitForFinished(120000) || batch.exitCode() != 0) return "batch failed: " + batch.readAllStandardError();
    return batch.readAllStandardOutput();
}

// Threads of this process that are not Qt's own (those carry names of their own; a sweep's
// threads keep the program's).
int ThreadCount() {
    // A thread can end between the listing and this read. Its name then comes back empty, which
    // does not match the program's, and it is not counted.
    const auto name = [](const QString& task) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        return comm.open(QIODevice::ReadOnly) ? comm.readAll() : QByteArray();
    };
    // The main thread's task number is the process number, so this reads the name the others are
    // compared with.
    const QByteArray program = name(QString::number(QCoreApplication::applicationPid()));
    int count = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (name(task) == program) ++count;
    return count;
}

// The size is in pixels, not points, so the text does not grow with the screen's resolution.
QFont DesignFont() {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    return f;
}

}  // namespace

// One program serves all the tests, and Qt Test runs the slots in the order they are declared. The
// order matters at the end: windowsGoDuringASweep destroys the program, so a test that needs a
// window has to stand before it.
class ExperimentWindowTest : public QObject {
    Q_OBJECT
private:
    // Owns the program with its windows and scripted dialogs. It is emptied by the last test or,
    // if that one does not run, by cleanupTestCase().
    std::unique_ptr<TProgramFixture> Program;
    TScriptedDialogs& Dialogs() { return Program->Dialogs; }

private slots:
    // If a check fails here Qt Test skips the test functions, so they can rely on Form1, Form3 and
    // the Experiment window being there.
    void initTestCase() {
        Program = std::make_unique<TProgramFixture>();
        QVERIFY(Form1 && Form3 && Form3->Experiment);
        Form1->RunSimulation1Click();
    }
    // After the last test the pointer is already empty, and resetting it again does nothing.
    void cleanupTestCase() { Program.reset(); }
    // Runs before every test function and every data row. It does not put back the plotted figure
    // or the simulation window's font; a test that changes those restores them itself.
    void init() {
        UseExampleScenario();
        // Several tests put in a day function that refers to their own local variables. Those end
        // with the test, so the real function must be back before another sweep starts.
        Window().Day = RunSweepDay;
        Window().HoursBox->setChecked(false);
        Window().DifferenceBox->setChecked(false);
        // Emptied so that a test can check exact counts, such as one error, without earlier
        // messages in the way. An answer left over would also be taken by the next save dialog.
        Dialogs().Warnings.clear();
        Dialogs().Errors.clear();
        Dialogs().SaveAnswers.clear();
    }
    // A failed check leaves its test at once, perhaps with a sweep still running, so the sweep is
    // ended here. Form3 is looked at first because the last test destroys the windows.
    void cleanup() {
        if (Form3) Window().CancelSweep();
    }

    void buttonOpensTheWindowClearOfEveryControl_data() {
        QTest::addColumn<QFont>("font");
        QTest::newRow("design font") << DesignFont();
        QTest::newRow("Times 14") << QFont(QStringLiteral("Times New Roman"), 14);
        QTest::newRow("Sans 14 bold") << QFont(QStringLiteral("DejaVu Sans"), 14, QFont::Bold);
    }
    // Lays the window out in each font with every value label filled, then compares the button's
    // rectangle with those of the controls around it.
    void buttonOpensTheWindowClearOfEveryControl() {
        QFETCH(QFont, font);
        // The window has to be on show, since the loop below passes over controls for which
        // isVisible() is false.
        Form3->ShowForm();
        Form3->setFont(font);
        Form3->ShowQueueGrids();
        Form3->LayoutRunLabels();
        // Button4 switches between Play and Pause. The two clicks let a single timer step run
        // between them and leave the simulation as it was, stopped or running.
        Form3->Button4Click();
        Form3->Timer1Timer();  // value labels with text
        Form3->Button4Click();
        QCOMPARE(Form3->Button9->Caption(), QStringLiteral("Experiment..."));
        const QRect button = Form3->Button9->geometry();
        QVERIFY(QFontMetrics(font).horizontalAdvance(QStringLiteral("Experiment...")) < button.width());
        QCOMPARE(button.y(), Form3->Button6->y());  // beside Day Chart
        QVERIFY(button.right() < Form3->Client()->width());
        // Direct children share the button's coordinates, so their rectangles can be compared as
        // they are. A deeper child's position is relative to its own parent.
        for (QWidget* w : Form3->Client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w == Form3->Button9 || !w->isVisible()) continue;
            QVERIFY2(!w->geometry().intersects(button), qPrintable(w->objectName()));
        }
        Form3->Button9->click();
        QVERIFY(Window().isVisible());
        QCOMPARE(Window().windowTitle(), QStringLiteral("Experiment"));
        // The window is shared, so the next row and the later tests need the design font and its
        // layout back.
        Form3->setFont(DesignFont());
        Form3->LayoutRunLabels();
    }

    // Each name in the box's order, with its range and the sweep it starts from; the label
    // names the scenario a run would take, every parameter with its value.
    void namesOfferTheirRangeAndASweep_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("sweep");  // FROM:TO:STEP
        QTest::newRow("RoadLength") << "RoadLength" << "500 to 5000" << "500:5000:500";
        QTest::newRow("BusPercent") << "BusPercent" << "0 to 100" << "0:50:5";
        QTest::newRow("LorryPercent") << "LorryPercent" << "0 to 100" << "0:50:5";
        QTest::newRow("CrossingTime") << "CrossingTime" << "3 to 10" << "3:10:1";
        QTest::newRow("MoveForward") << "MoveForward" << "50 to 200" << "50:200:25";
        QTest::newRow("MoveVariation") << "MoveVariation" << "2 to 20" << "2:20:2";
        QTest::newRow("CarsScale") << "CarsScale" << "a factor from 0 to 10 on every hour's cars" << "0.5:2:0.25";
        QTest::newRow("PeopleScale") << "PeopleScale" << "a factor from 0 to 10 on every hour's people"
                                     << "0.5:2:0.25";
    }
    void namesOfferTheirRangeAndASweep() {
        QFETCH(QString, name);
        QFETCH(QString, range);
        QFETCH(QString, sweep);
        TExperimentForm& w = Window();
        QStringList names;
        for (int i = 0; i < w.VaryBox->count(); ++i) names << w.VaryBox->itemText(i);
        QCOMPARE(names, (QStringList{"RoadLength", "BusPercent", "LorryPercent", "CrossingTime", "MoveForward",
                                     "MoveVariation", "CarsScale", "PeopleScale"}));
        w.VaryBox->setCurrentText(name);
        // Setting the name that is already chosen sends no change signal, and the edits would keep
        // an earlier sweep. The direct call fills them in either way.
        w.VaryChange();
        QCOMPARE(w.RangeLabel->text(), range);
        QCOMPARE(QStringList({w.FromEdit->text(), w.ToEdit->text(), w.StepEdit->text()}).join(QLatin1Char(':')), sweep);
        QVERIFY(w.RangeButton->isChecked());

        // Two values are moved off their defaults to show that the label follows the present
        // parameters. ShowForm is called afterwards because the label is checked as of that call.
        Form3->Params.RoadLength = 1234;
        Form3->Params.MoveVariation = 7;
        w.ShowForm();
        QCOMPARE(w.ScenarioLabel->text(),
                 QStringLiteral("Scenario: unsaved (RoadLength 1234, BusPercent 10, LorryPercent 10, CrossingTime 3, "
                                "MoveForward 80, MoveVariation 7, and its demand table)"));
    }

    // Bad values give the program's messages, one box for all of them, and nothing runs.
    void badValuesRunNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("values");  // FROM:TO:STEP or a list
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QString>("warning");
        // The range gives 2, 3 and 4. Just the 2 is below the least allowed value, so one line is
        // expected.
        QTest::newRow("below the range") << "CrossingTime" << "2:4:1" << "1"
                                         << "--vary CrossingTime=2: CrossingTime is 2, outside the allowed range 3 to 10";
        // Both values are wrong, and the message has a line for each: checking goes on past the
        // first bad value.
        QTest::newRow("two out of range")
            << "RoadLength" << "100,6000" << "1"
            << "--vary RoadLength=100: RoadLength is 100, outside the allowed range 500 to 5000\n"
               "--vary RoadLength=6000: RoadLength is 6000, outside the allowed range 500 to 5000";
        // The second value ends in the letter o. The message quotes the whole list first and then
        // the one entry that is no number.
        QTest::newRow("not a number") << "MoveForward"
                                      << "60,6o"
                                      << "1"
                                      << "--vary MoveForward=60,6o: MoveForward needs a whole number, not '6o'";
        QTest::newRow("step 0") << "MoveVariation" << "2:20:0" << "1"
                                << "--vary MoveVariation=2:20:0: STEP must be greater than 0";
        // The range gives 80 and 95. With BusPercent at its default of 10 the sums are 90, which
        // is allowed, and 105, which is not, so just the second value is named.
        QTest::newRow("percentages over 100")
            << "LorryPercent" << "80:95:15" << "1"
            << "--vary LorryPercent=95: LorryPercent 95 + BusPercent 10 (unsaved:2) is 105, more than the allowed 100";
        // The largest hourly demands are 300 cars at index 8 and 280 at index 17. Times 3 they
        // stay under 1000; times 4 they are 1200 and 1120. The next largest, 240, gives 960 and
        // passes. The messages count hours from 1, hence Cars9 and Cars18.
        QTest::newRow("scaled demand over 1000")
            << "CarsScale" << "3,4" << "1"
            << "--vary CarsScale=4: Cars9 is 1200, outside the allowed range 0 to 1000\n"
               "--vary CarsScale=4: Cars18 is 1120, outside the allowed range 0 to 1000";
        // Each value is within the range, but (5000 - 500) / 1 + 1 is 4501 values, so it is the
        // number of points that is refused.
        QTest::newRow("too many values")
            << "RoadLength" << "500:5000:1" << "1"
            << "--vary RoadLength=500:5000:1: 4501 values, more than the 1000 this window plots";
        QTest::newRow("bad seed") << "CrossingTime" << "3:10:1" << "-1"
                                  << "First seed needs a whole number from 0 to 4294967295, not '-1'";
        // 4294967296 is 2^32, one more than a 32-bit seed can hold.
        QTest::newRow("seed too large") << "CrossingTime" << "3:10:1" << "4294967296"
                                        << "First seed needs a whole number from 0 to 4294967295, not '4294967296'";
    }
    void badValuesRunNothing() {
        QFETCH(QString, name);
        QFETCH(QString, values);
        QFETCH(QString, seed);
        QFETCH(QString, warning);
        std::atomic<int> days{0};
        // Stands in for the day and just counts calls, so a sweep that started by mistake shows up
        // below. The counter is atomic because days run on worker threads.
        Window().Day = [&](const TSimParams&, const TDaySchedule&, uint32_t, TSimState&, TDayValues&) { ++days; };
        const QStringList parts = values.split(QLatin1Char(':'));
        // Three parts between colons are a range; anything else goes in as a list.
        if (parts.size() == 3)
            Plan(name, parts[0], parts[1], parts[2], 10, 2, seed);
        else {
            // The range 3:4:1 is a filler. The call is made for its days, threads and seed, and
            // PlanList then switches the window over to the list.
            Plan(name, QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("1"), 10, 2, seed);
            PlanList(name, values);
        }
        Window().RunButton->click();
        // Compares the whole list of warnings, so a second box would fail the test as much as a
        // wrong text.
        QCOMPARE(Dialogs().Warnings, QStringList{warning});
        QVERIFY(!Window().Running());
        QVERIFY(Window().RunButton->isEnabled());
        // Gives a worker thread started by mistake time to reach the counter before it is read.
        QTest::qWait(20);
        QCOMPARE(days.load(), 0);
    }

    // The table of a sweep equals the batch runner's for the same plan, whatever the threads,
    // and the days run on worker threads, never on the event loop's.
    void sweepGivesTheBatchTable_data() {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("hours");
        QTest::newRow("1 thread") << 1 << false;
        QTest::newRow("4 threads, with hours") << 4 << true;
        QTest::newRow("7 threads") << 7 << false;
    }
    // Runs 8 points of 12 days, 96 in all, and compares the table with the one ReferenceCsv works
    // out on this thread. It then saves the table and compares the file byte for byte.
    void sweepGivesTheBatchTable() {
        QFETCH(int, threads);
        QFETCH(bool, hours);
        std::mutex lock;
        std::set<std::thread::id> dayThreads;
        // Several workers call this at once, so the set is guarded. The lock is let go before the
        // day is run; held any longer, it would make the days take turns.
        Window().Day = [&](const TSimParams& p, const TDaySchedule& s, uint32_t seed, TSimState& st, TDayValues& d) {
            {
                std::lock_guard guard(lock);
                dayThreads.insert(std::this_thread::get_id());
            }
            RunSweepDay(p, s, seed, st, d);
        };
        // Twelve days from seed 4294967290 use the six seeds up to 4294967295 and then 0 to 5.
        Plan(QStringLiteral("CrossingTime"), QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("1"), 12,
             threads, QStringLiteral("4294967290"));  // seeds wrap past 2^32
        Window().HoursBox->setChecked(hours);
        Window().RunButton->click();
        QVERIFY(Dialogs().Warnings.isEmpty());
        // Run only starts the sweep and returns. The window must already count as running here,
        // with the button off so that a second sweep cannot be started on top.
        QVERIFY(Window().Running());
        QVERIFY(!Window().RunButton->isEnabled());
        QVERIFY(WaitForEnd());
        QVERIFY(Dialogs().Errors.isEmpty());
        QVERIFY(!dayThreads.count(std::this_thread::get_id()));
        // At most, not exactly: a quick worker can take the days before another one gets its
        // first.
        QVERIFY(dayThreads.size() <= static_cast<size_t>(threads));
        QCOMPARE(Window().TableCsv(), ReferenceCsv("CrossingTime", "3:10:1", 4294967290u, 12, hours));
        QCOMPARE(Window().MeanSeries->count(), 8);
        QCOMPARE(Window().TableModel->rowCount(), 8);
        QVERIFY(Window().Status->text().startsWith(QStringLiteral("96 days in")));
        QCOMPARE(Window().Progress->value(), 96);

        const QString path = Program->Path(QStringLiteral("sweep.csv"));
        Dialogs().SaveAnswers.push_back(path);
        Window().SaveTableButton->click();
        QVERIFY(Dialogs().Errors.isEmpty());
        QCOMPARE(FileBytes(path), QByteArray::fromStdString(Window().TableCsv()));
    }

    // For the same scenario saved to a file, values, days and seed, the table is what
    // halvorne-batch --vary prints, whatever the threads of either; unsaved, the scenario
    // column reads "unsaved" and nothing else differs.
    void equalsTheBatchRunner_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("values");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("seed");
        QTest::addColumn<int>("windowThreads");
        QTest::addColumn<int>("batchThreads");
        QTest::addColumn<bool>("hours");
        QTest::addColumn<bool>("saved");
        QTest::newRow("crossing time") << "CrossingTime" << "3:10:1" << 20 << "42" << 1 << 4 << false << true;
        QTest::newRow("cars scaled, by hour, unsaved") << "CarsScale" << "0.5,1,1.25,2" << 9 << "7" << 4 << 1 << true
                                                      << false;
        QTest::newRow("road length, seeds past 2^32")
            << "RoadLength" << "500:2000:500" << 7 << "4294967294" << 13 << 3 << false << true;
    }
    // Runs one plan twice, in the window and in the batch program as a separate process, and
    // compares the two texts byte for byte.
    void equalsTheBatchRunner() {
        QFETCH(QString, name);
        QFETCH(QString, values);
        QFETCH(int, days);
        QFETCH(QString, seed);
        QFETCH(int, windowThreads);
        QFETCH(int, batchThreads);
        QFETCH(bool, hours);
        QFETCH(bool, saved);
        Form3->Params.LorryPercent = 15;  // a scenario of its own, not the file's defaults
        Form1->Schedule[8].People = 400;
        const QString file = Program->Path(QStringLiteral("sweep scenario.Sim"));
        // The file is written in the unsaved case too, since the batch program can read the
        // scenario only from a file. What differs is whether the window is told its name.
        SaveScenario(Form1->WorkFile, file.toStdString(), Form3->Params, Form1->Schedule);
        if (saved) Form1->CurrentFileName = file;

        const QStringList parts = values.split(QLatin1Char(':'));
        if (parts.size() == 3) {
            Plan(name, parts[0], parts[1], parts[2], days, windowThreads, seed);
        } else {
            // A filler range again; PlanList puts the list in its place.
            Plan(name, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), days, windowThreads, seed);
            PlanList(name, values);
        }
        Window().HoursBox->setChecked(hours);
        Window().RunButton->click();
        QVERIFY(Dialogs().Warnings.isEmpty());
        QVERIFY(WaitForEnd());

        QStringList arguments = {QStringLiteral("--seed"), seed, QStringLiteral("--replications"), QString::number(days),
                                 QStringLiteral("--threads"), QString::number(batchThreads), QStringLiteral("--vary"),
                                 name + QLatin1Char('=') + values, QStringLiteral("--format"), QStringLiteral("csv"),
                                 QStringLiteral("--no-progress")};
        if (hours) arguments << QStringLiteral("--by-hour");
        arguments << file;
        const QByteArray batch = BatchOutput(arguments);
        QByteArray window = QByteArray::fromStdString(Window().TableCsv());
        // A table cut down to a few lines, or an empty one, fails here before the comparison.
        QVERIFY(window.count('\n') > 8);
        if (!saved) {
            QVERIFY(window.contains("\nunsaved," + seed.toLatin1() + ","));
            // The line break in the pattern ties it to the first column, so the same word
            // elsewhere in a line is left alone. After this the two tables should match in full.
            window.replace("\nunsaved,", "\n" + file.toUtf8() + ",");
        }
        QCOMPARE(window, batch);
    }

    // The scenario column names the current file; a scale of the demand is varied as a factor.
    void scenarioColumnAndScales() {
        // The comma in the file name makes the scenario column need quotes in the CSV text, which
        // the check further down looks for.
        Form1->CurrentFileName = Program->Path(QStringLiteral("rush, hour.Sim"));
        // The spaces after the commas are meant to be accepted: the reference table is made from
        // the same list without them.
        PlanList(QStringLiteral("PeopleScale"), QStringLiteral("0.5, 1, 1.75"));
        Window().DaysBox->setValue(5);
        Window().ThreadsBox->setValue(3);
        Window().SeedEdit->setText(QStringLiteral("9"));
        Window().RunButton->click();
        QVERIFY(Dialogs().Warnings.isEmpty());
        QVERIFY(WaitForEnd());
        const std::string csv = Window().TableCsv();
        QCOMPARE(csv, ReferenceCsv("PeopleScale", "0.5,1,1.75", 9, 5, false, Form1->CurrentFileName.toStdString()));
        // Looks for the line of the last point: the quoted file name, seed 9, 5 days, point 3 and
        // its value 1.75.
        QVERIFY(QString::fromStdString(csv).contains(QStringLiteral("\"") + Form1->CurrentFileName + "\",9,5,3,1.75,"));
        QVERIFY(Window().ChartTitle().contains(QStringLiteral("PeopleScale")));
        QVERIFY(Window().ChartTitle().contains(QStringLiteral("rush, hour.Sim")));
        QVERIFY(Window().ChartTitle().contains(QStringLiteral("5 days per point")));
        QVERIFY(Window().ChartTitle().contains(QStringLiteral("first seed 9")));
    }

    // Cancel stops within one day per thread and leaves the window ready for the next sweep.
    void cancelStopsWithinOneDayPerThread() {
        constexpr int threads = 4;
        std::atomic<int> started{0};
        Window().Day = [&](const TSimParams& p, const TDaySchedule& s, uint32_t seed, TSimState& st, TDayValues& d) {
            ++started;
            // Slows each day down. 4000 days on 4 threads at 3 ms or more each take at least 3
            // seconds, so the sweep is still under way when 40 days are done.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            RunSweepDay(p, s, seed, st, d);
        };
        Plan(QStringLiteral("CrossingTime"), QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("1"), 500,
             threads);
        Window().RunButton->click();
        QVERIFY(QTest::qWaitFor([] { return Window().Progress->value() >= 40; }, 60000));
        QVERIFY(Window().Running());
        Window().CancelButton->click();
        // Read after the click. From here each of the 4 threads may start one more day if it had
        // already passed its own check for Cancel, which is the allowance made below.
        const int startedAtCancel = started;
        QVERIFY(!Window().CancelButton->isEnabled());
        QVERIFY(WaitForEnd());
        QVERIFY(started <= startedAtCancel + threads);
        QVERIFY2(Window().Status->text().startsWith(QStringLiteral("Cancelled after")), qPrintable(Window().Status->text()));
        // The whole sweep would be 8 points of 500 days, 4000 in all.
        QVERIFY(Window().Progress->value() < 4000);
        QVERIFY(Window().MeanSeries->count() >= 1);  // point 1 at least, drawn as it came
        QVERIFY(Window().SaveTableButton->isEnabled());

        // Usable again: the next sweep runs to its end.
        Window().Day = RunSweepDay;
        Plan(QStringLiteral("RoadLength"), QStringLiteral("500"), QStringLiteral("1500"), QStringLiteral("500"), 6, 2);
        Window().RunButton->click();
        QVERIFY(WaitForEnd());
        QCOMPARE(Window().TableCsv(), ReferenceCsv("RoadLength", "500:1500:500", 1, 6, false));
    }

    // The chosen figure is plotted; an hourly one gives a line per point over the day, and the
    // differences to point 1 start from 0.
    void figuresAndDifferences() {
        Plan(QStringLiteral("CrossingTime"), QStringLiteral("3"), QStringLiteral("9"), QStringLiteral("3"), 8, 4);
        Window().RunButton->click();
        QVERIFY(WaitForEnd());
        QCOMPARE(Window().MeanSeries->count(), 3);
        // This refers into the model and is used again after the figure has changed, so the model
        // has to keep its points in place when another figure is chosen.
        const TPointSummary& first = Window().TableModel->Points()[0];
        const size_t timeOnRoad = IndexOf(TDailyFigure::MeanTimeOnRoad);
        // For a daily figure x is the value of the parameter and y is the mean over that point's
        // days.
        QCOMPARE(Window().MeanSeries->at(0), QPointF(3.0, first.Daily[timeOnRoad].Mean));
        Window().DifferenceBox->setChecked(true);
        QCOMPARE(Window().MeanSeries->at(0), QPointF(3.0, 0.0));
        QCOMPARE(Window().MeanSeries->at(2).y(), Window().TableModel->Points()[2].DailyDifference[timeOnRoad].Mean);
        Window().DifferenceBox->setChecked(false);
        // The first member chooses an hourly figure, so the daily one beside it is left empty. The
        // last line of the test uses the opposite form.
        Window().ChooseFigure({true, {}, THourlyFigure::VehiclesEntered});
        QCOMPARE(Window().TableModel->rowCount(), 3 * 24);
        QCOMPARE(Window().MeanSeries->count(), 24);
        // An hour is plotted at its middle: hour 8 runs from 8 to 9, so x is 8.5. MeanSeries is
        // the line of the first point.
        QCOMPARE(Window().MeanSeries->at(8),
                 QPointF(8.5, first.Hours[8][IndexOf(THourlyFigure::VehiclesEntered)].Mean));
        // Rows go point by point with 24 hours each, so row 24 + 8 is hour 8 of the second point.
        QCOMPARE(Window()
                     .TableModel->data(Window().TableModel->index(24 + 8, TSweepTableModel::cHour), Qt::DisplayRole)
                     .toString(),
                 QStringLiteral("8"));
        // Puts the daily figure back, as init() does not; later tests count on one plotted value
        // per point.
        Window().ChooseFigure({false, TDailyFigure::MeanTimeOnRoad, {}});
    }

    // Each save dialog is answered from SaveAnswers. A path there is the file chosen, and with
    // none left the dialog counts as cancelled.
    void saveImageAndFailures() {
        Plan(QStringLiteral("CrossingTime"), QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("1"), 4, 2);
        Window().RunButton->click();
        QVERIFY(WaitForEnd());
        const QString png = Program->Path(QStringLiteral("sweep.png"));
        Dialogs().SaveAnswers.push_back(png);
        Window().SaveImageButton->click();
        QVERIFY(Dialogs().Errors.isEmpty());
        QImage image;
        // Naming the format means the file has to be a real PNG, whatever its ending.
        QVERIFY(image.load(png, "PNG"));
        QVERIFY(image.width() > 100);

        // Nothing is written where the file cannot be made whole.
        const QString missing = Program->Path(QStringLiteral("no such folder/sweep.csv"));
        Dialogs().SaveAnswers.push_back(missing);
        Window().SaveTableButton->click();
        QCOMPARE(Dialogs().Errors.size(), 1);
        QCOMPARE(Dialogs().Errors[0].first, QStringLiteral("Halvorne Simulation"));
        QVERIFY(Dialogs().Errors[0].second.startsWith(QStringLiteral("Cannot save")));
        QVERIFY(!QFile::exists(missing));
        // A cancelled dialog writes nothing.
        const QStringList before = QDir(Program->Path(QString())).entryList(QDir::Files);
        Window().SaveTableButton->click();
        QCOMPARE(QDir(Program->Path(QString())).entryList(QDir::Files), before);
    }

    // A failing day stops the sweep with its message through the error display.
    void failureIsShown() {
        std::atomic<int> days{0};
        Window().Day = [&](const TSimParams& p, const TDaySchedule& s, uint32_t seed, TSimState& st, TDayValues& d) {
            // The counter is raised atomically, so exactly one call sees 30 and throws, on
            // whichever worker it falls. The sweep has 80 days, so 30 is well inside it.
            if (++days == 30) throw std::runtime_error("no memory for the day");
            RunSweepDay(p, s, seed, st, d);
        };
        Plan(QStringLiteral("CrossingTime"), QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("1"), 10, 3);
        Window().RunButton->click();
        QVERIFY(WaitForEnd());
        QCOMPARE(Dialogs().Errors.size(), 1);
        // The thrown text has no full stop; the window adds the words before it and the stop after
        // it.
        QCOMPARE(Dialogs().Errors[0].second, QStringLiteral("The sweep stopped: no memory for the day."));
        QVERIFY(Window().RunButton->isEnabled());
    }

    // Closing the simulation window ends the sweep and its threads at once.
    void closingTheSimulationWindowCancels() {
        const int before = ThreadCount();
        // With 8 points of 100000 days the sweep cannot finish by itself during the test, so it
        // can only end by being stopped.
        Plan(QStringLiteral("CrossingTime"), QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("1"), 100000,
             4);
        Window().RunButton->click();
        QVERIFY(QTest::qWaitFor([] { return Window().Progress->value() > 20; }, 60000));
        QVERIFY(ThreadCount() >= before + 4);
        Form3->Button1Click();
        // No events are handled between the click and these checks, so Button1Click has to wait
        // for the workers itself before it returns.
        QVERIFY(!Window().Running());
        QCOMPARE(ThreadCount(), before);
        QVERIFY(Window().Status->text().startsWith(QStringLiteral("Cancelled after")));
        QTest::qWait(30);  // a report posted before the end is ignored
        QVERIFY(Window().RunButton->isEnabled());
        // Opens the simulation window again, since the next test starts a sweep from it.
        Form1->RunSimulation1Click();
    }

    // Last: the program goes while a sweep runs; the windows' destruction stops it.
    void windowsGoDuringASweep() {
        const int before = ThreadCount();
        Plan(QStringLiteral("CrossingTime"), QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("1"), 100000,
             3);
        Window().RunButton->click();
        QVERIFY(QTest::qWaitFor([] { return Window().Progress->value() > 10; }, 60000));
        Program.reset();
        QCOMPARE(ThreadCount(), before);
    }
};

// The test class is declared in a .cpp file, so the code moc makes for it is included below, after
// the class.
QTEST_MAIN(ExperimentWindowTest)
#include "experiment_window_test.moc"
