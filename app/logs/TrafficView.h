// The traffic analyzer: how busy each channel of a scan list is, hour by hour. CTrafficFrame
// binds the window to a rig and runs a measurement engine on it; CTrafficView, the panel above,
// receives the engine's history records and folds them into the statistics (traffic_stats.h),
// the call log and the two dBASE tables (traffic_dbf.h); the tabs below show the chart and the
// summary lists (traffic_chart_view.h), the history list and the scan list.
#pragma once

#include "dravik/ui/object_doc.h"
#include "dravik/ui/window_bases.h"
#include "instruments/instrument_ctrl.h"
#include "logs/traffic_dbf.h"
#include "logs/traffic_stats.h"
#include "mfc/controls.h"
#include "mfc/dialog.h"
#include "mfc/doc_template.h"
#include "mfc/splitter.h"
#include "radio/device_frame.h"
#include "toolkit/button.h"

#include <array>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

class CHistLog;
class CHistView;
class CTabViewContainer;
class CTrafficChartView;
class CTrafficFrame;
class CTrafficSummaryView;
class CTrafficView;
class Rig;
class Roster;
struct DialogTemplate;

// The window kind (template, menu and strings), the panel's form and the cycle wait dialog.
inline constexpr UINT IDR_TRAFFIC_ANALYZER = 27303;
inline constexpr UINT IDD_TRAFFIC_PANEL = 27396;
inline constexpr UINT IDD_CYCLE_WAIT = 27463;
inline constexpr UINT ID_TRAFFIC_ANALYZER_TOOL = 27010;
inline constexpr UINT ID_TRAFFIC_DIAGNOSTICS = 1638;
inline constexpr UINT ID_TRAFFIC_CLEAR_HISTORY = 27212;
inline constexpr UINT ID_TRAFFIC_CLEAR_SCAN_LIST = 27185;
inline constexpr UINT IDI_TRAFFIC_LIST = 27330;
// The message shown when the scan list has nothing to scan.

enum TrafficControlId : UINT {
    IDC_TA_RIG_NAME = 27587,
    IDC_TA_STATE = 27771,
    IDC_TA_SUMMARY_LAMP = 27985,
    IDC_TA_DETAIL_LAMP = 27986,
    IDC_TA_LOGGING_LAMP = 27988,
    IDC_TA_TOTALS_LAMP = 27832,
    IDC_TA_PEAK_LAMP = 27846,
    IDC_TA_CURRENT_LAMP = 27847,
    IDC_TA_CYCLE_CLOCK = 27859,
    IDC_TA_CHANNELS_PER_SECOND = 27862,
    IDC_TA_CYCLE_SECONDS = 27861,
    IDC_TA_CHANNELS = 27857,
    IDC_TA_CYCLES = 27858,
    IDC_TA_HOURS = 27860,
    IDC_TA_FREQUENCY = 27914,
    IDC_TA_SIGNAL = 27533,
    IDC_TA_AIR_TIME = 27538,
    IDC_TA_OCCUPANCY = 28029,
    IDC_TA_CALLS = 27855,
    IDC_TA_YEAR = 27916,
    IDC_TA_MONTH = 27614,
    IDC_TA_DAY = 27613,
    IDC_TA_HOUR = 27596,
    IDC_TA_DISK = 28015,
    IDC_TA_CHART_MODE = 28014,
    IDC_TA_SQUELCH = 27541,
    IDC_TA_SQUELCH_CAPTION = 27925,
    IDC_TA_RESUME = 27420,
    IDC_TA_PAUSE = 27421,
    IDC_TA_RESET = 27029,
    IDC_TA_LOG_SETTINGS = 27987,
    IDC_TA_DETAIL_FILE = 27419,
    IDC_TA_SUMMARY_FILE = 27462,
};

// The panel's push buttons and the 32-pixel icon each shows.
struct TrafficButton {
    UINT control;
    UINT icon;
};
inline constexpr TrafficButton kTrafficButtons[] = {
    {IDC_TA_RESUME, 27420},       {IDC_TA_PAUSE, 27421},       {IDC_TA_RESET, 27029},
    {IDC_TA_LOG_SETTINGS, 27021}, {IDC_TA_DETAIL_FILE, 27419}, {IDC_TA_SUMMARY_FILE, 27462}};

