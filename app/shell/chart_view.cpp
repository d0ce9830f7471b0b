#include "mfc/precompiled.h"

#include "shell/chart_view.h"

#include "mfc/dc.h"
#include "mfc/gdi.h"
#include "mfc/win_app.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CChartView, CScrollView)
BEGIN_MESSAGE_MAP(CChartView, CScrollView)
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

namespace {

const CSize kTotalSize(100, 100);

} // namespace

CChartView::CChartView() = default;

BOOL CChartView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id, CCreateContext* context) {
    if (!CScrollView::Create(className, windowName, style | WS_CLIPCHILDREN, rect, parent, id, context))
        return FALSE;
    SetScrollSizes(MM_TEXT, kTotalSize);
    return TRUE;
}

void CChartView::OnInitialUpdate() {
    CScrollView::OnInitialUpdate();
    SetScrollSizes(MM_TEXT, kTotalSize);
    initialUpdateDone = 255;
}

void CChartView::SetBandHeight(int height) {
    bandHeight_ = std::max(height, int(kMinimumBand));
}

CRect CChartView::GetScrollingArea() const {
    CRect client;
    GetClientRect(&client);
    client.bottom = std::max(client.top, client.bottom - bandHeight_);
    return client;
}

BOOL CChartView::OnScrollBy(CSize delta, BOOL doScroll) {
    const CPoint before = GetScrollPosition();
    const int x = GetScrollLimit(SB_HORZ) > 0
                      ? std::clamp(int(before.x + delta.cx), 0, GetScrollLimit(SB_HORZ))
                      : before.x;
    const int y = GetScrollLimit(SB_VERT) > 0
                      ? std::clamp(int(before.y + delta.cy), 0, GetScrollLimit(SB_VERT))
                      : before.y;
    if (x == before.x && y == before.y) return FALSE;
    if (!doScroll) return TRUE;
    // Only the chart moves; the band keeps its place.
    const CRect area = GetScrollingArea();
    ScrollWindow(before.x - x, before.y - y, &area, &area);
    if (x != before.x) SetScrollPos(SB_HORZ, x);
    if (y != before.y) SetScrollPos(SB_VERT, y);
    return TRUE;
}

void CChartView::OnSize(UINT type, int cx, int cy) {
    CScrollView::OnSize(type, cx, cy);
    if (type != SIZE_RESTORED && type != SIZE_MAXIMIZED) return;
    if (layoutSuppressed == 255) return;
    if ((cx == lastWidth && cy == lastHeight) || (cx == 0 && cy == 0)) return;
    OnChartResize();
    lastWidth = cx;
    lastHeight = cy;
}

BOOL CChartView::OnEraseBkgnd(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    if (dc) dc->FillSolidRect(&client, 0xFFFFFF);
    return TRUE;
}

BOOL CChartView::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
    if (hitTest == HTCLIENT) {
        ::SetCursor(AfxGetApp() ? AfxGetApp()->LoadStandardCursor(IDC_CROSS) : nullptr);
        return TRUE;
    }
    return CScrollView::OnSetCursor(window, hitTest, message);
}
