// SPDX-License-Identifier: MIT
#pragma once
// Unit2: the colours dialog - picks the grid and vehicle colours, kept by Ok, put back by Cancel.

#include <QColor>
#include <array>
#include <cstdint>

#include "platform_controls.h"
#include "platform_form.h"

class TForm2 : public TForm {
public:
    TForm2();

    TButton* Button1 = nullptr;  // "Stringgrids": slot 0
    TShape* Shape1 = nullptr;
    TButton* Button2 = nullptr;  // "Cars": slot 1
    TShape* Shape2 = nullptr;
    TButton* Button3 = nullptr;  // "Lorry": slot 2, the buses' colour
    TShape* Shape3 = nullptr;
    TButton* Button4 = nullptr;  // "Bus": slot 3, the lorries' colour
    TShape* Shape4 = nullptr;
    TButton* Button5 = nullptr;  // "Ok"
    TButton* Button6 = nullptr;  // "Cancel"

    // The colour dialog starts from the colour last accepted in it.
    QColor ColorDialog = Qt::black;

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();

    void ShowColourSwatches();
    void BackupColourSlots();
    void RestoreColourSlots();

    // The buttons and swatches for the dialog's font: the design's sizes while the captions fit
    // them, larger as a larger font needs; the dialog sizes itself to them.
    void LayOutForFont();

protected:
    void changeEvent(QEvent* event) override;

private:
    void PickColour(int slot);
};

extern TForm2* Form2;

// The colour slots as they were when the dialog was last opened; Cancel puts them back.
extern std::array<int32_t, 4> SavedColours;
