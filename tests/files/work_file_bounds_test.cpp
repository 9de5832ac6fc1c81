// SPDX-License-Identifier: MIT
// What the channel does with files that are not plain text files, with lines without
// end and with standard input: it refuses or stops with a message, and never waits or
// grows without bound.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <csignal>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "files_test_support.h"

namespace {

// Ends the test process when a case blocks: with the default action SIGALRM kills it,
// so a blocked open fails the test instead of hanging it.
class TBlockingAlarm {
public:
    TBlockingAlarm() { ::alarm(20); }
    // Cancels the timer; left running, it would kill a later test that has done nothing wrong.
    ~TBlockingAlarm() { ::alarm(0); }
    TBlockingAlarm(const TBlockingAlarm&) = delete;
    TBlockingAlarm& operator=(const TBlockingAlarm&) = delete;
};

void MakeFifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno); }

void MakeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // path.copy writes no NUL, so the strict comparison leaves room for the zero that address{}
    // already put there.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    // bind creates the socket file, and the name stays in the folder after the descriptor is
    // closed.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ::close(fd);
}

// Turns a TFileError into text so that an outcome can be compared in one line. Exceptions of other
// types pass through.
std::string ErrorOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const TFileError& error) {
        return error.Message();
    }
    return "no error";
}

struct TSpecialFileCase {
    const char* Name;
    // Puts the special file at `path` (in a scratch folder), or gives another path.
    std::function<std::string(const TScratchFolder&)> Make;
    const char* Message;  // %s stands for the path
};

void PrintTo(const TSpecialFileCase& c, std::ostream* os) { *os << c.Name; }

class SpecialFileTest : public ::testing::TestWithParam<TSpecialFileCase> {};

// The message must contain %s: otherwise find gives npos and replace throws.
std::string Expected(const char* message, const std::string& path) {
    std::string want = message;
    want.replace(want.find("%s"), 2, path);
    return want;
}

