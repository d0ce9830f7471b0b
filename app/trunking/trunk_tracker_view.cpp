// The trunk-tracker view: its maps, controls, set-up from the profile, tool-tips, the recorder's
// alpha tags and the document hints that become remote-control texts.
#include "mfc/precompiled.h"

#include "trunking/trunk_tracker_view.h"

#include "dravik/trimmed_text.h"
#include "radio/RadioFrame.h"
#include "radio/radio_panes.h"
#include "shell/audio_rec.h"
#include "shell/rig.h"

#include "dravik/frequency_format.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "dravik/ui/scan_colors.h"
#include "mfc/common_controls.h"
#include "mfc/ddx.h"
#include "mfc/resources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Builds the trunk-tracker panel and carries the traffic around it: key and switch events in,
// settings, recorder texts and remote commands out. DoDataExchange attaches the controls a form
// has; OnInitialUpdate then colours and sizes them and restores bank words and switches from the
// rig's profile section. One class serves forms with different controls, so a control without a
// window counts as absent and is skipped. The tt_device functions read the device record by byte
// offset, for the display half as well. Without a rig, profile reads give their default and
// commands are not sent.
IMPLEMENT_DYNCREATE(CTrunkTrackerView, CRadioView)

BEGIN_MESSAGE_MAP(CTrunkTrackerView, CRadioView)
ON_COMMAND_RANGE(IDC_TT_KEY_28462, IDC_TT_KEY_28462, OnKeyCommand)
ON_COMMAND(IDC_TT_SERVICE_SEARCH, OnServiceSearch)
ON_COMMAND_RANGE(IDC_TT_KEY_28464, IDC_TT_KEY_28464, OnKeyCommand)
ON_COMMAND(IDC_TT_HOLD_CURRENT, OnHoldCurrent)
ON_COMMAND_RANGE(IDC_TT_KEY_28542, IDC_TT_KEY_28542, OnKeyCommand)
ON_COMMAND(IDC_TT_ATTENUATOR, OnAttenuatorToggle)
ON_COMMAND_RANGE(IDC_TT_KEY_28467, IDC_TT_KEY_28469, OnKeyCommand)
ON_COMMAND_RANGE(IDC_TT_KEY_28638, IDC_TT_KEY_28638, OnKeyCommand)
ON_COMMAND(IDC_TT_LOCKOUT, OnLockoutToggle)
ON_COMMAND(IDC_TT_RECORDER, OnRecorderToggle)
ON_COMMAND(IDC_TT_MINI_STATUS, OnMiniStatusKey)
ON_COMMAND(IDC_TT_MARK_ALL, OnMarkAllChannels)
ON_COMMAND(IDC_TT_SELECT_SCAN_LIST, OnSelectScanListKey)
ON_COMMAND_RANGE(IDC_TT_KEY_28543, IDC_TT_KEY_28544, OnKeyCommand)
ON_COMMAND_RANGE(IDC_TT_DIGIT0, IDC_TT_DIGIT9, OnDigitKey)
ON_COMMAND_RANGE(IDC_TT_KEY_28486, IDC_TT_KEY_28486, OnKeyCommand)
ON_COMMAND_RANGE(IDC_TT_KEY_27571, IDC_TT_KEY_27571, OnKeyCommand)
ON_COMMAND(IDC_TT_SHOW_CHANNEL, OnShowCurrentChannelKey)
ON_COMMAND(IDC_TT_KEY_PASS4, OnKeyPassThrough4)
ON_NOTIFY_EX(TTN_NEEDTEXTA, 0, OnToolTipNotify)
ON_COMMAND_RANGE(IDC_TT_BANK1, IDC_TT_BANK20, OnBankButton)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CTrunkTrackerView, CRadioView)
ON_EVENT(CTrunkTrackerView, IDC_TT_ID_MATRIX, led_matrix::kEventCellClick, OnTrunkIdMatrixClick,
         VTS_I4 VTS_I4)
