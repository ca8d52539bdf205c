// --list-profiles: every profile of a document with its groups and tests, and each test's bands
// in the unit of its value, so that a user sees what is judged without reading the XML.
#pragma once

#include <ostream>

#include "read/ConfigurationScan.h"

namespace QorvaneCli {

// Profile names start their lines; groups and tests follow indented.
void PrintProfileListing(std::ostream& out, const ScannedConfiguration& configuration);

constexpr int ProfileListingJsonVersion = 1;

// The same as JSON (format "qorvane-profiles", export/qorvane-profiles.schema.json): every profile,
// its levels and result names, groups, tests and bands, the bounds in the values' own units.
// `source` says where the document came from.
std::string ProfileListingAsJson(const ScannedConfiguration& configuration, const std::string& source, bool compact = false);

}  // namespace QorvaneCli
