#include "mfc/precompiled.h"

#include "engine/dial_profile.h"

#include "config/config_file.h"
#include "config/dialogs/dialog_ids.h"
#include "config/dialogs/dialog_support.h"

#include "dravik/protected_data.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/ddx.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <algorithm>
#include <string.h>

using namespace config_dialogs;

namespace {

constexpr size_t kProfileChars = 63;

struct BuiltIn {
    const char* name;
    const char* lineAccess;
};
// This system keeps no telephony calling cards, so these three are all Default writes.
constexpr BuiltIn kBuiltIns[] = {{"Direct Dial", ""}, {"Hotel 9", "9,"}, {"Hotel 8", "8,"}};

std::string DialProfileRead(const char* file, const char* name, int profile, const char* fallback) {
    return config::ReadText(file, kDialUpSection, NumberedKey(name, profile).c_str(), fallback,
                            kProfileChars);
}

std::string ReadCard(const char* file, int profile) {
    return config::ReadSecret(file, kDialUpSection, NumberedKey("CallingProfileCard", profile).c_str(),
                              kProfileChars);
}

bool DialProfileWrite(const char* file, const char* name, int profile, const std::string& value) {
    return config::WriteText(file, kDialUpSection, NumberedKey(name, profile).c_str(), value);
}

// The card is bound to its key, so a card that changes number is protected again.
bool WriteCard(const char* file, int profile, const std::string& card) {
    return config::WriteSecret(file, kDialUpSection, NumberedKey("CallingProfileCard", profile).c_str(),
                               card);
}

bool CardUnreadable(const char* file, int profile) {
    char stored[1024] = {};
    const std::string key = NumberedKey("CallingProfileCard", profile);
    GetPrivateProfileStringA(kDialUpSection, key.c_str(), "", stored, sizeof stored, file);
    const bool unreadable =
        UnprotectText(stored, nullptr, SecretPlace(kDialUpSection, key)) == StoredSecret::Unreadable;
    explicit_bzero(stored, sizeof stored);
    return unreadable;
}

// Every key of one profile number, its card included, gone from the file.
void Wipe(const char* file, int profile) {
    for (const char* key : kProfileKeys)
        WritePrivateProfileStringA(kDialUpSection, NumberedKey(key, profile).c_str(), nullptr, file);
}

void Forget(std::string& secret) {
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

} // namespace

BEGIN_MESSAGE_MAP(CDialProfile, CDialog)
ON_BN_CLICKED(IDC_ADD, OnAddSite)
ON_BN_CLICKED(IDC_REMOVE, OnRemoveSite)
ON_BN_CLICKED(IDC_RULE_HELP, OnRuleHelp)
ON_BN_CLICKED(IDC_RESET_ALL, OnResetAll)
ON_CBN_SELCHANGE(IDC_SELECTED, OnSelchangeLocationSelect)
ON_EN_KILLFOCUS(IDC_LINE_ACCESS, OnKillfocusAccessNumber)
ON_EN_KILLFOCUS(IDC_CARD, OnKillfocusCardNumber)
ON_EN_KILLFOCUS(IDC_CARRIER, OnKillfocusCarrierNumber)
ON_EN_KILLFOCUS(IDC_RULE, OnKillfocusDialingRule)
ON_EN_KILLFOCUS(IDC_SITE_NAME, OnKillfocusLocation)
END_MESSAGE_MAP()

CDialProfile::CDialProfile(const char* iniFile, CWnd* parent)
    : CDialog(IDD_DIAL_PROFILE, parent), m_iniFile(iniFile) {
    RegisterInstrumentControlClasses(); // the template's titled panel
}

CDialProfile::~CDialProfile() {
    Forget(m_card);
}

void CDialProfile::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SELECTED, m_profileList);
    DDX_Text(dx, IDC_SITE_NAME, m_profileName);
    DDX_Text(dx, IDC_LINE_ACCESS, m_lineAccess);
    DDX_Text(dx, IDC_CARRIER, m_carrier);
    DDX_Text(dx, IDC_CARD, m_card);
    DDX_Text(dx, IDC_RULE, m_rule);
}

