// SPDX-License-Identifier: MIT
#include "rounding.h"

std::string RoundToText(double x) {
    const double r = RoundHalfEven(x);
    // Taken as a 32-bit integer: values beyond it wrap, as a 32-bit store would.
    int64_t wide = 0;
    if (r >= -9.2e18 && r <= 9.2e18) wide = static_cast<int64_t>(r);
    return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide))));
}
