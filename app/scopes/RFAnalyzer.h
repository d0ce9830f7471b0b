// The RF spectrum analyzer: CRFAnalyzerFrame, the frame of the RF scope windows (the
// analyzer and the band scope), and CRFAnalyzerView, which sweeps a range with one radio
// through the engine's span facility and plots four traces per point (last level, running
// average, maximum, minimum), the peak of each sweep and two pairs of markers.
#pragma once

#include "dravik/ui/window_bases.h"
#include "engine/scan_records.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/controls.h"
#include "scopes/sweep_traces.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CAudioRack;
class CSweepDoc;
class Radio;
class Range;
class Rig;

// Sent by the RF scope frame to its view (wParam 27037, lParam 27038): a sweeping view
// answers lParam, a stopped one wParam. Beside the radio window's messages (0x7E1x-0x7E2x).
inline constexpr UINT WM_SWEEP_STATE_QUERY = 0x7E24;

// The analyzer's window kind and its form.
inline constexpr UINT IDR_SPECTRUM_ANALYZER = 27299;
inline constexpr UINT IDD_RF_ANALYZER = 27288;

enum RFAnalyzerControlId : UINT {
    IDC_RFA_PLOT = 28245,
    IDC_RFA_VOLUME = 27540,
    IDC_RFA_SQUELCH = 27541,
    IDC_RFA_GAIN = 27545,
    IDC_RFA_START = 27937,
    IDC_RFA_STOP = 27938,
    IDC_RFA_BANDWIDTH = 27544,
    IDC_RFA_MODE = 28030,
    IDC_RFA_ATTENUATOR = 27553,
    IDC_RFA_OPTION_A = 28003,
    IDC_RFA_OPTION_B = 28006,
    IDC_RFA_DETAIL = 27525,
    IDC_RFA_COLOR_SCHEME = 27527,
    IDC_RFA_PAN_ZOOM = 28052,
    IDC_RFA_SIGNAL_TRACE = 28209,
    IDC_RFA_AVERAGE_TRACE = 28198,
    IDC_RFA_MINIMUM_TRACE = 28000,
    IDC_RFA_MAXIMUM_TRACE = 27998,
    IDC_RFA_MARKERS = 28207,
    IDC_RFA_BAND_SNAP = 27995,
    IDC_RFA_STATUS = 28249,
    IDC_RFA_PEAK_PANEL = 28286,
    IDC_RFA_PEAK_FREQUENCY = 27510,
    IDC_RFA_PEAK_LEVEL = 27533,
    IDC_RFA_POINTER_FREQUENCY = 27914,
    IDC_RFA_POINTER_LEVEL = 27598,
    IDC_RFA_MARKER_ONE = 28054,
    IDC_RFA_MARKER_TWO = 28055,
    IDC_RFA_MARKER_THREE = 28056,
    IDC_RFA_MARKER_FOUR = 28057,
    IDC_RFA_DIFFERENCE_ONE_TWO = 28059,
    IDC_RFA_DIFFERENCE_THREE_FOUR = 28060,
    IDC_RFA_RIG_TITLE = 27587,
    IDC_RFA_PANEL = 28066,
    IDC_RFA_HIDDEN_LOG = 27021,
    IDC_RFA_HIDDEN = 27232,
    IDC_RFA_SQUELCH_CAPTION = 28248,
    IDC_RFA_VOLUME_CAPTION = 27926,
    IDC_RFA_GAIN_CAPTION = 28247,
    IDC_RFA_MODE_CAPTION = 27933,
    IDC_RFA_ATTENUATOR_CAPTION = 27931,
    IDC_RFA_OPTION_A_CAPTION = 27936,
    IDC_RFA_OPTION_B_CAPTION = 27940,
};

enum RFAnalyzerCommandId : UINT {
    ID_ANALYZER_START = 27420,
    ID_ANALYZER_PAUSE = 27421,
    ID_ANALYZER_ERASE = 27423,
    ID_ERASE_DISPLAY = 27584,
    ID_SELECT_BAND = 27585,
    ID_SNAP_TO_BAND = 28008,
    ID_SWEEP_BETWEEN_MARKERS = 28053,
    ID_RESET_AVERAGE = 28200,
    ID_RESET_MAXIMUM = 28202,
    ID_RESET_MINIMUM = 28204,
    ID_ZOOM_NORMAL = 28231,
    ID_ZOOM_TO_FIT = 28244,
    ID_RACK_PAUSE = 26005,
    ID_RACK_PLAY = 26007,
    // The radio window's scope requests a rig remembers (Rig::templateId).
    ID_SPECTRUM_AROUND = 27022,
    ID_SPECTRUM_BAND = 27023,
};

// The frame of both RF scope windows: it relays the rig's pause and resume to its view,
// remembering whether the view was sweeping, and releases the recorder and the rig.
class CRFAnalyzerFrame : public CMDIChildFrame {
    DECLARE_DYNCREATE(CRFAnalyzerFrame)
public:
    CRFAnalyzerFrame();
    ~CRFAnalyzerFrame() override;

    // The recorder bar above the view, bound to the frame's rig (the caller checks that the
    // rig is open for this frame and that there is no rack yet).
    virtual void CreateAudioRack();

