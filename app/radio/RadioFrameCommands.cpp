// The radio frame's menu and tool-bar commands that are not scanning commands.
#include "radio/MiniStatus.h"
#include "radio/RadioFrame.h"
#include "radio/SearchSlaveView.h"
#include "radio/VFOView.h"
#include "radio/radioview.h"

#include "dravik/scan_app.h"
#include "mfc/cmd_ui.h"
#include "engine/scan_api.h"
#include "shell/rig.h"

// The tab panes the frame makes by class name; naming them here brings them into the program.
const CRuntimeClass* const radioFramePaneClasses[] = {RUNTIME_CLASS(CVFOView), RUNTIME_CLASS(CSearchSlaveView)};

namespace {

void Trace(int line) {
    CScanApp::GetScanApp()->Trace("RadioFrame", line);
}

// One command of the frame: its handler and, when it has one, its update handler.
struct FrameCommand {
    UINT id;
    void (CRadioFrame::*handler)();
    void (CRadioFrame::*update)(CCmdUI*);
};
constexpr FrameCommand kCommands[] = {
    {ID_RADIO_MINI_STATUS, &CRadioFrame::OnMiniStatusDisplay, &CRadioFrame::OnUpdateMiniStatusDisplay},
};

} // namespace

// The frame's own commands come after the view's and the document's, as in a message map.
BOOL CRadioFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CDeviceFrame::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI) return FALSE;
    for (const FrameCommand& command : kCommands) {
        if (command.id != nID) continue;
        if (nCode == CN_UPDATE_COMMAND_UI) {
            if (!command.update) return FALSE;
            if (pExtra) (this->*command.update)(static_cast<CCmdUI*>(pExtra));
            return TRUE;
        }
        if (pHandlerInfo) {
            pHandlerInfo->pTarget = this;
            return TRUE;
        }
        (this->*command.handler)();
        return TRUE;
    }
    return FALSE;
}

void CRadioFrame::OnMiniStatusDisplay() {
    Trace(__LINE__);
    if (m_pMiniStatus) {
        m_pMiniStatus->DestroyWindow(); // clears the pointer
        m_pMiniStatus = nullptr;
        return;
    }
    if (!m_pRig) return;
    auto* mini = new CMiniStatus(this, m_pRig->profileSection);
    if (!mini->m_hWnd) {
        delete mini;
        Trace(__LINE__);
        return;
    }
    m_pMiniStatus = mini;
    CScanApp::GetScanApp()->WriteProfileInt(m_pRig->profileSection.c_str(), "MiniStatus", 1);
    // The mini window's S-meter reads like the panel's, or from the radio's signal range.
    CMiniStatusBar& bar = mini->Bar();
    if (m_pRadioView && m_pRadioView->m_hWnd && m_pRadioView->m_signalMeter.m_hWnd && bar.m_sMeter.m_hWnd) {
        using namespace angular_gauge;
        const int scale[] = {kMinimum,         kMaximum,         kSectionCount,     kSectionEnd1,
                             kSectionEnd1 + 1, kSectionEnd1 + 2, kSectionEnd1 + 3,  kSectionColor1,
                             kSectionColor1 + 1, kSectionColor1 + 2, kSectionColor1 + 3};
        for (int dispid : scale) bar.m_sMeter.SetProperty(dispid, m_pRadioView->m_signalMeter.GetProperty(dispid));
    } else {
        bar.SetUpScale();
    }
    if (m_pRadioView && m_pRadioView->m_hWnd) m_pRadioView->SendMessage(WM_SCAN_MODE_CHANGED, 0, 0);
}

void CRadioFrame::OnUpdateMiniStatusDisplay(CCmdUI* cmdUI) {
    cmdUI->SetCheck(m_pMiniStatus ? 1 : 0);
}
