/*
 * Runs the program's main MDI window: it builds the menu, toolbar, status bar and docking panes,
 * routes commands, and saves the layout on the way out. Pane contents are not known here by class;
 * other code registers a factory per pane id, and a pane without one is not created. OnCreate
 * makes the panes empty, and the docking manager's show notification later creates and attaches
 * the content, whose window pointer is kept for resizing and for live updates. Registration
 * therefore has to happen before the frame is created. OnClose saves the pane layout and toolbars
 * before the base class may destroy the window, and OnDestroy saves the window state and stops the
 * timers.
 */
#include "mfc/precompiled.h"

#include "shell/MainFrm.h"

#include "dravik/audio_log.h"
#include "dravik/scan_app.h"
#include "mfc/cmd_ui.h"
#include "shell/Veltrim.h"
#include "shell/resource.h"
#include "shell/skins.h"
#include "shell/tools.h"
#include "toolkit/theme.h"
#include "win/ini.h"

#include <QMainWindow>
#include <QSplashScreen>

#include <iterator>
#include <map>

// The runtime class made here is what OnCmdMsg and OnCommand test with IsKindOf to tell whether
// the focus lies in a docking frame.
IMPLEMENT_DYNCREATE(CDockingFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMainFrame, CXTPMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CXTPMDIFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_MAINFRAME_27042, OnEmptyCommand)
ON_WM_DESTROY()
ON_COMMAND(ID_VOLUME_PANE, OnEmptyCommand)
ON_WM_INITMENUPOPUP()
ON_WM_CLOSE()
ON_WM_TIMER()
ON_COMMAND(ID_MAINFRAME_28282, OnEmptyCommand)
ON_UPDATE_COMMAND_UI(ID_MAINFRAME_28282, OnEmptyUpdate)
ON_COMMAND(ID_MAINFRAME_28295, OnEmptyCommand)
ON_UPDATE_COMMAND_UI(ID_MAINFRAME_28295, OnEmptyUpdate)
ON_COMMAND(ID_MAINFRAME_28362, OnEmptyCommand)
ON_UPDATE_COMMAND_UI(ID_MAINFRAME_28362, OnEmptyUpdate)
ON_WM_SIZE()
ON_MESSAGE(WM_RECALC_FRAME_LAYOUT, OnRecalcLayoutMessage)
ON_WM_SETTINGCHANGE()
ON_MESSAGE(WM_DOCKINGPANE_NOTIFY, OnDockingPaneNotify)
ON_MESSAGE(WM_COMMANDBARS_2868, OnAnswerZero)
ON_MESSAGE(WM_COMMANDBARS_285E, OnAnswerZero)
ON_MESSAGE(WM_COMMANDBARS_RESET_TOOLBAR, OnResetToolBar)
ON_COMMAND_RANGE(ID_VISUAL_THEME_FIRST, ID_VISUAL_THEME_LAST, OnVisualTheme)
ON_UPDATE_COMMAND_UI_RANGE(ID_VISUAL_THEME_FIRST, ID_VISUAL_THEME_LAST, OnUpdateVisualTheme)
ON_UPDATE_COMMAND_UI(ID_DATE_PANE, OnUpdateDatePane)
ON_UPDATE_COMMAND_UI(ID_TIME_PANE, OnUpdateTimePane)
ON_COMMAND(ID_AUDIO_PLAYER, OnToggleGenericWindow28508)
ON_UPDATE_COMMAND_UI(ID_AUDIO_PLAYER, OnUpdateToolWindow)
ON_COMMAND(ID_PROGRAMMING_MANAGER, OnToggleProgrammingManager)
ON_COMMAND(ID_SYSTEM_BUILDER, OnSystemBuilder)
ON_UPDATE_COMMAND_UI(ID_PROGRAMMING_MANAGER, OnUpdateToolWindow)
ON_COMMAND(ID_SCANNER_MANAGER, OnToggleScannerManager)
ON_UPDATE_COMMAND_UI(ID_SCANNER_MANAGER, OnUpdateToolWindow)
ON_COMMAND(ID_TOOL_WINDOW_27249, OnToggleGenericWindow27249)
ON_UPDATE_COMMAND_UI(ID_TOOL_WINDOW_27249, OnUpdateToolWindow)
ON_COMMAND(ID_TRUNKING_ID_FORMAT, OnTrunkingIdFormat)
ON_COMMAND_RANGE(ID_OPEN_GROUP_FILES, ID_OPEN_GROUP_FILES, OnOpenFileKind)
ON_COMMAND_RANGE(ID_OPEN_DMA_PROFILE, ID_OPEN_DMA_PROFILE, OnOpenFileKind)
ON_COMMAND_RANGE(ID_OPEN_SEARCH_RANGE_FILES, ID_OPEN_SEARCH_RANGE_FILES, OnOpenFileKind)
ON_COMMAND_RANGE(IDR_RADIO_CONTROL, IDR_RADIO_CONTROL, OnOpenFileKind)
ON_COMMAND_RANGE(ID_OPEN_SPECTRUM_ANALYZER_FILES, ID_OPEN_SPECTRUM_ANALYZER_FILES, OnOpenFileKind)
ON_COMMAND_RANGE(ID_OPEN_BAND_SCOPE_FILES, ID_OPEN_BAND_SCOPE_FILES, OnOpenFileKind)
ON_COMMAND_RANGE(ID_OPEN_TRAFFIC_ANALYZER_FILES, ID_OPEN_TRAFFIC_ANALYZER_FILES, OnOpenFileKind)
ON_COMMAND_RANGE(ID_OPEN_SIGNAL_RECORDER_FILES, ID_OPEN_SIGNAL_RECORDER_FILES, OnOpenFileKind)
ON_COMMAND_RANGE(ID_OPEN_INTERFERENCE_FILES, ID_OPEN_INTERFERENCE_FILES, OnOpenFileKind)
ON_COMMAND_RANGE(ID_OPEN_OCCUPANCY_FILES, ID_OPEN_OCCUPANCY_FILES, OnOpenFileKind)
ON_COMMAND_RANGE(ID_JOURNAL_WINDOW, ID_JOURNAL_WINDOW, OnOpenFileKind)
ON_COMMAND_RANGE(ID_OPEN_DBASE_FILES, ID_OPEN_DBASE_FILES, OnOpenFileKind)
ON_COMMAND_RANGE(ID_OPEN_ACCESS_FILES, ID_OPEN_ACCESS_FILES, OnOpenFileKind)
ON_COMMAND_RANGE(ID_OPEN_PARADOX_FILES, ID_OPEN_PARADOX_FILES, OnOpenFileKind)
ON_COMMAND_RANGE(ID_OPEN_EXCEL_FILES, ID_OPEN_EXCEL_FILES, OnOpenFileKind)
ON_COMMAND_RANGE(ID_OPEN_LOTUS_FILES, ID_OPEN_LOTUS_FILES, OnOpenFileKind)
ON_COMMAND_RANGE(27360, 27360, OnOpenFileKind)
ON_COMMAND_RANGE(28104, 28104, OnOpenFileKind)
ON_COMMAND_RANGE(27400, 27400, OnOpenFileKind)
ON_COMMAND_RANGE(27424, 27424, OnOpenFileKind)
ON_COMMAND(ID_RUN_WIZARD, OnRunWizard)
ON_COMMAND(ID_ENGINE_TRACE, OnEngineTrace)
ON_COMMAND(ID_COMPACT_VIEW, OnCompactView)
ON_UPDATE_COMMAND_UI(ID_COMPACT_VIEW, OnUpdateCompactView)
ON_COMMAND(ID_SIMPLE_MODE, OnSimpleMode)
ON_UPDATE_COMMAND_UI(ID_SIMPLE_MODE, OnUpdateSimpleMode)
ON_COMMAND(ID_HIDE_CONFIGURATION, OnHideConfiguration)
ON_UPDATE_COMMAND_UI(ID_HIDE_CONFIGURATION, OnUpdateHideFlag)
ON_COMMAND(ID_HIDE_WIRELESS_TOOLS, OnHideWirelessTools)
ON_UPDATE_COMMAND_UI(ID_HIDE_WIRELESS_TOOLS, OnUpdateHideFlag)
ON_COMMAND(ID_TOOLBAR_LOCK, OnToolBarLock)
ON_UPDATE_COMMAND_UI(ID_TOOLBAR_LOCK, OnUpdateToolBarLock)
ON_COMMAND_RANGE(ID_TILE_VERTICAL, ID_TILE_VERTICAL, OnArrange)
ON_COMMAND_RANGE(ID_CASCADE, ID_CASCADE, OnArrange)
ON_COMMAND_RANGE(ID_WINDOW_CASCADE_STD, ID_WINDOW_TILE_VERT_STD, OnArrange)
ON_COMMAND(ID_WINDOW_TABBED, OnTabbed)
ON_UPDATE_COMMAND_UI(ID_WINDOW_TABBED, OnUpdateTabbed)
ON_COMMAND(ID_WINDOW_CYCLING, OnToggleWindowCycling)
ON_COMMAND(ID_SUPER_TACTICAL, OnUseSuperTactical)
ON_UPDATE_COMMAND_UI(ID_SUPER_TACTICAL, OnUpdateUseSuperTactical)
ON_COMMAND(ID_RESET_DOCKING_WINDOWS, OnResetDockingWindows)
ON_WM_SYSCOMMAND()
ON_COMMAND(ID_INFORMATION_BEEP, OnInformationBeep)
ON_NOTIFY(CBN_XTP_EXECUTE, ID_TOOL_BUTTON, OnToolExecute)
ON_COMMAND(ID_KML_EXPORT, OnKmlExportTool)
END_MESSAGE_MAP()

