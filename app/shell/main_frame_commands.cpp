// The commands the main frame handles itself: the look, the clock panes, the tool windows and
// Help, file kinds, the wizard, the engine trace, the toolbar's flags and lock, the window
// arrangements and cycling, the Super Tactical View and the docking panes.
#include "mfc/precompiled.h"

#include "shell/MainFrm.h"

#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "dravik/ui/scan_colors.h"
#include "dravik/ui/window_bases.h"
#include "engine/scan_api.h"
#include "mfc/cmd_ui.h"
#include "mfc/doc_template.h"
#include "mfc/refusal.h"
#include "mfc/view.h"
#include "shell/Veltrim.h"
#include "shell/help_view.h"
#include "shell/resource.h"
#include "shell/skins.h"
#include "shell/tools.h"
#include "toolkit/command_bars.h"
#include "toolkit/theme.h"
#include "toolkit/tool_bar.h"
#include "win/dialogs.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <string>

namespace {

// These are 0xF020 to 0xF02F: sixteen ids that differ only in the low four bits, which Windows
// keeps for itself in a system command. OnSysCommand therefore takes the whole range as minimise.
constexpr UINT kMinimiseFirst = 61472;
constexpr UINT kMinimiseLast = 61487;

// Null when there is no application object or it is of another class, so each handler tests the
// result before using it.
CVeltrimApp* CommandsApp() {
    return dynamic_cast<CVeltrimApp*>(AfxGetApp());
}

// The handlers use this result without a test, so they need the application object to exist.
CScanApp* Scan() {
    return CScanApp::GetScanApp();
}

// The (style, theme) pair of each visual theme command.
constexpr std::pair<int, int> kThemePairs[] = {{0, 0}, {0, 1}, {1, 2}, {1, 3}};

} // namespace

// ---- The look ----

void CMainFrame::OnVisualTheme(UINT id) {
    CVeltrimApp* app = CommandsApp();
    if (!app || id < ID_VISUAL_THEME_FIRST || id > ID_VISUAL_THEME_LAST) return;
    // The test above keeps the index inside the table, which holds only as long as the last theme
    // id is at most the first plus 3. The first id plus 2, for example, picks style 1 and theme 2.
    const auto [style, theme] = kThemePairs[id - ID_VISUAL_THEME_FIRST];
    // The theme in use already: nothing changes to show it, so the word says it.
    if (app->visualStyle == uint32_t(style) && app->visualTheme == uint32_t(theme))
        return ShowNotice("Theme " + std::to_string(id - ID_VISUAL_THEME_FIRST + 1) + " is the theme in use");
    app->visualStyle = uint32_t(style);
    app->visualTheme = uint32_t(theme);
    // Both keys must be written before ApplyPaintTheme runs, because it reads the pair back from
    // them and overwrites the two members. Without the writes the old theme would return at once.
    app->WriteSuiteProfileInt("Settings", "VisualTheme", theme);
    app->WriteSuiteProfileInt("Settings", "VisualStyle", style);
    app->AdjustColors(kThemeDefaultsIndex);
    ApplyPaintTheme(GetCommandBars());
}

void CMainFrame::OnUpdateVisualTheme(CCmdUI* cmdUI) {
    CVeltrimApp* app = CommandsApp();
    // The theme number alone finds the item, since in kThemePairs it equals the command's offset:
    // theme 3 ticks the first id plus 3. A new pair must keep to that.
    cmdUI->SetCheck(app && cmdUI->m_nID == ID_VISUAL_THEME_FIRST + app->visualTheme);
}

// The pair comes from the suite keys a theme command writes, so a chosen theme stays for the
// run and the next one starts with it.
void CMainFrame::ApplyPaintTheme(CXTPCommandBars*) {
    if (CVeltrimApp* app = CommandsApp()) {
        // A stored value out of range is pulled to the nearest end: 9 becomes theme 3 and -1
        // becomes theme 0. A missing key gives 0.
        app->visualTheme = uint32_t(std::clamp(app->GetSuiteProfileInt("Settings", "VisualTheme", 0), 0, 3));
        app->visualStyle = uint32_t(std::clamp(app->GetSuiteProfileInt("Settings", "VisualStyle", 0), 0, 1));
    }
    CXTPPaintManager::SetTheme(2);
}

