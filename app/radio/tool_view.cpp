// The tool pane: four large buttons that call the radio window's scanning commands.
#include "mfc/precompiled.h"

#include "radio/tool_view.h"

#include "mfc/ddx.h"
#include "mfc/frame.h"
#include "radio/RadioFrame.h"
#include "shell/resource.h"

namespace {

constexpr int kIconSize = 32;

// Each button's control id and the icon it shows.
struct ToolButton {
    UINT id;
    UINT icon;
    CXTPButton CToolView::*button;
};

const ToolButton kButtons[] = {
    {CToolView::IDC_RESUME, IDI_TOOL_PANE_RESUME, &CToolView::m_resume},
    {CToolView::IDC_APPLY_LOCK_OUTS, IDI_TOOL_PANE_APPLY_LOCK_OUTS, &CToolView::m_applyLockOuts},
    {CToolView::IDC_PAUSE, IDI_TOOL_PANE_PAUSE, &CToolView::m_pause},
    {CToolView::IDC_LOCK_OUT, IDI_TOOL_PANE_LOCK_OUT, &CToolView::m_lockOut},
};

} // namespace

IMPLEMENT_DYNCREATE(CToolView, CEnhancedFormView)

BEGIN_MESSAGE_MAP(CToolView, CEnhancedFormView)
ON_BN_CLICKED(CToolView::IDC_LOCK_OUT, OnLockOut)
ON_BN_CLICKED(CToolView::IDC_PAUSE, OnPauseScanning)
ON_BN_CLICKED(CToolView::IDC_APPLY_LOCK_OUTS, OnApplyLockOuts)
ON_BN_CLICKED(CToolView::IDC_RESUME, OnResumeScanning)
END_MESSAGE_MAP()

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
        control.SetIcon(CSize(kIconSize, kIconSize), button.icon); // redraws
    }
}

CRadioFrame* CToolView::GetRadioFrame() const {
    return DYNAMIC_DOWNCAST(CRadioFrame, GetParentFrame());
}

// The radio window's handlers are called directly, not through WM_COMMAND, so nothing else on
// the command route sees the click.
void CToolView::OnLockOut() {
    if (CRadioFrame* frame = GetRadioFrame()) frame->OnLockOut();
}

void CToolView::OnPauseScanning() {
    if (CRadioFrame* frame = GetRadioFrame()) frame->OnPauseScanning();
}

// The frame's own handler of the command, found in its command map.
void CToolView::OnApplyLockOuts() {
    if (CRadioFrame* frame = GetRadioFrame())
        frame->CCmdTarget::OnCmdMsg(IDC_APPLY_LOCK_OUTS, CN_COMMAND, nullptr, nullptr);
}

void CToolView::OnResumeScanning() {
    if (CRadioFrame* frame = GetRadioFrame()) frame->OnResumeScanning();
}
