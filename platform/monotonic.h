// The clock of the real desktops' counter and the paced loop's sleep on it:
// CLOCK_MONOTONIC in nanoseconds, the clock std::chrono::steady_clock reads.
//
//     int64_t deadline = monotonicnow() + 17543859;
//     monotonicsleepuntil(deadline - margin);   // wakes a little late
//     while (monotonicnow() < deadline) {}      // the last stretch
#pragma once

#include <cstdint>

// What the sleeping thread asks of the kernel, in nanoseconds. The timer
// slack is what it may add to a wake-up to group it with others (50 us by
// default, which would be most of the lateness). The slice is the run time
// the fair scheduler grants it at a time: the shortest one gives a woken
// thread the earliest deadline, so on a busy machine it preempts the task
// that runs rather than waiting for that task's slice to end (kernels from
// 6.12; older ones ignore it).
enum : long { sleepslack = 1000, sleepslice = 100000 };

int64_t monotonicnow();

// Sleeps until the clock reads at least until, and returns at once when it
// already does. The first call from a thread sets that thread's timer slack
// and slice.
void monotonicsleepuntil(int64_t until);

// What that first call does; true when both took.
bool pacethread();
