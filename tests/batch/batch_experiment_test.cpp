// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "batch_test_support.h"
#include "tiny_json.h"

namespace fs = std::filesystem;

namespace {

// Runs the batch program end to end and compares its exit statuses, messages and output files,
// often byte for byte. With puts a case's own arguments together with shared ones, and
// RunBatchMain returns the status, standard output and standard error for the checks. Where shell
// redirections or signals matter, the built executable is started as a separate process instead.
// Temporary folders hold the outputs, so that listing a folder afterwards shows whether a refused
// or interrupted run left anything behind. Header and Body split a table at its first newline,
// which lets shard tables be joined under one header and compared with the unsharded table.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The file's lines after its header.
std::string Body(const std::string& text) { return text.substr(text.find('\n') + 1); }

// Keeps the newline, so Header plus Body gives back the whole text. Without a newline, find
// returns npos and npos + 1 wraps to 0: Header is then empty and Body is everything.
std::string Header(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

}  // namespace

TEST(BatchExperiment, MergedShardsGiveTheUnshardedBytesInEveryForm) {
    TTempFolder folder;
    // Two values for each of two names make 4 points, and 5 replications of each make 20 days. The
    // seed is 2^32 - 2, so the seeds wrap within a point: 4294967294, 4294967295, 0, 1, 2. The
    // lower-case crossingtime must still come out as CrossingTime in the tables.
    const std::vector<std::string> plan = {"--seed", "4294967294", "--replications", "5", "--vary", "crossingtime=3,5",
                                           "--set", "RoadLength=1500", "--vary", "CarsScale=0.5,1", "--by-hour"};
    std::map<std::string, std::string> whole;
    for (const char* format : {"text", "json", "csv"}) {
        // Only these reference runs ask for three threads. The shard runs below leave the count to
        // its default, so the comparison does not rest on one shared thread setting.
        const TRunResult r = RunBatchMain(With(plan, {"--format", format, "--threads", "3", ExampleFile()}));
        ASSERT_EQ(r.Status, 0) << r.Err;
        whole[format] = r.Out;
    }
    const fs::path days = folder.Path("days.csv");
    const fs::path hours = folder.Path("hours.csv");
    const fs::path trace = folder.Path("trace.csv");
    ASSERT_EQ(RunBatchMain(With(plan, {"--days", days.string(), "--hourly", hours.string(), "--trace", trace.string(),
                                       ExampleFile()}))
                  .Status,
              0);
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
    // same test is used below wherever only the start of a text is fixed.
    EXPECT_EQ(Header(ReadWholeFile(trace)).rfind("point,replication,tick,", 0), 0u);
    EXPECT_EQ(Header(ReadWholeFile(days)), "point,CrossingTime,CarsScale,replication,seed,total_vehicles,"
                                           "max_time_on_road,avg_time_on_road,max_vehicles_on_road,avg_vehicles_on_road,"
                                           "max_total_length,avg_total_length,mean_vehicles_on_road,mean_time_on_road,"
                                           "vehicles_left,people_crossed,longest_queue,turned_away_vehicles\n");
    // The first 21 characters are the first row up to its seed: points count from 1 and
    // replications from 0, and point 1 takes the first value of each varied name.
    EXPECT_EQ(Body(ReadWholeFile(days)).substr(0, 21), "1,3,0.5,0,4294967294,");
    // The leading newline ties the match to the start of a row. Point 4 has the last value of both
    // names (5 and 1), and its replication 4 is the last of the 20 days.
    EXPECT_NE(ReadWholeFile(days).find("\n4,5,1,4,2,"), std::string::npos);  // seed S + 4 modulo 2^32

    // 20 pairs in 1, 3, 7 and 23 parts (three of them empty).
    for (const int n : {1, 3, 7, 23}) {
        SCOPED_TRACE(n);
        std::vector<std::string> partials;
        // The joined tables start with the unsharded header, and only rows are added to them, so a
        // shard without days adds nothing.
        std::string shardDays = Header(ReadWholeFile(days));
        std::string shardHours = Header(ReadWholeFile(hours));
        std::string shardTrace = Header(ReadWholeFile(trace));
        // Counting down puts the highest shard first in partials, so the merge is handed the parts
        // in reverse and has to order them itself.
        for (int k = n; k >= 1; --k) {  // any order of running and of naming
            const std::string part = folder.Path("part-" + std::to_string(k) + ".json").string();
            partials.push_back(part);
            const fs::path d = folder.Path("d" + std::to_string(k));
            const fs::path h = folder.Path("h" + std::to_string(k));
            const fs::path t = folder.Path("t" + std::to_string(k));
            const TRunResult r = RunBatchMain(With(plan, {"--shard", std::to_string(k) + "/" + std::to_string(n),
                                                          "--partial", part, "--days", d.string(), "--hourly",
                                                          h.string(), "--trace", t.string(), ExampleFile()}));
            ASSERT_EQ(r.Status, 0) << r.Err;
        }
        // The rows are joined in ascending shard order, whatever order the shards ran in. Equality
        // with the unsharded tables therefore requires each shard to hold one unbroken stretch of
        // the plan, in plan order.
        for (int k = 1; k <= n; ++k) {
            shardDays += Body(ReadWholeFile(folder.Path("d" + std::to_string(k))));
            shardHours += Body(ReadWholeFile(folder.Path("h" + std::to_string(k))));
            shardTrace += Body(ReadWholeFile(folder.Path("t" + std::to_string(k))));
        }
        EXPECT_EQ(shardDays, ReadWholeFile(days));
        EXPECT_EQ(shardHours, ReadWholeFile(hours));
        EXPECT_EQ(shardTrace, ReadWholeFile(trace));
        for (const char* format : {"text", "json", "csv"}) {
            // The merge gets only a format and the partial files, with no seed, overrides or
            // scenario, so all that the summary shows of the plan has to come from the partials.
            const TRunResult merged = RunBatchMain(With({"merge", "--format", format}, partials));
            ASSERT_EQ(merged.Status, 0) << merged.Err;
            EXPECT_EQ(merged.Out, whole[format]) << format;
        }
        // The names part-1.json, part-2.json and so on come back for the next count, so the old
        // partials go first. The d, h and t tables stay and are written over.
        for (const std::string& p : partials) fs::remove(p);
    }

    // A plain run keeps version 1 through a merge too.
    const std::vector<std::string> plain = {"--seed", "3", "--replications", "4", "--format", "json"};
    const std::string part = folder.Path("plain.json").string();
    ASSERT_EQ(RunBatchMain(With(plain, {"--partial", part, ExampleFile()})).Status, 0);
    const TRunResult merged = RunBatchMain({"merge", "--format=json", part});
    EXPECT_EQ(merged.Out, RunBatchMain(With(plain, {ExampleFile()})).Out);
    // Without --set, --vary or --by-hour the JSON has to stay at format version 1, even when it is
    // rebuilt from a partial file.
    EXPECT_EQ((*ParseJson(merged.Out))["format_version"].NumberValue, 1);
}

TEST(BatchExperiment, BadOverridesAndShardsAreRefusedBeforeAnyDay) {
    TTempFolder folder;
    const fs::path trace = folder.Path("never.csv");
    struct TCase {
        std::vector<std::string> Args;
        std::string Err;
    };
    const std::string p = "halvorne-batch: ";
    // The messages are compared whole, so they fix both the wording and that one bad list reports
    // all its faults. CarsScale=4 gives Cars9 as 1200, so the example has 300 there; scale 3 gives
    // 900, which is within 1000 and draws no message. The bound of 268435456 figures is 2^28, or 2
    // GiB at 8 bytes each. For 1100000 days that leaves about 244 figures a day, so a day with its
    // hours must count for more than that.
    const TCase cases[] = {
        {{"--set", "RoadLength=499"},
         p + "--set RoadLength=499: RoadLength is 499, outside the allowed range 500 to 5000\n"},
        {{"--vary", "CrossingTime=2,3,11"},
         p + "--vary CrossingTime=2: CrossingTime is 2, outside the allowed range 3 to 10\n" + p +
             "--vary CrossingTime=11: CrossingTime is 11, outside the allowed range 3 to 10\n"},
        {{"--vary", "CarsScale=3,4"},
         p + "--vary CarsScale=4: Cars9 is 1200, outside the allowed range 0 to 1000\n" + p +
             "--vary CarsScale=4: Cars18 is 1120, outside the allowed range 0 to 1000\n"},
        {{"--set", "Speed=3"},
         p + "--set Speed=3: unknown name 'Speed' (RoadLength, BusPercent, LorryPercent, "
             "CrossingTime, MoveForward, MoveVariation, Cars1..Cars24, People1..People24, Cars, "
             "People, CarsScale, PeopleScale)\n"},
        {{"--set", "Cars9=1.5"}, p + "--set Cars9=1.5: Cars9 needs a whole number, not '1.5'\n"},
        {{"--set", "RoadLength=900", "--vary", "roadlength=1000,2000"},
         p + "--vary RoadLength: the name is already given to --set\n"},
        {{"--shard", "0/3"}, p + "--shard 0/3: needs K/N with 1 <= K <= N <= 100000\n"},
        {{"--shard", "4/3"}, p + "--shard 4/3: needs K/N with 1 <= K <= N <= 100000\n"},
        {{"--shard", "1/100001"}, p + "--shard 1/100001: needs K/N with 1 <= K <= N <= 100000\n"},
        // More days kept for the summary than the bound: refused before the first.
        {{"--quantiles", "0.5", "--replications", "4294967295", "--vary", "CrossingTime=3,4"},
         p + "--quantiles, --baseline and --compare keep every day's figures: 2 points of 4294967295 days would keep "
             "more than 268435456 figures (2 GiB); run fewer days\n"},
        {{"--compare", "all", "--until", "total_vehicles:1", "--max-days", "1100000", "--by-hour"},
         p + "--quantiles, --baseline and --compare keep every day's figures: 1 point of 1100000 days with their "
             "hours would keep more than 268435456 figures (2 GiB); run fewer days\n"},
    };
    for (const TCase& c : cases) {
        // A trace is asked for in every case, so its absence afterwards shows that the refusal
        // came before any output file was put in place.
        const TRunResult r = RunBatchMain(With(c.Args, {"--seed", "1", "--trace", trace.string(), ExampleFile()}));
        EXPECT_EQ(r.Status, 2) << c.Err;
        EXPECT_EQ(r.Err, c.Err);
        EXPECT_EQ(r.Out, "");
        EXPECT_FALSE(fs::exists(trace));
    }
    const TRunResult unseeded = RunBatchMain({"--shard", "1/2", ExampleFile()});
    EXPECT_EQ(unseeded.Status, 2);
    EXPECT_EQ(unseeded.Err, p + "--shard needs --seed: every shard must run the same plan\n");
    // Standard output can carry only one table. Just the start of the message is compared, as more
    // text may follow it.
    const TRunResult twice = RunBatchMain({"--days", "-", "--hourly", "-", ExampleFile()});
    EXPECT_EQ(twice.Status, 2);
    EXPECT_EQ(twice.Err.rfind(p + "only one of --trace, --days and --hourly may be \"-\"\n", 0), 0u);
}

TEST(BatchExperiment, DamagedScenariosAndOutputsOverInputsAreRefused) {
    TTempFolder folder;
    const std::string file = folder.Path("s.Sim").string();
    struct TCase {
        std::vector<std::string> Lines;
        std::string Message;  // after "FILE"
    };
    std::vector<std::string> missing = ExampleLines();
    missing.erase(missing.begin() + 6);  // sed 7d: every hour's cars and people would swap
    std::vector<std::string> longer = ExampleLines();
    longer.push_back("0");
    std::vector<std::string> words = ExampleLines();
    words[11] = "12 abc";
    std::vector<std::string> bom = ExampleLines();
    const std::vector<std::string> example = ExampleLines();
    const std::vector<std::string> six(example.begin(), example.begin() + 6);
    bom[0] = "\xEF\xBB\xBF" + bom[0];
    const TCase cases[] = {
        {missing, ":54: missing: the file ends after line 53, a scenario file has 54 lines"},
        {six, ":7: missing: the file ends after line 6, a scenario file has 54 lines"},
        {longer, ":55: more than the 54 lines of a scenario file"},
        {words, ":12: '12 abc' is not a valid integer value"},
        {bom, ":1: the file begins with a UTF-8 byte-order mark; save it as plain text without one"},
    };
    for (const TCase& c : cases) {
        WriteScenario(file, c.Lines);
        const TRunResult r = RunBatchMain({"--seed", "1", file});
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Err, "halvorne-batch: " + file + c.Message + "\n");
    }
    const TRunResult dir = RunBatchMain({folder.Path("").string()});
    EXPECT_EQ(dir.Status, 2);
    EXPECT_EQ(dir.Err, "halvorne-batch: " + folder.Path("").string() + ": '" + folder.Path("").string() + "' is a folder.\n");

