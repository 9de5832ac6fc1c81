#pragma once
// A second, deliberately plain model of the minute tick, written step by step from the
// rules of the day and kept apart from the engine so the two can be run side by side.
// It favours being obviously right over being fast: vectors that grow and shrink, the
// lead removed by erasing the front, the arrival loop taken literally.

#include <cstdint>
#include <vector>

#include "random_source.h"
#include "sim_types.h"

struct TReferenceVehicle {
    int32_t Kind = vkCar;
    int32_t Position = 0;
    int32_t TimeOnRoad = 0;
};

struct TReferenceState {
    int32_t Hour = 0;
    int32_t Minute = 0;
    std::vector<TReferenceVehicle> Vehicles;  // front is the lead; size is the number on the road
    std::vector<int32_t> WaitTimes;           // in order of arrival; size is the number waiting
    int32_t LorryCount = 0;
    int32_t BusCount = 0;
    int32_t CarCount = 0;
    int32_t CrossingCountdown = -1;
    bool CrossingActive = false;
    TSimStats Stats;
    int64_t TurnedAwayVehicles = 0;
    int64_t TurnedAwayPeople = 0;

    int32_t LastVehicle() const { return static_cast<int32_t>(Vehicles.size()) - 1; }
    int32_t LastPerson() const { return static_cast<int32_t>(WaitTimes.size()) - 1; }
};

void ReferenceReset(TReferenceState& state);

// One minute: clock, vehicles, pedestrians. True when this tick brought the clock to 24:00.
bool ReferenceTick(TReferenceState& state, const TSimParams& params, const TDaySchedule& schedule,
                   TRandomSource& random);

// Nearest integer, an exact half going to the even neighbour; written out rather than
// taken from the engine so the two do not share a mistake.
double ReferenceRoundHalfEven(double x);
