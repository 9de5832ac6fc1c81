// SPDX-License-Identifier: MIT
#pragma once
// A scratch folder for failure tests that can carry a small tmpfs of its own, mounted in
// a mount namespace private to the test process, so nothing reaches the rest of the machine.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace hardening {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline bool WriteProcFile(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

// Enters a mount namespace of this process alone, once; empty text when that worked.
inline const std::string& PrivateMountsUnavailable() {
    static const std::string reason = [] {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (uid == 0) {
            if (::unshare(CLONE_NEWNS) != 0) return "unshare(CLONE_NEWNS): " + std::string(std::strerror(errno));
        } else {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return "unshare(CLONE_NEWUSER | CLONE_NEWNS): " + std::string(std::strerror(errno));
            if (!WriteProcFile("/proc/self/setgroups", "deny") ||
                !WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
                return std::string("cannot map this user into the new namespace");
        }
        // Nothing mounted here may reach the rest of the machine.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "making / private: " + std::string(std::strerror(errno));
        return std::string();
    }();
    return reason;
}

// A scratch folder, optionally a small tmpfs of its own.
class TFolder {
public:
    TFolder() {
        std::string pattern = (fs::temp_directory_path() / "halvorne-hardening-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        Root = pattern;
    }
    ~TFolder() {
        std::error_code ignored;
        if (Mounted) ::umount2(Root.c_str(), MNT_DETACH);
        fs::remove_all(Root, ignored);
    }
    TFolder(const TFolder&) = delete;
    TFolder& operator=(const TFolder&) = delete;

    // Mounts a tmpfs of `size` bytes on the folder; the reason when that is not possible.
    std::string MountTmpfs(int size) {
        if (const std::string& reason = PrivateMountsUnavailable(); !reason.empty()) return reason;
        const std::string options = "size=" + std::to_string(size) + ",mode=0755";
        if (::mount("tmpfs", Root.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            return "mount -t tmpfs: " + std::string(std::strerror(errno));
        Mounted = true;
        return {};
    }
    std::string RemountReadOnly() {
        if (::mount(nullptr, Root.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0)
            return "remount read-only: " + std::string(std::strerror(errno));
        return {};
    }
    // Takes up all free space but `leave` bytes.
    void Fill(size_t leave) {
        std::ofstream filler(Root / "filler", std::ios::binary);
        const std::string block(1024, 'x');
        for (;;) {
            const fs::space_info space = fs::space(Root);
            if (space.available <= leave + block.size()) break;
            filler.write(block.data(), static_cast<std::streamsize>(block.size()));
            filler.flush();
            if (!filler) break;
        }
        // What a 1 KiB block did not take, byte by byte.
        while (filler && fs::space(Root).available > leave) {
            filler.put('x');
            filler.flush();
        }
    }

    fs::path Path(const std::string& name) const { return Root / name; }
    const fs::path& Dir() const { return Root; }

private:
    fs::path Root;
    bool Mounted = false;
};

}  // namespace hardening
