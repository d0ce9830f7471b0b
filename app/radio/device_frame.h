// CDeviceFrame: the MDI child frame base of every window that drives a radio through a rig.
// CRack: the dialog-bar base of the radio window's bars (mini status, decoders, recorder rack).
#pragma once

#include <cstdint>

#include "dravik/ui/window_bases.h"
#include "mfc/control_bar.h"

class Rig;

class CDeviceFrame : public CGenericFrame {
    DECLARE_DYNCREATE(CDeviceFrame)
public:
    // The name its steps carry in the program's trace.
    static constexpr const char* kTraceSource = "DeviceFrame";

    CDeviceFrame();
    ~CDeviceFrame() override;

    // Pauses and resumes the engines this frame owns, then waits for each to settle while the
    // engine's view drains the history and DTMF queues.
    virtual void StopEngine();
    // Ends the hit each engine this frame owns still holds (on the air, held by a pause, fading
    // in its hang) and logs it through the engine's view, before the engine goes: a hit that was
    // heard is logged once, whatever ends it. The engines stay held where the hit ended.
    void LogHeldHits();
    // Releases both rigs (WM_DESTROY).
    void DetachRigs();

    // Declaration order is the record's order: everything starts at 0.
    uint32_t m_stallTick = 0; // tick (ms) when the stall mark was armed, 0 = none
    Rig* m_pRig = nullptr;    // not owned
    Rig* m_pRig2 = nullptr;   // the search radio of a multi-radio set, not owned
    BYTE m_stallFlag = 0;     // 255 = the stall mark is armed
    BYTE m_busy = 0;          // 255 while the scan list is cleared or a memory transfer runs

protected:
    // The view that reads the engines' history and DTMF queues: the active one, unless the
    // frame names its own.
    virtual CView* EngineView();
    // The engine's view takes what the engines queued.
    void DrainEngineQueues();

    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd);
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()
};

// Refuses a command that needs the engine a frame owns: the beep, and why in the status bar.
void RefuseWithoutEngine(const Rig* rig);
// Refuses a command to a radio that did not answer the last start of its engine.
void RefuseNotAnswering(const Rig& rig);

class CRack : public CDialogBar {
    DECLARE_DYNAMIC(CRack)
public:
    CRack();

    BOOL Create(CWnd* parent, UINT templateId, UINT style, UINT id) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

    virtual void OnDestroyBar();
    virtual BOOL OnNeedText(NMHDR* header, LRESULT* result);
    virtual BOOL OnBarCommand(UINT id);

protected:
    DECLARE_MESSAGE_MAP()
};
