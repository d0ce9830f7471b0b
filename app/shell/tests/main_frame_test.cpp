// The main frame: its command bars, status bar and panes as created, the pane layout and the
// command-bar state kept across runs, its timers, minimising, and engine messages posted from
// another thread reaching a view inside it.
#include "main_frame_fixture.h"

#include "dravik/audio_log.h"
#include "engine/scan_records.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/menu.h"
#include "mfc/view.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/resource.h"
#include "testing/temporary_home.h"
#include "win/ini.h"

#include <QApplication>
#include <QDockWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <map>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A pane's content as the owning subsystems will supply it; deletes itself with its window.
class PaneContent : public CWnd {
public:
    static inline int made = 0;
    PaneContent() { ++made; }

protected:
    void PostNcDestroy() override { delete this; }
};

class ScanDoc : public CDocument {
    DECLARE_DYNCREATE(ScanDoc)
};
IMPLEMENT_DYNCREATE(ScanDoc, CDocument)

// A view that counts the engine's step messages, as the radio view will.
class ScanView : public CView {
    DECLARE_DYNCREATE(ScanView)
public:
    std::vector<WPARAM> steps;

protected:
    LRESULT OnScanStep(WPARAM wParam, LPARAM) {
        steps.push_back(wParam);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(ScanView, CView)
BEGIN_MESSAGE_MAP(ScanView, CView)
ON_MESSAGE(WM_SCAN_STEP, OnScanStep)
END_MESSAGE_MAP()

constexpr CSize kVolumeSize(250, 100);
constexpr UINT kFloatingCommand = 32700;

// A floating frame with a command of its own, and a window inside it that can take the focus.
class FloatingFrame : public CDockingFrameWnd {
public:
    int commands = 0;
    CWnd field;

protected:
    void OnFloatingCommand() { ++commands; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(FloatingFrame, CDockingFrameWnd)
ON_COMMAND(kFloatingCommand, OnFloatingCommand)
END_MESSAGE_MAP()

// Every floating pane coming up, as the window manager sees it: whether its frame was up
// already, and whether the pane named the frame as its owner then. The window manager keeps a
// pane in front of its frame only when both hold as the pane comes up.
class FloatingPaneShows : public QObject {
public:
    struct Show {
        bool frameUp = false;
        bool ownedByFrame = false;
    };
    std::vector<Show> shows;

    FloatingPaneShows() { qApp->installEventFilter(this); }
    ~FloatingPaneShows() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override {
        auto* dock = qobject_cast<QDockWidget*>(object);
        if (event->type() != QEvent::Show || !dock || !dock->isWindow()) return false;
        const QWidget* frame = dock->parentWidget();
        shows.push_back({frame && frame->isVisible(),
                         frame && dock->windowHandle() && frame->windowHandle() &&
                             dock->windowHandle()->transientParent() == frame->windowHandle()});
        return false;
    }
};

class MainFrameTest : public MainFrameFixture {
protected:
    void SetUp() override {
        ini_ = app.ConfigurationFile();
        PaneContent::made = 0;
        RegisterPaneContent(ID_PANE_VOLUME,
                            {[] { return new PaneContent; }, [](CWnd*) { return kVolumeSize; }});
        RegisterPaneContent(ID_PANE_GPS,
                            {[] { return new PaneContent; }, [](CWnd*) { return CSize(180, 90); }});
        RegisterPaneContent(ID_PANE_SUPER_TACTICAL, {[] { return new PaneContent; }, {}});
    }
    void TearDown() override {
        MainFrameFixture::TearDown();
        for (UINT id : {ID_PANE_VOLUME, ID_PANE_GPS, ID_PANE_SUPER_TACTICAL})
            RegisterPaneContent(id, {});
        ProcessPendingEvents();
    }
    CMainFrame* Open() {
        MainFrameFixture::Open();
        frame->MoveWindow(0, 0, 1000, 700);
        return frame;
    }
    CDockingPane* Pane(UINT id) const { return frame->paneManager.FindPane(id); }

    std::string ini_;
};

// In the Tools menu no two items share their underlined letter: Alt+T and the letter would
// reach only the first of them ("&Band Scope" hid "System &Builder").
TEST_F(MainFrameTest, NoTwoToolsShareTheirMnemonic) {
    CMenu bar;
    ASSERT_TRUE(bar.LoadMenu(IDR_MAINFRAME));
    CMenu* tools = nullptr;
    for (UINT i = 0; i < bar.GetMenuItemCount() && !tools; ++i) {
        CString text;
        bar.GetMenuString(i, text, MF_BYPOSITION);
        if (text == "&Tools") tools = bar.GetSubMenu(int(i));
    }
    ASSERT_NE(tools, nullptr);
    std::map<char, std::string> taken;
    for (UINT i = 0; i < tools->GetMenuItemCount(); ++i) {
        CString text;
        tools->GetMenuString(i, text, MF_BYPOSITION);
        const std::string item = text.c_str();
        const size_t at = item.find('&');
        if (at == std::string::npos || at + 1 >= item.size()) continue;
        const char letter = char(std::toupper(static_cast<unsigned char>(item[at + 1])));
        const auto [place, fresh] = taken.emplace(letter, item);
        EXPECT_TRUE(fresh) << "\"" << item << "\" and \"" << place->second << "\" share " << letter;
    }
    EXPECT_GE(taken.size(), 10u);
}

TEST_F(MainFrameTest, CreationBuildsTheMenuBarTheMainToolBarAndTheStatusBarStepByStep) {
    app.ClearTrace();
    Open();
    CXTPCommandBars* bars = frame->GetCommandBars();
    ASSERT_NE(bars, nullptr);
    ASSERT_NE(bars->GetMenuBar(), nullptr);
    EXPECT_EQ(bars->GetMenuBar()->GetTitle(), "Menu Bar");
    ASSERT_NE(frame->mainToolBar, nullptr);
    EXPECT_EQ(bars->FindToolBar("Main"), frame->mainToolBar);
    EXPECT_FALSE(frame->mainToolBar->IsCustomizeEntryEnabled());
    for (UINT id :
         {ID_NEW_DMA_PROFILE, ID_OPEN_DMA_PROFILE, ID_WINDOW_CASCADE, ID_WINDOW_TABBED, ID_RADIO_CONTROL})
        EXPECT_NE(frame->mainToolBar->FindControl(id), nullptr) << id;
    EXPECT_EQ(frame->GetTitle(), "Veltrim");

    ASSERT_EQ(frame->statusBar.GetCount(), 4);
    const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(frame->statusBar.GetItemID(i), indicators[i]);
    EXPECT_EQ(frame->statusBar.GetDlgCtrlID(), int(AFX_IDW_STATUS_BAR));

    // Each creation step left its trace point, in the order of the source.
    std::vector<int> lines;
    for (const TracePoint& point : app.TracePoints())
        if (point.source == "MainFrm") lines.push_back(point.line);
    EXPECT_GE(lines.size(), 10u);
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
}

TEST_F(MainFrameTest, KeyIndicatorsLightOnlyWhileTheirLockIsOn) {
    Open();
    auto lit = [&] {
        frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        std::string shown;
        for (int i = 1; i < 4; ++i)
            shown += (frame->statusBar.GetPaneStyle(i) & kStatusPaneDisabled) ? '-' : 'L';
        return shown;
    };
    auto press = [&](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(frame->GetWidget(), &event);
    };
    // The locks may be on from an earlier test of this program: start from all off.
    for (auto [vk, key] : {std::pair{VK_CAPITAL, Qt::Key_CapsLock}, std::pair{VK_NUMLOCK, Qt::Key_NumLock},
                           std::pair{VK_SCROLL, Qt::Key_ScrollLock}})
        if (GetKeyState(int(vk)) & 1) press(key);
    EXPECT_EQ(lit(), "---");
    press(Qt::Key_CapsLock);
    EXPECT_EQ(lit(), "L--");
    press(Qt::Key_NumLock);
    press(Qt::Key_ScrollLock);
    EXPECT_EQ(lit(), "LLL");
    press(Qt::Key_CapsLock);
    EXPECT_EQ(lit(), "-LL");
    EXPECT_EQ(frame->statusBar.GetPaneText(1), "CAP") << "the text stays for when the lock comes on";
    press(Qt::Key_NumLock);
    press(Qt::Key_ScrollLock);
}

TEST_F(MainFrameTest, PanesExistOnlyForTheContentsRegisteredAndTheDevicesConfigured) {
    struct Case {
        const char* section;
        const char* type;
        bool gps;
    };
    for (const Case c : {Case{"GPS", "24", true}, Case{"GPS", "25", false}, Case{"AHRS", "122", true},
                         Case{"DCM", "110", true}, Case{"DCM", "24", false}}) {
        WritePrivateProfileStringA("GPS", nullptr, nullptr, ini_.c_str());
        WritePrivateProfileStringA("AHRS", nullptr, nullptr, ini_.c_str());
        WritePrivateProfileStringA("DCM", nullptr, nullptr, ini_.c_str());
        WritePrivateProfileStringA(c.section, "Type", c.type, ini_.c_str());
        Open();
        EXPECT_EQ(Pane(ID_PANE_GPS) != nullptr, c.gps) << c.section << " " << c.type;
        EXPECT_NE(Pane(ID_PANE_VOLUME), nullptr);
        EXPECT_EQ(Pane(ID_PANE_SUPER_TACTICAL), nullptr) << "off unless the setting asks for it";
    }

    // No content class, no pane; no audio, no mixer; the setting brings the super tactical view.
    RegisterPaneContent(ID_PANE_GPS, {});
    app.WriteProfileInt("Settings", "UseSuperTacticalDisplay", 1);
    Open();
    EXPECT_EQ(Pane(ID_PANE_GPS), nullptr);
    EXPECT_NE(Pane(ID_PANE_SUPER_TACTICAL), nullptr);
    EXPECT_EQ(Pane(ID_PANE_SUPER_TACTICAL)->GetTitle(), "Super Tactical View");
    EXPECT_EQ(Pane(ID_PANE_VOLUME)->GetOptions(), 0x11u);
    app.m_audioOff = TRUE;
    Open();
    EXPECT_EQ(Pane(ID_PANE_VOLUME), nullptr);
}

TEST_F(MainFrameTest, TheFirstRunHidesEveryPaneAndTheNextRunRestoresTheLayoutSavedAtClose) {
    WritePrivateProfileStringA("GPS", "Type", "24", ini_.c_str());
    Open();
    EXPECT_EQ(frame->firstRun, 1);
    EXPECT_EQ(app.GetProfileIntA("Settings", "DockingWindowsInit", 0), 1);
    ASSERT_EQ(frame->paneManager.GetPaneList().size(), 2u);
    // At the loop's first pass every pane is hidden, its content made once.
    ASSERT_TRUE(RunUntil([&] { return Pane(ID_PANE_VOLUME)->IsHidden() && Pane(ID_PANE_GPS)->IsHidden(); }));
    EXPECT_FALSE(frame->KillTimer(kTimerPaneCleanUp)) << "the clean-up runs once";
    EXPECT_TRUE(Pane(ID_PANE_VOLUME)->IsValid());
    EXPECT_TRUE(Pane(ID_PANE_GPS)->IsValid());
    EXPECT_EQ(frame->mixerView, Pane(ID_PANE_VOLUME)->GetChild());
    EXPECT_EQ(frame->gpsBar, Pane(ID_PANE_GPS)->GetChild());
    EXPECT_EQ(PaneContent::made, 2);

    // The operator shows the mixer and docks it at the right; the close saves the layout.
    frame->paneManager.ShowPane(ID_PANE_VOLUME);
    frame->paneManager.DockPane(Pane(ID_PANE_VOLUME), DockDirection::Right);
    Close();

    Open();
    EXPECT_EQ(frame->firstRun, 0);
    EXPECT_FALSE(Pane(ID_PANE_VOLUME)->IsHidden());
    EXPECT_EQ(Pane(ID_PANE_VOLUME)->GetDirection(), DockDirection::Right);
    EXPECT_TRUE(Pane(ID_PANE_GPS)->IsHidden());
    // The clean-up leaves a restored layout alone, except that the GPS pane starts hidden.
    frame->SendMessage(WM_TIMER, kTimerPaneCleanUp);
    EXPECT_FALSE(Pane(ID_PANE_VOLUME)->IsHidden());
    EXPECT_TRUE(Pane(ID_PANE_GPS)->IsHidden());

    // "Reset Docking Windows" clears the setting: the next start is a first run again.
    app.WriteProfileInt("Settings", "DockingWindowsInit", 0);
    Open();
    EXPECT_EQ(frame->firstRun, 1);
}

// A floating pane is a window of its own: after a restart it stands where the operator left it,
// shown with the frame and in front of it (kept above it by the window manager), not behind it
// with no button to bring it back. Closed, it waits as its button and comes back at its place.
// It comes up only once the frame is up, naming the frame as its owner: one that came up first
// (as it floated, while the frame was being made) went behind the frame at the first click.
TEST_F(MainFrameTest, AFloatingPaneComesBackWhereItStoodInFrontOfTheFrame) {
    app.WriteProfileInt("Settings", "DockingWindowsInit", 1);
    Open();
    frame->ShowWindow(SW_SHOW);
    frame->paneManager.ShowPane(ID_PANE_VOLUME);
    QDockWidget* dock = Pane(ID_PANE_VOLUME)->Dock();
    ASSERT_NE(dock, nullptr);
    dock->setFloating(true);
    dock->show();
    dock->setGeometry(QRect(QPoint(430, 260), dock->size()));
    ProcessPendingEvents();
    const QRect place = dock->geometry();
    ASSERT_EQ(place.topLeft(), QPoint(430, 260));
    Close();

    for (const bool closedFirst : {false, true}) {
        SCOPED_TRACE(closedFirst ? "closed before the exit" : "open at the exit");
        FloatingPaneShows shows;
        Open();
        dock = Pane(ID_PANE_VOLUME)->Dock();
        EXPECT_TRUE(Pane(ID_PANE_VOLUME)->IsFloating());
        EXPECT_FALSE(dock->isVisible()) << "up before its frame";
        frame->ShowWindow(SW_SHOW);
        if (closedFirst) {
            ASSERT_TRUE(Pane(ID_PANE_VOLUME)->IsHidden());
            QToolBar* strip = frame->paneManager.GetHiddenStrip();
            ASSERT_NE(strip, nullptr);
            ASSERT_EQ(strip->actions().size(), 1) << "its button at the edge";
            strip->actions().front()->trigger();
        }
        ASSERT_TRUE(RunUntil([&] { return dock->isVisible(); })) << "the floating pane never came up";
        EXPECT_FALSE(Pane(ID_PANE_VOLUME)->IsHidden());
        EXPECT_EQ(dock->geometry(), place);
        ASSERT_NE(dock->windowHandle(), nullptr);
        EXPECT_EQ(dock->windowHandle()->transientParent(), frame->GetWidget()->windowHandle())
            << "not kept in front of the frame";
        ASSERT_FALSE(shows.shows.empty());
        for (const FloatingPaneShows::Show& show : shows.shows) {
            EXPECT_TRUE(show.frameUp) << "came up before its frame";
            EXPECT_TRUE(show.ownedByFrame) << "came up without its frame as its owner";
        }
        if (!closedFirst) frame->paneManager.HidePane(ID_PANE_VOLUME);
        Close();
    }
}

TEST_F(MainFrameTest, APaneIsFilledOnceAndOnlyTheMixerAndGpsPanesKeepAFixedSize) {
    app.WriteProfileInt("Settings", "UseSuperTacticalDisplay", 1);
    WritePrivateProfileStringA("GPS", "Type", "24", ini_.c_str());
    Open();
    for (UINT id : {ID_PANE_VOLUME, ID_PANE_GPS, ID_PANE_SUPER_TACTICAL})
        frame->paneManager.ShowPane(id);
    EXPECT_EQ(PaneContent::made, 3);
    // Asked again for a pane that has its content: nothing new is made.
    for (UINT id : {ID_PANE_VOLUME, ID_PANE_GPS, ID_PANE_SUPER_TACTICAL})
        EXPECT_EQ(frame->SendMessage(WM_DOCKINGPANE_NOTIFY, DOCKINGPANE_SHOWWINDOW, LPARAM(Pane(id))), 1);
    EXPECT_EQ(PaneContent::made, 3);
    EXPECT_EQ(frame->superTacticalPane, Pane(ID_PANE_SUPER_TACTICAL));

    EXPECT_EQ(Pane(ID_PANE_VOLUME)->GetMinTrackSize(), kVolumeSize);
    EXPECT_EQ(Pane(ID_PANE_VOLUME)->GetMaxTrackSize(), kVolumeSize);
    EXPECT_EQ(Pane(ID_PANE_GPS)->GetMaxTrackSize(), CSize(180, 90));
    EXPECT_EQ(Pane(ID_PANE_SUPER_TACTICAL)->GetMinTrackSize(), CSize(0, 0));
    EXPECT_EQ(Pane(ID_PANE_SUPER_TACTICAL)->GetMaxTrackSize(), CSize(0, 0));
}

// A pane closed by the operator keeps its place and size through the runs that never show it
// (it waits as its button): such a run has no laid-out pane to measure, and must save what it
// was given. The Volume pane's height once went from 119 to 30 between two untouched runs, and
// a pane docked at the bottom came back a caption high.
TEST_F(MainFrameTest, AClosedPaneKeepsItsSizeThroughRunsThatNeverShowIt) {
    app.WriteProfileInt("Settings", "DockingWindowsInit", 1);
    app.WriteProfileInt("Settings", "UseSuperTacticalDisplay", 1);
    Open();
    frame->ShowWindow(SW_SHOW);
    auto* window = qobject_cast<QMainWindow*>(frame->GetWidget());
    ASSERT_NE(window, nullptr);
    frame->paneManager.ShowPane(ID_PANE_VOLUME);
    frame->paneManager.ShowPane(ID_PANE_SUPER_TACTICAL);
    frame->paneManager.DockPane(Pane(ID_PANE_SUPER_TACTICAL), DockDirection::Bottom);
    window->resizeDocks({Pane(ID_PANE_SUPER_TACTICAL)->Dock()}, {230}, Qt::Vertical);
    ProcessPendingEvents();
    const QSize volume = Pane(ID_PANE_VOLUME)->Dock()->size();
    const QSize tactical = Pane(ID_PANE_SUPER_TACTICAL)->Dock()->size();
    ASSERT_GT(volume.height(), kVolumeSize.cy);
    ASSERT_GE(tactical.height(), 200);
    for (UINT id : {ID_PANE_VOLUME, ID_PANE_SUPER_TACTICAL})
        Pane(id)->Dock()->close();
    ProcessPendingEvents();
    Close();

    // What each run saves of a pane, as the next run reads it.
    const auto saved = [&](UINT id) {
        const QJsonDocument layout = QJsonDocument::fromJson(
            QByteArray::fromStdString(app.GetProfileStringA("PaneLayout", "Layout", "")));
        for (const QJsonValue pane : layout.object().value("panes").toArray())
            if (pane.toObject().value("id").toInt() == int(id))
                return QSize(pane.toObject().value("width").toInt(), pane.toObject().value("height").toInt());
        return QSize();
    };
    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE(::testing::Message() << "untouched run " << run);
        Open();
        frame->ShowWindow(SW_SHOW);
        ProcessPendingEvents();
        EXPECT_TRUE(Pane(ID_PANE_VOLUME)->IsHidden());
        Close();
        EXPECT_EQ(saved(ID_PANE_VOLUME), volume);
        // Docked at the bottom, the pane's own measure is its height; the frame gives its width.
        EXPECT_EQ(saved(ID_PANE_SUPER_TACTICAL).height(), tactical.height());
    }

    // The operator presses the buttons: both panes come back as they were closed.
    Open();
    frame->ShowWindow(SW_SHOW);
    ProcessPendingEvents();
    QToolBar* left = frame->paneManager.GetHiddenStrip(DockDirection::Left);
    QToolBar* bottom = frame->paneManager.GetHiddenStrip(DockDirection::Bottom);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(bottom, nullptr);
    for (QToolBar* strip : {left, bottom}) {
        ASSERT_EQ(strip->actions().size(), 1);
        strip->actions().front()->trigger();
    }
    ASSERT_TRUE(RunUntil([&] {
        return Pane(ID_PANE_VOLUME)->Dock()->isVisible() && Pane(ID_PANE_SUPER_TACTICAL)->Dock()->isVisible();
    }));
    ProcessPendingEvents();
    EXPECT_EQ(Pane(ID_PANE_VOLUME)->Dock()->size(), volume);
    EXPECT_EQ(Pane(ID_PANE_SUPER_TACTICAL)->GetDirection(), DockDirection::Bottom);
    EXPECT_EQ(Pane(ID_PANE_SUPER_TACTICAL)->Dock()->height(), tactical.height());
}

TEST_F(MainFrameTest, CommandBarStateIsSavedAtCloseUnlessTheToolBarsAreLocked) {
    Open();
    frame->mainToolBar->FindControl(ID_KML_EXPORT)->SetHideFlags(kControlHideByRequest);
    Close();
    Open();
    EXPECT_EQ(frame->mainToolBar->FindControl(ID_KML_EXPORT)->GetHideFlags(), kControlHideByRequest);
    EXPECT_TRUE(frame->GetCommandBars()->IsRearrangeAllowed());

    app.WriteProfileInt("MainFrame", "ToolBarLock", 1);
    Open();
    EXPECT_EQ(frame->toolBarLock, 1);
    EXPECT_FALSE(frame->GetCommandBars()->IsRearrangeAllowed());
    frame->mainToolBar->FindControl(ID_KML_EXPORT)->SetHideFlags(0);
    Close();
    Open();
    EXPECT_EQ(frame->mainToolBar->FindControl(ID_KML_EXPORT)->GetHideFlags(), kControlHideByRequest);
}

TEST_F(MainFrameTest, TheTabStripReturnsWithTheTabbedArrangementOnly) {
    for (const auto& [arrangement, tabbed] :
         {std::pair{0, false}, std::pair{57650, false}, std::pair{29937, true}}) {
        app.WriteProfileInt("Settings", "WindowArrange", arrangement);
        Open();
        EXPECT_EQ(frame->windowArrange, arrangement);
        EXPECT_EQ(bool(frame->mdiTabs.IsAttached()), tabbed) << arrangement;
        if (tabbed) {
            EXPECT_EQ(frame->mdiTabs.GetTabOffset(), 64);
        }
    }
}

class MainFrameWindowsTest : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        Open();
        frame->ShowWindow(SW_SHOW);
        scanTemplate = new CMultiDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(ScanDoc),
                                             RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(ScanView));
        app.AddDocTemplate(scanTemplate);
    }
    ScanView* OpenView() {
        CDocument* doc = scanTemplate->OpenDocumentFile(nullptr);
        EXPECT_NE(doc, nullptr);
        return doc ? dynamic_cast<ScanView*>(frame->MDIGetActive()->GetActiveView()) : nullptr;
    }
    CMultiDocTemplate* scanTemplate = nullptr;
};

