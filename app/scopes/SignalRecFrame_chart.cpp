// The signal data recorder's "Activity" tab: a column per channel of the engine's running
// program, read from the engine's own copy of it, with the channel under the pointer shown on
// the control panel.
#include "mfc/precompiled.h"

#include "scopes/SignalRecFrame.h"

#include "mfc/dc.h"
#include "mfc/gdi.h"
#include "shell/Veltrim.h"
#include "shell/bar_row.h"
#include "shell/rig.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Lays out, paints and hit-tests the row of channel columns. OnChartResize works out the geometry
// and sets m_laidOut; until then OnDraw and PointAt do nothing. Both of those take a fresh copy of
// the engine's program through ReadProgram and place columns by the same chartLeft, m_columnWidth
// and m_gap, so a change to one must be made in the other. PointAt leaves the chosen column in
// m_selected, and OnDraw uses it to refresh the panel's level.
IMPLEMENT_DYNCREATE(CSignalChartView, CChartView)

BEGIN_MESSAGE_MAP(CSignalChartView, CChartView)
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

namespace {

constexpr int kMinimumMargin = 20;
// Room between the client's edges and the frame around the columns.
constexpr int kInset = 4;
constexpr COLORREF kFrameColor = RGB(192, 0, 0);
constexpr COLORREF kColumnColor = RGB(0, 0, 255);
constexpr const char* kCaption = "Channel Activity";

// The channels of the engine's program, as the engine holds them now.
struct ProgramChannels {
    // Owns the copy that At() points into, so a channel pointer is good only while this object
    // lives.
    std::vector<uint8_t> bytes;
    unsigned count = 0;
    const scan_channel* At(unsigned i) const {
        return i < count ? reinterpret_cast<const scan_channel*>(bytes.data() + sizeof(scan_program) +
                                                                 i * sizeof(scan_channel))
                         : nullptr;
    }
};

// A missing rig or a copy shorter than the header gives a count of 0, and At() then returns null
// for every index.
ProgramChannels ReadProgram(Rig* rig) {
    ProgramChannels program;
    if (!rig) return program;
    program.bytes = rig->CopyEngineProgram();
    if (program.bytes.size() < sizeof(scan_program)) return program;
    scan_program header;
    std::memcpy(&header, program.bytes.data(), sizeof header);
    const std::size_t room = (program.bytes.size() - sizeof(scan_program)) / sizeof(scan_channel);
    // The header's count is held to the whole records that fit in the copy: a header naming 10
    // channels with room for 8 gives 8, so At() stays inside the bytes.
    program.count = unsigned(std::min<std::size_t>(header.channel_count, room));
    return program;
}

} // namespace

CSignalChartView::CSignalChartView() {
    m_inset = kInset;
}

void CSignalChartView::OnChartResize() {
    Rig* rig = m_pFrame ? m_pFrame->m_pRig : nullptr;
    if (!m_pFrame || !m_pFrame->OwnsEngine()) return;
    // The window's place is saved under the rig's name, and only once the first update is done, so
    // earlier resizes leave the stored place alone.
    if (initialUpdateDone == 255)
        if (auto* app = dynamic_cast<CVeltrimApp*>(CScanApp::GetScanApp()))
            app->SaveWindowPosition(m_pFrame, (kSignalRecWindowPrefix + rig->name).c_str());
    // Stays set across SetScrollSizes, which can show or hide scroll bars and so resize the client
    // during this layout.
    layoutSuppressed = 255;
    m_border = 2;
    m_margin = std::max(GetSystemMetrics(SM_CXHSCROLL), kMinimumMargin);
    SetBandHeight(m_margin);
    // With no channels counted yet, one column is laid out, so the row is never asked for zero
    // columns.
    m_columns = std::max(int(m_pFrame->m_channelCount), 1);

    // The client area as it would be without scroll bars.
    CRect client, window;
    GetClientRect(&client);
    GetWindowRect(&window);
    // A bar counts as showing when the window exceeds the client by at least its size. With a 17
    // pixel bar, a window of 300 and a client of 283 give back 300, so the layout doesn't depend
    // on the bars now shown.
    if (window.Height() - client.Height() >= GetSystemMetrics(SM_CYHSCROLL))
        client.bottom += GetSystemMetrics(SM_CYHSCROLL);
    if (window.Width() - client.Width() >= GetSystemMetrics(SM_CXVSCROLL))
        client.right += GetSystemMetrics(SM_CXVSCROLL);
    const BarRow row = LayoutBarRow(client.Width(), unsigned(m_columns), m_inset, m_border);
    m_columnWidth = row.barWidth;
    m_gap = row.barGap;
    chartLeft = row.plotLeft;
    chartWidth = row.plotWidth;
    const bool scrolls = row.totalWidth > client.Width();
    // For a client 200 high, inset 4, border 2 and margin 20, this leaves 200 - 1 - 8 - 4 - 20 =
    // 167. A 17 pixel scroll bar brings it to 150.
    int height = client.Height() - 1 - 2 * m_inset - 2 * m_border - m_margin;
    if (scrolls) height -= GetSystemMetrics(SM_CYHSCROLL);
    topMargin = m_inset + m_border;
    m_areaHeight = chartHeight = std::max(height, 0);
    if (row.totalWidth > 0 && chartHeight > 0)
        SetScrollSizes(
            MM_TEXT, CSize(row.totalWidth, client.Height() - (scrolls ? GetSystemMetrics(SM_CYHSCROLL) : 0)));
    firstSentinel = secondSentinel = -999;
    m_laidOut = 255;
    layoutSuppressed = 0;
    Invalidate(TRUE);
}

