// The trunk-tracker model panels and the service category dialog.
#include "mfc/precompiled.h"

#include "trunking/bearcat_views.h"

#include "radio/RadioFrame.h"
#include "shell/rig.h"

#include "dravik/device_descriptor.h"
#include "dravik/id_format.h"
#include "dravik/id_record.h"
#include "dravik/id_store.h"
#include "dravik/radio.h"
#include "dravik/ui/scan_colors.h"
#include "mfc/ddx.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string>

// Gives four trunk-tracker panels the behaviour that sets them apart from CTrunkTrackerView, and
// prepares the dialog for choosing a service category. Each view overrides one or both of two base
// steps: how a talkgroup ID reaches the display and format LEDs, and how a chosen category becomes
// the number used by RunServiceSearch. The BCT8 view adds a highway panel whose controls send keys
// to the scanner, while UpdateStatusDisplay writes the reported state back to the same controls.
// That return path raises no change events, so a report does not go out again as a key.
IMPLEMENT_DYNAMIC(CBearcatServiceSelect, CDialog)
IMPLEMENT_DYNCREATE(CBC780View, CTrunkTrackerView)
IMPLEMENT_DYNCREATE(CBC895View, CTrunkTrackerView)
IMPLEMENT_DYNCREATE(CBC2052View, CTrunkTrackerView)
IMPLEMENT_DYNCREATE(CBCT8View, CTrunkTrackerView)

BEGIN_MESSAGE_MAP(CBC780View, CTrunkTrackerView)
ON_COMMAND(IDC_TT_SERVICE_SEARCH, OnServiceSearch)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CBC2052View, CTrunkTrackerView)
ON_COMMAND(IDC_TT_SERVICE_SEARCH, OnServiceSearch)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CBCT8View, CTrunkTrackerView)
ON_COMMAND(IDC_BCT8_ALERT_KEY, OnAlertKey)
ON_COMMAND(IDC_TT_SERVICE_SEARCH, OnServiceSearch)
ON_COMMAND(IDC_BCT8_PASS4, OnKeyPassThrough4)
ON_CBN_SELCHANGE(IDC_BCT8_STATE_LIST, OnStateSelected)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CBCT8View, CTrunkTrackerView)
ON_EVENT(CBCT8View, IDC_BCT8_HIGHWAY_SWITCH, switch_slider::kEventPositionChange, OnHighwaySwitch, VTS_NONE)
END_EVENTSINK_MAP()

const HighwayState kHighwayStates[50] = {
    {"ALABAMA - AL", "AL"},        {"ALASKA - AK", "AK"},        {"ARIZONA - AZ", "AZ"},
    {"ARKANSAS - AR", "AR"},       {"CALIFORNIA - CA", "CA"},    {"COLORADO - CO", "CO"},
    {"CONNECTICUT - CT", "CT"},    {"DELAWARE - DE", "DE"},      {"DISTRICT OF COLUMBIA - DC", "DC"},
    {"FLORIDA - FL", "FL"},        {"GEORGIA - GA", "GA"},       {"IDAHO - ID", "ID"},
    {"ILLINOIS - IL", "IL"},       {"INDIANA - IN", "IN"},       {"IOWA - IA", "IA"},
    {"KANSAS - KS", "KS"},         {"KENTUCKY - KY", "KY"},      {"LOUISIANA - LA", "LA"},
    {"MAINE - ME", "ME"},          {"MARYLAND - MD", "MD"},      {"MASSACHUSETTS - MA", "MA"},
    {"MICHIGAN - MI", "MI"},       {"MINNESOTA - MN", "MN"},     {"MISSISSIPPI - MS", "MS"},
    {"MISSOURI - MO", "MO"},       {"MONTANA - MT", "MT"},       {"NEBRASKA - NE", "NE"},
    {"NEVADA - NV", "NV"},         {"NEW HAMPSHIRE - NH", "NH"}, {"NEW JERSEY - NJ", "NJ"},
    {"NEW MEXICO - NM", "NM"},     {"NEW YORK - NY", "NY"},      {"NORTH CAROLINA - NC", "NC"},
    {"NORTH DAKOTA - ND", "ND"},   {"OHIO - OH", "OH"},          {"OKLAHOMA - OK", "OK"},
    {"OREGON - OR", "OR"},         {"PENNSYLVANIA - PA", "PA"},  {"RHODE ISLAND - RI", "RI"},
    {"SOUTH CAROLINA - SC", "SC"}, {"SOUTH DAKOTA - SD", "SD"},  {"TENNESSEE - TN", "TN"},
    {"TEXAS - TX", "TX"},          {"UTAH - UT", "UT"},          {"VERMONT - VT", "VT"},
    {"VIRGINIA - VA", "VA"},       {"WASHINGTON - WA", "WA"},    {"WEST VIRGINIA - WV", "WV"},
    {"WISCONSIN - WI", "WI"},      {"WYOMING - WY", "WY"},
};

