// The "StorageSpeed" instrument: how fast the drive holding a given file delivers data. It reads
// the first 128 MiB of the file named by the property "StorageSpeedTestFile" in 1 MiB blocks,
// unbuffered, with up to 64 reads in flight, four times; the first pass only warms the drive up.
// The file is only ever read.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "framework/Instrument.h"
#include "base/Text.h"
#include "framework/Timing.h"
#include "platform/UnbufferedReader.h"

namespace QRVNativeInternal {

class HDDAnalyser final : public Instrument {
public:
    static constexpr uint32_t kBlockSize = 1048576;
    static constexpr uint32_t kReadsPerPass = 128;
    static constexpr uint32_t kRequestCount = Platform::kMaxReadsInFlight;
    static constexpr uint32_t kPasses = 4;

    struct ReadRequest {
        struct AlignedFree {
            void operator()(uint8_t* p) const;
        };
        uint32_t Id = 0;  // the reader's name for the request
        std::unique_ptr<uint8_t[], AlignedFree> Buffer;
    };

    HRESULT Run(QRVContext& context, const TestSpec& test, double& value) override;

    WideText Path;
    Platform::UnbufferedReader File;
    double SecondsPerTick = TickClock().SecondsPerTick;
    std::vector<std::shared_ptr<ReadRequest>> Requests;
    std::deque<ReadRequest*> FreeRequests;

private:
    HRESULT Prepare(WideText& reason);
    HRESULT Pass(QRVContext& context, uint32_t pass, double& figure, WideText& reason);
    // Cancels and waits for every read still in flight before the buffers go, then closes the
    // file, so each run starts from nothing.
    void Release();
};

}  // namespace QRVNativeInternal
