// qorvane-profile: profiles this machine through the Qorvane library, as a host application
// would, and prints what it measured. This file only parses and dispatches; a subcommand's
// work lives in its folder (compare/, table/) or, for profiling itself, in ProfileCommand.cpp.
#include <csignal>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "Options.h"
#include "ProfileCommand.h"
#include "compare/CompareCommand.h"
#include "table/TableCommand.h"
#include "text/Messages.h"

namespace QorvaneCli {
namespace {

int Run(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "compare") == 0) return RunCompare(std::vector<std::string>(argv + 2, argv + argc));
    if (argc >= 2 && std::strcmp(argv[1], "table") == 0) return RunTable(std::vector<std::string>(argv + 2, argv + argc));
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) return Fail(ExitUsage, error);
    if (options.Help) return PrintHelp();
    QuietDriverStack(options.Verbose);
    if (options.Version) return PrintVersions();
    return RunProfileCommand(options);
}

}  // namespace
}  // namespace QorvaneCli

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // Past a file size limit a write fails and the output says so; the signal would end the
    // command before it could.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    try {
        return QorvaneCli::Run(argc, argv);
    } catch (const std::bad_alloc&) {
        return QorvaneCli::Fail(QorvaneCli::ExitFailure, "out of memory");
    } catch (const std::exception& e) {
        return QorvaneCli::Fail(QorvaneCli::ExitFailure, e.what());
    }
}
