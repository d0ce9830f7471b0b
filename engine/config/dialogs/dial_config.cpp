#include "mfc/precompiled.h"

#include "engine/dial_config.h"

#include "config/config_file.h"
#include "config/dialogs/dialog_ids.h"
#include "config/dialogs/dialog_support.h"
#include "engine/dial_profile.h"

#include "dravik/device_descriptor.h"
#include "dravik/ui/select_radio_type.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/dc.h"
#include "mfc/ddx.h"
#include "win/ini.h"

using namespace config_dialogs;

namespace {

constexpr size_t kFieldChars = 60;
constexpr const char* kNewName = "Enter site name here";
constexpr const char* kNewNumber = "Enter phone number here";

std::string Read(const char* file, const char* name, int site, const char* fallback) {
    return config::ReadText(file, kDialUpSection, NumberedKey(name, site).c_str(), fallback, 255);
}

bool Write(const char* file, const char* name, int site, const std::string& value) {
    return config::WriteText(file, kDialUpSection, NumberedKey(name, site).c_str(), value);
}

} // namespace

std::string DialSiteEntry(const char* iniFile, int site) {
    std::string entry = Read(iniFile, "ModemLocation", site, "Untitled Remote Site") + "   " +
                        Read(iniFile, "ModemDial", site, "");
    return entry.substr(0, 255);
}

BEGIN_MESSAGE_MAP(CDialConfig, CDialog)
ON_BN_CLICKED(IDC_ADD, OnAddSite)
ON_BN_CLICKED(IDC_REMOVE, OnRemoveSite)
ON_CBN_SELCHANGE(IDC_SELECTED, OnSelchangeLocationSelect)
ON_EN_KILLFOCUS(IDC_PHONE, OnKillfocusNumber)
ON_EN_KILLFOCUS(IDC_SITE_NAME, OnKillfocusLocation)
ON_BN_CLICKED(IDC_MODEM_RESET, OnRadioSelect)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CDialConfig::CDialConfig(const char* iniFile, CWnd* parent)
    : CDialog(IDD_DIAL_CONFIG, parent), m_iniFile(iniFile) {
    RegisterInstrumentControlClasses(); // the template's titled panel
}

CDialConfig::~CDialConfig() = default;

void CDialConfig::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SELECTED, m_siteList);
    DDX_Text(dx, IDC_SITE_NAME, m_siteName);
    DDX_Text(dx, IDC_PHONE, m_phone);
    DDX_Text(dx, IDC_RADIO_NAME, m_radioName);
}

BOOL CDialConfig::OnInitDialog() {
    CDialog::OnInitDialog();
    StylePanel(*this);
    Reload();
    UpdateData(FALSE);
    return TRUE;
}

// The "Calling Profiles" button carries the Cancel command: Escape opens the profiles too.
void CDialConfig::OnCancel() {
    OnProfile();
}

void CDialConfig::Reload() {
    m_siteList.ResetContent();
    m_siteCount = DialSiteCount(m_iniFile);
    for (int site = 0; site < m_siteCount; ++site)
        m_siteList.AddString(DialSiteEntry(m_iniFile, site).c_str());
    if (m_site >= m_siteCount || m_site < 0) m_site = 0;
    m_siteList.SetCurSel(m_siteCount ? m_site : -1);
    OnSelchangeLocationSelect();
}

void CDialConfig::OnSelchangeLocationSelect() {
    int selected = m_siteList.GetCurSel();
    m_site = selected < 0 ? 0 : selected;
    if (selected < 0) {
        m_siteName = kNewName;
        m_phone = kNewNumber;
        m_radioType = 0;
        m_radioName = "Not Selected";
    } else {
        m_siteName = config::ReadText(m_iniFile, kDialUpSection, NumberedKey("ModemLocation", m_site).c_str(),
                                      kNewName, kFieldChars);
        m_phone = config::ReadText(m_iniFile, kDialUpSection, NumberedKey("ModemDial", m_site).c_str(),
                                   kNewNumber, kFieldChars);
        m_radioType = BYTE(
            config::ReadInt(m_iniFile, kDialUpSection, NumberedKey("ModemRadioType", m_site).c_str(), 0));
        m_radioName = config::ReadText(m_iniFile, kDialUpSection,
                                       NumberedKey("ModemRadioName", m_site).c_str(), "Not Selected", 255);
    }
    UpdateData(FALSE);
}

