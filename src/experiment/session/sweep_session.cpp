// SPDX-License-Identifier: MIT
#include "session/sweep_session.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// A report at most this often while the days come in, so a watcher is not flooded.
constexpr auto PublishEvery = std::chrono::milliseconds(40);

}  // namespace

// PointCount is declared before Totals and PointChanged, so it is set when they are sized from it.
// Pending needs no lock here, as the thread that shares it starts only on the last line.
TSweepSession::TSweepSession(TSweepRequest request, TSweepDay day, std::function<void()> changed)
    : Plan(std::move(request)), Day(std::move(day)), Changed(std::move(changed)),
      PointCount(Plan.Plan.PointCount()), Totals(PointCount, true), PointChanged(PointCount, 0) {
    Pending.DaysPlanned = DaysPlanned();
    Thread = std::thread([this] { Run(); });
}

// Destroying a std::thread that is still joinable ends the program, so the join must happen here
// even when nobody waited before.
TSweepSession::~TSweepSession() {
    Cancel();
    Wait();
}

void TSweepSession::Wait() {
    // The check lets TakeSummary and later the destructor both wait: after the first join there is
    // nothing left to do.
    if (Thread.joinable()) Thread.join();
}

// Hands over the changed points and starts an empty list, but carries the counts, the end and the
// failure over, so a report taken with no news still tells how far the sweep is. Clearing Told
// lets the next Publish call Changed again.
TSweepReport TSweepSession::TakeReport() {
    std::lock_guard guard(ReportLock);
    TSweepReport report = std::move(Pending);
    Pending = TSweepReport{};
    Pending.DaysDone = report.DaysDone;
    Pending.DaysPlanned = report.DaysPlanned;
    Pending.Finished = report.Finished;
    Pending.End = report.End;
    Pending.Failure = report.Failure;
    Told = false;
    return report;
}

TSweepSummary TSweepSession::TakeSummary() {
    // The join also makes what the sweep's thread wrote to Final visible here, which is why Final
    // has no lock.
    Wait();
    return std::move(Final);
}

// Runs on the sweep's thread. The summaries are made before ReportLock is taken, so a watcher
// taking a report waits only for the merge.
void TSweepSession::Publish(bool finished) {
    std::vector<TPointSummary> points;
    points.reserve(ChangedPoints.size());
    std::sort(ChangedPoints.begin(), ChangedPoints.end());
    for (const uint64_t point : ChangedPoints) {
        points.push_back(Totals.PointSummary(point));
        points.back().Values = Plan.Plan.VariedTexts(point);
        PointChanged[point - 1] = 0;
    }
    ChangedPoints.clear();
    LastPublished = std::chrono::steady_clock::now();

    bool tell = false;
    {
        std::lock_guard guard(ReportLock);
        // A point reported again replaces what the watcher has not taken yet.
        for (TPointSummary& p : points) {
            // Pending.Points stays sorted by point, without duplicates: with 2 and 5 waiting, a
            // new 3 goes between them and a new 5 replaces the old one.
            const auto at = std::lower_bound(Pending.Points.begin(), Pending.Points.end(), p.Point,
                                             [](const TPointSummary& s, uint64_t n) { return s.Point < n; });
            if (at != Pending.Points.end() && at->Point == p.Point)
                *at = std::move(p);
            else
                Pending.Points.insert(at, std::move(p));
        }
        Pending.DaysDone = DaysDone;
        if (finished) {
            Pending.Finished = true;
            Pending.End = End;
        }
        // Only the first publication after a report was taken tells the watcher; later ones just
        // add to the report that waits.
        tell = !Told;
        Told = true;
    }
    // Called with the lock released, so Changed may itself call TakeReport. It must not call Wait
    // or TakeSummary, as this thread would then join itself.
    if (tell && Changed) Changed();
}

// The sink below runs on this thread, so Totals, DaysDone and the changed points need no lock. The
// workers share only the parameters and schedules, filled before they start, and each has its own
// scratch.
void TSweepSession::Run() {
    const uint32_t days = Plan.Replications;
    const uint64_t total = DaysPlanned();
    std::string failure;
    try {
        std::vector<TSimParams> params(PointCount);
        std::vector<TDaySchedule> schedules(PointCount);
        for (uint64_t p = 1; p <= PointCount; ++p)
            PointScenario(Plan.Plan, Plan.Base, p, params[p - 1], schedules[p - 1]);
        // The same limits as in the pool, so every worker number has a scratch: 8 threads for 3
        // days give 3 workers, 0 threads give 1.
        const unsigned workers = std::max(1u, static_cast<unsigned>(std::min<uint64_t>(Plan.Threads, total)));
        std::vector<std::unique_ptr<TSimState>> scratch;  // large: one per worker, on the heap
        for (unsigned w = 0; w < workers; ++w) scratch.push_back(std::make_unique<TSimState>());

        LastPublished = std::chrono::steady_clock::now();
        const TSweepProgress progress = RunSweepPairs<TDayValues>(
            TPairRange{0, total}, workers, 4 * static_cast<uint64_t>(workers), &CancelRequest,
            [&](unsigned worker, uint64_t index, TDayValues& day) {
                const TSweepPair pair = SweepBlockPair(index, PointCount, days, SweepBlockDays);
                Day(params[pair.Point - 1], schedules[pair.Point - 1],
                    ReplicationSeed(Plan.FirstSeed, pair.Replication), *scratch[worker], day);
            },
            [&](uint64_t index, TDayValues& day) {
                const TSweepPair pair = SweepBlockPair(index, PointCount, days, SweepBlockDays);
                if (const TExpected<void> added = Totals.Add(pair.Point, pair.Replication, day); !added) {
                    failure = added.Problem().Message;
                    return false;
                }
                ++DaysDone;
                // The flag keeps a point in the list once, however many of its days arrive between
                // two publications.
                if (!PointChanged[pair.Point - 1]) {
                    PointChanged[pair.Point - 1] = 1;
                    ChangedPoints.push_back(pair.Point);
                }
                // The block's last day of the last point: point 1's days of it are done with.
                const bool blockEnds = pair.Point == PointCount &&
                                       (pair.Replication + 1 == days || (pair.Replication + 1) % SweepBlockDays == 0);
                // With 2500 days a point and blocks of 1000, this happens after the last point's
                // days 999, 1999 and 2499, counted from 0.
                if (blockEnds) Totals.ForgetFirstPoint();
                // Looked at only when a day arrives; whatever is still unreported at the end goes
                // out with the final Publish.
                if (std::chrono::steady_clock::now() - LastPublished >= PublishEvery) Publish(false);
                return true;
            });
        End = progress.End;
    } catch (const std::exception& e) {
        failure = e.what();
        End = TSweepEnd::Stopped;
    } catch (...) {
        failure = "unknown failure";
        End = TSweepEnd::Stopped;
    }
    if (!failure.empty()) {
        std::lock_guard guard(ReportLock);
        // A report taken before the final Publish may show the failure without Finished;
        // TakeReport carries it over, so the final report has it too.
        Pending.Failure = failure;
    }
    // Here, not on the watcher's thread.
    const TRunDescription run =
        DescribeRun(Plan.ProgramVersion, Plan.Plan, Plan.Base, Plan.FirstSeed, Plan.Replications, true);
    // Nothing of what the window shows needs the days kept: the summary cannot fail.
    Final = *Summarise(run, Plan.Plan, Totals, DaysPlanned(), DaysDone < DaysPlanned());
    // Comes after Final is set, so a watcher that sees Finished and calls TakeSummary has only the
    // thread's last steps to wait for.
    Publish(true);
}