ON_EVENT(CTrunkTrackerView, IDC_TT_BANK_MODE_MATRIX, led_matrix::kEventCellClick, OnBankModeMatrixClick,
         VTS_I4 VTS_I4)
ON_EVENT(CTrunkTrackerView, IDC_TT_SQUELCH_SWITCH, switch_slider::kEventPositionChange, OnSquelchModeChange,
         VTS_NONE)
ON_EVENT(CTrunkTrackerView, IDC_TT_PRIORITY_SWITCH, switch_slider::kEventPositionChange, OnPriorityModeChange,
         VTS_NONE)
ON_EVENT(CTrunkTrackerView, IDC_TT_DATA_SKIP_SWITCH, switch_slider::kEventPositionChange, OnDataSkipChange,
         VTS_NONE)
END_EVENTSINK_MAP()

// ---- The driver's fields of the device record ----

namespace tt_device {

namespace {
constexpr std::size_t kScannerFlags = 112, kTrunkIdBanks = 3287, kAlphaTag1 = 4135;
// These stop the build if the layout of device moves a named field away from the offset used here.
// kScannerFlags is not among them, so compare it by hand when the record changes.
static_assert(offsetof(device, text_1) == kAlphaTag1);
static_assert(offsetof(device, status_words) == kTrunkIdBanks);
static_assert(offsetof(device, live_byte_3) == kChannelTag1);
static_assert(offsetof(device, live_byte_6) == kScannerMode);
} // namespace

const uint8_t* Bytes(const device& status) {
    return reinterpret_cast<const uint8_t*>(&status);
}

uint32_t ScannerFlags(const device& status) {
    uint32_t flags = 0;
    std::memcpy(&flags, Bytes(status) + kScannerFlags, sizeof flags);
    return flags;
}

uint16_t TrunkIdBank(const device& status, int bank) {
    // A bank out of range reads as 0, which lacks TT_BANK_VALID and cannot pass for a reported
    // one. Bank 3 is read from 3287 + 2 * 3 = 3293, an odd offset, hence the memcpy.
    if (bank < 0 || bank >= CTrunkTrackerView::kMaxBanks) return 0;
    uint16_t word = 0;
    std::memcpy(&word, Bytes(status) + kTrunkIdBanks + 2 * bank, sizeof word);
    return word;
}

std::string AlphaTag(const device& status, int line) {
    // 16 characters, space padded and not terminated: never read past them.
    const char* tag =
        reinterpret_cast<const char*>(Bytes(status) + kAlphaTag1 + 16 * (std::clamp(line, 1, 3) - 1));
    char text[17];
    std::snprintf(text, sizeof text, "%-16.16s", std::string(tag, strnlen(tag, 16)).c_str());
    return text;
}

} // namespace tt_device

namespace {

constexpr COLORREF kTrunkTrackerViewSilver = 0xC0C0C0;

} // namespace

// ---- Construction ----

CTrunkTrackerView::CTrunkTrackerView() : CTrunkTrackerView(IDD_TRUNK_TRACKER_VIEW) {}
CTrunkTrackerView::CTrunkTrackerView(UINT formId) : CRadioView(formId) {}
CTrunkTrackerView::~CTrunkTrackerView() = default;

// Attaches a control once and tells whether it has a window; a repeated exchange finds it attached
// and leaves it alone. An optional control the form lacks gives false. With always set the search
// is left out and DDX_Control is called straight away, so the form must have that control.
bool CTrunkTrackerView::Bind(CDataExchange* dx, UINT id, CWnd& control, bool always) {
    if (control.m_hWnd) return true;
    if (!always && (!dx->m_pDlgWnd || !dx->m_pDlgWnd->GetDlgItem(int(id)))) return false;
    DDX_Control(dx, int(id), control);
    return control.m_hWnd != 0;
}

