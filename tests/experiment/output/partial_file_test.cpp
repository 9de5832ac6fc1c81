// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "experiment_test_support.h"
#include "output/partial_file.h"

namespace {

// Checks that a run split into partial files merges back into the summary of the unsplit run, and
// that damaged or mismatched parts are refused with an exact message. TShardedRun builds one plan
// and produces both sides of the comparison from the same made-up days: Whole adds them up
// directly, while Part and WriteParts send them through TPartialWriter. The tests then edit the
// written files and pass them to MergePartials by way of Merged, for the summary text, or Refusal,
// for the message. Because edits change files in place, a test writes the parts afresh before the
// next edit.
struct TPlanCase {
    std::vector<std::pair<bool, std::string>> Overrides;
    uint32_t Days;
    bool ByHour;
};

class TShardedRun {
public:
    TShardedRun(const TPlanCase& c) : Case(c) {
        // The overrides must be in Plan before DescribeRun reads it on the next line; otherwise
        // Run would describe the bare base scenario.
        for (const auto& [varied, argument] : c.Overrides) AddOverride(Plan, varied, argument);
        Run = DescribeRun(Plan, 42, c.Days, c.ByHour);
    }
    // A pair is one day of one point, numbered from 0 with the days of a point together. Points
    // count from 1 and days from 0, so with 6 days pair 7 is point 7 / 6 + 1 = 2, day 7 % 6 = 1.
    uint64_t Pairs() const { return Plan.PointCount() * Case.Days; }

    // The summary the unsharded run gives.
    TSweepSummary Whole() const {
        TSweepTotals totals(Plan.PointCount(), Case.ByHour);
        for (uint64_t pair = 0; pair < Pairs(); ++pair)
            EXPECT_TRUE(totals.Add(pair / Case.Days + 1, static_cast<uint32_t>(pair % Case.Days),
                                   MadeUpDay(pair / Case.Days + 1, static_cast<uint32_t>(pair % Case.Days))));
        return *Summarise(Run, Plan, totals, totals.Days(), false);
    }

    // Shard k of n as its partial file's text.
    std::string Part(uint32_t k, uint32_t n) const {
        TPartialPlan p;
        p.Run = Run;
        p.ScenarioSha256 = std::string(64, 'a');
        p.Shards = n;
        p.Shard = k;
        // Shards count from 1 and End is exclusive: of 12 pairs in 3 shards, shard 2 holds pairs 4
        // to 7. Days and points are worked out as in Whole, so both sides see the same figures.
        p.Pairs = ShardPairs(Pairs(), k, n);
        TPartialWriter writer(p);
        std::string out = writer.Head();
        for (uint64_t pair = p.Pairs.First; pair < p.Pairs.End; ++pair) {
            const uint64_t point = pair / Case.Days + 1;
            const auto r = static_cast<uint32_t>(pair % Case.Days);
            writer.AppendRow(out, point, r, MadeUpDay(point, r));
        }
        // The text must be built in the order head, rows, tail, with one writer for the whole
        // part.
        return out + writer.Tail();
    }

    // Writes every part of n into `folder`, returning their names in shard order.
    std::vector<std::string> WriteParts(const TScratchFolder& folder, uint32_t n) const {
        std::vector<std::string> names;
        for (uint32_t k = 1; k <= n; ++k) {
            names.push_back(folder.Path("part-" + std::to_string(k) + ".json").string());
            WriteText(names.back(), Part(k, n));
        }
        return names;
    }

