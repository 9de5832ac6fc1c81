// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <optional>

#include "appearance_file.h"
#include "files_test_support.h"

namespace {

// Checks how the appearance file is read, created and saved, using real files in a scratch folder.
// The file has seven lines: four colours, the font colour, the font name and the font size. A load
// fills a TAppearanceRead step by step, so after an error it still holds what was read before it.
// A missing file is created with the defaults, while one that exists but cannot be opened stays
// untouched and the defaults are used in memory. Each path, failed or not, has to leave the work
// file closed.
const std::string DefaultBytes =
    "16777215\r\n255\r\n65280\r\n16711680\r\n2147483640\r\nTimes New Roman\r\n12\r\n";

// One file content and the state a load should leave behind. The optionals stay empty for values
// the load did not reach or did not accept, which keeps them apart from a value of 0. Colours has
// no such mark, so ColoursRead tells how many of its entries count.
struct TAppearanceCase {
    const char* Name;
    std::string Bytes;
    std::array<int32_t, 4> Colours;
    int ColoursRead;
    std::optional<int32_t> FontColour;
    std::optional<std::string> FontName;
    std::optional<int32_t> FontSize;
    const char* Message;  // nullptr when the load succeeds
    // Counted from 1, and compared only when Message is set.
    int ErrorLine;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const TAppearanceCase& c, std::ostream* os) { *os << c.Name; }

class LoadAppearanceTest : public ::testing::TestWithParam<TAppearanceCase> {};

TEST_P(LoadAppearanceTest, ReadsAsFarAsItGets) {
    const auto& param = GetParam();
    TScratchFolder folder;
    const std::string path = folder.Path("CarData.Ini");
    WriteBytes(path, param.Bytes);
    TWorkFile file;
    TAppearanceRead read;
    // The error is kept past the catch block, so that the checks below run the same way for loads
    // that succeed and loads that fail.
    std::optional<TFileError> error;
    try {
        LoadAppearance(file, read, path);
    } catch (const TFileError& e) {
        error = e;
    }
    EXPECT_FALSE(file.IsOpen());
    if (param.Message) {
        // Has to stop the test here, because the next lines dereference the optional.
        ASSERT_TRUE(error);
        EXPECT_STREQ(error->what(), param.Message);
        EXPECT_EQ(error->Line, param.ErrorLine);
    } else {
        EXPECT_FALSE(error) << (error ? error->what() : "");
    }
    // Checked after failures too. With "red" as the third colour, the first two stay 1 and 2,
    // ColoursRead is 2 and the rest are 0.
    EXPECT_EQ(read.Colours, param.Colours);
    EXPECT_EQ(read.ColoursRead, param.ColoursRead);
    EXPECT_EQ(read.FontColour, param.FontColour);
    EXPECT_EQ(read.FontName, param.FontName);
    EXPECT_EQ(read.FontSize, param.FontSize);
    // Reading never rewrites a file that could be opened.
    EXPECT_EQ(ReadBytes(path), param.Bytes);
}

// Colours are read as numbers: blank lines before them are skipped, text after a blank is ignored
// ("255 xyz" gives 255), and "$FF" and "x10" are hexadecimal, 255 and 16. At the end of the file
// they read as 0, so an empty file still counts four colours and fails only at the font colour.
// Font colour and size are converted as whole lines: " 12" passes, but "12 " and "$" are errors.
// An empty font name is not an error; it leaves FontName unset and the load goes on to the size.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadAppearanceTest,
    ::testing::Values(
        TAppearanceCase{"Defaults", DefaultBytes, {16777215, 255, 65280, 16711680}, 4, 2147483640,
                        "Times New Roman", 12, nullptr, 0},
        TAppearanceCase{"OnlyFourLines", CrLfLines({"1", "2", "3", "4"}), {1, 2, 3, 4}, 4, std::nullopt,
                        std::nullopt, std::nullopt, "'' is not a valid integer value", 5},
        TAppearanceCase{"Empty", "", {0, 0, 0, 0}, 4, std::nullopt, std::nullopt, std::nullopt,
                        "'' is not a valid integer value", 1},
        TAppearanceCase{"BlankLinesShiftValues", CrLfLines({"", "1", "2", "", "3", "4", "5", "Arial", "9"}),
                        {1, 2, 3, 4}, 4, 5, "Arial", 9, nullptr, 0},
        TAppearanceCase{"ColourWithTrailingText", CrLfLines({"255 xyz", "$FF", "x10", "-1", "0", "A", "8"}),
                        {255, 255, 16, -1}, 4, 0, "A", 8, nullptr, 0},
        TAppearanceCase{"SizeWithLeadingBlank", CrLfLines({"1", "2", "3", "4", "5", "F", " 12"}), {1, 2, 3, 4},
                        4, 5, "F", 12, nullptr, 0},
        TAppearanceCase{"SizeWithTrailingBlank", CrLfLines({"1", "2", "3", "4", "5", "F", "12 "}), {1, 2, 3, 4},
                        4, 5, "F", std::nullopt, "'12 ' is not a valid integer value", 7},
        TAppearanceCase{"EmptyFontName", CrLfLines({"1", "2", "3", "4", "5", "", "10"}), {1, 2, 3, 4}, 4, 5,
                        std::nullopt, 10, nullptr, 0},
        TAppearanceCase{"LongFontNameCut", CrLfLines({"1", "2", "3", "4", "5", std::string(40, 'N'), "10"}),
                        {1, 2, 3, 4}, 4, 5, std::string(31, 'N'), 10, nullptr, 0},
        TAppearanceCase{"NegativeColours", CrLfLines({"-16777201", "-2147483648", "0", "-5", "-16777208", "X", "-3"}),
                        {-16777201, INT32_MIN, 0, -5}, 4, -16777208, "X", -3, nullptr, 0},
        TAppearanceCase{"BadColourWord", CrLfLines({"1", "2", "red", "4"}), {1, 2, 0, 0}, 2, std::nullopt,
                        std::nullopt, std::nullopt, "Invalid numeric input", 3},
        TAppearanceCase{"BadFontColour", CrLfLines({"1", "2", "3", "4", "$", "F", "8"}), {1, 2, 3, 4}, 4,
                        std::nullopt, std::nullopt, std::nullopt, "'$' is not a valid integer value", 5}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(AppearanceFileTest, FontNameKeepsWholeCharacters) {
    TScratchFolder folder;
    const std::string path = folder.Path("CarData.Ini");
    std::string name;
    // Each of the 40 characters takes two bytes in UTF-8, 80 bytes in all.
    for (int i = 0; i < 40; ++i) name += "\xC3\xA9";  // é
    WriteBytes(path, CrLfLines({"1", "2", "3", "4", "5", name, "10"}));
    TWorkFile file;
    TAppearanceRead read;
    LoadAppearance(file, read, path);
    ASSERT_TRUE(read.FontName);
    // 62 bytes are 31 two-byte characters, so the limit counts characters. Cutting at 31 bytes
    // would split the sixteenth character in half.
    EXPECT_EQ(*read.FontName, name.substr(0, 62));
}

TEST(AppearanceFileTest, MissingFileIsCreatedWithTheDefaults) {
    TScratchFolder folder;
    const std::string path = folder.Path("CarData.Ini");
    TWorkFile file;
    TAppearanceRead read;
    LoadAppearance(file, read, path);
    // The file must hold the default bytes exactly, and the values handed back must match them, as
    // if the file had been there before the load.
    EXPECT_EQ(ReadBytes(path), DefaultBytes);
    EXPECT_EQ(read.Colours, DefaultColours);
    EXPECT_EQ(read.FontColour, DefaultFontColour);
    EXPECT_EQ(read.FontName, std::string("Times New Roman"));
    EXPECT_EQ(read.FontSize, 12);
    // Also shows that no temporary file stays behind.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"CarData.Ini"});
}

// Something named CarData.Ini that cannot be opened is left as it is: its error is raised
// and the load goes on with the defaults in memory.
void ExpectLeftAloneWithTheDefaults(const std::string& path, const std::string& message) {
    TWorkFile file;
    TAppearanceRead read;
    try {
        LoadAppearance(file, read, path);
        // ADD_FAILURE does not return, unlike FAIL, so the state of the read is still checked when
        // the error is missing.
        ADD_FAILURE() << "no error";
    } catch (const TFileError& error) {
        EXPECT_EQ(error.Message(), message);
    }
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(read.FileLeftAlone);
    EXPECT_EQ(read.Colours, DefaultColours);
    // All four count as read although no file content was used: the defaults stand in for the
    // whole set.
    EXPECT_EQ(read.ColoursRead, 4);
    EXPECT_EQ(read.FontColour, DefaultFontColour);
    EXPECT_EQ(read.FontName, std::string("Times New Roman"));
    EXPECT_EQ(read.FontSize, 12);
}

TEST(AppearanceFileTest, FolderOrDanglingLinkOfThatNameIsLeftAlone) {
    TScratchFolder folder;
    std::filesystem::create_directory(folder.Path("CarData.Ini"));
    // Content inside the folder would show it if the folder were removed or replaced.
    WriteBytes(folder.Path("CarData.Ini/inside"), "kept");
    ExpectLeftAloneWithTheDefaults(folder.Path("CarData.Ini"), "'" + folder.Path("CarData.Ini") + "' is a folder.");
    EXPECT_EQ(ReadBytes(folder.Path("CarData.Ini/inside")), "kept");

    std::filesystem::create_directory(folder.Path("linked"));
    // The relative target is resolved from the link's own folder, where nowhere does not exist.
    // The link itself does exist, so the name is taken even though opening it reports a missing
    // file.
    std::filesystem::create_symlink("nowhere/CarData.Ini", folder.Path("linked/CarData.Ini"));
    ExpectLeftAloneWithTheDefaults(folder.Path("linked/CarData.Ini"), "File not found");
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path("linked/CarData.Ini")));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"CarData.Ini", "linked"}));
}

