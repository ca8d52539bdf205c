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
    bool TimedOut = false;  // killed by the runner after RunnerTimeoutSeconds
    std::string Out, Err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// No run of the command takes this long, even under the sanitizers on a busy machine: a child
// that is still running then hangs, and is killed so that the test fails instead of hanging.
constexpr int RunnerTimeoutSeconds = 120;

// The child gets the parent's environment with XDG_CACHE_HOME set to `cache` and the
// entries of `extra` added or replaced (a run of the stand-in library also gets the stand-in
// Vulkan loader first on LD_LIBRARY_PATH); stdinText becomes its standard input. `whileRunning`, if
// given, is called with the child's process id once it has started.
CommandResult RunCommand(const std::string& executable, const std::vector<std::string>& arguments,
                         const std::filesystem::path& cache, const Environment& extra = {},
                         const std::string& stdinText = {}, const std::function<void(int)>& whileRunning = {});

// Arguments for /bin/sh that run `setup` (a ulimit, a umask, a redirection) and then the executable.
std::vector<std::string> ShellArguments(const std::string& setup, const std::string& executable,
                                        const std::vector<std::string>& arguments);

// Waits until `done` holds, checking every few milliseconds; false when it still does not after
// RunnerTimeoutSeconds (a hang, never a measure of speed).
bool WaitUntil(const std::function<bool()>& done);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// Lines of text, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

}  // namespace CliTest
