// SPDX-License-Identifier: MIT
// Plan files: a run saved with --save-plan and run again with --plan gives the same bytes, an
// option after --plan replaces the plan's, a plan holds its scenario to its SHA-256, and a
// malformed plan is refused with one line naming the file and the line, nothing run or written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "batch_test_support.h"
#include "plan/plan_file.h"
#include "tiny_json.h"

namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Runs in `folder`, so that relative names are the folder's.
class TInFolder {
public:
    explicit TInFolder(const fs::path& folder) : Before(fs::current_path()) { fs::current_path(folder); }
    ~TInFolder() { fs::current_path(Before); }
    TInFolder(const TInFolder&) = delete;
    TInFolder& operator=(const TInFolder&) = delete;

private:
    fs::path Before;
};

// A folder with the example scenario and a design table in it, the test running inside.
class PlanFiles : public ::testing::Test {
protected:
    PlanFiles() : Here(Folder.Path("")) {
        fs::copy_file(ExampleFile(), Folder.Path("example.Sim"));
        WriteText(Folder.Path("points.csv"), "RoadLength,CrossingTime,PeopleScale\n600,3,1\n1200,5,1.5\n2400,8,0.5\n");
    }
    std::string Read(const std::string& name) const { return ReadWholeFile(Folder.Path(name)); }
    // The plan of `args`, saved by running them; the run's result.
    TRunResult SaveAndRun(std::vector<std::string> args, const std::string& plan) {
        args.insert(args.end(), {"--save-plan", plan});
        return RunBatchMain(args);
    }

    TTempFolder Folder;
    TInFolder Here;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

}  // namespace

// The promise: a plan run gives byte for byte what the command it was saved from gave, its
// summary in every form and every output file, over sweeps, design tables, shards and hours.
TEST_F(PlanFiles, APlanRunGivesTheBytesOfTheCommandItWasSavedFrom) {
    const std::vector<std::string> outputs = {"--days", "days.csv", "--hourly", "hours.csv", "--trace", "trace.csv"};
    const std::vector<std::vector<std::string>> runs = {
        {"--seed", "42", "--replications", "3", "example.Sim"},
        {"--seed", "42", "--replications", "4", "--vary", "CrossingTime=3:5:1", "--set", "BusPercent=20",
         "example.Sim"},
        {"--replications", "2", "--vary", "crossingtime=3,6", "--vary", "PeopleScale=0.5,2", "--by-hour",
         "example.Sim"},  // the seed from the clock, as the plan then records it
        {"--seed", "7", "--replications", "3", "--points", "points.csv", "--by-hour", "example.Sim"},
        {"--seed", "7", "--replications", "5", "--vary", "CrossingTime=3:6:1", "--shard", "2/3", "--partial",
         "part.json", "example.Sim"},
        {"--seed", "7", "--replications", "5", "--points", "points.csv", "--shard", "3/3", "--partial", "part.json",
         "example.Sim"},
        {"--seed", "1", "--replications", "2", "--json-version", "2", "--threads", "2", "example.Sim"},
        // The summary's own options are recorded as any other.
        {"--seed", "2", "--replications", "6", "--points", "points.csv", "--confidence", "0.9", "--quantiles",
         "0.1,0.9", "--baseline", "2", "--compare", "all", "example.Sim"},
        {"--seed", "2", "--replications", "3", "--vary", "CrossingTime=3,6", "--until", "mean_time_on_road:0.5",
         "--max-days", "12", "example.Sim"},
    };
    for (const std::vector<std::string>& run : runs)
        for (const char* format : {"text", "json", "csv"}) {
            std::vector<std::string> args = run;
            args.insert(args.begin(), outputs.begin(), outputs.end());
            args.insert(args.begin(), {"--format", format});
            std::string shown;
            for (const std::string& a : args) shown += a + " ";
            SCOPED_TRACE(shown);
            const TRunResult original = SaveAndRun(args, "run.plan.json");
            ASSERT_EQ(original.Status, 0) << original.Err;
            std::map<std::string, std::string> files;
            for (const char* f : {"days.csv", "hours.csv", "trace.csv", "part.json"})
                if (fs::exists(f)) files[f] = Read(f);
            for (const auto& [name, bytes] : files) fs::remove(name);

            const TRunResult again = RunBatchMain({"--plan", "run.plan.json"});
            EXPECT_EQ(again.Status, 0) << again.Err;
            EXPECT_EQ(again.Err, original.Err);
            EXPECT_EQ(again.Out, original.Out);
            for (const auto& [name, bytes] : files) EXPECT_EQ(Read(name), bytes) << name;
            fs::remove("part.json");
        }
}

