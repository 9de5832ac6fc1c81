// SPDX-License-Identifier: MIT
// Design tables in a run: each row is a point as --set would give it, paired differences,
// shards, merges and the hours work on them as on --vary, and a malformed table is refused with
// its line before any day runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "batch_test_support.h"
#include "tiny_json.h"

namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

TJson Json(const TRunResult& r) {
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::optional<TJson> parsed = ParseJson(r.Out);
    if (!parsed) {
        ADD_FAILURE() << "not JSON: " << r.Out;
        return {};
    }
    return *parsed;
}

const char* const Design = "RoadLength,CrossingTime,PeopleScale\n600,3,1\n1200,5,1.5\n2400,8,0.5\n";

}  // namespace

// Point p of a table is the run of row p's values as --set: the same days, the same figures;
// and its difference to point 1 is that of the two --set runs, day by day.
TEST(BatchPoints, EachRowIsThePointItsValuesSet) {
    TTempFolder folder;
    const std::string table = folder.Path("d.csv").string();
    WriteText(table, Design);
    const TJson sweep = Json(
        RunBatchMain({"--seed", "11", "--replications", "4", "--points", table, "--format", "json", ExampleFile()}));
    EXPECT_EQ(sweep["format_version"].NumberValue, 2);
    EXPECT_EQ(sweep["plan"]["points"]["file"].StringValue, table);
    EXPECT_EQ(sweep["plan"]["vary"].Items.size(), 0u);
    ASSERT_EQ(sweep["points"].Items.size(), 3u);
    const std::vector<std::vector<std::string>> rows = {{"600", "3", "1"}, {"1200", "5", "1.5"}, {"2400", "8", "0.5"}};
    const char* const names[] = {"RoadLength", "CrossingTime", "PeopleScale"};
    for (size_t p = 0; p < rows.size(); ++p) {
        SCOPED_TRACE(p + 1);
        const TJson& point = sweep["points"].Items[p];
        std::vector<std::string> args = {"--seed", "11", "--replications", "4", "--format", "json"};
        for (size_t c = 0; c < 3; ++c) {
            args.insert(args.end(), {"--set", std::string(names[c]) + "=" + rows[p][c]});
            EXPECT_EQ(point["values"][names[c]].NumberValue, std::stod(rows[p][c]));
        }
        args.push_back(ExampleFile());
        const TJson single = Json(RunBatchMain(args));
        for (const auto& [key, figure] : single["figures"].Members) {
            EXPECT_EQ(point["figures"][key]["mean"].NumberValue, figure["mean"].NumberValue) << key;
            EXPECT_EQ(point["figures"][key]["n"].NumberValue, figure["n"].NumberValue) << key;
        }
    }
    // The day rows name the point's values.
    const std::string days = folder.Path("days.csv").string();
    ASSERT_EQ(RunBatchMain({"--seed", "11", "--points", table, "--days", days, ExampleFile()}).Status, 0);
    const std::string written = ReadWholeFile(days);
    EXPECT_EQ(written.rfind("point,RoadLength,CrossingTime,PeopleScale,replication,seed,", 0), 0u) << written;
    EXPECT_NE(written.find("\n2,1200,5,1.5,0,11,"), std::string::npos) << written;
}

