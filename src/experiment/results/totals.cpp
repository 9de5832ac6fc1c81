// SPDX-License-Identifier: MIT
#include "results/totals.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Gathers a sweep's days into accumulators per point and turns them into means, paired
// differences, quantiles and comparisons. Each day is flattened into one row, daily figures first
// and then hour after hour, and the accumulators, the kept days and the summaries share that
// index. A day of point 1 must be added before the same day of another point, or their difference
// is not counted. Summaries needs only the accumulators; Summarise starts from it and reads the
// kept days back for what needs the whole set of days.
bool FigureIsWhole(size_t i) {
    if (i < DailyFigureCount) return DailyFigures[i].Whole;
    return HourlyFigures[(i - DailyFigureCount) % HourlyFigureCount].Whole;
}

// An index past the daily figures splits into hour and column: DailyFigureCount + 2 *
// HourlyFigureCount is hour 2, column 0. Such an index needs the day's hours to be filled.
double FigureValue(const TDayValues& day, size_t i) {
    if (i < DailyFigureCount) return day.Daily[i];
    const size_t h = (i - DailyFigureCount) / HourlyFigureCount;
    return HourFigure(day.Hourly[h], HourlyFigures[(i - DailyFigureCount) % HourlyFigureCount].Figure);
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// What common random numbers bought: var a + var b over var(b - a).
double CrnFactor(const TFigureSummary& a, const TFigureSummary& b, const TFigureSummary& difference) {
    const double paired = difference.Sd * difference.Sd;
    // Written as a negation so that a NaN variance is caught as well as a zero one. With Sd 3 and
    // 4 and a paired Sd of 2.5 the factor is (9 + 16) / 6.25 = 4.
    if (!(paired > 0) || !std::isfinite(a.Sd) || !std::isfinite(b.Sd)) return NaN;
    return (a.Sd * a.Sd + b.Sd * b.Sd) / paired;
}

// Figure `i` of the flat list (the daily figures, then hour 0's, ..., hour 23's) of a summary.
TFigureSummary& FigureOf(TDailySummaries& daily, std::vector<THourSummaries>& hours, size_t i) {
    // The hours must already be sized when an hourly index comes in; nothing is grown here.
    if (i < DailyFigureCount) return daily[i];
    return hours[(i - DailyFigureCount) / HourlyFigureCount][(i - DailyFigureCount) % HourlyFigureCount];
}

// One figure of one point, day by day from the point's first day.
struct TColumn {
    // Borrowed: the column has to stay in place for as long as this view is used.
    const std::vector<double>* Values = nullptr;
    uint32_t FirstDay = 0;
};

// The differences b - a of one figure over the days both have, in b's day order; the values of
// the differences into `values` when it is given.
TFigureAccumulator Difference(const TColumn& a, const TColumn& b, bool whole, std::vector<double>* values) {
    TFigureAccumulator d(whole);
    for (size_t k = 0; k < b.Values->size(); ++k) {
        // Widened first, so that a late first day plus k cannot wrap at 32 bits.
        const uint64_t day = uint64_t{b.FirstDay} + k;
        // The first test keeps the unsigned subtraction from wrapping. If a has 5 values from day
        // 10, b's day 12 pairs with a's index 2, and day 15 is skipped.
        if (day < a.FirstDay || day - a.FirstDay >= a.Values->size()) continue;
        const double x = (*b.Values)[k];
        const double first = (*a.Values)[static_cast<size_t>(day - a.FirstDay)];
        // A day without the figure on either side makes no pair, so `values` holds no NaN and
        // covers the same days as the accumulator.
        if (std::isnan(x) || std::isnan(first)) continue;
        d.Add(x - first);
        if (values) values->push_back(x - first);
    }
    return d;
}

TQuantiles QuantilesOf(std::vector<double> values, const std::vector<TQuantileLevel>& levels) {
    // NaN has to go before the sort, since it breaks the ordering std::sort relies on. The list is
    // a copy, so the caller's column keeps its day order.
    std::erase_if(values, [](double v) { return std::isnan(v); });
    std::sort(values.begin(), values.end());
    TQuantiles q;
    for (const TQuantileLevel& l : levels) q.push_back(SampleQuantile(values, l.P));
    return q;
}

}  // namespace

