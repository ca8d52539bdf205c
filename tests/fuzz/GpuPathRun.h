// One input of the GPU-path fuzzer, run: a made-up machine whose adapters hand out stand-in
// devices (tests/support/StandInDevice.h), both answering from the input's script, and the
// configuration the input carries (or, where it carries none, one that runs the GPU tests the
// script chooses and a DriverVersion test whose vendor expression comes from it), every profile run as
// RunProfile runs it, with report and raw values.
//
// Input: two bytes (little-endian) giving the length of the script, the script, then the
// configuration document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace QRVNativeInternal::Fuzzing {

struct GpuPathOutcome {
    // Adapter groups discovery made, and profiles run to the end.
    uint32_t Adapters = 0;
    uint32_t ProfilesRun = 0;
    // Stand-in objects still alive once the context is gone (a leaked reference).
    int64_t ObjectsLeft = 0;
    // Device-object creations and Map calls asked of the stand-ins.
    uint32_t Creations = 0;
    uint32_t Maps = 0;
    // The most draws and dispatches one timed pass recorded.
    uint64_t MostDraws = 0;
    // The last run's XML report.
    std::string Report;
};

GpuPathOutcome RunGpuPathInput(const uint8_t* data, size_t size);

// An input of the format above.
std::string GpuPathInput(const std::string& script, const std::string& document = {});

}  // namespace QRVNativeInternal::Fuzzing
