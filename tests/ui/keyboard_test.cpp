// SPDX-License-Identifier: MIT
// The windows by keyboard: Tab and Shift+Tab through every control in tab order, the grid
// taking the focus once, the interval scroll bar moved with the arrow keys, the menu
// commands' shortcuts and letters, Play/Pause by F5 wherever the focus stands, and Escape
// and Delete in the demand grid.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <memory>

#include "program_fixture.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"

namespace {

QString FocusName() {
    const QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
}

// The controls that hold the focus after each of `presses` presses of Tab (or Shift+Tab).
QStringList Walk(int presses, bool backwards) {
    QStringList seen;
    for (int i = 0; i < presses; ++i) {
        QWidget* from = QApplication::focusWidget();
        if (!from) break;
        if (backwards)
            QTest::keyClick(from, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(from, Qt::Key_Tab);
        seen << FocusName();
    }
    return seen;
}

QStringList Reversed(QStringList names) {
    std::reverse(names.begin(), names.end());
    return names;
}

// The tab order of each window, from its control of tab order 0, one round.
const QStringList MainOrder = {"StringGrid1", "Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6"};
const QStringList ColoursOrder = {"Button2", "Button3", "Button4", "Button5", "Button6", "Button1"};
const QStringList SimulationOrder = {"Button1", "StringGrid1", "StringGrid2", "Button3", "ScrollBar1",
                                     "Button4", "Button5", "Button6", "Button7", "Button8", "Button9"};

// One round forwards and one backwards from the first control ends where it began.
void VerifyTabOrder(const QStringList& order) {
    QCOMPARE(FocusName(), order.front());
    QCOMPARE(Walk(int(order.size()), false), order.mid(1) + order.mid(0, 1));
    QCOMPARE(Walk(int(order.size()), true), Reversed(order.mid(1)) + order.mid(0, 1));
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void mainWindowTabOrder() {
        TProgramFixture program;
        QCOMPARE(FocusName(), QStringLiteral("StringGrid1"));
        VerifyTabOrder(MainOrder);
        // From an open cell editor too: what was typed stays, and the focus goes on.
        QTest::keyClick(Form1->StringGrid1, Qt::Key_7);
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(FocusName(), QStringLiteral("Edit1"));
        QCOMPARE(Form1->StringGrid1->Cell(1, 1), QStringLiteral("7"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(FocusName(), QStringLiteral("StringGrid1"));
        QTest::keyClick(Form1->StringGrid1, Qt::Key_8);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(FocusName(), QStringLiteral("Edit6"));
        QVERIFY(program.Dialogs.Warnings.isEmpty());
    }

    void coloursDialogTabOrder() {
        TProgramFixture program;
        Form1->Colours1->trigger();
        QVERIFY(QTest::qWaitForWindowActive(Form2));
        VerifyTabOrder(ColoursOrder);
    }

    void simulationWindowTabOrderAndTheScrollBar() {
        TProgramFixture program;
        Form1->RunSimulation1->trigger();
        QVERIFY(QTest::qWaitForWindowActive(Form3));
        VerifyTabOrder(SimulationOrder);

        Walk(int(SimulationOrder.indexOf("ScrollBar1")), false);
        QCOMPARE(FocusName(), QStringLiteral("ScrollBar1"));
        QTest::keyClick(Form3->ScrollBar1, Qt::Key_Right);
        QCOMPARE(Form3->ScrollBar1->Position(), 401);
        QCOMPARE(Form3->Label30->Caption(), QStringLiteral("401 ms"));
        QTest::keyClick(Form3->ScrollBar1, Qt::Key_Left);
        QTest::keyClick(Form3->ScrollBar1, Qt::Key_Left);
        QCOMPARE(Form3->Timer1->Interval(), 399);
    }

    // The desktop's standard keys for Save, Save As, Load, Print and Exit (the usual ones
    // where it names none), each running its command from wherever the focus stands.
    void menuShortcuts() {
        TProgramFixture program;
        const auto standard = [](QKeySequence::StandardKey key, QKeySequence otherwise) {
            const QList<QKeySequence> keys = QKeySequence::keyBindings(key);
            return keys.isEmpty() ? QList<QKeySequence>{otherwise} : keys;
        };
        QCOMPARE(Form1->Save1->shortcuts(), standard(QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S)));
        QCOMPARE(Form1->SaveAs1->shortcuts(),
                 standard(QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)));
        QCOMPARE(Form1->Load1->shortcuts(), standard(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)));
        QCOMPARE(Form1->Print1->shortcuts(), standard(QKeySequence::Print, QKeySequence(Qt::CTRL | Qt::Key_P)));
        QCOMPARE(Form1->Exit1->shortcuts(), standard(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));

        const auto press = [](QAction* action) {
            const QKeySequence key = action->shortcuts().value(0);
            QVERIFY(!key.isEmpty());
            QTest::keySequence(QApplication::focusWidget(), key);
        };
        press(Form1->Save1);  // no name yet: asks for one
        QCOMPARE(program.Dialogs.SaveStates.size(), 1);
        Form1->Edit3->setFocus();
        press(Form1->SaveAs1);
        QCOMPARE(program.Dialogs.SaveStates.size(), 2);
        press(Form1->Load1);
        QCOMPARE(program.Dialogs.OpenStates.size(), 1);
        press(Form1->Print1);
        QCOMPARE(program.Printer.JobsEnded, 1);
        press(Form1->Exit1);
        QCOMPARE(program.EndRequests, 1);
        QVERIFY(program.Dialogs.Warnings.isEmpty());
    }

    // Every menu and item of the main window has its letter, none twice in one menu.
    void everyMenuItemHasItsOwnLetter() {
        TProgramFixture program;
        QList<QList<QAction*>> menus = {Form1->MainMenu1->actions()};
        for (int m = 0; m < menus.size(); ++m) {
            QSet<QKeySequence> letters;
            for (QAction* action : menus[m]) {
                if (action->isSeparator()) continue;
                // The recent files are numbered as they come.
                if (action->menu() && action->menu() != Form1->RecentFiles1) menus << action->menu()->actions();
                const QKeySequence letter = QKeySequence::mnemonic(action->text());
                QVERIFY2(!letter.isEmpty(), qPrintable(action->text()));
                QVERIFY2(!letters.contains(letter), qPrintable(action->text()));
                letters << letter;
            }
        }
        QCOMPARE(menus.size(), 5);  // the bar, Data, Edit, Layout, Help
    }

    // Alt with a letter opens its menu or runs its command, and types into no box or cell.
    void altWithALetterNeverTypes() {
        TProgramFixture program;
        const QString commands = QStringLiteral("manrx");  // the bar's own commands: tried below
        const auto tryLetters = [&commands](QWidget* target, const std::function<void()>& verify) {
            for (char letter = 'a'; letter <= 'z'; ++letter) {
                if (commands.contains(QLatin1Char(letter))) continue;
                QTest::keyClick(target, letter, Qt::AltModifier);
                // A menu's letter opens it; Escape closes it and gives the focus back.
                if (QWidget* open = QApplication::activePopupWidget()) QTest::keyClick(open, Qt::Key_Escape);
                QTest::keyClick(Form1->MainMenu1, Qt::Key_Escape);
                target->setFocus();
                verify();
            }
        };
        Form1->Edit1->setFocus();
        tryLetters(Form1->Edit1, [] { QCOMPARE(Form1->Edit1->Text(), QStringLiteral("1000")); });
        Form1->StringGrid1->setFocus();
        tryLetters(Form1->StringGrid1, [] {
            QCOMPARE(Form1->StringGrid1->Cell(1, 1), QStringLiteral("0"));
            QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        });
        QTest::keyClick(Form1->StringGrid1, Qt::Key_5);
        QPointer<QLineEdit> cellEditor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(cellEditor);
        for (char letter = 'a'; letter <= 'z'; ++letter) {
            if (commands.contains(QLatin1Char(letter)) || QStringLiteral("delh").contains(QLatin1Char(letter))) continue;
            QTest::keyClick(cellEditor, letter, Qt::AltModifier);
            QCOMPARE(cellEditor->text(), QStringLiteral("5"));
        }
        QCOMPARE(Form1->StringGrid1->Cell(1, 1), QStringLiteral("5"));
        QCOMPARE(program.EndRequests, 0);
        QVERIFY(program.Dialogs.Warnings.isEmpty());

        // Alt+D opens Data; C there is Clear. Alt+R runs Run Simulation from the bar.
        Form1->Edit1->setFocus();
        QTest::keyClick(Form1->Edit1, Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY(Form1->Data1->isVisible());
        QTest::keyClick(Form1->Data1, Qt::Key_C);
        QTRY_COMPARE(Form1->StringGrid1->Cell(1, 1), QStringLiteral("0"));
        QVERIFY(!Form1->Data1->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
        QTRY_VERIFY(Form3->isVisible());
        Form3->Button1Click();
        QTest::keyClick(Form1, Qt::Key_X, Qt::AltModifier);
        QTRY_COMPARE(program.EndRequests, 1);
    }

    // F5 is Play/Pause whatever has the focus, said in the tooltip and given to assistive
    // technology as the button's key binding; it stays when the caption changes.
    void playPauseKey() {
        TProgramFixture program;
        Form1->RunSimulation1->trigger();
        QVERIFY(QTest::qWaitForWindowActive(Form3));
        QVERIFY(Form3->Button4->toolTip().contains(QStringLiteral("F5")));
        const auto binding = [] {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(Form3->Button4);
            return face->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction());
        };
        QCOMPARE(binding(), QStringList{QStringLiteral("F5")});

        Form3->StringGrid2->setFocus();
        QTest::keyClick(Form3->StringGrid2, Qt::Key_F5);
        QTRY_COMPARE(Form3->Button4->Caption(), QStringLiteral("Pause"));
        QVERIFY(Form3->Timer1->Enabled());
        QCOMPARE(binding(), QStringList{QStringLiteral("F5")});
        Form3->ScrollBar1->setFocus();
        QTest::keyClick(Form3->ScrollBar1, Qt::Key_F5);
        QTRY_COMPARE(Form3->Button4->Caption(), QStringLiteral("Play"));
        QVERIFY(Form3->PauseRequested);
        QCOMPARE(Form3->ScrollBar1->Position(), 400);
        Form3->Button1Click();
    }

    // Escape puts back what the cell held when the edit began; Delete empties the selected
    // cells, never a heading.
    void escapeAndDeleteInTheGrid() {
        TProgramFixture program;
        TStringGrid* grid = Form1->StringGrid1;
        grid->SetCell(2, 1, QStringLiteral("40"));
        grid->setCurrentCell(1, 2);
        QTest::keyClick(grid, Qt::Key_7);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_5);
        QCOMPARE(grid->Cell(2, 1), QStringLiteral("75"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QCOMPARE(grid->Cell(2, 1), QStringLiteral("40"));
        QCOMPARE(QApplication::focusWidget(), grid);

        grid->setCurrentCell(1, 3);
        QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(grid, Qt::Key_Delete);
        for (int col = 3; col <= 4; ++col) {
            for (int row = 1; row <= 2; ++row) QCOMPARE(grid->Cell(col, row), QString());
        }
        QCOMPARE(grid->Cell(2, 1), QStringLiteral("40"));
        QCOMPARE(grid->Cell(5, 1), QStringLiteral("0"));
        QCOMPARE(grid->Cell(3, 0), QStringLiteral("3"));
        QVERIFY(program.Dialogs.Warnings.isEmpty());
    }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
