#include "mfc/precompiled.h"

#include "shell/device_port_refusal.h"

#include "dravik/scan_app.h"
#include "engine/port_refusal.h"
#include "win/ini.h"

#include <cstring>

std::string DevicePortRefusal(const std::string& section) {
    const std::string file = CScanApp::GetScanApp()->ConfigurationFile();
    char port[16] = {};
    GetPrivateProfileStringA(section.c_str(), "PortName", "", port, sizeof port, file.c_str());
    if (!*port) return {};
    std::string text(scan_port_refusal(port, nullptr, 0) + 1, '\0');
    scan_port_refusal(port, text.data(), uint32_t(text.size()));
    text.resize(std::strlen(text.c_str()));
    return text;
}