// A shard of a plan saved unsharded, each run with --plan and its own --shard and --partial,
// merges to the summary of the run the plan was saved from.
TEST_F(PlanFiles, TheShardsOfAPlanMergeToItsRun) {
    const TRunResult whole = SaveAndRun(
        {"--seed", "5", "--replications", "4", "--points", "points.csv", "--format", "json", "example.Sim"}, "p.json");
    ASSERT_EQ(whole.Status, 0) << whole.Err;
    for (const char* k : {"1", "2", "3"}) {
        const TRunResult shard = RunBatchMain(
            {"--plan", "p.json", "--shard", std::string(k) + "/3", "--partial", "part-" + std::string(k) + ".json"});
        ASSERT_EQ(shard.Status, 0) << shard.Err;
    }
    const TRunResult merged = RunBatchMain({"merge", "--format", "json", "part-3.json", "part-1.json", "part-2.json"});
    EXPECT_EQ(merged.Status, 0) << merged.Err;
    EXPECT_EQ(merged.Out, whole.Out);
}

// An option after --plan replaces the plan's value of that option; a --set, --vary or --points
// the plan's whole set of them; a scenario the plan's. One before --plan is replaced by the plan.
TEST_F(PlanFiles, AnOptionAfterThePlanReplacesThePlans) {
    fs::copy_file("example.Sim", "other.Sim");
    WriteText("cross.csv", "CrossingTime\n6\n4\n");
    ASSERT_EQ(SaveAndRun({"--seed", "3", "--replications", "2", "--set", "BusPercent=20", "--set", "RoadLength=1200",
                          "--vary", "CrossingTime=3,4", "--format", "json", "example.Sim"},
                         "p.json")
                  .Status,
              0);
    struct TCase {
        std::vector<std::string> WithPlan;
        std::vector<std::string> Direct;
    };
    const TCase cases[] = {
        {{"--plan", "p.json", "--seed", "9"},
         {"--seed", "9", "--replications", "2", "--set", "BusPercent=20", "--set", "RoadLength=1200", "--vary",
          "CrossingTime=3,4", "--format", "json", "example.Sim"}},
        {{"--seed", "9", "--plan", "p.json"},  // before it: the plan's seed stands
         {"--seed", "3", "--replications", "2", "--set", "BusPercent=20", "--set", "RoadLength=1200", "--vary",
          "CrossingTime=3,4", "--format", "json", "example.Sim"}},
        {{"--plan", "p.json", "--set", "LorryPercent=0"},
         {"--seed", "3", "--replications", "2", "--set", "LorryPercent=0", "--vary", "CrossingTime=3,4", "--format",
          "json", "example.Sim"}},
        {{"--plan", "p.json", "--points", "cross.csv", "--format=text"},
         {"--seed", "3", "--replications", "2", "--set", "BusPercent=20", "--set", "RoadLength=1200", "--points",
          "cross.csv", "example.Sim"}},
        {{"--plan", "p.json", "other.Sim"},
         {"--seed", "3", "--replications", "2", "--set", "BusPercent=20", "--set", "RoadLength=1200", "--vary",
          "CrossingTime=3,4", "--format", "json", "other.Sim"}},
    };
    for (const TCase& c : cases) {
        std::string shown;
        for (const std::string& a : c.WithPlan) shown += a + " ";
        SCOPED_TRACE(shown);
        const TRunResult planned = RunBatchMain(c.WithPlan);
        const TRunResult direct = RunBatchMain(c.Direct);
        EXPECT_EQ(planned.Status, 0) << planned.Err;
        EXPECT_EQ(planned.Out, direct.Out);
    }
    // A --set of the plan's varied name clashes as it would on a command line.
    const TRunResult clash = RunBatchMain({"--plan", "p.json", "--set", "CrossingTime=5"});
    EXPECT_EQ(clash.Status, 2);
    EXPECT_EQ(clash.Err, "halvorne-batch: p.json: --set CrossingTime: the name is already given to --vary\n");
}

