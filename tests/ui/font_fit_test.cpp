// SPDX-License-Identifier: MIT
// Every window at fonts from 8 to 20 points: each text measured in its control's font against
// the room the control gives it, no two controls over each other, every control inside its
// window, and the charts' texts whole (the chart writes "..." where it cuts one short).

#include <QAbstractButton>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionSpinBox>
#include <QTableView>
#include <QTest>

#include <memory>

#include "day_chart.h"
#include "experiment_window.h"
#include "program_fixture.h"
#include "run/day_run.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"

namespace {

// Builds the text of a settings file with one value to a line. The last two lines are the font's
// family and its size in points; the five before them are the same for every row.
QByteArray SettingsWithFont(const QByteArray& family, int points) {
    return CrLfLines({"16777215", "255", "65280", "16711680", "2147483640", family, QByteArray::number(points)});
}

// Names a control in a failure message: its object name or, where it has none, its class.
QString Describe(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// A label's text whole: every line of it across, all of them down.
bool LabelHoldsItsText(const QLabel& label) {
    if (label.wordWrap()) return label.heightForWidth(label.width()) <= label.height();
    const QFontMetrics metrics(label.font());
    const QStringList lines = label.text().split(QLatin1Char('\n'));
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    const QRect room = label.contentsRect();
    // The last line needs no gap below it, so one leading is taken off: three lines with a spacing
    // of 15 and a leading of 1 need 44 pixels, not 45.
    return widest <= room.width() &&
           static_cast<int>(lines.size()) * metrics.lineSpacing() - metrics.leading() <= room.height();
}

// A button's caption inside the part of it the style draws text in.
bool ButtonHoldsItsCaption(const QPushButton& button, const QString& caption) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = caption;
    // The style is asked for the area because its frame and padding depend on the style in use.
    const QRect room = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    const QFontMetrics metrics(button.font());
    return metrics.horizontalAdvance(caption) <= room.width() && metrics.height() <= room.height();
}

// An edit box's text (or `text` in its place) inside its frame, at its full height.
bool BoxHoldsText(const QLineEdit& box, const QString& text) {
    QStyleOptionFrame option;
    option.initFrom(&box);
    // initFrom does not set the width of the frame, and without it the style would work out the
    // wrong inner area.
    option.lineWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box);
    const QRect room = box.style()->subElementRect(QStyle::SE_LineEditContents, &option, &box);
    const QFontMetrics metrics(box.font());
    // The box keeps 2 pixels either side of its text.
    return metrics.horizontalAdvance(text) + 4 <= room.width() && metrics.height() <= room.height();
}

// Goes through every item and not just the chosen one, since the user may choose any of them. The
// area is the edit field alone, without the arrow.
bool ComboHoldsItems(const QComboBox& combo) {
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    const QRect room =
        combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
    const QFontMetrics metrics(combo.font());
    for (int i = 0; i < combo.count(); ++i)
        if (metrics.horizontalAdvance(combo.itemText(i)) > room.width()) return false;
    return metrics.height() <= room.height();
}

// Tries the largest number the box accepts in place of the one it shows now. The area leaves out
// the up and down buttons.
bool SpinBoxHoldsItsLargest(const QSpinBox& box) {
    QStyleOptionSpinBox option;
    option.initFrom(&box);
    const QRect room = box.style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, &box);
    const QFontMetrics metrics(box.font());
    return metrics.horizontalAdvance(QString::number(box.maximum())) <= room.width() &&
           metrics.height() <= room.height();
}

// A table's headings and cells: each text inside its column with the cell's margins.
QStringList CutCells(const QTableView& table) {
    QStringList cut;
    const QFontMetrics metrics(table.font());
    // A cell keeps the focus frame's margin and one pixel more on both sides: a margin of 2 gives
    // 2 * (2 + 1) = 6.
    const int margin = 2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1);
    const QAbstractItemModel& model = *table.model();
    for (int col = 0; col < model.columnCount(); ++col) {
        if (table.isColumnHidden(col)) continue;
        // The grid line takes one pixel of the column. With a width of 60 and margins of 6, a text
        // has 53 pixels.
        const int room = table.columnWidth(col) - margin - (table.showGrid() ? 1 : 0);
        if (!table.horizontalHeader()->isHidden()) {
            const QString heading = model.headerData(col, Qt::Horizontal).toString();
            // The size hint already includes the heading's own margins, so it is compared with the
            // full column width.
            if (table.horizontalHeader()->sectionSizeHint(col) > table.columnWidth(col)) cut << heading;
        }
        for (int row = 0; row < model.rowCount(); ++row) {
            const QString text = model.index(row, col).data().toString();
            if (metrics.horizontalAdvance(text) > room) cut << QStringLiteral("%1 (row %2)").arg(text).arg(row);
        }
        // One pixel of the row goes to the grid line.
        if (metrics.height() > table.verticalHeader()->defaultSectionSize() - 1) cut << QStringLiteral("row height");
    }
    return cut;
}