namespace {

// The leading separator is the stretching message area; the lock key indicators follow it from
// left to right.
constexpr UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

// The map is built on first call, so a registration made during static initialisation works
// whatever the order in which source files are initialised.
std::map<UINT, PaneContentClass>& PaneContents() {
    static std::map<UINT, PaneContentClass> contents;
    return contents;
}

// Both Volume ids show the one mixer view.
UINT ContentKey(UINT paneId) {
    return paneId == ID_PANE_VOLUME_COMPACT ? ID_PANE_VOLUME : paneId;
}

// Gives null when the running application object is of another class, so callers test the result
// before using it.
CVeltrimApp* TheApp() {
    return dynamic_cast<CVeltrimApp*>(AfxGetApp());
}

} // namespace

// A content with a create function replaces what was registered for the id; one without removes
// the entry. Registering under either Volume id serves both, because the key is folded first.
void RegisterPaneContent(UINT paneId, PaneContentClass content) {
    if (content.create)
        PaneContents()[ContentKey(paneId)] = std::move(content);
    else
        PaneContents().erase(ContentKey(paneId));
}

// The pointer leads into the map itself. It stays valid while other ids are added, but not once
// this entry is erased.
const PaneContentClass* FindPaneContent(UINT paneId) {
    auto found = PaneContents().find(ContentKey(paneId));
    return found == PaneContents().end() ? nullptr : &found->second;
}

