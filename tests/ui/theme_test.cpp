// SPDX-License-Identifier: MIT
// Dark and light themes: where the program sets a background, the text on it stays readable
// (chosen by contrast), unless the user chose a font colour, which wins.

#include <QApplication>
#include <QStyleFactory>
#include <QTest>

#include "program_fixture.h"
#include "unit1.h"
#include "unit3.h"

namespace {

// Setting a colour by role alone fills the active, inactive and disabled groups alike, so the
// colours read back do not depend on which widget has the focus.
QPalette DarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(42, 42, 42));
    dark.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    return dark;
}

// Only the first and fifth of the seven settings lines vary between rows; the others stay fixed.
QByteArray Settings(const QByteArray& gridColour, const QByteArray& fontColour) {
    return CrLfLines({gridColour, "255", "65280", "16711680", fontColour, "DejaVu Sans", "10"});
}

QColor Colour(QWidget* w, QPalette::ColorRole role) { return w->palette().color(role); }

}  // namespace

// Each row starts the program afresh under one palette and one settings file, then reads the
// colours back from the live widgets.
class ThemeTest : public QObject {
    Q_OBJECT

private slots:
    // Fusion paints from the application palette, whereas a native style may draw its own colours
    // and ignore DarkPalette.
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    void textReadsOnTheBackgroundsSet_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QByteArray>("gridColour");
        QTest::addColumn<QByteArray>("fontColour");
        QTest::addColumn<QColor>("gridText");  // invalid: by contrast
        QTest::newRow("dark theme, white grid") << true << QByteArray("16777215") << QByteArray("2147483640") << QColor();
        QTest::newRow("dark theme, system text colour")
            << true << QByteArray("16777215") << QByteArray("-2147483640") << QColor();
        QTest::newRow("light theme, black grid") << false << QByteArray("0") << QByteArray("2147483640") << QColor();
        QTest::newRow("light theme, white grid") << false << QByteArray("16777215") << QByteArray("2147483640")
                                                 << QColor();
        // Red on white has a contrast of only about 4.0, so this row would fail the 4.5 test; the
        // exact colour is compared instead.
        QTest::newRow("dark theme, the user's red wins")
            << true << QByteArray("16777215") << QByteArray("255") << QColor(Qt::red);
        QTest::newRow("chosen black on a black grid wins") << false << QByteArray("0") << QByteArray("0")
                                                           << QColor(Qt::black);
    }
    void textReadsOnTheBackgroundsSet() {
        QFETCH(bool, dark);
        QFETCH(QByteArray, gridColour);
        QFETCH(QByteArray, fontColour);
        QFETCH(QColor, gridText);
        const QPalette before = QApplication::palette();
        // Set before the forms exist, so they are created under the theme being tested.
        if (dark) QApplication::setPalette(DarkPalette());
        {
            // The inner block ends the program before the palette is put back, so no form lives
            // through that change.
            TProgramFixture program(Settings(gridColour, fontColour));
            TStringGrid* grid = Form1->StringGrid1;
            const QColor background = Colour(grid, QPalette::Base);
            QCOMPARE(background, ColorFromTColor(gridColour.toInt()));
            const QColor text = Colour(grid, QPalette::Text);
            if (gridText.isValid()) {
                QCOMPARE(text, gridText);
            } else {
                // 4.5 is the usual WCAG minimum for normal text. White on a black grid gives (1 +
                // 0.05) / (0 + 0.05) = 21.
                QVERIFY2(ContrastRatio(text, background) >= 4.5, qPrintable(text.name()));
            }
            // The cells really are drawn in it.
            const QRect cell = grid->visualItemRect(grid->item(2, 5));
            // A correct palette does not prove what is painted, so one pixel near the cell's right
            // edge is read from the rendered viewport.
            QCOMPARE(grid->viewport()->grab(cell).toImage().pixelColor(cell.width() - 3, cell.height() / 2),
                     background);

            // Labels on the window and text in the boxes and lists read on the theme's backgrounds.
            Form1->RunSimulation1->trigger();
            for (QWidget* w : std::initializer_list<QWidget*>{Form1->Label1, Form3->Label8, Form3->Label15}) {
                if (gridText.isValid()) {
                    QCOMPARE(Colour(w, QPalette::WindowText), gridText);
                } else {
                    // Form1's label is measured against Form3's Button colour too. In the dark
                    // theme white text on (53, 53, 53) gives about 12.
                    QVERIFY(ContrastRatio(Colour(w, QPalette::WindowText), Colour(Form3, QPalette::Button)) >= 4.5);
                }
            }
            // A font colour the user chose is not held to any contrast, so the boxes are checked
            // only without one.
            if (!gridText.isValid()) {
                for (QWidget* w : std::initializer_list<QWidget*>{Form1->Edit1, Form3->StringGrid1})
                    QVERIFY(ContrastRatio(Colour(w, QPalette::Text), Colour(w, QPalette::Base)) >= 4.5);
            }
        }
        QApplication::setPalette(before);
    }
};

QTEST_MAIN(ThemeTest)
#include "theme_test.moc"
