/*
 * Implements Clock on CLOCK_MONOTONIC in microsecond counts, so Frequency is one million and
 * SleepUntil turns a count back into an absolute timespec.
 */
#include "platform/clock.h"

#include <cerrno>
#include <ctime>

namespace platform {

// Microseconds of CLOCK_MONOTONIC: a 64-bit count times 1000 stays exact for centuries.
int64_t Clock::Counter() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

int64_t Clock::Frequency() { return 1000000; }

void Clock::Sleep(double milliseconds) {
    // !(milliseconds > 0) also rejects NaN; the 1e9 cap keeps the nanosecond product within int64.
    if (!(milliseconds > 0)) return;
    if (milliseconds > 1e9) milliseconds = 1e9;
    timespec wait{};
    auto total = static_cast<int64_t>(milliseconds * 1e6);
    wait.tv_sec = static_cast<time_t>(total / 1000000000);
    wait.tv_nsec = static_cast<long>(total % 1000000000);
    // nanosleep writes the time left into wait, so an interrupted sleep resumes for only the rest.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

void Clock::SleepUntil(int64_t counter) {
    timespec deadline{};
    // A counter of 2500000 gives 2 s and 500000000 ns.
    deadline.tv_sec = static_cast<time_t>(counter / 1000000);
    deadline.tv_nsec = static_cast<long>(counter % 1000000) * 1000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

}  // namespace platform
