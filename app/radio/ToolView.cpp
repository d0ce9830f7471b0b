// The tool pane: four large buttons that call the radio window's scanning commands.
#include "radio/ToolView.h"

#include "mfc/ddx.h"
#include "mfc/frame.h"

namespace {

constexpr int kIconSize = 32;

// Each button's control id and the icon it shows.
struct ToolButton {
    UINT id;
    UINT icon;
    CXTPButton CToolView::*button;
};

} // namespace

IMPLEMENT_DYNCREATE(CToolView, CEnhancedFormView)

BEGIN_MESSAGE_MAP(CToolView, CEnhancedFormView)
ON_BN_CLICKED(CToolView::IDC_LOCK_OUT, OnLockOut)
ON_BN_CLICKED(CToolView::IDC_PAUSE, OnPauseScanning)
ON_BN_CLICKED(CToolView::IDC_APPLY_LOCK_OUTS, OnApplyLockOuts)
ON_BN_CLICKED(CToolView::IDC_RESUME, OnResumeScanning)
END_MESSAGE_MAP()

namespace {
const ToolButton kButtons[] = {
    {CToolView::IDC_RESUME, 27420, &CToolView::m_resume},
    {CToolView::IDC_APPLY_LOCK_OUTS, 27029, &CToolView::m_applyLockOuts},
    {CToolView::IDC_PAUSE, 27421, &CToolView::m_pause},
    {CToolView::IDC_LOCK_OUT, 27034, &CToolView::m_lockOut},
};
} // namespace

CToolView::CToolView() : CEnhancedFormView(IDD) {}
CToolView::~CToolView() = default;

void CToolView::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    for (const ToolButton& button : kButtons)
        DDX_Control(dx, int(button.id), this->*button.button);
}

void CToolView::OnInitialUpdate() {
    CEnhancedFormView::OnInitialUpdate();
    for (const ToolButton& button : kButtons) {
        CXTPButton& control = this->*button.button;
        if (!control.m_hWnd) continue;
        control.SetIcon(CSize(kIconSize, kIconSize), button.icon);
        control.Invalidate();
    }
}

// The parent frame's own handler of the command, when the frame is a radio window; the
// command is not sent, so nothing else on the routing path sees it.
void CToolView::CallRadioFrame(UINT command) {
    CFrameWnd* frame = GetParentFrame();
    const CRuntimeClass* radioFrame = CRuntimeClass::FromName("CRadioFrame");
    if (!frame || !radioFrame || !frame->IsKindOf(radioFrame)) return;
    frame->CCmdTarget::OnCmdMsg(command, CN_COMMAND, nullptr, nullptr);
}

void CToolView::OnLockOut() { CallRadioFrame(IDC_LOCK_OUT); }
void CToolView::OnPauseScanning() { CallRadioFrame(IDC_PAUSE); }
void CToolView::OnApplyLockOuts() { CallRadioFrame(IDC_APPLY_LOCK_OUTS); }
void CToolView::OnResumeScanning() { CallRadioFrame(IDC_RESUME); }
