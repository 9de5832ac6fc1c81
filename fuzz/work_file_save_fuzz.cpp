// SPDX-License-Identifier: MIT
// The text channel's save, with failures where the input puts them: at a step of the save
// through the fault hook (creating the temporary, a write, the sync, close(), the rename, the
// folder's sync; in place, the truncate) and inside write(2) through the write call (EINTR,
// short writes, an error, a write that makes no progress). Whatever fails:
// - the save fails exactly when a failure reached it (EINTR and short writes are no failure,
//   nor is a folder that cannot be synced), and its steps come in their documented order, so
//   no rename follows a failed write, sync or close;
// - the file is then the old content or the new one, whole; overwritten in place (the folder
//   refused the temporary), a prefix of the new one once the truncate is done, as documented;
// - nothing is left beside it (no temporary, neither this save's nor a stale one), no
//   descriptor is left open, the permissions are kept and a link stays a link to the file.
//
// The files live in a folder of their own under /dev/shm (memory), made once per process.
//
// Input: a flags byte (bit 0: the file exists; bit 1: it is saved through a symbolic link;
// bit 2: a stale temporary lies beside it; bits 3 to 5: its group permission bits), two
// faults (the number of the hook call, 0xFF for none, and an errno byte), a write plan (a
// count byte, then one byte per write(2) call: bits 0-1 are 0 whole, 1 EINTR, 2 a short write
// of 1 + (byte >> 2) bytes, 3 a failure: ENOSPC, EIO, EDQUOT or no progress by bits 2-3), the
// old content (a length byte, then its bytes), a byte of piece size and repeat count, and the
// new content: the rest, repeated, given to Write in pieces.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sanitizer/common_interface_defs.h>

#include "fuzz_input.h"
#include "work_file.h"

