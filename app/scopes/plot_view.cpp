/*
 * Holds the sweep range, the bars' bins and the geometry of a sweep plot, and the functions that
 * start, pause and release the sweep for its frame. The record m_record is the working copy: it is
 * loaded from the document's range, changed by the control bar, laid out into bins by LayoutBins
 * and handed to the rig by ResumeSweepFor. The device then posts messages; OnSpanData drains the
 * events into AddSample, where TakeSample finds the bin and SampleTaken repaints its bar. Layout
 * has to come before intake, since samples are dropped until the bins match the range. Sweeping
 * and tuning depend on the frame holding the rig, which ShowHolder checks and tells the user.
 */
#include "mfc/precompiled.h"

#include "scopes/plot_view.h"

#include "dravik/band_select.h"
#include "dravik/frequency_format.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/sub_string.h"
#include "dravik/ui/object_doc.h"
#include "mfc/common_controls.h"
#include "mfc/controls.h"
#include "mfc/dc.h"
#include "mfc/doc_template.h"
#include "mfc/gdi.h"
#include "mfc/print_info.h"
#include "mfc/refusal.h"
#include "mfc/resources.h"
#include "mfc/win_app.h"
#include "mfc/wnd_messages.h"
#include "scopes/scope_rig.h"
#include "scopes/sweep_record.h"
#include "shell/device_port_refusal.h"
#include "shell/rig.h"
#include "win/dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

IMPLEMENT_DYNCREATE(CPlotView, CScrollView)

BEGIN_MESSAGE_MAP(CPlotView, CScrollView)
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_MOUSEMOVE()
ON_WM_SETCURSOR()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_SCAN_DEVICE_EVENT, OnSpanData)
ON_MESSAGE(WM_SCAN_LINK_LOST, OnLinkLost)
ON_NOTIFY_EX(TTN_NEEDTEXTA, 0, OnToolTipText)
END_MESSAGE_MAP()

namespace {

constexpr UINT_PTR kCaptionTimer = 1;
// Not 200: the caption then never beats in step with the status timers of the bars.
constexpr UINT kCaptionPeriodMs = 199;
// A document without a usable range gets this span and step from the bottom of the radio's
// coverage: 100000 / 10000 makes ten bars.
constexpr uint32_t kPlotDefaultSpanHz = 100000;
constexpr uint32_t kPlotDefaultStepHz = 10000;
constexpr uint32_t kLayoutZeroStepHz = 25000;
constexpr uint32_t kIntakeZeroStepHz = 1000;
constexpr COLORREF kPlotViewFrameColor = 0x0000C0;

const CSize kInitialScroll(100, 100);

// Text of nothing but spaces becomes empty: the search then returns npos, and erase takes that as
// the whole length.
std::string TrimLeft(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

} // namespace

CPlotView::CPlotView() = default;

CPlotView::~CPlotView() = default;

uint32_t CPlotView::Start() const {
    return m_record.low_limit;
}
uint32_t CPlotView::Stop() const {
    return m_record.high_limit;
}
uint32_t CPlotView::Step() const {
    return m_record.step;
}
// The record's source_tick holds the frequency under the pointer; OnMouseMove and TuneAt write it.
uint32_t CPlotView::CursorFrequency() const {
    return m_record.source_tick;
}

// The document's radio comes first and the rig's is the fallback. The result may be null, so
// callers test it.
Radio* CPlotView::TheRadio() const {
    if (CSweepDoc* doc = SweepDocument(); doc && doc->GetRadio()) return doc->GetRadio();
    return m_pRig ? m_pRig->radio : nullptr;
}

CSweepDoc* CPlotView::SweepDocument() const {
    return dynamic_cast<CSweepDoc*>(GetDocument());
}

// The rig is looked up before the window is made, so a view without a rig that can sweep is never
// created. The pointer is cleared on that refusal, because a null m_pRig is how the other methods
// know there is no radio.
BOOL CPlotView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                       UINT id, CCreateContext* context) {
    if (!context) return FALSE;
    m_pRig = FindScopeRig(context);
    if (!m_pRig || !ScopeRigSweeps(m_pRig)) {
        m_pRig = nullptr;
        return FALSE;
    }
    if (!CScrollView::Create(className, windowName, style | WS_CLIPCHILDREN, rect, parent, id, context))
        return FALSE;
    SetScrollSizes(MM_TEXT, kInitialScroll);
    SetTimer(kCaptionTimer, kCaptionPeriodMs, nullptr);
    return TRUE;
}

