#include "mfc/precompiled.h"

#include "shell/device_port_refusal.h"

#include "dravik/scan_app.h"
#include "engine/port_refusal.h"
#include "engine/scan_records.h"
#include "mfc/refusal.h"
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

bool RadioNotAnswering(uint32_t status) {
    constexpr uint32_t kSocketConnectFailed = 0xA804;
    return (status & 0xF000) == SCAN_E_OS_ERROR_BASE || status == SCAN_E_OPEN_TIMEOUT ||
           status == SCAN_E_SECOND_OPEN_TIMEOUT || status == SCAN_E_NO_PORT ||
           status == SCAN_E_HOST_UNRESOLVED || status == kSocketConnectFailed;
}

std::string NotAnsweringReason(const std::string& name, const std::string& retry) {
    return name + " is not answering: " + retry + " tries it again";
}

void TellDeviceOpenFailure(const std::string& name, uint32_t status, const std::string& retry,
                           const char* caption, const char* operation, const char* source, int line) {
    if (!RadioNotAnswering(status)) {
        CScanApp::GetScanApp()->ErrorMessage(caption, operation, source, line, int(status), MB_ICONERROR);
        return;
    }
    // A port Engine would not open is a mistake to mend, not a radio to switch on: its name and
    // path follow.
    const std::string refused = DevicePortRefusal(name);
    ShowRefusalBox(NotAnsweringReason(name, retry) + (refused.empty() ? "" : "\n\n" + refused), caption);
}
