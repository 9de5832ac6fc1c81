// SPDX-License-Identifier: MIT
#include "simulation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace {

// The engine is written once for any random source. Through the interface every draw is a
// call, so tests script them and see each range; the program's generator is a final type,
// whose draws are read inline from its block.

// Parameters outside their ranges may reach the engine from a loaded file: the
// arithmetic runs in 64 bits and positions saturate, so nothing overflows.
int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// RoadLength / 2 rounded, ties to even, in integers: an odd length goes to the even neighbour.
int64_t Midpoint(int32_t roadLength) {
    const int64_t half = roadLength >> 1;  // rounded down, also below 0
    return (roadLength & 1) ? half + (half & 1) : half;
}

// A vehicle's step for the minute: MoveForward - MoveVariation + Random(2 MoveVariation + 1).
struct TStepRule {
    explicit TStepRule(const TSimParams& params)
        : Least(static_cast<int64_t>(params.MoveForward) - params.MoveVariation),
          Range(static_cast<uint32_t>(
              std::clamp<int64_t>(2 * static_cast<int64_t>(params.MoveVariation) + 1, 1, 0xFFFFFFFFLL))) {}
    int64_t Least;   // the smallest step
    uint32_t Range;  // the number of possible steps, the draw's N
};

// The steps of a minute's vehicles, front to back: through the interface, one call each.
template <class TSource>
class TStepDraws {
public:
    TStepDraws(TSource& random, const TStepRule& rule) : Random(random), Rule(rule) {}
    int64_t Next() { return Rule.Least + Random.Random(Rule.Range); }
    // Draws `count` steps whose values are not needed.
    void Pass(int64_t count) {
        for (; count > 0; --count) Random.Random(Rule.Range);
    }
    void Finish() {}

private:
    TSource& Random;
    TStepRule Rule;
};

// With the program's generator, straight from its block of outputs: the place in the block
// stays in a register instead of going through the generator at every draw.
template <>
class TStepDraws<TMersenneRandom> {
public:
    TStepDraws(TMersenneRandom& random, const TStepRule& rule) : Random(random), Rule(rule) { Load(); }
    int64_t Next() {
        if (At == End) {
            Random.Skip(static_cast<size_t>(End - Start));
            Load();
        }
        return Rule.Least + TMersenneRandom::Scale(*At++, Rule.Range);
    }
    // Only moves the generator on: the values are not needed.
    void Pass(int64_t count) {
        Finish();
        Random.Discard(static_cast<uint64_t>(count));
        Load();
    }
    // Hands the place reached back to the generator; called once, after the last draw.
    void Finish() { Random.Skip(static_cast<size_t>(At - Start)); }

private:
    void Load() {
        const auto ahead = Random.Ahead();
        Start = At = ahead.data();
        End = Start + ahead.size();
    }
    TMersenneRandom& Random;
    TStepRule Rule;
    const uint32_t* Start = nullptr;
    const uint32_t* At = nullptr;
    const uint32_t* End = nullptr;
};

// What the pass over the road sums up.
struct TRoadSums {
    int32_t TotalLength = 0;  // of the vehicles on the road, which movement does not change
    int64_t PositionSum = 0;  // after the movement
};

