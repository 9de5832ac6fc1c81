// SPDX-License-Identifier: MIT
#include "unit2.h"

#include <QEvent>

#include "platform_dialogs.h"
#include "unit1.h"

// Lets the user pick the four colours held in the main window's Appearance. A picked colour goes
// straight into Form1's slots, so Ok has nothing to copy and Cancel puts back the set kept in
// SavedColours. BackupColourSlots therefore has to run before the first pick of a session. Both
// ways out hide this window, show the main one again and have it apply whatever the slots then
// hold.
TForm2* Form2 = nullptr;
// One set only: each backup overwrites the last. Until the first backup it is all zeros, and a
// Cancel would write those into the slots.
std::array<int32_t, 4> SavedColours{};

TForm2::TForm2() {
    setWindowTitle(QStringLiteral("Colours"));
    // No close box: Ok and Cancel are the ways back.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    QWidget* c = Client();
    Button1 = new TButton(c, 0, 0, 161, 25, QStringLiteral("Stringgrids"));
    Shape1 = new TShape(c, 160, 0, 17, 25);
    Button2 = new TButton(c, 0, 32, 161, 25, QStringLiteral("Cars"));
    Shape2 = new TShape(c, 160, 32, 17, 25);
    Button3 = new TButton(c, 0, 64, 161, 25, QStringLiteral("Lorry"));
    Shape3 = new TShape(c, 160, 64, 17, 25);
    Button4 = new TButton(c, 0, 96, 161, 25, QStringLiteral("Bus"));
    Shape4 = new TShape(c, 160, 96, 17, 25);
    Button5 = new TButton(c, 0, 128, 90, 25, QStringLiteral("Ok"));
    Button6 = new TButton(c, 89, 128, 90, 25, QStringLiteral("Cancel"));
    const std::array<TButton*, 6> buttons = {Button1, Button2, Button3, Button4, Button5, Button6};
    for (size_t i = 0; i < buttons.size(); ++i) buttons[i]->setObjectName(QStringLiteral("Button%1").arg(i + 1));
    // The swatches lie over the buttons' right edge.
    for (TShape* shape : {Shape1, Shape2, Shape3, Shape4}) shape->raise();

    // The chain starts at Button2, which also takes the focus, and comes round to Button1 last.
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);
    setTabOrder(Button4, Button5);
    setTabOrder(Button5, Button6);
    setTabOrder(Button6, Button1);
    Button2->setFocus();

    Button1->OnClick = [this] { Button1Click(); };
    Button2->OnClick = [this] { Button2Click(); };
    Button3->OnClick = [this] { Button3Click(); };
    Button4->OnClick = [this] { Button4Click(); };
    Button5->OnClick = [this] { Button5Click(); };
    Button6->OnClick = [this] { Button6Click(); };
    // Closed by the window manager all the same: that is Cancel.
    OnClose = [this] { Button6Click(); };

    LayOutForFont();
}

// setFont in the constructor can bring a FontChange before the controls exist. Button6 is the last
// of them to be created, so testing it alone covers the rest.
void TForm2::changeEvent(QEvent* event) {
    TForm::changeEvent(event);
    if (event->type() == QEvent::FontChange && Button6) LayOutForFont();
}

void TForm2::LayOutForFont() {
    // The design: colour buttons 161 x 25 every 32 pixels, Ok and Cancel 90 wide, each button
    // one pixel over its neighbour (the swatches over the colour buttons' right edges).
    int colourWidth = 161;
    int height = 25;
    for (TButton* b : {Button1, Button2, Button3, Button4}) {
        const QSize needed = ButtonSizeFor(*b, b->Caption());
        colourWidth = std::max(colourWidth, needed.width());
        height = std::max(height, needed.height());
    }
    // The height carries over from the loop above, so all six buttons end up equally high.
    int answerWidth = 90;
    for (TButton* b : {Button5, Button6}) {
        const QSize needed = ButtonSizeFor(*b, b->Caption());
        answerWidth = std::max(answerWidth, needed.width());
        height = std::max(height, needed.height());
    }
    // Keeps at least 7 pixels between rows: height 25 gives the design's 32, height 30 gives 37.
    const int pitch = std::max(32, height + 7);
    const std::array<std::pair<TButton*, TShape*>, 4> rows = {
        {{Button1, Shape1}, {Button2, Shape2}, {Button3, Shape3}, {Button4, Shape4}}};
    for (size_t i = 0; i < rows.size(); ++i) {
        const int top = static_cast<int>(i) * pitch;
        rows[i].first->setGeometry(0, top, colourWidth, height);
        rows[i].second->setGeometry(colourWidth - 1, top, 17, height);
    }
    const int answers = static_cast<int>(rows.size()) * pitch;
    Button5->setGeometry(0, answers, answerWidth, height);
    Button6->setGeometry(answerWidth - 1, answers, answerWidth, height);
    // Fixed in size: no border to drag.
    setMinimumSize(0, 0);
    // The fixed size from an earlier layout would otherwise hold the window at its old size when
    // the font changes.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // At the design sizes the swatches end at 161 - 1 + 17 = 177 and the answer buttons at 2 * 90
    // - 1 = 179, so the client area is 179 by 128 + 25 = 153.
    SetClientSize(std::max(colourWidth - 1 + 17, 2 * answerWidth - 1), answers + height);
    setFixedSize(size());
    // Grown while shown (the font comes after the showing): still on the screen.
    if (isVisible()) KeepOnScreenSoon();
}

// `slot` must be 0 to 3, as the index is not checked. A cancelled dialog leaves the slot
// unchanged. ColorDialog is shared by the four buttons, so the next dialog is handed the colour
// last chosen, whichever slot that was for.
void TForm2::PickColour(int slot) {
    if (const std::optional<QColor> chosen = Dialogs().Colour(ColorDialog)) {
        ColorDialog = *chosen;
        Form1->Appearance.Colours[static_cast<size_t>(slot)] = TColorFromColor(*chosen);
    }
    ShowColourSwatches();
}

void TForm2::Button1Click() { PickColour(0); }
void TForm2::Button2Click() { PickColour(1); }
void TForm2::Button3Click() { PickColour(2); }
void TForm2::Button4Click() { PickColour(3); }

void TForm2::Button5Click() {
    hide();
    Form1->show();
    Form1->activateWindow();
    Form1->ApplyAppearance();
}

void TForm2::Button6Click() {
    // Must come before ApplyAppearance, which would otherwise apply the colours being given up.
    RestoreColourSlots();
    hide();
    Form1->show();
    Form1->activateWindow();
    Form1->ApplyAppearance();
}

void TForm2::ShowColourSwatches() {
    const std::array<int32_t, 4>& colours = Form1->Appearance.Colours;
    Shape1->SetBrushColor(ColorFromTColor(colours[0]));
    Shape2->SetBrushColor(ColorFromTColor(colours[1]));
    Shape3->SetBrushColor(ColorFromTColor(colours[2]));
    Shape4->SetBrushColor(ColorFromTColor(colours[3]));
}

void TForm2::BackupColourSlots() { SavedColours = Form1->Appearance.Colours; }

void TForm2::RestoreColourSlots() { Form1->Appearance.Colours = SavedColours; }
