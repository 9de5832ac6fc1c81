// SPDX-License-Identifier: MIT
// Saves killed with SIGKILL. A child process saves a scenario file or CarData.Ini over and
// over, alternating two contents, and is killed at a random moment; or it kills itself at
// one exact step of a save. Each time the file holds one of the two contents whole, all
// that may lie beside it is the program's own temporary of that file (so it is never read
// as the file), and the next save of the file removes it.
//
// HALVORNE_KILLS (default 40) and HALVORNE_KILL_SEED (default 13) lengthen or replay the
// random kills; the figures of a run are printed.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "appearance_file.h"
#include "scenario_file.h"
#include "scratch_mount.h"

using namespace hardening;

namespace {

enum class TKind { Scenario, Settings };

const char* FileName(TKind kind) { return kind == TKind::Scenario ? "day.Sim" : AppearanceFileName; }

// Save `which` (0 or 1) of the two contents of `kind` into `path`.
void Save(TKind kind, TWorkFile& file, const fs::path& path, int which) {
    if (kind == TKind::Scenario) {
        TSimParams params = which ? TSimParams{20, 15, 120, 5, 2500, 7} : TSimParams{};
        TDaySchedule schedule{};
        for (size_t h = 0; h < schedule.size(); ++h)
            schedule[h] = which ? THourDemand{static_cast<int32_t>(1000 - h), static_cast<int32_t>(999 - h)}
                                : THourDemand{static_cast<int32_t>(h), 0};
        SaveScenario(file, path.string(), params, schedule);
    } else {
        SaveAppearance(file, which ? std::array<int32_t, 4>{-16777201, 255, 65280, 16711680}
                                   : std::array<int32_t, 4>{1, 2, 3, 4},
                       which ? 2147483640 : 0, which ? "Liberation Serif Bold Condensed" : "Arial",
                       which ? 1000 : 9, path.string());
    }
}

// The two contents as saved, read back.
std::array<std::string, 2> Contents(TKind kind) {
    TFolder folder;
    std::array<std::string, 2> contents;
    for (int which = 0; which < 2; ++which) {
        TWorkFile file;
        Save(kind, file, folder.Path(FileName(kind)), which);
        contents[static_cast<size_t>(which)] = ReadBytes(folder.Path(FileName(kind)));
    }
    return contents;
}

// Checks the folder after a kill: the file is one of the two contents whole and reads as
// such; anything else is a regular file named as the program's temporary of it. Returns
// how many temporaries were left.
int CheckAfterKill(TKind kind, const TFolder& folder, const std::array<std::string, 2>& contents) {
    const fs::path target = folder.Path(FileName(kind));
    const std::string bytes = ReadBytes(target);
    EXPECT_TRUE(bytes == contents[0] || bytes == contents[1]) << "the file is partial:\n" << bytes;
    const std::regex temporary(std::regex_replace(FileName(kind), std::regex(R"(\.)"), R"(\.)") +
                               R"(\.halvorne-save-[0-9a-z]{8}\.tmp)");
    int left = 0;
    for (const std::string& name : Names(folder.Dir())) {
        if (name == FileName(kind)) continue;
        EXPECT_TRUE(std::regex_match(name, temporary)) << "left beside the file: " << name;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder.Path(name)))) << name;
        ++left;
    }
    // What the program reads under the file's name is the file, whatever lies beside it.
    TWorkFile file;
    if (kind == TKind::Scenario) {
        TSimParams params;
        TDaySchedule schedule{};
        EXPECT_NO_THROW(LoadScenario(file, target.string(), params, schedule));
        EXPECT_TRUE(params.RoadLength == 1000 || params.RoadLength == 2500);
    } else {
        TAppearanceRead read;
        EXPECT_NO_THROW(LoadAppearance(file, read, target.string()));
        EXPECT_TRUE(read.FontSize == 9 || read.FontSize == 1000);
    }
    return left;
}

// The next save of the file leaves nothing but the file.
void ExpectNextSaveCleansUp(TKind kind, const TFolder& folder, int which) {
    TWorkFile file;
    Save(kind, file, folder.Path(FileName(kind)), which);
    EXPECT_EQ(Names(folder.Dir()), std::vector<std::string>{FileName(kind)});
}

