// Linked into every Windows test executable: the paths the suites expect. The library sits next
// to the executable (the build copies it there), as a host installs it.
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::string ExecutableDirectory() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH) return ".";
    std::string directory(path, length);
    const size_t slash = directory.find_last_of("\\/");
    return slash == std::string::npos ? "." : directory.substr(0, slash);
}

struct TestEnvironment {
    TestEnvironment() {
        if (std::getenv("QRV_LIBRARY") == nullptr)
            _putenv_s("QRV_LIBRARY", (ExecutableDirectory() + "\\qorvane.dll").c_str());
        if (std::getenv("QRV_FIXTURES") == nullptr) _putenv_s("QRV_FIXTURES", QRV_TEST_FIXTURES);
    }
} environment;

}  // namespace
