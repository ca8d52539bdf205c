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

// An output check's sentence without what it expected: that follows the last pass's draw
// count, which calibration may set differently from one run to the next.
template <typename Text>
Text WithoutExpectedFigures(Text sentence) {
    using Char = typename Text::value_type;
    const Char expected[] = {'e', 'x', 'p', 'e', 'c', 't', 'e', 'd', ' ', 0};
    const Char read[] = {',', ' ', 'r', 'e', 'a', 'd', 0};
    for (size_t at = sentence.find(expected); at != Text::npos; at = sentence.find(expected, at + 1)) {
        const size_t from = at + 9, to = sentence.find(read, from);
        if (to == Text::npos) break;
        sentence.erase(from, to - from);
    }
    return sentence;
}

// What an output check's sentence says failed ("The draws' output does not match what they must
// produce"), without where and what it read: under wine the dropped tables read whatever the
// memory holds, so the texel and its figures differ from one run to the next.
inline std::string FailedWork(const std::string& sentence) { return sentence.substr(0, sentence.find(':')); }

}  // namespace QRVNativeInternal::Testing