// The rig's profile key of the analyzer's document, and the analyzer's own section.
inline constexpr const char* kTrafficDocumentKey = "TrafficAnalyzerFile";
inline constexpr const char* kTrafficSection = "TrafficAnalyzer";

// Every channel a scan list's enabled entries reach, in list order: a group's banks' channels,
// a bank's channels, a single channel (or range) entry itself. `withFrequency` skips channels
// tuned to 0 Hz. A channel reached twice is visited twice.
void ForEachTrafficChannel(Roster* roster, bool withFrequency, const std::function<void(Object*)>& visit);
// The same walk (every channel, whatever its frequency), with the position of the channel's
// entry in the list and the channel's place among that entry's channels.
void ForEachTrafficChannelPlace(Roster* roster,
                                const std::function<void(uint16_t entry, uint16_t place, Object*)>& visit);
// The frequency of a channel or range entry; 0 for other objects.
uint32_t TrafficFrequencyOf(const Object* channel);
// The channel's statistics blob (made when missing); null when the object can hold none.
Blob* TrafficStatsBlob(Object* channel);

class CTrafficDoc : public CRosterDoc {
    DECLARE_DYNCREATE(CTrafficDoc)
public:
    // Closing asks only when the analyzer, which pauses and saves its statistics itself, could
    // not save them.
    BOOL SaveModified() override;
    // The program's exit, which readied the analyzer for closing when it asked, was called off
    // by another window: the analyzer scans and records as before.
    void OnCloseCalledOff() override;
    // The statistics go with the list: its channels' blocks are written into the list's own
    // file and read back from it; the files of its entries, the operator's groups, are never
    // written for them.
    BOOL OnOpenDocument(LPCSTR path) override;
    BOOL OnSaveDocument(LPCSTR path) override;

private:
    CTrafficFrame* Frame() const;
};

class CTrafficFrame : public CDeviceFrame {
    DECLARE_DYNCREATE(CTrafficFrame)
public:
    // The name its trace points and error reports carry.
    static constexpr const char* kTraceSource = "TrafficFrame";

    CTrafficFrame();

    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnResumeScanning();
    void OnPauseScanning();
    // Pauses the engine at the end of its cycle; false when there was nothing to pause (the
    // operator reads why) or the engine holds by itself.
    bool PauseScanning();
    // A close pauses a running scan and stops recording (saving the statistics), once however
    // many steps of the close ask for it; a close called off takes up again only what it
    // stopped, so a scan the operator paused stays paused.
    void PrepareToClose();
    void CallOffClose();
    // Destroys the rig's engine and waits for it to come to rest.
    void DestroyEngineAndWait();
    // Runs the cycle wait dialog for the rig.
    void WaitForCycle();
    CTrafficDoc* TrafficDocument() const;

    CHistView* m_pHistView = nullptr;
    CSplitterWnd m_splitter;
    CWnd* m_pDiagnostics = nullptr;
    CWnd* m_pScanListView = nullptr;
    CTrafficView* m_pTrafficView = nullptr;
    CTrafficChartView* m_pChartView = nullptr;
    CTrafficSummaryView* m_pTotalsList = nullptr;
    CTrafficSummaryView* m_pPeakList = nullptr;
    CTrafficSummaryView* m_pCurrentList = nullptr;
    CTabViewContainer* m_pTabs = nullptr;
    uint32_t m_startTime = 0;
    uint32_t m_channelCount = 0;

protected:
    void OnTimer(UINT_PTR id);
    void OnClose();
    void OnDestroy();
    void OnDiagnostics();
    void OnClearHistory();
    DECLARE_MESSAGE_MAP()

private:
    // The program of the scan list for the measurement engine; null (after detaching) when
    // there is none or it has no channel.
    scan_program* BuildProgram();
    bool CreateTabs(CCreateContext* context);
    void ReportEngineError(uint32_t status);

    bool m_closing = false;
    bool m_resumeIfCalledOff = false;
};

class CCycleWait : public CDialog {
public:
    CCycleWait();
    BOOL OnInitDialog() override;

    // One timer tick: true when the wait is over.
    bool Tick();

    Rig* m_pRig = nullptr;
    int m_polls = 0;

protected:
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()
};

