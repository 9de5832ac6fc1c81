// SPDX-License-Identifier: MIT
#pragma once
// Undo and redo of the main window's scenario. A step holds what the six boxes and the demand
// cells showed before and after it, with the values behind them (and, for a Load, the file
// name), so an undo puts back exactly what the window held.

#include <QString>
#include <QUndoCommand>
#include <array>
#include <functional>
#include <string>

#include "schedule_grid.h"
#include "sim_types.h"

struct TScenarioState {
    std::array<std::string, 6> Boxes;  // Edit1 .. Edit6 as shown
    TScheduleCells Cells;              // as shown, checked or not
    TSimParams Params;                 // as last accepted or loaded
    TDaySchedule Schedule;             // as last checked or loaded
    QString FileName;
    bool FileLoadFailed = false;
};

bool SameState(const TScenarioState& a, const TScenarioState& b);
bool SameFile(const TScenarioState& a, const TScenarioState& b);

// What a Save would write: the parameters held and the table as its check reads the cells.
struct TScenarioValues {
    TSimParams Params;
    TDaySchedule Table;
};
TScenarioValues ValuesOf(const TScenarioState& state, char decimalSeparator);
bool SameValues(const TScenarioValues& a, const TScenarioValues& b);

// What a step did; its name follows "Undo" and "Redo" in the Edit menu.
enum class TScenarioChange { Typing, Delete, Clear, Load, Parameter, Check };
QString ChangeName(TScenarioChange change);

class TScenarioStep : public QUndoCommand {
public:
    // Puts a state back into the window; the file name too when `withFile` is set.
    using TRestore = std::function<void(const TScenarioState& state, bool withFile)>;

    TScenarioStep(TScenarioChange change, TScenarioState before, TScenarioState after, TRestore restore);

    void undo() override;
    void redo() override;
    // A change of texts alone (a check putting "12" for "12.5") is no step of its own: it
    // becomes part of the step that led to the state it changed.
    void Amend(const TScenarioState& after) { After = after; }

private:
    TScenarioState Before;
    TScenarioState After;
    bool Pushed = false;  // the first redo is the push: the window already holds After
    TRestore Restore;
};
