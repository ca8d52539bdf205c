// The command's error lines and notes on standard error.
#include "text/Messages.h"

#include <iostream>

#include "text/HResultText.h"

namespace QorvaneCli {

// The status comes back unchanged, so a caller can print the error and leave with one return
// statement.
int Fail(int status, const std::string& message) {
    std::cerr << "qorvane-profile: error: " << message << "\n";
    return status;
}

int Fail(int status, int32_t hr, const std::string& message) {
    std::cerr << "qorvane-profile: error: " << message << " (" << DescribeHResult(hr) << ")\n";
    return status;
}

namespace {
// Only Note looks at this flag; both forms of Fail still print when it is set.
bool Quiet = false;
}  // namespace

void SetQuiet(bool quiet) { Quiet = quiet; }

void Note(const std::string& message) {
    if (!Quiet) std::cerr << "qorvane-profile: " << message << "\n";
}

}  // namespace QorvaneCli
