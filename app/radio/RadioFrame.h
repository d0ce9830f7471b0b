// CRadioFrame: the MDI child window of one radio ("Radio Control"). It binds itself to a rig
// (or a monitor and search rig pair), shows the radio's control panel above a row of tabbed
// panes, and owns the scanning engine of its rig: resume, pause, lock-outs, scan-list
// selection, the tuning messages other windows send it, the redial wait and the stall
// watchdog.
#pragma once

#include "dravik/audio_log.h"
#include "mfc/splitter.h"
#include "radio/device_frame.h"
#include "radio/radio_panes.h"
#include "shell/audio_rec.h"
#include "shell/resource.h"
#include "shell/tab_view_container.h"
#include "toolkit/frame_base.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

class CAudioRec;
class CMiniStatus;
class CMultiDocTemplate;
class CRadioFrame;
class CRadioView;
class CRosterDoc;
class CXTPToolBar;
class Radio;
class Rig;
class Object;
class Roster;
struct scan_program;
struct scan_vfo_record;

// Tovrin's internal messages to a radio frame (all answer 0).
inline constexpr UINT WM_RADIO_ACTIVITY = 0x7D10;
inline constexpr UINT WM_RADIO_SET_FREQUENCY = 0x7E10; // wParam Hz, lParam commit flag
inline constexpr UINT WM_RADIO_TUNE = 0x7E11;          // wParam Hz, lParam scan_vfo_record* or 0
inline constexpr UINT WM_RADIO_GET_VFO = 0x7E22;       // lParam: 129-byte buffer
inline constexpr UINT WM_RADIO_TUNE_MODE = 0x7E25;     // wParam Hz, lParam modulation code
inline constexpr UINT WM_RADIO_TOOLBAR_STATE = 0x2864;

// The tag the radio window's rigs carry meanwhile (the window's own template is IDR_RADIO_CONTROL).
inline constexpr UINT kRadioRigTemplateId = 27019;
// The frame timer (history log tick, stall watchdog) and Compact View's input time-out.
inline constexpr UINT_PTR kRadioFrameTimer = 1;
inline constexpr UINT kRadioFrameTimerMs = 5000;
inline constexpr UINT_PTR kCompactInputTimer = 29933;
inline constexpr UINT kCompactInputTimeoutMs = 15000;
// Scan-list commands and the lock-outs of the current hit.
inline constexpr UINT ID_RADIO_LOCK_OUT = 27034;
inline constexpr UINT ID_RADIO_TEMP_LOCK_OUT = 27035;
inline constexpr UINT ID_RADIO_SELECT_SCAN_LIST = 27879;
inline constexpr UINT ID_RADIO_NEW_SCAN_LIST = 27007;
inline constexpr UINT ID_RADIO_CLEAR_SCAN_LIST = 27185;
// Commands of the radio window's menu (IDR_RADIO_CONTROL).
inline constexpr UINT ID_LOG_SETTINGS = 27021;
inline constexpr UINT ID_SPECTRUM_100_KHZ = 27022;
inline constexpr UINT ID_SPECTRUM_CURRENT_BAND = 27023;
inline constexpr UINT ID_BAND_SCOPE_100_KHZ = 27024;
inline constexpr UINT ID_BAND_SCOPE_CURRENT_BAND = 27025;
inline constexpr UINT ID_APPLY_STORED_LOCK_OUTS = 27029;
inline constexpr UINT ID_STORE_ID_AND_LOCK_OUT = 27031;
inline constexpr UINT ID_STORE_ACTIVE_ID = 27033;
inline constexpr UINT ID_TOGGLE_REFRESH = 27036;
inline constexpr UINT ID_TOGGLE_ID_HOLD = 27039;
inline constexpr UINT ID_TACTICAL_DISPLAY = 27041;
inline constexpr UINT ID_RADIO_GLOBAL_SETTINGS = 27139;
inline constexpr UINT ID_RECORDER_SETTINGS = 27170;
inline constexpr UINT ID_CLEAR_HISTORY_LIST = 27212;
// The VFO pane's menu: the tuned channel as a new entry, or into the current entry.
inline constexpr UINT ID_ADD_VFO_AS_NEW_ENTRY = 27218;
inline constexpr UINT ID_UPDATE_ENTRY_FROM_VFO = 27219;
inline constexpr UINT ID_UPDATE_ENTRY_AND_RESUME = 27226;
inline constexpr UINT ID_VIEW_SCANNING = 27227;
inline constexpr UINT ID_VIEW_BROWSING = 27228;
inline constexpr UINT ID_VIEW_EASY_SEARCH = 29969;
inline constexpr UINT ID_TRANSFER_MEMORY = 28550;
// The "Scan" bar's memory upload button: the same upload as the Action menu's item.
inline constexpr UINT ID_MEMORY_UPLOAD_BUTTON = 27232;
inline constexpr UINT ID_RADIO_DIAGNOSTICS = 1638;
inline constexpr UINT ID_RADIO_TOOLBAR_LOCK = 30075;
// The scan list pane's row commands, which the frame hands to the pane (with the edit menu's
// cut, copy and paste).
inline constexpr UINT ID_SCAN_LIST_INSERT_AFTER = 27137;
inline constexpr UINT ID_SCAN_LIST_INSERT_BEFORE = 27138;
// The recorder's buttons on the radio window's bars, which the frame hands to the recorder.
inline constexpr UINT ID_RECORDER_AUTO_FILE = 26010;
inline constexpr UINT ID_RECORDER_MUTE = 26015;
inline constexpr UINT ID_RECORDER_ERASE_FILE = 26032;
inline constexpr UINT ID_RECORDER_ZEROIZE_FILE = 26033;
inline constexpr UINT ID_RECORDER_MUTE_PEERS = 26049;
inline constexpr UINT ID_RECORDER_SPECTRUM = 28730;
inline constexpr UINT ID_RECORDER_ENGINE = 28442;
inline constexpr UINT IDR_RADIO_SCAN_BAR = 27333;