    TPlanCase Case;
    TExperimentPlan Plan;
    TRunDescription Run;
};

// Joins the text, JSON and CSV forms so that one comparison covers them. A refusal comes back as
// text too, so a failing test shows its reason instead of dereferencing an empty result.
std::string Merged(const std::vector<std::string>& files) {
    const TExpected<TSweepSummary> result = MergePartials(files);
    if (!result) return "refused: " + result.Problem().Message;
    return SummaryText(*result) + SummaryJson(*result) + SummaryCsv(*result);
}

// An accepted merge gives "(merged)", which equals none of the refusal messages, so a bad part
// that slips through fails the comparison.
std::string Refusal(const std::vector<std::string>& files) {
    const TExpected<TSweepSummary> result = MergePartials(files);
    return result ? "(merged)" : result.Problem().Message;
}

void Replace(const std::string& file, const std::string& from, const std::string& to) {
    std::string text = FileText(file);
    const size_t at = text.find(from);
    // Changes the first match only. A missing text is a fatal failure, but it leaves just this
    // function: the caller goes on with the file unedited.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    WriteText(file, text);
}

}  // namespace

TEST(PartialFile, MergingTheShardsGivesTheUnshardedSummaryInEveryForm) {
    // The cases make 9, 21 and 20 pairs: one point by 9 days, three points by 7, and two by two
    // points by 5 with hourly figures.
    const TPlanCase cases[] = {
        {{}, 9, false},
        {{{true, "CrossingTime=3,4,5"}, {false, "RoadLength=1200"}}, 7, false},
        {{{true, "CarsScale=0.5,1"}, {true, "MoveVariation=2,20"}}, 5, true},
    };
    std::mt19937 shuffle(3);
    for (const TPlanCase& c : cases) {
        const TShardedRun run(c);
        const TSweepSummary whole = run.Whole();
        const std::string expected = SummaryText(whole) + SummaryJson(whole) + SummaryCsv(whole);
        // The last count exceeds the pairs by 3 (12 shards for 9 pairs), so some shards hold no
        // day at all and must still merge. Counts such as 2 for 9 pairs give shards of unequal
        // size.
        for (const uint32_t n : {1u, 2u, 3u, 4u, 7u, static_cast<uint32_t>(run.Pairs() + 3)}) {
            SCOPED_TRACE(std::to_string(n) + " shards of " + std::to_string(run.Pairs()));
            TScratchFolder folder;
            std::vector<std::string> parts = run.WriteParts(folder, n);
            std::shuffle(parts.begin(), parts.end(), shuffle);  // any order on the command line
            EXPECT_EQ(Merged(parts), expected);
        }
    }
}