void CPlotView::OnInitialUpdate() {
    // Holds off OnSize while the base class sets the view up; a layout now would run before the
    // record is loaded from the document.
    m_inLayout = 255;
    CScrollView::OnInitialUpdate();
    CScanApp* app = CScanApp::GetScanApp();
    CSweepDoc* doc = SweepDocument();
    if (doc && m_pRig && m_pRig->radio) {
        if (!doc->GetRange()) doc->SetRoot(new Range);
        Range* range = doc->GetRange();
        if (range->m_radioType == 0) {
            range->m_radioType = m_pRig->radio->type;
            doc->SetModifiedFlag();
        }
        // The document's radio is made from the rig's type even when the range names another type,
        // so formatting and filters follow the receiver that does the sweep.
        doc->SetRadio(Radio::CreateRadio(m_pRig->radio->type));
        if (doc->GetPathName().IsEmpty()) {
            CString extension;
            if (CDocTemplate* docTemplate = doc->GetDocTemplate())
                docTemplate->GetDocString(extension, CDocTemplate::filterExt);
            // FALSE keeps this generated path out of the recent files list.
            doc->SetPathName(app->MakeDocPath(m_pRig->FileStem() + extension.c_str()).c_str(), FALSE);
        }
        m_hfInMHz = app->GetProfileIntA("Settings", "HFFreqDisplayMHz", 1) ? 255 : 0;
        scan_vfo_record& parm = range->parm;
        // An empty or reversed range, a start of zero or a step of zero cannot be swept, so any
        // one of them replaces the whole range. ChannelDefault runs first because the edges and
        // step set below must win over its values.
        if (parm.low_limit >= parm.high_limit || parm.low_limit == 0 || parm.step == 0) {
            Radio* radio = TheRadio();
            radio->ChannelDefault(range);
            parm.low_limit = radio->coverageLow;
            parm.high_limit = radio->coverageLow + kPlotDefaultSpanHz;
            parm.step = kPlotDefaultStepHz;
            doc->SetModifiedFlag();
        }
        // From here on the view works on its own copy; LayoutPlot writes it back to the document's
        // range.
        m_record = parm;
    }
    SetScrollSizes(MM_TEXT, kInitialScroll);
    m_toolTip.Create(this);
    m_toolTip.Activate(TRUE);
    AddChildTools();
    m_inLayout = 0;
}

void CPlotView::ShowRigCaption(const std::string& windowName) {
    CSweepDoc* doc = SweepDocument();
    if (!doc || !m_pRig) return;
    // The calibration mark is shown with the name, not part of it.
    doc->SetTitle((windowName + " - " + m_pRig->name).c_str());
    doc->SetTitleNote(m_pRig->calibrated == 255 ? " [Calibrated]" : " [Uncalibrated]");
    // Showing the frame sends size messages, and the flag keeps OnSize from laying the plot out in
    // answer to them.
    m_inLayout = 255;
    if (CFrameWnd* frame = GetParentFrame()) frame->ShowWindow(SW_SHOWNORMAL);
    m_inLayout = 0;
}

// Needs the tool tip window, so OnInitialUpdate creates that first. Static controls without an id
// of their own (-1, or 0xFFFF as 16 bits) are skipped, since a tip is looked up by id.
void CPlotView::AddChildTools() {
    if (!m_toolTip.m_hWnd) return;
    for (CWnd* child : GetChildren()) {
        const int id = child->GetDlgCtrlID();
        if (id == -1 || id == 0xFFFF || child == &m_toolTip) continue;
        m_toolTip.AddTool(child, LPSTR_TEXTCALLBACK);
        // The low four bits of a button's style are its kind; the other bits would spoil the
        // comparison. Push buttons get the icon whose resource number equals their id, where there
        // is one.
        const DWORD kind = child->GetStyle() & 0x0F;
        if (child->GetClassName().CompareNoCase("Button") == 0 &&
            (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON))
            if (HICON icon = AfxLoadIcon(UINT(id))) child->SendMessage(BM_SETIMAGE, IMAGE_ICON, LPARAM(icon));
    }
}

