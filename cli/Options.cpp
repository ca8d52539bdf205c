// The command line of the profile command: one table of options, its parser and its help.
#include "Options.h"

#include <cctype>
#include <cstdio>
#include <algorithm>
#include <functional>

#include "text/TextUtil.h"

namespace QorvaneCli {

namespace {

// Digits are accumulated four bits at a time after an optional 0x prefix is dropped. The limit
// applies to what remains once leading zeros are gone, so "0x00001234" counts as four digits and
// gives 4660. Callers pass at most 16 as maxDigits, which keeps the shifts within 64 bits. A bad
// digit can leave `value` partly filled, so use it only after true.
bool ParseHex(std::string_view text, unsigned maxDigits, uint64_t& value) {
    // The prefix goes only when something follows it. A bare "0x" stays whole and is refused at
    // the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    while (text.size() > 1 && text[0] == '0') text.remove_prefix(1);
    // The zero stripping keeps one character, so "000" arrives here as "0" and is valid. Only text
    // that was empty from the start fails the first test.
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

// Reads a 32-bit number, as hexadecimal with a 0x prefix and as decimal otherwise. `format` is
// written only on success. TakeValue also uses this as a test of whether an argument is a number,
// so widening what it accepts changes which arguments --identity takes.
bool ParseFormat(std::string_view text, uint32_t& format) {
    uint64_t value = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        if (!ParseHex(text, 8, value)) return false;
    } else {
        // Ten digits hold the largest 32-bit value, 4294967295, and even 9999999999 fits easily in
        // 64 bits, so the sum cannot wrap before the range check below. Leading zeros count here,
        // unlike in the hexadecimal branch.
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

// A decimal count from `low` to `high`, digits only.
bool ParseCount(std::string_view text, uint32_t low, uint32_t high, uint32_t& count) {
    uint32_t value = 0;
    // ParseFormat would also accept 0x10, so the digit test comes first to keep counts decimal.
    // Empty text passes the digit test and is refused by ParseFormat.
    if (text.find_first_not_of("0123456789") != std::string_view::npos || !ParseFormat(text, value)) return false;
    if (value < low || value > high) return false;
    count = value;
    return true;
}

// Both limits are in bytes. The messages in ParseLabel spell out 32 and 200, so change them
// together.
constexpr size_t MaxLabelKey = 32, MaxLabelValue = 200;

// A key is a short identifier (a letter, then letters, digits, '.', '-', '_'), so that it can be a
// CSV comment's word, a JSON member and a heading; a value is printable UTF-8 without control
// characters, so that every output keeps it on one line.
bool ParseLabel(Options& options, std::string_view text, std::string& error) {
    // The first '=' divides key from value, so a value may contain more of them: "note=a=b" gives
    // the key "note" and the value "a=b". Refusing a '=' at position 0 also guarantees that key[0]
    // exists for the letter test below.
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0) {
        error = "--label '" + std::string(text) + "' is not KEY=VALUE";
        return false;
    }
    const std::string key(text.substr(0, eq)), value(text.substr(eq + 1));
    // The parameter is unsigned char because std::isalnum is undefined for negative values, which
    // a plain char holding a non-ASCII byte can be.
    const auto identifier = [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-' || c == '_'; };
    if (key.size() > MaxLabelKey || !std::isalpha(static_cast<unsigned char>(key[0])) ||
        !std::all_of(key.begin(), key.end(), identifier)) {
        error = "--label key '" + key + "' is not an identifier of up to 32 letters, digits, '.', '-' and '_' starting with a letter";
        return false;
    }
    if (value.empty()) {
        error = "--label " + key + " has no value";
        return false;
    }
    if (value.size() > MaxLabelValue) {
        error = "--label " + key + ": the value is longer than 200 bytes";
        return false;
    }
    // The text passes only if ValidUtf8 gives it back unchanged. The loop then refuses bytes below
    // 0x20, such as tab and newline, and 0x7F; bytes from 0x80 up pass it, since they belong to
    // multi-byte characters.
    bool printable = ValidUtf8(value) == value;
    for (unsigned char c : value) printable = printable && c >= 0x20 && c != 0x7F;
    if (!printable) {
        error = "--label " + key + ": the value is not printable text (UTF-8 without control characters)";
        return false;
    }
    // Keys are compared exactly, so "Host" and "host" are two labels. The label is appended only
    // after this last check, which keeps Labels free of duplicates and in command-line order.
    for (const auto& [existing, ignored] : options.Labels)
        if (existing == key) {
            error = "--label " + key + " is given twice";
            return false;
        }
    options.Labels.emplace_back(key, value);
    return true;
}

// Tells TakeValue how to find an option's value. With OptionalNumber, an empty value handed to
// Apply means that no number was given.
enum class Takes { Nothing, Value, OptionalNumber };

// One row per option: its names, whether it takes a value, what it sets and its help text.
// An optional value is taken from the next argument only when that argument is a number.
struct OptionRow {
    const char* Name;
    const char* Short;    // "" for none
    // Decides whether the following argument is consumed, so it must agree with what Apply
    // expects. Argument is only text for the help and has no effect on parsing.
    Takes Value;
    const char* Argument; // the value's name in the help, "" for none
    const char* Help;     // lines after the first are indented under it
    // Receives the text TakeValue found, empty if there was none, and stores it in Options. On
    // false it must have set the error, because ParseOptions stops there and passes that message
    // on.
    std::function<bool(Options&, std::string_view, std::string&)> Apply;
};

// Builds an Apply function that stores the text unchecked in the member pointed to. Giving the
// option again replaces the earlier value. Even an empty text makes the optional engaged, and
// CheckCombinations tests for presence, not content.
template <typename Field>
auto Path(Field Options::*field) {
    return [field](Options& options, std::string_view value, std::string&) {
        options.*field = std::string(value);
        return true;
    };
}

// Builds an Apply function for a switch. It can only turn the member on, so repeating the option
// changes nothing and every such member needs false as its default.
auto Flag(bool Options::*field) {
    return [field](Options& options, std::string_view, std::string&) {
        options.*field = true;
        return true;
    };
}

// The one list behind both FindOption and OptionsHelp, so a new row is parsed and documented at
// once, and row order is help order. The vector is built on the first call and lives until the
// program ends, which keeps the row pointers FindOption returns valid.
const std::vector<OptionRow>& OptionTable() {
    static const std::vector<OptionRow> rows = {
        {"--profile", "", Takes::Value, "NAME",
         "run the profile NAME (letter case does not matter);\ndefault: the first profile of the document",
         [](Options& options, std::string_view value, std::string& error) {
             // "--profile=" arrives here as empty text. Refusing it means ProfileName is either
             // unset, which selects the default, or holds a real text.
             if (value.empty()) {
                 error = "the profile name is empty";
                 return false;
             }
             options.ProfileName = std::string(value);
             return true;
         }},
        {"--list-profiles", "", Takes::Nothing, "",
         "print the profiles of the document with their groups and tests,\neach test's bands in the unit of its value, and exit",
         Flag(&Options::ListProfiles)},
        {"--report", "", Takes::Value, "FILE", "write the XML report of the run to FILE", Path(&Options::ReportPath)},
        {"--raw", "", Takes::Value, "FILE", "write the raw values of the run (name and value lines) to FILE",
         Path(&Options::RawPath)},
        {"--html", "", Takes::Value, "FILE", "write the report as one self-contained HTML page to FILE",
         Path(&Options::HtmlPath)},
        {"--json", "", Takes::Value, "FILE",
         "write the report as JSON to FILE, indented (schema in the README,\ninstalled as share/qorvane/qorvane-report.schema.json)",
         Path(&Options::JsonPath)},
        {"--json-compact", "", Takes::Nothing, "", "write the JSON on one line", Flag(&Options::JsonCompact)},
        {"--csv", "", Takes::Value, "FILE",
         "write one CSV row per test of each group pass (and run) to FILE,\nunder a header row; the run's context comes first as\n"
         "lines starting with #",
         Path(&Options::CsvPath)},
        {"--markdown", "", Takes::Value, "FILE", "write the report as Markdown, one table per group pass, to FILE",
         Path(&Options::MarkdownPath)},
        {"--label", "", Takes::Value, "KEY=VALUE",
         "record who or what measured, beside the host name, in every\noutput the command renders (not the XML report or raw values);\n"
         "KEY is an identifier, VALUE printable text; repeatable",
         ParseLabel},
        {"--from", "", Takes::Value, "REPORT",
         "run nothing: render the saved report REPORT (the XML report, or\nthe JSON of this command) with --html, --json, "
         "--csv or\n--markdown; CONFIGURATION (or the built-in one) supplies the\nthresholds the page draws",
         Path(&Options::FromReportPath)},
        {"--repeat", "", Takes::Value, "N",
         "run the profile N times, each on a fresh context, and print each\ntest's median, minimum, maximum and coefficient "
         "of variation,\nflagging variation above 3 %; --report, --raw, --html and\n--json then hold the last run, --json "
         "and --html the figures too",
         [](Options& options, std::string_view value, std::string& error) {
             // Zero runs are refused here, while --warmup accepts 0 because that is its default.
             // The bounds are repeated in the error text.
             if (ParseCount(value, 1, 1000, options.Repeat)) return true;
             error = "--repeat '" + std::string(value) + "' is not a number of runs from 1 to 1000";
             return false;
         }},
        {"--warmup", "", Takes::Value, "N",
         "first run the profile N times untimed, each on a fresh context\n(a first run on a new machine fills shader caches)",
         [](Options& options, std::string_view value, std::string& error) {
             if (ParseCount(value, 0, 100, options.Warmup)) return true;
             error = "--warmup '" + std::string(value) + "' is not a number of runs from 0 to 100";
             return false;
         }},
        {"--cached", "", Takes::Nothing, "",
         "answer with the result an earlier --cached run stored while the\nsystem identity text, the configuration, the "
         "profile, the\nlibrary's version and the run settings are unchanged; otherwise\nprofile and store the result "
         "(with --repeat the judged one;\nin "
         "$XDG_CACHE_HOME/qorvane/cached-result.txt)",
         Flag(&Options::Cached)},
        {"--fail-below", "", Takes::Value, "LEVEL",
         "exit with status 3 when the profile's result is below LEVEL (a\nresult name of the profile, e.g. Medium); with --repeat, the\nresult most runs gave",
         [](Options& options, std::string_view value, std::string& error) {
             // Only emptiness is judged at this point. Whether the level is one of the profile's
             // result names cannot be known while parsing, since no configuration has been read
             // yet.
             if (value.empty()) {
                 error = "--fail-below needs a level";
                 return false;
             }
             options.FailBelow = std::string(value);
             return true;
         }},
        {"--quiet", "-q", Takes::Nothing, "",
         "nothing on standard error but errors and the gate's line, and\nthe summary only when no output is asked for (by default\nprogress: a live line on a terminal, else one line per test)",
         Flag(&Options::Quiet)},
        {"--identity", "", Takes::OptionalNumber, "[FORMAT]",
         "after the run, print the system identity text in FORMAT\n(a number, default 0; 2 leaves out build and driver lines)",
         [](Options& options, std::string_view value, std::string& error) {
             // A plain --identity stores 0, which differs from leaving the member unset: the
             // engaged optional is what records that the text was asked for.
             uint32_t format = 0;
             if (!value.empty() && !ParseFormat(value, format)) {
                 error = "--identity format '" + std::string(value) + "' is not a number";
                 return false;
             }
             options.IdentityFormat = format;
             return true;
         }},
        {"--exclude", "", Takes::Value, "LUID",
         "do not run adapter groups on this adapter; LUID is HIGH:LOW in\nhexadecimal (as the summary prints it, e.g. "
         "0x0:0x00001234) or one\n64-bit hexadecimal number; may be given up to 16 times",
         [](Options& options, std::string_view value, std::string& error) {
             QRVLuid luid{};
             if (!ParseLuid(value, luid)) {
                 error = "--exclude '" + std::string(value) +
                         "' is not an adapter LUID (HIGH:LOW or one number, in hexadecimal)";
                 return false;
             }
             // Checked before the append, so the list never exceeds the library's limit. An
             // adapter named twice takes two places. The help text spells the limit as a number
             // and has to follow the constant.
             if (options.ExcludedAdapters.size() >= QRV_MAX_EXCLUDED_ADAPTERS) {
                 error = "more than " + std::to_string(QRV_MAX_EXCLUDED_ADAPTERS) + " adapters excluded";
                 return false;
             }
             options.ExcludedAdapters.push_back(luid);
             return true;
         }},
        {"--highest-only", "", Takes::Nothing, "", "name only the highest result of the profile's mask",
         Flag(&Options::HighestOnly)},
        {"--no-samples", "", Takes::Nothing, "", "do not record the individual passes of each measurement",
         Flag(&Options::NoSamples)},
        {"--software-adapters", "", Takes::Nothing, "",
         "accept software display adapters (for example a CPU rasteriser)", Flag(&Options::SoftwareAdapters)},
        {"--software-fallback", "", Takes::Nothing, "",
         "accept software display adapters only when no other adapter is\nusable, and say so (scripts/profile passes it)",
         Flag(&Options::SoftwareFallback)},
        {"--hardware-only", "", Takes::Nothing, "", "refuse software display adapters (overrides --software-fallback)",
         Flag(&Options::HardwareOnly)},
        {"--verbose", "", Takes::Nothing, "",
         "keep the messages of the driver stack (vkd3d's fixme: lines);\nwithout it VKD3D_DEBUG and VKD3D_SHADER_DEBUG are none unless set",
         Flag(&Options::Verbose)},
        {"--version", "", Takes::Nothing, "", "print the command's and the loaded library's versions and exit",
         Flag(&Options::Version)},
        {"--help", "-h", Takes::Nothing, "", "print this help and exit", Flag(&Options::Help)},
    };
    return rows;
}

// Matches the whole name, so abbreviations are not recognised. The test of row.Short keeps an
// empty name from matching rows that have no short form. Returns null for an unknown option.
const OptionRow* FindOption(std::string_view name) {
    for (const OptionRow& row : OptionTable())
        if (name == row.Name || (*row.Short && name == row.Short)) return &row;
    return nullptr;
}

// The value of one option: given inline (--name=value), else the next argument when the
// option takes one; `i` moves past an argument taken.
bool TakeValue(const OptionRow& row, std::string_view name, std::optional<std::string_view> inlineValue, int argc,
               const char* const* argv, int& i, std::string_view& value, std::string& error) {
    // `value` is left untouched when nothing is taken, so the caller must pass it in empty for
    // Apply to see "no value".
    switch (row.Value) {
        case Takes::Nothing:
            if (inlineValue) {
                error = "option " + std::string(name) + " takes no value";
                return false;
            }
            break;
        case Takes::Value:
            // The next argument is taken whatever it looks like, even with a leading dash. That is
            // what lets "--html -" name standard output.
            if (inlineValue) value = *inlineValue;
            else if (i + 1 < argc) value = argv[++i];
            else {
                error = "option " + std::string(name) + " needs a value";
                return false;
            }
            break;
        case Takes::OptionalNumber:
            if (inlineValue) {
                // Empty text would tell Apply that no number was given and silently select format
                // 0, so "--identity=" is refused here. Other inline text goes on to Apply, which
                // judges whether it is a number.
                if (inlineValue->empty()) {
                    error = "option " + std::string(name) + " needs a number after '='";
                    return false;
                }
                // The next argument is only peeked at and consumed if it parses. In "--identity 2
                // my.xml" the 2 is taken; in "--identity my.xml" the value stays empty and my.xml
                // is left to become the configuration.
                value = *inlineValue;
            } else if (uint32_t ignored = 0; i + 1 < argc && ParseFormat(argv[i + 1], ignored)) {
                value = argv[++i];
            }
            break;
    }
    return true;
}

// Combinations that no single option can judge.
bool CheckCombinations(const Options& options, std::string& error) {
    // Without an output to render there would be nothing to do, so this is settled before looking
    // for options that need a run.
    if (options.FromReportPath) {
        if (!options.HtmlPath && !options.JsonPath && !options.CsvPath && !options.MarkdownPath) {
            error = "--from renders a saved report: give --html FILE, --json FILE, --csv FILE or --markdown FILE";
            return false;
        }
        // The counts are compared with their defaults, so "--from r.xml --repeat 1" is not
        // refused, while any other count is.
        if (options.ReportPath || options.RawPath || options.IdentityFormat || options.Repeat != 1 || options.ListProfiles ||
            options.Warmup != 0 || options.FailBelow || !options.Labels.empty()) {
            error = "--from renders a saved report without running: --report, --raw, --identity, --repeat, --warmup, "
                    "--fail-below, --label and --list-profiles do not apply";
            return false;
        }
    }
    if (options.Cached) {
        // Going through OutputPaths refuses every output it lists, so one added there is covered
        // here without further change. --repeat and --fail-below remain allowed with --cached.
        for (const auto& [path, what] : OutputPaths(options)) {
            if (!*path) continue;
            error = std::string("--cached answers with the stored result alone: ") + what + " needs a run";
            return false;
        }
        if (options.FromReportPath || options.ListProfiles || options.IdentityFormat) {
            error = "--cached answers with the stored result alone: --identity, --from and --list-profiles do not apply";
            return false;
        }
    }
    // The listing is text, and JSON with --json; no other output has anything to hold.
    if (options.ListProfiles && (options.ReportPath || options.RawPath || options.HtmlPath || options.CsvPath || options.MarkdownPath)) {
        error = "--list-profiles prints the profiles and exits: of the outputs only --json FILE goes with it";
        return false;
    }
    if (options.JsonCompact && !options.JsonPath) {
        error = "--json-compact applies to --json FILE";
        return false;
    }
    // Holds the description of the first output found going to "-", so the message can name both.
    // With "--csv - --html -" it names the page before the CSV report, because the order is that
    // of OutputPaths and not of the command line.
    const char* toStandardOutput = nullptr;
    for (const auto& [path, what] : OutputPaths(options)) {
        if (!*path || **path != "-") continue;
        if (toStandardOutput) {
            error = std::string("only one output can go to standard output (") + toStandardOutput + " and " + what + ")";
            return false;
        }
        toStandardOutput = what;
    }
    // Only this pair is refused. --hardware-only together with --software-fallback is accepted,
    // since the former is documented to override the latter.
    if (options.HardwareOnly && options.SoftwareAdapters) {
        error = "--hardware-only and --software-adapters contradict each other";
        return false;
    }
    return true;
}

}  // namespace

// The pointers lead into `options`, so the result must not outlive it or be taken from a
// temporary. Outputs that were not asked for are listed too, with an empty optional, so callers
// test each one before reading it. The saved report of --from is an input and is not in the list.
std::vector<std::pair<const std::optional<std::string>*, const char*>> OutputPaths(const Options& options) {
    return {{&options.ReportPath, "the report"},  {&options.RawPath, "the raw values"},
            {&options.HtmlPath, "the page"},      {&options.JsonPath, "the JSON report"},
            {&options.CsvPath, "the CSV report"}, {&options.MarkdownPath, "the Markdown report"}};
}

// `luid` is written only on success. With a colon each half may have up to 8 significant digits,
// and an empty half or a second colon is refused by ParseHex.
bool ParseLuid(std::string_view text, QRVLuid& luid) {
    uint64_t high = 0, low = 0;
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        uint64_t whole = 0;
        if (!ParseHex(text, 16, whole)) return false;
        // The single number is the two halves joined: 0x100001234 gives high 1 and low 0x1234, the
        // same as "1:1234".
        high = whole >> 32;
        low = whole & 0xFFFFFFFFull;
    } else if (!ParseHex(text.substr(0, colon), 8, high) || !ParseHex(text.substr(colon + 1), 8, low)) {
        return false;
    }
    luid.LowPart = static_cast<uint32_t>(low);
    // HighPart is signed, so the bits go through uint32_t first: a high half of FFFFFFFF becomes
    // -1.
    luid.HighPart = static_cast<int32_t>(static_cast<uint32_t>(high));
    return true;
}

// Options may come in any order around the one configuration path. Whatever `options` held before
// is discarded, and after false it may be partly filled, so only the error is of use then.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
    options = Options{};
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" is the configuration on standard input and not an option. An empty argument
        // also counts as a path, and this test keeps arg[0] from being read on it.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            if (options.ConfigurationPath) {
                error = "more than one configuration file given ('" + *options.ConfigurationPath + "' and '" +
                        std::string(arg) + "')";
                return false;
            }
            options.ConfigurationPath = std::string(arg);
            continue;
        }
        // After "--" everything is a path, which allows a configuration whose name starts with a
        // dash. A second "--" is then itself taken as the path.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // --name=value or --name value
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        // Only long options can carry an inline value. "-q=1" is looked up whole and reported as
        // unknown. The split is at the first '=', so "--label=site=lab" passes "site=lab" on to
        // ParseLabel.
        if (const size_t eq = arg.find('='); eq != std::string_view::npos && arg.substr(0, 2) == "--") {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        const OptionRow* row = FindOption(name);
        if (!row) {
            error = "unknown option '" + std::string(arg) + "' (see --help)";
            return false;
        }
        std::string_view value;
        // TakeValue must run first: it fills `value` and moves `i` past an argument it consumed,
        // so the loop does not read that argument again as an option or a path.
        if (!TakeValue(*row, name, inlineValue, argc, argv, i, value, error) || !row->Apply(options, value, error))
            return false;
    }
    // Done once everything is parsed, because a conflict can involve options in either order. It
    // applies with --help as well, since the caller looks at Help only after this succeeds.
    return CheckCombinations(options, error);
}

