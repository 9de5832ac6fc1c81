// SPDX-License-Identifier: MIT
// Dark and light themes: where the program sets a background, the text on it stays readable
// (chosen by contrast), unless the user chose a font colour, which wins; the appearance's font,
// size and colour reach every text of every window, the charts' included, and both charts
// follow a dark theme.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QStyleFactory>
#include <QTableView>
#include <QTest>
#include <QValueAxis>

#include "day_chart.h"
#include "experiment_window.h"
#include "program_fixture.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"

namespace {

// Without a colour group setColor covers active, inactive and disabled alike, so a control looks
// the same whether or not its window is active. White on (53, 53, 53) has a contrast of about 12
// to 1, well above the 4.5 asked for below.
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

// The first line is the grid's colour and the fifth the font's; the other lines are the same for
// each case. Colours are decimal numbers with red in the lowest byte, so "255" is red and
// "16777215" white.
QByteArray Settings(const QByteArray& gridColour, const QByteArray& fontColour) {
    return CrLfLines({gridColour, "255", "65280", "16711680", fontColour, "DejaVu Sans", "10"});
}

QColor Colour(QWidget* w, QPalette::ColorRole role) { return w->palette().color(role); }

// The colour a control draws its text in: its own text role where it shows text on a base of
// its own (boxes, lists, tables), else the role its background gives it (labels, buttons).
QColor TextColour(const QWidget* w) {
    // A header view is an item view too and so counts as a base. A combo box is not in the list
    // and goes by its foregroundRole, which Qt derives from the background role: ButtonText on
    // Button, WindowText on Window.
    const bool base = qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
                      qobject_cast<const QAbstractItemView*>(w);
    return w->palette().color(base ? QPalette::Text : w->foregroundRole());
}

// Every control of `window` that shows text: in `font` and `colour`.
void VerifyAppearance(const QWidget& window, const QString& family, int points, const QColor& colour) {
    // findChildren gives the descendants without the window itself, so that is put in by hand and
    // goes through the same filter.
    QList<const QWidget*> shown = {&window};
    for (const QWidget* w : window.findChildren<QWidget*>()) shown << w;
    // Counted so that a window in which hardly any text control was found or visible fails at the
    // end, where the loop alone would pass without having compared anything.
    int texts = 0;
    for (const QWidget* w : shown) {
        const bool text = qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
                          qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
                          qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
                          qobject_cast<const QHeaderView*>(w) || qobject_cast<const QMenuBar*>(w) ||
                          qobject_cast<const QMenu*>(w);
        // isVisibleTo asks whether the control would show if `window` did, so the check also works
        // on a window that is hidden at the moment. Closed menus drop out here.
        if (!text || !w->isVisibleTo(&window)) continue;
        ++texts;
        // Put in each message, as a failure inside the loop would otherwise not tell which control
        // it was.
        const QString what = w->objectName() + " " + w->metaObject()->className();
        QVERIFY2(w->font().family() == family, qPrintable(what + " " + w->font().family()));
        QVERIFY2(w->font().pointSize() == points, qPrintable(what));
        QVERIFY2(TextColour(w) == colour, qPrintable(what + " " + TextColour(w).name()));
    }
    QVERIFY(texts > 3);
}

// A chart's every text in the font and colour.
void VerifyChartAppearance(QChart& chart, int points, const QColor& colour) {
    for (QAbstractAxis* axis : chart.axes()) {
        if (!axis->isVisible()) continue;
        QCOMPARE(axis->labelsFont().pointSize(), points);
        QCOMPARE(axis->titleFont().pointSize(), points);
        QCOMPARE(axis->labelsBrush().color(), colour);
        QCOMPARE(axis->titleBrush().color(), colour);
    }
    QCOMPARE(chart.titleBrush().color(), colour);
}

}  // namespace