BOOL CPlotView::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    return AnswerToolTipRequest(header, result, [](UINT id) { return AfxLoadString(id); });
}

BOOL CPlotView::PreTranslateMessage(MSG* msg) {
    // The tip sees the message before the base class, which may consume it.
    if (m_toolTip.m_hWnd) m_toolTip.RelayEvent(msg);
    return CScrollView::PreTranslateMessage(msg);
}

BOOL CPlotView::OnPreparePrinting(CPrintInfo* info) {
    info->SetMaxPage(1);
    return DoPreparePrinting(info);
}

void CPlotView::OnDraw(CDC*) {}

void CPlotView::LayoutPlot() {
    if (CSweepDoc* doc = SweepDocument(); doc && doc->GetRange()) doc->GetRange()->parm = m_record;
}

void CPlotView::AddSample(const scan_event_record&) {}

// Averages a bin before calibrating: a sum of 900 over 10 samples gives level 90. With a count of
// zero the sum itself is taken as the level, which also avoids the division.
int16_t CPlotView::CalibratedSignal(uint32_t sum, uint32_t count) {
    if (!m_pRig) return 0;
    return m_pRig->CalibratedSignal(BYTE(count ? sum / count : sum), 1);
}

// ---- Layout ----

bool CPlotView::LayoutBins() {
    // Rebuilds edits, geometry and bins from the record, and returns false when the range is
    // refused. The flag is set because SetScrollSizes can resize the client area and so call
    // OnSize in the middle of the work; it is cleared before the return.
    m_inLayout = 255;
    Radio* radio = TheRadio();
    if (CWnd* bar = ControlBarWindow(); bar && radio) {
        const auto show = [bar](UINT id, const std::string& text) {
            if (CWnd* edit = bar->GetDlgItem(int(id))) edit->SetWindowText(TrimLeft(text).c_str());
        };
        show(kStartEdit, radio->FormatFreq(Start(), m_hfInMHz));
        show(kStopEdit, radio->FormatFreq(Stop(), m_hfInMHz));
        show(kStepEdit, format_freq_hf(Step()));
        if (auto* list = dynamic_cast<CComboBox*>(bar->GetDlgItem(int(kAttenuatorList))))
            list->SetCurSel(m_record.attenuation);
    }
    m_margin = 0;
    m_frameWidth = 2;
    m_captionHeight = std::max(GetSystemMetrics(SM_CXHSCROLL), 20);

    const uint32_t step = Step();
    // The edges are widened to 64 bits before subtracting. 100000 to 200000 by 10000 gives 10
    // bars, and a remainder smaller than a step adds none.
    uint64_t count = step ? (uint64_t(Stop()) - uint64_t(Start())) / step : 1;
    // A stop below the start wraps as the unsigned arithmetic of the range does; it is then
    // far beyond what a row holds and refused below.
    if (Stop() < Start()) count = (uint32_t(Stop() - Start())) / (step ? step : 1);
    // Equal edges, or a span shorter than one step, still get one bar.
    if (count == 0) count = 1;
    // Replaced after the count, so a zero step gives one bar in this layout whatever the span.
    if (step == 0) m_record.step = kLayoutZeroStepHz;

    CRect client, window;
    GetClientRect(&client);
    GetWindowRect(&window);
    const int hScroll = GetSystemMetrics(SM_CYHSCROLL), vScroll = GetSystemMetrics(SM_CXVSCROLL);
    // A scroll bar now showing has already been taken off the client area. Adding it back measures
    // the window as if it had none; otherwise the layout would depend on the previous one and
    // could flip between two sizes.
    if (window.Height() - client.Height() >= hScroll) client.bottom += hScroll;
    if (window.Width() - client.Width() >= vScroll) client.right += vScroll;

    // A range that runs downwards (a document kept from elsewhere) sweeps nothing either.
    const bool downwards = Stop() < Start();
    m_refused = downwards || count > kMaxPlotBins ? 255 : 0;
    // A refused range is laid out as a single bar, so the geometry fields stay valid for painting
    // and pointer moves.
    const unsigned shown = m_refused ? 1u : unsigned(count);
    const BarRow row = LayoutBarRow(client.Width(), shown, m_margin, m_frameWidth);
    m_barWidth = row.barWidth;
    m_barGap = row.barGap;
    m_plotLeft = row.plotLeft;
    m_plotWidth = row.plotWidth;
    int clientHeight = client.bottom - client.top - 1;
    // A row wider than the window brings up the horizontal scroll bar, so its height is taken off
    // beforehand.
    if (row.totalWidth > client.Width()) clientHeight -= hScroll;
    m_plotHeight = clientHeight - 2 * m_margin - 2 * m_frameWidth - m_captionHeight;
    m_plotTop = m_margin + m_frameWidth;
    if (row.totalWidth >= 1 && clientHeight >= 1)
        SetScrollSizes(MM_TEXT, CSize(row.totalWidth, clientHeight));

    // After a refusal the bins stay empty while the count does not, and this mismatch makes
    // TakeSample drop whatever still arrives.
    m_bins.clear();
    m_binCount = unsigned(std::min<uint64_t>(count, UINT32_MAX));
    if (m_refused) {
        ShowRefusal(downwards ? "The Start, " + FrequencyText(Start()) + ", is above the Stop, " +
                                    FrequencyText(Stop()) + ": nothing is swept"
                              : TooManyPointsReason(Start(), Stop()));
    } else {
        m_bins.assign(m_binCount, PlotBin{});
    }
    // New geometry, empty bars: the whole plot is painted again once, after every layout.
    Invalidate(TRUE);
    m_inLayout = 0;
    return !m_refused;
}

