// SPDX-License-Identifier: MIT
#pragma once
// One file in memory (memfd), rewritten with each fuzz input and read by the code under
// test through its /proc/self/fd name, which opens like any regular file. Nothing touches
// a disk, so a run spends its time in the code and not in the file system.

#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

class TFuzzTempFile {
public:
    explicit TFuzzTempFile(const char* name) {
        Fd = ::memfd_create(name, MFD_CLOEXEC);
        if (Fd < 0) std::abort();
        Path = "/proc/self/fd/" + std::to_string(Fd);
    }
    ~TFuzzTempFile() { ::close(Fd); }
    TFuzzTempFile(const TFuzzTempFile&) = delete;
    TFuzzTempFile& operator=(const TFuzzTempFile&) = delete;

    const std::string& Name() const { return Path; }

    void Write(const uint8_t* data, size_t size) const {
        if (::ftruncate(Fd, 0) != 0) std::abort();
        for (off_t at = 0; size > 0;) {
            const ssize_t n = ::pwrite(Fd, data, size, at);
            if (n <= 0) std::abort();
            data += n;
            at += n;
            size -= static_cast<size_t>(n);
        }
    }

    // The file's bytes as they are now.
    std::string Read() const {
        std::string bytes;
        char buffer[4096];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(Fd, buffer, sizeof buffer, at);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<size_t>(n));
            at += n;
        }
        return bytes;
    }

private:
    int Fd = -1;
    std::string Path;
};
