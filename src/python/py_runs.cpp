// SPDX-License-Identifier: MIT
#include "py_runs.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "plan/experiment_plan.h"
#include "plan/run_description.h"
#include "processors.h"
#include "py_scenario.h"
#include "py_tables.h"
#include "py_trace.h"
#include "py_values.h"
#include "results/figures.h"
#include "results/summary.h"
#include "results/totals.h"
#include "run/day_run.h"
#include "run/ordered_pool.h"

#ifndef HALVORNE_VERSION
// Stands in when the build passes no version. Sweep hands it to DescribeRun, so the text must be a
// string literal here too.
#define HALVORNE_VERSION "unknown"
#endif

using namespace pybind11::literals;

namespace {

// Marks a cell that has no value. An int64 column has no such mark, so a column that may lack
// values has to be double even where its numbers are whole, as Sweep's hour and diff_n are.
constexpr double Missing = std::numeric_limits<double>::quiet_NaN();

// How often the calling thread looks for Ctrl-C while the workers run.
constexpr std::chrono::milliseconds SignalCheckInterval{20};

// One combination of the varied values with its scenario already worked out. MakeRequest fills all
// points before the first day runs, and the workers then only read them, so they share them
// without a lock.
struct TPoint {
    TSimParams Params;
    TDaySchedule Schedule{};
    std::vector<size_t> ValueIndex;  // into each --vary's values
};

// What a call asks for, read and checked as halvorne-batch reads and checks its options.
struct TRunRequest {
    // Once filled, the request needs no Python object any more, which is what lets RunPairs work
    // from it after giving up the interpreter's lock.
    TBaseScenario Base;
    TExperimentPlan Plan;
    uint32_t Seed = 0;
    uint32_t Days = 1;
    unsigned Threads = 1;
    std::vector<TPoint> Points;

