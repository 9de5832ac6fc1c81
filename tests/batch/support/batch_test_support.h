// SPDX-License-Identifier: MIT
#pragma once
// Scenario files and command runs for the batch tests.

#include <filesystem>
#include <string>
#include <vector>

#include "sim_types.h"

std::string ExampleFile();  // the example scenario shipped with the program
std::string ReadWholeFile(const std::filesystem::path& path);

// A folder of its own for one test, removed at the end.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    std::filesystem::path Path(const std::string& name) const { return Folder / name; }

private:
    std::filesystem::path Folder;
};

// The lines of the example scenario, without line ends.
std::vector<std::string> ExampleLines();
// Writes `lines`, each ending in CR LF.
void WriteScenario(const std::filesystem::path& path, const std::vector<std::string>& lines);

struct TRunResult {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Runs the halvorne-batch executable with `args` (each passed as one word), its standard
// input the output of the shell command `feed` through a pipe, or /dev/null.
TRunResult RunBatchExecutable(const std::vector<std::string>& args, const std::string& feed = "");
// Runs BatchMain in this process, capturing both streams.
TRunResult RunBatchMain(const std::vector<std::string>& args);

// Reads a scenario file the way the batch runner does; fails the test on an error.
void LoadForTest(const std::string& file, TSimParams& params, TDaySchedule& schedule);
