// SPDX-License-Identifier: MIT
// The checks the main window runs as the user works: all six parameter boxes whenever one
// loses the focus, and the demand grid whenever a cell is selected.

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>

#include "program_fixture.h"
#include "unit1.h"
#include "unit3.h"

namespace {

// The numbers add up as the texts do: 5 and 32 make 37, and the grid case named "word 49" joins 17
// and 32. The line ends are LF CR, in that order, and the comparisons are exact.
const QString W5 = QStringLiteral("Integer Expected!\n\rReal Found (Converted).\n\r");
const QString W17 = QStringLiteral("Integer Expected!\n\rLetter Found!\n\r");
const QString W32 = QStringLiteral("Number out of range!\n\r");
const QString W37 = W5 + W32;

// Takes the column first, as SetCell and Cell do, while the grid's item takes the row first. The
// point is in the viewport's coordinates, which is where ClickCell sends its click.
QPoint CellCentre(int col, int row) {
    return Form1->StringGrid1->visualItemRect(Form1->StringGrid1->item(row, col)).center();
}

void ClickCell(int col, int row) {
    QTest::mouseClick(Form1->StringGrid1->viewport(), Qt::LeftButton, {}, CellCentre(col, row));
}

// Counts the grid's click events while still running the check behind them.
struct TClickCounter {
    // Reads Form1, so it can be made only after the fixture. The old handler is kept before the
    // new one replaces it, and is called after counting, so the check still runs. The new handler
    // holds this counter's address: the counter must not be copied or moved, nor end while the
    // grid can still be clicked.
    TClickCounter() : Original(Form1->StringGrid1->OnClick) {
        Form1->StringGrid1->OnClick = [this] {
            ++Clicks;
            Original();
        };
    }
    std::function<void()> Original;
    int Clicks = 0;
};

// Puts the focus in `box` and types `text` over what it held, as a user would.
void TypeInto(TEdit* box, const QString& text) {
    // Focus can be given only in an active window, which the fixture has waited for. The selection
    // makes the first key replace the old text, and the focus stays in the box, so on return the
    // typed text has not yet been checked by leaving it.
    box->setFocus();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
    box->selectAll();
    QTest::keyClicks(box, text);
}

QAction* MenuAction(const QString& caption) {
    // Captions are compared whole and without their marks, so "Save" does not find "Save As". The
    // two menus are searched before the bar's own items. A caption found nowhere gives nullptr,
    // which the callers use without a test, so it has to be spelled as shown.
    for (QMenu* menu : {Form1->Data1, Form1->Layout1})
        for (QAction* action : menu->actions())
            if (MenuCaption(action) == caption) return action;
    for (QAction* action : Form1->MainMenu1->actions())
        if (MenuCaption(action) == caption) return action;
    return nullptr;
}

}  // namespace

// Each test starts a program of its own, so the boxes, the grid and Form3->Params begin anew and
// no test depends on what another typed. Form1 and Form3 can be used only while that fixture
// lives.
class Unit1ChecksTest : public QObject {
    Q_OBJECT

private slots:
    void ThreeFaultyBoxesGiveThreeWarningsInFieldOrder() {
        TProgramFixture program;
        // The faults are letters in Edit1 and numbers out of range in Edit3 and Edit6.
        Form1->Edit1->SetText(QStringLiteral("abc"));
        Form1->Edit3->SetText(QStringLiteral("150"));
        Form1->Edit6->SetText(QStringLiteral("1"));
        Form1->Edit1->setFocus();
        // While a real box is open the focus wanders; none of that may start another check.
        program.Dialogs.WhileWarningOpen = [] { Form1->Edit5->setFocus(); };
        QTest::keyClick(Form1->Edit1, Qt::Key_Tab);

        QCOMPARE(program.Dialogs.Warnings, (QStringList{W17, W32, W32}));
        QCOMPARE(Form1->Edit1->Text(), QStringLiteral("1000"));
        QCOMPARE(Form1->Edit3->Text(), QStringLiteral("10"));
        QCOMPARE(Form1->Edit6->Text(), QStringLiteral("10"));
        QCOMPARE(Form3->Params.RoadLength, 1000);
        QCOMPARE(Form3->Params.LorryPercent, 10);
        QCOMPARE(Form3->Params.MoveVariation, 10);
        // The last field's word stays for the caller.
        QCOMPARE(Form1->InputErrors, 32);
    }

