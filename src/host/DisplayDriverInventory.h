// The display controllers with their driver versions, as the management service reports them,
// and the lookup adapter discovery uses to find an adapter's driver.
#pragma once

#include <cstdint>
#include <vector>

#include "base/HResult.h"
#include "base/Text.h"
#include "platform/SystemServices.h"

namespace QRVNativeInternal {

struct DisplayDriverRecord {
    WideText Name;
    WideText PNPDeviceID;
    WideText DriverVersion;
    uint32_t VendorId = 0;
    uint32_t DeviceId = 0;
    uint32_t SubSysId = 0;
    uint32_t RevisionId = 0;
};

// Parses the PCI ids of a PNPDeviceID such as PCI\VEN_10DE&DEV_1E87&SUBSYS_13AA10DE&REV_A1\...;
// false (ids untouched) when it is not of that form or an id does not fit 32 bits.
bool ParsePnpDeviceId(std::u16string_view pnpDeviceId, DisplayDriverRecord& record);

// Appends the controllers the query reports, then parses the ids of every record in the list.
// Returns the query's status; records appended before a failure stay.
HRESULT CollectDisplayDrivers(std::vector<DisplayDriverRecord>& drivers, HRESULT queryStatus,
                              const std::vector<Platform::VideoController>& controllers);

const DisplayDriverRecord* FindDisplayDriver(const std::vector<DisplayDriverRecord>& drivers,
                                             std::u16string_view description, uint32_t vendorId,
                                             uint32_t deviceId, uint32_t subSysId, uint32_t revision);

}  // namespace QRVNativeInternal