// Ranks the state by counting the postal codes that sort before its own. The table is in name
// order, which differs: ARIZONA stands before ARKANSAS, yet AZ follows AK, AL and AR and gets 4,
// while AR gets 3.
int HighwayStateCode(const HighwayState& state) {
    // Starting at 1 keeps 0 free of any state: AK, with no code before it, gives 1 and WY gives
    // 50.
    int rank = 1;
    for (const HighwayState& other : kHighwayStates)
        if (std::strcmp(other.postal, state.postal) < 0) ++rank;
    return rank;
}

// ---- The service category dialog ----

CBearcatServiceSelect::CBearcatServiceSelect(const Radio* radio, CWnd* parent)
    : CDialog(IDD_BEARCAT_SERVICE_SELECT, parent), m_radio(radio) {}

void CBearcatServiceSelect::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // The value is the zero-based place in the radio group that starts at item 101; -1 means that
    // no button is chosen.
    DDX_Radio(dx, 101, m_selection);
}

// Adapts the template's captions to the radio's model. Without a radio the template stays as it
// is.
BOOL CBearcatServiceSelect::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_radio) return TRUE;
    if (TypeHasTraits(m_radio->type, MODEL_FIPS_CODES))
        if (CWnd* first = GetDlgItem(101)) first->SetWindowText("Special");
    // Runs after the "Special" caption above, so for a BCT8 item 101 ends up as "Police" whichever
    // traits the type has.
    if (FamilyOfType(m_radio->type) == ModelFamily::BCT8) {
        static const char* const kCaptions[] = {"Police",   "Weather",  "Fire/EMS", "News Media", "CB",
                                                "Aircraft", "Railroad", "Marine",   "Hiway Maint"};
        for (int i = 0; i < 9; ++i)
            if (CWnd* button = GetDlgItem(101 + i)) button->SetWindowText(kCaptions[i]);
        // The BCT8 has nine categories, on items 101 to 109, so item 100 has no use here.
        if (CWnd* tenth = GetDlgItem(100)) tenth->ShowWindow(SW_HIDE);
    }
    return TRUE;
}

// ---- BC780 ----

CBC780View::CBC780View() : CTrunkTrackerView(IDD_BC780_VIEW) {}

// The remainder turns a selection of 10 into 0 and leaves 0 to 9 unchanged.
void CBC780View::OnServiceSearch() {
    RunServiceSearch([](int selection) { return selection % 10; });
}

// ---- BC895 ----

CBC895View::CBC895View() : CTrunkTrackerView(IDD_BC895_VIEW) {}

// Shows Motorola IDs (systems 1 and 2) through the base and reads out system 4 as a tone. Any
// other system shows 0 with the three LEDs off.
void CBC895View::FormatTalkgroupId(const scan_id_record& id) {
    if (id.system == 1 || id.system == 2) {
        // The base lights one Motorola LED; the tone LED goes off.
        CTrunkTrackerView::FormatTalkgroupId(id);
        SetLed(m_ctcssLed, false);
        return;
    }
    // A tone or an unsupported system may follow a Motorola ID, so both type LEDs are cleared
    // before the cases part.
    SetLed(m_motorolaType1Led, false);
    SetLed(m_motorolaType2Led, false);
    if (id.system == 4) {
        const IdReadout tone = ReadOutId(ToIdRecord(id), 0, 0, IdReadoutForm::Number);
        SetIdDisplay(tone.number, tone.decimals);
        SetLed(m_ctcssLed, true);
    } else {
        SetIdDisplay(0, 0);
        SetLed(m_ctcssLed, false);
    }
}

// ---- PRO-2052 ----

CBC2052View::CBC2052View() : CTrunkTrackerView(IDD_BC2052_VIEW) {}

namespace {

// The base's value and decimals for `id`, with every ID-format LED left as it was: the shown
// ID is formatted on a scratch view state (the LEDs are not this model's).
struct SavedLeds {
    std::array<BOOL, 6> on{};
    std::array<CiLedRectangleX*, 6> leds;
    explicit SavedLeds(std::array<CiLedRectangleX*, 6> all) : leds(all) {
        for (std::size_t i = 0; i < leds.size(); ++i)
            on[i] = leds[i]->m_hWnd ? leds[i]->GetActive() : FALSE;
    }
    // Writes the states back when the scope ends, on whichever path the function returns. Entries
    // of `on` changed in the meantime are what the LEDs receive, which the BCT8 uses to set its
    // own pattern. LEDs without a window are skipped, as in the constructor.
    ~SavedLeds() {
        for (std::size_t i = 0; i < leds.size(); ++i)
            if (leds[i]->m_hWnd) leds[i]->SetActive(on[i]);
    }
};

} // namespace

