// SPDX-License-Identifier: MIT
#include "plan/scenario_input.h"

#include "file_error.h"
#include "sha256.h"
#include "strict_scenario.h"
#include "work_file.h"

TExpected<std::string> ReadFileBytes(const std::string& name, size_t limit, bool standardInputAllowed) {
    try {
        return ReadFileStart(name, limit, standardInputAllowed);
    } catch (const TFileError& e) {
        return TProblem{e.Message(), e.Line};
    }
}

TExpected<TScenarioInput> ReadScenarioInput(const std::string& name) {
    // A scenario is a few hundred bytes; anything far beyond is refused without reading it all.
    // Any name but standard input must be a regular file, so a FIFO or a device cannot hold the run.
    constexpr size_t limit = 1 << 20;
    TExpected<std::string> bytes = ReadFileBytes(name, limit + 1, true);
    if (!bytes) return TProblem{bytes.Problem().Message};
    const bool cut = bytes->size() > limit;
    if (cut) bytes->resize(limit);
    TScenarioInput input;
    input.Base.FileName = name;
    if (const TExpected<void> read = ReadStrictScenario(*bytes, input.Base.Params, input.Base.Schedule, cut); !read)
        return read.Problem();
    input.Sha256 = Sha256Hex(*bytes);
    return input;
}
