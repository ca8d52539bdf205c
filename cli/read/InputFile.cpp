// Reading an input through the C library's files: the bound is checked with every block, so an
// endless input (a device, a pipe) stops at the bound instead of at the end of memory.
#include "read/InputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace QorvaneCli {

// On false, `bytes` may still hold what was read before the failure.
bool ReadInputFile(const std::string& path, const std::string& noun, size_t bound, std::string& bytes, std::string& error) {
    bytes.clear();
    const bool standardInput = path == "-";
    const std::string named = standardInput ? "standard input" : "the " + noun + " '" + path + "'";
    const std::string directory = (standardInput ? std::string("standard input") : "'" + path + "'") +
                                  " is a directory, not " + (noun[0] == 'a' ? "an " : "a ") + noun;
    // With an error code the check does not throw: a missing path counts as no directory and goes
    // on to fopen, whose errno gives the reason.
    std::error_code code;
    if (!standardInput && std::filesystem::is_directory(path, code)) {
        error = directory;
        return false;
    }
    // Returns false so that callers can return its result directly; an errno of 0 becomes "a read
    // error".
    const auto failure = [&](int number) {
        if (number == EISDIR) error = directory;
        else if (number == EBADF && standardInput) error = "cannot read standard input: it is closed";
        else error = "cannot read " + named + ": " + (number ? std::strerror(number) : "a read error");
        return false;
    };
    // Stays null for standard input, so fclose never runs on stdin.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> opened(nullptr, std::fclose);
    std::FILE* file = stdin;
    if (standardInput) {
#ifdef _WIN32
        // Text mode would turn CRLF into LF and change the bytes.
        _setmode(_fileno(stdin), _O_BINARY);
#endif
    } else {
        errno = 0;
        opened.reset(std::fopen(path.c_str(), "rb"));
        if (!opened) return failure(errno);
        file = opened.get();
    }
    std::vector<char> block(1 << 16);
    for (;;) {
        errno = 0;
        const size_t got = std::fread(block.data(), 1, block.size(), file);
        bytes.append(block.data(), got);
        // Checked after the append, so exactly `bound` bytes pass and `bytes` exceeds it by at
        // most one 65536-byte block.
        if (bytes.size() > bound) {
            error = (standardInput ? std::string("standard input") : "'" + path + "'") + " is larger than " +
                    std::to_string(bound >> 20) + " MiB, more than any " + noun + " this command reads";
            return false;
        }
        // A full block may have more behind it: a 65536-byte file takes a second read, which gets
        // 0. A short one means the end or an error, which ferror tells apart.
        if (got == block.size()) continue;
        if (std::ferror(file)) return failure(errno);
        return true;
    }
}

}  // namespace QorvaneCli
