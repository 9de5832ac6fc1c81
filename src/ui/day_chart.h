#pragma once
// The Day Chart window: the current run plotted minute by minute, its true means, and
// saving the per-minute record (CSV) or the chart (PNG).

#include <array>
#include <cstdint>
#include <string>

#include "platform_dialogs.h"
#include "platform_form.h"
#include "sim_types.h"

class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QValueAxis;

// Sum of VehicleLength over the vehicles on the road.
int64_t TotalVehicleLength(const TSimState& state);

// What the chart needs of the state as it stood before a tick.
struct TTickStart {
    bool CrossingActive = false;
    int32_t VehiclesOnRoad = 0;
    int32_t TotalVehicles = 0;
    static TTickStart Of(const TSimState& state) {
        return {state.CrossingActive, state.LastVehicle + 1, state.Stats.TotalVehicles};
    }
};

// The crossing held the traffic in this tick: the flag stood when the vehicle minute began
// and the road had a vehicle after the arrivals. Unlike "set before, clear after" this also
// counts a tick in which the people cross again after the traffic was held.
bool TrafficHeld(const TTickStart& before, const TSimState& after);

class TDayChartForm : public TForm {
public:
    TDayChartForm();

    // Forgets the run: empty series, no rows, means back to nothing.
    void Clear();
    // One minute has run: `before` was taken just before the tick, `after` is the state now.
    void RecordMinute(const TTickStart& before, const TSimState& after);

    void SaveDataClick();
    void SaveImageClick();

    // The CSV the "Save Data..." button writes: header line, then one row per minute.
    std::string CsvText() const;
    int32_t Minutes() const { return Ticks; }
    // The text under the chart: the true means, the busiest hour and the halving averages.
    QString SummaryText() const;

    QLineSeries* VehiclesSeries = nullptr;
    QLineSeries* PeopleSeries = nullptr;
    QLineSeries* LengthSeries = nullptr;
    QScatterSeries* HeldSeries = nullptr;
    QChartView* ChartView = nullptr;
    QLabel* Summary = nullptr;
    QPushButton* SaveDataButton = nullptr;
    QPushButton* SaveImageButton = nullptr;

    TFileDialogState DataDialog{QStringLiteral("CSV Files (*.csv)"), QStringLiteral("csv"), QString()};
    TFileDialogState ImageDialog{QStringLiteral("PNG Images (*.png)"), QStringLiteral("png"), QString()};

private:
    void ShowSummary();
    void Save(TFileDialogState& dialog, const QByteArray& bytes);

    QChart* Chart = nullptr;
    QValueAxis* AxisX = nullptr;
    QValueAxis* AxisCount = nullptr;
    QValueAxis* AxisLength = nullptr;

    int32_t Ticks = 0;
    std::string Rows;  // the per-minute trace rows, one appended after each minute
    int64_t SumVehicles = 0;
    int64_t SumPeople = 0;
    int64_t SumLength = 0;
    int64_t MaxCount = 0;
    int64_t MaxLength = 0;
    std::array<int64_t, 24> VehicleMinutesByHour{};
    double LastAvgVehicles = 0.0;
    double LastAvgLength = 0.0;
};