TExpected<void> CheckKeptDays(const TSummaryOptions& options, uint64_t points, uint64_t days, bool byHour) {
    if (!options.KeepsDays()) return {};
    const uint64_t perDay = DailyFigureCount + (byHour ? HoursPerDay * HourlyFigureCount : 0);
    // Dividing avoids the overflow that points * days * perDay could run into, and gives the same
    // answer. For 1,000,000 days the first quotient is 268, so points times perDay may be at most
    // 268. Zero days are let through before the division.
    const bool fits = days == 0 || points <= MaxKeptValues / days / perDay;
    if (fits) return {};
    return TProblem{"--quantiles, --baseline and --compare keep every day's figures: " + std::to_string(points) +
                    " point" + (points == 1 ? "" : "s") + " of " + std::to_string(days) + " days" +
                    (byHour ? " with their hours" : "") + " would keep more than " + std::to_string(MaxKeptValues) +
                    " figures (2 GiB); run fewer days"};
}

TSweepTotals::TSweepTotals(uint64_t points, bool byHour, size_t memoryBudget, bool keepDays)
    : PointCount(points),
      ByHour(byHour),
      FiguresPerDay(DailyFigureCount + (byHour ? HoursPerDay * HourlyFigureCount : 0)),
      FirstPoint(memoryBudget) {
    Points.resize(points);
    // Without this store Summarise leaves out quantiles, comparisons and differences to another
    // baseline, so keepDays has to be set whenever the summary options' KeepsDays() holds.
    if (keepDays) Kept.emplace(points, FiguresPerDay, memoryBudget);
}

bool TSweepTotals::HasFirstPointDay(uint32_t replication) const {
    // The kept days count as one unbroken run: with FirstReplication 100 and 20 days kept, days
    // 100 to 119 are there. The first test stops the subtraction from wrapping.
    return replication >= FirstReplication && replication - FirstReplication < FirstPointDays;
}

TExpected<void> TSweepTotals::Add(uint64_t point, uint32_t replication, const TDayValues& day) {
    Values.resize(FiguresPerDay);
    for (size_t i = 0; i < FiguresPerDay; ++i) Values[i] = FigureValue(day, i);
    // Point 1's day is kept first: when it cannot be, nothing of the day is added.
    if (point == 1 && PointCount > 1) {
        // Set by the first day after construction or after ForgetFirstPoint. Point 1's days must
        // then follow without a gap, because a day's place is worked out from its distance to this
        // one.
        if (FirstPointDays == 0) FirstReplication = replication;
        if (const TExpected<void> kept = FirstPoint.Append(Values); !kept) return kept.Problem();
        ++FirstPointDays;
    }
    // A day that point 1 does not hold still counts in this point's own figures; it only gives no
    // difference.
    const bool paired = point > 1 && HasFirstPointDay(replication);
    if (paired) {
        FirstValues.resize(FiguresPerDay);
        // With FirstReplication 100, day 103 starts at value 3 * FiguresPerDay. The cast makes the
        // product 64 bits wide.
        const uint64_t at = static_cast<uint64_t>(replication - FirstReplication) * FiguresPerDay;
        if (const TExpected<void> read = FirstPoint.Read(at, FirstValues); !read) return read.Problem();
    }

    // Everything that can fail comes before the accumulators are touched, so a problem leaves the
    // point's figures and day counts as they were.
    if (Kept)
        if (const TExpected<void> kept = Kept->Add(point, replication, Values); !kept) return kept.Problem();

    TPointTotals& p = Points[point - 1];
    // Made on the point's first day, so a point without days has empty lists, which PointSummary
    // has to allow for. Point 1 gets no differences.
    if (p.Figures.empty()) {
        for (size_t i = 0; i < FiguresPerDay; ++i) p.Figures.emplace_back(FigureIsWhole(i));
        if (point > 1)
            for (size_t i = 0; i < FiguresPerDay; ++i) p.Differences.emplace_back(FigureIsWhole(i));
    }
    if (p.Days++ == 0) p.FirstDay = replication;
    ++DaysAdded;
    for (size_t i = 0; i < FiguresPerDay; ++i) p.Figures[i].Add(Values[i]);
    // The day's time on the road of its leavers is their mean times their number, a whole number.
    const double left = day.Daily[IndexOf(TDailyFigure::VehiclesLeft)];
    const double mean = day.Daily[IndexOf(TDailyFigure::MeanTimeOnRoad)];
    // A mean of 12.4 over 5 leavers gives 62; rounding removes the floating-point error of the
    // product. A NaN mean adds a time of 0, since llround has no defined result for it.
    p.Pooled.Add(std::isnan(mean) ? 0 : std::llround(mean * left), static_cast<int64_t>(left));
    if (ByHour) {
        p.HourPooled.resize(HoursPerDay);
        for (size_t h = 0; h < HoursPerDay; ++h)
            p.HourPooled[h].Add(day.Hourly[h][IndexOf(THourlyFigure::MeanTimeOnRoad)],
                                day.Hourly[h][IndexOf(THourlyFigure::VehiclesLeft)]);
    }
    if (paired)
        for (size_t i = 0; i < FiguresPerDay; ++i) {
            // Skipped per figure, so the figures of one point may rest on different numbers of
            // paired days.
            if (std::isnan(Values[i]) || std::isnan(FirstValues[i])) continue;
            p.Differences[i].Add(Values[i] - FirstValues[i]);
        }
    return {};
}

