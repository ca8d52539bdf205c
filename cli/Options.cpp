#include "Options.h"

#include <cstdio>

namespace QorvaneCli {

namespace {

bool ParseHex(std::string_view text, unsigned maxDigits, uint64_t& value) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    while (text.size() > 1 && text[0] == '0') text.remove_prefix(1);
    if (text.empty() || text.size() > maxDigits) return false;
    value = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return false;
        value = (value << 4) | digit;
    }
    return true;
}

bool ParseFormat(std::string_view text, uint32_t& format) {
    uint64_t value = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        if (!ParseHex(text, 8, value)) return false;
    } else {
        if (text.empty() || text.size() > 10) return false;
        for (char c : text) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + static_cast<uint64_t>(c - '0');
        }
        if (value > 0xFFFFFFFFull) return false;
    }
    format = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

bool ParseLuid(std::string_view text, QRVLuid& luid) {
    uint64_t high = 0, low = 0;
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        uint64_t whole = 0;
        if (!ParseHex(text, 16, whole)) return false;
        high = whole >> 32;
        low = whole & 0xFFFFFFFFull;
    } else if (!ParseHex(text.substr(0, colon), 8, high) || !ParseHex(text.substr(colon + 1), 8, low)) {
        return false;
    }
    luid.LowPart = static_cast<uint32_t>(low);
    luid.HighPart = static_cast<int32_t>(static_cast<uint32_t>(high));
    return true;
}

std::string LuidText(const QRVLuid& luid) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%x:0x%08x", static_cast<uint32_t>(luid.HighPart), luid.LowPart);
    return buffer;
}

bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
    options = Options{};
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            if (options.ConfigurationPath) {
                error = "more than one configuration file given ('" + *options.ConfigurationPath + "' and '" +
                        std::string(arg) + "')";
                return false;
            }
            options.ConfigurationPath = std::string(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // --name=value or --name value
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        if (const size_t eq = arg.find('='); eq != std::string_view::npos && arg.substr(0, 2) == "--") {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        auto takeValue = [&](std::string& value) {
            if (inlineValue) {
                value = std::string(*inlineValue);
                return true;
            }
            if (i + 1 >= argc) {
                error = "option " + std::string(name) + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        auto noValue = [&] {
            if (!inlineValue) return true;
            error = "option " + std::string(name) + " takes no value";
            return false;
        };

        std::string value;
        if (name == "--help" || name == "-h") {
            if (!noValue()) return false;
            options.Help = true;
        } else if (name == "--profile") {
            if (!takeValue(value)) return false;
            if (value.empty()) {
                error = "the profile name is empty";
                return false;
            }
            options.ProfileName = value;
        } else if (name == "--report") {
            if (!takeValue(value)) return false;
            options.ReportPath = value;
        } else if (name == "--raw") {
            if (!takeValue(value)) return false;
            options.RawPath = value;
        } else if (name == "--identity") {
            // The format is optional: a following number is taken as it, anything else is not.
            uint32_t format = 0;
            if (inlineValue) {
                if (!ParseFormat(*inlineValue, format)) {
                    error = "--identity format '" + std::string(*inlineValue) + "' is not a number";
                    return false;
                }
            } else if (i + 1 < argc && ParseFormat(argv[i + 1], format)) {
                ++i;
            }
            options.IdentityFormat = format;
        } else if (name == "--exclude") {
            if (!takeValue(value)) return false;
            QRVLuid luid{};
            if (!ParseLuid(value, luid)) {
                error = "--exclude '" + value + "' is not an adapter LUID (HIGH:LOW or one number, in hexadecimal)";
                return false;
            }
            if (options.ExcludedAdapters.size() >= QRV_MAX_EXCLUDED_ADAPTERS) {
                error = "more than " + std::to_string(QRV_MAX_EXCLUDED_ADAPTERS) + " adapters excluded";
                return false;
            }
            options.ExcludedAdapters.push_back(luid);
        } else if (name == "--list-profiles") {
            if (!noValue()) return false;
            options.ListProfiles = true;
        } else if (name == "--highest-only") {
            if (!noValue()) return false;
            options.HighestOnly = true;
        } else if (name == "--no-samples") {
            if (!noValue()) return false;
            options.NoSamples = true;
        } else if (name == "--software-adapters") {
            if (!noValue()) return false;
            options.SoftwareAdapters = true;
        } else if (name == "--software-fallback") {
            if (!noValue()) return false;
            options.SoftwareFallback = true;
        } else if (name == "--hardware-only") {
            if (!noValue()) return false;
            options.HardwareOnly = true;
        } else {
            error = "unknown option '" + std::string(arg) + "' (see --help)";
            return false;
        }
    }
    if (options.HardwareOnly && options.SoftwareAdapters) {
        error = "--hardware-only and --software-adapters contradict each other";
        return false;
    }
    return true;
}

const char* UsageText() {
    return R"(Usage: qorvane-profile [OPTIONS] [CONFIGURATION]

Profiles this machine with the Qorvane library: reads a configuration document, runs one of
its profiles and prints the result, every group pass and every test with its value, verdict,
score and duration. CONFIGURATION is an XML file, or - for standard input; without it the
built-in default configuration is used (profiles "Default" and "Host").

Options:
  --profile NAME        run the profile NAME (letter case does not matter);
                        default: the first profile of the document
  --list-profiles       print the profiles of the document with their groups and tests,
                        each test's bands in the unit of its value, and exit
  --report FILE         write the XML report of the run to FILE
  --raw FILE            write the raw values of the run (name and value lines) to FILE
  --identity [FORMAT]   after the run, print the system identity text in FORMAT
                        (a number, default 0; 2 leaves out build and driver lines)
  --exclude LUID        do not run adapter groups on this adapter; LUID is HIGH:LOW in
                        hexadecimal (as the summary prints it, e.g. 0x0:0x00001234) or one
                        64-bit hexadecimal number; may be given up to 16 times
  --highest-only        name only the highest result of the profile's mask
  --no-samples          do not record the individual passes of each measurement
  --software-adapters   accept software display adapters (for example a CPU rasteriser)
  --software-fallback   accept software display adapters only when no other adapter is
                        usable, and say so (scripts/profile passes it)
  --hardware-only       refuse software display adapters (overrides --software-fallback)
  -h, --help            print this help and exit

Storage test: unless the configuration names a StorageSpeedTestFile, a 128 MiB file of random
data is created once in $XDG_CACHE_HOME/qorvane/ (else ~/.cache/qorvane/) and reused.

Environment:
  QRV_LIBRARY             path of libqorvane.so, used when none lies next to this program
  QRV_STORAGE_FILE_BYTES  size of the created storage test file (a testing aid; runs of
                          the storage test need the full 128 MiB)

Exit status: 0 when the profile ran, 1 when the run or the library failed, 2 for a bad
command line. Errors are one line on standard error; a failure of the library ends with its
status code and the code's name.
)";
}

}  // namespace QorvaneCli
