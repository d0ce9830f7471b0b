#include "mfc/precompiled.h"

#include "shell/main_config.h"

#include "engine/configuration_entry.h"
#include "engine/dial_config.h"
#include "engine/radio_config.h"
#include "engine/scan_config.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/ddx.h"
#include "mfc/resources.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/resource.h"
#include "win/dialogs.h"
#include "win/file_kit.h"
#include "win/ini.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <sstream>

BEGIN_MESSAGE_MAP(CMainConfig, CDialog)
ON_BN_CLICKED(IDC_ALARM_SETTINGS, OnAlarmSettings)
ON_BN_CLICKED(IDC_DEVICE_SETTINGS, OnDeviceSettings)
ON_BN_CLICKED(IDC_DIAL_UP_SETTINGS, OnDialUpSettings)
ON_BN_CLICKED(IDC_MULTI_RADIO, OnMultiRadio)
ON_BN_CLICKED(IDC_SPECIAL_SETTINGS, OnSpecialSettings)
ON_BN_CLICKED(IDC_USER_DEFINED_FIELDS, OnUserDefinedFields)
ON_BN_CLICKED(IDC_GLOBAL_AUDIO_SETTINGS, OnGlobalAudioSettings)
END_MESSAGE_MAP()

namespace {

// Engine's configuration entry kinds the buttons open.
constexpr int kAlarmKind = 2;
constexpr int kSpecialKind = 3;
constexpr int kUserFieldsKind = 4;
constexpr int kMultiRadioKind = 5;

constexpr int kIconSize = 32;

} // namespace

CMainConfig::CMainConfig(std::string path, CWnd* parent)
    : CDialog(IDD_MAIN_CONFIG, parent), m_path(std::move(path)) {
    RegisterInstrumentControlClasses(); // the template's background panel
}

void CMainConfig::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    for (std::size_t i = 0; i < std::size(kMainConfigButtonIds); ++i)
        if (GetDlgItem(int(kMainConfigButtonIds[i])))
            DDX_Control(dx, int(kMainConfigButtonIds[i]), m_buttons[i]);
}

BOOL CMainConfig::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText((CScanApp::GetScanApp()->ProductName() + " Configuration").c_str());
    for (std::size_t i = 0; i < std::size(kMainConfigButtonIds); ++i) {
        CXTPButton& button = m_buttons[i];
        if (!button.m_hWnd) continue;
        button.SetIcon(CSize(kIconSize, kIconSize), AfxLoadIcon(kMainConfigButtonIds[i]));
        button.Invalidate();
    }
    return TRUE;
}

void CMainConfig::RunEngineConfiguration(int kind) {
    // Engine's entry takes the path as writable text: it gets a copy, whole.
    std::string file = m_path;
    scan_configuration(file.data(), uint8_t(kind));
}

void CMainConfig::OnDeviceSettings() {
    CRadioConfig dialog(m_path.c_str(), nullptr);
    dialog.DoModal();
}

void CMainConfig::OnDialUpSettings() {
    CDialConfig dialog(m_path.c_str(), nullptr);
    dialog.DoModal();
}

void CMainConfig::OnGlobalAudioSettings() {
    CScanApp::GetScanApp()->GlobalAudioSettings();
}

void CMainConfig::OnAlarmSettings() {
    // The whole path: a path cut short would name another file.
    RunEngineConfiguration(kAlarmKind);
}

void CMainConfig::OnSpecialSettings() {
    RunEngineConfiguration(kSpecialKind);
}

void CMainConfig::OnUserDefinedFields() {
    RunEngineConfiguration(kUserFieldsKind);
}

void CMainConfig::OnMultiRadio() {
    RunEngineConfiguration(kMultiRadioKind);
}

// ---- The application's entry points ----

int CVeltrimApp::RunConfiguration(std::string path, BYTE mode) {
    // Both are built whatever the mode: the launcher owns the Device Settings step of the
    // first-run check.
    CRadioConfig radioConfig(path.c_str(), nullptr);
    CMainConfig mainConfig(path, nullptr);
    switch (mode) {
    case 0: {
        mainConfig.DoModal();
        if (mainFrame && mainFrame->gpsPane) {
            if (auto* gps = dynamic_cast<CGpsDeviceRestart*>(mainFrame->gpsBar))
                gps->Restart();
            else
                TraceStep(kTraceSource, __LINE__); // the pane has no view that can restart its devices
        }
        m_configurationChanged = TRUE;
        return 0;
    }
    case 1:
        return int(radioConfig.DoModal());
    default:
        return CheckConfiguration(mainConfig);
    }
}

namespace {

// Why the configuration file that is there cannot serve (empty: it can, or it is not there).
// An empty file is a first start; one that cannot be read, or holds no section at all, is
// someone's configuration gone wrong and must not be taken for a new one.
std::string ConfigurationFault(const std::string& path) {
    if (std::string fault = ConfigurationFileFault(path.c_str()); !fault.empty()) return fault;
    std::string text;
    if (!ReadWholeFile(path, text, kConfigurationFileLimit)) return {};
    if (text.empty()) return {};
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(" \t\xEF\xBB\xBF");
        if (start != std::string::npos && line[start] == '[' && line.find(']', start) != std::string::npos)
            return {};
    }
    return "it holds no settings this program understands";
}

} // namespace

BOOL CVeltrimApp::RefuseDamagedConfiguration(const std::string& path, std::string* why) {
    const std::string fault = ConfigurationFault(path);
    if (fault.empty()) return FALSE;
    if (why) *why = fault;
    const std::string text = "The configuration file \"" + path + "\" cannot be used: " + fault +
                             ".\n\nIt was left as it is. Mend or remove it, then start the program again.";
    MessageBeep(MB_ICONERROR);
    MessageBoxA(0, text.c_str(), "Configuration", MB_OK | MB_ICONERROR);
    return TRUE;
}

int CVeltrimApp::CheckConfiguration(CMainConfig& mainConfig) {
    CDialog prompt(IDD_FIRST_RUN_PROMPT);
    const std::string& path = mainConfig.m_path;
    if (RefuseDamagedConfiguration(path)) return 1;
    // No count limit: the loop ends when the file passes or the operator leaves the prompt.
    for (;;) {
        if (scan_config_check(path.c_str()) == 0) return 0;
        const bool proceed = firstRunPromptHook ? firstRunPromptHook() : prompt.DoModal() == IDOK;
        if (!proceed) return 1;
        if (deviceSettingsHook)
            deviceSettingsHook(path);
        else
            mainConfig.OnDeviceSettings();
        scan_config_init(path.c_str());
    }
}
