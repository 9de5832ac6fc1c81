// SPDX-License-Identifier: MIT
// halvorne-batch: the command line handed to BatchMain with the process's streams.
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "batch_main.h"

int main(int argc, char** argv) {
    // The arguments proper start after argv[0].
    const std::vector<std::string> args(argv + 1, argv + argc);
    // isatty gives 1 only for a terminal.
    return BatchMain(args, stdout, stderr, isatty(fileno(stderr)) == 1);
}
