/*
 * Keeps a child control stretched over its view and passes the control's notifications off as the
 * view's own. The control is made while the view is being created, and its notifications are
 * offered to the view's map before the parent gets them.
 */
#include "mfc/precompiled.h"

#include "mfc/ctrl_view.h"

#include <QWidget>

IMPLEMENT_DYNAMIC(CCtrlView, CView)
IMPLEMENT_DYNCREATE(CTreeView, CCtrlView)
IMPLEMENT_DYNCREATE(CListView, CCtrlView)

BEGIN_MESSAGE_MAP(CCtrlView, CView)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

constexpr UINT kControlId = 1;

} // namespace

CWnd* CCtrlView::GetControl() const {
    return control_.m_hWnd ? &control_ : nullptr;
}

int CCtrlView::OnCreate(LPCREATESTRUCT cs) {
    if (CView::OnCreate(cs) == -1) return -1;
    CRect client;
    GetClientRect(&client);
    // The low 16 bits are the control's own styles; the view's WS_ bits are dropped for those a
    // child needs.
    const DWORD style = (DWORD(cs->style) & 0xFFFF) | WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    if (!CreateControl(style, client, kControlId)) return -1;
    // The view's focus is the control's.
    if (QWidget* view = GetClientWidget()) view->setFocusProxy(control_.GetWidget());
    return 0;
}

void CCtrlView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    if (control_.m_hWnd) control_.MoveWindow(0, 0, cx, cy);
}

BOOL CCtrlView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header || !control_.m_hWnd || header->hwndFrom != control_.m_hWnd)
        return CView::OnNotify(wParam, lParam, result);
    if (ReflectChildNotify(WM_NOTIFY, wParam, lParam, result)) return TRUE;
    // Not handled here: on to the frame, from the view.
    CWnd* parent = GetParent();
    if (!parent) return FALSE;
    const NMHDR original = *header;
    // The parent must see the view as sender. The header is changed in place because a larger
    // notification structure may follow it, then restored for the caller.
    header->hwndFrom = m_hWnd;
    header->idFrom = UINT_PTR(GetDlgCtrlID());
    *result = parent->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), lParam);
    *header = original;
    return TRUE;
}
