// SPDX-License-Identifier: MIT
// describe labels a scenario's 54 values with the names --set takes, and its JSON read back by
// scenario-from-json gives the same file; a malformed JSON is refused with its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "batch_test_support.h"
#include "plan/override_names.h"
#include "scenario_file.h"
#include "tiny_json.h"
#include "work_file.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as given, which the byte comparisons rely on. An existing file is
// replaced, and the stream is closed on return, so the text is complete before a command reads it.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace

// Described and back, a scenario is the same bytes: the example, and one with values out of
// range, negative or at the ends of 32 bits, which a file may hold.
TEST(BatchDescribe, DescribedAndBackIsTheSameFile) {
    TTempFolder folder;
    std::vector<std::string> odd = ExampleLines();
    // These are LorryPercent, RoadLength, Cars1 and People24. A run would refuse the first three
    // as out of range, but describing and writing back must carry them through unchanged.
    odd[0] = "150";
    odd[4] = "-2147483648";
    odd[6] = "2147483647";
    odd[53] = "0";
    const std::string oddFile = folder.Path("odd.Sim").string();
    WriteScenario(oddFile, odd);
    for (const std::string& scenario : {ExampleFile(), oddFile}) {
        SCOPED_TRACE(scenario);
        const TRunResult json = RunBatchMain({"describe", "--format", "json", scenario});
        ASSERT_EQ(json.Status, 0) << json.Err;
        const std::string described = folder.Path("d.json").string();
        WriteText(described, json.Out);
        const TRunResult back = RunBatchMain({"scenario-from-json", described});
        EXPECT_EQ(back.Status, 0) << back.Err;
        // The whole file is compared, so line ends and the end of the file have to match as well
        // as the values.
        EXPECT_EQ(back.Out, ReadWholeFile(scenario));
        // Standard input too, as a pipe between the two.
        const TRunResult piped =
            RunBatchExecutable({"scenario-from-json", "-"},
                               "'" + std::string(BATCH_EXECUTABLE) + "' describe --format=json '" + scenario + "'");
        // The describing command is quoted for the shell, so paths with spaces hold together. It
        // also spells the option --format=json, where the call above gives it as two arguments.
        EXPECT_EQ(piped.Status, 0) << piped.Err;
        EXPECT_EQ(piped.Out, ReadWholeFile(scenario));
    }
}

// Each value under the name --set takes for it, with its line, range and meaning; the names
// read back by the option's own reader as the value of that line.
TEST(BatchDescribe, EveryValueHasTheNameSetUses) {
    const TRunResult json = RunBatchMain({"describe", "--format=json", ExampleFile()});
    const std::optional<TJson> parsed = ParseJson(json.Out);
    ASSERT_TRUE(parsed) << json.Out;
    EXPECT_EQ((*parsed)["format"].StringValue, "halvorne-batch scenario");
    // A SHA-256 sum is 32 bytes, so 64 hexadecimal digits.
    EXPECT_EQ((*parsed)["sha256"].StringValue.size(), 64u);
    const std::vector<TJson>& values = (*parsed)["values"].Items;
    // The indexes below, up to values[53], depend on this count, so a mismatch ends the test here.
    ASSERT_EQ(values.size(), 54u);
    const std::vector<std::string> lines = ExampleLines();
    for (size_t i = 0; i < values.size(); ++i) {
        const TJson& v = values[i];
        SCOPED_TRACE(v["name"].StringValue);
        EXPECT_EQ(v["line"].NumberValue, static_cast<double>(i + 1));
        // std::stod reads plain decimal text only. The example file must therefore not use the $
        // form for hexadecimal, which the scenario reader accepts.
        EXPECT_EQ(v["value"].NumberValue, std::stod(lines[i]));
        EXPECT_FALSE(v["meaning"].StringValue.empty());
        // --set NAME=VALUE of the described value leaves the scenario as it is.
        const TExpected<TOverride> set = ParseOverride(
            false, v["name"].StringValue + "=" + std::to_string(static_cast<int>(v["value"].NumberValue)));
        ASSERT_TRUE(set) << set.Problem().Message;
        // The described name must already be the canonical spelling, not merely one that the
        // option's reader would accept.
        EXPECT_EQ(set->Name.Canonical, v["name"].StringValue);
    }
    EXPECT_EQ(values[0]["name"].StringValue, "LorryPercent");
    EXPECT_EQ(values[4]["lowest"].NumberValue, 500);
    EXPECT_EQ(values[6]["name"].StringValue, "Cars1");
    EXPECT_EQ(values[53]["name"].StringValue, "People24");
    EXPECT_EQ(values[53]["highest"].NumberValue, 1000);

    const TRunResult text = RunBatchMain({"describe", ExampleFile()});
    EXPECT_EQ(text.Status, 0);
    // The match begins with the line break and includes the padding, so it fixes the width of the
    // columns as well as the words.
    EXPECT_NE(text.Out.find("\n   5  RoadLength      1000  500 to 5000  length of the road"), std::string::npos)
        << text.Out;
    EXPECT_NE(text.Out.find("\n  54  People24           3  0 to 1000    people arriving at the crossing from 23:00 to "
                            "24:00\n"),
              std::string::npos)
        << text.Out;
}