// ---- The clock panes ----

void CMainFrame::UpdateClockPane(CCmdUI* cmdUI, int paneIndex, const char* format) {
    // Only a pane the frame has: none is assigned until a status bar layout asks for one.
    if (paneIndex < 0 || !statusBar.m_hWnd || paneIndex >= statusBar.GetCount()) return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[128] = "";
    // strftime returns 0 when the text does not fit, and the buffer's contents are then
    // unspecified, so it is emptied before anything measures or shows it.
    if (!localtime_r(&now, &local) || std::strftime(text, sizeof text, format, &local) == 0) text[0] = '\0';
    QWidget* bar = statusBar.GetWidget();
    const int width = bar ? QFontMetrics(bar->font()).horizontalAdvance(QString::fromLocal8Bit(text)) : 0;
    UINT id = 0, style = 0;
    int oldWidth = 0;
    // The pane's id and style are read first so that they can be handed back unchanged; only the
    // width is new. It is measured from the present text at every update, so the pane follows the
    // text as it grows or shrinks.
    statusBar.GetPaneInfo(paneIndex, id, style, oldWidth);
    statusBar.SetPaneInfo(paneIndex, id, style, width);
    cmdUI->SetText(text);
    cmdUI->Enable(TRUE);
}

void CMainFrame::OnUpdateDatePane(CCmdUI* cmdUI) {
    UpdateClockPane(cmdUI, datePaneIndex, "%x");
}

void CMainFrame::OnUpdateTimePane(CCmdUI* cmdUI) {
    UpdateClockPane(cmdUI, timePaneIndex, "%X");
}

// ---- Tool windows and Help ----

void CMainFrame::ToggleToolWindow(UINT templateId) {
    // A pointer to member lets this one function serve every row of kToolWindows. It picks which
    // of the frame's members to work on, and the reference below then reads and writes that member
    // itself.
    CFrameWnd* CMainFrame::*remembered = ToolWindowMember(templateId);
    if (!remembered) return;
    CFrameWnd*& member = this->*remembered;
    // A member that is set means the window is open, so the same command closes it. Callers that
    // only want the window open must test the member first, as ShowHelp does.
    if (member) {
        member->DestroyWindow();
        member = nullptr;
        return;
    }
    CVeltrimApp* app = CommandsApp();
    CMultiDocTemplate* docTemplate = app ? app->DocTemplate(templateId) : nullptr;
    // No template, no window: nothing describes one for this command, and the operator is told.
    if (!docTemplate) return ::TellWindowNotAvailable(m_hWnd, ToolWindowTitle(templateId));
    auto* doc = new CGenericDoc;
    CFrameWnd* frame = docTemplate->CreateNewFrame(doc, nullptr);
    // Without a frame nothing has taken charge of the new document, so it is deleted here and the
    // member stays null; the next command tries again.
    if (!frame) {
        delete doc;
        return;
    }
    // The member is set before InitialUpdateFrame, so code that runs during the first update
    // already finds the window marked as open. The generic frame is given the address of the
    // member, not its value, so that address must stay valid while the frame can use it.
    member = frame;
    if (auto* generic = dynamic_cast<CGenericFrame*>(frame)) generic->RegisterOpener(&member);
    docTemplate->InitialUpdateFrame(frame, nullptr, TRUE);
}

void CMainFrame::OnToggleGenericWindow28508() {
    ToggleToolWindow(ID_AUDIO_PLAYER);
}

// One System Builder at most: the command brings an open one to the front.
void CMainFrame::OnSystemBuilder() {
    if (systemBuilderFrame) {
        if (MDIGetActive() == systemBuilderFrame) return ShowNotice("The System Builder is open");
        systemBuilderFrame->ActivateFrame();
        return;
    }
    CVeltrimApp* app = CommandsApp();
    CMultiDocTemplate* docTemplate = app ? app->DocTemplate(ID_SYSTEM_BUILDER) : nullptr;
    if (!docTemplate) return ::TellWindowNotAvailable(m_hWnd, "System Builder");
    // From here the steps are those of ToggleToolWindow, but the frame is remembered in
    // systemBuilderFrame. That member has no row in kToolWindows, so the toggle never closes this
    // window.
    auto* doc = new CGenericDoc;
    CFrameWnd* frame = docTemplate->CreateNewFrame(doc, nullptr);
    if (!frame) {
        delete doc;
        return;
    }
    systemBuilderFrame = frame;
    if (auto* generic = dynamic_cast<CGenericFrame*>(frame)) generic->RegisterOpener(&systemBuilderFrame);
    docTemplate->InitialUpdateFrame(frame, nullptr, TRUE);
}

