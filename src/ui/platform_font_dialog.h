// SPDX-License-Identifier: MIT
#pragma once
// The font dialog: name, style, size, effects and colour. It starts from the font as the
// program holds it, and whatever the user leaves alone comes back exactly as it went in:
// also a name that no installed family has (the system shows another in its place) and a
// size that no font can show.

#include <QDialog>
#include <QFont>
#include <QString>
#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

// Point sizes a font is given; larger or smaller ones are held and written back only.
inline constexpr int32_t SmallestShownFontSize = 1;
inline constexpr int32_t LargestShownFontSize = 1000;

// A font as the program holds it and the font dialog shows and returns it.
struct TFontChoice {
    QString Name;        // the family as named
    int32_t Size = 0;    // in points, as held
    int32_t Colour = 0;  // a TColor, as held
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    bool operator==(const TFontChoice&) const = default;
};

// `font`'s style and effects with the name, size and colour as held.
TFontChoice FontChoiceOf(const QFont& font, const QString& name, int32_t size, int32_t colour);
// Gives `font` the choice's name, style, effects and, when a font can show it, its size.
void ApplyFontChoice(QFont& font, const TFontChoice& choice);

class TFontDialog : public QDialog {
public:
    explicit TFontDialog(const TFontChoice& initial, QWidget* parent = nullptr);

    // The initial choice with what the user changed.
    TFontChoice Choice() const;

    QLineEdit* NameEdit = nullptr;
    QListWidget* NameList = nullptr;
    QListWidget* StyleList = nullptr;
    QSpinBox* SizeBox = nullptr;
    QCheckBox* StrikeOutBox = nullptr;
    QCheckBox* UnderlineBox = nullptr;
    QPushButton* ColourButton = nullptr;  // picks the colour through Dialogs().Colour
    QLabel* Sample = nullptr;

private:
    void FillNames();
    void SelectTypedName(const QString& text);
    void PickColour();
    void ShowColour();
    void ShowSample();

    TFontChoice Initial;
    int InitialStyle = 0;
    int InitialShownSize = 0;
    bool Typing = false;
    bool ColourChosen = false;
    int32_t ChosenColour = 0;
};