// Picks the id by the difference of the two extents: 999 gives ID_PANE_VOLUME, 1000 gives
// ID_PANE_VOLUME_COMPACT. The content is the same either way, so only the pane's identity in the
// layout changes.
UINT CMainFrame::VolumePaneId() {
    const CScanApp* app = CScanApp::GetScanApp();
    return app->m_extent[1] - app->m_extent[0] < 1000 ? ID_PANE_VOLUME : ID_PANE_VOLUME_COMPACT;
}

// Both settings are read before the window exists because OnCreate uses them, one to decide on
// tabs and the other to decide on the super tactical pane.
CMainFrame::CMainFrame() {
    CScanApp* app = CScanApp::GetScanApp();
    windowArrange = app->GetProfileIntA("Settings", "WindowArrange", 0);
    useSuperTactical = app->GetProfileIntA("Settings", "UseSuperTacticalDisplay", 0);
}

CMainFrame::~CMainFrame() {
    TraceStep(kTraceSource, __LINE__);
    // OnDestroy merely closes the splash screen; the object itself is deleted here if it still
    // exists.
    if (splash_) delete splash_.data();
}

// The base call creates the window and so runs OnCreate, which sets up the command bars. Shortcuts
// can be loaded only after that, as there is no shortcut manager earlier.
BOOL CMainFrame::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
    if (!CXTPMDIFrameWnd::LoadFrame(resourceId, style, parent, context)) return FALSE;
    if (CXTPCommandBars* bars = GetCommandBars()) bars->GetShortcutManager()->LoadShortcuts("CommandBars");
    return TRUE;
}

