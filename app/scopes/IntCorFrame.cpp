// The interference correlator's frame, control bar and plot.
#include "mfc/precompiled.h"

#include "scopes/IntCorFrame.h"

#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "dravik/ui/scan_colors.h"
#include "mfc/control_bar.h"
#include "mfc/dc.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/doc_template.h"
#include "mfc/gdi.h"
#include "mfc/resources.h"
#include "mfc/wnd_messages.h"
#include "scopes/RFAnalyzer.h"
#include "scopes/scope_rig.h"
#include "scopes/sweep_record.h"
#include "shell/rig.h"
#include "shell/shell_module.h"

#include <algorithm>
#include <memory>

// Runs a swept plot whose bars grow only from busy events that arrive while m_switch is 255. The
// bar's ToggleSource flips that byte in the view, AddSample tests it, and BarValue divides a bin's
// count by m_completedSweeps to get a height. LayoutPlot is the restart point: it lays out the
// bins, copies the record to the rig and sets the sweep counter back, so settings must be in the
// record before it runs. A timer separately keeps the status lamp in step with the radio.
IMPLEMENT_DYNCREATE(CIntCorFrame, CPlotFrame)

IMPLEMENT_DYNCREATE(CIntCorBar, CPlotBar)

BEGIN_MESSAGE_MAP(CIntCorBar, CPlotBar)
ON_COMMAND(IDC_IC_SWITCH, ToggleSource)
END_MESSAGE_MAP()

IMPLEMENT_DYNCREATE(CIntCorView, CPlotView)

BEGIN_MESSAGE_MAP(CIntCorView, CPlotView)
ON_WM_TIMER()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

constexpr UINT_PTR kIntCorFrameStatusTimer = 1;
// About three lamp updates a second.
constexpr UINT kIntCorFrameStatusPeriodMs = 333;

std::string CorrelatorTrimLeft(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

} // namespace

// ---- Frame ----

CIntCorFrame::CIntCorFrame() = default;

BOOL CIntCorFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
    return CreateScopePanes<CIntCorBar, CIntCorView>(*this, context);
}

// ---- Control bar ----

CIntCorBar::CIntCorBar() : CPlotBar(IDD_INT_COR_BAR) {}

void CIntCorBar::DoDataExchange(CDataExchange* dx) {
    CPlotBar::DoDataExchange(dx);
    const auto bind = [&](UINT id, CWnd& control) {
        // DoDataExchange can run more than once, and a control that already has a window must not
        // be subclassed again. An id missing from the form is passed over, which leaves m_hWnd
        // null for the later tests.
        if (!control.m_hWnd && GetDlgItem(int(id))) DDX_Control(dx, int(id), control);
    };
    bind(IDC_IC_SWITCH_STATE, m_switchState);
    bind(IDC_IC_STATE, m_state);
    bind(IDC_IC_FREQUENCY, m_frequency);
}

void CIntCorBar::OnInitialUpdate() {
    CPlotBar::OnInitialUpdate();
    ShowRigTitle();
}

void CIntCorBar::Resume() {
    if (m_pFrame) m_pFrame->StartScanning();
}

void CIntCorBar::Pause() {
    if (m_pFrame) m_pFrame->PauseScanning();
}

void CIntCorBar::RestartAnalysis() {
    if (!m_pView) return;
    scan_vfo_record& record = m_pView->Record();
    // GetCurSel gives -1 when nothing is selected. Cast to BYTE that would become 255, so the
    // record keeps its former attenuation instead.
    if (m_attenuatorList.m_hWnd && m_attenuatorList.GetCurSel() >= 0)
        record.attenuation = BYTE(m_attenuatorList.GetCurSel());
    if (Radio* radio = m_pView->TheRadio()) radio->ScopeSetup(record);
    // These fields are set after ScopeSetup so that the call cannot replace them. The flags are
    // written whole here, while OnInitialUpdate keeps the bits already there.
    sweep_field::Write<BYTE>(record, sweep_field::kSquelchSum, 255);
    sweep_field::Write<uint16_t>(record, sweep_field::kFlags, 2);
    // LayoutPlot hands the rig a copy of the record, so it has to follow the last write above and
    // come before scanning starts.
    m_pView->LayoutPlot();
    m_pView->Invalidate(TRUE);
    if (m_pFrame) m_pFrame->StartScanning();
    if (CDocument* doc = m_pView->GetDocument()) doc->SetModifiedFlag();
}

