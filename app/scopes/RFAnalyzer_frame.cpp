#include "scopes/RFAnalyzer.h"

#include "audio/audio_rack.h"
#include "mfc/wnd_messages.h"
#include "shell/rig.h"
#include "shell/rig_select.h"

IMPLEMENT_DYNCREATE(CRFAnalyzerFrame, CMDIChildFrame)

BEGIN_MESSAGE_MAP(CRFAnalyzerFrame, CMDIChildFrame)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CRFAnalyzerFrame::CRFAnalyzerFrame() = default;

CRFAnalyzerFrame::~CRFAnalyzerFrame() {
    delete m_pAudioRack;
}

BOOL CRFAnalyzerFrame::OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) {
    const BOOL made = CMDIChildFrame::OnCreateClient(cs, context);
    EnableDocking(CBRS_ALIGN_ANY);
    return made;
}

void CRFAnalyzerFrame::CreateAudioRack() {
    Rig* rig = FindRigByFrame(this);
    if (!rig) return;
    const std::string section = rig->name + "_AudioRecorder";
    std::unique_ptr<std::string> title(rig->GetTitle());
    m_pAudioRack = new CAudioRack(section, *title);
    // Without a sound card the bar still stands, saying so; the recorder then stays idle.
    m_pAudioRack->CreateBar(this, CAudioRack::IDD,
                            WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_FLYBY | CBRS_TOOLTIPS);
    m_pAudioRack->EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM | CBRS_FLOAT_MULTI);
    // The bar names the radio it records where its form has the label for it.
    if (CiLabelX& caption = m_pAudioRack->m_panel.m_radioName; caption.m_hWnd)
        caption.SetCaption(rig->name.c_str());
    m_pAudioRack->DSPRole(1);
    m_pAudioRack->m_pRig = rig;
    rig->BindAudioLog(this, m_pAudioRack);
    RecalcLayout();
}

BOOL CRFAnalyzerFrame::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case ID_PAUSE_SCANNING:
        OnPauseScanning();
        return TRUE;
    case ID_RESUME_SCANNING:
        OnResumeScanning();
        return TRUE;
    default:
        return CMDIChildFrame::OnCommand(wParam, lParam);
    }
}

void CRFAnalyzerFrame::OnDestroy() {
    if (Rig* rig = FindRigByFrame(this)) {
        if (m_pAudioRack) {
            m_pAudioRack->Reset();
            m_pAudioRack->Disable();
            UnbindAudioLog(m_pAudioRack);
        }
        rig->DetachWindow(this, 1);
    }
    CMDIChildFrame::OnDestroy();
}

void CRFAnalyzerFrame::OnPauseScanning() {
    CView* view = GetActiveView();
    if (!view) return;
    const LRESULT state = view->SendMessage(WM_SWEEP_STATE_QUERY, ID_PAUSE_SCANNING, ID_RESUME_SCANNING);
    m_resume = state == LRESULT(ID_RESUME_SCANNING) ? 255 : 0;
    view->SendMessage(WM_COMMAND, ID_PAUSE_SCANNING, 0);
}

void CRFAnalyzerFrame::OnResumeScanning() {
    if (!m_resume) return;
    // Cleared first: the view's resume may open the radio, and that wait serves the program's
    // messages, a close of this frame among them.
    m_resume = 0;
    if (CView* view = GetActiveView()) view->SendMessage(WM_COMMAND, ID_RESUME_SCANNING, 0);
}
