#include "mfc/precompiled.h"

#include "scopes/plot_frame.h"

#include "mfc/control_bar.h"
#include "scopes/RFAnalyzer.h"
#include "scopes/plot_bar.h"
#include "scopes/plot_view.h"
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
    m_splitter.SetRowInfo(0, std::max(int(m_pPlotBar->GetTotalSize().cy), 20), 20);
    m_splitter.RecalcLayout();
    return TRUE;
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
    PauseSweepFor(m_pPlotView ? m_pPlotView->m_pRig : nullptr, this);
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
