/*
 * Draws traffic statistics as a scrolling row of bars, and fills list rows that show a channel's
 * figures as text. LayoutBars has to run before OnDraw has anything to show, because it sets the
 * sizes that OnDraw, BarTop and BarIndexAt work from. OnDraw walks the roster, paints through
 * DrawBar and records the channel, statistics and left edge of each bar; OnMouseMove turns the
 * pointer into a bar number and hands those recorded figures to the panel. The list view is fed
 * from outside through UpdateRow, which finds or adds the channel's row, and it keeps its column
 * widths in the profile.
 */
#include "mfc/precompiled.h"

#include "logs/traffic_chart_view.h"

#include "dravik/trimmed_text.h"
#include "logs/TrafficView.h"

#include "dravik/frequency_format.h"
#include "dravik/position_time_format.h"
#include "dravik/scan_app.h"
#include "mfc/dc.h"
#include "mfc/gdi.h"
#include "mfc/resources.h"
#include "shell/rig.h"
#include "win/dialogs.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNCREATE(CTrafficChartView, CChartView)
IMPLEMENT_DYNCREATE(CTrafficSummaryView, CGenericListView)

BEGIN_MESSAGE_MAP(CTrafficChartView, CChartView)
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

namespace {

constexpr int kMargin = 0;
constexpr int kFramePen = 2;
constexpr COLORREF kFrameColor = RGB(192, 0, 0);
constexpr COLORREF kBarColor = RGB(0, 0, 255);

} // namespace

// ---- Chart ----

CTrafficChartView::CTrafficChartView() = default;

// The height is used up in steps: one pixel, the horizontal scroll bar if the row is wider than
// the client, then the frame and the title band. With a height of 200, a band of 20 and no scroll
// bar, the scroll height is 199 and the plot 199 - 4 - 20 = 175; a 17 pixel scroll bar makes them
// 182 and 158. A count of 0 is laid out as 1.
void CTrafficChartView::Layout(unsigned count, int clientWidth, int clientHeight, int scrollBarHeight) {
    m_channelCount = std::max(count, 1u);
    m_row = LayoutBarRow(clientWidth, m_channelCount, kMargin, kFramePen);
    m_totalWidth = m_row.totalWidth;
    m_scrollHeight = clientHeight - 1 - (m_totalWidth > clientWidth ? scrollBarHeight : 0);
    m_plotHeight = m_scrollHeight - 2 * kMargin - 2 * kFramePen - GetBandHeight();
    m_plotTop = kMargin + kFramePen;
    chartLeft = m_row.plotLeft;
    chartWidth = m_row.plotWidth;
    chartHeight = m_plotHeight;
    topMargin = m_plotTop;
    leftMargin = kMargin;
}

void CTrafficChartView::LayoutBars() {
    if (!m_pFrame || !m_pFrame->m_pRig || !m_pFrame->m_pRig->IsEngineOpenFor(m_pFrame)) return;
    // Bar numbers refer to the last drawing, so they are dropped here; until OnDraw fills the maps
    // again, hovering finds no channel.
    m_barChannels.clear();
    m_barStats.clear();
    // Stays set while SetScrollSizes runs, which can show or hide scroll bars and so resize the
    // client in the middle of a layout. The early return comes before this line, so the flag is
    // not left set.
    layoutSuppressed = 255;
    const int scrollBar = std::max(20, GetSystemMetrics(SM_CYHSCROLL));
    // Must come before Layout, which subtracts the band height from the plot.
    SetBandHeight(scrollBar);
    CRect client;
    GetClientRect(&client);
    // The size the client would have without scroll bars.
    if (GetStyle() & WS_VSCROLL) client.right += GetSystemMetrics(SM_CXVSCROLL);
    // Adding the bars back makes the result independent of whether they are showing now; Layout
    // decides about the horizontal one itself and takes its height off again.
    if (GetStyle() & WS_HSCROLL) client.bottom += GetSystemMetrics(SM_CYHSCROLL);
    Layout(m_pFrame->m_channelCount, client.Width(), client.Height(), GetSystemMetrics(SM_CYHSCROLL));
    if (m_totalWidth >= 1 && m_scrollHeight >= 1)
        SetScrollSizes(MM_TEXT, CSize(m_totalWidth, m_scrollHeight));
    firstSentinel = secondSentinel = -999;
    layoutSuppressed = 0;
    Invalidate(TRUE);
}

