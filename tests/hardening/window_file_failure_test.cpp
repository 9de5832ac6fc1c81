// SPDX-License-Identifier: MIT
// The main window's Save As, Load and Exit against real failures of the file system:
// a read-only folder and a full disk (tmpfs mounts of this process's own mount
// namespace; a test fails where it cannot mount them), and a chosen scenario that vanished before it was read. Each shows
// the platform's message in the error box and leaves the previous file as it was.

#include <QDir>
#include <QApplication>
#include <QFile>
#include <QTest>

#include <string>

#include "appearance_file.h"
#include "program_fixture.h"
#include "scratch_mount.h"
#include "unit1.h"
#include "unit3.h"

using namespace hardening;

namespace {

const QString Title = QStringLiteral("Halvorne Simulation");
const std::string PreviousScenario = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n";
const std::string PreviousSettings = "1\r\n2\r\n3\r\n4\r\n5\r\nArial\r\n9\r\n";

enum TCommand { SaveAs, Exit };
enum TBadFolder { ReadOnly, Full };

// Makes `folder` fail writes the way `bad` says, holding `name` with `previous`; the reason
// when it cannot (no private tmpfs here).
std::string BreakFolder(TFolder& folder, TBadFolder bad, const std::string& name, const std::string& previous) {
    std::string why = folder.MountTmpfs(64 * 1024);
    if (why.empty()) {
        WriteBytes(folder.Path(name), previous);
        if (bad == ReadOnly) why = folder.RemountReadOnly();
        else folder.Fill(0);
    }
    return why;
}

}  // namespace

class WindowFileFailureTest : public QObject {
    Q_OBJECT

private slots:
    void FailedWriteShowsTheMessageAndKeepsThePreviousFile_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("bad");
        QTest::addColumn<QString>("message");
        QTest::newRow("Save As into a read-only folder") << int(SaveAs) << int(ReadOnly) << "File access denied.";
        QTest::newRow("Save As onto a full disk") << int(SaveAs) << int(Full) << "Disk full.";
        QTest::newRow("Exit in a read-only folder") << int(Exit) << int(ReadOnly) << "File access denied.";
        QTest::newRow("Exit on a full disk") << int(Exit) << int(Full) << "Disk full.";
    }

    void FailedWriteShowsTheMessageAndKeepsThePreviousFile() {
        QFETCH(int, command);
        QFETCH(int, bad);
        QFETCH(QString, message);
        TProgramFixture program(DefaultSettingsFile);
        TFolder folder;
        const std::string name = command == SaveAs ? "day.Sim" : AppearanceFileName;
        const std::string& previous = command == SaveAs ? PreviousScenario : PreviousSettings;
        const std::string why = BreakFolder(folder, static_cast<TBadFolder>(bad), name, previous);
        QVERIFY2(why.empty(), ("a private tmpfs is needed: " + why).c_str());
        const std::vector<std::string> before = Names(folder.Dir());

        if (command == SaveAs) {
            program.Dialogs.SaveAnswers = {QString::fromStdString(folder.Path(name).string())};
            Form1->SaveAs1->trigger();
            QCOMPARE(Form1->CurrentFileName, QString::fromStdString(folder.Path(name).string()));
        } else {
            // The settings file lives in the current folder at the moment of Exit.
            QVERIFY(QDir::setCurrent(QString::fromStdString(folder.Dir().string())));
            Form1->Exit1->trigger();
            QCOMPARE(program.EndRequests, 0);
            QVERIFY(Form1->isVisible());
        }
        QCOMPARE(program.Dialogs.Errors.size(), 1);
        QCOMPARE(program.Dialogs.Errors[0].first, Title);
        QCOMPARE(program.Dialogs.Errors[0].second, message);
        QVERIFY(!Form1->WorkFile.IsOpen());
        QCOMPARE(ReadBytes(folder.Path(name)), previous);
        QVERIFY2(Names(folder.Dir()) == before, "a temporary file was left behind");
    }

    // The open dialog returned a file that is gone when Load reads it: the message, the
    // name kept for Save, and the boxes, grid and table as they were.
    void LoadOfAVanishedFileChangesNothing() {
        TProgramFixture program(DefaultSettingsFile);
        TFolder folder;
        WriteBytes(folder.Path("chosen.Sim"), PreviousScenario);
        Form1->StringGrid1->SetCell(5, 1, QStringLiteral("55"));
        Form1->CheckScheduleGrid();
        QStringList edits, cells;
        for (int e = 1; e <= 6; ++e) edits << Form1->EditBox(e)->Text();
        for (int c = 1; c <= 24; ++c) cells << Form1->StringGrid1->Cell(c, 1) << Form1->StringGrid1->Cell(c, 2);
        const TSimParams params = Form3->Params;
        const TDaySchedule schedule = Form1->Schedule;

        const QString chosen = QString::fromStdString(folder.Path("chosen.Sim").string());
        program.Dialogs.OpenAnswers = {chosen};
        fs::remove(folder.Path("chosen.Sim"));  // between choosing and reading
        Form1->Load1->trigger();

        QCOMPARE(program.Dialogs.Errors.size(), 1);
        QCOMPARE(program.Dialogs.Errors[0].first, Title);
        QCOMPARE(program.Dialogs.Errors[0].second, QStringLiteral("File not found."));
        QCOMPARE(Form1->CurrentFileName, chosen);
        for (int e = 1; e <= 6; ++e) QCOMPARE(Form1->EditBox(e)->Text(), edits[e - 1]);
        for (int c = 1; c <= 24; ++c) {
            QCOMPARE(Form1->StringGrid1->Cell(c, 1), cells[2 * (c - 1)]);
            QCOMPARE(Form1->StringGrid1->Cell(c, 2), cells[2 * (c - 1) + 1]);
        }
        QCOMPARE(Form3->Params.RoadLength, params.RoadLength);
        QCOMPARE(Form3->Params.LorryPercent, params.LorryPercent);
        QCOMPARE(Form1->Schedule[4].Cars, schedule[4].Cars);
        QVERIFY(!Form1->WorkFile.IsOpen());
    }
};

int main(int argc, char** argv) {
    // A user namespace can only be entered while this process has one thread: before Qt starts.
    (void)PrivateMountsUnavailable();
    QApplication app(argc, argv);
    WindowFileFailureTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_file_failure_test.moc"
