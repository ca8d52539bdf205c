/*
 * Checks how the number of draws in a measured pass is chosen, first one decision at a time and
 * then over whole runs, and how many mip levels a texture size gives. No GPU is involved: the
 * passes are callables that receive a draw count and hand back seconds and a value. The loop feeds
 * those into the decision, runs again with the new count when it changes, and ends at four
 * accepted values or at the first failing status.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gpu/kit/CalibratedLoop.h"
#include "gpu/kit/RenderTarget.h"

using namespace QRVNativeInternal;

namespace {

// The fields up to Previous go into the decision; NextCount and Accepted are what must come out. A
// value is accepted exactly when the count stays as it was.
struct Step {
    bool FirstPass;
    uint32_t Count;
    double Time, Value, Previous;
    uint32_t NextCount;
    bool Accepted;
};

TEST(AdjustDrawCount, FollowsTheTimeOnTheFirstPassAndTheRiseLater) {
    const struct {
        const char* Label;
        Step S;
    } cases[] = {
        {"first pass under 0.1 ms stays at 1", {true, 1, 0.00005, 5, 0, 1, true}},
        {"first pass of 1 ms asks for 30", {true, 1, 0.001, 5, 0, 30, false}},
        {"first pass of 0.2 ms clamps 150 to 100", {true, 1, 0.0002, 5, 0, 100, false}},
        {"first pass at the target stays at 1", {true, 1, 0.03, 5, 0, 1, true}},
        {"first pass just under 2 rounds to 1", {true, 1, 0.0201, 5, 0, 1, true}},
        {"first pass rounding to 2 moves", {true, 1, 0.015, 5, 0, 2, false}},
        {"first pass of exactly 0.1 ms is timed", {true, 1, 0.0001, 5, 0, 100, false}},
        {"rise of 30% grows 1 to 2", {false, 1, 0.01, 130, 100, 2, false}},
        {"rise of 30% grows 2 to 5", {false, 2, 0.01, 130, 100, 5, false}},
        {"rise of 30% grows 30 to 75 (no cap later)", {false, 30, 0.01, 130, 100, 75, false}},
        {"rise of 100 to 131 after growing is accepted", {false, 2, 0.01, 131, 130, 2, true}},
        {"a rise near the top grows to 65536 and no further", {false, 40000, 0.01, 130, 100, 65536, false}},
        {"a rise at 65536 draws is accepted", {false, 65536, 0.01, 130, 100, 65536, true}},
        {"rise of exactly the float 1.2 is accepted", {false, 4, 0.01, 1.2000000476837158, 1.0, 4, true}},
        {"a fall is accepted", {false, 4, 0.01, 50, 100, 4, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        // The decision changes both arguments in place, so the constant table row is copied first.
        // The flag must be cleared after accepted and rejected passes alike, or a later pass would
        // be judged by its time.
        bool first = c.S.FirstPass;
        uint32_t count = c.S.Count;
        EXPECT_EQ(AdjustDrawCount(0.03, c.S.Time, c.S.Value, c.S.Previous, first, count), c.S.Accepted);
        EXPECT_EQ(count, c.S.NextCount);
        EXPECT_FALSE(first);
    }
}

// A made-up GPU: each pass takes the given time and yields the given value, in order.
struct Scripted {
    // A loop that asks for more passes than the script holds makes at() throw, so a run that fails
    // to stop ends the test instead of reading past the vector.
    std::vector<std::pair<double, double>> Passes;
    std::vector<uint32_t> Counts;
    size_t Next = 0;
    HRESULT operator()(uint32_t count, double& seconds, double& value) {
        Counts.push_back(count);
        seconds = Passes.at(Next).first;
        value = Passes.at(Next).second;
        ++Next;
        return S_OK;
    }
};

// In the third case 100 is accepted at count 1. The next value, 130, exceeds 1.2 · 100, so it is
// dropped and the count becomes 2. Then 131 is compared with the dropped 130, not with 100, and is
// accepted. The value from the smaller count stays among the four.
TEST(CalibratedLoop, RepeatsAfterEachCountChangeAndKeepsFourAcceptedValues) {
    const struct {
        const char* Label;
        std::vector<std::pair<double, double>> Passes;
        std::vector<uint32_t> Counts;
        std::vector<double> Accepted;
    } cases[] = {
        {"a fast first pass is itself accepted",
         {{0.00005, 10}, {0.00005, 10}, {0.00005, 10}, {0.00005, 10}},
         {1, 1, 1, 1},
         {10, 10, 10, 10}},
        {"the first count change discards its pass",
         {{0.001, 10}, {0.03, 11}, {0.03, 11}, {0.03, 11}, {0.03, 11}},
         {1, 30, 30, 30, 30},
         {11, 11, 11, 11}},
        {"a rising value grows the count until the rise stops",
         {{0.03, 100}, {0.03, 130}, {0.03, 131}, {0.03, 131}, {0.03, 131}},
         {1, 1, 2, 2, 2},
         {100, 131, 131, 131}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        Scripted gpu;
        gpu.Passes = c.Passes;
        std::vector<uint32_t> observed;
        CalibratedResult result;
        // std::ref makes the loop call this very object. With a copy, gpu.Counts would stay empty
        // and the comparison below would fail.
        ASSERT_EQ(RunCalibratedLoop(
                      0.03, std::ref(gpu), [&](uint32_t count, double, double) { observed.push_back(count); }, result),
                  S_OK);
        EXPECT_EQ(gpu.Counts, c.Counts);
        EXPECT_EQ(observed, c.Counts) << "every pass is observed, accepted or not";
        EXPECT_EQ(result.Accepted, c.Accepted);
        EXPECT_GT(result.Value, 0.0);
    }
}

// Timestamps that stand still while the work grows: every pass's value rises by 30%. The loop stops
// growing at 65536 draws and ends there.
TEST(CalibratedLoop, ValuesThatRiseAtEveryPassEndAtTheLargestCount) {
    // The counts go 1, 30, 75 and on by a factor of 2.5, reaching 65536 after about ten passes.
    // Four passes are accepted there although the value still rises, so the run takes about 14
    // passes, well inside the bound of 30.
    std::vector<uint32_t> counts;
    double value = 1.0;
    CalibratedResult result;
    ASSERT_EQ(RunCalibratedLoop(
                  0.03,
                  [&](uint32_t count, double& seconds, double& passValue) {
                      counts.push_back(count);
                      seconds = 0.001;
                      passValue = value *= 1.3;
                      return S_OK;
                  },
                  nullptr, result),
              S_OK);
    ASSERT_GE(counts.size(), 4u);
    EXPECT_LT(counts.size(), 30u);
    EXPECT_EQ(std::vector<uint32_t>(counts.end() - 4, counts.end()), std::vector<uint32_t>(4, 65536));
    EXPECT_EQ(result.Accepted.size(), 4u);
}

// The first pass meets the target time and is accepted, so the failure arrives in mid-run. A count
// of exactly 2 shows that the failing pass is neither repeated nor followed by another.
TEST(CalibratedLoop, AFailingPassEndsTheLoopWithItsStatus) {
    int passes = 0;
    CalibratedResult result;
    const HRESULT failure = static_cast<HRESULT>(0x887A0005);
    EXPECT_EQ(RunCalibratedLoop(
                  0.03,
                  [&](uint32_t, double& seconds, double& value) {
                      seconds = 0.03;
                      value = 1;
                      return ++passes == 2 ? failure : S_OK;
                  },
                  nullptr, result),
              failure);
    EXPECT_EQ(passes, 2);
}

// A full chain halves the larger side down to 1, so 2048 gives 12 levels, from 2048 = 2^11 to 1 =
// 2^0. Having both 2048 × 512 and 512 × 2048 catches a count taken from one fixed side, which
// would give 10 for one of them.
TEST(MipLevelCount, TheLargerSideDecides) {
    const struct {
        uint32_t Width, Height;
        bool Full;
        uint32_t Levels;
    } cases[] = {{2048, 512, true, 12}, {512, 2048, true, 12}, {1, 1, true, 1},      {2, 1, true, 2},
                 {1024, 1024, false, 1}, {256, 256, true, 9},  {1, 4096, true, 13}};
    for (const auto& c : cases)
        EXPECT_EQ(MipLevelCount(c.Width, c.Height, c.Full), c.Levels) << c.Width << "x" << c.Height << " full " << c.Full;
}

}  // namespace
