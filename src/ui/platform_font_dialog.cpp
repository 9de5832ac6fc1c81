// SPDX-License-Identifier: MIT
#include "platform_font_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "platform_controls.h"
#include "platform_dialogs.h"

namespace {

// Rows of the style list.
enum TStyleRow { srRegular, srItalic, srBold, srBoldItalic };

// The rows follow the order in which StyleList is filled: bold without italic gives 2, the row
// "Bold". Choice() turns a row back into the two flags, so enum, list and both mappings must
// change together.
int StyleRow(bool bold, bool italic) {
    if (bold) return italic ? srBoldItalic : srBold;
    return italic ? srItalic : srRegular;
}

// Holds the bare family name of a row in NameList. The row's text may carry a note about a
// substitute, so names are read through this role and not from the text.
constexpr int NameRole = Qt::UserRole;

}  // namespace

// The values fill TFontChoice in the order of its fields. The last four are all bool, so the
// compiler would not notice two of them swapped.
TFontChoice FontChoiceOf(const QFont& font, const QString& name, int32_t size, int32_t colour) {
    return {name, size, colour, font.bold(), font.italic(), font.underline(), font.strikeOut()};
}

void ApplyFontChoice(QFont& font, const TFontChoice& choice) {
    font.setFamily(choice.Name);
    // Qt takes no point size of zero or less. With a held size of 0 or 1001 `font` keeps the size
    // it came with.
    if (choice.Size >= SmallestShownFontSize && choice.Size <= LargestShownFontSize) font.setPointSize(choice.Size);
    font.setBold(choice.Bold);
    font.setItalic(choice.Italic);
    font.setUnderline(choice.Underline);
    font.setStrikeOut(choice.StrikeOut);
}

TFontDialog::TFontDialog(const TFontChoice& initial, QWidget* parent) : QDialog(parent), Initial(initial) {
    setWindowTitle(QStringLiteral("Font"));

    // The controls are made without a parent; the layouts below hand them to the dialog, which
    // then deletes them.
    auto* nameLabel = new QLabel(QStringLiteral("&Font:"));
    NameEdit = new QLineEdit;
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameList = new QListWidget;
    NameList->setObjectName(QStringLiteral("NameList"));
    nameLabel->setBuddy(NameEdit);
    NameEdit->setAccessibleName(QStringLiteral("Font"));
    NameList->setAccessibleName(QStringLiteral("Installed fonts"));

    auto* styleLabel = new QLabel(QStringLiteral("Font st&yle:"));
    StyleList = new QListWidget;
    StyleList->setObjectName(QStringLiteral("StyleList"));
    StyleList->addItems({QStringLiteral("Regular"), QStringLiteral("Italic"), QStringLiteral("Bold"),
                         QStringLiteral("Bold Italic")});
    styleLabel->setBuddy(StyleList);
    StyleList->setAccessibleName(QStringLiteral("Font style"));

    auto* sizeLabel = new QLabel(QStringLiteral("&Size:"));
    SizeBox = new QSpinBox;
    SizeBox->setObjectName(QStringLiteral("SizeBox"));
    SizeBox->setRange(SmallestShownFontSize, LargestShownFontSize);
    sizeLabel->setBuddy(SizeBox);
    SizeBox->setAccessibleName(QStringLiteral("Size"));

    auto* effects = new QGroupBox(QStringLiteral("Effects"));
    StrikeOutBox = new QCheckBox(QStringLiteral("Stri&keout"));
    UnderlineBox = new QCheckBox(QStringLiteral("&Underline"));
    auto* effectsLayout = new QVBoxLayout(effects);
    effectsLayout->addWidget(StrikeOutBox);
    effectsLayout->addWidget(UnderlineBox);
    ColourButton = new QPushButton(QStringLiteral("&Colour..."));
    ColourButton->setObjectName(QStringLiteral("ColourButton"));
    // Push buttons in a dialog are auto-default, so without this Enter could open the colour
    // dialog instead of accepting the font.
    ColourButton->setAutoDefault(false);
    effectsLayout->addWidget(ColourButton);

    auto* sampleBox = new QGroupBox(QStringLiteral("Sample"));
    Sample = new QLabel(QStringLiteral("AaBbYyZz"));
    Sample->setObjectName(QStringLiteral("Sample"));
    Sample->setTextFormat(Qt::PlainText);
    Sample->setAlignment(Qt::AlignCenter);
    Sample->setMinimumHeight(48);
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    sampleLayout->addWidget(Sample);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(styleLabel, 0, 1);
    grid->addWidget(sizeLabel, 0, 2);
    grid->addWidget(NameEdit, 1, 0);
    grid->addWidget(StyleList, 1, 1, 2, 1);
    grid->addWidget(SizeBox, 1, 2);
    grid->addWidget(NameList, 2, 0);
    grid->addWidget(effects, 3, 0);
    grid->addWidget(sampleBox, 3, 1, 1, 2);
    grid->addWidget(buttons, 4, 0, 1, 3);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 1);

    // The controls show the font as it is held; what they show first counts as unchanged.
    FillNames();
    InitialStyle = StyleRow(Initial.Bold, Initial.Italic);
    StyleList->setCurrentRow(InitialStyle);
    // The size box cannot hold a size outside its range, so the clamped value is remembered for
    // Choice() to compare with. A held size of 1500 shows as 1000, and 1500 is returned as long as
    // the box says 1000.
    InitialShownSize = std::clamp(Initial.Size, SmallestShownFontSize, LargestShownFontSize);
    SizeBox->setValue(InitialShownSize);
    StrikeOutBox->setChecked(Initial.StrikeOut);
    UnderlineBox->setChecked(Initial.Underline);
    // Both read Choice(), so they come after the controls and the initial values are set.
    ShowColour();
    ShowSample();

    // Connected only now, so that filling the controls above does not run these handlers on a
    // half-filled dialog.
    connect(ColourButton, &QPushButton::clicked, this, [this] { PickColour(); });
    // textEdited reports the user's typing only, not setText(), so a name put in by the list
    // handler below does not start another search.
    connect(NameEdit, &QLineEdit::textEdited, this, [this](const QString& text) { SelectTypedName(text); });
    connect(NameList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // Without the Typing test, typing "Ar" could select Arial and at once replace the two
        // letters with the full name. `item` is null when no row is current.
        if (item && !Typing) NameEdit->setText(item->data(NameRole).toString());
        ShowSample();
    });
    connect(StyleList, &QListWidget::currentRowChanged, this, [this] { ShowSample(); });
    connect(SizeBox, &QSpinBox::valueChanged, this, [this] { ShowSample(); });
    connect(StrikeOutBox, &QCheckBox::toggled, this, [this] { ShowSample(); });
    connect(UnderlineBox, &QCheckBox::toggled, this, [this] { ShowSample(); });
    NameEdit->setFocus();
    // With the whole name selected, the first letter typed replaces it.
    NameEdit->selectAll();
}

