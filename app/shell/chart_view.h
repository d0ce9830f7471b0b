// The scrolling view base of the bar and time charts: a white background, a crosshair cursor,
// a bottom band (the axis labels) that stays put while the chart scrolls, and a layout hook run
// whenever the window's size really changes.
#pragma once

#include "mfc/view.h"

class CChartView : public CScrollView {
    DECLARE_DYNCREATE(CChartView)
public:
    static constexpr int kMinimumBand = 20;
    CChartView();

    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    BOOL OnScrollBy(CSize delta, BOOL doScroll = TRUE) override;
    void OnInitialUpdate() override;
    // The derived chart lays itself out again.
    virtual void OnChartResize() {}

    // The band's height; never below 20.
    int GetBandHeight() const { return bandHeight_; }
    void SetBandHeight(int height);
    // The part of the client area that scrolls: all but the bottom band.
    CRect GetScrollingArea() const;

    // The chart geometry the derived views compute in their layout hook.
    int leftMargin = 0;
    int topMargin = 0;
    int chartLeft = 0;
    int chartWidth = 0;
    int chartHeight = 0;
    int firstSentinel = -999;
    int secondSentinel = -999;
    int lastWidth = 0;
    int lastHeight = 0;
    BYTE layoutSuppressed = 0;
    BYTE initialUpdateDone = 0;

protected:
    void OnDraw(CDC*) override {}
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* dc);
    BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    int bandHeight_ = kMinimumBand;
};