// Y grows downwards, so the height is taken off the bottom edge. With a plot top of 2 and a plot
// height of 100, a value of 25 against 100 gives 102 - 25 = 77. Clamping keeps a value beyond full
// scale inside the frame.
int CTrafficChartView::BarTop(double value, double fullScale) const {
    const int bottom = m_plotTop + m_plotHeight;
    if (fullScale <= 0) return bottom;
    value = std::clamp(value, 0.0, fullScale);
    const int height = int(m_plotHeight * value / fullScale);
    return std::max(bottom - height, m_plotTop);
}

// The gap to the right of a bar counts as part of it. With chartLeft 2, bars 8 wide and gaps of 2,
// x = 11 gives 0 and x = 12 gives 1. There is no upper limit, so callers must expect numbers past
// the last bar.
int CTrafficChartView::BarIndexAt(int x) const {
    const int pitch = m_row.barWidth + m_row.barGap;
    if (pitch <= 0 || x < chartLeft) return -1;
    return (x - chartLeft) / pitch;
}

int CTrafficChartView::BarLeftOf(const Object* channel) const {
    const auto found = m_barLeft.find(channel);
    return found == m_barLeft.end() ? 0 : found->second;
}

void CTrafficChartView::OnDraw(CDC* dc) {
    Rig* rig = m_pFrame ? m_pFrame->m_pRig : nullptr;
    if (!dc || chartWidth == 0 || !rig) return;
    if (!rig->IsEngineOpenFor(m_pFrame)) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    CTrafficView* panel = m_pFrame->m_pTrafficView;
    const TrafficSettings* settings = panel ? panel->Settings() : nullptr;
    const uint8_t mode = settings ? settings->chartMode : 0;

    CPen framePen(PS_SOLID, kFramePen, kFrameColor);
    CPen* oldPen = dc->SelectObject(&framePen);
    const int m = kMargin;
    // The outline lies just outside the plot: for a plot height of 100 the bars fill rows 2 to
    // 101, while the lines run at 1 and 103.
    const int bottom = m + m_plotHeight + 2 * kFramePen - 1;
    const int right = m + chartWidth + 2 * kFramePen - 1;
    const POINT outline[] = {
        {m + 1, m + 1}, {m + 1, bottom}, {right, bottom}, {right, m + 1}, {m + 1, m + 1}};
    dc->Polyline(outline, 5);

    CBrush hatch;
    hatch.CreateHatchBrush(HS_BDIAGONAL, kBarColor);
    dc->SelectStockObject(BLACK_PEN);
    CBrush* oldBrush = dc->SelectObject(&hatch);
    m_barChannels.clear();
    m_barStats.clear();
    int x = chartLeft;
    int index = 0;
    ForEachTrafficChannel(panel ? panel->TheRoster() : nullptr, true, [&](Object* channel) {
        Blob* blob = TrafficStatsBlob(channel);
        // A channel without statistics takes no slot. Index and x therefore advance together,
        // which BarIndexAt relies on when it divides by the pitch.
        if (!blob) return;
        const TrafficChannelStats stats = ReadTrafficStats(*blob);
        DrawBar(dc, channel, stats, x, mode);
        m_barLeft[channel] = x;
        m_barChannels[index] = channel;
        m_barStats[index] = stats;
        ++index;
        x += m_row.barWidth + m_row.barGap;
    });
    // Both GDI objects are locals, so they must be out of the device context before their
    // destructors run.
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);

    const CPoint scroll = GetScrollPosition();
    dc->SetTextColor(kBarColor);
    dc->SetBkColor(RGB(255, 255, 255));
    const int titleTop = m_plotHeight + 2 * kMargin + 2 * kFramePen + 2;
    // Adding the scroll offset keeps the title in the same place in the window while the bars
    // scroll under it.
    CRect title(GetBandHeight() + scroll.x, titleTop, scroll.x + std::max(m_totalWidth, 1) + 4000,
                titleTop + GetBandHeight() - 2);
    dc->DrawText(TrafficChartTitle(mode).c_str(), -1, &title, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
}

