#include "platform/windows/AgsDevice.h"

#include <cstring>

namespace QRVNativeInternal::Platform {

namespace {

// The members of the AGS parameter records that this library sets or reads. Newer AGS versions
// have further members after these, so each record carries a zeroed tail: the library may read
// or write past what we name without leaving the record.
constexpr size_t kRecordReserve = 256;

struct AgsCreationParameters {
    IDXGIAdapter* Adapter;
    IID InterfaceId;
    D3D_FEATURE_LEVEL FeatureLevel;
    uint8_t Reserved[kRecordReserve];
};

struct AgsExtensionParameters {
    const wchar_t* ApplicationName;
    const wchar_t* EngineName;
    uint32_t ApplicationVersion;
    uint32_t EngineVersion;
    uint8_t Reserved[kRecordReserve];
};

struct AgsReturnedParameters {
    ID3D12Device* Device;
    uint8_t Reserved[kRecordReserve];
};

using AgsCreateDeviceFunction = int (*)(void* context, const AgsCreationParameters*, const AgsExtensionParameters*,
                                        AgsReturnedParameters*);

// The host's copy of the library when it has one loaded (its context belongs to that copy);
// otherwise the default safe search, which leaves out the current directory.
HRESULT LoadAgs(ScopedModule& library) {
    constexpr wchar_t kAgsLibrary[] = L"amd_ags_x64.dll";
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(0, kAgsLibrary, &module))
        module = LoadLibraryExW(kAgsLibrary, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module == nullptr) return LastErrorStatus();
    library = ScopedModule(module);
    return S_OK;
}

}  // namespace

HRESULT CreateDeviceWithAgs(void* agsContext, IDXGIAdapter3* adapter, D3D_FEATURE_LEVEL level, int& agsStatus,
                            ComPtr<ID3D12Device>& device, ScopedModule& library) {
    agsStatus = -1;
    ScopedModule ags;
    HRESULT hr = LoadAgs(ags);
    if (FAILED(hr)) return hr;
    const auto create = reinterpret_cast<AgsCreateDeviceFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(ags.Get(), "agsDriverExtensionsDX12_CreateDevice")));
    if (create == nullptr) return LastErrorStatus();

    AgsCreationParameters creation{};
    creation.Adapter = adapter;
    creation.InterfaceId = __uuidof(ID3D12Device);
    creation.FeatureLevel = level;
    AgsExtensionParameters extension{};
    extension.ApplicationName = L"Ostrand";
    extension.EngineName = L"Bralt";
    extension.ApplicationVersion = 1;
    extension.EngineVersion = 1;
    AgsReturnedParameters returned{};
    agsStatus = create(agsContext, &creation, &extension, &returned);
    ComPtr<ID3D12Device> created = ComPtr<ID3D12Device>::Attach(returned.Device);
    if (agsStatus == 0 && created) {
        device = std::move(created);
        library = std::move(ags);
    }
    return S_OK;
}

}  // namespace QRVNativeInternal::Platform
