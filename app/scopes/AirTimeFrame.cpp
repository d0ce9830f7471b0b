// The band occupancy scope's frame and control bar.
#include "mfc/precompiled.h"

#include "scopes/AirTimeFrame.h"

#include "dravik/band_select.h"
#include "dravik/frequency_format.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/control_bar.h"
#include "mfc/ddx.h"
#include "mfc/doc_template.h"
#include "mfc/resources.h"
#include "mfc/wnd_messages.h"
#include "scopes/RFAnalyzer.h"
#include "scopes/scope_rig.h"
#include "scopes/sweep_record.h"
#include "shell/rig.h"
#include "shell/shell_module.h"
#include "win/dialogs.h"

#include <algorithm>
#include <cmath>
#include <memory>

// Runs the control bar of an occupancy window and keeps its lamp and counters in step with the
// radio. The study's data lives in the view: the bar reaches the sweep record, the counters and
// the rig through m_pView, and starts or pauses scanning through m_pFrame. OnInitialUpdate starts
// a timer whose ticks end in OnStatusTimer, which sets the lamp and counts running time.
// RestartStudy sets the radio up from the record, zeroes the counters and starts scanning again.
IMPLEMENT_DYNCREATE(CAirTimeFrame, CPlotFrame)

IMPLEMENT_DYNCREATE(CAirTimeBar, CPlotBar)

BEGIN_MESSAGE_MAP(CAirTimeBar, CPlotBar)
ON_COMMAND(IDC_AT_EXPORT, OnExport)
ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {

constexpr UINT_PTR kStatusTimer = 1;
constexpr UINT kStatusPeriodMs = 250;
// An hour of 250 ms status ticks.
constexpr unsigned kTicksPerHour = 14400;
constexpr const char* kStudyPrefix = "Occupancy Study - ";

} // namespace

// ---- Frame ----

CAirTimeFrame::CAirTimeFrame() = default;

BOOL CAirTimeFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
    return CreateScopePanes<CAirTimeBar, CAirTimeView>(*this, context);
}

// ---- Control bar ----

CAirTimeBar::CAirTimeBar() : CPlotBar(IDD_AIR_TIME_BAR) {}

void CAirTimeBar::DoDataExchange(CDataExchange* dx) {
    CPlotBar::DoDataExchange(dx);
    // Data exchange can run many times, so a control that already has its window is skipped. One
    // missing from the form is skipped too, which is why the code that uses these controls tests
    // m_hWnd.
    const auto bind = [&](UINT id, CWnd& control) {
        if (!control.m_hWnd && GetDlgItem(int(id))) DDX_Control(dx, int(id), control);
    };
    bind(IDC_AT_CURSOR_FREQUENCY, m_cursorFrequency);
    bind(IDC_AT_CURSOR_PERCENT, m_cursorPercent);
    bind(IDC_AT_SWEEPS, m_sweeps);
    bind(IDC_AT_HOURS, m_hours);
    bind(IDC_AT_STATE, m_state);
}

// The hours read-out is not part of this test, so code that writes to it must check it separately,
// as OnStatusTimer does.
bool CAirTimeBar::ControlsReady() const {
    return m_cursorFrequency.m_hWnd && m_cursorPercent.m_hWnd && m_sweeps.m_hWnd && m_state.m_hWnd;
}

void CAirTimeBar::OnInitialUpdate() {
    CPlotBar::OnInitialUpdate();
    ShowRigTitle();
    SetTimer(kStatusTimer, kStatusPeriodMs, nullptr);
}

void CAirTimeBar::Resume() {
    if (m_pFrame) m_pFrame->StartScanning();
}

void CAirTimeBar::Pause() {
    if (m_pFrame) m_pFrame->PauseScanning();
}

void CAirTimeBar::RangeChanged(const std::string& bandName) {
    CSweepDoc* doc = m_pView ? m_pView->SweepDocument() : nullptr;
    Radio* radio = m_pView ? m_pView->TheRadio() : nullptr;
    if (!doc || !doc->GetRange() || !radio) return;
    const scan_vfo_record& record = m_pView->Record();
    // A chosen band gives the prefix and its name. An empty bandName means the range has no band,
    // so its two edges, written as the radio formats them, make the title.
    doc->GetRange()->m_name =
        !bandName.empty()
            ? kStudyPrefix + bandName
            : CAirTimeView::RangeTitle(radio->FormatFreq(record.low_limit, m_pView->m_hfInMHz),
                                       radio->FormatFreq(record.high_limit, m_pView->m_hfInMHz));
}

