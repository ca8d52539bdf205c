// The table subcommand: its command line, its inputs (files and folders) and its outputs.
#include "table/TableCommand.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <optional>

#include "export/OutputFile.h"
#include "read/InputFile.h"
#include "read/SavedReport.h"
#include "table/FleetTable.h"
#include "table/TableOutput.h"
#include "text/Messages.h"
#include "text/TextUtil.h"

// Runs the table subcommand from its arguments to its exit status. RunTable parses the options,
// loads the configuration that levels are judged by, expands folders into files and refuses
// clashing paths before it reads a report. It then feeds the reports one by one to a FleetBuilder,
// and the finished table goes through one renderer per requested output. An input that cannot be
// read is reported, recorded in the table and counted, and the rest go on; bad arguments, an
// unreadable configuration or a failed output end the command.
extern const unsigned char DefaultConfigurationBytes[];
extern const std::size_t DefaultConfigurationBytesSize;

namespace QorvaneCli {

namespace {


// A bad input is said at once and the table goes on without it.
void Error(const std::string& message) { Fail(ExitBadInput, message); }

// An unset optional means the option was not given, which differs from an empty value. In the
// three text outputs, "-" stands for standard output.
struct TableOptions {
    std::vector<std::string> Inputs;
    std::optional<std::string> Json, Markdown, Csv, Html, Configuration;
    std::string Head;
    FleetOrder Order;
    bool Help = false;
};

// Returns false with the reason in error at the first bad argument. When it returns true, error is
// untouched, which RunTable relies on when it tests error after loading the configuration.
bool Parse(const std::vector<std::string>& arguments, TableOptions& options, std::string& error) {
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Takes the next argument as it stands, even one that starts with a dash, and moves i past
        // it so the loop does not read it again. The name argument still refers to the option, so
        // messages name the right one.
        const auto value = [&](std::string& into) {
            if (i + 1 >= arguments.size()) {
                error = argument + " needs a value";
                return false;
            }
            into = arguments[++i];
            return true;
        };
        // Used for the options that name a file, which may be given once. --head and --order go
        // through value directly, so their last use wins.
        const auto path = [&](std::optional<std::string>& into) {
            if (into) {
                error = argument + " is given twice";
                return false;
            }
            std::string text;
            if (!value(text)) return false;
            into = text;
            return true;
        };
        // A lone "-" is an input, standard input, and not an option. After "--" everything is an
        // input, which lets a file name begin with a dash.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            options.Inputs.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            options.Help = true;
        } else if (argument == "--json") {
            if (!path(options.Json)) return false;
        } else if (argument == "--markdown") {
            if (!path(options.Markdown)) return false;
        } else if (argument == "--csv") {
            if (!path(options.Csv)) return false;
        } else if (argument == "--html") {
            if (!path(options.Html)) return false;
            if (*options.Html == "-") {
                error = "--html needs a file name";
                return false;
            }
        } else if (argument == "--configuration") {
            if (!path(options.Configuration)) return false;
        } else if (argument == "--head") {
            if (!value(options.Head)) return false;
            // An empty key is refused because Build takes an empty head label to mean that none
            // was asked for.
            if (options.Head.empty()) {
                error = "--head needs the key of a label";
                return false;
            }
        } else if (argument == "--order") {
            std::string order;
            if (!value(order)) return false;
            if (order == "level") {
                options.Order.Key = FleetOrder::By::Level;
            } else if (order.rfind("label=", 0) == 0 && order.size() > 6) {
                options.Order.Key = FleetOrder::By::Label;
                // The prefix "label=" is six characters long, so "label=room" leaves "room". The
                // size check above turns away "label=" with nothing after it.
                options.Order.Label = order.substr(6);
            } else {
                error = "--order '" + order + "' is neither level nor label=KEY";
                return false;
            }
        } else {
            error = "unknown option for table: " + argument + " (qorvane-profile table --help lists them)";
            return false;
        }
    }
    // Help needs no inputs, so it leaves before the checks on the whole command line. A bad
    // argument anywhere on the line has still failed by now.
    if (options.Help) return true;
    if (options.Inputs.empty()) {
        error = "table needs saved runs: qorvane-profile table REPORT... or a folder of them";
        return false;
    }
    // Counts the outputs sent to "-": two of them would run together in one stream. The HTML page
    // is left out, as "-" was refused for it above.
    int toStdout = 0;
    for (const auto* output : {&options.Json, &options.Markdown, &options.Csv}) toStdout += *output && **output == "-" ? 1 : 0;
    if (toStdout > 1) {
        error = "only one output can go to standard output";
        return false;
    }
    return true;
}

