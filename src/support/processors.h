// SPDX-License-Identifier: MIT
#pragma once
// How many processors this process may run on.

// The processors of this process's affinity (taskset, a cluster job's share), at least 1; the
// machine's hardware threads where the affinity cannot be read. The default thread count of a
// run, in the batch runner and the experiment window alike.
unsigned ProcessorsHere();

// The most worker threads a run takes.
inline constexpr unsigned MaxThreads = 1024;
