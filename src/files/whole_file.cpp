// SPDX-License-Identifier: MIT
#include "whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

namespace {

constexpr size_t NameMax = 255;

int SystemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

constexpr TFileSystemCalls SystemCalls = {SystemOpen, ::write, ::fsync, ::close, ::rename, ::unlink, ::ftruncate};
const TFileSystemCalls* CallsInUse = &SystemCalls;

// A write names "day.Sim" as "day.Sim.halvorne-save-k3j9x2aa.tmp" beside it, so a temporary
// left by a write cut short is plainly this program's, names its file, and never matches the
// file dialogs' "*.Sim" nor the settings file's name.
constexpr std::string_view TemporaryInfix = ".halvorne-save-";
constexpr std::string_view TemporarySuffix = ".tmp";
constexpr size_t TemporarySaltChars = 8;
constexpr std::string_view TemporarySaltDigits = "0123456789abcdefghijklmnopqrstuvwxyz";

// The part of a temporary's name taken from its file's name: all of it, or as much as
// leaves room for the rest within a name's limit, cut between characters.
std::string TemporaryStem(const std::string& base) {
    const size_t room = NameMax - TemporaryInfix.size() - TemporarySaltChars - TemporarySuffix.size();
    if (base.size() <= room) return base;
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    return base.substr(0, cut);
}

// A name beside `target` that nobody uses yet; the caller creates it with O_EXCL.
std::string TemporaryName(const std::string& target, uint64_t salt) {
    std::string name = target.substr(0, target.size() - BaseName(target).size());
    name += TemporaryStem(BaseName(target));
    name += TemporaryInfix;
    for (size_t i = 0; i < TemporarySaltChars; ++i) {
        name += TemporarySaltDigits[salt % TemporarySaltDigits.size()];
        salt /= TemporarySaltDigits.size();
    }
    name += TemporarySuffix;
    return name;
}

// Whether `name` is one of this program's temporaries for the file whose stem is `stem`.
bool IsTemporaryOf(std::string_view name, const std::string& stem) {
    if (name.size() != stem.size() + TemporaryInfix.size() + TemporarySaltChars + TemporarySuffix.size() ||
        !name.starts_with(stem) || !name.ends_with(TemporarySuffix))
        return false;
    name.remove_prefix(stem.size());
    if (!name.starts_with(TemporaryInfix)) return false;
    name.remove_prefix(TemporaryInfix.size());
    return name.substr(0, TemporarySaltChars).find_first_not_of(TemporarySaltDigits) == std::string_view::npos;
}

// A write holds its temporary locked until it is renamed or removed, so that another write's
// clean-up never takes it for a stale one. False when the file was taken away meanwhile.
bool HoldTemporary(int fd, const std::string& temporary) {
    // A file system without locks: the write goes on unlocked.
    if (::flock(fd, LOCK_EX) != 0) return true;
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(temporary.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Removes what writes of `target` cut short left beside it: regular files named as this
// program's temporaries of that file that no write holds. Anything else of a similar name (a
// folder, a link, another file's temporary) stays.
void RemoveStaleTemporaries(const std::string& target) {
    const std::string stem = TemporaryStem(BaseName(target));
    DIR* folder = ::opendir(FolderOf(target).c_str());
    if (!folder) return;
    const int folderFd = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        if (!IsTemporaryOf(entry->d_name, stem)) continue;
        struct stat seen {};
        if (::fstatat(folderFd, entry->d_name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode)) continue;
        constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = ::openat(folderFd, entry->d_name, O_RDONLY | Flags);
        if (fd < 0) fd = ::openat(folderFd, entry->d_name, O_WRONLY | Flags);
        if (fd < 0) continue;
        struct stat opened {};
        if (::fstat(fd, &opened) == 0 && opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            (void)::unlinkat(folderFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(folder);
}

uint64_t RandomSalt() {
    thread_local std::mt19937_64 generator{std::random_device{}() ^ static_cast<uint64_t>(getpid())};
    return generator();
}

}  // namespace

const TFileSystemCalls& FileSystemCalls() { return *CallsInUse; }

void SetFileSystemCalls(const TFileSystemCalls* calls) { CallsInUse = calls ? calls : &SystemCalls; }

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int FindWriteTarget(const std::string& name, TWriteTarget& target) {
    // A link is followed, so the link stays and the file it names is replaced.
    target.Path = name;
    struct stat linkInfo {};
    if (::lstat(name.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        if (char* resolved = ::realpath(name.c_str(), nullptr)) {
            target.Path = resolved;
            std::free(resolved);
        }
    }
    target.Exists = ::stat(target.Path.c_str(), &target.Info) == 0;
    if (!target.Exists && errno != ENOENT) return errno;
    return 0;
}

bool SameRegularFile(const std::string& a, const std::string& b) {
    if (a == "-" || b == "-") return false;
    struct stat x {};
    struct stat y {};
    const bool haveA = ::stat(a.c_str(), &x) == 0;
    const bool haveB = ::stat(b.c_str(), &y) == 0;
    if (haveA || haveB)
        return haveA && haveB && S_ISREG(x.st_mode) && S_ISREG(y.st_mode) && x.st_dev == y.st_dev &&
               x.st_ino == y.st_ino;
    // Neither exists yet: one file when their folders are one and the names within them are.
    if (BaseName(a) != BaseName(b)) return false;
    return ::stat(FolderOf(a).c_str(), &x) == 0 && ::stat(FolderOf(b).c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

int WriteAll(int fd, std::string_view bytes, const std::function<long(int, const char*, size_t)>& call) {
    while (!bytes.empty()) {
        const ssize_t n =
            call ? call(fd, bytes.data(), bytes.size()) : FileSystemCalls().Write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;  // no progress: never loop on it
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

void SyncFolder(const std::string& folder, const TWholeFile::TFaultHook& fault) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // The rename is done: a folder that cannot be synced (some file systems) changes nothing.
    if (!fault || !fault(TWriteStep::SyncFolder)) (void)FileSystemCalls().Fsync(fd);
    ::close(fd);
}

int TWholeFile::Open(const TWriteTarget& target, TFaultHook fault) {
    Abort();
    Fault = std::move(fault);
    RemoveStaleTemporaries(target.Path);
    int fd = -1;
    std::string temporary;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryName(target.Path, RandomSalt());
        if (const int injected = Step(TWriteStep::CreateTemporary)) return injected;
        fd = FileSystemCalls().Open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST) return errno;
        } else if (!HoldTemporary(fd, temporary)) {
            FileSystemCalls().Close(fd);
            fd = -1;
        }
    }
    if (fd < 0) return EEXIST;
    if (target.Exists) {
        // Keep the replaced file's permissions and, where allowed, its owner.
        (void)::fchmod(fd, target.Info.st_mode & 07777);
        // Only root may give a file to another owner; anyone else's replacement stays theirs.
        if (target.Info.st_uid != ::geteuid() || target.Info.st_gid != ::getegid()) {
            [[maybe_unused]] const int owned = ::fchown(fd, target.Info.st_uid, target.Info.st_gid);
        }
    }
    Fd = fd;
    TargetPath = target.Path;
    Folder = FolderOf(target.Path);
    Temporary = temporary;
    return 0;
}

int TWholeFile::Write(std::string_view bytes) {
    int error = Step(TWriteStep::Write);
    if (!error) error = WriteAll(Fd, bytes);
    if (error) Abort();
    return error;
}

int TWholeFile::Prepare() {
    // The temporary's bytes reach the disk before the rename makes them the file.
    int error = Step(TWriteStep::Sync);
    if (!error && FileSystemCalls().Fsync(Fd) != 0) error = errno;
    if (!error) {
        error = Step(TWriteStep::Close);
        if (FileSystemCalls().Close(Fd) != 0 && errno != EINTR && !error) error = errno;
        Fd = -1;
    }
    if (error) Abort();
    return error;
}

int TWholeFile::Commit() {
    int error = Step(TWriteStep::Rename);
    if (!error && FileSystemCalls().Rename(Temporary.c_str(), TargetPath.c_str()) != 0) error = errno;
    if (error) {
        Abort();
        return error;
    }
    Temporary.clear();
    // The folder's new entry reaches the disk after.
    SyncFolder(Folder, Fault);
    return 0;
}

void TWholeFile::Abort() noexcept {
    if (Fd >= 0) FileSystemCalls().Close(Fd);
    if (!Temporary.empty()) FileSystemCalls().Unlink(Temporary.c_str());
    Fd = -1;
    Temporary.clear();
}