void CAirTimeBar::RestartStudy() {
    if (!m_pView) return;
    scan_vfo_record& record = m_pView->Record();
    // With nothing selected GetCurSel is negative, and the record keeps the attenuation it had.
    if (m_attenuatorList.m_hWnd && m_attenuatorList.GetCurSel() >= 0)
        record.attenuation = BYTE(m_attenuatorList.GetCurSel());
    ShowRigTitle();
    if (Radio* radio = m_pView->TheRadio()) radio->ScopeSetup(record);
    // Written after ScopeSetup, so nothing the set-up does to the record can undo these two
    // fields.
    sweep_field::Write<BYTE>(record, sweep_field::kSquelchSum, 255);
    sweep_field::Write<uint16_t>(record, sweep_field::kFlags, 2);
    // Cleared before StartScanning, so the new study counts from zero.
    m_pView->m_hours = 0;
    m_pView->m_ticks = 0;
    m_pView->m_sweepCount = 0;
    m_pView->LayoutPlot();
    m_pView->Invalidate(TRUE);
    if (m_pFrame) m_pFrame->StartScanning();
    if (CDocument* doc = m_pView->GetDocument()) doc->SetModifiedFlag();
}

void CAirTimeBar::OnTimer(UINT_PTR id) {
    // The base class sees every tick first, since it may run timers of its own.
    CPlotBar::OnTimer(id);
    if (id == kStatusTimer) OnStatusTimer();
}

void CAirTimeBar::OnStatusTimer() {
    if (!m_pView || !m_state.m_hWnd) return;
    Rig* rig = m_pView->m_pRig;
    if (!rig) return;
    // While another window holds the radio, what the radio does is that window's sweep.
    const bool held = m_pView->ShowHolder();
    auto status = std::make_unique<::device>();
    // The status is asked for only when this window holds a radio that answers; the "not
    // answering" and "Paused" branches do not read it. If the query fails, the lamp and counters
    // stay as they are until the next tick.
    if (!m_pView->NotAnswering() && held && rig->DeviceStatus(status.get()) != 0) return;
    if (m_pView->NotAnswering()) {
        m_state.SetColorProperty(led_rectangle::kInactiveColor, 0x0000FF);
        m_state.SetColorProperty(led_rectangle::kCaptionColor, 0xFFFFFF);
        m_state.SetActive(FALSE);
        m_state.SetLedCaption(kScopeNotAnsweringLamp);
    } else if (!held) {
        m_state.SetActiveColor(0x00FFFF);
        m_state.SetColorProperty(led_rectangle::kCaptionColor, 0x000000);
        m_state.SetActive(TRUE);
        m_state.SetLedCaption("Paused");
    } else if (status->driver_state == 0) {
        m_state.SetColorProperty(led_rectangle::kInactiveColor, 0x0000FF);
        m_state.SetColorProperty(led_rectangle::kCaptionColor, 0xFFFFFF);
        m_state.SetActive(FALSE);
        m_state.SetLedCaption("Stop");
    } else {
        m_state.SetActiveColor(0x00FF00);
        m_state.SetColorProperty(led_rectangle::kCaptionColor, 0x000000);
        m_state.SetActive(TRUE);
        m_state.SetLedCaption("Run");
        // Counted only in the running state, so the hours measure sweeping time and not how long
        // the window has been open.
        ++m_pView->m_ticks;
    }
    // 14400 ticks of 250 ms are 3600 seconds. The read-out is written only when an hour completes.
    if (m_pView->m_ticks >= kTicksPerHour) {
        ++m_pView->m_hours;
        m_pView->m_ticks = 0;
        if (m_hours.m_hWnd) m_hours.SetValue(long(m_pView->m_hours));
    }
    if (m_sweeps.m_hWnd) m_sweeps.SetValue(long(m_pView->m_sweepCount));
}

// The occupancy scope's menu: the program's File, Tools, Window and Help around its Action and
// Settings, which name radio-window commands.
void AddOccupancyScopeMenu(CResourceModule& m) {
    using menu::Item;
    using menu::Popup;
    MenuResource scope;
    scope.items = {
        MainMenuPopup("&File"),
        Popup("&Action", {Item("&Clear Scan List", 27185), Item("Clear &History List", 27212)}),
        Popup("&Settings", {Item("&Logging", 27021)}),
        MainMenuPopup("&Tools"),
        MainMenuPopup("&Window"),
        MainMenuPopup("&Help"),
    };
    m.AddMenu(IDR_OCCUPANCY_SCOPE, std::move(scope));
}

CMultiDocTemplate* CreateOccupancyScopeTemplate() {
    // The framework creates these three through their runtime classes, so each must stay
    // dynamically creatable.
    return new CMultiDocTemplate(IDR_OCCUPANCY_SCOPE, RUNTIME_CLASS(CSweepDoc), RUNTIME_CLASS(CAirTimeFrame),
                                 RUNTIME_CLASS(CAirTimeView));
}