// Runs the base exchange first, then binds this view's controls, many of them from tables of ID
// and member. A new control needs an entry here; until it is bound, the code takes it for absent.
void CTrunkTrackerView::DoDataExchange(CDataExchange* dx) {
    CRadioView::DoDataExchange(dx);
    Bind(dx, IDC_TT_SIGNAL_METER, m_signalMeter);
    Bind(dx, IDC_TT_LINE1, m_displayLine1, true);
    Bind(dx, IDC_TT_LINE2, m_displayLine2, true);
    Bind(dx, IDC_TT_LINE3, m_displayLine3, true);
    Bind(dx, IDC_TT_STATUS_LINE, m_statusLine, true);
    Bind(dx, IDC_TT_CHANNEL_TAG, m_channelTag);
    const std::pair<UINT, CXTPButton*> buttons[] = {{IDC_TT_HOLD_CURRENT, &m_button28465},
                                                    {IDC_TT_KEY_28467, &m_button28467},
                                                    {IDC_TT_LOCKOUT, &m_button27313},
                                                    {IDC_TT_KEY_28469, &m_button28469},
                                                    {IDC_TT_KEY_28468, &m_button28468},
                                                    {IDC_TT_KEY_28638, &m_button28638},
                                                    {IDC_TT_SERVICE_SEARCH, &m_button28463},
                                                    {IDC_TT_KEY_28464, &m_button28464},
                                                    {IDC_TT_KEY_28462, &m_button28462},
                                                    {IDC_TT_KEY_PASS4, &m_button28466},
                                                    {IDC_TT_KEY_28542, &m_button28542},
                                                    {IDC_TT_ATTENUATOR, &m_button27553},
                                                    {IDC_TT_KEY_28543, &m_button28543},
                                                    {IDC_TT_KEY_28544, &m_button28544},
                                                    {IDC_TT_SELECT_SCAN_LIST, &m_selectScanListButton},
                                                    {IDC_TT_MARK_ALL, &m_button27029},
                                                    {IDC_TT_MINI_STATUS, &m_miniStatusButton},
                                                    {IDC_TT_RECORDER, &m_recorderButton}};
    // The lock-out key is on every form.
    for (const auto& [id, button] : buttons)
        Bind(dx, id, *button, id == IDC_TT_LOCKOUT);
    Bind(dx, IDC_TT_ID_MATRIX, m_trunkIdMatrix);
    Bind(dx, IDC_TT_BANK_MODE_MATRIX, m_trunkBankModeMatrix);
    const std::pair<UINT, CiLedRectangleX*> leds[] = {{IDC_TT_HOLD_LED, &m_holdLed},
                                                      {IDC_TT_EDACS_LED, &m_edacsLed},
                                                      {IDC_TT_LTR_LED, &m_ltrLed},
                                                      {IDC_TT_DCS_LED, &m_dcsLed},
                                                      {IDC_TT_CTCSS_LED, &m_ctcssLed},
                                                      {IDC_TT_TYPE1_LED, &m_motorolaType1Led},
                                                      {IDC_TT_TYPE2_LED, &m_motorolaType2Led},
                                                      {IDC_TT_SCAN_MODE_LED, &m_scanModeLed},
                                                      {IDC_TT_FLAG31_LED, &m_flag31Led},
                                                      {IDC_TT_FLAG28_LED, &m_flag28Led},
                                                      {IDC_TT_FLAG30_OFF_LED, &m_flag30OffLed},
                                                      {IDC_TT_FLAG25_LED, &m_flag25Led},
                                                      {IDC_TT_ID_FLAG0_LED, &m_idFlag0Led},
                                                      {IDC_TT_PAUSED_LED, &m_pausedLed},
                                                      {IDC_TT_ID_FLAG5_LED, &m_idFlag5Led}};
    for (const auto& [id, led] : leds) {
        const bool always = id == IDC_TT_FLAG30_OFF_LED || id == IDC_TT_FLAG25_LED || id == IDC_TT_PAUSED_LED;
        Bind(dx, id, *led, always);
    }
    // The switches' positions are the scanner's settings: tone squelch off, on or search;
    // priority off, on or plus; data skip off or on.
    const struct {
        UINT id;
        CiSwitchSliderX* control;
        const char* captions;
        long count;
    } switches[] = {{IDC_TT_SQUELCH_SWITCH, &m_squelchModeSwitch, "Off,On,Srch", 3},
                    {IDC_TT_PRIORITY_SWITCH, &m_priorityModeSwitch, "Off,On,Plus", 3},
                    {IDC_TT_DATA_SKIP_SWITCH, &m_dataSkipSwitch, "Off,On", 2}};
    // Bind also returns true for a control attached earlier. The m_hWnd test in front keeps the
    // set-up to the first time. The count has to equal the number of captions, as 3 does for
    // Off,On,Srch.
    for (const auto& s : switches)
        if (!s.control->m_hWnd && Bind(dx, s.id, *s.control)) {
            s.control->SetPositionCount(s.count);
            s.control->SetPositionCaptions(s.captions);
        }
    Bind(dx, IDC_TT_ID_DISPLAY, m_idDisplay, true);
    Bind(dx, IDC_TT_BANK_LEDS1, m_bankLeds1);
    Bind(dx, IDC_TT_BANK_LEDS2, m_bankLeds2);
    // The bank buttons need consecutive control IDs: the button of bank 7 has index 6 and the ID
    // IDC_TT_BANK1 + 6.
    for (int i = 0; i < kMaxBanks; ++i)
        Bind(dx, IDC_TT_BANK1 + UINT(i), m_bankButtons[std::size_t(i)]);
}

