// A stand-in for libqorvane.so with canned answers, so the command's host side (storage file,
// documents handed over, files written, summary, exit status) is tested on its own.
// QRV_FAKE_LOG: file that receives every document given to ReadConfiguration, each followed by
// a line "<<<END>>>". QRV_FAKE_READ: HRESULT of ReadConfiguration (hex, default: no adapter).
// QRV_FAKE_RUN: HRESULT of RunProfile (hex, default 0). QRV_FAKE_RUN_MS: how long RunProfile
// takes (decimal milliseconds, default 0). QRV_FAKE_SOFTWARE_ADAPTER: the name of a software
// adapter that a context accepting software adapters finds (its read succeeds, or answers
// QRV_FAKE_SOFTWARE_READ when that is set, hex). QRV_FAKE_VARY: the report's NumProcessors grows
// by one with every run of the process. QRV_FAKE_REPORT: a file whose bytes RunProfile returns as
// the report instead of the canned one. QRV_FAKE_MASK: the profile's result mask (hex, default 3).
// QRV_FAKE_ENVIRONMENT_LOG: file that receives, for every context created, the values of
// VKD3D_DEBUG and VKD3D_SHADER_DEBUG ("-" when unset or empty). QRV_FAKE_MASKS: the result mask of
// each run of the process, comma-separated hex, taken in turn (it overrides QRV_FAKE_MASK).
// QRV_FAKE_VALUES: the report's NumProcessors value of each run, comma-separated, taken in turn.
// QRV_FAKE_RESULT_NAME: the result record's name (default "Medium"). QRV_FAKE_IDENTITY: the
// identity text (default "SystemInfo:\n  Format: N\n"). QRV_FAKE_PROBE_LOG: file that receives a
// line "probe" for every read of the empty document (the command's second discovery).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <qorvane/qorvane.h>

#include "support/HeapBlob.h"

namespace {

QRVBlob* TextBlob(const std::string& text) { return new HeapBlob(text); }

// The entry for run `run` of a comma-separated list, taken in turn; empty when the list is unset.
std::string InTurn(const char* name, int run) {
    const char* text = std::getenv(name);
    if (!text || !*text) return {};
    std::vector<std::string> entries(1);
    for (const char* c = text; *c; ++c)
        if (*c == ',') entries.emplace_back();
        else entries.back() += *c;
    return entries[static_cast<size_t>(run) % entries.size()];
}

QRV_HRESULT FromEnvironment(const char* name, QRV_HRESULT fallback) {
    const char* text = std::getenv(name);
    return text && *text ? static_cast<QRV_HRESULT>(std::strtoul(text, nullptr, 16)) : fallback;
}

void Copy(QRV_WCHAR* field, const char* text) {
    size_t i = 0;
    for (; text[i]; ++i) field[i] = static_cast<QRV_WCHAR>(text[i]);
    field[i] = 0;
}

// One context that refuses software adapters, one that accepts them.
char ContextMemory[2][64] = {"QRVContextSig", "QRVContextSig"};

const char* SoftwareAdapter(QRVContextHandle context) {
    const char* name = std::getenv("QRV_FAKE_SOFTWARE_ADAPTER");
    return context == ContextMemory[1] && name && *name ? name : nullptr;
}

const char* const CannedReport =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<Report Date=\"2020-05-05T14:03:09Z\">\r\n"
    "  <Profile Name=\"Quick\" Result=\"Medium\">\r\n"
    "    <TestGroup Result=\"Medium\" Type=\"System\" Score=\"0.5\" TotalScore=\"1.0\" Duration=\"0.25\">\r\n"
    "      <Tests>\r\n"
    "        <Test Result=\"High\" Name=\"NumProcessors\" Score=\"1.25\" RawResult=\"4.0\" Duration=\"0.0\" />\r\n"
    "        <Test Result=\"Low\" Name=\"SystemMemory\" Description=\"R&amp;D &lt;box&gt;\" "
    "TextRawResult=\"16.00GiB\" RawResult=\"17179869184.0\" Duration=\"0.001\">\r\n"
    "          <Samples>\r\n"
    "            <Sample Parameter=\"DrawCount=7\" Duration=\"0.5\" TextValue=\"1.50KiB\" Value=\"1536.0\" />\r\n"
    "          </Samples>\r\n"
    "        </Test>\r\n"
    "      </Tests>\r\n"
    "    </TestGroup>\r\n"
    "  </Profile>\r\n"
    "  <SystemInformation>SystemInfo:\n  Structure Version: 3\n</SystemInformation>\r\n"
    "</Report>";

}  // namespace

