// Writing one output of the command: a file, or standard output for "-".
#pragma once

#include <string>

namespace QorvaneCli {

// The bytes as they are, to the file (replaced) or to standard output ("-", in binary mode on
// Windows, so that nothing gains a CR). False with a one-line reason.
bool WriteOutput(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace QorvaneCli
