// The compare subcommand: its command line, its inputs and outputs, and its --fail-if-slower gate.
#include "compare/CompareCommand.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include "compare/Compare.h"
#include "compare/CompareInput.h"
#include "compare/CompareOutput.h"
#include "compare/ComparePage.h"
#include "export/OutputFile.h"
#include "read/InputFile.h"
#include "text/Messages.h"

namespace QorvaneCli {

namespace {

constexpr int ExitSlower = ExitBelowLevel;

struct CompareOptions {
    std::vector<std::string> Inputs;
    std::optional<std::string> Json, Markdown, Html;
    std::optional<double> FailIfSlower;  // percent
    bool Help = false;
};

bool ParsePercent(const std::string& text, double& percent) {
    std::string number = text;
    if (!number.empty() && number.back() == '%') number.pop_back();
    if (number.empty()) return false;
    char* end = nullptr;
    errno = 0;
    percent = std::strtod(number.c_str(), &end);
    return end && *end == 0 && errno == 0 && std::isfinite(percent) && percent >= 0 && percent < 100;
}

bool Parse(const std::vector<std::string>& arguments, CompareOptions& options, std::string& error) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= arguments.size()) {
                error = argument + " needs a file name (or - for standard output)";
                return false;
            }
            if (into) {
                error = argument + " is given twice";
                return false;
            }
            into = arguments[++i];
            return true;
        };
        if (argument == "--help" || argument == "-h") {
            options.Help = true;
        } else if (argument == "--json") {
            if (!value(options.Json)) return false;
        } else if (argument == "--markdown") {
            if (!value(options.Markdown)) return false;
        } else if (argument == "--html") {
            if (!value(options.Html)) return false;
            if (*options.Html == "-") {
                error = "--html needs a file name";
                return false;
            }
        } else if (argument == "--fail-if-slower") {
            double percent = 0;
            if (i + 1 >= arguments.size() || !ParsePercent(arguments[i + 1], percent)) {
                error = "--fail-if-slower needs a percentage from 0 up to (not including) 100, such as 5";
                return false;
            }
            options.FailIfSlower = percent;
            ++i;
        } else if (argument.size() > 1 && argument[0] == '-') {
            error = "unknown option for compare: " + argument + " (qorvane-profile compare --help lists them)";
            return false;
        } else {
            options.Inputs.push_back(argument);
        }
    }
    if (options.Help) return true;
    if (options.Inputs.size() != 2) {
        error = "compare needs two reports, A and B (qorvane-profile compare A B), not " + std::to_string(options.Inputs.size());
        return false;
    }
    if (options.Inputs[0] == "-" && options.Inputs[1] == "-") {
        error = "only one of the two reports can come from standard input";
        return false;
    }
    if (options.Json && options.Markdown && *options.Json == "-" && *options.Markdown == "-") {
        error = "only one output can go to standard output";
        return false;
    }
    return true;
}

}  // namespace

const char* CompareUsageText() {
    return "Usage: qorvane-profile compare A B [options]\n"
           "  A, B are reports of this command: its JSON (--json, also from --repeat N) or its\n"
           "  XML report (--report); - reads one of them from standard input.\n"
           "  Per test: both medians, B \u00f7 A, both verdicts and whether the difference exceeds\n"
           "  the noise of the runs (a Mann\u2013Whitney U test with 5 or more runs on each side).\n"
           "Options:\n"
           "  --json FILE               the comparison as JSON (- for standard output)\n"
           "  --markdown FILE           the comparison as Markdown (- for standard output)\n"
           "  --html FILE               the comparison as an HTML page\n"
           "  --fail-if-slower PERCENT  exit status 3 when a test is slower for real by more than PERCENT\n"
           "Exit status: 0 compared, 1 an output could not be written, 2 a bad command line\n"
           "(outputs on one file or on an input included), 3 --fail-if-slower met, 4 an input\n"
           "that cannot be read or is no whole report of this command, 5 --fail-if-slower cannot\n"
           "judge (no test has a noise estimate).\n";
}

int RunCompare(const std::vector<std::string>& arguments) {
    CompareOptions options;
    std::string error;
    if (!Parse(arguments, options, error)) return Fail(ExitUsage, error);
    if (options.Help) {
        std::cout << CompareUsageText();
        std::cout.flush();
        return std::cout ? ExitSuccess : Fail(ExitFailure, "cannot write to standard output");
    }
    std::vector<NamedPath> outputs, inputs;
    for (const auto& [output, what] : {std::pair{&options.Json, "the JSON comparison"}, std::pair{&options.Markdown, "the Markdown comparison"},
                                       std::pair{&options.Html, "the comparison page"}})
        if (*output) outputs.push_back({what, **output});
    for (const std::string& input : options.Inputs) inputs.push_back({"the report '" + input + "'", input});
    if (const std::string problem = OutputPathsProblem(outputs, inputs); !problem.empty()) return Fail(ExitUsage, problem);

    Side sides[2];
    for (int i = 0; i < 2; ++i) {
        std::string bytes;
        const std::string& path = options.Inputs[static_cast<size_t>(i)];
        if (!ReadInputFile(path, "report", SavedReportBoundBytes, bytes, error)) return Fail(ExitBadInput, error);
        if (!ReadSide(bytes, path == "-" ? "standard input" : path, sides[i], error)) return Fail(ExitBadInput, error);
    }
    const Comparison comparison = CompareSides(sides[0], sides[1]);

    const bool toStdout = (options.Json && *options.Json == "-") || (options.Markdown && *options.Markdown == "-");
    if (toStdout)
        for (const std::string& note : comparison.Notes) std::cerr << "qorvane-profile: " << note << "\n";
    std::string outputError;
    const auto emit = [&](const std::optional<std::string>& path, const std::string& bytes) {
        if (path && outputError.empty()) WriteOutput(*path, bytes, outputError);
    };
    if (!toStdout) emit(std::string("-"), ComparisonAsText(comparison));
    if (options.Json) emit(options.Json, ComparisonAsJson(comparison));
    if (options.Markdown) emit(options.Markdown, ComparisonAsMarkdown(comparison));
    if (options.Html) emit(options.Html, ComparisonAsHtml(comparison));
    if (!outputError.empty()) return Fail(ExitFailure, outputError);

    if (options.FailIfSlower) {
        // A gate with nothing to judge by must not pass as one that found nothing.
        const bool anyEstimate = std::any_of(comparison.Tests.begin(), comparison.Tests.end(),
                                             [](const ComparedTest& test) { return test.Test != Basis::None; });
        if (!anyEstimate) {
            std::cerr << "qorvane-profile: --fail-if-slower cannot judge: no test has a noise estimate (a single run on a "
                         "side, or nothing measured on both); run --repeat 2 or more on both sides: exit status 5\n";
            return ExitCannotJudge;
        }
        const double floor = 1 - *options.FailIfSlower / 100;
        int status = 0;
        for (const ComparedTest& test : comparison.Tests) {
            if (test.Outcome != Change::Slower || !(test.SpeedRatio < floor)) continue;
            char line[512];
            std::snprintf(line, sizeof line, "%s (%s) is %.1f %% slower, more than the %g %% --fail-if-slower allows",
                          test.Name.c_str(), test.Group.c_str(), (1 - test.SpeedRatio) * 100, *options.FailIfSlower);
            std::cerr << "qorvane-profile: " << line << "\n";
            status = ExitSlower;
        }
        return status;
    }
    return 0;
}

}  // namespace QorvaneCli
