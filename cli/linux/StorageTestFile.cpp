// Linux half of the storage test file: made once in the user's cache directory.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <vector>

#include "run/StorageTestFile.h"

namespace QorvaneCli {

namespace {

constexpr const char* FileName = "StorageSpeedTestFile.bin";
constexpr const char* PartialSuffix = ".partial";

// Owns one descriptor and closes it on every way out of a function; a negative value means there
// is nothing to close.
class ScopedFd {
public:
    explicit ScopedFd(int fd = -1) : Fd(fd) {}
    ~ScopedFd() {
        if (Fd >= 0) close(Fd);
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int Get() const { return Fd; }
    // Gives up ownership, so that the caller can close the descriptor itself and check the result
    // without a second close in the destructor.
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
char PartialName[64];  // this run's own partial file, in PartialDirectory
struct sigaction PreviousActions[std::size(GuardedSignals)];

// Runs in signal context, so it is limited to calls POSIX permits there. The previous action is
// put back before raise, so the second delivery goes to that action and not to this handler again.
extern "C" void RemovePartialFile(int signal) {
    if (PartialDirectory >= 0) unlinkat(PartialDirectory, PartialName, 0);
    for (size_t i = 0; i < std::size(GuardedSignals); ++i)
        if (GuardedSignals[i] == signal) sigaction(signal, &PreviousActions[i], nullptr);
    raise(signal);  // delivered once this handler returns
}

class PartialFileGuard {
public:
    // PartialDirectory is set once the file exists.
    PartialFileGuard() {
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

// Reads errno, so it has to run before any cleanup call that could change it.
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
    // Creates each prefix in turn: for "/a/b" the first slash found is at 2, giving "/a", and then
    // none is found, giving the whole path. The search starts at 1 to pass over the root.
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
        // write may take only part of the data, so the loop goes on from where it stopped; an
        // interruption before any byte was written is simply retried.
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

// Partial files of runs that ended without cleaning up (kill -9, a power cut): a writer holds
// a lock on its own, so a partial file that can be locked has no writer left.
void RemoveAbandonedPartialFiles(int directory) {
    const int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!entries) {
        if (listing >= 0) close(listing);
        return;
    }
    const std::string prefix = std::string(FileName) + ".";
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (name.size() <= prefix.size() + std::strlen(PartialSuffix) || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - std::strlen(PartialSuffix), std::string::npos, PartialSuffix) != 0)
            continue;
        // An hour old: a writer that has just made its file may not hold its lock yet.
        ScopedFd partial(openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info{};
        if (partial.Get() >= 0 && fstat(partial.Get(), &info) == 0 && info.st_mtime + 3600 < std::time(nullptr) &&
            flock(partial.Get(), LOCK_EX | LOCK_NB) == 0)
            unlinkat(directory, name.c_str(), 0);
    }
    closedir(entries);
}

// Whether the file holds fewer bytes on disk than its size (holes): empty, or how many it holds.
std::string SparseText(const struct stat& info) {
    const uint64_t allocated = static_cast<uint64_t>(info.st_blocks) * 512;
    if (allocated >= static_cast<uint64_t>(info.st_size)) return {};
    return std::to_string(allocated) + " of " + std::to_string(info.st_size) + " bytes on disk";
}

enum class Placed { Won, Lost, Failed };

// Writes this run's own partial file (a unique name, locked while it is written) and puts it in
// place: a new file only when none is there yet, so that of runs started together the first to
// finish wins and the others use its file; `replace` puts it over a file that had to go.
Placed WriteRandomFile(int directory, uint64_t bytes, bool replace, std::string& error) {
    // The guard is in place before the file exists, and the signals wait while it is created, so
    // that no signal falls between the file's creation and the guard's knowing it.
    const PartialFileGuard guard;
    sigset_t guarded, previous;
    sigemptyset(&guarded);
    for (int signal : GuardedSignals) sigaddset(&guarded, signal);
    pthread_sigmask(SIG_BLOCK, &guarded, &previous);
    int created = -1;
    for (int attempt = 0; attempt < 16 && created < 0; ++attempt) {
        uint64_t tag = 0;
        if (getrandom(&tag, sizeof tag, 0) != static_cast<ssize_t>(sizeof tag))
            tag = static_cast<uint64_t>(std::time(nullptr)) ^ (static_cast<uint64_t>(getpid()) << 20) ^ static_cast<uint64_t>(attempt);
        std::snprintf(PartialName, sizeof PartialName, "%s.%016llx%s", FileName, static_cast<unsigned long long>(tag), PartialSuffix);
        created = openat(directory, PartialName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (created < 0 && errno != EEXIST) break;
    }
    const int createError = errno;
    if (created >= 0) PartialDirectory = directory;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ScopedFd file(created);
    if (file.Get() < 0) {
        errno = createError;
        error = Errno("cannot create the storage test file");
        return Placed::Failed;
    }
    flock(file.Get(), LOCK_EX);
    const auto fail = [&](const char* what) {
        error = Errno(what);
        unlinkat(directory, PartialName, 0);
        return Placed::Failed;
    };
    uint64_t state = 0;
    if (getrandom(&state, sizeof state, 0) != static_cast<ssize_t>(sizeof state))
        state = static_cast<uint64_t>(std::time(nullptr)) ^ (static_cast<uint64_t>(getpid()) << 32);
    std::vector<unsigned char> block(1 << 20);
    for (uint64_t left = bytes; left > 0;) {
        const size_t size = static_cast<size_t>(left < block.size() ? left : block.size());
        FillRandom(state, block.data(), size);
        if (!WriteAll(file.Get(), block.data(), size)) return fail("cannot write the storage test file");
        left -= size;
    }
    if (fsync(file.Get()) != 0) return fail("cannot write the storage test file");
    Placed placed = Placed::Won;
    if (replace) {
        if (renameat(directory, PartialName, directory, FileName) != 0) return fail("cannot put the storage test file in place");
    } else if (linkat(directory, PartialName, directory, FileName, 0) != 0) {
        if (errno != EEXIST) return fail("cannot put the storage test file in place");
        placed = Placed::Lost;  // another run was first
    }
    if (placed == Placed::Lost || !replace) unlinkat(directory, PartialName, 0);
    fsync(directory);  // the new name itself; a failure here costs at most a rewrite next time
    return placed;
}

enum class Found { Whole, Missing, Replace, Refused };

// What is in the file's place: a whole file to use, nothing, a file to replace (the wrong size,
// or sparse: `holes` says how much is on disk), or something refused (error says what).
Found Examine(int directory, const std::string& path, uint64_t bytes, std::string& holes, std::string& error) {
    holes.clear();
    // O_NONBLOCK: a FIFO planted in its place must not hang the open.
    ScopedFd existing(openat(directory, FileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (existing.Get() < 0) {
        if (errno == ENOENT) return Found::Missing;
        error = errno == ELOOP ? path + " is a symbolic link; refusing to use it" : Errno("cannot open " + path);
        return Found::Refused;
    }
    struct stat info{};
    if (fstat(existing.Get(), &info) != 0) {
        error = Errno("cannot examine " + path);
        return Found::Refused;
    }
    if (!S_ISREG(info.st_mode)) {
        error = path + " is not a regular file; refusing to use it";
        return Found::Refused;
    }
    // A file of the wrong size is ours from an earlier version or an interrupted copy; one with
    // holes would be read from memory, not from the disk.
    if (static_cast<uint64_t>(info.st_size) != bytes) return Found::Replace;
    holes = SparseText(info);
    return holes.empty() ? Found::Whole : Found::Replace;
}

}  // namespace

std::string SparseFileWarning(const std::string& path) {
    struct stat info{};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    const std::string holes = SparseText(info);
    return holes.empty() ? std::string()
                         : "the storage test file " + path + " is sparse (" + holes + "): its reads measure memory, not storage";
}

const char* StorageTestFileAlternatives() {
    return "a StorageSpeedTestFile property in the configuration, or XDG_CACHE_HOME set to another directory, "
           "avoids this";
}

bool EnsureStorageTestFile(uint64_t bytes, std::string& path, bool& created, std::string& rebuilt, std::string& error) {
    created = false;
    rebuilt.clear();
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
    RemoveAbandonedPartialFiles(directory.Get());
    std::string holes;
    const Found found = Examine(directory.Get(), path, bytes, holes, error);
    if (found == Found::Whole) return true;
    if (found == Found::Refused) return false;
    if (!holes.empty()) rebuilt = "the storage test file " + path + " was sparse (" + holes + "); made it again";
    switch (WriteRandomFile(directory.Get(), bytes, found == Found::Replace, error)) {
    case Placed::Failed: return false;
    case Placed::Won: created = rebuilt.empty(); return true;
    case Placed::Lost: break;
    }
    // Another run put its file in place first: it is used if it is whole.
    if (Examine(directory.Get(), path, bytes, holes, error) == Found::Whole) return true;
    if (error.empty()) error = path + " changed while it was being made; run again";
    return false;
}

}  // namespace QorvaneCli