// ---- Helpers ----

int CTrunkTrackerView::BankCount() const {
    // Gives 0 without a rig or radio, so the loops over banks do nothing. The cap keeps to the
    // banks that TrunkIdBank can read.
    const Radio* radio = rig ? rig->radio : nullptr;
    return radio ? std::min<int>(radio->banks, kMaxBanks) : 0;
}

int CTrunkTrackerView::IdColumns() const {
    // One column stands for ten ID slots and for one bit of the bank word. 100 slots give 10
    // columns and 95 give 9, because the division drops the rest.
    const Radio* radio = rig ? rig->radio : nullptr;
    return radio ? std::min<int>(radio->idSlotsPerBank / 10, kMaxIdColumns) : 0;
}

int CTrunkTrackerView::ProfileInt(const char* key, int fallback) const {
    // The section is the rig's name, so rigs with different names keep separate settings. The
    // fallback also answers for a key not yet saved.
    if (!rig) return fallback;
    return int(CScanApp::GetScanApp()->GetProfileIntA(rig->name.c_str(), key, fallback));
}

void CTrunkTrackerView::WriteProfileInt(const char* key, int value) const {
    if (rig) CScanApp::GetScanApp()->WriteProfileInt(rig->name.c_str(), key, value);
}

void CTrunkTrackerView::SetLed(CiLedRectangleX& led, bool on) {
    if (led.m_hWnd) led.SetActive(on ? TRUE : FALSE);
}

void CTrunkTrackerView::SetIdDisplay(double value, long decimals) {
    if (!m_idDisplay.m_hWnd) return;
    m_idDisplay.SetPrecision(decimals);
    m_idDisplay.SetValue(value);
}

// Puts out the format lamps that FormatTalkgroupId lights. Both lists must name the same lamps, or
// one could stay lit after its call.
void CTrunkTrackerView::IdLedsOff() {
    for (CiLedRectangleX* led :
         {&m_edacsLed, &m_ltrLed, &m_dcsLed, &m_ctcssLed, &m_motorolaType1Led, &m_motorolaType2Led})
        SetLed(*led, false);
}

