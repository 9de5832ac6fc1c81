// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <optional>
#include <regex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files_test_support.h"

namespace {

// Checks TWorkFile, a channel that reads lines and integers from a file or saves text to one, by
// running it on real files in a scratch folder. Tables of cases drive the parameterised tests: a
// row supplies the bytes, modes or injected error, and the test body compares results, messages
// and the names left in the folder. A save goes OpenWrite, Write, then Close, which makes the text
// the file's content, or Abort, which drops it. SetFaultHook lets a test watch the steps of a save
// and make a chosen one fail with an errno value, 0 letting it go on.
struct TReadLineCase {
    const char* Name;
    std::string Bytes;
    std::vector<std::string> Lines;  // successive reads, the last one past the end
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to show the parameter, so a
// failing case is reported by its name and not as a dump of the struct. The other case types below
// have one for the same reason.
void PrintTo(const TReadLineCase& c, std::ostream* os) { *os << c.Name; }

class ReadLineTest : public ::testing::TestWithParam<TReadLineCase> {};

TEST_P(ReadLineTest, GivesTheLinesThenEmptyText) {
    TScratchFolder folder;
    WriteBytes(folder.Path("in.txt"), GetParam().Bytes);
    TWorkFile file;
    file.OpenRead(folder.Path("in.txt"));
    for (const auto& expected : GetParam().Lines) EXPECT_EQ(file.ReadLine(), expected);
    // Reading past the end is no error and can be repeated: it goes on giving empty text. A blank
    // line gives the same result, so a caller can't tell the two apart by the text alone.
    EXPECT_EQ(file.ReadLine(), "");
    file.Close();
    EXPECT_FALSE(file.IsOpen());
}

// LF ends a line and CR is dropped wherever it stands: in "a\rb\r\r\nc" the three CRs vanish,
// leaving "ab" and "c". Text after the last LF still counts as a line, and a line far longer than
// usual comes back whole.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, ReadLineTest,
    ::testing::Values(TReadLineCase{"CrLf", "ab\r\ncd\r\n", {"ab", "cd", ""}},
                      TReadLineCase{"Lf", "ab\ncd\n", {"ab", "cd", ""}},
                      TReadLineCase{"LoneCrDropped", "a\rb\r\r\nc", {"ab", "c", ""}},
                      TReadLineCase{"NoLastLineEnd", "abc", {"abc", ""}},
                      TReadLineCase{"BlankLines", "\r\n\r\nx\r\n", {"", "", "x"}},
                      TReadLineCase{"Empty", "", {""}},
                      TReadLineCase{"KeepsBlanksAndTabs", " 1\t2 \r\n", {" 1\t2 "}},
                      TReadLineCase{"LongLine", std::string(10000, 'z') + "\r\nq", {std::string(10000, 'z'), "q"}}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TReadIntegerCase {
    const char* Name;
    std::string Bytes;
    std::vector<int32_t> Values;  // successive reads before the failure or the end
    int FailLine;                 // line of the failing read; 0: none fails, the next read gives 0
};

void PrintTo(const TReadIntegerCase& c, std::ostream* os) { *os << c.Name; }

class ReadIntegerTest : public ::testing::TestWithParam<TReadIntegerCase> {};

TEST_P(ReadIntegerTest, ReadsWordsAndPassesOverTheRestOfTheLine) {
    const auto& param = GetParam();
    TScratchFolder folder;
    WriteBytes(folder.Path("in.txt"), param.Bytes);
    TWorkFile file;
    file.OpenRead(folder.Path("in.txt"));
    for (const int32_t expected : param.Values) EXPECT_EQ(file.ReadInteger(), expected);
    if (param.FailLine == 0) {
        // Two reads, because the 0 at the end must be repeatable. As with empty lines, a 0 from
        // the end looks the same as a 0 in the file.
        EXPECT_EQ(file.ReadInteger(), 0);
        EXPECT_EQ(file.ReadInteger(), 0);
    } else {
        try {
            file.ReadInteger();
            FAIL() << "no error";
        } catch (const TFileError& error) {
            EXPECT_STREQ(error.what(), "Invalid numeric input");
            EXPECT_EQ(error.Line, param.FailLine);
        }
    }
    file.Close();
}

// A read skips blanks and empty lines, takes one word and drops the rest of its line. A word is
// cut at 32 characters: 31 zeros and "12" make 33, so the value is 1 and the 2 is passed over.
// Hexadecimal words fill all 32 bits, so $FFFFFFFF is -1, while the decimal 2147483648, one above
// INT32_MAX, is an error. The literal "\x01\x1f" is closed before the 5 because a hex escape would
// otherwise take that digit in.
INSTANTIATE_TEST_SUITE_P(
    Words, ReadIntegerTest,
    ::testing::Values(
        TReadIntegerCase{"OnePerLine", "1\r\n-2\r\n3\r\n", {1, -2, 3}, 0},
        TReadIntegerCase{"SecondWordIgnored", "12 34\r\n56\r\n", {12, 56}, 0},
        TReadIntegerCase{"BlankLinesPassedOver", "\r\n\r\n  \t7\r\n\r\n8", {7, 8}, 0},
        TReadIntegerCase{"ControlCharactersAreBlanks", "\x01\x1f" "5\x02rest\r\n6", {5, 6}, 0},
        TReadIntegerCase{"SignAndHex", "+5\r\n$FF\r\nx10\r\nX1F\r\n0Xff\r\n$FFFFFFFF\r\n",
                         {5, 255, 16, 31, 255, -1}, 0},
        TReadIntegerCase{"Limits", "2147483647\r\n-2147483648\r\n", {INT32_MAX, INT32_MIN}, 0},
        TReadIntegerCase{"WordCutAt32Characters", std::string(31, '0') + "12\r\n4", {1, 4}, 0},
        TReadIntegerCase{"LoneCrIsPartOfTheLine", "1\r2\r\n3", {1, 3}, 0},
        TReadIntegerCase{"Empty", "", {}, 0},
        TReadIntegerCase{"NotAnInteger", "1\r\n\r\n12abc\r\n", {1}, 3},
        TReadIntegerCase{"Real", "2.5", {}, 1},
        TReadIntegerCase{"TooLarge", "1\n2147483648\n", {1}, 2}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(WorkFileWriteTest, WritesPlainDecimalsCharactersAndCrLf) {
    TScratchFolder folder;
    TWorkFile file;
    file.OpenWrite(folder.Path("out.txt"));
    file.Write("abc");
    file.Write('\t');
    file.Write(int32_t{-42});
    // The smallest value has no positive counterpart in 32 bits, so formatting that negates first
    // would overflow here.
    file.Write(INT32_MIN);
    file.Write(int32_t{0});
    file.WriteLine();
    file.Write(std::string(20000, 'y'));  // more than one buffer's worth
    file.Close();
    // Numbers are written without padding or separators, so -42, -2147483648 and 0 run together as
    // "-42-21474836480". A caller that wants a gap must write it.
    EXPECT_EQ(ReadBytes(folder.Path("out.txt")), "abc\t-42-21474836480\r\n" + std::string(20000, 'y'));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.txt"});
}

TEST(WorkFileWriteTest, NewFileTakesTheUmaskAndAReplacedFileKeepsItsMode) {
    TScratchFolder folder;
    // umask has no call that only reads it, so the mask is set to 0 and put straight back. Between
    // the two calls the whole process runs with mask 0; nothing may create files at that moment.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    TWorkFile file;
    file.OpenWrite(folder.Path("new.txt"));
    file.Close();
    struct stat info {};
    ASSERT_EQ(::stat(folder.Path("new.txt").c_str(), &info), 0);
    // A new file must get the mode an ordinary creation gives: with mask 022 that is 0644. The
    // text passes through a temporary that becomes the file, so a temporary left private to its
    // owner would show up here.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);

    // 0640 differs from the 0644 that a mask of 022 gives a new file, so under that mask a save
    // that forgot to carry the old mode over would be noticed.
    ASSERT_EQ(::chmod(folder.Path("new.txt").c_str(), 0640), 0);
    file.OpenWrite(folder.Path("new.txt"));
    file.Write("x");
    file.Close();
    ASSERT_EQ(::stat(folder.Path("new.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(WorkFileWriteTest, SymbolicLinkStaysAndItsTargetIsReplaced) {
    TScratchFolder folder;
    WriteBytes(folder.Path("real.txt"), "old");
    // The link holds a relative target, which is resolved from the link's own folder and not from
    // the working directory. Renaming onto the path as given would replace the link itself, so the
    // save has to find the real file first.
    std::filesystem::create_symlink("real.txt", folder.Path("link.txt"));
    TWorkFile file;
    file.OpenWrite(folder.Path("link.txt"));
    file.Write("new");
    file.Close();
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path("link.txt")));
    EXPECT_EQ(ReadBytes(folder.Path("real.txt")), "new");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"link.txt", "real.txt"}));
}

// A save that fails at any step leaves the old file byte for byte and no temporary file.
struct TFailedSaveCase {
    const char* Name;
    TWriteStep Step;
    // The errno value the hook returns at Step, standing in for a real failure of that system
    // call.
    int Error;
    const char* Message;
};

void PrintTo(const TFailedSaveCase& c, std::ostream* os) { *os << c.Name; }

class FailedSaveTest : public ::testing::TestWithParam<TFailedSaveCase> {};

TEST_P(FailedSaveTest, KeepsTheOldFile) {
    const auto& param = GetParam();
    TScratchFolder folder;
    const std::string old = "old\r\ncontent\r\n";
    WriteBytes(folder.Path("target.Sim"), old);
    TWorkFile file;
    // The hook captures param by reference and is called during the save, so what it refers to has
    // to outlive the save or be replaced first. Here both live to the end of the test.
    file.SetFaultHook([&](TWriteStep step) { return step == param.Step ? param.Error : 0; });
    try {
        // The whole save is inside the try because the error leaves at different points: a refused
        // temporary is expected from creating it, a failed sync or rename only once the text is
        // finished.
        file.OpenWrite(folder.Path("target.Sim"));
        file.Write("new text");
        file.WriteLine();
        file.Close();
        FAIL() << "no error";
    } catch (const TFileError& error) {
        EXPECT_STREQ(error.what(), param.Message);
        EXPECT_EQ(error.Line, 0);
    }
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadBytes(folder.Path("target.Sim")), old);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"target.Sim"});

