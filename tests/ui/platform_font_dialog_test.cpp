// SPDX-License-Identifier: MIT
// The font dialog: it starts from the font as held, gives back exactly what the user left
// alone, and through the Fonts command an untouched OK changes nothing, not even a name
// that no installed family has.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform_controls.h"
#include "platform_font_dialog.h"
#include "program_fixture.h"
#include "unit1.h"

Q_DECLARE_METATYPE(TFontChoice)

namespace {

const TFontChoice TimesDefault{QStringLiteral("Times New Roman"), 12, 2147483640};

// Runs `answer` on the font dialog once it is the active modal window; gives up after a few seconds.
class TFontDialogAnswerer {
public:
    explicit TFontDialogAnswerer(std::function<void(TFontDialog&)> answer) : Answer(std::move(answer)) {
        QObject::connect(&Poll, &QTimer::timeout, [this] {
            auto* dialog = dynamic_cast<TFontDialog*>(QApplication::activeModalWidget());
            if (++Polls > 250) {
                GaveUp = true;
                if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
                Poll.stop();
            }
            if (!dialog) return;
            Poll.stop();
            Answer(*dialog);
        });
        Poll.start(20);
    }
    bool GaveUp = false;

private:
    std::function<void(TFontDialog&)> Answer;
    QTimer Poll;
    int Polls = 0;
};

void PressOk(TFontDialog& dialog) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

QString SelectedName(const TFontDialog& dialog) {
    const QListWidgetItem* item = dialog.NameList->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

}  // namespace

class FontDialogTest : public QObject {
    Q_OBJECT

private slots:
    void untouchedGivesBackTheInitialChoice_data() {
        QTest::addColumn<TFontChoice>("initial");
        QTest::newRow("a name not installed") << TimesDefault;
        QTest::newRow("installed, bold italic, effects")
            << TFontChoice{QStringLiteral("DejaVu Sans"), 9, 255, true, true, true, true};
        QTest::newRow("a size no font shows") << TFontChoice{QStringLiteral("DejaVu Sans"), 5000, 0};
        QTest::newRow("size 0, a system colour")
            << TFontChoice{QStringLiteral("Liberation Serif"), 0, static_cast<int32_t>(0x80000008u)};
    }
    void untouchedGivesBackTheInitialChoice() {
        QFETCH(TFontChoice, initial);
        TFontDialog dialog(initial);
        QCOMPARE(SelectedName(dialog), initial.Name);
        QCOMPARE(dialog.NameEdit->text(), initial.Name);
        QCOMPARE(dialog.Choice(), initial);
        // Changed and changed back is no change either.
        dialog.SizeBox->setValue(dialog.SizeBox->value() == 20 ? 21 : 20);
        dialog.SizeBox->setValue(std::clamp(initial.Size, 1, 1000));
        QCOMPARE(dialog.Choice(), initial);
    }

    void eachChangeReachesItsFieldOnly() {
        TFontDialog dialog(TimesDefault);
        // A name not installed is offered, saying what stands in for it.
        QVERIFY(dialog.NameList->currentItem()->text().startsWith(QStringLiteral("Times New Roman (not installed")));

        dialog.SizeBox->setValue(14);
        TFontChoice expected = TimesDefault;
        expected.Size = 14;
        QCOMPARE(dialog.Choice(), expected);

        dialog.StyleList->setCurrentRow(2);  // Bold
        expected.Bold = true;
        QCOMPARE(dialog.Choice(), expected);

        dialog.UnderlineBox->setChecked(true);
        expected.Underline = true;
        QCOMPARE(dialog.Choice(), expected);

        // Typing a name selects the first family it begins.
        dialog.NameEdit->setFocus();
        QTest::keyClicks(dialog.NameEdit, QStringLiteral("dejavu sans m"));
        expected.Name = QStringLiteral("DejaVu Sans Mono");
        QCOMPARE(dialog.Choice(), expected);
        QCOMPARE(dialog.Sample->font().family(), expected.Name);
        QVERIFY(dialog.Sample->font().bold());
        QCOMPARE(dialog.Sample->font().pointSize(), 14);
    }

    // The colour is picked through the colour dialog, which starts from the colour shown.
    void colourIsAChoice() {
        TScriptedDialogs dialogs;
        SetDialogs(&dialogs);
        dialogs.ColourAnswers = {std::nullopt, QColor(Qt::red), QColor(0, 0, 128)};
        TFontDialog dialog(TimesDefault);
        dialog.ColourButton->click();  // cancelled: nothing changes
        QCOMPARE(dialog.Choice(), TimesDefault);
        dialog.ColourButton->click();
        TFontChoice expected = TimesDefault;
        expected.Colour = 255;
        QCOMPARE(dialog.Choice(), expected);
        QCOMPARE(dialog.Sample->palette().color(QPalette::WindowText), QColor(Qt::red));
        dialog.ColourButton->click();
        expected.Colour = 0x800000;
        QCOMPARE(dialog.Choice(), expected);
        SetDialogs(nullptr);
        QCOMPARE(dialogs.ColourInitials,
                 (QList<QColor>{ColorFromTColor(2147483640), ColorFromTColor(2147483640), QColor(Qt::red)}));
    }

    // A colour accepted in the font dialog colours the windows' text and reaches the settings file.
    void acceptedColourIsShownAndStored() {
        TProgramFixture program;
        program.Dialogs.FontAnswers = {TFontChoice{QStringLiteral("Times New Roman"), 12, 255}};
        Form1->Fonts1->trigger();
        QCOMPARE(Form1->Appearance.FontColour, 255);
        QCOMPARE(Form1->Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
        Form1->Exit1->trigger();
        QCOMPARE(program.Read(QStringLiteral("CarData.Ini")),
                 CrLfLines({"16777215", "255", "65280", "16711680", "255", "Times New Roman", "12"}));
    }

    // Fonts, then OK without touching anything: the settings file is written as it was read.
    void okWithoutChangesKeepsTheSettings() {
        TProgramFixture program;
        SetDialogs(nullptr);
        TFontDialogAnswerer answerer(PressOk);
        Form1->Fonts1->trigger();
        SetDialogs(&program.Dialogs);
        QVERIFY(!answerer.GaveUp);
        QCOMPARE(Form1->font().family(), QStringLiteral("Times New Roman"));
        QCOMPARE(Form1->font().pointSize(), 12);
        Form1->Exit1->trigger();
        QCOMPARE(program.Read(QStringLiteral("CarData.Ini")), DefaultSettingsFile);
    }

    // Only the size changed: the name stays as named.
    void sizeChangedKeepsTheName() {
        TProgramFixture program;
        SetDialogs(nullptr);
        TFontDialogAnswerer answerer([](TFontDialog& dialog) {
            dialog.SizeBox->setValue(16);
            PressOk(dialog);
        });
        Form1->Fonts1->trigger();
        SetDialogs(&program.Dialogs);
        QVERIFY(!answerer.GaveUp);
        Form1->Exit1->trigger();
        QCOMPARE(program.Read(QStringLiteral("CarData.Ini")),
                 CrLfLines({"16777215", "255", "65280", "16711680", "2147483640", "Times New Roman", "16"}));
    }
};

QTEST_MAIN(FontDialogTest)
#include "platform_font_dialog_test.moc"
