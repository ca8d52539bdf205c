// The profile command, qorvane-profile [OPTIONS] [CONFIGURATION]: its modes, as Main dispatches them.
#pragma once

#include "Options.h"

namespace QorvaneCli {

// --help: the usage text, naming the built-in profiles.
int PrintHelp();

// --version: the command's version and the loaded library's.
int PrintVersions();

// Unless --verbose, the driver stack's notes to its developers are silenced.
void QuietDriverStack(bool verbose);

// Reads the configuration, then lists its profiles (--list-profiles), renders a saved report
// (--from), or runs a profile and writes its outputs. Returns the exit status.
int RunProfileCommand(const Options& options);

}  // namespace QorvaneCli
