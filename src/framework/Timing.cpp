/*
 * Scales performance counter readings to nanoseconds and seconds; a negative start marks a
 * stopwatch that is not running.
 */
#include "framework/Timing.h"

#include "platform/Clock.h"

namespace QRVNativeInternal {

const double NanosecondsPerTick = 1e9 / static_cast<double>(Platform::QueryPerformanceCounterFrequency());

int64_t NowNanoseconds() {
    // Multiplying in double avoids the integer overflow that ticks times 1e9 would soon reach.
    return static_cast<int64_t>(static_cast<double>(Platform::QueryPerformanceCounterValue()) * NanosecondsPerTick);
}

double SecondsSince(int64_t startNanoseconds) {
    if (startNanoseconds < 0) return 0.0;
    return static_cast<double>(NowNanoseconds() - startNanoseconds) * 1e-9;
}

void Stopwatch::Start() { StartNanoseconds = NowNanoseconds(); }

void Stopwatch::Stop() {
    // Take the reading before clearing the start: with StartNanoseconds at -1, ElapsedNanoseconds
    // returns the stored value instead of measuring.
    StoredElapsedNanoseconds = ElapsedNanoseconds();
    StartNanoseconds = -1;
}

int64_t Stopwatch::ElapsedNanoseconds() const {
    if (StartNanoseconds < 0) return StoredElapsedNanoseconds;
    return NowNanoseconds() - StartNanoseconds;
}

TickClock::TickClock()
    : SecondsPerTick(1.0 / static_cast<double>(Platform::QueryPerformanceCounterFrequency())) {}

int64_t TickClock::Ticks() { return Platform::QueryPerformanceCounterValue(); }

}  // namespace QRVNativeInternal