int WaitForKill(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

const char* StepName(int step) {
    static const char* const names[] = {"create temporary", "write", "sync", "close", "rename", "sync folder",
                                        "truncate"};
    return step >= 0 && step < static_cast<int>(std::size(names)) ? names[step] : "between saves";
}

uint32_t EnvironmentNumber(const char* name, uint32_t fallback) {
    const char* value = std::getenv(name);
    return value && *value ? static_cast<uint32_t>(std::strtoul(value, nullptr, 10)) : fallback;
}

// Killed at each step of a save, right before its system call: before the rename the old
// content stays (with the temporary once it was created), from the folder sync on the new.
TEST(SaveKilled, AtEachStep) {
    for (const TKind kind : {TKind::Scenario, TKind::Settings}) {
        const auto contents = Contents(kind);
        for (const TWriteStep step : {TWriteStep::CreateTemporary, TWriteStep::Write, TWriteStep::Sync,
                                      TWriteStep::Close, TWriteStep::Rename, TWriteStep::SyncFolder}) {
            SCOPED_TRACE(std::string(FileName(kind)) + ", killed at " + StepName(static_cast<int>(step)));
            TFolder folder;
            {
                TWorkFile file;
                Save(kind, file, folder.Path(FileName(kind)), 0);
            }
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                TWorkFile file;
                file.SetFaultHook([step](TWriteStep s) {
                    if (s == step) ::raise(SIGKILL);
                    return 0;
                });
                try {
                    Save(kind, file, folder.Path(FileName(kind)), 1);
                } catch (...) {
                }
                std::_Exit(3);  // not killed: the step never came
            }
            ASSERT_EQ(WaitForKill(child), SIGKILL);
            const bool replaced = step == TWriteStep::SyncFolder;
            EXPECT_EQ(ReadBytes(folder.Path(FileName(kind))), contents[replaced ? 1 : 0]);
            const int expectedLeft = step == TWriteStep::CreateTemporary || replaced ? 0 : 1;
            EXPECT_EQ(CheckAfterKill(kind, folder, contents), expectedLeft);
            ExpectNextSaveCleansUp(kind, folder, 1);
        }
    }
}

// Killed from outside at random moments of repeated saves.
TEST(SaveKilled, AtRandomMoments) {
    const uint32_t kills = EnvironmentNumber("HALVORNE_KILLS", 40);
    const uint32_t seed = EnvironmentNumber("HALVORNE_KILL_SEED", 13);
    std::mt19937 random(seed);

    // Where the child was when it died: the step it had reached, shared with the parent.
    auto* reached = static_cast<volatile int*>(
        ::mmap(nullptr, sizeof(int) * 2, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(reinterpret_cast<void*>(const_cast<int*>(reached)), MAP_FAILED);

    const std::array<std::array<std::string, 2>, 2> contents = {Contents(TKind::Scenario), Contents(TKind::Settings)};
    std::map<std::string, int> atStep;
    int temporariesLeft = 0;
    for (uint32_t k = 0; k < kills && !testing::Test::HasFailure(); ++k) {
        const TKind kind = k % 2 ? TKind::Settings : TKind::Scenario;
        TFolder folder;
        const fs::path target = folder.Path(FileName(kind));

        // A random moment within the first few saves, as long as this machine takes for them.
        const auto start = std::chrono::steady_clock::now();
        {
            TWorkFile file;
            Save(kind, file, target, 0);
        }
        const auto saveTime = std::chrono::steady_clock::now() - start;
        const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(saveTime * 3);
        const auto wait = std::chrono::microseconds(
            std::uniform_int_distribution<long long>(0, std::max<long long>(1, delay.count()))(random));

        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        reached[0] = -1;
        reached[1] = 0;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            TWorkFile file;
            file.SetFaultHook([reached](TWriteStep s) {
                reached[0] = static_cast<int>(s);
                return 0;
            });
            (void)!::write(ready[1], "r", 1);
            for (int which = 1;; which = 1 - which) {
                try {
                    Save(kind, file, target, which);
                } catch (...) {
                    std::_Exit(3);
                }
                reached[0] = -1;
                reached[1] = reached[1] + 1;
            }
        }
        ::close(ready[1]);
        char byte = 0;
        (void)!::read(ready[0], &byte, 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(wait);
        ::kill(child, SIGKILL);
        ASSERT_EQ(WaitForKill(child), SIGKILL) << "the child stopped saving on its own";

        ++atStep[std::string(StepName(reached[0])) + (reached[1] ? ", after a whole save" : "")];
        temporariesLeft += CheckAfterKill(kind, folder, contents[k % 2]);
        ExpectNextSaveCleansUp(kind, folder, 0);
    }
    ::munmap(const_cast<int*>(reached), sizeof(int) * 2);

    std::printf("[ kills    ] %u kills (seed %u), %d left a temporary; killed at:\n", kills, seed, temporariesLeft);
    for (const auto& [where, count] : atStep) std::printf("[ kills    ]   %4d  %s\n", count, where.c_str());
}

}  // namespace
