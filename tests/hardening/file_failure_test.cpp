// SPDX-License-Identifier: MIT
// Scenario and settings files against real failures of the file system: a missing file,
// a read-only folder, a full disk, a file or folder that vanishes after it was chosen.
// Read-only and full folders are tmpfs mounts in a private mount namespace of this test
// process; a test fails where it cannot mount them.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "appearance_file.h"
#include "scenario_file.h"
#include "scratch_mount.h"

namespace fs = std::filesystem;
using namespace hardening;

namespace {

TSimParams ScenarioParams() { return {20, 15, 120, 5, 2500, 7}; }

TDaySchedule ScenarioSchedule() {
    TDaySchedule schedule;
    for (size_t h = 0; h < schedule.size(); ++h)
        schedule[h] = {static_cast<int32_t>(10 * h), static_cast<int32_t>(1000 - 7 * h)};
    return schedule;
}

// The file an earlier save left: the previous file every failed save must keep.
std::string PreviousScenario() {
    std::string text;
    for (int line = 1; line <= 54; ++line) text += std::to_string(line) + "\r\n";
    return text;
}

const std::string PreviousSettings = "1\r\n2\r\n3\r\n4\r\n5\r\nArial\r\n9\r\n";

enum class TFileKind { Scenario, Settings };

// Saves the file kind into `path` through `file`; the message of the error, if any.
std::optional<std::string> Save(TFileKind kind, TWorkFile& file, const fs::path& path) {
    try {
        if (kind == TFileKind::Scenario)
            SaveScenario(file, path.string(), ScenarioParams(), ScenarioSchedule());
        else
            SaveAppearance(file, {16777215, 255, 65280, 16711680}, 2147483640, "Times New Roman", 12, path.string());
    } catch (const TFileError& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

const char* FileName(TFileKind kind) { return kind == TFileKind::Scenario ? "day.Sim" : AppearanceFileName; }
std::string Previous(TFileKind kind) { return kind == TFileKind::Scenario ? PreviousScenario() : PreviousSettings; }

// How a folder is made unwritable.
enum class TBadFolder { ReadOnly, Full };

struct TFailedSaveCase {
    const char* Name;
    TFileKind Kind;
    TBadFolder Folder;
    const char* Message;
};

void PrintTo(const TFailedSaveCase& c, std::ostream* out) { *out << c.Name; }

const TFailedSaveCase FailedSaveCases[] = {
    {"ScenarioIntoReadOnlyFolder", TFileKind::Scenario, TBadFolder::ReadOnly, FileAccessDeniedMessage},
    {"SettingsIntoReadOnlyFolder", TFileKind::Settings, TBadFolder::ReadOnly, FileAccessDeniedMessage},
    {"ScenarioOntoFullDisk", TFileKind::Scenario, TBadFolder::Full, DiskFullMessage},
    {"SettingsOntoFullDisk", TFileKind::Settings, TBadFolder::Full, DiskFullMessage},
};

class FailedSave : public testing::TestWithParam<TFailedSaveCase> {};

TEST_P(FailedSave, GivesTheMessageAndKeepsThePreviousFile) {
    const TFailedSaveCase& c = GetParam();
    TFolder folder;
    const fs::path target = folder.Path(FileName(c.Kind));
    TWorkFile file;

    std::string why = folder.MountTmpfs(64 * 1024);
    if (why.empty()) {
        WriteBytes(target, Previous(c.Kind));
        if (c.Folder == TBadFolder::ReadOnly) why = folder.RemountReadOnly();
        else folder.Fill(0);
    }
    ASSERT_TRUE(why.empty()) << "a private tmpfs is needed: " << why;
    const std::vector<std::string> before = Names(folder.Dir());

    EXPECT_EQ(Save(c.Kind, file, target).value_or("no error"), c.Message);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadBytes(target), Previous(c.Kind)) << "the previous file was damaged";
    EXPECT_EQ(Names(folder.Dir()), before) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Folders, FailedSave, testing::ValuesIn(FailedSaveCases),
                         [](const testing::TestParamInfo<TFailedSaveCase>& info) { return std::string(info.param.Name); });

// Once the disk has room again the same channel saves normally.
TEST(FailedSave, ChannelSavesAgainOnceThereIsRoom) {
    TFolder folder;
    const std::string why = folder.MountTmpfs(64 * 1024);
    ASSERT_TRUE(why.empty()) << "a private tmpfs is needed: " << why;
    const fs::path target = folder.Path("day.Sim");
    WriteBytes(target, PreviousScenario());
    folder.Fill(0);
    TWorkFile file;
    ASSERT_EQ(Save(TFileKind::Scenario, file, target).value_or("no error"), DiskFullMessage);
    fs::remove(folder.Path("filler"));
    ASSERT_EQ(Save(TFileKind::Scenario, file, target), std::nullopt);

    TSimParams params;
    TDaySchedule schedule{};
    LoadScenario(file, target.string(), params, schedule);
    EXPECT_EQ(params.RoadLength, ScenarioParams().RoadLength);
    EXPECT_EQ(schedule[23].People, ScenarioSchedule()[23].People);
    EXPECT_EQ(Names(folder.Dir()), std::vector<std::string>{"day.Sim"});
}

// A scenario loads from a read-only folder; a missing settings file there cannot be
// created with the defaults, which stops the settings load before anything is read.
TEST(ReadOnlyFolder, ScenarioLoadsAndMissingSettingsCannotBeCreated) {
    TFolder folder;
    std::string why = folder.MountTmpfs(64 * 1024);
    if (why.empty()) {
        TWorkFile writer;
        ASSERT_EQ(Save(TFileKind::Scenario, writer, folder.Path("day.Sim")), std::nullopt);
        why = folder.RemountReadOnly();
    }
    ASSERT_TRUE(why.empty()) << "a private read-only tmpfs is needed: " << why;

    TWorkFile file;
    TSimParams params;
    TDaySchedule schedule{};
    LoadScenario(file, folder.Path("day.Sim").string(), params, schedule);
    EXPECT_EQ(params.CrossingTime, ScenarioParams().CrossingTime);
    EXPECT_EQ(schedule[5].Cars, ScenarioSchedule()[5].Cars);

    TAppearanceRead read;
    try {
        LoadAppearance(file, read, folder.Path(AppearanceFileName).string());
        ADD_FAILURE() << "no error";
    } catch (const TFileError& e) {
        EXPECT_STREQ(e.what(), FileAccessDeniedMessage);
    }
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(read.ColoursRead, 0);
    EXPECT_FALSE(read.FontColour.has_value());
    EXPECT_EQ(Names(folder.Dir()), std::vector<std::string>{"day.Sim"});
}

// A load of a file that is gone by the time it is read: the message, and the parameters
// and demand as they were.
struct TVanishCase {
    const char* Name;
    std::function<void(const TFolder&)> Vanish;  // what happens after the file was chosen
    const char* Message;  // nullptr: "'<chosen>' is a folder."
};

void PrintTo(const TVanishCase& c, std::ostream* out) { *out << c.Name; }

class VanishedFile : public testing::TestWithParam<TVanishCase> {};

TEST_P(VanishedFile, LoadGivesTheMessageAndChangesNothing) {
    const TVanishCase& c = GetParam();
    TFolder folder;
    WriteBytes(folder.Path("chosen.Sim"), PreviousScenario());
    const std::string chosen = folder.Path("chosen.Sim").string();  // as the open dialog returned it
    c.Vanish(folder);

    TWorkFile file;
    TSimParams params = ScenarioParams();
    TDaySchedule schedule = ScenarioSchedule();
    bool told = false;
    try {
        LoadScenario(file, chosen, params, schedule, [&](const TScenarioField&, const std::string&) { told = true; });
        ADD_FAILURE() << "no error";
    } catch (const TFileError& e) {
        EXPECT_EQ(e.Message(), c.Message ? c.Message : "'" + chosen + "' is a folder.");
    }
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(told);
    const TSimParams want = ScenarioParams();
    for (const TScenarioField& line : ScenarioFields)
        EXPECT_EQ(params.*line.Member, want.*line.Member) << "line " << ParameterValueIndex(line) + 1;
    for (size_t h = 0; h < schedule.size(); ++h) {
        EXPECT_EQ(schedule[h].Cars, ScenarioSchedule()[h].Cars) << "hour " << h;
        EXPECT_EQ(schedule[h].People, ScenarioSchedule()[h].People) << "hour " << h;
    }
}

INSTANTIATE_TEST_SUITE_P(
    AfterChoosing, VanishedFile,
    testing::Values(
        TVanishCase{"Deleted", [](const TFolder& f) { fs::remove(f.Path("chosen.Sim")); }, FileNotFoundMessage},
        TVanishCase{"FolderDeleted", [](const TFolder& f) { fs::remove_all(f.Path("")); }, FileNotFoundMessage},
        TVanishCase{"ReplacedByAFolder",
                    [](const TFolder& f) {
                        fs::remove(f.Path("chosen.Sim"));
                        fs::create_directory(f.Path("chosen.Sim"));
                    },
                    nullptr}),
    [](const testing::TestParamInfo<TVanishCase>& info) { return std::string(info.param.Name); });

// A save into a folder that vanished after the name was chosen creates nothing anywhere.
TEST(VanishedFolder, SaveGivesTheMessage) {
    TFolder folder;
    const fs::path target = folder.Path("gone") / "day.Sim";
    fs::create_directory(folder.Path("gone"));
    fs::remove(folder.Path("gone"));
    for (const TFileKind kind : {TFileKind::Scenario, TFileKind::Settings}) {
        TWorkFile file;
        EXPECT_EQ(Save(kind, file, target).value_or("no error"), FileNotFoundMessage);
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_TRUE(Names(folder.Dir()).empty());
}

}  // namespace
