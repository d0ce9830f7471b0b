// Command bars: state saved and loaded by name, buttons reaching the frame's message map and
// its update-UI, keyboard shortcuts.
#include "testing/ui/mdi_frame_fixture.h"
#include "toolkit_test_support.h"

#include "toolkit/frame_base.h"
#include "toolkit/theme.h"

#include "dravik/scan_app.h"
#include "mfc/cmd_ui.h"
#include "mfc/gdi.h"
#include "mfc/resources.h"
#include "testing/temporary_home.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>
#include <string>

namespace {

constexpr UINT kFrameId = 32000;
constexpr UINT kRun = 32101;       // handled
constexpr UINT kStop = 32102;      // handled, its update-UI may disable it
constexpr UINT kOrphan = 32103;    // no handler anywhere
constexpr UINT kWireless = 32104;  // handled; hidden by tests
constexpr UINT kGroupsBar = 32001; // three groups of buttons

void FillResources(CResourceModule& module) {
    module.AddString(kFrameId, "Toolkit Test");
    module.AddString(kRun, "Run the thing\nRun");
    module.AddString(kStop, "Stop the thing\nStop");
    module.AddMenu(kFrameId, MenuResource{{menu::Popup("&File", {menu::Item("&Run\tCtrl+K", kRun)})}});
    module.AddAccelerators(kFrameId, {{FVIRTKEY | FCONTROL, 'K', WORD(kRun)}});
    module.AddToolBar(kFrameId, ToolBarResource{0, 16, 15, {kRun, kStop, 0, kOrphan, kWireless}});
    module.AddToolBar(kGroupsBar, ToolBarResource{0, 16, 15, {kRun, 0, kStop, kOrphan, 0, kWireless}});
}
ResourceModuleRegistration resources("command bars test", &FillResources);

class BarFrame : public CXTPMDIFrameWnd {
public:
    int runs = 0;
    int stops = 0;
    int wireless = 0;
    int stopUpdates = 0; // the asks of kStop's update-UI
    bool stopEnabled = true;
    CXTPToolBar* mainBar = nullptr;
    CXTPToolBar* extraBar = nullptr;

protected:
    int OnCreate(LPCREATESTRUCT cs) {
        if (CXTPMDIFrameWnd::OnCreate(cs) == -1 || !InitCommandBars()) return -1;
        CXTPCommandBars* bars = GetCommandBars();
        if (!bars->SetMenu("Menu Bar", kFrameId)) return -1;
        mainBar = bars->Add("Main", BarPosition::Top);
        if (!mainBar || !mainBar->LoadToolBar(kFrameId)) return -1;
        extraBar = bars->Add("Extra", BarPosition::Top);
        if (!extraBar) return -1;
        extraBar->AddButton(kRun, "Run");
        return 0;
    }
    void OnRun() { ++runs; }
    void OnStop() { ++stops; }
    void OnWireless() { ++wireless; }
    void OnUpdateStop(CCmdUI* cmdUI) {
        ++stopUpdates;
        cmdUI->Enable(stopEnabled);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BarFrame, CXTPMDIFrameWnd)
ON_WM_CREATE()
ON_COMMAND(kRun, OnRun)
ON_COMMAND(kStop, OnStop)
ON_UPDATE_COMMAND_UI(kStop, OnUpdateStop)
ON_COMMAND(kWireless, OnWireless)
END_MESSAGE_MAP()

class CommandBarsTest : public MdiFrameFixture<BarFrame> {
protected:
    CommandBarsTest() : MdiFrameFixture("Toolkit", kFrameId) {}
    BarFrame* Open() { return MdiFrameFixture::Open(800, 600); }
    // What the application's idle time does for the main window's bars.
    void IdleUpdate() { frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE); }
    void ShowActive() {
        frame->ShowWindow(SW_SHOW);
        QWidget* window = frame->GetWidget();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    TemporaryVeltrimHome home;
};

TEST_F(CommandBarsTest, TheToolBarIsBuiltFromItsResourceInTheFrame) {
    Open();
    CXTPToolBar* bar = frame->GetCommandBars()->FindToolBar("Main");
    ASSERT_EQ(bar, frame->mainBar);
    ASSERT_EQ(bar->GetControlCount(), 5);
    EXPECT_EQ(bar->GetControl(0)->GetID(), kRun);
    EXPECT_EQ(bar->GetControl(0)->GetCaption(), "Run");
    EXPECT_TRUE(bar->GetControl(2)->GetAction()->isSeparator());
    EXPECT_EQ(bar->GetParent(), frame);
    auto* window = qobject_cast<QMainWindow*>(frame->GetWidget());
    EXPECT_EQ(window->toolBarArea(bar->Bar()), Qt::TopToolBarArea);
    EXPECT_EQ(frame->GetCommandBars()->GetMenuBar()->GetTitle(), "Menu Bar");
    EXPECT_EQ(window->menuBar()->actions().size(), 1);
}

// A window inside the main frame (an MDI child) cannot dock bars: its bar takes a strip along
// the top and the view pane gets the rest.
class ChildWithBar : public CXTPFrameWndBase<CMDIChildWnd> {
public:
    CXTPToolBar* bar = nullptr;

protected:
    int OnCreate(LPCREATESTRUCT cs) {
        if (CXTPFrameWndBase<CMDIChildWnd>::OnCreate(cs) == -1 || !InitCommandBars()) return -1;
        bar = GetCommandBars()->Add("Scan", BarPosition::Top);
        if (!bar || !bar->LoadToolBar(kFrameId)) return -1;
        pane.CreateEx(0, "Pane", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this, AFX_IDW_PANE_FIRST);
        return 0;
    }
    void OnRun() { ++runs; }
    DECLARE_MESSAGE_MAP()

public:
    int runs = 0;
    CWnd pane;
};

BEGIN_MESSAGE_MAP(ChildWithBar, CMDIChildWnd)
ON_WM_CREATE()
ON_COMMAND(kRun, OnRun)
END_MESSAGE_MAP()

TEST_F(CommandBarsTest, AChildWindowsBarTakesAStripAboveItsPaneAndReachesItsHandlers) {
    Open();
    auto* child = new ChildWithBar;
    ASSERT_TRUE(child->Create(nullptr, "Radio", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                              CFrameWnd::rectDefault, frame));
    child->MoveWindow(0, 0, 500, 300);
    ProcessPendingEvents();
    ASSERT_NE(child->bar, nullptr);
    QToolBar* bar = child->bar->Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(child->bar->GetPosition(), BarPosition::Top);
    QWidget* pane = child->GetDlgItem(int(AFX_IDW_PANE_FIRST))->GetWidget();
    QWidget* client = child->GetClientWidget();
    const QRect barPlace(bar->mapTo(client, QPoint(0, 0)), bar->size());
    EXPECT_GT(barPlace.height(), 0);
    EXPECT_GE(pane->geometry().top(), barPlace.bottom()) << "the pane starts below the bar";
    EXPECT_EQ(barPlace.width(), client->width());
    EXPECT_EQ(pane->geometry().bottom(), client->height() - 1);

    child->bar->FindControl(kRun)->Execute();
    EXPECT_EQ(child->runs, 1);
    child->DestroyWindow();
    ProcessPendingEvents();
}

TEST_F(CommandBarsTest, AButtonReachesTheFramesHandlerAndItsUpdateUiDisablesIt) {
    Open();
    CXTPControl* run = frame->mainBar->FindControl(kRun);
    CXTPControl* stop = frame->mainBar->FindControl(kStop);
    CXTPControl* orphan = frame->mainBar->FindControl(kOrphan);
    run->Execute();
    stop->Execute();
    EXPECT_EQ(frame->runs, 1);
    EXPECT_EQ(frame->stops, 1);

    frame->stopEnabled = false;
    IdleUpdate();
    EXPECT_FALSE(stop->GetEnabled());
    EXPECT_TRUE(run->GetEnabled());
    // Nobody handles it, so nothing would happen: the button is greyed.
    EXPECT_FALSE(orphan->GetEnabled());
    stop->Execute();
    // Even a command sent while the button still looked enabled is refused by its update-UI.
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(kStop), 0), 0);
    EXPECT_EQ(frame->stops, 1);