// Movement and each vehicle's minute on the road (steps 4 and 5), in one pass over the road
// that also sums it up.
template <class TSource>
TRoadSums MoveVehicles(TSimState& state, const TSimParams& params, TSource& random) {
    TVehicle* v = state.Vehicles.Data();
    const int32_t last = state.LastVehicle;
    const int64_t mid = Midpoint(params.RoadLength);
    const bool crossing = state.CrossingActive;
    TRoadSums sums;
    const auto minuteOnRoad = [&sums](TVehicle& w) {
        w.TimeOnRoad += 1;
        sums.TotalLength += VehicleLength[w.Kind];
        sums.PositionSum += w.Position;
    };

    if (crossing && v[0].Position <= mid) {  // the lead stops, and everyone with it
        for (int32_t i = 0; i <= last; ++i) minuteOnRoad(v[i]);
        return sums;
    }
    TStepDraws<TSource> steps(random, TStepRule(params));
    v[0].Position = Saturate(v[0].Position + steps.Next());
    minuteOnRoad(v[0]);

    // Whether the crossing could hold a follower standing at `pos` this minute.
    const TStepRule rule(params);
    const int64_t longestStep = rule.Least + rule.Range - 1;
    const auto mayBeHeld = [&](int64_t pos) { return crossing && pos <= mid && longestStep > mid - pos; };

    int32_t i = 1;
    while (i <= last) {
        const int64_t step = steps.Next();
        const int64_t pos = v[i].Position;
        if (crossing && pos <= mid && step > mid - pos) break;  // held, with all behind it
        // The gap rule, move := max(min(step, gap), 0) with gap := ahead - pos - length - 10,
        // as a new position. It never passes the vehicle ahead, so it needs no saturation.
        const int64_t limit = static_cast<int64_t>(v[i - 1].Position) - VehicleLength[v[i].Kind] - 10;
        const int64_t moved = std::max(std::min(pos + step, limit), pos);
        v[i].Position = static_cast<int32_t>(moved);
        minuteOnRoad(v[i]);
        ++i;
        // A follower that stays put leaves the next one, if it stands at the same position, a
        // negative gap: that one stays too, and so on along the queue at the start of the road
        // that high demand builds. They only draw their steps, unless one could be held.
        if (moved == pos && !mayBeHeld(pos)) {
            const int32_t from = i;
            for (; i <= last && v[i].Position == pos; ++i) minuteOnRoad(v[i]);
            steps.Pass(i - from);
        }
    }
    if (i <= last) {  // held at i: it and those behind stay, and still draw their steps
        for (int32_t k = i; k <= last; ++k) minuteOnRoad(v[k]);
        steps.Pass(last - i);
    }
    steps.Finish();
    return sums;
}

template <class TSource>
int64_t ArrivalCountOf(int32_t demandPerHour, TSource& random) {
    // R := D * 100 / 60 rounded, ties to even, in integers: 5D/3 never lies halfway between
    // two integers, so R = floor((10D + 3) / 6); below 0, any R under 1 means no arrival.
    const int64_t r = (10 * static_cast<int64_t>(demandPerHour) + 3) / 6;
    const uint32_t draw = random.Random(100);
    if (r < 1) return 0;  // no arrival: the loop does not run and no draw is below r
    // The whole hundreds above the first as certain arrivals, then one more by chance:
    // the loop "while r > 100: r -= 100, one arrival", counted at once.
    const int64_t hundreds = (r - 1) / 100;
    const int64_t rest = r - 100 * hundreds;
    return hundreds + (draw < rest ? 1 : 0);
}