// The palette belongs to the application and outlasts a program run. The tests that change it do
// so before the fixture starts the program, keep the fixture in an inner block, and put the old
// palette back once its windows are gone. Functions ending in _data supply the rows for the test
// of the same name.
class ThemeTest : public QObject {
    Q_OBJECT

private slots:
    // Fusion paints from the palette on every platform, while a native style may take colours from
    // the system and pass over the roles these tests set.
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    void textReadsOnTheBackgroundsSet_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QByteArray>("gridColour");
        QTest::addColumn<QByteArray>("fontColour");
        QTest::addColumn<QColor>("gridText");  // invalid: by contrast
        // An invalid QColor() sends the row to the contrast branch: with either font colour,
        // 2147483640 or -2147483640, the program is expected to pick the text colour itself.
        QTest::newRow("dark theme, white grid") << true << QByteArray("16777215") << QByteArray("2147483640") << QColor();
        QTest::newRow("dark theme, system text colour")
            << true << QByteArray("16777215") << QByteArray("-2147483640") << QColor();
        QTest::newRow("light theme, black grid") << false << QByteArray("0") << QByteArray("2147483640") << QColor();
        QTest::newRow("light theme, white grid") << false << QByteArray("16777215") << QByteArray("2147483640")
                                                 << QColor();
        // Red on white has a contrast of about 4 to 1, below the 4.5 asked for elsewhere, and
        // black on black has 1 to 1. Both rows so prove that the user's colour is kept even where
        // the contrast rule would turn it down.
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
        if (dark) QApplication::setPalette(DarkPalette());
        {
            TProgramFixture program(Settings(gridColour, fontColour));
            TStringGrid* grid = Form1->StringGrid1;
            const QColor background = Colour(grid, QPalette::Base);
            QCOMPARE(background, ColorFromTColor(gridColour.toInt()));
            const QColor text = Colour(grid, QPalette::Text);
            if (gridText.isValid()) {
                QCOMPARE(text, gridText);
            } else {
                QVERIFY2(ContrastRatio(text, background) >= 4.5, qPrintable(text.name()));
            }
            // The cells really are drawn in it.
            const QRect cell = grid->visualItemRect(grid->item(2, 5));
            // The grabbed image starts at the cell's own corner, so the point is counted from
            // there: the third pixel from the right, half way down. It has to lie clear of the
            // cell's text, as it is compared with the background. The palette alone would not show
            // that the cell is painted with it.
            QCOMPARE(grid->viewport()->grab(cell).toImage().pixelColor(cell.width() - 3, cell.height() / 2),
                     background);

            // Labels on the window and text in the boxes and lists read on the theme's backgrounds.
            Form1->RunSimulation1->trigger();
            for (QWidget* w : std::initializer_list<QWidget*>{Form1->Label1, Form3->Label8, Form3->Label15}) {
                if (gridText.isValid()) {
                    QCOMPARE(Colour(w, QPalette::WindowText), gridText);
                } else {
                    QVERIFY(ContrastRatio(Colour(w, QPalette::WindowText), Colour(Form3, QPalette::Button)) >= 4.5);
                }
            }
            // A colour the user chose is kept however badly it reads, so contrast is asked for
            // only in the rows where the program chooses.
            if (!gridText.isValid()) {
                for (QWidget* w : std::initializer_list<QWidget*>{Form1->Edit1, Form3->StringGrid1})
                    QVERIFY(ContrastRatio(Colour(w, QPalette::Text), Colour(w, QPalette::Base)) >= 4.5);
            }
        }
        QApplication::setPalette(before);
    }

    // The font colour and font chosen reach every text of every window the program opens.
    void appearanceReachesEveryText() {
        const QColor red(Qt::red);
        // The fifth line, 255, makes the font red, and the last two give family and size. Size 13
        // differs from the 12 of the default settings, so a control left at the default is
        // noticed.
        TProgramFixture program(CrLfLines({"16777215", "255", "65280", "16711680", "255", "DejaVu Sans", "13"}));
        const QString family = QStringLiteral("DejaVu Sans");
        VerifyAppearance(*Form1, family, 13, red);
        // Closed menus are hidden, so VerifyAppearance passes over them and they are looked at
        // here one by one.
        for (QMenu* menu : Form1->MainMenu1->findChildren<QMenu*>()) {
            QCOMPARE(menu->font().pointSize(), 13);
            QCOMPARE(menu->palette().color(QPalette::ButtonText), red);
        }
        // The heading cells carry a foreground of their own, which a look at the grid's palette
        // does not reach: row 0 with its 25 columns, then column 0 of the two value rows.
        for (int col = 0; col < 25; ++col) QCOMPARE(Form1->StringGrid1->item(0, col)->foreground().color(), red);
        for (int row = 1; row < 3; ++row) QCOMPARE(Form1->StringGrid1->item(row, 0)->foreground().color(), red);

        Form1->Colours1->trigger();
        VerifyAppearance(*Form2, family, 13, red);
        Form2->Button5->click();

        Form1->RunSimulation1->trigger();
        VerifyAppearance(*Form3, family, 13, red);
        // These lists colour their rows through the model, so the colour is asked of the model's
        // first row and not of a widget.
        for (TRunListModel* list : {Form3->VehicleList, Form3->PeopleList})
            QCOMPARE(list->index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(), red);

        Form3->Button6->click();
        VerifyAppearance(*Form3->DayChart, family, 13, red);
        // A chart's titles and labels are graphics items and not widgets, so the window check
        // before this can't see them.
        VerifyChartAppearance(*Form3->DayChart->ChartView->chart(), 13, red);
        for (QLabel* name : Form3->DayChart->Key->Names()) QCOMPARE(name->palette().color(name->foregroundRole()), red);

        Form3->Button9->click();
        TExperimentForm& experiment = *Form3->Experiment;
        VerifyAppearance(experiment, family, 13, red);
        VerifyChartAppearance(*experiment.ChartView->chart(), 13, red);
        for (QLabel* name : experiment.Key->Names()) QCOMPARE(name->palette().color(name->foregroundRole()), red);
        experiment.hide();
    }

    // With a dark theme both charts are dark, their texts readable on them; with a light one, light.
    void chartsFollowTheTheme_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void chartsFollowTheTheme() {
        QFETCH(bool, dark);
        const QPalette before = QApplication::palette();
        if (dark) QApplication::setPalette(DarkPalette());
        {
            // Started without a settings file, so no font colour of the user's stands in the way
            // of the theme's.
            TProgramFixture program;
            Form1->RunSimulation1->trigger();
            Form3->Button6->click();
            Form3->Button9->click();
            for (QChartView* view : {Form3->DayChart->ChartView, Form3->Experiment->ChartView}) {
                QChart& chart = *view->chart();
                QCOMPARE(chart.theme(), dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
                const QColor background = ChartBackground(chart);
                // Lightness runs from 0 to 255. Comparing the truth of "below 128" with `dark`
                // tests both rows in one line: a dark theme needs a value under 128, a light one
                // 128 or more.
                QCOMPARE(background.lightness() < 128, dark);
                for (QAbstractAxis* axis : chart.axes())
                    if (axis->isVisible()) QVERIFY(ContrastRatio(axis->labelsBrush().color(), background) >= 4.5);
            }
            // The key under each plot stands on the plot's own background.
            for (TChartKey* key : {Form3->DayChart->Key, Form3->Experiment->Key}) {
                // The first check is on the palette, the second on a painted pixel near the lower
                // right corner, since a palette can be set without being drawn.
                QCOMPARE(key->palette().color(QPalette::Window).lightness() < 128, dark);
                if (key->height() > 0)  // the experiment's has no line before a sweep
                    QCOMPARE(key->grab().toImage().pixelColor(key->width() - 2, key->height() - 2),
                             key->palette().color(QPalette::Window));
            }
            // The experiment's lines keep their colours under either theme.
            QCOMPARE(Form3->Experiment->MeanSeries->pen().color(), QColor(31, 119, 180));
            Form3->Experiment->hide();
        }
        QApplication::setPalette(before);
    }
};

QTEST_MAIN(ThemeTest)
#include "theme_test.moc"
