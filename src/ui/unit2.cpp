// SPDX-License-Identifier: MIT
#include "unit2.h"

#include "platform_dialogs.h"
#include "unit1.h"

// Lets the user recolour the four slots of Form1->Appearance.Colours and then keep or drop the
// picks. A pick is written to the shared slots at once, so BackupColourSlots has to fill
// SavedColours before the user starts picking; Button6Click copies that backup back, while
// Button5Click leaves the picks in place. Both ways out then hide this window, show Form1 and have
// it apply whatever the slots hold.
TForm2* Form2 = nullptr;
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

    // The chain starts at Button2, which also gets the focus, and ends at Button1, so the topmost
    // button is reached last.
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

    // The client area just holds the controls: 89 + 90 = 179 wide, 128 + 25 = 153 high. It is set
    // first because setFixedSize freezes whatever size() gives at that moment.
    SetClientSize(179, 153);
    setFixedSize(size());
}

// The slot indexes Colours unchecked and must be 0 to 3. A dismissed colour dialog gives an empty
// optional, which leaves both the slot and ColorDialog as they were.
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

// The slots go back before ApplyAppearance, or Form1 would take on the discarded picks.
void TForm2::Button6Click() {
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
