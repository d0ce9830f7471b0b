/*
 * Shows and controls a pair of rigs that share one CRadioFrame. Preemption level and priority mode
 * go to the engines of both rigs, the squelch knob acts on the second rig alone, and the list
 * shows the hits held by the first rig's engine. OnInitialUpdate sets up the controls, loads saved
 * settings and sends them out through the same handlers that user events reach. After that a timer
 * refills the list whenever queueDirty is set. Settings are kept in the profile, and the rigs are
 * looked up through the parent frame at each use, so either may be null.
 */
#include "mfc/precompiled.h"

#include "radio/search_slave_view.h"

#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/scan_colors.h"
#include "engine/scan_records.h"
#include "mfc/ddx.h"
#include "mfc/wnd_messages.h"
#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "shell/rig.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

IMPLEMENT_DYNCREATE(CSearchSlaveView, CEnhancedFormView)

BEGIN_MESSAGE_MAP(CSearchSlaveView, CEnhancedFormView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CSearchSlaveView, CEnhancedFormView)
ON_EVENT(CSearchSlaveView, IDC_SS_PREEMPT, slider::kEventPositionChangeUser, OnPreemptChanged, VTS_NONE)
ON_EVENT(CSearchSlaveView, IDC_SS_PREEMPT, slider::kEventMouseUp, OnPreemptSave, VTS_NONE)
ON_EVENT(CSearchSlaveView, IDC_SS_SQUELCH, knob::kEventPositionChange, OnSquelchChanged, VTS_NONE)
ON_EVENT(CSearchSlaveView, IDC_SS_SQUELCH, knob::kEventMouseUp, OnSquelchSave, VTS_NONE)
ON_EVENT(CSearchSlaveView, IDC_SS_SQUELCH, knob::kEventReset, OnSquelchReset, VTS_NONE)
ON_EVENT(CSearchSlaveView, IDC_SS_PRIORITY, switch_rotary::kEventPositionChange, OnPriorityChanged, VTS_NONE)
END_EVENTSINK_MAP()

namespace {

constexpr int kLevelLimit = 127;
// FillQueue indexes engine.hit_list up to this count, so the array must hold at least 100 records.
constexpr int kHitListEntries = 100;

// Column widths of different radios share the "Settings" section, so the radio's own section name
// leads the key: "R1" and column 2 give "R1SlaveQueueColumn2". OnInitialUpdate and OnDestroy must
// build the same key, or saved widths are not found again.
std::string ColumnKey(const std::string& section, int column) {
    return section + "SlaveQueueColumn" + std::to_string(column);
}

} // namespace

CSearchSlaveView::CSearchSlaveView() : CEnhancedFormView(IDD_SEARCH_SLAVE_VIEW) {}
CSearchSlaveView::~CSearchSlaveView() = default;

// Turns a control position into a whole level from -127 to 127. A positive fraction of one half or
// more rounds up, so 2.5 gives 3 and 2.4 gives 2; a negative fraction is dropped, so -2.7 gives
// -2. NaN and infinity give 0, because converting them to int is undefined.
int CSearchSlaveView::WholeLevel(double position) {
    if (!std::isfinite(position)) return 0;
    double whole = 0;
    const double fraction = std::modf(position, &whole);
    if (fraction >= 0.5) whole += 1;
    return int(std::clamp(whole, double(-kLevelLimit), double(kLevelLimit)));
}

void CSearchSlaveView::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    const auto bind = [&](UINT id, CWnd& control) {
        // Data exchange can run more than once, so a control that already has a window is not
        // attached again. One that the dialog template lacks stays without a window, which is why
        // the handlers test m_hWnd first.
        if (!control.m_hWnd && GetDlgItem(int(id))) DDX_Control(dx, int(id), control);
    };
    bind(IDC_SS_SQUELCH, m_squelch);
    bind(IDC_SS_SECOND_RADIO, m_secondRadio);
    bind(IDC_SS_FIRST_RADIO, m_firstRadio);
    bind(IDC_SS_PREEMPT, m_preempt);
    bind(IDC_SS_QUEUE, m_queue);
    bind(IDC_SS_PRIORITY, m_priority);
    bind(IDC_SS_PREEMPT_DISPLAY, m_preemptDisplay);
}

int CSearchSlaveView::OnCreate(LPCREATESTRUCT cs) {
    return CEnhancedFormView::OnCreate(cs) == -1 ? -1 : 0;
}

// Null when the parent frame is of another type or holds no rig; callers must check.
Rig* CSearchSlaveView::FirstRig() const {
    auto* frame = dynamic_cast<CRadioFrame*>(GetParentFrame());
    return frame ? frame->m_pRig : nullptr;
}

Rig* CSearchSlaveView::SecondRig() const {
    auto* frame = dynamic_cast<CRadioFrame*>(GetParentFrame());
    return frame ? frame->m_pRig2 : nullptr;
}

