/*
 * Edits the settings of one device record, with a second dialog for its scan timings. The caller
 * fills m_device, then DoModal builds a template that suits the record, OnInitDialog shows the
 * fields and OnOK checks and stores them. Templates differ by model, so the code asks whether a
 * control exists before reading it, and several controls are different views of the same Option1
 * byte. CSpecialRadioSettings works on a copy of the record, which returns to CDeviceConfig on OK
 * and reaches the caller when that dialog is accepted as well.
 */
#include "mfc/precompiled.h"

#include "engine/device_config.h"

#include "config/config_file.h"
#include "config/dialogs/dialog_support.h"
#include "config/dialogs/model_controls.h"
#include "engine/modem_config.h"

#include "dravik/device_descriptor.h"
#include "dravik/sub_string.h"
#include "mfc/controls.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>

using namespace model_controls;
using config_dialogs::Refuse;

namespace {

// The position of a rate is its bit number in the model's baud mask, so new rates can be added
// just at the end.
constexpr DWORD kRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr WORD kBaud115200 = 0xFFFF; // the 16-bit field's stand-in for 115200
// The position in this list is the value stored in the record's Signal byte; inserting a line in
// the middle would change the meaning of saved settings.
constexpr const char* kScanStopInputs[] = {
    "NONE",
    "DCD, DB9 pin 1, DB25 pin 8",
    "RI, DB9 pin 9, DB25 pin 22",
    "DSR, DB9 pin 6, DB25 pin 6",
    "CTS, DB9 pin 8, DB25 pin 5",
    "inverted DCD, DB9 pin 1, DB25 pin 8",
    "inverted RI, DB9 pin 9, DB25 pin 22",
    "inverted DSR, DB9 pin 6, DB25 pin 6",
    "inverted CTS, DB9 pin 8, DB25 pin 5",
    "game port pin 2, active low",
    "game port pin 7, active low",
    "game port pin 10, active low",
    "game port pin 14, active low",
    "game port pin 2, active high",
    "game port pin 7, active high",
    "game port pin 10, active high",
    "game port pin 14, active high",
    "Deltacomm (tm) I-7000 CI-V interface",
    "Deltacomm (tm) I-7100 CI-V interface",
    "CX12 or CX12AR interface - Optoelectronics",
    "OptoLinx interface - Optoelectronics",
    "Special: DTR high, RTS low",
    "Special: DTR low, RTS high",
    "Special: DTR low, RTS low",
};
// This list and the two after it are stored in Option1 by position, so their order is part of the
// saved format.
constexpr const char* kBacklight[] = {"No change", "Leave off", "Leave on", "Turn on when active"};
constexpr const char* kInterfaces[] = {"AR8000INF (EDCO)", "CU8232 (AOR)", "CX12AR (Opto)",
                                       "OptoLinx (Opto)"};
constexpr const char* kModifications[] = {"Standard FRG9600", "Up converter kit",
                                          "Up converter and expanded range", "Expanded range"};
constexpr UINT kOptionBoxes[] = {IDC_OPTION1, IDC_OPTION2, IDC_OPTION3, IDC_OPTION4};

// Values of ConnectType that need their own handling; any other value is treated as a serial port
// named in PortName.
enum : BYTE { kDialUpKind = 1, kNetworkLink = 2, kGpibLink = 4, kNetDialUpLink = 5 };

// Returns null when the template lacks the control, which callers use as their test. The cast is
// unchecked, so the id must belong to a combo box.
CComboBox* Combo(CWnd& dialog, UINT id) {
    return static_cast<CComboBox*>(dialog.GetDlgItem(id));
}

// Fills a list if the template has it. A stored value past the end, such as the 255 that ReadList
// writes for no selection, shows as no selection again, so it survives a round trip.
template <size_t N> void FillList(CWnd& dialog, UINT id, const char* const (&texts)[N], int selected) {
    CComboBox* list = Combo(dialog, id);
    if (!list) return;
    for (const char* text : texts)
        list->AddString(text);
    list->SetCurSel(selected < int(N) ? selected : -1);
}

// A list's selection as its stored value: 255 when nothing is selected.
bool ReadList(CWnd& dialog, UINT id, uint8_t& field) {
    // When the control is absent the field is not touched and the stored value is kept.
    CComboBox* list = Combo(dialog, id);
    if (!list) return false;
    int selected = list->GetCurSel();
    field = selected < 0 ? 255 : uint8_t(selected);
    return true;
}

// The length must match exactly. A length of 0 accepts empty text, so a caller that passes the
// text's own size has to rule that out itself. The cast to unsigned char is needed because the
// character tests are undefined for negative values.
bool AllOf(const CString& text, size_t length, int (*isDigit)(int)) {
    if (text.size() != length) return false;
    for (char c : text)
        if (!isDigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// A model whose lowest address is not below its highest sets no limit of its own, and the caller's
// general range alone applies.
bool InModelRange(const Device& descriptor, int value) {
    if (descriptor.LowestAddress() >= descriptor.HighestAddress()) return true;
    return value >= descriptor.LowestAddress() && value <= descriptor.HighestAddress();
}

} // namespace

// Reduces a description to capital letters, digits, '-' and '_'. Spaces become '_' and other
// characters become '-', then repeated marks are merged. For example "St. John's  Hill" turns into
// "ST-_JOHN-S__HILL" and ends as "ST-_JOHN-S_HILL"; a mixed pair such as "-_" is kept.
std::string LocationCleanup(std::string_view text) {
    std::string clean;
    for (char c : text) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
        if (c == ' ') c = '_';
        if (c != '-' && c != '_' && !(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z')) c = '-';
        clean.push_back(c);
    }
    // One character is erased for each pair found and the search starts over, so a run of any
    // length shrinks to a single mark.
    for (const char* pair : {"__", "--"})
        for (size_t at; (at = clean.find(pair)) != std::string::npos;)
            clean.erase(at, 1);
    return clean;
}

// Looks up the device path under the key COMn in the Ports section and reports whether a character
// device exists there. A port with no entry, or a path that leads to an ordinary file, counts as
// absent.
bool ComPortPresent(const char* iniFile, int number) {
    char key[16];
    std::snprintf(key, sizeof key, "COM%d", number);
    std::string path = config::ReadText(iniFile, "Ports", key, "", 255);
    struct stat info {};
    // The order matters: info holds meaningful data only after stat has succeeded.
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

BEGIN_MESSAGE_MAP(CDeviceConfig, CDialog)
ON_BN_CLICKED(IDC_SPECIAL, OnSpecial)
ON_BN_CLICKED(IDC_DIAL_UP, OnDialUp)
END_MESSAGE_MAP()

CDeviceConfig::CDeviceConfig(UINT templateNumber, const char* iniFile, CWnd* parent)
    : CDialog(static_cast<const DialogTemplate*>(nullptr), parent), m_iniFile(iniFile),
      templateNumber_(templateNumber) {
    // An all-zero record is a defined starting point until the caller copies in the real one.
    std::memset(&m_device, 0, sizeof m_device);
}

CDeviceConfig::~CDeviceConfig() = default;

// The template is built when the record is known: a network device's port box is editable.
INT_PTR CDeviceConfig::DoModal() {
    const bool network = m_device.ConnectType == kNetworkLink || m_device.ConnectType == kNetDialUpLink;
    template_ = BuildModelTemplate(templateNumber_, network);
    // Without a template there is nothing to show; -1 is also what DoModal returns when a dialog
    // cannot be created, and callers that compare with IDOK treat it as not accepted.
    if (!template_) return -1;
    // The dialog only borrows this pointer. The member template_ owns the memory and has to keep
    // it for as long as the modal dialog runs.
    m_lpDialogTemplate = template_.get();
    return CDialog::DoModal();
}

BOOL CDeviceConfig::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    Device descriptor(m_device.Type);
    if (!descriptor.IsValid()) return TRUE;
    // Done before the title is set, since the title shows this name. The name is written into the
    // record and is kept if the user presses OK.
    if (m_device.radio_name[0] == '\0')
        config::CopyToField(m_device.radio_name, sizeof m_device.radio_name, descriptor.ShortName(), 19);
    SetWindowText(
        ("Settings for " + config::FieldText(m_device.radio_name, sizeof m_device.radio_name)).c_str());
    if (auto* description = dynamic_cast<CEdit*>(GetDlgItem(IDC_DESCRIPTION)))
        description->SetReadOnly(FALSE);
    SetDlgItemText(IDC_DESCRIPTION, config::FieldText(m_device.Location, sizeof m_device.Location).c_str());
    SetDlgItemText(IDC_USER_NAME, config::FieldText(m_device.UserName, sizeof m_device.UserName).c_str());
    SetDlgItemText(IDC_PASSWORD, config::FieldText(m_device.Password, sizeof m_device.Password).c_str());

    if (CComboBox* port = Combo(*this, IDC_PORT)) {
        char text[16];
        if (m_device.ConnectType == kNetworkLink || m_device.ConnectType == kNetDialUpLink) {
            std::snprintf(text, sizeof text, "%d", int(m_device.IPPort));
            port->SetCurSel(port->AddString(text));
        } else if (m_device.ConnectType == kGpibLink) {
            // Raises the port name to capitals inside the record. The loop also stops at the end
            // of the field, because a full field may have no terminator.
            for (char* c = m_device.PortName; c < m_device.PortName + sizeof m_device.PortName && *c; ++c)
                *c = char(std::toupper(static_cast<unsigned char>(*c)));
            for (int address = 1; address <= 30; ++address) {
                if (address == 21) continue; // not a device address on the bus
                std::snprintf(text, sizeof text, "%d", address);
                port->AddString(text);
            }
            std::snprintf(text, sizeof text, "%d", int(m_device.Port));
            // An address that is not in the list, such as 0 or 21, is not found and leaves the box
            // without a selection.
            port->SetCurSel(port->FindStringExact(-1, text));
        } else {
            // A mask of -1, also the default, means each port is probed. Otherwise bit n offers
            // COM n+1 without a probe: a mask of 5 has bits 0 and 2 set and offers COM1 and COM3.
            int mask = config::ReadInt(m_iniFile, "Orvane", "PortMask", -1);
            for (int n = 0; n < 32; ++n) {
                bool offered = mask == -1 ? ComPortPresent(m_iniFile, n + 1) : (unsigned(mask) >> n) & 1u;
                if (!offered) continue;
                std::snprintf(text, sizeof text, "COM%d", n + 1);
                port->AddString(text);
            }
            // A stored port that is not offered now leaves the list without a selection.
            port->SetCurSel(port->FindStringExact(
                -1, config::FieldText(m_device.PortName, sizeof m_device.PortName).c_str()));
        }
    }
    // Any nonzero option shows as checked; OnOK writes back 255 for checked and 0 for unchecked.
    const uint8_t options[] = {m_device.Option1, m_device.Option2, m_device.Option3, m_device.Option4};
    for (size_t i = 0; i < 4; ++i)
        if (GetDlgItem(kOptionBoxes[i]))
            CheckDlgButton(kOptionBoxes[i], options[i] ? BST_CHECKED : BST_UNCHECKED);

    if (CComboBox* baud = Combo(*this, IDC_BAUD)) {
        // A model that gives no mask gets the first seven rates: 0x007F sets bits 0 to 6, which
        // are 300 to 19200.
        WORD mask = descriptor.BaudMask() ? descriptor.BaudMask() : WORD(0x007F);
        const DWORD wanted = m_device.Baud == kBaud115200 ? 115200 : m_device.Baud;
        for (size_t i = 0; i < std::size(kRates); ++i) {
            if (!((mask >> i) & 1u)) continue;
            int index = baud->AddString(std::to_string(kRates[i]).c_str());
            if (kRates[i] == wanted) baud->SetCurSel(index);
        }
    }
    char address[8];
    // The same address byte is prepared for a hexadecimal and a decimal box. Address 90 becomes
    // "5A" and "090", the fixed widths that OnOK demands when it reads them back.
    std::snprintf(address, sizeof address, "%02X", unsigned(m_device.Address));
    SetDlgItemText(IDC_HEX_ADDRESS, address);
    std::snprintf(address, sizeof address, "%03d", int(m_device.Address));
    SetDlgItemText(IDC_DECIMAL_ADDRESS, address);
    FillList(*this, IDC_SCAN_STOP, kScanStopInputs, m_device.Signal);
    // From here on Option1 is offered to several controls in turn, as a number or as a list
    // position; the template decides which of them the user sees.
    SetDlgItemText(IDC_FRAME_RATE, std::to_string(unsigned(m_device.Option1)).c_str());
    FillList(*this, IDC_BACKLIGHT, kBacklight, m_device.Option1);
    FillList(*this, IDC_INTERFACE, kInterfaces, m_device.Option1);
    if (CComboBox* versions = Combo(*this, IDC_VERSION)) {
        const char* text = descriptor.Versions() ? descriptor.Versions() : "";
        int count = SubStringCount(text);
        for (int i = 0; i < count; ++i)
            versions->AddString(SubString(text, i).c_str());
        // Locale is a position in the model's list of versions. A value beyond its end, including
        // the 255 for no selection, selects nothing.
        versions->SetCurSel(m_device.Locale < count ? m_device.Locale : -1);
    }
    FillList(*this, IDC_MODIFICATIONS, kModifications, m_device.Option1);
    SetDlgItemText(IDC_PULSE_WIDTH, std::to_string(unsigned(m_device.Option1)).c_str());
    if (GetDlgItem(IDC_DIAL_OUT))
        CheckDlgButton(IDC_DIAL_OUT, m_device.ConnectType == kDialUpKind ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

// Copies the controls into m_device one after another and closes at the end. A refused address or
// pulse width returns early with the dialog still open and the earlier fields already stored;
// scan_device_edit copies the record out only on IDOK, so cancelling after that still discards
// them.
void CDeviceConfig::OnOK() {
    Device descriptor(m_device.Type);
    if (!descriptor.IsValid()) return;
    CString text;
    if (GetDlgItem(IDC_PORT)) {
        GetDlgItemText(IDC_PORT, text);
        config::CopyToField(m_device.PortName, sizeof m_device.PortName, text, 9);
        // For this link the box holds a bus address, so the number is kept in Port in addition to
        // the text in PortName.
        if (m_device.ConnectType == kGpibLink) m_device.Port = WORD(std::atoi(text.c_str()));
    }
    uint8_t* options[] = {&m_device.Option1, &m_device.Option2, &m_device.Option3, &m_device.Option4};
    for (size_t i = 0; i < 4; ++i)
        if (GetDlgItem(kOptionBoxes[i])) *options[i] = IsDlgButtonChecked(kOptionBoxes[i]) ? 255 : 0;
    if (CComboBox* baud = Combo(*this, IDC_BAUD)) {
        int selected = baud->GetCurSel();
        long rate = selected < 0 ? 0 : std::atol(baud->GetLBText(selected).c_str());
        m_device.Baud = rate == 115200 ? kBaud115200 : WORD(rate);
    }
    if (GetDlgItem(IDC_HEX_ADDRESS)) {
        GetDlgItemText(IDC_HEX_ADDRESS, text);
        // Exactly two hexadecimal digits are needed: "5A" gives 90, but "5" fails on its length
        // and becomes -1, which the range check refuses. The general limit is 1 to 0xDF, narrowed
        // by the model's own range.
        int value = AllOf(text, 2, &isxdigit) ? int(std::strtol(text.c_str(), nullptr, 16)) : -1;
        if (value < 1 || value > 0xDF || !InModelRange(descriptor, value))
            return Refuse(*this, IDC_HEX_ADDRESS);
        m_device.Address = uint8_t(value);
    }
    if (GetDlgItem(IDC_DECIMAL_ADDRESS)) {
        GetDlgItemText(IDC_DECIMAL_ADDRESS, text);
        // Exactly three digits are needed, so 90 is typed as "090", which atoi reads as decimal in
        // spite of the leading zero. 255 is refused.
        int value = AllOf(text, 3, &isdigit) ? std::atoi(text.c_str()) : -1;
        if (value < 0 || value > 254 || !InModelRange(descriptor, value))
            return Refuse(*this, IDC_DECIMAL_ADDRESS);
        m_device.Address = uint8_t(value);
    }
    // Absent controls leave their field alone, so the readers of Option1 can follow one another
    // without harm. If a template held more than one of them, the last one read would win.
    ReadList(*this, IDC_SCAN_STOP, m_device.Signal);
    ReadList(*this, IDC_BACKLIGHT, m_device.Option1);
    if (GetDlgItem(IDC_FRAME_RATE)) m_device.Option1 = uint8_t(GetDlgItemInt(IDC_FRAME_RATE, nullptr, FALSE));
    ReadList(*this, IDC_INTERFACE, m_device.Option1);
    ReadList(*this, IDC_VERSION, m_device.Locale);
    ReadList(*this, IDC_MODIFICATIONS, m_device.Option1);
    if (GetDlgItem(IDC_DESCRIPTION)) {
        GetDlgItemText(IDC_DESCRIPTION, text);
        // The 62-byte field keeps 61 characters and its terminator.
        config::CopyToField(m_device.Location, sizeof m_device.Location, LocationCleanup(text),
                            sizeof m_device.Location - 1);
    }
    if (GetDlgItem(IDC_USER_NAME)) {
        GetDlgItemText(IDC_USER_NAME, text);
        config::CopyToField(m_device.UserName, sizeof m_device.UserName, text, 15);
    }
    if (GetDlgItem(IDC_PASSWORD)) {
        GetDlgItemText(IDC_PASSWORD, text);
        config::CopyToField(m_device.Password, sizeof m_device.Password, text, 15);
        // Wipes this copy of the password once it has been stored. explicit_bzero is used because
        // a compiler may drop an ordinary memset on data that is not read again.
        explicit_bzero(text.data(), text.size());
    }
    // A record of kind kNetDialUpLink keeps its kind even with the box checked, since plain
    // kDialUpKind would lose the network link.
    if (GetDlgItem(IDC_DIAL_OUT) && IsDlgButtonChecked(IDC_DIAL_OUT) &&
        m_device.ConnectType != kNetDialUpLink)
        m_device.ConnectType = kDialUpKind;
    if (GetDlgItem(IDC_PULSE_WIDTH)) {
        GetDlgItemText(IDC_PULSE_WIDTH, text);
        // Unlike the addresses this accepts one to three digits, so "7" is valid. The empty test
        // is needed because AllOf accepts empty text of length 0, and the limit of three digits
        // keeps atoi from overflowing.
        int value = !text.empty() && text.size() <= 3 && AllOf(text, text.size(), &isdigit)
                        ? std::atoi(text.c_str())
                        : -1;
        if (value < 0 || value > 255) return Refuse(*this, IDC_PULSE_WIDTH);
        m_device.Option1 = uint8_t(value);
    }
    EndDialog(IDOK);
}

// Passes m_device as it stands, without values typed into this dialog but not yet stored. On OK
// the whole record comes back, and this dialog's OnOK later writes its own controls over it.
void CDeviceConfig::OnSpecial() {
    CSpecialRadioSettings special(m_iniFile);
    std::memcpy(&special.m_device, &m_device, sizeof m_device);
    if (special.DoModal() == IDOK) std::memcpy(&m_device, &special.m_device, sizeof m_device);
}

void CDeviceConfig::OnDialUp() {
    CModemConfig modem(m_iniFile);
    std::memcpy(&modem.m_device, &m_device, sizeof m_device);
    modem.DoModal();
}

// ---- Special radio settings ----

namespace {

// Pairs an edit box with the 16-bit record field it shows, so ShowTimings and OnOK share one table
// and cannot disagree about a field.
struct Timing {
    UINT id;
    uint16_t device::*field;
};
constexpr Timing kTimings[] = {
    {IDC_MIN_LOCKUP, &device::MinLockup},  {IDC_MAX_LOCKUP, &device::MaxLockup},
    {IDC_AM_ADD_LOCK, &device::AmAddLock}, {IDC_CMD_DELAY, &device::CmdDelay},
    {IDC_MIN_DWELL, &device::MinDwell},    {IDC_FALSE_ALARM, &device::FalseAlarm},
    {IDC_OBS_REQUIRED, &device::ObsReqd},  {IDC_TONE_WAIT, &device::ToneWait},
};
constexpr uint32_t kEngineBuildCode = 0x09010516;

} // namespace

BEGIN_MESSAGE_MAP(CSpecialRadioSettings, CDialog)
ON_BN_CLICKED(IDC_RESET, OnDefault)
END_MESSAGE_MAP()

CSpecialRadioSettings::CSpecialRadioSettings(const char* iniFile, CWnd* parent)
    : CDialog(IDD_SPECIAL_RADIO_SETTINGS, parent), m_iniFile(iniFile) {}

BOOL CSpecialRadioSettings::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    SetWindowText(
        ("Special Scan Settings for " + config::FieldText(m_device.radio_name, sizeof m_device.radio_name))
            .c_str());
    ShowTimings();
    return TRUE;
}

// Writes the record's timings into the controls, both when the dialog opens and after a reset to
// defaults. Slew packs two numbers in one word, the exponent in the upper 16 bits and the factor
// in the lower: 0x0002000A shows as 2 and 10.
void CSpecialRadioSettings::ShowTimings() {
    const uint32_t slew = m_device.Slew;
    SetDlgItemText(IDC_SLEW_EXPONENT, std::to_string(int(slew >> 16)).c_str());
    SetDlgItemText(IDC_SLEW_FACTOR, std::to_string(int(slew & 0xFFFF)).c_str());
    for (const Timing& timing : kTimings)
        SetDlgItemText(timing.id, std::to_string(unsigned(m_device.*timing.field)).c_str());
}

// Stores the boxes that hold text; an empty one keeps the old value. The slew word is rebuilt from
// its halves, so exponent 2 and factor 10 give 0x0002000A. The mask on the factor keeps it from
// spilling into the exponent.
void CSpecialRadioSettings::OnOK() {
    CString factor, exponent, text;
    GetDlgItemText(IDC_SLEW_FACTOR, factor);
    GetDlgItemText(IDC_SLEW_EXPONENT, exponent);
    // Only both halves together make a slew word.
    if (!factor.empty() && !exponent.empty())
        m_device.Slew = (uint32_t(std::strtoul(exponent.c_str(), nullptr, 10)) << 16) |
                        (uint32_t(std::strtoul(factor.c_str(), nullptr, 10)) & 0xFFFF);
    for (const Timing& timing : kTimings) {
        GetDlgItemText(timing.id, text);
        if (!text.empty()) m_device.*timing.field = uint16_t(std::strtoul(text.c_str(), nullptr, 10));
    }
    // Stamped on each accepted edit, whether or not a timing changed.
    m_device.VersionCode = kEngineBuildCode;
    EndDialog(IDOK);
}

void CSpecialRadioSettings::OnDefault() {
    // The defaults for the record's type go into this dialog's own copy, and the boxes must then
    // be refreshed, or OnOK would store the old numbers again. Cancel still discards them, because
    // OnSpecial copies the record back only on IDOK.
    Device(m_device.Type).DeviceDefault(&m_device, 0);
    ShowTimings();
}
