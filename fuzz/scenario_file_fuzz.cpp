// SPDX-License-Identifier: MIT
// The scenario file reader on a file holding the input: what it stores, what it reports
// for each parameter line, and where it stops, against the reading rules restated in memory.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scenario_file.h"
#include "temp_file.h"
#include "text_reference.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "LoadScenario: %s\n", what);
    std::abort();
}

// Values no reader produces by chance, so a member the load must not touch shows.
constexpr int32_t Untouched = -1234567;

struct TExpected {
    TSimParams Params;
    TDaySchedule Schedule;
    std::vector<std::string> ParameterTexts;  // the lines reported, in order
    std::string Error;                        // empty when the load succeeds
    int ErrorLine = 0;
    int FailedDemandItem = -1;                // 0..47, its value is left to the reader
};

TExpected ExpectedLoad(std::string_view text, const TSimParams& start, const TDaySchedule& schedule) {
    TExpected e{start, schedule, {}, {}, 0, -1};
    TReferenceText in(text);
    for (const TScenarioField& line : ScenarioFields) {
        const std::string lineText = in.ReadLine();
        const std::optional<int32_t> value = IntegerTextValue(lineText);
        if (!value) {
            // A line that begins with a UTF-8 byte-order mark is told so, the mark left out.
            constexpr std::string_view mark = "\xEF\xBB\xBF";
            if (std::string_view(lineText).starts_with(mark))
                e.Error = "'" + lineText.substr(mark.size()) +
                          "' is not a valid integer value: the line begins with a UTF-8 byte-order mark; save the "
                          "file as plain text without one";
            else
                e.Error = "'" + lineText + "' is not a valid integer value";
            e.ErrorLine = in.LastLine();
            return e;
        }
        e.Params.*line.Member = *value;
        e.ParameterTexts.push_back(lineText);
    }
    for (int item = 0; item < 48; ++item) {
        const std::optional<int32_t> value = in.ReadInteger();
        if (!value) {
            e.Error = InvalidNumericInputMessage;
            e.ErrorLine = in.LastLine();
            e.FailedDemandItem = item;
            return e;
        }
        THourDemand& hour = e.Schedule[static_cast<size_t>(item / 2)];
        (item % 2 == 0 ? hour.Cars : hour.People) = *value;
    }
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFuzzTempFile temp("input.Sim");
    temp.Write(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const TSimParams start{Untouched, Untouched, Untouched, Untouched, Untouched, Untouched};
    TDaySchedule startSchedule;
    startSchedule.fill({Untouched, Untouched});
    const TExpected want = ExpectedLoad(text, start, startSchedule);

    TSimParams params = start;
    TDaySchedule schedule = startSchedule;
    std::vector<std::string> reported;
    int expectedLineNumber = 1;
    TWorkFile file;
    std::string error;
    int errorLine = 0;
    try {
        LoadScenario(file, temp.Name(), params, schedule,
                     [&](const TScenarioField& line, const std::string& lineText) {
                         if (static_cast<int>(ParameterValueIndex(line)) + 1 != expectedLineNumber++) Fail("parameter lines reported out of order");
                         // Stored before it is reported.
                         if (params.*line.Member != *IntegerTextValue(lineText)) Fail("line reported before it was stored");
                         reported.push_back(lineText);
                     });
    } catch (const TFileError& e) {
        error = e.Message();
        errorLine = e.Line;
    }
    if (file.IsOpen()) Fail("file left open");
    // The whole message, a NUL byte of the file included.
    if (error != want.Error) Fail("wrong error message");
    if (errorLine != want.ErrorLine) Fail("error names the wrong line");
    if (reported != want.ParameterTexts) Fail("wrong parameter lines reported");
    for (const TScenarioField& line : ScenarioFields)
        if (params.*line.Member != want.Params.*line.Member) Fail("wrong parameter stored or kept");
    for (int item = 0; item < 48; ++item) {
        if (item == want.FailedDemandItem) continue;
        const THourDemand& got = schedule[static_cast<size_t>(item / 2)];
        const THourDemand& exp = want.Schedule[static_cast<size_t>(item / 2)];
        if ((item % 2 == 0 ? got.Cars : got.People) != (item % 2 == 0 ? exp.Cars : exp.People))
            Fail("wrong demand value stored or kept");
    }
    return 0;
}
