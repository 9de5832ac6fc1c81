// SPDX-License-Identifier: MIT
#pragma once
// The simulation engine: reset and the minute tick of vehicles and pedestrians.

#include "minute_report.h"
#include "random_source.h"
#include "sim_types.h"

// Puts the state back to 00:00: empty road, nobody waiting, statistics zero.
// Leaves CrossingActive and the table contents as they are.
void ResetSimulation(TSimState& state);

// One simulated minute: clock, vehicle minute, pedestrian minute.
// Returns true when this tick brought the clock to 24:00. `report`, when given, is cleared
// and then tells what the minute did; it changes neither the draws nor the results.
bool SimulationTick(TSimState& state, const TSimParams& params, const TDaySchedule& schedule,
                    TRandomSource& random, TMinuteReport* report = nullptr);
// The same with the program's generator, whose draws are read without a call each.
bool SimulationTick(TSimState& state, const TSimParams& params, const TDaySchedule& schedule,
                    TMersenneRandom& random, TMinuteReport* report = nullptr);

// The two halves of a tick. Each sets its own fields of `report` (the road fields belong
// to the vehicle minute) and appends to its LeavingTimes.
void VehicleMinute(TSimState& state, const TSimParams& params, const TDaySchedule& schedule,
                   TRandomSource& random, TMinuteReport* report = nullptr);
// Appends one arriving vehicle; on a full table it is turned away without a draw.
void AddVehicle(TSimState& state, const TSimParams& params, TRandomSource& random);

void PedestrianMinute(TSimState& state, const TSimParams& params, const TDaySchedule& schedule,
                      TRandomSource& random, TMinuteReport* report = nullptr);
// Appends one arriving person; on a full queue the person is turned away.
void AddPerson(TSimState& state, const TSimParams& params);

// Arrivals this minute for a demand of D per hour; makes exactly one draw.
int64_t ArrivalCount(int32_t demandPerHour, TRandomSource& random);

// The demand entry a tick uses: hours beyond 23 (the 24:00 tick and later) use hour 23.
const THourDemand& DemandForHour(const TDaySchedule& schedule, int32_t hour);

// Sum of Position over the vehicles on the road.
int64_t PositionSum(const TSimState& state);