BOOL CDialProfile::OnInitDialog() {
    CDialog::OnInitDialog();
    StylePanel(*this);
    ReLoad();
    return TRUE;
}

void CDialProfile::ReLoad() {
    m_profileList.ResetContent();
    int profiles = DialProfileCount(m_iniFile);
    if (profiles == 0) {
        Default();
        return;
    }
    for (int profile = 0; profile < profiles; ++profile)
        m_profileList.AddString(DialProfileRead(m_iniFile, "CallingProfileName", profile, "None").c_str());
    if (m_profile >= profiles || m_profile < 0) m_profile = 0;
    m_profileList.SetCurSel(m_profile);
    OnSelchangeLocationSelect();
}

void CDialProfile::Default() {
    int profile = 0;
    for (const BuiltIn& builtIn : kBuiltIns) {
        DialProfileWrite(m_iniFile, "CallingProfileName", profile, builtIn.name);
        DialProfileWrite(m_iniFile, "CallingProfilePrefix", profile, builtIn.lineAccess);
        DialProfileWrite(m_iniFile, "CallingProfileCarrier", profile, "");
        WriteCard(m_iniFile, profile, "");
        DialProfileWrite(m_iniFile, "CallingProfileRule", profile, "");
        m_profileList.AddString(builtIn.name);
        ++profile;
    }
    config::WriteInt(m_iniFile, kDialUpSection, "Profiles", profile);
}

void CDialProfile::OnSelchangeLocationSelect() {
    m_profile = m_profileList.GetCurSel();
    if (m_profile < 0) return;
    m_profileName = DialProfileRead(m_iniFile, "CallingProfileName", m_profile, "None");
    m_rule = DialProfileRead(m_iniFile, "CallingProfileRule", m_profile, "");
    m_carrier = DialProfileRead(m_iniFile, "CallingProfileCarrier", m_profile, "");
    m_lineAccess = DialProfileRead(m_iniFile, "CallingProfilePrefix", m_profile, "");
    Forget(m_card);
    m_card = ReadCard(m_iniFile, m_profile);
    UpdateData(FALSE);
}

bool CDialProfile::TakeField(UINT id, std::string& value) {
    CString text;
    GetDlgItemText(id, text);
    // A control character or a ';' would end the modem's dial command early and slip in
    // another; the profile's name is never dialled.
    if (id == IDC_SITE_NAME ? HoldsControlCharacter(text) : BreaksDialCommand(text)) {
        explicit_bzero(text.data(), text.size());
        Refuse(*this, id);
        return false;
    }
    if (&value == &m_card) Forget(m_card);
    value = text.substr(0, kProfileChars);
    explicit_bzero(text.data(), text.size());
    return true;
}

void CDialProfile::StoreField(UINT id, const char* key, std::string& value, bool secret) {
    m_profile = m_profileList.GetCurSel();
    if (m_profile < 0) return; // no profile selected: nothing is stored
    if (!TakeField(id, value)) return;
    if (!(secret ? WriteCard(m_iniFile, m_profile, value)
                 : DialProfileWrite(m_iniFile, key, m_profile, value)))
        TellSaveFailure(*this, m_iniFile, id);
}

void CDialProfile::OnKillfocusAccessNumber() {
    StoreField(IDC_LINE_ACCESS, "CallingProfilePrefix", m_lineAccess);
}

void CDialProfile::OnKillfocusCardNumber() {
    StoreField(IDC_CARD, "CallingProfileCard", m_card, true);
}

void CDialProfile::OnKillfocusCarrierNumber() {
    StoreField(IDC_CARRIER, "CallingProfileCarrier", m_carrier);
}

void CDialProfile::OnKillfocusDialingRule() {
    StoreField(IDC_RULE, "CallingProfileRule", m_rule);
}

void CDialProfile::OnKillfocusLocation() {
    StoreField(IDC_SITE_NAME, "CallingProfileName", m_profileName);
}