    frame->stopEnabled = true;
    IdleUpdate();
    EXPECT_TRUE(stop->GetEnabled());
    stop->Execute();
    EXPECT_EQ(frame->stops, 2);
}

// Each update of a button routes through every window of its frame, several times a second:
// a hidden button is left alone, and takes its command's state as it shows again.
TEST_F(CommandBarsTest, AHiddenButtonIsNotUpdatedAndShowsWithItsStateOfNow) {
    Open();
    CXTPControl* stop = frame->mainBar->FindControl(kStop);
    CXTPControl* orphan = frame->mainBar->FindControl(kOrphan);
    IdleUpdate();
    ASSERT_TRUE(stop->GetEnabled());
    stop->SetHideFlag(kControlHideByRequest, TRUE);
    orphan->SetHideFlags(1);
    frame->stopEnabled = false;
    const int asked = frame->stopUpdates;
    IdleUpdate();
    IdleUpdate();
    EXPECT_EQ(frame->stopUpdates, asked) << "a hidden button's update-UI is not asked";

    stop->SetHideFlag(kControlHideByRequest, FALSE);
    EXPECT_EQ(frame->stopUpdates, asked + 1);
    EXPECT_FALSE(stop->GetEnabled()) << "shown again with its state of now, before any idle pass";
    orphan->SetHideFlags(0);
    EXPECT_FALSE(orphan->GetEnabled()) << "nobody handles it";
    // A flag set on a button already hidden does not show it, nor update it.
    stop->SetHideFlags(1);
    stop->SetHideFlag(kControlHideByRequest, TRUE);
    EXPECT_EQ(frame->stopUpdates, asked + 1);
    frame->stopEnabled = true;
    IdleUpdate();
    EXPECT_EQ(frame->stopUpdates, asked + 1);
    EXPECT_FALSE(stop->GetEnabled());
}

