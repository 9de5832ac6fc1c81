// SPDX-License-Identifier: MIT
// What a program driving halvorne-batch reads: progress as JSON lines with the exit status at
// the end, and one JSON schema (and the long CSV) for every run on request.
#include <gtest/gtest.h>

#include <filesystem>

#include "batch_test_support.h"
#include "progress.h"
#include "tiny_json.h"

namespace fs = std::filesystem;

namespace {

std::vector<TJson> JsonLines(const std::string& text) {
    std::vector<TJson> lines;
    EXPECT_EQ(text.find('\r'), std::string::npos) << "a carriage return";
    EXPECT_TRUE(text.empty() || text.back() == '\n');
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        const std::optional<TJson> parsed = ParseJson(line);
        if (!parsed)
            ADD_FAILURE() << "not a JSON line: " << line;
        else
            lines.push_back(*parsed);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

}  // namespace

// Every line is one JSON object; the last one ends the run with its exit status, whatever
// the status, and the lines on the way count the days up to what was planned.
TEST(BatchProgressLines, EveryLineIsJsonAndTheLastHasTheExitStatus) {
    TTempFolder folder;
    const struct {
        std::vector<std::string> Args;
        int Status;
        double Done;
        double Planned;
    } runs[] = {
        {{"--seed", "1", "--replications", "40", "--vary", "CrossingTime=3,4,5", "--progress-format", "jsonl",
          ExampleFile()},
         0,
         120,
         120},
        {{"--seed", "1", "--replications", "40", "--vary", "CrossingTime=3:6:1", "--shard", "2/2",
          "--progress-format=jsonl", ExampleFile()},
         0,
         80,
         80},
        {{"--progress-format", "jsonl", "--set", "RoadLength=1", ExampleFile()}, 2, 0, 0},
        {{"--progress-format", "jsonl", "--days", folder.Path("none/days.csv").string(), ExampleFile()}, 1, 0, 1},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.Args.front() + " ... status " + std::to_string(r.Status));
        const TRunResult run = RunBatchExecutable(r.Args);
        EXPECT_EQ(run.Status, r.Status);
        std::string lines;
        for (size_t start = 0; start < run.Err.size();) {
            const size_t end = run.Err.find('\n', start);
            const std::string line = run.Err.substr(start, end == std::string::npos ? end : end - start + 1);
            if (line.front() == '{') lines += line;  // the messages of a failure stand between them
            start = end == std::string::npos ? run.Err.size() : end + 1;
        }
        const std::vector<TJson> parsed = JsonLines(lines);
        ASSERT_FALSE(parsed.empty()) << run.Err;
        double before = 0;
        for (size_t i = 0; i + 1 < parsed.size(); ++i) {
            EXPECT_EQ(parsed[i]["event"].StringValue, "progress");
            EXPECT_GE(parsed[i]["days_done"].NumberValue, before);
            before = parsed[i]["days_done"].NumberValue;
            EXPECT_EQ(parsed[i]["days_planned"].NumberValue, r.Planned);
        }
        const TJson& end = parsed.back();
        EXPECT_EQ(end["event"].StringValue, "end");
        EXPECT_EQ(end["exit_status"].NumberValue, r.Status);
        EXPECT_EQ(end["days_done"].NumberValue, r.Done);
        EXPECT_EQ(end["days_planned"].NumberValue, r.Planned);
        EXPECT_EQ(end["seconds_left"].NumberValue, 0);
        for (const char* key : {"point", "points", "days_per_second"}) EXPECT_NO_THROW((void)end[key]) << key;
    }
    // --no-progress silences them; without --progress-format the bar keeps its meaning.
    EXPECT_TRUE(RunBatchMain({"--progress-format", "jsonl", "--no-progress", ExampleFile()}).Err.empty());
    const TRunResult bar = RunBatchMain({"--progress", "--seed", "1", ExampleFile()});
    EXPECT_EQ(bar.Err.back(), '\r');
    EXPECT_EQ(RunBatchMain({"--progress-format", "lines", ExampleFile()})
                  .Err.rfind("halvorne-batch: --progress-format needs bar or jsonl, not 'lines'\n", 0),
              0u);
}

