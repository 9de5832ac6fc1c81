// SPDX-License-Identifier: MIT
#pragma once
// Waiting awake, for a thread that has a processor of its own and expects what it waits for
// within a fraction of a millisecond: waking a sleeping thread costs the thread that wakes it
// far more than that on a virtual machine (measured: hundreds of microseconds in busy minutes).

#include <chrono>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// How long a thread waits awake before it goes to sleep.
inline constexpr std::chrono::microseconds SpinTime{2000};

inline void SpinPause() {
#if defined(__SSE2__)
    _mm_pause();
#endif
}

// Waits awake until `ready()` or until `until`.
template <class TReady>
void SpinUntil(TReady&& ready, std::chrono::steady_clock::time_point until) {
    do
        for (int k = 0; k < 64 && !ready(); ++k) SpinPause();
    while (!ready() && std::chrono::steady_clock::now() < until);
}
