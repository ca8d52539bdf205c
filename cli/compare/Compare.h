// Two reports of this command side by side: per test the medians, their ratio, the verdicts
// and whether the difference exceeds run-to-run noise.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "compare/CompareInput.h"

namespace QorvaneCli {

constexpr double CompareAlpha = 0.05;   // the U test's level
constexpr size_t RunsForUTest = 5;      // on each side
constexpr double NoiseRuleFactor = 2;   // fewer runs: the difference must exceed this × the larger CV

// NoDirection: the U test finds a real difference, but the medians point one way and the ranks
// the other (runs of two or more clusters), so neither "slower" nor "faster" holds.
enum class Change { Slower, Faster, NoDirection, WithinNoise, NoNoiseEstimate, OnlyInA, OnlyInB, NotMeasured };
enum class Basis { UTest, NoiseRule, None };

struct SideFigures {
    bool Present = false;
    std::string Result;
    std::vector<double> Values;
    double Median = 0, Variation = 0;
};

struct ComparedTest {
    std::string Group;  // "System", "D3DAdapter llvmpipe (…)"
    std::string GroupType, Name;
    int UnitKind = 0;
    bool HigherIsBetter = true;
    SideFigures A, B;
    double Ratio = NAN;       // B ÷ A; NaN when a side has no value, or A's median is 0 and B's is not
    double SpeedRatio = NAN;  // the ratio oriented so that below 1 is slower
    Basis Test = Basis::None;
    double P = 0;          // the U test's, when Test is UTest
    double U = NAN;        // the U test's statistic of A (pairs with A's value above B's, ties one half)
    bool PExact = false;   // the U test's p is exact, not the normal approximation
    double Threshold = 0;  // the noise rule's relative difference, when Test is NoiseRule
    Change Outcome = Change::NoNoiseEstimate;
    std::string Note;  // why a test present on both sides was not compared
    size_t Order = 0;  // in the reports' order
};

struct ChangeSummary {
    std::string Group;  // empty for the whole comparison
    size_t Compared = 0, Slower = 0, Faster = 0, NoDirection = 0;
    double GeometricMean = 0;        // of the speed ratios of the slower and faster tests; NaN when none
    double SlowerGeometricMean = 0;  // of the slower tests' alone; NaN when none
    double FasterGeometricMean = 0;  // of the faster tests' alone; NaN when none
};

struct Comparison {
    std::string LabelA, LabelB, ProfileA, ProfileB, ResultA, ResultB, DateA, DateB;
    size_t RunsA = 0, RunsB = 0;
    std::vector<std::string> Notes;  // mismatches of the inputs, one line each
    std::vector<ComparedTest> Tests;  // those that changed first, each part in the reports' order
    std::vector<ChangeSummary> Groups;
    ChangeSummary Overall;
};

Comparison CompareSides(const Side& a, const Side& b);

const char* ChangeText(Change change);  // "slower", "within noise", ...
bool Changed(Change change);  // slower, faster, or a real change with no one direction
// "1 slower (geometric mean of their ratios 0.500), 1 faster (…)", and those with no one direction.
std::string ChangeCounts(const ChangeSummary& summary);
// The one-line verdict of the whole comparison ("no real change", "2 tests changed: …").
std::string OverallText(const Comparison& comparison);
// What "slower" means and how a change is called real, for every output.
std::string DirectionText();
std::string MethodText();

}  // namespace QorvaneCli
