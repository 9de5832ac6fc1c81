// SPDX-License-Identifier: MIT
#pragma once
// Unit1: the main window - the six parameters, the demand grid, the menu bar, scenario
// files, printing the table, the appearance and Exit.

#include <QFont>
#include <QString>
#include <array>
#include <cstdint>
#include <string>

#include "input_errors.h"
#include "platform_controls.h"
#include "platform_dialogs.h"
#include "platform_form.h"
#include "schedule_grid.h"
#include "sim_types.h"
#include "work_file.h"

class QAction;
class QMenu;
class QMenuBar;

// The user's colours and window font.
struct TAppearance {
    // Colour slots (TColor): 0 the demand grid's background, 1 cars, 2 buses, 3 lorries.
    std::array<int32_t, 4> Colours{};
    // The window font: the main window's own font object or, once a font has been accepted
    // in the font dialog, the dialog's. Not owned.
    QFont* WindowFont = nullptr;
    // Of the font WindowFont refers to, as held and written back: its colour (a TColor,
    // which QFont does not carry), its name as read or chosen, byte for byte (the system
    // may show another family in its place) and its size in points (also when no font
    // could take it).
    int32_t FontColour = 0;
    std::string FontName;
    int32_t FontSize = 0;
};

class TForm1 : public TForm {
public:
    TForm1();

    // Controls.
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* Label6 = nullptr;
    TStringGrid* StringGrid1 = nullptr;
    TEdit* Edit1 = nullptr;
    TEdit* Edit2 = nullptr;
    TEdit* Edit3 = nullptr;
    TEdit* Edit4 = nullptr;
    TEdit* Edit5 = nullptr;
    TEdit* Edit6 = nullptr;

    QMenuBar* MainMenu1 = nullptr;
    QMenu* Data1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* SaveAs1 = nullptr;
    QAction* Load1 = nullptr;
    QAction* Clear1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Print1 = nullptr;
    QMenu* Layout1 = nullptr;
    QAction* Colours1 = nullptr;
    QAction* Fonts1 = nullptr;
    QAction* RunSimulation1 = nullptr;
    QAction* Maximise1 = nullptr;  // "Minimise"
    QAction* Maximise2 = nullptr;  // "Maximise"
    QAction* Normal1 = nullptr;
    QAction* Exit1 = nullptr;

    TFileDialogState OpenDialog1;
    TFileDialogState SaveDialog1;
    QFont FontDialog1;  // the font dialog's own font object

    // Data.
    TDaySchedule Schedule{};
    TInputErrors InputErrors = 0;
    TAppearance Appearance;
    TWorkFile WorkFile;
    QString CurrentFileName;
    // CurrentFileName comes from a Load that ended in an error, so the file was not read
    // whole: Save asks for a name, starting there, rather than write over it.
    bool CurrentFileLoadFailed = false;
    // The settings file existed at start but could not be read: Exit leaves it as it is.
    bool AppearanceFileLeftAlone = false;
    // The last command was an Exit that could not write the settings: the next Exit ends
    // the program without trying again.
    bool ExitFailed = false;

    // Handlers.
    void FormCreate();
    void FormResize();
    void Edit1Exit();
    void Edit2Exit();
    void Edit3Exit();
    void Edit4Exit();
    void Edit5Exit();
    void Edit6Exit();
    void StringGrid1Click();
    void Save1Click();
    void SaveAs1Click();
    void Load1Click();
    void Clear1Click();
    void Print1Click();
    void Colours1Click();
    void Fonts1Click();
    void RunSimulation1Click();
    void Maximise1Click();
    void Maximise2Click();
    void Normal1Click();
    void Exit1Click();

    // Routines over the window's controls and data.
    void CheckParameters();
    void CheckScheduleGrid();
    void ScheduleToGrid();
    void FillBlankCells();
    void ClearSchedule();
    void LabelScheduleGrid();
    void SizeScheduleGrid();
    void SaveScenario();
    void SaveScenarioAs();
    void LoadScenario();
    void LoadAppearance();
    void ApplyAppearance();
    void SaveAppearance();

    // Runs the check of the edit box that holds the focus, as leaving it would: a menu
    // takes no focus, and its command must see what the box shows.
    void CheckFocusedBox();
    // Gives `window` a copy of the window font, its colour included.
    void CopyWindowFont(QWidget& window) const;
    TEdit* EditBox(int editNumber) const;

private:
    void BuildMenu();
    TScheduleCells ReadCells() const;
    void WriteCells(const TScheduleCells& cells);
    // The main window's own font object, which the appearance font is read into at start.
    QFont OwnFont;
};

extern TForm1* Form1;

// The user's decimal separator for typed real numbers.
char LocaleDecimalSeparator();
