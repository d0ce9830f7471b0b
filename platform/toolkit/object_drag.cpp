/*
 * Runs a drag by synchronous messages: Begin takes the capture, Over queries the window under the
 * cursor, End lets go. Windows are kept as handles and looked up at each use, because one may be
 * destroyed during the drag. The object's pointer is only passed on, never read or freed.
 */
#include "mfc/precompiled.h"

#include "toolkit/object_drag.h"

#include "mfc/ctrl_view.h"
#include "mfc/resources.h"

#include <QCursor>
#include <QWidget>

CObjectDrag::~CObjectDrag() {
    if (IsDragging()) End();
}

BOOL CObjectDrag::Begin(CWnd* source, void* object, UINT cursorId) {
    if (!source || !source->m_hWnd) return FALSE;
    source_ = source->m_hWnd;
    object_ = object;
    source->SetCapture();
    ShowCursor(cursorId);
    return TRUE;
}

HWND CObjectDrag::TargetAt(CPoint screen) {
    CWnd* under = CWnd::WindowFromPoint(screen);
    // A tree or list view is its control to the program: the view answers for it.
    if (auto* view = under ? DYNAMIC_DOWNCAST(CCtrlView, under->GetParent()) : nullptr)
        if (view->GetControl() == under) under = view;
    return under ? under->m_hWnd : 0;
}

LRESULT CObjectDrag::Send(HWND target, UINT message, CPoint screen) const {
    CWnd* window = target ? CWnd::FromHandlePermanent(target) : nullptr;
    if (!window) return 0;
    // Lives on this stack frame, so a receiver must copy the point to keep it after answering.
    POINT point{screen.x, screen.y};
    return window->SendMessage(message, reinterpret_cast<WPARAM>(object_), reinterpret_cast<LPARAM>(&point));
}

LRESULT CObjectDrag::Over(CPoint screen, UINT message, LRESULT allowed) {
    const HWND target = TargetAt(screen);
    const LRESULT answer = target ? Send(target, message, screen) : 0;
    // With the default `allowed`, an answer of 0 or 28992 gives the refused cursor; only 28991
    // gives the allowed one.
    ShowCursor(target && answer == allowed ? kDragCursorAllowed : kDragCursorRefused);
    return answer;
}

void CObjectDrag::ShowCursor(UINT cursorId) {
    cursorId_ = cursorId;
    const HCURSOR cursor = AfxLoadCursor(cursorId);
    ::SetCursor(cursor);
    // The window holding the capture shows the cursor while the mouse is anywhere.
    CWnd* source = CWnd::FromHandlePermanent(source_);
    QWidget* widget = source ? source->GetWidget() : nullptr;
    if (widget && cursor) widget->setCursor(*CursorFromHandle(cursor));
}

void CObjectDrag::End() {
    CWnd* source = CWnd::FromHandlePermanent(source_);
    // Capture that has since passed to another window is left there.
    if (source && CWnd::GetCapture() == source) ReleaseCapture();
    if (QWidget* widget = source ? source->GetWidget() : nullptr) widget->unsetCursor();
    ::SetCursor(LoadStandardCursor(IDC_ARROW));
    // Zero makes IsDragging() false, so the destructor does not end the drag again.
    source_ = 0;
    object_ = nullptr;
    cursorId_ = 0;
}
