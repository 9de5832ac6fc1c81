// SPDX-License-Identifier: MIT
#pragma once
// The one text channel of the program: text files by name and the default printer.
//
// Each operation opens the channel, reads or writes it completely and closes it.
// A file opened for writing is written beside its target and only replaces the
// target when Close succeeds, so a failed save leaves the old file whole. Only where
// the folder refuses that file and the target may be written is the target overwritten
// in place (not whole-file: a failure or a kill while Close writes leaves it partial).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "file_error.h"
#include "printer_device.h"
#include "whole_file.h"

// The most a line may hold, its line end not counted. A longer line is an error, so a
// file without line ends (or made of NUL bytes) cannot grow a line without limit.
inline constexpr size_t MaxLineLength = size_t{1} << 20;
// Characters of a too long line that its message quotes.
inline constexpr size_t QuotedLineStart = 40;

// A line longer than MaxLineLength, quoting its first QuotedLineStart characters.
TFileError LineTooLongError(const std::string& lineStart, int line);

// The first `count` characters of a UTF-8 text (a stray continuation byte goes with the
// character before it).
std::string FirstCharacters(const std::string& text, size_t count);

// The first `limit` bytes of a file, opened as OpenRead opens it: a regular file (or a link
// to one), or, when allowed, standard input for "-" and /dev/stdin, read once. A folder or
// another special file raises the same errors as OpenRead, without waiting.
std::string ReadFileStart(const std::string& path, size_t limit, bool standardInputAllowed);

// A flag that a signal handler sets to stop the program (not owned; nullptr: none). A read
// that a signal interrupts while it is set gives up with "Interrupted system call" instead of
// waiting on: standard input waited on by a terminal, say.
void SetReadStopFlag(const std::atomic<bool>* flag);

class TWorkFile {
public:
    // `printer` is the device OpenPrinter prints on (the program hands it the CUPS printer);
    // without one, OpenPrinter fails as when there is no default printer.
    explicit TWorkFile(TPrinterDevice* printer = nullptr);
    ~TWorkFile();  // aborts whatever is still open
    TWorkFile(const TWorkFile&) = delete;
    TWorkFile& operator=(const TWorkFile&) = delete;

    // Opening aborts whatever the channel still had open. Only a regular file (or a link
    // to one) is read: a folder, FIFO, device or socket is refused without waiting.
    void OpenRead(const std::string& path);
    // Create or replace. The text goes to a temporary file in the same folder, which
    // Close renames over `path`. A symbolic link is followed: its target is replaced.
    // The temporary of "day.Sim" is "day.Sim.halvorne-save-XXXXXXXX.tmp"; those that saves
    // cut short left beside the file (regular files of that pattern no save holds) are
    // removed first.
    // Where the folder refuses the temporary file (EACCES, EPERM) but the existing target
    // may be written, Close truncates, writes and syncs the target itself.
    // An existing folder, FIFO, device or socket is refused.
    void OpenWrite(const std::string& path);
    // Starts a job on the printer device.
    void OpenPrinter();

    // When allowed, OpenRead of "-" or "/dev/stdin" reads the process's standard input,
    // whatever it is (a pipe too), instead of opening a file by that name.
    void SetStandardInputAllowed(bool allowed) { StandardInputAllowed = allowed; }

    // The characters up to the line end (LF or CR LF; a lone CR is dropped), then the
    // line end is passed over. Empty at the end of the file, without error. A line of
    // more than MaxLineLength bytes (lone CRs included) raises LineTooLongError.
    std::string ReadLine();
    // Passes over every character of code 32 or less, line ends included; 0 at the end
    // of the file. Otherwise the word up to the next such character (at most 32
    // characters) read as an integer text, else TFileError(InvalidNumericInputMessage);
    // then the rest of that line and its line end are passed over. More than
    // MaxLineLength such characters before a word also give InvalidNumericInputMessage,
    // and a line too long for ReadLine gives its error here as well.
    int32_t ReadInteger();
    // Up to `limit` bytes as they stand, from where reading is; fewer only at the end of the file.
    std::string ReadBytes(size_t limit);
    // 1-based line on which the last ReadLine or ReadInteger started; kept after Close.
    int LastReadLine() const { return LastLine; }

    void Write(std::string_view text);
    void Write(char c);
    void Write(int32_t value);  // plain decimal
    void WriteLine();           // CR LF

    // Ends the operation: a written file replaces its target, a print job is released.
    // On failure the channel is closed (a temporary file removed) and the error raised.
    void Close();
    // Closes without committing: a temporary file is removed, a print job cancelled. Never throws.
    void Abort() noexcept;
    bool IsOpen() const;

    // Test hook: called right before each step of a save, in order; a non-zero errno fails
    // that step instead of making the call (a failed SyncFolder is ignored, as a real one is).
    using TFaultHook = std::function<int(TWriteStep step)>;
    void SetFaultHook(TFaultHook hook) { FaultHook = std::move(hook); }
    // Test hook: stands in for write(2) on the file, so a test can interrupt a write (EINTR)
    // or let it take fewer bytes than given; the channel must go on until all are written.
    using TWriteCall = std::function<long(int fd, const char* data, size_t size)>;
    void SetWriteCall(TWriteCall call) { WriteCall = std::move(call); }

private:
    enum class TMode { Closed, Reading, Writing, Printing };

    int PeekChar();  // next byte as 0..255, -1 at the end of the file
    // True when byte `c`, just taken, makes the line longer than a line may be.
    bool LineTooLong(size_t length, int c);
    int GetChar();
    void FillBuffer();
    void RequireReading() const;
    void RequireOutput() const;
    void FlushOutput();
    void FailWrite(int errorNumber);  // aborts and throws
    int Fault(TWriteStep step) const;

    TMode Mode = TMode::Closed;
    int Fd = -1;
    std::string Path;           // the file given to OpenRead / OpenWrite
    std::string TargetPath;     // the file a save replaces
    TWholeFile Whole;           // the file being replaced, when not in place
    bool InPlace = false;       // the target is overwritten in place at Close (on Fd)
    std::string InBuffer;
    size_t InPos = 0;
    bool AtEnd = false;
    int CurrentLine = 1;
    int LastLine = 0;
    std::string OutBuffer;
    bool StandardInputAllowed = false;
    TPrinterDevice* Printer = nullptr;
    TFaultHook FaultHook;
    TWriteCall WriteCall;
};

// Aborts the channel when it leaves scope still open, so an error never leaves a file open.
class TWorkFileGuard {
public:
    explicit TWorkFileGuard(TWorkFile& file) : File(file) {}
    ~TWorkFileGuard() { if (File.IsOpen()) File.Abort(); }
    TWorkFileGuard(const TWorkFileGuard&) = delete;
    TWorkFileGuard& operator=(const TWorkFileGuard&) = delete;

private:
    TWorkFile& File;
};
