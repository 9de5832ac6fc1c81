// SPDX-License-Identifier: MIT
// The simulation window's refresh with a full road, beside filling a plain cell grid with
// the same rows: the lists must not cost in proportion to their length.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdlib>

#include <QChartView>

#include "bench_scenarios.h"
#include "day_chart.h"
#include "experiment_window.h"
#include "program.h"
#include "simulation.h"
#include "unit1.h"
#include "unit3.h"

namespace {

constexpr int Vehicles = 10000;
constexpr int People = 200;

void FillState() {
    SimState.LastVehicle = Vehicles - 1;
    for (int i = 0; i < Vehicles; ++i) {
        TVehicle& v = SimState.Vehicles[i];
        v.Kind = i % 3;
        v.Position = (Vehicles - i) / 10;
        v.TimeOnRoad = 1 + i % 50;
    }
    SimState.LastPerson = People - 1;
    for (int k = 0; k < People; ++k) SimState.WaitTimes[static_cast<size_t>(k)] = People - k;
}

void BM_RefreshRunDisplay(benchmark::State& state) {
    FillState();
    Form3->RefreshRunDisplay();
    int minute = 0;
    for (auto _ : state) {
        SimState.Minute = ++minute % 60;  // something changes each time, as after a minute
        Form3->RefreshRunDisplay();
    }
}
BENCHMARK(BM_RefreshRunDisplay)->Unit(benchmark::kMicrosecond);

// The same, with the window painted afterwards: lists, labels and the road on screen.
void BM_RefreshRunDisplayAndPaint(benchmark::State& state) {
    FillState();
    Form3->RefreshRunDisplay();
    QApplication::processEvents();
    for (auto _ : state) {
        Form3->RefreshRunDisplay();
        Form3->repaint();
    }
}
BENCHMARK(BM_RefreshRunDisplayAndPaint)->Unit(benchmark::kMicrosecond);

// Every row of a plain cell grid written at each refresh.
void BM_PlainGridFill(benchmark::State& state) {
    FillState();
    QTableWidget vehicles(Vehicles + 1, 3);
    QTableWidget people(People + 1, 2);
    for (auto _ : state) {
        vehicles.setItem(0, 0, new QTableWidgetItem(QStringLiteral("Car No.")));
        vehicles.setItem(0, 1, new QTableWidgetItem(QStringLiteral("Type")));
        vehicles.setItem(0, 2, new QTableWidgetItem(QStringLiteral("Position")));
        for (int i = 0; i < Vehicles; ++i) {
            const TVehicle& v = SimState.Vehicles[i];
            vehicles.setItem(i + 1, 0, new QTableWidgetItem(QString::number(i)));
            vehicles.setItem(i + 1, 1, new QTableWidgetItem(QString::number(v.Kind)));
            vehicles.setItem(i + 1, 2, new QTableWidgetItem(QString::number(v.Position)));
        }
        people.setItem(0, 0, new QTableWidgetItem(QStringLiteral("Person No.")));
        people.setItem(0, 1, new QTableWidgetItem(QStringLiteral("Waittime")));
        for (int k = 0; k < People; ++k) {
            people.setItem(k + 1, 0, new QTableWidgetItem(QString::number(k)));
            people.setItem(k + 1, 1, new QTableWidgetItem(QString::number(SimState.WaitTimes[static_cast<size_t>(k)])));
        }
    }
}
BENCHMARK(BM_PlainGridFill)->Unit(benchmark::kMicrosecond);

// A whole day charted, one minute at a time (the chart hidden, as during most runs).
void BM_DayChartDay(benchmark::State& state) {
    FillState();
    SimState.LastVehicle = 99;
    TDayChartForm& chart = *Form3->DayChart;
    TMinuteReport minute;
    for (auto _ : state) {
        chart.Clear();
        for (int tick = 1; tick <= 1440; ++tick) {
            SimState.Hour = tick / 60;
            SimState.Minute = tick % 60;
            SimState.LastVehicle = 50 + tick % 50;
            minute.VehiclesOnRoad = SimState.LastVehicle + 1;
            minute.PeopleWaiting = SimState.LastPerson + 1;
            minute.TotalLength = 5 * minute.VehiclesOnRoad;
            minute.TrafficHeld = tick % 4 == 0;
            chart.RecordMinute(minute, SimState);
        }
    }
}
BENCHMARK(BM_DayChartDay)->Unit(benchmark::kMillisecond);

// The example day run and charted at once, as "To 24:00" does: the engine's 1440 minutes
// recorded in one batch. Argument 1: the chart is shown and painted at the end.
void BM_DayChartExampleDayAtOnce(benchmark::State& state) {
    const TSimParams params;
    const TDaySchedule schedule = ExampleSchedule();
    TDayChartForm& chart = *Form3->DayChart;
    const bool shown = state.range(0) != 0;
    if (shown) {
        chart.show();
        QApplication::processEvents();
    }
    TMinuteReport minute;
    for (auto _ : state) {
        chart.Clear();
        TMersenneRandom random(1);
        ResetSimulation(SimState);
        {
            TDayChartForm::TMinuteBatch batch(chart);
            for (int tick = 1; tick <= 1440; ++tick) {
                SimulationTick(SimState, params, schedule, random, &minute);
                chart.RecordMinute(minute, SimState);
            }
        }
        if (shown) chart.ChartView->viewport()->repaint();
    }
    if (shown) chart.hide();
}
BENCHMARK(BM_DayChartExampleDayAtOnce)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// "To 24:00" pressed on a reset run, the event loop turning until the day has run out: the
// simulation window refreshed after every slice, the chart following. Argument 0: the example
// day, 1: a maximum-demand day; argument 2: 1 with the window and the chart painted as on a screen.
void BM_ToEndDay(benchmark::State& state) {
    const bool maximum = state.range(0) != 0;
    const bool painted = state.range(1) != 0;
    Form1->Schedule = maximum ? MaxSchedule() : ExampleSchedule();
    if (painted) Form3->Button6Click();  // the day chart shown beside
    for (auto _ : state) {
        state.PauseTiming();
        Form3->Button1Click();
        Form3->ShowForm();
        Form3->ShowQueueGrids();
        Form3->LayoutRunLabels();
        SimState.CrossingActive = false;
        ProgramRandom().Seed(1);
        QApplication::processEvents();
        state.ResumeTiming();
        Form3->Button8Click();
        while (Form3->RunningToEnd()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (SimState.Hour != 24) state.SkipWithError("the day did not run out");
    }
    Form3->DayChart->hide();
}
BENCHMARK(BM_ToEndDay)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

// A cell changed and the change made a step of the undo history, as every edit of a cell
// that ends is (the title's modified mark worked out with it); the history is full, so the
// oldest step goes each time.
void BM_RecordCellEdit(benchmark::State& state) {
    int value = 0;
    for (auto _ : state) {
        ++value;
        Form1->StringGrid1->SetCell(1 + value % 24, 1 + value % 2, QString::number(value % 1000));
        Form1->RecordChange(TScenarioChange::Typing);
    }
    benchmark::DoNotOptimize(Form1->isWindowModified());
}
BENCHMARK(BM_RecordCellEdit)->Unit(benchmark::kMicrosecond);

// A step undone and done again: the boxes, the 48 cells and the values put back each way.
void BM_UndoRedo(benchmark::State& state) {
    Form1->StringGrid1->SetCell(3, 1, QStringLiteral("123"));
    Form1->RecordChange(TScenarioChange::Typing);
    for (auto _ : state) {
        Form1->UndoStack.undo();
        Form1->UndoStack.redo();
    }
}
BENCHMARK(BM_UndoRedo)->Unit(benchmark::kMicrosecond);

// The simulation window opened: every control placed for the font, the window fitted, the run
// reset and shown. Argument 0: the design font, 1: DejaVu Sans 20 points.
void BM_OpenSimulationWindow(benchmark::State& state) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    if (state.range(0) != 0) font = QFont(QStringLiteral("DejaVu Sans"), 20);
    Form3->setFont(font);
    for (auto _ : state) {
        Form3->ShowQueueGrids();
        Form3->LayoutRunLabels();
    }
    font = QFont(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    Form3->setFont(font);
    Form3->LayoutRunLabels();
}
BENCHMARK(BM_OpenSimulationWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The experiment window's table widened for what a report brought: every hour of a thousand
// points, the most a sweep in the window has.
void BM_WidenSweepTable(benchmark::State& state) {
    TExperimentForm& window = *Form3->Experiment;
    std::vector<TPointSummary> points(1000);
    for (size_t p = 0; p < points.size(); ++p) {
        points[p].Point = p + 1;
        points[p].Values = {std::to_string(p)};
        const TFigureSummary figure{100, 1234.5 + static_cast<double>(p), 56.25, 1200.0, 1270.0};
        points[p].Hours.assign(24, {});
        points[p].HourDifferences.assign(24, {});
        for (THourSummaries& hour : points[p].Hours) hour.fill(figure);
        for (THourSummaries& hour : points[p].HourDifferences) hour.fill(figure);
    }
    // The table alone: the plot has no sweep behind these points.
    window.TableModel->SetFigure({true, {}, THourlyFigure::VehiclesEntered});
    window.TableModel->Reset(QStringLiteral("CrossingTime"), points);
    const int rows = window.TableModel->rowCount();
    for (auto _ : state) window.Table->WidenToRows(0, rows - 1);
    state.counters["rows"] = rows;
    window.TableModel->Reset(QStringLiteral("CrossingTime"), {});
    window.TableModel->SetFigure({false, TDailyFigure::MeanTimeOnRoad, {}});
}
BENCHMARK(BM_WidenSweepTable)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;  // the settings file is written into the current directory
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return EXIT_FAILURE;
    CreateForms();
    Form3->ShowForm();
    Form3->ShowQueueGrids();
    Form3->LayoutRunLabels();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