// Ignores sizes caused by the layout itself, a repeated size, and the 0 by 0 of a minimised
// window, so restoring the window to its old size does not lay it out again.
void CPlotView::OnSize(UINT type, int cx, int cy) {
    CScrollView::OnSize(type, cx, cy);
    if (m_inLayout) return;
    if ((cx == m_lastSize.cx && cy == m_lastSize.cy) || (cx == 0 && cy == 0) || !m_pRig) return;
    LayoutPlot();
    m_lastSize = CSize(cx, cy);
}

// ---- Intake ----

LRESULT CPlotView::OnSpanData(WPARAM, LPARAM) {
    // One message may stand for several events, so the queue is read until SpanGetData returns
    // non-zero. The rig is tested on every round because ReleaseSweepRig clears the pointer.
    scan_event_record event{};
    while (m_pRig && m_pRig->SpanGetData(&event) == 0)
        AddSample(event);
    return 0;
}

// Returns m_binCount for a frequency outside the bars. With start 100000, step 10000 and 10 bars,
// 137000 is bin 3; 90000 wraps in the unsigned subtraction to a huge offset and so lands past the
// last bar without a test of its own.
unsigned CPlotView::BinOf(uint32_t hz) const {
    const uint32_t step = Step() ? Step() : kIntakeZeroStepHz;
    const uint32_t index = (hz - Start()) / step;
    return index < m_binCount ? index : m_binCount;
}

// Gives the bin for an event, or UINT_MAX when it must be dropped: before the first layout,
// without a rig or bar, outside the range, or while the bins do not match the count. A caller must
// test for that before indexing m_bins.
unsigned CPlotView::TakeSample(const scan_event_record& event) {
    if (m_plotWidth == 0 || !m_pRig || !BarReady()) return UINT_MAX;
    if (m_record.step == 0) m_record.step = kIntakeZeroStepHz;
    const unsigned index = BinOf(event.frequency);
    if (index >= m_binCount || m_bins.size() != m_binCount) return UINT_MAX;
    return index;
}

// Called once the bin is updated. It marks just that bar and the caption for repainting, which
// keeps a fast sweep from redrawing the whole plot for each sample.
void CPlotView::SampleTaken(unsigned index, const scan_event_record& event) {
    const CRect bar = BarRect(index);
    InvalidateRect(&bar, TRUE);
    const CRect caption = CaptionRect();
    InvalidateRect(&caption, FALSE);
    m_record.frequency = event.frequency;
}

// ---- Geometry ----

CRect CPlotView::BarRect(unsigned index) const {
    // Client coordinates, as InvalidateRect wants them, hence the scroll offset taken off. With
    // the plot at 2, a pitch of 5 and a scroll of 20, bar 10 starts at 2 + 50 - 20 = 32.
    const CPoint scroll = GetScrollPosition();
    const int left = m_plotLeft + int(index) * (m_barWidth + m_barGap) - scroll.x;
    return CRect(left, m_plotTop - scroll.y, left + m_barWidth, m_plotTop + m_plotHeight - scroll.y);
}

