// On Windows the test kit is the first discovered adapter's, presenting through a swap chain for a
// hidden window: the path a host takes.
#include <memory>

#include "GpuTestDevice.h"
#include "HiddenWindow.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "interface/QRVContext.h"

namespace QRVNativeInternal::Testing {

namespace {

// Members are destroyed in reverse order, so the context goes before the window whose handle it
// was given. Kit points into the context's first adapter group and stays null unless the whole
// set-up succeeded.
struct Machine {
    HiddenWindow Window;
    std::unique_ptr<QRVContext> Context;
    D3DExecutionKit* Kit = nullptr;
    std::string Failure;

    Machine() {
        ContextDesc desc{};
        desc.StructureVersion = QRV_CONTEXT_DESC_VERSION;
        desc.Flags = QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS;
        desc.WindowHandle = Window.Handle();
        Context = std::make_unique<QRVContext>(desc);
        HRESULT hr = Context->InitialiseSystem();
        if (FAILED(hr) || Context->AdapterGroups.empty()) {
            // The cast prints the code as a positive number: E_FAIL reads 2147500037. When
            // discovery succeeded but found no adapter, a success code such as 0 stands here.
            Failure = "no Direct3D 12 adapter: " + std::to_string(static_cast<uint32_t>(hr));
            return;
        }
        D3DExecutionKit& kit = Context->AdapterGroups[0]->Kit;
        hr = kit.Initialise(*Context);
        kit.Initialised = true;
        if (FAILED(hr)) {
            Failure = "the execution kit did not initialise: " + std::to_string(static_cast<uint32_t>(hr));
            return;
        }
        Kit = &kit;
    }
};

// Built on the first call and kept until the process ends, so a failed set-up is not tried again.
Machine& TheMachine() {
    static Machine machine;
    return machine;
}

}  // namespace

// Goes through the kit, so the device is null also when only the kit's initialisation failed.
ID3D12Device* SharedTestDevice(std::string& why) {
    D3DExecutionKit* kit = SharedTestKit(why);
    return kit != nullptr ? kit->Device.Get() : nullptr;
}

D3DExecutionKit* SharedTestKit(std::string& why) {
    why = TheMachine().Failure;
    return TheMachine().Kit;
}

}  // namespace QRVNativeInternal::Testing