// Compares without regard to case, so RUN.JSON counts as well. The lambda takes unsigned char
// because tolower is undefined for negative values.
bool IsReportName(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension == ".json" || extension == ".xml";
}

// A folder stands for its .json and .xml files, by name; a file for itself.
std::vector<std::string> Expand(const std::vector<std::string>& inputs, FleetBuilder& builder, size_t& problems) {
    std::vector<std::string> files;
    for (const std::string& input : inputs) {
        // With an error code the check does not throw. A path that cannot be examined counts as a
        // file, and reading it later gives the reason.
        std::error_code code;
        if (input == "-" || !std::filesystem::is_directory(input, code)) {
            files.push_back(input);
            continue;
        }
        // Collected per folder, so sorting affects this folder's files alone and the inputs keep
        // their order from the command line. Subfolders are not entered, even one named like a
        // report.
        std::vector<std::string> found;
        for (std::filesystem::directory_iterator it(input, code), end; !code && it != end; it.increment(code))
            if (IsReportName(it->path()) && !it->is_directory(code)) found.push_back(it->path().string());
        // A listing that breaks off part way contributes none of its files, so the table does not
        // show part of a folder as if it were all of it.
        if (code) {
            const std::string message = "cannot list the folder '" + input + "': " + code.message();
            Error(message);
            builder.AddProblem(input, message);
            ++problems;
            continue;
        }
        if (found.empty()) {
            const std::string message = "the folder '" + input + "' holds no .json or .xml file";
            Error(message);
            builder.AddProblem(input, message);
            ++problems;
        }
        // Directory iteration has no specified order; sorting makes the columns come out the same
        // on each run.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

// Failure shows in error and not in the returned text, so error must be empty on entry and checked
// afterwards.
std::string Configuration(const TableOptions& options, std::string& error) {
    if (!options.Configuration)
        return std::string(reinterpret_cast<const char*>(DefaultConfigurationBytes), DefaultConfigurationBytesSize);
    std::string bytes;
    ReadInputFile(*options.Configuration, "configuration", ConfigurationBoundBytes, bytes, error);
    return bytes;
}

}  // namespace

// The options listed here have to be kept in step with those Parse accepts, and the exit statuses
// with what RunTable returns.
const char* TableUsageText() {
    return "Usage: qorvane-profile table REPORT... [options]\n"
           "  Saved runs of many machines side by side: one column per run, headed by its host name\n"
           "  (else its file name), one table per profile. REPORT is this command's JSON or XML\n"
           "  report, or a folder of them (its .json and .xml files); - reads one from standard input.\n"
           "  Rows: the profile's result, each group's level and the tests that capped it, each\n"
           "  test's value and verdict. A repeat report: the result most runs gave, each test's median\n"
           "  and how often each verdict came up.\n"
           "Options:\n"
           "  --json FILE           the table as JSON (- for standard output)\n"
           "  --markdown FILE       the table as Markdown (- for standard output)\n"
           "  --csv FILE            the table as CSV (- for standard output)\n"
           "  --html FILE           the table as an HTML page\n"
           "  --head KEY            head each column by its run's label KEY\n"
           "  --order level         columns by the profile's level, highest first\n"
           "  --order label=KEY     columns by the value of label KEY\n"
           "  --configuration FILE  the bands levels are judged by (default: the built-in ones)\n"
           "Exit status: 0 tabulated, 1 an output could not be written, 2 bad arguments, 4 a saved\n"
           "run could not be read (the table is made of the others).\n";
}

int RunTable(const std::vector<std::string>& arguments) {
    TableOptions options;
    std::string error;
    if (!Parse(arguments, options, error)) return Fail(ExitUsage, error);
    if (options.Help) {
        std::cout << TableUsageText();
        std::cout.flush();
        // Flushed first, so that a failed write shows in the stream's state and becomes a failing
        // exit status.
        return std::cout ? ExitSuccess : Fail(ExitFailure, "cannot write to standard output");
    }
    const std::string document = Configuration(options, error);
    if (!error.empty()) return Fail(ExitBadInput, error);
    // Declared before the builder and so destroyed after it, as the builder keeps a reference to
    // it.
    const ScannedConfiguration configuration = ScanConfiguration(DocumentAsUtf8(document));

    FleetBuilder builder(configuration);
    size_t problems = 0;
    // Folders are expanded before the path check, so that reports found inside them are protected
    // from being overwritten too.
    const std::vector<std::string> files = Expand(options.Inputs, builder, problems);
    // No output may land on another or on an input: a table written over a saved run loses it.
    std::vector<NamedPath> outputs, inputs;
    for (const auto& [output, what] : {std::pair{&options.Json, "the JSON table"}, std::pair{&options.Markdown, "the Markdown table"},
                                       std::pair{&options.Csv, "the CSV table"}, std::pair{&options.Html, "the table page"}})
        if (*output) outputs.push_back({what, **output});
    for (const std::string& file : files) inputs.push_back({"the report '" + file + "'", file});
    if (options.Configuration) inputs.push_back({"the configuration '" + *options.Configuration + "'", *options.Configuration});
    if (const std::string problem = OutputPathsProblem(outputs, inputs); !problem.empty()) return Fail(ExitUsage, problem);

    // One report at a time: only what the table shows of each is kept.
    for (const std::string& file : files) {
        // Fresh for each file, so nothing of one report can carry over into the next.
        std::string bytes;
        Report report;
        std::optional<RunContext> context;
        RunSeries series;
        if (!ReadInputFile(file, "report", SavedReportBoundBytes, bytes, error)) {
            // The reason names the file.
        } else if (!ReadSavedReport(bytes, report, context, error, &series)) {
            // The reader sees bytes and not a name, so the name is put in front here.
            error = "'" + (file == "-" ? std::string("standard input") : file) + "' " + error;
        } else {
            builder.Add(file, series, context ? &*context : nullptr);
            continue;
        }
        Error(error);
        builder.AddProblem(file, error);
        ++problems;
    }
    // Problems alone make no table: with no run added, nothing is written to any output.
    if (builder.Count() == 0) return Fail(ExitBadInput, "no saved run to tabulate");
    const FleetTable table = builder.Build(options.Order, options.Head);

    // The plain text table goes to standard output unless one of the requested formats has claimed
    // it.
    const bool toStdout = (options.Json && *options.Json == "-") || (options.Markdown && *options.Markdown == "-") ||
                          (options.Csv && *options.Csv == "-");
    std::string outputError;
    // After the first failure the remaining outputs are skipped and that first reason is kept. A
    // table is rendered just when its output was asked for.
    const auto emit = [&](const std::optional<std::string>& path, std::string (*render)(const FleetTable&)) {
        if (path && outputError.empty()) WriteOutput(*path, render(table), outputError);
    };
    if (!toStdout) emit(std::string("-"), TableAsText);
    emit(options.Json, TableAsJson);
    emit(options.Markdown, TableAsMarkdown);
    emit(options.Csv, TableAsCsv);
    emit(options.Html, TableAsHtml);
    if (!outputError.empty()) return Fail(ExitFailure, outputError);
    // Reached with the outputs written: the status still tells a script that some inputs are
    // missing from the table.
    return problems ? ExitBadInput : ExitSuccess;
}

}  // namespace QorvaneCli
