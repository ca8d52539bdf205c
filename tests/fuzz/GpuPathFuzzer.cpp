// libFuzzer target for the GPU paths: the input is a made-up machine's script and a configuration
// (GpuPathRun.h). A stand-in object left alive after its context is gone is a leaked reference and
// stops the run like a crash.
#include <cstdio>
#include <cstdlib>

#include "GpuPathRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto outcome = QRVNativeInternal::Fuzzing::RunGpuPathInput(data, size);
    if (outcome.ObjectsLeft != 0) {
        std::fprintf(stderr, "%lld stand-in Direct3D objects outlive their context\n",
                     static_cast<long long>(outcome.ObjectsLeft));
        std::abort();
    }
    return 0;
}
