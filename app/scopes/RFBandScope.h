// The RF band scope: CRFBandScopeView sweeps a range with one radio over and over and shows
// per step of the range the current level as bars, with the maximum and minimum seen and the
// bins the operator locked out; a click tunes the radio there.
#pragma once

#include "logs/hist_log.h"
#include "scopes/RFAnalyzer.h"
#include "scopes/alert_hold.h"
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
    IDC_RFB_ALARM = 27609,
    IDC_RFB_ALERT_DELAY = 28032,
    IDC_RFB_TIME_OUT = 27651,
    IDC_RFB_TUNE_ON_ALERT = 27612,
    IDC_RFB_LOG_ALERTS = 27976,
    IDC_RFB_RECORD_AUDIO = 27975,
    IDC_RFB_ALARM_CAPTION = 27610,
    IDC_RFB_ALERT_DELAY_CAPTION = 28033,
    IDC_RFB_TIME_OUT_CAPTION = 27652,
};

// The view options of the sweep record (saved with the band scope file).
inline constexpr uint16_t kTuneOnAlert = 0x0080;
inline constexpr uint16_t kRecordAudio = 0x0100;
inline constexpr uint16_t kLogAlerts = 0x0200;

enum RFBandScopeCommandId : UINT {
    ID_BAND_SCOPE_LOCK_OUT = 27971,
    ID_BAND_SCOPE_CLEAR_LOCK_OUTS = 27973,
    ID_BAND_SCOPE_IGNORED = 27042,
    ID_BAND_SCOPE_LOG_SETTINGS = 27021,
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
    // The name its trace points and error reports carry.
    static constexpr const char* kTraceSource = "RFBandScope";
    // What the status bar says when Lock Out Frequency comes while the scope sweeps.
    static constexpr const char* kLockOutRefused = "Pause the band scope on a frequency to lock it out";
    static constexpr const char* kNoLockOuts = "No frequency of the band scope is locked out";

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
    virtual void ReportRecorderStatus();

    void StartSweep() override;
    void PauseSweep() override;
    void ShowRecord() override { UpdateControls(); }
    void ApplyColorScheme(int scheme);
    void ApplyDisplayMode();
    void TuneAt(double mhz);

    BandBins m_bins;
    uint64_t m_staleTime = 100000000;
    double m_currentMHz = 0;
    AlertHold m_hold;
    CHistLog m_alertLog{IDD_LOG_SETTINGS, nullptr};

    // Controls of the band scope's own (dialog 27256; any may be missing).
    CiAnalogOutputX m_step;
    CiSwitchLedX m_displayMode, m_fastMode;
    CiSliderX m_threshold;
    CiSevenSegmentAnalogX m_thresholdValue;
    CComboBox m_alarmList, m_alertDelayList, m_timeOutList;
    CiSwitchLedX m_tuneOnAlert, m_logAlerts, m_recordAudio;
    CiLedRectangleX m_alertState;

    // The three actions of a point at or above the threshold: alarm, log, tune and hold.
    void RunAlert(const scan_event_record& point);
    void OnAlertTimer();
    // The alert delay and time-out (ms) of the lists' selections.
    uint32_t AlertDelay() const;
    uint16_t ViewOptions();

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
    void OnPlotZoomBox(long& left, long& top, long& right, long& bottom, BOOL& cancel);
    void OnAlarmChanged();
    void OnAlertDelayChanged();
    void OnTimeOutChanged();
    void OnTuneOnAlertClicked();
    void OnLogAlertsClicked();
    void OnRecordAudioClicked();
    void OnLogSettings();
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    // The sweep record's flag for the fast sweep, and the plot's annotations in the order the
    // view adds them.
    static constexpr uint16_t kFastModeFlag = 0x0008;
    enum Annotation { kThresholdLine, kTunedMarker, kBandwidthCaption, kStepCaption };

    // The run lamp stopped: "Paused" while an alert hold is on or (`paused`) another window
    // has the radio, else "Hold".
    void ShowStopped(bool paused = false);
    void ShowTakenElsewhere() override;
    void ShowNotAnsweringLamp() override;
    // A range refused in the set-up: said, and a running sweep paused.
    void RefuseSweep(bool tooManyPoints);
    void PlotBin(uint32_t bin, bool append);
    void SendFloorPoints(const std::vector<uint32_t>& bins);
    void PrepareAlerts();
    void ShowAlertState(COLORREF color, const char* text);
    void SetViewOption(uint16_t bit, bool on);
};

struct DialogTemplate;
DialogTemplate RFBandScopeFormTemplate();

// The band scope's menu, and its window kind (template 27301).
class CResourceModule;
class CMultiDocTemplate;
void AddBandScopeMenu(CResourceModule& m);
CMultiDocTemplate* CreateBandScopeTemplate();
