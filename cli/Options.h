// Command line of qorvane-profile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
    std::optional<std::string> FromReportPath;  // render this saved report instead of running
    uint32_t Repeat = 1;
    bool Quiet = false;
    std::optional<uint32_t> IdentityFormat;
    std::vector<QRVLuid> ExcludedAdapters;
    bool ListProfiles = false;
    bool HighestOnly = false;
    bool NoSamples = false;
    bool SoftwareAdapters = false;
    bool SoftwareFallback = false;  // software adapters only when no other adapter is usable
    bool HardwareOnly = false;
    bool Help = false;
};

// False with a one-line reason when the command line is not usable.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error);

// "HIGH:LOW" in hexadecimal (for example 0x0:0x1234) or one 64-bit hexadecimal number.
bool ParseLuid(std::string_view text, QRVLuid& luid);

// "HIGH:LOW" as the summary prints it, so that it can be passed back to --exclude.
std::string LuidText(const QRVLuid& luid);

std::string UsageText();

}  // namespace QorvaneCli