extern "C" {

QRV_API QRV_HRESULT CreateContext(const ContextDesc* desc, QRVContextHandle* context) {
    if (!desc || desc->StructureVersion != QRV_CONTEXT_DESC_VERSION || !context) return QRV_E_INVALIDARG;
    *context = ContextMemory[(desc->Flags & QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS) ? 1 : 0];
    if (const char* log = std::getenv("QRV_FAKE_ENVIRONMENT_LOG")) {
        if (FILE* file = std::fopen(log, "ab")) {
            for (const char* name : {"VKD3D_DEBUG", "VKD3D_SHADER_DEBUG"}) {
                const char* value = std::getenv(name);
                std::fprintf(file, "%s=%s\n", name, value && *value ? value : "-");
            }
            std::fclose(file);
        }
    }
    return QRV_S_OK;
}

QRV_API QRV_HRESULT CloseContext(QRVContextHandle) { return QRV_S_OK; }

QRV_API QRV_HRESULT CreateBlob(uint32_t size, QRVBlob** blob) {
    *blob = new HeapBlob(size);
    return QRV_S_OK;
}

QRV_API QRV_HRESULT ReadConfiguration(QRVContextHandle context, QRVBlob* document) {
    // The empty document with which the command asks why no adapter was found is not logged.
    const bool probe = document->GetBufferSize() == 7 && std::memcmp(document->GetBufferPointer(), "<Root/>", 7) == 0;
    if (const char* log = std::getenv("QRV_FAKE_PROBE_LOG"); log && probe)
        if (FILE* file = std::fopen(log, "ab")) {
            std::fputs("probe\n", file);
            std::fclose(file);
        }
    if (const char* log = std::getenv("QRV_FAKE_LOG"); log && !probe) {
        if (FILE* file = std::fopen(log, "ab")) {
            std::fwrite(document->GetBufferPointer(), 1, document->GetBufferSize(), file);
            std::fputs("<<<END>>>\n", file);
            std::fclose(file);
        }
    }
    if (SoftwareAdapter(context)) return FromEnvironment("QRV_FAKE_SOFTWARE_READ", QRV_S_OK);
    return FromEnvironment("QRV_FAKE_READ", QRV_DXGI_ERROR_UNSUPPORTED);
}

QRV_API QRV_HRESULT GetSystemInformation(QRVContextHandle context, SystemInformation* information) {
    if (!information || information->StructureVersion != QRV_SYSTEM_INFORMATION_VERSION) return QRV_E_INVALIDARG;
    for (const AdapterInformation& adapter : information->Adapters)
        if (adapter.StructureVersion != QRV_ADAPTER_INFORMATION_VERSION) return QRV_E_INVALIDARG;
    Copy(information->ProcessorName, "Fake Processor");
    information->NumProcessors = 4;
    information->TotalPhysicalMemory = 17179869184ull;
    if (const char* name = SoftwareAdapter(context)) {
        information->NumAdapters = 1;
        Copy(information->Adapters[0].Description, name);
    }
    return QRV_S_OK;
}

QRV_API QRV_HRESULT GetSystemIdentityString(QRVContextHandle, uint32_t format, QRVBlob** text) {
    const char* identity = std::getenv("QRV_FAKE_IDENTITY");
    *text = TextBlob(identity ? std::string(identity) : "SystemInfo:\n  Format: " + std::to_string(format) + "\n");
    return QRV_S_OK;
}

QRV_API QRV_HRESULT RunProfile(QRVContextHandle, const RunProfileRequest* request, RunProfileResult* result,
                               QRVBlob** report, QRVBlob** rawValues) {
    if (!request || request->StructureVersion != QRV_RUN_PROFILE_REQUEST_VERSION || !result ||
        result->StructureVersion != QRV_RUN_PROFILE_RESULT_VERSION)
        return QRV_E_INVALIDARG;
    static int runs = 0;  // runs in this process
    const char* resultName = std::getenv("QRV_FAKE_RESULT_NAME");
    Copy(result->ResultName, resultName && *resultName ? resultName : "Medium");
    result->ResultMask = static_cast<uint32_t>(FromEnvironment("QRV_FAKE_MASK", 3));
    if (const std::string mask = InTurn("QRV_FAKE_MASKS", runs); !mask.empty())
        result->ResultMask = static_cast<uint32_t>(std::strtoul(mask.c_str(), nullptr, 16));
    result->NumGroupResults = 1;
    result->BestGroupResult = -1;
    Copy(result->GroupResults[0].GroupType, "System");
    Copy(result->GroupResults[0].ResultName, "Medium");
    result->GroupResults[0].ResultMask = 3;
    if (const char* ms = std::getenv("QRV_FAKE_RUN_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::strtoul(ms, nullptr, 10)));
    const QRV_HRESULT hr = FromEnvironment("QRV_FAKE_RUN", QRV_S_OK);
    if (hr < 0) return hr;
    std::string text = CannedReport;
    if (const char* path = std::getenv("QRV_FAKE_REPORT"); path && *path) {
        text.clear();
        if (FILE* file = std::fopen(path, "rb")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
            std::fclose(file);
        }
    }
    // NumProcessors reads 4, 5, 6, ... in successive runs, or the values given.
    std::string value = InTurn("QRV_FAKE_VALUES", runs);
    if (value.empty() && std::getenv("QRV_FAKE_VARY")) value = std::to_string(4 + runs) + ".0";
    if (!value.empty()) {
        const std::string fixed = "Name=\"NumProcessors\" Score=\"1.25\" RawResult=\"4.0\"";
        const size_t at = text.find(fixed);
        if (at != std::string::npos)
            text.replace(at, fixed.size(), "Name=\"NumProcessors\" Score=\"1.25\" RawResult=\"" + value + "\"");
    }
    ++runs;
    if (report) *report = TextBlob(text);
    if (rawValues) *rawValues = TextBlob("NumProcessors\n4.0\nSystemMemory\n17179869184.0\n");
    return hr;
}

}  // extern "C"
