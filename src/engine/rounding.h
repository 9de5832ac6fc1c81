// SPDX-License-Identifier: MIT
#pragma once
// Real to integer conversions: to the nearest integer, ties to the even neighbour.

#include <cmath>
#include <cstdint>
#include <string>

// The nearest integer of x as a real, ties to even (0.5 -> 0, 1.5 -> 2, 2.5 -> 2).
inline double RoundHalfEven(double x) { return std::nearbyint(x); }

// x rounded, ties to even, then taken as a 32-bit signed integer, as decimal text.
std::string RoundToText(double x);
