// The trunking data analyzer pane: its maps, controls, the off / waiting / analysing states on
// the 100 ms timer, band plans, the channel load and the two sorted lists.
#include "mfc/precompiled.h"

#include "trunking/tda_view.h"

#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "shell/Veltrim.h"
#include "shell/glyphs.h"
#include "shell/rig.h"

#include "dravik/id_record.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/scan_colors.h"
#include "mfc/common_controls.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/resources.h"
#include "win/clock.h"

#include <QColor>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

// Lets the framework create the pane from its run-time class, for which the constructor must take
// no arguments.
IMPLEMENT_DYNCREATE(CTDAView, CFormView)

namespace {
constexpr UINT_PTR kTimer = 0;
// These numbers identify the events in the sink map below and must match the ones the controls
// fire.
constexpr int kPowerChanged = 2, kSystemSwitchMoved = 1, kGaugeClicked = 5;
constexpr const char* kSection = "TrunkingDataAnalyzer";
} // namespace

BEGIN_MESSAGE_MAP(CTDAView, CFormView)
ON_WM_SIZE()
ON_WM_TIMER()
ON_COMMAND(IDC_TDA_LOG_SETTINGS, OnLogSettings)
ON_COMMAND(IDC_TDA_TRUNK_SETTINGS, OnTrunkSettings)
ON_NOTIFY(UDN_DELTAPOS, IDC_TDA_SEGMENT_SPIN, OnSegmentSpin)
ON_NOTIFY_EX(TTN_NEEDTEXTA, 0, OnToolTipText)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CTDAView, CFormView)
ON_EVENT(CTDAView, IDC_TDA_POWER, kPowerChanged, OnPowerChanged, VTS_NONE)
ON_EVENT(CTDAView, IDC_TDA_SYSTEM_SWITCH, kSystemSwitchMoved, OnSystemSwitchMoved, VTS_NONE)
ON_EVENT(CTDAView, IDC_TDA_LOAD_GAUGE, kGaugeClicked, OnGaugeClicked, VTS_NONE)
END_EVENTSINK_MAP()

// ---- Band plans ----

std::optional<uint32_t> BandPlan::Frequency(unsigned c) const {
    // The first segment that holds the number wins, and a number in a gap gives no value. In the
    // 800 plan channel 100 gives 851012500 + 100 * 25000 = 853512500, while 760 to 814 belong to
    // no segment.
    for (int i = 0; i < segments; ++i)
        if (first[std::size_t(i)] <= c && c < unsigned(first[std::size_t(i)]) + count[std::size_t(i)])
            return base[std::size_t(i)] + (c - first[std::size_t(i)]) * step[std::size_t(i)];
    return std::nullopt;
}

namespace {
// Covers the channels from first up to first + count - 1, with `step` Hz between neighbours and
// `base` the frequency of the first one.
struct Segment {
    uint16_t first, count;
    uint32_t base, step;
};
// The counts follow from the channel ranges: 815 with 17 channels ends at 831, and 961 with 62
// ends at 1022, the limits that ClassifyMotorolaCommand uses.
constexpr Segment k800[] = {{0, 720, 851012500, 25000},
                            {720, 40, 866000000, 25000},
                            {815, 17, 867000000, 25000},
                            {961, 62, 867425000, 25000},
                            {958, 1, 868975000, 25000}};
// Differs from the plain plan only below channel 720: 0 to 599 start at 851000000 and 600 to 719
// at 866012500.
constexpr Segment k800Split[] = {{0, 600, 851000000, 25000},  {600, 120, 866012500, 25000},
                                 {720, 40, 866000000, 25000}, {815, 17, 867000000, 25000},
                                 {961, 62, 867425000, 25000}, {958, 1, 868975000, 25000}};
constexpr Segment k900[] = {{0, 478, 935012500, 12500}};
// Indexed by plan kind, 0 to 6. Kinds 0 and 1 share a name and a table; 1 is the kind chosen for
// Type I.
constexpr const char* kPlanNames[] = {"800", "800", "EDACS", "900", "800 Split", "400", "150"};
// The system kinds the analyzer decodes, in the order of its system switch's positions.
constexpr BYTE kTdaSwitchKinds[] = {ID_KIND_MOTOROLA_TYPE_I, ID_KIND_MOTOROLA_TYPE_II, ID_KIND_EDACS};
bool TdaSystemKind(int kind) {
    return std::find(std::begin(kTdaSwitchKinds), std::end(kTdaSwitchKinds), kind) !=
           std::end(kTdaSwitchKinds);
}
} // namespace

const char* BandPlanName(int kind) {
    return kind >= 0 && kind <= 6 ? kPlanNames[kind] : "";
}

// Base, step and first channel matter only to the user plans, kinds 5 and 6; the others come from
// the fixed tables.
BandPlan MakeBandPlan(int kind, uint32_t base, uint32_t step, uint16_t firstChannel) {
    BandPlan plan;
    // Copies a table into the plan's parallel arrays. There is no bounds check, so the arrays must
    // hold the longest table, now six segments.
    const auto fill = [&plan](const Segment* segments, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            plan.first[i] = segments[i].first;
            plan.count[i] = segments[i].count;
            plan.base[i] = segments[i].base;
            plan.step[i] = segments[i].step;
        }
        plan.segments = BYTE(n);
    };
    switch (kind) {
    case 0:
    case 1:
        fill(k800, std::size(k800));
        break;
    case 3:
        fill(k900, std::size(k900));
        break;
    case 4:
        fill(k800Split, std::size(k800Split));
        break;
    case 5:
    case 6: {
        // A user plan is a single segment of 380 channels. With first channel 380, base 406000000
        // and step 25000 it covers 380 to 759, and channel 400 is 406500000.
        const Segment user{firstChannel, 380, base, step};
        fill(&user, 1);
        break;
    }
    default: // EDACS: channels are not numbered by a plan
        break;
    }
    return plan;
}

