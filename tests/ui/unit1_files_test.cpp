// SPDX-License-Identifier: MIT
// The main window's Data menu: Save, Save As and Load of scenario files, and Print.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "program_fixture.h"
#include "unit1.h"
#include "unit3.h"

namespace {

// Drives Save, Save As, Load and Print through the main window's menu actions and checks the
// files, grid, parameters and printer output that result. Each test starts with a TProgramFixture,
// which answers the file dialogs from lists filled beforehand and records warnings, errors and
// dialog states. The answers have to be set before an action is triggered, as the results are
// checked straight after trigger() returns. ScenarioFile builds the exact bytes fed to Load or
// expected on disk, and Lines takes a written file apart again.
const QString W5 = QStringLiteral("Integer Expected!\n\rReal Found (Converted).\n\r");
const QString W32 = QStringLiteral("Number out of range!\n\r");
const QString Title = QStringLiteral("Halvorne Simulation");

// A scenario file: the six parameter lines, then Cars and People of each hour as given
// (hours not given are 0).
QByteArray ScenarioFile(const QList<QByteArray>& parameters, const QList<int>& demand = {}) {
    QList<QByteArray> lines = parameters;
    // 24 hours with two values each make 48 lines. A short list is padded: {5, 6} gives 5 and 6
    // for the first hour and then 46 zeros, so with six parameters the file has 54 lines.
    for (int i = 0; i < 48; ++i) lines << QByteArray::number(i < demand.size() ? demand[i] : 0);
    return CrLfLines(lines);
}

// Splits at the line feed only, so the carriage return stays at the end of a piece and comparisons
// have to include it.
QList<QByteArray> Lines(const QByteArray& file) {
    QList<QByteArray> lines = file.split('\n');
    // A file ending in a line feed splits into one empty piece too many, 55 for 54 lines. Just
    // that last piece goes; blank lines inside the file still count.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    return lines;
}

}  // namespace

class Unit1FilesTest : public QObject {
    Q_OBJECT

private slots:
    void SaveBeforeAnyFileAsksForANameAndWritesZeroForEmptyCells() {
        TProgramFixture program;
        const QString path = program.Path(QStringLiteral("day.Sim"));
        program.Dialogs.SaveAnswers = {path};
        Form1->StringGrid1->SetCell(1, 1, QStringLiteral("12"));
        Form1->StringGrid1->SetCell(1, 2, QStringLiteral("2"));
        // An empty cell is no error: the check puts 0 into the cell and the file and gives no
        // warning.
        Form1->StringGrid1->SetCell(3, 2, QString());
        Form1->StringGrid1->SetCell(24, 1, QStringLiteral("20"));
        Form1->Save1->trigger();

        QCOMPARE(program.Dialogs.SaveStates.size(), 1);
        QCOMPARE(program.Dialogs.SaveStates[0].Filter, QStringLiteral("Simulation Files (*.Sim)"));
        QCOMPARE(program.Dialogs.SaveStates[0].DefaultSuffix, QStringLiteral("Sim"));
        QVERIFY(program.Dialogs.Warnings.isEmpty());
        QCOMPARE(Form1->CurrentFileName, path);
        QCOMPARE(Form1->StringGrid1->Cell(3, 2), QStringLiteral("0"));
        // SetCell takes the column, then the row. Cell (column, row) lands at 2 * (column - 1) +
        // (row - 1): (1, 2) at 1, and (24, 1) at 46, the Cars of the last hour.
        QList<int> demand(48, 0);
        demand[0] = 12;
        demand[1] = 2;
        demand[46] = 20;
        QCOMPARE(program.Read(QStringLiteral("day.Sim")), ScenarioFile({"10", "10", "80", "10", "1000", "3"}, demand));
    }

    // The name is taken from the dialog before the grid is checked, and a failed check stops the
    // write but not the change of name. The cell is corrected on the way, which lets the second
    // attempt succeed.
    void SaveWithARealInTheGridWarnsTwiceAndWritesNothing() {
        TProgramFixture program;
        const QString path = program.Path(QStringLiteral("real.Sim"));
        program.Dialogs.SaveAnswers = {path};
        Form1->StringGrid1->SetCell(1, 1, QStringLiteral("12.5"));
        Form1->SaveAs1->trigger();
        QCOMPARE(program.Dialogs.Warnings, (QStringList{W5, W5}));
        QVERIFY(!program.Exists(QStringLiteral("real.Sim")));
        // 12.5 becomes 12 here and 1.5 becomes 2 in the last Print test, which fits rounding a
        // half to the even neighbour: cutting off would give 1 there, and rounding up would give
        // 13 here.
        QCOMPARE(Form1->StringGrid1->Cell(1, 1), QStringLiteral("12"));
        QCOMPARE(Form1->CurrentFileName, path);

        // The next Save writes there without asking, with the value the check kept.
        Form1->Save1->trigger();
        QCOMPARE(program.Dialogs.SaveStates.size(), 1);
        QCOMPARE(program.Dialogs.Warnings.size(), 2);
        QCOMPARE(Lines(program.Read(QStringLiteral("real.Sim"))).size(), 54);
        QCOMPARE(Lines(program.Read(QStringLiteral("real.Sim")))[6], QByteArray("12\r"));
    }

