// SPDX-License-Identifier: MIT
#pragma once
// Unit1: the main window - the six parameters, the demand grid, the menu bar, scenario
// files, printing the table, the appearance, undo and redo, and Exit.

#include <QFont>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUndoStack>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "input_errors.h"
#include "platform_controls.h"
#include "platform_dialogs.h"
#include "platform_form.h"
#include "scenario_undo.h"
#include "schedule_grid.h"
#include "sim_types.h"
#include "work_file.h"

class QAction;
class QMenu;
class QMenuBar;
class QMimeData;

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
    QMenu* RecentFiles1 = nullptr;  // one item a recent file, "&1 name" to "&8 name"
    QAction* Clear1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Print1 = nullptr;
    QMenu* Edit7 = nullptr;  // "Edit" (Edit1 to Edit6 are the parameter boxes)
    QAction* Undo1 = nullptr;
    QAction* Redo1 = nullptr;
    QMenu* Layout1 = nullptr;
    QAction* Colours1 = nullptr;
    QAction* Fonts1 = nullptr;
    QAction* RunSimulation1 = nullptr;
    QAction* Maximise1 = nullptr;  // "Minimise"
    QAction* Maximise2 = nullptr;  // "Maximise"
    QAction* Normal1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Manual1 = nullptr;
    QAction* AboutHalvorneSimulation1 = nullptr;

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
    // The steps that Undo and Redo take back and do again. Its clean state is the scenario
    // last loaded or saved (or the one the program started with).
    QUndoStack UndoStack;
    // Scenario files last loaded or saved, the latest first; kept beside the settings file.
    QStringList RecentFiles;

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
    void Undo1Click();
    void Redo1Click();
    void Manual1Click();
    void AboutHalvorneSimulation1Click();
    void RecentFileClick(const QString& path);
    // A scenario file dropped on the window (after the events of the drop are over).
    void FormDropFile(const QString& path);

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
    // Asks for a file and reads it; false when the dialog was cancelled.
    bool LoadScenario();
    // Sets CurrentFileName and reads the file into the parameters, the boxes and the table.
    void ReadScenarioFile(const QString& path);
    // Reads `path` as Load reads the file chosen in its dialog, the grid refilled after it.
    void LoadScenarioFile(const QString& path);
    void LoadAppearance();
    void ApplyAppearance();
    void SaveAppearance();

    // Places the labels, boxes and grid for the window's font: at their design places while
    // their texts fit there, moved and grown only as far as a larger font needs; the window is
    // grown to hold them.
    void LayOutForFont();
    // The outer size the controls need at the window's font.
    QSize NeededOuterSize() const;
    // Runs the check of the edit box that holds the focus, as leaving it would: a menu
    // takes no focus, and its command must see what the box shows.
    void CheckFocusedBox();
    // Gives `window` a copy of the window font, its colour included.
    void CopyWindowFont(QWidget& window) const;
    TEdit* EditBox(int editNumber) const;

    // After the three windows exist: the recent files read, the scenario as it stands the
    // one the undo history starts from.
    void StartScenario();
    // The scenario file named on the command line, loaded at start; not a step to undo.
    void OpenAtStart(const QString& path);
    // What a Save would write differs from what was last loaded or saved.
    bool ScenarioModified() const;
    // Before a modified scenario is set aside (Exit, a file dropped): asks whether to save it.
    // True when it may go: unmodified, saved, or the changes discarded; false when the user
    // cancelled or the save did not happen.
    bool ScenarioMayGo();
    // Makes what changed since the last step a step of the undo history (nothing when nothing
    // changed). Only a Load changes the file name within the history.
    void RecordChange(TScenarioChange change);
    TScenarioState CurrentState() const;
    void RestoreState(const TScenarioState& state, bool withFile);
    // The window's title: the scenario file's name and the modified mark beside the caption.
    void UpdateTitle();
    // The scenario file named by dropped data: one local file whose name ends in ".Sim".
    static QString DroppedScenario(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildMenu();
    // Runs a menu command: what was typed before it is a step of its own, and what the
    // command changed is a step of kind `change`, also when it ends in an error.
    void RunCommand(TScenarioChange change, const std::function<void()>& command);
    // The scenario as it stands is what was loaded or saved.
    void MarkClean(TScenarioChange change);
    // A file was read whole: the clean state, and the file first of the recent ones.
    void MarkLoaded();
    void ShowRecentFiles();
    void AddRecentFile(const QString& path);
    void RemoveRecentFile(const QString& path);
    void WriteRecentFiles();
    void UpdateEditMenu();
    // The settings folder made where it is missing (a failure is raised).
    void MakeSettingsFolder() const;
    TScheduleCells ReadCells() const;
    void WriteCells(const TScheduleCells& cells);
    // The main window's own font object, which the appearance font is read into at start.
    QFont OwnFont;
    QTimer DropTimer;            // loads DroppedFile once the drop's events are over
    QString DroppedFile;
    bool UndoStarted = false;    // StartScenario has run
    TScenarioState Recorded;     // the scenario as the last step (or the start) left it
    TScenarioValues CleanValues; // of the scenario last loaded or saved
};

extern TForm1* Form1;

// The user's decimal separator for typed real numbers.
char LocaleDecimalSeparator();
