// SPDX-License-Identifier: MIT
#pragma once
// Permission tests need a user that permissions bind. Run as root (as CI runs), the work is
// done in a forked child that has dropped to the user "nobody" first; run as anyone else, the
// child keeps that user. Nothing here ever skips: a child that cannot drop fails the test.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace unprivileged {

struct TUser {
    uid_t Uid;
    gid_t Gid;
};

// nobody's ids, or the usual 65534 where the user database lacks it.
inline TUser Nobody() {
    if (const passwd* entry = ::getpwnam("nobody")) return {entry->pw_uid, entry->pw_gid};
    return {65534, 65534};
}

// Becomes `Nobody()` when running as root; empty text when done (or nothing to do), else why not.
inline std::string Drop() {
    if (::geteuid() != 0) return {};
    const TUser user = Nobody();
    if (::setgroups(0, nullptr) != 0) return std::string("setgroups: ") + std::strerror(errno);
    if (::setgid(user.Gid) != 0) return std::string("setgid: ") + std::strerror(errno);
    if (::setuid(user.Uid) != 0) return std::string("setuid: ") + std::strerror(errno);
    if (::geteuid() == 0 || ::setuid(0) == 0) return "still root after setuid";
    return {};
}

// Gives `path` to the user the child will be, so it can work inside it.
inline void HandOver(const std::filesystem::path& path) {
    if (::geteuid() != 0) return;
    const TUser user = Nobody();
    if (::chown(path.c_str(), user.Uid, user.Gid) != 0) std::perror(("chown " + path.string()).c_str());
}

// Runs `body` in a forked child after Drop(); the child's exit status: `body`'s result,
// 125 when it could not drop.
inline int RunInChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return 126;
    if (child == 0) {
        if (const std::string why = Drop(); !why.empty()) {
            std::fprintf(stderr, "cannot become an unprivileged user: %s\n", why.c_str());
            std::fflush(nullptr);
            std::_Exit(125);
        }
        const int result = body();
        std::fflush(nullptr);
        std::_Exit(result);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace unprivileged
