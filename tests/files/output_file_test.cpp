// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

#include "files_test_support.h"
#include "output_file.h"

namespace fs = std::filesystem;

namespace {

// Checks that output files are written under a temporary name and take their real name only at
// Commit, so a reader sees the old content or the whole new content. The usual order is Open, any
// number of Write calls, then Commit; Abandon or destruction without Commit drops the new text.
// Standard output and devices are written directly instead. The remaining tests cover refused
// opens, which must leave nothing behind, and the comparison that tells whether two names mean one
// file.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

TEST(OutputFile, AFileAppearsWholeAtCommitAndNeverBefore) {
    TScratchFolder folder;
    const std::string name = folder.Path("out.csv");
    {
        TOutputFile out;
        ASSERT_TRUE(out.Open(name, stdout));
        EXPECT_FALSE(out.IsStream());
        const std::string big(3 << 20, 'x');  // more than one buffer's worth
        const std::string block(100 << 10, 'y');  // written as it is, after what is buffered
        EXPECT_TRUE(out.Write("a,b\n"));
        EXPECT_TRUE(out.Write(big));
        EXPECT_TRUE(out.Write("c\n"));
        EXPECT_TRUE(out.Write(block));
        EXPECT_TRUE(out.Write("d\n"));
        EXPECT_FALSE(fs::exists(name));  // only the temporary file so far
        // The single entry is the temporary file, which lies in the same folder as the target. A
        // rename within one file system replaces a name in one step.
        EXPECT_EQ(folder.Names().size(), 1u);
        ASSERT_TRUE(out.Commit());
        // Small pieces around large ones would come out in the wrong order if a large block
        // overtook text that was still buffered.
        EXPECT_EQ(Read(name), "a,b\n" + big + "c\n" + block + "d\n");
    }
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.csv"});
    struct stat info {};
    ASSERT_EQ(::stat(name.c_str(), &info), 0);
    // The mask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A new file gets the mode an ordinary creation would give: with a mask of 022 that is 0644,
    // not the tighter mode that temporary files often have.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);

    // Replacing keeps the old file until Commit, and its mode; abandoning leaves it as it was.
    ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
    // This helper rewrites the file in place, so the mode 0640 set just before stays on it.
    Write(name, "old\n");
    {
        TOutputFile out;
        ASSERT_TRUE(out.Open(name, stdout));
        out.Write("new\n");
        out.Abandon();
    }
    EXPECT_EQ(Read(name), "old\n");
    {
        TOutputFile out;  // destroyed without Commit, as by an interrupted run
        ASSERT_TRUE(out.Open(name, stdout));
        out.Write("cut in the mid");
    }
    EXPECT_EQ(Read(name), "old\n");
    // Neither the abandoned nor the destroyed output may leave its temporary file.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.csv"});
    {
        TOutputFile out;
        ASSERT_TRUE(out.Open(name, stdout));
        out.Write("new\n");
        ASSERT_TRUE(out.Commit());
    }
    EXPECT_EQ(Read(name), "new\n");
    ASSERT_EQ(::stat(name.c_str(), &info), 0);
    // With a mask of 022 a newly created file would have 0644, so 0640 shows that the mode was
    // taken over from the replaced file.
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // A link stays a link; the file it names is replaced.
    const std::string link = folder.Path("link.csv");
    fs::create_symlink(name, link);
    {
        TOutputFile out;
        ASSERT_TRUE(out.Open(link, stdout));
        out.Write("through the link\n");
        ASSERT_TRUE(out.Commit());
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(name), "through the link\n");
}

TEST(OutputFile, StreamsAndDevicesAreWrittenAsTheyAre) {
    char* data = nullptr;
    size_t size = 0;
    std::FILE* memory = open_memstream(&data, &size);
    {
        TOutputFile out;
        // The name "-" selects the stream passed as the second argument, here one in memory so
        // that the text can be read back.
        ASSERT_TRUE(out.Open("-", memory));
        EXPECT_TRUE(out.IsStream());
        out.Write("to standard output\n");
        ASSERT_TRUE(out.Commit());
    }
    // The stream is still open after Commit and is closed by its owner. Closing also brings data
    // and size up to date, so it has to come before they are read.
    std::fclose(memory);
    EXPECT_EQ(std::string(data, size), "to standard output\n");
    std::free(data);

    TOutputFile null;
    ASSERT_TRUE(null.Open("/dev/null", stdout));
    EXPECT_TRUE(null.IsStream());
    null.Write("gone");
    EXPECT_TRUE(null.Commit());
    // Replacing by rename would have left a regular file here.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    TOutputFile full;
    ASSERT_TRUE(full.Open("/dev/full", stdout));
    // Every write to this device fails with ENOSPC. The result of Write is not checked, because
    // short text may still be in the buffer; Commit has to report the failure.
    full.Write("no room");
    EXPECT_FALSE(full.Commit());
    EXPECT_EQ(full.Error(), ENOSPC);
}

TEST(OutputFile, WhatCannotBeOpenedCreatesNothing) {
    TScratchFolder folder;
    TOutputFile out;
    EXPECT_FALSE(out.Open(folder.Path("no/such/folder/x.csv"), stdout));
    EXPECT_EQ(out.Error(), ENOENT);
    EXPECT_FALSE(out.Open(folder.Root().string(), stdout));
    EXPECT_EQ(out.Error(), EISDIR);
    // After a failed Open there is nothing to write to, and Write says so by returning false.
    EXPECT_FALSE(out.Write("x"));
    EXPECT_TRUE(folder.Names().empty());

    Write(folder.Path("kept.csv"), "kept\n");
    ASSERT_EQ(::chmod(folder.Path("kept.csv").c_str(), 0644), 0);
    AsUnprivileged(folder, [&] {
        // A folder without write permission takes no new entries. That stops the new file and also
        // the replacement of kept.csv, as both begin with a temporary file beside the target.
        ASSERT_EQ(::chmod(folder.Root().c_str(), 0555), 0);
        TOutputFile refused;
        EXPECT_FALSE(refused.Open(folder.Path("new.csv"), stdout));
        EXPECT_EQ(refused.Error(), EACCES);
        EXPECT_FALSE(refused.Open(folder.Path("kept.csv"), stdout));
        EXPECT_EQ(refused.Error(), EACCES);
        // The mode outlives the child process, so it is put back here.
        ASSERT_EQ(::chmod(folder.Root().c_str(), 0755), 0);
    });
    EXPECT_EQ(Read(folder.Path("kept.csv")), "kept\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"kept.csv"});
}

TEST(OutputFile, SameFileUnderAnotherName) {
    TScratchFolder folder;
    const std::string a = folder.Path("a.Sim");
    Write(a, "x");
    fs::create_hard_link(a, folder.Path("hard.Sim"));
    fs::create_symlink(a, folder.Path("soft.Sim"));
    // The folder has to exist, or the system could not resolve sub/../a.Sim.
    fs::create_directory(folder.Path("sub"));
    EXPECT_TRUE(SameRegularFile(a, folder.Path("hard.Sim")));
    EXPECT_TRUE(SameRegularFile(a, folder.Path("soft.Sim")));
    EXPECT_TRUE(SameRegularFile(a, folder.Path("sub/../a.Sim")));
    // Two names can match before the file exists, as long as they lead to the same place.
    EXPECT_TRUE(SameRegularFile(folder.Path("new.csv"), folder.Path("sub/../new.csv")));
    EXPECT_FALSE(SameRegularFile(a, folder.Path("new.csv")));
    EXPECT_FALSE(SameRegularFile(folder.Path("new.csv"), folder.Path("other.csv")));
    EXPECT_FALSE(SameRegularFile("-", "-"));
    // Identical names are not enough: streams and devices are not regular files, and writing to
    // them replaces nothing.
    EXPECT_FALSE(SameRegularFile("/dev/null", "/dev/null"));
}