namespace {

// The main frame's tool windows: the member that remembers the open one, and the title a
// command that cannot open it names.
struct ToolWindow {
    UINT id;
    CFrameWnd* CMainFrame::*member;
    const char* title;
};
// The id in a row does three jobs: it is the key for the lookups below, the template id that
// ToggleToolWindow asks the application for, and the command id that OnUpdateToolWindow matches
// for its tick. A window added here needs the same number in all three places.
constexpr ToolWindow kToolWindows[] = {
    {ID_AUDIO_PLAYER, &CMainFrame::audioPlayerFrame, "Audio Player"},
    {ID_PROGRAMMING_MANAGER, &CMainFrame::programmingManagerFrame, "Radio Programming Manager"},
    {ID_SCANNER_MANAGER, &CMainFrame::scannerManagerFrame, "PRO-96 V Scanner Manager"},
    {ID_TOOL_WINDOW_27249, &CMainFrame::toolFrame27249, "Web Grabber"},
    {ID_HELP_WINDOW, &CMainFrame::helpFrame, "Help"},
};

} // namespace

// The two managers' windows have no view in this version: their commands say so.
void CMainFrame::OnToggleProgrammingManager() {
    ToggleToolWindow(ID_PROGRAMMING_MANAGER);
}

void CMainFrame::OnToggleScannerManager() {
    ToggleToolWindow(ID_SCANNER_MANAGER);
}

void CMainFrame::OnToggleGenericWindow27249() {
    ToggleToolWindow(ID_TOOL_WINDOW_27249);
}

// Returns which member remembers the window, not the window itself. Null means that the id has no
// row; a valid result can still lead to a null frame, which means the window is closed.
CFrameWnd* CMainFrame::*CMainFrame::ToolWindowMember(UINT templateId) {
    for (const ToolWindow& window : kToolWindows)
        if (window.id == templateId) return window.member;
    return nullptr;
}

std::string CMainFrame::ToolWindowTitle(UINT templateId) {
    for (const ToolWindow& window : kToolWindows)
        if (window.id == templateId) return window.title;
    return "tool";
}

// Lists the command ids that this class's own message map updates, with each range written out: an
// entry from 100 to 102 adds 100, 101 and 102. Base class maps are not searched, and an id that
// appears in two entries is listed twice.
std::vector<UINT> CMainFrame::UpdatedCommandIds() {
    std::vector<UINT> ids;
    // The test against firstId is for a range that ends at the largest UINT: the next step wraps
    // to 0, which is below a firstId above 0, and the loop stops.
    for (const MessageMapEntry* entry = GetThisMessageMap()->entries; entry->kind != MapEntryKind::End;
         ++entry)
        if (entry->kind == MapEntryKind::UpdateUI)
            for (UINT id = entry->firstId; id >= entry->firstId && id <= entry->lastId; ++id)
                ids.push_back(id);
    return ids;
}

// An id the list leaves out ticks nothing: it never shows another window's state.
void CMainFrame::OnUpdateToolWindow(CCmdUI* cmdUI) {
    CFrameWnd* CMainFrame::*member = ToolWindowMember(cmdUI->m_nID);
    cmdUI->SetCheck(member != nullptr && this->*member != nullptr);
}

// ---- Trunking IDs, file kinds, wizard ----

void CMainFrame::OnTrunkingIdFormat() {
    TraceStep(kTraceSource, __LINE__);
    scan_select_id_format();
}