    // A pair is one day of one point, numbered from 0. The product is taken in 64 bits because
    // Days alone may fill 32: 8 points of 1000 days are pairs 0 to 7999.
    uint64_t Pairs() const { return Points.size() * uint64_t{Days}; }
};

// The entries of `mapping` as --set (or --vary) arguments NAME=VALUE, in its order.
void AddOverrides(TExperimentPlan& plan, const py::handle& mapping, bool varied) {
    // None is the default of both arguments and adds nothing to the plan.
    if (mapping.is_none()) return;
    const char* argument = varied ? "vary" : "set";
    // Whatever has an items attribute passes, not just a dict. A list or a str is refused here
    // with a message naming the argument, instead of an AttributeError from the loop below.
    if (!py::hasattr(mapping, "items"))
        throw py::type_error(std::string(argument) + " takes a dict of names and values, not " +
                             std::string(py::repr(mapping)));
    for (const py::handle item : mapping.attr("items")()) {
        const py::tuple entry = py::reinterpret_borrow<py::tuple>(item);
        // The conversion to py::str further down would turn a key of another type into text, 5
        // into "5" for instance, so the type is checked first.
        if (!py::isinstance<py::str>(entry[0]))
            throw py::type_error(std::string(argument) + " names a value by a str, not " +
                                 std::string(py::repr(entry[0])));
        const std::string name = py::str(entry[0]);
        const std::string value = varied ? ListText(entry[1], name) : ValueText(entry[1], name);
        // Python values take the way of the command line: they become text and are parsed as
        // NAME=VALUE, so {"CrossingTime": 5} is read as "CrossingTime=5". Rules and messages thus
        // stay in ParseOverride and are not repeated here.
        TExpected<TOverride> parsed = ParseOverride(varied, name + "=" + value);
        if (!parsed) RaiseValueError(parsed.Problem().Message);
        // The parsed override is moved out here, so the line above must have left by an exception
        // if parsing failed. Add can still refuse an override that parsed well.
        if (const TExpected<void> added = plan.Add(std::move(*parsed)); !added)
            RaiseValueError(added.Problem().Message);
    }
}

// Reads the Python arguments and therefore runs with the interpreter's lock held. The order of the
// steps decides which error a caller sees first: days, seed, threads, the set values, the varied
// ones, and last the checks on the experiment as a whole.
TRunRequest MakeRequest(const TPyScenario& scenario, const py::handle& days, const py::handle& seed,
                        const py::handle& threads, const py::handle& set, const py::handle& vary) {
    TRunRequest r;
    r.Base = scenario.Base();
    // The limits given to WholeArgument are those of uint32_t, so the cast loses nothing. Zero
    // days are refused, which keeps PairAt from being given a day count of 0.
    r.Days = static_cast<uint32_t>(WholeArgument(days, "days", 1, UINT32_MAX));
    r.Seed = static_cast<uint32_t>(WholeArgument(seed, "seed", 0, UINT32_MAX));
    // The processor count is capped at MaxThreads without complaint, whereas a number the caller
    // gives beyond that limit is an error.
    r.Threads = threads.is_none() ? std::min(ProcessorsHere(), MaxThreads)
                                  : static_cast<unsigned>(WholeArgument(threads, "threads", 1, MaxThreads));
    // Set values enter the plan before varied ones, in whatever order the caller wrote the two
    // keywords.
    AddOverrides(r.Plan, set, false);
    AddOverrides(r.Plan, vary, true);
    // Has to come before the points are counted and built, since those steps take the plan as
    // consistent. It hands back a list of problems, so one exception can report several mistakes.
    if (const TExpected<void, TProblems> checked = CheckExperiment(r.Plan, r.Base); !checked)
        RaiseProblems(checked.Problem());
    // The points are the full product of the lists: 8 values of one name and 3 of another make 24.
    const uint64_t points = r.Plan.PointCount();
    r.Points.resize(points);
    // Points are numbered from 1 as in the tables, while the vector starts at 0. Every lookup by
    // point number has to subtract 1, as the workers and TVariedColumns::Fill do.
    for (uint64_t p = 1; p <= points; ++p) {
        TPoint& point = r.Points[p - 1];
        PointScenario(r.Plan, r.Base, p, point.Params, point.Schedule);
        point.ValueIndex = r.Plan.PointValues(p);
    }
    return r;
}

// The columns of the varied values, filled by the row's point: whole numbers, or the factor
// of a scale as the number its text reads as.
// A column per figure of `figures`, whole numbers as int64 and the rest as double; a figure's
// column is in one of the two arrays at its index.
template <typename TInfo, size_t Count>
struct TFigureColumns {
    // For each figure one of the two arrays holds its column and the other stays null, which is
    // how the sinks tell the types apart. The pointers are kept while further columns are added,
    // so TTable must not move a vector it has handed out.
    std::array<std::vector<int64_t>*, Count> Whole{};
    std::array<std::vector<double>*, Count> Decimal{};

