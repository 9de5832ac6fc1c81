// SPDX-License-Identifier: MIT
// What merge reads: partial files of either format version, from files or standard input, and
// nothing that could hold it for ever or without end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "batch_test_support.h"

namespace fs = std::filesystem;

namespace {

const fs::path VersionOne = fs::path(BATCH_DATA) / "partial-v1";

std::string ShellWord(const std::string& s) {
    std::string out = "'";
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

// Files of format version 1, written before the check value covered the head, merge to the
// summary the run itself gives today.
TEST(BatchMerge, VersionOnePartsStillMergeToTheRunsSummary) {
    TTempFolder folder;
    fs::copy_file(ExampleFile(), folder.Path("example.Sim"));
    const fs::path here = fs::current_path();
    fs::current_path(folder.Path(""));
    for (const char* format : {"text", "json", "csv"}) {
        SCOPED_TRACE(format);
        const TRunResult run = RunBatchMain({"--seed", "9", "--replications", "3", "--vary", "CrossingTime=3,5",
                                             "--by-hour", "--format", format, "example.Sim"});
        const TRunResult merged = RunBatchMain({"merge", "--format", format, (VersionOne / "part-2.json").string(),
                                                (VersionOne / "part-1.json").string()});
        EXPECT_EQ(merged.Status, 0) << merged.Err;
        EXPECT_EQ(merged.Out, run.Out);
    }
    fs::current_path(here);
}

// A FIFO would wait for a writer for ever and /dev/zero never ends: both are refused at once,
// as a folder is. Standard input is read once, also when named twice.
TEST(BatchMerge, OnlyRegularFilesOrStandardInputAreRead) {
    TTempFolder folder;
    const std::string fifo = folder.Path("fifo.json").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string dir = folder.Path("").string();
    const struct {
        std::string Name;
        std::string Message;
    } refused[] = {
        {fifo, fifo + ": '" + fifo + "' is not a regular file."},
        {"/dev/zero", "/dev/zero: '/dev/zero' is not a regular file."},
        {dir, dir + ": no partial file (part-*.json) in the folder"},
    };
    for (const auto& r : refused) {
        const TRunResult merged = RunBatchExecutable({"merge", r.Name});
        EXPECT_EQ(merged.Status, 2);
        EXPECT_EQ(merged.Err, "halvorne-batch: " + r.Message + "\n");
    }

    const std::string part1 = (VersionOne / "part-1.json").string();
    const std::string part2 = (VersionOne / "part-2.json").string();
    const TRunResult files = RunBatchExecutable({"merge", part1, part2});
    ASSERT_EQ(files.Status, 0) << files.Err;
    for (const char* name : {"-", "/dev/stdin"}) {
        const TRunResult piped = RunBatchExecutable({"merge", part1, name}, "cat " + ShellWord(part2));
        EXPECT_EQ(piped.Status, 0) << piped.Err;
        EXPECT_EQ(piped.Out, files.Out);
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"merge", "-", "-"}, std::vector<std::string>{"merge", "--list", "-", "-"}}) {
        const TRunResult twice = RunBatchExecutable(args, "cat " + ShellWord(part2));
        EXPECT_EQ(twice.Status, 2);
        EXPECT_EQ(twice.Err, "halvorne-batch: -: standard input is read once, and is given twice\n");
    }
}

// 100,000 shards are too many names for a command line: a folder stands for every part-*.json
// in it, and --list names the parts one a line, from a file or standard input.
TEST(BatchMerge, AFolderOrAListNamesTheParts) {
    TTempFolder folder;
    const std::string part1 = (VersionOne / "part-1.json").string();
    const std::string part2 = (VersionOne / "part-2.json").string();
    const TRunResult files = RunBatchExecutable({"merge", part2, part1});
    ASSERT_EQ(files.Status, 0) << files.Err;
    const TRunResult inFolder = RunBatchExecutable({"merge", VersionOne.string()});
    EXPECT_EQ(inFolder.Status, 0) << inFolder.Err;
    EXPECT_EQ(inFolder.Out, files.Out);

    const std::string list = folder.Path("parts.txt").string();
    std::FILE* f = std::fopen(list.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%s\r\n\n%s\n", part2.c_str(), part1.c_str());  // blank lines and CR LF are let be
    std::fclose(f);
    const TRunResult listed = RunBatchExecutable({"merge", "--list", list});
    EXPECT_EQ(listed.Status, 0) << listed.Err;
    EXPECT_EQ(listed.Out, files.Out);
    const TRunResult piped = RunBatchExecutable({"merge", part1, "--list=-"}, "echo " + ShellWord(part2));
    EXPECT_EQ(piped.Status, 0) << piped.Err;
    EXPECT_EQ(piped.Out, files.Out);
    const TRunResult missing = RunBatchExecutable({"merge", "--list", folder.Path("none.txt").string()});
    EXPECT_EQ(missing.Status, 2);
    EXPECT_EQ(missing.Err, "halvorne-batch: " + folder.Path("none.txt").string() + ": File not found\n");
}