template <class TSource>
void AddVehicleOf(TSimState& state, const TSimParams& params, TSource& random) {
    if (state.LastVehicle + 1 >= VehicleCapacity) {  // a full table turns the arrival away
        state.TurnedAwayVehicles += 1;
        return;
    }
    state.Stats.TotalVehicles += 1;
    const int64_t r = static_cast<int64_t>(random.Random(100)) + 1;
    int32_t kind = vkCar;
    if (r < params.LorryPercent) {
        kind = vkLorry;
        state.LorryCount += 1;
    } else if (r < static_cast<int64_t>(params.LorryPercent) + params.BusPercent) {
        kind = vkBus;
        state.BusCount += 1;
    } else {
        state.CarCount += 1;
    }
    TVehicle& v = state.Vehicles.Append(state.LastVehicle + 1);
    state.LastVehicle += 1;
    v = TVehicle{kind, 0, 0};
}
template <class TSource>
void VehicleMinuteOf(TSimState& state, const TSimParams& params, const TDaySchedule& schedule,
                   TSource& random, TMinuteReport* report) {
    // 1. Arrivals; those that find the table full are turned away without a kind draw.
    const std::array<int32_t, 3> enteredBefore = {state.CarCount, state.BusCount, state.LorryCount};
    const int64_t arrivals = ArrivalCountOf(DemandForHour(schedule, state.Hour).Cars, random);
    const int64_t room = VehicleCapacity - (static_cast<int64_t>(state.LastVehicle) + 1);
    const int64_t entering = std::min(arrivals, room);
    for (int64_t k = 0; k < entering; ++k) AddVehicleOf(state, params, random);
    state.TurnedAwayVehicles += arrivals - entering;

    // 4. and 5. Movement and the minute on the road; the same pass sums the vehicle lengths
    // for step 2 (movement does not change them, and nothing reads the statistics between).
    const int32_t n = state.LastVehicle + 1;
    const TRoadSums road = n > 0 ? MoveVehicles(state, params, random) : TRoadSums{};
    int32_t totalLength = road.TotalLength;
    int64_t positionSum = road.PositionSum;

    // 2. Road statistics, as the road stood after the arrivals and before any movement.
    TSimStats& stats = state.Stats;
    if (n > stats.MaxVehiclesOnRoad) stats.MaxVehiclesOnRoad = n;
    stats.AvgVehiclesOnRoad = (n + stats.AvgVehiclesOnRoad) / 2;
    if (totalLength > stats.MaxTotalLength) stats.MaxTotalLength = totalLength;
    stats.AvgTotalLength = (totalLength + stats.AvgTotalLength) / 2;

    if (report) {
        report->Entered = {state.CarCount - enteredBefore[vkCar], state.BusCount - enteredBefore[vkBus],
                           state.LorryCount - enteredBefore[vkLorry]};
        report->VehiclesTurnedAway = arrivals - entering;
        report->VehiclesAfterArrivals = n;
        // As an empty road leaves them; a minute with traffic sets them again below.
        report->TrafficHeld = false;
        report->VehiclesLeft = 0;
        report->TimeOnRoadLeft = 0;
        report->VehiclesOnRoad = n;
        report->TotalLength = totalLength;
        report->PositionSum = 0;
    }

    // 3. An empty road ends the minute, and CrossingActive keeps its value.
    if (n == 0) return;

    // 6. The crossing has held the traffic for its one minute.
    const bool held = state.CrossingActive;
    state.CrossingActive = false;

    // 7. Exits: the lead leaves once it is strictly beyond the end of the road.
    int32_t left = 0;
    int64_t timeLeft = 0;
    while (state.LastVehicle >= 0 && state.Vehicles[0].Position > params.RoadLength) {
        const TVehicle& lead = state.Vehicles[0];
        const int32_t t = lead.TimeOnRoad;
        if (t > stats.MaxTimeOnRoad) stats.MaxTimeOnRoad = t;
        stats.AvgTimeOnRoad = (t + stats.AvgTimeOnRoad) / 2;
        left += 1;
        timeLeft += t;
        positionSum -= lead.Position;
        totalLength -= VehicleLength[lead.Kind];
        if (report && report->LeavingTimes) report->LeavingTimes->push_back(t);
        state.Vehicles.RemoveLead(state.LastVehicle + 1);
        state.LastVehicle -= 1;
    }

    if (report) {
        report->TrafficHeld = held;
        report->VehiclesLeft = left;
        report->TimeOnRoadLeft = timeLeft;
        report->VehiclesOnRoad = state.LastVehicle + 1;
        report->TotalLength = totalLength;
        report->PositionSum = positionSum;
    }
}

template <class TSource>
void PedestrianMinuteOf(TSimState& state, const TSimParams& params, const TDaySchedule& schedule,
                      TSource& random, TMinuteReport* report) {
    const int64_t arrivals = ArrivalCountOf(DemandForHour(schedule, state.Hour).People, random);
    const int64_t room = PeopleCapacity - (static_cast<int64_t>(state.LastPerson) + 1);
    const int64_t entering = std::min(arrivals, room);
    for (int64_t k = 0; k < entering; ++k) AddPerson(state, params);
    state.TurnedAwayPeople += arrivals - entering;

    int32_t* wait = state.WaitTimes.data();
    for (int32_t k = 0; k <= state.LastPerson; ++k) wait[k] += 1;

    const int32_t queue = state.LastPerson + 1;
    int32_t crossed = 0;
    if (state.CrossingCountdown == 0) {
        crossed = queue;
        state.LastPerson = -1;
        state.CrossingActive = true;
        state.CrossingCountdown = -1;
    }
    if (state.CrossingCountdown > 0) state.CrossingCountdown -= 1;

    if (report) {
        report->PeopleArrived = static_cast<int32_t>(entering);
        report->PeopleTurnedAway = arrivals - entering;
        report->QueueBeforeCrossing = queue;
        report->PeopleCrossed = crossed;
        report->PeopleWaiting = state.LastPerson + 1;
    }
}