// The plan names its scenario relative to its own folder when it lies below it, else by its
// absolute name; a plan moved with its scenario runs from anywhere, naming the scenario as the
// command it was saved from did.
TEST_F(PlanFiles, APlanFindsItsScenarioBesideItFromAnyFolder) {
    fs::create_directory("plans");
    fs::copy_file("example.Sim", "plans/example.Sim");
    ASSERT_EQ(SaveAndRun({"--seed", "2", "plans/example.Sim"}, "plans/p.json").Status, 0);
    ASSERT_EQ(SaveAndRun({"--seed", "2", "example.Sim"}, "plans/outside.json").Status, 0);
    const TPlanFile inside = *ParsePlanFile(Read("plans/p.json"));
    EXPECT_EQ(inside.Scenario.Name, "plans/example.Sim");
    EXPECT_EQ(inside.Scenario.Path, "example.Sim");
    const TPlanFile outside = *ParsePlanFile(Read("plans/outside.json"));
    EXPECT_EQ(outside.Scenario.Path, fs::absolute("example.Sim").lexically_normal().string());

    const TRunResult original = RunBatchMain({"--seed", "2", "plans/example.Sim"});
    fs::rename("plans", "moved");
    fs::create_directory("elsewhere");
    const TInFolder elsewhere("elsewhere");
    const TRunResult moved = RunBatchMain({"--plan", "../moved/p.json"});
    EXPECT_EQ(moved.Status, 0) << moved.Err;
    EXPECT_EQ(moved.Out, original.Out);
}

// The plan holds the scenario to its SHA-256: a changed scenario runs only with
// --scenario-changed-ok, which the summary then says; a changed design table is refused, and
// runs as it is now when --points names it after --plan.
TEST_F(PlanFiles, AChangedScenarioOrDesignTableIsNoticed) {
    ASSERT_EQ(
        SaveAndRun({"--seed", "1", "--points", "points.csv", "--days", "days.csv", "example.Sim"}, "p.json").Status, 0);
    fs::remove("days.csv");
    std::vector<std::string> lines = ExampleLines();
    lines[4] = "1500";  // RoadLength
    WriteScenario("example.Sim", lines);

    const TRunResult refused = RunBatchMain({"--plan", "p.json"});
    EXPECT_EQ(refused.Status, 2);
    EXPECT_TRUE(refused.Out.empty());
    EXPECT_EQ(Lines(refused.Err).size(), 1u) << refused.Err;
    EXPECT_EQ(
        refused.Err.rfind("halvorne-batch: p.json: the scenario example.Sim has changed since the plan was saved", 0),
        0u)
        << refused.Err;
    EXPECT_FALSE(fs::exists("days.csv"));

    const TRunResult text = RunBatchMain({"--plan", "p.json", "--scenario-changed-ok"});
    EXPECT_EQ(text.Status, 0) << text.Err;
    EXPECT_EQ(text.Out.rfind("Scenario:  example.Sim (changed since its plan was saved)\n", 0), 0u) << text.Out;
    const TRunResult json = RunBatchMain({"--plan", "p.json", "--scenario-changed-ok", "--format", "json"});
    const std::optional<TJson> summary = ParseJson(json.Out);
    ASSERT_TRUE(summary) << json.Out;
    const TPlanFile plan = *ParsePlanFile(Read("p.json"));
    EXPECT_EQ((*summary)["scenario_changed"]["planned_sha256"].StringValue, plan.Scenario.Sha256);
    EXPECT_NE((*summary)["scenario_changed"]["sha256"].StringValue, plan.Scenario.Sha256);

    WriteScenario("example.Sim", ExampleLines());
    WriteText("points.csv", "RoadLength\n700\n");
    const TRunResult design = RunBatchMain({"--plan", "p.json"});
    EXPECT_EQ(design.Status, 2);
    EXPECT_EQ(design.Err.rfind("halvorne-batch: p.json: points.csv (--points) has changed since the plan was saved", 0),
              0u)
        << design.Err;
    EXPECT_EQ(RunBatchMain({"--plan", "p.json", "--points", "points.csv"}).Status, 0);
}