// With the focus in a docking frame, that frame gets the command first. If it declines, the search
// goes on at CMDIFrameWnd, passing over the CXTPMDIFrameWnd level. The test against this keeps the
// frame from calling itself without end.
BOOL CMainFrame::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    CWnd* focus = CWnd::GetFocus();
    CFrameWnd* frame = focus ? focus->GetParentFrame() : nullptr;
    if (frame && frame != this && frame->IsKindOf(RUNTIME_CLASS(CDockingFrameWnd))) {
        if (frame->OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
        return CMDIFrameWnd::OnCmdMsg(id, code, extra, handlerInfo);
    }
    return CXTPMDIFrameWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

// Offers the command to the focused docking frame as a message. A nonzero answer means it was
// handled; zero lets the main frame handle it as usual.
BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam) {
    CWnd* focus = CWnd::GetFocus();
    CFrameWnd* frame = focus ? focus->GetParentFrame() : nullptr;
    if (frame && frame != this && frame->IsKindOf(RUNTIME_CLASS(CDockingFrameWnd)) &&
        frame->SendMessage(WM_COMMAND, wParam, lParam) != 0)
        return TRUE;
    return CXTPMDIFrameWnd::OnCommand(wParam, lParam);
}

// ---- Creation ----

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
    TraceStep(kTraceSource, __LINE__);
    // Returning -1 from here makes Windows destroy the new window, so each failed step that does
    // so ends the creation of the frame.
    if (CXTPMDIFrameWnd::OnCreate(cs) == -1) return -1;
    CScanApp* app = CScanApp::GetScanApp();

    TraceStep(kTraceSource, __LINE__);
    if (!statusBar.Create(this, WS_CHILD | WS_VISIBLE, AFX_IDW_STATUS_BAR) ||
        !statusBar.SetIndicators(kIndicators, int(std::size(kIndicators))))
        return -1;

    TraceStep(kTraceSource, __LINE__);
    if (!InitCommandBars()) return -1;
    CXTPCommandBars* bars = GetCommandBars();
    CVeltrimApp* veltrim = TheApp();
    // The menu comes from the application's chosen resource, or from IDR_MAINFRAME when the
    // application is not a CVeltrimApp.
    CXTPMenuBar* menuBar = bars->SetMenu("Menu Bar", veltrim ? veltrim->mainResourceId : IDR_MAINFRAME);
    if (!menuBar) return -1;
    // The menu bar is handed a bare pointer, so the font is held in a member to outlive this
    // function.
    menuBarFont_ = CVeltrimApp::MakeFont(app->m_menuBarFont);
    menuBar->SetFont(menuBarFont_.get(), TRUE);

    TraceStep(kTraceSource, __LINE__);
    mainToolBar = bars->Add("Main", BarPosition::Top);
    if (!mainToolBar || !mainToolBar->LoadToolBar(IDR_MAINFRAME)) return -1;
    // The saved state is loaded once the menu bar and the toolbar both exist, under the same key
    // that OnClose saves to.
    LoadCommandBars("CommandBars");
    mainToolBar->EnableCustomizeEntry(FALSE);
    InitMainToolBar();

    TraceStep(kTraceSource, __LINE__);
    // The manager has to be attached to this frame before the first CreateDockingPane below.
    paneManager.InstallDockingPanes(this, TRUE);
    paneManager.SetTheme(1);

    TraceStep(kTraceSource, __LINE__);
    // A theme chosen earlier in the start is kept; theme 0 is set only when there is no paint
    // manager yet.
    if (!CXTPPaintManager::IsCreated()) CXTPPaintManager::SetTheme(0);
    ApplyPaintTheme(bars);

    TraceStep(kTraceSource, __LINE__);
    if (!app->m_audioOff) CreateDockingPane(VolumePaneId(), "Volume", IDI_VOLUME_PANE, CSize(300, 120), 0x11);
    if (useSuperTactical)
        CreateDockingPane(ID_PANE_SUPER_TACTICAL, "Super Tactical View", IDI_SUPER_TACTICAL, CSize(300, 120),
                          1);
    // A GPS receiver, an attitude and heading reference or a digital compass feeds the GPS pane.
    const std::string ini = app->ConfigurationFile();
    // One match of the three is enough. A missing section or key reads as 0, which equals none of
    // the types, so an unconfigured device brings up no pane.
    if (GetPrivateProfileIntA("GPS", "Type", 0, ini.c_str()) == 24 ||
        GetPrivateProfileIntA("AHRS", "Type", 0, ini.c_str()) == 122 ||
        GetPrivateProfileIntA("DCM", "Type", 0, ini.c_str()) == 110)
        CreateDockingPane(ID_PANE_GPS, "GPS", IDI_GPS_PANE, CSize(200, 120), 1);

    TraceStep(kTraceSource, __LINE__);
    paneManager.SetTheme(2);
    paneManager.SetThemedFloatingFrames(TRUE);

    TraceStep(kTraceSource, __LINE__);
    // This comes after the panes are created, since a saved layout can only arrange panes that the
    // manager already knows. On a first run there is nothing to restore: firstRun is set instead,
    // which makes CleanUpPanes hide every pane.
    if (app->GetProfileIntA("Settings", "DockingWindowsInit", 0) != 0) {
        CDockingPaneLayout layout;
        if (layout.Load("PaneLayout")) {
            paneManager.SetLayout(&layout);
        } else {
            // Without a saved layout, the panes that have no content yet are hidden and those
            // already filled stay as they are.
            for (CDockingPane* pane : paneManager.GetPaneList())
                if (!pane->IsValid()) paneManager.HidePane(pane);
        }
    } else {
        firstRun = 1;
        app->WriteProfileInt("Settings", "DockingWindowsInit", 1);
    }

    TraceStep(kTraceSource, __LINE__);
    // The setting holds the id of the arrange command itself, so it is compared directly with the
    // menu id.
    if (windowArrange == int(ID_WINDOW_TABBED)) {
        mdiTabs.Attach(this, TRUE, 64);
        mdiTabs.SetBorderGap(0);
    }

    TraceStep(kTraceSource, __LINE__);
    ShowSplashScreen();
    // The timer message is handled only when the message loop runs, so the panes are cleaned up
    // after the creation of the frame has finished.
    SetTimer(kTimerPaneCleanUp, kPaneCleanUpMs);
    return 0;
}