// Takes only number and decimals from the base. `saved` must be created before the base call, or
// it would record the LEDs the base has just changed.
void CBC2052View::FormatTalkgroupId(const scan_id_record& id) {
    SavedLeds saved(
        {&m_edacsLed, &m_ltrLed, &m_dcsLed, &m_ctcssLed, &m_motorolaType1Led, &m_motorolaType2Led});
    switch (id.system) {
    case 1:
    case 2:
    case 4:
    case 5:
        CTrunkTrackerView::FormatTalkgroupId(id);
        break;
    case 6:
    case 8: {
        // This model asks for the EDACS style with 85.
        const IdReadout shown = ReadOutId(ToIdRecord(id), 0, format_edacs_style(85), IdReadoutForm::Number);
        SetIdDisplay(shown.number, shown.decimals);
        break;
    }
    // Systems 3 and 7 land here too, so the display does not keep the previous ID.
    default:
        SetIdDisplay(0, 0);
        break;
    }
}

void CBC2052View::OnServiceSearch() {
    RunServiceSearch(nullptr);
}

// ---- BCT8 ----

CBCT8View::CBCT8View() : CTrunkTrackerView(IDD_BCT8_VIEW) {}

// Attaches the panel's controls to their members. The exchange can run more than once, so the
// switch is set up only when it is first bound.
void CBCT8View::DoDataExchange(CDataExchange* dx) {
    CTrunkTrackerView::DoDataExchange(dx);
    Bind(dx, IDC_BCT8_PASS4, m_button28636, true);
    Bind(dx, IDC_BCT8_STATE_LIST, m_stateList, true);
    Bind(dx, IDC_BCT8_HIGHWAY_LED1, m_highwayLed1, true);
    Bind(dx, IDC_BCT8_HIGHWAY_LED2, m_highwayLed2, true);
    Bind(dx, IDC_BCT8_LED_B, m_bct8LedB, true);
    if (!m_highwaySwitch.m_hWnd && Bind(dx, IDC_BCT8_HIGHWAY_SWITCH, m_highwaySwitch, true)) {
        m_highwaySwitch.SetPositionCount(3);
        m_highwaySwitch.SetPositionCaptions("On,Off,+");
    }
    Bind(dx, IDC_BCT8_LED_A, m_bct8LedA, true);
}

// Fills the state list and restores the highway switch after the base has done its own setup.
void CBCT8View::OnInitialUpdate() {
    CTrunkTrackerView::OnInitialUpdate();
    for (CiLedRectangleX* led : {&m_highwayLed1, &m_highwayLed2, &m_bct8LedB, &m_bct8LedA})
        ColourLed(*led);
    if (m_button28636.m_hWnd) m_button28636.SetIcon(CSize(32, 32), 28636);
    if (m_stateList.m_hWnd)
        for (const HighwayState& state : kHighwayStates) {
            const int index = m_stateList.AddString(state.name);
            // The code is stored with the entry because it differs from the list position.
            // AddString returns the place actually used, so the pairing holds even if the list
            // sorts itself.
            m_stateList.SetItemData(index, DWORD_PTR(HighwayStateCode(state)));
        }
    if (m_highwaySwitch.m_hWnd) {
        // Setting the position raises no event, so the handler is called directly to send the
        // restored setting to the scanner.
        m_highwaySwitch.SetPositionNoEvent(ProfileInt("HWYPVT", 0));
        OnHighwaySwitch();
    }
}

// Sends the position plus one: 0, 1 and 2 go out as 1, 2 and 3, and a position outside that range
// as 0. The profile keeps the unshifted position, which OnInitialUpdate reads back.
void CBCT8View::OnHighwaySwitch() {
    if (!m_highwaySwitch.m_hWnd) return;
    const long position = m_highwaySwitch.GetPosition();
    SendKey(22, uint16_t(position >= 0 && position <= 2 ? position + 1 : 0));
    RecorderReturn();
    WriteProfileInt("HWYPVT", int(position));
}

void CBCT8View::OnStateSelected() {
    if (!m_stateList.m_hWnd) return;
    const int selected = m_stateList.GetCurSel();
    // GetCurSel returns -1 when nothing is selected; item data would then be no state code.
    if (selected < 0) return;
    SendKey(20, uint16_t(m_stateList.GetItemData(selected)));
    RecorderReturn();
}