namespace {

const char* const FileName = "day.Sim";
const char* const LinkName = "link.Sim";
const char* const StaleName = "day.Sim.halvorne-save-aaaaaaaa.tmp";

std::string Folder;

void RemoveFolder() {
    if (Folder.empty()) return;
    if (DIR* d = ::opendir(Folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                (void)::unlinkat(::dirfd(d), e->d_name, 0);
        ::closedir(d);
    }
    (void)::rmdir(Folder.c_str());
    Folder.clear();
}

// The folder goes also when a check or a sanitizer ends the process.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "work file save: %s\n", what);
    RemoveFolder();
    std::abort();
}

const std::string& TheFolder() {
    if (Folder.empty()) {
        std::string pattern = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/halvorne-fuzz-save-XXXXXX");
        if (!::mkdtemp(pattern.data())) Fail("cannot make the folder");
        Folder = pattern;
        std::atexit(RemoveFolder);
        __sanitizer_set_death_callback(RemoveFolder);
    }
    return Folder;
}

std::string PathOf(const char* name) { return TheFolder() + "/" + name; }

std::vector<std::string> Entries() {
    std::vector<std::string> names;
    DIR* d = ::opendir(TheFolder().c_str());
    if (!d) Fail("cannot list the folder");
    while (const dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    ::closedir(d);
    return names;
}

void Clear() {
    for (const std::string& name : Entries()) (void)::unlink(PathOf(name.c_str()).c_str());
}

void WriteFile(const char* name, const std::string& bytes, mode_t mode) {
    const int fd = ::open(PathOf(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Fail("cannot set up");
    if (::fchmod(fd, mode) != 0) Fail("cannot set up");
    ::close(fd);
}

std::optional<std::string> ReadFile(const char* name) {
    const int fd = ::open(PathOf(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[8192];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return bytes;
}

// The lowest free descriptor: the same before and after a save that leaves none open.
int LowestFreeDescriptor() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(fd);
    return fd;
}

constexpr int HookErrors[] = {EIO, ENOSPC, EACCES, EPERM, EEXIST, EDQUOT, EROFS, ENOMEM};
constexpr int WriteErrors[] = {ENOSPC, EIO, EDQUOT};

struct TFault {
    uint8_t Call = 0xFF;  // the hook call it fails, from 0
    int Error = 0;
};

// Whether `next` may follow `last` in a save (in place or whole-file); `last` none at the start.
bool MayFollow(std::optional<TWriteStep> last, TWriteStep next, bool inPlace) {
    using S = TWriteStep;
    if (!last) return next == S::CreateTemporary;
    switch (*last) {
        case S::CreateTemporary: return inPlace ? next == S::Truncate : next == S::Write || next == S::Sync;
        case S::Truncate:
        case S::Write: return next == S::Write || next == S::Sync;
        case S::Sync: return next == S::Close;
        case S::Close: return !inPlace && next == S::Rename;
        case S::Rename: return next == S::SyncFolder;
        case S::SyncFolder: return false;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFuzzInput in(data, size);
    const uint8_t flags = in.Byte();
    const bool exists = flags & 1;
    const bool viaLink = exists && (flags & 2);
    const bool stale = flags & 4;
    const mode_t mode = 0600 | static_cast<mode_t>(((flags >> 3) & 7) << 3);
    TFault faults[2];
    for (TFault& f : faults) {
        f.Call = in.Byte();
        f.Error = HookErrors[in.Byte() % std::size(HookErrors)];
    }
    std::vector<uint8_t> writePlan(in.Byte() % 32);
    for (uint8_t& w : writePlan) w = in.Byte();
    std::string oldContent(in.Byte(), '\0');
    for (char& c : oldContent) c = static_cast<char>(in.Byte());
    const uint8_t shape = in.Byte();
    const size_t piece = 1 + static_cast<size_t>(shape & 15) * 997;
    std::string newContent;
    for (int r = 0; r <= shape >> 4; ++r) newContent += in.Rest();

    Clear();
    if (exists) WriteFile(FileName, oldContent, mode);
    if (viaLink && ::symlink(FileName, PathOf(LinkName).c_str()) != 0) Fail("cannot set up the link");
    if (stale) WriteFile(StaleName, "left by a save cut short", 0600);
    const int freeBefore = LowestFreeDescriptor();

    std::vector<TWriteStep> steps;
    int hookCalls = 0;
    bool failureGiven = false;   // a failure that must fail the save
    bool inPlace = false;
    TWorkFile file;
    file.SetFaultHook([&](TWriteStep step) {
        steps.push_back(step);
        int error = 0;
        for (const TFault& f : faults)
            if (f.Call == hookCalls) error = f.Error;
        ++hookCalls;
        if (!error) return 0;
        if (step == TWriteStep::CreateTemporary && exists && (error == EACCES || error == EPERM))
            inPlace = true;  // the folder refuses the temporary: the file is overwritten in place
        else if (step != TWriteStep::SyncFolder)
            failureGiven = true;
        return error;
    });
    size_t writeCalls = 0;
    file.SetWriteCall([&](int fd, const char* bytes, size_t n) -> long {
        const uint8_t w = writeCalls < writePlan.size() ? writePlan[writeCalls] : 0;
        ++writeCalls;
        switch (w & 3) {
            case 1: errno = EINTR; return -1;
            case 2: return ::write(fd, bytes, std::min(n, size_t{1} + (w >> 2)));
            case 3:
                failureGiven = true;
                if (((w >> 2) & 3) == 3) return 0;
                errno = WriteErrors[(w >> 2) & 3];
                return -1;
            default: return ::write(fd, bytes, n);
        }
    });

    bool saved = false;
    try {
        file.OpenWrite(PathOf(viaLink ? LinkName : FileName));
        for (size_t at = 0; at < newContent.size(); at += piece)
            file.Write(std::string_view(newContent).substr(at, piece));
        file.Close();
        saved = true;
    } catch (const TFileError& e) {
        if (e.Message().empty()) Fail("a failed save without a message");
    }
    if (file.IsOpen()) Fail("the channel is open after the save");
    if (saved == failureGiven) Fail(saved ? "a save succeeded through a failure" : "a save failed with no failure given");
    if (LowestFreeDescriptor() != freeBefore) Fail("a descriptor was left open");

    std::optional<TWriteStep> last;
    for (const TWriteStep s : steps) {
        if (!MayFollow(last, s, inPlace)) Fail("the steps of the save out of their order");
        last = s;
    }
    if (saved && last != (inPlace ? TWriteStep::Close : TWriteStep::SyncFolder)) Fail("a save ended before its last step");

    const std::optional<std::string> now = ReadFile(FileName);
    bool truncated = false;
    for (const TWriteStep s : steps) truncated |= s == TWriteStep::Write || s == TWriteStep::Sync;
    if (saved) {
        if (now != newContent) Fail("a saved file is not the new content");
    } else if (inPlace && truncated) {
        // Documented: overwritten in place, a failure after the truncate leaves part of the text.
        if (!now || newContent.compare(0, now->size(), *now) != 0) Fail("a file overwritten in place is no prefix of the new content");
    } else if (exists ? now != oldContent : now.has_value()) {
        Fail("a failed save changed the file");
    }
    struct stat info {};
    if (exists && (::lstat(PathOf(FileName).c_str(), &info) != 0 || (info.st_mode & 07777) != mode))
        Fail("the file's permissions were not kept");
    if (viaLink) {
        char target[64] = {};
        if (::readlink(PathOf(LinkName).c_str(), target, sizeof target - 1) < 0 || std::strcmp(target, FileName) != 0)
            Fail("the link no longer names the file");
    }
    size_t expectedEntries = (now ? 1 : 0) + (viaLink ? 1 : 0);
    const std::vector<std::string> entries = Entries();
    if (entries.size() != expectedEntries) Fail("something was left beside the file (a temporary?)");
    return 0;
}
