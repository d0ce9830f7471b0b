// CPlotFrame: the frame of a sweep-statistics scope: a static splitter with the control bar
// above the plot, the pause and resume commands the rig sends when another window takes the
// radio and gives it back, and the rig let go when the window closes.
#pragma once

#include "dravik/ui/window_bases.h"
#include "mfc/splitter.h"

class CPlotBar;
class CPlotView;

class CPlotFrame : public CMDIChildFrame {
    DECLARE_DYNAMIC(CPlotFrame)
public:
    // The operator's start: the frame takes the rig, then resumes.
    void StartScanning();
    // The rig's resume, the view's activation: sweeps only while the frame holds the rig.
    void ResumeScanning();
    void PauseScanning();

    CSplitterWnd m_splitter;
    CPlotBar* m_pPlotBar = nullptr;
    CPlotView* m_pPlotView = nullptr;

protected:
    // The bar of `barClass` in the upper pane and the plot of `viewClass` below, linked.
    BOOL CreatePanes(CCreateContext* context, const CRuntimeClass* barClass, const CRuntimeClass* viewClass);
    // The same for a scope's own bar and plot classes: the bar learns the frame and the plot,
    // the plot learns the bar, and the frame keeps both as their own kinds.
    template <class Bar, class View, class Frame>
    static BOOL CreateScopePanes(Frame& frame, CCreateContext* context) {
        if (!frame.CreatePanes(context, RUNTIME_CLASS(Bar), RUNTIME_CLASS(View))) return FALSE;
        frame.m_pBar = dynamic_cast<Bar*>(frame.m_pPlotBar);
        frame.m_pView = dynamic_cast<View*>(frame.m_pPlotView);
        if (!frame.m_pBar || !frame.m_pView) return FALSE;
        frame.m_pBar->m_pFrame = &frame;
        frame.m_pBar->m_pView = frame.m_pView;
        frame.m_pView->m_pBar = frame.m_pBar;
        return TRUE;
    }
    // The error report's source and line when the device does not open, and the rig's profile
    // key of the window's document.
    virtual const char* SourceName() const = 0;
    virtual int DeviceOpenLine() const = 0;
    virtual const char* DocumentKey() const = 0;

    // After a sweep was sent: the bar's squelch, and the device's messages to the view.
    void SweepStarted();
    void OnErase();
    void OnSelectBand();
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    void FitBarRow();
    DECLARE_MESSAGE_MAP()
};
