// SPDX-License-Identifier: MIT
#pragma once
// The check of the six scenario parameters typed into the main window's edit boxes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "input_errors.h"
#include "sim_types.h"

// The six fields in checking order, which is the order of the edit boxes: neither the member
// order of TSimParams nor the file order.
inline constexpr std::array<TScenarioField, 6> ParameterFields = [] {
    std::array<TScenarioField, 6> fields = ScenarioFields;
    for (const TScenarioField& field : ScenarioFields) fields[static_cast<size_t>(field.EditNumber - 1)] = field;
    return fields;
}();

struct TFieldCheck {
    TInputErrors Flags;  // this field's word; 0 when nothing was found
    std::string Text;    // the decimal text of the value kept, for the edit box
};

// Checks one field's typed text against `params` and updates its member in place: an empty
// text keeps the value; a malformed one keeps it with flags; a value out of range (compared
// at full width) or a percentage sum over 100 puts the previous value back with flags.
TFieldCheck CheckParameterField(std::string_view text, const TScenarioField& field, TSimParams& params,
                                char decimalSeparator = '.');

// The window's six edit boxes, numbered 1..6 for Edit1..Edit6.
class TParameterBoxes {
public:
    virtual ~TParameterBoxes() = default;
    virtual std::string Text(int editNumber) = 0;
    virtual void SetText(int editNumber, const std::string& text) = 0;
};

// Checks the six fields in order. For each: clears `inputErrors`, reads its box, checks it,
// shows its warning if any (one per faulty field) and then writes the box back.
// Afterwards `inputErrors` holds the last field's word.
void CheckParameters(TParameterBoxes& boxes, TSimParams& params, TInputErrors& inputErrors,
                     TWarningDisplay& display, char decimalSeparator = '.');