    // An output naming the scenario, or another output, would destroy it.
    WriteScenario(file, ExampleLines());
    // Kept to show after all the refusals that the scenario still has the same bytes.
    const std::string before = ReadWholeFile(file);
    fs::create_symlink(file, folder.Path("link.Sim"));
    // The three cases reach the scenario by its own path, through a symbolic link and by a path
    // containing "./", each with a different output option. Comparing the names as text would
    // catch only the first.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--trace", file}, {"--days", folder.Path("link.Sim").string()},
          {"--partial", folder.Path("./s.Sim").string()}}) {
        const TRunResult r = RunBatchMain(With(args, {file}));
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Err, "halvorne-batch: " + args[0] + " " + args[1] + ": the scenario file itself\n");
    }
    // x.csv does not exist yet, so there is no file whose identity could be compared. The check
    // has to work from the names, and neither output may be created.
    const TRunResult same = RunBatchMain({"--days", folder.Path("x.csv").string(), "--hourly",
                                          folder.Path("x.csv").string(), file});
    EXPECT_EQ(same.Status, 2);
    EXPECT_EQ(same.Err, "halvorne-batch: --hourly " + folder.Path("x.csv").string() + ": the same file as --days\n");
    EXPECT_EQ(ReadWholeFile(file), before);
    EXPECT_FALSE(fs::exists(folder.Path("x.csv")));
}

