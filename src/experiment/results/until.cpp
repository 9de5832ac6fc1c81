// SPDX-License-Identifier: MIT
#include "results/until.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Runs the points of a sweep in blocks of days until their targets are met or the most days are
// reached. ParseUntil turns a text into a target, and TargetMet tests an interval's half-width
// against it. Next hands out a block, Add stores that block's days, and the following Next folds
// them into running figures through EndBlock before choosing who goes on. A block without points
// ends the run.
std::optional<double> PositiveNumber(std::string_view text) {
    double v = 0;
    // from_chars would also accept "-1", "inf" and "nan"; asking for a leading digit turns them
    // away, and ".5" with them.
    if (text.empty() || !(text.front() >= '0' && text.front() <= '9')) return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || !(v > 0)) return std::nullopt;
    return v;
}

}  // namespace

TExpected<TUntilTarget> ParseUntil(std::string_view text) {
    TUntilTarget t;
    t.Text = std::string(text);
    const auto bad = [&](const std::string& why) { return TProblem{"--until " + t.Text + ": " + why}; };
    std::string_view rest = text;
    if (rest.starts_with("diff:")) {
        t.Difference = true;
        rest.remove_prefix(5);
    }
    const size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return bad("needs FIGURE:WIDTH or diff:FIGURE:WIDTH");
    const std::string_view name = rest.substr(0, colon);
    std::string_view width = rest.substr(colon + 1);
    if (name == PooledUntilName) {
        if (t.Difference) return bad("the pooled time on the road has no paired difference");
    } else {
        for (const TDailyFigureInfo& f : DailyFigures)
            if (name == f.Key) t.Figure = f.Figure;
        if (!t.Figure) {
            std::string names;
            for (const TDailyFigureInfo& f : DailyFigures) names += std::string(f.Key) + ", ";
            return bad("no figure '" + std::string(name) + "'; the figures are " + names +
                       std::string(PooledUntilName));
        }
    }
    if (width.ends_with('%')) {
        t.Relative = true;
        width.remove_suffix(1);
    }
    const std::optional<double> w = PositiveNumber(width);
    if (!w) return bad("WIDTH needs a number above 0, or a percentage such as 1%");
    // "1%" becomes 0.01, which TargetMet multiplies by the mean.
    t.Width = t.Relative ? *w / 100 : *w;
    return t;
}

bool TargetMet(const TUntilTarget& target, double mean, double half) {
    // Without this an infinite mean would make a relative bound infinite, and any finite
    // half-width would pass.
    if (!std::isfinite(half) || !std::isfinite(mean)) return false;
    // The absolute value keeps the bound positive: a mean of -200 at 1% allows a half-width of 2.
    return half <= (target.Relative ? target.Width * std::fabs(mean) : target.Width);
}

TUntilRule::TUntilRule(std::vector<TUntilTarget> targets, uint64_t points, uint64_t baseline, uint32_t block,
                       uint32_t maxDays, const TConfidence& confidence)
    : Targets_(std::move(targets)),
      Baseline(baseline),
      Block(std::max(block, 1u)),
      MaxDays(maxDays),
      Confidence(confidence) {
    DifferenceTargets =
        std::any_of(Targets_.begin(), Targets_.end(), [](const TUntilTarget& t) { return t.Difference; });
    Points.resize(points);
    for (TPointState& p : Points)
        for (const TUntilTarget& t : Targets_) {
            // A pooled target has no figure but still gets its two accumulators, so that index k
            // means the same target in every list.
            const bool whole = t.Figure && Info(*t.Figure).Whole;
            p.Figures.emplace_back(whole);
            p.Differences.emplace_back(whole);
        }
}

bool TUntilRule::Satisfied(uint64_t point) const {
    const TPointState& p = Points[point - 1];
    for (size_t k = 0; k < Targets_.size(); ++k) {
        const TUntilTarget& t = Targets_[k];
        // The baseline has no difference to itself, so such a target counts as met for it. With
        // difference targets alone it is satisfied at once, and EndBlock may have to keep it
        // running.
        if (t.Difference && point == Baseline) continue;
        if (!t.Figure) {
            const TRatioSummary r = SummariseRatio(p.Pooled, Confidence);
            if (!TargetMet(t, r.Estimate, (r.High - r.Low) / 2)) return false;
            continue;
        }
        const TFigureSummary f = SummariseFigure(t.Difference ? p.Differences[k] : p.Figures[k], Confidence);
        if (!TargetMet(t, f.Mean, (f.High - f.Low) / 2)) return false;
    }
    return true;
}