void CMainFrame::OnOpenFileKind(UINT id) {
    TraceStep(kTraceSource, __LINE__);
    CVeltrimApp* app = CommandsApp();
    if (!app) return;
    const auto* kind = std::find_if(std::begin(kFileKindCommands), std::end(kFileKindCommands),
                                    [id](const FileKindCommand& k) { return k.command == id; });
    // Three cases end with no template: the command is not in the list, its row has template id 0,
    // or the application has no template for that id. All three lead to the notice below, which
    // says "File" when there is no row to take a title from.
    CMultiDocTemplate* docTemplate = kind != std::end(kFileKindCommands) && kind->templateId
                                         ? app->DocTemplate(kind->templateId)
                                         : nullptr;
    if (docTemplate) return app->OnFileOpen(docTemplate);
    // No window of this version reads that kind of file: the operator is told, not left waiting.
    ::TellWindowNotAvailable(m_hWnd, kind != std::end(kFileKindCommands) ? kind->title : "File");
}

void CMainFrame::OnRunWizard() {
    if (MDIGetActive()) {
        MessageBeep(MB_ICONINFORMATION);
        MessageBoxA(m_hWnd, "You must close all windows before you can use the wizard.", "Close All Windows",
                    MB_OK | MB_ICONWARNING);
        return;
    }
    if (runWizardHook) runWizardHook(this);
}

// ---- Engine trace ----

void CMainFrame::OnEngineTrace() {
    // An answer above 0 is taken to mean that tracing is on, so the command turns it off and stops
    // there. Otherwise it starts a trace into Engine.dmp, and a success message shows the path of
    // that file.
    if (scan_trace_control(1, nullptr) > 0) {
        scan_trace_control(0, nullptr);
        MessageBeep(MB_ICONINFORMATION);
        MessageBoxA(m_hWnd, "Engine trace dump has been turned off.", "Engine Trace",
                    MB_OK | MB_ICONINFORMATION);
        return;
    }
    const std::string path = Scan()->MakeDocPath("Engine.dmp");
    // A file that cannot be opened leaves tracing off: say so and name it.
    if (scan_trace_control(255, path.c_str()) == -1) {
        MessageBeep(MB_ICONERROR);
        const std::string text = "The engine trace file \"" + path + "\" could not be opened.";
        MessageBoxA(m_hWnd, text.c_str(), "Engine Trace", MB_OK | MB_ICONERROR);
        return;
    }
    MessageBeep(MB_ICONINFORMATION);
    MessageBoxA(m_hWnd, path.c_str(), "Engine Trace Now On", MB_OK | MB_ICONINFORMATION);
}

// ---- Compact view, simple mode, toolbar flags and lock ----

bool CMainFrame::SimpleModeInForce() const {
    // Forced simple mode counts as much as the operator's own choice but is kept apart from it, so
    // OnSimpleMode can change and save the choice without touching the forced state.
    CVeltrimApp* app = CommandsApp();
    return app && (app->m_simpleMode || app->forcedSimpleMode);
}

void CMainFrame::OnCompactView() {
    CVeltrimApp* app = CommandsApp();
    if (!app) return;
    app->useCompactView = app->useCompactView ? 0 : 1;
    app->WriteProfileInt("Settings", "UseCompactView", int(app->useCompactView));
}

void CMainFrame::OnUpdateCompactView(CCmdUI* cmdUI) {
    CVeltrimApp* app = CommandsApp();
    cmdUI->SetCheck(app && app->useCompactView);
}

void CMainFrame::OnSimpleMode() {
    CVeltrimApp* app = CommandsApp();
    if (!app) return;
    app->m_simpleMode = !app->m_simpleMode;
    app->WriteProfileInt("Settings", "UseSimpleMode", app->m_simpleMode ? 1 : 0);
    if (app->m_simpleMode) {
        // The two handlers called here are toggles, so each stored flag is put to 0 first. Each
        // call then turns it to 1, whatever it was before; without the writes a flag already at 1
        // would flip to 0.
        app->WriteProfileInt("Settings", "ToolBarHideConfiguration", 0);
        OnHideConfiguration();
        app->WriteProfileInt("Settings", "ToolBarHideAdvancedTools", 0);
        OnHideWirelessTools();
    }
    // The reset runs whether the mode was turned on or off, and its first-time steps leave both
    // stored flags at 0. In simple mode the wireless tools stay hidden even so, because
    // OnHideWirelessTools also looks at the mode.
    OnResetToolBar(0, 0);
}