void CSearchSlaveView::OnInitialUpdate() {
    CEnhancedFormView::OnInitialUpdate();
    auto* frame = dynamic_cast<CRadioFrame*>(GetParentFrame());
    Rig* first = FirstRig();
    Rig* second = SecondRig();
    CScanApp* app = CScanApp::GetScanApp();

    if (m_squelch.m_hWnd) {
        m_squelch.SetBoolProperty(49, FALSE);
        m_squelch.SetColorProperty(knob::kKnobColor, ScanColor(scan_color::k3DEffects));
    }
    for (CiLabelX* label : {&m_firstRadio, &m_secondRadio}) {
        if (!label->m_hWnd) continue;
        label->SetBoolProperty(label::kOption, FALSE);
        label->SetColorProperty(label::kBackgroundColor, ScanColor(scan_color::kDigitBackground));
    }
    if (m_preempt.m_hWnd) {
        // The slider spans the engine's whole preemption range.
        m_preempt.SetPositionMin(-kLevelLimit);
        m_preempt.SetPositionMax(kLevelLimit);
        m_preempt.SetBoolProperty(slider::kShowFocus, FALSE);
        m_preempt.SetColorProperty(16, ScanColor(scan_color::k3DEffects));
    }
    if (m_priority.m_hWnd) {
        m_priority.SetBoolProperty(29, FALSE);
        m_priority.SetColorProperty(switch_rotary::kKnobColor, ScanColor(scan_color::k3DEffects));
        m_priority.SetColorProperty(56, ScanColor(scan_color::kIndicatorSpot));
        m_priority.SetColorProperty(57, ScanColor(scan_color::kIndicatorLabels));
    }
    if (first && m_firstRadio.m_hWnd) m_firstRadio.SetCaption(first->profileSection.c_str());
    if (second && m_secondRadio.m_hWnd) m_secondRadio.SetCaption(second->profileSection.c_str());
    // Must be set before the reads below: they, the save in OnPriorityChanged and the column keys
    // all use it.
    section = first ? first->profileSection : std::string();

    if (m_preempt.m_hWnd) {
        // The position is set without raising an event, so the handler is called directly to bring
        // the engines and the numeric display to the stored level.
        m_preempt.SetPositionNoEvent(app->GetProfileIntA(section.c_str(), "PreemptLevel", 0));
        OnPreemptChanged();
    }
    if (m_priority.m_hWnd) {
        m_priority.SetPosition(app->GetProfileIntA(section.c_str(), "PriorityMode", 0));
        OnPriorityChanged();
    }

    if (m_queue.m_hWnd) {
        m_queue.SetExtendedStyle(LVS_EX_GRIDLINES);
        m_queue.InsertColumn(0, "Frequency", LVCFMT_RIGHT, 70);
        m_queue.InsertColumn(1, "Pri", LVCFMT_CENTER, 45);
        m_queue.InsertColumn(2, "Name", LVCFMT_LEFT, 140);
        // Stored widths replace those given to InsertColumn. Only the low 16 bits count: a stored
        // 65676 (0x1008C) gives 140.
        for (int column = 0; column < kColumns; ++column) {
            const int stored =
                app->GetProfileIntA("Settings", ColumnKey(section, column).c_str(), kDefaultColumnWidth);
            m_queue.SetColumnWidth(column, int(stored & 0xFFFF));
        }
    }

    CRadioView* view = frame ? frame->GetRadioView() : nullptr;
    const Radio* secondRadio = second ? second->radio : nullptr;
    if (view && view->m_pSquelchKnob && m_squelch.m_hWnd) {
        if (CWnd* box = GetDlgItem(IDC_SS_SQUELCH_FRAME)) box->ShowWindow(SW_SHOW);
        m_squelch.ShowWindow(SW_SHOW);
        // The range comes from the second radio because that is the one the knob drives.
        if (secondRadio) {
            const ReceiverControl& control = secondRadio->receiverControls[CONTROL_SQUELCH];
            m_squelch.SetPositionMin(control.minimum);
            m_squelch.SetPositionMax(control.maximum);
        }
        m_squelch.SetColorProperty(knob::kKnobColor, ScanColor(scan_color::k3DEffects));
        m_squelch.SetColorProperty(knob::kColor, ScanColor(scan_color::kKnobMarks));
        m_squelch.SetFontName("Tahoma");
    }
    SetTimer(kQueueTimer, kQueueMs, nullptr);
}

// A missing rig is skipped, so the other still gets the command.
void CSearchSlaveView::SendToBoth(BYTE op, BYTE argument) {
    for (Rig* rig : {FirstRig(), SecondRig()}) {
        if (!rig) continue;
        rig->EngineCommand(op, argument); // failures are not reported
    }
}