void CIntCorBar::ToggleSource() {
    if (!m_pView) return;
    // The value is either 0 or 255, and AddSample compares with 255 exactly. Flipping it leaves
    // the counts gathered so far in the bins.
    m_pView->m_switch = m_pView->m_switch ? 0 : 255;
    if (m_switchState.m_hWnd) m_switchState.SetActive(m_pView->m_switch != 0);
}

// ---- View ----

CIntCorView::CIntCorView() = default;

BOOL CIntCorView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                         UINT id, CCreateContext* context) {
    if (!CPlotView::Create(className, windowName, style, rect, parent, id, context)) return FALSE;
    // A remote rig, a rig with every slot taken or another correlator on it refuses.
    if (m_pRig->AttachWindow(int(IDR_INTERFERENCE_CORRELATOR), GetParentFrame()) != 0) {
        // Clearing the pointer makes the m_pRig tests elsewhere in this view treat it as having no
        // rig, since the attach did not succeed.
        m_pRig = nullptr;
        return FALSE;
    }
    return TRUE;
}

bool CIntCorView::BarReady() const {
    return m_pBar && m_pBar->ControlsReady();
}

CWnd* CIntCorView::ControlBarWindow() const {
    return m_pBar;
}

void CIntCorView::OnInitialUpdate() {
    CPlotView::OnInitialUpdate();
    CSweepDoc* doc = SweepDocument();
    Radio* radio = TheRadio();
    if (!doc || !m_pRig || !radio) return;
    ShowRigCaption("Interference Correlator");
    if (m_pBar) {
        m_pBar->FillAttenuators(*radio, m_record.attenuation, true);
        m_pBar->PrepareSquelchKnob(*radio);
        if (m_pBar->m_frequency.m_hWnd) {
            const bool hf = radio->capabilities & RADIO_CAP_HF;
            // The precision fits the unit AddSample shows: three decimals of kHz or six of MHz
            // both reach single hertz.
            m_pBar->m_frequency.SetPrecision(hf ? (m_hfInMHz ? 6 : 3) : 4);
        }
    }
    radio->ScopeSetup(m_record);
    sweep_field::Write<BYTE>(m_record, sweep_field::kSquelchSum, 255);
    sweep_field::Write<uint16_t>(m_record, sweep_field::kFlags,
                                 sweep_field::Read<uint16_t>(m_record, sweep_field::kFlags) | 2);
    CScanApp::GetScanApp()->WriteProfileStringA(m_pRig->profileSection.c_str(), kCorrelatorFileKey,
                                                doc->GetPathName().c_str());
    LayoutPlot();
    if (CFrameWnd* frame = GetParentFrame())
        frame->SendMessage(WM_COMMAND, ID_RESUME_SCANNING, LPARAM(m_hWnd));
    // Reached only with a document, a rig and a radio, so a view that returned early above never
    // starts the timer.
    SetTimer(kIntCorFrameStatusTimer, kIntCorFrameStatusPeriodMs, nullptr);
}

void CIntCorView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) {
    CPlotView::OnActivateView(activate, activateView, deactiveView);
    if (!activate) return;
    if (auto* frame = dynamic_cast<CIntCorFrame*>(GetParentFrame())) frame->ResumeScanning();
}