// The texts of a chart that it cut short, and every text it shows.
QStringList ChartTexts(const QChartView& view, bool cutOnly) {
    QStringList texts;
    for (QGraphicsItem* item : view.scene()->items()) {
        QString text;
        // A chart's text can be either of two unrelated item classes. For any other item both
        // casts give null, the text stays empty and the item is passed over.
        if (const auto* rich = dynamic_cast<QGraphicsTextItem*>(item)) text = rich->toPlainText();
        if (const auto* simple = dynamic_cast<QGraphicsSimpleTextItem*>(item)) text = simple->text();
        if (!item->isVisible() || text.isEmpty()) continue;
        // A text can be cut with three full stops or with the single ellipsis character, so both
        // are looked for.
        if (!cutOnly || text.contains(QStringLiteral("...")) || text.contains(QChar(0x2026))) texts << text;
    }
    return texts;
}

// The window's direct controls: none over another (but for the design's buttons, each one pixel
// over the one before), each inside the area given.
void VerifyApartAndInside(const QWidget& area, const QList<QWidget*>& allowedOverlap = {}) {
    const QList<QWidget*> controls = area.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QWidget* a = controls[i];
        // Asks whether the control would show if the area did, so this also works while the window
        // itself is not on screen.
        if (!a->isVisibleTo(&area)) continue;
        QVERIFY2(area.rect().contains(a->geometry()), qPrintable(Describe(a) + " outside its window"));
        // Starting at i + 1 compares each pair once and never a control with itself.
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            const QWidget* b = controls[j];
            // A control on the list is excused from the overlap check only; the check above still
            // wants it inside the area.
            if (!b->isVisibleTo(&area) || allowedOverlap.contains(a) || allowedOverlap.contains(b)) continue;
            const QRect both = a->geometry() & b->geometry();
            // A shared strip one pixel wide or high passes: an overlap of 1 by 25 is accepted and
            // one of 2 by 25 is not.
            QVERIFY2(both.isEmpty() || std::min(both.width(), both.height()) <= 1,
                     qPrintable(Describe(a) + " over " + Describe(b)));
        }
    }
}

// Finds labels and buttons at any depth, so those inside panels are measured as well.
void VerifyLabelsAndButtons(const QWidget& window) {
    for (const QLabel* l : window.findChildren<QLabel*>())
        if (l->isVisibleTo(&window)) QVERIFY2(LabelHoldsItsText(*l), qPrintable(Describe(l) + ": " + l->text()));
    for (const QPushButton* b : window.findChildren<QPushButton*>())
        if (b->isVisibleTo(&window)) QVERIFY2(ButtonHoldsItsCaption(*b, b->text()), qPrintable(b->text()));
}

}  // namespace

