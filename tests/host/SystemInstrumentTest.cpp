/*
 * Checks how the processor is surveyed and how the system record is turned into test values. The
 * survey tests hand SurveyProcessor a lookup function over FakeLeaves, a global map they fill
 * first, so the expected flags do not depend on the machine. The fixture tests read the machine
 * they run on: they ask Context.SystemGroup by test name, or call a SystemInstrument directly.
 * They then compare the answer with Context.SystemInformation, the group's stored values and the
 * samples collected in Run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "host/SystemInstrument.h"
#include "interface/QRVContext.h"
#include "platform/Processor.h"
#include "report/Formatting.h"
#include "support/PublishedRun.h"

using namespace QRVNativeInternal;

namespace {

// A made-up processor: the leaves it answers, everything else zero.
std::map<std::pair<uint32_t, uint32_t>, Platform::CpuidRegisters> FakeLeaves;

// Looks up with find, so asking for a leaf adds no entry to the map.
Platform::CpuidRegisters FakeCpuid(uint32_t leaf, uint32_t subLeaf) {
    const auto found = FakeLeaves.find({leaf, subLeaf});
    return found == FakeLeaves.end() ? Platform::CpuidRegisters{} : found->second;
}

// Spreads the text over leaves 0x80000002 to 0x80000004, 16 bytes each in the order EAX, EBX, ECX,
// EDX; leaf 0x80000003, for instance, holds bytes 16 to 31. Longer text is cut at 48 bytes,
// shorter text is followed by zeros.
void SetBrand(const char* text) {
    char bytes[48] = {};
    std::memcpy(bytes, text, std::min(std::strlen(text), sizeof bytes));
    for (uint32_t i = 0; i < 3; ++i) {
        Platform::CpuidRegisters r;
        std::memcpy(&r.Eax, bytes + 16 * i, 4);
        std::memcpy(&r.Ebx, bytes + 16 * i + 4, 4);
        std::memcpy(&r.Ecx, bytes + 16 * i + 8, 4);
        std::memcpy(&r.Edx, bytes + 16 * i + 12, 4);
        FakeLeaves[{0x80000002 + i, 0}] = r;
    }
}

TestSpec Named(std::u16string_view name) {
    TestSpec test;
    test.Name = name;
    return test;
}

}  // namespace

TEST(SystemSurvey, SseLevelIsTheLastGenerationThatApplies) {
    struct Row {
        const char* Label;
        uint32_t Bits;
        double Level;
    };
    const uint32_t upTo41 = SimdMask(SimdBit::SSE1) | SimdMask(SimdBit::SSE2) | SimdMask(SimdBit::SSE3) |
                            SimdMask(SimdBit::SSE40) | SimdMask(SimdBit::SSE41);
    const Row rows[] = {
        {"none", 0, 0.0},
        {"SSE1", SimdMask(SimdBit::SSE1), 1.0},
        {"SSE1+SSE2", SimdMask(SimdBit::SSE1) | SimdMask(SimdBit::SSE2), 2.0},
        {"up to SSE4.1, no SSE4.2", upTo41, 4.1},
        {"up to SSE4.2", upTo41 | SimdMask(SimdBit::SSE42), 4.2},
        {"SSE3 alone", SimdMask(SimdBit::SSE3), 3.0},
        {"SSE4.0 without earlier", SimdMask(SimdBit::SSE40), 4.0},
        {"only non-SSE bits", SimdMask(SimdBit::AVX2) | SimdMask(SimdBit::POPCNT), 0.0},
    };
    // The doubles are compared exactly, so SseLevel must return the very value of the literal,
    // such as 4.1, and not a sum that only comes close.
    for (const Row& row : rows) EXPECT_EQ(SseLevel(row.Bits), row.Level) << row.Label;
}

TEST(SystemSurvey, ReadsTheLeavesOfAMadeUpProcessor) {
    // The map outlives each test, so entries left by another one must go first.
    FakeLeaves.clear();
    FakeLeaves[{0, 0}] = {1, 0, 0, 0};
    // EDX: HTT (28), SSE (25), SSE2 (26); ECX: SSE3 (0), SSE4.1 (19), AVX (28).
    FakeLeaves[{1, 0}] = {0, 0, (1u << 0) | (1u << 19) | (1u << 28), (1u << 25) | (1u << 26) | (1u << 28)};
    FakeLeaves[{7, 0}] = {0, 1u << 5, 0, 0};
    // Bit 5 of ECX is the only source here for both POPCNT and LZCNT in the expected mask.
    FakeLeaves[{0x80000001, 0}] = {0, 0, 1u << 5, 0};
    // Six blanks and 21 characters leave 21 of the 48 bytes zero. The expected name has lost the
    // blanks and ends at the first zero.
    SetBrand("      Made-up CPU @ 3.00GHz");

    const ProcessorSurvey survey = SurveyProcessor(&FakeCpuid, 6);
    EXPECT_EQ(survey.NumProcessors, 6u);
    EXPECT_EQ(survey.CPUFlags, kCpuFlagHyperThreading);
    EXPECT_EQ(survey.SIMDInstructions, SimdMask(SimdBit::SSE1) | SimdMask(SimdBit::SSE2) | SimdMask(SimdBit::SSE3) |
                                           SimdMask(SimdBit::SSE41) | SimdMask(SimdBit::AVX1) |
                                           SimdMask(SimdBit::AVX2) | SimdMask(SimdBit::POPCNT) |
                                           SimdMask(SimdBit::LZCNT));
    EXPECT_EQ(survey.ProcessorName, u"Made-up CPU @ 3.00GHz");
    // SSE4.1 alone decides the level; the mask has no SSE4.0 bit.
    EXPECT_EQ(SseLevel(survey.SIMDInstructions), 4.1);

    // A brand that fills all 48 bytes has no terminating zero.
    SetBrand("0123456789abcdef0123456789abcdef0123456789abcdef");
    EXPECT_EQ(SurveyProcessor(&FakeCpuid, 1).ProcessorName.size(), 48u);

    // Leaf 0 reporting no further leaf: only the count.
    FakeLeaves[{0, 0}] = {0, 0, 0, 0};
    // The feature and brand leaves are still filled from above, so the zeros below show that leaf
    // 0 stops the survey from using them.
    const ProcessorSurvey bare = SurveyProcessor(&FakeCpuid, 2);
    EXPECT_EQ(bare.NumProcessors, 2u);
    EXPECT_EQ(bare.CPUFlags, 0u);
    EXPECT_EQ(bare.SIMDInstructions, 0u);
    EXPECT_TRUE(bare.ProcessorName.empty());
}

// Through the host group, as a profile run asks.
class SystemInstrumentTest : public ::testing::Test {
protected:
    // The instrument tables are built before a test can ask the group. Samples go to the fixture's
    // own Run, and the memory figure is fixed at 16 GiB so that tests can expect an exact number.
    SystemInstrumentTest() {
        Context.BuildInstrumentTables();
        Context.Cursor.CurrentTestRun = &Run;
        Context.SystemInformation.TotalPhysicalMemory = 17179869184;
    }

    // Clears the value first, so that an answer left from an earlier call cannot pass for a new
    // one.
    HRESULT Ask(std::u16string_view name, double& value) {
        value = 0.0;
        return Context.SystemGroup.RunTest(Context, Named(name), value);
    }

    QRVContext Context;
    TestRun Run;
};

TEST_F(SystemInstrumentTest, FirstTestCollectsTheProcessorAndStoresTheValues) {
    double value = 0.0;
    ASSERT_EQ(Ask(u"NumProcessors", value), S_OK);
    const ::SystemInformation& info = Context.SystemInformation;
    EXPECT_EQ(value, static_cast<double>(Platform::NumberOfProcessors()));
    EXPECT_EQ(info.NumProcessors, Platform::NumberOfProcessors());
    EXPECT_TRUE(Run.Samples.empty());

    const auto& values = Context.SystemGroup.Values;
    // The flags are stored as signed 32-bit numbers: a mask of 0x80000000 would be kept as
    // -2147483648.0.
    EXPECT_EQ(values.at(u"CPUFlags"), static_cast<double>(static_cast<int32_t>(info.CPUFlags)));
    EXPECT_EQ(values.at(u"SIMDInstructions"), static_cast<double>(static_cast<int32_t>(info.SIMDInstructions)));
    EXPECT_EQ(values.at(u"SSELevel"), SseLevel(info.SIMDInstructions));
#if defined(__x86_64__)
    // Every x86-64 processor has SSE2 and a brand string.
    EXPECT_TRUE(info.SIMDInstructions & SimdMask(SimdBit::SSE2));
    EXPECT_GE(values.at(u"SSELevel"), 2.0);
    EXPECT_NE(info.ProcessorName[0], u' ');
    EXPECT_NE(info.ProcessorName[0], 0);
#endif
    // One instrument answers both names; values not routed to it come from the table.
    ASSERT_EQ(Ask(u"SystemMemory", value), S_OK);
    EXPECT_EQ(Context.SystemGroup.Instruments.size(), 1u);
}

TEST_F(SystemInstrumentTest, SystemMemoryIsTheRecordsFigureWithOneSample) {
    SystemInstrument instrument;
    double value = 0.0;
    ASSERT_EQ(instrument.Run(Context, Named(u"SystemMemory"), value), S_OK);
    EXPECT_EQ(value, 17179869184.0);
    ASSERT_EQ(Run.Samples.size(), 1u);
    const Sample& sample = Run.Samples[0];
    const uint64_t acquired = Platform::QueryMemoryStatus().TotalPageFile;
    // Subtracts the smaller from the larger because the figures are unsigned; with 8 GiB acquired
    // against 16 GiB the difference is 8 GiB, not a wrapped number.
    const uint64_t diff = acquired > 17179869184u ? acquired - 17179869184u : 17179869184u - acquired;
    EXPECT_EQ(sample.Parameter, u"AdjustedSystemMemorySize=" + FormatByteSize(17179869184u) +
                                    u", AcquiredSystemMemorySize=" + FormatByteSize(acquired) +
                                    u", Diff=" + FormatByteSize(diff));
    EXPECT_TRUE(sample.Name.empty());
    EXPECT_EQ(sample.Duration, 0.0);
    EXPECT_EQ(sample.Value, value);
    // The page-file figure counts RAM and swap, so it is never below the RAM.
    EXPECT_GE(acquired, Platform::QueryMemoryStatus().TotalPhys);

    RunProfileRequest request{};
    request.Flags = QRV_REQUEST_FLAG_NO_SAMPLES;
    const Testing::PublishedRun published(Context, request);
    // Removes the sample of the first run, so the final check speaks only of the run made under
    // the no-samples flag.
    Run.Samples.clear();
    value = 0.0;
    ASSERT_EQ(instrument.Run(Context, Named(u"SystemMemory"), value), S_OK);
    EXPECT_EQ(value, 17179869184.0);
    EXPECT_TRUE(Run.Samples.empty());
}

TEST_F(SystemInstrumentTest, UnknownNameFailsWithZero) {
    SystemInstrument instrument;
    // Starts away from zero to show that the failing call itself writes the 0.0. The name differs
    // from a known one only in case.
    double value = 5.0;
    EXPECT_EQ(instrument.Run(Context, Named(u"numprocessors"), value), E_FAIL);
    EXPECT_EQ(value, 0.0);
}

TEST_F(SystemInstrumentTest, ProcessorIsSurveyedOncePerObjectAndKeptThroughANewConfiguration) {
    double value = 0.0;
    ASSERT_EQ(Ask(u"SystemMemory", value), S_OK);
    ASSERT_NE(Context.SystemInformation.NumProcessors, 0u);
    // A copy, not a reference, since InitialiseSystem rewrites the record below.
    const ::SystemInformation before = Context.SystemInformation;

    // What a second ReadConfiguration does to the record: cleared, memory filled again.
    Context.Services.QueryVideoControllers = [](std::vector<Platform::VideoController>&) { return S_OK; };
    Context.Services.CreateDisplayFactory = [](std::shared_ptr<Platform::DisplayFactory>&) { return E_FAIL; };
    // Half the fixture's figure, so an answer taken from the old record would be noticed.
    Context.Services.TotalPhysicalMemory = [] { return uint64_t{8589934592}; };
    Context.InitialiseSystem();
    ASSERT_EQ(Context.SystemInformation.TotalPhysicalMemory, 8589934592u);

    Context.SystemGroup.Values.erase(u"SystemMemory");  // make the instrument answer again
    ASSERT_EQ(Ask(u"SystemMemory", value), S_OK);
    EXPECT_EQ(value, 8589934592.0);
    // The instrument does not survey again, so the record keeps what it had.
    EXPECT_EQ(Context.SystemInformation.NumProcessors, before.NumProcessors);
    EXPECT_EQ(Context.SystemInformation.CPUFlags, before.CPUFlags);
    EXPECT_EQ(Context.SystemInformation.SIMDInstructions, before.SIMDInstructions);
    // Compares the whole array, including the bytes behind the end of the name.
    EXPECT_EQ(std::memcmp(Context.SystemInformation.ProcessorName, before.ProcessorName,
                          sizeof(before.ProcessorName)), 0);
    // The stored values survive and still answer.
    ASSERT_EQ(Ask(u"NumProcessors", value), S_OK);
    // Only SystemMemory was erased, so this value is still in the table.
    EXPECT_EQ(value, static_cast<double>(Platform::NumberOfProcessors()));
}
