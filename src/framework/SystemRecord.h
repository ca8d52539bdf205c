// Fresh system and adapter records: zeroed, with every nested record's StructureVersion stamped,
// as the host finds them before discovery has filled anything in.
#pragma once

#include "base/D3D12Headers.h"

namespace QRVNativeInternal {

void ResetSystemRecord(::SystemInformation& record);
void ResetAdapterRecord(AdapterInformation& record);

}  // namespace QRVNativeInternal
