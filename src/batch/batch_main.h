// SPDX-License-Identifier: MIT
#pragma once
// The whole of halvorne-batch behind main(), callable from tests.

#include <cstdio>
#include <string>
#include <vector>

// Runs the command line `args` (without the program name), writing the summary and a "-" trace
// to `out` and messages and the progress bar to `err`. `errIsTerminal` decides the default of
// the progress bar. Returns the exit status: 0 done, 1 output not written, 2 usage or scenario error.
int BatchMain(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool errIsTerminal);