// Returns null, and makes no pane, when no content is registered for the id; this keeps empty
// panes off the screen. The pane made here has no window in it until OnDockingPaneNotify is told
// that it is being shown.
CDockingPane* CMainFrame::CreateDockingPane(UINT id, LPCSTR title, UINT iconId, CSize size, DWORD options) {
    if (!FindPaneContent(id)) return nullptr;
    CDockingPane* pane = paneManager.CreatePane(id, CRect(0, 0, size.cx, size.cy), DockDirection::Left);
    if (!pane) return nullptr;
    pane->SetTitle(title);
    pane->SetIconId(iconId);
    pane->SetOptions(options);
    return pane;
}

void CMainFrame::ShowSplashScreen() {
    if (CVeltrimApp* app = TheApp()) splash_ = app->SplashScreen(7, IDB_SPLASH);
}

// ---- Shutdown ----

void CMainFrame::OnClose() {
    TraceStep(kTraceSource, __LINE__);
    CVeltrimApp* app = TheApp();
    // Settings are held back before the close is attempted. If the user calls the close off, the
    // end of this method writes them after all.
    if (app) app->KeepSettingsForExit();
    CDockingPaneLayout layout;
    // The layout is taken while the panes still exist; after the base call they may be gone.
    paneManager.GetLayout(&layout);
    layout.Save("PaneLayout");
    // While the toolbars are locked nothing is saved, so the next start gets the arrangement saved
    // last.
    if (!toolBarLock) SaveCommandBars("CommandBars");
    CXTPMDIFrameWnd::OnClose(); // the window may be gone from here on: no member is used
    // Called off (a document kept open): the program goes on, and so do its writes.
    if (app && app->GetMainWnd()) app->WriteSettingsKeptForExit();
}

