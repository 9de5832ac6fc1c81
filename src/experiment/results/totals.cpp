// SPDX-License-Identifier: MIT
#include "results/totals.h"

#include <cmath>

namespace {

bool FigureIsWhole(size_t i) {
    if (i < DailyFigureCount) return DailyFigures[i].Whole;
    return HourlyFigures[(i - DailyFigureCount) % HourlyFigureCount].Whole;
}

double FigureValue(const TDayValues& day, size_t i) {
    if (i < DailyFigureCount) return day.Daily[i];
    const size_t h = (i - DailyFigureCount) / HourlyFigureCount;
    return HourFigure(day.Hourly[h], HourlyFigures[(i - DailyFigureCount) % HourlyFigureCount].Figure);
}

}  // namespace

TSweepTotals::TSweepTotals(uint64_t points, bool byHour, size_t memoryBudget)
    : PointCount(points),
      ByHour(byHour),
      FiguresPerDay(DailyFigureCount + (byHour ? HoursPerDay * HourlyFigureCount : 0)),
      FirstPoint(memoryBudget) {
    Points.resize(points);
}

bool TSweepTotals::HasFirstPointDay(uint32_t replication) const {
    return replication >= FirstReplication && replication - FirstReplication < FirstPointDays;
}

TExpected<void> TSweepTotals::Add(uint64_t point, uint32_t replication, const TDayValues& day) {
    Values.resize(FiguresPerDay);
    for (size_t i = 0; i < FiguresPerDay; ++i) Values[i] = FigureValue(day, i);
    // Point 1's day is kept first: when it cannot be, nothing of the day is added.
    if (point == 1 && PointCount > 1) {
        if (FirstPointDays == 0) FirstReplication = replication;
        if (const TExpected<void> kept = FirstPoint.Append(Values); !kept) return kept.Problem();
        ++FirstPointDays;
    }
    const bool paired = point > 1 && HasFirstPointDay(replication);
    if (paired) {
        FirstValues.resize(FiguresPerDay);
        const uint64_t at = static_cast<uint64_t>(replication - FirstReplication) * FiguresPerDay;
        if (const TExpected<void> read = FirstPoint.Read(at, FirstValues); !read) return read.Problem();
    }

    TPointTotals& p = Points[point - 1];
    if (p.Figures.empty()) {
        for (size_t i = 0; i < FiguresPerDay; ++i) p.Figures.emplace_back(FigureIsWhole(i));
        if (point > 1)
            for (size_t i = 0; i < FiguresPerDay; ++i) p.Differences.emplace_back(FigureIsWhole(i));
    }
    if (p.Days++ == 0) p.FirstDay = replication;
    ++DaysAdded;
    for (size_t i = 0; i < FiguresPerDay; ++i) p.Figures[i].Add(Values[i]);
    if (paired)
        for (size_t i = 0; i < FiguresPerDay; ++i) {
            if (std::isnan(Values[i]) || std::isnan(FirstValues[i])) continue;
            p.Differences[i].Add(Values[i] - FirstValues[i]);
        }
    return {};
}

void TSweepTotals::ForgetFirstPoint() {
    FirstPoint.Clear();
    FirstPointDays = 0;
}

std::vector<TPointSummary> TSweepTotals::Summaries(const TConfidence& confidence) const {
    std::vector<TPointSummary> out;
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
    const auto figure = [&](const std::vector<TFigureAccumulator>& list, size_t i) {
        return list.empty() ? SummariseFigure(TFigureAccumulator(FigureIsWhole(i)), confidence)
                            : SummariseFigure(list[i], confidence);
    };
    for (size_t i = 0; i < DailyFigureCount; ++i) {
        s.Daily[i] = figure(p.Figures, i);
        if (point > 1) s.DailyDifference[i] = figure(p.Differences, i);
    }
    if (ByHour) {
        s.Hours.resize(HoursPerDay);
        if (point > 1) s.HourDifferences.resize(HoursPerDay);
        for (size_t h = 0; h < HoursPerDay; ++h)
            for (size_t c = 0; c < HourlyFigureCount; ++c) {
                const size_t i = DailyFigureCount + h * HourlyFigureCount + c;
                s.Hours[h][c] = figure(p.Figures, i);
                if (point > 1) s.HourDifferences[h][c] = figure(p.Differences, i);
            }
    }
    return s;
}
