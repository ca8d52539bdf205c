// A stand-in for libqorvane.so that the example hosts are linked against, so that their own
// behaviour is tested on made-up machines, quickly:
//   QRV_STANDIN_IDENTITY  the identity text GetSystemIdentityString gives (default "SystemInfo:\n")
//   QRV_STANDIN_DOCUMENT  file that receives the last document handed to ReadConfiguration
//   QRV_STANDIN_RUNS      file that gets one line "run PROFILE" per RunProfile
//   QRV_STANDIN_RESULT    the result name of a run (default "Medium"); its mask is the name's length
//   QRV_STANDIN_FAIL      a run fails with E_FAIL when set, after one pass of "System" that
//                         leaves the result's name and mask in the record, as a real failed run does
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <string>

#include <qorvane/qorvane.h>

#include "support/HeapBlob.h"

namespace {

std::string Environment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

char Context[] = "stand-in context";

}  // namespace

extern "C" {

QRV_API QRV_HRESULT CreateContext(const ContextDesc* desc, QRVContextHandle* context) {
    if (!desc || desc->StructureVersion != QRV_CONTEXT_DESC_VERSION || !context) return QRV_E_INVALIDARG;
    *context = Context;
    return QRV_S_OK;
}

QRV_API QRV_HRESULT CloseContext(QRVContextHandle context) { return context == Context ? QRV_S_OK : QRV_E_INVALIDARG; }

QRV_API QRV_HRESULT CreateBlob(uint32_t size, QRVBlob** blob) {
    if (!blob) return QRV_E_INVALIDARG;
    *blob = new HeapBlob(size);
    return QRV_S_OK;
}

QRV_API QRV_HRESULT ReadConfiguration(QRVContextHandle context, QRVBlob* document) {
    if (context != Context || !document) return QRV_E_INVALIDARG;
    if (const char* path = std::getenv("QRV_STANDIN_DOCUMENT")) {
        if (FILE* file = std::fopen(path, "wb")) {
            std::fwrite(document->GetBufferPointer(), 1, document->GetBufferSize(), file);
            std::fclose(file);
        }
    }
    return QRV_DXGI_ERROR_UNSUPPORTED;  // a machine without adapters: host groups only
}

QRV_API QRV_HRESULT GetSystemInformation(QRVContextHandle, SystemInformation*) { return QRV_E_INVALIDARG; }

QRV_API QRV_HRESULT GetSystemIdentityString(QRVContextHandle context, uint32_t, QRVBlob** text) {
    if (context != Context || !text) return QRV_E_INVALIDARG;
    const std::string identity = Environment("QRV_STANDIN_IDENTITY", "SystemInfo:\n");
    *text = new HeapBlob(identity);
    return QRV_S_OK;
}

QRV_API QRV_HRESULT RunProfile(QRVContextHandle context, const RunProfileRequest* request, RunProfileResult* result,
                               QRVBlob** report, QRVBlob** rawValues) {
    if (context != Context || !request || request->StructureVersion != QRV_RUN_PROFILE_REQUEST_VERSION || !result ||
        result->StructureVersion != QRV_RUN_PROFILE_RESULT_VERSION)
        return QRV_E_INVALIDARG;
    if (report) *report = nullptr;
    if (rawValues) *rawValues = nullptr;
    std::string profile;
    for (const QRV_WCHAR* c = request->ProfileName; *c; ++c) profile += static_cast<char>(*c);
    if (const char* path = std::getenv("QRV_STANDIN_RUNS")) {
        if (FILE* file = std::fopen(path, "ab")) {
            std::fprintf(file, "run %s\n", profile.c_str());
            std::fclose(file);
        }
    }
    const std::string name = Environment("QRV_STANDIN_RESULT", "Medium");
    size_t i = 0;
    for (; i < name.size() && i + 1 < 128; ++i) result->ResultName[i] = static_cast<QRV_WCHAR>(name[i]);
    result->ResultName[i] = 0;
    result->ResultMask = static_cast<uint32_t>(name.size());  // a mask that follows the name
    result->NumGroupResults = 0;
    result->BestGroupResult = -1;
    if (std::getenv("QRV_STANDIN_FAIL")) {
        GroupResult& pass = result->GroupResults[result->NumGroupResults++];
        const char16_t type[] = u"System";
        std::copy(std::begin(type), std::end(type), pass.GroupType);
        std::copy(result->ResultName, result->ResultName + 128, pass.ResultName);
        pass.ResultMask = result->ResultMask;
        return QRV_E_FAIL;
    }
    return QRV_S_OK;
}

}  // extern "C"