// Picks the plan kind for a Type II control channel by its frequency. In the 900, 150 and 400
// branches it also sets that band's flag and clears the other two, so that these flags and the
// kind agree. The last branch changes no flag and only reads the split one.
int TypeTwoPlanKind(uint32_t hz, uint32_t& flags) {
    if (hz >= 935012500) {
        flags = (flags | TDA_BAND_900) & ~uint32_t(TDA_BAND_150 | TDA_BAND_400);
        return 3;
    }
    if (hz <= 224999999) {
        flags = (flags | TDA_BAND_150) & ~uint32_t(TDA_BAND_900 | TDA_BAND_400);
        return 6;
    }
    // Reached only by frequencies above 224999999, so 460000000 gives kind 5, whereas 155000000
    // has already left with kind 6.
    if (hz <= 851012499) {
        flags = (flags | TDA_BAND_400) & ~uint32_t(TDA_BAND_150 | TDA_BAND_900);
        return 5;
    }
    return (flags & TDA_BAND_800_SPLIT) ? 4 : 0;
}

// ---- Construction and controls ----

CTDAView::CTDAView() : CFormView(IDD_TDA_VIEW) {}
CTDAView::~CTDAView() = default;

BOOL CTDAView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                      UINT id, CCreateContext* context) {
    if (!CFormView::Create(className, windowName, style, rect, parent, id, context)) return FALSE;
    // The parent frame can be asked for only once the window exists. In a frame of another kind
    // `rig` stays as it was, which is why the methods test it before use.
    if (auto* radioFrame = dynamic_cast<CRadioFrame*>(GetParentFrame())) {
        rig = radioFrame->m_pRig;
        radio = rig ? rig->radio : nullptr;
    }
    return TRUE;
}

void CTDAView::DoDataExchange(CDataExchange* dx) {
    CFormView::DoDataExchange(dx);
    const std::pair<UINT, CWnd*> controls[] = {{IDC_TDA_LOG_SETTINGS, &m_logSettings},
                                               {IDC_TDA_TRUNK_SETTINGS, &m_trunkSettings},
                                               {IDC_TDA_BUTTON_27800, &m_button27800},
                                               {IDC_TDA_PLAN_NAME, &m_planName},
                                               {IDC_TDA_MESSAGES, &m_messages},
                                               {IDC_TDA_IDS, &m_ids},
                                               {IDC_TDA_POWER, &m_power},
                                               {IDC_TDA_LOAD_GAUGE, &m_loadGauge},
                                               {IDC_TDA_SEGMENT_SPIN, &m_segmentSpin},
                                               {IDC_TDA_SYSTEM_SWITCH, &m_systemSwitch},
                                               {IDC_TDA_ACTIVITY_LED, &m_activityLed},
                                               {IDC_TDA_LOGGING_LED, &m_loggingLed},
                                               {IDC_TDA_ANALYSING_LED, &m_analysingLed},
                                               {IDC_TDA_BASE_FREQUENCY, &m_baseFrequency},
                                               {IDC_TDA_SEGMENT, &m_segment},
                                               {IDC_TDA_STEP, &m_step},
                                               {IDC_TDA_FIRST_CHANNEL, &m_firstChannel},
                                               {IDC_TDA_COUNTER_SUM, &m_counterSum},
                                               {IDC_TDA_INTERVAL_MESSAGES, &m_intervalMessages},
                                               {IDC_TDA_TOTAL_MESSAGES, &m_totalMessages},
                                               {IDC_TDA_SYSTEM_ID, &m_systemId}};
    // Binds a control only if it is not bound yet and the form has it, so a repeated exchange does
    // no harm. One that the form lacks keeps a null m_hWnd, and that is what the many tests of
    // m_hWnd in this class are for.
    for (const auto& [id, control] : controls)
        if (!control->m_hWnd && GetDlgItem(int(id))) DDX_Control(dx, int(id), *control);
}

// With no power switch on the form the analyzer counts as off.
bool CTDAView::PowerOn() const {
    return m_power.m_hWnd && m_power.GetActive();
}

void CTDAView::SetLoggingLed() {
    const bool any = std::any_of(log.m_outputs.begin(), log.m_outputs.end(),
                                 [](const LogOutput& form) { return form.on; });
    if (m_loggingLed.m_hWnd) m_loggingLed.SetActive(any);
}

// One call handles one group: the band plan with the system ID, or the three counters when
// `counters` is true. Blanking all of them takes two calls.
void CTDAView::BlankDisplays(bool blank, bool counters) {
    CInstrumentCtrl* plan[] = {&m_baseFrequency, &m_segment, &m_step, &m_firstChannel, &m_systemId};
    CInstrumentCtrl* counts[] = {&m_counterSum, &m_intervalMessages, &m_totalMessages};
    for (CInstrumentCtrl* display : plan)
        if (display->m_hWnd && !counters) display->SetBoolProperty(seven_segment_integer::kBlank, blank);
    for (CInstrumentCtrl* display : counts)
        if (display->m_hWnd && counters) display->SetBoolProperty(seven_segment_integer::kBlank, blank);
}

