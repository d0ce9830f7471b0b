#include "mfc/precompiled.h"

#include "dravik/ui/window_bases.h"

#include "dravik/ui/scan_colors.h"
#include "mfc/dc.h"
#include "mfc/gdi.h"

namespace {

constexpr int kFormBackground = 13;
constexpr int kFrameColor = 17;

} // namespace

// CEnhancedFormView

IMPLEMENT_DYNAMIC(CEnhancedFormView, CFormView)
BEGIN_MESSAGE_MAP(CEnhancedFormView, CFormView)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CEnhancedFormView::CEnhancedFormView(UINT templateId) : CFormView(templateId) {}

CEnhancedFormView::~CEnhancedFormView() {
    delete background_;
}

BOOL CEnhancedFormView::OnToolTipNotify(UINT, NMHDR*, LRESULT* result) {
    if (result) *result = 0;
    return FALSE;
}

CRect CEnhancedFormView::ChildRect(CWnd* window) const {
    CRect rect;
    if (!window || !window->m_hWnd) return rect;
    window->GetWindowRect(&rect);
    ScreenToClient(&rect);
    return rect;
}

void CEnhancedFormView::CenterOneHorz(CWnd* window) {
    if (!window || !window->m_hWnd) return;
    CRect client, rect = ChildRect(window);
    GetClientRect(&client);
    window->MoveWindow((client.Width() - rect.Width()) / 2, rect.top, rect.Width(), rect.Height());
}

void CEnhancedFormView::CenterOneVert(CWnd* window) {
    if (!window || !window->m_hWnd) return;
    CRect client, rect = ChildRect(window);
    GetClientRect(&client);
    window->MoveWindow(rect.left, (client.Height() - rect.Height()) / 2, rect.Width(), rect.Height());
}

void CEnhancedFormView::CenterTwoHorz(CWnd* first, CWnd* second) {
    if (!first || !second || !first->m_hWnd || !second->m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    Relocate(CRect(0, ChildRect(first).top, client.Width(), ChildRect(first).bottom), first, second);
}

void CEnhancedFormView::CenterTwoVert(CWnd* first, CWnd* second) {
    if (!first || !second || !first->m_hWnd || !second->m_hWnd) return;
    CRect client, a = ChildRect(first), b = ChildRect(second);
    GetClientRect(&client);
    const int top = (client.Height() - a.Height() - b.Height()) / 2;
    first->MoveWindow(a.left, top, a.Width(), a.Height());
    second->MoveWindow(b.left, top + a.Height(), b.Width(), b.Height());
}

void CEnhancedFormView::LineupHorzLeftEdge(CWnd* anchor, CWnd* moved) {
    if (!anchor || !moved || !anchor->m_hWnd || !moved->m_hWnd) return;
    CRect a = ChildRect(anchor), m = ChildRect(moved);
    moved->MoveWindow(a.left, m.top, m.Width(), m.Height());
}

void CEnhancedFormView::LineupHorzRightEdge(CWnd* anchor, CWnd* moved) {
    if (!anchor || !moved || !anchor->m_hWnd || !moved->m_hWnd) return;
    CRect a = ChildRect(anchor), m = ChildRect(moved);
    moved->MoveWindow(a.right - m.Width(), m.top, m.Width(), m.Height());
}

void CEnhancedFormView::LineupVertTopEdge(CWnd* anchor, CWnd* moved) {
    if (!anchor || !moved || !anchor->m_hWnd || !moved->m_hWnd) return;
    CRect a = ChildRect(anchor), m = ChildRect(moved);
    moved->MoveWindow(m.left, a.top, m.Width(), m.Height());
}

void CEnhancedFormView::LineupVertBottomEdge(CWnd* anchor, CWnd* moved) {
    if (!anchor || !moved || !anchor->m_hWnd || !moved->m_hWnd) return;
    CRect a = ChildRect(anchor), m = ChildRect(moved);
    moved->MoveWindow(m.left, a.bottom - m.Height(), m.Width(), m.Height());
}

void CEnhancedFormView::Relocate(CRect area, CWnd* first, CWnd* second) {
    if (!first || !second || !first->m_hWnd || !second->m_hWnd) return;
    CRect a = ChildRect(first), b = ChildRect(second);
    const int left = area.left + (area.Width() - a.Width() - b.Width()) / 2;
    const int middle = area.top + area.Height() / 2;
    first->MoveWindow(left, middle - a.Height() / 2, a.Width(), a.Height());
    second->MoveWindow(left + a.Width(), middle - b.Height() / 2, b.Width(), b.Height());
}

HBRUSH CEnhancedFormView::OnCtlColor(CDC* dc, CWnd*, UINT ctlColor) {
    if (ctlColor != CTLCOLOR_STATIC && ctlColor != CTLCOLOR_DLG && ctlColor != CTLCOLOR_BTN) return nullptr;
    const COLORREF background = ScanColor(kFormBackground);
    delete background_;
    background_ = new CBrush(background);
    if (dc) dc->SetBkColor(background);
    return *background_;
}

// CGenericFrame

IMPLEMENT_DYNCREATE(CGenericFrame, CMDIChildWnd)
BEGIN_MESSAGE_MAP(CGenericFrame, CMDIChildWnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CGenericFrame::CGenericFrame() = default;

CGenericFrame::~CGenericFrame() {
    if (openerMember_ && *openerMember_ == this) *openerMember_ = nullptr;
}

void CGenericFrame::OnDestroy() {
    if (openerMember_ && *openerMember_ == this) *openerMember_ = nullptr;
    openerMember_ = nullptr;
    CMDIChildWnd::OnDestroy();
}

IMPLEMENT_DYNCREATE(CMDIChildFrame, CGenericFrame)

// CEnhancedGroupBox

IMPLEMENT_DYNCREATE(CEnhancedGroupBox, CButton)
BEGIN_MESSAGE_MAP(CEnhancedGroupBox, CButton)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CEnhancedGroupBox::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    const COLORREF background = ScanColor(kFormBackground);
    const COLORREF frame = ScanColor(kFrameColor);
    CString caption;
    GetWindowText(caption);
    const CSize text = dc.GetTextExtent(caption);
    dc.FillSolidRect(&client, background);
    const int frameTop = text.cy / 2;
    dc.Draw3dRect(client.left, client.top + frameTop, client.Width(), client.Height() - frameTop, frame,
                  frame);
    if (caption.IsEmpty()) return;
    dc.FillSolidRect(kCaptionX - 2, 0, text.cx + 4, text.cy, background);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(frame);
    dc.TextOut(kCaptionX, 0, caption);
}

void CEnhancedGroupBox::PostNcDestroy() {
    CButton::PostNcDestroy();
    if (deleteWithWindow_) delete this;
}
