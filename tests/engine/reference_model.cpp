// SPDX-License-Identifier: MIT
#include "reference_model.h"

#include <cmath>

namespace {

// The ticks at 24:00 and after have no row of their own: they use the last hour's.
const THourDemand& ReferenceDemand(const TDaySchedule& schedule, int32_t hour) {
    // The hour keeps rising when ticks run on past the end of the day, and an index of 24 would be
    // outside the schedule's rows 0 to 23.
    if (hour >= 24) {
        return schedule[23];
    }
    return schedule[static_cast<size_t>(hour)];
}

void ReferenceAddVehicle(TReferenceState& state, const TSimParams& params, TRandomSource& random,
                         TReferenceMinute& minute) {
    // A full table turns the arrival away before anything is drawn or counted.
    if (state.Vehicles.size() == static_cast<size_t>(VehicleCapacity)) {
        state.TurnedAwayVehicles = state.TurnedAwayVehicles + 1;
        minute.VehiclesTurnedAway = minute.VehiclesTurnedAway + 1;
        return;
    }
    state.Stats.TotalVehicles = state.Stats.TotalVehicles + 1;
    // r runs from 1 to 100 and is compared strictly. With 10 for lorries and 10 for buses, r of 1
    // to 9 is a lorry, 10 to 19 a bus and 20 to 100 a car.
    const int32_t r = static_cast<int32_t>(random.Random(100)) + 1;
    TReferenceVehicle vehicle;
    if (r < params.LorryPercent) {
        vehicle.Kind = vkLorry;
        state.LorryCount = state.LorryCount + 1;
        minute.LorriesEntered = minute.LorriesEntered + 1;
    } else if (r < params.LorryPercent + params.BusPercent) {
        vehicle.Kind = vkBus;
        state.BusCount = state.BusCount + 1;
        minute.BusesEntered = minute.BusesEntered + 1;
    } else {
        vehicle.Kind = vkCar;
        state.CarCount = state.CarCount + 1;
        minute.CarsEntered = minute.CarsEntered + 1;
    }
    vehicle.Position = 0;
    vehicle.TimeOnRoad = 0;
    // Appending keeps the front the oldest vehicle. Vehicles entering in one minute share position
    // 0 until the gap rule lets them leave one by one.
    state.Vehicles.push_back(vehicle);
}

void ReferenceAddPerson(TReferenceState& state, const TSimParams& params, TReferenceMinute& minute) {
    if (state.WaitTimes.size() == static_cast<size_t>(PeopleCapacity)) {
        state.TurnedAwayPeople = state.TurnedAwayPeople + 1;
        minute.PeopleTurnedAway = minute.PeopleTurnedAway + 1;
        return;
    }
    state.WaitTimes.push_back(0);
    minute.PeopleArrived = minute.PeopleArrived + 1;
    // Index 1 is the second person. Later arrivals find a higher index and do not restart a
    // running countdown, and one person alone never starts it.
    if (state.LastPerson() == 1) {
        state.CrossingCountdown = params.CrossingTime;
    }
}

// Evenly spread over MoveForward plus or minus MoveVariation: 80 and 10 give draws 0 to 20 and
// steps 70 to 90. The result can be 0 or negative.
int32_t ReferenceStep(const TSimParams& params, TRandomSource& random) {
    const uint32_t spread = static_cast<uint32_t>(2 * params.MoveVariation + 1);
    return params.MoveForward - params.MoveVariation + static_cast<int32_t>(random.Random(spread));
}

// The order of draws is part of the model: one for the arrivals, one per vehicle admitted, then
// one per step. Moving a draw changes every later number of a seeded run.
void ReferenceVehicleMinute(TReferenceState& state, const TSimParams& params,
                            const TDaySchedule& schedule, TRandomSource& random, TReferenceMinute& minute) {
    // Arrivals.
    {
        const int32_t demand = ReferenceDemand(schedule, state.Hour).Cars;
        // R is arrivals per minute in hundredths. A demand of 75 gives 125: one certain arrival,
        // and a second when the draw is below 25.
        double R = ReferenceRoundHalfEven(static_cast<double>(demand) * 100.0 / 60.0);
        // Drawn even when the demand is 0, and before the draws for vehicle kinds.
        const uint32_t draw = random.Random(100);
        while (R > 100) {
            R = R - 100;
            ReferenceAddVehicle(state, params, random, minute);
        }
        if (static_cast<double>(draw) < R) {
            ReferenceAddVehicle(state, params, random, minute);
        }
    }

    // Road statistics, after the arrivals and before anything moves.
    {
        const int32_t n = state.LastVehicle() + 1;
        int32_t S = 0;
        for (const TReferenceVehicle& vehicle : state.Vehicles) {
            S = S + VehicleLength[static_cast<size_t>(vehicle.Kind)];
        }
        if (n > state.Stats.MaxVehiclesOnRoad) {
            state.Stats.MaxVehiclesOnRoad = n;
        }
        // The newest minute weighs one half. From 0, counts of 4 and then 6 give 2 and then 4, not
        // the plain mean.
        state.Stats.AvgVehiclesOnRoad = (static_cast<double>(n) + state.Stats.AvgVehiclesOnRoad) / 2.0;
        if (S > state.Stats.MaxTotalLength) {
            state.Stats.MaxTotalLength = S;
        }
        state.Stats.AvgTotalLength = (static_cast<double>(S) + state.Stats.AvgTotalLength) / 2.0;
        minute.VehiclesAfterArrivals = n;
    }

    // Leaving here skips the clearing of CrossingActive, so the flag waits for the first minute
    // with a vehicle on the road.
    if (state.LastVehicle() == -1) {
        return;
    }

    // Movement.
    {
        const int32_t mid =
            static_cast<int32_t>(ReferenceRoundHalfEven(static_cast<double>(params.RoadLength) / 2.0));
        TReferenceVehicle& lead = state.Vehicles[0];
        // A held lead keeps the whole road still, and no steps are drawn in that minute.
        const bool leadHeld = state.CrossingActive && lead.Position <= mid;
        if (!leadHeld) {
            const int32_t step = ReferenceStep(params, random);
            lead.Position = lead.Position + step;

            bool held = false;
            for (int32_t i = 1; i <= state.LastVehicle(); ++i) {
                TReferenceVehicle& own = state.Vehicles[static_cast<size_t>(i)];
                // The vehicle ahead has already moved this minute, so the gap is measured to its
                // new position.
                const TReferenceVehicle& ahead = state.Vehicles[static_cast<size_t>(i - 1)];
                const int32_t followerStep = ReferenceStep(params, random);
                if (held) {
                    continue;  // still drew its step
                }
                // The full step is tested, before the gap shortens it. With mid at 500, a step of
                // 70 from 430 may land on it, while 80 from 450 holds this vehicle and those
                // behind.
                if (state.CrossingActive && own.Position <= mid && followerStep > mid - own.Position) {
                    held = true;
                    continue;
                }
                const int32_t gap =
                    ahead.Position - own.Position - VehicleLength[static_cast<size_t>(own.Kind)] - 10;
                int32_t move = followerStep < gap ? followerStep : gap;
                // Vehicles that entered together have a negative gap, which would otherwise push
                // them backwards. The lead has no such floor.
                if (move < 0) {
                    move = 0;
                }
                own.Position = own.Position + move;
            }
        }
    }

    // Time on the road.
    for (TReferenceVehicle& vehicle : state.Vehicles) {
        vehicle.TimeOnRoad = vehicle.TimeOnRoad + 1;
    }

    // The flag stood while there was traffic: this is the minute it held.
    if (state.CrossingActive) {
        minute.TrafficHeld = true;
    }
    // Cleared before the pedestrian minute, which may set it again for the next tick.
    state.CrossingActive = false;

    // Exits: only strictly beyond the end of the road.
    while (!state.Vehicles.empty() && state.Vehicles[0].Position > params.RoadLength) {
        // Only the front is tested, so a vehicle behind can leave in the same minute once it has
        // become the front.
        const int32_t t = state.Vehicles[0].TimeOnRoad;
        if (t > state.Stats.MaxTimeOnRoad) {
            state.Stats.MaxTimeOnRoad = t;
        }
        state.Stats.AvgTimeOnRoad = (static_cast<double>(t) + state.Stats.AvgTimeOnRoad) / 2.0;
        minute.LeavingTimes.push_back(t);
        state.Vehicles.erase(state.Vehicles.begin());
    }
}

// Runs after the vehicles, so a crossing that starts here first holds traffic in the next tick.
// People take no draw of their own.
void ReferencePedestrianMinute(TReferenceState& state, const TSimParams& params,
                               const TDaySchedule& schedule, TRandomSource& random, TReferenceMinute& minute) {
    {
        const int32_t demand = ReferenceDemand(schedule, state.Hour).People;
        double R = ReferenceRoundHalfEven(static_cast<double>(demand) * 100.0 / 60.0);
        const uint32_t draw = random.Random(100);
        while (R > 100) {
            R = R - 100;
            ReferenceAddPerson(state, params, minute);
        }
        if (static_cast<double>(draw) < R) {
            ReferenceAddPerson(state, params, minute);
        }
    }

    for (int32_t& wait : state.WaitTimes) {
        // This minute's arrivals are counted too, so a newcomer ends its first minute with a wait
        // of 1.
        wait = wait + 1;
    }

    minute.QueueBeforeCrossing = state.LastPerson() + 1;

    // Crossing before counting down: the minute that reaches 0 does not cross yet.
    if (state.CrossingCountdown == 0) {
        minute.PeopleCrossed = static_cast<int32_t>(state.WaitTimes.size());
        state.WaitTimes.clear();
        state.CrossingActive = true;
        // -1 means no countdown is running. Left at 0, the next minute would cross again.
        state.CrossingCountdown = -1;
    }
    if (state.CrossingCountdown > 0) {
        // A countdown set to 3 in tick 2 ends that tick at 2 and reaches 0 in tick 4, so the
        // people cross in tick 5.
        state.CrossingCountdown = state.CrossingCountdown - 1;
    }
}

}  // namespace

