// A run request published on a context for an instrument run outside a profile run, the way the
// profile runner publishes one: set for the scope's length, with the test's record as the run's
// cursor if one is given, and cleared on every way out.
#pragma once

#include "interface/QRVContext.h"

namespace QRVNativeInternal::Testing {

class PublishedRun {
public:
    PublishedRun(QRVContext& context, const RunProfileRequest& request, TestRun* run = nullptr)
        : Context(context), SetsRun(run != nullptr) {
        Context.CurrentRequest = &request;
        if (SetsRun) Context.Cursor.CurrentTestRun = run;
    }
    PublishedRun(const PublishedRun&) = delete;
    PublishedRun& operator=(const PublishedRun&) = delete;
    ~PublishedRun() {
        Context.CurrentRequest = nullptr;
        if (SetsRun) Context.Cursor.CurrentTestRun = nullptr;
    }

private:
    QRVContext& Context;
    const bool SetsRun;
};

}  // namespace QRVNativeInternal::Testing
