// The GPU-path fuzzer's inputs replayed in an ordinary build (its seeds, its minimised corpus and
// the inputs of past findings), and hand-made machines that walk the failure paths one by one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GpuPathRun.h"

using namespace QRVNativeInternal::Fuzzing;

namespace {

GpuPathOutcome RunInput(const std::string& input) {
    return RunGpuPathInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

// A script for the built-in configuration on one plain adapter: the plan's bytes, then what the
// runs read (GpuPathRun.cpp and StandInDevice.cpp read them in this order).
std::string Script(const std::string& plan, const std::string& answers = {}, char tests = char(255)) {
    // Every GPU test (or the one `tests` picks); frame time, vendor and version: the first of each.
    const std::string configuration = std::string(1, tests) + std::string("\0\0", 2);
    const std::string machine("\0\0\0\0", 4);  // one adapter, a named one, no trouble, its driver
    return configuration + machine + plan + answers;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) bytes.push_back(static_cast<char>(value));
    return bytes;
}

// No number in the report is infinite, not a number, or a negative duration.
void ExpectFiniteReport(const std::string& report, const std::string& label) {
    for (const char* word : {"nan\"", "inf\"", "Duration=\"-"})
        EXPECT_EQ(report.find(word), std::string::npos) << label << ": " << word;
}

}  // namespace

TEST(GpuPath, SavedInputsRunToTheEndAndReleaseEveryObject) {
    size_t replayed = 0;
#if defined(QRV_TEST_SANITIZED)
    // The sanitizer build replays the seeds and past findings only: the corpus would take minutes.
    const char* const folders[] = {"gpu-seeds", "gpu-found"};
#else
    const char* const folders[] = {"gpu-seeds", "gpu-corpus", "gpu-found"};
#endif
    for (const char* folder : folders) {
        const std::filesystem::path dir = std::filesystem::path(QRV_GPU_PATH_INPUTS) / folder;
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            EXPECT_EQ(RunInput(input).ObjectsLeft, 0) << entry.path();
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0u);
}

TEST(GpuPath, AScriptThatEndsIsAWorkingMachineWhoseEveryGpuTestMeasures) {
    const GpuPathOutcome outcome = RunInput(GpuPathInput(std::string(1, char(255))));  // every GPU test
    EXPECT_EQ(outcome.Adapters, 1u);
    EXPECT_EQ(outcome.ProfilesRun, 1u);
    EXPECT_EQ(outcome.ObjectsLeft, 0);
    for (const char* test : {"PixelFillRate", "TextureFetchRate", "VertexThroughput", "DepthStencilFillRate",
                             "1xAntiAliasPerformance", "4xAntiAliasPerformance", "8xAntiAliasPerformance"}) {
        const size_t at = outcome.Report.find(std::string("Name=\"") + test + "\"");
        ASSERT_NE(at, std::string::npos) << test;
        const size_t end = outcome.Report.find("</Test>", at);
        // The stand-in draws nothing, so the instruments' output checks find nothing drawn: such a
        // test measured its passes and says, in place of samples, that the output is wrong.
        const std::string element = outcome.Report.substr(at, end - at);
        EXPECT_TRUE(element.find("DrawCount=") != std::string::npos ||
                    element.find("output does not match what they must produce") != std::string::npos)
            << test << ": " << element;
    }
    EXPECT_GT(outcome.Creations, 50u);
}

// Every creation in turn fails, then every Map: each run ends, and every object is released.
TEST(GpuPath, EachCreationAndEachMapFailingUnwindsWithoutALeftOverObject) {
    const GpuPathOutcome plain = RunInput(GpuPathInput(Script(Bytes({0}))));
    ASSERT_GT(plain.Creations, 0u);
    ASSERT_GT(plain.Maps, 0u);
    for (uint32_t at = 1; at <= plain.Creations && at <= 256; ++at) {
        const GpuPathOutcome failed = RunInput(GpuPathInput(Script(Bytes({1, int(at - 1), 0}))));  // E_OUTOFMEMORY
        EXPECT_EQ(failed.ObjectsLeft, 0) << "creation " << at;
        EXPECT_LE(failed.Creations, plain.Creations) << "creation " << at;
    }
    for (uint32_t at = 1; at <= plain.Maps && at <= 256; ++at) {
        const GpuPathOutcome failed = RunInput(GpuPathInput(Script(Bytes({2, int(at - 1), 2}))));
        EXPECT_EQ(failed.ObjectsLeft, 0) << "map " << at;
    }
}

// Timestamps that read zero, equal, backwards, huge or one tick apart, at every timestamp
// frequency a driver could report: the runs end and the report holds only finite numbers.
TEST(GpuPath, StrangeTimestampsAndFrequenciesGiveFiniteFigures) {
    const std::string frequencies[] = {Bytes({0}), Bytes({4, 0}), Bytes({4, 1}), Bytes({4, 2})};
    for (const std::string& frequency : frequencies)
        for (int mode : {1, 2, 3, 4, 7}) {
            std::string answers;
            for (int pass = 0; pass < 400; ++pass) answers += Bytes({mode, 0, 0, 0});
            const GpuPathOutcome outcome = RunInput(GpuPathInput(Script(frequency, answers)));
            const std::string label =
                "frequency " + std::to_string(frequency.back()) + ", mode " + std::to_string(mode);
            EXPECT_EQ(outcome.ProfilesRun, 1u) << label;
            EXPECT_EQ(outcome.Adapters, 1u) << label;
            EXPECT_EQ(outcome.ObjectsLeft, 0) << label;
            ExpectFiniteReport(outcome.Report, label);
        }
}

// Timestamps a millisecond apart however much a pass draws, with counters that follow the work:
// every pass's rate rises, and the draw count grows to 65536 and stops there.
TEST(GpuPath, TimestampsThatStandStillWhileTheWorkGrowsStopAt65536Draws) {
    const std::string plan = Bytes({64, 0x40, 0x42, 0x0F, 0});                   // a million ticks a pass
    const GpuPathOutcome outcome = RunInput(GpuPathInput(Script(plan, {}, 0)));  // PixelFillRate
    EXPECT_EQ(outcome.ObjectsLeft, 0);
    EXPECT_EQ(outcome.MostDraws, 65536u);
}