// Only the stored days go; differences already accumulated stay. FirstReplication may keep its old
// value, because with a count of 0 no lookup matches and point 1's next day sets it anew.
void TSweepTotals::ForgetFirstPoint() {
    FirstPoint.Clear();
    FirstPointDays = 0;
}

std::vector<TPointSummary> TSweepTotals::Summaries(const TConfidence& confidence) const {
    std::vector<TPointSummary> out;
    // Points without days are left out, so a place in the result need not be point - 1; look
    // points up by their Point.
    for (uint64_t point = 1; point <= PointCount; ++point)
        if (Points[point - 1].Days > 0 || PointCount == 1) out.push_back(PointSummary(point, confidence));
    return out;
}

TPointSummary TSweepTotals::PointSummary(uint64_t point, const TConfidence& confidence) const {
    const TPointTotals& p = Points[point - 1];
    TPointSummary s;
    s.Point = point;
    s.Days = p.Days;
    s.FirstDay = p.FirstDay;
    // An empty list is summarised as a fresh accumulator of the figure's own kind, so a point
    // without days still yields a complete summary.
    const auto figure = [&](const std::vector<TFigureAccumulator>& list, size_t i) {
        return list.empty() ? SummariseFigure(TFigureAccumulator(FigureIsWhole(i)), confidence)
                            : SummariseFigure(list[i], confidence);
    };
    for (size_t i = 0; i < DailyFigureCount; ++i) {
        s.Daily[i] = figure(p.Figures, i);
        if (point > 1) s.DailyDifference[i] = figure(p.Differences, i);
    }
    s.Pooled = SummariseRatio(p.Pooled, confidence);
    if (ByHour) {
        s.Hours.resize(HoursPerDay);
        s.HourPooled.resize(HoursPerDay);
        if (point > 1) s.HourDifferences.resize(HoursPerDay);
        for (size_t h = 0; h < HoursPerDay; ++h) {
            for (size_t c = 0; c < HourlyFigureCount; ++c) {
                const size_t i = DailyFigureCount + h * HourlyFigureCount + c;
                s.Hours[h][c] = figure(p.Figures, i);
                if (point > 1) s.HourDifferences[h][c] = figure(p.Differences, i);
            }
            s.HourPooled[h] = SummariseRatio(p.HourPooled.empty() ? TRatioAccumulator{} : p.HourPooled[h], confidence);
        }
    }
    return s;
}

