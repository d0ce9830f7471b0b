// Forgetting the window settings a device left in the profile: the profile sections of a
// radio's windows are named after the workstation and the radio's location, or after its tag.
#pragma once

#include <string>
#include <string_view>

namespace config {

// `subkey` begins with `head`, letter case ignored, and the head ends there or is followed by
// a character that is neither letter nor digit: "AR8200-1" names "AR8200-1_Scope" but not
// "AR8200-10". An empty head names nothing.
bool SubkeyNamesDevice(std::string_view subkey, std::string_view head);

// Deletes, with all below them, the application's profile subkeys named by
// "<workstation>_<location>" (only when `location` is not empty) or by `tag`. The
// configuration file is not touched. Returns how many subkeys went.
int ResetDeviceSettings(const std::string& location, const std::string& tag);

} // namespace config
