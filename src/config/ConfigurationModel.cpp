#include "config/ConfigurationModel.h"

namespace QRVNativeInternal {

const WideText* ConfigurationModel::FindProperty(std::u16string_view name) const {
    auto found = Properties.find(WideText(name));
    return found == Properties.end() ? nullptr : &found->second;
}

const ProfileSpec* FindProfile(const ConfigurationModel& model, std::u16string_view name) {
    for (const ProfileSpec& profile : model.Profiles)
        if (EqualsIgnoreCase(profile.Name, name)) return &profile;
    return nullptr;
}

ProfileSpec* FindProfile(ConfigurationModel& model, std::u16string_view name) {
    return const_cast<ProfileSpec*>(FindProfile(static_cast<const ConfigurationModel&>(model), name));
}

}  // namespace QRVNativeInternal
