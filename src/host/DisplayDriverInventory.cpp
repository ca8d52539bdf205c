/*
 * Builds a list of display controllers with their PCI ids and searches it for one adapter.
 * CollectDisplayDrivers copies the controllers in and has ParsePnpDeviceId replace their ids with
 * those in the device text. FindDisplayDriver compares these ids, so the list must be collected
 * before it is searched.
 */
#include "host/DisplayDriverInventory.h"

#include <regex>

namespace QRVNativeInternal {

bool ParsePnpDeviceId(std::u16string_view pnpDeviceId, DisplayDriverRecord& record) {
    static const std::wregex kPattern(LR"(^PCI\\VEN_([0-9a-f]+)&DEV_([0-9a-fA-F]+)&SUBSYS_([0-9a-f]+)&REV_([0-9a-f]+).*)",
                                      std::regex::ECMAScript | std::regex::icase);
    const std::wstring text = ToWString(pnpDeviceId);
    std::wsmatch match;
    if (!std::regex_match(text, match, kPattern)) return false;
    // The ids gather here first, so a failure at the third or fourth leaves the record as it was
    // instead of half updated.
    uint32_t ids[4];
    for (int k = 0; k < 4; ++k) {
        const std::wstring digits = match[k + 1].str();
        // No PCI id has more than eight hexadecimal digits; such a record keeps its ids.
        if (digits.size() > 8) return false;
        // One to eight hexadecimal digits always convert and fit 32 bits, so stoul cannot throw
        // here. The digits 1E87 give 7815.
        ids[k] = static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
    }
    record.VendorId = ids[0];
    record.DeviceId = ids[1];
    record.SubSysId = ids[2];
    record.RevisionId = ids[3];
    return true;
}

HRESULT CollectDisplayDrivers(std::vector<DisplayDriverRecord>& drivers, HRESULT queryStatus,
                              const std::vector<Platform::VideoController>& controllers) {
    for (const Platform::VideoController& controller : controllers)
        drivers.push_back(DisplayDriverRecord{controller.Name, controller.PNPDeviceID, controller.DriverVersion,
                                              controller.VendorId, controller.DeviceId, controller.SubSysId,
                                              controller.RevisionId});
    // The result is ignored on purpose: a record whose text does not parse keeps the ids it
    // already had.
    for (DisplayDriverRecord& record : drivers) ParsePnpDeviceId(record.PNPDeviceID, record);
    return queryStatus;
}

// The name and all four ids must agree, and the first such record wins; null means none did. The
// pointer refers into the vector, so adding records later can invalidate it.
const DisplayDriverRecord* FindDisplayDriver(const std::vector<DisplayDriverRecord>& drivers,
                                             std::u16string_view description, uint32_t vendorId,
                                             uint32_t deviceId, uint32_t subSysId, uint32_t revision) {
    for (const DisplayDriverRecord& record : drivers)
        if (record.Name == description && record.VendorId == vendorId && record.DeviceId == deviceId &&
            record.SubSysId == subSysId && record.RevisionId == revision)
            return &record;
    return nullptr;
}

}  // namespace QRVNativeInternal
