// The "System" instrument: installed memory, and the processor facts it surveys once per object
// and stores as values of the host group ("NumProcessors", "CPUFlags", "SIMDInstructions",
// "SSELevel").
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/Instrument.h"
#include "base/Text.h"
#include "platform/Processor.h"

namespace QRVNativeInternal {

// SIMDInstructions bits, in the order the report names them.
enum class SimdBit : uint32_t { SSE1, SSE2, SSE3, SSE40, SSE41, SSE42, POPCNT, LZCNT, AVX1, AVX2, Count };
static_assert(static_cast<uint32_t>(SimdBit::Count) <= 32);
constexpr uint32_t SimdMask(SimdBit bit) { return 1u << static_cast<uint32_t>(bit); }

constexpr uint32_t kCpuFlagHyperThreading = 0x1;

struct ProcessorSurvey {
    uint32_t NumProcessors = 0;
    uint32_t CPUFlags = 0;
    uint32_t SIMDInstructions = 0;
    WideText ProcessorName;
};

using CpuidFunction = Platform::CpuidRegisters (*)(uint32_t leaf, uint32_t subLeaf);

// The processor facts from cpuid; when leaf 0 reports no further leaf only the processor count
// is filled.
ProcessorSurvey SurveyProcessor(CpuidFunction cpuid, uint32_t processorCount);
// The highest SSE generation among the bits: 0, 1, 2, 3, 4.0, 4.1 or 4.2.
double SseLevel(uint32_t simdInstructions);
// The 48 bytes of the brand leaves up to the first zero byte, without leading blanks.
WideText BrandString(const Platform::CpuidRegisters (&leaves)[3]);

class SystemInstrument final : public Instrument {
public:
    HRESULT Run(QRVContext& context, const TestSpec& test, double& value) override;

    bool ProcessorInformationCollected = false;

private:
    void CollectProcessorInformation(QRVContext& context);
};

}  // namespace QRVNativeInternal
