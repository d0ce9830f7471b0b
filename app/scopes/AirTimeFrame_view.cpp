// The band occupancy scope's plot: busy and idle events per channel step, drawn as the busy
// share of each step.
#include "mfc/precompiled.h"

#include "scopes/AirTimeFrame.h"

#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/sub_string.h"
#include "dravik/ui/object_doc.h"
#include "dravik/ui/scan_colors.h"
#include "mfc/dc.h"
#include "mfc/gdi.h"
#include "mfc/wnd_messages.h"
#include "scopes/sweep_record.h"
#include "shell/rig.h"

#include <algorithm>

// Turns scan events into bars and a cursor readout. OnInitialUpdate prepares the record, lays out
// the bins and then asks the frame to start the sweep. From there AddSample counts each accepted
// event in m_bins, which OnDraw and the pointer code both read. The cursor's frequency is kept in
// the view's record, so a mouse move and an arriving event update the same percentage display.
// Layout, drawing and pointer handling wait until BarReady finds the bar's controls in place.
IMPLEMENT_DYNCREATE(CAirTimeView, CPlotView)

BEGIN_MESSAGE_MAP(CAirTimeView, CPlotView)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

// A COLORREF holds its bytes as 0x00BBGGRR, so blue is the high byte.
constexpr COLORREF kBarColor = 0xFF0000; // blue
constexpr COLORREF kAboveColor = 0xFFFFFF;

} // namespace

CAirTimeView::CAirTimeView() = default;

BOOL CAirTimeView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                          UINT id, CCreateContext* context) {
    if (!CPlotView::Create(className, windowName, style, rect, parent, id, context)) return FALSE;
    // m_pRig is used here untested, so the base Create must have set it whenever it succeeds.
    m_pRig->AttachWindow(int(IDR_OCCUPANCY_SCOPE), GetParentFrame());
    SetScrollSizes(MM_TEXT, CSize(100, 100));
    return TRUE;
}

bool CAirTimeView::BarReady() const {
    return m_pBar && m_pBar->ControlsReady();
}

CWnd* CAirTimeView::ControlBarWindow() const {
    return m_pBar;
}

void CAirTimeView::OnInitialUpdate() {
    CPlotView::OnInitialUpdate();
    CSweepDoc* doc = SweepDocument();
    Radio* radio = TheRadio();
    if (!doc || !m_pRig || !radio) return;
    ShowRigCaption("Band Occupancy Scope");
    CScanApp::GetScanApp()->WriteProfileStringA(m_pRig->profileSection.c_str(), kOccupancyScopeFileKey,
                                                doc->GetPathName().c_str());
    if (m_pBar) {
        m_pBar->FillAttenuators(*radio, m_record.attenuation, false);
        m_pBar->PrepareSquelchKnob(*radio);
        if (m_pBar->m_cursorFrequency.m_hWnd) {
            const bool hf = radio->capabilities & RADIO_CAP_HF;
            // The decimals follow the unit that ShowCursor uses: 7,123,456 Hz reads 7123.456 in
            // kHz or 7.123456 in MHz. A radio without HF gets four decimals of MHz, which is 100
            // Hz.
            m_pBar->m_cursorFrequency.SetPrecision(hf ? (m_hfInMHz ? 6 : 3) : 4);
        }
    }
    radio->ScopeSetup(m_record);
    // Written after ScopeSetup, so that nothing the call puts in the record can replace these two
    // fields. The flags are read back first to keep the other bits.
    sweep_field::Write<BYTE>(m_record, sweep_field::kSquelchSum, 255);
    sweep_field::Write<uint16_t>(m_record, sweep_field::kFlags,
                                 sweep_field::Read<uint16_t>(m_record, sweep_field::kFlags) | 2);
    LayoutPlot();
    // SendMessage returns only after the frame has handled the command, so the record and the
    // layout must be finished by now.
    if (CFrameWnd* frame = GetParentFrame())
        frame->SendMessage(WM_COMMAND, ID_RESUME_SCANNING, LPARAM(m_hWnd));
}

void CAirTimeView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) {
    CPlotView::OnActivateView(activate, activateView, deactiveView);
    if (!activate) return;
    if (auto* frame = dynamic_cast<CAirTimeFrame*>(GetParentFrame())) frame->ResumeScanning();
}

void CAirTimeView::LayoutPlot() {
    CPlotView::LayoutPlot();
    if (!m_pBar || !m_pRig || !BarReady()) return;
    LayoutBins();
}

// ---- Intake ----

unsigned CAirTimeView::BusyPercent(const PlotBin& bin) {
    // Widened to 64 bits because busy * 100 passes the 32-bit limit from 42,949,673 busy events
    // on. The division truncates: 3 busy and 5 idle give 300 / 8 = 37. A step with no events gives
    // 0 instead of dividing by zero.
    const uint64_t events = uint64_t(bin.busy) + bin.idle;
    return events ? unsigned(uint64_t(bin.busy) * 100 / events) : 0;
}

