// SPDX-License-Identifier: MIT
// The colours dialog (Ok keeps, Cancel puts back, the colour dialog starting from the
// colour last accepted) and the font choice of the main window.

#include <QApplication>
#include <QImage>
#include <QTest>
#include <cmath>

#include "program_fixture.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"

namespace {

// Follows the four colour slots from the settings through the dialog and back. Opening Form2 hides
// Form1 and copies the colours to SavedColours; an accepted colour goes into Form1->Appearance and
// its swatch at once. Ok keeps the colours, Cancel or closing puts the copy back, and both ways
// return to Form1 and bring the grid up to date. The scripted answers are used in order and are
// queued before the clicks that need them. The font choice works on the same appearance, and the
// other windows take it when they open.
std::array<int32_t, 4> Defaults() { return {16777215, 255, 65280, 16711680}; }

// In slot order, 0 to 3, so that the list can be compared with Appearance.Colours index by index.
QList<QColor> Swatches() {
    return {Form2->Shape1->BrushColor(), Form2->Shape2->BrushColor(), Form2->Shape3->BrushColor(),
            Form2->Shape4->BrushColor()};
}

}  // namespace

class Unit2ColoursTest : public QObject {
    Q_OBJECT

private slots:
    void OpeningHidesTheMainWindowAndShowsTheSwatches() {
        // Four different colours, so that a swapped slot or byte order shows: 255 is red, 65280 is
        // 0x00FF00, green, and 16711680 is 0xFF0000, blue.
        TProgramFixture program(CrLfLines({"255", "65280", "16711680", "0", "0", "DejaVu Sans", "10"}));
        Form1->Colours1->trigger();
        QVERIFY(!Form1->isVisible());
        QVERIFY(Form2->isVisible());
        QCOMPARE(Form2->windowTitle(), QStringLiteral("Colours"));
        QVERIFY(!(Form2->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(Form2->font(), Form1->font());
        QCOMPARE(Swatches(), (QList<QColor>{Qt::red, Qt::green, Qt::blue, Qt::black}));
        // The copy that Cancel goes back to is taken at opening, before a button can change a
        // slot.
        QCOMPARE(SavedColours, (std::array<int32_t, 4>{255, 65280, 16711680, 0}));
        QCOMPARE(Form2->Client()->size(), QSize(179, 153));
        const QStringList captions = {"Stringgrids", "Cars", "Lorry", "Bus", "Ok", "Cancel"};
        const std::array<TButton*, 6> buttons = {Form2->Button1, Form2->Button2, Form2->Button3,
                                                 Form2->Button4, Form2->Button5, Form2->Button6};
        for (size_t i = 0; i < buttons.size(); ++i) QCOMPARE(buttons[i]->Caption(), captions[static_cast<int>(i)]);
    }

    void EachButtonSetsItsSlotAndTheDialogStartsFromTheLastAccepted() {
        TProgramFixture program;
        Form1->Colours1->trigger();
        // One answer for each click below, in click order and not in slot order; nullopt stands
        // for a cancelled dialog.
        program.Dialogs.ColourAnswers = {QColor(Qt::red), std::nullopt, QColor(0, 128, 0), QColor(1, 2, 3)};
        Form2->Button2->click();  // "Cars": slot 1
        Form2->Button4->click();  // "Bus": cancelled
        Form2->Button3->click();  // "Lorry": slot 2
        Form2->Button1->click();  // "Stringgrids": slot 0
        // The start colour is shared by the four buttons and is not the slot's own: black before
        // anything is accepted, red after the first, red again because the cancelled dialog
        // changes nothing, then the green of the third.
        QCOMPARE(program.Dialogs.ColourInitials,
                 (QList<QColor>{Qt::black, Qt::red, Qt::red, QColor(0, 128, 0)}));
        // Red is the low byte, so QColor(1, 2, 3) is 1 + 2 * 256 + 3 * 65536 = 0x030201. Slot 3
        // keeps its default because its dialog was cancelled.
        QCOMPARE(Form1->Appearance.Colours, (std::array<int32_t, 4>{0x030201, 255, 0x008000, 16711680}));
        QCOMPARE(Swatches(), (QList<QColor>{QColor(1, 2, 3), Qt::red, QColor(0, 128, 0), Qt::blue}));
        // The grid takes slot 0 only at Ok or Cancel.
        QCOMPARE(Form1->StringGrid1->BackgroundColor(), QColor(Qt::white));

        Form2->Button5->click();  // Ok
        QVERIFY(!Form2->isVisible());
        QVERIFY(Form1->isVisible());
        QCOMPARE(Form1->StringGrid1->BackgroundColor(), QColor(1, 2, 3));
        QCOMPARE(Form1->Appearance.Colours[0], 0x030201);
    }

    void CancelPutsBackAllFourAsTheyWereWhenOpened() {
        TProgramFixture program;
        Form1->Colours1->trigger();
        program.Dialogs.ColourAnswers = {QColor(Qt::red), QColor(Qt::red), QColor(Qt::red), QColor(Qt::red)};
        for (TButton* button : {Form2->Button1, Form2->Button2, Form2->Button3, Form2->Button4}) button->click();
        QCOMPARE(Form1->Appearance.Colours, (std::array<int32_t, 4>{255, 255, 255, 255}));
        Form1->StringGrid1->SetColWidth(3, 200);  // a width dragged by the user is undone too
        Form2->Button6->click();
        QCOMPARE(Form1->Appearance.Colours, Defaults());
        QCOMPARE(Form1->StringGrid1->BackgroundColor(), QColor(Qt::white));
        // Cancel applies the whole appearance again, which measures the columns afresh by the
        // width of 9999 in the current font.
        QCOMPARE(Form1->StringGrid1->ColWidth(3), Form1->Canvas.TextWidth(QStringLiteral("9999")));
        QVERIFY(!Form2->isVisible());
        QVERIFY(Form1->isVisible());

        // Opened again: the colour dialog still starts from the red accepted before.
        Form1->Colours1->trigger();
        Form2->Button2->click();
        QCOMPARE(program.Dialogs.ColourInitials.back(), QColor(Qt::red));
    }

    void ClosingTheDialogIsCancel() {
        TProgramFixture program;
        Form1->Colours1->trigger();
        program.Dialogs.ColourAnswers = {QColor(Qt::green)};
        Form2->Button1->click();
        // The close event is refused, hence false, yet the dialog is hidden: it goes the way of
        // Cancel, and Form2 remains for the next opening.
        QVERIFY(!Form2->close());
        QVERIFY(!Form2->isVisible());
        QVERIFY(Form1->isVisible());
        QCOMPARE(Form1->Appearance.Colours, Defaults());
    }

    void ColourValuesAndScreenColours_data() {
        QTest::addColumn<int32_t>("value");
        QTest::addColumn<QColor>("shown");
        const QPalette palette = QApplication::palette();
        QTest::newRow("red is the low byte") << 255 << QColor(255, 0, 0);
        QTest::newRow("green") << 0x00FF00 << QColor(0, 255, 0);
        QTest::newRow("blue is the third byte") << 0xFF0000 << QColor(0, 0, 255);
        QTest::newRow("mixed") << 0x030201 << QColor(1, 2, 3);
        // Values of the form 0x800000nn name a screen colour and are looked up in the palette.
        // They are negative as int32_t, hence the cast from unsigned.
        QTest::newRow("button face") << static_cast<int32_t>(0x8000000Fu) << palette.color(QPalette::Button);
        QTest::newRow("window") << static_cast<int32_t>(0x80000005u) << palette.color(QPalette::Base);
        QTest::newRow("window text") << static_cast<int32_t>(0x80000008u) << palette.color(QPalette::Text);
        QTest::newRow("highlight") << static_cast<int32_t>(0x8000000Du) << palette.color(QPalette::Highlight);
        // 2147483640 is 0x7FFFFFF8: its top byte is set but is not 0x80, so it gives the window
        // text colour, as does 0x01000000, one above white.
        QTest::newRow("top byte set") << 2147483640 << palette.color(QPalette::WindowText);
        QTest::newRow("just beyond white") << 16777216 << palette.color(QPalette::WindowText);
    }
    void ColourValuesAndScreenColours() {
        QFETCH(int32_t, value);
        QFETCH(QColor, shown);
        QCOMPARE(ColorFromTColor(value), shown);
        // Only 0 to 0xFFFFFF can be converted back; a screen colour arrives as plain red, green
        // and blue, which no longer tell its number.
        if (value >= 0 && value <= 0xFFFFFF) QCOMPARE(TColorFromColor(shown), value);
    }

    void SwatchIsFilledInsideABlackOutline() {
        TShape shape(nullptr, 0, 0, 17, 25);
        shape.SetBrushColor(QColor(10, 20, 30));
        const QImage image = shape.grab().toImage();
        // Pixels run from 0 to 16 and 0 to 24, and 1, 1 and 15, 23 are already filled, so the
        // outline is one pixel wide. The size holds at a device pixel ratio of 1, since grab()
        // returns device pixels.
        QCOMPARE(image.size(), QSize(17, 25));
        for (const QPoint edge : {QPoint(0, 0), QPoint(16, 0), QPoint(0, 24), QPoint(16, 24), QPoint(8, 0), QPoint(0, 12)})
            QCOMPARE(image.pixelColor(edge), QColor(Qt::black));
        for (const QPoint inside : {QPoint(1, 1), QPoint(15, 23), QPoint(8, 12)})
            QCOMPARE(image.pixelColor(inside), QColor(10, 20, 30));
    }

    void FontDialogCancelledStillAppliesTheAppearance() {
        TProgramFixture program;
        const QFont before = Form1->font();
        // The sizes are put out of order first; otherwise the checks below could not tell applying
        // the appearance from doing nothing.
        Form1->StringGrid1->SetColWidth(5, 300);
        Form1->StringGrid1->SetRowHeight(1, 3);
        program.Dialogs.FontAnswers = {std::nullopt};
        Form1->Fonts1->trigger();
        QCOMPARE(program.Dialogs.FontInitials.size(), 1);
        QCOMPARE(program.Dialogs.FontInitials[0],
                 (TFontChoice{QStringLiteral("Times New Roman"), 12, 2147483640}));
        QCOMPARE(Form1->font(), before);
        QCOMPARE(Form1->StringGrid1->BackgroundColor(), QColor(Qt::white));
        QCOMPARE(Form1->StringGrid1->ColWidth(5), Form1->Canvas.TextWidth(QStringLiteral("9999")));
        QCOMPARE(Form1->StringGrid1->RowHeight(1), Form1->StringGrid1->RowHeight(0));
    }

    void AcceptedFontShowsAtOnceAndInTheOtherWindowsWhenOpened() {
        TProgramFixture program;
        const QFont bold(QStringLiteral("DejaVu Sans"), 14, QFont::Bold);
        program.Dialogs.FontAnswers = {TFontChoice{QStringLiteral("DejaVu Sans"), 14, 2147483640, true}};
        Form1->Fonts1->trigger();
        QVERIFY(Form1->font().bold());
        QCOMPARE(Form1->font().pointSize(), 14);
        // Appearance holds a pointer to the font and not a copy, so after a choice FontDialog1
        // must live as long as the appearance is used.
        QCOMPARE(Form1->Appearance.WindowFont, &Form1->FontDialog1);
        const QFontMetrics metrics(bold);
        QCOMPARE(Form1->StringGrid1->ColWidth(1), metrics.horizontalAdvance(QStringLiteral("9999")));
        // The row height is 1.2 times the font height, rounded to the nearest pixel: a height of
        // 23 gives 27.6 and so 28.
        QCOMPARE(Form1->StringGrid1->RowHeight(2), static_cast<int>(std::nearbyint(1.2 * metrics.height())));

        Form1->Colours1->trigger();
        QVERIFY(Form2->font().bold());
        // Ok brings the main window back before its next command is run.
        Form2->Button5->click();
        Form1->RunSimulation1->trigger();
        QVERIFY(Form3->font().bold());

        // Only colour, name and size reach the settings file.
        Form1->Exit1->trigger();
        // The seven lines have no place for bold, so the weight seen in all three windows is not
        // in the file.
        QCOMPARE(program.Read(QStringLiteral("CarData.Ini")),
                 CrLfLines({"16777215", "255", "65280", "16711680", "2147483640", "DejaVu Sans", "14"}));
    }
};

// Creates the QApplication before the slots run; the palette read in the _data slot and the
// widgets need it.
QTEST_MAIN(Unit2ColoursTest)
#include "unit2_colours_test.moc"
