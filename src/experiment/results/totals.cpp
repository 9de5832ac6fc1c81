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

TSweepTotals::TSweepTotals(uint64_t points, bool byHour)
    : PointCount(points), ByHour(byHour),
      FiguresPerDay(DailyFigureCount + (byHour ? HoursPerDay * HourlyFigureCount : 0)) {
    Points.resize(points);
}

const double* TSweepTotals::FirstPointValue(uint32_t replication, size_t figure) const {
    if (replication < FirstReplication || replication - FirstReplication >= FirstPointDays) return nullptr;
    return &FirstPoint[static_cast<size_t>(replication - FirstReplication) * FiguresPerDay + figure];
}

void TSweepTotals::Add(uint64_t point, uint32_t replication, const TDayValues& day) {
    TPointTotals& p = Points[point - 1];
    if (p.Figures.empty()) {
        for (size_t i = 0; i < FiguresPerDay; ++i) p.Figures.emplace_back(FigureIsWhole(i));
        if (point > 1)
            for (size_t i = 0; i < FiguresPerDay; ++i) p.Differences.emplace_back(FigureIsWhole(i));
    }
    ++p.Days;
    ++DaysAdded;
    for (size_t i = 0; i < FiguresPerDay; ++i) p.Figures[i].Add(FigureValue(day, i));

    if (point == 1) {
        if (PointCount == 1) return;
        if (FirstPointDays == 0) FirstReplication = replication;
        for (size_t i = 0; i < FiguresPerDay; ++i) FirstPoint.push_back(FigureValue(day, i));
        ++FirstPointDays;
        return;
    }
    if (!FirstPointValue(replication, 0)) return;
    const double* first = FirstPointValue(replication, 0);
    for (size_t i = 0; i < FiguresPerDay; ++i) {
        const double x = FigureValue(day, i);
        if (std::isnan(x) || std::isnan(first[i])) continue;
        p.Differences[i].Add(x - first[i]);
    }
}

void TSweepTotals::ForgetFirstPoint() {
    FirstPoint.clear();
    FirstPointDays = 0;
}

std::vector<TPointSummary> TSweepTotals::Summaries() const {
    std::vector<TPointSummary> out;
    for (uint64_t point = 1; point <= PointCount; ++point)
        if (Points[point - 1].Days > 0 || PointCount == 1) out.push_back(PointSummary(point));
    return out;
}

TPointSummary TSweepTotals::PointSummary(uint64_t point) const {
    const TPointTotals& p = Points[point - 1];
    TPointSummary s;
    s.Point = point;
    s.Days = p.Days;
    const auto figure = [&](const std::vector<TFigureAccumulator>& list, size_t i) {
        return list.empty() ? SummariseFigure(TFigureAccumulator(FigureIsWhole(i))) : SummariseFigure(list[i]);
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
