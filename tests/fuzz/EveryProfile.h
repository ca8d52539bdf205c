// What both fuzzers do with a context that has read its document: every profile the model holds
// run as RunProfile runs it, report and raw values included, the request flags changing from one
// profile to the next.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interface/ProfileRunner.h"
#include "interface/QRVContext.h"
#include "report/XmlReport.h"

namespace QRVNativeInternal::Fuzzing {

// The profiles that ran to the end; `report` is the last one's XML report.
inline uint32_t RunEveryProfile(QRVContext& context, std::string& report) {
    std::vector<WideText> names;
    for (const ProfileSpec& profile : context.Configuration.Profiles) names.push_back(profile.Name);
    uint32_t flags = 0, ran = 0;
    for (const WideText& name : names) {
        RunProfileRequest request{};
        request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
        request.Flags = flags++ & (QRV_REQUEST_FLAG_HIGHEST_RESULT_ONLY | QRV_REQUEST_FLAG_NO_SAMPLES);
        CopyToFixed(request.ProfileName, name);
        RunProfileResult result{};
        result.StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
        if (FAILED(RunProfileCore(context, request, result))) continue;
        ++ran;
        report.clear();
        WriteReport(context.LastRunReport(), report);
        RawValuesText(context);
    }
    return ran;
}

}  // namespace QRVNativeInternal::Fuzzing