void CMainFrame::OnUpdateSimpleMode(CCmdUI* cmdUI) {
    CVeltrimApp* app = CommandsApp();
    cmdUI->Enable(app && !app->forcedSimpleMode);
    cmdUI->SetCheck(SimpleModeInForce());
}

void CMainFrame::OnHideWirelessTools() {
    CScanApp* app = Scan();
    const int hide = app->GetProfileIntA("Settings", "ToolBarHideAdvancedTools", 0) ? 0 : 1;
    app->WriteProfileInt("Settings", "ToolBarHideAdvancedTools", hide);
    if (!mainToolBar) return;
    // Simple mode hides the tools whatever the flag says. The flag still flips in storage, and it
    // decides again once the mode is off.
    const BOOL hidden = hide == 1 || SimpleModeInForce();
    for (UINT id : kWirelessTools)
        if (CXTPControl* control = mainToolBar->FindControl(id))
            control->SetHideFlag(kControlHideByRequest, hidden);
    mainToolBar->OnInitialUpdate();
    mainToolBar->Refresh();
}

void CMainFrame::OnHideConfiguration() {
    CScanApp* app = Scan();
    app->WriteProfileInt("Settings", "ToolBarHideConfiguration",
                         app->GetProfileIntA("Settings", "ToolBarHideConfiguration", 0) ? 0 : 1);
    if (!mainToolBar) return;
    mainToolBar->OnInitialUpdate();
    mainToolBar->Refresh();
}

void CMainFrame::OnUpdateHideFlag(CCmdUI* cmdUI) {
    // Both hide commands share this handler; an id other than the wireless one reads the
    // configuration key. The tick shows the stored flag, so in simple mode the disabled item can
    // be unticked while the wireless tools are hidden.
    const char* key =
        cmdUI->m_nID == ID_HIDE_WIRELESS_TOOLS ? "ToolBarHideAdvancedTools" : "ToolBarHideConfiguration";
    cmdUI->Enable(!SimpleModeInForce());
    cmdUI->SetCheck(Scan()->GetProfileIntA("Settings", key, 0) != 0);
}

void CMainFrame::OnToolBarLock() {
    toolBarLock = toolBarLock ? 0 : 1;
    if (CXTPCommandBars* bars = GetCommandBars()) bars->SetAllowRearrange(!toolBarLock);
    Scan()->WriteProfileInt("MainFrame", "ToolBarLock", toolBarLock);
    if (mainToolBar) {
        mainToolBar->Refresh();
        mainToolBar->OnInitialUpdate();
    }
    // The layout is saved only when the lock goes on, that is, when the operator has finished
    // arranging the bars. Unlocking saves nothing here.
    if (toolBarLock) SaveCommandBars("CommandBars");
}

void CMainFrame::OnUpdateToolBarLock(CCmdUI* cmdUI) {
    cmdUI->SetCheck(toolBarLock != 0);
}

void CMainFrame::InitMainToolBar() {
    CScanApp* app = Scan();
    if (mainToolBar)
        if (CXTPControl* control = mainToolBar->FindControl(27225))
            control->SetHideFlag(kControlHideByRequest, TRUE);
    // The member's present value is the default, so a profile without the key leaves the lock as
    // it was.
    toolBarLock = app->GetProfileIntA("MainFrame", "ToolBarLock", toolBarLock);
    if (CXTPCommandBars* bars = GetCommandBars()) bars->SetAllowRearrange(!toolBarLock);
    // A nonzero mark means that the first-time steps below were done before. The bar is then only
    // updated and redrawn, and the hide flags in the profile keep the operator's choice.
    if (app->GetProfileIntA("Settings", "ToolBarInit", 0) != 0) {
        if (mainToolBar) {
            mainToolBar->OnInitialUpdate();
            mainToolBar->Refresh();
        }
        return;
    }
    app->WriteProfileInt("Settings", "ToolBarHideConfiguration", 1);
    app->WriteProfileInt("Settings", "ToolBarHideAdvancedTools", 1);
    if (mainToolBar)
        for (UINT id : kFirstTimeHidden)
            if (CXTPControl* control = mainToolBar->FindControl(id))
                control->SetHideFlag(kControlHideByRequest, TRUE);
    // OnHideConfiguration flips what is stored, so 1 is written in order to end at 0. The wireless
    // flag below goes the same way, and that call also sets the hide flag of each wireless tool
    // afresh, so one hidden by the loop above stays hidden only in simple mode.
    app->WriteProfileInt("Settings", "ToolBarHideConfiguration", 1);
    OnHideConfiguration();
    app->WriteProfileInt("Settings", "ToolBarHideAdvancedTools", 1);
    OnHideWirelessTools();
    if (mainToolBar) mainToolBar->OnInitialUpdate();
    // The mark is written last, so a run that ends before this point does the first-time steps
    // again.
    app->WriteProfileInt("Settings", "ToolBarInit", 1);
}