void TUntilRule::EndBlock() {
    // The baseline's place in the block, or none when it did not run it.
    const auto at = std::find(Current.Points.begin(), Current.Points.end(), Baseline);
    const bool baseRan = at != Current.Points.end();
    // Past the end when the baseline did not run, so it is used only behind baseRan.
    const auto base = static_cast<size_t>(at - Current.Points.begin());
    for (size_t k = 0; k < Current.Points.size(); ++k) {
        TPointState& p = Points[Current.Points[k] - 1];
        for (uint32_t d = 0; d < Current.Days; ++d) {
            if (!Have[k][d]) continue;  // a stop cut the block short
            const TDailyValues& v = Values[k][d];
            ++p.Days;
            const double left = v[IndexOf(TDailyFigure::VehiclesLeft)];
            const double mean = v[IndexOf(TDailyFigure::MeanTimeOnRoad)];
            p.Pooled.Add(std::isnan(mean) ? 0 : std::llround(mean * left), static_cast<int64_t>(left));
            for (size_t t = 0; t < Targets_.size(); ++t) {
                if (!Targets_[t].Figure) continue;
                const size_t i = IndexOf(*Targets_[t].Figure);
                p.Figures[t].Add(v[i]);
                // Differences pair days within one block only, so the baseline must have run the
                // same day in this block.
                if (baseRan && Have[base][d] && Current.Points[k] != Baseline) {
                    const double b = Values[base][d][i];
                    if (!std::isnan(v[i]) && !std::isnan(b)) p.Differences[t].Add(v[i] - b);
                }
            }
        }
    }
    bool othersRun = false;
    // Judged after all days are folded in. Points outside the block keep their earlier state.
    for (const uint64_t point : Current.Points) {
        TPointState& p = Points[point - 1];
        p.Met = Satisfied(point);
        p.Active = !p.Met && p.Days < MaxDays;
        if (p.Active && point != Baseline) othersRun = true;
    }
    // The differences to the baseline need its days for as long as another point runs.
    if (DifferenceTargets && othersRun && Baseline <= Points.size()) {
        TPointState& b = Points[Baseline - 1];
        // Revived only if it has every day so far: after a block from day 20 of 10 days it needs
        // 30. A baseline that fell behind stays stopped.
        if (b.Days < MaxDays && !b.Active && b.Days == Current.First + Current.Days) b.Active = true;
    }
}

TUntilRule::TBlock TUntilRule::Next() {
    TBlock next;
    if (!Started) {
        Started = true;
        for (uint64_t p = 1; p <= Points.size(); ++p) next.Points.push_back(p);
    } else {
        EndBlock();
        next.First = Current.First + Current.Days;
        // A point whose block was cut short has fewer days than next.First and is not taken up
        // again, which would leave a gap in its days.
        for (uint64_t p = 1; p <= Points.size(); ++p)
            if (Points[p - 1].Active && Points[p - 1].Days == next.First) next.Points.push_back(p);
    }
    // With blocks of 50 and at most 120 days, the block from day 100 gets 20. Testing the limit
    // first keeps the subtraction from wrapping.
    next.Days = next.First >= MaxDays ? 0 : std::min(Block, MaxDays - next.First);
    if (next.Days == 0) next.Points.clear();
    Current = next;
    Values.assign(Current.Points.size(), std::vector<TDailyValues>(Current.Days));
    Have.assign(Current.Points.size(), std::vector<bool>(Current.Days, false));
    return Current;
}

void TUntilRule::Add(uint64_t point, uint32_t day, const TDailyValues& values) {
    const auto at = std::find(Current.Points.begin(), Current.Points.end(), point);
    // Days outside the current block are dropped silently. A day given twice replaces the earlier
    // values and counts once, as nothing is accumulated until EndBlock.
    if (at == Current.Points.end() || day < Current.First || day - Current.First >= Current.Days) return;
    const auto k = static_cast<size_t>(at - Current.Points.begin());
    Values[k][day - Current.First] = values;
    Have[k][day - Current.First] = true;
}
