/*
 * Zeroes a whole record, then writes the version constants the memset has just wiped; the adapter
 * variant does the same for a single slot and leaves the rest of the system record alone.
 */
#include "framework/SystemRecord.h"

#include <cstring>

namespace QRVNativeInternal {

void ResetSystemRecord(::SystemInformation& record) {
    std::memset(&record, 0, sizeof(record));
    record.StructureVersion = QRV_SYSTEM_INFORMATION_VERSION;
    for (AdapterInformation& adapter : record.Adapters) adapter.StructureVersion = QRV_ADAPTER_INFORMATION_VERSION;
    for (MonitorInformation& monitor : record.Monitors) monitor.StructureVersion = QRV_MONITOR_INFORMATION_VERSION;
}

void ResetAdapterRecord(AdapterInformation& record) {
    std::memset(&record, 0, sizeof(record));
    record.StructureVersion = QRV_ADAPTER_INFORMATION_VERSION;
}

}  // namespace QRVNativeInternal
