// A comparison as one self-contained HTML page in the style of the report page: per group
// pass, A's and B's medians as bars side by side, changes that exceed the noise marked.
#pragma once

#include <string>

#include "compare/Compare.h"

namespace QorvaneCli {

std::string ComparisonAsHtml(const Comparison& comparison);

}  // namespace QorvaneCli
