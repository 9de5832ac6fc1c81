// SPDX-License-Identifier: MIT
#pragma once
// The Day Chart window: the current run plotted minute by minute, its true means, and
// saving the per-minute record (CSV) or the chart (PNG).

#include <QList>
#include <QPointF>

#include <cstdint>
#include <memory>
#include <string>

#include "chart_look.h"
#include "day_record.h"
#include "minute_report.h"
#include "platform_dialogs.h"
#include "platform_form.h"
#include "sim_types.h"

class QChart;
class QDate;
class QChartView;
class QLabel;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QValueAxis;

class TDayChartForm : public TForm {
public:
    TDayChartForm();

    // Forgets the run: empty series, no rows, means back to nothing.
    void Clear();
    // One minute has run: `minute` is its report, `after` the state it left.
    void RecordMinute(const TMinuteReport& minute, const TSimState& after);

    // While one lives, the minutes recorded reach the plot together when it goes: one append
    // of each series and one summary, instead of a repaint of each line per minute. The chart
    // then stands exactly as if they had been recorded one by one.
    class TMinuteBatch {
    public:
        explicit TMinuteBatch(TDayChartForm& chart) : Chart(chart) { ++Chart.HeldBatches; }
        ~TMinuteBatch() {
            if (--Chart.HeldBatches == 0) Chart.ShowPending();
        }
        TMinuteBatch(const TMinuteBatch&) = delete;
        TMinuteBatch& operator=(const TMinuteBatch&) = delete;

    private:
        TDayChartForm& Chart;
    };

    // The chart in the window's font and font colour (a TColor; the theme's where it names no
    // colour of its own), and dark beside a dark window.
    void TakeLook(const QFont& font, int32_t fontColour);
    // The window's size without its frame: what it is given where there is room, and the least
    // at which its texts are all whole and the plot still reads.
    QSize WantedSize() const;
    QSize LeastSize() const;
    // The title a saved image carries.
    QString ImageTitle(const QDate& date) const;
    // The scenario file the run came from (its name only); empty for an unsaved one.
    QString ScenarioName;
    // Where the held minutes are marked, on an axis of 0 to 1 of their own.
    static constexpr double HeldMarkHeight = 0.97;

    void SaveDataClick();
    void SaveImageClick();

    // The CSV the "Save Data..." button writes: header line, then one row per minute.
    std::string CsvText() const;
    int32_t Minutes() const { return Record.Day.Minutes; }
    const TDayRecord& RecordSoFar() const { return Record; }
    // The text under the chart: the true means, the busiest hour and the halving averages.
    QString SummaryText() const;

    QLineSeries* VehiclesSeries = nullptr;
    QLineSeries* PeopleSeries = nullptr;
    QLineSeries* LengthSeries = nullptr;
    QScatterSeries* HeldSeries = nullptr;
    QChartView* ChartView = nullptr;
    TChartKey* Key = nullptr;    // under the plot
    QWidget* Picture = nullptr;  // the plot and its key, as an image is saved
    QLabel* Summary = nullptr;
    QPushButton* SaveDataButton = nullptr;
    QPushButton* SaveImageButton = nullptr;

    TFileDialogState DataDialog{QStringLiteral("CSV Files (*.csv)"), QStringLiteral("csv"), QString()};
    TFileDialogState ImageDialog{QStringLiteral("PNG Images (*.png)"), QStringLiteral("png"), QString()};

private:
    void ShowSummary();
    void SeeThroughPeople();
    void ShowKey();
    void ShowPending();  // the points recorded since the last update, and the summary
    void Save(TFileDialogState& dialog, const QByteArray& bytes);

    QChart* Chart = nullptr;
    QValueAxis* AxisX = nullptr;
    QValueAxis* AxisCount = nullptr;
    QValueAxis* AxisPeople = nullptr;
    QValueAxis* AxisLength = nullptr;
    QValueAxis* AxisHeld = nullptr;
    std::unique_ptr<TAxisTitles> Titles;

    TDayRecord Record;
    std::string Rows;  // the per-minute trace rows, one appended after each minute
    int64_t MaxCount = 0;  // vehicles
    int64_t MaxPeople = 0;
    int64_t MaxLength = 0;
    double LastAvgVehicles = 0.0;
    double LastAvgLength = 0.0;
    int HeldBatches = 0;  // live TMinuteBatch objects
    QList<QPointF> PendingVehicles;
    QList<QPointF> PendingPeople;
    QList<QPointF> PendingLength;
    QList<QPointF> PendingHeld;
};
