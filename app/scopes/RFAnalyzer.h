// The RF spectrum analyzer: CRFAnalyzerFrame, the frame of the RF scope windows (the
// analyzer and the band scope), and CRFAnalyzerView, which sweeps a range with one radio
// through the engine's span facility and plots four traces per point (last level, running
// average, maximum, minimum), the peak of each sweep and two pairs of markers.
#pragma once

#include "scopes/rf_scope_view.h"
#include "scopes/sweep_traces.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CAudioRack;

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

class CRFAnalyzerView : public CRFScopeView {
    DECLARE_DYNCREATE(CRFAnalyzerView)
public:
    // The name its trace points and error reports carry.
    static constexpr const char* kTraceSource = "RFAnalyzer";
    // What the status bar says where the analyzer refuses a command.
    static constexpr const char* kModeRefused = "Pause the analyzer to change its mode";
    static constexpr const char* kMarkersRefused = "Switch the markers on to sweep between them";
    static constexpr const char* kSnapRefused = "Pause the analyzer to snap it to a band";

    CRFAnalyzerView();
    ~CRFAnalyzerView() override;

    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;

    int16_t OnSweepSample(const scan_event_record& record) override;
    virtual void ShowMarkers();
    virtual void ShowSweepSettings();
    void PrepareSweep() override;
    void ResetFrequencyAxis() override;
    void StartSweep() override;
    void PauseSweep() override;
    void ShowRecord() override { ShowSweepSettings(); }
    void ShowTakenElsewhere() override { ShowPaused(); }
    void ShowNotAnsweringLamp() override;

    void UpdateMarkersFromCursors();

    std::array<uint32_t, 4> m_markers{};
    uint32_t m_count = 0;
    SweepTraces m_traces;

    // Controls of the analyzer's own (dialog 27288; any may be missing).
    CComboBox m_detailList;
    CiSwitchLedX m_signalTrace, m_averageTrace, m_minimumTrace, m_maximumTrace, m_markersSwitch, m_bandSnap;
    std::array<CiSevenSegmentAnalogX, 4> m_markerReadouts;
    std::array<CiSevenSegmentAnalogX, 2> m_differences;

    void ApplyColorScheme(int scheme);
    void TuneByClick();
    int ModulationFromText(const std::string& text) const;

protected:
    void BeforeSpectrum(scan_vfo_record& record) override;
    LRESULT OnSweepData(WPARAM wParam, LPARAM lParam);
    void OnErase();
    void OnSelectBand();
    void OnSnapToBand();
    void OnSweepBetweenMarkers();
    void OnResetTrace(UINT id);
    void OnZoomToFit();

    void OnModeChanged();
    void OnDetailChanged();
    void OnColorSchemeChanged();
    void OnSignalTraceClicked();
    void OnAverageTraceClicked();
    void OnMinimumTraceClicked();
    void OnMaximumTraceClicked();
    void OnMarkersClicked();
    void OnBandSnapClicked();
    void OnPlotClick(long x, long y);
    void OnPlotCursorChange(long cursor, long pointer);
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    void ShowPaused();
    void ClearPlot();
    void RefuseSweep(const std::string& reason);
    void TraceSwitchClicked(CiSwitchLedX& control, int channel, const char* key);
    void SetReadoutDecimals(int decimals);
};

struct DialogTemplate;
DialogTemplate RFAnalyzerFormTemplate();

// The analyzer's menu, and its window kind (template 27299).
class CResourceModule;
class CMultiDocTemplate;
void AddSpectrumAnalyzerMenu(CResourceModule& m);
CMultiDocTemplate* CreateSpectrumAnalyzerTemplate();
