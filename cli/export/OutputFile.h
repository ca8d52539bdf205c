// Writing one output of the command: a file, or standard output for "-".
#pragma once

#include <string>

namespace QorvaneCli {

// The bytes as they are, to the file (replaced) or to standard output ("-", in binary mode on
// Windows, so that nothing gains a CR). False with a one-line reason.
bool WriteOutput(const std::string& path, const std::string& bytes, std::string& error);

// Whether `path` can take an output file: an existing regular file that can be opened for
// writing, or a new name in a directory that can be written. An existing file is left as it is
// and a new one is not left behind. Empty when it can, else the reason ("it is a directory").
std::string OutputProblem(const std::string& path);

}  // namespace QorvaneCli