class FontFitTest : public QObject {
    Q_OBJECT

private slots:
    void everyWindowHoldsItsTexts_data() {
        QTest::addColumn<QByteArray>("family");
        QTest::addColumn<int>("points");
        for (const int points : {8, 12, 14, 20})
            QTest::newRow(qPrintable(QStringLiteral("DejaVu Sans %1").arg(points)))
                << QByteArray("DejaVu Sans") << points;
        QTest::newRow("Times New Roman 14") << QByteArray("Times New Roman") << 14;
        QTest::newRow("Times New Roman 20") << QByteArray("Times New Roman") << 20;
    }
    // Each row starts a program of its own, because the font comes from the settings it starts
    // with. The windows are then opened in turn, and each is filled with wide values before it is
    // measured.
    void everyWindowHoldsItsTexts() {
        QFETCH(QByteArray, family);
        QFETCH(int, points);
        // The program lives as long as this function, so its windows go at the end of the row even
        // when a check returns early.
        TProgramFixture program(SettingsWithFont(family, points));
        QCOMPARE(Form1->font().pointSize(), points);

        // The main window: labels clear of the boxes, boxes that show their widest value, the menu
        // bar on one line, the grid's rows whole, all inside the window.
        VerifyApartAndInside(*Form1->Client());
        VerifyLabelsAndButtons(*Form1);
        // 5000 is the top of the road length's range, and all six boxes are measured with it.
        for (int n = 1; n <= 6; ++n)
            QVERIFY2(BoxHoldsText(*Form1->EditBox(n), QStringLiteral("5000")), qPrintable(QString::number(n)));
        QCOMPARE(Form1->MainMenu1->height(), Form1->MainMenu1->sizeHint().height());
        for (QAction* a : Form1->MainMenu1->actions())
            if (a->isVisible()) QVERIFY(Form1->MainMenu1->rect().contains(Form1->MainMenu1->actionGeometry(a)));
        int rows = 2 * Form1->StringGrid1->frameWidth();
        // The viewport lies inside the frame, so in the end it is compared with the heights of the
        // three rows alone.
        for (int row = 0; row < 3; ++row) rows += Form1->StringGrid1->RowHeight(row);
        QVERIFY(Form1->StringGrid1->viewport()->height() >= rows - 2 * Form1->StringGrid1->frameWidth());
        if (points > 8) QVERIFY(Form1->OuterWidth() >= 627 && Form1->OuterHeight() >= 289);
        // A column is as wide as "9999": the largest demand shows whole, not as "1...".
        TStringGrid& grid = *Form1->StringGrid1;
        // SetCell takes the column first and item() the row first, so both lines mean column 2 of
        // row 1.
        grid.SetCell(2, 1, QStringLiteral("1000"));
        const QRect cell = grid.visualItemRect(grid.item(1, 2));
        const QImage shot = grid.viewport()->grab(cell).toImage();
        // Tells whether a dark pixel lies in the columns from `from` up to, but not including,
        // `to`. Reading the picture tests what was really drawn, which a measured width would not.
        const auto inked = [&shot](int from, int to) {
            for (int x = from; x < to; ++x)
                for (int y = 0; y < shot.height(); ++y)
                    if (shot.pixelColor(x, y).lightness() < 100) return true;
            return false;
        };
        QVERIFY(inked(0, shot.width() / 4));
        // The last column of pixels is left out so that a line at the cell's edge cannot pass for
        // part of a digit.
        QVERIFY(inked(shot.width() * 3 / 4, shot.width() - 1));  // the last "0"

        // The colours dialog.
        Form1->Colours1->trigger();
        QCOMPARE(Form2->font().pointSize(), points);
        VerifyLabelsAndButtons(*Form2);
        VerifyApartAndInside(*Form2->Client(), {Form2->Shape1, Form2->Shape2, Form2->Shape3, Form2->Shape4,
                                                Form2->Button5, Form2->Button6});
        // The shapes are excused from the overlap check above, so their distance from Button5 is
        // checked here by itself.
        for (TShape* s : {Form2->Shape1, Form2->Shape2, Form2->Shape3, Form2->Shape4}) {
            QVERIFY(Form2->Client()->rect().contains(s->geometry()));
            QVERIFY(!s->geometry().intersects(Form2->Button5->geometry()));
        }
        Form2->Button5->click();

        // The simulation window with the widest values its labels show.
        Form1->RunSimulation1->trigger();
        QCOMPARE(Form3->font().pointSize(), points);
        // The captions are set before the checks below, so the layout is tested with six digits
        // whatever the simulation shows at the moment.
        for (TLabel* l : {Form3->Label8, Form3->Label14, Form3->Label21, Form3->Label28})
            l->SetCaption(QStringLiteral("000000"));
        Form3->Label30->SetCaption(QStringLiteral("2000 ms"));
        VerifyApartAndInside(*Form3->Client());
        VerifyLabelsAndButtons(*Form3);
        // The button shows one of these at a time, so both are tried.
        for (const char* caption : {"Play", "Pause"}) QVERIFY(ButtonHoldsItsCaption(*Form3->Button4, caption));
        QVERIFY2(CutCells(*Form3->StringGrid1).isEmpty(), qPrintable(CutCells(*Form3->StringGrid1).join(", ")));
        QVERIFY2(CutCells(*Form3->StringGrid2).isEmpty(), qPrintable(CutCells(*Form3->StringGrid2).join(", ")));
        // The legend in the window's font itself, every name shown, inside the window.
        Form3->DrawRoad();
        const TRoadLegend& legend = Form3->RoadKey();
        QVERIFY(legend.Shown());
        QCOMPARE(QFontMetrics(legend.Font).height(), QFontMetrics(Form3->font()).height());
        QCOMPARE(legend.Keys.size(), size_t{3});
        QVERIFY(Form3->Client()->rect().contains(legend.CrossingTextBox));
        // Right and Bottom lie one past the last pixel, while a QRect made from two points
        // includes both. Hence the - 1: from 10 to 20 covers pixels 10 to 19.
        QVERIFY(Form3->Client()->rect().contains(
            QRect(QPoint(Form3->RoadDrawing().front().Left, Form3->RoadDrawing().front().Top),
                  QPoint(Form3->RoadDrawing().front().Right - 1, Form3->RoadDrawing().front().Bottom - 1))));

        // The day chart: every text whole, the key's names included.
        Form3->Button6->click();
        TDayChartForm& chart = *Form3->DayChart;
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        // The chart may settle its layout only after some events, so the check is repeated until
        // it passes or its time runs out.
        QTRY_VERIFY2(ChartTexts(*chart.ChartView, true).isEmpty(),
                     qPrintable(ChartTexts(*chart.ChartView, true).join(QStringLiteral(" | ")).replace('\n', ' ')));
        // A chart with no texts at all would pass the check above, so one known name has to be
        // there.
        QVERIFY(ChartTexts(*chart.ChartView, false).join(QLatin1Char(' ')).contains(QStringLiteral("People waiting")));
        VerifyLabelsAndButtons(chart);
        QCOMPARE(chart.Key->Names().size(), 4);
        for (const QLabel* name : chart.Key->Names()) QVERIFY(chart.Key->rect().contains(name->geometry()));
        // Texts can be whole because the plot gave up its room to them; these lower limits keep
        // the plot usable at the largest font.
        QVERIFY(chart.ChartView->chart()->plotArea().width() >= 150);
        QVERIFY(chart.ChartView->chart()->plotArea().height() >= 100);

        // The experiment window after a small sweep: fields, lists, buttons, plot and table.
        Form3->Button9->click();
        TExperimentForm& experiment = *Form3->Experiment;
        QVERIFY(QTest::qWaitForWindowExposed(&experiment));
        QCOMPARE(experiment.font().pointSize(), points);
        // Replaces the simulated day to make the sweep quick and its figures wide. The seed varies
        // them: seed 9 gives 1234.5 + 2 = 1236.5. It runs on worker threads and writes to nothing
        // but the day it is given.
        experiment.Day = [](const TSimParams&, const TDaySchedule&, uint32_t seed, TSimState&, TDayValues& day) {
            // Figures of every width the table shows.
            day.Daily.fill(1234.5 + seed % 7);
        };
        // No range is entered, so the sweep is the one the window offers for this name.
        experiment.VaryBox->setCurrentText(QStringLiteral("RoadLength"));
        experiment.DaysBox->setValue(3);
        experiment.RunButton->click();
        QVERIFY2(program.Dialogs.Cautions.isEmpty(), qPrintable(program.Dialogs.Cautions.value(0).second));
        // The table and the plot are measured below, so the sweep has to end first. The wait also
        // lets the window handle its events.
        QTRY_VERIFY(!experiment.Running());
        VerifyLabelsAndButtons(experiment);
        for (const QLineEdit* box : {experiment.FromEdit, experiment.ToEdit, experiment.StepEdit})
            QVERIFY2(BoxHoldsText(*box, QStringLiteral("0000.00")), qPrintable(box->objectName()));
        // 4294967295 is the largest seed the window takes and, with ten digits, its longest.
        QVERIFY(BoxHoldsText(*experiment.SeedEdit, QStringLiteral("4294967295")));
        for (const QComboBox* combo : {experiment.VaryBox, experiment.FigureBox})
            QVERIFY2(ComboHoldsItems(*combo), qPrintable(combo->objectName()));
        for (const QSpinBox* box : {experiment.DaysBox, experiment.ThreadsBox})
            QVERIFY2(SpinBoxHoldsItsLargest(*box), qPrintable(box->objectName()));
        // Cells are measured from the model's text, so this says something about the figures only
        // because the sweep has filled the table.
        QVERIFY2(CutCells(*experiment.Table).isEmpty(), qPrintable(CutCells(*experiment.Table).join(", ")));
        QTRY_VERIFY2(ChartTexts(*experiment.ChartView, true).isEmpty(),
                     qPrintable(ChartTexts(*experiment.ChartView, true).join(", ")));
        for (const QLabel* name : experiment.Key->Names()) QVERIFY(experiment.Key->rect().contains(name->geometry()));
        experiment.hide();
        Form3->Button1Click();
    }
};

// The class is declared in this .cpp file, so its moc code is included after it.
QTEST_MAIN(FontFitTest)
#include "font_fit_test.moc"
