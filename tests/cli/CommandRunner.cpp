/*
 * Runs a command as a child process and hands back its exit status, signal and output, with the
 * file, text and waiting helpers the tests around it share. RunCommand merges the environment,
 * builds the argument and environment arrays, spawns the child with its three standard streams
 * bound to files in a temporary directory, then polls for its end through WaitUntil. The output
 * files are read only after the child has been reaped, and the directory goes away when RunCommand
 * returns or throws.
 */
#include "CommandRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

extern char** environ;

namespace CliTest {

TempDirectory::TempDirectory() {
    // mkdtemp overwrites the six X's in place, so the pattern is a modifiable string and holds the
    // real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "qorvane-cli-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    Root = pattern;
}

TempDirectory::~TempDirectory() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(Root, ignored);
}

std::vector<std::string> ShellArguments(const std::string& setup, const std::string& executable,
                                        const std::vector<std::string>& arguments) {
    // The text after -c sees the executable as $0 and the arguments as "$@", so blanks or quotes
    // in them need no escaping; only setup is parsed as shell code. exec keeps the shell's process
    // id, so the signal or exit status RunCommand sees is the executable's own.
    std::vector<std::string> shell{"-c", setup + "; exec \"$0\" \"$@\"", executable};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    return shell;
}

bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(RunnerTimeoutSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        usleep(2000);
    }
    return true;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // A final line feed adds no empty line, but inner ones count: "a\n\nb\n" gives "a", "" and
    // "b".
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

CommandResult RunCommand(const std::string& executable, const std::vector<std::string>& arguments,
                         const std::filesystem::path& cache, const Environment& extra, const std::string& stdinText,
                         const std::function<void(int)>& whileRunning) {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const size_t eq = text.find('=');
        if (eq != std::string::npos) environment[text.substr(0, eq)] = text.substr(eq + 1);
    }
    environment["XDG_CACHE_HOME"] = cache.string();
    for (const auto& [name, value] : extra) environment[name] = value;
    // A run of the stand-in library gets the stand-in Vulkan loader too (no devices unless
    // QRV_FAKE_VULKAN_DEVICES says otherwise): what this machine's loader lists must not reach it.
    if (environment["QRV_LIBRARY"] == QRV_FAKE_LIBRARY) {
        std::string& path = environment["LD_LIBRARY_PATH"];
        // The colon is added only before an existing path, since an empty entry would make the
        // loader search the current directory.
        path = QRV_FAKE_VULKAN_DIRECTORY + (path.empty() ? "" : ":" + path);
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : environment) envText.push_back(name + "=" + value);
    std::vector<char*> envp;
    // These pointers refer into envText, so it must be complete before they are taken and must
    // outlive the spawn.
    for (std::string& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);

    std::vector<std::string> argText{executable};
    argText.insert(argText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : argText) argv.push_back(text.data());
    argv.push_back(nullptr);

    // Output goes through files, so a chatty child can never block on a full pipe.
    TempDirectory io;
    const std::string in = (io.Path() / "in").string(), out = (io.Path() / "out").string(),
                      err = (io.Path() / "err").string();
    WriteFile(in, stdinText);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + executable);
    if (whileRunning) whileRunning(pid);
    int status = 0;
    const bool exited = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!exited) {
        kill(pid, SIGKILL);
        // Retries when a signal interrupts the wait. Reaping also fills status, so a child killed
        // here reports ExitStatus -1 and Signal SIGKILL.
        while (waitpid(pid, &status, 0) < 0) {
        }
    }
    CommandResult result;
    result.TimedOut = !exited;
    result.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.Out = ReadFile(out);
    result.Err = ReadFile(err);
    return result;
}

}  // namespace CliTest
