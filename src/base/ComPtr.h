// One reference to a COM object, released when the holder goes.
#pragma once

#include <utility>

namespace QRVNativeInternal {

template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes over a reference the caller already owns.
    static ComPtr Attach(T* raw) {
        ComPtr p;
        p.Raw = raw;
        return p;
    }
    ComPtr(const ComPtr& other) : Raw(other.Raw) {
        if (Raw) Raw->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : Raw(std::exchange(other.Raw, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(Raw, other.Raw);
        return *this;
    }
    ~ComPtr() { Reset(); }

    void Reset() {
        if (T* old = std::exchange(Raw, nullptr)) old->Release();
    }
    T* Get() const { return Raw; }
    T* operator->() const { return Raw; }
    explicit operator bool() const { return Raw != nullptr; }
    // For out parameters: releases what was held and hands out the slot.
    T** ReleaseAndGetAddressOf() {
        Reset();
        return &Raw;
    }
    void** ReleaseAndGetVoidAddress() { return reinterpret_cast<void**>(ReleaseAndGetAddressOf()); }
    // Gives the reference away (for handing an object to the host).
    T* Detach() { return std::exchange(Raw, nullptr); }

private:
    T* Raw = nullptr;
};

}  // namespace QRVNativeInternal