// A plan from another version of the program runs, with a warning on standard error.
TEST_F(PlanFiles, APlanOfAnotherVersionRunsWithAWarning) {
    const TRunResult original = SaveAndRun({"--seed", "4", "example.Sim"}, "p.json");
    std::string text = Read("p.json");
    const std::string version = "\"program_version\": \"";
    const size_t at = text.find(version) + version.size();
    text.replace(at, text.find('"', at) - at, "0.9.0");
    WriteText("p.json", text);
    const TRunResult again = RunBatchMain({"--plan", "p.json"});
    EXPECT_EQ(again.Status, 0);
    EXPECT_EQ(again.Out, original.Out);
    EXPECT_NE(again.Err.find("p.json: saved by halvorne-batch 0.9.0, not by this "), std::string::npos) << again.Err;
}

// What a plan holds: every option as given, the seed used also when the clock chose it, the
// scenario and design table with their SHA-256; never how to read a plan.
TEST_F(PlanFiles, APlanHoldsEveryOptionAsGivenAndTheSeedUsed) {
    const TRunResult run =
        SaveAndRun({"--replications=2", "--progress", "--no-progress", "--points", "points.csv", "--set",
                    "busPercent=20", "--days", "days.csv", "--scenario-changed-ok", "example.Sim"},
                   "p.json");
    ASSERT_EQ(run.Status, 0) << run.Err;
    const TPlanFile plan = *ParsePlanFile(Read("p.json"));
    std::vector<std::string> names;
    for (const TPlanOption& o : plan.Options) names.push_back(o.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"--seed", "--replications", "--progress", "--no-progress", "--points",
                                               "--set", "--days"}));
    const std::string seedLine = Lines(run.Out)[1].substr(std::string("Seed:      ").size());
    const std::string seed = seedLine.substr(0, seedLine.find(' '));
    EXPECT_EQ(plan.Options[0].Values, std::vector<std::string>{seed});
    EXPECT_EQ(plan.Options[5].Values, std::vector<std::string>{"busPercent=20"});
    EXPECT_EQ(plan.Options[4].Inputs.at(0).Name, "points.csv");
    EXPECT_EQ(plan.Options[4].Inputs.at(0).Sha256.size(), 64u);
    EXPECT_EQ(plan.Scenario.Name, "example.Sim");
    // A plan saved from a plan is the same plan.
    ASSERT_EQ(RunBatchMain({"--plan", "p.json", "--save-plan", "again.json"}).Status, 0);
    EXPECT_EQ(Read("again.json"), Read("p.json"));
}

