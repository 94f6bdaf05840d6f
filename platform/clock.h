// Monotonic clock of the platform.
#pragma once

#include <cstdint>

namespace platform {

struct Clock {
    // Counts of a monotonic counter, and the counts per second.
    static int64_t Counter();
    static int64_t Frequency();
    static void Sleep(double milliseconds);
    // Sleeps until Counter() reaches counter: one absolute wait on the monotonic clock,
    // which an interruption or a late wake-up does not lengthen.
    static void SleepUntil(int64_t counter);
};

}  // namespace platform
