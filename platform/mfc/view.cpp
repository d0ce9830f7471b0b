/*
 * Turns a window's messages into calls on virtuals that derived views override. Creation joins the
 * view to the document named in the create context; painting runs OnPrepareDC, then OnDraw, on one
 * paint DC. Commands try the view's own map before the document's. Teardown goes from OnDestroy,
 * which gives up the frame's active view, to PostNcDestroy, which deletes the object, and its
 * destructor leaves the document.
 */
#include "mfc/precompiled.h"

#include "mfc/view.h"

#include "mfc/print_info.h"

#include "mfc/cmd_ui.h"

#include "mfc/dc.h"
#include "mfc/document.h"
#include "mfc/frame.h"
#include "mfc/mdi.h"
#include "mfc/wnd_internal.h"

#include <QPalette>
#include <QWidget>

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_MOUSEACTIVATE()
ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CView::CView() = default;

CView::~CView() {
    if (m_pDocument) m_pDocument->RemoveView(this);
}

QWidget* CView::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "AfxFrameOrView";
    QWidget* widget = CWnd::CreateWidget(cs, parentWidget);
    // Views are painted on the window colour, as Windows erases them.
    widget->setBackgroundRole(QPalette::Base);
    widget->setAutoFillBackground(true);
    return widget;
}

void CView::PostNcDestroy() {
    // The view must have been made with new, and no member may be touched after this.
    delete this;
}

int CView::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    // The cast is unchecked: whoever creates a view passes a CCreateContext or null here.
    auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
    if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy() {
    // Done while the window still exists, so the frame doesn't keep a pointer to a deleted view.
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr, FALSE);
    CWnd::OnDestroy();
}

void CView::OnPaint() {
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void CView::OnDraw(CDC*) {}

// With a maximum of 0xFFFF, page 1 leaves printing on and page 2 turns it off, which ends
// PrintPagesOn's loop before a second sheet starts.
void CView::OnPrepareDC(CDC*, CPrintInfo* info) {
    // Without a page count, one page.
    if (info) info->m_bContinuePrinting = info->GetMaxPage() != 0xFFFF || info->m_nCurPage == 1;
}

void CView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*) {
    Invalidate(TRUE);
}

void CView::OnActivateView(BOOL activate, CView* activateView, CView*) {
    // Focus moves only within an active frame window, so activating a view in the background takes
    // no keyboard input from another window.
    if (activate && activateView == this && m_hWnd) {
        CFrameWnd* frame = GetParentFrame();
        if (frame && frame->GetWidget() && frame->GetWidget()->isActiveWindow()) SetFocus();
    }
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM) {
    OnInitialUpdate();
    return 0;
}

int CView::OnMouseActivate(CWnd* desktopWnd, UINT hitTest, UINT message) {
    const int result = CWnd::OnMouseActivate(desktopWnd, hitTest, message);
    // A refusal from the base leaves the frame's active view unchanged.
    if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT) return result;
    // A click makes this view the active one of its frame.
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() != this)
        frame->SetActiveView(this);
    return result;
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The document's handlers run on the view's behalf.
    const RunningHandler running(this);
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CView::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
    // The frame's automatic enabling reaches the view's buttons as it does its menu items.
    CFrameWnd* frame = GetParentFrame();
    // A view without a parent frame has its buttons updated too.
    if (!frame || frame->m_bAutoMenuEnable) AfxUpdateFormButtons(this);
    return 0;
}