TEST_F(CommandBarsTest, HiddenBarsAndControlsStayHiddenAfterSaveAndLoad) {
    Open();
    frame->extraBar->SetVisible(FALSE);
    frame->mainBar->FindControl(kWireless)->SetHideFlag(kControlHideByRequest, TRUE);
    frame->mainBar->FindControl(kOrphan)->SetHideFlags(1);
    frame->mainBar->SetPosition(BarPosition::Bottom);
    ASSERT_TRUE(frame->SaveCommandBars("CommandBars"));

    Open();
    EXPECT_TRUE(frame->extraBar->IsVisible());
    EXPECT_TRUE(frame->mainBar->FindControl(kWireless)->IsVisible());
    ASSERT_TRUE(frame->LoadCommandBars("CommandBars"));
    EXPECT_FALSE(frame->extraBar->IsVisible());
    EXPECT_TRUE(frame->mainBar->IsVisible());
    EXPECT_EQ(frame->mainBar->GetPosition(), BarPosition::Bottom);
    CXTPControl* wireless = frame->mainBar->FindControl(kWireless);
    EXPECT_EQ(wireless->GetHideFlags(), kControlHideByRequest);
    EXPECT_FALSE(wireless->GetAction()->isVisible());
    EXPECT_EQ(frame->mainBar->FindControl(kOrphan)->GetHideFlags(), 1u);
    EXPECT_TRUE(frame->mainBar->FindControl(kRun)->IsVisible());

    // Shown again and saved: the next load shows it.
    wireless->SetHideFlag(kControlHideByRequest, FALSE);
    ASSERT_TRUE(frame->SaveCommandBars("CommandBars"));
    Open();
    ASSERT_TRUE(frame->LoadCommandBars("CommandBars"));
    EXPECT_TRUE(frame->mainBar->FindControl(kWireless)->GetAction()->isVisible());
}

// What the bar shows, left to right: a button's command id, "|" a separator line, "?" anything
// else (such as a button standing for a separator).
std::string Shown(CXTPToolBar* bar) {
    std::string shown;
    for (QAction* action : bar->Bar()->actions()) {
        if (!action->isVisible()) continue;
        QWidget* widget = bar->Bar()->widgetForAction(action);
        const bool button = qobject_cast<QToolButton*>(widget) != nullptr;
        std::string item = "?";
        if (action->isSeparator() && widget && !button) item = "|";
        for (int i = 0; i < bar->GetControlCount(); ++i)
            if (bar->GetControl(i)->GetAction() == action && !action->isSeparator() && button)
                item = std::to_string(bar->GetControl(i)->GetID());
        shown += (shown.empty() ? "" : " ") + item;
    }
    return shown;
}

TEST_F(CommandBarsTest, SeparatorsAreLinesShownOnlyBetweenShownButtons) {
    Open();
    CXTPToolBar* bar = frame->extraBar;
    ASSERT_TRUE(bar->LoadToolBar(kGroupsBar));
    EXPECT_EQ(Shown(bar), "32101 | 32102 32103 | 32104");

    // A group wholly hidden leaves one separator between its neighbours.
    bar->FindControl(kStop)->SetHideFlag(kControlHideByRequest, TRUE);
    bar->FindControl(kOrphan)->SetHideFlags(1);
    EXPECT_EQ(Shown(bar), "32101 | 32104");
    // Nothing on one side: no separator.
    bar->FindControl(kWireless)->SetHideFlag(kControlHideByRequest, TRUE);
    EXPECT_EQ(Shown(bar), "32101");
    bar->FindControl(kOrphan)->SetHideFlags(0);
    bar->FindControl(kRun)->SetHideFlag(kControlHideByRequest, TRUE);
    bar->OnInitialUpdate();
    EXPECT_EQ(Shown(bar), "32103");

    // A control that begins a group brings its separator, and takes it along when hidden.
    bar->FindControl(kRun)->SetHideFlags(0);
    CXTPControl* added = bar->AddControlAfter(bar->FindControl(kOrphan), kRun, "Run", TRUE);
    added->SetBeginGroup(TRUE);
    EXPECT_EQ(Shown(bar), "32101 | 32103 | 32101");
    added->SetHideFlag(kControlHideByRequest, TRUE);
    EXPECT_EQ(Shown(bar), "32101 | 32103");

    // Loaded again: no separator of the previous buttons is left behind.
    ASSERT_TRUE(bar->LoadToolBar(kFrameId));
    EXPECT_EQ(Shown(bar), "32101 32102 | 32103 32104");
}

