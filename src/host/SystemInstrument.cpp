/*
 * Answers a test by name with a fact about the machine. The first Run of an object surveys the
 * processor through cpuid, copies the result into the context's system record and from there into
 * the values of the host group. Run then looks the test name up among those values, except for
 * SystemMemory, which it reads straight from the record. The survey must therefore come before the
 * lookup.
 */
#include "host/SystemInstrument.h"

#include <algorithm>
#include <cstring>

#include "framework/InstrumentGroup.h"
#include "host/HostInstruments.h"
#include "report/Formatting.h"

namespace QRVNativeInternal {

namespace {

bool Bit(uint32_t reg, uint32_t bit) { return (reg >> bit) & 1u; }

}  // namespace

ProcessorSurvey SurveyProcessor(CpuidFunction cpuid, uint32_t processorCount) {
    ProcessorSurvey survey;
    // Leaf 0 returns the highest standard leaf in EAX, so zero means that leaf 1 must not be
    // asked.
    if (cpuid(0, 0).Eax != 0) {
        const Platform::CpuidRegisters leaf1 = cpuid(1, 0);
        if (Bit(leaf1.Edx, 28)) survey.CPUFlags |= kCpuFlagHyperThreading;
        uint32_t& simd = survey.SIMDInstructions;
        if (Bit(leaf1.Edx, 25)) simd |= SimdMask(SimdBit::SSE1);
        if (Bit(leaf1.Edx, 26)) simd |= SimdMask(SimdBit::SSE2);
        if (Bit(leaf1.Ecx, 0)) simd |= SimdMask(SimdBit::SSE3);
        // On x86 this bit is the SSSE3 flag; it is recorded here as SSE40, and SseLevel reports it
        // as 4.0.
        if (Bit(leaf1.Ecx, 9)) simd |= SimdMask(SimdBit::SSE40);
        if (Bit(leaf1.Ecx, 19)) simd |= SimdMask(SimdBit::SSE41);
        if (Bit(leaf1.Ecx, 20)) simd |= SimdMask(SimdBit::SSE42);
        if (Bit(leaf1.Ecx, 23)) simd |= SimdMask(SimdBit::POPCNT);
        if (Bit(leaf1.Ecx, 28)) simd |= SimdMask(SimdBit::AVX1);

        // Asked without checking the highest leaf, as processors answer unknown leaves harmlessly.
        if (Bit(cpuid(7, 0).Ebx, 5)) simd |= SimdMask(SimdBit::AVX2);
        // Leaf 0x80000001 ECX bit 5 is ABM, which brings both instructions.
        if (Bit(cpuid(0x80000001, 0).Ecx, 5)) simd |= SimdMask(SimdBit::POPCNT) | SimdMask(SimdBit::LZCNT);

        const Platform::CpuidRegisters brand[3] = {cpuid(0x80000002, 0), cpuid(0x80000003, 0), cpuid(0x80000004, 0)};
        survey.ProcessorName = BrandString(brand);
    }
    survey.NumProcessors = processorCount;
    return survey;
}

// The tests run in ascending order and later ones overwrite earlier ones, so the highest bit wins
// even if lower ones are missing. SSE1, SSE2 and SSE3 together give 3.0.
double SseLevel(uint32_t simd) {
    double level = 0.0;
    if (simd & SimdMask(SimdBit::SSE1)) level = 1.0;
    if (simd & SimdMask(SimdBit::SSE2)) level = 2.0;
    if (simd & SimdMask(SimdBit::SSE3)) level = 3.0;
    if (simd & SimdMask(SimdBit::SSE40)) level = 4.0;
    if (simd & SimdMask(SimdBit::SSE41)) level = 4.1;
    if (simd & SimdMask(SimdBit::SSE42)) level = 4.2;
    return level;
}

WideText BrandString(const Platform::CpuidRegisters (&leaves)[3]) {
    char bytes[48];
    for (size_t i = 0; i < 3; ++i) {
        const uint32_t regs[4] = {leaves[i].Eax, leaves[i].Ebx, leaves[i].Ecx, leaves[i].Edx};
        // The text lies in the registers in the order EAX, EBX, ECX, EDX, 16 bytes to a leaf, so
        // leaf index 1 fills bytes 16 to 31.
        std::memcpy(bytes + 16 * i, regs, sizeof regs);
    }
    std::string_view text(bytes, sizeof bytes);
    // Without a zero byte find returns npos, and substr then keeps all 48 bytes.
    text = text.substr(0, text.find('\0'));
    // For empty or all-blank text find_first_not_of returns npos. The min turns that into the full
    // length, because remove_prefix with more than the size is undefined.
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    // Narrow to wide byte by byte, as the "%S" conversion of an ASCII brand does.
    WideText wide;
    // Going through unsigned char stops sign extension where char is signed: byte 0xAE becomes
    // 0x00AE, not 0xFFAE.
    for (char c : text) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return wide;
}

void SystemInstrument::CollectProcessorInformation(QRVContext& context) {
    const ProcessorSurvey survey = SurveyProcessor(&Platform::Cpuid, Platform::NumberOfProcessors());
    ::SystemInformation& info = SystemRecord(context);
    info.NumProcessors = survey.NumProcessors;
    info.CPUFlags = survey.CPUFlags;
    info.SIMDInstructions = survey.SIMDInstructions;
    CopyToFixed(info.ProcessorName, survey.ProcessorName);

    InstrumentGroup& group = HostGroup(context);
    group.SetValue(u"NumProcessors", static_cast<double>(info.NumProcessors));
    // The mask passes through a signed 32-bit value, so a set bit 31 would be stored as a negative
    // number. The flags defined so far stay far below that.
    group.SetValue(u"CPUFlags", static_cast<double>(static_cast<int32_t>(info.CPUFlags)));
    group.SetValue(u"SIMDInstructions", static_cast<double>(static_cast<int32_t>(info.SIMDInstructions)));
    group.SetValue(u"SSELevel", SseLevel(info.SIMDInstructions));
}

HRESULT SystemInstrument::Run(QRVContext& context, const TestSpec& test, double& value) {
    if (!ProcessorInformationCollected) {
        CollectProcessorInformation(context);
        // Set after the survey has returned, so a survey that throws is tried again by the next
        // Run.
        ProcessorInformationCollected = true;
    }

    const bool memory = test.Name == u"SystemMemory";
    if (memory) {
        value = static_cast<double>(SystemRecord(context).TotalPhysicalMemory);
    } else {
        const auto& values = HostGroup(context).Values;
        const auto found = values.find(test.Name);
        if (found == values.end()) {
            // A name the group does not hold is a failure, with 0 as its value.
            value = 0.0;
            return E_FAIL;
        }
        value = found->second;
    }

    if (memory && SamplesWanted(context)) {
        const uint64_t adjusted = static_cast<uint64_t>(value);
        const uint64_t acquired = Platform::QueryMemoryStatus().TotalPageFile;
        // The smaller is taken from the larger, because an unsigned subtraction the other way
        // round would wrap: 8 and 10 give 2.
        const uint64_t diff = adjusted > acquired ? adjusted - acquired : acquired - adjusted;
        const WideText text = u"AdjustedSystemMemorySize=" + FormatByteSize(adjusted) +
                              u", AcquiredSystemMemorySize=" + FormatByteSize(acquired) +
                              u", Diff=" + FormatByteSize(diff);
        AddSample(context, 0.0, value, text);
    }
    return S_OK;
}

std::shared_ptr<Instrument> CreateSystemInstrument() { return std::make_shared<SystemInstrument>(); }

}  // namespace QRVNativeInternal
