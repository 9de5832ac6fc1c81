// SPDX-License-Identifier: MIT
// What a crafted scenario, name or argument can do to halvorne-batch: standard input read
// once with the lines it has, special files refused without waiting, lines without end
// stopped.

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "batch_test_support.h"

namespace fs = std::filesystem;

namespace {

std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Ends the test process should a run block (a FIFO opened, standard input read twice).
class TBlockingAlarm {
public:
    TBlockingAlarm() { ::alarm(60); }
    ~TBlockingAlarm() { ::alarm(0); }
    TBlockingAlarm(const TBlockingAlarm&) = delete;
    TBlockingAlarm& operator=(const TBlockingAlarm&) = delete;
};

}  // namespace

// Standard input is read once, so a message names the line of the file it came through.
TEST(BatchHostileInput, StandardInputIsReadOnceWithItsOwnLines) {
    TBlockingAlarm alarm;
    TTempFolder folder;
    const std::string file = folder.Path("bad.Sim").string();
    std::vector<std::string> lines = ExampleLines();
    lines[22] = "5000";
    WriteScenario(file, lines);
    const TRunResult direct = RunBatchExecutable({"--seed", "1", file});
    ASSERT_EQ(direct.Status, 2);
    const std::string prefix = "halvorne-batch: " + file + ":23: ";
    ASSERT_EQ(direct.Err.rfind(prefix, 0), 0u) << direct.Err;
    for (const std::string name : {"-", "/dev/stdin"}) {
        const TRunResult piped = RunBatchExecutable({"--seed", "1", name}, "cat " + Quoted(file));
        EXPECT_EQ(piped.Status, 2) << name;
        EXPECT_EQ(piped.Err, "halvorne-batch: " + name + ":23: " + direct.Err.substr(prefix.size()));
    }

    // A good scenario through a pipe gives what the file gives.
    const TRunResult fromFile = RunBatchExecutable({"--seed", "7", "--format", "json", ExampleFile()});
    ASSERT_EQ(fromFile.Status, 0) << fromFile.Err;
    for (const std::string name : {"-", "/dev/stdin"}) {
        const TRunResult piped =
            RunBatchExecutable({"--seed", "7", "--format", "json", name}, "cat " + Quoted(ExampleFile()));
        EXPECT_EQ(piped.Status, 0) << piped.Err;
        std::string expected = fromFile.Out;
        expected.replace(expected.find(ExampleFile()), ExampleFile().size(), name);
        EXPECT_EQ(piped.Out, expected);
    }
}

TEST(BatchHostileInput, SpecialFilesAreRefusedWithoutWaiting) {
    TBlockingAlarm alarm;
    TTempFolder folder;
    const std::string fifo = folder.Path("pipe.Sim").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {fifo, std::string("/dev/zero")}) {
        const TRunResult r = RunBatchExecutable({"--seed", "1", name});
        EXPECT_EQ(r.Status, 2) << name;
        EXPECT_EQ(r.Err, "halvorne-batch: " + name + ": '" + name + "' is not a regular file.\n");
        EXPECT_EQ(r.Out, "");
    }
    const TRunResult folderRun = RunBatchExecutable({"--seed", "1", folder.Path("").string()});
    EXPECT_EQ(folderRun.Status, 2);
    EXPECT_NE(folderRun.Err.find("' is a folder.\n"), std::string::npos) << folderRun.Err;
}

// Zeros or NUL bytes without end through a pipe, and a file with a 3 MiB line: the read stops
// at its bound and the run ends with status 2, where it used to grow and abort.
TEST(BatchHostileInput, EndlessLinesStopWithTheDocumentedStatus) {
    TBlockingAlarm alarm;
    for (const char* feed : {"tr '\\0' 0 </dev/zero", "cat /dev/zero"}) {
        const TRunResult r = RunBatchExecutable({"--seed", "1", "-"}, feed);
        EXPECT_EQ(r.Status, 2) << feed;
        EXPECT_EQ(r.Err, "halvorne-batch: -:1: a line of 1048576 characters; a value has at most 32\n") << feed;
    }
    TTempFolder folder;
    const std::string file = folder.Path("long.Sim").string();
    std::vector<std::string> lines = ExampleLines();
    lines[6] = std::string(3 << 20, '0');
    WriteScenario(file, lines);
    const TRunResult longLine = RunBatchExecutable({"--seed", "1", file});
    EXPECT_EQ(longLine.Status, 2);
    EXPECT_EQ(longLine.Err.rfind("halvorne-batch: " + file + ":7: a line of ", 0), 0u) << longLine.Err;
}
