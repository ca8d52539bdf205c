// Linux half of the outputs: what a path names, and a file replaced whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "export/OutputFile.h"

namespace QorvaneCli {

namespace {

// The directory and the name of a path, as rename and mkstemp see them.
void Split(const std::string& path, std::string& directory, std::string& name) {
    const size_t slash = path.rfind('/');
    directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// A link is written through: the file the bytes replace is its target.
std::string Target(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

bool WriteAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

// A temporary file beside `target`, open for writing; -1 with errno set when none can be made.
int MakeTemporary(const std::string& target, std::string& temporary) {
    std::string directory, name;
    Split(target, directory, name);
    temporary = directory + "/." + name + ".XXXXXX";
    return mkostemp(temporary.data(), O_CLOEXEC);
}

}  // namespace

PathIdentity IdentifyPath(const std::string& path) {
    PathIdentity identity;
    // /dev/stdout, /dev/fd/N and their like name an open stream, whatever file it is: replacing
    // that file would leave the stream's reader the old one.
    if (path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0) {
        identity.Type = PathIdentity::Kind::Device;
        return identity;
    }
    struct stat info{};
    if (stat(path.c_str(), &info) == 0) {
        identity.Type = S_ISREG(info.st_mode)                          ? PathIdentity::Kind::Regular
                        : S_ISDIR(info.st_mode)                        ? PathIdentity::Kind::Directory
                        : S_ISFIFO(info.st_mode)                       ? PathIdentity::Kind::Fifo
                        : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? PathIdentity::Kind::Device
                                                                       : PathIdentity::Kind::Other;
        identity.Device = info.st_dev;
        identity.Node = info.st_ino;
        return identity;
    }
    identity.Error = errno;
    if (identity.Error != ENOENT) return identity;
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        std::vector<char> text(PATH_MAX);
        const ssize_t length = readlink(path.c_str(), text.data(), text.size());
        identity.Type = PathIdentity::Kind::DanglingLink;
        identity.LinkText.assign(text.data(), length > 0 ? static_cast<size_t>(length) : 0);
        return identity;
    }
    std::string directory;
    Split(path, directory, identity.Name);
    if (identity.Name.empty() || identity.Name == "." || identity.Name == ".." || stat(directory.c_str(), &info) != 0 ||
        !S_ISDIR(info.st_mode)) {
        identity.Error = identity.Name.empty() ? EISDIR : errno ? errno : ENOTDIR;
        return identity;
    }
    identity.Type = PathIdentity::Kind::Missing;
    identity.Device = info.st_dev;
    identity.Node = info.st_ino;
    return identity;
}

std::string TemporaryFileProblem(const std::string& path) {
    std::string temporary;
    const int fd = MakeTemporary(Target(path), temporary);
    if (fd < 0) return std::strerror(errno);
    close(fd);
    unlink(temporary.c_str());
    return {};
}

bool ReplaceFileWhole(const std::string& path, const std::string& bytes, std::string& error) {
    const std::string target = Target(path);
    struct stat existing{};
    const bool replacing = stat(target.c_str(), &existing) == 0;
    const mode_t mask = umask(0);
    umask(mask);
    std::string temporary;
    const int fd = MakeTemporary(target, temporary);
    // A replaced file keeps its mode and, where we may give it (as root), its owner; a new one
    // gets what a plain create would give it, not the temporary file's 0600.
    const bool owned = fd >= 0 && (!replacing || fchown(fd, existing.st_uid, existing.st_gid) == 0 || errno == EPERM);
    bool ok = owned && fchmod(fd, replacing ? existing.st_mode & 07777 : 0666 & ~mask) == 0 && WriteAll(fd, bytes) &&
              fsync(fd) == 0;
    int number = errno;
    if (fd >= 0 && close(fd) != 0 && ok) {
        ok = false;
        number = errno;
    }
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        number = errno;
    }
    if (!ok) {
        if (fd >= 0) unlink(temporary.c_str());
        error = "cannot write '" + path + "': " + std::strerror(number);
    }
    return ok;
}

}  // namespace QorvaneCli
