// CMainFrame: the program's MDI main window. It carries the menu bar and the "Main" toolbar
// (command bars whose state is saved by name), the status bar, the docking panes at the left
// edge (the mixer "Volume", the "Super Tactical View" and the "GPS" pane), the MDI tab strip
// of the tabbed arrangement, and three timers: window cycling (1), the set-up wizard's
// resumption (2) and the start-up pane clean-up (5).
//
// The panes' content windows belong to the subsystems that own them (the mixer view, the
// super tactical display, the GPS bar). Each registers its content class under the pane's id
// with RegisterPaneContent; a pane whose content class is not registered is not created.
#pragma once

#include "shell/resource.h"
#include "toolkit/docking_pane.h"
#include "toolkit/frame_base.h"
#include "toolkit/mdi_tab_strip.h"
#include "toolkit/status_bar.h"

#include <QDockWidget>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QSplashScreen;
class Rig;
struct device;
class CView;
class CXTPCommandBars;

// Commands the frame handles itself (the others are in resource.h).
inline constexpr UINT ID_DATE_PANE = 27012;
inline constexpr UINT ID_TIME_PANE = 27002;
// The Web Grabber's tool window (no folder registers its template, so the command opens nothing).
inline constexpr UINT ID_TOOL_WINDOW_27249 = 27249;
inline constexpr UINT ID_TILE_VERTICAL = 27229;
inline constexpr UINT ID_CASCADE = 27935;
inline constexpr UINT ID_WINDOW_CASCADE_STD = 57650;
inline constexpr UINT ID_WINDOW_TILE_HORZ_STD = 57651;
inline constexpr UINT ID_WINDOW_TILE_VERT_STD = 57652;
// The wireless tools of the main toolbar.
inline constexpr UINT kWirelessTools[] = {ID_OCCUPANCY_SCOPE,      ID_TRAFFIC_ANALYZER,
                                          ID_SIGNAL_DATA_RECORDER, ID_INTERFERENCE_ANALYZER,
                                          ID_KML_EXPORT,           ID_RADIO_CALIBRATION};
// The controls hidden at the toolbar's first initialisation (no command of the program carries
// 1621).
inline constexpr UINT kFirstTimeHidden[] = {
    ID_NEW_DMA_PROFILE,      ID_OPEN_DMA_PROFILE,   ID_TOOL_WINDOW_27249,
    ID_SCANNER_MANAGER,      ID_TRUNKING_ID_FORMAT, 1621,
    ID_VOLUME_CONTROL,       ID_RECORDING_CONTROL,  ID_WINDOW_TILE_HORZ_STD,
    ID_WINDOW_TILE_VERT_STD, ID_WINDOW_CASCADE_STD, ID_WINDOW_TABBED};
// The file kinds of the open commands and the templates they open. No template is registered
// for 27360 and 28104 and none is wanted for 27400 and 27424: no menu or window of the program
// issues them, and which file kinds they stood for is not known. The title names the kind when
// no window of this version reads it.
struct FileKindCommand {
    UINT command;
    UINT templateId;
    const char* title = "File";
};
inline constexpr FileKindCommand kFileKindCommands[] = {
    {ID_OPEN_GROUP_FILES, ID_GROUP_EDITOR_WINDOW},
    {ID_OPEN_DMA_PROFILE, ID_DMA_PROFILE_WINDOW},
    {ID_OPEN_SEARCH_RANGE_FILES, ID_OPEN_SEARCH_RANGE_FILES},
    {IDR_RADIO_CONTROL, IDR_RADIO_CONTROL},
    {ID_OPEN_SPECTRUM_ANALYZER_FILES, ID_OPEN_SPECTRUM_ANALYZER_FILES},
    {ID_OPEN_BAND_SCOPE_FILES, ID_OPEN_BAND_SCOPE_FILES},
    {ID_OPEN_TRAFFIC_ANALYZER_FILES, ID_OPEN_TRAFFIC_ANALYZER_FILES},
    {ID_OPEN_SIGNAL_RECORDER_FILES, ID_OPEN_SIGNAL_RECORDER_FILES},
    {ID_OPEN_INTERFERENCE_FILES, ID_OPEN_INTERFERENCE_FILES},
    {ID_OPEN_OCCUPANCY_FILES, ID_OPEN_OCCUPANCY_FILES},
    {ID_JOURNAL_WINDOW, ID_JOURNAL_WINDOW},
    {ID_OPEN_DBASE_FILES, ID_OPEN_DBASE_FILES, "dBASE Files"},
    {ID_OPEN_ACCESS_FILES, ID_OPEN_ACCESS_FILES, "Access Files"},
    {ID_OPEN_PARADOX_FILES, ID_OPEN_PARADOX_FILES, "Paradox Files"},
    {ID_OPEN_EXCEL_FILES, ID_OPEN_EXCEL_FILES, "Excel Files"},
    {ID_OPEN_LOTUS_FILES, ID_OPEN_LOTUS_FILES, "Lotus 123 Files"},
    {27360, 27360},
    {28104, 28104},
    {27400, 0},
    {27424, 0}};
