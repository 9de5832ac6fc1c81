#include "day_run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>

#include "simulation.h"
#include "trace.h"

namespace {

// Hands back one recorded draw, to replay an arrival count.
class TReplayRandom final : public TRandomSource {
public:
    explicit TReplayRandom(uint32_t value) : Value(value) {}
    uint32_t Random(uint32_t) override { return Value; }

private:
    uint32_t Value;
};

// The longest step a vehicle can take in one minute.
int64_t LongestStep(const TSimParams& params) {
    return static_cast<int64_t>(params.MoveForward) + std::abs(static_cast<int64_t>(params.MoveVariation));
}

}  // namespace

double TDayFigures::MeanTimeOnRoad() const {
    if (VehiclesLeft == 0) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(TimeOnRoadSum) / static_cast<double>(VehiclesLeft);
}

void TDayObserver::Before(const TSimState& state, const TSimParams& params) {
    VehiclesBefore = state.LastVehicle + 1;
    TotalBefore = state.Stats.TotalVehicles;
    PeopleBefore = state.LastPerson + 1;
    TurnedAwayPeopleBefore = state.TurnedAwayPeople;

    FrontTimes.clear();
    const int64_t reach = static_cast<int64_t>(params.RoadLength) - LongestStep(params);
    const TVehicle* v = state.Vehicles.Data();
    for (int32_t i = 0; i < VehiclesBefore && v[i].Position > reach; ++i) FrontTimes.push_back(v[i].TimeOnRoad);
}

void TDayObserver::After(const TSimState& state, const TDaySchedule& schedule, uint32_t pedestrianDraw,
                         uint32_t pedestrianRange) {
    ++Ticks;
    const int32_t vehiclesAfter = state.LastVehicle + 1;
    VehicleMinutes += vehiclesAfter;

    // Vehicles: before + entered - after have left, the front ones first.
    const int64_t entered = static_cast<int64_t>(state.Stats.TotalVehicles) - TotalBefore;
    const int64_t leaving = VehiclesBefore + entered - vehiclesAfter;
    if (entered < 0 || leaving < 0) throw std::logic_error("vehicle counts went backwards in a tick");
    for (int64_t k = 0; k < leaving; ++k) {
        int32_t t = 1;  // one that entered this very minute
        if (k < VehiclesBefore) {
            if (k >= static_cast<int64_t>(FrontTimes.size()))
                throw std::logic_error("a vehicle left from beyond one step of the end of the road");
            t = FrontTimes[static_cast<size_t>(k)] + 1;
        }
        TimeOnRoadSum += t;
        if (KeepLeavingTimes) LeavingTimes.push_back(t);
    }
    VehiclesLeft += leaving;

    // People: the tick's last draw was the pedestrian arrival draw; replay it for the count.
    if (pedestrianRange != 100) throw std::logic_error("the last draw of a tick was not the pedestrian draw");
    TReplayRandom replay(pedestrianDraw);
    const int64_t arrived = ArrivalCount(DemandForHour(schedule, state.Hour).People, replay);
    const int64_t joined = arrived - (state.TurnedAwayPeople - TurnedAwayPeopleBefore);
    const int64_t waiting = PeopleBefore + joined;
    const int32_t peopleAfter = state.LastPerson + 1;
    LongestQueue = static_cast<int32_t>(std::max<int64_t>(LongestQueue, waiting));
    if (peopleAfter == waiting) return;
    if (peopleAfter != 0) throw std::logic_error("the queue changed in a way other than arrivals or a crossing");
    PeopleCrossed += waiting;
}

TDayFigures TDayObserver::Figures(const TSimState& state) const {
    TDayFigures f;
    f.Stats = state.Stats;
    f.MeanVehiclesOnRoad = Ticks == 0 ? 0.0 : static_cast<double>(VehicleMinutes) / static_cast<double>(Ticks);
    f.VehiclesLeft = VehiclesLeft;
    f.TimeOnRoadSum = TimeOnRoadSum;
    f.PeopleCrossed = PeopleCrossed;
    f.LongestQueue = LongestQueue;
    f.TurnedAwayVehicles = state.TurnedAwayVehicles;
    return f;
}

TDayFigures RunDay(const TSimParams& params, const TDaySchedule& schedule, uint32_t seed, uint32_t replication,
                   std::string* trace, TSimState* scratch) {
    // The state is large; keep it off the worker's stack.
    std::unique_ptr<TSimState> fresh;
    if (!scratch) fresh = std::make_unique<TSimState>();
    TSimState* const state = scratch ? scratch : fresh.get();
    state->CrossingActive = false;
    ResetSimulation(*state);
    TRecordingRandom random(seed);
    TDayObserver observer;
    for (int32_t tick = 1; tick <= TicksPerDay; ++tick) {
        observer.Before(*state, params);
        SimulationTick(*state, params, schedule, random);
        observer.After(*state, schedule, random.LastDraw, random.LastRange);
        if (trace) AppendTraceRow(*trace, replication, tick, *state);
    }
    return observer.Figures(*state);
}
