// Outputs of a Linux display adapter: the connected connectors of its DRM cards, as sysfs shows
// them. A headless machine (no /sys/class/drm, or no card on the device) has none.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/linux/VulkanDevices.h"

namespace QRVNativeInternal::Platform::Linux {

namespace {

namespace fs = std::filesystem;

std::string FirstLine(const fs::path& path) {
    std::ifstream file(path);
    std::string line;
    if (file) std::getline(file, line);
    return line;
}

// The PCI device a card belongs to: the last component of where its "device" link points.
std::string CardPciAddress(const fs::path& card) {
    std::error_code error;
    const fs::path target = fs::canonical(card / "device", error);
    return error ? std::string() : target.filename().string();
}

}  // namespace

std::vector<DrmConnector> ConnectedDrmConnectors(const std::string& sysRoot, const PciAddress& address) {
    std::vector<DrmConnector> connectors;
    const fs::path drm = fs::path(sysRoot) / "class" / "drm";
    std::error_code error;
    if (!fs::is_directory(drm, error)) return connectors;
    static const std::regex kCard("card[0-9]+");
    const std::string wanted = PciAddressText(address);
    std::vector<std::string> cards, entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(drm, error)) {
        const std::string name = entry.path().filename().string();
        entries.push_back(name);
        if (std::regex_match(name, kCard) && CardPciAddress(entry.path()) == wanted) cards.push_back(name);
    }
    std::sort(entries.begin(), entries.end());
    for (const std::string& card : cards) {
        const std::string prefix = card + "-";
        for (const std::string& name : entries) {
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            if (FirstLine(drm / name / "status") != "connected") continue;
            DrmConnector connector;
            connector.Name = name.substr(prefix.size());
            // The kernel lists the preferred mode first.
            unsigned int width = 0, height = 0;
            if (std::sscanf(FirstLine(drm / name / "modes").c_str(), "%ux%u", &width, &height) == 2) {
                connector.Width = width;
                connector.Height = height;
            }
            connectors.push_back(std::move(connector));
        }
    }
    return connectors;
}

}  // namespace QRVNativeInternal::Platform::Linux
