// A comparison as text (an aligned table), Markdown, JSON (format "qorvane-compare") and the
// figures the outputs share.
#pragma once

#include <string>

#include "compare/Compare.h"

namespace QorvaneCli {

constexpr int CompareJsonVersion = 1;

std::string ComparisonAsText(const Comparison& comparison);
std::string ComparisonAsMarkdown(const Comparison& comparison);
std::string ComparisonAsJson(const Comparison& comparison);

// Shared by the outputs and the page.
std::string MedianText(int unitKind, const SideFigures& side);  // "55.20MVerts/sec ±2.1 %", "—"
std::string RatioText(double ratio);                              // "0.503", "—"
std::string BasisText(const ComparedTest& test);                  // "p 0.008", "noise 6.2 %", ""
std::string OutcomeText(const ComparedTest& test);                // "slower", "not compared: output check failed in B"
std::string VerdictsText(const ComparedTest& test);               // "Medium → Low", "Low"
std::string SideText(const std::string& label, const std::string& profile, size_t runs, const std::string& date);

}  // namespace QorvaneCli