// Two outputs that name one new file by two spellings would lose one of them: they are one
// file by the folder's identity and the name within it.
TEST(BatchExperiment, OutputsNamingOneFileAnyWayAreRefused) {
    TTempFolder folder;
    // The working directory belongs to the whole process, so it is saved here and restored at the
    // end for later tests. The checks in between use EXPECT, which lets a failed one carry on to
    // the restore.
    const fs::path here = fs::current_path();
    fs::current_path(folder.Path(""));
    const std::string absolute = (folder.Path("") / "x.csv").string();
    // sub must exist for names such as sub/../x.csv to resolve, and the accepted run at the end
    // writes a table into it.
    fs::create_directory("sub");
    const struct {
        std::string A;
        std::string B;
    } pairs[] = {{"x.csv", "./x.csv"}, {"x.csv", absolute}, {"sub/../x.csv", "x.csv"}, {"./sub/./y.csv", "sub/y.csv"}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.A + " " + p.B);
        const TRunResult r = RunBatchMain({"--days", p.A, "--hourly", p.B, ExampleFile()});
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Err, "halvorne-batch: --hourly " + p.B + ": the same file as --days\n");
    }
    // This has to come before the next run, which is accepted and does create x.csv.
    EXPECT_FALSE(fs::exists("x.csv"));
    // Different names in one folder, and one name in two folders, are two files.
    EXPECT_EQ(RunBatchMain({"--seed", "1", "--days", "x.csv", "--hourly", "sub/x.csv", ExampleFile()}).Status, 0);
    fs::current_path(here);
}