TExpected<void> TSweepTotals::Summarise(const TSummaryOptions& options, std::vector<TPointSummary>& points,
                                        std::vector<TComparison>& comparisons) const {
    points = Summaries(options.Confidence);
    comparisons.clear();
    const uint64_t baseline = options.Baseline;
    // One entry more than there are points, because points count from 1. Entry 0 is never filled,
    // so a baseline of 0 counts as absent.
    std::vector<size_t> at(PointCount + 1, SIZE_MAX);  // a point's place in `points`
    for (size_t k = 0; k < points.size(); ++k) at[points[k].Point] = k;
    // The range test must come first, as it guards the index into `at`.
    const bool withBaseline = baseline <= PointCount && at[baseline] != SIZE_MAX;
    for (TPointSummary& p : points) {
        // NaN means no factor is known. It stays for the baseline itself, and for every point when
        // the baseline has no days.
        p.DailyCrn.fill(NaN);
        if (ByHour) p.HourCrn.assign(HoursPerDay, {});
        for (auto& hour : p.HourCrn) hour.fill(NaN);
    }

    if (options.KeepsDays() && Kept) {
        const bool quantiles = !options.Quantiles.empty();
        // Four points make 6 pairs; no points make 0, as the product is then 0.
        const size_t pairs = options.CompareAll ? points.size() * (points.size() - 1) / 2 : 0;
        // Corrects for the number of pairs, not of figures, so the joint level holds for one
        // figure at a time.
        const TConfidence family = Bonferroni(options.Confidence, pairs);
        if (options.CompareAll)
            for (size_t a = 0; a < points.size(); ++a)
                for (size_t b = a + 1; b < points.size(); ++b) {
                    TComparison c;
                    c.First = points[a].Point;
                    c.Second = points[b].Point;
                    if (ByHour) {
                        c.Hours.resize(HoursPerDay);
                        c.HourP.resize(HoursPerDay);
                        c.HourPHolm.resize(HoursPerDay);
                    }
                    comparisons.push_back(std::move(c));
                }
        for (TPointSummary& p : points) {
            if (quantiles) {
                p.DailyQuantiles.assign(DailyFigureCount, {});
                p.DailyDifferenceQuantiles.assign(DailyFigureCount, {});
                if (ByHour) {
                    p.HourQuantiles.assign(HoursPerDay, std::vector<TQuantiles>(HourlyFigureCount));
                    p.HourDifferenceQuantiles.assign(HoursPerDay, std::vector<TQuantiles>(HourlyFigureCount));
                }
            }
            // PointSummary filled these with differences to point 1, which must not pass for
            // differences to another baseline. They are worked out again below if that baseline
            // has days.
            if (baseline != 1 && p.Point != baseline) {
                p.DailyDifference = {};
                if (ByHour) p.HourDifferences.assign(HoursPerDay, {});
            }
        }
        // The figures in groups that fit a memory budget for every point's days of them at once.
        uint64_t mostDays = 1;
        for (const TPointSummary& p : points) mostDays = std::max(mostDays, p.Days);
        constexpr uint64_t budget = uint64_t{256} << 20;
        // For 10 points of 100,000 days one figure takes 8,000,000 bytes, so 33 fit at once. The
        // lower bound of 1 keeps the loop moving when even one figure exceeds the budget.
        const auto group = static_cast<size_t>(std::clamp<uint64_t>(
            budget / (std::max<size_t>(points.size(), 1) * mostDays * sizeof(double)), 1, FiguresPerDay));
        std::vector<std::vector<std::vector<double>>> columns(points.size());
        std::vector<double> differences;
        for (size_t first = 0; first < FiguresPerDay; first += group) {
            const size_t count = std::min(group, FiguresPerDay - first);
            // A problem here leaves `points` and `comparisons` partly filled, so they are not to
            // be used then.
            for (size_t k = 0; k < points.size(); ++k)
                if (const TExpected<void> read = Kept->Columns(points[k].Point, first, count, columns[k]); !read)
                    return read.Problem();
            for (size_t j = 0; j < count; ++j) {
                const size_t i = first + j;
                const bool whole = FigureIsWhole(i);
                const auto column = [&](size_t k) { return TColumn{&columns[k][j], Kept->FirstDay(points[k].Point)}; };
                for (size_t k = 0; k < points.size(); ++k) {
                    TPointSummary& p = points[k];
                    const bool hasDifference = withBaseline && p.Point != baseline;
                    differences.clear();
                    TFigureAccumulator d(whole);
                    if (hasDifference) d = Difference(column(at[baseline]), column(k), whole, &differences);
                    // With baseline 1 the differences accumulated in Add already stand; here they
                    // are only collected again for their quantiles.
                    if (hasDifference && baseline != 1)
                        FigureOf(p.DailyDifference, p.HourDifferences, i) = SummariseFigure(d, options.Confidence);
                    if (!quantiles) continue;
                    TQuantiles& q = i < DailyFigureCount ? p.DailyQuantiles[i]
                                                         : p.HourQuantiles[(i - DailyFigureCount) / HourlyFigureCount]
                                                                          [(i - DailyFigureCount) % HourlyFigureCount];
                    // The sort happens on a copy: the comparisons below still need this column in
                    // day order to pair its days.
                    q = QuantilesOf(columns[k][j], options.Quantiles);
                    if (!hasDifference) continue;
                    TQuantiles& dq = i < DailyFigureCount
                                         ? p.DailyDifferenceQuantiles[i]
                                         : p.HourDifferenceQuantiles[(i - DailyFigureCount) / HourlyFigureCount]
                                                                    [(i - DailyFigureCount) % HourlyFigureCount];
                    dq = QuantilesOf(differences, options.Quantiles);
                }
                // Every pair, Second - First, at the level that holds for all of them together.
                std::vector<double> p;
                size_t c = 0;
                // Must visit the pairs in the order in which `comparisons` was filled, since c
                // alone links the two. Without CompareAll p stays empty and the loops after it do
                // nothing.
                for (size_t a = 0; a < points.size() && options.CompareAll; ++a)
                    for (size_t b = a + 1; b < points.size(); ++b, ++c) {
                        TComparison& comparison = comparisons[c];
                        const TFigureSummary d =
                            SummariseFigure(Difference(column(a), column(b), whole, nullptr), family);
                        FigureOf(comparison.Daily, comparison.Hours, i) = d;
                        p.push_back(PairedTestP(d));
                    }
                // Adjusted over the pairs of this one figure; each figure starts with a fresh
                // list.
                const std::vector<double> holm = HolmAdjusted(p);
                for (c = 0; c < p.size(); ++c) {
                    TComparison& comparison = comparisons[c];
                    if (i < DailyFigureCount) {
                        comparison.P[i] = p[c];
                        comparison.PHolm[i] = holm[c];
                    } else {
                        const size_t h = (i - DailyFigureCount) / HourlyFigureCount;
                        const size_t f = (i - DailyFigureCount) % HourlyFigureCount;
                        comparison.HourP[h][f] = p[c];
                        comparison.HourPHolm[h][f] = holm[c];
                    }
                }
            }
        }
    }

    // What the pairing bought, beside each difference to the baseline.
    if (!withBaseline) return {};
    const TPointSummary& base = points[at[baseline]];
    for (TPointSummary& p : points) {
        if (p.Point == baseline) continue;
        for (size_t i = 0; i < DailyFigureCount; ++i)
            p.DailyCrn[i] = CrnFactor(base.Daily[i], p.Daily[i], p.DailyDifference[i]);
        // Without the hours HourDifferences is empty, so HourCrn, empty too, is not indexed.
        for (size_t h = 0; h < p.HourDifferences.size() && h < base.Hours.size(); ++h)
            for (size_t f = 0; f < HourlyFigureCount; ++f)
                p.HourCrn[h][f] = CrnFactor(base.Hours[h][f], p.Hours[h][f], p.HourDifferences[h][f]);
    }
    return {};
}