void CBCT8View::OnAlertKey() {
    SendKey(24);
    ResumeIfManual();
    RecorderReturn();
}

void CBCT8View::OnServiceSearch() {
    // Shifts the selection by one, so 0 is sent on as 1.
    RunServiceSearch([](int selection) { return selection + 1; });
}

// Lets the base update first, then copies the highway, indicator and alert bytes to the panel.
// With no device status, the BCT8 controls keep their last state.
void CBCT8View::UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                                    User* user) {
    CTrunkTrackerView::UpdateStatusDisplay(engineStatus, deviceStatus, channel, user);
    if (!deviceStatus) return;
    const uint8_t* bytes = tt_device::Bytes(*deviceStatus);
    // Bit 0 drives LED 1 and bit 1 drives LED 2, so mode 3 lights both. For the switch below, mode
    // 1 is position 0 and mode 2 is position 1, the reverse of the plus one in OnHighwaySwitch;
    // other modes select position 2.
    const uint8_t highwayMode = bytes[tt_device::kHighwayMode];
    SetLed(m_highwayLed2, (highwayMode >> 1) & 1);
    SetLed(m_bct8LedA, bytes[tt_device::kIndicatorA] != 0);
    SetLed(m_highwayLed1, highwayMode & 1);
    SetLed(m_bct8LedB, bytes[tt_device::kIndicatorB] != 0);
    if (m_button28638.m_hWnd)
        m_button28638.SetCheck(deviceStatus->current_vfo.hang != 0 ? BST_CHECKED : BST_UNCHECKED);
    // Beeps on the change to 0xFF, not while it lasts: the reports 0, 0xFF, 0xFF, 0, 0xFF give two
    // beeps. The last value must be stored on every update for this to work.
    const uint8_t alert = bytes[tt_device::kAlert];
    if (alert != m_lastAlert && alert == 0xFF) MessageBeep(MB_ICONINFORMATION);
    m_lastAlert = alert;
    const uint8_t state = bytes[tt_device::kHighwayState];
    // The list moves only when the reported state changes, so repeated reports do not undo a
    // choice the user has just made. SetCurSel sends no selection notice, hence no key.
    if (state != m_lastHighwayState && m_stateList.m_hWnd) {
        const int count = std::min(m_stateList.GetCount(), 50);
        // Looks the code up in the item data: state 5 is CA and selects CALIFORNIA at index 4. An
        // unknown code leaves the selection alone.
        for (int i = 0; i < count; ++i)
            if (m_stateList.GetItemData(i) == state) m_stateList.SetCurSel(i);
        m_lastHighwayState = state;
    }
    // The scanner's own switch position: moved without the change event, so a status update
    // never sends the switch back to the scanner.
    if (m_highwaySwitch.m_hWnd)
        m_highwaySwitch.SetPositionNoEvent(highwayMode == 1 ? 0 : highwayMode == 2 ? 1 : 2);
}

// Shows the ID and sets the format LEDs in three ways: unsupported systems show 0 and EDACS shows
// its number, both leaving the LEDs alone, while the rest go through the base and then get this
// model's pattern.
void CBCT8View::FormatTalkgroupId(const scan_id_record& id) {
    if (id.system == 7 || id.system == 0 || id.system > 8) {
        SetIdDisplay(0, 0);
        return;
    }
    // The order matters: the code below addresses entries 2 to 5 by number. DCS and CTCSS, entries
    // 0 and 1, are restored unchanged.
    SavedLeds saved(
        {&m_dcsLed, &m_ctcssLed, &m_edacsLed, &m_ltrLed, &m_motorolaType1Led, &m_motorolaType2Led});
    if (id.system == 6 || id.system == 8) {
        const IdReadout shown = ReadOutId(ToIdRecord(id), 0, format_edacs_style(85), IdReadoutForm::Number);
        SetIdDisplay(shown.number, shown.decimals);
        return; // EDACS leaves the LEDs
    }
    CTrunkTrackerView::FormatTalkgroupId(id);
    const bool typeI = id.system == 1 && id.parts_valid >= 1 && id.parts_valid <= 14;
    const bool typeII = id.system == 2 || (id.system == 1 && !typeI);
    // The base lit its own LED; this model drives four, the saved states give way to them.
    saved.on[2] = FALSE; // EDACS
    // These values take effect when `saved` goes out of scope. For systems 4 and 5 all four come
    // out off.
    saved.on[3] = id.system == 3;
    saved.on[4] = typeI;
    saved.on[5] = typeII;
}
