// Why a configuration, the adapters or a run failed, in words a person can act on.
#include "explain/Diagnosis.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/XmlStatus.h"
#include "read/InputFile.h"
#include "read/JsonReader.h"
#include "text/TextUtil.h"

namespace QorvaneCli {

namespace {

namespace fs = std::filesystem;

using namespace QRVNativeInternal;

// Turns status codes, paths and run results into short reasons for a person to read, where an
// empty string mostly means that there is nothing to add. Refused documents, missing adapters and
// failed runs are handled separately, and within each the checks run in a fixed order in which the
// first match decides, so moving one can change the message. The reasons for a failed run start
// from FirstEntryOfFailedGroup, which settles where the run stopped. Nothing is cached: files,
// environment variables and adapters are looked at afresh on each call.
constexpr int kElementDepthLimit = 256;

// The first character that is not white space or a byte-order mark, or 0.
char FirstSignificant(std::string_view text) {
    // Without this the first byte of the mark would count as content, and RefusalReason would call
    // a marked XML document not XML.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return c;
    return 0;
}

std::string TypeName(fs::file_type type) {
    switch (type) {
    case fs::file_type::directory: return "a directory";
    case fs::file_type::fifo: return "a pipe";
    case fs::file_type::character: return "a character device";
    case fs::file_type::block: return "a block device";
    case fs::file_type::socket: return "a socket";
    default: return "not a regular file";
    }
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

constexpr char kOutOfMemory[] = "device creation failed: out of memory (E_OUTOFMEMORY)";
// Starts with a semicolon because it is appended to a reason; the results of
// DiagnoseMissingAdapter all carry it.
constexpr char kNoAdapterEffect[] = "; adapter groups will report no adapter";

#if !defined(_WIN32)
// The Vulkan loader's search paths, as it reads them.
std::vector<std::string> SplitPaths(const char* list) {
    std::vector<std::string> paths;
    std::string current;
    for (const char* c = list; *c; ++c) {
        // Empty parts are dropped, so "/a::/b:" gives /a and /b.
        if (*c == ':') {
            if (!current.empty()) paths.push_back(current);
            current.clear();
        } else {
            current += *c;
        }
    }
    // The last path has no colon after it and must be added here.
    if (!current.empty()) paths.push_back(current);
    return paths;
}

std::string Environment(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset, as the XDG rules for base directories want
    // it.
    return value && *value ? std::string(value) : fallback;
}

// The manifests at `path`: the file itself, or a directory's .json files.
void AddManifests(const fs::path& path, std::vector<fs::path>& manifests) {
    // The overloads taking an error code do not throw: a path that can't be examined adds nothing,
    // and a listing that fails midway keeps what it has found.
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
        manifests.push_back(path);
        return;
    }
    if (!fs::is_directory(path, error)) return;
    for (fs::directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error))
        if (entry->path().extension() == ".json") manifests.push_back(entry->path());
}

// The driver manifests the Vulkan loader reads, as it searches for them: an explicit list
// replaces the directories.
std::vector<fs::path> DriverManifests() {
    std::vector<fs::path> manifests;
    // The first variable with content decides alone. The function returns even if its paths held
    // no manifest, so the second variable and the directories are then not searched.
    for (const char* variable : {"VK_DRIVER_FILES", "VK_ICD_FILENAMES"})
        if (const char* list = std::getenv(variable); list && *list) {
            for (const std::string& path : SplitPaths(list)) AddManifests(path, manifests);
            return manifests;
        }
    const std::string home = Environment("HOME", "");
    // Without HOME and the XDG variable the fallback is an empty string, which the loop below
    // skips; otherwise it would search a path relative to the working directory.
    std::vector<std::string> roots{Environment("XDG_CONFIG_HOME", home.empty() ? "" : home + "/.config")};
    for (const std::string& dir : SplitPaths(Environment("XDG_CONFIG_DIRS", "/etc/xdg").c_str())) roots.push_back(dir);
    roots.push_back("/etc");
    roots.push_back(Environment("XDG_DATA_HOME", home.empty() ? "" : home + "/.local/share"));
    for (const std::string& dir : SplitPaths(Environment("XDG_DATA_DIRS", "/usr/local/share:/usr/share").c_str()))
        roots.push_back(dir);
    for (const std::string& root : roots)
        if (!root.empty()) AddManifests(fs::path(root) / "vulkan" / "icd.d", manifests);
    return manifests;
}

// The driver libraries the manifests name: a path with a slash relative to its manifest, a bare
// name as the dynamic linker searches it. A manifest that cannot be read names none.
std::vector<std::string> DriverLibraries() {
    std::vector<std::string> libraries;
    for (const fs::path& manifest : DriverManifests()) {
        std::string text, error;
        JsonValue value;
        JsonError jsonError;
        // The size limit is 1 MiB. A manifest that is larger, unreadable or not JSON is passed
        // over, and the others still count.
        if (!ReadInputFile(manifest.string(), "manifest", size_t(1) << 20, text, error) || !ParseJson(text, value, jsonError))
            continue;
        const JsonValue* icd = value.Find("ICD");
        const JsonValue* library = icd ? icd->Find("library_path") : nullptr;
        if (!library || !library->Is(JsonValue::Kind::String) || library->Text.empty()) continue;
        const fs::path path = library->Text;
        // A bare "libgpu.so" is kept for the linker to search. "../lib/libgpu.so" from a manifest
        // in /etc/vulkan/icd.d becomes "/etc/vulkan/icd.d/../lib/libgpu.so", as it would otherwise
        // depend on the working directory.
        libraries.push_back(library->Text.find('/') == std::string::npos || path.is_absolute()
                                ? library->Text
                                : (manifest.parent_path() / path).string());
    }
    return libraries;
}
#endif

// A context that accepts software adapters reads an empty configuration: its status, and
// whether it found an adapter.
int32_t ProbeSoftwareAdapters(const QorvaneFunctions& api, uint32_t contextFlags, bool& found) {
    found = false;
    ContextDesc desc{};
    desc.StructureVersion = QRV_CONTEXT_DESC_VERSION;
    // Keeps the caller's flags and adds only the acceptance of software adapters, so the probe
    // differs from the run in this one point.
    desc.Flags = contextFlags | QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS;
    QRVContextHandle context = nullptr;
    int32_t hr = api.CreateContext(&desc, &context);
    // No context exists yet, so there is nothing to close; after this line the paths all go
    // through CloseContext.
    if (hr < 0) return hr;
    static constexpr char kEmpty[] = "<Root/>";
    QRVBlob* document = nullptr;
    // The size leaves out the terminating NUL, which would otherwise become part of the document.
    hr = api.CreateBlob(sizeof kEmpty - 1, &document);
    if (hr >= 0) {
        std::memcpy(document->GetBufferPointer(), kEmpty, sizeof kEmpty - 1);
        hr = api.ReadConfiguration(context, document);
        // Released whether or not the reading succeeded.
        document->Release();
    }
    if (hr >= 0) {
        SystemInformation system{};
        system.StructureVersion = QRV_SYSTEM_INFORMATION_VERSION;
        for (AdapterInformation& adapter : system.Adapters) adapter.StructureVersion = QRV_ADAPTER_INFORMATION_VERSION;
        // A failure here only leaves found false; the returned status still speaks of creating the
        // context and reading the configuration.
        found = api.GetSystemInformation(context, &system) >= 0 && system.NumAdapters > 0;
    }
    api.CloseContext(context);
    return hr;
}

}  // namespace