void CTDAView::OnInitialUpdate() {
    // Must come first: the tool-tips, fonts and colours below need the controls this call brings
    // up.
    CFormView::OnInitialUpdate();
    tooltip.Create(this);
    tooltip.Activate(TRUE);
    // Registers each child except those with ID -1, the plain captions. The text is asked for when
    // a tip is about to show, so OnToolTipText can give the state of that moment.
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetNextWindow()) {
        if (child->GetDlgCtrlID() == -1) continue;
        tooltip.AddTool(child, LPSTR_TEXTCALLBACK);
    }
    if (m_trunkSettings.m_hWnd) m_trunkSettings.SetIcon(AfxGetApp()->LoadIcon(27359));
    if (m_button27800.m_hWnd) m_button27800.SetIcon(AfxGetApp()->LoadIcon(27750));
    if (auto* app = dynamic_cast<CVeltrimApp*>(AfxGetApp())) {
        LOGFONTA shared{};
        app->GetDefaultLogFont(&shared);
        // The window does not own a font it is given, so the font is a member and lives as long as
        // the pane.
        if (font.CreateFontIndirect(&shared)) SetFont(&font);
    }
    const COLORREF digits = ScanColor(scan_color::kAnalyzerDigits);
    const COLORREF background = ScanColor(scan_color::kAnalyzerBackground);
    if (m_planName.m_hWnd) {
        m_planName.SetFontColor(digits);
        m_planName.SetColorProperty(label::kBackgroundColor, background);
    }
    for (CInstrumentCtrl* display :
         std::initializer_list<CInstrumentCtrl*>{&m_systemId, &m_segment, &m_step, &m_firstChannel,
                                                 &m_counterSum, &m_intervalMessages, &m_totalMessages}) {
        if (!display->m_hWnd) continue;
        display->SetColorProperty(seven_segment_integer::kSegmentColor, digits);
        display->SetColorProperty(seven_segment_integer::kBackgroundColor, background);
    }
    if (m_baseFrequency.m_hWnd) {
        m_baseFrequency.SetColorProperty(seven_segment_analog::kSegmentColor, digits);
        m_baseFrequency.SetColorProperty(seven_segment_analog::kBackgroundColor, background);
        // Four decimals are what ShowBandSegment supplies, steps of 100 Hz.
        m_baseFrequency.SetPrecision(4);
    }
    if (m_loadGauge.m_hWnd) {
        m_loadGauge.SetDoubleProperty(linear_gauge::kMinimum, 0);
        m_loadGauge.SetDoubleProperty(linear_gauge::kMaximum, 100);
    }
    if (m_systemSwitch.m_hWnd) {
        // Positions 0, 1 and 2 index kTdaSwitchKinds; captions and kinds have to keep the same
        // order.
        m_systemSwitch.SetPositionCount(3);
        m_systemSwitch.SetPositionCaptions("Type I,Type II,EDACS");
    }
    // The order of the columns is part of the lists' logic: AddMessageRow reads the key back from
    // columns 5 and 1, AddIdRow from columns 5 and 0.
    const struct {
        CListCtrl* list;
        std::array<std::pair<const char*, int>, 6> columns;
        std::array<int, 6> formats;
    } lists[] = {{&m_messages,
                  {{{"Type", 80}, {"Cmd", 35}, {"Grp", 30}, {"ID", 40}, {"Info", 110}, {"Sort", 35}}},
                  {LVCFMT_LEFT, LVCFMT_CENTER, LVCFMT_CENTER, LVCFMT_CENTER, LVCFMT_LEFT, LVCFMT_CENTER}},
                 {&m_ids,
                  {{{"ID", 40}, {"Grp", 30}, {"Type", 100}, {"Date", 80}, {"Time", 80}, {"Sort", 35}}},
                  {LVCFMT_CENTER, LVCFMT_CENTER, LVCFMT_LEFT, LVCFMT_LEFT, LVCFMT_LEFT, LVCFMT_CENTER}}};
    for (const auto& l : lists) {
        if (!l.list->m_hWnd) continue;
        l.list->SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
        for (int i = 0; i < 6; ++i)
            l.list->InsertColumn(i, l.columns[std::size_t(i)].first, l.formats[std::size_t(i)],
                                 l.columns[std::size_t(i)].second);
    }
    const std::string name = RigName();
    // Started before the LED is set, which reads the log's outputs.
    log.Start(("TDA_" + name).c_str());
    log.m_title = name + " Trunking Data Analyzer Recording";
    SetLoggingLed();
    // The settings must be in the bank before SetBandPlan, which takes the user band's base, step
    // and first channel from there. SetChannelState ignores its calls until this has run.
    LoadSettings();
    SetBandPlan(plan_kind);
    // Both groups stay dark until power and StartAnalysis turn them on.
    BlankDisplays(true, false);
    BlankDisplays(true, true);
}

BOOL CTDAView::PreTranslateMessage(MSG* msg) {
    // The tool-tip sees mouse messages only if they are passed on before they are dispatched.
    tooltip.RelayEvent(msg);
    return CFormView::PreTranslateMessage(msg);
}

// ---- Settings ----

void CTDAView::LoadSettings() {
    CScanApp* app = CScanApp::GetScanApp();
    const auto get = [app](const char* key, int fallback) {
        return app->GetProfileIntA(kSection, key, fallback);
    };
    // Set without the event: OnPowerChanged saves the settings, and running it here would write
    // the bank before it has been read.
    if (m_power.m_hWnd) m_power.SetActiveNoEvent(get("PowerSwitch", 0) != 0);
    // A stored position outside 0 to 2 is pulled back to the nearest one the switch has.
    if (m_systemSwitch.m_hWnd)
        m_systemSwitch.SetPositionNoEvent(std::clamp(int(get("SystemSwitch", 0)), 0, 2));
    bank.m_bankFlags = uint32_t(get("Flags", 0));
    bank.m_baseFrequency = uint32_t(get("BaseFreq", 406000000));
    bank.m_bandPlanStep = uint32_t(get("StepSize", 25000));
    bank.m_bandPlanOffset = uint16_t(get("OffsetChan", 380));
    // An unknown system type is none.
    const int type = get("SystemType", ID_KIND_MOTOROLA_TYPE_II);
    // Keeps a stored number that no decoder handles from becoming the system type.
    bank.m_trunkType = BYTE(TdaSystemKind(type) ? type : ID_KIND_NONE);
    for (int i = 0; i < 8; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "FleetMap%d", i);
        // A size code has four bits; anything above them in the stored number is dropped.
        bank.m_fleetMap[i] = BYTE(get(key, 0) & 0xF);
    }
    // Any value but 0 opens SetChannelState.
    settings_loaded = 255;
}

// Writes the whole set each time, with the keys that LoadSettings reads. Both need the same change
// when a setting is added.
void CTDAView::SaveSettings() {
    CScanApp* app = CScanApp::GetScanApp();
    const auto put = [app](const char* key, int value) { app->WriteProfileInt(kSection, key, value); };
    put("PowerSwitch", PowerOn() ? 1 : 0);
    put("SystemSwitch", m_systemSwitch.m_hWnd ? int(m_systemSwitch.GetPosition()) : 0);
    put("Flags", int(bank.m_bankFlags));
    put("BaseFreq", int(bank.m_baseFrequency));
    put("StepSize", int(bank.m_bandPlanStep));
    put("OffsetChan", int(uint16_t(bank.m_bandPlanOffset)));
    put("SystemType", bank.m_trunkType);
    for (int i = 0; i < 8; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "FleetMap%d", i);
        put(key, bank.m_fleetMap[i]);
    }
    settings_loaded = 255;
}

