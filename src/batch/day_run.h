#pragma once
// One reproducible day: a fresh state, a seeded generator, 1440 ticks, and the figures
// that the halving averages of the statistics cannot give.

#include <cstdint>
#include <string>
#include <vector>

#include "random_source.h"
#include "sim_types.h"

inline constexpr int32_t TicksPerDay = 1440;

// What one day gives, read after its final tick.
struct TDayFigures {
    TSimStats Stats;                 // the seven statistics as they stand after tick 1440
    double MeanVehiclesOnRoad = 0;   // mean over ticks 1..1440 of the vehicles on the road after the tick
    int64_t VehiclesLeft = 0;        // vehicles that left at the far end
    int64_t TimeOnRoadSum = 0;       // sum of the TimeOnRoad of those vehicles, minutes
    int64_t PeopleCrossed = 0;       // people who crossed the road
    int32_t LongestQueue = 0;        // most people waiting at once: a minute's queue after its arrivals
    int64_t TurnedAwayVehicles = 0;  // arrivals that found the vehicle table full

    // Mean TimeOnRoad of the vehicles that left; NaN when none left.
    double MeanTimeOnRoad() const;
};

// The generator of a day, remembering its last draw: the pedestrian arrival draw is the
// last of every tick, and replaying it tells how many people arrived in that minute.
class TRecordingRandom final : public TRandomSource {
public:
    explicit TRecordingRandom(uint32_t seed) : Source(seed) {}
    uint32_t Random(uint32_t N) override {
        LastRange = N;
        LastDraw = Source.Random(N);
        return LastDraw;
    }
    uint32_t LastDraw = 0;
    uint32_t LastRange = 0;

private:
    TMersenneRandom Source;
};

// Watches ticks from outside the engine. Call Before, run one SimulationTick, call After.
// Vehicles leave only from the front, so the leavers of a tick are the first entries of
// the road as it stood before the tick (followed by that tick's arrivals), each one
// minute older. Only vehicles within one longest step of the end can leave, so only
// those are remembered.
class TDayObserver {
public:
    void Before(const TSimState& state, const TSimParams& params);
    // `pedestrianDraw` is the tick's last draw (the pedestrian arrival draw, range 100).
    // Throws std::logic_error when the state changed in a way the observer cannot explain.
    void After(const TSimState& state, const TDaySchedule& schedule, uint32_t pedestrianDraw,
               uint32_t pedestrianRange);

    // The figures so far; Stats and TurnedAwayVehicles are taken from `state`.
    TDayFigures Figures(const TSimState& state) const;

    // TimeOnRoad of each vehicle that left, in order of leaving (kept only when asked for).
    bool KeepLeavingTimes = false;
    std::vector<int32_t> LeavingTimes;

private:
    int32_t VehiclesBefore = 0;
    int32_t TotalBefore = 0;
    int32_t PeopleBefore = 0;
    int64_t TurnedAwayPeopleBefore = 0;
    std::vector<int32_t> FrontTimes;  // TimeOnRoad of the vehicles that may leave this tick

    int64_t Ticks = 0;
    int64_t VehicleMinutes = 0;  // sum over ticks of the vehicles on the road after the tick
    int64_t VehiclesLeft = 0;
    int64_t TimeOnRoadSum = 0;
    int64_t PeopleCrossed = 0;
    int32_t LongestQueue = 0;
};

// Runs day `replication` with `seed`: a fresh TSimState (CrossingActive false), a reset and
// 1440 ticks. When `trace` is given, one row per tick is appended to it.
// `scratch`, when given, is used instead of a new state: with CrossingActive cleared and a
// reset it starts the day exactly as a fresh one does (what lies beyond the last entries is
// never read), and it spares a worker the allocation of a large state for every day.
TDayFigures RunDay(const TSimParams& params, const TDaySchedule& schedule, uint32_t seed,
                   uint32_t replication, std::string* trace, TSimState* scratch = nullptr);
