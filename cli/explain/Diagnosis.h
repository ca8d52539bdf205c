// What the command can tell a person beyond a status code: why a configuration cannot be used,
// why no adapter was found, and what a failed run did. The library says what kind of
// failure it met; the document, the files and the result record say where and why.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <qorvane/qorvane.h>

#include "base/HostBinding.h"
#include "read/ConfigurationScan.h"

namespace QorvaneCli {

// The configuration path when it cannot be read as a file ("'x' is a directory, not a file"),
// else empty.
std::string ConfigurationPathProblem(const std::string& path);

// True when the document holds nothing but white space (or nothing at all).
bool IsBlankDocument(std::string_view document);

// Whether the library refused the configuration for what it holds (not well-formed, not a
// configuration it can use): a bad input document, not a failure of the run.
bool IsDocumentRefusal(int32_t hr);

// Why the library refused the document, in words, for the status it returned; empty when there
// is nothing to add to the status itself.
std::string RefusalReason(int32_t hr, std::string_view document);

// What stands in the way of the storage test reading `path`, in the terms the library uses;
// empty when nothing does (as far as this command can see).
std::string StorageFileProblem(const std::string& path);

// The record's group passes that belong to the group in which the run stopped: the trailing
// entries of its type (the pass with the failed test and the passes made after it without tests).
uint32_t FirstEntryOfFailedGroup(const RunProfileResult& result);

// "System (host)" or "D3DAdapter on adapter 0x0:0x00001234": a group pass as people read it.
std::string GroupPassName(const GroupResult& group);

// Where a failed run stopped, to follow "the profile run failed": " in group System (host)", and
// when that group holds the storage test and its file is unusable, why.
std::string FailedRunReason(const RunProfileResult& result, const ScannedProfile* scanned, const std::string& storagePath);

// The summary of a failed run: the passes that finished, and the group where it stopped,
// without ever naming the partial mask as a result.
void PrintFailedRunSummary(std::ostream& out, const RunProfileResult& result);

// Why discovery found no usable display adapter, as far as the command can tell: the library
// answers DXGI_ERROR_UNSUPPORTED whatever stood in the way, so the command looks for a Vulkan
// driver itself and asks a second context that accepts software adapters.
struct AdapterDiagnosis {
    std::string Message;           // the note to print
    bool DiscoveryFailed = false;  // discovery itself failed (no driver, no memory), beyond finding nothing usable
};
// What the platform can say about its adapters (run/LibraryLoader.h), asked only when no context
// found any.
struct AdapterQuestions {
    std::function<std::optional<uint32_t>()> ListedDevices;  // the devices the Vulkan loader lists
    // The first of the libraries that cannot be mapped for want of memory, as "NAME cannot be
    // loaded: REASON"; else empty.
    std::function<std::string(const std::vector<std::string>&)> UnmappableLibrary;
};
AdapterDiagnosis DiagnoseMissingAdapter(const QRVNativeInternal::QorvaneFunctions& api, uint32_t contextFlags, bool hardwareOnly,
                                        const AdapterQuestions& ask);

// Whether the Vulkan loader would find a driver manifest where it looks (VK_DRIVER_FILES,
// VK_ICD_FILENAMES, the XDG directories' vulkan/icd.d). Always true on Windows, where DXGI finds
// the adapters.
bool VulkanDriverInstalled();

// The message for a configuration read that failed with `hr`, when the status says more than that
// the document was refused (out of memory); else empty.
std::string DiscoveryFailure(int32_t hr);

}  // namespace QorvaneCli