    // Columns are added in the order of `figures`, which gives the table's order, but stored under
    // IndexOf, the index the sinks use for the results.
    TFigureColumns(TTable& table, const std::array<TInfo, Count>& figures, size_t rows) {
        for (const TInfo& f : figures) {
            if (f.Whole)
                Whole[IndexOf(f.Figure)] = &table.template Add<int64_t>(f.Key, rows);
            else
                Decimal[IndexOf(f.Figure)] = &table.template Add<double>(f.Key, rows);
        }
    }
};

// Holds two lists that run parallel to Plan.Varies(): at each index one has the column and the
// other a null. The request is kept by reference and must outlive this object, as must the table
// that owns the columns.
class TVariedColumns {
public:
    TVariedColumns(TTable& table, const TRunRequest& r, size_t rows) : Request(r) {
        for (const TOverride& o : r.Plan.Varies()) {
            // A scale is a factor that may have decimals, so its column is double. The null pushed
            // to the other list keeps both aligned with Varies().
            if (o.Name.IsScale()) {
                Factors.push_back(&table.Add<double>(o.Name.Canonical, rows));
                Whole.push_back(nullptr);
            } else {
                Whole.push_back(&table.Add<int64_t>(o.Name.Canonical, rows));
                Factors.push_back(nullptr);
            }
        }
    }
    // `point` counts from 1. ValueIndex says which entry of each list the point uses: with
    // CrossingTime varied over 3, 5, 8 and a ValueIndex of 1, the row gets the second value, 5.
    void Fill(size_t row, uint64_t point) {
        const TPoint& p = Request.Points[point - 1];
        for (size_t i = 0; i < Whole.size(); ++i) {
            const TOverrideValue& v = Request.Plan.Varies()[i].Values[p.ValueIndex[i]];
            if (Whole[i]) {
                (*Whole[i])[row] = v.Units;
            } else {
                // std::from_chars leaves its target untouched when it cannot read the text, so
                // such a cell stays NaN. It also ignores the locale, so the decimal point is read
                // alike everywhere.
                double factor = Missing;
                std::from_chars(v.Text.data(), v.Text.data() + v.Text.size(), factor);
                (*Factors[i])[row] = factor;
            }
        }
    }

private:
    // A reference, so a TVariedColumns must not be built from a temporary request.
    const TRunRequest& Request;
    std::vector<std::vector<int64_t>*> Whole;
    std::vector<std::vector<double>*> Factors;
};

// Runs the request's pairs in order on its threads, `work` on the workers and `sink` on this
// thread for each pair in order, without the interpreter's lock. Every SignalCheckInterval this
// thread takes the lock for a moment to let Python's signal handlers run: a KeyboardInterrupt
// stops the pool (each worker finishes its day) and is raised here.
template <class TResult, class TWork, class TSink>
void RunPairs(const TRunRequest& r, uint64_t window, TWork&& work, TSink&& sink) {
    // Written by the sink and read below, both on the calling thread, so it needs no atomic.
    bool interrupted = false;
    {
        // Nothing inside this block may touch a Python object unless it takes the lock again, and
        // that goes for `work` and `sink` too. The block ends before the throw below because
        // error_already_set reads Python's error state, which needs the lock.
        const py::gil_scoped_release release;
        auto nextCheck = std::chrono::steady_clock::now() + SignalCheckInterval;
        // Tells the pool whether to go on: true for the next pair, false to stop. The clock is
        // looked at only after a pair has been sunk, so with days longer than the interval Ctrl-C
        // waits for the next result.
        const auto checkedSink = [&](uint64_t pair, TResult& result) {
            sink(pair, result);
            const auto now = std::chrono::steady_clock::now();
            if (now < nextCheck) return true;
            // Counted from now and not from the missed moment, so a late check is not followed by
            // a burst of them.
            nextCheck = now + SignalCheckInterval;
            // Held only until this call returns, so other Python threads can run between checks.
            const py::gil_scoped_acquire lock;
            if (PyErr_CheckSignals() == 0) return true;
            interrupted = true;  // the handler's exception stays set for this thread
            return false;
        };
        RunSweepPairs<TResult>(TPairRange{0, r.Pairs()}, r.Threads, window, nullptr, work, checkedSink);
    }
    if (interrupted) throw py::error_already_set();
}

// Worker scratch states, made on first use by each worker.
class TScratch {
public:
    // One empty slot for each worker. The vector is never resized afterwards, so a worker can fill
    // its own slot while others use theirs.
    explicit TScratch(unsigned threads) : States(threads) {}
    // Takes no lock, which holds only as long as no two workers run at once under the same number
    // and each number is below `threads`. The state is reused from day to day, so its memory is
    // allocated once a worker.
    TSimState* For(unsigned worker) {
        if (!States[worker]) States[worker] = std::make_unique<TSimState>();
        return States[worker].get();
    }

private:
    std::vector<std::unique_ptr<TSimState>> States;
};

// Computes each day on a worker and writes it on the calling thread, into the row whose index is
// the pair's number. The table is thus in order of point and day however the workers finish.
py::object RunDays(const TPyScenario& scenario, const py::object& days, const py::object& seed,
                   const py::object& threads, const py::object& set, const py::object& vary) {
    const TRunRequest r = MakeRequest(scenario, days, seed, threads, set, vary);
    // Every column gets its full length before the first day runs, as the sink writes by index and
    // never appends.
    const auto rows = static_cast<size_t>(r.Pairs());
    TTable table;
    std::vector<int64_t>& points = table.Add<int64_t>("point", rows);
    TVariedColumns varied(table, r, rows);
    std::vector<int64_t>& replications = table.Add<int64_t>("replication", rows);
    std::vector<int64_t>& seeds = table.Add<int64_t>("seed", rows);
    TFigureColumns figures(table, DailyFigures, rows);

    struct TResult {
        TDailyValues Daily{};
    };
    TScratch scratch(r.Threads);
    RunPairs<TResult>(
        r, uint64_t{r.Threads} * 64,
        [&](unsigned worker, uint64_t pair, TResult& out) {
            // Splits the pair's number by the days of a point: with 1000 days, pair 2005 is day 5
            // of point 3. Points count from 1 and days from 0.
            const auto [point, day] = PairAt(pair, r.Days);
            const TPoint& p = r.Points[point - 1];
            // The seed depends on the day and not on the point, so day 5 runs from the same seed
            // at every point and points can be compared day by day. The final false asks for the
            // day's figures without the hourly ones.
            out.Daily =
                DayValues(RunDay(p.Params, p.Schedule, ReplicationSeed(r.Seed, day), day, nullptr, scratch.For(worker)),
                          false)
                    .Daily;
        },
        [&](uint64_t pair, TResult& out) {
            // Worked out again from the pair's number, so a result carries nothing but its
            // figures.
            const auto [point, day] = PairAt(pair, r.Days);
            const auto i = static_cast<size_t>(pair);
            points[i] = static_cast<int64_t>(point);
            varied.Fill(i, point);
            replications[i] = day;
            seeds[i] = ReplicationSeed(r.Seed, day);
            // Daily keeps whole and decimal figures in one array of one type; the column that
            // exists for a figure decides whether its value is cast to int64.
            for (size_t f = 0; f < DailyFigureCount; ++f) {
                if (figures.Whole[f])
                    (*figures.Whole[f])[i] = static_cast<int64_t>(out.Daily[f]);
                else
                    (*figures.Decimal[f])[i] = out.Daily[f];
            }
        });
    // RunPairs has returned and the interpreter's lock is held again, as making a Python object
    // requires.
    return table.Give();
}

// Follows RunDays with 24 rows for each pair. The seed has no column here, as in the hourly file;
// it is the first seed plus the replication, modulo 2^32.
py::object RunHours(const TPyScenario& scenario, const py::object& days, const py::object& seed,
                    const py::object& threads, const py::object& set, const py::object& vary) {
    const TRunRequest r = MakeRequest(scenario, days, seed, threads, set, vary);
    // 2 points of 100 days make 200 pairs and so 4800 rows.
    const auto rows = static_cast<size_t>(r.Pairs() * HoursPerDay);
    TTable table;
    std::vector<int64_t>& points = table.Add<int64_t>("point", rows);
    TVariedColumns varied(table, r, rows);
    std::vector<int64_t>& replications = table.Add<int64_t>("replication", rows);
    std::vector<int64_t>& hours = table.Add<int64_t>("hour", rows);
    TFigureColumns figures(table, HourlyFigures, rows);

    struct TResult {
        THourlyValues Hours{};
    };
    TScratch scratch(r.Threads);
    RunPairs<TResult>(
        r, uint64_t{r.Threads} * 64,
        [&](unsigned worker, uint64_t pair, TResult& out) {
            const auto [point, day] = PairAt(pair, r.Days);
            const TPoint& p = r.Points[point - 1];
            out.Hours =
                DayValues(RunDay(p.Params, p.Schedule, ReplicationSeed(r.Seed, day), day, nullptr, scratch.For(worker)),
                          true)
                    .Hourly;
        },
        [&](uint64_t pair, TResult& out) {
            const auto [point, day] = PairAt(pair, r.Days);
            for (size_t h = 0; h < HoursPerDay; ++h) {
                // A pair's hours lie next to each other: hour 5 of pair 3 is row 3 * 24 + 5 = 77.
                const auto i = static_cast<size_t>(pair * HoursPerDay + h);
                points[i] = static_cast<int64_t>(point);
                varied.Fill(i, point);
                replications[i] = day;
                hours[i] = static_cast<int64_t>(h);
                for (const THourlyFigureInfo& f : HourlyFigures) {
                    const size_t k = IndexOf(f.Figure);
                    // Whole figures are stored as the hour holds them. The others go through
                    // HourFigure, which works them out from the whole hour's values, so they must
                    // not be read from the array directly.
                    if (figures.Whole[k])
                        (*figures.Whole[k])[i] = out.Hours[h][k];
                    else
                        (*figures.Decimal[k])[i] = HourFigure(out.Hours[h], f.Figure);
                }
            }
        });
    return table.Give();
}

// Keeps a day's minutes as rows of structs while it runs and turns them into columns on the
// calling thread. The columns follow TraceColumns, so a field added there needs no change here.
py::object Trace(const TPyScenario& scenario, const py::object& seed, const py::object& days, const py::object& threads,
                 const py::object& set, const py::object& vary) {
    const TRunRequest r = MakeRequest(scenario, days, seed, threads, set, vary);
    const auto rows = static_cast<size_t>(r.Pairs() * TicksPerDay);
    TTable table;
    // As --trace writes it: a sweep's rows begin with their point.
    std::vector<int64_t>* points = r.Plan.Varies().empty() ? nullptr : &table.Add<int64_t>("point", rows);
    // Each column copies its field of a day's rows in one pass.
    using TFill = std::function<void(size_t first, const std::vector<TTraceRow>& day)>;
    // One function per column, built once before the run. Each knows its field and its column's
    // type, so the sink need not visit the variant again for every day.
    std::vector<TFill> fills;
    for (const TTraceColumn& c : TraceColumns)
        std::visit(
            [&](auto member) {
                using TValue = std::decay_t<decltype(std::declval<TTraceRow>().*member)>;
                // Replication is unsigned: a column of int64, the others as the row holds them.
                using TStored = std::conditional_t<std::is_same_v<TValue, uint32_t>, int64_t, TValue>;
                std::vector<TStored>& column = table.Add<TStored>(c.Name, rows);
                // The column is captured by reference and must stay where it is until the run
                // ends, while `member` is copied because it is a parameter of the visitor. A day
                // must bring TicksPerDay rows: fewer would leave a gap, more would run into the
                // next day's.
                fills.push_back([&column, member](size_t first, const std::vector<TTraceRow>& day) {
                    for (size_t t = 0; t < day.size(); ++t) column[first + t] = day[t].*member;
                });
            },
            c.Member);

    struct TResult {
        std::vector<TTraceRow> Rows;
    };
    // Traced days are bulky, so their window is smaller than the 64 a worker of the other runs:
    // four workers get 64 in all, and a single one gets the floor of 32 instead of 16.
    TScratch scratch(r.Threads);
    // Room for 16 days a worker, at least 32, as halvorne-batch gives traced days.
    RunPairs<TResult>(
        r, std::max<uint64_t>(uint64_t{r.Threads} * 16, 32),
        [&](unsigned worker, uint64_t pair, TResult& out) {
            const auto [point, day] = PairAt(pair, r.Days);
            const TPoint& p = r.Points[point - 1];
            RunTracedDay(p.Params, p.Schedule, ReplicationSeed(r.Seed, day), day, out.Rows, scratch.For(worker));
        },
        [&](uint64_t pair, TResult& out) {
            const auto [point, day] = PairAt(pair, r.Days);
            // The first row of the pair's day: pair 2 begins at row 2880.
            const size_t first = static_cast<size_t>(pair) * static_cast<size_t>(TicksPerDay);
            if (points) std::fill_n(points->begin() + static_cast<ptrdiff_t>(first), out.Rows.size(), point);
            for (const TFill& fill : fills) fill(first, out.Rows);
        });
    return table.Give();
}

// Unlike the other runs it keeps no row per day: the sink adds each day to the totals, and the
// table is built from their summary once all days are in.
py::object Sweep(const TPyScenario& scenario, const py::object& vary, const py::object& set, const py::object& days,
                 const py::object& seed, bool byHour, const py::object& threads) {
    const TRunRequest r = MakeRequest(scenario, days, seed, threads, set, vary);
    // Filled only by the sink, hence by one thread and in order. Point 1's days are all added
    // before point 2's first, so they are there to be paired with.
    TSweepTotals totals(r.Points.size(), byHour);
    struct TResult {
        TDayValues Values;
    };
    TScratch scratch(r.Threads);
    RunPairs<TResult>(
        r, uint64_t{r.Threads} * 64,
        [&](unsigned worker, uint64_t pair, TResult& out) {
            const auto [point, day] = PairAt(pair, r.Days);
            const TPoint& p = r.Points[point - 1];
            out.Values = DayValues(
                RunDay(p.Params, p.Schedule, ReplicationSeed(r.Seed, day), day, nullptr, scratch.For(worker)), byHour);
        },
        [&](uint64_t pair, TResult& out) {
            // The sink runs without the interpreter's lock, so a failure here is thrown as a plain
            // C++ exception; a Python one could not be made at this place.
            const auto [point, day] = PairAt(pair, r.Days);
            // Point 1's days go to a temporary file beyond a budget; that may fail.
            if (!totals.Add(point, day, out.Values)) throw std::runtime_error("the days could not be kept");
        });
    const TRunDescription run = DescribeRun(HALVORNE_VERSION, r.Plan, r.Base, r.Seed, r.Days, byHour);
    const TExpected<TSweepSummary> made = Summarise(run, r.Plan, totals, r.Pairs(), false);
    if (!made) throw std::runtime_error(made.Problem().Message);
    // Refers into `made`, which has to live until the last row is written.
    const TSweepSummary& summary = *made;

    // The rows of the CSV long form: by point, the daily figures, then each hour's; then the
    // pooled time on the road of each point (and hour).
    size_t rows = 0;
    // Must match the rows written below exactly, since they are stored by index. With the 13 daily
    // figures and no hours a point takes 13 + 1 = 14 rows; with 24 hours of 11 figures it takes 13
    // + 264 + 1 + 24 = 302.
    for (const TPointSummary& p : summary.Points)
        rows += DailyFigureCount + p.Hours.size() * HourlyFigureCount + 1 + p.HourPooled.size();
    TTable table;
    std::vector<std::string>& scenarios = table.Add<std::string>("scenario", rows);
    std::vector<int64_t>& seeds = table.Add<int64_t>("seed", rows);
    std::vector<int64_t>& pointDays = table.Add<int64_t>("days", rows);
    std::vector<int64_t>& points = table.Add<int64_t>("point", rows);
    TVariedColumns varied(table, r, rows);
    // Double although hours are whole, because the rows for a whole day carry NaN here.
    std::vector<double>& hours = table.Add<double>("hour", rows);
    std::vector<std::string>& figures = table.Add<std::string>("figure", rows);
    std::vector<int64_t>& n = table.Add<int64_t>("n", rows);
    const char* const statistics[] = {"mean", "sd", "ci95_low", "ci95_high"};
    std::array<std::vector<double>*, 4> own{};
    for (size_t k = 0; k < 4; ++k) own[k] = &table.Add<double>(statistics[k], rows);
    // A count, yet double, since point 1 and the pooled rows have no difference and need NaN.
    std::vector<double>& diffN = table.Add<double>("diff_n", rows);
    std::array<std::vector<double>*, 4> diff{};
    for (size_t k = 0; k < 4; ++k) diff[k] = &table.Add<double>(std::string("diff_") + statistics[k], rows);
    std::vector<double>& crn = table.Add<double>("diff_crn_factor", rows);

    // The next free row, shared by all calls of the two lambdas below.
    size_t i = 0;
    // Writes one row and moves on. A null `d` means there is no comparison with point 1: all the
    // diff columns become NaN, the factor included, whatever `crnFactor` holds.
    const auto row = [&](const TPointSummary& p, double hour, const char* key, const TFigureSummary& f,
                         const TFigureSummary* d, double crnFactor) {
        scenarios[i] = run.ScenarioFile;
        seeds[i] = run.FirstSeed;
        pointDays[i] = static_cast<int64_t>(p.Days);
        points[i] = static_cast<int64_t>(p.Point);
        varied.Fill(i, p.Point);
        hours[i] = hour;
        figures[i] = key;
        n[i] = static_cast<int64_t>(f.N);
        const double values[] = {f.Mean, f.Sd, f.Low, f.High};
        // Infinite values become NaN as well, so a figure the days cannot give looks the same in
        // every column.
        for (size_t k = 0; k < 4; ++k) (*own[k])[i] = std::isfinite(values[k]) ? values[k] : Missing;
        diffN[i] = d ? static_cast<double>(d->N) : Missing;
        const double differences[] = {d ? d->Mean : Missing, d ? d->Sd : Missing, d ? d->Low : Missing,
                                      d ? d->High : Missing};
        for (size_t k = 0; k < 4; ++k) (*diff[k])[i] = std::isfinite(differences[k]) ? differences[k] : Missing;
        crn[i] = d && std::isfinite(crnFactor) ? crnFactor : Missing;
        // The only place where the row number advances, so each call accounts for exactly one row
        // of the count above.
        ++i;
    };
    // Puts a pooled ratio into the shape of a figure so that `row` can write it. Its n is the
    // number of days, and it carries no difference to point 1.
    const auto pooledRow = [&](const TPointSummary& p, double hour, const TRatioSummary& pooled) {
        TFigureSummary f;
        f.N = pooled.Days;
        f.Mean = pooled.Estimate;
        f.Sd = Missing;  // the pooled estimate's spread is its standard error, not a day's sd
        f.Low = pooled.Low;
        f.High = pooled.High;
        row(p, hour, "pooled_time_on_road", f, nullptr, Missing);
    };
    for (const TPointSummary& p : summary.Points) {
        // Point 1 is the one the others are compared with. The test also keeps its difference
        // entries from being looked up at all.
        const bool differs = p.Point > 1;
        for (size_t f = 0; f < DailyFigureCount; ++f)
            row(p, Missing, DailyFigures[f].Key, p.Daily[f], differs ? &p.DailyDifference[f] : nullptr, p.DailyCrn[f]);
        // Adds nothing for a point without hours. HourCrn may be shorter than Hours, so its size
        // is checked before each lookup.
        for (size_t h = 0; h < p.Hours.size(); ++h)
            for (size_t c = 0; c < HourlyFigureCount; ++c)
                row(p, static_cast<double>(h), HourlyFigures[c].Key, p.Hours[h][c],
                    differs ? &p.HourDifferences[h][c] : nullptr, h < p.HourCrn.size() ? p.HourCrn[h][c] : Missing);
    }
    // A second pass over the points, since the pooled rows follow the figures of all points and
    // not those of their own.
    for (const TPointSummary& p : summary.Points) {
        pooledRow(p, Missing, p.Pooled);
        for (size_t h = 0; h < p.HourPooled.size(); ++h) pooledRow(p, static_cast<double>(h), p.HourPooled[h]);
    }
    return table.Give();
}

}  // namespace

