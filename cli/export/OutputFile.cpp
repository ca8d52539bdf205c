// Writing one output whole, and checking the outputs before the run.
#include "export/OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace QorvaneCli {

namespace {

using Kind = PathIdentity::Kind;

bool WriteStandardOutput(const std::string& bytes, std::string& error) {
    // Text still buffered has to leave before the mode changes below, or it would be written in
    // the new mode.
    std::cout.flush();
#ifdef _WIN32
    // In text mode Windows would turn each "\n" into "\r\n"; binary mode writes the bytes as
    // given.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushed before the stream is tested, since a failure such as a full disk may show only when
    // the buffer is written out.
    std::cout.flush();
    if (!std::cout) error = "cannot write to standard output";
    return static_cast<bool>(std::cout);
}

// A FIFO waits here for its reader, as a shell's redirection would; a device takes the bytes.
bool WriteStream(const std::string& path, const std::string& bytes, std::string& error) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fflush stands before `ok` so that it runs even after a short fwrite; one failure is enough
    // to make the result false.
    ok = file && std::fflush(file) == 0 && ok;
    // Saved before fclose, which may change errno. If it is 0, the message falls back to the errno
    // current at that point.
    const int number = errno;
    if (file && std::fclose(file) != 0) ok = false;
    if (!ok) error = "cannot write '" + path + "': " + std::strerror(number ? number : errno);
    return ok;
}

// A missing path can match only another missing one; beyond that device, node and name must all
// agree. Paths that cannot be identified count as different.
bool SameFile(const PathIdentity& a, const PathIdentity& b) {
    if (a.Type == Kind::Device || b.Type == Kind::Device) return false;  // /dev/null takes any number
    if (a.Type == Kind::Unreachable || b.Type == Kind::Unreachable || a.Type == Kind::DanglingLink ||
        b.Type == Kind::DanglingLink)
        return false;
    return (a.Type == Kind::Missing) == (b.Type == Kind::Missing) && a.Device == b.Device && a.Node == b.Node &&
           a.Name == b.Name;
}

// Why one output cannot be written, or empty.
std::string WriteProblem(const std::string& path, const PathIdentity& identity) {
    switch (identity.Type) {
    case Kind::Directory: return "it is a directory";
    case Kind::DanglingLink: return "'" + path + "' is a symbolic link to '" + identity.LinkText + "', which does not exist";
    case Kind::Unreachable: return std::strerror(identity.Error);
    case Kind::Other: return "it is neither a file nor a pipe nor a device";
    case Kind::Fifo:
    case Kind::Device: return {};  // opened only when the bytes are ready
    case Kind::Regular: {
        // Appending truncates nothing and changes nothing in a file that is there already.
        errno = 0;
        // Append mode tests write permission while keeping the content, which has to survive until
        // the run has produced its replacement.
        std::FILE* file = std::fopen(path.c_str(), "ab");
        if (file == nullptr) return errno ? std::strerror(errno) : "it cannot be opened for writing";
        std::fclose(file);
        return TemporaryFileProblem(path);
    }
    case Kind::Missing: return TemporaryFileProblem(path);
    }
    return {};
}

}  // namespace

bool WriteOutput(const std::string& path, const std::string& bytes, std::string& error) {
    if (path == "-") return WriteStandardOutput(bytes, error);
    // Identified anew at the time of writing. A pipe or device is written in place, since
    // replacing it would put a plain file where it stood; other paths are replaced whole.
    const PathIdentity identity = IdentifyPath(path);
    if (identity.Type == Kind::Fifo || identity.Type == Kind::Device) return WriteStream(path, bytes, error);
    return ReplaceFileWhole(path, bytes, error);
}

std::string OutputPathsProblem(const std::vector<NamedPath>& outputs, const std::vector<NamedPath>& inputs) {
    std::vector<PathIdentity> identities;
    for (const NamedPath& output : outputs) {
        // Standard output gets an empty identity as well, so that `identities` keeps the same
        // indexes as `outputs` for the comparisons below.
        identities.push_back(output.Path == "-" ? PathIdentity{} : IdentifyPath(output.Path));
        if (output.Path == "-") continue;
        // A dangling link's problem text already names the path, so the message does not repeat
        // it.
        if (const std::string problem = WriteProblem(output.Path, identities.back()); !problem.empty())
            return identities.back().Type == Kind::DanglingLink
                       ? "cannot write " + output.What + ": " + problem
                       : "cannot write " + output.What + " to '" + output.Path + "': " + problem;
    }
    // Reached only when each output has passed its own check. With j < i each pair is compared
    // once, and "-" is left out on either side, so several outputs may share standard output.
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].Path == "-") continue;
        for (size_t j = 0; j < i; ++j)
            if (outputs[j].Path != "-" && SameFile(identities[j], identities[i]))
                return outputs[j].What + " and " + outputs[i].What + " would both go to '" + outputs[j].Path + "'";
        for (const NamedPath& input : inputs)
            if (input.Path != "-" && SameFile(IdentifyPath(input.Path), identities[i]))
                return outputs[i].What + " would overwrite " + input.What;
    }
    return {};
}

}  // namespace QorvaneCli