TEST_F(CommandBarsTest, ALoadWithNothingUsableSavedChangesNothing) {
    CScanApp::GetScanApp()->WriteProfileStringA("Broken", "Bars", "{not json");
    CScanApp::GetScanApp()->WriteProfileStringA("Array", "Bars", "[1, 2]");
    Open();
    for (const char* name : {"Missing", "Broken", "Array", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(frame->LoadCommandBars(name));
        EXPECT_FALSE(frame->GetCommandBars()->GetShortcutManager()->LoadShortcuts(name));
        EXPECT_TRUE(frame->extraBar->IsVisible());
    }
}

TEST_F(CommandBarsTest, LockingTheBarsStopsThemMoving) {
    Open();
    frame->GetCommandBars()->SetAllowRearrange(FALSE);
    EXPECT_FALSE(frame->mainBar->Bar()->isMovable());
    CXTPToolBar* later = frame->GetCommandBars()->Add("Later");
    EXPECT_FALSE(later->Bar()->isMovable());
    frame->GetCommandBars()->SetAllowRearrange(TRUE);
    EXPECT_TRUE(frame->mainBar->Bar()->isMovable());
}

TEST_F(CommandBarsTest, ShortcutsSendCommandsAndFollowTheSavedSet) {
    Open();
    ShowActive();
    QWidget* window = frame->GetWidget();
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(frame->runs, 1); // the frame's own accelerator

    CShortcutManager* shortcuts = frame->GetCommandBars()->GetShortcutManager();
    EXPECT_EQ(shortcuts->GetShortcutText(kRun), "Ctrl+K");
    ASSERT_TRUE(shortcuts->SetShortcut(kRun, "Ctrl+J"));
    ASSERT_TRUE(shortcuts->SetShortcut(kStop, "F5"));
    EXPECT_FALSE(shortcuts->SetShortcut(kWireless, "Ctrl+NoSuchKey"));
    ASSERT_TRUE(frame->SaveCommandBars("CommandBars"));

    Open();
    ShowActive();
    window = frame->GetWidget();
    ASSERT_TRUE(frame->GetCommandBars()->GetShortcutManager()->LoadShortcuts("CommandBars"));
    EXPECT_EQ(frame->GetCommandBars()->GetShortcutManager()->FindCommand("Ctrl+J"), kRun);
    QTest::keyClick(window, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(frame->runs, 1);
    // The old key is gone, not ambiguous with the new set.
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(frame->runs, 1);
    QTest::keyClick(window, Qt::Key_F5);
    EXPECT_EQ(frame->stops, 1);
    // A key cannot run a command that its update-UI disables.
    frame->stopEnabled = false;
    QTest::keyClick(window, Qt::Key_F5);
    EXPECT_EQ(frame->stops, 1);
}

TEST_F(CommandBarsTest, TheGlobalFontReachesTheBarsAndTheMenuBarTakesItsOwn) {
    CFont global;
    QFont serif("Serif", 13);
    global.SetQFont(serif);
    XTPAuxData().SetGlobalFont(&global);
    Open();
    EXPECT_EQ(frame->mainBar->Bar()->font().pointSize(), 13);
    CFont menuFont;
    menuFont.SetQFont(QFont("Serif", 15));
    CXTPMenuBar* menuBar = frame->GetCommandBars()->GetMenuBar();
    menuBar->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(menuFont)), TRUE);
    EXPECT_EQ(qobject_cast<QMainWindow*>(frame->GetWidget())->menuBar()->font().pointSize(), 15);
    XTPAuxData().SetGlobalFont(nullptr); // no change
    EXPECT_EQ(frame->mainBar->Bar()->font().pointSize(), 13);
    QApplication::setFont(QApplication::font(), "QToolBar");
}

} // namespace