TEST(PartialFile, BadPartsAreRefusedNamingTheFileAndTheKey) {
    const TShardedRun run({{{true, "CrossingTime=3,4"}}, 6, true});
    TScratchFolder folder;
    // Rewrites the three parts under the same names, which undoes the previous edit. Two points by
    // 6 days make 12 pairs, 4 to a shard.
    const auto fresh = [&] { return run.WriteParts(folder, 3); };

    std::vector<std::string> p = fresh();
    EXPECT_EQ(Refusal({p[1], p[2]}), "merge: shard 1 of 3 is missing");
    EXPECT_EQ(Refusal({p[0], p[2]}), "merge: shard 2 of 3 is missing");
    // The parts come in reverse order here, and the message still names the shard by its number
    // and not by its place in the list.
    EXPECT_EQ(Refusal({p[1], p[0]}), "merge: shard 3 of 3 is missing");
    EXPECT_EQ(Refusal({p[0], p[1], p[2], p[1]}), p[1] + ": shard 2 of 3 is given twice (also " + p[1] + ")");
    EXPECT_EQ(Refusal({}), "merge: no partial files given");
    EXPECT_EQ(Refusal({folder.Path("none.json").string()}), folder.Path("none.json").string() + ": cannot read: No such file or directory");

    const std::string other = folder.Path("other.json").string();
    WriteText(other, TShardedRun({{{true, "CrossingTime=3,4"}}, 6, true}).Part(2, 4));
    // The odd part is measured against the first file given, and the disagreement is reported
    // rather than a missing shard.
    EXPECT_EQ(Refusal({p[0], other, p[2]}), other + ": plan.shards is 4 here but 3 in " + p[0]);

    struct TEdit {
        const char* From;
        const char* To;
        std::string Message;  // after "FILE"
    };
    // The replications row has to move the pairs as well: 2 points by 9 days are 18 pairs, 6 to a
    // shard, so shard 2 runs from 6 to 12. That keeps the part consistent in itself, and the
    // refusal is about replications and not about pairs.
    const TEdit edits[] = {
        // Every field the plan check compares, one row each.
        {"\"program_version\": \"9.9.9\"", "\"program_version\": \"9.9.8\"",
         ": program_version is 9.9.8 here but 9.9.9 in "},
        {"\"scenario_sha256\": \"aaaa", "\"scenario_sha256\": \"baaa",
         ": plan.scenario_sha256 is baaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa... here but "
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa... in "},
        {"\"seed\": 42", "\"seed\": 43", ": plan.seed is 43 here but 42 in "},
        {"\"replications\": 6, \"set\": [], \"vary\": [\"CrossingTime=3,4\"], \"by_hour\": true, \"shards\": "
         "3},\n\"shard\": 2,\n\"pairs\": {\"first\": 4, \"end\": 8}",
         "\"replications\": 9, \"set\": [], \"vary\": [\"CrossingTime=3,4\"], \"by_hour\": true, \"shards\": "
         "3},\n\"shard\": 2,\n\"pairs\": {\"first\": 6, \"end\": 12}",
         ": plan.replications is 9 here but 6 in "},
        {"\"set\": []", "\"set\": [\"RoadLength=1000\"]", ": plan.set is [\"RoadLength=1000\"] here but [] in "},
        {"\"by_hour\": true", "\"by_hour\": false", ": plan.by_hour is false here but true in "},
        {"\"CrossingTime=3,4\"", "\"CrossingTime=3,5\"",
         ": plan.vary is [\"CrossingTime=3,5\"] here but [\"CrossingTime=3,4\"] in "},
        {"\"scenario\": \"example.Sim\"", "\"scenario\": \"other.Sim\"",
         ": plan.scenario is other.Sim here but example.Sim in "},
        {"\"RoadLength\": 1000", "\"RoadLength\": 1001", ": parameters.RoadLength is 1001 here but 1000 in "},
        {"\"people\": [2, 1, 0", "\"people\": [2, 1, 7", ": demand.people[2] is 7 here but 0 in "},
        {"\"format_version\": 2", "\"format_version\": 3", ": format_version: this program reads versions 1 and 2"},
        {"\"format\": \"halvorne-batch partial\"", "\"format\": \"halvorne-batch summary\"",
         ": not a halvorne-batch partial result (format)"},
        {"\"pairs\": {\"first\": 4,", "\"pairs\": {\"first\": 3,", ": pairs: not the pairs of shard 2 of 3 (4 to 8)"},
        {"\"by_hour\": true", "\"by_hour\": 1", ": plan.by_hour: needs true or false"},
        {"\n[1,4,", "\n[1,5,", ":13: days[0]: expected point 1 day 4"},
        {"\"check\": \"", "\"check\": \"0", ": check: the file does not match its check value (edited by hand?)"},
    };
    for (const TEdit& e : edits) {
        SCOPED_TRACE(e.From);
        p = fresh();
        // The second part is edited, so the first stays sound and serves as the plan to compare
        // with.
        Replace(p[1], e.From, e.To);
        // Messages ending in " in " compare two files and are completed with the first part's
        // name; the others concern the edited file alone.
        const std::string expected = p[1] + e.Message + (std::string(e.Message).ends_with(" in ") ? p[0] : "");
        EXPECT_EQ(Refusal({p[0], p[1], p[2]}), expected);
    }

    // A figure changed by hand: the file still reads, its check value does not match.
    p = fresh();
    {
        std::string text = FileText(p[1]);
        const size_t row = text.find("\n[1,4,");
        // The search text is 6 characters long, so row + 6 is the start of the first figure and
        // the comma found ends it. The inserted 1 becomes the leading digit of the second figure,
        // which stays a valid number: 250 would turn into 1250.
        const size_t value = text.find(',', row + 6) + 1;
        text.insert(value, "1");
        WriteText(p[1], text);
    }
    EXPECT_EQ(Refusal(p), p[1] + ": check: the file does not match its check value (edited by hand?)");

    // A whole row taken out, or a file cut short.
    p = fresh();
    {
        std::string text = FileText(p[1]);
        const size_t end = text.find("\n]");
        // Cutting from the comma before the last row up to the closing bracket leaves valid JSON
        // with 3 rows, so the row count is what gets refused.
        const size_t row = text.rfind(",\n[", end);
        text.erase(row, end - row);
        WriteText(p[1], text);
    }
    EXPECT_EQ(Refusal(p), p[1] + ": days: 3 rows, but the shard holds 4 days");
    p = fresh();
    Replace(p[1], "\n]", ",\n[2,5]\n]");
    EXPECT_EQ(Refusal(p), p[1] + ":17: days[4]: more rows than the shard's 4 days");
    p = fresh();
    {
        const std::string text = FileText(p[2]);
        WriteText(p[2], text.substr(0, text.size() / 2));
    }
    const std::string cut = FileText(p[2]);
    // The expected line is the one where the cut text stops: its line ends plus one.
    EXPECT_EQ(Refusal(p), p[2] + ":" + std::to_string(std::count(cut.begin(), cut.end(), '\n') + 1) +
                              ": ends early (truncated?)");
    WriteText(p[2], "{\"format\": \"halvorne-batch partial\",\n\"shard\": 3,\n\"plan\": {\"shards\": 3}\n");
    EXPECT_EQ(Refusal(p), p[2] + ":4: ends early (truncated?)");
    WriteText(p[2], "not json\n");
    EXPECT_EQ(Refusal(p), p[2] + ":1: not JSON: Invalid value.");
}

// Files made to harm the merge or to pass a wrong result as one: each is refused with its file,
// line and key, and nothing of it is summarised.
TEST(PartialFile, CraftedPartsAreRefused) {
    const TShardedRun run({{{true, "CrossingTime=3,4"}}, 3, false});
    TScratchFolder folder;
    // The brackets balance, so depth is the only thing wrong; a parser that recursed for each
    // bracket could exhaust its stack here.
    const std::string deep = std::string(150000, '[') + std::string(150000, ']');
    struct TCraft {
        const char* Name;
        std::function<std::string(const std::string&)> Make;  // from the sound text of the only shard
        std::string Message;                                  // after "FILE"
    };
    const auto replaced = [](const std::string& from, const std::string& to) {
        // Captures copies, because the returned lambda outlives the temporary strings that from
        // and to refer to. It has to return a value, so the check is EXPECT_NE with a guard;
        // ASSERT_NE works only in functions returning void.
        return [from, to](std::string text) {
            const size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) text.replace(at, from.size(), to);
            return text;
        };
    };
    // With a single shard there is no other file to disagree with, so the edited RoadLength can be
    // caught by the check value alone. 0e200 equals zero as a number but is refused for its
    // notation. Value 2 of a row counts from 0, after the point and the day.
    const TCraft crafts[] = {
        {"nested 150,000 deep", [&](const std::string&) { return deep; },
         ":1: nested deeper than the head of a partial file is"},
        {"nested deep within the head", replaced("\"plan\": {", "\"plan\": " + deep + ", \"x\": {"),
         ":5: nested deeper than the head of a partial file is"},
        {"a second shard key", replaced("\"shard\": 1,\n", "\"shard\": 1,\n\"shard\": 2,\n"), ":7: shard: given twice"},
        {"a key given twice in the plan", replaced("\"seed\": 42,", "\"seed\": 42, \"seed\": 43,"),
         ":5: plan.seed: given twice"},
        {"an exponent where a whole number stands", replaced("\"seed\": 42,", "\"seed\": 0e200,"),
         ": plan.seed: needs a whole number from 0 to 4294967295"},
        {"a tiny exponent", replaced("\"seed\": 42,", "\"seed\": 0e-220,"),
         ": plan.seed: needs a whole number from 0 to 4294967295"},
        {"a negative count", replaced("\n[1,0,", "\n[1,0,-"),
         ":13: days[0]: value 2 (total_vehicles) is negative, which no count is"},
        {"the head edited alone", replaced("\"RoadLength\": 1000", "\"RoadLength\": 1001"),
         ": check: the file does not match its check value (edited by hand?)"},
    };
    const std::string sound = run.Part(1, 1);
    const std::string file = folder.Path("part.json").string();
    for (const TCraft& c : crafts) {
        SCOPED_TRACE(c.Name);
        WriteText(file, c.Make(sound));
        EXPECT_EQ(Refusal({file}), file + c.Message);
    }
    WriteText(file, sound);
    // The unedited text merges, which shows that the refusals above come from the edits and not
    // from the part itself.
    EXPECT_EQ(Refusal({file}), "(merged)");
}

