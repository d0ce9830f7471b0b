#include "mfc/precompiled.h"

#include "scopes/RFAnalyzer.h"

#include "audio/audio_rack.h"
#include "dravik/ui/object_doc.h"
#include "mfc/doc_template.h"
#include "mfc/resources.h"
#include "mfc/wnd_messages.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "shell/shell_module.h"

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

// While the analyzer is active its menu replaces the main one: the program's File, Window and
// Help stay, Analyzer and View are the window's own.
void AddSpectrumAnalyzerMenu(CResourceModule& m) {
    using menu::Item;
    using menu::Popup;
    using menu::Separator;
    MenuResource analyzer;
    analyzer.items = {
        MainMenuPopup("&File"),
        Popup("&Analyzer",
              {Item("&Start Analyzer", ID_ANALYZER_START), Item("&Pause Analyzer", ID_ANALYZER_PAUSE),
               Separator(), Item("&Erase Display", ID_ERASE_DISPLAY), Item("Select &Band", ID_SELECT_BAND),
               Item("Sweep Between &Markers", ID_SWEEP_BETWEEN_MARKERS),
               Item("Snap &to Band", ID_SNAP_TO_BAND)}),
        Popup("&View",
              {Item("Zoom &Normal", ID_ZOOM_NORMAL), Item("&Zoom to Fit", ID_ZOOM_TO_FIT), Separator(),
               Item("Reset &Average Trace", ID_RESET_AVERAGE), Item("Reset Ma&ximum Trace", ID_RESET_MAXIMUM),
               Item("Reset M&inimum Trace", ID_RESET_MINIMUM)}),
        MainMenuPopup("&Window"),
        MainMenuPopup("&Help"),
    };
    m.AddMenu(IDR_SPECTRUM_ANALYZER, std::move(analyzer));
}

CMultiDocTemplate* CreateSpectrumAnalyzerTemplate() {
    return new CMultiDocTemplate(IDR_SPECTRUM_ANALYZER, RUNTIME_CLASS(CSweepDoc),
                                 RUNTIME_CLASS(CRFAnalyzerFrame), RUNTIME_CLASS(CRFAnalyzerView));
}