CRect CPlotView::CaptionRect() const {
    CRect client;
    GetClientRect(&client);
    const int top = m_plotHeight + 2 * m_margin + 2 * m_frameWidth + 2 - GetScrollPosition().y;
    return CRect(client.left, top, client.right, top + m_captionHeight - 2);
}

// The inverse of BarRect: with the same numbers pixel 32 gives (32 + 20 - 2) / 5 = column 10, so
// start plus ten steps. The result is signed 64 bit, so a pixel left of the plot or far right of
// it does not wrap; ClampToRange brings it back. The pitch is at least 1 because no layout may
// have run yet.
int64_t CPlotView::FrequencyAt(int x) const {
    const int pitch = std::max(m_barWidth + m_barGap, 1);
    const int64_t column = (x + GetScrollPosition().x - m_plotLeft) / pitch;
    return column * int64_t(Step()) + int64_t(Start());
}

// std::clamp requires the lower bound not to exceed the upper one, which a reversed range would
// break; the max makes both the start in that case.
uint32_t CPlotView::ClampToRange(int64_t hz) const {
    return uint32_t(std::clamp<int64_t>(hz, Start(), std::max(Start(), Stop())));
}

// ---- Drawing ----

void CPlotView::FillBackground(CDC* dc, COLORREF color) {
    CRect client;
    GetClientRect(&client);
    client.OffsetRect(GetScrollPosition());
    dc->FillSolidRect(&client, color);
}

void CPlotView::DrawFrame(CDC* dc) {
    const int right = m_margin + m_plotWidth + 2 * m_frameWidth - 1;
    const int bottom = m_margin + m_plotHeight + 2 * m_frameWidth - 1;
    const POINT corners[] = {{m_margin + 1, m_margin + 1},
                             {m_margin + 1, bottom},
                             {right, bottom},
                             {right, m_margin + 1},
                             {m_margin + 1, m_margin + 1}};
    CPen pen(PS_SOLID, m_frameWidth, kPlotViewFrameColor);
    CPen* old = dc->SelectObject(&pen);
    dc->Polyline(corners, 5);
    // The old pen must be back in the DC before the local pen is destroyed at the end of the
    // scope.
    dc->SelectObject(old);
}

void CPlotView::DrawBar(CDC* dc, CBrush* brush, COLORREF above, unsigned index, double value) {
    const int left = m_plotLeft + int(index) * (m_barWidth + m_barGap);
    const int bottom = m_plotTop + m_plotHeight;
    // The value is limited as a double before the cast, since a huge one would not fit an int. In
    // a plot 200 high, 350 draws 200 and -5 draws nothing.
    const int height = std::clamp(int(std::min(value, double(m_plotHeight))), 0, std::max(m_plotHeight, 0));
    const int top = bottom - height;
    CGdiObject* oldPen = dc->SelectStockObject(BLACK_PEN);
    CBrush* oldBrush = dc->SelectObject(brush);
    if (top < bottom) dc->Rectangle(left, top, left + m_barWidth, bottom);
    // The rest of the column is painted too, so a bar that has become shorter leaves no trace of
    // its former height.
    if (top > m_plotTop) dc->FillSolidRect(left, m_plotTop, m_barWidth, top - m_plotTop, above);
    dc->SelectObject(oldBrush);
    if (auto* pen = dynamic_cast<CPen*>(oldPen)) dc->SelectObject(pen);
}

std::string CPlotView::FrequencyText(uint32_t hz) const {
    Radio* radio = TheRadio();
    return radio ? TrimLeft(radio->FormatFreq(hz, m_hfInMHz)) : std::string();
}

