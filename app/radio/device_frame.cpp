// The device frame base and the radio window's dialog-bar base.
#include "mfc/precompiled.h"

#include "radio/device_frame.h"

#include "dravik/scan_app.h"
#include "mfc/common_controls.h"
#include "mfc/refusal.h"
#include "mfc/resources.h"
#include "mfc/view.h"
#include "shell/audio_rec.h"
#include "shell/device_port_refusal.h"
#include "shell/rig.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace {

constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kFrameTimerMs = 1000;
// The settle wait: at least 13 passes, at most 22, of 10 ms each.
constexpr int kSettleCounter = 21;
constexpr int kSettledBelow = 10;
constexpr BYTE kScanModeScanning = 1;
// The end of a held hit waits for the engine's next step, which a paused engine takes within a
// second; a loaded machine is given far longer.
constexpr std::chrono::milliseconds kHitEndWait{5000};
// An engine whose driver steps it (a scanner that scans by itself) logs its own hits.
constexpr DWORD kEnginePassThrough = 0x4;

bool HoldsAHit(const scan_engine& status) {
    const bool hitMode =
        status.mode == SCAN_MODE_HIT || status.mode == SCAN_MODE_HANG || status.mode == SCAN_MODE_FOLLOW;
    return hitMode && (status.engine_flags & kEnginePassThrough) == 0;
}
// A tool tip holds at most 79 characters and its terminator.
constexpr std::size_t kTipChars = 79;

} // namespace

// ---- CDeviceFrame ----

IMPLEMENT_DYNCREATE(CDeviceFrame, CGenericFrame)

BEGIN_MESSAGE_MAP(CDeviceFrame, CGenericFrame)
VELTRIM_WM_ENTRY(WM_DESTROY, self_->DetachRigs(); return 0;)
ON_WM_MDIACTIVATE()
ON_WM_TIMER()
END_MESSAGE_MAP()

CDeviceFrame::CDeviceFrame() = default;

CDeviceFrame::~CDeviceFrame() {
    TraceStep(kTraceSource, __LINE__);
}

BOOL CDeviceFrame::OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) {
    SetTimer(kFrameTimer, kFrameTimerMs);
    return CGenericFrame::OnCreateClient(cs, context);
}

void CDeviceFrame::StopEngine() {
    // A hit still heard is logged before the engine is stopped for the dialog or transfer.
    LogHeldHits();
    for (Rig* rig : {m_pRig, m_pRig2}) {
        if (!rig || !rig->IsEngineOpenFor(this)) continue;
        rig->EngineCommand(ECMD_PAUSE);
        rig->EngineCommand(ECMD_RESUME);
        // Wait for the engine to settle, draining its history and DTMF queues through the
        // engine's view meanwhile so nothing it reports in these passes is lost.
        for (int counter = kSettleCounter;; --counter) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            DrainEngineQueues();
            scan_engine status{};
            rig->EngineStatus(&status);
            if (status.mode == kScanModeScanning && counter < kSettledBelow) break;
            if (counter == 0) break;
        }
    }
}

void CDeviceFrame::LogHeldHits() {
    bool ended = false;
    for (Rig* rig : {m_pRig, m_pRig2}) {
        if (!rig || !rig->IsEngineOpenFor(this)) continue;
        auto status = std::make_unique<scan_engine>();
        if (rig->EngineStatus(status.get()) != 0 || !HoldsAHit(*status)) continue;
        // Held first, so that the engine stays where the hit ended; the resume ends the hit, and
        // the engine's next step logs it when something was heard.
        rig->EngineCommand(ECMD_PAUSE);
        rig->EngineCommand(ECMD_RESUME);
        ended = true;
        // Bounded by the machine's own clock: the engine's may stand still.
        const auto deadline = std::chrono::steady_clock::now() + kHitEndWait;
        while (rig->EngineStatus(status.get()) == 0 && HoldsAHit(*status) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended) DrainEngineQueues();
}

CView* CDeviceFrame::EngineView() {
    return GetActiveView();
}

void CDeviceFrame::DrainEngineQueues() {
    if (CView* view = EngineView()) {
        view->SendMessage(WM_SCAN_DTMF, 0, 0);
        view->SendMessage(WM_SCAN_HISTORY, 0, 0);
    }
}

void CDeviceFrame::DetachRigs() {
    KillTimer(kFrameTimer);
    if (m_pRig) m_pRig->DetachWindow(this, 1);
    m_pRig = nullptr;
    if (m_pRig2) m_pRig2->DetachWindow(this, 1);
    m_pRig2 = nullptr;
    CGenericFrame::OnDestroy();
}

void CDeviceFrame::OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd) {
    CGenericFrame::OnMDIActivate(activate, activateWnd, deactivateWnd);
    if (!m_pRig || !CScanApp::GetScanApp()->m_muteWhenNotActive) return;
    if (CAudioRec* recorder = m_pRig->GetAudioLog()) recorder->Mute(activate ? 0 : 1);
}

