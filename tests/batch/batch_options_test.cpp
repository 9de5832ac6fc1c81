// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "batch_options.h"
#include "batch_test_support.h"

namespace {

// Only a parse that yields a run's options passes. A refused command line, or one that parses to
// merge options or an information request, is recorded as a failure, and default options come back
// so that the caller's checks still run.
TBatchOptions Parsed(const std::vector<std::string>& args) {
    const auto p = ParseBatchOptions(args);
    // The result is dereferenced only once it is known to hold a value, and get_if gives null for
    // any other alternative, so both ways of going wrong end in the one null test below.
    const auto* options = p ? std::get_if<TBatchOptions>(&*p) : nullptr;
    if (!options) {
        // ADD_FAILURE rather than an ASSERT macro: those return without a value, which a function
        // returning TBatchOptions cannot do.
        ADD_FAILURE() << "not parsed as options";
        return {};
    }
    return *options;
}

}  // namespace

TEST(BatchOptions, DefaultsLeaveSeedAndThreadsToTheRun) {
    const TBatchOptions o = Parsed({"a.Sim"});
    EXPECT_EQ(o.ScenarioFile, "a.Sim");
    // An empty optional keeps "not given" apart from --seed 0, which is a valid seed.
    EXPECT_FALSE(o.Seed.has_value());
    EXPECT_EQ(o.Replications, 1u);
    // Zero can stand for "not given" because --threads accepts 1 to 1024 and refuses 0.
    EXPECT_EQ(o.Threads, 0u);
    EXPECT_TRUE(o.TraceFile.empty());
    EXPECT_EQ(o.Format, TSummaryFormat::Text);
    EXPECT_EQ(o.Progress, TProgressMode::Auto);
}

TEST(BatchOptions, ReadsEveryOptionInBothSpellings) {
    // Both spellings are mixed in one command line: "--seed" takes the next word as its value,
    // "--replications=30" carries its own.
    const TBatchOptions o = Parsed({"--seed", "4294967295", "--replications=30", "--threads", "4", "--trace=-",
                                    "--format", "json", "--no-progress", "s.Sim"});
    // The largest seed accepted; one more, 4294967296, is among the usage errors below.
    EXPECT_EQ(o.Seed, 4294967295u);
    EXPECT_EQ(o.Replications, 30u);
    EXPECT_EQ(o.Threads, 4u);
    EXPECT_EQ(o.TraceFile, "-");
    EXPECT_EQ(o.Format, TSummaryFormat::Json);
    EXPECT_EQ(o.Progress, TProgressMode::Off);
    // An empty optional does not equal 0u, so this fails if a seed of zero were taken for no seed.
    EXPECT_EQ(Parsed({"--seed=0", "--progress", "--format=csv", "s.Sim"}).Seed, 0u);
    EXPECT_EQ(Parsed({"--progress", "s.Sim"}).Progress, TProgressMode::On);
    // After a bare "--" a word that starts with dashes is the scenario's name, not an unknown
    // option.
    EXPECT_EQ(Parsed({"--", "--odd.Sim"}).ScenarioFile, "--odd.Sim");

    // CrossingTime=3,4 makes a plan of two points, so --baseline=2 is the highest that passes; the
    // usage errors below refuse 3 for the same sweep. --until is given twice, once in each
    // spelling, and both targets are kept in the order given.
    const TBatchOptions summary = Parsed({"--confidence=0.995", "--quantiles", "0.1,0.9", "--baseline=2", "--compare",
                                          "all", "--vary", "CrossingTime=3,4", "--until", "diff:longest_queue:5%",
                                          "--until=pooled_time_on_road:0.5", "--max-days", "100", "s.Sim"});
    EXPECT_EQ(summary.Summary.Confidence.Percent, "99.5");
    // ASSERT, as the next line reads element 1 and would run past the end of a shorter list.
    ASSERT_EQ(summary.Summary.Quantiles.size(), 2u);
    EXPECT_EQ(summary.Summary.Quantiles[1].Text, "0.9");
    EXPECT_EQ(summary.Summary.Baseline, 2u);
    EXPECT_TRUE(summary.Summary.CompareAll);
    ASSERT_EQ(summary.Until.size(), 2u);
    EXPECT_TRUE(summary.Until[0].Difference);
    EXPECT_EQ(summary.Until[1].Text, "pooled_time_on_road:0.5");
    EXPECT_EQ(summary.MaxDays, 100u);
    // The leading word "merge" selects the other alternative, TMergeOptions. Baseline 4 passes
    // here with no sweep named, where a run without one refuses even 2.
    const auto merge = ParseBatchOptions({"merge", "--quantiles", "0.5", "--baseline", "4", "--compare=all", "p"});
    ASSERT_TRUE(merge);
    // The reference points into merge, so that result must stay a named local for as long as
    // merged is used.
    const TSummaryOptions& merged = std::get<TMergeOptions>(*merge).Summary;
    EXPECT_EQ(merged.Baseline, 4u);  // checked against the partial files' plan
    EXPECT_TRUE(merged.CompareAll && merged.KeepsDays());
}

// Neither command line names a scenario, which would otherwise be an error; the second shows that
// options read earlier do not matter.
TEST(BatchOptions, HelpAndVersionWinOverEverythingElse) {
    EXPECT_EQ(std::get<TInfoRequest>(*ParseBatchOptions({"--help"})), TInfoRequest::Help);
    EXPECT_EQ(std::get<TInfoRequest>(*ParseBatchOptions({"--seed", "1", "--version"})), TInfoRequest::Version);
}

