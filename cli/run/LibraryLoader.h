// Loads the Qorvane library at run time, as any host does, and holds its seven functions.
// linux/LibraryLoader.cpp and windows/LibraryLoader.cpp supply the platform half.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <qorvane/qorvane.h>

#include "base/HostBinding.h"
#include "run/PresentationWindow.h"

namespace QorvaneCli {

using QorvaneApi = QRVNativeInternal::QorvaneFunctions;

class LoadedLibrary {
public:
    LoadedLibrary() = default;
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    // Looks next to this program first, then at the environment variable QRV_LIBRARY, then
    // on the platform's normal search path. False with a one-line reason.
    bool Load(std::string& error);

    const QorvaneApi& Api() const { return Functions; }
    const std::string& Path() const { return LoadedPath; }
    // The loaded file's version, from the file itself (the library exports no version call):
    // the versioned name of the .so, the DLL's version resource. `file` gets the file's path.
    std::string FileVersion(std::string& file) const;

private:
    void* Handle = nullptr;
    QorvaneApi Functions;
    std::string LoadedPath;
};

// How many physical devices the Vulkan loader lists, adapters discovery may still have skipped
// (a driver short of memory, a device it cannot make); nothing when it cannot tell. Windows
// counts none this way: DXGI's adapters are the library's.
std::optional<uint32_t> ListedDisplayDevices();

// The first of `libraries` that the dynamic linker cannot map for want of memory or address
// space, as "NAME cannot be loaded: REASON"; empty when each loads or fails otherwise (and on
// Windows, which loads no Vulkan driver).
std::string UnmappableLibrary(const std::vector<std::string>& libraries);

// Owns one blob reference.
class BlobHolder {
public:
    BlobHolder() = default;
    ~BlobHolder() {
        if (Blob) Blob->Release();
    }
    BlobHolder(const BlobHolder&) = delete;
    BlobHolder& operator=(const BlobHolder&) = delete;

    QRVBlob** Out() { return &Blob; }
    QRVBlob* Get() const { return Blob; }
    std::string Bytes() const {
        if (!Blob || Blob->GetBufferSize() == 0) return {};
        return std::string(static_cast<const char*>(Blob->GetBufferPointer()), Blob->GetBufferSize());
    }

private:
    QRVBlob* Blob = nullptr;
};

// Owns one profiling context and the window it presents to, which outlives the context.
class ContextHolder {
public:
    explicit ContextHolder(const QorvaneApi& api) : Api(api) {}
    ~ContextHolder() {
        if (Handle) Api.CloseContext(Handle);
    }
    ContextHolder(const ContextHolder&) = delete;
    ContextHolder& operator=(const ContextHolder&) = delete;

    // Creates the context, once per holder. Each context gets a window of its own: a window
    // takes only one swap chain.
    int32_t Create(ContextDesc desc) {
        if (desc.WindowHandle == 0) desc.WindowHandle = Window.Handle();
        return Api.CreateContext(&desc, &Handle);
    }
    QRVContextHandle Get() const { return Handle; }

private:
    const QorvaneApi& Api;
    PresentationWindow Window;
    QRVContextHandle Handle = nullptr;
};

}  // namespace QorvaneCli
