// The seven functions of a loaded library, bound by name as a host binds them.
#pragma once

#include <cstdlib>
#include <type_traits>

#include <qorvane/qorvane.h>

#include "support/LibraryLoader.h"

namespace QRVNativeInternal::Testing {

struct QorvaneExports {
    decltype(&::CreateContext) CreateContext = nullptr;
    decltype(&::CloseContext) CloseContext = nullptr;
    decltype(&::CreateBlob) CreateBlob = nullptr;
    decltype(&::ReadConfiguration) ReadConfiguration = nullptr;
    decltype(&::GetSystemInformation) GetSystemInformation = nullptr;
    decltype(&::GetSystemIdentityString) GetSystemIdentityString = nullptr;
    decltype(&::RunProfile) RunProfile = nullptr;
    void* Handle = nullptr;

    // True when the library was opened and every function was found.
    bool Complete() const {
        return Handle && CreateContext && CloseContext && CreateBlob && ReadConfiguration && GetSystemInformation &&
               GetSystemIdentityString && RunProfile;
    }
};

// The seven functions of an opened library; Complete() tells whether all were found.
inline QorvaneExports BindExports(void* handle) {
    QorvaneExports q;
    q.Handle = handle;
    if (q.Handle == nullptr) return q;
    auto bind = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::decay_t<decltype(slot)>>(FindSymbol(q.Handle, name));
    };
    bind(q.CreateContext, "CreateContext");
    bind(q.CloseContext, "CloseContext");
    bind(q.CreateBlob, "CreateBlob");
    bind(q.ReadConfiguration, "ReadConfiguration");
    bind(q.GetSystemInformation, "GetSystemInformation");
    bind(q.GetSystemIdentityString, "GetSystemIdentityString");
    bind(q.RunProfile, "RunProfile");
    return q;
}

// The library named by QRV_LIBRARY, opened once per process and never closed.
inline const QorvaneExports& Qorvane() {
    static const QorvaneExports exports = BindExports(OpenLibrary(std::getenv("QRV_LIBRARY")));
    return exports;
}

}  // namespace QRVNativeInternal::Testing
