#include "mfc/precompiled.h"

#include "engine/modem_config.h"

#include "config/config_file.h"
#include "config/dialogs/dialog_ids.h"
#include "config/dialogs/dialog_support.h"

#include "mfc/ddx.h"

#include <cstdlib>
#include <cstring>

using namespace config_dialogs;

namespace {

constexpr size_t kCommandChars = 60;

} // namespace

BEGIN_MESSAGE_MAP(CModemConfig, CDialog)
ON_EN_KILLFOCUS(IDC_MODEM_INIT, OnKillfocusModemInit)
ON_EN_KILLFOCUS(IDC_MODEM_RESET, OnKillfocusModemReset)
ON_EN_KILLFOCUS(IDC_MODEM_RETRY, OnKillfocusModemRetry)
ON_EN_KILLFOCUS(IDC_MODEM_TIME_LIMIT, OnKillfocusModemTimeLimit)
ON_EN_KILLFOCUS(IDC_MODEM_REDIAL_DELAY, OnKillfocusModemRedialDelay)
ON_BN_CLICKED(IDC_MODEM_AUTO_REDIAL, OnModemAutoRedial)
ON_BN_CLICKED(IDC_DEFAULT, OnDefault)
END_MESSAGE_MAP()

CModemConfig::CModemConfig(const char* iniFile, CWnd* parent)
    : CDialog(IDD_MODEM_CONFIG, parent), m_iniFile(iniFile) {
    std::memset(&m_device, 0, sizeof m_device);
}

CModemConfig::~CModemConfig() = default;

std::string CModemConfig::Section() const {
    return config::FieldText(m_device.radio_name, sizeof m_device.radio_name);
}

void CModemConfig::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_MODEM_INIT, m_init);
    DDX_Text(dx, IDC_MODEM_RESET, m_reset);
    DDX_Text(dx, IDC_MODEM_RETRY, m_retry);
    DDX_Text(dx, IDC_MODEM_TIME_LIMIT, m_connectLimit);
    DDX_Text(dx, IDC_MODEM_REDIAL_DELAY, m_redialDelay);
    DDX_Check(dx, IDC_MODEM_AUTO_REDIAL, m_autoRedial);
}

BOOL CModemConfig::OnInitDialog() {
    const std::string section = Section();
    const char* s = section.c_str();
    m_init = config::ReadText(m_iniFile, s, "ModemInit", "AT&D2S11=50X4E0", 63);
    config::WriteText(m_iniFile, s, "ModemInit", m_init);
    m_reset = config::ReadText(m_iniFile, s, "ModemReset", "AT&F0", 63);
    config::WriteText(m_iniFile, s, "ModemReset", m_reset);
    m_retry = UINT(config::ReadInt(m_iniFile, s, "ModemRetry", 10));
    config::WriteText(m_iniFile, s, "ModemRetry", std::to_string(m_retry));
    m_redialDelay = UINT(config::ReadInt(m_iniFile, s, "ModemDelay", 20));
    config::WriteText(m_iniFile, s, "ModemDelay", std::to_string(m_redialDelay));
    m_connectLimit = UINT(config::ReadInt(m_iniFile, s, "ModemConnectLimit", 60));
    m_autoRedial = config::ReadInt(m_iniFile, s, "ModemAutoRedial", 1) ? 1 : 0;
    CDialog::OnInitDialog();
    SetWindowText(("Modem Configuration for " + section).c_str());
    return TRUE;
}

// A command string: 1-60 characters, no control character (it would end the AT command early).
void CModemConfig::StoreCommand(UINT id, const char* key, std::string& value) {
    CString text;
    GetDlgItemText(id, text);
    if (text.empty() || text.size() > kCommandChars || HoldsControlCharacter(text)) {
        Refuse(*this, id);
        return;
    }
    value = text;
    if (!config::WriteText(m_iniFile, Section().c_str(), key, value)) TellSaveFailure(*this, m_iniFile, id);
}

// A number the engine keeps in one byte: out of its range it is refused, not stored.
void CModemConfig::StoreNumber(UINT id, const char* key, UINT low, UINT& value) {
    CString text;
    GetDlgItemText(id, text);
    char* end = nullptr;
    long number = text.empty() ? -1 : std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || number < long(low) || number > 255) {
        Refuse(*this, id);
        return;
    }
    value = UINT(number);
    if (!config::WriteInt(m_iniFile, Section().c_str(), key, int(value)))
        TellSaveFailure(*this, m_iniFile, id);
}

void CModemConfig::OnKillfocusModemInit() {
    StoreCommand(IDC_MODEM_INIT, "ModemInit", m_init);
}

void CModemConfig::OnKillfocusModemReset() {
    StoreCommand(IDC_MODEM_RESET, "ModemReset", m_reset);
}

void CModemConfig::OnKillfocusModemRetry() {
    StoreNumber(IDC_MODEM_RETRY, "ModemRetry", 0, m_retry);
}

void CModemConfig::OnKillfocusModemTimeLimit() {
    StoreNumber(IDC_MODEM_TIME_LIMIT, "ModemConnectLimit", 1, m_connectLimit);
}

void CModemConfig::OnKillfocusModemRedialDelay() {
    StoreNumber(IDC_MODEM_REDIAL_DELAY, "ModemDelay", 1, m_redialDelay);
}

void CModemConfig::OnModemAutoRedial() {
    m_autoRedial = IsDlgButtonChecked(IDC_MODEM_AUTO_REDIAL) ? 1 : 0;
    if (!config::WriteInt(m_iniFile, Section().c_str(), "ModemAutoRedial", m_autoRedial))
        TellSaveFailure(*this, m_iniFile, IDC_MODEM_AUTO_REDIAL);
}

void CModemConfig::OnDefault() {
    // The redial delay keeps what the field holds.
    SetDlgItemText(IDC_MODEM_INIT, "AT&F&D2S11=30X4&W");
    SetDlgItemText(IDC_MODEM_RESET, "AT&F");
    SetDlgItemInt(IDC_MODEM_RETRY, 10);
    SetDlgItemInt(IDC_MODEM_TIME_LIMIT, 60);
    CheckDlgButton(IDC_MODEM_AUTO_REDIAL, BST_CHECKED);
    OnModemAutoRedial();
    OnKillfocusModemInit();
    OnKillfocusModemReset();
    OnKillfocusModemRetry();
    OnKillfocusModemRedialDelay();
    OnKillfocusModemTimeLimit();
}
