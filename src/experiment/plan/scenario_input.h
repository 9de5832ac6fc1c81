// SPDX-License-Identifier: MIT
#pragma once
// A scenario file as a run of the experiment library takes it, read through the file channel.

#include <cstddef>
#include <string>

#include "expected.h"
#include "plan/experiment_plan.h"

// A scenario with the SHA-256 of its file's bytes, which ties results to the file.
struct TScenarioInput {
    TBaseScenario Base;  // FileName as given
    std::string Sha256;
};

// Reads `name` ("-" and /dev/stdin: standard input, once) and holds it to the strict reading of
// a batch run: exactly 54 lines of one integer each. A problem says what is wrong without the
// name; its Line is the file's line it concerns, 0 for the file as a whole.
TExpected<TScenarioInput> ReadScenarioInput(const std::string& name);

// The first `limit` bytes of a file as ReadFileStart reads them. The file channel raises its
// errors; the experiment library meets them here, as a problem with the channel's message.
TExpected<std::string> ReadFileBytes(const std::string& name, size_t limit, bool standardInputAllowed);
