// SPDX-License-Identifier: MIT
#pragma once
// The one way a file is replaced whole or not at all, for the program's saves and for the
// batch runner's outputs alike: the new bytes go to a temporary file beside the target, which
// is synced to the disk and renamed over the target; the folder is synced after. A temporary
// of "day.Sim" is "day.Sim.halvorne-save-XXXXXXXX.tmp"; those that writes cut short left
// behind (a kill, a crash, a power cut) are removed by the next write of that file.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The system calls a whole-file write makes, in one table, so that a test can watch each call
// and fail it as the system would.
struct TFileSystemCalls {
    int (*Open)(const char* path, int flags, mode_t mode);
    ssize_t (*Write)(int fd, const void* data, size_t size);
    int (*Fsync)(int fd);
    int (*Close)(int fd);
    int (*Rename)(const char* from, const char* to);
    int (*Unlink)(const char* path);
    int (*Ftruncate)(int fd, off_t length);
};
// The calls in use: the system's, unless a test put in its own.
const TFileSystemCalls& FileSystemCalls();
// Puts in `calls` (nullptr: the system's again). For tests.
void SetFileSystemCalls(const TFileSystemCalls* calls);

// The steps of a save, each a system call, at which a test can watch or inject a failure.
// Whole-file: CreateTemporary, Write..., Sync, Close, Rename, SyncFolder. In place (the
// folder refused the temporary): Truncate, Write..., Sync, Close.
enum class TWriteStep { CreateTemporary, Write, Sync, Close, Rename, SyncFolder, Truncate };

// The folder of `path` ("." for a bare name) and the name within it.
std::string FolderOf(const std::string& path);
std::string BaseName(const std::string& path);

// What a name stands for as a file to be written: the name, or the file a link names.
struct TWriteTarget {
    std::string Path;  // the file written (a link's target)
    bool Exists = false;
    struct stat Info {};  // when it exists
};
// 0, or the errno of a failure to look (not ENOENT: a new file is no failure).
int FindWriteTarget(const std::string& name, TWriteTarget& target);

// Whether two names are one regular file: by device and inode where both exist, by the
// folder's identity and the name within it where neither exists yet (so "x.csv", "./x.csv" and
// the absolute name are one), never when only one of them exists. Standard output "-" and
// devices (which take any number of writers, /dev/null) are never one file.
bool SameRegularFile(const std::string& a, const std::string& b);

// One file being replaced whole. Every method gives 0 or the errno of the failure; after a
// failure the temporary is gone and the old file is as it was.
class TWholeFile {
public:
    using TFaultHook = std::function<int(TWriteStep step)>;

    TWholeFile() = default;
    ~TWholeFile() { Abort(); }
    TWholeFile(const TWholeFile&) = delete;
    TWholeFile& operator=(const TWholeFile&) = delete;

    // Creates the temporary for `target` (as FindWriteTarget gave it), with the permissions
    // and, where allowed, the owner of the file it replaces, after removing stale temporaries
    // of the target. `fault`, when given, is asked before each step (a test's hook).
    int Open(const TWriteTarget& target, TFaultHook fault = {});
    // Writes all of `bytes`; a write that takes none is a failure (EIO), never a loop.
    int Write(std::string_view bytes);
    // Syncs and closes the temporary: after it, only the rename is left.
    int Prepare();
    // Renames the temporary over the target (after Prepare) and syncs the folder.
    int Commit();
    // Removes the temporary. Never fails.
    void Abort() noexcept;

    bool IsOpen() const { return !Temporary.empty(); }
    const std::string& Target() const { return TargetPath; }
    int Descriptor() const { return Fd; }

private:
    int Step(TWriteStep step) const { return Fault ? Fault(step) : 0; }

    int Fd = -1;
    std::string TargetPath;
    std::string Folder;     // of the target: Commit needs no memory of its own
    std::string Temporary;  // empty when nothing is open
    TFaultHook Fault;
};

// Writes all of `bytes` to `fd` through the calls in use, or through `call` (a test's stand-in
// for write(2)) when given; 0 or the errno (EIO for a write of nothing).
int WriteAll(int fd, std::string_view bytes, const std::function<long(int, const char*, size_t)>& call = {});
// Syncs `folder` after a rename; a folder that cannot be synced changes nothing.
void SyncFolder(const std::string& folder, const TWholeFile::TFaultHook& fault = {});
