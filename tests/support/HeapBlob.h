// A reference-counted blob on the heap, for the stand-in libraries that the host-side tests load
// in place of libqorvane.so (tests/cli/FakeQorvane.cpp, tests/install/StandIn.cpp).
#pragma once

#include <atomic>
#include <string>

#include <qorvane/qorvane.h>

class HeapBlob final : public QRVBlob {
public:
    explicit HeapBlob(size_t size) : Data(size, '\0') {}
    explicit HeapBlob(const std::string& text) : Data(text) {}
    QRV_HRESULT QRV_CALL QueryInterface(const QRVGuid&, void** object) override {
        *object = nullptr;
        return static_cast<QRV_HRESULT>(0x80004002);  // E_NOINTERFACE
    }
    uint32_t QRV_CALL AddRef() override { return ++References; }
    uint32_t QRV_CALL Release() override {
        const uint32_t left = --References;
        if (left == 0) delete this;
        return left;
    }
    void* QRV_CALL GetBufferPointer() override { return Data.data(); }
    size_t QRV_CALL GetBufferSize() override { return Data.size(); }

private:
    std::string Data;
    std::atomic<uint32_t> References{1};
};
