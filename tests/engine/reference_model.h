// SPDX-License-Identifier: MIT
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

// What the model saw happen in one minute, noted at the point where each thing happens.
struct TReferenceMinute {
    int32_t CarsEntered = 0;
    int32_t BusesEntered = 0;
    int32_t LorriesEntered = 0;
    int64_t VehiclesTurnedAway = 0;
    int32_t VehiclesAfterArrivals = 0;
    bool TrafficHeld = false;             // the vehicle minute found the crossing in use and a vehicle on the road
    std::vector<int32_t> LeavingTimes;    // TimeOnRoad of each vehicle that left, in order
    int32_t PeopleArrived = 0;
    int64_t PeopleTurnedAway = 0;
    int32_t QueueBeforeCrossing = 0;
    int32_t PeopleCrossed = 0;
};

void ReferenceReset(TReferenceState& state);

// One minute: clock, vehicles, pedestrians. True when this tick brought the clock to 24:00.
// `minute`, when given, is emptied and then notes what happened.
bool ReferenceTick(TReferenceState& state, const TSimParams& params, const TDaySchedule& schedule,
                   TRandomSource& random, TReferenceMinute* minute = nullptr);

// Nearest integer, an exact half going to the even neighbour; written out rather than
// taken from the engine so the two do not share a mistake.
double ReferenceRoundHalfEven(double x);