// A value outside its range is described as it is, and said to be.
TEST(BatchDescribe, AValueOutsideItsRangeIsSaidToBe) {
    TTempFolder folder;
    std::vector<std::string> lines = ExampleLines();
    lines[0] = "95";  // LorryPercent, with BusPercent 10 over the limit of the two
    lines[7] = "5000";
    WriteScenario(folder.Path("s.Sim"), lines);
    const TRunResult text = RunBatchMain({"describe", folder.Path("s.Sim").string()});
    // Describing such a file succeeds, whereas running it would end with status 2. This lets a
    // user look at a file that a run refuses.
    EXPECT_EQ(text.Status, 0);
    EXPECT_NE(text.Out.find("People1         5000  0 to 1000    people arriving at the crossing from 0:00 to 1:00 "
                            "(outside its range)\n"),
              std::string::npos)
        << text.Out;
    // 95 and 10 are each within their own range, so neither line can carry the remark. The sum of
    // 105 gets a sentence of its own.
    EXPECT_NE(text.Out.find("\nBusPercent and LorryPercent come to more than 100.\n"), std::string::npos);
}

// The bytes scenario-from-json writes are those of the program's Save.
TEST(BatchDescribe, TheFileIsWrittenAsSaveWritesIt) {
    TTempFolder folder;
    TSimParams params;
    TDaySchedule schedule{};
    LoadForTest(ExampleFile(), params, schedule);
    // A road length below its range shows that saving does not check or clamp values, and the
    // people of the last hour reach the final line of the file.
    params.RoadLength = -7;
    schedule[23].People = 999;
    TWorkFile file;
    SaveScenario(file, folder.Path("saved.Sim").string(), params, schedule);
    // Two separate ways to the text are compared: the string made in memory and the file
    // SaveScenario left on disk. A change to one of them alone fails here.
    EXPECT_EQ(ScenarioFileText(params, schedule), ReadWholeFile(folder.Path("saved.Sim")));
}

