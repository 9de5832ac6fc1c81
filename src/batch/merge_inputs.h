// SPDX-License-Identifier: MIT
#pragma once
// The partial files a merge reads: named one by one, found in a folder, or listed in a file.

#include <string>
#include <vector>

#include "expected.h"

// Every partial file of `names` and `lists`, in their order: a name of a folder stands for every
// part-*.json in it (in the order of their names), a list for the names in it, one a line ("-"
// for standard input). Standard input may be read once, as a list or as a partial file.
TExpected<std::vector<std::string>> MergeInputs(const std::vector<std::string>& names,
                                                const std::vector<std::string>& lists);
