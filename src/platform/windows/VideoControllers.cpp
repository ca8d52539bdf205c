// The display driver inventory from WMI (Win32_VideoController), in the order of COM calls the
// library has always made: apartment, process security, locator, connection, proxy blanket,
// query, enumeration.
#include <atomic>
#include <mutex>
#include <objbase.h>
#include <oleauto.h>
#include <wbemidl.h>

#include "base/ComPtr.h"
#include "platform/SystemServices.h"
#include "platform/windows/Win32.h"

namespace QRVNativeInternal::Platform {

namespace {

constexpr ULONG kNextTimeoutMilliseconds = 5000;

// Balances a successful CoInitializeEx (S_FALSE included) when the inventory is done.
class ComApartment {
public:
    ComApartment() : Status(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(Status)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    const HRESULT Status;
};

class ScopedBstr {
public:
    explicit ScopedBstr(const wchar_t* text) : Text(SysAllocString(text)) {}
    ~ScopedBstr() { SysFreeString(Text); }
    ScopedBstr(const ScopedBstr&) = delete;
    ScopedBstr& operator=(const ScopedBstr&) = delete;
    BSTR Get() const { return Text; }

private:
    BSTR Text;
};

class ScopedVariant {
public:
    ScopedVariant() { VariantInit(&Value); }
    ~ScopedVariant() { VariantClear(&Value); }
    ScopedVariant(const ScopedVariant&) = delete;
    ScopedVariant& operator=(const ScopedVariant&) = delete;
    VARIANT* Get() { return &Value; }
    // A null value counts as absent; an empty string is present.
    bool IsString() const { return V_VT(&Value) == VT_BSTR && V_BSTR(&Value) != nullptr; }
    WideText Text() const { return FromWide(V_BSTR(&Value), SysStringLen(V_BSTR(&Value))); }

private:
    VARIANT Value;
};

bool ReadString(IWbemClassObject& object, const wchar_t* property, WideText& text) {
    ScopedVariant value;
    if (FAILED(object.Get(property, 0, value.Get(), nullptr, nullptr)) || !value.IsString()) return false;
    text = value.Text();
    return true;
}

// COM security can be set once per process. When an earlier query of ours set it, a later
// ReadConfiguration finds it in place (RPC_E_TOO_LATE) and goes on with the same settings; security
// that the host set itself still ends the query, so the library never runs under settings it did
// not choose.
std::atomic<bool> SecuritySetByUs{false};

HRESULT ConnectToCimv2(ComPtr<IWbemServices>& services) {
    HRESULT hr = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                      RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    if (SUCCEEDED(hr)) {
        SecuritySetByUs = true;
    } else if (hr == RPC_E_TOO_LATE && SecuritySetByUs) {
        hr = S_OK;
    }
    if (FAILED(hr)) return hr;
    ComPtr<IWbemLocator> locator;
    hr = CoCreateInstance(__uuidof(WbemLocator), nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWbemLocator),
                          locator.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    const ScopedBstr space(L"ROOT\\CIMV2");
    if (space.Get() == nullptr) return E_OUTOFMEMORY;
    hr = locator->ConnectServer(space.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                services.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    return CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                             RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
}

HRESULT EnumerateControllers(IWbemServices& services, std::vector<VideoController>& controllers) {
    const ScopedBstr language(L"WQL");
    const ScopedBstr query(L"SELECT Name, PNPDeviceID, DriverVersion FROM Win32_VideoController");
    if (language.Get() == nullptr || query.Get() == nullptr) return E_OUTOFMEMORY;
    ComPtr<IEnumWbemClassObject> enumerator;
    HRESULT hr = services.ExecQuery(language.Get(), query.Get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                    nullptr, enumerator.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    for (;;) {
        ComPtr<IWbemClassObject> object;
        ULONG returned = 0;
        hr = enumerator->Next(kNextTimeoutMilliseconds, 1, object.ReleaseAndGetAddressOf(), &returned);
        if (FAILED(hr)) return hr;
        if (returned == 0 || !object) return S_OK;
        VideoController controller;
        if (ReadString(*object.Get(), L"Name", controller.Name) &&
            ReadString(*object.Get(), L"PNPDeviceID", controller.PNPDeviceID) &&
            ReadString(*object.Get(), L"DriverVersion", controller.DriverVersion))
            controllers.push_back(std::move(controller));
    }
}

}  // namespace

// One inventory at a time in the process: wine's WMI provider keeps tables that concurrent queries
// from contexts on other threads corrupt, and a query takes a moment only.
std::mutex InventoryLock;

HRESULT QueryVideoControllers(std::vector<VideoController>& controllers) {
    const std::lock_guard<std::mutex> one(InventoryLock);
    // Declared first, so every interface below is released before the apartment goes.
    const ComApartment apartment;
    if (FAILED(apartment.Status)) return apartment.Status;
    ComPtr<IWbemServices> services;
    const HRESULT hr = ConnectToCimv2(services);
    if (FAILED(hr)) return hr;
    return EnumerateControllers(*services.Get(), controllers);
}

}  // namespace QRVNativeInternal::Platform
