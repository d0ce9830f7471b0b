// The interference correlator: one local radio sweeps a range like the occupancy scope, but a
// channel's busy steps count only while the operator's correlation switch is on, so the
// channels whose activity follows the switch stand out. CIntCorFrame splits into the control
// bar (CIntCorBar) above the plot (CIntCorView).
#pragma once

#include "dravik/ui/window_bases.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/splitter.h"
#include "scopes/plot_bar.h"
#include "scopes/plot_frame.h"
#include "scopes/plot_view.h"

class CIntCorBar;
class CIntCorView;

inline constexpr UINT IDR_INTERFERENCE_CORRELATOR = 27401;
inline constexpr UINT IDD_INT_COR_BAR = 27397;

enum IntCorControlId : UINT {
    IDC_IC_SWITCH = 27853,
    IDC_IC_SWITCH_STATE = 27852,
    IDC_IC_STATE = 27771,
    IDC_IC_FREQUENCY = 27510,
};

inline constexpr const char* kCorrelatorFileKey = "InterferenceCorrelatorFile";

class CIntCorFrame : public CPlotFrame {
    DECLARE_DYNCREATE(CIntCorFrame)
public:
    // The name its trace points and error reports carry.
    static constexpr const char* kTraceSource = "IntCorFrame";

    CIntCorFrame();
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;

    CIntCorBar* m_pBar = nullptr;
    CIntCorView* m_pView = nullptr;

protected:
    const char* SourceName() const override { return kTraceSource; }
    int DeviceOpenLine() const override { return 143; }
    const char* DocumentKey() const override { return kCorrelatorFileKey; }
};

class CIntCorBar : public CPlotBar {
    DECLARE_DYNCREATE(CIntCorBar)
public:
    CIntCorBar();

    void OnInitialUpdate() override;
    void DoDataExchange(CDataExchange* dx) override;
    void Restart() override { RestartAnalysis(); }
    void Resume() override;
    void Pause() override;

    void RestartAnalysis();
    void ToggleSource();
    bool ControlsReady() const { return m_state.m_hWnd && m_frequency.m_hWnd; }

    CIntCorView* m_pView = nullptr;
    CIntCorFrame* m_pFrame = nullptr;
    CiLedRectangleX m_switchState, m_state;
    CiSevenSegmentAnalogX m_frequency;

protected:
    DECLARE_MESSAGE_MAP()
};

class CIntCorView : public CPlotView {
    DECLARE_DYNCREATE(CIntCorView)
public:
    CIntCorView();

    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;
    void OnDraw(CDC* dc) override;
    void LayoutPlot() override;
    void AddSample(const scan_event_record& event) override;
    bool BarReady() const override;
    CWnd* ControlBarWindow() const override;
    int RigTag() const override { return int(IDR_INTERFERENCE_CORRELATOR); }

    // A bin's bar height in pixels: its busy steps per completed sweep, none before the
    // first sweep is complete, at most the plot's height.
    double BarValue(const PlotBin& bin) const;
    void OnStatusTimer();
    void ClickAt(int x) { TuneAt(x); }

    int32_t m_completedSweeps = -1;
    BYTE m_switch = 0;
    CIntCorBar* m_pBar = nullptr;

protected:
    void PauseForTuning() override;
    void ShowTunedFrequency(uint32_t hz) override;
    void OnTimer(UINT_PTR id);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};

struct DialogTemplate;
DialogTemplate IntCorBarTemplate();

// The correlator's menu, and its window kind.
class CResourceModule;
class CMultiDocTemplate;
void AddCorrelatorMenu(CResourceModule& m);
CMultiDocTemplate* CreateCorrelatorTemplate();