// ---- States ----

void CTDAView::SetChannelState(Rig* target, const scan_vfo_record* record) {
    // A channel may be reported before the pane has its settings; acting on it then would work
    // with an unfilled bank.
    if (!settings_loaded) return;
    if (target) rig = target;
    // No record means that the channel is gone: the watch on the radio is broken off if the driver
    // is busy, and the pane goes off.
    if (!record) {
        device status{};
        // The break serves events while it waits, and one of them may destroy this pane. The token
        // is taken beforehand, because afterwards nothing of the object may be read until it says
        // the object still lives.
        const auto alive = LifeToken();
        if (rig && rig->DeviceStatus(&status) == 0 && status.driver_state != 0) rig->DeviceBreak();
        if (!*alive) return; // closed while the break waited
        // The timer is left running here; its next tick finds TDA_OFF and ends it.
        state = TDA_OFF;
        if (m_activityLed.m_hWnd) m_activityLed.SetActive(FALSE);
        if (m_analysingLed.m_hWnd) m_analysingLed.SetActive(FALSE);
        return;
    }
    // Only a new frequency brings in the record's system and clears what was gathered. A repeated
    // report of the same channel keeps lists and counters.
    if (record->frequency != channel.frequency) {
        bool known = true;
        switch (record->id.system) {
        case ID_KIND_MOTOROLA_TYPE_I:
            bank.m_trunkType = ID_KIND_MOTOROLA_TYPE_I;
            plan_kind = 1;
            if (m_systemSwitch.m_hWnd) m_systemSwitch.SetPositionNoEvent(0);
            break;
        case ID_KIND_MOTOROLA_TYPE_II:
            bank.m_trunkType = ID_KIND_MOTOROLA_TYPE_II;
            if (m_systemSwitch.m_hWnd) m_systemSwitch.SetPositionNoEvent(1);
            // May change the bank's band flags as well as give the plan kind.
            plan_kind = BYTE(TypeTwoPlanKind(record->frequency, bank.m_bankFlags));
            break;
        case ID_KIND_EDACS:
            bank.m_trunkType = ID_KIND_EDACS;
            plan_kind = 2;
            if (m_systemSwitch.m_hWnd) m_systemSwitch.SetPositionNoEvent(2);
            break;
        // A system the analyzer does not decode leaves type and plan kind as they were.
        default:
            known = false;
            break;
        }
        (void)known;
        // Comes after plan_kind is set, since the reset rebuilds the plan from it.
        ResetAnalysis();
    }
    // The same channel again (the radio view's VFO write) keeps the system the pane watches it
    // as: the record's own is the radio's, not the one chosen here.
    const BYTE system = channel.id.system;
    // Compared before the assignment below, which overwrites the old frequency.
    const bool sameChannel = record->frequency == channel.frequency;
    channel = *record;
    if (sameChannel) channel.id.system = system;
    // Only arms the timer. The watch itself starts in OnTimer, once the radio is ready.
    if (PowerOn()) {
        state = TDA_WAITING;
        SetTimer(kTimer, 100, nullptr);
        if (m_analysingLed.m_hWnd) m_analysingLed.SetActive(FALSE);
    } else {
        state = TDA_OFF;
    }
}

void CTDAView::StartAnalysis() {
    const uint32_t f = channel.frequency;
    // Without a switch the system is taken as Type II, position 1.
    long position = m_systemSwitch.m_hWnd ? m_systemSwitch.GetPosition() : 1;
    if (position == 0 && (f > 868999999 || f < 851000000)) {
        // Type I lives in the 800 MHz band only.
        position = 1;
        if (m_systemSwitch.m_hWnd) m_systemSwitch.SetPositionNoEvent(1);
    }
    if (position == 0) {
        BlankDisplays(false, false);
        bank.m_bankFlags = 0;
        SetSystemType(ID_KIND_MOTOROLA_TYPE_I);
    } else if (position == 1) {
        BlankDisplays(false, false);
        // The flags must be right before SetSystemType, which derives the plan kind from them.
        // 936000000 gives the 900 flag, 855000000 none, 460000000 the 400 flag and 155000000 the
        // 150 flag; below 150000000 they stay as they were.
        if (f >= 935012500)
            bank.m_bankFlags = TDA_BAND_900;
        else if (f >= 851000000)
            bank.m_bankFlags = 0;
        else if (f >= 406000000)
            bank.m_bankFlags = TDA_BAND_400;
        else if (f >= 150000000)
            bank.m_bankFlags = TDA_BAND_150;
        SetSystemType(ID_KIND_MOTOROLA_TYPE_II);
    } else {
        // EDACS has no plan segments to show, so the plan displays go dark.
        BlankDisplays(true, false);
        SetSystemType(ID_KIND_EDACS);
    }
    if (rig) {
        // The break waits on the radio and serves the program's events meanwhile (the wait holds
        // this pane's timer, whose tick would start a second watch under it): what they changed
        // is read after it.
        const auto alive = LifeToken();
        rig->DeviceBreak();
        if (!*alive) return; // closed while the break waited
        // Power may have been turned off during the break; OnPowerChanged has then already put the
        // pane off, and no watch may start.
        if (!PowerOn()) return;
        // Read after the break, so that a type changed meanwhile is the one the radio watches.
        channel.id.system = SystemType();
        rig->TrunkWatch(&channel);
    }
    // Also reached without a rig. From here on OnTrunkData accepts records and the timer works out
    // the load.
    state = TDA_ANALYSING;
    if (m_analysingLed.m_hWnd) m_analysingLed.SetActive(TRUE);
    SetLoggingLed();
}

