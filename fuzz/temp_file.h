// SPDX-License-Identifier: MIT
#pragma once
// One file in a private temporary folder, rewritten with each fuzz input and removed
// with its folder when the fuzzer exits.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

class TFuzzTempFile {
public:
    explicit TFuzzTempFile(const char* name) {
        char folder[] = "/tmp/halvorne-fuzz-XXXXXX";
        if (!::mkdtemp(folder)) std::abort();
        Folder = folder;
        Path = Folder + "/" + name;
    }
    ~TFuzzTempFile() {
        ::unlink(Path.c_str());
        ::rmdir(Folder.c_str());
    }

    const std::string& Name() const { return Path; }

    void Write(const uint8_t* data, size_t size) const {
        const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) std::abort();
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n <= 0) std::abort();
            data += n;
            size -= static_cast<size_t>(n);
        }
        ::close(fd);
    }

    // The file's bytes as they are now.
    std::string Read() const {
        std::string bytes;
        const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return bytes;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
        ::close(fd);
        return bytes;
    }

private:
    std::string Folder;
    std::string Path;
};
