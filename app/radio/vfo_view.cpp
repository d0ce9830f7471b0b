/*
 * Shows the five stored VFOs of a radio view as editable rows and can step that view through them
 * on a timer. The refresh timer copies the view's records into the controls; the event handlers
 * carry edits the other way, and CommitVfo passes an edit of the tuned VFO on. `editing` keeps the
 * two apart: a mouse or key press in a field sets it, and the copy leaves the fields alone until a
 * commit or a refusal clears it. The VFO buttons and the scan both select by pressing the radio
 * view's own hold buttons, and the active number is read back from that view.
 */
#include "mfc/precompiled.h"

#include "radio/vfo_view.h"

#include "dravik/frequency_format.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/scan_colors.h"
#include "mfc/ddx.h"
#include "mfc/refusal.h"
#include "mfc/wnd_messages.h"
#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "shell/rig.h"
#include "win/dialogs.h"

#include <cmath>
#include <string>

// In the event map, mouse-down and key-down in the frequency, mode and info fields all lead to
// OnEditing, so the refresh stops overwriting a row before its first change arrives.
IMPLEMENT_DYNCREATE(CVFOView, CEnhancedFormView)

BEGIN_MESSAGE_MAP(CVFOView, CEnhancedFormView)
ON_COMMAND_RANGE(IDC_VFO_BUTTON1, IDC_VFO_BUTTON1 + 4, OnVfoButton)
ON_COMMAND(IDC_VFO_START, OnStartScan)
ON_COMMAND(IDC_VFO_STOP, OnStopScan)
ON_WM_TIMER()
END_MESSAGE_MAP()