void CAirTimeView::AddSample(const scan_event_record& event) {
    const unsigned index = TakeSample(event);
    // UINT_MAX means the event has no bin, and it must not reach the indexing below.
    if (index == UINT_MAX) return;
    PlotBin& bin = m_bins[index];
    if (event.signal_sum != 0)
        ++bin.busy;
    else
        ++bin.idle;
    // Counted as the start frequency comes by, so the figure includes the sweep still under way.
    if (event.frequency == Start()) ++m_sweepCount;
    if (event.frequency == CursorFrequency()) m_pBar->m_cursorPercent.SetValue(long(BusyPercent(bin)));
    SampleTaken(index, event);
}

// ---- Drawing ----

void CAirTimeView::OnDraw(CDC* dc) {
    // Painted before the test below, because OnEraseBkgnd paints nothing and an unready view would
    // otherwise keep old pixels.
    FillBackground(dc, ScanColor(scan_color::kWindowBackground));
    if (m_plotWidth == 0 || !m_pBar || !m_pRig || !BarReady()) return;
    CBrush hatch;
    hatch.CreateHatchBrush(HS_BDIAGONAL, kBarColor);
    const double height = m_plotHeight;
    // With a plot 200 pixels high, 3 busy and 1 idle events give a bar of 150. An empty bin is
    // given 0.0, as 0 / 0 has no usable height.
    DrawPlot(dc, &hatch, kAboveColor, [height](const PlotBin& bin) {
        const double events = double(bin.busy) + bin.idle;
        return events ? height * bin.busy / events : 0.0;
    });
    DrawCaption(dc, CaptionText() + ")", kBarColor, kAboveColor);
    DrawNotice(dc, kBarColor, kAboveColor);
}

// The background is painted with the picture (FillBackground), within the region being
// repainted: an erase of the whole client here would wipe the frame when one bar repaints.
BOOL CAirTimeView::OnEraseBkgnd(CDC*) {
    return TRUE;
}

// ---- Pointer ----

bool CAirTimeView::PointAt(int x) {
    if (m_plotWidth == 0 || !m_pBar || !m_pRig || !BarReady()) return false;
    m_record.source_tick = ClampToRange(FrequencyAt(x));
    // The fallback step is stored in the record itself, not just used for this lookup.
    if (m_record.step == 0) m_record.step = 1000;
    const unsigned index = BinOf(CursorFrequency());
    // Both tests protect the indexing below: the bin must exist, and the vector must already have
    // the size of the current layout. Otherwise the readout goes blank so that it does not show
    // another step's share.
    if (index >= m_binCount || m_bins.size() != m_binCount) {
        m_pBar->m_cursorPercent.SetBoolProperty(seven_segment_integer::kBlank, TRUE);
        return false;
    }
    m_pBar->m_cursorPercent.SetBoolProperty(seven_segment_integer::kBlank, FALSE);
    ShowCursor(CursorFrequency());
    m_pBar->m_cursorPercent.SetValue(long(BusyPercent(m_bins[index])));
    return true;
}

void CAirTimeView::ShowCursor(uint32_t hz) {
    Radio* radio = TheRadio();
    const bool kHz = radio && (radio->capabilities & RADIO_CAP_HF) && !m_hfInMHz;
    m_pBar->m_cursorFrequency.SetValue(kHz ? hz / 1000.0 : hz / 1000000.0);
}

void CAirTimeView::OnMouseMove(UINT flags, CPoint point) {
    if (m_plotWidth == 0 || !m_pBar || !m_pRig || !BarReady()) return;
    if (!PointAt(point.x)) return;
    CScrollView::OnMouseMove(flags, point);
}

void CAirTimeView::OnLButtonDown(UINT, CPoint point) {
    TuneAt(point.x);
}

void CAirTimeView::PauseForTuning() {
    if (auto* frame = dynamic_cast<CAirTimeFrame*>(GetParentFrame())) frame->PauseScanning();
}

void CAirTimeView::ShowTunedFrequency(uint32_t hz) {
    if (m_pBar && m_pBar->m_cursorFrequency.m_hWnd) m_pBar->m_cursorFrequency.SetValue(hz / 1000000.0);
}

// ---- Titles ----

std::string CAirTimeView::ShortFrequency(std::string text) {
    // For text that is all blanks, the search gives npos and the erase empties the string.
    text.erase(0, text.find_first_not_of(' '));
    if (text.find('.') == std::string::npos) return text;
    // Zeros are cut only after a decimal point, so "100" stays whole. "146.5200" becomes "146.52",
    // and "146.0000" shrinks to "146." and then gets one zero back.
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.') text += '0';
    return text;
}

std::string CAirTimeView::RangeTitle(const std::string& start, const std::string& stop) {
    return "Occupancy Study - " + ShortFrequency(start) + " to " + ShortFrequency(stop);
}
