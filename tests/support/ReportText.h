// Reading a run's raw values and XML report as text, the way a host that only has the blobs would.
#pragma once

#include <cstdlib>
#include <string>

namespace QRVNativeInternal::Testing {

// The raw value after the line naming the test, or a negative number when it is missing.
inline double RawValue(const std::string& values, const std::string& name) {
    const size_t at = values.find(name + "\n");
    return at == std::string::npos ? -1.0 : std::atof(values.c_str() + at + name.size() + 1);
}

// The report's Test element of that name (its start tag), or empty.
inline std::string TestElement(const std::string& report, const std::string& name) {
    const size_t at = report.find("Name=\"" + name + "\"");
    if (at == std::string::npos) return {};
    const size_t start = report.rfind("<Test ", at), end = report.find('>', at);
    return start == std::string::npos || end == std::string::npos ? std::string() : report.substr(start, end - start);
}

}  // namespace QRVNativeInternal::Testing
