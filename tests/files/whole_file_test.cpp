// SPDX-License-Identifier: MIT
// The whole-file writer's real system calls, watched and failed in a table of calls put in
// place of the system's: the exact order of a save and of an output's commit, and what each
// failure leaves (the message, the old file, no temporary).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "files_test_support.h"
#include "output_file.h"
#include "whole_file.h"
#include "work_file.h"

namespace fs = std::filesystem;

namespace {

// Every call made through the table, in order, and the one call (by its name and its turn
// among calls of that name) that fails with an errno.
struct TWatch {
    std::vector<std::string> Calls;
    std::string FailCall;
    int FailTurn = 1;
    int FailErrno = 0;
    int Seen = 0;
    bool Fails(const char* name) {
        Calls.push_back(name);
        if (FailCall != name || ++Seen != FailTurn) return false;
        errno = FailErrno;
        return true;
    }
};
TWatch* Watch = nullptr;

const TFileSystemCalls Watched = {
    [](const char* path, int flags, mode_t mode) { return Watch->Fails("open") ? -1 : ::open(path, flags, mode); },
    [](int fd, const void* data, size_t size) -> ssize_t {
        if (Watch->Fails("write")) return Watch->FailErrno ? -1 : 0;  // errno 0: a write that takes nothing
        return ::write(fd, data, size);
    },
    [](int fd) { return Watch->Fails("fsync") ? -1 : ::fsync(fd); },
    [](int fd) {
        // A failed close still closes the descriptor, as Linux does.
        const bool fails = Watch->Fails("close");
        const int r = ::close(fd);
        return fails ? -1 : r;
    },
    [](const char* from, const char* to) { return Watch->Fails("rename") ? -1 : ::rename(from, to); },
    [](const char* path) { return Watch->Fails("unlink") ? -1 : ::unlink(path); },
    [](int fd, off_t length) { return Watch->Fails("ftruncate") ? -1 : ::ftruncate(fd, length); },
};

class TWatchedCalls {
public:
    explicit TWatchedCalls(TWatch& w) {
        Watch = &w;
        SetFileSystemCalls(&Watched);
    }
    ~TWatchedCalls() {
        SetFileSystemCalls(nullptr);
        Watch = nullptr;
    }
};

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The names in `folder` but `kept`: what a write left behind.
std::vector<std::string> Others(const TScratchFolder& folder, const std::string& kept) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.Root()))
        if (e.path().filename() != kept) names.push_back(e.path().filename().string());
    return names;
}

// A whole save, then a failure at each call of it in turn.
struct TFailure {
    const char* Call;
    int Turn;
    int Errno;
    const char* Message;  // of the channel
};
const TFailure Failures[] = {
    {"open", 1, ENOSPC, "Disk full"},  // EACCES would have the channel write in place
    {"write", 1, ENOSPC, "Disk full"},
    {"write", 1, 0, "Input/output error"},  // a write of nothing
    {"fsync", 1, EIO, "Input/output error"},
    {"close", 1, EDQUOT, "Disk full"},
    {"rename", 1, EACCES, "File access denied"},
};

}  // namespace

TEST(WholeFile, ASaveMakesItsCallsInOrder) {
    TScratchFolder folder;
    const std::string name = folder.Path("day.Sim");
    Write(name, "old");
    TWatch watch;
    {
        const TWatchedCalls calls(watch);
        TWorkFile file;
        file.OpenWrite(name);
        file.Write("new");
        file.Close();
    }
    // The folder's sync comes last, after the rename.
    EXPECT_EQ(watch.Calls, (std::vector<std::string>{"open", "write", "fsync", "close", "rename", "fsync"}));
    EXPECT_EQ(Read(name), "new");
    EXPECT_TRUE(Others(folder, "day.Sim").empty());
}

TEST(WholeFile, EveryFailedCallOfASaveIsToldAndKeepsTheOldFile) {
    for (const TFailure& f : Failures) {
        SCOPED_TRACE(std::string(f.Call) + " " + std::to_string(f.Errno));
        TScratchFolder folder;
        const std::string name = folder.Path("day.Sim");
        Write(name, "old");
        TWatch watch{{}, f.Call, f.Turn, f.Errno};
        std::string message;
        {
            const TWatchedCalls calls(watch);
            TWorkFile file;
            try {
                file.OpenWrite(name);
                file.Write("new");
                file.Close();
            } catch (const TFileError& e) {
                message = e.Message();
            }
        }
        EXPECT_EQ(message, f.Message);
        EXPECT_EQ(Read(name), "old");
        EXPECT_TRUE(Others(folder, "day.Sim").empty()) << "a temporary was left";
    }
}

TEST(WholeFile, AnOutputCommitsAfterItIsPreparedAndFailuresReplaceNothing) {
    {
        TScratchFolder folder;
        const std::string name = folder.Path("days.csv");
        TWatch watch;
        const TWatchedCalls calls(watch);
        TOutputFile out;
        ASSERT_TRUE(out.Open(name, stdout));
        ASSERT_TRUE(out.Write("a,b\n"));
        ASSERT_TRUE(out.Prepare());
        EXPECT_EQ(watch.Calls, (std::vector<std::string>{"open", "write", "fsync", "close"}));
        EXPECT_FALSE(fs::exists(name));  // only the rename is left
        ASSERT_TRUE(out.Commit());
        EXPECT_EQ(watch.Calls, (std::vector<std::string>{"open", "write", "fsync", "close", "rename", "fsync"}));
        EXPECT_EQ(Read(name), "a,b\n");
    }
    for (const TFailure& f : Failures) {
        SCOPED_TRACE(std::string(f.Call) + " " + std::to_string(f.Errno));
        TScratchFolder folder;
        const std::string name = folder.Path("days.csv");
        Write(name, "old");
        TWatch watch{{}, f.Call, f.Turn, f.Errno};
        const TWatchedCalls calls(watch);
        TOutputFile out;
        const bool ok = out.Open(name, stdout) && out.Write("new") && out.Commit();
        EXPECT_FALSE(ok);
        EXPECT_EQ(out.Error(), f.Errno ? f.Errno : EIO);
        EXPECT_EQ(Read(name), "old");
        EXPECT_TRUE(Others(folder, "days.csv").empty()) << "a temporary was left";
    }
}

// Temporaries a user can tell: the file's name and the program's; those of a run that was
// killed go with the next write of that file.
TEST(WholeFile, TemporariesAreNamedForTheirFileAndStaleOnesGo) {
    TScratchFolder folder;
    const std::string name = folder.Path("trace.csv");
    const std::string stale = folder.Path("trace.csv.halvorne-save-abcd1234.tmp");
    Write(stale, "cut short");
    TOutputFile out;
    ASSERT_TRUE(out.Open(name, stdout));
    const std::vector<std::string> during = Others(folder, "trace.csv");
    ASSERT_EQ(during.size(), 1u);
    EXPECT_TRUE(during[0].starts_with("trace.csv.halvorne-save-") && during[0].ends_with(".tmp")) << during[0];
    EXPECT_NE(during[0], "trace.csv.halvorne-save-abcd1234.tmp");
    ASSERT_TRUE(out.Commit());
    EXPECT_TRUE(Others(folder, "trace.csv").empty());
}