// Derived frames run their own timer; the base leaves it to the default handling.
void CDeviceFrame::OnTimer(UINT_PTR) {
    Default();
}

// ---- CRack ----

IMPLEMENT_DYNAMIC(CRack, CDialogBar)

// The bar's tool tips (a tool-tip control of id 0) ask the virtual OnNeedText for each text.
#define ON_RACK_NEED_TEXT()                                                                                  \
    {                                                                                                        \
        MapEntryKind::Notify, WM_NOTIFY, UINT(WORD(TTN_NEEDTEXTA)), 0, 0, nullptr,                           \
            VELTRIM_THUNK(call_.handled = self_->OnNeedText(call_.notify, call_.notifyResult); return 0;)    \
    }                                                                                                        \
    ,

// The entries call the virtual operations, so a derived bar replaces them by overriding.
BEGIN_MESSAGE_MAP(CRack, CDialogBar)
VELTRIM_WM_ENTRY(WM_DESTROY, self_->OnDestroyBar(); return 0;)
ON_RACK_NEED_TEXT()
ON_COMMAND_RANGE(1, 32767, OnBarCommand)
END_MESSAGE_MAP()

CRack::CRack() = default;

BOOL CRack::Create(CWnd* parent, UINT templateId, UINT style, UINT id) {
    // A bar whose template is missing has no controls to dress: say so rather than go on.
    if (!CDialogBar::Create(parent, templateId, style, id)) return FALSE;
    UpdateData(FALSE);
    for (CWnd* child : GetChildren()) {
        if (child->GetClassName().CompareNoCase("Button") != 0) continue;
        if (HICON icon = AfxLoadIcon(UINT(child->GetDlgCtrlID())))
            child->SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    }
    EnableToolTips(TRUE);
    return TRUE;
}

// Controls without a command handler stay enabled: the bars' buttons are often handled by the
// view behind the frame, which the update does not reach.
void CRack::OnUpdateCmdUI(CFrameWnd* target, BOOL) {
    CDialogBar::OnUpdateCmdUI(target, FALSE);
}

void CRack::OnDestroyBar() {
    CDialogBar::OnDestroy();
}

BOOL CRack::OnNeedText(NMHDR* header, LRESULT* result) {
    return AnswerToolTipRequest(header, result, [](UINT id) {
        CString text;
        if (!AfxLoadString(id, text)) return std::string();
        const std::string tip(static_cast<const char*>(text));
        return tip.substr(0, tip.find('\n')).substr(0, kTipChars);
    });
}

BOOL CRack::OnBarCommand(UINT id) {
    const HWND self = m_hWnd;
    SetFocus();
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_COMMAND, WPARAM(id), LPARAM(self));
    if (!::IsWindow(self)) return FALSE;
    return SetFocus() != nullptr;
}

void RefuseNotAnswering(const Rig& rig) {
    ShowRefusal(NotAnsweringReason(rig.name, "Resume Scanning"), MB_ICONASTERISK);
}

void RefuseWithoutEngine(const Rig* rig) {
    if (!rig) return ShowRefusal("Refused: this window has no radio", MB_ICONASTERISK);
    ShowRefusal(rig->IsEngineOpen() ? "Refused: " + rig->name + " is in use by another window"
                                    : "Refused: " + rig->name + " is not running in this window",
                MB_ICONASTERISK);
}