TEST_P(SpecialFileTest, IsRefusedForReadingAndWritingWithoutWaiting) {
    const auto& param = GetParam();
    // Declared first and so destroyed last: the 20 seconds cover the making of the file, both
    // opens and the destructors of the objects below.
    TBlockingAlarm alarm;
    TScratchFolder folder;
    const std::string path = param.Make(folder);
    TWorkFile file;
    EXPECT_EQ(ErrorOf([&] { file.OpenRead(path); }), Expected(param.Message, path));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ErrorOf([&] { file.OpenWrite(path); }), Expected(param.Message, path));
    EXPECT_FALSE(file.IsOpen());
    // Nothing was replaced and no temporary file was left.
    struct stat info {};
    // stat follows links, so for a link the kind of its target is checked. Had OpenWrite put a new
    // file in place of the path, the mode would be that of a regular file.
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_FALSE(S_ISREG(info.st_mode));
    // rfind with position 0 tests whether the path begins with the folder's path. /dev/zero and
    // /dev/null lie outside it, so for them there is nothing in the folder to look through.
    if (path.rfind(folder.Root().string(), 0) == 0) {
        for (const std::string& name : folder.Names()) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SpecialFileTest,
    ::testing::Values(
        TSpecialFileCase{"Fifo",
                         [](const TScratchFolder& f) {
                             MakeFifo(f.Path("pipe.Sim"));
                             return f.Path("pipe.Sim");
                         },
                         "'%s' is not a regular file."},
        TSpecialFileCase{"LinkToAFifo",
                         [](const TScratchFolder& f) {
                             MakeFifo(f.Path("pipe"));
                             // The relative target is resolved from the folder that holds the
                             // link, not from the current directory.
                             std::filesystem::create_symlink("pipe", f.Path("CarData.Ini"));
                             return f.Path("CarData.Ini");
                         },
                         "'%s' is not a regular file."},
        TSpecialFileCase{"Socket",
                         [](const TScratchFolder& f) {
                             MakeSocket(f.Path("s.Sim"));
                             return f.Path("s.Sim");
                         },
                         "'%s' is not a regular file."},
        TSpecialFileCase{"Zeros", [](const TScratchFolder&) { return std::string("/dev/zero"); },
                         "'%s' is not a regular file."},
        TSpecialFileCase{"Null", [](const TScratchFolder&) { return std::string("/dev/null"); },
                         "'%s' is not a regular file."},
        TSpecialFileCase{"LinkToAFolder",
                         [](const TScratchFolder& f) {
                             std::filesystem::create_directory(f.Path("dir"));
                             std::filesystem::create_directory_symlink("dir", f.Path("d.Sim"));
                             return f.Path("d.Sim");
                         },
                         "'%s' is a folder."}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SpecialFileTest, LinkToARegularFileIsRead) {
    TScratchFolder folder;
    WriteBytes(folder.Path("real.Sim"), "7\r\n");
    std::filesystem::create_symlink("real.Sim", folder.Path("link.Sim"));
    TWorkFile file;
    // The kind of the target decides, so a link as such is no reason to refuse.
    file.OpenRead(folder.Path("link.Sim"));
    EXPECT_EQ(file.ReadLine(), "7");
    file.Close();
}

std::string LineTooLongMessage(const std::string& start) {
    return "'" + start + "...' is a line of more than 1048576 characters.";
}

struct TLineCase {
    const char* Name;
    std::string Bytes;
    bool Integers;       // read with ReadInteger rather than ReadLine
    // Reads past the end count too. LongestLineWithCrLf has 3: the long line, "b" and one at the
    // end of the file, which must not fail either.
    size_t GoodReads;    // reads that succeed first
    std::string Error;   // of the next read; empty: none fails
    int ErrorLine;
};

void PrintTo(const TLineCase& c, std::ostream* os) { *os << c.Name; }

class LineBoundTest : public ::testing::TestWithParam<TLineCase> {};

TEST_P(LineBoundTest, StopsAtTheBoundWithAMessage) {
    const auto& param = GetParam();
    TScratchFolder folder;
    WriteBytes(folder.Path("in.txt"), param.Bytes);
    TWorkFile file;
    file.OpenRead(folder.Path("in.txt"));
    const auto read = [&] {
        if (param.Integers)
            file.ReadInteger();
        else
            file.ReadLine();
    };
    for (size_t i = 0; i < param.GoodReads; ++i) EXPECT_EQ(ErrorOf(read), "no error") << "read " << i;
    if (param.Error.empty()) return;
    try {
        read();
        FAIL() << "no error";
    } catch (const TFileError& error) {
        EXPECT_EQ(error.Message(), param.Error);
        EXPECT_EQ(error.Line, param.ErrorLine);
    }
}

const std::string Full(MaxLineLength, 'a');
const std::string Blanks(MaxLineLength, '\0');

// The bound applies to the characters before the line end: MaxLineLength of them plus CR LF pass,
// while a CR without LF counts as one more character. The quote is cut by characters, not bytes:
// one two-byte UTF-8 character and 39 letters make its 40. Blanks before an integer are counted
// across lines: MaxLineLength / 2 + 1 line feeds and MaxLineLength / 2 spaces are one too many and
// give the numeric error, on line MaxLineLength / 2 + 2.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineBoundTest,
    ::testing::Values(
        TLineCase{"LongestLineWithCrLf", Full + "\r\nb\r\n", false, 3, "", 0},
        TLineCase{"LongestLineWithLf", Full + "\nb", false, 3, "", 0},
        TLineCase{"LongestLineAtTheEnd", Full, false, 2, "", 0},
        TLineCase{"OneByteTooMany", "1\r\n" + Full + "a\r\n", false, 1, LineTooLongMessage(std::string(40, 'a')), 2},
        TLineCase{"LoneCrCounts", Full + "\rb", false, 0, LineTooLongMessage(std::string(40, 'a')), 1},
        TLineCase{"CrAtTheEndCounts", Full + "\r", false, 0, LineTooLongMessage(std::string(40, 'a')), 1},
        TLineCase{"NoLineEndAtAll", std::string(3 * MaxLineLength, 'z'), false, 0,
                  LineTooLongMessage(std::string(40, 'z')), 1},
        TLineCase{"QuoteKeepsWholeCharacters", "\xC3\xA9" + Full, false, 0,
                  LineTooLongMessage("\xC3\xA9" + std::string(39, 'a')), 1},
        TLineCase{"IntegerAfterTheMostBlanks", std::string(MaxLineLength, '\n') + "5", true, 2, "", 0},
        TLineCase{"IntegerEndsTheLineTooLong", std::string(MaxLineLength - 1, ' ') + "12", true, 0,
                  LineTooLongMessage(std::string(40, ' ')), 1},
        TLineCase{"IntegerAfterTooManyBlanks", Blanks + " 5", true, 0, InvalidNumericInputMessage, 1},
        TLineCase{"BlankLinesCountToo", std::string(MaxLineLength / 2 + 1, '\n') + std::string(MaxLineLength / 2, ' ') + "5",
                  true, 0, InvalidNumericInputMessage, static_cast<int>(MaxLineLength / 2 + 2)},
        TLineCase{"IntegerLineTooLong", "7\r\n  12 " + Full, true, 1, LineTooLongMessage("  12 " + std::string(35, 'a')), 2},
        TLineCase{"IntegerLongestLine", "12 " + std::string(MaxLineLength - 3, 'x') + "\r\n9", true, 3, "", 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(LineBoundTest, LongestLineIsReadWhole) {
    TScratchFolder folder;
    WriteBytes(folder.Path("in.txt"), "1\r\n" + Full + "\r\n");
    TWorkFile file;
    file.OpenRead(folder.Path("in.txt"));
    file.ReadLine();
    // The suite above looks only at errors; here the content of the longest line is compared as
    // well.
    EXPECT_EQ(file.ReadLine(), Full);
    EXPECT_EQ(file.LastReadLine(), 2);
    file.Close();
}

// Standard input swapped for the read end of a pipe while the test runs; a thread
// writes the bytes, since a pipe holds only some of them at a time.
class TPipedStandardInput {
public:
    explicit TPipedStandardInput(const std::string& bytes) {
        ::signal(SIGPIPE, SIG_IGN);  // the reader may stop before the writer is done
        int ends[2];
        if (::pipe(ends) != 0) std::abort();
        // Taken before dup2 replaces standard input, so that the destructor can put the original
        // back. After the close below, STDIN_FILENO is this object's only hold on the read end,
        // and replacing that one descriptor lets go of the pipe.
        Saved = ::dup(STDIN_FILENO);
        ::dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
        // The thread works on its own copies of the write descriptor and the bytes, since it can
        // outlive the constructor's argument. Closing the descriptor when done gives the reader
        // its end of input.
        Writer = std::thread([fd = ends[1], bytes] {
            for (size_t done = 0; done < bytes.size();) {
                const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                // With SIGPIPE ignored, a write to a pipe without readers returns -1, which ends
                // this loop and not the process.
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            ::close(fd);
        });
    }
    ~TPipedStandardInput() {
        ::dup2(Saved, STDIN_FILENO);  // closes the read end, so a writer still at work stops
        ::close(Saved);
        // The join has to come after the restore: a writer blocked on a full pipe would otherwise
        // wait for a reader that has stopped, and the join would never return.
        Writer.join();
    }
    TPipedStandardInput(const TPipedStandardInput&) = delete;
    TPipedStandardInput& operator=(const TPipedStandardInput&) = delete;

private:
    int Saved = -1;
    std::thread Writer;
};

TEST(StandardInputTest, ReadWhenAllowedUnderBothNames) {
    for (const std::string name : {"-", "/dev/stdin"}) {
        TBlockingAlarm alarm;
        TPipedStandardInput input("12\r\n\r\n34 x\n");
        TWorkFile file;
        file.SetStandardInputAllowed(true);
        file.OpenRead(name);
        EXPECT_EQ(file.ReadLine(), "12") << name;
        EXPECT_EQ(file.ReadInteger(), 34) << name;
        EXPECT_EQ(file.LastReadLine(), 3) << name;
        EXPECT_EQ(file.ReadInteger(), 0) << name;
        file.Close();
        // The channel read a descriptor of its own: standard input itself stays open.
        EXPECT_NE(::fcntl(STDIN_FILENO, F_GETFD), -1);
    }
}

TEST(StandardInputTest, KeepsTheBoundsOfAFile) {
    TBlockingAlarm alarm;
    TPipedStandardInput input(std::string(MaxLineLength + 1, 'q'));
    // Declared after input and so destroyed first: a descriptor of the pipe still held here would
    // keep a blocked writer from ending.
    TWorkFile file;
    file.SetStandardInputAllowed(true);
    file.OpenRead("-");
    EXPECT_EQ(ErrorOf([&] { file.ReadLine(); }), LineTooLongMessage(std::string(40, 'q')));
}

TEST(StandardInputTest, OtherwiseTheNamesAreFileNames) {
    TBlockingAlarm alarm;
    TPipedStandardInput input("1\r\n");
    TScratchFolder folder;
    // From here "-" is looked up in the new scratch folder, where no file of that name exists.
    std::filesystem::current_path(folder.Root());
    TWorkFile file;
    EXPECT_EQ(ErrorOf([&] { file.OpenRead("-"); }), FileNotFoundMessage);
    EXPECT_EQ(ErrorOf([&] { file.OpenRead("/dev/stdin"); }), "'/dev/stdin' is not a regular file.");
    // Allowing standard input does not let other special files in.
    file.SetStandardInputAllowed(true);
    MakeFifo(folder.Path("pipe"));
    EXPECT_EQ(ErrorOf([&] { file.OpenRead(folder.Path("pipe")); }),
              "'" + folder.Path("pipe") + "' is not a regular file.");
    // Leaves the folder before its destructor runs. The current directory belongs to the whole
    // process, so later tests would otherwise start in it.
    std::filesystem::current_path("/");
}

}  // namespace

namespace {

TEST(ReadFileStartTest, GivesTheFirstBytesUnderTheSameRules) {
    TBlockingAlarm alarm;
    TScratchFolder folder;
    // The length 6 keeps the NUL inside the text, which is 10006 bytes in all: the first limit
    // below is larger than that, the second cuts it.
    const std::string bytes = std::string("1\r\n2\0\n", 6) + std::string(10000, 'x');
    WriteBytes(folder.Path("in.Sim"), bytes);
    EXPECT_EQ(ReadFileStart(folder.Path("in.Sim"), 1 << 20, false), bytes);
    EXPECT_EQ(ReadFileStart(folder.Path("in.Sim"), 5000, false), bytes.substr(0, 5000));
    MakeFifo(folder.Path("pipe"));
    EXPECT_EQ(ErrorOf([&] { ReadFileStart(folder.Path("pipe"), 100, true); }),
              "'" + folder.Path("pipe") + "' is not a regular file.");
    EXPECT_EQ(ErrorOf([&] { ReadFileStart(folder.Root().string(), 100, true); }),
              "'" + folder.Root().string() + "' is a folder.");
    // The writer offers 3145728 bytes and the read stops after 1048576; the destructor of input
    // then ends the thread.
    TPipedStandardInput input(std::string(3 << 20, 'z'));
    EXPECT_EQ(ReadFileStart("-", 1 << 20, true), std::string(1 << 20, 'z'));
}

}  // namespace

namespace {

// write(2) interrupted and taking only a few bytes at a time: the save is still whole. A
// short write followed by a failure keeps the old file.
TEST(WriteCallTest, InterruptedAndShortWritesStillSaveWholeOrNothing) {
    TScratchFolder folder;
    const std::string path = folder.Path("s.Sim");
    WriteBytes(path, "old\r\n");
    std::string text;
    for (int i = 0; i < 3000; ++i) text += std::to_string(i) + "\r\n";

    int calls = 0;
    TWorkFile file;
    // Odd calls fail with EINTR, as an interrupted write does, and even calls take at most 7
    // bytes. The text gets out whole only if the channel both repeats the call and goes on after a
    // short write.
    file.SetWriteCall([&](int fd, const char* data, size_t size) -> long {
        if (++calls % 2 == 1) {
            errno = EINTR;
            return -1;
        }
        return ::write(fd, data, std::min<size_t>(size, 7));
    });
    file.OpenWrite(path);
    file.Write(text);
    file.Close();
    EXPECT_EQ(ReadBytes(path), text);
    // The text has 16890 bytes, so at least 2413 writes of 7 are needed. A low count would mean
    // that the replaced call was not used.
    EXPECT_GT(calls, 1000);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"s.Sim"});

    // The count restarts because the next write call depends on it: its first call lets "new t"
    // out, and each later one reports a full disk.
    calls = 0;
    file.SetWriteCall([&](int fd, const char* data, size_t size) -> long {
        if (++calls == 1) return ::write(fd, data, std::min<size_t>(size, 5));
        errno = ENOSPC;
        return -1;
    });
    // Open, write and close run in one lambda, so the test does not fix which of them reports the
    // failure.
    EXPECT_EQ(ErrorOf([&] {
                  file.OpenWrite(path);
                  file.Write("new text that does not fit");
                  file.Close();
              }),
              "Disk full");
    EXPECT_FALSE(file.IsOpen());
    // The file must still hold what the first half saved, not "old" and not the five bytes that
    // were accepted.
    EXPECT_EQ(ReadBytes(path), text);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"s.Sim"});
}

}  // namespace