class CTrafficView : public CEnhancedFormView {
    DECLARE_DYNCREATE(CTrafficView)
public:
    CTrafficView();
    ~CTrafficView() override;

    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;
    BOOL OnToolTipNotify(UINT id, NMHDR* header, LRESULT* result) override;
    // The tip of a control, as OnToolTipNotify shows it.
    std::string ToolTipText(UINT id) const;

    LRESULT UpdateStatistics(WPARAM wParam, LPARAM lParam);
    // Folds one history record in (steps 2 to 20 of the drain).
    void CountRecord(const scan_history_record& record);
    void ResetAll();
    void ShowChannelStatistics(Object* channel, const TrafficChannelStats* stats);
    void RefreshSummaryLists();
    // Closes the call log and the dBASE files; until recording resumes, the engine's records
    // wait in the rig's history and the statistics stay as they were saved.
    void StopRecording();
    // A close called off: the call log and the dBASE files take up again, and the records that
    // waited are counted.
    void ResumeRecording();
    void OpenDetailDatabase();
    void OpenSummaryDatabase();
    void CloseDetailDatabase() { m_detail.Close(); }
    void CloseSummaryDatabase() { m_summary.Close(); }
    void WriteDetailRecord(Object* channel, const scan_history_record& record);
    void WriteSummaryRecord(Object* channel, const TrafficChannelStats& stats);
    void OnSelectDetailFile();
    void OnSelectSummaryFile();
    // One status refresh (the view's 500 ms timer).
    void RefreshStatus();

    CTrafficFrame* Frame() const;
    Rig* TheRig() const;
    CTrafficDoc* TrafficDocument() const;
    Roster* TheRoster() const;
    // The settings block, read once the view is set up; null until then.
    TrafficSettings* Settings() { return m_pSettings ? &m_settings : nullptr; }
    // Stores the settings in their blob.
    void SaveSettings();
    // Saves the scan list, and the entries' files that hold the channels' statistics; false
    // when a file could not be written (the operator was told, the document stays modified).
    bool SaveStatistics();
    TrafficSignalScale SignalScale() const;
    void SetChartMode(uint8_t mode);

    Blob* m_pSettings = nullptr;
    TrafficSettings m_settings;
    std::unique_ptr<CHistLog> m_pLog;
    TrafficDbfFile m_detail{TrafficTableKind::Detail};
    TrafficDbfFile m_summary{TrafficTableKind::Summary};
    Object* m_pShownChannel = nullptr;
    uint32_t m_lastCycles = 0;
    uint32_t m_lastFlush = 0;
    BYTE m_listsFilled = 0;
    bool m_recording = false;
    // How a file is chosen (commands 27419 and 27462); tests answer it. Empty on Cancel.
    static std::function<std::string(const std::string& title, const std::string& current)> s_chooseFile;

    CiLabelX m_rigName;
    CiLedRectangleX m_state, m_summaryLamp, m_detailLamp, m_loggingLamp, m_totalsLamp, m_peakLamp,
        m_currentLamp;
    CiSevenSegmentClockX m_cycleClock;
    CiSevenSegmentAnalogX m_channelsPerSecond, m_cycleSeconds, m_frequency, m_signal, m_airTime, m_occupancy;
    CiSevenSegmentIntegerX m_channels, m_cycles, m_hours, m_calls, m_year, m_month, m_day, m_hour;
    CiLedBarX m_disk;
    CComboBox m_chartMode;
    CiKnobX m_squelch;
    std::array<CXTPButton, std::size(kTrafficButtons)> m_buttons;

protected:
    void OnTimer(UINT_PTR id);
    void OnPauseButton();
    void OnResumeButton();
    void OnLogSettings();
    void OnChartModeChange();
    void OnSquelchChanging();
    void OnSquelchRelease(short button, short shift, long x, long y);
    void OnSquelchDefault();
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    void ApplySquelch(bool store);
    void SelectFile(bool detail);
    void SetLamp(CiLedRectangleX& lamp, bool on);
};

DialogTemplate TrafficPanelTemplate();
DialogTemplate CycleWaitTemplate();
CMultiDocTemplate* CreateTrafficAnalyzerTemplate();
// The window's resources: its menu, strings, form, dialog and the panel's button icons.
void AddTrafficAnalyzerResources();
