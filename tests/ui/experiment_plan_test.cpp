// SPDX-License-Identifier: MIT
// The Experiment window's plan files: a plan saved from the window runs in halvorne-batch to
// the window's table, a plan saved by halvorne-batch sets the window up for the same table
// (a design table's points too), and a scenario not saved in its file is saved first.

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

#include "experiment_window.h"
#include "plan/plan_file.h"
#include "platform_errors.h"
#include "program.h"
#include "program_fixture.h"
#include "unit1.h"
#include "unit3.h"

namespace {

// Plays the Experiment window and the batch executable against each other through plan files: one
// side writes a plan, the other runs it, and the table the window holds must equal what the batch
// run prints. Both work in the fixture's folder, on a copy of the example scenario that
// initTestCase loads before it opens the simulation. The window, its controls and the scripted
// dialogs are shared by the tests, so init puts them back to a known state. Answers to dialogs are
// queued before the click that asks for them.
TExperimentForm& Window() { return *Form3->Experiment; }

// What halvorne-batch prints on standard output for `arguments`, run in `folder`.
QByteArray BatchOutput(const QStringList& arguments, const QString& folder) {
    QProcess batch;
    // Lets plans and arguments name files without a folder, such as design.csv or other.Sim.
    batch.setWorkingDirectory(folder);
    batch.start(QStringLiteral(BATCH_EXECUTABLE), arguments);
    // A timeout of two minutes or a non-zero exit code gives a text no table can equal, so the
    // caller's comparison fails and shows the runner's error output with it.
    if (!batch.waitForFinished(120000) || batch.exitCode() != 0) return "batch failed: " + batch.readAllStandardError();
    return batch.readAllStandardOutput();
}

// Starts the run and keeps the event loop going until the window is no longer running, or gives
// false after two minutes. A run that was refused is not running either and gives true, so callers
// compare the table as well.
bool RunToEnd() {
    Window().RunButton->click();
    return QTest::qWaitFor([] { return !Window().Running(); }, 120000);
}

}  // namespace

// One program serves every test here; init runs before each test and each data row and undoes what
// the previous one left in the window.
class ExperimentPlanTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TProgramFixture> Program;
    TScriptedDialogs& Dialogs() { return Program->Dialogs; }
    QString Scenario() const { return Program->Path(QStringLiteral("example.Sim")); }
    QByteArray Batch(const QStringList& arguments) { return BatchOutput(arguments, Program->Path(QString())); }
    // The name is queued first because the click itself asks for it. If the user's answer to an
    // earlier question stops the save, the name stays in the queue.
    void SavePlanAs(const QString& path) {
        Dialogs().SaveAnswers.push_back(path);
        Window().SavePlanButton->click();
    }
    // As with SavePlanAs, the answer has to be waiting when the button is clicked. The controls or
    // the error can be checked as soon as this returns.
    void OpenPlan(const QString& path) {
        Dialogs().OpenAnswers.push_back(path);
        Window().OpenPlanButton->click();
    }

