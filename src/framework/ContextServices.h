// What the context asks of the operating system, replaceable so that tests can stand in for a
// machine. Production contexts use the platform's own (ContextServices::Platform()).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/HResult.h"
#include "base/Text.h"
#include "platform/DisplayAdapters.h"
#include "platform/SystemServices.h"

namespace QRVNativeInternal {

struct ContextServices {
    std::function<HRESULT(std::shared_ptr<Platform::DisplayFactory>&)> CreateDisplayFactory;
    std::function<HRESULT(std::vector<Platform::VideoController>&)> QueryVideoControllers;
    std::function<uint64_t()> TotalPhysicalMemory;
    std::function<int64_t()> NowNanoseconds;
    std::function<WideText()> Timestamp;

    static ContextServices Platform();
};

}  // namespace QRVNativeInternal
