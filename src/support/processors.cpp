// SPDX-License-Identifier: MIT
#include "processors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

unsigned ProcessorsHere() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1u, static_cast<unsigned>(CPU_COUNT(&set)));
    // hardware_concurrency may give 0 when the count is unknown, so the result is raised to 1.
    return std::max(1u, std::thread::hardware_concurrency());
}
