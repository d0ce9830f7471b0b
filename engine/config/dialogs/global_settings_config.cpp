#include "mfc/precompiled.h"

#include "engine/global_settings_config.h"

#include "config/config_file.h"
#include "config/dialogs/dialog_ids.h"
#include "engine/scan_api.h"

#include "dravik/scan_app.h"
#include "mfc/ddx.h"
#include "win/dialogs.h"
#include "win/file_kit.h"
#include "win/ini.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

using namespace config_dialogs;

namespace {

constexpr UINT kMinAirTimeLowest = 50;
constexpr UINT kMinAirTimeHighest = 10000;

std::mutex endHookMutex;
ConfigResetEndHook endHook;

// The end of a confirmed reset. The process ends without its own exit: the program's exit
// would write the profile that was just removed back.
void EndAfterReset() {
    ConfigResetEndHook hook;
    {
        std::lock_guard<std::mutex> lock(endHookMutex);
        hook = endHook;
    }
    if (hook) {
        hook(0);
        return;
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

void ResetEverything(const char* file) {
    CScanApp* app = CScanApp::GetScanApp();
    RemoveFile(file);
    const std::string key = "Software\\" + app->CompanyName() + "\\" + app->ProductName();
    app->DeleteRegTree(CProfileKey::CurrentUser(), key.c_str());
    // Open radios are closed the way the program closes them, each after its close-down
    // sequence (remote mode left, sessions ended), before the process goes: the engines with
    // their devices first, then any device opened on its own.
    scan_system_reset();
    for (uint16_t handle = 1; handle <= SCAN_MAX_DEVICES; ++handle)
        scan_close_device(handle);
    scan_shutdown();
    EndAfterReset();
}

} // namespace

ConfigResetEndHook SetConfigResetEndHook(ConfigResetEndHook hook) {
    std::lock_guard<std::mutex> lock(endHookMutex);
    ConfigResetEndHook previous = std::move(endHook);
    endHook = std::move(hook);
    return previous;
}

BEGIN_MESSAGE_MAP(CSpecialConfig, CDialog)
ON_BN_CLICKED(IDC_SPECIAL_RESET_ALL, OnReset)
END_MESSAGE_MAP()

CSpecialConfig::CSpecialConfig(CWnd* parent)
    : CDialog(IDD_SPECIAL_CONFIG, parent), m_minAirTime(0), m_minimizeWindows(0), m_simpleMode(0) {}

void CSpecialConfig::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_MIN_AIR_TIME, m_minAirTime);
    DDV_MinMaxUInt(dx, m_minAirTime, kMinAirTimeLowest, kMinAirTimeHighest);
    DDX_Text(dx, IDC_TIME_ZONE_NAME, m_timeZoneName);
    DDX_Check(dx, IDC_MINIMIZE_WINDOWS, m_minimizeWindows);
    DDX_Check(dx, IDC_SIMPLE_MODE, m_simpleMode);
}

BOOL CSpecialConfig::OnInitDialog() {
    CDialog::OnInitDialog();
    return TRUE;
}

void CSpecialConfig::OnReset() {
    EndDialog(int(IDC_SPECIAL_RESET_ALL));
}

int scan_config_special(const char* file) {
    if (!file || !*file) return IDCANCEL;
    CScanApp* app = CScanApp::GetScanApp();
    CSpecialConfig dialog;
    dialog.m_timeZoneName = app->GetSuiteProfileString("Settings", "UTCTimeZoneName", "UTC");
    dialog.m_minAirTime = UINT(config::ReadInt(file, "Orvane", "MinAirTime", 1000));
    // The program's switch (View > Simple Mode) is the same setting.
    dialog.m_simpleMode = app->m_simpleMode != 0;
    dialog.m_minimizeWindows = app->m_minimizeStatusWindows != 0;

    // A save that cannot be written brings the dialog back with the entries.
    for (;;) {
        const int result = int(dialog.DoModal());
        if (result == int(IDC_SPECIAL_RESET_ALL)) {
            char text[512];
            std::snprintf(
                text, sizeof text,
                "Please confirm that you want to completely reset the %s configuration. This will reset "
                "to default values all settings for:\n\n\tRadios and decoders\n\tAlarms\n\tUser "
                "fields\n\tApplication settings\n\nThe program will exit after the reset is complete.",
                app->ProductName().c_str());
            MessageBeep(MB_ICONINFORMATION);
            CWnd* active = CWnd::GetActiveWindow();
            if (::MessageBoxA(active ? active->m_hWnd : HWND(0), text, "Confirm Configuration Reset",
                              MB_ICONERROR | MB_OKCANCEL) != IDOK)
                return IDCANCEL;
            ResetEverything(file);
            return IDCANCEL; // only when a test's hook lets the process go on
        }
        if (result != IDOK) return result;
        if (config::WriteText(file, "Orvane", "MinAirTime", std::to_string(dialog.m_minAirTime))) break;
        const std::string text = "The configuration could not be saved to \"" + std::string(file) +
                                 "\": " + LastProfileWriteFailure() + ".";
        ::MessageBoxA(0, text.c_str(), "Configuration", MB_OK | MB_ICONERROR);
    }
    app->WriteSuiteProfileString("Settings", "UTCTimeZoneName", dialog.m_timeZoneName.c_str());
    app->WriteSuiteProfileInt("Settings", "MinimizeMiniWindows", dialog.m_minimizeWindows);
    app->WriteProfileInt("Settings", "UseSimpleMode", dialog.m_simpleMode);
    app->m_simpleMode = dialog.m_simpleMode != 0; // the View menu's switch shows the same setting
    app->m_minimizeStatusWindows = dialog.m_minimizeWindows;
    return IDOK;
}