// The classes of the frame's tab panes and its mini status window, which the frame makes or
// recognises by name (a pane's right-click menu goes by its class): most belong to other
// folders' windows. The class check wants each in the program.
inline constexpr const char* kRadioFramePaneClasses[] = {
    "CScanListRosterView", "CScanListDMAView", "CScanListGroupView", "CEZSearchView",
    "CEnhancedLogView",    "CLogToolsView",    "CVFOView",           "CPCRScope",
    "CSearchSlaveView",    "CTDAView",         "CDALView",           "CEngineView",
    "CMiniStatus",         "CAudioView"};

// `name` as one of kRadioFramePaneClasses: a name the list lacks does not compile, so the class
// check sees every pane class the frame uses.
consteval const char* RadioPaneClass(std::string_view name) {
    for (const char* listed : kRadioFramePaneClasses)
        if (name == std::string_view(listed)) return listed;
    throw "a radio window's pane class must be in kRadioFramePaneClasses";
}
// A pane class of the radio window with the roles (radio_panes.h) the frame calls it through.
// The class check's role rows are made from these (AddRadioSeams, radio_module.cpp), so a pane
// the frame reaches through a role has its row; the frame takes a role from what CreateTab made
// with PaneAs, which wants the role among the constant's.
template <class... Roles> struct RadioPane {
    const char* name;
    constexpr operator const char*() const { return name; }
};
namespace pane_class {
inline constexpr RadioPane<CScanListPane> kScanListRoster{RadioPaneClass("CScanListRosterView")};
inline constexpr RadioPane<CScanListPane, CDmaProfilePane> kScanListDma{RadioPaneClass("CScanListDMAView")};
inline constexpr RadioPane<CScanListPane> kScanListGroup{RadioPaneClass("CScanListGroupView")};
inline constexpr RadioPane<CScanListPane, CEzSearchPane> kEzSearch{RadioPaneClass("CEZSearchView")};
inline constexpr RadioPane<CHistoryPane> kHistory{RadioPaneClass("CEnhancedLogView")};
inline constexpr RadioPane<> kLogging{RadioPaneClass("CLogToolsView")};
inline constexpr RadioPane<CVfoPane> kVfo{RadioPaneClass("CVFOView")};
inline constexpr RadioPane<> kBandScope{RadioPaneClass("CPCRScope")};
inline constexpr RadioPane<CSearchSlavePane> kMultiRadio{RadioPaneClass("CSearchSlaveView")};
inline constexpr RadioPane<CTrunkAnalyzerPane> kTrunkAnalyzer{RadioPaneClass("CTDAView")};
inline constexpr RadioPane<CAudioIndexPane> kAudioIndex{RadioPaneClass("CDALView")};
inline constexpr RadioPane<> kDiagnostics{RadioPaneClass("CEngineView")};
inline constexpr RadioPane<> kMiniStatus{RadioPaneClass("CMiniStatus")};
// Made by the recorder service, not by name; its pane menu goes by the name.
inline constexpr RadioPane<> kRecorder{RadioPaneClass("CAudioView")};
} // namespace pane_class