void CSignalChartView::OnDraw(CDC* dc) {
    if (!m_laidOut || !m_pFrame || !m_pFrame->OwnsEngine() || !dc) return;
    const int bottom = topMargin + m_areaHeight;
    const int left = m_inset + m_border / 2;
    const int right = m_inset + chartWidth + 2 * m_border - m_border / 2 - 1;
    CPen framePen(PS_SOLID, m_border, kFrameColor);
    CPen* oldPen = dc->SelectObject(&framePen);
    const POINT corners[5] = {{left, topMargin - m_border},
                              {right, topMargin - m_border},
                              {right, bottom + m_border},
                              {left, bottom + m_border},
                              {left, topMargin - m_border}};
    dc->Polyline(corners, 5);
    // The frame pen must leave the device context before it is destroyed at the end of the method.
    dc->SelectObject(oldPen);

    const ProgramChannels program = ReadProgram(m_pFrame->m_pRig);
    CBrush hatch;
    hatch.CreateHatchBrush(HS_BDIAGONAL, kColumnColor);
    CGdiObject* blackPen = dc->SelectStockObject(BLACK_PEN);
    CBrush* oldBrush = dc->SelectObject(&hatch);
    for (unsigned i = 0; i < program.count; ++i) {
        const scan_channel* channel = program.At(i);
        const int x = chartLeft + int(i) * (m_columnWidth + m_gap);
        // A level of 255 fills the area: 51 in an area 150 high gives a column of 30.
        const int height = std::min(int(double(channel->meas_last_avg) / 255 * m_areaHeight), m_areaHeight);
        const int top = bottom - height;
        if (height > 0) dc->Rectangle(x, top, x + m_columnWidth, bottom);
        // New passes repaint without erasing the background, so the space above a column is
        // cleared here; otherwise a falling level would leave its old top standing.
        if (top > topMargin) dc->FillSolidRect(x, topMargin, m_columnWidth, top - topMargin, 0xFFFFFF);
        // Keeps the panel's level current for the selected column even while the pointer rests.
        if (int(i) == m_selected && m_pFrame->m_pPanel && m_pFrame->m_pPanel->m_level.m_hWnd)
            m_pFrame->m_pPanel->m_level.SetValue(
                m_pFrame->m_pRig->CalibratedSignal(channel->meas_last_avg, 1));
    }
    dc->SelectObject(oldBrush);
    if (auto* pen = dynamic_cast<CPen*>(blackPen)) dc->SelectObject(pen);

    CRect strip(left, bottom + m_border, std::max(right, left + 200), bottom + m_border + m_margin);
    dc->SetTextColor(kColumnColor);
    dc->SetBkColor(0xFFFFFF);
    dc->SetBkMode(OPAQUE);
    dc->DrawText(kCaption, &strip, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
}

int CSignalChartView::PointAt(int x) {
    if (!m_laidOut || !m_pFrame || !m_pFrame->OwnsEngine()) return -1;
    CSignalRecView* panel = m_pFrame->m_pPanel;
    const int pitch = std::max(m_columnWidth + m_gap, 1);
    const int offset = x + GetScrollPosition().x - chartLeft;
    // With a pitch of 15, chartLeft 6 and a scroll of 30, x = 25 gives offset 49 and column 3. The
    // gap counts with the column on its left. Negative offsets are tested first because division
    // would round -5 / 15 to column 0.
    m_selected = offset < 0 ? -1 : offset / pitch;
    const ProgramChannels program = ReadProgram(m_pFrame->m_pRig);
    const scan_channel* channel = m_selected >= 0 ? program.At(unsigned(m_selected)) : nullptr;
    // A pointer to the right of the last channel selects nothing, and both displays go blank.
    if (!channel) m_selected = -1;
    if (!panel) return m_selected;
    for (CiSevenSegmentAnalogX* display : {&panel->m_frequency, &panel->m_level})
        if (display->m_hWnd) display->SetBoolProperty(seven_segment_analog::kBlank, channel == nullptr);
    if (channel) {
        if (panel->m_frequency.m_hWnd) panel->m_frequency.SetValue(channel->template_record.frequency / 1e6);
        // The level of the measured average: the sum itself does not fit the calibration's byte.
        const uint32_t average = channel->meas_count ? channel->meas_sum / channel->meas_count : 0;
        // A sum of 900 over 6 measurements shows the level for 150; a channel not yet measured
        // shows the level for 0.
        if (panel->m_level.m_hWnd)
            panel->m_level.SetValue(
                m_pFrame->m_pRig->CalibratedSignal(BYTE(std::min<uint32_t>(average, 255)), 1));
    }
    return m_selected;
}

void CSignalChartView::OnMouseMove(UINT flags, CPoint point) {
    PointAt(point.x);
    CChartView::OnMouseMove(flags, point);
}
