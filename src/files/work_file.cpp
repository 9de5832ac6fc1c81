// SPDX-License-Identifier: MIT
#include "work_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "integer_text.h"

namespace {

const std::atomic<bool>* ReadStop = nullptr;

constexpr size_t ReadChunk = 4096;
constexpr size_t WriteChunk = 8192;
constexpr size_t MaxIntegerWord = 32;

// Refuses what is not a regular file, by the name the user gave.
void RequireRegularFile(const std::string& path, const struct stat& info) {
    if (S_ISDIR(info.st_mode)) throw FolderError(path);
    if (!S_ISREG(info.st_mode)) throw NotRegularFileError(path);
}

// Opens a regular file (or a link to one). It is looked at before it is opened, since
// opening a device can do something of its own and opening a FIFO waits for a writer;
// O_NONBLOCK keeps the open from waiting should the name change in between.
int OpenRegularFile(const std::string& path, int flags) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw TFileError(FileErrorMessage(errno));
    RequireRegularFile(path, info);
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw TFileError(FileErrorMessage(errno));
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        if (S_ISDIR(info.st_mode)) throw FolderError(path);
        throw NotRegularFileError(path);
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Standard input as it is (a pipe, a terminal or a file), on a descriptor of its own.
int OpenStandardInput(const std::string& name) {
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) throw TFileError(FileErrorMessage(errno));
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw FolderError(name);
    }
    return fd;
}

}  // namespace

TFileError LineTooLongError(const std::string& lineStart, int line) {
    return TFileError("'" + FirstCharacters(lineStart, QuotedLineStart) + "...' is a line of more than " +
                          std::to_string(MaxLineLength) + " characters.",
                      line);
}

std::string FirstCharacters(const std::string& text, size_t count) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
        if (!continuation && chars++ == count) return text.substr(0, i);
    }
    return text;
}

void SetReadStopFlag(const std::atomic<bool>* flag) { ReadStop = flag; }

std::string ReadFileStart(const std::string& path, size_t limit, bool standardInputAllowed) {
    TWorkFile file;
    file.SetStandardInputAllowed(standardInputAllowed);
    file.OpenRead(path);
    std::string bytes = file.ReadBytes(limit);
    file.Close();
    return bytes;
}

TWorkFile::TWorkFile(TPrinterDevice* printer) : Printer(printer) {}

TWorkFile::~TWorkFile() { Abort(); }

bool TWorkFile::IsOpen() const { return Mode != TMode::Closed; }

int TWorkFile::Fault(TWriteStep step) const { return FaultHook ? FaultHook(step) : 0; }

void TWorkFile::OpenRead(const std::string& path) {
    Abort();
    if (path.empty()) throw TFileError(InvalidFilenameMessage);
    const bool standardInput = StandardInputAllowed && (path == "-" || path == "/dev/stdin");
    Fd = standardInput ? OpenStandardInput(path) : OpenRegularFile(path, O_RDONLY);
    Path = path;
    InBuffer.clear();
    InPos = 0;
    AtEnd = false;
    CurrentLine = 1;
    LastLine = 0;
    Mode = TMode::Reading;
}

void TWorkFile::OpenWrite(const std::string& path) {
    Abort();
    if (path.empty()) throw TFileError(InvalidFilenameMessage);
    TWriteTarget target;
    if (const int error = FindWriteTarget(path, target)) throw TFileError(FileErrorMessage(error));
    if (target.Exists) RequireRegularFile(path, target.Info);
    // Replacing must not get round a file that may not be written.
    if (target.Exists && ::faccessat(AT_FDCWD, target.Path.c_str(), W_OK, AT_EACCESS) != 0)
        throw TFileError(FileErrorMessage(errno));

    const int error = Whole.Open(target, FaultHook);
    if (error && target.Exists && (error == EACCES || error == EPERM)) {
        // The folder refuses a file beside the target, but the target itself may be
        // written: it is overwritten in place at Close, which is not whole-file.
        Fd = OpenRegularFile(target.Path, O_WRONLY | O_NOCTTY);
        InPlace = true;
    } else if (error) {
        throw TFileError(FileErrorMessage(error));
    }
    Path = path;
    TargetPath = target.Path;
    OutBuffer.clear();
    Mode = TMode::Writing;
}

