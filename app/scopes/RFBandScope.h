// The RF band scope: CRFBandScopeView sweeps a range with one radio over and over and shows
// per step of the range the current level as bars, with the maximum and minimum seen and the
// bins the operator locked out; a click tunes the radio there.
#pragma once

#include "dravik/ui/window_bases.h"
#include "engine/scan_records.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/controls.h"
#include "scopes/RFAnalyzer.h"
#include "scopes/band_bins.h"

#include <string>
#include <vector>

class CSweepDoc;
class Radio;
class Range;
class Rig;

// The band scope's window kind and its form.
inline constexpr UINT IDR_BAND_SCOPE = 27301;
inline constexpr UINT IDD_RF_BAND_SCOPE = 27256;

enum RFBandScopeControlId : UINT {
    IDC_RFB_STEP = 27944,
    IDC_RFB_DISPLAY_MODE = 27586,
    IDC_RFB_FAST_MODE = 27522,
    IDC_RFB_THRESHOLD_VALUE = 27967,
    IDC_RFB_ALERT_STATE = 28252,
    IDC_RFB_THRESHOLD = 27939,
};

enum RFBandScopeCommandId : UINT {
    ID_BAND_SCOPE_LOCK_OUT = 27971,
    ID_BAND_SCOPE_CLEAR_LOCK_OUTS = 27973,
    ID_BAND_SCOPE_IGNORED = 27042,
    // The radio window's band scope requests a rig remembers (Rig::templateId).
    ID_BAND_SCOPE_AROUND = 27024,
    ID_BAND_SCOPE_BAND = 27025,
};

// The plot's channels of the five traces, in drawing order: the maximum bars stand behind the
// minimum and current bars so that both stay visible.
enum BandScopeChannel {
    kTraceMaximum,
    kTraceLockedMaximum,
    kTraceMinimum,
    kTraceCurrent,
    kTraceLockedCurrent
};
// The channel of each BandBins trace (current, minimum, maximum, locked current, locked maximum).
inline constexpr int kBandScopeChannelOf[5] = {kTraceCurrent, kTraceMinimum, kTraceMaximum,
                                               kTraceLockedCurrent, kTraceLockedMaximum};

class CRFBandScopeView : public CEnhancedFormView {
    DECLARE_DYNCREATE(CRFBandScopeView)
public:
    CRFBandScopeView();
    ~CRFBandScopeView() override;

    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;

    virtual int16_t OnSweepSample(const scan_event_record& point);
    virtual int16_t GetLevel(uint32_t sum, uint32_t count);
    virtual void UpdateControls();
    virtual void PrepareSweep();
    virtual void ResetFrequencyAxis();
    virtual void ResetLevelAxis();
    virtual void RedrawTraces();
    virtual void ApplyTuning(scan_vfo_record* record);
    virtual void FillSkippedBins(uint32_t bin);
    virtual void DecayStaleBins();
    virtual BOOL IsThresholdHit(uint32_t hz, int16_t level);

    void StartSweep();
    void PauseSweep();
    bool IsSweeping() const { return m_initialised == 255 && m_stopped == 0; }
    void ApplyColorScheme(int scheme);
    void ApplyDisplayMode();
    void TuneAt(double mhz);
    void Restart(bool zoomNormal);

    scan_vfo_record& Record();
    CSweepDoc* m_pDocument = nullptr;
    Range* m_pRange = nullptr;
    std::string m_section;
    Rig* m_pRig = nullptr;
    BandBins m_bins;
    int16_t m_levelMin = -130, m_levelMax = 0;
    uint64_t m_staleTime = 100000000;
    double m_currentMHz = 0;
    std::vector<uint8_t> m_spanBlock;
    BYTE m_initialised = 0;
    BYTE m_stopped = 255;
    BYTE m_fromRadio = 0;
    BYTE m_savedMode = 0;
    BYTE m_blockBusy = 0;
    BYTE m_refused = 0;
    uint32_t m_holdSince = 0; // the alert hold's last activity (engine ticks); 0 none

    // Controls (dialog 27256; any may be missing).
    CiPlotX m_plot;
    CiLabelX m_rigTitle;
    CiPanelX m_readoutPanel;
    CiSevenSegmentAnalogX m_levelReadout, m_frequencyReadout, m_cursorFrequency, m_cursorLevel;
    CiAnalogOutputX m_start, m_stop, m_step;
    CComboBox m_bandwidthList, m_attenuatorList, m_optionAList, m_optionBList, m_modeList, m_colorSchemeList;
    CiKnobX m_squelch, m_volume, m_gain;
    CiSwitchLedX m_displayMode, m_fastMode;
    CiLedRectangleX m_status;
    CiSwitchQuadX m_panZoom;
    CiSliderX m_threshold;
    CiSevenSegmentAnalogX m_thresholdValue;

    // The threshold: slider, read-out, line and "GlobalThreshold".
    void ShowThreshold(int threshold);

protected:
    LRESULT OnSpanData(WPARAM wParam, LPARAM lParam);
    LRESULT OnSweepBytes(WPARAM wParam, LPARAM lParam);
    LRESULT OnSpanBlock(WPARAM wParam, LPARAM lParam);
    LRESULT OnSweepStateQuery(WPARAM wParam, LPARAM lParam);
    void OnStartCommand();
    void OnPauseCommand();
    void OnErase();
    void OnSelectBand();
    void OnZoomNormal();
    void OnResetMaximum();
    void OnResetMinimum();
    void OnLockOut();
    void OnClearLockOuts();
    void OnThresholdChanged();
    void OnIgnored();
    void OnTimer(UINT_PTR id);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();

    void OnStartChanged();
    void OnStopChanged();
    void OnStepChanged();
    void OnBandwidthChanged();
    void OnAttenuatorChanged();
    void OnOptionAChanged();
    void OnOptionBChanged();
    void OnModeChanged();
    void OnColorSchemeChanged();
    void OnDisplayModeClicked();
    void OnFastModeClicked();
    void OnPanDown();
    void OnZoomIn();
    void OnPanUp();
    void OnZoomOut();
    void OnPlotMouseMove(long x, long y);
    void OnPlotClick(long x, long y);
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    void FillLists();
    void SetRange(uint32_t start, uint32_t stop);
    void ListChanged(CComboBox& list, std::size_t offset);
    void ShowStopped();
    void ShowReadout(uint32_t hz, int level);
    void PlotBin(uint32_t bin, bool append);
    PlotWidget* Plot() const { return m_plot.GetPlot(); }
    Radio* TheRadio() const;
};

struct DialogTemplate;
DialogTemplate RFBandScopeFormTemplate();