std::string CPlotView::CaptionText() const {
    Radio* radio = TheRadio();
    if (!radio) return "";
    std::string text = FrequencyText(Start()) + " to " + FrequencyText(Stop()) + " (";
    const char* mode = ModulationName(m_record.modulation % 16);
    text += mode ? mode : "";
    text += ' ';
    // The radio's filter of the record's mode and filter code, else its first filter of that
    // mode: the filter the sweep listens through, not a table entry picked by another field.
    const auto fits = [&](const IFFilter& f, bool byCode) {
        return (f.modulation == m_record.modulation || (byCode && f.modulation == kAnyModulation)) &&
               (!byCode || f.filterCode == m_record.bandwidth);
    };
    // The first pass wants the record's filter code, in a filter for its mode or for any mode; the
    // second asks for the mode alone. The !filter test keeps the first match through both passes.
    const IFFilter* filter = nullptr;
    for (const bool byCode : {true, false})
        for (const IFFilter& f : radio->filters)
            if (!filter && fits(f, byCode)) filter = &f;
    if (filter) text += TrimLeft(format_frequency(filter->bandwidthHz));
    return text;
}

void CPlotView::DrawNotice(CDC* dc, COLORREF color, COLORREF background) {
    if (m_notice.empty()) return;
    CRect client;
    GetClientRect(&client);
    // Drawing coordinates scroll with the plot, so the scroll position is added to keep the notice
    // centred in the visible part, in the upper half of the plot.
    const CPoint scroll = GetScrollPosition();
    CRect area(scroll.x, m_plotTop, scroll.x + client.Width(), m_plotTop + m_plotHeight / 2);
    dc->SetTextColor(color);
    dc->SetBkColor(background);
    dc->SetBkMode(OPAQUE); // readable over a tall bar
    dc->DrawText(m_notice.c_str(), &area, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
}

void CPlotView::DrawCaption(CDC* dc, const std::string& text, COLORREF color, COLORREF background) {
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetScrollPosition();
    const int top = scroll.y + m_plotHeight + 2 * m_margin + 2 * m_frameWidth + 2;
    // Starts one caption height in from the left edge, and moves with the scroll position so that
    // the text stays put while the bars scroll.
    CRect strip(client.left + m_captionHeight + scroll.x, top, client.right + scroll.x,
                scroll.y + m_plotHeight + 2 * m_margin + 2 * m_frameWidth + m_captionHeight);
    dc->SetTextColor(color);
    dc->SetBkColor(background);
    dc->SetBkMode(OPAQUE);
    dc->DrawText(text.c_str(), &strip, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
}

// ---- Pointer, click, timer, scrolling ----

void CPlotView::OnMouseMove(UINT flags, CPoint point) {
    m_record.source_tick = ClampToRange(FrequencyAt(point.x));
    CScrollView::OnMouseMove(flags, point);
}

bool CPlotView::HoldsRig() const {
    return m_pRig && m_pRig->activeWindow == GetParentFrame();
}

// Works out the notice and repaints only when it has changed. A radio held by another window is
// told before one that does not answer. The return value says whether this frame holds the rig,
// and ResumeSweepFor will not sweep without it.
bool CPlotView::ShowHolder() {
    std::string notice = HeldElsewhereNotice(m_pRig, GetParentFrame(), RigTag());
    if (m_notAnswering && notice.empty()) notice = ScopeNotAnsweringReason(m_pRig);
    if (notice != m_notice) {
        m_notice = std::move(notice);
        Invalidate(FALSE);
    }
    return HoldsRig();
}

void CPlotView::ShowNotAnswering() {
    m_notAnswering = true;
    ShowHolder();
}

LRESULT CPlotView::OnLinkLost(WPARAM, LPARAM) {
    // Told for the device of the radio this frame holds; a frame that let it go has nothing
    // running on it.
    if (!m_pRig || !m_pRig->IsOpenFor(GetParentFrame())) return 0;
    // The radio is let go first, so the notice is worked out from the state after that.
    LetGoOfLostRadio(m_pRig);
    ShowNotAnswering();
    return 0;
}

// Tunes the radio to the frequency under pixel x. The sweep is paused before the VFO is written,
// so the two do not compete for the device.
void CPlotView::TuneAt(int x) {
    if (!m_pRig || m_plotWidth == 0) return;
    if (m_notAnswering) return ShowRefusal(ScopeNotAnsweringReason(m_pRig));
    // The radio another window sweeps with is not tuned away under it.
    if (!HoldsRig()) return RefuseScopePause(m_pRig);
    const uint32_t hz = uint32_t(FrequencyAt(x));
    m_record.source_tick = hz;
    PauseForTuning();
    // The band snap and the cleared sweep marker go into a copy; the record keeps its settings for
    // the next sweep. What is shown at the end is the frequency written from the copy, not the raw
    // one under the pixel.
    scan_vfo_record copy = m_record;
    copy.frequency = hz;
    sweep_field::Write<BYTE>(copy, sweep_field::kSweepMarker, 0);
    band found{};
    CBandSelect().SnapBand(copy, found);
    m_pRig->VfoFastWrite(&copy);
    ShowTunedFrequency(copy.frequency);
}

// Repaints the caption strip alone, so its text follows the pointer and the sweep without touching
// the bars.
void CPlotView::OnTimer(UINT_PTR id) {
    const CPoint scroll = GetScrollPosition();
    const int top = m_plotHeight + 2 * m_margin + 2 * m_frameWidth - scroll.y;
    const CRect strip(0, top, m_plotWidth + 2 * m_margin + 2 * m_frameWidth, top + m_captionHeight);
    InvalidateRect(&strip, TRUE);
    CScrollView::OnTimer(id);
}

BOOL CPlotView::OnScrollBy(CSize delta, BOOL doScroll) {
    const CPoint before = GetScrollPosition();
    const int x = std::clamp(int(before.x + delta.cx), 0, std::max(GetScrollLimit(SB_HORZ), 0));
    const int y = std::clamp(int(before.y + delta.cy), 0, std::max(GetScrollLimit(SB_VERT), 0));
    if (x == before.x && y == before.y) return FALSE;
    // With doScroll FALSE the base class only asks whether there is room to move, so nothing may
    // change here.
    if (!doScroll) return TRUE;
    // The caption strip keeps its place; only the bars move.
    CRect area;
    GetClientRect(&area);
    area.bottom = std::max(area.top, area.bottom - m_captionHeight);
    ScrollWindow(before.x - x, before.y - y, &area, &area);
    if (x != before.x) SetScrollPos(SB_HORZ, x);
    if (y != before.y) SetScrollPos(SB_VERT, y);
    Invalidate(FALSE);
    return TRUE;
}

BOOL CPlotView::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
    if (hitTest == HTCLIENT) {
        ::SetCursor(AfxGetApp() ? AfxGetApp()->LoadStandardCursor(IDC_CROSS) : nullptr);
        // TRUE tells Windows the cursor is settled; otherwise the default handling would put the
        // class cursor back.
        return TRUE;
    }
    return CScrollView::OnSetCursor(window, hitTest, message);
}

// Blackens the caption strip and whatever lies to the right of the plot, but leaves the plot area
// alone. Erasing the bars before they are drawn over would make them flicker.
BOOL CPlotView::OnEraseBkgnd(CDC* dc) {
    if (!dc) return TRUE;
    CRect client;
    GetClientRect(&client);
    const int below = m_plotHeight + 2 * m_margin + 2 * m_frameWidth;
    dc->FillSolidRect(client.left, below, client.Width(), m_captionHeight + 1, 0x000000);
    const int right = m_plotWidth + 2 * m_margin + 2 * m_frameWidth - GetScrollPosition().x;
    if (right < client.right) dc->FillSolidRect(right, client.top, client.right - right, below, 0x000000);
    return TRUE;
}

void PauseSweepFor(Rig* rig, CWnd* frame) {
    // A frame for which the rig is not open must not break off a sweep that belongs to another
    // window.
    if (!rig || !rig->IsOpenFor(frame)) return RefuseScopePause(rig);
    rig->DeviceBreak();
    auto status = std::make_unique<::device>();
    rig->DeviceStatus(status.get());
}

// The operator's start: takes the rig for the frame, then goes on as a resume. The reason for a
// refusal is fetched before ShowHolder runs, and BusyReason stands in when there is none.
bool StartSweepFor(CPlotView* view, CWnd* frame, const char* source, int line) {
    Rig* rig = view ? view->m_pRig : nullptr;
    if (!rig) return false;
    if (rig->AttachWindow(view->RigTag(), frame) != 0) {
        const std::string reason = rig->RefusalReason(view->RigTag(), frame);
        view->ShowHolder();
        ShowRefusal(reason.empty() ? rig->BusyReason() : reason);
        return false;
    }
    // A sweep this window runs already has nothing to start; one whose radio went runs no more.
    if (rig->IsOpen() && view->HoldsRig() && !rig->PortLost()) {
        auto status = std::make_unique<::device>();
        // A non-zero driver_state means the device is still at work, so the running sweep is left
        // as it is.
        if (rig->DeviceStatus(status.get()) == 0 && status->driver_state != 0) {
            ShowQuietRefusal(kSweepAlreadyRunning);
            return false;
        }
    }
    return ResumeSweepFor(view, frame, source, line);
}

// Opens the device if needed and sends the record as a sweep. It returns true only when the sweep
// was sent, so the frame may then touch the view and its rig.
bool ResumeSweepFor(CPlotView* view, CWnd* frame, const char* source, int line) {
    Rig* rig = view ? view->m_pRig : nullptr;
    if (!rig || !view->ShowHolder() || view->Refused()) return false;
    // Opening the device waits on the radio while serving the program's messages: the window
    // may be closed meanwhile, and then nothing of it is touched.
    const HWND viewHandle = view->GetSafeHwnd();
    // The token is taken while the view is certain to exist and can be read after the view is
    // gone. The window is tested as well, because it may be destroyed before the object.
    const auto viewAlive = view->LifeToken();
    const auto gone = [&] { return !*viewAlive || !::IsWindow(viewHandle); };
    // A device whose port went is opened anew; one a radio window's engine keeps is refused.
    if (RefuseStartOnLostPort(rig)) {
        view->ShowNotAnswering();
        return false;
    }
    if (!rig->IsOpen()) {
        const uint32_t status = rig->OpenDevice(view);
        // From here to the return only the rig is used; the view pointer may be dangling.
        if (gone()) {
            ReleaseDeviceOfClosedScope(rig);
            return false;
        }
        // Bit 0x8000 marks a failed open. The view is tested again after the failure is told, and
        // the frame then gives the rig up instead of holding a radio that did not open.
        if (status & 0x8000) {
            TellDeviceOpenFailure(rig->name, status, "Start", "Radio", "Device Open", source, line);
            if (gone()) return false;
            rig->DetachWindow(frame, 255);
            if (RadioNotAnswering(status)) view->ShowNotAnswering();
            return false;
        }
    }
    auto status = std::make_unique<::device>();
    // A device still at work is stopped before it is given a new sweep.
    if (rig->DeviceStatus(status.get()) == 0 && status->driver_state != 0) rig->DeviceBreak();
    if (gone()) return false;
    // The marker tells a sweep from the single tuning of TuneAt, which clears it. It has to be set
    // before Spectrum is handed the record.
    sweep_field::Write<BYTE>(view->Record(), sweep_field::kSweepMarker, 255);
    rig->Spectrum(&view->Record());
    // Cleared before ShowHolder, which would otherwise put the old notice up again.
    view->m_notAnswering = false;
    view->ShowHolder();
    return true;
}

void ReleaseSweepRig(CPlotView* view, CWnd* frame, const char* profileKey) {
    Rig* rig = view ? view->m_pRig : nullptr;
    if (!rig) return;
    // Cleared first, so that a device message arriving during the steps below finds no rig and
    // does nothing. The local pointer serves for the rest: the document's path is stored in the
    // rig's profile section, the sweep is stopped, and the frame lets go last.
    view->m_pRig = nullptr;
    if (CDocument* doc = view->GetDocument())
        CScanApp::GetScanApp()->WriteProfileStringA(rig->profileSection.c_str(), profileKey,
                                                    doc->GetPathName().c_str());
    rig->DeviceBreak();
    rig->DetachWindow(frame, 255);
}

void ApplySquelchKnob(CPlotView* view, double position, bool store) {
    Rig* rig = view ? view->m_pRig : nullptr;
    Radio* radio = view ? view->TheRadio() : nullptr;
    if (!rig || !radio) return;
    // Rounds to the nearest whole position before converting: 12.4 becomes 12 and 12.5 becomes 13.
    const WORD raw = radio->SquelchRadioToRaw(std::floor(position + 0.5));
    if (store) {
        CScanApp::GetScanApp()->WriteProfileInt(rig->profileSection.c_str(), "Squelch", raw);
        return;
    }
    rig->SetSquelch(raw);
    // Kept in the record so that the next sweep starts with the same squelch; the field takes the
    // low eight bits.
    view->Record().squelch_level = BYTE(raw);
}