void CSearchSlaveView::OnPreemptChanged() {
    if (!m_preempt.m_hWnd) return;
    const int level = WholeLevel(m_preempt.GetPosition());
    // The signed level travels as one two's complement byte: -5 is sent as 251. WholeLevel's limit
    // of 127 either way keeps the cast from losing anything.
    SendToBoth(ECMD_PREEMPT_LEVEL, BYTE(int8_t(level)));
    if (m_preemptDisplay.m_hWnd) m_preemptDisplay.SetValue(level);
}

// Runs on mouse-up, so a drag sends each new level to the engines but writes the profile once.
void CSearchSlaveView::OnPreemptSave() {
    if (!m_preempt.m_hWnd) return;
    CScanApp::GetScanApp()->WriteProfileInt(section.c_str(), "PreemptLevel",
                                            WholeLevel(m_preempt.GetPosition()));
}

void CSearchSlaveView::OnPriorityChanged() {
    if (!m_priority.m_hWnd) return;
    const long position = m_priority.GetPosition();
    SendToBoth(ECMD_PRIORITY_MODE, BYTE(position));
    CScanApp::GetScanApp()->WriteProfileInt(section.c_str(), "PriorityMode", int(position));
}

// Converts the knob position to the radio's raw squelch value, or 0 without a second radio. The
// same raw value is sent and saved.
WORD CSearchSlaveView::SquelchRaw() const {
    const Rig* second = SecondRig();
    if (!second || !second->radio) return 0;
    return second->radio->SquelchRadioToRaw(WholeLevel(m_squelch.GetPosition()));
}

void CSearchSlaveView::OnSquelchChanged() {
    if (Rig* second = SecondRig()) second->SetSquelch(SquelchRaw());
}

// Stored under the second rig's section, unlike the preemption and priority settings.
void CSearchSlaveView::OnSquelchSave() {
    if (Rig* second = SecondRig())
        CScanApp::GetScanApp()->WriteProfileInt(second->profileSection.c_str(), "Squelch", SquelchRaw());
}

void CSearchSlaveView::OnSquelchReset() {
    const Rig* second = SecondRig();
    if (!second || !second->radio) return;
    // No event is raised here, so both handlers are called to apply and save the default.
    m_squelch.SetPositionNoEvent(second->radio->receiverControls[CONTROL_SQUELCH].defaultPosition);
    OnSquelchChanged();
    OnSquelchSave();
}

void CSearchSlaveView::OnTimer(UINT_PTR id) {
    Default();
    if (id != kQueueTimer || !queueDirty) return;
    // Cleared before the status is fetched, so a mark made during the fetch brings another refill
    // at the next tick.
    queueDirty = 0;
    auto* frame = dynamic_cast<CRadioFrame*>(GetParentFrame());
    Rig* first = FirstRig();
    if (!frame || !first || !first->radio || !first->IsEngineOpenFor(frame)) return;
    auto engine = std::make_unique<scan_engine>(); // zeroed
    first->EngineStatus(engine.get());
    FillQueue(*engine);
}

// Rebuilds the whole list. Entries the status call left zeroed have frequency 0 and produce no
// row.
void CSearchSlaveView::FillQueue(const scan_engine& engine) {
    if (!m_queue.m_hWnd) return;
    auto* frame = dynamic_cast<CRadioFrame*>(GetParentFrame());
    const Rig* first = FirstRig();
    const Radio* radio = first ? first->radio : nullptr;
    const CRadioView* view = frame ? frame->GetRadioView() : nullptr;
    const int hfInMHz = view ? view->m_hfInMHz : 0;
    m_queue.DeleteAllItems();
    int row = 0;
    for (int i = 0; i < kHitListEntries; ++i) {
        const scan_vfo_record& entry = engine.hit_list[i];
        if (entry.frequency == 0) continue; // the rows stay packed across gaps
        std::string text =
            radio ? radio->FormatFreq(entry.frequency, hfInMHz) : std::to_string(entry.frequency);
        // Strips the leading padding; text made up only of spaces becomes empty, since erase then
        // runs to the end.
        text.erase(0, text.find_first_not_of(' '));
        m_queue.InsertItem(row, text.c_str());
        m_queue.SetItemText(row, 1, std::to_string(int(entry.priority)).c_str());
        // The name need not be terminated: never read past its 16 characters.
        char name[17];
        std::snprintf(name, sizeof name, "%-16.16s",
                      std::string(entry.info_text, strnlen(entry.info_text, 16)).c_str());
        m_queue.SetItemText(row, 2, name);
        ++row;
    }
}

void CSearchSlaveView::OnDestroy() {
    // The widths are read here because WM_DESTROY reaches a parent before its child windows are
    // destroyed.
    if (m_queue.m_hWnd) {
        CScanApp* app = CScanApp::GetScanApp();
        for (int column = 0; column < kColumns; ++column)
            app->WriteProfileInt("Settings", ColumnKey(section, column).c_str(),
                                 m_queue.GetColumnWidth(column));
    }
    CEnhancedFormView::OnDestroy();
}
