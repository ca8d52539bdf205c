// Names for the status codes a run can end with, for the one error line the command prints.
#pragma once

#include <cstdint>
#include <string>

namespace QorvaneCli {

// For example "0x80004005 E_FAIL"; codes outside the table are "unknown".
std::string DescribeHResult(int32_t hr);

}  // namespace QorvaneCli
