// --cached: a profile's result kept with everything that changes the answer (the system identity
// text, a hash of the configuration document, the profile's name, the library's file version,
// the run settings),
// in the store format of examples/result_store.h, which examples/first_launch.c keeps as well.
// The store is one file, <cache directory>/qorvane/cached-result.txt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <qorvane/qorvane.h>

namespace QorvaneCli {

struct CacheKey {
    std::string Identity;       // GetSystemIdentityString, format 0, before any run
    std::string Document;       // the configuration document's bytes (hashed)
    std::string Profile;        // as asked for; letter case does not count
    std::string LibraryVersion; // the loaded library's file version
    std::string Settings;       // RunSettingsText
};

struct CachedResult {
    std::string Name;
    uint32_t Mask = 0;
};

struct CacheLookup {
    bool Found = false;      // the stored result holds: nothing changed
    CachedResult Result;
    std::string Path;        // the store; empty when there is no cache directory
    std::string Problem;     // why there is no store to use (the run goes on without one)
};

// How a result is obtained beyond its profile, as the store keeps it: "1 run", or for instance
// "5 runs, 1 warm-up run, highest result only, adapters left out: 0x0:0x0000d2a1".
std::string RunSettingsText(uint32_t runs, uint32_t warmups, bool highestOnly, const std::vector<QRVLuid>& excluded);

// Looks the key up in the store and says, through Note, why it does not hold when it does not
// (no store yet, one that cannot be read, or which of the five changed).
CacheLookup LookUpCachedResult(const CacheKey& key);

// Stores the result under the key; false with the reason when it cannot be written.
bool StoreCachedResult(const std::string& path, const CacheKey& key, const CachedResult& result, std::string& error);

// The command's cache directory (<cache>/qorvane, made when missing and refused when it is not
// this user's plain directory); linux/ and windows/ hold the halves.
bool CommandCacheDirectory(std::string& directory, std::string& error);

}  // namespace QorvaneCli