std::string ConfigurationPathProblem(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Only a directory is reported. A path that is missing or can't be examined gives an empty
    // string, so that is no proof that the file can be read.
    if (status.type() == fs::file_type::directory) return Quoted(path) + " is a directory, not a configuration file";
    return {};
}

bool IsBlankDocument(std::string_view document) {
    const std::string utf8 = DocumentAsUtf8(document);
    // The view points into utf8, which must live as long as the view is used.
    std::string_view text = utf8;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;  // a NUL byte is content, not blank
}

bool IsDocumentRefusal(int32_t hr) {
    // This covers more than RefusalReason has words for: an invalid-data status outside the XML
    // reader's range gets an empty reason there.
    return IsXmlReaderStatus(hr) || hr == QRV_E_INVALIDDATA;
}

std::string RefusalReason(int32_t hr, std::string_view document) {
    // The limits are named first, since they apply to documents that may otherwise be well formed.
    // Statuses that are not the XML reader's then leave with an empty reason.
    if (hr == kXmlDtdProhibited) return "document type declarations (<!DOCTYPE ...>) are refused";
    if (hr == kXmlMaxElementDepth)
        return "elements are nested deeper than the limit of " + std::to_string(kElementDepthLimit) + " levels";
    if (hr == kXmlTooManyAttributes) return "an element has more than the limit of 256 attributes";
    if (hr == kXmlTextTooLong) return "a text is longer than the limit of 10,000,000 bytes";
    if (!IsXmlReaderStatus(hr)) return {};
    // Comes before the syntax statuses because a JSON or plain text file would set off one of them
    // too, and that it is not XML tells the user more.
    if (FirstSignificant(DocumentAsUtf8(document)) != '<') return "it is not XML";
    if (hr == kXmlInputEnd) return "the document ends before its root element is closed";
    if (hr == kXmlSemicolon) return "a reference (&name; or &#number;) does not end with its ';'";
    if (hr == kXmlEncoding) return "its bytes do not match its character encoding";
    return "it is not well-formed XML";
}

