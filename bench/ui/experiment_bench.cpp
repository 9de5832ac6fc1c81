// SPDX-License-Identifier: MIT
// Sweeps through the Experiment window: the time from Run to the finished table, and how long
// the event loop is kept from its other work meanwhile. A precise 1 ms timer probes the loop:
// the largest gap between two of its events, less its interval, is the longest the window
// stood still. Offscreen, with the plot and the table shown.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include "bench_scenarios.h"
#include "experiment_window.h"
#include "program.h"
#include "unit1.h"
#include "unit3.h"

namespace {

struct TSweepCase {
    const char* Name;
    const char* From;
    const char* To;
    const char* Step;
    int Days;
    TShownFigure Figure;
};

// The loop's longest stall while `run` is going, in milliseconds.
class TLatencyProbe {
public:
    TLatencyProbe() {
        Timer.setTimerType(Qt::PreciseTimer);
        Timer.setInterval(1);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            const qint64 now = Clock.nsecsElapsed();
            Longest = std::max(Longest, now - Last);
            Last = now;
        });
    }
    void Start() {
        Longest = 0;
        Clock.start();
        Last = 0;
        Timer.start();
    }
    double StopMilliseconds() {
        Timer.stop();
        return std::max<qint64>(0, Longest - 1000000) / 1e6;
    }

private:
    QTimer Timer;
    QElapsedTimer Clock;
    qint64 Last = 0;
    qint64 Longest = 0;
};

// Runs the event loop, idle but for its events, as long as `going` says.
template <class F>
void RunLoopWhile(F going) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (!going()) loop.quit();
    });
    check.start(5);
    loop.exec();
}

void Sweep(benchmark::State& state, const TSweepCase& c) {
    TExperimentForm& w = *Form3->Experiment;
    w.VaryBox->setCurrentText(QString::fromLatin1(c.Name));
    w.FromEdit->setText(QString::fromLatin1(c.From));
    w.ToEdit->setText(QString::fromLatin1(c.To));
    w.StepEdit->setText(QString::fromLatin1(c.Step));
    w.RangeButton->setChecked(true);
    w.DaysBox->setValue(c.Days);
    w.ThreadsBox->setValue(static_cast<int>(state.range(0)));
    w.ChooseFigure(c.Figure);
    TLatencyProbe probe;
    double worst = 0;
    double days = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        probe.Start();
        clock.start();
        w.RunButton->click();
        RunLoopWhile([&w] { return w.Running(); });
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        worst = std::max(worst, probe.StopMilliseconds());
        days += w.Progress->value();
    }
    state.counters["stall_ms"] = worst;
    state.counters["days_per_s"] = benchmark::Counter(days, benchmark::Counter::kIsRate);
}

// The measure: 8 values x 100 days of the example scenario.
void BM_Sweep8x100(benchmark::State& state) {
    Sweep(state, {"CrossingTime", "3", "10", "1", 100, {false, TDailyFigure::MeanTimeOnRoad, {}}});
}
BENCHMARK(BM_Sweep8x100)->Arg(4)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Long enough to see the loop through many reports, with an hourly figure (eight lines).
void BM_Sweep8x2000Hourly(benchmark::State& state) {
    Sweep(state, {"CrossingTime", "3", "10", "1", 2000, {true, {}, THourlyFigure::HeldMinutes}});
}
BENCHMARK(BM_Sweep8x2000Hourly)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Many points: 451 values x 5 days, the table and the plot redrawn as they come.
void BM_Sweep451x5(benchmark::State& state) {
    Sweep(state, {"RoadLength", "500", "5000", "10", 5, {false, TDailyFigure::MeanTimeOnRoad, {}}});
}
BENCHMARK(BM_Sweep451x5)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The probe alone for a second, no sweep: what the machine's own load costs the loop.
void BM_IdleLoop(benchmark::State& state) {
    TLatencyProbe probe;
    double worst = 0;
    for (auto _ : state) {
        probe.Start();
        QElapsedTimer clock;
        clock.start();
        RunLoopWhile([&clock] { return clock.elapsed() < 1000; });
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        worst = std::max(worst, probe.StopMilliseconds());
    }
    state.counters["stall_ms"] = worst;
}
BENCHMARK(BM_IdleLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;  // the settings file is written into the current directory
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return EXIT_FAILURE;
    CreateForms();
    Form1->Schedule = ExampleSchedule();
    Form1->RunSimulation1Click();
    Form1->Schedule = ExampleSchedule();  // the grid check at the opening read the empty grid
    Form3->Button7Click();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
