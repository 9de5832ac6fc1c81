// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "files_test_support.h"
#include "recent_files.h"

namespace {

using TPaths = std::vector<std::string>;

TEST(RecentFiles, AddPutsFirstMovesRepeatsAndKeepsTheNewest) {
    TPaths paths;
    // Ten names go into a list of eight, so the two oldest, 1 and 2, drop off the end.
    for (int i = 1; i <= 10; ++i) AddRecentFile(paths, "/s/" + std::to_string(i) + ".Sim");
    ASSERT_EQ(paths.size(), MaxRecentFiles);
    EXPECT_EQ(paths.front(), "/s/10.Sim");
    EXPECT_EQ(paths.back(), "/s/3.Sim");
    AddRecentFile(paths, "/s/5.Sim");
    // The repeat moves to the front instead of being added: 10 to 6 slip back one place, 4 and 3
    // stay where they were, and the length is still eight.
    EXPECT_EQ(paths, (TPaths{"/s/5.Sim", "/s/10.Sim", "/s/9.Sim", "/s/8.Sim", "/s/7.Sim", "/s/6.Sim", "/s/4.Sim",
                             "/s/3.Sim"}));
    // A name no line can hold is never listed.
    for (const std::string& bad : {std::string(), std::string("/s/a\nb.Sim"), std::string("/s/a\rb.Sim")}) {
        AddRecentFile(paths, bad);
        EXPECT_EQ(paths.front(), "/s/5.Sim");
    }
    RemoveRecentFile(paths, "/s/10.Sim");
    EXPECT_EQ(paths.size(), MaxRecentFiles - 1);
    EXPECT_EQ(paths[1], "/s/9.Sim");
}

TEST(RecentFiles, SavedAndReadBack) {
    TScratchFolder folder;
    const std::string list = folder.Path(RecentFilesFileName);
    TWorkFile file;
    // A space, UTF-8 bytes beyond ASCII and a relative path all have to come through unchanged.
    const TPaths paths = {"/home/u/rush hour.Sim", "/tmp/\xc3\xa9t\xc3\xa9.Sim", "relative.Sim"};
    SaveRecentFiles(file, list, paths);
    EXPECT_EQ(ReadBytes(list), "/home/u/rush hour.Sim\r\n/tmp/\xc3\xa9t\xc3\xa9.Sim\r\nrelative.Sim\r\n");
    EXPECT_EQ(LoadRecentFiles(file, list), paths);
    EXPECT_FALSE(file.IsOpen());
}

// What is read is cut to the list's length, without empty lines or repeats; a list that
// cannot be read is an empty one, never an error.
TEST(RecentFiles, ReadLeniently) {
    TScratchFolder folder;
    const std::string list = folder.Path(RecentFilesFileName);
    TWorkFile file;
    // Mixes LF with CR LF. Without the two empty lines and the second /a.Sim nine names remain,
    // and the cut to eight drops /i. Cutting before that clean-up would lose names that belong in
    // the list.
    WriteBytes(list, "\n/a.Sim\r\n\r\n/b.Sim\n/a.Sim\n/c\n/d\n/e\n/f\n/g\n/h\n/i\n");
    EXPECT_EQ(LoadRecentFiles(file, list), (TPaths{"/a.Sim", "/b.Sim", "/c", "/d", "/e", "/f", "/g", "/h"}));
    EXPECT_TRUE(LoadRecentFiles(file, folder.Path("missing")).empty());
    EXPECT_TRUE(LoadRecentFiles(file, folder.Root().string()).empty());  // a folder
    // One character over the longest line allowed, which costs the whole list but raises no error.
    WriteBytes(list, std::string(MaxLineLength + 1, 'x'));
    EXPECT_TRUE(LoadRecentFiles(file, list).empty());
    WriteBytes(list, std::string(1000000, '\n'));
    EXPECT_TRUE(LoadRecentFiles(file, list).empty());
    EXPECT_FALSE(file.IsOpen());
}

}  // namespace