void BindRuns(py::module_& module) {
    // Each docstring begins with the call as Python code writes it.
    py::options options;
    // Keeps pybind11 from putting its generated signature before each docstring. The setting lasts
    // as long as `options` lives, so the functions have to be defined within this scope.
    options.disable_function_signatures();
    // The names must follow the order of the C++ parameters. Numbers are taken as plain objects so
    // that MakeRequest can refuse a bad one with its own message, where pybind11 would only say
    // that the arguments do not fit.
    module.def("run_days", &RunDays, "scenario"_a, "days"_a, "seed"_a, "threads"_a = py::none(), py::kw_only(),
               "set"_a = py::none(), "vary"_a = py::none(),
               R"(Runs days of a scenario and returns one row a day: halvorne-batch --days.

    run_days(scenario, days, seed, threads=None, *, set=None, vary=None)

Day r (from 0) is a fresh day of 1440 minutes with the program's generator
seeded with seed + r modulo 2^32, exactly as halvorne-batch --seed SEED
--replications DAYS runs it: every number is the double halvorne-batch
writes for the same arguments, whatever the number of threads.

scenario  a Scenario
days      days (of every point), 1 to 4294967295
seed      the seed of day 0, 0 to 4294967295
threads   worker threads, 1 to 1024; None: one for each processor the
          process may use (its CPU affinity)
set       {name: value}: values set first, as --set NAME=VALUE, in order
vary      {name: values}: values varied, as --vary NAME=LIST; values is a
          list (or range) or the text of one ("3:10:1", "3,5,8"). The
          points are the full product, the first name varying slowest,
          and day r of every point has the same seed (common random
          numbers).

Returns a pandas DataFrame (a numpy structured array where pandas is not
installed) with the columns of --days: point (from 1), one column per
varied name, replication, seed, and the day's figures total_vehicles,
max_time_on_road, avg_time_on_road, max_vehicles_on_road,
avg_vehicles_on_road, max_total_length, avg_total_length,
mean_vehicles_on_road, mean_time_on_road (NaN on a day no vehicle left),
vehicles_left, people_crossed, longest_queue, turned_away_vehicles. The
whole figures are int64 columns, the others float64.

A bad argument raises ValueError (or TypeError) with halvorne-batch's
message, before any day runs: "--vary CrossingTime=2: CrossingTime is 2,
outside the allowed range 3 to 10". The days run on threads of their own,
without the interpreter's lock; Ctrl-C stops them after each worker's
current day and raises KeyboardInterrupt.)");
    module.def("run_hours", &RunHours, "scenario"_a, "days"_a, "seed"_a, "threads"_a = py::none(), py::kw_only(),
               "set"_a = py::none(), "vary"_a = py::none(),
               R"(Runs days of a scenario and returns 24 rows a day: halvorne-batch --hourly.

    run_hours(scenario, days, seed, threads=None, *, set=None, vary=None)

The arguments are run_days'. The columns are those of --hourly: point, one
per varied name, replication, hour (0 to 23, the hour that begins at that
o'clock: minutes 1 to 60 are hour 0), vehicles_entered, vehicles_left,
mean_vehicles_on_road, max_vehicles_on_road, mean_time_on_road (NaN in an
hour no vehicle left), people_arrived, people_crossed,
mean_people_waiting, longest_queue, held_minutes, turned_away_vehicles;
the means are float64, the rest int64. Every number is the one
halvorne-batch --hourly writes for the same arguments.)");
    // Seed comes before days here, the other way round from run_days, because days has a default
    // of 1 and seed has none. Code passing both by position must mind this.
    module.def("trace", &Trace, "scenario"_a, "seed"_a, "days"_a = 1, "threads"_a = py::none(), py::kw_only(),
               "set"_a = py::none(), "vary"_a = py::none(),
               R"(Runs days of a scenario and returns their per-minute record: halvorne-batch --trace.

    trace(scenario, seed, days=1, threads=None, *, set=None, vary=None)

One row for each minute (tick 1 to 1440) of every day, days in order, each
row read after its minute, with the trace's columns: replication, tick,
hour, minute, vehicles, cars, buses, lorries, people, countdown,
crossing_active, total_vehicles, max_time, avg_time, max_vehicles,
avg_vehicles, max_length, avg_length, position_sum, turned_away; with vary
a point column comes first, as in the file. The other arguments are
run_days'. A day is some 1440 x 20 numbers: 240 kB in the table.)");
    // Vary and set may be given by position, in that order, while days and seed are required but
    // only by name. A call such as sweep(sc, 100, 42) therefore fails instead of taking 100 for
    // the days.
    module.def("sweep", &Sweep, "scenario"_a, "vary"_a = py::none(), "set"_a = py::none(), py::kw_only(), "days"_a,
               "seed"_a, "by_hour"_a = false, "threads"_a = py::none(),
               R"(Runs an experiment and returns its summary: halvorne-batch --format csv in long form.

    sweep(scenario, vary=None, set=None, *, days, seed, by_hour=False,
          threads=None)

The points are the full product of the vary lists (the first name varying
slowest), each run for `days` days, day r of every point with the seed
seed + r (common random numbers), after the set values; see run_days for
the arguments. With by_hour every hour's figures of every point come too.

Returns one row per point and figure (and hour): the columns of the CSV
long form, scenario (the scenario's path, or "unsaved"), seed, days (the
point's days), point, one column per varied name, hour (NaN for the daily
figures), figure (its key), n, mean, sd, ci95_low, ci95_high (the 95%
interval of the mean, Student's t), and for every point after the first
the paired difference to point 1 over the same days: diff_n, diff_mean,
diff_sd, diff_ci95_low, diff_ci95_high (NaN for point 1), and
diff_crn_factor, what the pairing bought: var(point) + var(point 1) over
the paired difference's variance. After every figure's rows come the
rows of pooled_time_on_road, each point's (and hour's) time on the road
of every vehicle that left over their number, with the delta method's
interval (its sd is NaN). A value the days cannot give (sd with one day)
is NaN. Every number is the one
halvorne-batch writes for the same arguments with --vary (or --by-hour)
and --format csv.)");
}
