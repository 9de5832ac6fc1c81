#pragma once
// The check of the six scenario parameters typed into the main window's edit boxes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "input_errors.h"
#include "sim_types.h"

// One field of the parameter check.
struct TParameterField {
    int Order;                        // 1..6, the order of checking and of the warnings
    int EditNumber;                   // 1..6 for Edit1..Edit6
    int32_t TSimParams::*Member;      // the parameter the box holds
    int32_t Lowest;                   // inclusive
    int32_t Highest;                  // inclusive
    bool PercentageRule;              // BusPercent + LorryPercent must not exceed 100
};

// The six fields in checking order. Neither the member order of TSimParams nor the file order.
inline constexpr std::array<TParameterField, 6> ParameterFields = {{
    {1, 1, &TSimParams::RoadLength, 500, 5000, false},
    {2, 2, &TSimParams::BusPercent, 0, 100, true},
    {3, 3, &TSimParams::LorryPercent, 0, 100, true},
    {4, 4, &TSimParams::CrossingTime, 3, 10, false},
    {5, 5, &TSimParams::MoveForward, 50, 200, false},
    {6, 6, &TSimParams::MoveVariation, 2, 20, false},
}};

struct TFieldCheck {
    TInputErrors Flags;  // this field's word; 0 when nothing was found
    std::string Text;    // the decimal text of the value kept, for the edit box
};

// Checks one field's typed text against `params` and updates its member in place: an empty
// text keeps the value; a malformed one keeps it with flags; a value out of range (compared
// at full width) or a percentage sum over 100 puts the previous value back with flags.
TFieldCheck CheckParameterField(std::string_view text, const TParameterField& field, TSimParams& params,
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