// An output that is the file standard output or standard error goes to (a log appended to) is
// refused, as replacing it would lose the log; "-" writes an output there. And when the summary
// cannot be written (exit 1), no output is replaced.
TEST(BatchExperiment, OutputsOverTheStreamsAreRefusedAndExitOneReplacesNothing) {
    TTempFolder folder;
    const std::string log = folder.Path("log.txt").string();
    { std::ofstream(log) << "earlier lines\n"; }
    // Goes through a shell because the cases depend on redirections being in place when the
    // program starts. The arguments are pasted in as they are, so callers put quotes around paths
    // themselves. A program that did not exit normally gives -1, which matches no expected status.
    const auto run = [&](const std::string& args, const std::string& streams) {
        const std::string command =
            std::string(BATCH_EXECUTABLE) + " --seed 1 --no-progress " + args + " " + BATCH_EXAMPLE + " " + streams;
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // The first case appends standard output to the log and drops standard error; the second does
    // the reverse. Each is tried with the log's path and with the device name of the stream.
    const struct {
        std::string Streams;
        std::string Name;  // the log by the name of its stream
    } cases[] = {{">>'" + log + "' 2>/dev/null", "/dev/stdout"}, {">/dev/null 2>>'" + log + "'", "/dev/stderr"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Streams);
        EXPECT_EQ(run("--days '" + log + "'", c.Streams), 2);
        EXPECT_EQ(run("--hourly " + c.Name, c.Streams), 2);
        // Only the start is compared, because in the second case the refusals themselves are
        // appended to the log.
        EXPECT_EQ(ReadWholeFile(log).rfind("earlier lines\n", 0), 0u);
    }
    EXPECT_NE(ReadWholeFile(log).find("halvorne-batch: --hourly /dev/stderr: the same file as standard error (\"-\" "
                                      "writes it to standard output)\n"),
              std::string::npos);

    const std::string days = folder.Path("days.csv").string();
    { std::ofstream(days) << "old days\n"; }
    // Writes to /dev/full fail as on a full disk, so the summary cannot be written although the
    // days were run. The finished table must then be dropped and the old one kept.
    EXPECT_EQ(run("--days '" + days + "'", ">/dev/full 2>/dev/null"), 1);
    EXPECT_EQ(ReadWholeFile(days), "old days\n");
    std::vector<std::string> left;
    // Directory order is unspecified, hence the sort. The exact list also shows that no temporary
    // file stayed behind.
    for (const auto& entry : fs::directory_iterator(folder.Path(""))) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"days.csv", "log.txt"}));
}