void TFontDialog::FillNames() {
    QStringList names = QFontDatabase::families();
    // A name no installed family has is offered as it stands, saying what is shown instead.
    const bool installed = names.contains(Initial.Name, Qt::CaseInsensitive);
    if (!installed && !Initial.Name.isEmpty()) names << Initial.Name;
    // SelectTypedName() takes the first match from the top, so this order also decides which
    // family a typed prefix finds.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    for (const QString& name : names) {
        QString shown = name;
        if (!installed && name == Initial.Name) {
            // QFontInfo describes the font Qt really uses for the name, so its family is the
            // substitute.
            const QString substitute = QFontInfo(QFont(name)).family();
            shown = QStringLiteral("%1 (not installed; shown as %2)").arg(name, substitute);
        }
        auto* item = new QListWidgetItem(shown, NameList);
        item->setData(NameRole, name);
        if (name.compare(Initial.Name, Qt::CaseInsensitive) == 0 && !NameList->currentItem())
            NameList->setCurrentItem(item);
    }
    NameEdit->setText(Initial.Name);
}

// Makes the first name starting with `text`, in any case, the current row. Without a match the
// current row stays, and Choice() goes by that row and not by the text typed. Empty text matches
// the first row.
void TFontDialog::SelectTypedName(const QString& text) {
    // The typed text stays as typed while the list follows it.
    const QScopedValueRollback<bool> typing(Typing, true);
    for (int row = 0; row < NameList->count(); ++row) {
        QListWidgetItem* item = NameList->item(row);
        if (item->data(NameRole).toString().startsWith(text, Qt::CaseInsensitive)) {
            // Runs the currentItemChanged handler before it returns, while Typing is still true.
            NameList->setCurrentItem(item);
            NameList->scrollToItem(item);
            return;
        }
    }
}

// Works from the controls as they stand and changes nothing, so the sample and the colour button
// use it while the dialog is open, and the caller uses it after OK.
TFontChoice TFontDialog::Choice() const {
    TFontChoice choice = Initial;
    if (const QListWidgetItem* item = NameList->currentItem()) {
        const QString name = item->data(NameRole).toString();
        if (name != Initial.Name) choice.Name = name;
    }
    const int style = StyleList->currentRow();
    // currentRow() is -1 when no row is current; the held style stays then.
    if (style >= 0 && style != InitialStyle) {
        choice.Bold = style == srBold || style == srBoldItalic;
        choice.Italic = style == srItalic || style == srBoldItalic;
    }
    if (SizeBox->value() != InitialShownSize) choice.Size = SizeBox->value();
    // A check box shows a bool exactly, so its state can be copied without comparing it with what
    // was shown first.
    choice.StrikeOut = StrikeOutBox->isChecked();
    choice.Underline = UnderlineBox->isChecked();
    // The flag is needed because ChosenColour starts as 0, which does not tell whether a colour
    // was picked.
    if (ColourChosen) choice.Colour = ChosenColour;
    return choice;
}

// Keeps the picked colour in the dialog only; it reaches the caller through Choice(). When the
// colour dialog is cancelled, an earlier pick stays.
void TFontDialog::PickColour() {
    // Starts from the colour the font shows now.
    if (const std::optional<QColor> chosen = Dialogs().Colour(ColorFromTColor(Choice().Colour))) {
        ColourChosen = true;
        ChosenColour = TColorFromColor(*chosen);
    }
    ShowColour();
    ShowSample();
}

void TFontDialog::ShowColour() {
    QPixmap swatch(16, 16);
    // The black ground remains visible as a border one pixel wide: the fill below covers pixels 1
    // to 14 of 0 to 15.
    swatch.fill(Qt::black);
    {
        // The inner block ends the painter before the pixmap is made into an icon; a pixmap should
        // not be copied while it is being painted on.
        QPainter painter(&swatch);
        painter.fillRect(1, 1, 14, 14, ColorFromTColor(Choice().Colour));
    }
    ColourButton->setIcon(swatch);
}

void TFontDialog::ShowSample() {
    const TFontChoice choice = Choice();
    // Starts from the label's own font, which supplies the size when the held one cannot be shown.
    QFont font = Sample->font();
    ApplyFontChoice(font, choice);
    Sample->setFont(font);
    QPalette colours = Sample->palette();
    // WindowText is the palette role a label draws its text with.
    colours.setColor(QPalette::WindowText, ColorFromTColor(choice.Colour));
    Sample->setPalette(colours);
}