// Shards of a table's run merge to the unsharded run, with and without the hours, in every form.
TEST(BatchPoints, ShardsOfATableMergeToTheWholeRun) {
    TTempFolder folder;
    const std::string table = folder.Path("d.csv").string();
    WriteText(table, Design);
    for (const bool byHour : {false, true})
        for (const char* format : {"text", "json", "csv"}) {
            SCOPED_TRACE(std::string(format) + (byHour ? " by hour" : ""));
            std::vector<std::string> run = {"--seed",   "3",   "--replications", "5",
                                            "--points", table, "--format",       format};
            if (byHour) run.push_back("--by-hour");
            std::vector<std::string> whole = run;
            whole.push_back(ExampleFile());
            const TRunResult expected = RunBatchMain(whole);
            ASSERT_EQ(expected.Status, 0) << expected.Err;
            std::vector<std::string> parts = {"merge", "--format", format};
            for (const char* k : {"1", "2", "3", "4"}) {
                std::vector<std::string> shard = run;
                const std::string part = folder.Path(std::string("part-") + k + ".json").string();
                shard.insert(shard.end(), {"--shard", std::string(k) + "/4", "--partial", part, ExampleFile()});
                ASSERT_EQ(RunBatchMain(shard).Status, 0);
                parts.push_back(part);
            }
            const TRunResult merged = RunBatchMain(parts);
            EXPECT_EQ(merged.Status, 0) << merged.Err;
            EXPECT_EQ(merged.Out, expected.Out);
        }
    // A part of another table is another plan.
    const std::string other = folder.Path("e.csv").string();
    WriteText(other, "RoadLength,CrossingTime,PeopleScale\n600,3,1\n1200,5,1.5\n2400,9,0.5\n");
    const std::string foreign = folder.Path("foreign.json").string();
    ASSERT_EQ(RunBatchMain({"--seed", "3", "--replications", "5", "--points", other, "--shard", "2/4", "--partial",
                            foreign, ExampleFile()})
                  .Status,
              0);
    const TRunResult mixed = RunBatchMain({"merge", folder.Path("part-1.json").string(), foreign,
                                           folder.Path("part-3.json").string(), folder.Path("part-4.json").string()});
    EXPECT_EQ(mixed.Status, 2);
    EXPECT_NE(mixed.Err.find(": plan.points is "), std::string::npos) << mixed.Err;
}

// A table that cannot be used: one line naming the file and the line, exit 2, nothing written.
TEST(BatchPoints, AMalformedTableIsRefusedBeforeAnyDay) {
    TTempFolder folder;
    const std::string table = folder.Path("d.csv").string();
    const std::string days = folder.Path("days.csv").string();
    const struct {
        std::string Text;
        std::vector<std::string> Extra;
        std::string Message;
    } cases[] = {
        {"RoadLength,CrossingTime\n600,3\n700\n", {}, table + ":3: 1 value, but the header names 2"},
        {"RoadLength\n499\n", {}, table + ":2: RoadLength is 499, outside the allowed range 500 to 5000"},
        {"Speed\n1\n", {}, table + ":1: column 1 of the header: unknown name 'Speed' ("},
        {"RoadLength\n600\n", {"--set", "RoadLength=700"}, table + ":1: RoadLength is given to --set too"},
        {"RoadLength\n600\n700\n", {"--baseline", "3"}, "--baseline 3: the plan has 2 points"},
        {"RoadLength\n600\n",
         {"--vary", "CrossingTime=3,4"},
         "--points and --vary do not go together: the design table gives every point"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        WriteText(table, c.Text);
        std::vector<std::string> args = {"--points", table, "--days", days};
        args.insert(args.end(), c.Extra.begin(), c.Extra.end());
        args.push_back(ExampleFile());
        const TRunResult r = RunBatchMain(args);
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Err.rfind("halvorne-batch: " + c.Message, 0), 0u) << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1);
        EXPECT_TRUE(r.Out.empty());
        EXPECT_FALSE(fs::exists(days));
    }
    const TRunResult missing = RunBatchMain({"--points", folder.Path("none.csv").string(), ExampleFile()});
    EXPECT_EQ(missing.Status, 2);
    EXPECT_EQ(missing.Err.rfind("halvorne-batch: " + folder.Path("none.csv").string() + ": ", 0), 0u);
    EXPECT_EQ(RunBatchMain({"--points", "-", ExampleFile()}).Err.rfind("halvorne-batch: --points needs a file name", 0),
              0u);
}

// The example design shipped with the program runs: a Latin hypercube over three values.
TEST(BatchPoints, TheExampleDesignRuns) {
    const std::string design = std::string(BATCH_EXAMPLES) + "/latin-hypercube.csv";
    const TJson run = Json(RunBatchMain({"--seed", "1", "--points", design, "--format", "json", ExampleFile()}));
    EXPECT_EQ(run["points"].Items.size(), 10u);
    EXPECT_EQ(run["varied"].Items.size(), 3u);
}