// The suffix of the title while the windows cycle.
inline constexpr const char* kCyclingSuffix = " (Show)";

// Pane ids (also the dialog templates of their forms) and their icons.
inline constexpr UINT ID_PANE_VOLUME = 29592;
inline constexpr UINT ID_PANE_VOLUME_COMPACT = 30103;
inline constexpr UINT ID_PANE_SUPER_TACTICAL = 30174;
inline constexpr UINT ID_PANE_GPS = 27403;

// The frame's timers.
inline constexpr UINT_PTR kTimerWindowCycling = 1;
inline constexpr UINT kWindowCyclingMs = 5000;
inline constexpr UINT_PTR kTimerWizardResume = 2;
inline constexpr UINT kWizardResumeMs = 1000;
inline constexpr UINT_PTR kTimerPaneCleanUp = 5;
// The panes that start hidden go at the loop's first pass, before the operator can point at
// anything: hidden 1.5 s after the start, they moved the document windows under his pointer
// (every pane of a first run, docked at the left, gave the windows its room back at once).
inline constexpr UINT kPaneCleanUpMs = 0;

// The message that asks the frame to lay itself out again.
inline constexpr UINT WM_RECALC_FRAME_LAYOUT = 0x7C04;
// Messages of the command bars that the frame answers with 0.
inline constexpr UINT WM_COMMANDBARS_RESET_TOOLBAR = 0x2864;
inline constexpr UINT WM_COMMANDBARS_2868 = 0x2868;
inline constexpr UINT WM_COMMANDBARS_285E = 0x285E;

// The content class of a docking pane, supplied by the subsystem that owns it.
struct PaneContentClass {
    // A new content object; the frame creates its window as a child of the frame.
    std::function<CWnd*()> create;
    // The pane's fixed size once docked (its minimum and maximum track size); empty when the
    // pane may be sized freely.
    std::function<CSize(CWnd* content)> paneSize;
};
// The content class of a pane made as a `View` that knows its docked size (GetPaneSize).
template <class View> PaneContentClass PaneContentOf() {
    return {[]() -> CWnd* { return new View; },
            [](CWnd* content) {
                auto* view = dynamic_cast<View*>(content);
                return view ? view->GetPaneSize() : CSize(300, 120);
            }};
}
// Registers (or, with an empty `create`, removes) the content class of pane `paneId`.
void RegisterPaneContent(UINT paneId, PaneContentClass content);
const PaneContentClass* FindPaneContent(UINT paneId);

// The super tactical pane's content takes the radio windows' scan-mode reports through this.
class CSuperTacticalUpdates {
public:
    virtual ~CSuperTacticalUpdates() = default;
    virtual void QueueUpdate(Rig* rig, BYTE kind, const device* status, DWORD value1, DWORD value2) = 0;
};

// A floating frame of the program: commands typed while the focus is inside one are offered
// to it before the main frame's own routing.
class CDockingFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CDockingFrameWnd)
};