LRESULT CMainFrame::OnResetToolBar(WPARAM, LPARAM) {
    // Clearing the mark is what sends InitMainToolBar through its first-time steps; with the mark
    // still set it would only redraw the bar.
    Scan()->WriteProfileInt("Settings", "ToolBarInit", 0);
    InitMainToolBar();
    return 0;
}

// ---- Window arrangements and cycling ----

void CMainFrame::OnArrange(UINT id) {
    mdiTabs.Detach();
    CMDIClientWnd* client = GetMDIClient();
    // Two commands lead to each of these arrangements, but only the standard id is stored, so
    // later comparisons need to know one value. An id that matches neither this test nor the next
    // tiles horizontally.
    if (id == ID_TILE_VERTICAL || id == ID_WINDOW_TILE_VERT_STD) {
        if (client) client->SendMessage(WM_MDITILE, MDITILE_VERTICAL);
        windowArrange = int(ID_WINDOW_TILE_VERT_STD);
    } else if (id == ID_CASCADE || id == ID_WINDOW_CASCADE_STD) {
        if (client) client->SendMessage(WM_MDICASCADE);
        windowArrange = int(ID_WINDOW_CASCADE_STD);
    } else {
        if (client) client->SendMessage(WM_MDITILE, MDITILE_HORIZONTAL);
        windowArrange = int(ID_WINDOW_TILE_HORZ_STD);
    }
    Scan()->WriteProfileInt("Settings", "WindowArrange", windowArrange);
}

