// The instrument group of one display adapter: its values are pre-filled by discovery, and its
// instruments measure on the adapter's execution kit.
#pragma once

#include <memory>

#include "framework/InstrumentGroup.h"
#include "gpu/kit/D3DExecutionKit.h"

namespace QRVNativeInternal {

class D3DAdapterInstrumentGroup final : public InstrumentGroup {
public:
    HRESULT RunTest(QRVContext& context, const TestSpec& test, double& value) override;
    const WideText* AdapterDescription() const override { return &Description; }
    const WideText* AdapterDriverVersion() const override { return &DriverVersionText; }

    std::unique_ptr<Platform::DisplayAdapter> Adapter;
    D3DExecutionKit Kit;
    LUID AdapterLuid{};
    WideText Description;
    WideText DriverVersionText;
    WideText KnownDeviceName;
};

}  // namespace QRVNativeInternal
