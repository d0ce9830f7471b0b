// The dial-up chooser's dialog behind scan_dial_select. The dialogs library installs it; it
// answers false when it cannot run here (no UI thread), and scan_dial_select then asks the
// installed hook. Free of Qt: the configuration core includes it.
#pragma once

#include <cstdint>
#include <functional>

namespace config {

// (file, section, radio type, site out) -> ran.
using DialSelectDialog = std::function<bool(const char* file, const char* section, uint8_t type, int& site)>;
void SetDialSelectDialog(DialSelectDialog dialog);

} // namespace config
