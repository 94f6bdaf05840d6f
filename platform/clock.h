// Monotonic clock of the platform.
#pragma once

#include <cstdint>

namespace platform {

struct Clock {
    // Counts of a monotonic counter, and the counts per second.
    static int64_t Counter();
    static int64_t Frequency();
    static void Sleep(double milliseconds);
};

}  // namespace platform