TEST(AppearanceFileTest, UnreadableFileIsLeftAlone) {
    TScratchFolder folder;
    // Root passes permission checks, so the refusal can only be seen as an ordinary user.
    AsUnprivileged(folder, [&] {
        const std::string path = folder.Path("CarData.Ini");
        const std::string mine = CrLfLines({"1", "2", "3", "4", "5", "Arial", "9"});
        WriteBytes(path, mine);
        // With write permission alone, reading is refused while writing would be allowed, so only
        // the load's own restraint keeps the content.
        std::filesystem::permissions(path, std::filesystem::perms::owner_write);
        ExpectLeftAloneWithTheDefaults(path, "File access denied");
        // Reading is allowed again so that the next line can compare the content.
        std::filesystem::permissions(path, std::filesystem::perms::owner_read);
        EXPECT_EQ(ReadBytes(path), mine);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"CarData.Ini"});
    });
}

TEST(AppearanceFileTest, DefaultsThatCannotBeWrittenStopTheLoad) {
    TScratchFolder folder;
    const std::string path = folder.Path("CarData.Ini");
    TWorkFile file;
    // Every write step reports EACCES, so creating the missing file fails whichever step comes
    // first.
    file.SetFaultHook([](TWriteStep) { return EACCES; });
    TAppearanceRead read;
    try {
        LoadAppearance(file, read, path);
        FAIL() << "no error";
    } catch (const TFileError& error) {
        EXPECT_STREQ(error.what(), "File access denied");
    }
    EXPECT_FALSE(file.IsOpen());
    // Unlike a file that is left alone, this failure does not put the defaults into the result: no
    // colour has been read.
    EXPECT_EQ(read.ColoursRead, 0);
    EXPECT_TRUE(folder.Names().empty());
}