template <class TSource>
bool SimulationTickOf(TSimState& state, const TSimParams& params, const TDaySchedule& schedule,
                    TSource& random, TMinuteReport* report) {
    if (report) {
        std::vector<int32_t>* const times = report->LeavingTimes;
        *report = TMinuteReport{};
        report->LeavingTimes = times;
        if (times) times->clear();
    }
    bool endOfDay = false;
    state.Minute += 1;
    if (state.Minute == MinutesPerHour) {
        state.Minute = 0;
        state.Hour += 1;
        endOfDay = state.Hour == static_cast<int32_t>(HoursPerDay);
    }
    VehicleMinuteOf(state, params, schedule, random, report);
    PedestrianMinuteOf(state, params, schedule, random, report);
    return endOfDay;
}

}  // namespace

TVehicle& TVehicleTable::Append(int32_t count) {
    if (Head + static_cast<size_t>(count) == Slots.size()) {
        std::memmove(Slots.data(), Slots.data() + Head, static_cast<size_t>(count) * sizeof(TVehicle));
        Head = 0;
    }
    return Slots[Head + static_cast<size_t>(count)];
}

void TVehicleTable::RemoveLead(int32_t count) {
    Head = count > 1 ? Head + 1 : 0;
}

void ResetSimulation(TSimState& state) {
    state.Hour = 0;
    state.Minute = 0;
    state.LastVehicle = -1;
    state.LastPerson = -1;
    state.LorryCount = 0;
    state.BusCount = 0;
    state.CarCount = 0;
    state.CrossingCountdown = -1;
    state.Stats = TSimStats{};
    state.TurnedAwayVehicles = 0;
    state.TurnedAwayPeople = 0;
}

const THourDemand& DemandForHour(const TDaySchedule& schedule, int32_t hour) {
    return schedule[static_cast<size_t>(std::clamp(hour, 0, static_cast<int32_t>(HoursPerDay) - 1))];
}

void AddPerson(TSimState& state, const TSimParams& params) {
    if (state.LastPerson + 1 >= PeopleCapacity) {
        state.TurnedAwayPeople += 1;
        return;
    }
    state.LastPerson += 1;
    state.WaitTimes[static_cast<size_t>(state.LastPerson)] = 0;
    if (state.LastPerson == 1) state.CrossingCountdown = params.CrossingTime;
}

int64_t PositionSum(const TSimState& state) {
    int64_t sum = 0;
    const TVehicle* v = state.Vehicles.Data();
    for (int32_t i = 0; i <= state.LastVehicle; ++i) sum += v[i].Position;
    return sum;
}

bool SimulationTick(TSimState& state, const TSimParams& params, const TDaySchedule& schedule,
                    TRandomSource& random, TMinuteReport* report) {
    return SimulationTickOf(state, params, schedule, random, report);
}

bool SimulationTick(TSimState& state, const TSimParams& params, const TDaySchedule& schedule,
                    TMersenneRandom& random, TMinuteReport* report) {
    return SimulationTickOf(state, params, schedule, random, report);
}

void VehicleMinute(TSimState& state, const TSimParams& params, const TDaySchedule& schedule,
                   TRandomSource& random, TMinuteReport* report) {
    VehicleMinuteOf(state, params, schedule, random, report);
}

void AddVehicle(TSimState& state, const TSimParams& params, TRandomSource& random) {
    AddVehicleOf(state, params, random);
}

void PedestrianMinute(TSimState& state, const TSimParams& params, const TDaySchedule& schedule,
                      TRandomSource& random, TMinuteReport* report) {
    PedestrianMinuteOf(state, params, schedule, random, report);
}

int64_t ArrivalCount(int32_t demandPerHour, TRandomSource& random) { return ArrivalCountOf(demandPerHour, random); }
