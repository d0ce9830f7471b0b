// Frames that carry command bars. A frame class derives from CXTPFrameWndBase over its MFC
// frame class (CXTPMDIFrameWnd for the main MDI frame) and, in OnCreate, calls
// InitCommandBars, then builds its menu bar and tool bars through GetCommandBars():
//
//   int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
//       if (CXTPMDIFrameWnd::OnCreate(cs) == -1 || !InitCommandBars()) return -1;
//       CXTPCommandBars* bars = GetCommandBars();
//       if (!bars->SetMenu("Menu Bar", 27000)) return -1;
//       CXTPToolBar* main = bars->Add("Main", BarPosition::Top);
//       if (!main || !main->LoadToolBar(27000)) return -1;
//       LoadCommandBars("CommandBars");
//       ...
//
// The bars' buttons and keys send WM_COMMAND to the frame, so the frame's message map (and
// the MFC routing behind it) handles them.
#pragma once

#include "toolkit/command_bars.h"

#include "mfc/mdi.h"

#include <memory>

template <class TBase> class CXTPCommandBarsSiteBase : public TBase {
public:
    CXTPCommandBarsSiteBase() = default;
    ~CXTPCommandBarsSiteBase() override = default;

    // Makes the frame's command bars from `commandBarsClass` (a CXTPCommandBars or a class
    // derived from it). Needs the frame's window; TRUE when they exist.
    virtual BOOL InitCommandBars(const CRuntimeClass* commandBarsClass = RUNTIME_CLASS(CXTPCommandBars)) {
        if (commandBars_) return TRUE;
        if (!this->m_hWnd || !commandBarsClass ||
            !commandBarsClass->IsDerivedFrom(RUNTIME_CLASS(CXTPCommandBars)))
            return FALSE;
        CObject* object = commandBarsClass->CreateObject();
        if (!object) return FALSE;
        commandBars_.reset(static_cast<CXTPCommandBars*>(object));
        commandBars_->SetSite(this);
        return TRUE;
    }

    CXTPCommandBars* GetCommandBars() const { return commandBars_.get(); }

    // The bars' state and shortcuts, by name in the application profile.
    virtual BOOL SaveCommandBars(LPCSTR name) {
        return commandBars_ ? commandBars_->SaveBarState(name) : FALSE;
    }
    virtual BOOL LoadCommandBars(LPCSTR name) {
        return commandBars_ ? commandBars_->LoadBarState(name) : FALSE;
    }

private:
    std::unique_ptr<CXTPCommandBars> commandBars_;
};

template <class TBase> class CXTPFrameWndBase : public CXTPCommandBarsSiteBase<TBase> {
public:
    ~CXTPFrameWndBase() override = default;
};

class CXTPMDIFrameWnd : public CXTPFrameWndBase<CMDIFrameWnd> {
    DECLARE_DYNCREATE(CXTPMDIFrameWnd)
public:
    ~CXTPMDIFrameWnd() override;
};