// Every pane constant: each class of kRadioFramePaneClasses once (checked below), so none of
// their roles is left out of the class check.
inline constexpr std::tuple kRadioFramePanes{pane_class::kScanListRoster,
                                             pane_class::kScanListDma,
                                             pane_class::kScanListGroup,
                                             pane_class::kEzSearch,
                                             pane_class::kHistory,
                                             pane_class::kLogging,
                                             pane_class::kVfo,
                                             pane_class::kBandScope,
                                             pane_class::kMultiRadio,
                                             pane_class::kTrunkAnalyzer,
                                             pane_class::kAudioIndex,
                                             pane_class::kDiagnostics,
                                             pane_class::kMiniStatus,
                                             pane_class::kRecorder};
consteval bool EveryPaneClassHasItsConstant() {
    const auto names = std::apply(
        [](const auto&... pane) { return std::array<std::string_view, sizeof...(pane)>{pane.name...}; },
        kRadioFramePanes);
    if (names.size() != std::size(kRadioFramePaneClasses)) return false;
    for (const char* listed : kRadioFramePaneClasses) {
        int found = 0;
        for (std::string_view name : names)
            found += name == std::string_view(listed) ? 1 : 0;
        if (found != 1) return false;
    }
    return true;
}
static_assert(EveryPaneClassHasItsConstant(),
              "each pane class of kRadioFramePaneClasses has one constant in kRadioFramePanes");

// The pane `made` for `pane` as its role `Role`; null when it is not one. `Role` must be among
// the roles the constant names.
template <class Role, class... Roles> Role* PaneAs(const RadioPane<Roles...>&, CWnd* made) {
    static_assert((std::is_same_v<Role, Roles> || ...), "name the role in the pane's constant (pane_class)");
    return dynamic_cast<Role*>(made);
}

// The template of the radio window (IDR_RADIO_CONTROL: CRosterDoc, CRadioFrame, CRadioView).
CMultiDocTemplate* CreateRadioControlTemplate();

class CRadioFrame : public CXTPFrameWndBase<CDeviceFrame>, public CRecorderDisplay {
    DECLARE_DYNCREATE(CRadioFrame)
public:
    // The name its steps carry in the program's trace.
    static constexpr const char* kTraceSource = "RadioFrame";

    CRadioFrame();
    ~CRadioFrame() override;

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL Create(LPCSTR className, LPCSTR title, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCSTR menuName = nullptr,
                DWORD exStyle = 0, CCreateContext* context = nullptr) override;
    // The rig's recorder reports a segment update; passed to the radio view when it is about
    // the recorder's current recording file.
    virtual void OnRecorderSegment(CAudioLog* recorder, CString path, const wlseg* segment);

    // ---- The recorder's displays, shown by the radio view (RadioFrame.cpp) ----
    void ShowRecorderStatus(CAudioRec* recorder) override;
    void ShowRecorderSegment(CAudioRec* recorder, const std::string& path, const wlseg* header) override;
    void ShowRecorderPosition(CAudioRec* recorder) override;
    void ShowRecorderTime(CAudioRec* recorder, DWORD time, int value) override;
    void ShowRecorderInfo(CAudioRec* recorder, const dal* record, const char* text) override;
    void ShowRecorderIndicator(CAudioRec* recorder, int code, int value) override;
    void ShowRecorderAnnotation(CAudioRec* recorder, const wlseg* header) override;
    void ShowRecorderLevel(CAudioRec* recorder, double level, double second) override;
    bool TunedByHand() override;

    // ---- Scanning (also called directly by other windows) ----
    void OnResumeScanning();
    // Resumes with the list the operator has just edited: a list with nothing to scan yet is
    // not told (the operator is still filling it in), only when he starts the scan himself.
    void ResumeAfterEdit();
    void OnPauseScanning();
    // The one refusal of a command that needs the radio while it does not run in the window,
    // from the panel, the toolbar, the menus and the mini status window alike: a radio the
    // window says is not answering is told so, with the way out.
    void RefuseRadioDown() const;
    void OnLockOut();
    void OnTempLockOut();
    void OnSelectScanList();
    void OnNewScanList();
    void OnClearScanList();

