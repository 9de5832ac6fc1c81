// SPDX-License-Identifier: MIT
#include "batch_test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "batch_main.h"
#include "strict_scenario.h"

namespace fs = std::filesystem;

std::string ExampleFile() { return BATCH_EXAMPLE; }

// Reads in binary, so CR LF line ends come back as stored. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TTempFolder::TTempFolder() {
    // mkdtemp overwrites the six X in place, so it needs a writable string; the folder's real name
    // is in it only after the call.
    std::string pattern = (fs::temp_directory_path() / "batch_test_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    Folder = pattern;
}

TTempFolder::~TTempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
}

std::vector<std::string> ExampleLines() {
    std::istringstream in(ReadWholeFile(ExampleFile()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // getline leaves the CR of a CR LF ending on the line; WriteScenario adds it again.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

void WriteScenario(const fs::path& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : lines) out << line << "\r\n";
}

namespace {

// Quotes a word for the shell. A quote inside closes the string, adds an escaped quote and reopens
// it: a'b becomes 'a'\''b'.
std::string ShellWord(const std::string& s) {
    std::string out = "'";
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

// Runs through the shell with both streams sent to files, which are read before the temporary
// folder goes at return. `feed` is put in unquoted, as it is a command itself; in a pipeline the
// status is that of the last command, the executable.
TRunResult RunBatchExecutable(const std::vector<std::string>& args, const std::string& feed) {
    TTempFolder folder;
    std::string command = feed.empty() ? std::string() : feed + " | ";
    command += ShellWord(BATCH_EXECUTABLE);
    for (const std::string& a : args) command += " " + ShellWord(a);
    command += " >" + ShellWord(folder.Path("out").string()) + " 2>" + ShellWord(folder.Path("err").string());
    if (feed.empty()) command += " </dev/null";
    const int raw = std::system(command.c_str());
    TRunResult r;
    // The raw value is a wait status, not an exit code; -1 stands for a shell that did not exit
    // normally.
    r.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.Out = ReadWholeFile(folder.Path("out"));
    r.Err = ReadWholeFile(folder.Path("err"));
    return r;
}

TRunResult RunBatchMain(const std::vector<std::string>& args) {
    char* outData = nullptr;
    char* errData = nullptr;
    size_t outSize = 0;
    size_t errSize = 0;
    std::FILE* out = open_memstream(&outData, &outSize);
    std::FILE* err = open_memstream(&errData, &errSize);
    TRunResult r;
    r.Status = BatchMain(args, out, err, false);
    // The buffer pointers and sizes are settled only by a flush or close, so both streams are
    // closed before they are read. The buffers then belong to the caller, who frees them.
    std::fclose(out);
    std::fclose(err);
    r.Out.assign(outData, outSize);
    r.Err.assign(errData, errSize);
    std::free(outData);
    std::free(errData);
    return r;
}

// A failed ASSERT returns from this function only, so the calling test runs on unless it checks
// for the failure itself.
void LoadForTest(const std::string& file, TSimParams& params, TDaySchedule& schedule) {
    const TExpected<void> read = ReadStrictScenario(ReadWholeFile(file), params, schedule);
    ASSERT_TRUE(read) << read.Problem().Line << ": " << read.Problem().Message;
}
