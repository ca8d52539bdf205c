// Timers on the performance counter: nanoseconds for spans, ticks for tight loops.
#pragma once

#include <cstdint>

namespace QRVNativeInternal {

// 1e9 / counter frequency, set once when the library is loaded.
extern const double NanosecondsPerTick;

int64_t NowNanoseconds();
// Seconds from a start reading to now; 0 when the start reading was negative.
double SecondsSince(int64_t startNanoseconds);

class Stopwatch {
public:
    void Start();
    void Stop();
    int64_t ElapsedNanoseconds() const;
    double ElapsedSeconds() const { return static_cast<double>(ElapsedNanoseconds()) * 1e-9; }

    int64_t StartNanoseconds = -1;
    int64_t StoredElapsedNanoseconds = 0;
};

class TickClock {
public:
    TickClock();
    static int64_t Ticks();
    double Seconds(int64_t from, int64_t to) const {
        return static_cast<double>(to - from) * SecondsPerTick;
    }

    double SecondsPerTick;
};

}  // namespace QRVNativeInternal