void CTrunkTrackerView::ColourLed(CiLedRectangleX& led) {
    if (!led.m_hWnd) return;
    led.SetColorProperty(led_rectangle::kActiveColor, ScanColor(scan_color::kHighlights));
    led.SetColorProperty(led_rectangle::kInactiveColor, kTrunkTrackerViewSilver);
}

// One bound control out of the three is enough, as forms differ. It does not promise that a given
// control exists, so callers still test the optional ones.
bool CTrunkTrackerView::ControlsReady() const {
    return m_statusLamps[0].m_hWnd != 0 || m_liveLamp.m_hWnd != 0 || m_displayLine1.m_hWnd != 0;
}

// Ends a replay by setting the recorder back to recording. A recorder in another mode is left as
// it is.
void CTrunkTrackerView::RecorderReturn() {
    if (m_audioLog && m_audioLog->m_mode == AUDIO_MODE_PLAY) m_audioLog->SetMode(AUDIO_MODE_RECORD);
}

void CTrunkTrackerView::ResumeIfManual() {
    if (m_vfoMode && frame) frame->OnResumeScanning();
}

// Wraps a key into a device pass-through command. The block is zeroed first, so fields not set
// here reach the engine as 0. The engine's answer is not passed on, and callers cannot tell
// whether the key was taken.
void CTrunkTrackerView::SendKey(BYTE argument, uint16_t index, int32_t id, int32_t value) {
    if (!rig) return;
    engine_command_block block{};
    block.op = ECMD_DEVICE_PASSTHROUGH;
    block.arg = argument;
    block.id = id;
    block.value = value;
    block.index = index;
    rig->EngineCommand(&block);
}

// Gives the root itself if it is a group, or, for a roster, the group in its first slot; later
// slots are not looked at. No document, an empty roster or another type gives null, which callers
// must test for. The pointer is borrowed from the document's tree.
Group* CTrunkTrackerView::DocumentGroup() const {
    auto* document = dynamic_cast<CObjectDoc*>(const_cast<CTrunkTrackerView*>(this)->GetDocument());
    Object* root = document ? document->GetRoot() : nullptr;
    if (!root) return nullptr;
    if (root->Type() == OBJECT_TYPE_GROUP) return static_cast<Group*>(root);
    if (root->Type() != OBJECT_TYPE_ROSTER || root->List().empty()) return nullptr;
    auto* slot = dynamic_cast<Slot*>(root->List().front());
    Object* held = slot ? slot->m_object : nullptr;
    return held && held->Type() == OBJECT_TYPE_GROUP ? static_cast<Group*>(held) : nullptr;
}

// ---- Initial update ----