void CMainFrame::OnDestroy() {
    TraceStep(kTraceSource, __LINE__);
    // The dock state is binary, so it is stored as Base64 text. It has to be read before the base
    // class handles the destruction.
    if (QMainWindow* window = MainWindow())
        CScanApp::GetScanApp()->WriteProfileStringA("MainWindow", "DockState",
                                                    window->saveState().toBase64().constData());
    if (CVeltrimApp* app = TheApp()) app->SaveWindowPosition(this, "MainWindow");
    // The timers are stopped without asking which are running; stopping one that was not started
    // does no harm.
    KillTimer(kTimerWindowCycling);
    KillTimer(kTimerWizardResume);
    KillTimer(kTimerPaneCleanUp);
    if (splash_) splash_->close();
    CXTPMDIFrameWnd::OnDestroy();
}

// ---- Handlers, in the order of the map ----

void CMainFrame::OnEmptyUpdate(CCmdUI* cmdUI) {
    // Keeps the menu items of the empty commands enabled, although choosing them does nothing.
    cmdUI->Enable(TRUE);
}

void CMainFrame::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
    CXTPMDIFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
}

void CMainFrame::OnTimer(UINT_PTR id) {
    CXTPMDIFrameWnd::OnTimer(id);
    switch (id) {
    case kTimerWindowCycling:
        // Each tick moves the activation on to the next document window.
        if (CMDIClientWnd* client = GetMDIClient()) client->SendMessage(WM_MDINEXT);
        break;
    case kTimerWizardResume:
        // Only once every document window is closed: the wizard needs the desktop to itself.
        if (!MDIGetActive()) {
            // The timer is stopped before the hook runs. A wizard with a message loop of its own
            // would otherwise let the next tick start it again.
            KillTimer(kTimerWizardResume);
            if (resumeWizardHook) resumeWizardHook(this);
        }
        break;
    case kTimerPaneCleanUp:
        // This timer serves as a one-shot, so it is stopped on its first tick.
        KillTimer(kTimerPaneCleanUp);
        CleanUpPanes();
        break;
    default:
        break;
    }
}

// Makes every pane that is to start hidden create its content once (shown), then hides it:
// the GPS pane always, every pane on a first run.
void CMainFrame::CleanUpPanes() {
    for (CDockingPane* pane : paneManager.GetPaneList()) {
        // On later runs only the GPS pane gets past this test; the others stay as the restored
        // layout left them.
        if (pane->GetID() != ID_PANE_GPS && !firstRun) continue;
        // Showing sends the notification that creates the content, so hiding alone would leave the
        // pane without any.
        paneManager.ShowPane(pane);
        paneManager.HidePane(pane);
    }
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
    CXTPMDIFrameWnd::OnSize(type, cx, cy);
    // Restoring or maximising lifts the mute whatever the setting says, so a setting changed while
    // minimised cannot leave the sound off. Other size types leave the mute as it is.
    if (type == SIZE_RESTORED || type == SIZE_MAXIMIZED)
        CAudioLog::MasterMute(0);
    else if (type == SIZE_MINIMIZED && CScanApp::GetScanApp()->m_muteWhenNotActive)
        CAudioLog::MasterMute(1);
}

LRESULT CMainFrame::OnRecalcLayoutMessage(WPARAM, LPARAM) {
    TraceStep(kTraceSource, __LINE__);
    RecalcLayout(TRUE);
    return 0;
}

// The message ends here and is not passed on to the base class.
void CMainFrame::OnSettingChange(UINT, LPCSTR) {}

