/*
 * Gives device windows and their dialog bars their default behaviour, mostly by passing calls to
 * the base classes or doing nothing. Destroying the window runs DetachRigs, which carries out the
 * base frame's own destruction.
 */
#include "radio/DeviceFrame.h"

IMPLEMENT_DYNCREATE(CDeviceFrame, CGenericFrame)

BEGIN_MESSAGE_MAP(CDeviceFrame, CGenericFrame)
VELTRIM_WM_ENTRY(WM_DESTROY, self_->DetachRigs(); return 0;)
ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

CDeviceFrame::CDeviceFrame() = default;
CDeviceFrame::~CDeviceFrame() = default;

BOOL CDeviceFrame::OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) {
    return CGenericFrame::OnCreateClient(cs, context);
}

void CDeviceFrame::StopEngine() {}

// Code that handles WM_DESTROY itself must still call this, or the base frame's OnDestroy is
// skipped.
void CDeviceFrame::DetachRigs() { CGenericFrame::OnDestroy(); }

void CDeviceFrame::OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd) {
    CGenericFrame::OnMDIActivate(activate, activateWnd, deactivateWnd);
}

void CDeviceFrame::OnTimer(UINT_PTR) {}

IMPLEMENT_DYNAMIC(CRack, CDialogBar)

BEGIN_MESSAGE_MAP(CRack, CDialogBar)
END_MESSAGE_MAP()

CRack::CRack() = default;

BOOL CRack::Create(CWnd* parent, UINT templateId, UINT style, UINT id) {
    return CDialogBar::Create(parent, templateId, style, id);
}

// Passing FALSE whatever the caller asked keeps buttons without a command handler enabled.
void CRack::OnUpdateCmdUI(CFrameWnd* target, BOOL) { CDialogBar::OnUpdateCmdUI(target, FALSE); }

void CRack::OnDestroyBar() {}

BOOL CRack::OnNeedText(NMHDR*, LRESULT* result) {
    if (result) *result = 0;
    return TRUE;
}

BOOL CRack::OnBarCommand(UINT) { return FALSE; }