    BYTE m_resume = 0; // 255 while a paused view was sweeping
    CAudioRack* m_pAudioRack = nullptr;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    // The rig's pause and resume are the frame's to relay: the view must not take them first
    // as routed commands.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy();
    void OnPauseScanning();
    void OnResumeScanning();
    DECLARE_MESSAGE_MAP()
};

class CRFAnalyzerView : public CEnhancedFormView {
    DECLARE_DYNCREATE(CRFAnalyzerView)
public:
    CRFAnalyzerView();
    ~CRFAnalyzerView() override;

    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;

    virtual void OnSweepSample(const scan_event_record& record);
    virtual int16_t CalibratedLevel(uint32_t sum, uint32_t count);
    virtual void ShowMarkers();
    virtual void ShowSweepSettings();
    virtual void PrepareSweep();
    virtual void ResetFrequencyAxis();
    virtual void ResetLevelAxis();

    void StartSweep();
    void PauseSweep();
    void UpdateMarkersFromCursors();
    bool IsSweeping() const { return m_initialised == 255 && m_stopped == 0; }

    // The sweep record of the document's range.
    scan_vfo_record& Record();
    CSweepDoc* m_pDocument = nullptr;
    Range* m_pRange = nullptr;
    std::string m_section;
    Rig* m_pRig = nullptr;
    std::vector<uint8_t> m_spanBlock; // empty until the first block of a started sweep
    double m_x = 0;
    std::array<uint32_t, 4> m_markers{};
    uint32_t m_count = 0;
    SweepTraces m_traces;
    int m_levelLow = -130, m_levelHigh = 0;
    BYTE m_aroundRadio = 0;
    BYTE m_stopped = 255;
    BYTE m_initialised = 0;
    BYTE m_savedMode = 0;
    BYTE m_blockGuard = 0;
    BYTE m_refused = 0; // 255 while the set-up refused the range or the step

    // Controls (dialog 27288; any may be missing).
    CiPlotX m_plot;
    CiKnobX m_volume, m_squelch, m_gain;
    CiAnalogOutputX m_start, m_stop;
    CComboBox m_bandwidthList, m_modeList, m_attenuatorList, m_optionAList, m_optionBList, m_detailList,
        m_colorSchemeList;
    CiSwitchQuadX m_panZoom;
    CiSwitchLedX m_signalTrace, m_averageTrace, m_minimumTrace, m_maximumTrace, m_markersSwitch, m_bandSnap;
    CiLedRectangleX m_status;
    CiPanelX m_peakPanel;
    CiSevenSegmentAnalogX m_peakFrequency, m_peakLevel, m_pointerFrequency, m_pointerLevel;
    std::array<CiSevenSegmentAnalogX, 4> m_markerReadouts;
    std::array<CiSevenSegmentAnalogX, 2> m_differences;
    CiLabelX m_rigTitle;

    // Changes of the sweep while it may run (Part of the window's controls): pause, zoom
    // normal, set up again, show and start.
    void RestartWithZoomNormal();
    void OnZoomNormal();
    void PanZoom(int button);
    void ApplyColorScheme(int scheme);
    void TuneByClick();
    void ShowPeak(uint32_t hz, int level);
    void ApplyVolume(bool write);
    void ApplySquelch(bool write);
    int ModulationFromText(const std::string& text) const;
    void SelectModeItem(int modulation);

protected:
    LRESULT OnSpanData(WPARAM wParam, LPARAM lParam);
    LRESULT OnSweepData(WPARAM wParam, LPARAM lParam);
    LRESULT OnSpanBlock(WPARAM wParam, LPARAM lParam);
    LRESULT OnSweepStateQuery(WPARAM wParam, LPARAM lParam);
    void OnStartCommand();
    void OnPauseCommand();
    void OnErase();
    void OnSelectBand();
    void OnSnapToBand();
    void OnSweepBetweenMarkers();
    void OnResetTrace(UINT id);
    void OnZoomToFit();
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();

    void OnVolumeTurned();
    void OnVolumeReleased();
    void OnVolumeReset();
    void OnSquelchTurned();
    void OnSquelchReleased();
    void OnSquelchReset();
    void OnGainTurned();
    void OnGainReleased();
    void OnGainReset();
    void OnStartChanged();
    void OnStopChanged();
    void OnBandwidthChanged();
    void OnModeChanged();
    void OnAttenuatorChanged();
    void OnOptionAChanged();
    void OnOptionBChanged();
    void OnDetailChanged();
    void OnColorSchemeChanged();
    void OnSignalTraceClicked();
    void OnAverageTraceClicked();
    void OnMinimumTraceClicked();
    void OnMaximumTraceClicked();
    void OnMarkersClicked();
    void OnBandSnapClicked();
    void OnPanDown();
    void OnZoomIn();
    void OnPanUp();
    void OnZoomOut();
    void OnPlotMouseMove(long x, long y);
    void OnPlotClick(long x, long y);
    void OnPlotCursorChange(long cursor, long pointer);
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    void ClearPlot();
    void RefuseSweep();
    void TraceSwitchClicked(CiSwitchLedX& control, int channel, const char* key);
    void ListIndexChanged(CComboBox& list, std::size_t offset);
    void FillLists();
    void SetReadoutDecimals(int decimals);
    PlotWidget* Plot() const { return m_plot.GetPlot(); }
    Radio* TheRadio() const;
};

struct DialogTemplate;
DialogTemplate RFAnalyzerFormTemplate();
