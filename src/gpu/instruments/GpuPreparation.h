// Shared by the GPU instruments' preparation steps.
#pragma once

#include "gpu/kit/D3DExecutionKit.h"

namespace QRVNativeInternal {

// After a failed preparation step, while the objects its recording names still exist: submits what
// was recorded (so that the resource states the records noted hold on the GPU too), waits, and
// leaves the list closed with no queries open, as a timed pass leaves it.
inline void FlushFailedPreparation(D3DExecutionKit& kit) {
    if (!kit.Recording) return;
    if (kit.QueriesOpen) kit.CloseQueries();
    kit.List()->Close();
    kit.Recording = false;
    ID3D12CommandList* lists[] = {kit.List()};
    kit.Queue->ExecuteCommandLists(1, lists);
    kit.SignalAndWait();
}

}  // namespace QRVNativeInternal
