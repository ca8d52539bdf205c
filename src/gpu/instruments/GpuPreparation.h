// Shared by the GPU instruments' preparation steps.
#pragma once

#include "gpu/kit/D3DExecutionKit.h"

namespace QRVNativeInternal {

// After a failed preparation: drops what was recorded but not submitted (it may name objects that
// are about to be released): the list is closed unexecuted, with no queries open, and the next
// pass resets it.
inline void DiscardRecording(D3DExecutionKit& kit) {
    if (kit.Recording) kit.List()->Close();
    kit.Recording = false;
    kit.QueriesOpen = false;
}

}  // namespace QRVNativeInternal
