#include "radio/RadioFrame.h"

#include "mfc/wnd_messages.h"
#include "shell/rig.h"

IMPLEMENT_DYNCREATE(CRadioFrame, CDeviceFrame)

BEGIN_MESSAGE_MAP(CRadioFrame, CDeviceFrame)
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_TIMER()
END_MESSAGE_MAP()

CRadioFrame::CRadioFrame() = default;
CRadioFrame::~CRadioFrame() = default;

BOOL CRadioFrame::PreTranslateMessage(MSG* msg) { return CMDIChildWnd::PreTranslateMessage(msg); }
BOOL CRadioFrame::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent,
                         LPCSTR menuName, DWORD exStyle, CCreateContext* context) {
    return CDeviceFrame::Create(className, title, style & ~DWORD(WS_MAXIMIZE), rect, parent, menuName, exStyle,
                                context);
}
void CRadioFrame::OnRecorderSegment(CAudioLog*, CString, const wlseg*) {}
void CRadioFrame::OnResumeScanning() {}
void CRadioFrame::OnPauseScanning() {}
void CRadioFrame::OnLockOut() {}
void CRadioFrame::OnTempLockOut() {}
void CRadioFrame::OnSelectScanList() {}
void CRadioFrame::OnNewScanList() {}
void CRadioFrame::OnClearScanList() {}
LRESULT CRadioFrame::OnRadioActivity(WPARAM, LPARAM) { return 0; }
LRESULT CRadioFrame::OnSetFrequency(WPARAM, LPARAM) { return 0; }
LRESULT CRadioFrame::OnTune(WPARAM, LPARAM) { return 0; }
LRESULT CRadioFrame::OnGetVfo(WPARAM, LPARAM) { return 0; }
LRESULT CRadioFrame::OnTuneMode(WPARAM, LPARAM) { return 0; }
LRESULT CRadioFrame::OnToolBarState(WPARAM, LPARAM) { return 0; }
LRESULT CRadioFrame::OnRigStatusRefresh(WPARAM, LPARAM) { return 0; }
LRESULT CRadioFrame::OnRedial(WPARAM, LPARAM) { return 0; }
bool CRadioFrame::IsBrowseOnly() const { return m_pRig && m_pRig->browseOnly; }
BOOL CRadioFrame::OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) {
    return CDeviceFrame::OnCreateClient(cs, context);
}
void CRadioFrame::OnClose() { CDeviceFrame::OnClose(); }
void CRadioFrame::OnDestroy() { DetachRigs(); }
void CRadioFrame::OnTimer(UINT_PTR) {}
