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

#include "toolkit/docking_pane.h"
#include "toolkit/frame_base.h"
#include "toolkit/mdi_tab_strip.h"
#include "toolkit/status_bar.h"

#include <QDockWidget>
#include <QPointer>

#include <functional>
#include <memory>

class QSplashScreen;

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
inline constexpr UINT kPaneCleanUpMs = 1500;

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
// Registers (or, with an empty `create`, removes) the content class of pane `paneId`.
void RegisterPaneContent(UINT paneId, PaneContentClass content);
const PaneContentClass* FindPaneContent(UINT paneId);

// A floating frame of the program: commands typed while the focus is inside one are offered
// to it before the main frame's own routing.
class CDockingFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CDockingFrameWnd)
};

class CMainFrame : public CXTPMDIFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* parent = nullptr, CCreateContext* context = nullptr) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The Volume pane's id: the compact form when the desktop is less than 1000 pixels wider
    // than it is high.
    static UINT VolumePaneId();

    // ---- Hooks where later subsystems join ----
    // Runs the set-up wizard in resume mode (timer 2); the wizard's own subsystem installs it.
    std::function<void(CMainFrame* frame)> resumeWizardHook;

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
    DECLARE_MESSAGE_MAP()

private:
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