#define VFO_FIELD_EVENTS(n)                                                                                  \
    ON_EVENT(CVFOView, IDC_VFO_FREQUENCY1 + 3 * (n - 1), analog_output::kEventValueChange, OnFrequency##n,   \
             VTS_NONE)                                                                                       \
    ON_EVENT(CVFOView, IDC_VFO_MODE1 + 3 * (n - 1), mode_combo::kEventChange, OnMode##n, VTS_NONE)           \
    ON_EVENT(CVFOView, IDC_VFO_INFO1 + 3 * (n - 1), edit::kEventEntered, OnInfo##n, VTS_NONE)                \
    ON_EVENT(CVFOView, IDC_VFO_FREQUENCY1 + 3 * (n - 1), analog_output::kEventMouseDown, OnEditing,          \
             VTS_NONE)                                                                                       \
    ON_EVENT(CVFOView, IDC_VFO_FREQUENCY1 + 3 * (n - 1), analog_output::kEventKeyDown, OnEditing, VTS_NONE)  \
    ON_EVENT(CVFOView, IDC_VFO_MODE1 + 3 * (n - 1), mode_combo::kEventMouseDown, OnEditing, VTS_NONE)        \
    ON_EVENT(CVFOView, IDC_VFO_MODE1 + 3 * (n - 1), mode_combo::kEventKeyDown, OnEditing, VTS_NONE)          \
    ON_EVENT(CVFOView, IDC_VFO_INFO1 + 3 * (n - 1), edit::kEventMouseDown, OnEditing, VTS_NONE)              \
    ON_EVENT(CVFOView, IDC_VFO_INFO1 + 3 * (n - 1), edit::kEventKeyDown, OnEditing, VTS_NONE)

BEGIN_EVENTSINK_MAP(CVFOView, CEnhancedFormView)
VFO_FIELD_EVENTS(1)
VFO_FIELD_EVENTS(2)
VFO_FIELD_EVENTS(3)
VFO_FIELD_EVENTS(4)
VFO_FIELD_EVENTS(5)
ON_EVENT(CVFOView, IDC_VFO_DWELL, knob::kEventPositionChangeUser, OnDwellChanged, VTS_NONE)
ON_EVENT(CVFOView, IDC_VFO_DWELL, knob::kEventMouseUpAlso, OnDwellSave, VTS_NONE)
END_EVENTSINK_MAP()

namespace {

constexpr const char* kSection = "VFOView";
constexpr UINT kStopIcon = 26006, kStartIcon = 26007;
constexpr double kHzPerMHz = 1000000.0;

} // namespace

CVFOView::CVFOView() : CEnhancedFormView(IDD_VFO_VIEW) {}
CVFOView::~CVFOView() = default;

// Tests codes 0 to 15 against both name tables. The first table wins where both match, so a code
// gives at most one item, and the items come out in code order whatever the order of the list.
std::vector<std::pair<std::string, int>> CVFOView::ModeItems(const std::string& modeList) {
    std::vector<std::pair<std::string, int>> items;
    for (int code = 0; code < 16; ++code) {
        // The radio's mode list names each mode by the core library's name table.
        if (modeList.find(ModulationName(code)) != std::string::npos)
            items.emplace_back(ModulationName(code), code);
        else if (modeList.find(AlternateModulationName(code)) != std::string::npos)
            items.emplace_back(AlternateModulationName(code), code);
    }
    return items;
}

void CVFOView::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    // Data exchange can run more than once, and a control that is already attached must not be
    // subclassed again. An id absent from the form is skipped and leaves its member without a
    // window, which is why later code tests m_hWnd before each use.
    const auto bind = [&](UINT id, CWnd& control) {
        if (!control.m_hWnd && GetDlgItem(int(id))) DDX_Control(dx, int(id), control);
    };
    bind(IDC_VFO_START, m_start);
    bind(IDC_VFO_STOP, m_stop);
    bind(IDC_VFO_DWELL, m_dwell);
    bind(IDC_VFO_LABEL, m_label);
    bind(IDC_VFO_SCAN_LAMP, m_scanLamp);
    // The three fields of a row have adjoining ids, so they advance by 3 per row, while buttons
    // and lamps advance by 1. For i = 2 (VFO 3) the info field is 28664 + 6 = 28670 and the lamp
    // 28677 + 2 = 28679.
    for (int i = 0; i < kVfos; ++i) {
        bind(UINT(IDC_VFO_BUTTON1 + i), m_buttons[i]);
        bind(UINT(IDC_VFO_INFO1 + 3 * i), m_info[i]);
        bind(UINT(IDC_VFO_FREQUENCY1 + 3 * i), m_frequency[i]);
        bind(UINT(IDC_VFO_LAMP1 + i), m_lamps[i]);
        bind(UINT(IDC_VFO_MODE1 + 3 * i), m_modes[i]);
    }
}

void CVFOView::OnInitialUpdate() {
    CEnhancedFormView::OnInitialUpdate();
    if (!radioView)
        if (auto* frame = dynamic_cast<CRadioFrame*>(GetParentFrame())) radioView = frame->GetRadioView();

    const Radio* radio = radioView && radioView->rig ? radioView->rig->radio : nullptr;
    if (radio)
        for (const auto& [name, code] : ModeItems(radio->modeList))
            for (CiModeComboBoxX& mode : m_modes)
                if (mode.m_hWnd) mode.AddItem(name.c_str(), code);
    if (m_stop.m_hWnd) m_stop.SetIcon(CSize(16, 16), kStopIcon);
    if (m_start.m_hWnd) m_start.SetIcon(CSize(16, 16), kStartIcon);

    if (m_dwell.m_hWnd) {
        m_dwell.SetBoolProperty(49, FALSE);
        m_dwell.SetColorProperty(knob::kKnobColor, ScanColor(scan_color::k3DEffects));
        m_dwell.SetPositionMin(kMinimumDwell);
        m_dwell.SetPositionMax(kMaximumDwell);
        // A stored dwell below the knob's least setting is raised to it.
        const int stored = CScanApp::GetScanApp()->GetProfileIntA(kSection, "ScanDwell", kDefaultDwellMs);
        m_dwell.SetPositionNoEvent(std::max(stored / 1000.0, kMinimumDwell));
    }
    // The knob was positioned without raising its event, so its value is carried into dwellMs
    // here. A stored 50 ms was raised to 0.1 s and gives 100. No scan runs yet, so this starts no
    // timer.
    OnDwellChanged();
    StopVfoScan();
    SetTimer(kRefreshTimer, kRefreshMs, nullptr);
}

bool CVFOView::HasView() const {
    return radioView && radioView->m_hWnd;
}

void CVFOView::OnTimer(UINT_PTR id) {
    Default();
    if (!HasView()) return;
    if (id == kRefreshTimer) {
        Refresh();
    } else if (id == kScanTimer) {
        Refresh();
        StepVfoScan();
    }
}

// Row n of the form is index n - 1 in the control arrays, but the radio view's m_vfo and m_vfoText
// are indexed by n itself. The lamps are set before the `editing` test, so they follow the active
// VFO even while a field is being typed in.
void CVFOView::Refresh() {
    if (!m_lamps[0].m_hWnd || !radioView) return;
    const BYTE active = radioView->m_activeVfo;
    for (int i = 0; i < kVfos; ++i)
        if (m_lamps[i].m_hWnd) m_lamps[i].SetActive(active == i + 1);
    if (editing) return; // what the operator is typing stays
    for (int n = 1; n <= kVfos; ++n) {
        const scan_vfo_record& vfo = radioView->m_vfo[n];
        if (m_info[n - 1].m_hWnd) m_info[n - 1].SetText(FormatInfoText(n, radioView->m_vfoText[n]).c_str());
        if (m_frequency[n - 1].m_hWnd) m_frequency[n - 1].SetValue(vfo.frequency / kHzPerMHz);
        if (m_modes[n - 1].m_hWnd) m_modes[n - 1].SetSelectedItemValue(vfo.modulation);
    }
}

std::string CVFOView::FormatInfoText(int, const std::string& text) {
    return text;
}

void CVFOView::OnFrequencyChanged(int n) {
    if (!radioView || !EditReachesRadio(n)) return;
    DWORD hz = 0;
    if (!scaled_to_hertz(m_frequency[n - 1].GetValue(), kHzPerMHz, &hz)) {
        // Nothing fits 32 bits outside 0 .. 4294.967295 MHz: refuse it and show the VFO again.
        MessageBeep(MB_ICONASTERISK);
        m_frequency[n - 1].SetValue(radioView->m_vfo[n].frequency / kHzPerMHz);
        editing = 0;
        return;
    }
    // The VFO the radio is tuned to goes through TuneFrequency; any other is only stored. With VFO
    // 2 active, an edit in row 4 changes m_vfo[4] and the radio stays where it is.
    if (radioView->m_vfoMode && radioView->m_activeVfo == n)
        radioView->TuneFrequency(hz, 0);
    else
        radioView->m_vfo[n].frequency = hz;
    CommitVfo(n);
}

void CVFOView::OnModeChanged(int n) {
    if (!radioView || !EditReachesRadio(n)) return;
    const long value = m_modes[n - 1].GetSelectedItemValue();
    if (value < 0) return; // nothing selected
    // The remainder keeps the code within 0 to 15, the range ModeItems draws its items from.
    radioView->m_vfo[n].modulation = BYTE(value % 16);
    CommitVfo(n);
}

void CVFOView::OnInfoChanged(int n) {
    if (!radioView || !EditReachesRadio(n)) return;
    radioView->m_vfoText[n] = m_info[n - 1].GetText().c_str();
    CommitVfo(n);
}

// An edit of the VFO the radio is tuned to retunes the radio, so it asks as the VFO buttons do;
// it never takes the radio from another window that holds it. A refused edit leaves the VFO as
// it was, and the fields show it again.
bool CVFOView::EditReachesRadio(int n) {
    if (!radioView->m_vfoMode || radioView->m_activeVfo != n || radioView->ControlReachesRadio()) return true;
    // Cleared before Refresh, which would otherwise return before it reaches the fields and leave
    // the refused text showing.
    editing = 0;
    Refresh();
    return false;
}

// Ends each accepted edit. The scan is stopped even when the edited VFO is not the active one, so
// stepping does not move on from the operator's work. Clearing `editing` lets the next refresh
// show the record as stored.
void CVFOView::CommitVfo(int n) {
    StopVfoScan();
    if (radioView && radioView->m_vfoMode && radioView->m_activeVfo == n)
        radioView->UpdateButtons(&radioView->m_vfo[n], radioView->m_vfoText[n].c_str());
    editing = 0;
}

// Null when there is no radio view or its panel lacks the button. MFC hands back a plain CWnd for
// a control with no object attached, so such a button fails the cast and counts as absent too.
CButton* CVFOView::HoldButton(int n) const {
    if (!radioView) return nullptr;
    return dynamic_cast<CButton*>(radioView->GetDlgItem(int(IDC_RV_VFO1 + n - 1)));
}

// A panel without hold buttons (a trunking or DMA scanner's) tunes by the scanner's own channels:
// the pane's VFOs cannot reach that radio, and the operator is told so instead of nothing.
void CVFOView::RefuseWithoutHoldButton(const std::string& command) {
    const Rig* rig = radioView ? radioView->rig : nullptr;
    const std::string radio = rig ? rig->name : std::string("This radio");
    ShowRefusal(command + " refused: " + radio + " tunes by its own channels and cannot hold a VFO");
}

// Selects VFO n as its hold button does: the view's handler inverts the button, so it is
// unchecked first and ends checked.
bool CVFOView::SelectVfo(int n) {
    CButton* button = HoldButton(n);
    if (!button) return false;
    button->SetCheck(0);
    // SendMessage returns after the view's handler has run, so callers see its effect at once. The
    // true returned below says that the button existed, not that the radio was tuned.
    radioView->SendMessage(WM_COMMAND, MAKEWPARAM(UINT(IDC_RV_VFO1 + n - 1), BN_CLICKED),
                           LPARAM(button->m_hWnd));
    return true;
}

void CVFOView::OnVfoButton(UINT id) {
    const int n = int(id - IDC_VFO_BUTTON1) + 1;
    if (radioView && !SelectVfo(n)) RefuseWithoutHoldButton("VFO " + std::to_string(n));
}

void CVFOView::OnStartScan() {
    if (!radioView) return;
    // Refused before the scan is paused: stepping VFOs that never reach the radio would hold it
    // for nothing.
    if (!HoldButton(1)) return RefuseWithoutHoldButton("VFO scan");
    if (!radioView->EnterManualMode()) return;
    vfoScanning = 1;
    radioView->m_vfoPaneLock = 255;
    // The first step is taken at once; the dwell period applies from then on.
    StepVfoScan();
}

void CVFOView::StepVfoScan() {
    if (!radioView || !radioView->m_vfoMode) {
        StopVfoScan();
        return;
    }
    const BYTE active = radioView->m_activeVfo;
    // Steps 1 to 4 go up by one; 5, and any number outside 1 to 5, goes to 1. So 4 leads to 5, and
    // 5 back to 1.
    const int next = (active >= 1 && active <= 4) ? active + 1 : 1;
    SelectVfo(next);
    if (m_scanLamp.m_hWnd) {
        m_scanLamp.SetLedCaption(std::to_string(next).c_str());
        m_scanLamp.SetActive(TRUE);
    }
    StartScanTimer();
}

// Can be called when no scan is running, as OnInitialUpdate and CommitVfo do: the flag, lock and
// lamp are just set to their idle state again. The first lamp's window stands for the whole form
// being bound.
void CVFOView::StopVfoScan() {
    if (!m_lamps[0].m_hWnd) return;
    vfoScanning = 0;
    if (radioView) radioView->m_vfoPaneLock = 0;
    if (m_scanLamp.m_hWnd) {
        m_scanLamp.SetActive(FALSE);
        m_scanLamp.SetLedCaption("");
    }
    KillTimer(kScanTimer);
}

void CVFOView::StartScanTimer() {
    // Setting a timer id that is already running replaces it, so each call restarts the full dwell
    // period.
    SetTimer(kScanTimer, dwellMs, nullptr);
}

void CVFOView::OnDwellChanged() {
    if (!m_dwell.m_hWnd) return;
    // Knob seconds become whole milliseconds: 2.5 gives 2500. The least dwell is enforced here as
    // well, so the timer period cannot drop below 100 ms.
    dwellMs = DWORD(std::lround(std::max(m_dwell.GetPosition(), kMinimumDwell) * 1000.0));
    if (vfoScanning) StartScanTimer();
}

// Runs on the knob's mouse-up, so a drag writes the profile once and not for each position. The
// value is in milliseconds, as OnInitialUpdate expects when it divides by 1000.
void CVFOView::OnDwellSave() {
    CScanApp::GetScanApp()->WriteProfileInt(kSection, "ScanDwell", int(dwellMs));
}
