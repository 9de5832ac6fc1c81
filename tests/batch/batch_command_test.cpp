// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "batch_main.h"
#include "results/statistics.h"
#include "results/figures.h"
#include "batch_test_support.h"
#include "run/day_run.h"
#include "tiny_json.h"
#include "trace.h"

namespace fs = std::filesystem;

// Each format is run with 1, 4, 4 and 13 threads, and both the summary and the trace are compared
// byte for byte. The second run with 4 catches output that varies between runs with equal
// arguments, and 13 threads for 9 days covers having more threads than days.
TEST(BatchCommand, SameArgumentsGiveTheSameBytesWhateverTheThreads) {
    TTempFolder folder;
    const std::string scenario = ExampleFile();
    for (const char* format : {"text", "json", "csv"}) {
        SCOPED_TRACE(format);
        std::vector<TRunResult> runs;
        std::vector<std::string> traces;
        for (const char* threads : {"1", "4", "4", "13"}) {
            // The number of runs so far keeps the two runs with 4 threads apart: with text they
            // write trace_4text1 and trace_4text2. Without it the second would overwrite the
            // first.
            const fs::path trace = folder.Path(std::string("trace_") + threads + format + std::to_string(runs.size()));
            runs.push_back(RunBatchExecutable({"--seed", "12345", "--replications", "9", "--threads", threads,
                                               "--format", format, "--trace", trace.string(), scenario}));
            traces.push_back(ReadWholeFile(trace));
            ASSERT_EQ(runs.back().Status, 0) << runs.back().Err;
            EXPECT_EQ(runs.back().Err, "");
        }
        // The single-threaded run is the reference for the three others.
        for (size_t i = 1; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].Out, runs[0].Out);
            EXPECT_EQ(traces[i], traces[0]);
        }
    }
}

