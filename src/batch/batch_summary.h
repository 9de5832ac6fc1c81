#pragma once
// The figures of a batch across its days, and their text, JSON and CSV forms.

#include <array>
#include <cstdint>
#include <string>

#include "batch_statistics.h"
#include "day_run.h"

struct TFigureInfo {
    const char* Key;    // name in the JSON and CSV forms
    const char* Label;  // name in the text form
};

inline constexpr size_t FigureCount = 13;

// The figures in the order of every form: the seven of the statistics print-out, then the rest.
extern const std::array<TFigureInfo, FigureCount> Figures;

// Figure i of one day; NaN when the day cannot give it (mean time on the road with no leavers).
double DayFigure(const TDayFigures& day, size_t i);

struct TBatchSummary {
    std::string ScenarioFile;
    uint32_t FirstSeed = 0;
    uint32_t Days = 0;
    std::array<TFigureSummary, FigureCount> Figures{};
};

// Collects the days in day order.
class TBatchTotals {
public:
    void Add(const TDayFigures& day);
    TBatchSummary Summary(const std::string& scenarioFile, uint32_t firstSeed) const;

private:
    uint32_t Days = 0;
    std::array<TFigureAccumulator, FigureCount> Accumulators;
};

std::string SummaryText(const TBatchSummary& summary);
std::string SummaryJson(const TBatchSummary& summary);
std::string SummaryCsv(const TBatchSummary& summary);
