#include "platform/DisplayAdapters.h"

namespace QRVNativeInternal::Platform {

namespace {

// Vulkan physical devices become adapters together with the GPU measurements; until then this
// platform reports none, and discovery ends without adapters.
class EmptyDisplayFactory final : public DisplayFactory {
public:
    HRESULT EnumAdapters(uint32_t, std::unique_ptr<DisplayAdapter>&) override { return kDxgiErrorNotFound; }
};

}  // namespace

HRESULT CreateDisplayFactory(std::shared_ptr<DisplayFactory>& factory) {
    factory = std::make_shared<EmptyDisplayFactory>();
    return S_OK;
}

}  // namespace QRVNativeInternal::Platform
