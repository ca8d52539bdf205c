// Writing one output to a file or standard output, and checking beforehand that it can be written.
#include "export/OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace QorvaneCli {

bool WriteOutput(const std::string& path, const std::string& bytes, std::string& error) {
    if (path == "-") {
        std::cout.flush();
#ifdef _WIN32
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::cout.flush();
        if (!std::cout) error = "cannot write to standard output";
        return static_cast<bool>(std::cout);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    if (!out) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string OutputProblem(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::directory) return "it is a directory";
    const bool existed = std::filesystem::exists(status);
    // Appending truncates nothing and changes nothing in a file that is there already.
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) return errno ? std::strerror(errno) : "it cannot be opened for writing";
    std::fclose(file);
    if (!existed) std::filesystem::remove(path, error);
    return {};
}

}  // namespace QorvaneCli