// The one place where bank, channel, plan kind and saved settings are brought into line. For Type
// II the band flags must be set before the call.
void CTDAView::SetSystemType(BYTE type) {
    bank.m_trunkType = type;
    channel.id.system = type;
    if (type == ID_KIND_MOTOROLA_TYPE_I) {
        plan_kind = 1;
    } else if (type == ID_KIND_MOTOROLA_TYPE_II) {
        const uint32_t f = bank.m_bankFlags;
        // The first flag set decides, in the order 900, 150, 400, split; with none it is the plain
        // 800 plan.
        plan_kind = (f & TDA_BAND_900)         ? 3
                    : (f & TDA_BAND_150)       ? 6
                    : (f & TDA_BAND_400)       ? 5
                    : (f & TDA_BAND_800_SPLIT) ? 4
                                               : 0;
    } else if (type == ID_KIND_EDACS) {
        plan_kind = 2;
    }
    // A type that is not decoded keeps the plan shown, but is saved all the same.
    if (TdaSystemKind(type)) SetBandPlan(plan_kind);
    SaveSettings();
}

void CTDAView::SetBandPlan(int kind) {
    // Built afresh from the bank, so a base that FormatRecord learned from a system ID is replaced
    // by the stored one.
    plan = MakeBandPlan(kind, bank.m_baseFrequency, bank.m_bandPlanStep, uint16_t(bank.m_bandPlanOffset));
    // A rebuilt plan may hold fewer segments than the one shown.
    if (plan.segments && segment_index >= plan.segments) segment_index = BYTE(plan.segments - 1);
    ShowBandSegment();
}

// The caption follows plan_kind, not the argument of SetBandPlan, so plan_kind has to be set
// before either is called.
void CTDAView::ShowBandSegment() {
    if (m_planName.m_hWnd) m_planName.SetCaption(BandPlanName(plan_kind));
    if (plan_kind == 2 || plan.segments == 0) return;
    // Holds the index inside the plan; the display counts from 1 where the index counts from 0.
    const std::size_t i = std::min<std::size_t>(segment_index, plan.segments - 1u);
    if (m_segment.m_hWnd) m_segment.SetValue(long(i + 1));
    if (m_baseFrequency.m_hWnd) {
        // Whole MHz, then four digits of 100 Hz below it.
        const uint32_t base = plan.base[i];
        char text[32];
        // A base of 851012500 becomes 851.0125: 851 whole MHz, then 12500 / 100 = 125 padded to
        // four digits. Without the padding it would read 851.125.
        std::snprintf(text, sizeof text, "%u.%04u", base / 1000000, (base % 1000000) / 100);
        m_baseFrequency.SetValue(std::strtod(text, nullptr));
    }
    if (m_step.m_hWnd) m_step.SetValue(long(plan.step[i]));
    if (m_firstChannel.m_hWnd) m_firstChannel.SetValue(long(plan.first[i]));
}

void CTDAView::ResetAnalysis() {
    load_percent = load_smoothed = 0;
    // Zero means that no interval has begun; the next tick of UpdateChannelLoad only notes its
    // start.
    load_tick = 0;
    messages_total = messages_interval = counter_sum = 0;
    tick_count = 0;
    // Forgets a first word heard before the reset, so that it cannot pair with a word of another
    // channel.
    previous_osw = {};
    if (m_messages.m_hWnd) m_messages.DeleteAllItems();
    if (m_ids.m_hWnd) m_ids.DeleteAllItems();
    if (m_activityLed.m_hWnd) m_activityLed.SetActive(FALSE);
    // FFFF stands in the display until a system ID or scan marker word brings a number.
    if (m_systemId.m_hWnd) m_systemId.SetValue(0xFFFF);
    for (CiSevenSegmentIntegerX* display : {&m_counterSum, &m_intervalMessages, &m_totalMessages})
        if (display->m_hWnd) display->SetValue(0);
    SetBandPlan(plan_kind);
    if (m_loadGauge.m_hWnd) m_loadGauge.SetPointerPosition(0, 0);
    SetLoggingLed();
}

void CTDAView::OnTimer(UINT_PTR id) {
    // The log gets each timer message that arrives here, before the test that lets only this
    // pane's own timer through.
    log.OnTimer();
    CFormView::OnTimer(id);
    if (id != kTimer) return;
    switch (state) {
    case TDA_OFF:
        KillTimer(kTimer);
        if (m_analysingLed.m_hWnd) m_analysingLed.SetActive(FALSE);
        break;
    case TDA_WAITING: {
        // Stopped before the radio is asked, and armed again below only as the answer allows. If a
        // status call fails it stays stopped until SetChannelState or OnPowerChanged arms it.
        KillTimer(kTimer);
        device status{};
        scan_engine engine{};
        if (!rig || rig->DeviceStatus(&status) != 0 || rig->EngineStatus(&engine) != 0) break;
        // The radio must be paused on the channel and done with its commands.
        if (engine.mode == 7 && status.driver_state == 0) {
            // Armed only once started: the start's break waits on the radio, and a tick then
            // would start a second watch under it.
            const auto alive = LifeToken();
            StartAnalysis();
            // The start may have ended with the pane closed or switched off; only a pane still
            // alive and on goes on ticking.
            if (*alive && state != TDA_OFF) SetTimer(kTimer, 100, nullptr);
        } else {
            // The radio is not ready yet: asked again after 750 ms, less often than the 100 ms of
            // the running analysis.
            SetTimer(kTimer, 750, nullptr);
        }
        break;
    }
    case TDA_ANALYSING:
        UpdateChannelLoad();
        break;
    default:
        break;
    }
}

void CTDAView::UpdateChannelLoad() {
    // The tick counter wraps, but the unsigned difference taken below stays right across one wrap.
    const DWORD now = GetTickCount();
    if (load_tick == 0) {
        tick_count = 0;
        load_tick = now;
        return;
    }
    // Ten ticks of 100 ms make an interval of about a second. The real length comes from the
    // clock, as ticks can be late.
    if (++tick_count > 9) {
        tick_count = 0;
        // Words per second that the control channel is taken to carry. Over 1000 ms a Motorola
        // channel is expected to give 42.86 words, so 30 heard make a load of 70 percent.
        const double rate = SystemType() == ID_KIND_EDACS ? 66.66666 : 42.85714;
        const double expected = double(DWORD(now - load_tick)) * rate / 1000.0;
        load_tick = now;
        // An interval that expects nothing (no time passed) leaves the load as it was.
        if (expected > 0) load_percent = messages_interval * 100.0 / expected;
        // The interval's count joins the total before it is cleared; ResetAnalysis is what clears
        // the total.
        messages_total += messages_interval;
        if (m_totalMessages.m_hWnd) m_totalMessages.SetValue(long(messages_total));
        if (m_intervalMessages.m_hWnd) m_intervalMessages.SetValue(long(messages_interval));
        if (m_counterSum.m_hWnd) m_counterSum.SetValue(long(counter_sum));
        if (m_activityLed.m_hWnd) m_activityLed.SetActive(messages_interval != 0);
        messages_interval = 0;
        counter_sum = 0;
    }
    // Runs on each tick, not just at the end of an interval: the pointer moves a tenth of the way
    // to the load, so a jump from 0 to 70 first shows 7 and climbs from there.
    load_smoothed = load_smoothed - load_smoothed / 10 + load_percent / 10;
    if (m_loadGauge.m_hWnd) m_loadGauge.SetPointerPosition(0, load_smoothed);
}

