// SPDX-License-Identifier: MIT
#include "parameter_check.h"

#include "typed_number.h"

// Takes a typed text through conversion, the field's range and the shared percentage limit, and
// stores the value kept before the next field is read. The order of the fields matters: a new
// share is added to whatever the other share holds at that moment.
TFieldCheck CheckParameterField(std::string_view text, const TScenarioField& field, TSimParams& params,
                                char decimalSeparator) {
    int32_t& member = params.*field.Member;
    const int32_t previous = member;
    TInputErrors flags = 0;

    int64_t value = previous;
    if (!text.empty()) {
        const TConvertedNumber converted = ConvertTypedNumber(text, previous, decimalSeparator);
        value = converted.Value;
        flags |= converted.Flags;
    }
    // At full width, so a huge typed value cannot wrap into the range.
    if (value < field.Lowest || value > field.Highest) {
        flags |= ieOutOfRange;
        value = previous;
    }
    member = static_cast<int32_t>(value);

    // The sum reads the new value from params, so it must be stored first. With BusPercent at 60,
    // a LorryPercent of 50 makes 110 and goes back to its previous value.
    if (field.PercentageRule &&
        static_cast<int64_t>(params.BusPercent) + static_cast<int64_t>(params.LorryPercent) > MaxPercentSum) {
        flags |= iePercentOver100;
        member = previous;
    }
    return {flags, std::to_string(member)};
}

void CheckParameters(TParameterBoxes& boxes, TSimParams& params, TInputErrors& inputErrors,
                     TWarningDisplay& display, char decimalSeparator) {
    for (const TScenarioField& field : ParameterFields) {
        inputErrors = 0;
        const TFieldCheck result = CheckParameterField(boxes.Text(field.EditNumber), field, params, decimalSeparator);
        inputErrors = result.Flags;
        if (inputErrors != 0) ShowInputErrors(inputErrors, display);
        boxes.SetText(field.EditNumber, result.Text);
    }
}
