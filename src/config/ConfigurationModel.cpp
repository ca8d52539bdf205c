/*
 * Looks up properties and profiles in the configuration model and records the names of result
 * bits.
 */
#include "config/ConfigurationModel.h"

#include <algorithm>

namespace QRVNativeInternal {

const WideText* ConfigurationModel::FindProperty(std::u16string_view name) const {
    auto found = Properties.find(WideText(name));
    return found == Properties.end() ? nullptr : &found->second;
}

void ResultMapping::AddBit(uint32_t bit, WideText name) {
    if (BitNames.size() <= bit) BitNames.resize(bit + 1);
    // Copied first, because the next line moves the name away.
    BitNames[bit] = name;
    MaskByName.emplace(std::move(name), 1u << bit);
    MaxBit = std::max(MaxBit, bit);
}

const ProfileSpec* FindProfile(const ConfigurationModel& model, std::u16string_view name) {
    for (const ProfileSpec& profile : model.Profiles)
        if (EqualsIgnoreCase(profile.Name, name)) return &profile;
    return nullptr;
}

ProfileSpec* FindProfile(ConfigurationModel& model, std::u16string_view name) {
    // The cast to const selects the other overload; without it this function would call itself
    // forever. The pointer lasts only until Profiles reallocates.
    return const_cast<ProfileSpec*>(FindProfile(static_cast<const ConfigurationModel&>(model), name));
}

}  // namespace QRVNativeInternal