TEST(BatchExperiment, ASignalStopsTheRunKeepsTheOldFilesAndSummarisesTheDaysDone) {
    TTempFolder folder;
    const fs::path trace = folder.Path("trace.csv");
    const fs::path partial = folder.Path("part.json");
    const std::string old = "the previous trace\n";
    // Status is 128 plus the signal's number: SIGINT is 2 and gives 130, SIGTERM 15 gives 143,
    // SIGHUP 1 gives 129.
    struct TCase {
        int Signal;
        int Status;
        const char* Format;
        int DelayMs;
    };
    // The SIGINT case has the longest delay, and it is the one whose checks below need at least
    // one finished day.
    for (const TCase& c : {TCase{SIGINT, 130, "text", 1500}, TCase{SIGTERM, 143, "json", 300},
                           TCase{SIGHUP, 129, "csv", 300}}) {
        SCOPED_TRACE(c.Signal);
        {
            // The enclosing block closes the stream, so the old text is in the file before the
            // child starts. It is written anew for each signal.
            std::ofstream(trace, std::ios::binary) << old;
        }
        const fs::path out = folder.Path("out");
        const fs::path err = folder.Path("err");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::freopen(out.c_str(), "w", stdout);
            std::freopen(err.c_str(), "w", stderr);
            // The run is planned for 4294967295 days so that it is still busy when the signal
            // arrives. The argument list is variadic, so its end needs a null of pointer type,
            // which the cast provides.
            execl(BATCH_EXECUTABLE, BATCH_EXECUTABLE, "--seed", "1", "--replications", "4294967295", "--threads", "2",
                  "--trace", trace.c_str(), "--partial", partial.c_str(), "--format", c.Format, "--no-progress",
                  BATCH_EXAMPLE, static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit ends the child at once, so it does not go on to
            // run the parent's checks and remaining tests; 127 matches none of the expected
            // statuses.
            _exit(127);
        }
        // Into the run: its trace is being written beside the old one.
        const auto writing = [&] {
            for (const auto& entry : fs::directory_iterator(folder.Path("")))
                if (entry.path().filename().string().rfind("trace.csv.halvorne-save-", 0) == 0) return true;
            return false;
        };
        // Polls for up to about 10 seconds (1000 times 10 ms) until the temporary trace appears,
        // since a signal sent earlier might arrive before the run has begun.
        for (int i = 0; i < 1000 && !writing(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(c.DelayMs));
        ASSERT_EQ(kill(child, c.Signal), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The program has to catch the signal and exit by itself; being killed by it would fail
        // here, even though a shell would show the same number.
        ASSERT_TRUE(WIFEXITED(status)) << "died of signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.Status);
        EXPECT_EQ(ReadWholeFile(trace), old);  // not replaced, not cut
        EXPECT_FALSE(fs::exists(partial));
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder.Path(""))) left.push_back(entry.path().filename());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"err", "out", "trace.csv"}));  // no temporary file left

        const std::string summary = ReadWholeFile(out);
        const std::string messages = ReadWholeFile(err);
        const std::string interrupted = " of 4294967295 days";
        // The text form carries the interruption notice in the summary and leaves standard error
        // empty. The JSON and CSV forms put it on standard error.
        if (std::string(c.Format) == "text") {
            EXPECT_NE(summary.find(interrupted + "\n"), std::string::npos) << summary;
            EXPECT_EQ(summary.rfind("Scenario:  ", 0), 0u);
            EXPECT_EQ(messages, "");
        } else {
            EXPECT_NE(messages.find("halvorne-batch: interrupted after "), std::string::npos) << messages;
            EXPECT_NE(messages.find(interrupted), std::string::npos) << messages;
        }
        if (std::string(c.Format) == "json") {
            const std::optional<TJson> json = ParseJson(summary);
            ASSERT_TRUE(json) << summary;
            EXPECT_TRUE((*json)["interrupted"].BoolValue);
            EXPECT_EQ((*json)["days_planned"].NumberValue, 4294967295.0);
            // The number of values behind a figure must equal the days reported as done, so no
            // half-counted day slips into the summary.
            EXPECT_EQ((*json)["figures"]["total_vehicles"]["n"].NumberValue, (*json)["days"].NumberValue);
        }
        if (c.Signal == SIGINT) {
            // The days done are the unbroken run from the first: their summary is that of so many days.
            const size_t at = summary.find("interrupted after ");
            // "interrupted after " is 18 characters long, so the number starts at at + 18 and runs
            // to the next space. From "interrupted after 812 of 4294967295 days" this takes "812".
            const std::string done = summary.substr(at + 18, summary.find(' ', at + 18) - at - 18);
            EXPECT_GT(std::stoull(done), 0u);
            // A fresh run of exactly that many replications must give the same text as everything
            // before the notice, byte for byte.
            const TRunResult same = RunBatchMain({"--seed", "1", "--replications", done, "--format", "text", ExampleFile()});
            EXPECT_EQ(summary.substr(0, summary.find("interrupted after ")), same.Out);
        }
    }
}