    // The channel is usable again afterwards.
    file.SetFaultHook({});
    // The same object is opened again, so a failed save must have cleared its buffered text and
    // state: any rest of "new text" would appear before "second".
    file.OpenWrite(folder.Path("target.Sim"));
    file.Write("second");
    file.Close();
    EXPECT_EQ(ReadBytes(folder.Path("target.Sim")), "second");
}

// Different errno values share a message: ENOSPC and EDQUOT both give "Disk full", EROFS and
// EACCES both "File access denied". EROFS on creating the temporary is a final error even though
// the target exists, unlike EACCES and EPERM, which lead to writing in place. Quota is also tried
// at Close, since some file systems report it only then.
INSTANTIATE_TEST_SUITE_P(
    Steps, FailedSaveTest,
    ::testing::Values(TFailedSaveCase{"CreateReadOnlyFs", TWriteStep::CreateTemporary, EROFS, "File access denied"},
                      TFailedSaveCase{"WriteDiskFull", TWriteStep::Write, ENOSPC, "Disk full"},
                      TFailedSaveCase{"WriteQuota", TWriteStep::Write, EDQUOT, "Disk full"},
                      TFailedSaveCase{"SyncIoError", TWriteStep::Sync, EIO, "Input/output error"},
                      TFailedSaveCase{"CloseQuota", TWriteStep::Close, EDQUOT, "Disk full"},
                      TFailedSaveCase{"RenameDenied", TWriteStep::Rename, EACCES, "File access denied"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A folder that refuses the temporary file: the writable target is overwritten in place,
// keeping its inode and mode; nothing reaches it before Close.
TEST(WorkFileWriteTest, RefusedTemporaryWritesTheTargetInPlace) {
    for (const int refusal : {EACCES, EPERM}) {
        TScratchFolder folder;
        const std::string path = folder.Path("target.Sim");
        // The old text is longer than the new, 30000 bytes against 20002 with the line end.
        // Without the truncation, the last 9998 old bytes would stay behind the new ones.
        WriteBytes(path, std::string(30000, 'o'));
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        TWorkFile file;
        file.SetFaultHook([&](TWriteStep step) { return step == TWriteStep::CreateTemporary ? refusal : 0; });
        file.OpenWrite(path);
        file.Write(std::string(20000, 'n'));  // more than one buffer's worth
        // In place there is no temporary to take overflowing buffers, so the text has to be held
        // until Close. Flushing a full buffer early would damage the target before the caller has
        // decided to keep the save.
        EXPECT_EQ(ReadBytes(path), std::string(30000, 'o')) << "written before Close";
        file.WriteLine();
        file.Close();
        EXPECT_EQ(ReadBytes(path), std::string(20000, 'n') + "\r\n");
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        // A rename would bring in another inode. The same number shows that the existing file was
        // written, which also keeps its hard links and owner.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & 0777, 0640u);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"target.Sim"});

        // Aborted, it leaves the target as it was.
        file.OpenWrite(path);
        file.Write("half");
        // The hook is still set, so this save is in place as well. Abort has only the held text to
        // drop, since the target hasn't been touched.
        file.Abort();
        EXPECT_EQ(ReadBytes(path), std::string(20000, 'n') + "\r\n");
    }
}

// Without a target to write in place, a refused temporary is the error.
TEST(WorkFileWriteTest, RefusedTemporaryForANewFileIsAccessDenied) {
    TScratchFolder folder;
    TWorkFile file;
    file.SetFaultHook([](TWriteStep step) { return step == TWriteStep::CreateTemporary ? EACCES : 0; });
    try {
        // The refusal must come out of OpenWrite itself, before the caller produces any text.
        file.OpenWrite(folder.Path("new.Sim"));
        FAIL() << "no error";
    } catch (const TFileError& error) {
        EXPECT_STREQ(error.what(), "File access denied");
    }
    EXPECT_TRUE(folder.Names().empty());
}

// In place, a failure shows its message; the target may then be partial, as the README says.
TEST(WorkFileWriteTest, InPlaceFailuresAreReported) {
    for (const TWriteStep failing : {TWriteStep::Truncate, TWriteStep::Write, TWriteStep::Sync}) {
        TScratchFolder folder;
        const std::string path = folder.Path("target.Sim");
        WriteBytes(path, "old");
        TWorkFile file;
        file.SetFaultHook([&](TWriteStep step) {
            if (step == TWriteStep::CreateTemporary) return EACCES;
            return step == failing ? ENOSPC : 0;
        });
        // OpenWrite and Write stand outside the try: the refused temporary is absorbed by falling
        // back to the target, and the injected failures may surface only in Close.
        file.OpenWrite(path);
        file.Write("new");
        try {
            file.Close();
            // ADD_FAILURE records the failure and goes on, where FAIL would return from the test
            // and leave the remaining steps untried.
            ADD_FAILURE() << "no error";
        } catch (const TFileError& error) {
            EXPECT_STREQ(error.what(), "Disk full");
        }
        EXPECT_FALSE(file.IsOpen());
        // Only a failed truncation has a known outcome, the old text whole. Once the file has been
        // cut, its content depends on how far the write came, so nothing is claimed for the other
        // two steps.
        if (failing == TWriteStep::Truncate) {
            EXPECT_EQ(ReadBytes(path), "old");
        }
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"target.Sim"});
    }
}

// The system calls of a save, in order, as the fault hook sees them (a run of writes
// counted once): the text reaches the disk before the rename makes it the file, and the
// folder is synced after it. A step left out or moved fails here.
struct TStepOrderCase {
    const char* Name;
    bool Existing;            // target.Sim is there before
    size_t Bytes;             // written
    // An errno value, or 0 to let the temporary be created.
    int CreateRefusal;        // injected into creating the temporary
    std::vector<TWriteStep> Steps;
};

void PrintTo(const TStepOrderCase& c, std::ostream* os) { *os << c.Name; }

class SaveStepOrderTest : public ::testing::TestWithParam<TStepOrderCase> {};

TEST_P(SaveStepOrderTest, EveryStepInItsPlace) {
    const auto& param = GetParam();
    TScratchFolder folder;
    const std::string path = folder.Path("target.Sim");
    if (param.Existing) WriteBytes(path, "old");
    std::vector<TWriteStep> steps;
    TWorkFile file;
    file.SetFaultHook([&](TWriteStep step) {
        // A step is recorded unless it is a Write directly after a Write. The calls Write, Write,
        // Write, Sync are kept as Write, Sync, so the expected lists don't depend on the buffer
        // size.
        if (steps.empty() || step != TWriteStep::Write || steps.back() != TWriteStep::Write) steps.push_back(step);
        return step == TWriteStep::CreateTemporary ? param.CreateRefusal : 0;
    });
    file.OpenWrite(path);
    file.Write(std::string(param.Bytes, 'n'));
    file.Close();
    EXPECT_EQ(steps, param.Steps);
    EXPECT_EQ(ReadBytes(path), std::string(param.Bytes, 'n'));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"target.Sim"});
}