void CIntCorView::LayoutPlot() {
    // Until the bar is ready nothing is laid out, the rig's copy of the record stays as it was,
    // and the sweep counter is not reset.
    if (!m_pBar || !m_pRig || !BarReady()) return;
    CPlotView::LayoutPlot();
    LayoutBins();
    m_pRig->ScopeParm = m_record;
    // Starts at -1 because the first event on the start frequency only opens a sweep and brings
    // the count to 0. The second such event closes that sweep and makes it 1.
    m_completedSweeps = -1;
}

void CIntCorView::AddSample(const scan_event_record& event) {
    if (!m_pBar || !m_pRig || !m_pBar->m_state.m_hWnd) return;
    // The display follows every event, inside the range or not.
    Radio* radio = TheRadio();
    const bool kHz = radio && (radio->capabilities & RADIO_CAP_HF) && !m_hfInMHz;
    m_pBar->m_frequency.SetValue(kHz ? event.frequency / 1000.0 : event.frequency / 1000000.0);
    const unsigned index = TakeSample(event);
    if (index == UINT_MAX) return;
    // Idle events are not counted, as the height is measured against sweeps and not against
    // events. With the switch off the event still goes on to the sweep count and SampleTaken.
    if (event.signal_sum != 0 && m_switch == 255) ++m_bins[index].busy;
    if (event.frequency == Start()) ++m_completedSweeps;
    SampleTaken(index, event);
}

double CIntCorView::BarValue(const PlotBin& bin) const {
    // Covers both -1 and 0, so the division below never sees a divisor under 1.
    if (m_completedSweeps < 1) return 0;
    // At a height of 200, 3 busy events in 4 sweeps give 150. The cap is needed because the sweep
    // under way already adds to busy: a step busy in the first sweep and again in the second has 2
    // events for 1 completed sweep, which would give 400.
    return std::min(double(m_plotHeight) * bin.busy / m_completedSweeps, double(m_plotHeight));
}

void CIntCorView::OnDraw(CDC* dc) {
    // Comes before the readiness test because OnEraseBkgnd leaves the background to this call.
    FillBackground(dc, ScanColor(scan_color::kWindowBackground));
    if (m_plotWidth == 0 || !m_pBar || !m_pRig || !BarReady()) return;
    CBrush grey(0x808080); // the stock grey brush
    const COLORREF background = ScanColor(scan_color::kWindowBackground);
    DrawPlot(dc, &grey, background, [this](const PlotBin& bin) { return BarValue(bin); });
    // The closing bracket is added here so that each scope can put its own text after the shared
    // caption. Without a radio the caption ends at the dash.
    std::string caption = CaptionText() + ") - Correlation - ";
    if (Radio* radio = TheRadio())
        caption += CorrelatorTrimLeft(radio->FormatFreq(CursorFrequency(), m_hfInMHz));
    DrawCaption(dc, caption, ScanColor(scan_color::kBlack), background);
    DrawNotice(dc, ScanColor(scan_color::kBlack), background);
}

// The background is painted with the picture (FillBackground), within the region being
// repainted: an erase of the whole client here would wipe the frame when one bar repaints.
BOOL CIntCorView::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CIntCorView::OnTimer(UINT_PTR id) {
    CPlotView::OnTimer(id);
    if (id == kIntCorFrameStatusTimer) OnStatusTimer();
}

void CIntCorView::OnStatusTimer() {
    // The timer may fire while the lamp has no window, and then there is nothing to update.
    if (!m_pBar || !m_pRig || !m_pBar->m_state.m_hWnd) return;
    // While another window holds the radio, what the radio does is that window's sweep.
    const bool held = ShowHolder();
    CiLedRectangleX& state = m_pBar->m_state;
    // Tested before DeviceStatus, so a radio that does not answer is not asked for its state. The
    // colour is red, as COLORREF keeps red in the low byte.
    if (NotAnswering()) {
        state.SetActive(TRUE);
        state.SetActiveColor(0x0000FF);
        state.SetCaptionColor(0xFFFFFF);
        state.SetLedCaption(kScopeNotAnsweringLamp);
        return;
    }
    auto status = std::make_unique<::device>();
    // The radio is asked only while this window holds it. If the query fails, the lamp keeps its
    // last state until a later tick.
    if (held && m_pRig->DeviceStatus(status.get()) != 0) return;
    // When the radio is not held, status was never filled in. The left operand is then false,
    // driver_state is not read, and the lamp says Paused.
    const bool running = held && status->driver_state != 0;
    state.SetActive(TRUE);
    // Green while running, yellow while paused.
    state.SetActiveColor(running ? 0x00FF00 : 0x00FFFF);
    state.SetCaptionColor(0x000000);
    state.SetLedCaption(running ? "Running" : "Paused");
}