void CTrunkTrackerView::OnInitialUpdate() {
    // The base goes first, since the code below works on windows that DoDataExchange has attached.
    // Further down the matrices get their size before their cells are set from the stored words;
    // that order must stay too.
    CRadioView::OnInitialUpdate();
    m_audioLog = rig ? rig->GetAudioLog() : nullptr;
    // Frequencies always in MHz with six decimals.
    m_hfInMHz = 0xFF;

    for (CiLedRectangleX* led :
         {&m_holdLed, &m_edacsLed, &m_ltrLed, &m_dcsLed, &m_ctcssLed, &m_motorolaType1Led,
          &m_motorolaType2Led, &m_scanModeLed, &m_flag31Led, &m_flag28Led, &m_flag30OffLed, &m_flag25Led,
          &m_idFlag0Led, &m_pausedLed, &m_idFlag5Led})
        ColourLed(*led);
    for (std::size_t i = 0; i < 5; ++i)
        ColourLed(m_statusLamps[i]);

    // Bank buttons: the number beside the image, one pixel row lower on tall buttons.
    CRect bank1;
    if (m_bankButtons[0].m_hWnd) m_bankButtons[0].GetClientRect(&bank1);
    for (int i = 0; i < kMaxBanks; ++i) {
        if (i >= 5 && i < 10 && !m_bankButtons[5].m_hWnd) continue;
        if (i >= 10 && !m_bankButtons[10].m_hWnd) continue;
        CXTPButton& button = m_bankButtons[std::size_t(i)];
        if (!button.m_hWnd) continue;
        button.SetTextImageRelation(xtpButtonOverlay);
        // Index 9 is bank 10, the first number with two digits, so from there on a smaller gap
        // makes room for it.
        button.SetBorderGap(i < 9 ? 7 : 4);
        button.SetImageGap(bank1.Height() > 16 ? 4 : 0);
    }

    // Pairs each key with the resource ID of its icon. The tool-tip loop goes through the same
    // table, so a key missing here gets neither icon nor tip from this set-up.
    const std::pair<CXTPButton*, UINT> icons[] = {
        {&m_button28465, 27421}, {&m_button28467, 27271},      {&m_button27313, 28498},
        {&m_button28469, 27450}, {&m_button28468, 28501},      {&m_button28638, 28638},
        {&m_button28463, 28499}, {&m_button28464, 28053},      {&m_button28462, 27350},
        {&m_button28466, 27872}, {&m_button28542, 28520},      {&m_button27553, 27531},
        {&m_button28543, 28543}, {&m_button28544, 28544},      {&m_selectScanListButton, 27767},
        {&m_button27029, 27029}, {&m_miniStatusButton, 27169}, {&m_recorderButton, 27036}};
    for (const auto& [button, icon] : icons)
        if (button->m_hWnd) button->SetIcon(CSize(32, 32), icon);
    // The keys' tips come from the string table.
    for (const auto& [button, icon] : icons)
        if (button->m_hWnd) ToolTips().AddTool(button, LPSTR_TEXTCALLBACK);

    if (m_idDisplay.m_hWnd) {
        m_idDisplay.SetColorProperty(seven_segment_analog::kSegmentColor, ScanColor(scan_color::kDigits));
        m_idDisplay.SetColorProperty(seven_segment_analog::kBackgroundColor,
                                     ScanColor(scan_color::kDigitBackground));
    }
    for (CiLabelX* line : {&m_displayLine1, &m_displayLine2}) {
        if (!line->m_hWnd) continue;
        line->SetFontColor(ScanColor(scan_color::kDigits));
        line->SetColorProperty(label::kBackgroundColor, ScanColor(scan_color::kDigitBackground));
    }

    const int banks = BankCount();
    const int columns = IdColumns();
    // The matrices take their size from the radio: a row per bank, a column per ID slot.
    if (m_trunkIdMatrix.m_hWnd) {
        // At least one row and one column: the matrix keeps a cell even when there is no radio and
        // both counts are 0.
        m_trunkIdMatrix.SetRowCount(std::max(banks, 1));
        m_trunkIdMatrix.SetColumnCount(std::max(columns, 1));
    }
    if (m_trunkBankModeMatrix.m_hWnd) {
        m_trunkBankModeMatrix.SetRowCount(std::max(banks, 1));
        m_trunkBankModeMatrix.SetColumnCount(1);
    }
    for (CiLedMatrixX* leds : {&m_bankLeds1, &m_bankLeds2}) {
        if (!leds->m_hWnd) continue;
        leds->SetRowCount(1);
        leds->SetColumnCount(leds == &m_bankLeds1 && banks <= 5 ? 5 : 10);
    }
    for (int i = 0; i < banks; ++i) {
        char key[24];
        std::snprintf(key, sizeof key, "TrunkIDBank%d", i);
        uint16_t word = uint16_t(ProfileInt(key, 0));
        // These bits tell of an exchange with the scanner that a saved word knows nothing about.
        // With TT_BANK_VALID off, the first valid word reported differs from this one, so the
        // status display takes it over and saves it.
        word &= uint16_t(~(TT_BANK_FROM_SCANNER | TT_BANK_VALID | TT_BANK_CHANGE_PENDING));
        m_trunkIdBanks[std::size_t(i)] = word;
        if (m_trunkBankModeMatrix.m_hWnd &&
            i < m_trunkBankModeMatrix.GetLongProperty(led_matrix::kRowCount)) {
            m_trunkBankModeMatrix.SetIndicatorCaption(i, 0, (word & TT_BANK_SHOWS_SCAN) ? "SCAN" : "SRCH");
            m_trunkBankModeMatrix.SetIndicatorActive(i, 0, TRUE);
        }
        if (m_trunkIdMatrix.m_hWnd)
            for (int j = 0; j < columns; ++j)
                m_trunkIdMatrix.SetIndicatorActive(i, j, (word >> j) & 1);
    }

    const struct {
        CiSwitchSliderX* control;
        const char* key;
        BYTE op;
    } switches[] = {{&m_squelchModeSwitch, "SquelchMode", 38},
                    {&m_priorityModeSwitch, "PriorityMode", 37},
                    {&m_dataSkipSwitch, "DataSkip", 39}};
    for (const auto& s : switches) {
        if (!s.control->m_hWnd) continue;
        // The position is set without an event, so the switch handlers do not run during set-up.
        // ApplySwitch is then called once for each switch present. A key not yet saved gives
        // position 0, which is Off.
        s.control->SetPositionNoEvent(ProfileInt(s.key, 0));
        ApplySwitch(*s.control, s.key, s.op);
    }
}