void TWorkFile::OpenPrinter() {
    Abort();
    if (!Printer) throw TFileError(NoDefaultPrinterMessage);
    Printer->StartJob();
    OutBuffer.clear();
    Mode = TMode::Printing;
}

void TWorkFile::RequireReading() const {
    if (Mode != TMode::Reading) throw TFileError(FileNotOpenForInputMessage);
}

void TWorkFile::RequireOutput() const {
    if (Mode != TMode::Writing && Mode != TMode::Printing) throw TFileError(FileNotOpenForOutputMessage);
}

void TWorkFile::FillBuffer() {
    if (InPos < InBuffer.size() || AtEnd) return;
    InBuffer.resize(ReadChunk);
    InPos = 0;
    for (;;) {
        const ssize_t n = ::read(Fd, InBuffer.data(), ReadChunk);
        if (n < 0 && errno == EINTR && !(ReadStop && ReadStop->load())) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Standard input that another program left non-blocking: wait for it.
            pollfd ready{Fd, POLLIN, 0};
            if (::poll(&ready, 1, -1) >= 0 || errno != EINTR || !(ReadStop && ReadStop->load())) continue;
            errno = EINTR;  // a stop: given up below
        }
        if (n < 0) {
            const int error = errno;
            InBuffer.clear();
            Abort();
            throw TFileError(FileErrorMessage(error), CurrentLine);
        }
        InBuffer.resize(static_cast<size_t>(n));
        if (n == 0) AtEnd = true;
        return;
    }
}

int TWorkFile::PeekChar() {
    FillBuffer();
    if (InPos >= InBuffer.size()) return -1;
    return static_cast<unsigned char>(InBuffer[InPos]);
}

int TWorkFile::GetChar() {
    const int c = PeekChar();
    if (c >= 0) {
        ++InPos;
        if (c == '\n') ++CurrentLine;
    }
    return c;
}

std::string TWorkFile::ReadBytes(size_t limit) {
    RequireReading();
    std::string bytes;
    while (bytes.size() < limit && PeekChar() >= 0) {
        const size_t take = std::min(limit - bytes.size(), InBuffer.size() - InPos);
        bytes.append(InBuffer, InPos, take);
        for (size_t i = InPos; i < InPos + take; ++i) CurrentLine += InBuffer[i] == '\n';
        InPos += take;
    }
    return bytes;
}

bool TWorkFile::LineTooLong(size_t length, int c) {
    // The CR of a CR LF is the line end, not a character of the line.
    return length > MaxLineLength && !(c == '\r' && PeekChar() == '\n');
}

std::string TWorkFile::ReadLine() {
    RequireReading();
    LastLine = CurrentLine;
    std::string line;
    size_t length = 0;
    for (int c = GetChar(); c >= 0 && c != '\n'; c = GetChar()) {
        if (LineTooLong(++length, c)) throw LineTooLongError(line, LastLine);
        if (c != '\r') line += static_cast<char>(c);
    }
    return line;
}