using enum TWriteStep;

// An empty text needs no Write, yet goes through the other steps, so the old file is still
// replaced by an empty one. In place, the refused CreateTemporary is still seen first, and there
// is no Rename or SyncFolder because the folder's entry for the file doesn't change.
INSTANTIATE_TEST_SUITE_P(
    Saves, SaveStepOrderTest,
    ::testing::Values(
        TStepOrderCase{"NewFile", false, 10, 0, {CreateTemporary, Write, Sync, Close, Rename, SyncFolder}},
        TStepOrderCase{"ReplacedByManyBuffers", true, 50000, 0,
                       {CreateTemporary, Write, Sync, Close, Rename, SyncFolder}},
        TStepOrderCase{"EmptyText", true, 0, 0, {CreateTemporary, Sync, Close, Rename, SyncFolder}},
        TStepOrderCase{"InPlace", true, 50000, EACCES, {CreateTemporary, Truncate, Write, Sync, Close}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The file is replaced once the rename is done; a folder that cannot be synced after it
// changes nothing.
TEST(WorkFileWriteTest, FolderSyncFailureAfterTheRenameIsNoError) {
    TScratchFolder folder;
    WriteBytes(folder.Path("target.Sim"), "old");
    TWorkFile file;
    file.SetFaultHook([](TWriteStep step) { return step == TWriteStep::SyncFolder ? EIO : 0; });
    file.OpenWrite(folder.Path("target.Sim"));
    file.Write("new");
    // Reporting an error here would tell the caller that the old file is still there, when the new
    // text has already taken its name.
    EXPECT_NO_THROW(file.Close());
    EXPECT_EQ(ReadBytes(folder.Path("target.Sim")), "new");
}

TEST(WorkFileWriteTest, AbortKeepsTheOldFile) {
    TScratchFolder folder;
    WriteBytes(folder.Path("target.Sim"), "old");
    TWorkFile file;
    file.OpenWrite(folder.Path("target.Sim"));
    // More than one buffer's worth, so Abort has to deal with text already handed on as well as
    // text still in memory.
    file.Write(std::string(50000, 'n'));
    file.Abort();
    EXPECT_EQ(ReadBytes(folder.Path("target.Sim")), "old");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"target.Sim"});
}

TEST(WorkFileWriteTest, GuardAbortsWhenAnErrorLeaves) {
    TScratchFolder folder;
    WriteBytes(folder.Path("target.Sim"), "old");
    TWorkFile file;
    // The guard lives inside the tested block, so its destructor runs while the exception unwinds
    // and before the checks below. The error is thrown by the test and not by the channel, as when
    // reading some other input fails halfway through a save.
    EXPECT_THROW(
        {
            TWorkFileGuard guard(file);
            file.OpenWrite(folder.Path("target.Sim"));
            file.Write("half");
            throw TFileError("Invalid numeric input");
        },
        TFileError);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadBytes(folder.Path("target.Sim")), "old");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"target.Sim"});
}

