#include "mfc/precompiled.h"

#include "scopes/plot_frame.h"

#include "mfc/control_bar.h"
#include "mfc/refusal.h"
#include "scopes/RFAnalyzer.h"
#include "scopes/plot_bar.h"
#include "scopes/plot_view.h"
#include "scopes/scope_rig.h"
#include "shell/rig.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CPlotFrame, CMDIChildFrame)

BEGIN_MESSAGE_MAP(CPlotFrame, CMDIChildFrame)
ON_COMMAND(ID_PAUSE_SCANNING, PauseScanning)
ON_COMMAND(ID_RESUME_SCANNING, ResumeScanning)
ON_COMMAND(ID_ANALYZER_START, StartScanning)
ON_COMMAND(ID_ANALYZER_PAUSE, PauseScanning)
ON_COMMAND(ID_ANALYZER_ERASE, OnErase)
ON_COMMAND(ID_SELECT_BAND, OnSelectBand)
ON_WM_DESTROY()
ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CPlotFrame::CreatePanes(CCreateContext* context, const CRuntimeClass* barClass,
                             const CRuntimeClass* viewClass) {
    if (!m_splitter.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST)) return FALSE;
    EnableDocking(CBRS_ALIGN_ANY);
    if (!m_splitter.CreateView(0, 0, barClass, CSize(100, 100), context)) return FALSE;
    if (!m_splitter.CreateView(1, 0, viewClass, CSize(100, 100), context)) return FALSE;
    m_pPlotBar = dynamic_cast<CPlotBar*>(m_splitter.GetPane(0, 0));
    m_pPlotView = dynamic_cast<CPlotView*>(m_splitter.GetPane(1, 0));
    if (!m_pPlotBar || !m_pPlotView) return FALSE;
    m_pPlotBar->m_pPlotView = m_pPlotView;
    // The plot is the frame's view: its document titles the frame and its activation resumes.
    SetActiveView(m_pPlotView, FALSE);
    FitBarRow();
    return TRUE;
}

void CPlotFrame::OnSize(UINT type, int cx, int cy) {
    CMDIChildFrame::OnSize(type, cx, cy);
    FitBarRow();
}

// The bar's row is as tall as the bar's controls. In a window narrower than the bar (tiled side
// by side) the bar scrolls sideways, and its scroll bar goes below the controls instead of over
// the button row.
void CPlotFrame::FitBarRow() {
    if (!m_pPlotBar || !m_splitter.GetSafeHwnd()) return;
    const CSize total = m_pPlotBar->GetTotalSize();
    CRect pane;
    m_pPlotBar->GetWindowRect(&pane);
    int height = std::max(int(total.cy), 20);
    if (pane.Width() < total.cx) height += GetSystemMetrics(SM_CYHSCROLL);
    int current = 0, minimum = 0;
    m_splitter.GetRowInfo(0, current, minimum);
    if (current == height) return;
    m_splitter.SetRowInfo(0, height, 20);
    m_splitter.RecalcLayout();
}

void CPlotFrame::StartScanning() {
    if (!StartSweepFor(m_pPlotView, this, SourceName(), DeviceOpenLine())) return;
    SweepStarted();
}

void CPlotFrame::ResumeScanning() {
    if (!ResumeSweepFor(m_pPlotView, this, SourceName(), DeviceOpenLine())) return;
    SweepStarted();
}

void CPlotFrame::SweepStarted() {
    if (m_pPlotBar) m_pPlotBar->ApplySquelch();
    m_pPlotView->m_pRig->SetDeviceWindow(m_pPlotView);
}

void CPlotFrame::PauseScanning() {
    Rig* rig = m_pPlotView ? m_pPlotView->m_pRig : nullptr;
    if (m_pPlotView && m_pPlotView->NotAnswering()) return ShowRefusal(ScopeNotAnsweringReason(rig));
    PauseSweepFor(rig, this);
}

// The menu's Action commands are the bar's.
void CPlotFrame::OnErase() {
    if (m_pPlotBar) m_pPlotBar->Restart();
}

void CPlotFrame::OnSelectBand() {
    if (m_pPlotBar) m_pPlotBar->SendMessage(WM_COMMAND, ID_SELECT_BAND, 0);
}

void CPlotFrame::OnDestroy() {
    ReleaseSweepRig(m_pPlotView, this, DocumentKey());
    CMDIChildFrame::OnDestroy();
}