void CTrafficChartView::DrawBar(CDC* dc, Object* /*channel*/, const TrafficChannelStats& stats, int x,
                                uint8_t mode) {
    CTrafficView* panel = m_pFrame ? m_pFrame->m_pTrafficView : nullptr;
    if (!panel || !panel->Settings()) return;
    const TrafficBarValue bar = TrafficChartValue(mode, stats, *panel->Settings(), panel->SignalScale());
    const int bottom = m_plotTop + m_plotHeight;
    const int top = BarTop(bar.value, bar.fullScale);
    if (top < bottom) dc->Rectangle(x, top, x + m_row.barWidth, bottom);
    // The space above the bar is painted white, so a bar that has become shorter leaves nothing of
    // its old top behind. At value 0 no rectangle is drawn and the whole column is blanked.
    if (m_plotTop < top) {
        CRect blank(x, m_plotTop, x + m_row.barWidth, top);
        dc->FillSolidRect(&blank, RGB(255, 255, 255));
    }
}

void CTrafficChartView::OnMouseMove(UINT flags, CPoint point) {
    CTrafficView* panel = m_pFrame ? m_pFrame->m_pTrafficView : nullptr;
    Rig* rig = m_pFrame ? m_pFrame->m_pRig : nullptr;
    if (panel && chartWidth && rig && rig->IsEngineOpenFor(m_pFrame)) {
        // Bars are recorded in scrolled coordinates, so the offset is added to the pointer first.
        // A position past the last bar is simply not found in the maps, and the panel keeps what
        // it shows.
        m_hoverIndex = BarIndexAt(point.x + GetScrollPosition().x);
        const auto channel = m_barChannels.find(m_hoverIndex);
        const auto stats = m_barStats.find(m_hoverIndex);
        if (channel != m_barChannels.end() && stats != m_barStats.end())
            panel->ShowChannelStatistics(channel->second, &stats->second);
    }
    CChartView::OnMouseMove(flags, point);
}

// ---- Summary lists ----

BEGIN_MESSAGE_MAP(CTrafficSummaryView, CGenericListView)
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

struct SummaryColumn {
    const char* header;
    int format;
    int width;
};

constexpr SummaryColumn kSummaryColumns[CTrafficSummaryView::kColumns] = {
    {"Frequency", LVCFMT_RIGHT, 100}, {"Name", LVCFMT_LEFT, 150},           {"Air Time", LVCFMT_RIGHT, 75},
    {"Call Count", LVCFMT_RIGHT, 75}, {"Avg Sig", LVCFMT_RIGHT, 75},        {"Min Sig", LVCFMT_RIGHT, 75},
    {"Max Sig", LVCFMT_RIGHT, 75},    {"Hour Started", LVCFMT_CENTER, 150},
};

// Builds the profile entry name, for example "TrafficSummaryColumn3" for column 3. Reading and
// writing both go through here, so the keys cannot drift apart.
std::string ColumnKey(const std::string& list, int column) {
    return list + "Column" + std::to_string(column);
}

// Averages the sum by integer division; a count of 0 passes the sum through as it is. The limit of
// 255 comes before the BYTE cast, since 300 would otherwise wrap to 44.
int Level(Rig* rig, uint32_t sum, uint32_t count) {
    if (!rig) return 0;
    return rig->CalibratedSignal(BYTE(std::min<uint32_t>(count ? sum / count : sum, 255)), 1);
}

} // namespace

