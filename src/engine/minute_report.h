// SPDX-License-Identifier: MIT
#pragma once
// What one simulated minute did, told by the engine as it happens. SimulationTick fills it
// when given one; nothing in it is worked out afterwards from the state.

#include <array>
#include <cstdint>
#include <vector>

struct TMinuteReport {
    // Vehicle minute.
    std::array<int32_t, 3> Entered{};  // vehicles added to the road, by TVehicleKind
    int64_t VehiclesTurnedAway = 0;    // arrivals that found the vehicle table full
    int32_t VehiclesAfterArrivals = 0; // on the road after the arrivals, before anything moved
    bool TrafficHeld = false;          // the crossing held the traffic: its flag stood and the road had a vehicle
    int32_t VehiclesLeft = 0;          // left at the far end
    int64_t TimeOnRoadLeft = 0;        // sum of the TimeOnRoad of those that left, minutes

    // Pedestrian minute.
    int32_t PeopleArrived = 0;         // joined the queue
    int64_t PeopleTurnedAway = 0;      // arrivals that found the queue full
    int32_t QueueBeforeCrossing = 0;   // people waiting after the arrivals, before any crossing
    int32_t PeopleCrossed = 0;         // crossed together this minute

    // The road and the queue as the minute leaves them.
    int32_t VehiclesOnRoad = 0;
    int32_t TotalLength = 0;           // sum of VehicleLength over the vehicles on the road
    int64_t PositionSum = 0;           // sum of Position over the vehicles on the road
    int32_t PeopleWaiting = 0;

    // When set, the TimeOnRoad of each vehicle that left, in order of leaving; the tick
    // empties it first.
    std::vector<int32_t>* LeavingTimes = nullptr;

    int32_t VehiclesEntered() const { return Entered[0] + Entered[1] + Entered[2]; }
};