class CMainFrame : public CXTPMDIFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    // The name its steps carry in the program's trace.
    static constexpr const char* kTraceSource = "MainFrm";

    CMainFrame();
    ~CMainFrame() override;

    BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* parent = nullptr, CCreateContext* context = nullptr) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The Volume pane's id: the compact form when the desktop is less than 1000 pixels wider
    // than it is high.
    static UINT VolumePaneId();

    // ---- The super tactical display: fed by each radio view's status refresh (its body comes
    // with the activity displays; until then nothing is shown) ----
    void UpdateSuperTactical(Rig* rig, BYTE scanMode, device* deviceStatus, DWORD a, DWORD b);

    // The visual style and theme of the run: keeps the pair a theme command chose (at creation,
    // the one the suite profile holds) and puts the toolkit's paint manager in its theme.
    void ApplyPaintTheme(CXTPCommandBars* bars);
    // The Help window (opened once) showing help page `page` (0: none); its view, or null.
    CView* ShowHelp(UINT page);
    // The main toolbar's set-up: at creation and when the toolbar is reset.
    void InitMainToolBar();

    // ---- Hooks where later subsystems join ----
    // Runs the set-up wizard (a new run, modal); the wizard's own subsystem installs it (before
    // the frame exists, hence one for every frame).
    static inline std::function<void(CMainFrame* frame)> runWizardHook;
    // Shows the KML conversion dialog (modal, no parent); the activity displays install it.
    static inline std::function<void()> kmlExportHook;
    // Runs the set-up wizard in resume mode (timer 2); the wizard's own subsystem installs it.
    static inline std::function<void(CMainFrame* frame)> resumeWizardHook;

    // The member that remembers the tool window of template `templateId`, which its command opens
    // and closes (ToggleToolWindow) and its menu item ticks while open (OnUpdateToolWindow); null
    // for an id the frame's list of tool windows leaves out. The class check fails on a window
    // kind whose item the frame updates without it.
    static CFrameWnd* CMainFrame::*ToolWindowMember(UINT templateId);
    // The window's title, as a command that cannot open it names it.
    static std::string ToolWindowTitle(UINT templateId);
    // The command ids whose menu items the frame's own message map updates.
    static std::vector<UINT> UpdatedCommandIds();

    // ---- Members ----
    int firstRun = 0;
    int toolBarLock = 0;
    int windowArrange = 0;
    int datePaneIndex = -1;
    int timePaneIndex = -1;
    CFrameWnd* programmingManagerFrame = nullptr;
    CFrameWnd* scannerManagerFrame = nullptr;
    CFrameWnd* toolFrame27249 = nullptr;
    CFrameWnd* helpFrame = nullptr;
    CWnd* mixerView = nullptr;
    CXTPToolBar* mainToolBar = nullptr;
    CMDITabStrip mdiTabs;
    CDockingPane* volumePane = nullptr;
    CDockingPaneManager paneManager;
    CFrameWnd* audioPlayerFrame = nullptr;
    CFrameWnd* systemBuilderFrame = nullptr;
    CWnd* superTacticalView = nullptr;
    CDockingPane* superTacticalPane = nullptr;
    int useSuperTactical = 0;
    CWnd* gpsBar = nullptr;
    CDockingPane* gpsPane = nullptr;
    CToolkitStatusBar statusBar;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnClose();
    void OnTimer(UINT_PTR id);
    void OnSize(UINT type, int cx, int cy);
    void OnEmptyCommand() {}
    void OnEmptyUpdate(CCmdUI* cmdUI);
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    void OnSettingChange(UINT flags, LPCSTR section);
    LRESULT OnRecalcLayoutMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnDockingPaneNotify(WPARAM code, LPARAM data);
    LRESULT OnAnswerZero(WPARAM wParam, LPARAM lParam);
    // Commands (main_frame_commands.cpp).
    void OnVisualTheme(UINT id);
    void OnUpdateVisualTheme(CCmdUI* cmdUI);
    void OnUpdateDatePane(CCmdUI* cmdUI);
    void OnUpdateTimePane(CCmdUI* cmdUI);
    void OnToggleGenericWindow28508();
    void OnToggleProgrammingManager();
    void OnSystemBuilder();
    void OnToggleScannerManager();
    void OnToggleGenericWindow27249();
    void OnUpdateToolWindow(CCmdUI* cmdUI);
    void OnTrunkingIdFormat();
    void OnOpenFileKind(UINT id);
    void OnRunWizard();
    void OnEngineTrace();
    void OnCompactView();
    void OnUpdateCompactView(CCmdUI* cmdUI);
    void OnSimpleMode();
    void OnUpdateSimpleMode(CCmdUI* cmdUI);
    void OnHideConfiguration();
    void OnHideWirelessTools();
    void OnUpdateHideFlag(CCmdUI* cmdUI);
    void OnToolBarLock();
    void OnUpdateToolBarLock(CCmdUI* cmdUI);
    void OnArrange(UINT id);
    void OnTabbed();
    void OnUpdateTabbed(CCmdUI* cmdUI);
    void OnToggleWindowCycling();
    void OnUseSuperTactical();
    void OnUpdateUseSuperTactical(CCmdUI* cmdUI);
    void OnResetDockingWindows();
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnInformationBeep();
    LRESULT OnResetToolBar(WPARAM wParam, LPARAM lParam);
    void OnToolExecute(NMHDR* header, LRESULT* result);
    void OnKmlExportTool();
    DECLARE_MESSAGE_MAP()

private:
    // Opens or closes the tool window of template `templateId`, kept in its ToolWindowMember.
    void ToggleToolWindow(UINT templateId);
    // The frame's date (time) pane shows `text`, sized to it.
    void UpdateClockPane(CCmdUI* cmdUI, int paneIndex, const char* format);
    bool SimpleModeInForce() const;
    // Creates pane `id` at the left edge when its content class is registered.
    CDockingPane* CreateDockingPane(UINT id, LPCSTR title, UINT iconId, CSize size, DWORD options);
    // Makes the content window of a pane about to be shown into `member`.
    void CreatePaneContent(CDockingPane* pane, LPCSTR title, CWnd*& member);
    void FixPaneSize(CDockingPane* pane, CWnd* content);
    void CleanUpPanes();
    void ShowSplashScreen();

    std::unique_ptr<CFont> menuBarFont_;
    QPointer<QSplashScreen> splash_;
};