TEST(BatchCommand, TraceHasTheHeaderAndEveryTickOfEveryDayInOrder) {
    TTempFolder folder;
    const fs::path trace = folder.Path("t.csv");
    const TRunResult r = RunBatchExecutable(
        {"--seed", "3", "--replications", "3", "--threads", "3", "--trace", trace.string(), ExampleFile()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::istringstream in(ReadWholeFile(trace));
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, TraceHeader());
    int rows = 0;
    while (std::getline(in, line)) {
        // Rows are counted from 0 after the header, days from 0 and ticks from 1. So row 0 is day
        // 0, tick 1, and row TicksPerDay is day 1, tick 1.
        const int day = rows / TicksPerDay;
        const int tick = rows % TicksPerDay + 1;
        // rfind with position 0 matches only at the start of the line. The comma after the tick
        // matters: without it tick 1 would also accept a row of tick 12.
        ASSERT_EQ(line.rfind(std::to_string(day) + "," + std::to_string(tick) + ",", 0), 0u) << line;
        ++rows;
    }
    // The loop accepts a trace that stops early, as each row it has would still be in order. The
    // count is what proves that all three days are there to their last tick.
    EXPECT_EQ(rows, 3 * TicksPerDay);

    // The same trace on standard output; the summary then goes to standard error.
    const TRunResult piped = RunBatchExecutable(
        {"--seed", "3", "--replications", "3", "--trace", "-", ExampleFile()});
    ASSERT_EQ(piped.Status, 0) << piped.Err;
    EXPECT_EQ(piped.Out, ReadWholeFile(trace));
    // The summary moves to standard error unchanged, so the trace on standard output can be piped
    // on with nothing mixed in.
    EXPECT_EQ(piped.Err, r.Out);
}

// Each case changes lines of the example file and expects exit status 2, one message for each
// fault in file order, nothing on standard output and no trace file.
TEST(BatchCommand, ValuesOutOfRangeAreReportedAndNoDayRuns) {
    struct Case {
        std::vector<std::pair<int, std::string>> lines;  // file line (from 1) and its new text
        std::vector<std::string> messages;               // after "FILE:"
    };
    const Case cases[] = {
        {{{5, "499"}}, {"5: RoadLength is 499, outside the allowed range 500 to 5000"}},
        {{{5, "5001"}}, {"5: RoadLength is 5001, outside the allowed range 500 to 5000"}},
        {{{1, "-1"}}, {"1: LorryPercent is -1, outside the allowed range 0 to 100"}},
        {{{2, "101"}}, {"2: BusPercent is 101, outside the allowed range 0 to 100"}},
        {{{3, "$C9"}}, {"3: MoveForward is 201, outside the allowed range 50 to 200"}},
        {{{4, "1"}}, {"4: MoveVariation is 1, outside the allowed range 2 to 20"}},
        {{{6, "11"}}, {"6: CrossingTime is 11, outside the allowed range 3 to 10"}},
        {{{1, "60"}, {2, "41"}}, {"1: LorryPercent 60 + BusPercent 41 (line 2) is 101, more than the allowed 100"}},
        {{{7, "1001"}}, {"7: Cars of hour 0 is 1001, outside the allowed range 0 to 1000"}},
        {{{54, "-5"}}, {"54: People of hour 23 is -5, outside the allowed range 0 to 1000"}},
        {{{4, "21"}, {20, "5000"}},
         {"4: MoveVariation is 21, outside the allowed range 2 to 20",
          "20: People of hour 6 is 5000, outside the allowed range 0 to 1000"}},
    };
    TTempFolder folder;
    const fs::path trace = folder.Path("never.csv");
    for (const Case& c : cases) {
        std::vector<std::string> lines = ExampleLines();
        // File lines count from 1, the vector from 0.
        for (const auto& [line, text] : c.lines) lines[static_cast<size_t>(line - 1)] = text;
        const std::string file = folder.Path("bad.Sim").string();
        WriteScenario(file, lines);
        std::string expected;
        for (const std::string& m : c.messages) expected += "halvorne-batch: " + file + ":" + m + "\n";
        // The trace is asked for so that a run which got as far as opening it would leave a file
        // behind. All cases share the one path, so it is checked after each of them.
        const TRunResult r = RunBatchMain({"--seed", "1", "--trace", trace.string(), file});
        EXPECT_EQ(r.Status, 2) << expected;
        EXPECT_EQ(r.Err, expected);
        EXPECT_EQ(r.Out, "");
        EXPECT_FALSE(fs::exists(trace));
    }
    // A blank line among the demand values would move them: the file is refused at that line.
    std::vector<std::string> spaced = ExampleLines();
    spaced.insert(spaced.begin() + 6, "");
    const std::string spacedFile = folder.Path("spaced.Sim").string();
    WriteScenario(spacedFile, spaced);
    const TRunResult moved = RunBatchMain({"--seed", "1", spacedFile});
    EXPECT_EQ(moved.Status, 2);
    EXPECT_EQ(moved.Err, "halvorne-batch: " + spacedFile + ":7: '' is not a valid integer value\n");

    // The limits themselves are allowed.
    std::vector<std::string> edge = ExampleLines();
    // 0 and 100 are the ends of the percentage range and also bring the sum to exactly 100, which
    // must still pass. The other values are the lowest road length, the longest crossing time, the
    // most cars and the fewest people.
    edge[0] = "0";
    edge[1] = "100";
    edge[4] = "500";
    edge[5] = "10";
    edge[6] = "1000";
    edge[7] = "0";
    WriteScenario(folder.Path("edge.Sim"), edge);
    EXPECT_EQ(RunBatchMain({"--seed", "1", folder.Path("edge.Sim").string()}).Status, 0);
}

TEST(BatchCommand, ReadErrorsGiveTheReadersMessageWithFileAndLine) {
    TTempFolder folder;
    struct Case {
        int line;
        std::string text;
        std::string message;  // after "FILE:"
    };
    // The first text has a letter O in place of a zero, the second a space after the digit.
    // Neither is trimmed or read in part, and the message quotes the text exactly as it stands in
    // the file.
    const Case cases[] = {
        {3, "8O", "3: '8O' is not a valid integer value"},
        {6, "3 ", "6: '3 ' is not a valid integer value"},
        {9, "twelve", "9: 'twelve' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = ExampleLines();
        lines[static_cast<size_t>(c.line - 1)] = c.text;
        // The space in the name checks that a path reaches the executable as one argument and
        // comes back whole in the message.
        const std::string file = folder.Path("bad line.Sim").string();
        WriteScenario(file, lines);
        const TRunResult r = RunBatchExecutable({"--seed", "1", file});
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Err, "halvorne-batch: " + file + ":" + c.message + "\n");
        EXPECT_EQ(r.Out, "");
    }
    const std::string missing = folder.Path("missing.Sim").string();
    const TRunResult r = RunBatchExecutable({missing});
    EXPECT_EQ(r.Status, 2);
    // Only the start of the message is fixed here. The reason after the file name is left open.
    EXPECT_EQ(r.Err.rfind("halvorne-batch: " + missing + ": ", 0), 0u) << r.Err;
}

TEST(BatchCommand, OutputThatCannotBeWrittenExitsWithOne) {
    TTempFolder folder;
    const std::string scenario = ExampleFile();
    // The folders do not exist, so this trace fails when it is opened.
    const std::string noFolder = folder.Path("no/such/folder/t.csv").string();
    const TRunResult missing = RunBatchMain({"--seed", "1", "--trace", noFolder, scenario});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Err, "halvorne-batch: cannot write the trace to " + noFolder + ": No such file or directory\n");
    EXPECT_EQ(missing.Out, "");

    // On Linux /dev/full opens like a normal file but refuses what is written to it with "No space
    // left on device". This covers a trace that fails after it was opened, and the summary must
    // then be held back too.
    const TRunResult full = RunBatchMain({"--seed", "1", "--replications", "20", "--trace", "/dev/full", scenario});
    EXPECT_EQ(full.Status, 1);
    EXPECT_EQ(full.Err, "halvorne-batch: cannot write the trace to /dev/full: No space left on device\n");
    EXPECT_EQ(full.Out, "");

    std::FILE* devFull = std::fopen("/dev/full", "w");
    ASSERT_NE(devFull, nullptr);
    char* errData = nullptr;
    size_t errSize = 0;
    std::FILE* err = open_memstream(&errData, &errSize);
    // A short summary can wait in the stream's buffer, where a write seems to succeed. The status
    // is taken before the stream is closed below, so BatchMain itself has to bring the error out
    // before it returns.
    EXPECT_EQ(BatchMain({"--seed", "1", scenario}, devFull, err, false), 1);
    // A memory stream's pointer and size are valid only after a flush or close, so err is closed
    // before errData is read. The buffer then belongs to the caller, hence the free.
    std::fclose(err);
    std::fclose(devFull);
    EXPECT_EQ(std::string(errData, errSize), "halvorne-batch: cannot write the summary: No space left on device\n");
    std::free(errData);
}