// Lays out each row as names on the left and help text from a fixed column, with continuation
// lines starting at the same column.
std::string OptionsHelp() {
    std::string text;
    constexpr size_t column = 24;
    for (const OptionRow& row : OptionTable()) {
        std::string head = "  ";
        if (*row.Short) head += std::string(row.Short) + ", ";
        head += row.Name;
        if (*row.Argument) head += std::string(" ") + row.Argument;
        // Pads to the column but keeps at least two spaces. "  --software-fallback" is 21
        // characters and is filled to 24; a head of 23 would grow to 25 and push its first line
        // out of step with the lines below, so a longer name needs a larger column.
        head.resize(std::max(head.size() + 2, column), ' ');
        text += head;
        for (const char* at = row.Help; *at; ++at) {
            text += *at;
            if (*at == '\n') text += std::string(column, ' ');
        }
        text += '\n';
    }
    return text;
}

// Joins the profile names in quotes with commas, then fits them and the option table into the
// fixed text. The options therefore follow the table by themselves, while the environment
// variables and exit statuses are written by hand and must be kept in step with the code.
std::string UsageText(const std::vector<std::string>& builtInProfiles) {
    std::string profiles;
    for (const std::string& name : builtInProfiles) profiles += (profiles.empty() ? "" : ", ") + ("\"" + name + "\"");
    // Raw strings print exactly as typed, line breaks and indentation included, so reindenting
    // these lines would change the help the user sees.
    return R"(Usage: qorvane-profile [OPTIONS] [CONFIGURATION]
       qorvane-profile compare A B [OPTIONS]   (two saved runs side by side: compare --help)
       qorvane-profile table REPORT... [OPTIONS] (many machines side by side: table --help)

Profiles this machine with the Qorvane library: reads a configuration document, runs one of
its profiles and prints the result, every group pass and every test with its value, verdict,
score and duration. CONFIGURATION is an XML file, or - for standard input; without it the
built-in default configuration is used.

Built-in profiles: )" + profiles + R"( (--list-profiles shows their tests)

Options:
)" + OptionsHelp() + R"(
Every FILE may be - for standard output (one output at most); the summary then goes to
standard error.
)" +
           R"(
Storage test: unless the configuration names a StorageSpeedTestFile, a 128 MiB file of random
data is created once in $XDG_CACHE_HOME/qorvane/ (else ~/.cache/qorvane/) and reused.

Environment:
  QRV_LIBRARY             path of libqorvane.so, used when none lies next to this program
                          or in the library directory of its installation
  QRV_STORAGE_FILE_BYTES  size of the created storage test file (a testing aid; runs of
                          the storage test need the full 128 MiB)
  VKD3D_DEBUG, VKD3D_SHADER_DEBUG
                          vkd3d's message levels; set to none by this command unless
                          already set or --verbose is given

Exit status:
  0  the profile ran (whatever its result, unless --fail-below says otherwise)
  1  the run, the library or an output failed
  2  a bad command line: an unknown option, a bad value, an unknown profile or level, an
     output that cannot be written, outputs on one file or on an input
  3  the profile ran and its result is below the --fail-below level
  4  a bad input document: a configuration or saved report that cannot be read, is not
     well-formed or whole, is not ours, or is larger than its bound
Errors are one line on standard error; a failure of the library ends with its status code
and the code's name.
)";
}

}  // namespace QorvaneCli