// The numbers of a line: the rate and the time left to a tenth, unknown before the first day.
TEST(BatchProgressLines, ALineSaysWhatIsDoneAndWhatIsLeft) {
    TProgressLines lines(nullptr);
    lines.Plan(200, 4);
    EXPECT_EQ(lines.Line("progress", 1.0, nullptr),
              "{\"event\": \"progress\", \"days_done\": 0, \"days_planned\": 200, \"point\": 0, \"points\": 4, "
              "\"days_per_second\": null, \"seconds_left\": null}");
}

// --json-version 2 gives a plain run the sweep's JSON and long CSV: one point, no varied
// values, the same figures; without it the bytes of version 1 stay. Merged shards follow it.
TEST(BatchJsonVersion, VersionTwoForAPlainRunToo) {
    TTempFolder folder;
    const std::vector<std::string> run = {"--seed", "8", "--replications", "6", ExampleFile()};
    const auto with = [&run](std::vector<std::string> extra) {
        extra.insert(extra.end(), run.begin(), run.end());
        return RunBatchMain(extra);
    };
    const std::optional<TJson> one = ParseJson(with({"--format", "json"}).Out);
    const std::optional<TJson> two = ParseJson(with({"--format", "json", "--json-version", "2"}).Out);
    ASSERT_TRUE(one && two);
    EXPECT_EQ((*one)["format_version"].NumberValue, 1);
    EXPECT_EQ((*two)["format_version"].NumberValue, 2);
    EXPECT_EQ((*two)["varied"].Items.size(), 0u);
    ASSERT_EQ((*two)["points"].Items.size(), 1u);
    const TJson& point = (*two)["points"].Items[0];
    EXPECT_EQ(point["point"].NumberValue, 1);
    EXPECT_EQ(point["values"].Members.size(), 0u);
    EXPECT_EQ(point["difference"].Kind, TJson::Null);
    for (const auto& [key, figure] : (*one)["figures"].Members)
        EXPECT_EQ(point["figures"][key]["mean"].NumberValue, figure["mean"].NumberValue) << key;
    EXPECT_EQ(with({"--format", "json", "--json-version", "1"}).Out, with({"--format", "json"}).Out);

    const std::string csv = with({"--format", "csv", "--json-version", "2"}).Out;
    EXPECT_EQ(csv.rfind("scenario,seed,days,point,hour,figure,n,mean,sd,ci95_low,ci95_high,diff_n,", 0), 0u) << csv;
    EXPECT_EQ(with({"--format", "text", "--json-version", "2"}).Out, with({}).Out);

    std::vector<std::string> merge = {"merge", "--format", "json", "--json-version", "2"};
    for (const char* k : {"1", "2"}) {
        const std::string part = folder.Path(std::string("part-") + k + ".json").string();
        ASSERT_EQ(with({"--shard", std::string(k) + "/2", "--partial", part}).Status, 0);
        merge.push_back(part);
    }
    const TRunResult merged = RunBatchMain(merge);
    EXPECT_EQ(merged.Status, 0) << merged.Err;
    EXPECT_EQ(merged.Out, with({"--format", "json", "--json-version", "2"}).Out);
    merge[4] = "1";
    EXPECT_EQ(RunBatchMain(merge).Status, 0);

    // A sweep has only the forms of version 2.
    const TRunResult refused = with({"--json-version", "1", "--vary", "CrossingTime=3,4"});
    EXPECT_EQ(refused.Status, 2);
    EXPECT_EQ(refused.Err,
              "halvorne-batch: --json-version 1: a run with --vary, --points or --by-hour has only the "
              "forms of version 2\n");
    EXPECT_EQ(RunBatchMain({"--json-version", "3", ExampleFile()})
                  .Err.rfind("halvorne-batch: --json-version needs a whole number from 1 to 2, not '3'\n", 0),
              0u);
}