// The expected figures are computed here by running the same days directly through RunDay and
// summarising them, then compared with the numbers parsed from the JSON.
TEST(BatchCommand, JsonSummaryReadsBackToTheDaysFigures) {
    const std::string scenario = ExampleFile();
    TSimParams params;
    TDaySchedule schedule{};
    LoadForTest(scenario, params, schedule);

    for (const uint32_t days : {1u, 4u}) {
        SCOPED_TRACE(days);
        const TRunResult r =
            RunBatchMain({"--seed", "4294967295", "--replications", std::to_string(days), "--format", "json", scenario});
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::optional<TJson> json = ParseJson(r.Out);
        ASSERT_TRUE(json.has_value()) << r.Out;
        EXPECT_EQ((*json)["format"].StringValue, "halvorne-batch summary");
        EXPECT_EQ((*json)["format_version"].NumberValue, 1);
        EXPECT_EQ((*json)["scenario"].StringValue, scenario);
        // A double holds every 32-bit whole number exactly, so the largest seed can be compared
        // without a tolerance.
        EXPECT_EQ((*json)["seed"].NumberValue, 4294967295.0);
        EXPECT_EQ((*json)["days"].NumberValue, days);

        std::vector<TDayFigures> perDay;
        // Day d has the seed plus d in unsigned 32-bit arithmetic, which wraps: the four days here
        // have seeds 4294967295, 0, 1 and 2.
        for (uint32_t d = 0; d < days; ++d) perDay.push_back(RunDay(params, schedule, 4294967295u + d, d, nullptr));
        const TJson& figures = (*json)["figures"];
        // This has to stop the test on a mismatch, as the loop below indexes Members up to
        // DailyFigureCount.
        ASSERT_EQ(figures.Members.size(), DailyFigureCount);
        for (size_t i = 0; i < DailyFigureCount; ++i) {
            SCOPED_TRACE(DailyFigures[i].Key);
            EXPECT_EQ(figures.Members[i].first, DailyFigures[i].Key);
            std::vector<double> values;
            for (const TDayFigures& f : perDay) values.push_back(DayValues(f, false).Daily[i]);
            TFigureAccumulator accumulator(DailyFigures[i].Whole);
            // The values are added in day order. The comparisons below are exact, and
            // floating-point results can depend on the order of adding.
            for (const double v : values) accumulator.Add(v);
            const TFigureSummary expected = SummariseFigure(accumulator);
            const TJson& got = figures.Members[i].second;
            EXPECT_EQ(got["n"].NumberValue, expected.N);
            EXPECT_EQ(got["mean"].NumberValue, expected.Mean);  // the shortest text reads back exactly
            for (const auto& [key, value] : {std::pair{"sd", expected.Sd}, std::pair{"ci95_low", expected.Low},
                                             std::pair{"ci95_high", expected.High}}) {
                // JSON has no NaN, so a statistic that is undefined for the number of days must be
                // written as null.
                if (std::isnan(value)) {
                    EXPECT_EQ(got[key].Kind, TJson::Null) << key;
                } else {
                    EXPECT_EQ(got[key].NumberValue, value) << key;
                }
            }
        }
        if (days == 1) {
            // With one day the mean is that day's own count. This checks a figure by its key,
            // without going through the DailyFigures table.
            EXPECT_EQ(figures["total_vehicles"]["mean"].NumberValue, perDay[0].Stats.TotalVehicles);
        }
    }
}

