// Linux half of the command's cache directory: $XDG_CACHE_HOME/qorvane or ~/.cache/qorvane, the user's own.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "run/ResultCache.h"

namespace QorvaneCli {

// $XDG_CACHE_HOME/qorvane (a relative XDG_CACHE_HOME is to be ignored), else ~/.cache/qorvane.
bool CommandCacheDirectory(std::string& directory, std::string& error) {
    std::string base;
    // The first source that gives an absolute path wins. An unset, empty or relative value falls
    // through to the next, ending with the home directory in the user database.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') base = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/') base = std::string(home) + "/.cache";
    else if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        base = std::string(entry->pw_dir) + "/.cache";
    if (base.empty()) {
        error = "no cache directory: neither XDG_CACHE_HOME nor HOME is an absolute path";
        return false;
    }
    directory = base + "/qorvane";
    // Creates each level in turn: for "/home/u/.cache/qorvane" first "/home", then "/home/u", and
    // so on. The search starts at 1 to pass over the root, and the last round, with npos, takes
    // the whole path. Levels that exist are accepted.
    for (size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
        const std::string prefix = directory.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create the directory " + prefix + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) break;
    }
    struct stat info{};
    // EEXIST says nothing about what exists, so the last level is examined here. lstat does not
    // follow a link, so a link in its place is refused.
    if (lstat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        error = directory + " is not a directory of this user's; refusing to use it";
        return false;
    }
    return true;
}

}  // namespace QorvaneCli