// Permissions, as a user they bind. The folder or file is made unwritable or unreadable
// by its owner, the unprivileged user, and each case ends with what the folder holds.
struct TPermissionCase {
    const char* Name;
    bool FolderWritable;
    std::optional<std::filesystem::perms> FileMode;  // of target.Sim ("old"); nothing: no file
    bool Reading;                                     // the channel reads instead of saving
    const char* Message;                              // nullptr: the operation succeeds
    std::optional<std::string> Content;               // target.Sim afterwards; nothing: no file
};

void PrintTo(const TPermissionCase& c, std::ostream* os) { *os << c.Name; }

class PermissionTest : public ::testing::TestWithParam<TPermissionCase> {};

TEST_P(PermissionTest, AsAnUnprivilegedUser) {
    const auto& param = GetParam();
    using std::filesystem::perms;
    TScratchFolder folder;
    // The superuser passes over mode bits, so under root the refusals expected here wouldn't
    // happen.
    AsUnprivileged(folder, [&] {
        const std::string path = folder.Path("target.Sim");
        if (param.FileMode) {
            WriteBytes(path, "old");
            // The file is made and given its mode while the folder is still writable; after the
            // next step it could no longer be created.
            std::filesystem::permissions(path, *param.FileMode);
        }
        if (!param.FolderWritable)
            std::filesystem::permissions(folder.Root(), perms::owner_read | perms::owner_exec);
        TWorkFile file;
        // Stays empty when nothing is thrown, so success and failure go through one comparison,
        // with "no error" standing for success on both sides.
        std::optional<std::string> message;
        try {
            if (param.Reading) {
                file.OpenRead(path);
                EXPECT_EQ(file.ReadLine(), "old");
            } else {
                file.OpenWrite(path);
                file.Write("new");
            }
            file.Close();
        } catch (const TFileError& error) {
            message = error.what();
        }
        EXPECT_EQ(message.value_or("no error"), param.Message ? param.Message : "no error");
        EXPECT_FALSE(file.IsOpen());
        // The owner's rights on the folder come back before the checks, so that it can be listed
        // and later cleared whatever the case did to it.
        std::filesystem::permissions(folder.Root(), perms::owner_all);
        if (param.Content) {
            // Adds the read bit to whatever mode the file has; the write-only file of the
            // UnreadableFile case couldn't be read back without it.
            std::filesystem::permissions(path, perms::owner_read, std::filesystem::perm_options::add);
            EXPECT_EQ(ReadBytes(path), *param.Content);
            EXPECT_EQ(folder.Names(), std::vector<std::string>{"target.Sim"});
        } else {
            EXPECT_TRUE(folder.Names().empty());
        }
    });
}

