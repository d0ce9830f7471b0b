/*
 * Shows the main configuration window, whose buttons each open one settings dialog or call one
 * settings function, and drives the first-time setup. A single table ties each button's id and
 * icon to its CConfig member, and both the control binding and the icon loading walk that table.
 * Most click handlers run a modal dialog on the same m_iniFile, so changes pass between dialogs
 * through the file and not through shared objects. ConfigCheck uses the same radio handler in a
 * loop until the configuration is accepted.
 */
#include "mfc/precompiled.h"

#include "engine/config_launcher.h"

#include "config/dialogs/dialog_ids.h"
#include "engine/alarm_config.h"
#include "engine/dial_config.h"
#include "engine/global_settings_config.h"
#include "engine/multi_config.h"
#include "engine/radio_config.h"
#include "engine/scan_config.h"
#include "engine/user_field_config.h"

#include "dravik/scan_app.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/ddx.h"
#include "mfc/resources.h"
#include "mfc/win_defs.h"
#include "win/dialogs.h"

using namespace config_dialogs;

namespace {

// The launcher's buttons with their icons; the first two are in every template.
struct LauncherButton {
    UINT id;
    UINT icon;
    // A pointer to member lets one constant table serve any CConfig object: this->*member picks
    // the button of the instance at hand.
    CButton CConfig::*member;
    // A required button is bound without looking for it first; the others are bound just when the
    // template contains them.
    bool required;
};
// A new button needs a row here and also its own entry in the message map, because the table
// covers binding and icons but not clicks.
constexpr LauncherButton kButtons[] = {
    {IDC_CONFIG_SPECIAL, IDI_CONFIG_SPECIAL, &CConfig::m_special, true},
    {IDC_CONFIG_RADIO, IDI_CONFIG_RADIO, &CConfig::m_radio, true},
    {IDC_CONFIG_DIAL_UP, IDI_CONFIG_DIAL_UP, &CConfig::m_dialUp, false},
    {IDC_CONFIG_MULTI, IDI_CONFIG_MULTI, &CConfig::m_multi, false},
    {IDC_CONFIG_ALARM, IDI_CONFIG_ALARM, &CConfig::m_alarm, false},
    {IDC_CONFIG_USER_FIELDS, IDI_CONFIG_USER_FIELDS, &CConfig::m_userFields, false},
    {IDC_CONFIG_AUDIO, IDI_CONFIG_AUDIO, &CConfig::m_audio, false},
};

constexpr const char* kSimpleModeQuestion =
    "Simple mode hides advanced features you may not use. You can turn simple mode off at a later time. "
    "We recommend that you use simple mode to start out.";

// Every dialog a button opens is built on the same file with no parent and gone before the
// handler returns.
template <class Dialog> void RunOnFile(const char* file) {
    // The constructor gets the file alone, so a dialog type used here needs a default for its
    // other arguments.
    Dialog dialog(file);
    dialog.DoModal();
}

} // namespace

BEGIN_MESSAGE_MAP(CConfig, CDialog)
ON_BN_CLICKED(IDC_CONFIG_RADIO, OnRadio)
ON_BN_CLICKED(IDC_CONFIG_ALARM, OnAlarm)
ON_BN_CLICKED(IDC_CONFIG_USER_FIELDS, OnUserFields)
ON_BN_CLICKED(IDC_CONFIG_MULTI, OnMulti)
ON_BN_CLICKED(IDC_CONFIG_SPECIAL, OnSpecial)
ON_BN_CLICKED(IDC_CONFIG_DIAL_UP, OnDialUp)
ON_BN_CLICKED(IDC_CONFIG_AUDIO, OnAudio)
END_MESSAGE_MAP()

CConfig::CConfig(const char* iniFile, CWnd* parent) : CDialog(IDD_CONFIG, parent), m_iniFile(iniFile) {
    // The window class must exist before the dialog template is instantiated, otherwise creating
    // the window would fail, so this is done in the constructor and not in OnInitDialog.
    RegisterInstrumentControlClasses(); // the template's background panel
}

CConfig::~CConfig() = default;

void CConfig::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    for (const LauncherButton& button : kButtons)
        if (button.required || GetDlgItem(int(button.id)))
            DDX_Control(dx, int(button.id), this->*button.member);
}

BOOL CConfig::OnInitDialog() {
    CDialog::OnInitDialog();
    for (const LauncherButton& button : kButtons) {
        CButton& bound = this->*button.member;
        // An optional button that the template lacks was skipped in DoDataExchange and has no
        // window, so it gets no icon.
        if (!bound.m_hWnd) continue;
        if (HICON icon = AfxLoadIcon(button.icon)) bound.SetIcon(icon);
    }
    SetWindowText((CScanApp::GetScanApp()->ProductName() + " Configuration").c_str());
    return TRUE;
}

// Returns 0 once scan_config_check accepts the file and 1 when the user leaves the welcome dialog
// without OK. A file that is already good returns 0 with no window shown. The launcher itself need
// not be open, as the dialogs used here have no parent.
int CConfig::ConfigCheck() {
    CDialog welcome(IDD_FIRST_TIME);
    CScanApp* app = CScanApp::GetScanApp();
    while (scan_config_check(m_iniFile) != 0) {
        if (welcome.DoModal() != IDOK) return 1;
        OnRadio();
        // Asked after every pass, also one that added no radio and goes round again.
        MessageBeep(MB_ICONINFORMATION);
        app->m_simpleMode =
            ::MessageBoxA(0, kSimpleModeQuestion, "Use Simple Mode?", MB_ICONQUESTION | MB_YESNO) == IDYES;
        // The answer is set in the running program and also written to its profile, so it applies
        // now and at the next start.
        app->WriteProfileInt("Settings", "UseSimpleMode", app->m_simpleMode);
        // Runs after the radio dialog has closed and before the loop condition checks the file
        // again.
        scan_config_init(m_iniFile);
    }
    return 0;
}

void CConfig::OnRadio() {
    RunOnFile<CRadioConfig>(m_iniFile);
}

void CConfig::OnAlarm() {
    RunOnFile<CAlarmConfig>(m_iniFile);
}

void CConfig::OnUserFields() {
    RunOnFile<CUserFieldConfig>(m_iniFile);
}

void CConfig::OnMulti() {
    RunOnFile<CMultiConfig>(m_iniFile);
}

void CConfig::OnSpecial() {
    scan_config_special(m_iniFile);
}

void CConfig::OnDialUp() {
    RunOnFile<CDialConfig>(m_iniFile);
}

void CConfig::OnAudio() {
    CScanApp::GetScanApp()->GlobalAudioSettings();
}