// ---- Tool-tips ----

std::string CTrunkTrackerView::BankToolTipText(UINT controlId) const {
    // Expects an ID from the bank button range, which OnToolTipNotify has checked. The first
    // button gives number 1 here and index 0 below.
    const unsigned number = controlId - (IDC_TT_BANK1 - 1);
    char text[128];
    std::snprintf(text, sizeof text, "Bank %u", number);
    if (Group* group = DocumentGroup()) {
        const std::vector<Object*>& banks = group->Banks();
        const std::size_t index = controlId - IDC_TT_BANK1;
        if (index < banks.size() && banks[index]) {
            std::snprintf(text, sizeof text, "Bank %u: %-70s", number, banks[index]->m_name.c_str());
            std::string tip(text);
            // Cuts off the padding of %-70s: a bank named Police on the third button gives Bank 3:
            // Police. The text starts with Bank, so the search always finds a character that is
            // not a space.
            tip.erase(tip.find_last_not_of(' ') + 1);
            return tip.substr(0, 80);
        }
    }
    return text;
}

BOOL CTrunkTrackerView::OnToolTipNotify(UINT, NMHDR* header, LRESULT* result) {
    // A bank's name is looked up when the tip is asked for, so a renamed bank shows without new
    // set-up. Other controls get their text by control ID.
    return AnswerToolTipRequest(header, result, [this](UINT control) {
        if (control >= IDC_TT_BANK1 && control <= IDC_TT_BANK20) return BankToolTipText(control);
        return std::string(ControlTipText(control).c_str());
    });
}

// ---- Frequency, recorder and channel flags ----

void CTrunkTrackerView::ShowFrequency(DWORD hz) {
    if (Playback() || !rig) return;
    if (rig->DeviceStatus(&m_device) != 0) return;
    // During a scan the base is handed 0 in place of the changing frequency, except when the
    // current record's channel number is 0xFFF9.
    if (m_scanning && rig->currentRecord.channel_number != 0xFFF9) hz = 0;
    CRadioView::ShowFrequency(hz);
}

void CTrunkTrackerView::OnRecorderIndicator(CAudioLog* recorder, int indicator, int value) {
    CRadioView::OnRecorderIndicator(recorder, indicator, value);
    if (indicator == 6 && m_recorderButton.m_hWnd)
        m_recorderButton.SetCheck(value ? BST_CHECKED : BST_UNCHECKED);
}

void CTrunkTrackerView::SetVfoHold(int vfo, BYTE hold) {
    CRadioView::SetVfoHold(vfo, hold);
    RecorderReturn();
}

