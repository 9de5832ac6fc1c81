// SPDX-License-Identifier: MIT
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Sends a run's output to one of three sinks chosen in Open: the caller's stream, a descriptor for
// a device or FIFO, or a temporary that will replace a regular file. Text gathers in Buffer and
// reaches the sink through Flush and WriteOut, while Errno keeps the first failure and turns later
// writes away. Prepare does the work that may fail short of the rename, and Commit runs it if the
// caller has not.
constexpr size_t FlushSize = 1 << 20;
constexpr size_t DirectSize = 64 << 10;  // a block this large is written without buffering

}  // namespace

TOutputFile::~TOutputFile() { Abandon(); }

bool TOutputFile::Open(const std::string& name, std::FILE* standardOutput) {
    Abandon();
    Errno = 0;
    Buffer.clear();
    Prepared = false;
    if (name == "-") {
        Stream = standardOutput;
        Target = name;
        Open_ = true;
        return true;
    }
    TWriteTarget target;
    if ((Errno = FindWriteTarget(name, target)) != 0) return false;
    Target = target.Path;
    if (target.Exists && S_ISDIR(target.Info.st_mode)) {
        Errno = EISDIR;
        return false;
    }
    if (target.Exists && !S_ISREG(target.Info.st_mode)) {
        // A device or a FIFO takes the bytes as they come; it has nothing to replace.
        Fd = ::open(Target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        if (Fd < 0) {
            Errno = errno;
            return false;
        }
        Open_ = true;
        return true;
    }
    if (target.Exists && ::access(Target.c_str(), W_OK) != 0) {  // replacing must not get round a read-only file
        Errno = errno;
        return false;
    }
    if ((Errno = Whole.Open(target)) != 0) return false;
    Open_ = true;
    return true;
}

bool TOutputFile::WriteOut(std::string_view bytes) {
    if (Errno) return false;
    if (Stream) {
        // fwrite need not set errno, so a short write with errno at 0 becomes EIO; a stored 0
        // would read as success.
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), Stream) != bytes.size()) Errno = errno ? errno : EIO;
    } else if (Whole.IsOpen()) {
        Errno = Whole.Write(bytes);
    } else if (Fd >= 0) {
        Errno = WriteAll(Fd, bytes);
    }
    return Errno == 0;
}

bool TOutputFile::Flush() {
    const bool ok = WriteOut(Buffer);
    Buffer.clear();
    return ok;
}

bool TOutputFile::Write(std::string_view text) {
    if (!Open_ || Errno || Prepared) return false;
    // A large block (a day of trace rows) goes out as it is, after what is buffered, instead
    // of being copied into the buffer first.
    if (text.size() >= DirectSize) return Flush() && WriteOut(text);
    Buffer.append(text);
    // Less than 65536 bytes are added to less than 1048576, so the buffer stays below 1114112
    // bytes.
    return Buffer.size() < FlushSize || Flush();
}

bool TOutputFile::Prepare() {
    if (!Open_ || Prepared) return Errno == 0;
    bool ok = Flush();
    // Set before the failure path below, so that Abandon does not flush the stream a second time.
    Prepared = true;
    if (Stream) {
        if (ok && std::fflush(Stream) != 0) {
            Errno = errno;
            ok = false;
        }
    } else if (Whole.IsOpen()) {
        if (ok) Errno = Whole.Prepare();
        ok = Errno == 0;
        if (!ok) Whole.Abort();
    } else if (Fd >= 0) {
        if (FileSystemCalls().Close(Fd) != 0 && ok && errno != EINTR) {
            Errno = errno;
            ok = false;
        }
        // Cleared whatever close returned, so Abandon cannot close a number that may since belong
        // to another file.
        Fd = -1;
    }
    if (!ok) Abandon();
    return ok;
}

bool TOutputFile::Commit() {
    if (!Open_) return Errno == 0;
    if (!Prepare()) return false;
    if (Whole.IsOpen() && (Errno = Whole.Commit()) != 0) {
        Abandon();
        return false;
    }
    Stream = nullptr;
    Open_ = false;
    return true;
}

void TOutputFile::Abandon() noexcept {
    if (!Open_) return;
    // Bytes already sent to a stream or device cannot be taken back, so the buffered rest follows
    // them; after an error Flush only drops it. Errno is left alone, so Error() still tells the
    // cause.
    if (Stream && !Prepared) {
        (void)Flush();
        std::fflush(Stream);
    }
    if (Fd >= 0) {
        (void)Flush();
        ::close(Fd);
    }
    Whole.Abort();
    Fd = -1;
    Stream = nullptr;
    Buffer.clear();
    Open_ = false;
}