// A plan whose text alone passes 64 kB (10,000 values of a scale) still merges.
TEST(PartialFile, ALongPlanMerges) {
    const TShardedRun run({{{true, "CarsScale=0:0.9999:0.0001"}}, 1, false});
    TScratchFolder folder;
    const std::vector<std::string> parts = run.WriteParts(folder, 2);
    // The days follow the head, so their position measures it: beyond 65536 bytes. Without this
    // check a shorter plan could pass and prove nothing.
    ASSERT_GT(FileText(parts[0]).find("\"days\""), size_t{1} << 16);
    const TSweepSummary whole = run.Whole();
    EXPECT_EQ(Merged(parts), SummaryText(whole) + SummaryJson(whole) + SummaryCsv(whole));
}

// Shortest notation writes 100000 as 1e+05, which the merge refuses for a figure that must be
// whole: every whole figure the merge reads back (up to 18 digits) is written as one.
TEST(PartialFile, WholeFiguresOfEveryMagnitudeReadBack) {
    const TShardedRun run({{}, 1, false});
    TDayValues day = MadeUpDay(1, 0);
    // 999999999999999872 is the largest double below 1e18, and the last value is also exact as a
    // double, so reading back can be checked for equality.
    const double wholes[] = {100000, 2000000, 1e17, 999999999999999872.0, 123456789012345680.0};
    // Cycles through the values, so whole figures beyond the fifth start again at 100000.
    size_t next = 0;
    for (size_t i = 0; i < DailyFigureCount; ++i)
        if (DailyFigures[i].Whole) day.Daily[i] = wholes[next++ % std::size(wholes)];
    TPartialPlan p;
    p.Run = run.Run;
    p.ScenarioSha256 = std::string(64, 'a');
    p.Pairs = ShardPairs(1, 1, 1);
    TPartialWriter writer(p);
    std::string text = writer.Head();
    writer.AppendRow(text, 1, 0, day);
    text += writer.Tail();
    TScratchFolder folder;
    const std::string file = folder.Path("part.json").string();
    WriteText(file, text);

    const TExpected<TSweepSummary> merged = MergePartials({file});
    ASSERT_TRUE(merged) << merged.Problem().Message;
    const TPointSummary& point = merged->Points.front();
    // With one day the mean is that day's figure, so exact equality is fair. Replication 0 has no
    // missing mean time on the road; a NaN would fail here, as it equals nothing.
    for (size_t i = 0; i < DailyFigureCount; ++i) EXPECT_EQ(point.Daily[i].Mean, day.Daily[i]) << DailyFigures[i].Key;
}
