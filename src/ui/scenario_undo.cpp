// SPDX-License-Identifier: MIT
#include "scenario_undo.h"

#include <utility>

#include "scenario_fields.h"

namespace {

// Compares just the parameters listed in ScenarioFields; a change to one missing from that table
// would go unnoticed here.
bool SameParams(const TSimParams& a, const TSimParams& b) {
    for (const TScenarioField& field : ScenarioFields)
        if (a.*field.Member != b.*field.Member) return false;
    return true;
}

bool SameSchedule(const TDaySchedule& a, const TDaySchedule& b) {
    for (size_t hour = 0; hour < a.size(); ++hour)
        if (a[hour].Cars != b[hour].Cars || a[hour].People != b[hour].People) return false;
    return true;
}

}  // namespace

bool SameFile(const TScenarioState& a, const TScenarioState& b) {
    return a.FileName == b.FileName && a.FileLoadFailed == b.FileLoadFailed;
}

bool SameState(const TScenarioState& a, const TScenarioState& b) {
    return a.Boxes == b.Boxes && a.Cells == b.Cells && SameParams(a.Params, b.Params) &&
           SameSchedule(a.Schedule, b.Schedule) && SameFile(a, b);
}

// The table begins as the held schedule, and ReadScheduleGrid then works on it from the cells'
// texts.
TScenarioValues ValuesOf(const TScenarioState& state, char decimalSeparator) {
    TScenarioValues values{state.Params, state.Schedule};
    ReadScheduleGrid(state.Cells, values.Table, decimalSeparator);
    return values;
}

// Leaves the texts and the file name out, so two states whose boxes merely read differently can
// still be equal; RecordChange relies on this to amend a step instead of pushing one.
bool SameValues(const TScenarioValues& a, const TScenarioValues& b) {
    return SameParams(a.Params, b.Params) && SameSchedule(a.Table, b.Table);
}

QString ChangeName(TScenarioChange change) {
    switch (change) {
        case TScenarioChange::Typing: return QStringLiteral("Typing");
        case TScenarioChange::Delete: return QStringLiteral("Delete");
        case TScenarioChange::Clear: return QStringLiteral("Clear");
        case TScenarioChange::Load: return QStringLiteral("Load");
        case TScenarioChange::Parameter: return QStringLiteral("Parameter Change");
        case TScenarioChange::Check: break;
    }
    return QStringLiteral("Check");
}

TScenarioStep::TScenarioStep(TScenarioChange change, TScenarioState before, TScenarioState after, TRestore restore)
    : Before(std::move(before)), After(std::move(after)), Restore(std::move(restore)) {
    setText(ChangeName(change));
}

// The file name goes back only if this step changed it, so undoing an edit keeps a name given
// later by Save As.
void TScenarioStep::undo() { Restore(Before, !SameFile(Before, After)); }

void TScenarioStep::redo() {
    // QUndoStack::push() calls redo() itself, so that one call must do no work; later calls come
    // from Redo.
    if (!Pushed) {
        Pushed = true;
        return;
    }
    Restore(After, !SameFile(Before, After));
}