void CIntCorView::OnMouseMove(UINT flags, CPoint point) {
    CPlotView::OnMouseMove(flags, point);
}

void CIntCorView::OnLButtonDown(UINT, CPoint point) {
    TuneAt(point.x);
}

void CIntCorView::PauseForTuning() {
    if (auto* frame = dynamic_cast<CIntCorFrame*>(GetParentFrame())) frame->PauseScanning();
}

void CIntCorView::ShowTunedFrequency(uint32_t hz) {
    // Shown in MHz until the next event, when AddSample writes over it.
    if (m_pBar && m_pBar->m_frequency.m_hWnd) m_pBar->m_frequency.SetValue(hz / 1000000.0);
}

// ---- Form ----

DialogTemplate IntCorBarTemplate() {
    const auto instrument = [](const char* windowClass, UINT id, int x, int y, int cx, int cy) {
        return dlg::Control("", id, windowClass, 0, x, y, cx, cy);
    };
    DialogTemplate form{"", 0, 0, 500, 52, WS_CHILD};
    // The shared controls take the left of the form, and the correlator's own begin at x = 192.
    AddPlotBarControls(form);
    form.Add(dlg::PushButton("Correlate", IDC_IC_SWITCH, 192, 32, 40, 14))
        .Add(instrument("TiLedRectangle", IDC_IC_STATE, 236, 13, 40, 12))
        .Add(instrument("TiLedRectangle", IDC_IC_SWITCH_STATE, 236, 33, 40, 12))
        .Add(dlg::LText("Frequency", IDC_STATIC, 282, 4, 64, 8))
        .Add(instrument("TiSevenSegmentAnalog", IDC_IC_FREQUENCY, 282, 13, 64, 16));
    return form;
}

// The correlator's menu: its Action popup names the bar's commands and the radio window's
// Clear Scan List.
void AddCorrelatorMenu(CResourceModule& m) {
    using menu::Item;
    using menu::Popup;
    // Filed under the same id that CreateCorrelatorTemplate passes to its document template, which
    // is how the window kind finds this menu. The two must change together.
    MenuResource correlator;
    correlator.items = {
        MainMenuPopup("&File"),
        Popup("&Action",
              {Item("&Start Analyzer", ID_ANALYZER_START), Item("&Pause Analyzer", ID_ANALYZER_PAUSE),
               Item("&Erase Display", ID_ANALYZER_ERASE), Item("Select &Band", ID_SELECT_BAND),
               Item("&Clear Scan List", 27185)}),
        MainMenuPopup("&Tools"),
        MainMenuPopup("&Window"),
        MainMenuPopup("&Help"),
    };
    m.AddMenu(IDR_INTERFERENCE_CORRELATOR, std::move(correlator));
}

CMultiDocTemplate* CreateCorrelatorTemplate() {
    // The template creates the document, frame and view from these runtime classes, which is why
    // the frame and view above need IMPLEMENT_DYNCREATE. The caller receives a plain pointer to a
    // new object.
    return new CMultiDocTemplate(IDR_INTERFERENCE_CORRELATOR, RUNTIME_CLASS(CSweepDoc),
                                 RUNTIME_CLASS(CIntCorFrame), RUNTIME_CLASS(CIntCorView));
}
