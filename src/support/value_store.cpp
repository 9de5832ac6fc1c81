// SPDX-License-Identifier: MIT
#include "value_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

std::string TemporaryFolder() {
    const char* dir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return dir && *dir ? dir : "/tmp";
}

// Reads errno, so it must be called before anything else can change it.
TProblem Failure(const char* what) {
    return {std::string(what) + " the temporary file of values in " + TemporaryFolder() + ": " + std::strerror(errno)};
}

// A file without a name in the folder: it goes when its descriptor closes.
int OpenTemporary() {
    const std::string dir = TemporaryFolder();
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These three errors are how a kernel or file system without O_TMPFILE answers; any other
    // failure goes back with errno set.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    // A file system without unnamed files: a named one, unlinked at once.
    std::string name = dir + "/halvorne-values-XXXXXX";
    // Replaces the X's in `name` itself, which the unlink then uses.
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

}  // namespace

// The budget is counted in whole doubles: the default 64 MiB holds 8388608 values.
TValueStore::TValueStore(size_t memoryBudgetBytes) : Budget(memoryBudgetBytes / sizeof(double)) {}

TValueStore::~TValueStore() {
    if (Fd >= 0) ::close(Fd);
}

TValueStore::TValueStore(TValueStore&& other) noexcept
    : Budget(other.Budget),
      Memory(std::move(other.Memory)),
      Fd(std::exchange(other.Fd, -1)),
      Count(std::exchange(other.Count, 0)) {}

TValueStore& TValueStore::operator=(TValueStore&& other) noexcept {
    if (this != &other) {
        if (Fd >= 0) ::close(Fd);
        Budget = other.Budget;
        Memory = std::move(other.Memory);
        Fd = std::exchange(other.Fd, -1);
        Count = std::exchange(other.Count, 0);
    }
    return *this;
}

TExpected<void> TValueStore::Append(std::span<const double> values) {
    // With Budget 10 and Count 8, five values split into two for memory and three for the file at
    // offset 0. The next append then starts at (13 - 10) * 8 = 24 bytes.
    const size_t inMemory = Count < Budget ? static_cast<size_t>(std::min<uint64_t>(values.size(), Budget - Count)) : 0;
    const std::span<const double> rest = values.subspan(inMemory);
    if (!rest.empty()) {
        if (Fd < 0 && (Fd = OpenTemporary()) < 0) return Failure("cannot make");
        const auto* bytes = reinterpret_cast<const char*>(rest.data());
        size_t left = rest.size_bytes();
        // The file holds the values from index Budget on: memory is full before it starts.
        auto at = static_cast<off_t>((Count + inMemory - Budget) * sizeof(double));
        while (left > 0) {
            const ssize_t n = ::pwrite(Fd, bytes, left, at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write of 0 bytes sets no errno, so one is supplied for the message.
                if (n == 0) errno = ENOSPC;
                return Failure("cannot write");
            }
            bytes += n;
            left -= static_cast<size_t>(n);
            at += n;
        }
    }
    // Memory and Count change only after the file part succeeded. Bytes left by a failed write lie
    // beyond Count, and the next append writes over them.
    Memory.insert(Memory.end(), values.begin(), values.begin() + static_cast<std::ptrdiff_t>(inMemory));
    Count += values.size();
    return {};
}

TExpected<void> TValueStore::Read(uint64_t first, std::span<double> out) const {
    size_t done = 0;
    for (; done < out.size() && first + done < Memory.size(); ++done) out[done] = Memory[first + done];
    if (done == out.size()) return {};
    auto* bytes = reinterpret_cast<char*>(out.data() + done);
    size_t left = (out.size() - done) * sizeof(double);
    // File offsets count from Memory.size(), which equals Budget once the file holds values.
    auto at = static_cast<off_t>((first + done - Memory.size()) * sizeof(double));
    while (left > 0) {
        const ssize_t n = ::pread(Fd, bytes, left, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The end of the file before all values were read is reported as an input error.
            if (n == 0) errno = EIO;
            return Failure("cannot read");
        }
        bytes += n;
        left -= static_cast<size_t>(n);
        at += n;
    }
    return {};
}

void TValueStore::Clear() {
    Memory.clear();
    Count = 0;
    if (Fd >= 0 && ::ftruncate(Fd, 0) != 0) {
        ::close(Fd);
        // A file that cannot be emptied is dropped, and the next Append that needs one makes a new
        // file.
        Fd = -1;
    }
}