std::string StorageFileProblem(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    const std::string file = "the storage test file " + Quoted(path);
    // Must come before the check of error, because a missing file can set the error code as well
    // and would then read as one that can't be examined.
    if (status.type() == fs::file_type::not_found) return file + " does not exist";
    if (error) return file + " cannot be examined: " + error.message();
    if (status.type() != fs::file_type::regular) return file + " is " + TypeName(status.type()) + ", not a regular file";
    const uintmax_t size = fs::file_size(path, error);
    // This is 134,217,728 bytes; a file of exactly that size passes. If the size can't be found,
    // the trial opening below decides.
    constexpr uintmax_t kRead = 128ull << 20;
    if (!error && size < kRead)
        return file + " holds " + std::to_string(size) + " bytes; the storage test reads 128 MiB";
    errno = 0;
    // Only opening the file shows whether this process may read it, since its type and size can be
    // known without that right. errno is cleared first so that the message belongs to this call.
    std::FILE* opened = std::fopen(path.c_str(), "rb");
    if (opened == nullptr) return file + " cannot be read: " + std::strerror(errno);
    std::fclose(opened);
    return {};
}

bool VulkanDriverInstalled() {
#if defined(_WIN32)
    return true;
#else
    // Counts manifests without reading them, so true does not promise that a driver can be loaded.
    return !DriverManifests().empty();
#endif
}

AdapterDiagnosis DiagnoseMissingAdapter(const QorvaneFunctions& api, uint32_t contextFlags, bool hardwareOnly,
                                        const AdapterQuestions& ask) {
    // The checks go from the plainest cause to the vaguest. The later ones build on the earlier:
    // that the loader lists devices points to an obstacle only once the software probe has found
    // none it could use.
    if (!VulkanDriverInstalled())
        return {std::string("no Vulkan driver is installed") + kNoAdapterEffect +
                    " (on Debian: apt-get install mesa-vulkan-drivers)",
                true};
    // A run that took software adapters already asked the same question; asking the driver
    // again, short of memory, would only risk its answering differently (or crashing).
    bool softwareFound = false;
    const bool softwareAsked = (contextFlags & QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS) != 0;
    // When software adapters were accepted already, the status is set to success and softwareFound
    // stays false, so the next two checks pass and the loader is asked instead.
    const int32_t probe = softwareAsked ? QRV_S_OK : ProbeSoftwareAdapters(api, contextFlags, softwareFound);
    // Only a lack of memory ends the search here; other failures of the probe go on to the
    // questions below.
    if (probe == QRV_E_OUTOFMEMORY) return {std::string(kOutOfMemory) + kNoAdapterEffect, true};
    if (softwareFound)
        return {std::string(hardwareOnly ? "the only adapter is a software one, which --hardware-only refuses"
                                         : "the only adapter is a software one (--software-adapters accepts it)") +
                    kNoAdapterEffect,
                false};
    // Devices the loader lists that no context kept, not even one taking software adapters:
    // they are there, and something stood in the way of using them.
    if (const std::optional<uint32_t> listed = ask.ListedDevices(); listed && *listed > 0)
        return {"the Vulkan loader lists " + std::to_string(*listed) + (*listed == 1 ? " display adapter" : " display adapters") +
                    ", but none could be used (short of memory, or their driver cannot make a device)" + kNoAdapterEffect,
                true};
#if !defined(_WIN32)
    // Listing nothing may mean that the loader could not map a driver at all: it skips it quietly.
    if (const std::string unmapped = ask.UnmappableLibrary(DriverLibraries()); !unmapped.empty())
        return {"the Vulkan driver " + unmapped + " (the process is short of memory or address space)" + kNoAdapterEffect,
                true};
#endif
    return {std::string("no usable display adapter found") + kNoAdapterEffect, false};
}

