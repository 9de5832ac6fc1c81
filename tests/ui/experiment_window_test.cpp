// SPDX-License-Identifier: MIT
// The Experiment window: its button on the simulation window, the checks of what to vary, a
// sweep on worker threads that gives the batch runner's table, Cancel, and the end of a sweep
// when the simulation window closes or goes.

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QValueAxis>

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

TExperimentForm& Window() { return *Form3->Experiment; }

// The example scenario as the main window holds it after Load.
const int32_t ExampleDemand[24][2] = {{12, 2},   {8, 1},    {5, 0},    {4, 0},    {6, 1},    {20, 4},
                                      {90, 25},  {240, 70}, {300, 90}, {180, 45}, {120, 30}, {110, 35},
                                      {130, 60}, {120, 45}, {110, 30}, {130, 40}, {200, 65}, {280, 85},
                                      {210, 50}, {120, 25}, {80, 15},  {50, 10},  {30, 5},   {20, 3}};

void UseExampleScenario() {
    for (size_t h = 0; h < 24; ++h) Form1->Schedule[h] = THourDemand{ExampleDemand[h][1], ExampleDemand[h][0]};
    Form3->Params = TSimParams{};
    Form1->CurrentFileName.clear();
}

void Plan(const QString& name, const QString& from, const QString& to, const QString& step, int days, int threads,
          const QString& seed = QStringLiteral("1")) {
    TExperimentForm& w = Window();
    w.VaryBox->setCurrentText(name);
    w.FromEdit->setText(from);
    w.ToEdit->setText(to);
    w.StepEdit->setText(step);
    w.RangeButton->setChecked(true);
    w.DaysBox->setValue(days);
    w.ThreadsBox->setValue(threads);
    w.SeedEdit->setText(seed);
}

void PlanList(const QString& name, const QString& list) {
    Window().VaryBox->setCurrentText(name);
    Window().ListEdit->setText(list);
    Window().ListButton->setChecked(true);
}

bool WaitForEnd() { return QTest::qWaitFor([] { return !Window().Running(); }, 120000); }

// The table the batch runner prints for the same plan: every day in pair order through the
// same day function, statistics and CSV form.
std::string ReferenceCsv(const std::string& name, const std::string& values, uint32_t seed, uint32_t days,
                         bool withHours, const std::string& scenario = "unsaved") {
    TSweepRequest request;
    request.Base.FileName = scenario;
    request.Base.Params = Form3->Params;
    request.Base.Schedule = Form1->Schedule;
    TExpected<TOverride> parsed = ParseOverride(true, name + "=" + values);
    if (!parsed || !request.Plan.Add(*parsed)) return "refused";
    request.FirstSeed = seed;
    request.Replications = days;
    const uint64_t points = request.Plan.PointCount();
    TSweepTotals totals(points, withHours);
    auto scratch = std::make_unique<TSimState>();
    std::vector<TSimParams> params(points);
    std::vector<TDaySchedule> schedules(points);
    for (uint64_t p = 1; p <= points; ++p) PointScenario(request.Plan, request.Base, p, params[p - 1], schedules[p - 1]);
    for (uint64_t p = 1; p <= points; ++p)
        for (uint32_t r = 0; r < days; ++r) {
            TDayValues day;
            RunSweepDay(params[p - 1], schedules[p - 1], seed + r, *scratch, day);
            if (!totals.Add(p, r, day)) return "not kept";
        }
    const TRunDescription run = DescribeRun(request.ProgramVersion, request.Plan, request.Base, request.FirstSeed,
                                            request.Replications, withHours);
    return SummaryCsv(*Summarise(run, request.Plan, totals, points * days, false));
}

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
    const auto name = [](const QString& task) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        return comm.open(QIODevice::ReadOnly) ? comm.readAll() : QByteArray();
    };
    const QByteArray program = name(QString::number(QCoreApplication::applicationPid()));
    int count = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (name(task) == program) ++count;
    return count;
}

QFont DesignFont() {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    return f;
}

}  // namespace

class ExperimentWindowTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TProgramFixture> Program;
    TScriptedDialogs& Dialogs() { return Program->Dialogs; }

