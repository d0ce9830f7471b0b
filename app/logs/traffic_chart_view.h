// The traffic analyzer's lower tabs: CTrafficChartView draws one bar per channel of the scan
// list in the chart mode the panel selects (the shared bar row of shell/bar_row.h);
// CTrafficSummaryView lists one row per channel for the totals, the peak hour or the current
// hour.
#pragma once

#include "logs/hist_view.h"
#include "logs/traffic_stats.h"
#include "shell/bar_row.h"
#include "shell/chart_view.h"

#include <map>
#include <string>

class CTrafficFrame;
class Object;
class Rig;

class CTrafficChartView : public CChartView {
    DECLARE_DYNCREATE(CTrafficChartView)
public:
    CTrafficChartView();

    void OnChartResize() override { LayoutBars(); }
    // Lays the bars out for the frame's channel count in the client area (without scroll bars).
    void LayoutBars();
    // The layout of `count` bars in a client `clientWidth` by `clientHeight`: bars, plot height
    // and the scrolling size. Pure arithmetic, kept apart for the tests.
    void Layout(unsigned count, int clientWidth, int clientHeight, int scrollBarHeight);
    void OnDraw(CDC* dc) override;
    virtual void DrawBar(CDC* dc, Object* channel, const TrafficChannelStats& stats, int x, uint8_t mode);
    // The bar under client x, or -1.
    int BarIndexAt(int x) const;
    // The bar's top edge for `value` against `fullScale` (clamped; a full scale of 0 is empty).
    int BarTop(double value, double fullScale) const;
    // The left edge of the channel's bar as last drawn; 0 when it has none.
    int BarLeftOf(const Object* channel) const;

    CTrafficFrame* m_pFrame = nullptr;
    BarRow m_row;
    int m_plotHeight = 0;
    int m_plotTop = 0;
    int m_totalWidth = 0;
    int m_scrollHeight = 0;
    unsigned m_channelCount = 0;
    int m_hoverIndex = -1;
    std::map<int, Object*> m_barChannels;
    std::map<int, TrafficChannelStats> m_barStats;
    std::map<const Object*, int> m_barLeft;

protected:
    void OnMouseMove(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CTrafficSummaryView : public CGenericListView {
    DECLARE_DYNCREATE(CTrafficSummaryView)
public:
    static constexpr int kColumns = 8;
    CTrafficSummaryView();

    void OnInitialUpdate() override;
    // Adds or updates the channel's row from one period's figures.
    void UpdateRow(Rig* rig, Object* channel, uint32_t start, uint32_t calls, uint32_t airTime,
                   uint32_t signalSum, uint32_t observations, uint32_t lowest, uint32_t highest);
    void UpdateRow(Rig* rig, Object* channel, const TrafficPeriod& period);
    // The row whose item data is the channel's id, or -1.
    int RowOf(const Object* channel) const;
    // The text of a row's cell.
    std::string CellText(int row, int column) const;

    std::string m_listName = "TrafficSummary"; // "%sColumn%d" widths in "Settings"

protected:
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