    void SaveAsCancelledChangesNothing() {
        TProgramFixture program;
        program.Dialogs.SaveAnswers = {std::nullopt};
        Form1->StringGrid1->SetCell(1, 1, QStringLiteral("12.5"));
        Form1->SaveAs1->trigger();
        QVERIFY(Form1->CurrentFileName.isEmpty());
        QVERIFY(program.Dialogs.Warnings.isEmpty());
        // The 12.5 still standing shows that the check comes after the dialog: a cancelled Save As
        // does not even correct the grid.
        QCOMPARE(Form1->StringGrid1->Cell(1, 1), QStringLiteral("12.5"));
        QCOMPARE(QDir(program.Path(QString())).entryList(QDir::Files), QStringList{"CarData.Ini"});
    }

    // What the boxes show is what is saved: the box left before, and the one still holding
    // the focus, whose check Save runs first.
    void SaveWritesWhatTheBoxesShowAndReplacesTheFile() {
        TProgramFixture program;
        const QString path = program.Path(QStringLiteral("p.Sim"));
        program.Write(QStringLiteral("p.Sim"), "old contents\r\n");
        program.Dialogs.SaveAnswers = {path};
        Form1->Edit4->SetText(QStringLiteral("7"));
        Form1->Edit4->setFocus();
        QTest::keyClick(Form1->Edit4, Qt::Key_Tab);  // accepted: CrossingTime 7
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->Edit5));
        // Without the selection the typed digits would be added to the 80 already in the box
        // instead of replacing it.
        Form1->Edit5->selectAll();
        QTest::keyClicks(Form1->Edit5, QStringLiteral("120"));  // typed, box not left
        // Triggering the action directly moves no focus, so Edit5 has not been checked by losing
        // it and Save has to pick up the 120 itself.
        Form1->Save1->trigger();
        QCOMPARE(program.Read(QStringLiteral("p.Sim")), ScenarioFile({"10", "10", "120", "10", "1000", "7"}));
        QVERIFY(program.Dialogs.Warnings.isEmpty());
    }

    // Parameters and demand are read by different rules. A parameter line has to be an integer as
    // a whole, and its text goes to the box unchanged. A demand line gives its first number, blank
    // lines are passed over, and values missing at the end of the file count as 0.
    void LoadShowsEachParameterLineAsReadAndFillsTheGrid() {
        TProgramFixture program;
        // The first six lines give 20, 5, 100 (hexadecimal 64 is 6 * 16 + 4), 12, 2500 and 4. The
        // demand then takes 7, skips the blank line, and takes 8, 9 and 11; the 10 is dropped with
        // the rest of its line.
        const QByteArray file = CrLfLines({" 20", "+5", "$64", "12", "2500", "4", "7", "", "8", "9 10", "11"});
        program.Write(QStringLiteral("in.Sim"), file);
        program.Dialogs.OpenAnswers = {program.Path(QStringLiteral("in.Sim"))};
        Form1->Load1->trigger();
        QVERIFY(program.Dialogs.Errors.isEmpty());
        QVERIFY(program.Dialogs.Warnings.isEmpty());
        QCOMPARE(program.Dialogs.OpenStates[0].Filter, QStringLiteral("Simulation Files (*.Sim)"));
        const TSimParams& p = Form3->Params;
        QCOMPARE((QList<int>{p.LorryPercent, p.BusPercent, p.MoveForward, p.MoveVariation, p.RoadLength, p.CrossingTime}),
                 (QList<int>{20, 5, 100, 12, 2500, 4}));
        // Edit boxes in file order: Edit3, Edit2, Edit5, Edit6, Edit1, Edit4.
        QCOMPARE(Form1->Edit3->Text(), QStringLiteral(" 20"));
        QCOMPARE(Form1->Edit2->Text(), QStringLiteral("+5"));
        QCOMPARE(Form1->Edit5->Text(), QStringLiteral("$64"));
        QCOMPARE(Form1->Edit1->Text(), QStringLiteral("2500"));
        QCOMPARE(Form1->StringGrid1->Cell(1, 1), QStringLiteral("7"));
        QCOMPARE(Form1->StringGrid1->Cell(1, 2), QStringLiteral("8"));
        QCOMPARE(Form1->StringGrid1->Cell(2, 1), QStringLiteral("9"));
        QCOMPARE(Form1->StringGrid1->Cell(2, 2), QStringLiteral("11"));
        QCOMPARE(Form1->StringGrid1->Cell(3, 1), QStringLiteral("0"));
    }

    // Parameter lines take effect one by one: the 20 is kept, abc stops the Load, and the demand
    // is not reached, or the Cars of the first hour would be 5.
    void LoadWithABadParameterLineKeepsTheRestAndTheGrid() {
        TProgramFixture program;
        program.Write(QStringLiteral("bad.Sim"), ScenarioFile({"20", "abc", "80", "10", "1000", "3"}, {5, 6}));
        program.Dialogs.OpenAnswers = {program.Path(QStringLiteral("bad.Sim"))};
        Form1->StringGrid1->SetCell(1, 1, QStringLiteral("77"));  // typed, not checked yet
        Form1->Load1->trigger();

        QCOMPARE(program.Dialogs.Errors.size(), 1);
        QCOMPARE(program.Dialogs.Errors[0].first, Title);
        QCOMPARE(program.Dialogs.Errors[0].second, QStringLiteral("'abc' is not a valid integer value."));
        QCOMPARE(Form3->Params.LorryPercent, 20);
        QCOMPARE(Form1->Edit3->Text(), QStringLiteral("20"));
        QCOMPARE(Form3->Params.BusPercent, 10);
        QCOMPARE(Form1->Edit2->Text(), QStringLiteral("10"));
        QCOMPARE(Form1->Schedule[0].Cars, 0);
        // A failed Load leaves the grid text alone, unlike a cancelled one, which rewrites it from
        // the table.
        QCOMPARE(Form1->StringGrid1->Cell(1, 1), QStringLiteral("77"));
        QCOMPARE(Form1->CurrentFileName, program.Path(QStringLiteral("bad.Sim")));
    }

    // A valid integer text longer than an edit box used to hold: the box keeps all of it,
    // so the check reads the value the file gave, without a warning.
    void LoadOfALongIntegerTextKeepsItWholeForTheCheck() {
        TProgramFixture program;
        // Leading zeros make 40003 characters while the value stays 600, so it is the length that
        // is tested and not the range.
        const QByteArray longText = QByteArray(40000, '0') + "600";
        program.Write(QStringLiteral("long.Sim"), ScenarioFile({"10", "10", "80", "10", longText, "3"}));
        program.Dialogs.OpenAnswers = {program.Path(QStringLiteral("long.Sim"))};
        Form1->Load1->trigger();
        QVERIFY(program.Dialogs.Errors.isEmpty());
        QCOMPARE(Form3->Params.RoadLength, 600);
        QCOMPARE(Form1->Edit1->Text(), QString::fromLatin1(longText));
        // The check reads the number back from the box, so a text cut within the zeros would give
        // 0 instead of 600. It then writes the plain number, which is why the box shows 600
        // afterwards.
        Form1->CheckParameters();
        QVERIFY(program.Dialogs.Warnings.isEmpty());
        QCOMPARE(Form3->Params.RoadLength, 600);
        QCOMPARE(Form1->Edit1->Text(), QStringLiteral("600"));
        // The longest line a file may hold fits a box too.
        Form1->Edit1->SetText(QString(static_cast<qsizetype>(MaxLineLength), QLatin1Char('7')));
        QCOMPARE(Form1->Edit1->Text().size(), static_cast<qsizetype>(MaxLineLength));
    }

    // The message of a line holding a NUL byte shows the whole line.
    void MessageQuotingANulByteIsWhole() {
        TProgramFixture program;
        // The length is given because the constructor would otherwise stop at the NUL and keep
        // just the 1, a valid integer that causes no error. The ten bytes are the 1, the NUL and
        // the eight after it.
        const QByteArray line = QByteArray("1\0<b>2</b>", 10);
        program.Write(QStringLiteral("nul.Sim"), ScenarioFile({line, "10", "80", "10", "1000", "3"}));
        program.Dialogs.OpenAnswers = {program.Path(QStringLiteral("nul.Sim"))};
        Form1->Load1->trigger();
        QCOMPARE(program.Dialogs.Errors.size(), 1);
        QCOMPARE(program.Dialogs.Errors[0].second,
                 QStringLiteral("'") + QString::fromLatin1(line) + QStringLiteral("' is not a valid integer value."));
    }

    // Load of a FIFO or a device neither waits nor reads for ever.
    void LoadOfASpecialFileIsRefused() {
        TProgramFixture program;
        const QString fifo = program.Path(QStringLiteral("pipe.Sim"));
        // Opening a FIFO for reading normally waits until some process opens it for writing, and
        // here none does. /dev/zero is the opposite case: it opens at once but delivers bytes
        // without an end or a line break.
        QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
        ::alarm(60);  // a load that blocks ends the test process
        for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
            // Cleared so that the count of 1 below holds for each path separately.
            program.Dialogs.Errors.clear();
            program.Dialogs.OpenAnswers = {path};
            Form1->Load1->trigger();
            QCOMPARE(program.Dialogs.Errors.size(), 1);
            QCOMPARE(program.Dialogs.Errors[0].second, "'" + path + "' is not a regular file.");
            QCOMPARE(Form3->Params.LorryPercent, 10);
        }
        ::alarm(0);
    }

    // The name of a file that could not be loaded is kept, but Save asks for a name,
    // starting there, as after any failed Load.
    void LoadOfAMissingFileKeepsItsNameForTheSaveDialog() {
        TProgramFixture program;
        const QString path = program.Path(QStringLiteral("none.Sim"));
        program.Dialogs.OpenAnswers = {path};
        Form1->Load1->trigger();
        QCOMPARE(program.Dialogs.Errors.size(), 1);
        QCOMPARE(program.Dialogs.Errors[0].second, QStringLiteral("File not found."));
        QCOMPARE(Form1->CurrentFileName, path);
        program.Dialogs.SaveAnswers = {path};
        Form1->Save1->trigger();
        // CurrentFileName already holds this path, yet the dialog opens: after a failed Load a
        // name alone is not enough for Save. After a Save As stopped by the check it is.
        QCOMPARE(program.Dialogs.SaveStates.size(), 1);
        QCOMPARE(program.Dialogs.SaveStates[0].LastPath, path);
        QCOMPARE(Lines(program.Read(QStringLiteral("none.Sim"))).size(), 54);
    }

    // The example with one demand line typed "12O" (letter O): the Load stops with its
    // message, and Save neither writes the mix of the file's parameters and the earlier
    // demand over it nor does so without asking. Only a name the user chooses is written.
    void SaveAfterAFailedLoadAsksForANameAndWritesNothingUnasked() {
        TProgramFixture program;
        QFile example(QStringLiteral(HALVORNE_EXAMPLE_SCENARIO));
        QVERIFY(example.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = Lines(example.readAll());
        QCOMPARE(lines.size(), 54);
        QCOMPARE(lines[6], QByteArray("12\r"));
        // The carriage return is kept, so joining with line feeds and adding the last one restores
        // the example's bytes except for this line.
        lines[6] = "12O\r";
        const QByteArray users = lines.join('\n') + '\n';
        program.Write(QStringLiteral("mine.Sim"), users);
        const QString path = program.Path(QStringLiteral("mine.Sim"));
        program.Dialogs.OpenAnswers = {path};
        Form1->Load1->trigger();
        QCOMPARE(program.Dialogs.Errors.size(), 1);
        // A bad demand line gives this general message, while a bad parameter line is quoted in
        // its own.
        QCOMPARE(program.Dialogs.Errors[0].second, QStringLiteral("Invalid numeric input."));
        QCOMPARE(Form1->CurrentFileName, path);

        // Cancelling must not count as consent, so the second round expects the same as the first:
        // one more dialog, and the file still byte for byte as it was.
        for (int cancelled = 1; cancelled <= 2; ++cancelled) {
            program.Dialogs.SaveAnswers = {std::nullopt};
            Form1->Save1->trigger();
            QCOMPARE(program.Dialogs.SaveStates.size(), cancelled);
            QCOMPARE(program.Dialogs.SaveStates.back().LastPath, path);
            QCOMPARE(program.Read(QStringLiteral("mine.Sim")), users);
        }
        QCOMPARE(Form1->CurrentFileName, path);

        // Chosen in the dialog, it is the user's to overwrite; Save then no longer asks.
        program.Dialogs.SaveAnswers = {path};
        Form1->Save1->trigger();
        QCOMPARE(program.Dialogs.SaveStates.size(), 3);
        QCOMPARE(Lines(program.Read(QStringLiteral("mine.Sim"))).size(), 54);
        Form1->Save1->trigger();
        QCOMPARE(program.Dialogs.SaveStates.size(), 3);
        QVERIFY(program.Dialogs.Warnings.isEmpty());
    }

    // A Load that reads the whole file makes it the current file again.
    void WholeLoadAfterAFailedOneSavesWithoutAsking() {
        TProgramFixture program;
        program.Write(QStringLiteral("bad.Sim"), ScenarioFile({"20", "abc", "80", "10", "1000", "3"}));
        program.Write(QStringLiteral("good.Sim"), ScenarioFile({"20", "30", "80", "10", "1000", "3"}, {5}));
        // The answers are used in order, one for each Load. The single error counted below belongs
        // to bad.Sim.
        program.Dialogs.OpenAnswers = {program.Path(QStringLiteral("bad.Sim")),
                                       program.Path(QStringLiteral("good.Sim"))};
        Form1->Load1->trigger();
        Form1->Load1->trigger();
        QCOMPARE(program.Dialogs.Errors.size(), 1);
        Form1->StringGrid1->SetCell(1, 2, QStringLiteral("6"));
        Form1->Save1->trigger();
        QCOMPARE(program.Dialogs.SaveStates.size(), 0);
        QCOMPARE(program.Read(QStringLiteral("good.Sim")), ScenarioFile({"20", "30", "80", "10", "1000", "3"}, {5, 6}));
    }

    void LoadCancelledRewritesTheGridFromTheTable() {
        TProgramFixture program;
        program.Dialogs.OpenAnswers = {std::nullopt};
        Form1->StringGrid1->SetCell(4, 2, QStringLiteral("77"));
        Form1->Load1->trigger();
        // The 77 was just text in the grid; the table still held 0, and the cancelled Load put
        // that back.
        QCOMPARE(Form1->StringGrid1->Cell(4, 2), QStringLiteral("0"));
        QVERIFY(Form1->CurrentFileName.isEmpty());
        QVERIFY(program.Dialogs.Errors.isEmpty());
    }

    void PrintChecksTheGridThenPrintsTheTable() {
        TProgramFixture program;
        Form1->StringGrid1->SetCell(1, 1, QStringLiteral("12"));
        Form1->StringGrid1->SetCell(1, 2, QStringLiteral("2"));
        Form1->StringGrid1->SetCell(24, 1, QStringLiteral("2000"));
        Form1->StringGrid1->SetCell(24, 2, QStringLiteral("3"));
        Form1->Print1->trigger();
        QCOMPARE(program.Dialogs.Warnings, QStringList{W32});
        // 2000 falls back to 0 with one warning and printing goes on, whereas Save As writes
        // nothing after its warnings.
        QCOMPARE(Form1->StringGrid1->Cell(24, 1), QStringLiteral("0"));
        QCOMPARE(program.Printer.JobsEnded, 1);
        const QList<QByteArray> lines = Lines(QByteArray::fromStdString(program.Printer.Bytes));
        QCOMPARE(lines.size(), 25);
        QCOMPARE(lines[0], QByteArray("No.\tCar Data\tPeople Data\r"));
        // Printed hours count from 0, one less than the grid column, so column 24 appears as 23.
        // Two tabs separate the numbers although the heading has one.
        QCOMPARE(lines[1], QByteArray("0\t12\t\t2\r"));
        QCOMPARE(lines[2], QByteArray("1\t0\t\t0\r"));
        QCOMPARE(lines[24], QByteArray("23\t0\t\t3\r"));
    }

    void PrintWithoutAPrinterShowsTheErrorAfterTheCheck() {
        TProgramFixture program;
        program.Printer.NoPrinter = true;
        Form1->StringGrid1->SetCell(2, 2, QStringLiteral("1.5"));
        Form1->Print1->trigger();
        // The check runs before the missing printer is reported, so the cell is corrected to 2
        // although nothing is printed.
        QCOMPARE(program.Dialogs.Warnings, QStringList{W5});
        QCOMPARE(program.Dialogs.Errors.size(), 1);
        QCOMPARE(program.Dialogs.Errors[0],
                 qMakePair(Title, QStringLiteral("There is no default printer currently selected.")));
        QVERIFY(program.Printer.Bytes.empty());
        QCOMPARE(Form1->StringGrid1->Cell(2, 2), QStringLiteral("2"));
    }
};

QTEST_MAIN(Unit1FilesTest)
#include "unit1_files_test.moc"