CTrafficSummaryView::CTrafficSummaryView() {
    m_profileName.clear(); // the widths are kept under this list's own keys
    m_tipText = "Scanning history, double-click on frequency to tune.";
}

void CTrafficSummaryView::OnInitialUpdate() {
    CGenericListView::OnInitialUpdate();
    // Columns are added only once, even if the view is initialised again.
    if (m_columnCount) return;
    CScanApp* app = CScanApp::GetScanApp();
    for (int column = 0; column < kColumns; ++column) {
        const SummaryColumn& c = kSummaryColumns[column];
        const int width = app->GetProfileIntA("Settings", ColumnKey(m_listName, column).c_str(), c.width);
        AddColumn(c.header, c.format, width & 0xFFFF);
    }
    const HICON icon = AfxLoadIcon(IDI_TRAFFIC_LIST);
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
}

void CTrafficSummaryView::OnDestroy() {
    CScanApp* app = CScanApp::GetScanApp();
    // The widths are read before the base class handles the destruction, while the list control
    // can still be asked.
    for (int column = 0; column < m_columnCount; ++column)
        app->WriteProfileInt("Settings", ColumnKey(m_listName, column).c_str(),
                             GetListCtrl().GetColumnWidth(column));
    CGenericListView::OnDestroy();
}

// Matches on the id kept as item data and not on the position or text, so a renamed channel keeps
// its row.
int CTrafficSummaryView::RowOf(const Object* channel) const {
    if (!channel) return -1;
    const CListCtrl& list = const_cast<CTrafficSummaryView*>(this)->GetListCtrl();
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (list.GetItemData(row) == channel->m_id) return row;
    return -1;
}

std::string CTrafficSummaryView::CellText(int row, int column) const {
    return const_cast<CTrafficSummaryView*>(this)->GetListCtrl().GetItemText(row, column).c_str();
}

void CTrafficSummaryView::UpdateRow(Rig* rig, Object* channel, const TrafficPeriod& p) {
    UpdateRow(rig, channel, p.start, p.calls, p.airTime, p.signalSum, p.observations, p.lowest, p.highest);
}

void CTrafficSummaryView::UpdateRow(Rig* rig, Object* channel, uint32_t start, uint32_t calls,
                                    uint32_t airTime, uint32_t signalSum, uint32_t observations,
                                    uint32_t lowest, uint32_t highest) {
    if (!channel || !GetSafeHwnd()) return;
    CListCtrl& list = GetListCtrl();
    const std::string frequency = TrimmedText(format_freq_vhf(TrafficFrequencyOf(channel)), " ");
    int row = RowOf(channel);
    if (row < 0) {
        // The index returned by InsertItem is the one to use from here on; the id stored with it
        // lets RowOf find the row at the next update.
        row = list.InsertItem(list.GetItemCount(), frequency.c_str());
        list.SetItemData(row, channel->m_id);
    }
    char text[64];
    const auto set = [&](int column, const std::string& value) {
        list.SetItemText(row, column, value.c_str());
    };
    set(0, frequency);
    set(1, TrimmedText(channel->m_name, " "));
    // Thousandths become whole units with one decimal: 12345 is shown as 12.3.
    std::snprintf(text, sizeof text, "%.1f", airTime / 1000.0);
    set(2, text);
    set(3, std::to_string(calls));
    set(4, std::to_string(Level(rig, signalSum, observations)));
    set(5, std::to_string(Level(rig, lowest, 1)));
    set(6, std::to_string(Level(rig, highest, 1)));
    std::string started;
    // A start of 0 leaves the cell blank instead of showing a date from the beginning of the time
    // scale.
    if (start != 0)
        if (const std::tm* local = SafeLocalTime(std::time_t(start))) {
            std::strftime(text, sizeof text, "%Y/%m/%d  %H:%M:%S", local);
            started = text;
        }
    set(7, started);
}
