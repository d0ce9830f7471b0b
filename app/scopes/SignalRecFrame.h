// The signal data recorder: one radio measures every channel of a scan list pass after pass,
// continuously, on the operator's trigger or at an interval, and every channel of every pass
// reaches the history list, the activity chart and the recorder's log. CSignalRecFrame owns the
// engine, the trigger timer and the log; CSignalRecView is the control panel above the tabs
// "Activity" (CSignalChartView), "History", "Scan List" and, on demand, "Diagnostics".
#pragma once

#include "dravik/ui/window_bases.h"
#include "engine/scan_records.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/controls.h"
#include "mfc/range_controls.h"
#include "mfc/splitter.h"
#include "radio/device_frame.h"
#include "scopes/signal_rec_log.h"
#include "shell/chart_view.h"

#include <cstdint>
#include <string>

class Blob;
class CHistView;
class CRosterDoc;
class CScanListPane;
class CSignalChartView;
class CSignalRecView;
class CTabViewContainer;
class Object;

inline constexpr UINT IDR_SIGNAL_DATA_RECORDER = 27305;
inline constexpr UINT IDD_SIGNAL_REC_VIEW = 27399;
inline constexpr UINT kSignalRecWindowKind = 27011;
inline constexpr UINT ID_SIGNAL_REC_START = 27928;
inline constexpr UINT ID_SIGNAL_REC_PAUSE = 27929;
inline constexpr UINT ID_SIGNAL_REC_TRIGGER = 27872;
inline constexpr UINT ID_SIGNAL_REC_DIAGNOSTICS = 1638;

enum SignalRecControlId : UINT {
    IDC_SR_LOGGING = 27021,
    IDC_SR_BEEP = 27870,
    IDC_SR_SECONDS = 27867,
    IDC_SR_MINUTES = 27868,
    IDC_SR_HOURS = 27869,
    IDC_SR_CYCLES_SPIN = 27866,
    IDC_SR_MODE = 27864,
    IDC_SR_SECONDS_LED = 27917,
    IDC_SR_MINUTES_LED = 27919,
    IDC_SR_HOURS_LED = 27848,
    IDC_SR_STATE = 27927,
    IDC_SR_MANUAL_LED = 27850,
    IDC_SR_LOGGING_LED = 27851,
    IDC_SR_PASS_TIME = 27859,
    IDC_SR_SINCE_TRIGGER = 27860,
    IDC_SR_CHANNELS = 27857,
    IDC_SR_PASSES = 27858,
    IDC_SR_CYCLES = 27863,
    IDC_SR_RATE = 27862,
    IDC_SR_PASS_SECONDS = 27861,
    IDC_SR_FREQUENCY = 27510,
    IDC_SR_LEVEL = 27533,
    IDC_SR_SQUELCH = 27541,
    IDC_SR_SQUELCH_CAPTION = 27925,
    IDC_SR_RIG_NAME = 27587,
    IDC_SR_HISTORY_LIST = 27193,
};

// The recorder's profile: the document per rig, the selected tab, the window's place.
inline constexpr const char* kSignalRecFileKey = "SignalDataRecorderFile";
inline constexpr const char* kSignalRecSection = "SignalDataRecorder";
inline constexpr const char* kSignalRecWindowPrefix = "SignalDataRecorderWindow-";

// The settings block of the recorder's roster, with its defaults in place of zeros.
struct SignalRecSettings {
    enum Mode : BYTE { kContinuous, kManual, kSeconds, kMinutes, kHours };
    uint16_t seconds = 15, minutes = 1, hours = 1;
    BYTE cycles = 1;
    BYTE beep = 0;
    BYTE mode = kContinuous;

    // The roster's block (made, or remade when short, with the defaults); zeros read as the
    // defaults.
    static Blob* Fetch(Object* roster);
    static SignalRecSettings Read(const Blob& blob);
    void Write(Blob& blob) const;
    // The interval of a timed mode in seconds; 0 for the continuous and manual modes.
    uint32_t IntervalSeconds() const;
};

// Whether the trigger timer fires at `now` (seconds): every tick in the continuous mode, never
// in the manual one, else once the interval has passed since `lastTrigger`. A clock set back
// before `lastTrigger` triggers at once.
bool SignalRecTriggerDue(const SignalRecSettings& settings, uint32_t now, uint32_t lastTrigger);
// "Logging: " and the chosen forms, or "none".
std::string SignalRecLoggingTip(const CLog& log);

class CSignalRecFrame : public CDeviceFrame {
    DECLARE_DYNCREATE(CSignalRecFrame)
public:
    // The name its trace points and error reports carry.
    static constexpr const char* kTraceSource = "SignalRecFrame";

    CSignalRecFrame();
    ~CSignalRecFrame() override;

    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    CRosterDoc* RosterDocument() const;
    bool OwnsEngine() const;
    // The "Scan List" tab through its role while the tab is still among the frame's tabs; null
    // once it was closed (or never made).
    CScanListPane* ScanListRole() const;

