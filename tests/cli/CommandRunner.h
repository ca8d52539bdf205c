// Runs qorvane-profile as a child process with a private cache directory and captures its output.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace CliTest {

class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    const std::filesystem::path& Path() const { return Root; }

private:
    std::filesystem::path Root;
};

struct CommandResult {
    int ExitStatus = -1;  // -1 when the process did not exit normally (a crash)
    int Signal = 0;       // the signal that ended it, if one did
    std::string Out, Err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// The child gets the parent's environment with XDG_CACHE_HOME set to `cache` and the
// entries of `extra` added or replaced; stdinText becomes its standard input. `whileRunning`, if
// given, is called with the child's process id once it has started.
CommandResult RunCommand(const std::string& executable, const std::vector<std::string>& arguments,
                         const std::filesystem::path& cache, const Environment& extra = {},
                         const std::string& stdinText = {}, const std::function<void(int)>& whileRunning = {});

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// Lines of text, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

}  // namespace CliTest