TEST(BatchDescribe, AMalformedJsonIsRefusedWithItsLine) {
    TTempFolder folder;
    // The cases below are edits of this one valid description, so each differs from it only in the
    // fault it is about.
    const std::string good = RunBatchMain({"describe", "--format", "json", ExampleFile()}).Out;
    // Replaces the first occurrence in a copy. If the text sought is no longer there, replace
    // throws std::out_of_range and the test fails, so a case cannot quietly test the unedited
    // JSON.
    const auto edited = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Removes the entry of one value. It finds the name, steps back 30 characters to get in front
    // of the entry's opening brace, finds that brace and erases up to and including the line
    // break. The last entry would not do, as the comma before it would be left dangling.
    const auto without = [&good](const std::string& name) {
        std::string text = good;
        const size_t at = text.find("{\"line\": ", text.find("\"name\": \"" + name + "\"") - 30);
        text.erase(at, text.find('\n', at) - at + 1);
        return text;
    };
    const struct {
        std::string Text;
        std::string Message;
    } cases[] = {
        {"", "empty: the JSON that describe --format json writes is wanted"},
        {"{\"format\": \"halvorne-batch plan\"}",
         "1: not a described scenario (it has no \"format\": "
         "\"halvorne-batch scenario\")"},
        {good.substr(0, good.size() / 2),
         std::to_string(std::count(good.begin(), good.begin() + good.size() / 2, '\n') + 1) +
             ": ends early (truncated?)"},
        {edited("\"value\": 1000,", "\"value\": 1000.5,"),
         "11: values[4].value: RoadLength needs a whole number from "
         "-2147483648 to 2147483647"},
        {edited("\"value\": 1000,", "\"value\": \"1000\","),
         "11: values[4].value: RoadLength needs a whole number "
         "from -2147483648 to 2147483647"},
        {edited("\"name\": \"Cars1\"", "\"name\": \"Cars\""),
         "13: values[6].name: 'Cars' names no value of the file "
         "(the six parameters, Cars1..Cars24, People1..People24)"},
        {edited("\"name\": \"Cars2\"", "\"name\": \"cars1\""), "15: values[8]: Cars1 is given twice (also on line 13)"},
        {without("People23"), "6: values: People23 is missing (every one of the 54 values is wanted)"},
        {edited("\"sha256\"", "\"sha\""),
         "5: sha: unknown key (a described scenario has format, format_version, "
         "scenario, sha256 and values)"},
        {edited("\"format_version\": 1", "\"format_version\": 2"), "3: format_version: this program reads version 1"},
        {edited("\"scenario\"", "\"format\""), "4: the key \"format\" is given twice"},
    };
    const std::string file = folder.Path("s.json").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        WriteText(file, c.Text);
        const TRunResult r = RunBatchMain({"scenario-from-json", file});
        EXPECT_EQ(r.Status, 2);
        // A refused description must leave standard output empty, or a redirected command would
        // leave part of a scenario file.
        EXPECT_TRUE(r.Out.empty());
        // A message that starts with a digit has a line number, which joins the file name as in
        // "s.json:11: ...". The one for an empty file has none and reads "s.json: empty...".
        const std::string line = c.Message.front() >= '0' && c.Message.front() <= '9' ? ":" : ": ";
        EXPECT_EQ(r.Err, "halvorne-batch: " + file + line + c.Message + "\n");
    }
}

TEST(BatchDescribe, UsageErrorsNameTheCommand) {
    const struct {
        std::vector<std::string> Args;
        std::string Message;
    } cases[] = {
        {{"describe"}, "describe: no scenario file given"},
        {{"describe", "--format", "csv", "a.Sim"}, "describe: --format needs text or json, not 'csv'"},
        {{"describe", "a.Sim", "b.Sim"}, "describe: more than one file: b.Sim"},
        {{"describe", "--seed", "1", "a.Sim"}, "describe: unknown option: --seed"},
        {{"describe", "a.Sim", "--format"}, "missing value after --format"},
        {{"scenario-from-json"}, "scenario-from-json: no JSON file given"},
        {{"scenario-from-json", "--format", "json", "a.json"}, "scenario-from-json: unknown option: --format"},
    };
    // The files named in the cases are not created: the arguments are refused before a file is
    // opened, otherwise the message would be about the file.
    for (const auto& c : cases) {
        const TRunResult r = RunBatchMain(c.Args);
        EXPECT_EQ(r.Status, 2);
        // Only the first line is compared, so more text may follow the message. If there is no
        // line break, substr takes the whole text.
        EXPECT_EQ(r.Err.substr(0, r.Err.find('\n')), "halvorne-batch: " + c.Message);
    }
    EXPECT_EQ(RunBatchMain({"describe", "--help"}).Status, 0);
    const TRunResult missing = RunBatchMain({"describe", "none.Sim"});
    EXPECT_EQ(missing.Status, 2);
    // A file that cannot be read is reported under its own name, without the "describe:" that the
    // usage errors carry.
    EXPECT_EQ(missing.Err.rfind("halvorne-batch: none.Sim: ", 0), 0u);
}