// On an exact half the even neighbour is chosen: 2.5 has 2 below it and stays at 2, while 1.5 has
// 1 below it and goes up to 2.
double ReferenceRoundHalfEven(double x) {
    const double below = std::floor(x);
    const double fraction = x - below;
    if (fraction < 0.5) {
        return below;
    }
    if (fraction > 0.5) {
        return below + 1.0;
    }
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

void ReferenceReset(TReferenceState& state) {
    state.Hour = 0;
    state.Minute = 0;
    state.Vehicles.clear();
    state.WaitTimes.clear();
    state.LorryCount = 0;
    state.BusCount = 0;
    state.CarCount = 0;
    state.CrossingCountdown = -1;
    state.Stats = TSimStats{};
    state.TurnedAwayVehicles = 0;
    state.TurnedAwayPeople = 0;
    // CrossingActive carries over into the new day.
}

// The clock moves first, so tick 60 already uses the demand of hour 1. The result is true at the
// tick that makes Hour 24, and not at later ones.
bool ReferenceTick(TReferenceState& state, const TSimParams& params, const TDaySchedule& schedule,
                   TRandomSource& random, TReferenceMinute* minute) {
    TReferenceMinute unused;
    TReferenceMinute& noted = minute != nullptr ? *minute : unused;
    // Emptied here so that a caller can pass the same record every tick without leaving times
    // piling up.
    noted = TReferenceMinute{};
    bool endOfDay = false;
    state.Minute = state.Minute + 1;
    if (state.Minute == 60) {
        state.Minute = 0;
        state.Hour = state.Hour + 1;
        if (state.Hour == 24) {
            endOfDay = true;
        }
    }
    ReferenceVehicleMinute(state, params, schedule, random, noted);
    ReferencePedestrianMinute(state, params, schedule, random, noted);
    return endOfDay;
}