constexpr auto ReadWrite = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
constexpr auto ReadOnly = std::filesystem::perms::owner_read;
constexpr auto WriteOnly = std::filesystem::perms::owner_write;

// Replacing a file by rename needs write permission on the folder and not on the file, so a
// read-only target in a writable folder would be replaced unless the save checks the file itself.
// The writable file in a read-only folder reaches writing in place through a real refusal, where
// the tests above inject one.
INSTANTIATE_TEST_SUITE_P(
    Modes, PermissionTest,
    ::testing::Values(
        TPermissionCase{"ReadOnlyFileIsNotReplaced", true, ReadOnly, false, "File access denied", "old"},
        TPermissionCase{"WritableFileInReadOnlyFolderIsWrittenInPlace", false, ReadWrite, false, nullptr, "new"},
        TPermissionCase{"ReadOnlyFileInReadOnlyFolder", false, ReadOnly, false, "File access denied", "old"},
        TPermissionCase{"NewFileInReadOnlyFolder", false, std::nullopt, false, "File access denied", std::nullopt},
        TPermissionCase{"UnreadableFile", true, WriteOnly, true, "File access denied", "old"},
        TPermissionCase{"FileInReadOnlyFolderIsRead", false, ReadWrite, true, nullptr, "old"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TOpenErrorCase {
    const char* Name;
    bool ForWriting;
    std::string Path;  // relative to the scratch folder; empty stays empty
    const char* Message;  // %s stands for the path
};

void PrintTo(const TOpenErrorCase& c, std::ostream* os) { *os << c.Name; }

class OpenErrorTest : public ::testing::TestWithParam<TOpenErrorCase> {};

TEST_P(OpenErrorTest, GivesThePlatformMessage) {
    const auto& param = GetParam();
    TScratchFolder folder;
    std::filesystem::create_directory(folder.Path("dir"));
    WriteBytes(folder.Path("plain"), "x");
    // An empty name is passed on as it is; joined to the folder it would name a path there and
    // test something else.
    const std::string path = param.Path.empty() ? "" : folder.Path(param.Path);
    TWorkFile file;
    try {
        if (param.ForWriting)
            file.OpenWrite(path);
        else
            file.OpenRead(path);
        FAIL() << "no error";
    } catch (const TFileError& error) {
        std::string want = param.Message;
        // The folder's path is known only at run time, so the table holds %s and the path as
        // opened is put in before comparing.
        if (const size_t at = want.find("%s"); at != std::string::npos) want.replace(at, 2, path);
        EXPECT_EQ(error.Message(), want);
        EXPECT_EQ(error.Line, 0);
    }
    EXPECT_FALSE(file.IsOpen());
    // A refused open leaves nothing behind: no temporary, no new file and no "nofolder" made on
    // the way.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"dir", "plain"}));
}

// A path through a plain file and a name over the usual 255-byte limit (300 here) both give
// "Invalid filename", while a missing folder in the path gives "File not found", the same as a
// missing file.
INSTANTIATE_TEST_SUITE_P(
    Paths, OpenErrorTest,
    ::testing::Values(TOpenErrorCase{"ReadMissing", false, "missing.Sim", "File not found"},
                      TOpenErrorCase{"ReadEmptyName", false, "", "Invalid filename"},
                      TOpenErrorCase{"ReadFolder", false, "dir", "'%s' is a folder."},
                      TOpenErrorCase{"ReadBelowAFile", false, "plain/x.Sim", "Invalid filename"},
                      TOpenErrorCase{"ReadTooLong", false, std::string(300, 'n'), "Invalid filename"},
                      TOpenErrorCase{"WriteEmptyName", true, "", "Invalid filename"},
                      TOpenErrorCase{"WriteFolder", true, "dir", "'%s' is a folder."},
                      TOpenErrorCase{"WriteMissingFolder", true, "nofolder/x.Sim", "File not found"},
                      TOpenErrorCase{"WriteTooLong", true, std::string(300, 'n'), "Invalid filename"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(WorkFileTest, LongNameStillGetsATemporaryBesideIt) {
    TScratchFolder folder;
    // 255 bytes is the longest name common file systems take, so nothing can be appended to it and
    // the temporary's name has to be shortened.
    const std::string name(255, 'L');
    TWorkFile file;
    file.OpenWrite(folder.Path(name));
    file.Write("x");
    file.Close();
    EXPECT_EQ(folder.Names(), std::vector<std::string>{name});
}

// The names that a save of `name` adds to `folder` while it writes, the file itself left out.
std::vector<std::string> TemporariesWhileSaving(const TScratchFolder& folder, const std::string& name) {
    const std::vector<std::string> before = folder.Names();
    std::vector<std::string> seen;
    TWorkFile file;
    // Sync comes once per save, after the text is written and before the rename, so the temporary
    // is then in the folder under its own name. Names listed before the save are left out, so
    // older files don't count.
    file.SetFaultHook([&](TWriteStep step) {
        if (step == TWriteStep::Sync)
            for (const std::string& entry : folder.Names())
                if (entry != name && std::find(before.begin(), before.end(), entry) == before.end())
                    seen.push_back(entry);
        return 0;
    });
    file.OpenWrite(folder.Path(name));
    file.Write("x");
    file.Close();
    return seen;
}

// A user who finds a temporary left behind can tell whose it is and which file it was for.
TEST(WorkFileTest, TemporaryIsNamedAfterItsFile) {
    TScratchFolder folder;
    const std::vector<std::string> seen = TemporariesWhileSaving(folder, "day.Sim");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(std::regex_match(seen[0], std::regex(R"(day\.Sim\.halvorne-save-[0-9a-z]{8}\.tmp)"))) << seen[0];

    // A name too long to take the rest gives up its end, between whole characters.
    std::string accents = "a";
    for (int i = 0; i < 120; ++i) accents += "\xC3\xA9";  // 241 bytes; byte 228 is inside an "é"
    // The added part is 27 bytes: 15 for ".halvorne-save-", 8 random characters and 4 for ".tmp".
    // That leaves 255 - 27 = 228 bytes of the name. In accents each "é" starts at an odd offset,
    // so the one at 227 and 228 would be split by a cut after 228 bytes; the cut moves back to
    // 227.
    for (const auto& [name, kept] : {std::pair{std::string(255, 'L'), size_t{228}}, std::pair{accents, size_t{227}}}) {
        const std::vector<std::string> long_ = TemporariesWhileSaving(folder, name);
        ASSERT_EQ(long_.size(), 1u);
        EXPECT_EQ(long_[0].size(), kept + 27);
        EXPECT_EQ(long_[0].substr(0, kept), name.substr(0, kept));
        EXPECT_TRUE(std::regex_match(long_[0].substr(kept), std::regex(R"(\.halvorne-save-[0-9a-z]{8}\.tmp)")))
            << long_[0].substr(kept);
    }
}

// The next save of a file removes the temporaries that saves of it cut short left behind:
// only regular files of its own pattern, and none that a running save holds.
TEST(WorkFileTest, NextSaveRemovesItsOwnStaleTemporariesOnly) {
    TScratchFolder folder;
    const std::string stale = "day.Sim.halvorne-save-abcdefgh.tmp";
    // The names after the first four each miss the pattern in one way: another file's name, a
    // prefix before it, capitals, seven or nine characters in place of eight, or a different
    // ending.
    const std::vector<std::string> kept = {
        "day.Sim.halvorne-save-0123456z.tmp",  // held by a running save
        "day.Sim.halvorne-save-dirdirdi.tmp",  // a folder
        "day.Sim.halvorne-save-linklink.tmp",  // a link
        "day.Sim.halvorne-save-fifofifo.tmp",  // a named pipe
        "other.Sim.halvorne-save-abcdefgh.tmp", "xday.Sim.halvorne-save-abcdefgh.tmp",
        "day.Sim.halvorne-save-ABCDEFGH.tmp",  "day.Sim.halvorne-save-abcdefg.tmp",
        "day.Sim.halvorne-save-abcdefghi.tmp", "day.Sim.halvorne-save-abcdefgh.tmpx",
        "day.Sim.tmp-abcdefgh",                "keep.txt",
    };
    WriteBytes(folder.Path(stale), "partial");
    WriteBytes(folder.Path("day.Sim"), "old");
    // Only the plain files are written here; the folder, link and pipe are made below, each under
    // a name that fits the pattern, so their type alone must save them.
    for (const std::string& name : kept)
        if (name.find("dirdir") == std::string::npos && name.find("link") == std::string::npos &&
            name.find("fifo") == std::string::npos)
            WriteBytes(folder.Path(name), "keep");
    std::filesystem::create_directory(folder.Path("day.Sim.halvorne-save-dirdirdi.tmp"));
    std::filesystem::create_symlink("keep.txt", folder.Path("day.Sim.halvorne-save-linklink.tmp"));
    ASSERT_EQ(::mkfifo(folder.Path("day.Sim.halvorne-save-fifofifo.tmp").c_str(), 0600), 0);
    const int held = ::open(folder.Path("day.Sim.halvorne-save-0123456z.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // A flock lock belongs to the open file description, not to the process. A save in this same
    // process that opens the file anew is therefore refused the lock, just as a save in another
    // process would be.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    TWorkFile file;
    file.OpenWrite(folder.Path("day.Sim"));
    file.Write("new");
    file.Close();
    ::close(held);

    std::vector<std::string> expected = kept;
    expected.push_back("day.Sim");
    // The lists are compared element by element, so the expected names must be in sorted order.
    // The stale name isn't among them, which is the check that it was removed.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.Names(), expected);
    EXPECT_EQ(ReadBytes(folder.Path("day.Sim")), "new");
    EXPECT_EQ(ReadBytes(folder.Path("keep.txt")), "keep");

    // Once no save holds it, the next save takes the left-over one away too.
    file.OpenWrite(folder.Path("day.Sim"));
    // Nothing is written, so day.Sim ends up empty; this save is made for its clean-up. The lock
    // went with the descriptor closed above.
    file.Close();
    EXPECT_FALSE(std::filesystem::exists(folder.Path("day.Sim.halvorne-save-0123456z.tmp")));
}

TEST(WorkFileTest, WrongDirectionIsAnError) {
    TScratchFolder folder;
    TWorkFile file;
    // A channel that was never opened refuses both directions.
    EXPECT_THROW(file.ReadLine(), TFileError);
    EXPECT_THROW(file.Write("x"), TFileError);
    file.OpenWrite(folder.Path("out.txt"));
    try {
        file.ReadInteger();
        FAIL() << "no error";
    } catch (const TFileError& error) {
        EXPECT_STREQ(error.what(), "File not open for input");
    }
    // The refused read doesn't end the save: the channel is still open for writing and closes
    // without an error.
    file.Close();
}

}  // namespace
