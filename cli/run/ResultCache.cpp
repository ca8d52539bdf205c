// --cached: the stored result looked up and kept, through the store the examples share.
#include "run/ResultCache.h"

#include <cerrno>
#include <cstring>

#include "result_store.h"
#include "text/Messages.h"
#include "text/TextUtil.h"

namespace QorvaneCli {

namespace {

// Keeps one profile result in a file and hands it back only while the key it was stored under
// still matches. LookUpCachedResult and StoreCachedResult both turn a CacheKey into a record
// through KeyRecord, so the hashing and the field layout are the same on both sides of the
// comparison. A lookup that finds no usable result is not an error: it tells the user why and the
// caller profiles again.
void NoteLine(void*, const char* line) { Note(std::string(line) + " (--cached: profiling again)"); }

StoredResult KeyRecord(const CacheKey& key) {
    StoredResult record;
    std::memset(&record, 0, sizeof(record));
    HashConfiguration(key.Document.data(), key.Document.size(), record.Configuration, sizeof(record.Configuration));
    std::snprintf(record.Profile, sizeof(record.Profile), "%s", key.Profile.c_str());
    std::snprintf(record.Library, sizeof(record.Library), "%s", key.LibraryVersion.c_str());
    std::snprintf(record.Settings, sizeof(record.Settings), "%s", key.Settings.c_str());
    // The record borrows the key's identity text and does not own it: the key must outlive the
    // record, and this pointer must not be freed.
    record.Identity = const_cast<char*>(key.Identity.data());
    record.IdentitySize = key.Identity.size();
    return record;
}

std::string Runs(uint32_t count, const char* what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

}  // namespace

std::string RunSettingsText(uint32_t runs, uint32_t warmups, bool highestOnly, const std::vector<QRVLuid>& excluded) {
    std::string text = Runs(runs, "run");
    if (warmups) text += ", " + Runs(warmups, "warm-up run");
    if (highestOnly) text += ", highest result only";
    // The adapters follow in the order given, as in ", adapters left out: A B", so the same ones
    // in another order make a different text.
    for (size_t i = 0; i < excluded.size(); ++i) text += (i == 0 ? ", adapters left out: " : " ") + LuidText(excluded[i]);
    return text;
}

CacheLookup LookUpCachedResult(const CacheKey& key) {
    CacheLookup lookup;
    std::string directory, error;
    if (!CommandCacheDirectory(directory, error)) {
        // Problem is set only here, which lets a caller tell a missing cache directory from a
        // store that is absent, unreadable or outdated.
        lookup.Problem = error;
        Note("warning: " + error + "; the result is not kept (--cached)");
        return lookup;
    }
    lookup.Path = directory + "/cached-result.txt";
    StoredResult stored;
    const int loaded = LoadStoredResult(lookup.Path.c_str(), &stored);
    if (loaded == 0) {
        Note("no stored result in " + lookup.Path + " (--cached: profiling)");
        return lookup;
    }
    if (loaded < 0) {
        Note("the stored result in " + lookup.Path + " cannot be read (--cached: profiling afresh)");
        return lookup;
    }
    const StoredResult now = KeyRecord(key);
    // Zero means that no part of the key differs. Otherwise the differences are reported line by
    // line through NoteLine and Found stays false.
    if (TellChanges(&stored, &now, NoteLine, nullptr) == 0) {
        lookup.Found = true;
        lookup.Result.Name = stored.Name;
        lookup.Result.Mask = stored.Mask;
    }
    // Unlike the identity in the record made from the key, the loaded one is owned here and is
    // released whether or not the key matched.
    std::free(stored.Identity);
    return lookup;
}

bool StoreCachedResult(const std::string& path, const CacheKey& key, const CachedResult& result, std::string& error) {
    StoredResult record = KeyRecord(key);
    std::snprintf(record.Name, sizeof(record.Name), "%s", result.Name.c_str());
    record.Mask = result.Mask;
    // snprintf cuts long text silently, so the original lengths are checked before anything is
    // saved. A field of N bytes holds N - 1 characters and the terminator, hence >= and not >.
    if (result.Name.size() >= sizeof(record.Name) || key.Profile.size() >= sizeof(record.Profile) ||
        key.Settings.size() >= sizeof(record.Settings) || key.Profile.find('\n') != std::string::npos ||
        result.Name.find('\n') != std::string::npos) {
        error = "the result, the profile name or the run settings do not fit the store";
        return false;
    }
    if (SaveStoredResult(path.c_str(), &record)) return true;
    error = "cannot store the result in " + path + ": " + std::strerror(errno);
    return false;
}

}  // namespace QorvaneCli