// Handles two reports of the docking manager. A pane about to be shown without content gets it
// created, and the answer is 1 whether or not anything was made; a docked pane is resized to its
// content, and the answer is 0.
LRESULT CMainFrame::OnDockingPaneNotify(WPARAM code, LPARAM data) {
    if (code == DOCKINGPANE_SHOWWINDOW) {
        auto* pane = reinterpret_cast<CDockingPane*>(data);
        if (!pane || pane->IsValid()) return 1;
        const UINT id = pane->GetID();
        if (id == ID_PANE_VOLUME || id == ID_PANE_VOLUME_COMPACT) {
            // The pane is remembered before its content is made, because attaching can report a
            // docked pane at once and the branch below recognises it by this pointer.
            volumePane = pane;
            CreatePaneContent(pane, "Volume", mixerView);
        } else if (id == ID_PANE_GPS) {
            // A pane already remembered means the content was dealt with before, so a repeated
            // report creates no second window.
            if (gpsPane) return 1;
            gpsPane = pane;
            CreatePaneContent(pane, "GPS", gpsBar);
        } else if (id == ID_PANE_SUPER_TACTICAL) {
            if (superTacticalPane) return 1;
            superTacticalPane = pane;
            CreatePaneContent(pane, "Super Tactical View", superTacticalView);
        }
        return 1;
    }
    if (code == DOCKINGPANE_ACTION) {
        auto* action = reinterpret_cast<DockingPaneAction*>(data);
        if (!action || action->action != kPaneActionDocked || !action->pane) return 0;
        CDockingPane* pane = action->pane;
        // Both the pane and its content must be known; a pane still waiting for its content is
        // left alone.
        if (pane == volumePane && mixerView)
            FixPaneSize(pane, mixerView);
        else if (pane == gpsPane && gpsBar)
            FixPaneSize(pane, gpsBar);
        else if (pane == superTacticalPane && superTacticalView)
            FixPaneSize(pane, superTacticalView);
        return 0;
    }
    return 0;
}

// Creates the registered content as a child of the frame and attaches it to the pane. The caller's
// pointer is passed by reference, so it is set during the call and not just after it. With no
// registration it is left unchanged; a factory that returns null leaves it null and the pane
// empty.
void CMainFrame::CreatePaneContent(CDockingPane* pane, LPCSTR title, CWnd*& member) {
    const PaneContentClass* content = FindPaneContent(pane->GetID());
    if (!content) return;
    member = content->create();
    if (!member) return;
    member->Create(nullptr, title, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 120), this, pane->GetID());
    // The member is set first: attaching reports the docked pane, whose size needs the content.
    pane->Attach(member);
}

// A content with a size of its own fixes the pane to it; the others only lay out again.
void CMainFrame::FixPaneSize(CDockingPane* pane, CWnd* content) {
    const PaneContentClass* contentClass = content ? FindPaneContent(pane->GetID()) : nullptr;
    if (contentClass && contentClass->paneSize) {
        // Equal minimum and maximum leave no room to drag: a content reporting 200 by 120 holds
        // the pane at exactly that.
        const CSize size = contentClass->paneSize(content);
        pane->SetMinTrackSize(size);
        pane->SetMaxTrackSize(size);
    }
    paneManager.RecalcFrameLayout(pane, FALSE);
    paneManager.RedrawPanes();
}

LRESULT CMainFrame::OnAnswerZero(WPARAM, LPARAM) {
    return 0;
}

// ---- The super tactical display (radio views call it on every status refresh) ----
void CMainFrame::UpdateSuperTactical(Rig* rig, BYTE scanMode, device* deviceStatus, DWORD a, DWORD b) {
    // The view is kept as a plain CWnd, so the cast finds out whether it accepts updates. A null
    // view also casts to null, which makes the window handle test after it valid. Reports that
    // arrive while the view has no window are dropped.
    auto* display = dynamic_cast<CSuperTacticalUpdates*>(superTacticalView);
    if (!display || !superTacticalView->m_hWnd) return;
    try {
        display->QueueUpdate(rig, scanMode, deviceStatus, a, b);
    } catch (...) {
        // A report the display cannot take is lost; the radio window goes on.
    }
}
