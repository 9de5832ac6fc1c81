// SPDX-License-Identifier: MIT
// What assistive technology is told: each edit box named by its label exactly as shown, the
// grid and the lists by what they hold, each window a window with its caption. The same is
// checked over AT-SPI against the real program by accessibility/atspi_test.sh.

#include <QAccessible>
#include <QTest>

#include "program_fixture.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"

namespace {

QString Name(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QStringLiteral("(none)");
}

QAccessible::Role Role(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->role(); }

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void namesAsShown() {
        TProgramFixture program;
        const std::array<TLabel*, 6> labels = {Form1->Label1, Form1->Label2, Form1->Label3,
                                               Form1->Label4, Form1->Label5, Form1->Label6};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(Name(Form1->EditBox(i + 1)), labels[size_t(i)]->Caption());
            QCOMPARE(labels[size_t(i)]->buddy(), Form1->EditBox(i + 1));
        }
        QCOMPARE(Name(Form1->EditBox(2)), QStringLiteral("%age of Buses (0-100%):"));
        QCOMPARE(Name(Form1->EditBox(6)), QStringLiteral("Vary Move Forward By (2-20) :"));
        QCOMPARE(Name(Form1->StringGrid1), QStringLiteral("Demand per hour"));
        QCOMPARE(Name(Form3->StringGrid1), QStringLiteral("Vehicles on the road"));
        QCOMPARE(Name(Form3->StringGrid2), QStringLiteral("People waiting"));
        QCOMPARE(Name(Form3->ScrollBar1), QStringLiteral("Timer Interval :"));
        for (TForm* form : std::initializer_list<TForm*>{Form1, Form2, Form3}) {
            QCOMPARE(Role(form), QAccessible::Window);
            QCOMPARE(Name(form), ShownTitle(*form));
        }
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
