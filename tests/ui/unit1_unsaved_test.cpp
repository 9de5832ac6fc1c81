// SPDX-License-Identifier: MIT
// Nothing of the scenario is lost unasked: undo and redo of every change, the clean state of
// the history, the file and the modified mark in the title, and the question before Exit.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "program_fixture.h"
#include "unit1.h"
#include "unit3.h"

namespace {

const QString W5 = QStringLiteral("Integer Expected!\n\rReal Found (Converted).\n\r");
const QString W32 = QStringLiteral("Number out of range!\n\r");
const QString Question = QStringLiteral(
    "Halvorne Simulation\nThe scenario has been modified.\nDo you want to save your changes?");

QByteArray ScenarioFile(const QList<QByteArray>& parameters, const QList<int>& demand = {}) {
    QList<QByteArray> lines = parameters;
    for (int i = 0; i < 48; ++i) lines << QByteArray::number(i < demand.size() ? demand[i] : 0);
    return CrLfLines(lines);
}

// Types `text` into a cell as a user does: the cell selected, the keys, Return.
void TypeInCell(int col, int row, const QString& text) {
    TStringGrid* grid = Form1->StringGrid1;
    grid->setFocus();
    grid->setCurrentCell(row, col);
    for (const QChar c : text) QTest::keyClicks(QApplication::focusWidget(), QString(c));
    QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The editor closes once the key's events are over.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
}

// Types `text` over a box's text and leaves the box by Tab.
void TypeInBox(TEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

// What the window shows that `state` does not, for the failure's message.
QByteArray Differences(const TScenarioState& state) {
    const TScenarioState now = Form1->CurrentState();
    QStringList found;
    for (size_t i = 0; i < now.Boxes.size(); ++i)
        if (now.Boxes[i] != state.Boxes[i])
            found << QStringLiteral("Edit%1 \"%2\" for \"%3\"")
                         .arg(i + 1)
                         .arg(QString::fromStdString(now.Boxes[i]), QString::fromStdString(state.Boxes[i]));
    for (int col = 0; col < ScheduleGridColumns; ++col)
        for (int row = 0; row < ScheduleGridRows; ++row)
            if (now.Cells[col][row] != state.Cells[col][row])
                found << QStringLiteral("cell %1,%2 \"%3\" for \"%4\"")
                             .arg(col)
                             .arg(row)
                             .arg(QString::fromStdString(now.Cells[col][row]),
                                  QString::fromStdString(state.Cells[col][row]));
    if (now.FileName != state.FileName) found << QStringLiteral("file %1 for %2").arg(now.FileName, state.FileName);
    if (found.isEmpty() && !SameState(now, state)) found << QStringLiteral("the values behind the texts");
    return found.join(QStringLiteral("; ")).toUtf8();
}

#define VERIFY_SHOWN(state) QVERIFY2(Differences(state).isEmpty(), Differences(state).constData())

}  // namespace

class Unit1UnsavedTest : public QObject {
    Q_OBJECT

private slots:
    // Typing, and the check that rewrites what was typed, are one step.
    void TypedCellAndItsCheckAreOneStep() {
        TProgramFixture program;
        QVERIFY(!Form1->Undo1->isEnabled());
        const TScenarioState start = Form1->CurrentState();
        TypeInCell(1, 1, QStringLiteral("12.5"));
        Form1->StringGrid1->setCurrentCell(2, 5);  // the check: 12.5 shows as 12
        QCOMPARE(program.Dialogs.Warnings, QStringList{W5});
        QCOMPARE(Form1->StringGrid1->Cell(1, 1), QStringLiteral("12"));
        const TScenarioState typed = Form1->CurrentState();
        QCOMPARE(Form1->UndoStack.count(), 1);
        QCOMPARE(MenuCaption(Form1->Undo1), QStringLiteral("Undo Typing"));
        QVERIFY(Form1->isWindowModified());

        Form1->Undo1->trigger();
        VERIFY_SHOWN((start));
        QCOMPARE(Form1->StringGrid1->Cell(1, 1), QStringLiteral("0"));
        QVERIFY(!Form1->isWindowModified());
        QVERIFY(!Form1->Undo1->isEnabled());
        QCOMPARE(MenuCaption(Form1->Redo1), QStringLiteral("Redo Typing"));
        Form1->Redo1->trigger();
        VERIFY_SHOWN((typed));
        QCOMPARE(Form1->Schedule[0].Cars, 12);
        QVERIFY(Form1->isWindowModified());
    }