    void LeavingAnyBoxChecksAllSix_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<bool>("byMouse");
        // Six boxes, each left in two ways, give twelve rows.
        for (int box = 1; box <= 6; ++box) {
            QTest::addRow("Edit%d by Tab", box) << box << false;
            QTest::addRow("Edit%d by a click", box) << box << true;
        }
    }
    void LeavingAnyBoxChecksAllSix() {
        QFETCH(int, box);
        QFETCH(bool, byMouse);
        TProgramFixture program;
        // 2500.5 is rounded to the even 2500 with W5. " +20" is read as 20 without a warning. 2.5
        // is rounded to the even 2, which is out of range, so the warning is W37 and the box ends
        // at 3.
        Form1->Edit1->SetText(QStringLiteral("2500.5"));
        Form1->Edit2->SetText(QStringLiteral(" +20"));
        Form1->Edit4->SetText(QStringLiteral("2.5"));
        // The changed boxes are 1, 2 and 4 whichever one is left, so leaving box 6, say, must
        // still report boxes 1 and 4.
        TEdit* leaving = Form1->EditBox(box);
        leaving->setFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(leaving));
        if (byMouse)
            QTest::mouseClick(Form1->EditBox(box == 6 ? 1 : box + 1), Qt::LeftButton);
        else
            QTest::keyClick(leaving, Qt::Key_Tab);

        QCOMPARE(program.Dialogs.Warnings, (QStringList{W5, W37}));
        QCOMPARE(Form3->Params.RoadLength, 2500);
        QCOMPARE(Form3->Params.BusPercent, 20);
        QCOMPARE(Form3->Params.CrossingTime, 3);
        // Boxes 3, 5 and 6 were not changed and keep the values the program started with: 10, 80
        // and 10.
        const QStringList shown = {"2500", "20", "10", "3", "80", "10"};
        for (int n = 1; n <= 6; ++n) QCOMPARE(Form1->EditBox(n)->Text(), shown[n - 1]);
    }

    void TabbingThroughValidBoxesWarnsOfNothing() {
        TProgramFixture program;
        Form1->Edit1->setFocus();
        // Each Tab goes to whichever widget has the focus by then, so the six presses follow it
        // from Edit1 onwards.
        for (int n = 1; n <= 6; ++n) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(program.Dialogs.Warnings.isEmpty());
    }

    void FocusTakenByAnotherWindowIsNoExit() {
        TProgramFixture program;
        Form1->Edit1->SetText(QStringLiteral("abc"));
        Form1->Edit1->setFocus();
        // Called directly and not through its menu item, so that hiding the window is what takes
        // the focus away. "abc" staying in the box shows that no check ran.
        Form1->Colours1Click();  // hides the main window
        QVERIFY(program.Dialogs.Warnings.isEmpty());
        QCOMPARE(Form1->Edit1->Text(), QStringLiteral("abc"));
    }

    // A menu takes no focus, so a command checks the box that holds it first, as leaving it
    // would: the command sees what the box shows.
    void EveryMenuCommandChecksTheFocusedBoxFirst_data() {
        QTest::addColumn<QString>("command");
        // All but the last are captions that MenuAction looks up; "close box" stands for closing
        // the window and takes the other branch.
        for (const char* command :
             {"Save", "Save As", "Print", "Run Simulation", "Exit", "Clear", "Minimise", "close box"})
            QTest::newRow(command) << QString::fromLatin1(command);
    }
    void EveryMenuCommandChecksTheFocusedBoxFirst() {
        QFETCH(QString, command);
        TProgramFixture program;
        const QString path = program.Path(QStringLiteral("typed.Sim"));
        // Both scripts are filled for every row. Save uses the file name as Save As does, since no
        // file has been named yet, and commands that open no dialog leave the answers unused.
        program.Dialogs.SaveAnswers = {path};
        // Exit asks what to do with the changed road length: let it go.
        program.Dialogs.SaveChoices = {TSaveChoice::Discard};
        TypeInto(Form1->Edit1, QStringLiteral("2000"));
        if (command == QStringLiteral("close box"))
            Form1->close();
        else
            MenuAction(command)->trigger();
        QVERIFY(program.Dialogs.Warnings.isEmpty());
        QCOMPARE(Form3->Params.RoadLength, 2000);
        QCOMPARE(Form1->Edit1->Text(), QStringLiteral("2000"));
        // Covers "Save" and "Save As". The road length is the fifth line of the file, index 4;
        // splitting at the LF leaves the CR on the end of each piece.
        if (command.startsWith(QStringLiteral("Save")))
            QCOMPARE(program.Read(QStringLiteral("typed.Sim")).split('\n')[4], "2000\r");
        if (command == QStringLiteral("Exit") || command == QStringLiteral("close box")) {
            QCOMPARE(program.EndRequests, 1);
            QCOMPARE(program.Dialogs.SaveQuestions.size(), 1);
        }
    }

    // The box's warnings come before any of the command's own.
    void FocusedBoxWarnsBeforeTheCommand_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("warnings");
        // W17 is for the letters in Edit3 and has to come first. W5 is for the 12.5 in the grid,
        // which the command reports itself, Save As twice.
        QTest::newRow("Save As") << "Save As" << QStringList{W17, W5, W5};
        QTest::newRow("Print") << "Print" << QStringList{W17, W5};
        QTest::newRow("Run Simulation") << "Run Simulation" << QStringList{W17, W5};
    }
    void FocusedBoxWarnsBeforeTheCommand() {
        QFETCH(QString, command);
        QFETCH(QStringList, warnings);
        TProgramFixture program;
        program.Dialogs.SaveAnswers = {program.Path(QStringLiteral("x.Sim"))};
        // Setting a cell from code is no selection and starts no check, so the 12.5 is still there
        // when the command runs.
        Form1->StringGrid1->SetCell(1, 1, QStringLiteral("12.5"));
        TypeInto(Form1->Edit3, QStringLiteral("abc"));
        MenuAction(command)->trigger();
        QCOMPARE(program.Dialogs.Warnings, warnings);
        QCOMPARE(Form1->Edit3->Text(), QStringLiteral("10"));
        QCOMPARE(Form3->Params.LorryPercent, 10);
    }

    // The same through the menu bar with the mouse: the popup closes and the command runs.
    void MenuChosenWithTheMouseChecksTheFocusedBox() {
        TProgramFixture program;
        const QString path = program.Path(QStringLiteral("mouse.Sim"));
        program.Dialogs.SaveAnswers = {path};
        // 150 is a valid value for this box, although Edit3 refuses the same number: each box has
        // its own range.
        TypeInto(Form1->Edit5, QStringLiteral("150"));
        QMenuBar* bar = Form1->MainMenu1;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(Form1->Data1->menuAction()).center());
        QTRY_VERIFY(Form1->Data1->isVisible());
        QTest::mouseClick(Form1->Data1, Qt::LeftButton, {}, Form1->Data1->actionGeometry(Form1->SaveAs1).center());
        QTRY_VERIFY(program.Exists(QStringLiteral("mouse.Sim")));
        QCOMPARE(program.Read(QStringLiteral("mouse.Sim")).split('\n')[2], "150\r");
        // Choosing with the mouse left the focus in the box, so the check was started by the
        // command and not by a loss of focus.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->Edit5));
    }

    // And with the keyboard: Alt gives the menu bar the focus, which it hands back to the
    // box before the command runs.
    void MenuChosenWithTheKeyboardChecksTheFocusedBox() {
        TProgramFixture program;
        const QString path = program.Path(QStringLiteral("keys.Sim"));
        program.Dialogs.SaveAnswers = {path};
        TypeInto(Form1->Edit5, QStringLiteral("150"));
        // Alt pressed and let go with no other key between is what moves the focus to the menu
        // bar, so press and release are sent apart. The release carries no modifier, as the key is
        // up by then.
        QTest::keyPress(Form1->Edit5, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(Form1->Edit5, Qt::Key_Alt, Qt::NoModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->MainMenu1));
        // Opens the first menu with its first item chosen, so one more Down reaches the second.
        QTest::keyClick(Form1->MainMenu1, Qt::Key_Down);
        QTRY_VERIFY(Form1->Data1->isVisible());
        QTest::keyClick(Form1->Data1, Qt::Key_Down);  // "Save As"
        QTest::keyClick(Form1->Data1, Qt::Key_Return);
        QTRY_VERIFY(program.Exists(QStringLiteral("keys.Sim")));
        QCOMPARE(program.Read(QStringLiteral("keys.Sim")).split('\n')[2], "150\r");
        QVERIFY(program.Dialogs.Warnings.isEmpty());
    }

    void GridCheckOnClick_data() {
        QTest::addColumn<QList<QPair<QPoint, QString>>>("typed");  // (col,row) -> text
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<QList<QPair<QPoint, QString>>>("shown");
        using Cells = QList<QPair<QPoint, QString>>;
        // 12.5 lies half way and goes to the even 12; rounding halves up would give 13.
        QTest::newRow("real rounded to even") << Cells{{{1, 1}, "12.5"}} << QStringList{W5} << Cells{{{1, 1}, "12"}};
        QTest::newRow("empty cell reads as 0") << Cells{{{4, 2}, ""}} << QStringList{} << Cells{{{4, 2}, "0"}};
        // The check goes through the whole grid before it warns, so the same fault in two cells
        // gives one box, and both cells become 0.
        QTest::newRow("two cells out of range, one warning")
            << Cells{{{2, 1}, "2000"}, {{24, 2}, "2000"}} << QStringList{W32}
            << Cells{{{2, 1}, "0"}, {{24, 2}, "0"}};
        // Different faults are joined in one box as well: 17 and 32 make 49. The order of the
        // texts is fixed, so the letters are named first although the cell out of range stands
        // before them.
        QTest::newRow("out of range then letters: word 49")
            << Cells{{{2, 1}, "2000"}, {{3, 1}, "abc"}}
            << QStringList{QStringLiteral("Integer Expected!\n\rLetter Found!\n\rNumber out of range!\n\r")}
            << Cells{{{2, 1}, "0"}, {{3, 1}, "0"}};
        // 1000 is still inside the range, and a number below zero is refused like one that is too
        // large.
        QTest::newRow("1000 accepted, -5 not") << Cells{{{5, 1}, "1000"}, {{5, 2}, "-5"}} << QStringList{W32}
                                               << Cells{{{5, 1}, "1000"}, {{5, 2}, "0"}};
    }
    void GridCheckOnClick() {
        using Cells = QList<QPair<QPoint, QString>>;
        QFETCH(Cells, typed);
        QFETCH(QStringList, warnings);
        QFETCH(Cells, shown);
        TProgramFixture program;
        for (const auto& [cell, text] : typed) Form1->StringGrid1->SetCell(cell.x(), cell.y(), text);
        // This cell is none of those typed in, so the warnings prove that a click checks the whole
        // grid and not just the cell selected.
        ClickCell(10, 2);
        QCOMPARE(program.Dialogs.Warnings, warnings);
        for (const auto& [cell, text] : shown) QCOMPARE(Form1->StringGrid1->Cell(cell.x(), cell.y()), text);
    }

    void UnusableTextKeepsTheHoursValue() {
        TProgramFixture program;
        Form1->StringGrid1->SetCell(7, 2, QStringLiteral("30"));
        ClickCell(7, 2);
        QVERIFY(program.Dialogs.Warnings.isEmpty());
        // Column 7 is entry 6, as column 0 holds the headings and the schedule counts from 0. Row
        // 2 is People and row 1 Cars.
        QCOMPARE(Form1->Schedule[6].People, 30);
        Form1->StringGrid1->SetCell(7, 2, QStringLiteral("abc"));
        ClickCell(7, 2);
        QCOMPARE(program.Dialogs.Warnings, QStringList{W17});
        // Letters fall back on the value the hour had, here 30. In the "word 49" case the same
        // text gives 0 because that hour still held 0.
        QCOMPARE(Form1->StringGrid1->Cell(7, 2), QStringLiteral("30"));
        QCOMPARE(Form1->Schedule[6].People, 30);
    }

    void EveryUserSelectionIsOneClick() {
        TProgramFixture program;
        TClickCounter counter;
        ClickCell(3, 1);  // a new cell
        QCOMPARE(counter.Clicks, 1);
        // The current cell does not change here, so a count based on changes of the current cell
        // would miss this click.
        ClickCell(3, 1);  // the current cell again
        QCOMPARE(counter.Clicks, 2);
        QTest::keyClick(Form1->StringGrid1, Qt::Key_Down);
        QCOMPARE(counter.Clicks, 3);
        QCOMPARE(Form1->StringGrid1->currentRow(), 2);
        // Neither row 0 nor column 0 holds values, so clicks there leave the count at 3.
        ClickCell(0, 1);  // a heading
        ClickCell(5, 0);
        QCOMPARE(counter.Clicks, 3);
        Form1->Edit1->setFocus();
        Form1->StringGrid1->setFocus(Qt::TabFocusReason);  // entering the grid selects nothing
        QCOMPARE(counter.Clicks, 3);
    }

    void ColumnsAreWidenedByDraggingInTheHeadingRow() {
        TProgramFixture program;
        TClickCounter counter;
        TStringGrid* grid = Form1->StringGrid1;
        const int before = grid->ColWidth(3);
        // The point lies on the right border of column 3, two pixels below the top of the heading
        // row, where a drag takes hold of the border.
        const QPoint edge(grid->columnViewportPosition(3) + before, grid->rowViewportPosition(0) + 2);
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, edge);
        QTest::mouseMove(grid->viewport(), edge + QPoint(30, 0));
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, edge + QPoint(30, 0));
        QCOMPARE(grid->ColWidth(3), before + 30);
        QCOMPARE(counter.Clicks, 0);
        // The same line lower down, in a value row, selects a cell instead.
        const QPoint low(grid->columnViewportPosition(3) + grid->ColWidth(3) - 4, grid->rowViewportPosition(1) + 2);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, low);
        QCOMPARE(grid->ColWidth(3), before + 30);
        QCOMPARE(counter.Clicks, 1);
    }

    // Column 0 stays in place while the hour columns scroll under it, and a cell reached with
    // the keys is never hidden under it.
    void FixedColumnStaysWhileTheHoursScroll() {
        TProgramFixture program;
        TStringGrid* grid = Form1->StringGrid1;
        const int fixed = grid->ColWidth(0);
        // grab counts from the grid's own corner, so the viewport's position is added to get past
        // the frame. Each call takes a new picture of column 0 over the full height, and the
        // pictures are compared pixel by pixel.
        const auto strip = [&] {
            return grid->grab(QRect(grid->viewport()->geometry().topLeft(), QSize(fixed, grid->viewport()->height())));
        };
        ClickCell(1, 1);
        const QImage before = strip().toImage();
        // 23 steps lead from column 1 to column 24.
        for (int hour = 2; hour <= 24; ++hour) QTest::keyClick(grid, Qt::Key_Right);
        QCOMPARE(grid->currentColumn(), 24);
        QVERIFY(grid->horizontalScrollBar()->value() > 0);  // the hours did scroll
        QCOMPARE(strip().toImage(), before);
        const QRect last = grid->visualItemRect(grid->item(1, 24));
        // Being the current cell is not enough: it must stand wholly between the fixed column and
        // the right edge.
        QVERIFY(last.left() >= fixed && last.right() < grid->viewport()->width());

        // A click on the fixed column reaches no cell scrolled under it.
        TClickCounter counter;
        // Half way across the fixed column in row 2, where an hour's cell now lies underneath. If
        // the click reached that cell, the count and the current column would change.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(fixed / 2, grid->rowViewportPosition(2) + 2));
        QCOMPARE(counter.Clicks, 0);
        QCOMPARE(grid->currentColumn(), 24);

        for (int hour = 23; hour >= 1; --hour) QTest::keyClick(grid, Qt::Key_Left);
        QCOMPARE(grid->currentColumn(), 1);
        // The first hour has to start exactly where the fixed column ends; further left, part of
        // it would be hidden.
        QCOMPARE(grid->visualItemRect(grid->item(1, 1)).left(), fixed);
        QCOMPARE(strip().toImage(), before);
    }

    void TypedTextIsCheckedAndTheOpenEditorRewritten() {
        TProgramFixture program;
        ClickCell(2, 1);
        // The first key opens the editor and is already its first character, so "1" and then "2.5"
        // make 12.5. The editor has the focus from then on, which is how the next line finds it.
        QTest::keyClick(Form1->StringGrid1, Qt::Key_1);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("2.5"));
        // The cell follows the typing, as the checks read it.
        QCOMPARE(Form1->StringGrid1->Cell(2, 1), QStringLiteral("12.5"));
        Form1->CheckScheduleGrid();  // as Run Simulation does with the editor still open
        QCOMPARE(program.Dialogs.Warnings, QStringList{W5});
        // The editor has to be rewritten along with the cell, or Return would put the old 12.5
        // back.
        QCOMPARE(editor->text(), QStringLiteral("12"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(Form1->StringGrid1->Cell(2, 1), QStringLiteral("12"));
        QCOMPARE(Form1->Schedule[1].Cars, 12);

        // Typing and then clicking another cell checks what was typed.
        QTest::keyClick(Form1->StringGrid1, Qt::Key_4);
        // Return closed the first editor, so the pointer has to be fetched again before it is
        // used. The cell is still (2, 1), and the keys make 4000.
        editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("000"));
        ClickCell(9, 2);
        QCOMPARE(program.Dialogs.Warnings, (QStringList{W5, W32}));
        // A number out of range becomes 0 and not the 12 the hour held, unlike letters, which keep
        // the hour's value.
        QCOMPARE(Form1->StringGrid1->Cell(2, 1), QStringLiteral("0"));
    }
};

QTEST_MAIN(Unit1ChecksTest)
#include "unit1_checks_test.moc"