void CTDAView::OnTrunkData(const scan_event_record& record) {
    // Records that come in while waiting or off are dropped, neither listed nor logged.
    if (state != TDA_ANALYSING) return;
    // The record is read by byte offset: stamp at 0, the two words at 8 and 12, the counter at 16.
    // Copying avoids any demand on alignment.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
    uint32_t word1 = 0, word2 = 0;
    uint16_t recordCounter = 0;
    uint64_t stamp = 0;
    std::memcpy(&stamp, bytes, 8);
    std::memcpy(&word1, bytes + 8, 4);
    std::memcpy(&word2, bytes + 12, 4);
    std::memcpy(&recordCounter, bytes + 16, 2);
    // Added once for each record, even when an EDACS record carries two words or none that count.
    counter_sum += recordCounter;
    switch (SystemType()) {
    case ID_KIND_MOTOROLA_TYPE_I:
    case ID_KIND_MOTOROLA_TYPE_II:
        // One record is one Motorola message: the address is the low half of word1 and the command
        // word the low half of word2.
        ++messages_interval;
        FormatRecord(uint16_t(word1), uint16_t(word2));
        log.LogMotorola(RigName(), LogTag(), uint16_t(word1), uint16_t(word2), recordCounter, stamp,
                        channel.frequency);
        break;
    case ID_KIND_EDACS:
        // Only words marked 1-0 in their two top bits are control words.
        for (int index = 0; index < 2; ++index) {
            const uint32_t word = index == 0 ? word1 : word2;
            // 0x8E000000 passes, since its top bits are 1-0; a first word that fails does not keep
            // the second from being tried.
            if ((word & 0xC0000000u) != 0x80000000u) continue;
            // Counted for each word, as the EDACS rate in UpdateChannelLoad is in words too.
            ++messages_interval;
            FormatEdacsWord(word, index);
            log.LogEdacs(RigName(), LogTag(), word, recordCounter, stamp, BYTE(index), channel.frequency);
        }
        break;
    default:
        break;
    }
}

std::string CTDAView::RigName() const {
    std::string name;
    if (rig) rig->GetName(name);
    return name;
}

std::string CTDAView::LogTag() {
    return CScanApp::GetScanApp()->ApplicationLabel();
}

// ---- The lists ----