// Messages are compared whole, so any change of wording in the parser has to be made here too.
TEST(BatchOptions, UsageErrorsNameTheProblem) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Numeric limits are tried just outside their range: 0 and 1025 for threads, -1 and 4294967296
    // for the seed. Some cases need their other options to reach the message, such as --max-days 9
    // against --replications 10, where 9 is less than the first block.
    const Case cases[] = {
        {{}, "no scenario file given"},
        {{"a.Sim", "b.Sim"}, "more than one scenario file: b.Sim"},
        {{"--speed", "3", "a.Sim"}, "unknown option: --speed"},
        {{"a.Sim", "--seed"}, "missing value after --seed"},
        {{"--seed", "-1", "a.Sim"}, "--seed needs a whole number from 0 to 4294967295, not '-1'"},
        {{"--seed", "4294967296", "a.Sim"}, "--seed needs a whole number from 0 to 4294967295, not '4294967296'"},
        {{"--seed", "0x10", "a.Sim"}, "--seed needs a whole number from 0 to 4294967295, not '0x10'"},
        {{"--seed", " 5", "a.Sim"}, "--seed needs a whole number from 0 to 4294967295, not ' 5'"},
        {{"--seed=", "a.Sim"}, "--seed needs a whole number from 0 to 4294967295, not ''"},
        {{"--replications", "0", "a.Sim"}, "--replications needs a whole number from 1 to 4294967295, not '0'"},
        {{"--threads", "0", "a.Sim"}, "--threads needs a whole number from 1 to 1024, not '0'"},
        {{"--threads", "1025", "a.Sim"}, "--threads needs a whole number from 1 to 1024, not '1025'"},
        {{"--format", "xml", "a.Sim"}, "--format needs text, json or csv, not 'xml'"},
        {{"--trace=", "a.Sim"}, "--trace needs a file name or \"-\""},
        {{"--progress=yes", "a.Sim"}, "unknown option: --progress=yes"},
        // Every output's name: a file, or "-" where standard output may take it.
        {{"--partial=", "a.Sim"}, "--partial needs a file name"},
        {{"--partial", "-", "a.Sim"}, "--partial needs a file name"},
        {{"--days", "", "a.Sim"}, "--days needs a file name or \"-\""},
        {{"--hourly=", "a.Sim"}, "--hourly needs a file name or \"-\""},
        {{"--trace", "", "a.Sim"}, "--trace needs a file name or \"-\""},
        {{"merge", "--list="}, "--list needs a file name or \"-\""},
        {{"--list", "l.txt", "a.Sim"}, "unknown option: --list"},
        // The summary's options, and running until precise.
        {{"--confidence", "95", "a.Sim"},
         "--confidence needs a level between 0 and 1 such as 0.99, with at most 9 decimals, not '95'"},
        {{"--quantiles=0.5,2", "a.Sim"}, "--quantiles 0.5,2: a level is a decimal from 0 to 1 such as 0.05, not '2'"},
        {{"--compare", "some", "a.Sim"}, "--compare needs all, not 'some'"},
        {{"--baseline", "0", "a.Sim"}, "--baseline needs a whole number from 1 to 4294967295, not '0'"},
        {{"--baseline", "3", "--vary", "CrossingTime=3,4", "a.Sim"}, "--baseline 3: the plan has 2 points"},
        {{"--baseline", "2", "a.Sim"}, "--baseline 2: the plan has 1 point"},
        {{"--until", "mean_time_on_road:1%", "a.Sim"}, "--until needs --max-days: the most days a point may run"},
        {{"--max-days", "9", "a.Sim"}, "--max-days needs --until"},
        {{"--until", "longest_queue:0", "--max-days", "9", "a.Sim"},
         "--until longest_queue:0: WIDTH needs a number above 0, or a percentage such as 1%"},
        {{"--until", "vehicles_left:1", "--max-days", "9", "--replications", "10", "a.Sim"},
         "--max-days 9 is less than --replications 10, the first block of days"},
        {{"--until", "vehicles_left:1", "--max-days", "9", "--seed", "1", "--shard", "1/2", "a.Sim"},
         "--until cannot be used with --shard: a shard cannot know when the others stop"},
        {{"--until", "vehicles_left:1", "--max-days", "9", "--partial", "p.json", "a.Sim"},
         "--until cannot be used with --partial: a partial file holds a shard of a plan of known days"},
        {{"merge", "--until", "vehicles_left:1", "p.json"}, "merge: unknown option: --until"},
    };
    for (const Case& c : cases) {
        const auto p = ParseBatchOptions(c.args);
        // Stops the whole test if a case parses, since there is then no problem to read; the
        // expected message tells which case it was. A wrong message is only an EXPECT, so the
        // remaining cases still run.
        ASSERT_FALSE(p) << c.message;
        EXPECT_EQ(p.Problem().Message, c.message);
    }
}

// Goes through the executable to check the exit status and which stream is used: after an error
// the usage follows a blank line on standard error and standard output stays empty, while --help
// prints the same usage on standard output and exits with 0.
TEST(BatchOptions, AUsageErrorPrintsTheUsageAndExitsWithTwo) {
    const TRunResult r = RunBatchExecutable({"--replications", "many", ExampleFile()});
    EXPECT_EQ(r.Status, 2);
    EXPECT_TRUE(r.Out.empty());
    EXPECT_EQ(r.Err, "halvorne-batch: --replications needs a whole number from 1 to 4294967295, not 'many'\n\n" +
                         BatchUsage());
    const TRunResult help = RunBatchExecutable({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Out, BatchUsage());
    const TRunResult version = RunBatchExecutable({"--version"});
    EXPECT_EQ(version.Status, 0);
    // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
    // version number itself open.
    EXPECT_EQ(version.Out.rfind("halvorne-batch ", 0), 0u);
}
