// qorvane-profile compare A B: which differences between two saved runs exceed their noise.
#pragma once

#include <string>
#include <vector>

namespace QorvaneCli {

// The arguments after "compare"; returns the exit status (0, 1 an output failed, 2 bad
// arguments or inputs, 3 --fail-if-slower met).
int RunCompare(const std::vector<std::string>& arguments);

const char* CompareUsageText();

}  // namespace QorvaneCli
