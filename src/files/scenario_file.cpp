// SPDX-License-Identifier: MIT
#include "scenario_file.h"

#include "integer_text.h"

// Turns a scenario into a fixed sequence of decimal lines and back. The lines carry no names, so a
// value is known only by its position: ScenarioFileText, SaveScenario and LoadScenario must walk
// the fields and hours in the same order. Loading fills the caller's objects as it goes, so after
// an error they may mix new and old values.
std::string ScenarioFileText(const TSimParams& params, const TDaySchedule& schedule) {
    std::string text;
    const auto line = [&text](int32_t value) { text += std::to_string(value) + "\r\n"; };
    for (const TScenarioField& field : ScenarioFields) line(params.*field.Member);
    for (const THourDemand& hour : schedule) {
        line(hour.Cars);
        line(hour.People);
    }
    return text;
}

void SaveScenario(TWorkFile& file, const std::string& fileName, const TSimParams& params,
                  const TDaySchedule& schedule) {
    TWorkFileGuard guard(file);
    file.OpenWrite(fileName);
    for (const TScenarioField& field : ScenarioFields) {
        file.Write(params.*field.Member);
        file.WriteLine();
    }
    for (const THourDemand& hour : schedule) {
        file.Write(hour.Cars);
        file.WriteLine();
        file.Write(hour.People);
        file.WriteLine();
    }
    file.Close();
}

void LoadScenario(TWorkFile& file, const std::string& fileName, TSimParams& params, TDaySchedule& schedule,
                  const std::function<void(const TScenarioField& field, const std::string& text)>&
                      parameterLineRead,
                  TScenarioLines* valueLines) {
    TWorkFileGuard guard(file);
    file.OpenRead(fileName);
    // Must run right after the read it belongs to, since it takes whichever line was read last.
    const auto noteLine = [&](size_t index) {
        if (valueLines) (*valueLines)[index] = file.LastReadLine();
    };
    for (const TScenarioField& field : ScenarioFields) {
        // Read as text and converted here, not through ReadInteger, because the callback and the
        // error message need the line itself.
        const std::string text = file.ReadLine();
        const auto value = IntegerTextValue(text);
        if (!value) {
            // The mark is invisible in the message: say it is there.
            constexpr std::string_view mark = "\xEF\xBB\xBF";
            // Looked at only once conversion has failed. The mark's three bytes are cut from the
            // quoted text, so a marked 5 is shown as '5' and the mark is named after it.
            if (std::string_view(text).starts_with(mark))
                throw TFileError(std::string(NotValidIntegerError(text.substr(mark.size())).Message()) +
                                     ": the line begins with a UTF-8 byte-order mark; save the file as plain text "
                                     "without one",
                                 file.LastReadLine());
            throw NotValidIntegerError(text, file.LastReadLine());
        }
        // Stored before the callback runs, so a callback that looks at params finds the new value
        // there.
        params.*field.Member = *value;
        noteLine(ParameterValueIndex(field));
        if (parameterLineRead) parameterLineRead(field, text);
    }
    // Each value is stored as soon as it is read, so a failure keeps those before it.
    for (size_t hour = 0; hour < schedule.size(); ++hour) {
        schedule[hour].Cars = file.ReadInteger();
        noteLine(CarsValueIndex(hour));
        schedule[hour].People = file.ReadInteger();
        noteLine(PeopleValueIndex(hour));
    }
    file.Close();
}