// Without --seed the run picks one and reports it. Giving that seed back must reproduce the output
// byte for byte, or a run could not be repeated from its own summary.
TEST(BatchCommand, ASeedFromTheClockIsReported) {
    const TRunResult r = RunBatchMain({"--format", "json", ExampleFile()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::optional<TJson> json = ParseJson(r.Out);
    ASSERT_TRUE(json.has_value());
    const double seed = (*json)["seed"].NumberValue;
    ASSERT_GE(seed, 0);
    ASSERT_LE(seed, 4294967295.0);
    // The seed goes back to an integer first, as std::to_string of a double would write 5 as
    // "5.000000".
    const TRunResult again = RunBatchMain(
        {"--format", "json", "--seed", std::to_string(static_cast<uint32_t>(seed)), ExampleFile()});
    EXPECT_EQ(again.Out, r.Out);
}

TEST(BatchCommand, ProgressBarGoesToStandardErrorOnlyAndIsClearedAtTheEnd) {
    const std::vector<std::string> args = {"--seed", "8", "--replications", "3", ExampleFile()};
    std::vector<std::string> withBar = args;
    // The option goes in front, so the scenario file stays the last argument.
    withBar.insert(withBar.begin(), "--progress");
    const TRunResult quiet = RunBatchMain(args);
    const TRunResult shown = RunBatchMain(withBar);
    ASSERT_EQ(shown.Status, 0);
    EXPECT_EQ(shown.Out, quiet.Out);
    EXPECT_EQ(quiet.Err, "");
    // The captured text keeps each state of the bar, even those a terminal would have overwritten,
    // so the final count can still be found after the line is blanked.
    EXPECT_NE(shown.Err.find("3/3 days"), std::string::npos) << shown.Err;
    EXPECT_EQ(shown.Err.back(), '\r');  // the line is blanked and the cursor put back
}
