// Command line of qorvane-profile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <qorvane/qorvane.h>

namespace QorvaneCli {

struct Options {
    std::optional<std::string> ConfigurationPath;  // "-" reads standard input
    std::optional<std::string> ProfileName;
    std::optional<std::string> ReportPath;
    std::optional<std::string> RawPath;
    std::optional<std::string> HtmlPath;
    std::optional<std::string> JsonPath;
    std::optional<std::string> CsvPath;
    std::optional<std::string> MarkdownPath;
    bool JsonCompact = false;
    std::optional<std::string> FromReportPath;  // render this saved report instead of running
    uint32_t Repeat = 1;
    uint32_t Warmup = 0;                   // untimed runs before the measured ones
    std::optional<std::string> FailBelow;  // a level of the profile's result mapping
    bool Verbose = false;                  // the driver stack's own messages too
    bool Version = false;
    bool Quiet = false;
    std::optional<uint32_t> IdentityFormat;
    std::vector<QRVLuid> ExcludedAdapters;
    bool ListProfiles = false;
    bool Cached = false;  // answer from the result store while nothing that changes the answer changed
    bool HighestOnly = false;
    bool NoSamples = false;
    bool SoftwareAdapters = false;
    bool SoftwareFallback = false;  // software adapters only when no other adapter is usable
    bool HardwareOnly = false;
    bool Help = false;
    std::vector<std::pair<std::string, std::string>> Labels;  // --label KEY=VALUE, in the order given
};

// False with a one-line reason when the command line is not usable.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error);

// "HIGH:LOW" in hexadecimal (for example 0x0:0x1234) or one 64-bit hexadecimal number.
bool ParseLuid(std::string_view text, QRVLuid& luid);

// `builtInProfiles`: the profiles of the embedded configuration, for the help to name.
std::string UsageText(const std::vector<std::string>& builtInProfiles);

// The paths the outputs go to, with what each one is ("the report", ...); "-" is standard output.
std::vector<std::pair<const std::optional<std::string>*, const char*>> OutputPaths(const Options& options);

}  // namespace QorvaneCli
