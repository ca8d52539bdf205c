// Linux half of the storage test file: made once in the user's cache directory.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <vector>

#include "run/StorageTestFile.h"

namespace QorvaneCli {

namespace {

constexpr const char* FileName = "StorageSpeedTestFile.bin";
constexpr const char* PartialName = "StorageSpeedTestFile.bin.partial";

class ScopedFd {
public:
    explicit ScopedFd(int fd = -1) : Fd(fd) {}
    ~ScopedFd() {
        if (Fd >= 0) close(Fd);
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int Get() const { return Fd; }
    int Release() {
        const int fd = Fd;
        Fd = -1;
        return fd;
    }

private:
    int Fd;
};

// While the partial file is being written, SIGINT, SIGTERM and SIGHUP remove it before they take
// effect; the signal then does what it would have done. A signal the caller ignores stays ignored.
constexpr int GuardedSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t PartialDirectory = -1;
struct sigaction PreviousActions[std::size(GuardedSignals)];

extern "C" void RemovePartialFile(int signal) {
    if (PartialDirectory >= 0) unlinkat(PartialDirectory, PartialName, 0);
    for (size_t i = 0; i < std::size(GuardedSignals); ++i)
        if (GuardedSignals[i] == signal) sigaction(signal, &PreviousActions[i], nullptr);
    raise(signal);  // delivered once this handler returns
}

class PartialFileGuard {
public:
    explicit PartialFileGuard(int directory) {
        PartialDirectory = directory;
        struct sigaction action{};
        action.sa_handler = RemovePartialFile;
        sigemptyset(&action.sa_mask);
        for (int signal : GuardedSignals) sigaddset(&action.sa_mask, signal);
        for (size_t i = 0; i < std::size(GuardedSignals); ++i) {
            sigaction(GuardedSignals[i], nullptr, &PreviousActions[i]);
            if (PreviousActions[i].sa_handler != SIG_IGN) sigaction(GuardedSignals[i], &action, nullptr);
        }
    }
    ~PartialFileGuard() {
        for (size_t i = 0; i < std::size(GuardedSignals); ++i) sigaction(GuardedSignals[i], &PreviousActions[i], nullptr);
        PartialDirectory = -1;
    }
    PartialFileGuard(const PartialFileGuard&) = delete;
    PartialFileGuard& operator=(const PartialFileGuard&) = delete;
};

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// XDG: a relative XDG_CACHE_HOME is to be ignored.
std::string CacheBase() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home) + "/.cache";
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        return std::string(entry->pw_dir) + "/.cache";
    return {};
}

// mkdir -p; directories that already exist are left as they are.
bool MakeDirectories(const std::string& path, std::string& error) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            error = Errno("cannot create the directory " + prefix);
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

bool WriteAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool WriteRandomFile(int directory, uint64_t bytes, std::string& error) {
    // A stale partial file from an interrupted run goes first; unlinkat removes a link itself,
    // never its target, and O_EXCL below refuses anything that appears in between.
    unlinkat(directory, PartialName, 0);
    ScopedFd file(openat(directory, PartialName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.Get() < 0) {
        error = Errno("cannot create the storage test file");
        return false;
    }
    const PartialFileGuard guard(directory);
    uint64_t state = 0;
    if (getrandom(&state, sizeof state, 0) != static_cast<ssize_t>(sizeof state))
        state = static_cast<uint64_t>(std::time(nullptr)) ^ (static_cast<uint64_t>(getpid()) << 32);
    std::vector<unsigned char> block(1 << 20);
    for (uint64_t left = bytes; left > 0;) {
        const size_t size = static_cast<size_t>(left < block.size() ? left : block.size());
        FillRandom(state, block.data(), size);
        if (!WriteAll(file.Get(), block.data(), size)) {
            error = Errno("cannot write the storage test file");
            unlinkat(directory, PartialName, 0);
            return false;
        }
        left -= size;
    }
    if (fsync(file.Get()) != 0 || close(file.Release()) != 0) {
        error = Errno("cannot write the storage test file");
        unlinkat(directory, PartialName, 0);
        return false;
    }
    if (renameat(directory, PartialName, directory, FileName) != 0) {
        error = Errno("cannot put the storage test file in place");
        unlinkat(directory, PartialName, 0);
        return false;
    }
    fsync(directory);  // the rename itself; a failure here costs at most a rewrite next time
    return true;
}

}  // namespace

const char* StorageTestFileAlternatives() {
    return "a StorageSpeedTestFile property in the configuration, or XDG_CACHE_HOME set to another directory, "
           "avoids this";
}

bool EnsureStorageTestFile(uint64_t bytes, std::string& path, bool& created, std::string& error) {
    created = false;
    const std::string base = CacheBase();
    if (base.empty()) {
        error = "no cache directory: neither XDG_CACHE_HOME nor HOME is an absolute path";
        return false;
    }
    if (!MakeDirectories(base, error)) return false;
    ScopedFd baseDirectory(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (baseDirectory.Get() < 0) {
        error = Errno("cannot open the cache directory " + base);
        return false;
    }
    const std::string directoryPath = base + "/qorvane";
    if (mkdirat(baseDirectory.Get(), "qorvane", 0700) != 0 && errno != EEXIST) {
        error = Errno("cannot create the directory " + directoryPath);
        return false;
    }
    ScopedFd directory(openat(baseDirectory.Get(), "qorvane", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (directory.Get() < 0) {
        error = errno == ELOOP || errno == ENOTDIR
                    ? directoryPath + " is not a directory (a symbolic link or a file); refusing to use it"
                    : Errno("cannot open the directory " + directoryPath);
        return false;
    }
    struct stat directoryInfo{};
    if (fstat(directory.Get(), &directoryInfo) != 0 || directoryInfo.st_uid != geteuid()) {
        error = directoryPath + " belongs to another user; refusing to use it";
        return false;
    }

    path = directoryPath + "/" + FileName;
    // O_NONBLOCK: a FIFO planted in its place must not hang the open.
    ScopedFd existing(openat(directory.Get(), FileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (existing.Get() >= 0) {
        struct stat info{};
        if (fstat(existing.Get(), &info) != 0) {
            error = Errno("cannot examine " + path);
            return false;
        }
        if (!S_ISREG(info.st_mode)) {
            error = path + " is not a regular file; refusing to use it";
            return false;
        }
        if (static_cast<uint64_t>(info.st_size) == bytes) return true;
        // A file of the wrong size is ours from an earlier version or an interrupted copy: replace it.
    } else if (errno == ELOOP) {
        error = path + " is a symbolic link; refusing to use it";
        return false;
    } else if (errno != ENOENT) {
        error = Errno("cannot open " + path);
        return false;
    }
    if (!WriteRandomFile(directory.Get(), bytes, error)) return false;
    created = true;
    return true;
}

}  // namespace QorvaneCli
