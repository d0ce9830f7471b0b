/*
 * Walks the application's profile subkeys and deletes those whose names begin with a device's
 * location prefix or its tag.
 */
#include "config/device_settings_reset.h"

#include "dravik/scan_app.h"

#include <cctype>

namespace config {

bool SubkeyNamesDevice(std::string_view subkey, std::string_view head) {
    if (head.empty() || subkey.size() < head.size()) return false;
    for (size_t i = 0; i < head.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(subkey[i])) !=
            std::tolower(static_cast<unsigned char>(head[i])))
            return false;
    // The size test comes first, so the character after the head is read only when there is one.
    return subkey.size() == head.size() || !std::isalnum(static_cast<unsigned char>(subkey[head.size()]));
}

int ResetDeviceSettings(const std::string& location, const std::string& tag) {
    CScanApp* app = CScanApp::GetScanApp();
    if (!app) return 0;
    // An empty location gives an empty prefix, which SubkeyNamesDevice matches with nothing.
    const std::string prefix = location.empty() ? std::string() : app->WorkstationName() + "_" + location;
    CProfileKey key = app->GetAppRegistryKey();
    int deleted = 0;
    std::string name;
    // A deletion changes the indexes, so the walk starts again from the first subkey.
    for (DWORD index = 0; key.EnumKey(index, &name);) {
        if ((SubkeyNamesDevice(name, prefix) || SubkeyNamesDevice(name, tag)) &&
            app->DeleteRegTree(key, name.c_str())) {
            ++deleted;
            index = 0;
        } else {
            // A matching subkey that cannot be deleted is stepped over too, otherwise the walk
            // would not end.
            ++index;
        }
    }
    key.Close();
    return deleted;
}

} // namespace config
