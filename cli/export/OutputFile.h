// Writing the outputs of the command: a file replaced whole, a stream (a FIFO, a device)
// written as it is, or standard output for "-"; and the checks made before the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QorvaneCli {

// The bytes as they are (standard output in binary mode on Windows, so that nothing gains a
// CR). A file is written under a temporary name beside it (beside a link's target), flushed
// and renamed into place, so that a failed write leaves the previous file as it was; a new file
// gets the mode a plain create gives, a replaced one keeps its own. A FIFO or a device is opened
// only now, and written directly. False with a one-line reason.
bool WriteOutput(const std::string& path, const std::string& bytes, std::string& error);

// An output or an input document as the checks name it: "the report", "the configuration 'x'".
struct NamedPath {
    std::string What, Path;
};

// Before the run: whether every output can be written (an existing file, or a new name in a
// directory that can be written; nothing is opened that is not a regular file, and nothing is
// left behind), and whether two outputs, or an output and an input, are one file. Paths are
// compared by identity: an existing file by its device and node, a new one by its directory's
// and its name. Standard output ("-") and devices are not compared. Empty when all is well, else
// the one-line reason.
std::string OutputPathsProblem(const std::vector<NamedPath>& outputs, const std::vector<NamedPath>& inputs);

// What a path names; the platform halves (linux/OutputFile.cpp, windows/OutputFile.cpp) find it.
struct PathIdentity {
    enum class Kind { Missing, Regular, Directory, Fifo, Device, Other, DanglingLink, Unreachable };
    Kind Type = Kind::Unreachable;
    uint64_t Device = 0, Node = 0;  // of the file; of its directory when it is Missing
    std::string Name;               // Missing: its name in that directory
    std::string LinkText;           // DanglingLink: what the link points to
    int Error = 0;                  // Unreachable: errno
};
PathIdentity IdentifyPath(const std::string& path);

// The platform half of WriteOutput for a regular file or a new name.
bool ReplaceFileWhole(const std::string& path, const std::string& bytes, std::string& error);

// Whether a file can be made beside `path` (its link's target): empty, or the reason.
std::string TemporaryFileProblem(const std::string& path);

}  // namespace QorvaneCli
