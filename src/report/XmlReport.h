// The XML report of the last profile run, as the bytes of a UTF-8 document with byte-order mark.
#pragma once

#include <deque>
#include <string>
#include <unordered_map>

#include "base/HResult.h"
#include "config/ConfigurationModel.h"
#include "framework/InstrumentRegistry.h"
#include "framework/ReportTree.h"

namespace QRVNativeInternal {

// Everything the report is written from, handed in by the caller.
struct ReportSource {
    const std::deque<ProfileRun>& Runs;
    // The result names of each run come from its profile's mapping, looked up here by name.
    const ConfigurationModel& Configuration;
    const ::SystemInformation& System;
    // The unit of each test's value, by value name; values without one get no text forms.
    const std::unordered_map<WideText, UnitKind>& Units;
    // The Date attribute, as 2020-05-05T14:03:09Z.
    WideText Timestamp;
};

// Writes the whole document into `bytes` (which the caller passes empty); on failure `bytes`
// holds what was written before it and is not to be used.
HRESULT WriteReport(const ReportSource& source, std::string& bytes);

}  // namespace QRVNativeInternal