namespace {

// The row a key goes to: an empty key row is replaced, an equal key row is replaced, a greater
// one takes the new row before it. `compare` orders the row at `i` against the new key.
template <class Compare> int RowFor(CListCtrl& list, Compare compare, bool& insert) {
    // Relies on the rows being in order already, which holds as long as rows go in through this
    // search: the first row not below the new key settles the place.
    const int rows = list.GetItemCount();
    for (int i = 0; i < rows; ++i) {
        const int order = compare(i);
        if (order == 2) { // empty sort text
            insert = false;
            return i;
        }
        if (order < 0) continue;
        insert = order > 0;
        return i;
    }
    insert = true;
    return rows;
}

void WriteRow(CListCtrl& list, int row, bool insert, const std::array<const std::string*, 6>& texts) {
    // A row to be replaced already exists, so only its texts are written; inserting as well would
    // push a duplicate below it.
    if (insert) list.InsertItem(row, texts[0]->c_str());
    // The columns' widths are set for a small font: one too narrow for a text grows to show it.
    constexpr int kCellMargins = 12;
    for (int column = 0; column < 6; ++column) {
        const char* text = texts[std::size_t(column)]->c_str();
        list.SetItemText(row, column, text);
        const int wanted = list.GetStringWidth(text) + kCellMargins;
        // Columns only ever grow here, so one does not jump back when a shorter text replaces a
        // longer one.
        if (wanted > list.GetColumnWidth(column)) list.SetColumnWidth(column, wanted);
    }
}

// Cut down to -1, 0 and 1, because compare may return any number and RowFor takes a 2 to mean an
// empty row.
int Order(const std::string& a, const std::string& b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

void CTDAView::AddMessageRow(const std::string& type, const std::string& cmd, const std::string& grp,
                             const std::string& id, const std::string& info, const std::string& sort) {
    if (!m_messages.m_hWnd) return;
    bool insert = true;
    // Sort text first, then the command column, are the key; type, ID and info are not. Talk Group
    // and I-Call rows both sort as 41, so a channel keeps one such row with its latest user.
    const int row = RowFor(
        m_messages,
        [&](int i) {
            const std::string rowSort = m_messages.GetItemText(i, 5).c_str();
            if (rowSort.empty()) return 2;
            const int bySort = Order(rowSort, sort);
            return bySort != 0 ? bySort : Order(m_messages.GetItemText(i, 1).c_str(), cmd);
        },
        insert);
    WriteRow(m_messages, row, insert, {&type, &cmd, &grp, &id, &info, &sort});
}

void CTDAView::AddIdRow(const std::string& id, const std::string& grp, const std::string& type,
                        const std::string& date, const std::string& time, const std::string& sort) {
    if (!m_ids.m_hWnd) return;
    // Only the decimal digits at the start count, after any blanks; text from the first other
    // character on is left out of the comparison. Within one sort text the rows run by this
    // number, so 9 stands before 10, which a text comparison would reverse.
    const long number = std::strtol(id.c_str(), nullptr, 10);
    bool insert = true;
    const int row = RowFor(
        m_ids,
        [&](int i) {
            const std::string rowSort = m_ids.GetItemText(i, 5).c_str();
            if (rowSort.empty()) return 2;
            const int bySort = Order(rowSort, sort);
            if (bySort != 0) return bySort;
            const long rowNumber = std::strtol(m_ids.GetItemText(i, 0).c_str(), nullptr, 10);
            return rowNumber < number ? -1 : rowNumber > number ? 1 : 0;
        },
        insert);
    WriteRow(m_ids, row, insert, {&id, &grp, &type, &date, &time, &sort});
}

// ---- Commands and events ----

void CTDAView::OnPowerChanged() {
    // Cleared on switching either way, and the new switch position is saved at once.
    ResetAnalysis();
    SaveSettings();
    if (PowerOn()) {
        state = TDA_WAITING;
        SetTimer(kTimer, 100, nullptr);
        if (m_activityLed.m_hWnd) m_activityLed.SetActive(FALSE);
        // Only the counters light up here; StartAnalysis decides about the plan displays, which
        // stay dark for EDACS.
        BlankDisplays(false, true);
        SetLoggingLed();
    } else {
        const auto alive = LifeToken();
        // Ends the watch on the radio. The LEDs, displays and timer are touched only once the pane
        // is known to have survived the wait.
        if (rig) rig->DeviceBreak();
        if (!*alive) return; // closed while the break waited
        for (CiLedRectangleX* led : {&m_loggingLed, &m_activityLed, &m_analysingLed})
            if (led->m_hWnd) led->SetActive(FALSE);
        BlankDisplays(true, false);
        BlankDisplays(true, true);
        KillTimer(kTimer);
        state = TDA_OFF;
    }
}

void CTDAView::OnSystemSwitchMoved() {
    ResetAnalysis();
    // With the power off the new position is just left on the switch; StartAnalysis reads it at
    // the next start.
    if (!PowerOn()) return;
    const auto alive = LifeToken();
    StartAnalysis();
    if (!*alive) return; // closed while the break waited
    SetSystemType(kTdaSwitchKinds[std::clamp(int(m_systemSwitch.GetPosition()), 0,
                                             int(std::size(kTdaSwitchKinds)) - 1)]);
}

void CTDAView::OnTrunkSettings() {
    if (!PowerOn()) return;
    // The dialog edits the bank itself. On a result of 1 the same type is set again, which
    // rebuilds the plan from the edited values and saves them.
    if (Radio::TrunkSystemOptions(nullptr, &bank, this) == 1) SetSystemType(SystemType());
}

void CTDAView::OnLogSettings() {
    SetFocus();
    if (!PowerOn()) return;
    log.Settings();
    // The forms may have been turned on or off in the dialog.
    SetLoggingLed();
}

void CTDAView::OnSegmentSpin(NMHDR* header, LRESULT* result) {
    if (result) *result = 0;
    // EDACS has no segments: nothing to step through.
    if (!PowerOn() || plan.segments == 0) return;
    const auto* spin = reinterpret_cast<const NMUPDOWN*>(header);
    const int n = plan.segments;
    // A negative delta steps forward, any other back, and both wrap around: with five segments 4
    // goes on to 0, and 0 goes back to 4. Adding n first keeps the step back from going below
    // zero.
    segment_index = BYTE(spin && spin->iDelta < 0 ? (segment_index + 1) % n : (segment_index + n - 1) % n);
    ShowBandSegment();
}

void CTDAView::OnGaugeClicked() {
    if (m_loadGauge.m_hWnd) m_loadGauge.Reset();
}

void CTDAView::OnSize(UINT type, int cx, int cy) {
    CFormView::OnSize(type, cx, cy);
    // Size messages also come while the form is being built, before the lists are bound.
    if (!m_messages.m_hWnd || !m_ids.m_hWnd) return;
    CRect messages, ids;
    m_messages.GetWindowRect(&messages);
    ScreenToClient(&messages);
    m_ids.GetWindowRect(&ids);
    ScreenToClient(&ids);
    // Both lists take the width and share the height below the controls, the message list
    // above: at a window's usual size each shows several rows, not the ID list one row under a
    // message list of fixed height.
    const int gap = std::max(0, ids.top - messages.bottom);
    const int margin = messages.left;
    const int right = cx - 2;
    // The height the two lists share: what is left below the top of the message list, less the gap
    // and a bottom margin as wide as the left one.
    const int shared = std::max(0, cy - margin - messages.top - gap);
    // Never less than a header and three rows each: a smaller pane scrolls to them.
    const int least = 4 * m_messages.GetWidget()->fontMetrics().height() + 16;
    // The message list takes the odd pixel: 301 splits into 151 and 150. If `least` is 100 and
    // only 150 are shared, both lists get 100 and the form runs past the pane.
    const int upper = std::max(least, shared - shared / 2);
    const int lower = std::max(least, shared - upper);
    if (right > messages.left) {
        // The top stays put and the ID list goes exactly `gap` below, so the positions read at the
        // next resize give the same gap again and nothing drifts.
        m_messages.MoveWindow(messages.left, messages.top, right - messages.left, upper);
        m_ids.MoveWindow(ids.left, messages.top + upper + gap, right - ids.left, lower);
    }
    Invalidate();
}

// ---- Tool-tips ----

std::string CTDAView::ToolTipText(UINT id) const {
    if (id == 1100) return "Channel name.";
    if (id == 1103) return "Channel information or description.";
    if (id == IDC_TDA_LOG_SETTINGS) {
        static constexpr const char* kFormats[] = {"ASCII", "Comma Delimited", "Binary", "Database"};
        std::string chosen;
        // The names must stand in the order of the log's outputs, because both are indexed by the
        // same number.
        for (std::size_t i = 0; i < 4; ++i)
            if (log.m_outputs[i].on) chosen += (chosen.empty() ? "" : ", ") + std::string(kFormats[i]);
        return "Logging: " + (chosen.empty() ? std::string("none") : chosen);
    }
    // The remaining tips are string resources under the control's own ID; AddTrunkAnalyzerForms
    // registers the ones for this pane.
    CString text;
    text.LoadString(id);
    return text.c_str();
}

BOOL CTDAView::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    return AnswerToolTipRequest(header, result, [this](UINT id) { return ToolTipText(id); });
}

// ---- The form ----

namespace {

// The window class name decides which instrument is made; DoDataExchange later binds it by ID, so
// class and member type have to match.
DialogControlTemplate TdaViewInstrument(const char* windowClass, UINT id, int x, int y, int cx, int cy,
                                        const char* text = "") {
    return dlg::Control(text, id, windowClass, 0, x, y, cx, cy);
}

DialogTemplate AnalyzerForm() {
    // The lists are as small as they may be (a header and three rows each), so that the form
    // fits a radio window of its usual size; a bigger window gives them the rest (OnSize).
    DialogTemplate form{"", 0, 0, 420, 186, WS_CHILD};
    // Power, system and the band plan on the left; counters and load on the right. The captions
    // are a little taller than the dialog font needs: the pane's own font is larger.
    form.Add(dlg::LText("Power", IDC_STATIC, 7, 7, 30, 10))
        .Add(TdaViewInstrument("TiSwitchLed", IDC_TDA_POWER, 7, 17, 30, 16))
        .Add(dlg::LText("System", IDC_STATIC, 42, 7, 40, 10))
        .Add(TdaViewInstrument("TiSwitchSlider", IDC_TDA_SYSTEM_SWITCH, 42, 17, 50, 34))
        .Add(TdaViewInstrument("TiLabel", IDC_TDA_PLAN_NAME, 98, 7, 60, 12))
        .Add(TdaViewInstrument("TiSevenSegmentAnalog", IDC_TDA_BASE_FREQUENCY, 98, 22, 80, 16))
        .Add(dlg::Control("", IDC_TDA_SEGMENT_SPIN, "msctls_updown32", UDS_ARROWKEYS, 180, 22, 10, 16))
        .Add(dlg::LText("Seg", IDC_STATIC, 194, 7, 20, 10))
        .Add(TdaViewInstrument("TiSevenSegmentInteger", IDC_TDA_SEGMENT, 194, 22, 20, 16))
        .Add(dlg::LText("Step", IDC_STATIC, 218, 7, 40, 10))
        .Add(TdaViewInstrument("TiSevenSegmentInteger", IDC_TDA_STEP, 218, 22, 44, 16))
        .Add(dlg::LText("First", IDC_STATIC, 266, 7, 30, 10))
        .Add(TdaViewInstrument("TiSevenSegmentInteger", IDC_TDA_FIRST_CHANNEL, 266, 22, 34, 16))
        .Add(dlg::LText("Sys ID", IDC_STATIC, 304, 7, 34, 10))
        .Add(TdaViewInstrument("TiSevenSegmentHexadecimal", IDC_TDA_SYSTEM_ID, 304, 22, 40, 16))
        .Add(TdaViewInstrument("TiLedRectangle", IDC_TDA_ANALYSING_LED, 350, 7, 62, 9, "ANALYSE"))
        .Add(TdaViewInstrument("TiLedRectangle", IDC_TDA_ACTIVITY_LED, 350, 18, 62, 9, "DATA"))
        .Add(TdaViewInstrument("TiLedRectangle", IDC_TDA_LOGGING_LED, 350, 29, 62, 9, "LOG"))
        .Add(dlg::LText("Counter", IDC_STATIC, 98, 42, 40, 10))
        .Add(TdaViewInstrument("TiSevenSegmentInteger", IDC_TDA_COUNTER_SUM, 98, 52, 50, 16))
        .Add(dlg::LText("Msgs/s", IDC_STATIC, 152, 42, 40, 10))
        .Add(TdaViewInstrument("TiSevenSegmentInteger", IDC_TDA_INTERVAL_MESSAGES, 152, 52, 40, 16))
        .Add(dlg::LText("Total", IDC_STATIC, 196, 42, 40, 10))
        .Add(TdaViewInstrument("TiSevenSegmentInteger", IDC_TDA_TOTAL_MESSAGES, 196, 52, 66, 16))
        .Add(dlg::LText("Load", IDC_STATIC, 266, 42, 30, 10))
        .Add(TdaViewInstrument("TiLinearGauge", IDC_TDA_LOAD_GAUGE, 266, 52, 78, 16))
        .Add(dlg::PushButton("Log", IDC_TDA_LOG_SETTINGS, 350, 42, 30, 26))
        .Add(dlg::PushButton("", IDC_TDA_TRUNK_SETTINGS, 382, 42, 30, 26))
        .Add(dlg::PushButton("", IDC_TDA_BUTTON_27800, 7, 56, 30, 14));
    // The message list ends at 126 and the ID list starts at 130. OnSize takes its gap, top and
    // left margin from these positions, so moving them here also changes the layout of a resized
    // pane.
    form.Add(dlg::Control("", IDC_TDA_MESSAGES, "SysListView32", LVS_REPORT | WS_BORDER, 7, 76, 406, 50))
        .Add(dlg::Control("", IDC_TDA_IDS, "SysListView32", LVS_REPORT | WS_BORDER, 7, 130, 406, 50));
    return form;
}

} // namespace

// Has to run before a pane is made: the constructor names the form and OnInitialUpdate loads icon
// 27359 by number.
void AddTrunkAnalyzerForms(CResourceModule& module) {
    module.AddDialog(IDD_TDA_VIEW, AnalyzerForm());
    module.AddIcon(27359, GlyphImage(Glyph::Radio, QColor(40, 110, 200), 32, 32));
    const std::pair<UINT, const char*> tips[] = {
        {IDC_TDA_TRUNK_SETTINGS, "Trunking settings: band plan, system type and fleet map"},
        {IDC_TDA_POWER, "Analyzer on or off"},
        {IDC_TDA_SYSTEM_SWITCH, "System: Motorola Type I, Motorola Type II or EDACS"},
        {IDC_TDA_SEGMENT_SPIN, "Band plan segment"},
        {IDC_TDA_LOAD_GAUGE, "Control channel load; click to reset"},
        {IDC_TDA_MESSAGES, "Messages heard on the control channel"},
        {IDC_TDA_IDS, "IDs heard on the control channel"}};
    for (const auto& [id, tip] : tips)
        module.AddString(id, tip);
}