    // Start or resume; pause; the trigger now, whatever the mode.
    void OnStart();
    void OnPause();
    void OnTriggerNow();
    // The trigger timer's work (every second).
    void OnTriggerTimer();
    void Trigger(uint32_t now);

    CSplitterWnd m_splitter;
    CSignalRecLog m_log;
    CTabViewContainer* m_pTabs = nullptr;
    CHistView* m_pHistory = nullptr;
    CSignalChartView* m_pChart = nullptr;
    // The "Scan List" tab: the scan-list module's roster view, found by its name.
    CWnd* m_pScanListView = nullptr;
    CSignalRecView* m_pPanel = nullptr;
    CView* m_pDiagnostics = nullptr;
    BYTE m_reload = 0;
    uint32_t m_lastTrigger = 0;
    uint32_t m_firstTrigger = 0;
    uint16_t m_channelCount = 0;

protected:
    void OnDiagnostics();
    void OnTimer(UINT_PTR id);
    void OnClose();
    void OnDestroy();

private:
    bool m_starting = false; // OnStart is readying the radio
    bool m_closeAfterStart = false;
    DECLARE_MESSAGE_MAP()
};

class CSignalRecView : public CEnhancedFormView {
    DECLARE_DYNCREATE(CSignalRecView)
public:
    CSignalRecView();

    static constexpr const char* kIntervalRefused =
        "An interval is a whole number from 1 to 999: the old value stays";

    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    void OnInitialUpdate() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnToolTipNotify(UINT id, NMHDR* header, LRESULT* result) override;

    CSignalRecFrame* Frame() const;
    Rig* TheRig() const;
    // The settings block of the document's roster (null before the first showing).
    SignalRecSettings Settings() const;
    void StoreSettings(const SignalRecSettings& settings);
    void ShowSettings(const SignalRecSettings& settings);
    // One record of the engine's history: to the list and the log, unless its frequency is 0.
    void TakeHistoryRecord(scan_history_record& record);
    // The engine state light and, from the timer, the pass read-outs.
    void ShowEngineState(bool fromTimer);
    // The squelch knob's position to the radio (and the profile when `store`).
    void ApplySquelch(bool store);
    // Interval edit `id` left: 1-999 is taken, anything else beeps and keeps the old value.
    void IntervalChanged(UINT id);
    void CyclesSpun(int delta);
    void ModeChanged();

    Blob* m_pSettings = nullptr;
    uint32_t m_lastPasses = 0;

    CButton m_beep;
    CSpinButtonCtrl m_cyclesSpin;
    CiSwitchRotaryX m_mode;
    CiLedRectangleX m_secondsLed, m_minutesLed, m_hoursLed, m_state, m_manualLed, m_loggingLed;
    CiSevenSegmentClockX m_passTime, m_sinceTrigger;
    CiSevenSegmentIntegerX m_channels, m_passes, m_cycles;
    CiSevenSegmentAnalogX m_rate, m_passSeconds, m_frequency, m_level;
    CiKnobX m_squelch;
    CiLabelX m_rigName;

protected:
    LRESULT OnModeMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnHistoryMessage(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    void OnLogging();
    void OnBeep();
    void OnSecondsChanged() { IntervalChanged(IDC_SR_SECONDS); }
    void OnMinutesChanged() { IntervalChanged(IDC_SR_MINUTES); }
    void OnHoursChanged() { IntervalChanged(IDC_SR_HOURS); }
    void OnCyclesSpin(NMHDR* header, LRESULT* result);
    void OnFrameCommand(UINT id);
    void OnModeSwitched();
    void OnSquelchTurned();
    void OnSquelchReleased(short button, short shift, long x, long y);
    void OnSquelchReset();
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()
};

// The "Activity" tab: one column per channel of the engine's program, as high as its level.
class CSignalChartView : public CChartView {
    DECLARE_DYNCREATE(CSignalChartView)
public:
    CSignalChartView();

    void OnChartResize() override;
    void OnDraw(CDC* dc) override;
    // The column under client x (scrolled), -1 when none; shows its frequency and level.
    int PointAt(int x);

    CSignalRecFrame* m_pFrame = nullptr;
    int m_margin = 0, m_inset = 0, m_border = 0;
    int m_columns = 1, m_columnWidth = 10, m_gap = 5, m_selected = -1;
    int m_areaHeight = 0;
    BYTE m_laidOut = 0;

protected:
    void OnMouseMove(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

struct DialogTemplate;
DialogTemplate SignalRecViewTemplate();

// The recorder's menu and accelerator, and its window kind.
class CResourceModule;
class CMultiDocTemplate;
void AddSignalRecorderMenu(CResourceModule& m);
CMultiDocTemplate* CreateSignalRecorderTemplate();