// Has words for a lack of memory alone; any other status gives an empty string.
std::string DiscoveryFailure(int32_t hr) { return hr == QRV_E_OUTOFMEMORY ? kOutOfMemory : std::string(); }

uint32_t FirstEntryOfFailedGroup(const RunProfileResult& result) {
    // The count is held to the size of the array, so a larger number in the result can't lead past
    // its end.
    uint32_t count = result.NumGroupResults < QRV_MAX_GROUP_RESULTS ? result.NumGroupResults : QRV_MAX_GROUP_RESULTS;
    if (count == 0) return 0;
    const std::string type = Utf8FromRecord(result.GroupResults[count - 1].GroupType);
    uint32_t first = count - 1;
    // Adapter passes of one group are adjacent; a host group has one pass.
    const bool adapterPasses =
        result.GroupResults[first].AdapterLuid.LowPart != 0 || result.GroupResults[first].AdapterLuid.HighPart != 0;
    // Steps back over adapter passes of the same type. With a host pass at 0 and two passes of one
    // adapter group at 1 and 2, first goes from 2 to 1. A host pass has a zero LUID and stays
    // where it is.
    while (adapterPasses && first > 0 && Utf8FromRecord(result.GroupResults[first - 1].GroupType) == type &&
           (result.GroupResults[first - 1].AdapterLuid.LowPart != 0 || result.GroupResults[first - 1].AdapterLuid.HighPart != 0))
        --first;
    return first;
}

std::string GroupPassName(const GroupResult& group) {
    std::string name = Utf8FromRecord(group.GroupType);
    if (group.AdapterLuid.LowPart || group.AdapterLuid.HighPart) return name + " on adapter " + LuidText(group.AdapterLuid);
    return name + " (host)";
}

// Returns a fragment with a leading space, to be appended to a sentence, or an empty string when
// no group was recorded.
std::string FailedRunReason(const RunProfileResult& result, const ScannedProfile* scanned, const std::string& storagePath) {
    const uint32_t count = result.NumGroupResults < QRV_MAX_GROUP_RESULTS ? result.NumGroupResults : QRV_MAX_GROUP_RESULTS;
    if (count == 0) return {};
    const GroupResult& group = result.GroupResults[FirstEntryOfFailedGroup(result)];
    std::string reason = " in group " + GroupPassName(group);
    const std::string type = Utf8FromRecord(group.GroupType);
    bool storage = false;
    // The result does not say which test failed. The storage file is considered only if the
    // profile lists StorageSpeed in a group of this type; without a scanned profile only the group
    // is named.
    if (scanned)
        for (const ScannedGroup& candidate : scanned->Groups)
            if (candidate.Type == type)
                for (const std::string& test : candidate.Tests) storage = storage || test == "StorageSpeed";
    if (!storage) return reason;
    const std::string problem = storagePath.empty() ? std::string("no StorageSpeedTestFile names its file")
                                                    : StorageFileProblem(storagePath);
    // If the file shows no problem now, no cause is claimed and the reason ends with the group.
    return reason + (problem.empty() ? std::string() : ": test StorageSpeed failed: " + problem);
}

void PrintFailedRunSummary(std::ostream& out, const RunProfileResult& result) {
    const uint32_t count = result.NumGroupResults < QRV_MAX_GROUP_RESULTS ? result.NumGroupResults : QRV_MAX_GROUP_RESULTS;
    if (count == 0) return;
    const uint32_t failed = FirstEntryOfFailedGroup(result);
    out << "\nRun failed: no result (stopped in group " << GroupPassName(result.GroupResults[failed]) << ")\n";
    for (uint32_t i = 0; i < count; ++i) {
        const GroupResult& group = result.GroupResults[i];
        out << "  " << GroupPassName(group) << ": ";
        // Passes of the failed group count as unfinished from its first one on, even where an
        // earlier adapter pass has a score, because the group as a whole did not complete.
        if (i >= failed) {
            out << "did not finish\n";
            continue;
        }
        const std::string name = Utf8FromRecord(group.ResultName);
        char score[64];
        std::snprintf(score, sizeof score, ", score %.3f", group.Score);
        out << (name.empty() ? "(no result name)" : name) << ", mask " << Hex32(group.ResultMask) << score << "\n";
    }
}

}  // namespace QorvaneCli
