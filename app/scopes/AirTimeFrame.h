// The band occupancy scope: one radio sweeps a range over and over with its squelch set, and
// for every channel step the window counts how often the squelch opened. CAirTimeFrame splits
// into the control bar (CAirTimeBar) above the plot (CAirTimeView); CAirTimeExport writes the
// quiet channels of a study as a scan group and a roster.
#pragma once

#include "dravik/ui/window_bases.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/controls.h"
#include "mfc/dialog.h"
#include "mfc/splitter.h"
#include "scopes/plot_bar.h"
#include "scopes/plot_frame.h"
#include "scopes/plot_view.h"

#include <string>

class CAirTimeBar;
class CAirTimeView;

// The window kind, its control bar's form and the export dialog.
inline constexpr UINT IDR_OCCUPANCY_SCOPE = 27404;
inline constexpr UINT IDD_AIR_TIME_BAR = 27405;
inline constexpr UINT IDD_AIR_TIME_EXPORT = 27426;

enum AirTimeControlId : UINT {
    IDC_AT_EXPORT = 27422,
    IDC_AT_CURSOR_FREQUENCY = 27914,
    IDC_AT_CURSOR_PERCENT = 27856,
    IDC_AT_SWEEPS = 27858,
    IDC_AT_HOURS = 27860,
    IDC_AT_STATE = 27930,
};

enum AirTimeExportControlId : UINT {
    IDC_ATX_GROUP_FILE = 27969,
    IDC_ATX_ROSTER_FILE = 27962,
    IDC_ATX_OBJECT_NAME = 27922,
    IDC_ATX_THRESHOLD = 27939,
    IDC_ATX_THRESHOLD_TEXT = 27967,
    IDC_ATX_CHANNEL_TOTAL = 27857,
    IDC_ATX_CHANNEL_COUNT = 27865,
};

// The window's profile key in the rig's section: the document it last showed.
inline constexpr const char* kOccupancyScopeFileKey = "BandOccupancyScopeFile";

class CAirTimeFrame : public CPlotFrame {
    DECLARE_DYNCREATE(CAirTimeFrame)
public:
    // The name its trace points and error reports carry.
    static constexpr const char* kTraceSource = "AirTimeFrame";

    CAirTimeFrame();
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;

    CAirTimeBar* m_pBar = nullptr;
    CAirTimeView* m_pView = nullptr;

protected:
    const char* SourceName() const override { return kTraceSource; }
    int DeviceOpenLine() const override { return 142; }
    const char* DocumentKey() const override { return kOccupancyScopeFileKey; }
};

class CAirTimeBar : public CPlotBar {
    DECLARE_DYNCREATE(CAirTimeBar)
public:
    CAirTimeBar();

    void OnInitialUpdate() override;
    void DoDataExchange(CDataExchange* dx) override;
    void Restart() override { RestartStudy(); }
    void Resume() override;
    void Pause() override;
    // A band's name, or the range's edges, name the study.
    void RangeChanged(const std::string& bandName) override;

    void RestartStudy();
    void OnStatusTimer();
    // Whether the controls the view writes to are there.
    bool ControlsReady() const;

    CAirTimeView* m_pView = nullptr;
    CAirTimeFrame* m_pFrame = nullptr;

    CiSevenSegmentAnalogX m_cursorFrequency;
    CiSevenSegmentIntegerX m_cursorPercent, m_sweeps, m_hours;
    CiLedRectangleX m_state;

protected:
    void OnExport();
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()
};

class CAirTimeView : public CPlotView {
    DECLARE_DYNCREATE(CAirTimeView)
public:
    CAirTimeView();

    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;
    void OnDraw(CDC* dc) override;
    void LayoutPlot() override;
    void AddSample(const scan_event_record& event) override;
    bool BarReady() const override;
    CWnd* ControlBarWindow() const override;
    int RigTag() const override { return int(IDR_OCCUPANCY_SCOPE); }

    // The busy share of a bin in percent (0 for a bin without events).
    static unsigned BusyPercent(const PlotBin& bin);
    // The bar's pointer read-out for client x; false (percent display inactive) past the bins.
    bool PointAt(int x);
    void ClickAt(int x) { TuneAt(x); }
    // The study's title for a range: "Occupancy Study - 145.0 to 146.0".
    static std::string RangeTitle(const std::string& start, const std::string& stop);
    // A frequency as the study's title writes it: bare, trailing zeros gone, one kept after the point.
    static std::string ShortFrequency(std::string text);

    unsigned m_sweepCount = 0;
    unsigned m_hours = 0;
    unsigned m_ticks = 0;
    CAirTimeBar* m_pBar = nullptr;

protected:
    void PauseForTuning() override;
    void ShowTunedFrequency(uint32_t hz) override;
    void ShowCursor(uint32_t hz);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};

class CAirTimeExport : public CDialog {
public:
    CAirTimeExport(CAirTimeView* view, CAirTimeFrame* frame, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    // Counts the channels below the slider's threshold and shows the count.
    void CountBelowThreshold();
    // Writes the group and the roster; 1 when both were written, 0 when refused or failed.
    int ExportGroup();
    // The channels whose busy share lies strictly below `percent` / 100.
    static unsigned CountBelow(const std::vector<PlotBin>& bins, double percent);

    CAirTimeView* m_pView;
    CAirTimeFrame* m_pFrame;
    const std::vector<PlotBin>* m_pBins;
    CString m_groupFile;
    CString m_rosterFile;
    CString m_objectName;
    CiSliderX m_threshold;
    CiSevenSegmentIntegerX m_channelTotal;
    CiSevenSegmentIntegerX m_channelCount;

protected:
    void OnThresholdChanged();
    DECLARE_EVENTSINK_MAP()
};

struct DialogTemplate;
DialogTemplate AirTimeBarTemplate();
DialogTemplate AirTimeExportTemplate();

// The occupancy scope's menu, and its window kind.
class CResourceModule;
class CMultiDocTemplate;
void AddOccupancyScopeMenu(CResourceModule& m);
CMultiDocTemplate* CreateOccupancyScopeTemplate();