void CMainFrame::OnTabbed() {
    CMDIChildWnd* active = MDIGetActive();
    if (!active) return;
    // Detaching first means that choosing the tabbed layout twice does not attach the tabs a
    // second time.
    mdiTabs.Detach();
    mdiTabs.Attach(this, TRUE, 64);
    mdiTabs.SetBorderGap(0);
    if (CMDIClientWnd* client = GetMDIClient()) client->SendMessage(WM_MDIMAXIMIZE, WPARAM(active->m_hWnd));
    CRect rect;
    GetWindowRect(&rect);
    // The frame grows by one pixel and goes straight back, say from 1000 to 1001 to 1000. Asking
    // for the size it already has would be no change of size, so no new layout would follow from
    // it. Both calls use the rectangle read before the first one.
    SetWindowPos(nullptr, 0, 0, rect.Width() + 1, rect.Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    SetWindowPos(nullptr, 0, 0, rect.Width(), rect.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    RedrawWindow(nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RecalcLayout();
    windowArrange = int(ID_WINDOW_TABBED);
    Scan()->WriteProfileInt("Settings", "WindowArrange", windowArrange);
}

void CMainFrame::OnUpdateTabbed(CCmdUI* cmdUI) {
    cmdUI->Enable(MDIGetActive() != nullptr);
    cmdUI->SetCheck(windowArrange == int(ID_WINDOW_TABBED));
}

void CMainFrame::OnToggleWindowCycling() {
    std::string title = GetTitle().GetString();
    const std::string suffix = kCyclingSuffix;
    // The suffix is taken off before the state is known, so it can never appear twice; it is added
    // again only when cycling starts.
    if (const auto at = title.find(suffix); at != std::string::npos) title.erase(at, suffix.size());
    // KillTimer doubles as the test of the state. Success means that cycling was on and has now
    // stopped; failure means that no such timer was running, so one is started.
    if (!KillTimer(kTimerWindowCycling)) {
        SetTimer(kTimerWindowCycling, kWindowCyclingMs);
        title += suffix;
    }
    SetTitle(title.c_str());
    OnUpdateFrameTitle(TRUE);
}

// ---- Panes ----

void CMainFrame::OnUseSuperTactical() {
    useSuperTactical = useSuperTactical ? 0 : 1;
    if (useSuperTactical) {
        // The pane may exist already, and a second one must not be made under the same id.
        if (!paneManager.FindPane(ID_PANE_SUPER_TACTICAL))
            CreateDockingPane(ID_PANE_SUPER_TACTICAL, "Super Tactical View", IDI_SUPER_TACTICAL,
                              CSize(300, 120), 1);
    } else if (CDockingPane* pane = paneManager.FindPane(ID_PANE_SUPER_TACTICAL)) {
        paneManager.DestroyPane(pane);
        // The pane is gone at this point, so both pointers are cleared to keep later code from
        // reaching into it.
        superTacticalPane = nullptr;
        superTacticalView = nullptr;
    }
    Scan()->WriteProfileInt("Settings", "UseSuperTacticalDisplay", useSuperTactical);
}

void CMainFrame::OnUpdateUseSuperTactical(CCmdUI* cmdUI) {
    cmdUI->SetCheck(useSuperTactical != 0);
}

void CMainFrame::OnResetDockingWindows() {
    // These panes are hidden, not destroyed, so the frame's pointers to them are left alone. An id
    // without a pane is skipped.
    for (UINT id : {VolumePaneId(), ID_PANE_GPS, ID_PANE_SUPER_TACTICAL})
        if (CDockingPane* pane = paneManager.FindPane(id)) paneManager.HidePane(pane);
    Scan()->WriteProfileInt("Settings", "DockingWindowsInit", 0);
}

void CMainFrame::OnSysCommand(UINT id, LPARAM lParam) {
    if (id >= kMinimiseFirst && id <= kMinimiseLast) {
        ShowWindow(SW_SHOWMINIMIZED);
        return;
    }
    // Default passes on the message being handled with its original parameters, which is why
    // lParam is not needed here.
    Default();
    (void)lParam;
}

void CMainFrame::OnInformationBeep() {
    MessageBeep(MB_ICONINFORMATION);
}

// ---- External tools ----

void CMainFrame::OnToolExecute(NMHDR* header, LRESULT* result) {
    const auto* notify = reinterpret_cast<NMXTPCONTROL*>(header);
    if (!notify || !notify->pControl) return;
    const DWORD tag = notify->pControl->GetTag();
    // Tag 0 marks a control that stands for no tool, as records are counted from 1. Such a control
    // leaves the result untouched, while a tag whose record is gone still sets it to 1.
    if (tag == 0) return;
    // The tag is the record's place in the list (counted from 1), looked up afresh.
    if (const CToolRec* tool = ToolForTag(tag)) LaunchTool(*tool);
    if (result) *result = 1;
}

void CMainFrame::OnKmlExportTool() {
    if (kmlExportHook) kmlExportHook();
}

// ---- Help ----

CView* CMainFrame::ShowHelp(UINT page) {
    // ToggleToolWindow would close a help window that is open, so it is called only when there is
    // none. The second test is needed because opening can fail.
    if (!helpFrame) {
        ToggleToolWindow(ID_HELP_WINDOW);
        if (helpFrame)
            if (CDocument* doc = helpFrame->GetActiveDocument()) doc->SetTitle("Help");
    }
    if (!helpFrame) return nullptr;
    CView* view = helpFrame->GetActiveView();
    // Page 0 asks for the window alone and leaves its contents as they are.
    if (page && view) {
        char address[64];
        // The text before the number must stay equal to kHelpPrefix in help_view.cpp, or Navigate
        // will not recognise the page. Its 15 characters, at most 10 digits and the final null fit
        // easily in 64.
        std::snprintf(address, sizeof address, "res://Corvell//%u", page);
        if (auto* help = dynamic_cast<CHelpView*>(view)) help->Navigate(address);
    }
    return view;
}