private slots:
    void initTestCase() {
        Program = std::make_unique<TProgramFixture>();
        QFile::copy(QStringLiteral(HALVORNE_EXAMPLE_SCENARIO), Scenario());
        // Three points over two values; aDesignTablesPointsRunInTheWindow expects this count and
        // the second row, 1500 and 6.
        Program->Write(QStringLiteral("design.csv"), "RoadLength,CrossingTime\n700,3\n1500,6\n900,9\n");
        Form1->LoadScenarioFile(Scenario());
        // The Experiment window belongs to Form3 and works on the scenario of the simulation
        // window, so the scenario is loaded before this.
        Form1->RunSimulation1Click();
        QVERIFY(Form3 && Form3->Experiment);
    }
    void cleanupTestCase() { Program.reset(); }
    void init() {
        Form1->LoadScenarioFile(Scenario());  // saved and unmodified
        // Choosing a value in Vary is what sets aside the points and settings of an opened plan,
        // and the box signals only a real change. Going through two different values makes sure of
        // at least one change, even when CrossingTime was already chosen.
        Window().VaryBox->setCurrentText(QStringLiteral("RoadLength"));
        Window().VaryBox->setCurrentText(QStringLiteral("CrossingTime"));
        Window().HoursBox->setChecked(false);
        Dialogs().Warnings.clear();
        Dialogs().Errors.clear();
        Dialogs().Cautions.clear();
        Dialogs().SaveQuestions.clear();
        Dialogs().SaveAnswers.clear();
        Dialogs().OpenAnswers.clear();
        Dialogs().SaveChoices.clear();
    }

    // The plan the window saves, run by halvorne-batch, prints the window's table: the same
    // experiment on a cluster as on screen.
    void aSavedPlanRunsToTheWindowsTable_data() {
        QTest::addColumn<bool>("list");
        QTest::addColumn<bool>("hours");
        QTest::newRow("range") << false << false;
        QTest::newRow("list, by hour") << true << true;
    }
    void aSavedPlanRunsToTheWindowsTable() {
        QFETCH(bool, list);
        QFETCH(bool, hours);
        TExperimentForm& w = Window();
        // Chosen before the list is filled in, since a change of the varied value may affect the
        // controls below it.
        w.VaryBox->setCurrentText(QStringLiteral("PeopleScale"));
        if (list) {
            w.ListEdit->setText(QStringLiteral("0.5, 2"));
            w.ListButton->setChecked(true);
        }
        w.DaysBox->setValue(4);
        w.SeedEdit->setText(QStringLiteral("42"));
        w.ThreadsBox->setValue(2);
        w.HoursBox->setChecked(hours);
        const QString plan = Program->Path(QStringLiteral("window plan.json"));
        SavePlanAs(plan);
        QVERIFY(Dialogs().Errors.isEmpty());
        // init has just loaded the scenario from its file, so there is nothing to save first and
        // no question may appear.
        QVERIFY(Dialogs().SaveQuestions.isEmpty());
        QVERIFY(RunToEnd());
        // The plan was written before the window ran, so the two tables come from separate runs
        // that share only the plan's settings.
        QCOMPARE(QString::fromLatin1(Batch({QStringLiteral("--plan"), plan})), QString::fromStdString(w.TableCsv()));

        const TExpected<TPlanFile> saved =
            ParsePlanFile(Program->Read(QStringLiteral("window plan.json")).toStdString());
        QVERIFY(saved);
        // Scenario() is a full path, but the plan stores the bare name, as both files lie in the
        // same folder.
        QCOMPARE(QString::fromStdString(saved->Scenario.Path), QStringLiteral("example.Sim"));
        QCOMPARE(QString::fromStdString(saved->ProgramVersion), ProgramVersion());
        // The order of the options is part of what is checked: the seed comes first and the output
        // format, csv, last.
        QCOMPARE(saved->Options.front().Name, std::string("--seed"));
        QCOMPARE(saved->Options.back().Values, std::vector<std::string>{"csv"});
    }

    // A plan halvorne-batch saved sets the window's controls; run, the window gives the table the
    // plan gives as CSV, the plan's outputs and form left to the batch runner.
    void anOpenedPlanSetsUpTheWindow() {
        const QString plan = Program->Path(QStringLiteral("batch plan.json"));
        // The runner is asked for JSON, so its output starts with a brace; the text for a failed
        // run starts with "batch failed" and would be caught here.
        QCOMPARE(Batch({QStringLiteral("--seed"), QStringLiteral("7"), QStringLiteral("--replications"),
                        QStringLiteral("3"), QStringLiteral("--vary"), QStringLiteral("peoplescale=0.5,1.5"),
                        QStringLiteral("--by-hour"), QStringLiteral("--days"), QStringLiteral("days.csv"),
                        QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--threads"),
                        QStringLiteral("3"), QStringLiteral("--save-plan"), plan, Scenario()})
                     .left(1),
                 QByteArray("{"));
        OpenPlan(plan);
        // value(0) gives an empty entry for an empty list, so the message can be built whether or
        // not there was an error.
        QVERIFY2(Dialogs().Errors.isEmpty(), qPrintable(Dialogs().Errors.value(0).second));
        QVERIFY2(Dialogs().Warnings.isEmpty(), qPrintable(Dialogs().Warnings.value(0)));
        TExperimentForm& w = Window();
        // The command line spelled it peoplescale; the window has to find its own entry regardless
        // of case.
        QCOMPARE(w.VaryBox->currentText(), QStringLiteral("PeopleScale"));
        QVERIFY(w.ListButton->isChecked());
        QCOMPARE(w.ListEdit->text(), QStringLiteral("0.5,1.5"));
        // The plan's replications become the window's days.
        QCOMPARE(w.DaysBox->value(), 3);
        QCOMPARE(w.SeedEdit->text(), QStringLiteral("7"));
        QCOMPARE(w.ThreadsBox->value(), 3);
        QVERIFY(w.HoursBox->isChecked());
        QVERIFY(RunToEnd());
        // The plan itself asks for JSON. The format given after it on the command line takes
        // precedence, which makes the output comparable with the window's CSV.
        QCOMPARE(QString::fromLatin1(
                     Batch({QStringLiteral("--plan"), plan, QStringLiteral("--format"), QStringLiteral("csv")})),
                 QString::fromStdString(w.TableCsv()));
    }

    // The points of a design table and a plan's --set: the window runs them as the batch runner
    // does, and saves them in its plan again; choosing a value in Vary sets them aside.
    void aDesignTablesPointsRunInTheWindow() {
        const QString plan = Program->Path(QStringLiteral("design plan.json"));
        // Only the plan file matters here, so the output is not looked at; a failed run would show
        // up when the plan is opened.
        Batch({QStringLiteral("--seed"), QStringLiteral("3"), QStringLiteral("--replications"), QStringLiteral("4"),
               QStringLiteral("--set"), QStringLiteral("BusPercent=20"), QStringLiteral("--points"),
               QStringLiteral("design.csv"), QStringLiteral("--format"), QStringLiteral("csv"),
               QStringLiteral("--save-plan"), plan, Scenario()});
        OpenPlan(plan);
        QVERIFY2(Dialogs().Errors.isEmpty(), qPrintable(Dialogs().Errors.value(0).second));
        TExperimentForm& w = Window();
        // isHidden tells whether the label itself was hidden. isVisible would also be false
        // whenever the window around it is not shown.
        QVERIFY(!w.PlanLabel->isHidden());
        QVERIFY(w.PlanLabel->text().contains(QStringLiteral("--set BusPercent=20")));
        QVERIFY(w.PlanLabel->text().contains(QStringLiteral("the 3 points of design.csv (RoadLength, CrossingTime)")));
        QVERIFY(RunToEnd());
        // The plan was saved with the csv format, so it needs no further option to print a
        // comparable table. The text is kept for the two later comparisons.
        const QString expected = QString::fromLatin1(Batch({QStringLiteral("--plan"), plan}));
        QCOMPARE(QString::fromStdString(w.TableCsv()), expected);
        QCOMPARE(w.TableModel->rowCount(), 3);
        // Row 1 is the second point of design.csv, with its values joined in the order of the
        // columns.
        QCOMPARE(w.TableModel->data(w.TableModel->index(1, TSweepTableModel::cValue), Qt::DisplayRole).toString(),
                 QStringLiteral("1500, 6"));
        QVERIFY(w.ChartTitle().contains(QStringLiteral("the points of design.csv")));

        // Saving what was opened and running it again shows that the --set and the points survive
        // the way through the window.
        const QString again = Program->Path(QStringLiteral("again.json"));
        SavePlanAs(again);
        QVERIFY(Dialogs().Errors.isEmpty());
        QCOMPARE(QString::fromLatin1(Batch({QStringLiteral("--plan"), again})), expected);

        // The command line copied names the plan's --set and table, and prints the same table.
        w.CopyCommandButton->click();
        QVERIFY2(Dialogs().Cautions.isEmpty(), qPrintable(Dialogs().Cautions.value(0).second));
        const QString command = QGuiApplication::clipboard()->text();
        QVERIFY(command.contains(QStringLiteral("'--set' 'BusPercent=20'")));
        // The table is named by its full path, which the run from another folder below depends on.
        QVERIFY(command.contains(QStringLiteral("'--points' '") + Program->Path(QStringLiteral("design.csv")) + "'"));
        QVERIFY(!command.contains(QStringLiteral("--vary")));
        QProcess shell;
        // Runs from the root folder, so the copied command works only if it does not rely on the
        // current folder.
        shell.setWorkingDirectory(QDir::rootPath());
        // Defines a shell function under the runner's name that passes its arguments on to the
        // built executable, so the copied text runs unchanged without the program being on the
        // PATH. It needs bash, since a plain POSIX shell need not accept a hyphen in a function
        // name.
        shell.start(
            QStringLiteral("bash"),
            {QStringLiteral("-c"),
             QStringLiteral("halvorne-batch() { '%1' \"$@\"; }; %2").arg(QStringLiteral(BATCH_EXECUTABLE), command)});
        QVERIFY(shell.waitForFinished(120000));
        QCOMPARE(QString::fromLatin1(shell.readAllStandardOutput()), expected);

        // Differs from the value init chose, so the box signals a change and the plan's --set and
        // points are dropped along with the label.
        w.VaryBox->setCurrentText(QStringLiteral("MoveForward"));
        QVERIFY(w.PlanLabel->isHidden());
        QVERIFY(w.PlanSets.empty() && !w.PlanPoints);
    }

    // A scenario not saved in a file, or changed since, is saved first, or not at all.
    void aScenarioNotSavedIsSavedFirst() {
        const QString plan = Program->Path(QStringLiteral("first.json"));
        // Without a file name the scenario counts as not saved, although its contents have not
        // changed since init.
        Form1->CurrentFileName.clear();
        Dialogs().SaveChoices.push_back(TSaveChoice::Cancel);
        SavePlanAs(plan);
        QCOMPARE(Dialogs().SaveQuestions.size(), 1);
        QVERIFY(Dialogs().SaveQuestions.front().contains(QStringLiteral("Save the scenario first?")));
        QVERIFY(!Program->Exists(QStringLiteral("first.json")));

        // Saved as a new file first (its name asked for), then the plan names it.
        const QString copy = Program->Path(QStringLiteral("copy.Sim"));
        // The cancelled attempt never reached its save dialog, so the plan's name is still queued.
        // Left there, it would be taken as the name for the scenario.
        Dialogs().SaveAnswers.clear();
        Dialogs().SaveChoices.push_back(TSaveChoice::Save);
        // Two dialogs follow, and the answers are taken in order: the scenario's name from here,
        // then the plan's name that SavePlanAs adds.
        Dialogs().SaveAnswers.push_back(copy);
        SavePlanAs(plan);
        QVERIFY(Dialogs().Errors.isEmpty());
        QCOMPARE(Form1->CurrentFileName, copy);
        const TExpected<TPlanFile> saved = ParsePlanFile(Program->Read(QStringLiteral("first.json")).toStdString());
        QVERIFY(saved);
        QCOMPARE(QString::fromStdString(saved->Scenario.Path), QStringLiteral("copy.Sim"));
        // Saving under the new name also makes the scenario count as unmodified.
        QVERIFY(!Form1->ScenarioModified());
        // Unsaved without a file, Discard saves no plan: there is no file to name.
        Form1->CurrentFileName.clear();
        Dialogs().SaveChoices.push_back(TSaveChoice::Discard);
        SavePlanAs(Program->Path(QStringLiteral("none.json")));
        QVERIFY(!Program->Exists(QStringLiteral("none.json")));
    }

    // What the window cannot run is refused with the plan's file and line, the controls left
    // as they were; a plan of another scenario is opened with a warning.
    void whatTheWindowCannotRunIsRefused_data() {
        // The options are pasted into the plan text as they stand, and the message is what has to
        // follow the plan's path in the error.
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<QString>("message");
        QTest::newRow("two values varied") << QByteArray("\"vary\": [\"CrossingTime=3,4\", \"RoadLength=600,700\"]")
                                           << QStringLiteral(
                                                  ": the Experiment window varies one value, and "
                                                  "this plan more; run it with halvorne-batch --plan");
        QTest::newRow("nothing varied") << QByteArray("\"seed\": \"1\"")
                                        << QStringLiteral(
                                               ": the plan varies nothing, and the Experiment "
                                               "window varies a value");
        QTest::newRow("an hour varied") << QByteArray("\"vary\": \"Cars9=10,20\"")
                                        << QStringLiteral(
                                               ": the plan varies Cars9, which the Experiment "
                                               "window does not offer; run it with halvorne-batch --plan");
        QTest::newRow("an option it has not") << QByteArray("\"vary\": \"CrossingTime=3,4\",\n    \"until\": \"3\"")
                                              << QStringLiteral(
                                                     ":8: the Experiment window does not take "
                                                     "--until; run the plan with halvorne-batch --plan");
        QTest::newRow("too many days") << QByteArray("\"vary\": \"CrossingTime=3,4\", \"replications\": \"2000000\"")
                                       << QStringLiteral(
                                              ":7: --replications needs a whole number from 1 to "
                                              "1000000 in this window, not '2000000'");
    }
    void whatTheWindowCannotRunIsRefused() {
        QFETCH(QByteArray, options);
        QFETCH(QString, message);
        // A SHA-256 digest written in hex has 64 digits, so the field has the right length.
        const QByteArray sha(64, '0');
        Program->Write(
            QStringLiteral("plan.json"),
            "{\n  \"format\": \"halvorne-batch plan\",\n  \"format_version\": 1,\n  \"program_version\": "
            "\"1.0.0\",\n  \"scenario\": {\"name\": \"example.Sim\", \"path\": \"example.Sim\", \"sha256\": \"" +
                sha + "\"},\n  \"options\": {\n    " + options + "\n  }\n}\n");
        // A value none of the plans asks for. Finding it unchanged at the end shows that a refused
        // plan was not applied in part.
        Window().DaysBox->setValue(17);
        OpenPlan(Program->Path(QStringLiteral("plan.json")));
        QCOMPARE(Dialogs().Errors.size(), 1);
        // The expected text goes through the same function that prepares errors for display, so a
        // path altered for showing still matches.
        QCOMPARE(Dialogs().Errors.front().second,
                 ErrorDisplayText(Program->Path(QStringLiteral("plan.json")) + message));
        QCOMPARE(Window().DaysBox->value(), 17);
    }
    void aPlanOfAnotherScenarioWarns() {
        // The contents are the same and only the name differs, and that is enough for the warning.
        QFile::copy(Scenario(), Program->Path(QStringLiteral("other.Sim")));
        const QString plan = Program->Path(QStringLiteral("other.json"));
        Batch({QStringLiteral("--seed"), QStringLiteral("1"), QStringLiteral("--vary"),
               QStringLiteral("CrossingTime=3,4"), QStringLiteral("--save-plan"), plan, QStringLiteral("other.Sim")});
        OpenPlan(plan);
        QVERIFY(Dialogs().Errors.isEmpty());
        QCOMPARE(Dialogs().Warnings.size(), 1);
        QVERIFY(
            Dialogs().Warnings.front().startsWith(QStringLiteral("The plan's scenario is other.Sim, but this window "
                                                                 "runs the scenario of the simulation window")));
        // The warning does not stop the plan: its list of values has reached the controls.
        QCOMPARE(Window().ListEdit->text(), QStringLiteral("3,4"));
    }
};

// The .moc file included after this holds the code for Q_OBJECT, which is needed here because the
// class is declared in a source file and not in a header.
QTEST_MAIN(ExperimentPlanTest)
#include "experiment_plan_test.moc"
