// The RF band scope: CRFBandScopeView sweeps a range with one radio over and over and shows
// per step of the range the current level as bars, with the maximum and minimum seen and the
// bins the operator locked out; a click tunes the radio there.
#pragma once

#include "scopes/RFAnalyzer.h"
#include "scopes/band_bins.h"

#include <string>
#include <vector>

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

class CRFBandScopeView : public CRFScopeView {
    DECLARE_DYNCREATE(CRFBandScopeView)
public:
    CRFBandScopeView();
    ~CRFBandScopeView() override;

    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;

    int16_t OnSweepSample(const scan_event_record& point) override;
    virtual int16_t GetLevel(uint32_t sum, uint32_t count);
    virtual void UpdateControls();
    void PrepareSweep() override;
    void ResetFrequencyAxis() override;
    virtual void RedrawTraces();
    void ApplyTuning(scan_vfo_record* record) override;
    virtual void FillSkippedBins(uint32_t bin);
    virtual void DecayStaleBins();
    virtual BOOL IsThresholdHit(uint32_t hz, int16_t level);

    void StartSweep() override;
    void PauseSweep() override;
    void ShowRecord() override { UpdateControls(); }
    void ApplyColorScheme(int scheme);
    void ApplyDisplayMode();
    void TuneAt(double mhz);

    BandBins m_bins;
    uint64_t m_staleTime = 100000000;
    double m_currentMHz = 0;
    uint32_t m_holdSince = 0; // the alert hold's last activity (engine ticks); 0 none

    // Controls of the band scope's own (dialog 27256; any may be missing).
    CiAnalogOutputX m_step;
    CiSwitchLedX m_displayMode, m_fastMode;
    CiSliderX m_threshold;
    CiSevenSegmentAnalogX m_thresholdValue;

    // The threshold: slider, read-out, line and "GlobalThreshold".
    void ShowThreshold(int threshold);

protected:
    LRESULT OnSweepBytes(WPARAM wParam, LPARAM lParam);
    void OnErase();
    void OnSelectBand();
    void OnResetMaximum();
    void OnResetMinimum();
    void OnLockOut();
    void OnClearLockOuts();
    void OnThresholdChanged();
    void OnIgnored();
    void OnTimer(UINT_PTR id);
    void OnDestroy();

    void OnStepChanged();
    void OnModeChanged();
    void OnColorSchemeChanged();
    void OnDisplayModeClicked();
    void OnFastModeClicked();
    void OnPlotClick(long x, long y);
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    void ShowStopped();
    void PlotBin(uint32_t bin, bool append);
    void SendFloorPoints(const std::vector<uint32_t>& bins);
};

struct DialogTemplate;
DialogTemplate RFBandScopeFormTemplate();