    // ---- Engine and tuning messages ----
    LRESULT OnRadioActivity(WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT OnSetFrequency(WPARAM wParam, LPARAM lParam);
    LRESULT OnTune(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetVfo(WPARAM wParam, LPARAM lParam);
    LRESULT OnTuneMode(WPARAM wParam, LPARAM lParam);
    LRESULT OnToolBarState(WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT OnRigStatusRefresh(WPARAM wParam, LPARAM lParam);
    LRESULT OnRedial(WPARAM wParam, LPARAM lParam);
    // The radio's port went while another window (a scope) swept on this window's engine, and
    // that window told the operator: the engine goes at once and the window reads that the radio
    // is not answering. The radio coming back to the window is not tried unless a window found
    // it answering meanwhile; Resume tries it.
    void RadioLostUnderHolder();
    // The redial wait's end: the window resumes at once, whatever loop is running.
    LRESULT OnRedialWaitOver(WPARAM wParam, LPARAM lParam);

    CRadioView* GetRadioView() const { return m_pRadioView; }
    CTabViewContainer& GetTabContainer() { return *m_pTabContainer; }
    CXTPToolBar* GetScanToolBar() const { return m_pScanToolBar; }
    // The rig is browse-only (it scans only the first entry; no command bar).
    bool IsBrowseOnly() const;

    // The radio view's scan list (null without a view, a document or a roster).
    CRosterDoc* RadioDocument() const;
    Roster* RadioRoster() const;
    // The panes through their roles, the one way to reach them: null without the pane (or, a
    // fault the class check reports, when its class lacks the role).
    CScanListPane* ScanListRole() const { return m_scanList; }
    // The scan-list tab's further roles, for the tab classes that take them.
    CEzSearchPane* EzSearchRole() const;
    CDmaProfilePane* DmaProfileRole() const;
    CHistoryPane* HistoryRole() const { return m_history; }
    CVfoPane* VfoRole() const { return m_vfo; }
    CSearchSlavePane* MultiRadioRole() const { return m_multiRadio; }
    CTrunkAnalyzerPane* TrunkAnalyzerRole() const { return m_trunkAnalyzer; }
    // The open mini status window (null while it is shut).
    CMiniStatusPane* MiniStatusRole() const;
    CDecoderBarPane* DecoderBarRole() const;
    // A test's own pane in place of the one the frame made (null: none).
    void UsePane(CScanListPane* pane) { m_scanList = pane; }
    void UsePane(CHistoryPane* pane) { m_history = pane; }
    void UsePane(CSearchSlavePane* pane) { m_multiRadio = pane; }
    void UsePane(CTrunkAnalyzerPane* pane) { m_trunkAnalyzer = pane; }
    // The mini status window tells the frame it is gone.
    void MiniStatusClosed(const CWnd* window);
    // The window's scan logger (null before it starts, after it stops, or without the service).
    CScanLogger* ScanLogger() const { return m_scanLogger.get(); }
    // Makes the scan logger for the rig, as the window does when it is made; it stops as the
    // window is destroyed.
    void StartScanLog();
    void StopScanLog();

    // ---- Radio frame commands (RadioFrame_commands.cpp) ----
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // The frame's own commands and ignored ones, which OnCmdMsg takes after the routing of its base.
    bool HasOwnCommandHandler(UINT nID) const override;
    // Opens the mini status window, or closes it when it is open.
    void OnMiniStatusDisplay();
    void OnUpdateMiniStatusDisplay(CCmdUI* cmdUI);
    void OnLogSettings();
    void OnSpectrumWindow(UINT id);
    void OnApplyStoredLockOuts();
    void OnStoreActiveId(UINT id);
    void OnToggleRefresh();
    void OnToggleIdHold();
    void OnRadioGlobalSettings();
    void OnRecorderCommand(UINT id);
    void OnScanListEdit(UINT id);
    void OnClearHistoryList();
    void OnAddActiveVfo(UINT id);
    void OnViewType(UINT id);
    void OnUpdateViewType(CCmdUI* cmdUI);
    void OnDiagnostics();
    void OnArrowKeySteps();
    void OnToolBarLock();
    void OnUpdateToolBarLock(CCmdUI* cmdUI);
    void OnUpdateToggleRefresh(CCmdUI* cmdUI);
    void OnTransferMemory();
    // The lock-out map editor of a search range of the running scan list (the scan-list
    // windows' "Lock Out Map"): the engine's maps go to the scan list first, and the edited
    // program goes back to the engine.
    void EditLockOutMap(class Range* range);

    // ---- Members, in declaration order ----
    CXTPToolBar* m_pScanToolBar = nullptr;
    CRadioView* m_pRadioView = nullptr;
    CSplitterWnd m_splitter;
    // Made with the frame; as a view it deletes itself when its window goes.
    CTabViewContainer* m_pTabContainer = nullptr;
    uint32_t m_toolBarLock = 0;
    bool m_sizedToPanel = false; // the first showing fits the window to its control panel
    BYTE m_activityPending = 0;  // 255 after a spectrum or band-scope window was started here
    BYTE m_viewType = 1;         // 0 scanning, 1 browsing, 2 easy search, 255 like 1
    BYTE m_closing = 0;          // 255 from the start of destruction
    BYTE m_resumeBusy = 0;       // 255 while a resume runs
    bool m_resumingAfterEdit = false;
    bool m_firstUpdates = false;     // while the panes take their first update
    bool m_toldListUnusable = false; // ... and the operator has been told the list cannot start
    // The radio did not answer the last start of its engine (its port gone, or silent): the
    // panel says so, and typed frequencies are refused, until an engine starts.
    bool m_notAnswering = false;
    bool m_redialing = false; // a redial wait runs
    // The link was lost while a memory transfer held the window (busy): told once it ends.
    bool m_linkLostInTransfer = false;
    // The radio went while another window held it on this window's engine, until a start is
    // tried again.
    bool m_lostUnderHolder = false;
    // The window's own first resume, made as it opens, has run: the browsing view's pause is
    // for that one only.
    bool m_openingResumeDone = false;

private:
    // The panes under their roles; the frame calls a pane through nothing else.
    CScanListPane* m_scanList = nullptr; // "Scan List" or "EZ Search" tab
    CHistoryPane* m_history = nullptr;
    CVfoPane* m_vfo = nullptr;
    CSearchSlavePane* m_multiRadio = nullptr;      // "Multi-Radio" tab
    CTrunkAnalyzerPane* m_trunkAnalyzer = nullptr; // "Trunking Data Analyzer" tab
    // The diagnostics tabs, made on demand, once each.
    CWnd* m_engineView = nullptr;
    CWnd* m_engineView2 = nullptr;
    CMiniStatus* m_miniStatus = nullptr;
    CWnd* m_decoderBar = nullptr; // owned
    std::unique_ptr<CScanLogger> m_scanLogger;
    std::string m_openingPath; // the document being opened when the frame was made
    std::shared_ptr<const bool> m_tabContainerAlive;
    int m_tabCounter = 0;

protected:
    // Creation steps (RadioFrame.cpp).
    // The rigs the window is for; false when it is not to be made. A rig that has its radio
    // window already gets no second one: that window comes to the front instead (its document
    // in `shownInstead`), or, when another kind of window holds the rig, a box names it.
    bool ChooseRigs(CDocument** shownInstead);
    BOOL BuildPanes(const CRuntimeClass* viewClass, CCreateContext* context);
    // A tab made by runtime class name: null (with a trace line) when the class is not in the
    // program; a required one that cannot be made sets `failed`.
    CWnd* CreateTab(const char* className, const char* caption, CCreateContext* context, bool required,
                    bool* failed);
    void SetUpCommandBars();
    static bool SimpleMode();
    // Scanning helpers (RadioFrame_scanning.cpp).
    bool OpenForThisFrame() const;
    scan_program* CompileProgram(Roster& roster);
    void EmptyScanListMessage(CRosterDoc* doc);
    void ScanListNotCompiledMessage(CRosterDoc& doc, const Roster& roster);
    // Whether to tell the operator why the list cannot start: not after an edit (the tab has
    // said), and once only while the panes take their first update, each of which may start it.
    bool TellListUnusable();
    bool NoProfileChosen(CRosterDoc* doc) const;
    // Copies the lock-out and ID maps of the rig's running program back into the scan list.
    void UnloadEngineMaps(Roster& roster);
    void ScanListCommand(bool newFile);
    // How the window's scan stood before a command stopped its engine for a dialog, so that the
    // window is left as it was when the dialog changes nothing (Cancel).
    enum class ScanStand { Other, Scanning, Paused };
    ScanStand ScanStandNow();
    void RestoreScanStand(ScanStand stand);
    void ResumeScanning(CRosterDoc& doc, Roster& roster, scan_program*& program);
    // A transfer that held the window (busy) has ended: true when the link to its radio was lost
    // meanwhile, which the window then tells as it does while scanning.
    bool LinkLostInTransfer();
    // A loss another window told the operator of: the hit held is logged, the engines go, and
    // the window reads that the radio is not answering, with no wait and no box.
    void ShowLossToldElsewhere();
    // Whether an engine of the window's runs on a port that went.
    bool EnginePortLost();

    // The radio view reads the engines' queues, whichever tab is in front.
    CView* EngineView() override;
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void InitialUpdateFrame(CDocument* doc, BOOL makeVisible) override;
    void ActivateFrame(int cmdShow = -1) override;
    void OnClose();
    void OnDestroy();
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()
};