// What waits before any day runs stops at a signal too, with 128 + its number: the scenario or
// a partial file awaited on standard input, an output FIFO without a reader.
TEST(BatchExperiment, ASignalStopsWhatWaits) {
    TTempFolder folder;
    const std::string fifo = folder.Path("days.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct TCase {
        const char* Name;
        std::vector<std::string> Args;
        int Signal;
    };
    const TCase cases[] = {
        {"the scenario on standard input", {"--seed", "1", "-"}, SIGINT},
        {"a partial file on standard input", {"merge", "-"}, SIGTERM},
        {"a FIFO without a reader", {"--seed", "1", "--days", fifo, BATCH_EXAMPLE}, SIGHUP},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        int input[2];
        ASSERT_EQ(pipe(input), 0);  // held open and empty: standard input waits
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(input[0], STDIN_FILENO);
            // The child gives up its copy of the write end, so the parent alone decides how long
            // standard input stays open.
            close(input[1]);
            std::freopen("/dev/null", "w", stdout);
            std::freopen(folder.Path("err").c_str(), "w", stderr);
            // execv wants pointers to non-const characters and a null at the end. The strings
            // belong to c.Args, which stays alive in the child until the exec.
            std::vector<char*> argv = {const_cast<char*>(BATCH_EXECUTABLE)};
            for (const std::string& a : c.Args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(BATCH_EXECUTABLE, argv.data());
            _exit(127);
        }
        // Only the unused read end is closed here. Closing the write end now would give the child
        // an end of file, and it could stop without the signal.
        close(input[0]);
        // Gives the child time to start and reach the call it waits in. A signal that came before
        // its handling was set up would kill it and fail the WIFEXITED check.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(kill(child, c.Signal), 0);
        int status = 0;
        pid_t done = 0;
        // WNOHANG makes waitpid return 0 while the child still runs, so the test waits at most
        // about 10 seconds instead of hanging with it.
        for (int i = 0; i < 1000 && (done = waitpid(child, &status, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done == 0) {
            // A child that ignored the signal is killed and reaped so that it does not outlive the
            // test. The failure recorded here is not fatal, so the pipe is still closed below.
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the signal did not stop it";
        }
        close(input[1]);
        ASSERT_TRUE(WIFEXITED(status)) << "died of signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.Signal) << ReadWholeFile(folder.Path("err"));
    }
    // The FIFO named as an output must still be a FIFO, not replaced by a regular file. The struct
    // keyword is needed because stat is also the name of a function.
    struct stat info {};
    ASSERT_EQ(stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(BatchExperiment, HelpTellsEveryExitStatusAndProgressTellsTheRate) {
    const TRunResult help = RunBatchMain({"--help"});
    // The last fragment spans a line break, so it fixes the layout of the help text there as well
    // as its words.
    for (const char* part :
         {"--set NAME=VALUE", "--vary NAME=LIST", "--by-hour", "--days FILE", "--hourly FILE", "--shard K/N",
          "--partial FILE", "merge [--format F] [--list FILE] [--confidence LEVEL]", "PARTIAL|FOLDER...",
          "--name=value", "-- ends the options", "3 an internal error", "128 + the signal's number\n(130, 143, 129)"})
        EXPECT_NE(help.Out.find(part), std::string::npos) << part;
    // Two points of three replications make six days, which is why the last progress shown reads
    // "point 2/2 6/6 days".
    const TRunResult shown = RunBatchMain({"--progress", "--seed", "2", "--replications", "3", "--vary",
                                           "CrossingTime=3,4", ExampleFile()});
    ASSERT_EQ(shown.Status, 0);
    EXPECT_NE(shown.Err.find("point 2/2 6/6 days"), std::string::npos) << shown.Err;
    EXPECT_NE(shown.Err.find(" days/s "), std::string::npos) << shown.Err;
    EXPECT_NE(shown.Err.find(" left"), std::string::npos) << shown.Err;
    // Progress ends in a carriage return without a newline, so on a terminal whatever is written
    // next starts over the same line.
    EXPECT_EQ(shown.Err.back(), '\r');
}