    // Text that the check puts back (no number) leaves nothing to undo.
    void EditTheCheckUndoesLeavesNoStep() {
        TProgramFixture program;
        TypeInCell(3, 2, QStringLiteral("abc"));
        QVERIFY(!Form1->isWindowModified());
        Form1->StringGrid1->setCurrentCell(1, 1);
        QCOMPARE(Form1->StringGrid1->Cell(3, 2), QStringLiteral("0"));
        QCOMPARE(Form1->UndoStack.count(), 0);
        QVERIFY(!Form1->Undo1->isEnabled());
    }

    // Every kind of change is undone to exactly what the boxes and cells held, and redone.
    void EachChangeUndoneExactly_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("caption");
        QTest::newRow("cell typed") << "cell" << "Undo Typing";
        QTest::newRow("Delete in the grid") << "delete" << "Undo Delete";
        QTest::newRow("Clear") << "clear" << "Undo Clear";
        QTest::newRow("parameter accepted") << "parameter" << "Undo Parameter Change";
        QTest::newRow("Load") << "load" << "Undo Load";
        QTest::newRow("Load that failed half way") << "bad load" << "Undo Load";
    }
    void EachChangeUndoneExactly() {
        QFETCH(QString, change);
        QFETCH(QString, caption);
        TProgramFixture program;
        program.Write(QStringLiteral("in.Sim"), ScenarioFile({" 20", "+5", "100", "12", "2500", "4"}, {7, 8, 9}));
        program.Write(QStringLiteral("bad.Sim"), ScenarioFile({"30", "40", "x", "12", "2500", "4"}, {7, 8, 9}));
        // Something to change: a cell and a box.
        TypeInCell(2, 1, QStringLiteral("40"));
        Form1->StringGrid1->setCurrentCell(1, 1);
        TypeInBox(Form1->Edit4, QStringLiteral("6"));
        // Out of the boxes, so no command checks the texts a Load put there.
        Form1->StringGrid1->setFocus();
        const TScenarioState before = Form1->CurrentState();
        const int steps = Form1->UndoStack.count();

        if (change == "cell") {
            TypeInCell(5, 1, QStringLiteral("300"));
        } else if (change == "delete") {
            TStringGrid* grid = Form1->StringGrid1;
            grid->setFocus();
            grid->setCurrentCell(1, 2);
            QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);
            QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);
            QTest::keyClick(grid, Qt::Key_Delete);
            QCOMPARE(grid->Cell(2, 1), QString());
        } else if (change == "clear") {
            Form1->Clear1->trigger();
        } else if (change == "parameter") {
            TypeInBox(Form1->Edit1, QStringLiteral("3000"));
            QCOMPARE(Form3->Params.RoadLength, 3000);
        } else {
            program.Dialogs.OpenAnswers = {program.Path(change == "load" ? "in.Sim" : "bad.Sim")};
            Form1->Load1->trigger();
            QCOMPARE(program.Dialogs.Errors.size(), change == "load" ? 0 : 1);
            QCOMPARE(Form1->CurrentFileName, program.Path(change == "load" ? "in.Sim" : "bad.Sim"));
        }
        const TScenarioState after = Form1->CurrentState();
        QVERIFY(!SameState(before, after));
        QCOMPARE(Form1->UndoStack.count(), steps + 1);
        QCOMPARE(MenuCaption(Form1->Undo1), caption);

        Form1->Undo1->trigger();
        VERIFY_SHOWN((before));
        QVERIFY(Form1->CurrentFileName.isEmpty());
        Form1->Redo1->trigger();
        VERIFY_SHOWN((after));
        QVERIFY(program.Dialogs.Warnings.isEmpty());
    }

    // A check that only rewrites a loaded file's texts (" 20" as "20") is no step: Undo still
    // takes back the Load.
    void TextsRewrittenByACheckAreNoStep() {
        TProgramFixture program;
        program.Write(QStringLiteral("in.Sim"), ScenarioFile({" 20", "+5", "100", "12", "2500", "4"}));
        const TScenarioState start = Form1->CurrentState();
        program.Dialogs.OpenAnswers = {program.Path(QStringLiteral("in.Sim"))};
        Form1->Load1->trigger();
        TypeInBox(Form1->Edit3, QStringLiteral(" 20"));
        QCOMPARE(Form1->Edit3->Text(), QStringLiteral("20"));
        QCOMPARE(Form1->Edit2->Text(), QStringLiteral("5"));
        QCOMPARE(Form1->UndoStack.count(), 1);
        QVERIFY(!Form1->isWindowModified());
        QCOMPARE(MenuCaption(Form1->Undo1), QStringLiteral("Undo Load"));
        Form1->Undo1->trigger();
        VERIFY_SHOWN((start));
        Form1->Redo1->trigger();
        QCOMPARE(Form1->Edit2->Text(), QStringLiteral("5"));
        QCOMPARE(Form1->CurrentFileName, program.Path(QStringLiteral("in.Sim")));
    }

    // The clean state is the scenario last loaded or saved: undoing back to it clears the mark,
    // and undoing a Load brings back the file the window had before.
    void CleanStateIsTheLastLoadOrSave() {
        TProgramFixture program;
        program.Write(QStringLiteral("b.Sim"), ScenarioFile({"20", "20", "100", "12", "2500", "4"}, {9}));
        const QString a = program.Path(QStringLiteral("a.Sim"));
        QCOMPARE(ShownTitle(*Form1), QStringLiteral("Halvorne Simulation"));
        TypeInCell(1, 1, QStringLiteral("5"));
        QCOMPARE(ShownTitle(*Form1), QStringLiteral("Halvorne Simulation*"));
        program.Dialogs.SaveAnswers = {a};
        Form1->Save1->trigger();
        QVERIFY(Form1->UndoStack.isClean());
        QCOMPARE(ShownTitle(*Form1), QStringLiteral("a.Sim \u2014 Halvorne Simulation"));

        TypeInCell(1, 2, QStringLiteral("6"));
        QCOMPARE(ShownTitle(*Form1), QStringLiteral("a.Sim* \u2014 Halvorne Simulation"));
        Form1->Undo1->trigger();
        QVERIFY(Form1->UndoStack.isClean());
        QCOMPARE(ShownTitle(*Form1), QStringLiteral("a.Sim \u2014 Halvorne Simulation"));
        Form1->Undo1->trigger();  // before the save: not what a.Sim holds
        QVERIFY(Form1->isWindowModified());
        Form1->Redo1->trigger();

        program.Dialogs.OpenAnswers = {program.Path(QStringLiteral("b.Sim"))};
        Form1->Load1->trigger();
        QCOMPARE(ShownTitle(*Form1), QStringLiteral("b.Sim \u2014 Halvorne Simulation"));
        QVERIFY(Form1->UndoStack.isClean());
        Form1->Undo1->trigger();
        QCOMPARE(Form1->CurrentFileName, a);
        QCOMPARE(Form1->StringGrid1->Cell(1, 1), QStringLiteral("5"));
        // What a.Sim holds is not what was loaded last.
        QCOMPARE(ShownTitle(*Form1), QStringLiteral("a.Sim* \u2014 Halvorne Simulation"));
        // Save writes to a.Sim again, without a question.
        Form1->Save1->trigger();
        QCOMPARE(program.Dialogs.SaveStates.size(), 1);
        QVERIFY(!Form1->isWindowModified());
        // Changed and changed back by hand: what a Save would write is what was saved.
        TypeInCell(1, 1, QStringLiteral("8"));
        TypeInCell(1, 1, QStringLiteral("5"));
        QVERIFY(!Form1->isWindowModified());
    }

    // Ctrl+Z and the redo key in the grid; in a box they stay the box's own.
    void UndoKeys() {
        TProgramFixture program;
        TypeInCell(6, 1, QStringLiteral("66"));
        QTest::keySequence(Form1->StringGrid1, Form1->Undo1->shortcuts().value(0));
        QCOMPARE(Form1->StringGrid1->Cell(6, 1), QStringLiteral("0"));
        QTest::keySequence(Form1->StringGrid1, Form1->Redo1->shortcuts().value(0));
        QCOMPARE(Form1->StringGrid1->Cell(6, 1), QStringLiteral("66"));

        Form1->Edit2->setFocus();
        QTest::keyClicks(Form1->Edit2, QStringLiteral("5"));
        QTest::keySequence(Form1->Edit2, Form1->Undo1->shortcuts().value(0));
        QCOMPARE(Form1->Edit2->Text(), QStringLiteral("10"));
        QCOMPARE(Form1->StringGrid1->Cell(6, 1), QStringLiteral("66"));
    }

    // Exit and the close box with changes ask first; without changes they end as before.
    void QuestionAtExit_data() {
        QTest::addColumn<QString>("how");           // "Exit" or "close box"
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("choice");            // TSaveChoice
        QTest::addColumn<QString>("saveAs");        // the save dialog's answer; "" cancels it
        QTest::addColumn<bool>("ends");
        QTest::addColumn<QString>("written");       // the scenario file written, or ""
        QTest::addColumn<int>("errors");
        const int save = int(TSaveChoice::Save), discard = int(TSaveChoice::Discard), cancel = int(TSaveChoice::Cancel);
        QTest::newRow("no change: no question") << "Exit" << false << cancel << "" << true << "" << 0;
        QTest::newRow("Discard") << "Exit" << true << discard << "" << true << "" << 0;
        QTest::newRow("Cancel") << "Exit" << true << cancel << "" << false << "" << 0;
        QTest::newRow("close box, Cancel") << "close box" << true << cancel << "" << false << "" << 0;
        QTest::newRow("close box, Discard") << "close box" << true << discard << "" << true << "" << 0;
        QTest::newRow("Save, named") << "Exit" << true << save << "day.Sim" << true << "day.Sim" << 0;
        QTest::newRow("Save, its dialog cancelled") << "Exit" << true << save << "" << false << "" << 0;
        QTest::newRow("Save, the write fails") << "Exit" << true << save << "no-such-folder/day.Sim" << false << ""
                                               << 1;
    }
    void QuestionAtExit() {
        QFETCH(QString, how);
        QFETCH(bool, changed);
        QFETCH(int, choice);
        QFETCH(QString, saveAs);
        QFETCH(bool, ends);
        QFETCH(QString, written);
        QFETCH(int, errors);
        TProgramFixture program(DefaultSettingsFile);
        Form1->Appearance.Colours[1] = 1234;  // written by an Exit that goes on
        if (changed) {
            TypeInCell(3, 1, QStringLiteral("30"));
            Form1->StringGrid1->setCurrentCell(1, 1);  // checked
        }
        program.Dialogs.SaveChoices = {TSaveChoice(choice)};
        if (!saveAs.isEmpty()) program.Dialogs.SaveAnswers = {program.Path(saveAs)};
        const TScenarioState before = Form1->CurrentState();
        if (how == "close box")
            QVERIFY(!Form1->close());
        else
            Form1->Exit1->trigger();

        QCOMPARE(program.Dialogs.SaveQuestions, changed ? QStringList{Question} : QStringList{});
        QCOMPARE(program.EndRequests, ends ? 1 : 0);
        QCOMPARE(program.Dialogs.Errors.size(), errors);
        QCOMPARE(program.Read(QStringLiteral("CarData.Ini")).contains("\r\n1234\r\n"), ends);
        if (!written.isEmpty())
            QCOMPARE(program.Read(written).split('\n')[10], QByteArray("30\r"));
        QStringList files = QDir(program.Path(QString())).entryList(QDir::Files);
        files.removeAll(QStringLiteral("CarData.Ini"));
        files.removeAll(QStringLiteral("CarData.Recent"));
        QCOMPARE(files, written.isEmpty() ? QStringList{} : QStringList{written});
        if (!ends) {
            // The program goes on with everything as it was; only a Save As that failed keeps
            // the name it was given, as it always does, so the next Save writes there.
            TScenarioState kept = before;
            if (errors) kept.FileName = program.Path(saveAs);
            VERIFY_SHOWN((kept));
            QVERIFY(Form1->isVisible());
            QVERIFY(Form1->isWindowModified());
        }
    }

    // A Save that the table's check refuses keeps the program running.
    void SaveRefusedByTheTableKeepsRunning() {
        TProgramFixture program;
        program.Dialogs.SaveAnswers = {program.Path(QStringLiteral("day.Sim"))};
        TypeInCell(1, 1, QStringLiteral("30"));
        Form1->Save1->trigger();
        const QByteArray saved = program.Read(QStringLiteral("day.Sim"));
        TypeInCell(1, 1, QStringLiteral("2000"));  // out of range: reads as 0
        QVERIFY(Form1->isWindowModified());
        program.Dialogs.SaveChoices = {TSaveChoice::Save};
        Form1->Exit1->trigger();
        QCOMPARE(program.Dialogs.Warnings, (QStringList{W32, W32}));
        QCOMPARE(program.EndRequests, 0);
        QCOMPARE(program.Read(QStringLiteral("day.Sim")), saved);
        QCOMPARE(Form1->StringGrid1->Cell(1, 1), QStringLiteral("0"));
        QVERIFY(Form1->isWindowModified());
        // Undone back to what was saved, Exit asks nothing.
        Form1->Undo1->trigger();
        QCOMPARE(Form1->StringGrid1->Cell(1, 1), QStringLiteral("30"));
        Form1->Exit1->trigger();
        QCOMPARE(program.EndRequests, 1);
        QCOMPARE(program.Dialogs.SaveQuestions.size(), 1);
    }
};

QTEST_MAIN(Unit1UnsavedTest)
#include "unit1_unsaved_test.moc"
