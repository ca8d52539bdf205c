// qorvane-profile table: saved runs of many machines side by side.
#pragma once

#include <string>
#include <vector>

namespace QorvaneCli {

const char* TableUsageText();

// The arguments after "table"; returns the exit status.
int RunTable(const std::vector<std::string>& arguments);

}  // namespace QorvaneCli
