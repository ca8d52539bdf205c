#include "platform/Blob.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace QRVNativeInternal::Platform {

namespace {

// The blob of this platform: the ID3D10Blob interface with vkd3d's calling convention, so that
// hosts call it as they call vkd3d's own blobs.
class MemoryBlob final : public ID3D10Blob {
public:
    MemoryBlob(size_t size, void* bytes) : Size(size), Bytes(bytes) {}
    ~MemoryBlob() { std::free(Bytes); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (std::memcmp(&riid, &IID_ID3D10Blob, sizeof(IID)) == 0 || std::memcmp(&riid, &IID_IUnknown, sizeof(IID)) == 0) {
            AddRef();
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++References; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --References;
        if (left == 0) delete this;
        return left;
    }
    void* STDMETHODCALLTYPE GetBufferPointer() override { return Bytes; }
    SIZE_T STDMETHODCALLTYPE GetBufferSize() override { return Size; }

private:
    std::atomic<ULONG> References{1};
    size_t Size;
    void* Bytes;
};

}  // namespace

HRESULT CreateBlob(size_t size, ID3DBlob** blob) {
    if (blob == nullptr) return E_INVALIDARG;
    *blob = nullptr;
    // calloc: the host never sees stale memory, and large blobs stay cheap until touched.
    void* bytes = size ? std::calloc(size, 1) : nullptr;
    if (size && bytes == nullptr) return E_OUTOFMEMORY;
    *blob = new (std::nothrow) MemoryBlob(size, bytes);
    if (*blob == nullptr) {
        std::free(bytes);
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

}  // namespace QRVNativeInternal::Platform
