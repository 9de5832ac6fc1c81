// SPDX-License-Identifier: MIT
// The windows by keyboard: Tab and Shift+Tab through every control in tab order, the grid
// taking the focus once, and the interval scroll bar moved with the arrow keys.

#include <QApplication>
#include <QLineEdit>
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
                                     "Button4", "Button5", "Button6"};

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
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