TEST_F(MainFrameWindowsTest, StepMessagesPostedFromAnotherThreadAllReachTheViewInOrder) {
    ScanView* view = OpenView();
    ASSERT_NE(view, nullptr);
    const HWND target = view->GetSafeHwnd();
    constexpr int kSteps = 200;
    std::thread engine([target] {
        for (int i = 0; i < kSteps; ++i)
            ::PostMessage(target, WM_SCAN_STEP, WPARAM(i), 1);
    });
    engine.join();
    ASSERT_TRUE(RunUntil([&] { return view->steps.size() == kSteps; }));
    for (int i = 0; i < kSteps; ++i)
        ASSERT_EQ(view->steps[i], WPARAM(i));
}

TEST_F(MainFrameWindowsTest, TimersCycleTheWindowsAndResumeTheWizardOnlyWhenNoneIsOpen) {
    OpenView();
    OpenView();
    const auto children = frame->MDIGetChildren();
    ASSERT_EQ(children.size(), 2u);
    CMDIChildWnd* first = frame->MDIGetActive();
    frame->SendMessage(WM_TIMER, kTimerWindowCycling);
    EXPECT_NE(frame->MDIGetActive(), first);
    frame->SendMessage(WM_TIMER, kTimerWindowCycling);
    EXPECT_EQ(frame->MDIGetActive(), first);

    int resumed = 0;
    frame->resumeWizardHook = [&](CMainFrame* f) {
        EXPECT_EQ(f, frame);
        ++resumed;
    };
    // The timer is set and ticked by hand with no events processed in between, and stopped while
    // the windows close: a tick of its own on a slow machine would be a second resume.
    frame->SetTimer(kTimerWizardResume, kWizardResumeMs);
    frame->SendMessage(WM_TIMER, kTimerWizardResume);
    EXPECT_EQ(resumed, 0) << "a window is open";
    EXPECT_TRUE(frame->KillTimer(kTimerWizardResume)) << "timer 2 runs on while a window is open";
    for (CMDIChildWnd* child : children)
        child->SendMessage(WM_CLOSE);
    ProcessPendingEvents();
    ASSERT_EQ(frame->MDIGetActive(), nullptr);
    frame->SetTimer(kTimerWizardResume, kWizardResumeMs);
    frame->SendMessage(WM_TIMER, kTimerWizardResume);
    EXPECT_EQ(resumed, 1);
    EXPECT_FALSE(frame->KillTimer(kTimerWizardResume)) << "timer 2 stops once it ran the wizard";
    frame->resumeWizardHook = nullptr;
}

