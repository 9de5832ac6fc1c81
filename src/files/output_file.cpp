// SPDX-License-Identifier: MIT
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

// Writes an output by one of three routes that Open chooses: a borrowed FILE stream, a descriptor
// opened directly on a device or pipe, or a temporary file that Commit renames over the target.
// Write collects text in Buffer, and Flush passes it to WriteOut, which serves all three routes.
// Errno keeps the first error and makes later writes fail, so Commit still sees what went wrong in
// an earlier Write. An output left open is abandoned by the destructor or by the next Open.
constexpr size_t FlushSize = 1 << 20;
constexpr size_t DirectSize = 64 << 10;  // a block this large is written without buffering

// "out/a" gives "out", "/a" gives "/" and "a" gives ".". The temporary file goes into this folder
// because rename works only within one file system.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes, int& error) {
    while (!bytes.empty()) {
        // write may take fewer bytes than offered; the loop goes on with the rest. A call
        // interrupted by a signal is repeated.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

TOutputFile::~TOutputFile() { Abandon(); }

bool TOutputFile::Open(const std::string& name, std::FILE* standardOutput) {
    Abandon();
    Errno = 0;
    Buffer.clear();
    if (name == "-") {
        Stream = standardOutput;
        Target = name;
        Open_ = true;
        return true;
    }
    // A link is followed, so the link stays and the file it names is replaced.
    Target = name;
    if (char* resolved = ::realpath(name.c_str(), nullptr)) {
        struct stat linkInfo {};
        if (::lstat(name.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) Target = resolved;
        std::free(resolved);
    }
    struct stat info {};
    const bool exists = ::stat(Target.c_str(), &info) == 0;
    // Only ENOENT means a new file. With any other error it is unknown what the name holds, so
    // Open gives up.
    if (!exists && errno != ENOENT) {
        Errno = errno;
        return false;
    }
    if (exists && S_ISDIR(info.st_mode)) {
        Errno = EISDIR;
        return false;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or pipe must not be replaced by a rename, so it is opened in place. Temporary
        // stays empty, which is how Commit and Abandon recognise this route.
        Fd = ::open(Target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        if (Fd < 0) {
            Errno = errno;
            return false;
        }
        Open_ = true;
        return true;
    }
    if (exists && ::access(Target.c_str(), W_OK) != 0) {  // replacing must not get round a read-only file
        Errno = errno;
        return false;
    }
    std::random_device seed;
    for (int attempt = 0; attempt < 100 && Fd < 0; ++attempt) {
        const std::string base = Target.substr(Target.find_last_of('/') + 1);
        // The base name is cut to 200 bytes, so the temporary name has at most 1 + 200 + 4 + 6 =
        // 211 and stays under the usual limit of 255.
        Temporary = FolderOf(Target) + "/." + base.substr(0, 200) + ".tmp" + std::to_string(seed() % 1000000);
        Fd = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL refuses a name that is taken, and then another number is tried. Any other error
        // would come again, so it ends the loop.
        if (Fd < 0 && errno != EEXIST) break;
    }
    if (Fd < 0) {
        Errno = errno;
        Temporary.clear();
        return false;
    }
    // The new file got its mode from the umask; the old file's permission bits are copied because
    // the rename would otherwise change them.
    if (exists) (void)::fchmod(Fd, info.st_mode & 07777);
    Open_ = true;
    return true;
}

bool TOutputFile::WriteOut(std::string_view bytes) {
    if (Errno) return false;
    if (Stream) {
        // EIO stands in when errno is 0, since an Errno of 0 would read as success.
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), Stream) != bytes.size()) Errno = errno ? errno : EIO;
    } else if (Fd >= 0) {
        WriteAll(Fd, bytes, Errno);
    }
    return Errno == 0;
}

bool TOutputFile::Flush() {
    const bool ok = WriteOut(Buffer);
    Buffer.clear();
    return ok;
}

bool TOutputFile::Write(std::string_view text) {
    if (!Open_ || Errno) return false;
    // A large block (a day of trace rows) goes out as it is, after what is buffered, instead
    // of being copied into the buffer first.
    if (text.size() >= DirectSize) return Flush() && WriteOut(text);
    Buffer.append(text);
    // Below FlushSize nothing is written yet, so a full disk may show only in a later Write or in
    // Commit.
    return Buffer.size() < FlushSize || Flush();
}

bool TOutputFile::Commit() {
    if (!Open_) return Errno == 0;
    bool ok = Flush();
    if (Stream) {
        if (ok && std::fflush(Stream) != 0) {
            Errno = errno;
            ok = false;
        }
        // The stream belongs to the caller and is flushed but not closed.
        Stream = nullptr;
        Open_ = false;
        return ok;
    }
    // The data must be on disk before the rename, or a crash could leave the target's name on an
    // incomplete file.
    if (ok && !Temporary.empty() && ::fsync(Fd) != 0) {
        Errno = errno;
        ok = false;
    }
    // close can report a write error that was held back until now, so it is checked before the old
    // file is replaced.
    if (::close(Fd) != 0 && ok && errno != EINTR) {
        Errno = errno;
        ok = false;
    }
    Fd = -1;
    if (ok && !Temporary.empty() && ::rename(Temporary.c_str(), Target.c_str()) != 0) {
        Errno = errno;
        ok = false;
    }
    if (!ok && !Temporary.empty()) ::unlink(Temporary.c_str());
    if (ok && !Temporary.empty()) {
        // The rename is done; a folder that cannot be synced changes nothing.
        const int folder = ::open(FolderOf(Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            (void)::fsync(folder);
            ::close(folder);
        }
    }
    Temporary.clear();
    Open_ = false;
    return ok;
}

void TOutputFile::Abandon() noexcept {
    // After a Commit this returns at once, so the destructor does not touch the finished file.
    if (!Open_) return;
    if (Stream) {
        (void)Flush();
        std::fflush(Stream);
    }
    if (Fd >= 0) {
        // Text still buffered for a temporary file is dropped, as that file is removed below; a
        // device or pipe still gets it.
        if (Temporary.empty()) (void)Flush();
        ::close(Fd);
    }
    if (!Temporary.empty()) ::unlink(Temporary.c_str());
    Fd = -1;
    Stream = nullptr;
    Temporary.clear();
    Buffer.clear();
    Open_ = false;
}

bool SameRegularFile(const std::string& a, const std::string& b) {
    if (a == "-" || b == "-") return false;
    struct stat x {};
    struct stat y {};
    const bool haveA = ::stat(a.c_str(), &x) == 0;
    const bool haveB = ::stat(b.c_str(), &y) == 0;
    // Inode numbers are unique only within one device, so both are compared. Two hard links to one
    // file count as the same.
    if (haveA && haveB) return S_ISREG(x.st_mode) && S_ISREG(y.st_mode) && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
    if (haveA != haveB) return false;
    // Neither exists yet: the same name once the folders' links are resolved.
    std::error_code ignored;
    return std::filesystem::weakly_canonical(a, ignored) == std::filesystem::weakly_canonical(b, ignored);
}
