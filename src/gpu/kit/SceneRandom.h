// The pseudo-random generator of the GPU scenes: a 32-bit linear congruential state, so that every
// scene is the same on every machine. Each instrument starts it from its own seed.
#pragma once

#include <cstdint>

namespace QRVNativeInternal {

class SceneRandom {
public:
    explicit SceneRandom(uint32_t seed) : State(seed) {}

    // 15 bits: 0 … 32767.
    uint32_t Draw() {
        State = State * 214013u + 2531011u;
        return (State >> 16) & 0x7FFFu;
    }
    // 0 … 1, in single precision.
    float Unit() { return static_cast<float>(Draw()) / 32767.0f; }

    uint32_t State;
};

}  // namespace QRVNativeInternal
