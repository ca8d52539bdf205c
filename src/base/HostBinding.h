// The seven exported functions as a host binds them from a library it loaded at run time.
// Header-only and over the public header alone, so that the command-line program and the tests,
// which load the library as any host does, share it.
#pragma once

#include <type_traits>

#include <qorvane/qorvane.h>

namespace QRVNativeInternal {

struct QorvaneFunctions {
    decltype(&::CreateContext) CreateContext = nullptr;
    decltype(&::CloseContext) CloseContext = nullptr;
    decltype(&::CreateBlob) CreateBlob = nullptr;
    decltype(&::ReadConfiguration) ReadConfiguration = nullptr;
    decltype(&::GetSystemInformation) GetSystemInformation = nullptr;
    decltype(&::GetSystemIdentityString) GetSystemIdentityString = nullptr;
    decltype(&::RunProfile) RunProfile = nullptr;

    // Looks each function up with `find` (a name to the address of that export, or null), in the
    // order above. Returns the name of the first one missing, or null when all seven were found.
    template <typename Find>
    const char* Bind(Find&& find) {
        const char* missing = nullptr;
        auto bind = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(find(name));
            if (slot == nullptr && missing == nullptr) missing = name;
        };
        bind(CreateContext, "CreateContext");
        bind(CloseContext, "CloseContext");
        bind(CreateBlob, "CreateBlob");
        bind(ReadConfiguration, "ReadConfiguration");
        bind(GetSystemInformation, "GetSystemInformation");
        bind(GetSystemIdentityString, "GetSystemIdentityString");
        bind(RunProfile, "RunProfile");
        return missing;
    }
};

}  // namespace QRVNativeInternal