private slots:
    void initTestCase() {
        Program = std::make_unique<TProgramFixture>();
        QVERIFY(Form1 && Form3 && Form3->Experiment);
        Form1->RunSimulation1Click();
    }
    void cleanupTestCase() { Program.reset(); }
    void init() {
        UseExampleScenario();
        Window().Day = RunSweepDay;
        Window().HoursBox->setChecked(false);
        Window().DifferenceBox->setChecked(false);
        Window().LevelEdit->setText(QStringLiteral("0.95"));
        Window().BaselineBox->setValue(1);
        Dialogs().Warnings.clear();
        Dialogs().Errors.clear();
        Dialogs().Cautions.clear();
        Dialogs().SaveAnswers.clear();
    }
    void cleanup() {
        if (Form3) Window().CancelSweep();
    }

    void buttonOpensTheWindowClearOfEveryControl_data() {
        QTest::addColumn<QFont>("font");
        QTest::newRow("design font") << DesignFont();
        QTest::newRow("Times 14") << QFont(QStringLiteral("Times New Roman"), 14);
        QTest::newRow("Sans 14 bold") << QFont(QStringLiteral("DejaVu Sans"), 14, QFont::Bold);
    }
    void buttonOpensTheWindowClearOfEveryControl() {
        QFETCH(QFont, font);
        Form3->ShowForm();
        Form3->setFont(font);
        Form3->ShowQueueGrids();
        Form3->LayoutRunLabels();
        Form3->Button4Click();
        Form3->Timer1Timer();  // value labels with text
        Form3->Button4Click();
        QCOMPARE(Form3->Button9->Caption(), QStringLiteral("Experiment..."));
        const QRect button = Form3->Button9->geometry();
        QVERIFY(QFontMetrics(font).horizontalAdvance(QStringLiteral("Experiment...")) < button.width());
        QCOMPARE(button.y(), Form3->Button6->y());  // beside Day Chart
        QVERIFY(button.right() < Form3->Client()->width());
        for (QWidget* w : Form3->Client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w == Form3->Button9 || !w->isVisible()) continue;
            QVERIFY2(!w->geometry().intersects(button), qPrintable(w->objectName()));
        }
        Form3->Button9->click();
        QVERIFY(Window().isVisible());
        QCOMPARE(Window().windowTitle(), QStringLiteral("Experiment"));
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
        w.VaryChange();
        QCOMPARE(w.RangeLabel->text(), range);
        QCOMPARE(QStringList({w.FromEdit->text(), w.ToEdit->text(), w.StepEdit->text()}).join(QLatin1Char(':')), sweep);
        QVERIFY(w.RangeButton->isChecked());

        Form3->Params.RoadLength = 1234;
        Form3->Params.MoveVariation = 7;
        w.ShowForm();
        QCOMPARE(w.ScenarioLabel->text(),
                 QStringLiteral("Scenario: unsaved (RoadLength 1234, BusPercent 10, LorryPercent 10, CrossingTime 3, "
                                "MoveForward 80, MoveVariation 7, and its demand table)"));
    }

    // Bad values are told in the window's own words, each naming its field, all in one box
    // with OK alone, and nothing runs.
    void badValuesRunNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("values");  // FROM:TO:STEP or a list
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QString>("warning");
        QTest::newRow("From below the range") << "CrossingTime"
                                              << "2:4:1"
                                              << "1"
                                              << "From: CrossingTime is 2, outside 3 to 10";
        QTest::newRow("To above the range") << "CrossingTime"
                                            << "3:11:1"
                                            << "1"
                                            << "To: CrossingTime is 11, outside 3 to 10";
        QTest::newRow("To below From") << "CrossingTime"
                                       << "8:5:1"
                                       << "1"
                                       << "To: 5 is less than From, 8";
        QTest::newRow("From not a number") << "RoadLength"
                                           << "x:5000:500"
                                           << "1"
                                           << "From: RoadLength needs a whole number, not 'x'";
        QTest::newRow("Step empty") << "RoadLength"
                                    << "500:5000:"
                                    << "1"
                                    << "Step: RoadLength needs a whole number";
        QTest::newRow("Step 0") << "MoveVariation"
                                << "2:20:0"
                                << "1"
                                << "Step: needs a whole number above 0, not '0'";
        QTest::newRow("a factor out of range") << "CarsScale"
                                               << "0.5:12:0.5"
                                               << "1"
                                               << "To: CarsScale is 12, outside 0 to 10";
        QTest::newRow("two in the list out of range")
            << "RoadLength"
            << "100,6000"
            << "1"
            << "List: RoadLength is 100, outside 500 to 5000\nList: RoadLength is 6000, outside 500 to 5000";
        QTest::newRow("not a number in the list") << "MoveForward"
                                                  << "60,6o"
                                                  << "1"
                                                  << "List: MoveForward needs a whole number, not '6o'";
        QTest::newRow("a factor with too many decimals")
            << "PeopleScale"
            << "1,0.1234567"
            << "1"
            << "List: PeopleScale needs a factor from 0 to 10 with at most 6 decimals, not '0.1234567'";
        QTest::newRow("a gap in the list") << "CrossingTime"
                                           << "3,,5,,7"
                                           << "1"
                                           << "List: a value is missing between two commas";
        QTest::newRow("an empty list") << "CrossingTime"
                                       << " "
                                       << "1"
                                       << "List: needs values such as 3,5,8";
        QTest::newRow("percentages over 100: the first value of the range")
            << "LorryPercent"
            << "80:100:5"
            << "1"
            << "To: LorryPercent 95 and the scenario's BusPercent 10 add up to 105, more than 100";
        QTest::newRow("scaled demand over 1000") << "CarsScale"
                                                 << "3,4"
                                                 << "1"
                                                 << "List: CarsScale 4 makes Cars9 1200, more than 1000\n"
                                                    "List: CarsScale 4 makes Cars18 1120, more than 1000";
        QTest::newRow("too many values")
            << "RoadLength"
            << "500:5000:1"
            << "1"
            << "Step: 500 to 5000 in steps of 1 is 4501 values, more than the 1000 this window plots";
        QTest::newRow("bad seed") << "CrossingTime"
                                  << "3:10:1"
                                  << "-1"
                                  << "First seed: needs a whole number from 0 to 4294967295, not '-1'";
        QTest::newRow("seed too large") << "CrossingTime"
                                        << "3:10:1"
                                        << "4294967296"
                                        << "First seed: needs a whole number from 0 to 4294967295, not '4294967296'";
        QTest::newRow("every field at once")
            << "CrossingTime"
            << "a:20:0"
            << "x"
            << "From: CrossingTime needs a whole number, not 'a'\nTo: CrossingTime is 20, outside 3 to 10\n"
               "Step: needs a whole number above 0, not '0'\n"
               "First seed: needs a whole number from 0 to 4294967295, not 'x'";
    }
    void badValuesRunNothing() {
        QFETCH(QString, name);
        QFETCH(QString, values);
        QFETCH(QString, seed);
        QFETCH(QString, warning);
        std::atomic<int> days{0};
        Window().Day = [&](const TSimParams&, const TDaySchedule&, uint32_t, TSimState&, TDayValues&) { ++days; };
        const QStringList parts = values.split(QLatin1Char(':'));
        if (parts.size() == 3)
            Plan(name, parts[0], parts[1], parts[2], 10, 2, seed);
        else {
            Plan(name, QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("1"), 10, 2, seed);
            PlanList(name, values);
        }
        Dialogs().Cautions.clear();
        Window().RunButton->click();
        QCOMPARE(Dialogs().Cautions, (QList<QPair<QString, QString>>{{QStringLiteral("Experiment"), warning}}));
        QVERIFY(Dialogs().Warnings.isEmpty());
        QVERIFY(!Window().Running());
        QVERIFY(Window().RunButton->isEnabled());
        QTest::qWait(20);
        QCOMPARE(days.load(), 0);
        // The command line is refused alike, and the clipboard keeps what it had.
        Dialogs().Cautions.clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        Window().CopyCommandButton->click();
        QCOMPARE(Dialogs().Cautions.size(), 1);
        QCOMPARE(Dialogs().Cautions[0].second, warning);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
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
    void sweepGivesTheBatchTable() {
        QFETCH(int, threads);
        QFETCH(bool, hours);
        std::mutex lock;
        std::set<std::thread::id> dayThreads;
        Window().Day = [&](const TSimParams& p, const TDaySchedule& s, uint32_t seed, TSimState& st, TDayValues& d) {
            {
                std::lock_guard guard(lock);
                dayThreads.insert(std::this_thread::get_id());
            }
            RunSweepDay(p, s, seed, st, d);
        };
        Plan(QStringLiteral("CrossingTime"), QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("1"), 12,
             threads, QStringLiteral("4294967290"));  // seeds wrap past 2^32
        Window().HoursBox->setChecked(hours);
        Window().RunButton->click();
        QVERIFY(Dialogs().Warnings.isEmpty());
        QVERIFY(Window().Running());
        QVERIFY(!Window().RunButton->isEnabled());
        QVERIFY(WaitForEnd());
        QVERIFY(Dialogs().Errors.isEmpty());
        QVERIFY(!dayThreads.count(std::this_thread::get_id()));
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
        SaveScenario(Form1->WorkFile, file.toStdString(), Form3->Params, Form1->Schedule);
        if (saved) Form1->CurrentFileName = file;

        const QStringList parts = values.split(QLatin1Char(':'));
        if (parts.size() == 3) {
            Plan(name, parts[0], parts[1], parts[2], days, windowThreads, seed);
        } else {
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
        QVERIFY(window.count('\n') > 8);
        if (!saved) {
            QVERIFY(window.contains("\nunsaved," + seed.toLatin1() + ","));
            window.replace("\nunsaved,", "\n" + file.toUtf8() + ",");
        }
        QCOMPARE(window, batch);
    }

    // The scenario column names the current file; a scale of the demand is varied as a factor.
    void scenarioColumnAndScales() {
        Form1->CurrentFileName = Program->Path(QStringLiteral("rush, hour.Sim"));
        PlanList(QStringLiteral("PeopleScale"), QStringLiteral("0.5, 1, 1.75"));
        Window().DaysBox->setValue(5);
        Window().ThreadsBox->setValue(3);
        Window().SeedEdit->setText(QStringLiteral("9"));
        Window().RunButton->click();
        QVERIFY(Dialogs().Warnings.isEmpty());
        QVERIFY(WaitForEnd());
        const std::string csv = Window().TableCsv();
        QCOMPARE(csv, ReferenceCsv("PeopleScale", "0.5,1,1.75", 9, 5, false, Form1->CurrentFileName.toStdString()));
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
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            RunSweepDay(p, s, seed, st, d);
        };
        Plan(QStringLiteral("CrossingTime"), QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("1"), 500,
             threads);
        Window().RunButton->click();
        QVERIFY(QTest::qWaitFor([] { return Window().Progress->value() >= 40; }, 60000));
        QVERIFY(Window().Running());
        Window().CancelButton->click();
        const int startedAtCancel = started;
        QVERIFY(!Window().CancelButton->isEnabled());
        QVERIFY(WaitForEnd());
        QVERIFY(started <= startedAtCancel + threads);
        QVERIFY2(Window().Status->text().startsWith(QStringLiteral("Cancelled after")), qPrintable(Window().Status->text()));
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

    // "Copy as Command Line" puts the halvorne-batch command of the fields on the clipboard, every
    // word quoted for the shell: the scenario's file alone when it is saved and unchanged, with a
    // --set for each value that differs from it otherwise. Run, it prints the window's table.
    void commandLineRunsTheSameSweep_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("hours");
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("baseline");
        QTest::newRow("saved and unchanged") << "day.Sim" << false << false << QStringList() << "0.95" << 1;
        QTest::newRow("changed since saved, a quote and a blank in the name, by hour")
            << "it's a day.Sim" << true << true << QStringList{"RoadLength=1500", "Cars9=250", "People9=0"} << "0.95"
            << 1;
        QTest::newRow("at 99.5%, differences to point 2, by hour")
            << "day.Sim" << false << true << QStringList() << "0.995" << 2;
    }
    void commandLineRunsTheSameSweep() {
        QFETCH(QString, fileName);
        QFETCH(bool, changed);
        QFETCH(bool, hours);
        QFETCH(QStringList, sets);
        QFETCH(QString, level);
        QFETCH(int, baseline);
        const QString file = Program->Path(fileName);
        SaveScenario(Form1->WorkFile, QFile::encodeName(file).toStdString(), Form3->Params, Form1->Schedule);
        Form1->LoadScenarioFile(file);
        QVERIFY(!Form1->ScenarioModified());
        if (changed) {
            Form1->Edit1->SetText(QStringLiteral("1500"));
            Form1->CheckParameters();
            Form1->StringGrid1->SetCell(9, 1, QStringLiteral("250"));
            Form1->StringGrid1->SetCell(9, 2, QStringLiteral("0"));
            Form1->CheckScheduleGrid();
            Form3->Params.CrossingTime = 7;  // varied: its --vary stands for it
            QVERIFY(Form1->ScenarioModified());
        }
        Plan(QStringLiteral("CrossingTime"), QStringLiteral("3"), QStringLiteral("9"), QStringLiteral("3"), 6, 3,
             QStringLiteral("77"));
        Window().HoursBox->setChecked(hours);
        Window().LevelEdit->setText(level);
        Window().BaselineBox->setValue(baseline);
        Window().CopyCommandButton->click();
        QVERIFY2(Dialogs().Cautions.isEmpty(), qPrintable(Dialogs().Cautions.value(0).second));
        const QString command = QGuiApplication::clipboard()->text();
        QVERIFY(Window().Status->text().endsWith(command));

        // The words as the shell reads them back.
        QProcess shell;
        shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("printf '%s\\n' ") + command});
        QVERIFY(shell.waitForFinished(30000));
        QStringList words = QString::fromUtf8(shell.readAllStandardOutput()).split(QLatin1Char('\n'));
        words.removeLast();
        QStringList expected = {"halvorne-batch", "--seed", "77", "--replications", "6"};
        for (const QString& set : sets) expected << "--set" << set;
        expected << "--vary"
                 << "CrossingTime=3:9:3"
                 << "--threads"
                 << "3";
        if (level != QStringLiteral("0.95")) expected << "--confidence" << level;
        if (baseline != 1) expected << "--baseline" << QString::number(baseline);
        if (hours) expected << "--by-hour";
        expected << "--format"
                 << "csv" << file;
        QCOMPARE(words, expected);
        for (const QString& word : command.split(QStringLiteral("' '"))) QVERIFY(!word.isEmpty());
        QVERIFY(command.startsWith(QLatin1Char('\'')) && command.endsWith(QLatin1Char('\'')));

        Window().RunButton->click();
        QVERIFY(WaitForEnd());
        words.removeFirst();
        words << QStringLiteral("--no-progress");
        QCOMPARE(BatchOutput(words), QByteArray::fromStdString(Window().TableCsv()));
        // The table at the level, its differences to the baseline once the days are done.
        const TSweepTableModel& table = *Window().TableModel;
        const QString percent = QString::number(level.toDouble() * 100);
        QCOMPARE(table.headerData(TSweepTableModel::cDiffLow, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Diff. %1% low").arg(percent));
        for (int point = 1; point <= 3; ++point) {
            const QString diff =
                table.data(table.index(table.RowsOf(point).first, TSweepTableModel::cDiffMean), Qt::DisplayRole)
                    .toString();
            QCOMPARE(diff.isEmpty(), point == baseline);
        }
        QCOMPARE(Window().DifferenceBox->text(), QStringLiteral("Difference to point %1").arg(baseline));
        Form1->CurrentFileName.clear();
    }

    // The level and the baseline in the fields' own words.
    void levelAndBaselineAreChecked() {
        PlanList(QStringLiteral("CrossingTime"), QStringLiteral("3,5"));
        Window().LevelEdit->setText(QStringLiteral("95"));
        Window().BaselineBox->setValue(3);
        Window().RunButton->click();
        QCOMPARE(Dialogs().Cautions.size(), 1);
        const QString message = Dialogs().Cautions[0].second;
        QVERIFY2(message.contains(QStringLiteral("Level: needs a level between 0 and 1 such as 0.99, with at most 9 "
                                                 "decimals, not '95'")),
                 qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Baseline point: 3, but the sweep has 2 points")),
                 qPrintable(message));
        QVERIFY(!Window().Running());
    }

    // Without a file there is nothing for the command to name: it says so and copies nothing.
    void commandLineNeedsAFile() {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        Dialogs().Cautions.clear();
        Window().CopyCommandButton->click();
        QCOMPARE(Dialogs().Cautions.size(), 1);
        QCOMPARE(Dialogs().Cautions[0].first, QStringLiteral("Experiment"));
        QVERIFY(Dialogs().Cautions[0].second.contains(QStringLiteral("no file")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    // Figures that cannot be negative have their axis from 0 and their band within it (counts of
    // a few days have intervals reaching below 0); a difference to point 1 may go either way.
    void axesOfCountsStartAtZero_data() {
        QTest::addColumn<bool>("hourly");
        QTest::addColumn<bool>("difference");
        QTest::newRow("daily") << false << false;
        QTest::newRow("by hour") << true << false;
        QTest::newRow("difference by hour") << true << true;
    }
    void axesOfCountsStartAtZero() {
        QFETCH(bool, hourly);
        QFETCH(bool, difference);
        Plan(QStringLiteral("CrossingTime"), QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("7"), 2, 2);
        Window().ChooseFigure(hourly ? TShownFigure{true, {}, THourlyFigure::VehiclesLeft}
                                     : TShownFigure{false, TDailyFigure::TurnedAwayVehicles, {}});
        Window().DifferenceBox->setChecked(difference);
        Window().RunButton->click();
        QVERIFY(WaitForEnd());
        const QValueAxis* axis = Window().ValueAxis();
        double lowest = 0;
        for (QAbstractSeries* s : Window().ChartView->chart()->series())
            if (auto* band = qobject_cast<QAreaSeries*>(s); band && band->isVisible())
                for (const QPointF& p : band->lowerSeries()->points()) lowest = std::min(lowest, p.y());
        if (difference) {
            QVERIFY(axis->min() < 0);
            QVERIFY(lowest < 0);
        } else {
            QCOMPARE(axis->min(), 0.0);
            QCOMPARE(lowest, 0.0);
        }
        QVERIFY(axis->max() > 0);
        Window().DifferenceBox->setChecked(false);
        Window().ChooseFigure({false, TDailyFigure::MeanTimeOnRoad, {}});
    }

    // While the days run, every column holds what its cells show, headings included.
    void columnsFitWhileTheDaysRun() {
        std::atomic<bool> release{false};
        std::atomic<int> done{0};
        Window().Day = [&](const TSimParams& p, const TDaySchedule& s, uint32_t seed, TSimState& st, TDayValues& d) {
            // Point 1's first days come, slowly enough to be reported (every 40 ms at most); the rest wait.
            if (++done > 4)
                while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            RunSweepDay(p, s, seed, st, d);
            for (double& v : d.Daily) v *= 1000.0;  // wide figures
        };
        Plan(QStringLiteral("CrossingTime"), QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("1"), 6, 2);
        Window().RunButton->click();
        QVERIFY(QTest::qWaitFor([] { return Window().Progress->value() >= 2; }, 60000));
        QVERIFY(Window().Running());
        const QTableView& table = *Window().Table;
        const QFontMetrics metrics(table.font());
        const int margin = 2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1) + 1;
        int shown = 0;
        for (int col = 0; col < TSweepTableModel::cCount; ++col) {
            if (table.isColumnHidden(col)) continue;
            QVERIFY(table.columnWidth(col) >= table.horizontalHeader()->sectionSizeHint(col));
            for (int row = 0; row < table.model()->rowCount(); ++row) {
                const QString text = table.model()->index(row, col).data().toString();
                if (text.isEmpty()) continue;
                ++shown;
                QVERIFY2(metrics.horizontalAdvance(text) + margin <= table.columnWidth(col), qPrintable(text));
            }
        }
        QVERIFY(shown > 8);
        release = true;
        QVERIFY(WaitForEnd());
    }

    // The figures are named as the simulation window's labels name them, where it has one.
    void figureNamesAreTheSimulationWindowsLabels() {
        QStringList labels;
        for (TLabel* l : {Form3->Label27, Form3->Label15, Form3->Label16, Form3->Label17, Form3->Label18,
                          Form3->Label19, Form3->Label20})
            labels << l->Caption().chopped(2);  // without " :"
        const QList<TDailyFigure> labelled = {TDailyFigure::TotalVehicles,     TDailyFigure::MaxTimeOnRoad,
                                              TDailyFigure::AvgTimeOnRoad,     TDailyFigure::MaxVehiclesOnRoad,
                                              TDailyFigure::AvgVehiclesOnRoad, TDailyFigure::MaxTotalLength,
                                              TDailyFigure::AvgTotalLength};
        for (qsizetype i = 0; i < labelled.size(); ++i) {
            Window().ChooseFigure({false, labelled[i], {}});
            QCOMPARE(Window().FigureBox->currentText(), labels[i]);
        }
        Window().ChooseFigure({false, TDailyFigure::MeanTimeOnRoad, {}});
    }

    // The chosen figure is plotted; an hourly one gives a line per point over the day, and the
    // differences to point 1 start from 0.
    void figuresAndDifferences() {
        Plan(QStringLiteral("CrossingTime"), QStringLiteral("3"), QStringLiteral("9"), QStringLiteral("3"), 8, 4);
        Window().RunButton->click();
        QVERIFY(WaitForEnd());
        QCOMPARE(Window().MeanSeries->count(), 3);
        const TPointSummary& first = Window().TableModel->Points()[0];
        const size_t timeOnRoad = IndexOf(TDailyFigure::MeanTimeOnRoad);
        QCOMPARE(Window().MeanSeries->at(0), QPointF(3.0, first.Daily[timeOnRoad].Mean));
        Window().DifferenceBox->setChecked(true);
        QCOMPARE(Window().MeanSeries->at(0), QPointF(3.0, 0.0));
        QCOMPARE(Window().MeanSeries->at(2).y(), Window().TableModel->Points()[2].DailyDifference[timeOnRoad].Mean);
        Window().DifferenceBox->setChecked(false);
        Window().ChooseFigure({true, {}, THourlyFigure::VehiclesEntered});
        QCOMPARE(Window().TableModel->rowCount(), 3 * 24);
        QCOMPARE(Window().MeanSeries->count(), 24);
        QCOMPARE(Window().MeanSeries->at(8),
                 QPointF(8.5, first.Hours[8][IndexOf(THourlyFigure::VehiclesEntered)].Mean));
        QCOMPARE(Window()
                     .TableModel->data(Window().TableModel->index(24 + 8, TSweepTableModel::cHour), Qt::DisplayRole)
                     .toString(),
                 QStringLiteral("8"));
        Window().ChooseFigure({false, TDailyFigure::MeanTimeOnRoad, {}});
    }

    void saveImageAndFailures() {
        Plan(QStringLiteral("CrossingTime"), QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("1"), 4, 2);
        Window().RunButton->click();
        QVERIFY(WaitForEnd());
        const QString png = Program->Path(QStringLiteral("sweep.png"));
        Dialogs().SaveAnswers.push_back(png);
        Window().SaveImageButton->click();
        QVERIFY(Dialogs().Errors.isEmpty());
        QImage image;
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
            if (++days == 30) throw std::runtime_error("no memory for the day");
            RunSweepDay(p, s, seed, st, d);
        };
        Plan(QStringLiteral("CrossingTime"), QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("1"), 10, 3);
        Window().RunButton->click();
        QVERIFY(WaitForEnd());
        QCOMPARE(Dialogs().Errors.size(), 1);
        QCOMPARE(Dialogs().Errors[0].second, QStringLiteral("The sweep stopped: no memory for the day."));
        QVERIFY(Window().RunButton->isEnabled());
    }

    // Closing the simulation window ends the sweep and its threads at once.
    void closingTheSimulationWindowCancels() {
        const int before = ThreadCount();
        Plan(QStringLiteral("CrossingTime"), QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("1"), 100000,
             4);
        Window().RunButton->click();
        QVERIFY(QTest::qWaitFor([] { return Window().Progress->value() > 20; }, 60000));
        QVERIFY(ThreadCount() >= before + 4);
        Form3->Button1Click();
        QVERIFY(!Window().Running());
        QCOMPARE(ThreadCount(), before);
        QVERIFY(Window().Status->text().startsWith(QStringLiteral("Cancelled after")));
        QTest::qWait(30);  // a report posted before the end is ignored
        QVERIFY(Window().RunButton->isEnabled());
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

QTEST_MAIN(ExperimentWindowTest)
#include "experiment_window_test.moc"
