#include "mfc/precompiled.h"

#include "engine/dial_up.h"

#include "config/config_file.h"
#include "config/dialogs/dial_select_dialog.h"
#include "config/dialogs/dialog_ids.h"
#include "config/dialogs/dialog_support.h"
#include "engine/dial_config.h"
#include "engine/dial_profile.h"

#include "dravik/scan_app.h"
#include "mfc/ddx.h"
#include "win/dialogs.h"

using namespace config_dialogs;

BEGIN_MESSAGE_MAP(CDialUp, CDialog)
ON_BN_CLICKED(3, OnSettings)
ON_BN_CLICKED(4, OnProfiles)
ON_CBN_SELCHANGE(IDC_SITE_NAME, OnSelchangeLocation)
ON_CBN_SELCHANGE(IDC_PROFILE_LIST, OnSelchangeCardName)
END_MESSAGE_MAP()

CDialUp::CDialUp(const char* iniFile, CWnd* parent) : CDialog(IDD_DIAL_UP, parent), m_iniFile(iniFile) {}

CDialUp::~CDialUp() = default;

void CDialUp::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SITE_NAME, m_siteList);
    DDX_Control(dx, IDC_PROFILE_LIST, m_profileList);
}

BOOL CDialUp::OnInitDialog() {
    CDialog::OnInitDialog();
    ReLoad();
    return TRUE;
}

void CDialUp::ReLoad() {
    if (ended_) return;
    m_siteList.ResetContent();
    m_profileList.ResetContent();
    int sites = DialSiteCount(m_iniFile);
    if (sites == 0) {
        // Site management once; closed with still no site, the choice ends as cancelled.
        if (sitesEditedForNone_) {
            ended_ = true;
            EndDialog(IDCANCEL);
            return;
        }
        sitesEditedForNone_ = true;
        OnSettings();
        return;
    }
    for (int site = 0; site < sites; ++site) {
        int type = config::ReadInt(m_iniFile, kDialUpSection, NumberedKey("ModemRadioType", site).c_str(), 0);
        if (m_radioType != 0 && BYTE(type) != m_radioType) continue;
        int index = m_siteList.AddString(DialSiteEntry(m_iniFile, site).c_str());
        m_siteList.SetItemData(index, DWORD_PTR(site));
        if (site == m_site) m_siteList.SetCurSel(index);
    }
    if (m_siteList.GetCount() == 0) {
        MessageBeep(MB_ICONINFORMATION);
        MessageBox(
            "No dial-up location have been configured that use this type of radio. Please set the radio "
            "type for each dial-up site before proceeding.",
            "No Dial-Up Sites For This Radio Type", MB_ICONERROR);
        ended_ = true;
        EndDialog(IDCANCEL);
        return;
    }
    OnSelchangeLocation();
    int profiles = DialProfileCount(m_iniFile);
    if (profiles == 0) {
        if (profilesEditedForNone_) {
            ended_ = true;
            EndDialog(IDCANCEL);
            return;
        }
        profilesEditedForNone_ = true;
        OnProfiles();
        return;
    }
    for (int profile = 0; profile < profiles; ++profile)
        m_profileList.AddString(config::ReadText(m_iniFile, kDialUpSection,
                                                 NumberedKey("CallingProfileName", profile).c_str(), "None",
                                                 255)
                                    .c_str());
    if (m_profile >= profiles || m_profile < 0) m_profile = 0;
    m_profileList.SetCurSel(m_profile);
    m_profile = m_profileList.GetCurSel();
}

void CDialUp::OnSelchangeLocation() {
    int selected = m_siteList.GetCurSel();
    m_site = selected < 0 ? -1 : int(m_siteList.GetItemData(selected));
}

void CDialUp::OnSelchangeCardName() {
    m_profile = m_profileList.GetCurSel();
}

void CDialUp::OnSettings() {
    CDialConfig sites(m_iniFile, this);
    sites.m_site = m_site;
    sites.DoModal();
    ReLoad();
}

void CDialUp::OnProfiles() {
    CDialProfile profiles(m_iniFile, this);
    profiles.m_profile = m_profile;
    profiles.DoModal();
    ReLoad();
}

namespace {

// scan_dial_select's dialog: on the UI thread, the chooser with the radio's last choices.
bool RunDialUp(const char* file, const char* section, uint8_t type, int& site) {
    if (!OnUiThread()) return false;
    CScanApp* app = CScanApp::GetScanApp();
    CDialUp chooser(file);
    chooser.m_profile = app->GetProfileIntA(section, "ProfileSelected", 0);
    chooser.m_site = app->GetProfileIntA(section, "ModemLastDialed", 0);
    chooser.m_radioType = type;
    if (chooser.DoModal() != IDOK) {
        site = -1;
        return true;
    }
    app->WriteProfileInt(section, "ProfileSelected", chooser.m_profile);
    app->WriteProfileInt(section, "ModemLastDialed", chooser.m_site);
    site = chooser.m_site;
    return true;
}

struct DialSelectDialogInstaller {
    DialSelectDialogInstaller() { config::SetDialSelectDialog(&RunDialUp); }
    ~DialSelectDialogInstaller() { config::SetDialSelectDialog(nullptr); }
} installer;

} // namespace