void CDialProfile::OnAddSite() {
    m_profileList.SetCurSel(m_profileList.AddString("Untitled Dialing Profile"));
    OnSelchangeLocationSelect();
    config::WriteInt(m_iniFile, kDialUpSection, "Profiles", m_profileList.GetCount());
    m_profileName = "Untitled Dialing Profile";
    m_rule.clear();
    m_lineAccess = "9,";
    m_carrier.clear();
    Forget(m_card);
    UpdateData(FALSE);
    OnKillfocusAccessNumber();
    OnKillfocusCardNumber();
    OnKillfocusCarrierNumber();
    OnKillfocusDialingRule();
    OnKillfocusLocation();
    ReLoad();
}

void CDialProfile::OnRemoveSite() {
    int count = m_profileList.GetCount();
    if (count == 0) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    const int removed = std::max(m_profile, 0);
    // Later profiles move down one number and each card is protected again under its new key.
    // A card protected elsewhere cannot be: moving it would lose it, so nothing moves.
    for (int profile = removed + 1; profile < count; ++profile) {
        if (!CardUnreadable(m_iniFile, profile)) continue;
        MessageBeep(MB_ICONINFORMATION);
        const std::string text = "The calling card of \"" +
                                 DialProfileRead(m_iniFile, "CallingProfileName", profile, "None") +
                                 "\" was stored on another computer and cannot be moved here. "
                                 "Enter that card again, or remove the profile on that computer first.";
        MessageBox(text.c_str(), "Remove Profile", MB_OK | MB_ICONINFORMATION);
        return;
    }
    for (int profile = removed; profile + 1 < count; ++profile) {
        DialProfileWrite(m_iniFile, "CallingProfileName", profile,
                         DialProfileRead(m_iniFile, "CallingProfileName", profile + 1, "None"));
        DialProfileWrite(m_iniFile, "CallingProfileRule", profile,
                         DialProfileRead(m_iniFile, "CallingProfileRule", profile + 1, ""));
        DialProfileWrite(m_iniFile, "CallingProfileCarrier", profile,
                         DialProfileRead(m_iniFile, "CallingProfileCarrier", profile + 1, ""));
        DialProfileWrite(m_iniFile, "CallingProfilePrefix", profile,
                         DialProfileRead(m_iniFile, "CallingProfilePrefix", profile + 1, ""));
        std::string card = ReadCard(m_iniFile, profile + 1);
        if (card.empty())
            DialProfileWrite(m_iniFile, "CallingProfileCard", profile, ""); // over whatever this number held
        else
            WriteCard(m_iniFile, profile, card);
        Forget(card);
    }
    const int stored = DialProfileCount(m_iniFile);
    // The last number is left over: nothing of it stays in the file.
    Wipe(m_iniFile, count - 1);
    config::WriteInt(m_iniFile, kDialUpSection, "Profiles", stored - 1);
    ReLoad();
}

void CDialProfile::OnRuleHelp() {
    static const char* const kSymbols[][2] = {
        {"0 - 9", "Digits to dial, also *#ABCD"},
        {"F", "Dial destination number"},
        {"H", "Calling card number and PIN code"},
        {"J", "Dial carrier access number"},
        {"P", "Pulse dialing"},
        {"T", "Tone dialing"},
        {"W", "Wait for dial tone"},
        {",", "Pause"},
        {"!", "Hook flash"},
        {"@", "Wait for silence"},
        {"$", "Detect calling card prompt tone"},
    };
    std::string text = "The following symbols can be used in the dialing rule:\n\n";
    for (const auto& symbol : kSymbols)
        text += std::string("\t") + symbol[0] + "\t" + symbol[1] + "\n";
    text += "\nOther modem AT commands may be used. Some of the\nabove commands are specific to the MT5600 "
            "modem.";
    MessageBox(text.c_str(), "Dialing Rules", MB_ICONINFORMATION);
}

void CDialProfile::OnResetAll() {
    MessageBeep(MB_ICONERROR);
    if (MessageBox(
            "This will erase all stored dialing profiles and replace them with Windows defaults. Press OK "
            "to proceed or cancel to abort.",
            "Warning!", MB_ICONERROR | MB_OKCANCEL) != IDOK)
        return;
    // Erased means erased: cards included, whichever computer stored them.
    for (int profile = 0; profile < std::max(DialProfileCount(m_iniFile), m_profileList.GetCount());
         ++profile)
        Wipe(m_iniFile, profile);
    m_profileList.ResetContent();
    Default();
    ReLoad();
}
