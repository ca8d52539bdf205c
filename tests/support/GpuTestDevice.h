// One Direct3D 12 device per test process, made by vkd3d on the machine's Vulkan driver (Mesa's
// CPU rasteriser here: a software adapter), and one execution kit on it for a suite to share.
#pragma once

#include <string>

#include "Requirement.h"
#include "base/D3D12Headers.h"

namespace QRVNativeInternal {
class D3DExecutionKit;
}

namespace QRVNativeInternal::Testing {

// Null, with `why`, when no device can be made.
ID3D12Device* SharedTestDevice(std::string& why);
// Initialised with offscreen presentation; null, with `why`, when the device or the kit fails.
D3DExecutionKit* SharedTestKit(std::string& why);

}  // namespace QRVNativeInternal::Testing

// Skips (fails in CI) when the machine has no device; otherwise `kit` names the shared kit.
#define QRV_REQUIRE_TEST_KIT(kit)                                                 \
    std::string kit##Why;                                                         \
    ::QRVNativeInternal::D3DExecutionKit* kit =                                   \
        ::QRVNativeInternal::Testing::SharedTestKit(kit##Why);                    \
    QRV_REQUIRE(kit != nullptr, kit##Why)
