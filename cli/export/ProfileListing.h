// --list-profiles: every profile of a document with its groups and tests, and each test's bands
// in the unit of its value, so that a user sees what is judged without reading the XML.
#pragma once

#include <ostream>

#include "read/ConfigurationScan.h"

namespace QorvaneCli {

// Profile names start their lines; groups and tests follow indented.
void PrintProfileListing(std::ostream& out, const ScannedConfiguration& configuration);

}  // namespace QorvaneCli