// A malformed plan: one line naming the file, the line and what is wrong; exit 2, no day run
// and nothing written.
TEST_F(PlanFiles, AMalformedPlanIsRefusedWithItsLine) {
    ASSERT_EQ(SaveAndRun({"--seed", "1", "example.Sim"}, "good.json").Status, 0);
    const std::string good = Read("good.json");
    const std::string sha = ParsePlanFile(good)->Scenario.Sha256;
    const auto plan = [&sha](const std::string& options) {
        return "{\n  \"format\": \"halvorne-batch plan\",\n  \"format_version\": 1,\n  \"program_version\": "
               "\"1.0.0\",\n"
               "  \"scenario\": {\"name\": \"example.Sim\", \"path\": \"example.Sim\", \"sha256\": \"" +
               sha + "\"},\n  \"options\": {\n" + options + "\n  }\n}\n";
    };
    struct TCase {
        std::string Text;
        std::string Message;
    };
    const TCase cases[] = {
        {"", "p.json: empty: a plan is a JSON object (see --save-plan)"},
        {"{\"format\": \"halvorne-batch plan\",\n\"format_version\": 1,\n", "p.json:3: ends early (truncated?)"},
        {"[1, 2]\n", "p.json:1: not a halvorne-batch plan (it has no \"format\": \"halvorne-batch plan\")"},
        {"{\"format\": \"halvorne-batch partial\"}",
         "p.json:1: not a halvorne-batch plan (it has no \"format\": "
         "\"halvorne-batch plan\")"},
        {"{\"format\": \"halvorne-batch plan\",\n \"format_version\": 2}",
         "p.json:2: format_version: this program reads "
         "version 1"},
        {plan("    \"seed\": \"1\",\n    \"seed\": \"2\""), "p.json:8: the key \"seed\" is given twice"},
        {plan("    \"seed\": \"x\""),
         "p.json:7: options.seed: --seed needs a whole number from 0 to 4294967295, not 'x'"},
        {plan("    \"seed\": 1,\n    \"speed\": \"3\""),
         "p.json:8: options.speed: no option of a run is named --speed"},
        {plan("    \"plan\": \"other.json\""),
         "p.json:7: options.plan: --plan stands on the command line only, never "
         "in a plan"},
        {plan("    \"by-hour\": \"yes\""), "p.json:7: options.by-hour: --by-hour is a flag: true, or left out"},
        {plan("    \"days\": true"), "p.json:7: options.days: --days needs a value, not true"},
        {plan("    \"points\": \"points.csv\""),
         "p.json:7: options.points: --points reads a file: it stands as "
         "{\"name\", \"path\", \"sha256\"}"},
        {plan("    \"vary\": [\"CrossingTime=3,4\",\n             \"crossingtime=5\"]"),
         "p.json:7: options.vary: --vary CrossingTime: the name is already given to --vary"},
        {plan("    \"vary\": []"), "p.json:7: options.vary: an empty list: an option not given is left out"},
        {plan("    \"set\": [\"RoadLength=1\", null]"),
         "p.json:7: options.set[1]: needs a text, a number, an object of a file, true or a list, not null"},
        {plan("    \"--seed\": \"1\""),
         "p.json:7: options: \"--seed\" is no option's name (\"seed\" stands for --seed)"},
        {std::string(good).replace(good.find(sha), 4, "ABCD"),
         "p.json:5: scenario.sha256: needs the 64 lower-case hexadecimal digits sha256sum prints"},
        {std::string(good).insert(good.find("\"options\""), "\"comments\": \"\",\n  "),
         "p.json:6: comments: unknown key (a plan has format, format_version, program_version, scenario, options "
         "and comment)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        WriteText("p.json", c.Text);
        const TRunResult r = RunBatchMain({"--plan", "p.json", "--days", "days.csv"});
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Err, "halvorne-batch: " + c.Message + "\n");
        EXPECT_TRUE(r.Out.empty());
        EXPECT_FALSE(fs::exists("days.csv"));
    }
    // A missing plan, or one that is a folder, names the file.
    EXPECT_EQ(RunBatchMain({"--plan", "none.json"}).Err.rfind("halvorne-batch: none.json: ", 0), 0u);
    EXPECT_EQ(RunBatchMain({"--plan", ".", "--plan", "p.json"}).Err,
              "halvorne-batch: --plan is given twice: a run takes one plan\n");
    // A plan a person wrote with a number, a comment and a flag as false runs.
    WriteText("p.json", std::string(good).insert(good.find("\"options\""), "\"comment\": \"by hand\",\n  "));
    EXPECT_EQ(RunBatchMain({"--plan", "p.json"}).Status, 0);
    WriteText("p.json", plan("    \"seed\": 1,\n    \"by-hour\": false"));
    EXPECT_EQ(RunBatchMain({"--plan", "p.json"}).Out, RunBatchMain({"--seed", "1", "example.Sim"}).Out);
}