int CTrunkTrackerView::CompareSettings(const scan_vfo_record*, const scan_vfo_record*) {
    return 0;
}

void CTrunkTrackerView::LogStatusToRecorder(dal* record, BYTE trigger, BYTE searching,
                                            scan_engine* engineStatus, device* deviceStatus) {
    // Fills the three tag fields of the record and hands it to the rig. m_tagText1 to m_tagText3
    // keep the tags between calls, so a record logged without a device status, or with blank tags,
    // still gets the last known texts.
    if (!record || !rig) return;
    if (deviceStatus) {
        std::string tags[3] = {tt_device::AlphaTag(*deviceStatus, 1), tt_device::AlphaTag(*deviceStatus, 2),
                               tt_device::AlphaTag(*deviceStatus, 3)};
        if (engineStatus && engineStatus->mode == 7) tags[0] = " Manually Tuned";
        for (std::string& tag : tags) {
            char text[17];
            std::snprintf(text, sizeof text, "%-16.16s", tag.c_str());
            tag = TrimmedText(text);
        }
        // A new first line must not keep the other two from before. With FIRE and DISPATCH kept, a
        // report of POLICE and a blank second line leaves the second empty instead of DISPATCH.
        if (!tags[0].empty() && tags[0] != m_tagText1.c_str()) {
            m_tagText2 = "";
            m_tagText3 = "";
        }
        CString* kept[3] = {&m_tagText1, &m_tagText2, &m_tagText3};
        for (int i = 0; i < 3; ++i)
            if (!tags[i].empty()) *kept[i] = tags[i].c_str();
    }
    const CString* kept[3] = {&m_tagText1, &m_tagText2, &m_tagText3};
    for (int i = 0; i < 3; ++i) {
        // The fields start at bytes 53, 103 and 153. Zeroing 50 bytes and copying at most 49
        // leaves a terminator in each and no remains of an earlier text.
        char* field = reinterpret_cast<char*>(record->bytes) + 53 + 50 * i;
        std::memset(field, 0, 50);
        std::strncpy(field, kept[i]->c_str(), 49);
    }
    if (searching == 0 && trigger == 8) trigger = 2;
    rig->LogStatus(record, trigger);
}

void CTrunkTrackerView::UpdateChannelFlags(Chan* channel, device* deviceStatus) {
    if (!channel || !deviceStatus) return;
    const scan_vfo_record& current = deviceStatus->current_vfo;
    // This comparison must come before the copy below, which makes the two sides equal.
    const bool changed = channel->parm.attenuation != current.attenuation ||
                         channel->parm.lockout_counter != current.lockout_counter;
    channel->parm.attenuation = current.attenuation;
    channel->parm.lockout_counter = current.lockout_counter;
    // Without a difference the list is not redrawn and the document not marked, so merely landing
    // on a channel does not make the document need saving.
    if (!changed) return;
    if (CScanListPane* list = frame ? frame->ScanListRole() : nullptr) list->RefreshObject(channel);
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
}

// ---- Document hints ----

void CTrunkTrackerView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
    auto* document = dynamic_cast<CObjectDoc*>(GetDocument());
    // TrunkRemoteCommands turns this object and the hint into command texts and decides whether
    // the base class hears of the hint. Object, group and radio may each be null when passed on.
    Object* object = document ? document->HintObject() : nullptr;
    const TrunkRemoteBatches out =
        TrunkRemoteCommands(object, hint, DocumentGroup(), rig ? rig->radio : nullptr);
    // Batches go out in the order they were built. Without a rig they are dropped, but the base
    // call still depends on callBase alone.
    if (rig)
        for (const std::string& batch : out.batches) {
            // The copy gives RawCommand a buffer of writable characters, which the const batch
            // cannot.
            std::string text = batch;
            rig->RawCommand(text.data());
        }
    if (out.callBase) CRadioView::OnUpdate(sender, hint, hintObject);
}