TEST(AppearanceFileTest, SaveWritesSevenLinesAndDropsExtraOnes) {
    TScratchFolder folder;
    const std::string path = folder.Path("CarData.Ini");
    const std::string loaded =
        CrLfLines({"-16777201", "255", "65280", "-2147483648", "2147483640", "Liberation Serif", "9", "extra", "8"});
    WriteBytes(path, loaded);
    TWorkFile file;
    TAppearanceRead read;
    LoadAppearance(file, read, path);
    SaveAppearance(file, read.Colours, *read.FontColour, *read.FontName, *read.FontSize, path);
    EXPECT_EQ(ReadBytes(path), CrLfLines({"-16777201", "255", "65280", "-2147483648", "2147483640",
                                          "Liberation Serif", "9"}));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"CarData.Ini"});
}

TEST(AppearanceFileTest, FailedSaveKeepsTheOldFile) {
    TScratchFolder folder;
    const std::string path = folder.Path("CarData.Ini");
    WriteBytes(path, DefaultBytes);
    TWorkFile file;
    // A hook result of 0 lets a step go ahead. Only the Write step fails here, as on a full disk,
    // so the steps before it run normally.
    file.SetFaultHook([](TWriteStep step) { return step == TWriteStep::Write ? ENOSPC : 0; });
    EXPECT_THROW(SaveAppearance(file, {1, 2, 3, 4}, 5, "Arial", 6, path), TFileError);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadBytes(path), DefaultBytes);
    // The unfinished new file must be gone as well.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"CarData.Ini"});
}

TEST(AppearanceFileTest, RelativeNameIsInTheCurrentDirectory) {
    TScratchFolder folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Root());
    TWorkFile file;
    WriteDefaultAppearance(file);
    // The working directory belongs to the whole process, so it is put back before anything else
    // depends on it.
    std::filesystem::current_path(previous);
    EXPECT_EQ(ReadBytes(folder.Path("CarData.Ini")), DefaultBytes);
}

}  // namespace