TEST_F(MainFrameWindowsTest, MinimisingMutesOnlyWhenAskedAndRestoringAlwaysUnmutes) {
    struct Case {
        BOOL muteWhenMinimised;
        UINT sizeType;
        int before;
        int after;
    };
    for (const Case c : {Case{TRUE, SIZE_MINIMIZED, 0, 1}, Case{FALSE, SIZE_MINIMIZED, 0, 0},
                         Case{FALSE, SIZE_RESTORED, 1, 0}, Case{TRUE, SIZE_MAXIMIZED, 1, 0},
                         Case{TRUE, 3 /* SIZE_MAXSHOW */, 1, 1}}) {
        app.m_muteWhenNotActive = c.muteWhenMinimised;
        CAudioLog::MasterMute(c.before);
        frame->SendMessage(WM_SIZE, c.sizeType, MAKELPARAM(800, 600));
        EXPECT_EQ(CAudioLog::IsMasterMuted(), c.after) << c.sizeType << " " << c.muteWhenMinimised;
    }
    CAudioLog::MasterMute(0);
}

TEST_F(MainFrameTest, CommandsGoFirstToTheFloatingFrameThatHoldsTheFocus) {
    Open();
    frame->ShowWindow(SW_SHOW);
    auto* floating = new FloatingFrame;
    ASSERT_TRUE(floating->Create(nullptr, "Floating", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), frame));
    ASSERT_TRUE(floating->field.Create(nullptr, "field", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                       CRect(0, 0, 50, 20), floating, 1));
    floating->ShowWindow(SW_SHOW);
    floating->field.GetWidget()->setFocusPolicy(Qt::StrongFocus);
    floating->field.SetFocus();
    if (!RunUntil([&] { return CWnd::GetFocus() == &floating->field; }, 1000))
        GTEST_SKIP() << "this display gives no window the focus";

    frame->SendMessage(WM_COMMAND, kFloatingCommand);
    EXPECT_EQ(floating->commands, 1);
    EXPECT_TRUE(frame->OnCmdMsg(kFloatingCommand, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(floating->commands, 2);
    // Without the focus inside it, the main frame's own routing decides: nobody handles it.
    frame->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return CWnd::GetFocus() != &floating->field; }, 1000));
    EXPECT_FALSE(frame->OnCmdMsg(kFloatingCommand, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(floating->commands, 2);
    floating->DestroyWindow();
}

} // namespace
