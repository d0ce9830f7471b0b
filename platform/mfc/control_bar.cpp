/*
 * Routes a bar's commands to its owner, refreshes the bar's controls at idle time and fills a bar
 * from a dialog template. On WM_IDLEUPDATECMDUI a bar that is not hidden finds its frame and calls
 * OnUpdateCmdUI, where CDialogBar puts its child controls one by one to the frame's handlers.
 * Creation has a fixed order: default size, window, controls, and then a new layout of the parent
 * frame.
 */
#include "mfc/precompiled.h"

#include "mfc/control_bar.h"

#include "mfc/cmd_ui.h"
#include "mfc/frame.h"
#include "mfc/resources.h"

#include <QPalette>
#include <QWidget>

#include <cstdio>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CControlBar::CControlBar() = default;

CSize CControlBar::CalcFixedLayout(BOOL, BOOL) {
    return m_sizeDefault;
}

// The bar's own handlers come first and the owner gets what they leave. An owner that is the bar
// itself is passed over, as sending to it would come back here without end.
LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND || message == WM_NOTIFY) {
        LRESULT result = 0;
        if (OnWndMsg(message, wParam, lParam, &result)) return result;
        CWnd* owner = GetOwner();
        return owner && owner != this ? owner->SendMessage(message, wParam, lParam) : 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    QWidget* widget = GetWidget();
    if (!widget || widget->isHidden()) return 0;
    // The frame that owns the bar answers for its commands.
    CFrameWnd* target = DYNAMIC_DOWNCAST(CFrameWnd, GetOwner());
    if (!target) target = GetParentFrame();
    if (target) OnUpdateCmdUI(target, BOOL(wParam));
    return 0;
}

CDialogBar::CDialogBar() = default;

QWidget* CDialogBar::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "AfxControlBar";
    QWidget* widget = CWnd::CreateWidget(cs, parentWidget);
    widget->setBackgroundRole(QPalette::Window);
    widget->setAutoFillBackground(true);
    return widget;
}

BOOL CDialogBar::Create(CWnd* parent, UINT templateId, UINT style, UINT id) {
    const DialogTemplate* dialog = AfxFindDialogTemplate(templateId);
    if (!dialog) {
        std::fprintf(stderr, "veltrim: dialog bar template %u not found\n", templateId);
        return FALSE;
    }
    return Create(parent, dialog, style, id);
}

BOOL CDialogBar::Create(CWnd* parent, const DialogTemplate* dialog, UINT style, UINT id) {
    if (!parent || !dialog) return FALSE;
    // The low 16 bits are the bar's CBRS_* style and the high 16 the window style: CBRS_TOP
    // (0x2800) stays in m_dwStyle, WS_VISIBLE goes to CreateEx.
    m_dwStyle = style & 0xFFFF;
    const CRect size = MapDialogUnits(0, 0, dialog->cx, dialog->cy);
    m_sizeDefault = size.Size();
    if (!CreateEx(0, "AfxControlBar", nullptr, (style & 0xFFFF0000) | WS_CHILD, size, parent, id))
        return FALSE;
    if (!AfxBuildDialogControls(this, *dialog)) {
        DestroyWindow();
        return FALSE;
    }
    // For a form the size from dialog units is provisional and is replaced once the controls
    // exist.
    if (dialog->IsForm()) m_sizeDefault = AfxDialogTemplateSize(*dialog, this);
    if (CFrameWnd* frame = DYNAMIC_DOWNCAST(CFrameWnd, parent)) frame->RecalcLayout();
    return TRUE;
}

CSize CDialogBar::CalcFixedLayout(BOOL, BOOL) {
    return m_sizeDefault;
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
    // An update handler may destroy the bar, so the handle is kept and looked up after each
    // control; the loop stops once the window is gone.
    const HWND self = m_hWnd;
    for (CWnd* control : GetChildren()) {
        const int id = control->GetDlgCtrlID();
        if (id <= 0 || UINT(id) == IDC_STATIC || UINT(id) > 0xFFFF) continue;
        // As in MFC only buttons that do not toggle themselves are disabled for want of a handler.
        const DWORD type = control->GetStyle() & BS_TYPEMASK;
        const bool plainButton = control->GetClassName().CompareNoCase("Button") == 0 &&
                                 type != BS_AUTOCHECKBOX && type != BS_AUTORADIOBUTTON &&
                                 type != BS_AUTO3STATE && type != BS_GROUPBOX;
        CCmdUI state;
        state.m_nID = UINT(id);
        state.m_pOther = control;
        state.DoUpdate(target, disableIfNoHandler && plainButton);
        if (!FromHandlePermanent(self)) return;
    }
}