// Where a plan is saved: never over the scenario, the design table or another output, and
// written only when the run succeeds, as every output.
TEST_F(PlanFiles, APlanIsAnOutputOfTheRun) {
    const struct {
        std::vector<std::string> Args;
        std::string Message;
    } refused[] = {
        {{"--seed", "1", "--save-plan", "example.Sim", "example.Sim"},
         "--save-plan example.Sim: the scenario file itself"},
        {{"--seed", "1", "--points", "points.csv", "--save-plan", "points.csv", "example.Sim"},
         "--save-plan points.csv: the design table (--points) itself"},
        {{"--seed", "1", "--days", "x.csv", "--save-plan", "./x.csv", "example.Sim"},
         "--save-plan ./x.csv: the same file as --days"},
        {{"--seed", "1", "--save-plan", "-", "example.Sim"}, "--save-plan needs a file name"},
    };
    for (const auto& r : refused) {
        const TRunResult run = RunBatchMain(r.Args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_NE(run.Err.find(r.Message), std::string::npos) << run.Err;
    }
    // Saved over the plan it came from, a plan is the same plan; another output may not be it.
    ASSERT_EQ(SaveAndRun({"--seed", "1", "example.Sim"}, "p.json").Status, 0);
    const std::string saved = Read("p.json");
    EXPECT_EQ(RunBatchMain({"--plan", "p.json", "--save-plan", "p.json"}).Status, 0);
    EXPECT_EQ(Read("p.json"), saved);
    const TRunResult overPlan = RunBatchMain({"--plan", "p.json", "--days", "p.json"});
    EXPECT_EQ(overPlan.Status, 2);
    EXPECT_EQ(overPlan.Err, "halvorne-batch: --days p.json: the plan (--plan) itself\n");
}

TEST(PlanPaths, BelowThePlansFolderRelativeElseAbsolute) {
    EXPECT_EQ(PlanPath("/a/b/c.Sim", "/a/p.json"), "b/c.Sim");
    EXPECT_EQ(PlanPath("/a/./b/../c.Sim", "/a/p.json"), "c.Sim");
    EXPECT_EQ(PlanPath("/x/c.Sim", "/a/p.json"), "/x/c.Sim");
    EXPECT_EQ(PlanPath("/a/c.Sim", "/a/b/p.json"), "/a/c.Sim");
    EXPECT_EQ(PlanPath("-", "/a/p.json"), "-");
    EXPECT_EQ(ResolvedPlanPath("c.Sim", "run/p.json"), "run/c.Sim");
    EXPECT_EQ(ResolvedPlanPath("c.Sim", "p.json"), "c.Sim");
    EXPECT_EQ(ResolvedPlanPath("/x/c.Sim", "run/p.json"), "/x/c.Sim");
    EXPECT_EQ(ResolvedPlanPath("-", "run/p.json"), "-");
}

// The text a plan is written as reads back as the same plan, every kind of option included.
TEST(PlanText, ReadsBackAsTheSamePlan) {
    TPlanFile plan;
    plan.ProgramVersion = "1.0.0";
    plan.Scenario = {"a \"b\".Sim", "a \"b\".Sim", std::string(64, 'a')};
    plan.Options = {
        {"--seed", TPlanOption::TKind::Text, {"42"}, {}, 0},
        {"--vary", TPlanOption::TKind::Text, {"CrossingTime=3,4", "PeopleScale=0.5:2:0.5"}, {}, 0},
        {"--by-hour", TPlanOption::TKind::Flag, {}, {}, 0},
        {"--points", TPlanOption::TKind::Input, {}, {{"p.csv", "../p.csv", std::string(64, 'b')}}, 0},
    };
    const TExpected<TPlanFile> back = ParsePlanFile(PlanFileText(plan));
    ASSERT_TRUE(back) << back.Problem().Line << ": " << back.Problem().Message;
    EXPECT_EQ(back->ProgramVersion, plan.ProgramVersion);
    EXPECT_EQ(back->Scenario, plan.Scenario);
    EXPECT_EQ(back->Options, plan.Options);
    EXPECT_EQ(back->Options[1].Line, 8);  // the line of its key
}
