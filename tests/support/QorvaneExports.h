// The seven functions of a loaded library, bound by name as a host binds them.
#pragma once

#include <cstdlib>

#include <qorvane/qorvane.h>

#include "base/HostBinding.h"
#include "support/LibraryLoader.h"

namespace QRVNativeInternal::Testing {

struct QorvaneExports : QorvaneFunctions {
    void* Handle = nullptr;
    bool AllFound = false;

    // True when the library was opened and every function was found.
    bool Complete() const { return Handle && AllFound; }
};

// The seven functions of an opened library; Complete() tells whether all were found.
inline QorvaneExports BindExports(void* handle) {
    QorvaneExports q;
    q.Handle = handle;
    if (q.Handle == nullptr) return q;
    q.AllFound = q.Bind([&](const char* name) { return FindSymbol(q.Handle, name); }) == nullptr;
    return q;
}

// The library named by QRV_LIBRARY, opened once per process and never closed.
inline const QorvaneExports& Qorvane() {
    static const QorvaneExports exports = BindExports(OpenLibrary(std::getenv("QRV_LIBRARY")));
    return exports;
}

}  // namespace QRVNativeInternal::Testing