int32_t TWorkFile::ReadInteger() {
    RequireReading();
    // The start of the current line, for the message should it be too long.
    std::string lineStart;
    const size_t lineStartBytes = QuotedLineStart * 4;
    size_t length = 0;  // bytes of the current line so far
    size_t skipped = 0;
    int c = PeekChar();
    while (c >= 0 && c <= 32) {
        if (++skipped > MaxLineLength) {
            // A run of blanks without end (NUL bytes) holds no number.
            LastLine = CurrentLine;
            throw TFileError(InvalidNumericInputMessage, LastLine);
        }
        GetChar();
        if (c == '\n') {
            length = 0;
            lineStart.clear();
        } else {
            ++length;
            if (c != '\r' && lineStart.size() < lineStartBytes) lineStart += static_cast<char>(c);
        }
        c = PeekChar();
    }
    LastLine = CurrentLine;
    if (c < 0) return 0;
    std::string word;
    while (c > 32 && word.size() < MaxIntegerWord) {
        word += static_cast<char>(GetChar());
        c = PeekChar();
    }
    const auto value = IntegerTextValue(word);
    if (!value) throw TFileError(InvalidNumericInputMessage, LastLine);
    length += word.size();
    lineStart += word;
    if (length > MaxLineLength) throw LineTooLongError(lineStart, LastLine);
    for (c = GetChar(); c >= 0 && c != '\n'; c = GetChar()) {
        if (LineTooLong(++length, c)) throw LineTooLongError(lineStart, LastLine);
        if (c != '\r' && lineStart.size() < lineStartBytes) lineStart += static_cast<char>(c);
    }
    return *value;
}

void TWorkFile::Write(std::string_view text) {
    RequireOutput();
    OutBuffer.append(text);
    // A file overwritten in place keeps its old content until Close writes the new one whole.
    if (OutBuffer.size() >= WriteChunk && !InPlace) FlushOutput();
}

void TWorkFile::Write(char c) { Write(std::string_view(&c, 1)); }

void TWorkFile::Write(int32_t value) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    Write(std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
}

void TWorkFile::WriteLine() { Write(std::string_view("\r\n")); }

void TWorkFile::FailWrite(int errorNumber) {
    Abort();
    throw TFileError(FileErrorMessage(errorNumber));
}

void TWorkFile::FlushOutput() {
    if (OutBuffer.empty()) return;
    if (Mode == TMode::Printing) {
        try {
            Printer->Write(OutBuffer);
        } catch (...) {
            Abort();
            throw;
        }
    } else {
        const int fd = InPlace ? Fd : Whole.Descriptor();
        int error = Fault(TWriteStep::Write);
        if (!error) error = WriteAll(fd, OutBuffer, WriteCall);
        if (error) FailWrite(error);
    }
    OutBuffer.clear();
}

void TWorkFile::Close() {
    switch (Mode) {
    case TMode::Closed:
        return;
    case TMode::Reading:
        ::close(Fd);
        Fd = -1;
        Mode = TMode::Closed;
        return;
    case TMode::Printing:
        FlushOutput();
        try {
            Printer->EndJob();
        } catch (...) {
            Abort();
            throw;
        }
        Mode = TMode::Closed;
        return;
    case TMode::Writing:
        break;
    }

    if (InPlace) {
        // Truncate, write, sync: the new text is on the disk before Close returns.
        int error = Fault(TWriteStep::Truncate);
        if (!error && FileSystemCalls().Ftruncate(Fd, 0) != 0) error = errno;
        if (error) FailWrite(error);
        FlushOutput();
        error = Fault(TWriteStep::Sync);
        if (!error && FileSystemCalls().Fsync(Fd) != 0) error = errno;
        if (!error) {
            error = Fault(TWriteStep::Close);
            if (FileSystemCalls().Close(Fd) != 0 && errno != EINTR && !error) error = errno;
            Fd = -1;
        }
        if (error) FailWrite(error);
        InPlace = false;
        Mode = TMode::Closed;
        return;
    }
    // Whole-file replacement.
    FlushOutput();
    if (const int error = Whole.Prepare()) FailWrite(error);
    if (const int error = Whole.Commit()) FailWrite(error);
    Mode = TMode::Closed;
}

void TWorkFile::Abort() noexcept {
    switch (Mode) {
    case TMode::Closed:
        break;
    case TMode::Reading:
    case TMode::Writing:
        if (Fd >= 0) ::close(Fd);
        Whole.Abort();
        break;
    case TMode::Printing:
        if (Printer) Printer->CancelJob();
        break;
    }
    Fd = -1;
    InPlace = false;
    OutBuffer.clear();
    InBuffer.clear();
    InPos = 0;
    Mode = TMode::Closed;
}