void CDialConfig::RebuildEntry() {
    m_siteList.DeleteString(UINT(m_site));
    m_siteList.InsertString(m_site, DialSiteEntry(m_iniFile, m_site).c_str());
    m_siteList.SetCurSel(m_site);
}

void CDialConfig::OnKillfocusNumber() {
    if (m_siteList.GetCurSel() < 0) return; // no site: nothing is stored
    CString number;
    GetDlgItemText(IDC_PHONE, number);
    if (number.empty() || number.size() > kFieldChars || BreaksDialCommand(number)) {
        Refuse(*this, IDC_PHONE);
        return;
    }
    m_phone = number;
    if (!Write(m_iniFile, "ModemDial", m_site, m_phone)) return TellSaveFailure(*this, m_iniFile, IDC_PHONE);
    RebuildEntry();
}

void CDialConfig::OnKillfocusLocation() {
    if (m_siteList.GetCurSel() < 0) return;
    CString name;
    GetDlgItemText(IDC_SITE_NAME, name);
    if (name.size() > kFieldChars || HoldsControlCharacter(name)) {
        Refuse(*this, IDC_SITE_NAME);
        return;
    }
    m_siteName = name;
    if (!Write(m_iniFile, "ModemLocation", m_site, m_siteName))
        return TellSaveFailure(*this, m_iniFile, IDC_SITE_NAME);
    RebuildEntry();
}

void CDialConfig::OnAddSite() {
    m_siteList.SetCurSel(m_siteList.AddString("Untitled Remote Site"));
    OnSelchangeLocationSelect();
    ++m_siteCount;
    config::WriteInt(m_iniFile, kDialUpSection, "Count", m_siteCount);
    OnKillfocusNumber();
    OnKillfocusLocation();
    OnRadioSelect();
}

void CDialConfig::OnRemoveSite() {
    if (m_siteCount <= 0) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    for (int site = m_site; site + 1 < m_siteCount; ++site)
        for (const char* key : kSiteKeys) {
            std::string later = NumberedKey(key, site + 1);
            char value[1024];
            DWORD length = GetPrivateProfileStringA(kDialUpSection, later.c_str(), "\x01", value,
                                                    sizeof value, m_iniFile);
            if (length == 1 && value[0] == '\x01')
                WritePrivateProfileStringA(kDialUpSection, NumberedKey(key, site).c_str(), nullptr,
                                           m_iniFile);
            else
                Write(m_iniFile, key, site, value);
        }
    for (const char* key : kSiteKeys)
        WritePrivateProfileStringA(kDialUpSection, NumberedKey(key, m_siteCount - 1).c_str(), nullptr,
                                   m_iniFile);
    --m_siteCount;
    config::WriteInt(m_iniFile, kDialUpSection, "Count", m_siteCount);
    Reload();
}

void CDialConfig::OnRadioSelect() {
    if (m_siteList.GetCurSel() < 0) return;
    CSelectRadioType chooser(this, m_radioType);
    chooser.DoModal();
    // A cancelled chooser leaves the site without a type.
    Device descriptor(chooser.SelectedType());
    m_radioType = descriptor.Type();
    m_radioName = descriptor.IsValid() ? descriptor.DisplayName() : "Not Selected";
    UpdateData(FALSE);
    WritePrivateProfileInt(kDialUpSection, NumberedKey("ModemRadioType", m_site).c_str(), m_radioType,
                           m_iniFile);
    Write(m_iniFile, "ModemRadioName", m_site, m_radioName);
}

void CDialConfig::OnProfile() {
    CDialProfile profiles(m_iniFile, this);
    profiles.DoModal();
}

HBRUSH CDialConfig::OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) {
    if (control && control->GetDlgCtrlID() == int(IDC_RADIO_NAME)) {
        dc->SetBkColor(RGB(255, 255, 255));
        return HBRUSH(GetStockObject(WHITE_BRUSH));
    }
    return CDialog::OnCtlColor(dc, control, ctlColor);
}
