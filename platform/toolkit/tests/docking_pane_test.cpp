// Docking panes: content made lazily on first show (once), the docked action after it, the
// layout saved and loaded by name, and fixed panes that give way to keep the frame on screen.
#include "testing/ui/mdi_frame_fixture.h"
#include "toolkit_test_support.h"

#include "toolkit/docking_pane.h"
#include "toolkit/frame_base.h"

#include "mfc/resources.h"
#include "testing/temporary_home.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QRect>
#include <QScreen>
#include <QToolBar>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UINT kFrameId = 32300;
constexpr UINT kVolume = 29592;
constexpr UINT kGps = 27403;
constexpr UINT kTactical = 30174;

void FillResources(CResourceModule& module) {
    module.AddString(kFrameId, "Pane Test");
}
ResourceModuleRegistration resources("docking pane test", &FillResources);

class PaneFrame : public CXTPMDIFrameWnd {
public:
    CDockingPaneManager paneManager;
    std::map<UINT, int> created;    // content windows made, per pane id
    std::map<UINT, int> dockedSeen; // docked actions heard, per pane id
    std::vector<std::unique_ptr<CWnd>> contents;

    void AddPanes() {
        ASSERT_TRUE(paneManager.InstallDockingPanes(this));
        CDockingPane* volume = paneManager.CreatePane(kVolume, CRect(0, 0, 300, 120), DockDirection::Left);
        ASSERT_NE(volume, nullptr);
        volume->SetTitle("Volume");
        volume->SetOptions(0x11);
        ASSERT_NE(paneManager.CreatePane(kGps, CRect(0, 0, 200, 120), DockDirection::Left), nullptr);
        ASSERT_NE(paneManager.CreatePane(kTactical, CRect(0, 0, 300, 120), DockDirection::Left), nullptr);
    }

protected:
    LRESULT OnDockingPaneNotify(WPARAM code, LPARAM data) {
        if (code == DOCKINGPANE_SHOWWINDOW) {
            auto* pane = reinterpret_cast<CDockingPane*>(data);
            if (pane->IsValid()) return 1;
            auto content = std::make_unique<CWnd>();
            content->Create(nullptr, "content", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 120), this,
                            pane->GetID());
            pane->Attach(content.get());
            contents.push_back(std::move(content));
            ++created[pane->GetID()];
            return 1;
        }
        if (code == DOCKINGPANE_ACTION) {
            auto* action = reinterpret_cast<DockingPaneAction*>(data);
            if (action->action == kPaneActionDocked && action->pane->IsValid()) {
                ++dockedSeen[action->pane->GetID()];
                if (action->pane->GetID() == kVolume) {
                    action->pane->SetMinTrackSize(CSize(250, 100));
                    action->pane->SetMaxTrackSize(CSize(250, 100));
                }
            }
        }
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaneFrame, CXTPMDIFrameWnd)
ON_MESSAGE(WM_DOCKINGPANE_NOTIFY, OnDockingPaneNotify)
END_MESSAGE_MAP()

class DockingPaneTest : public MdiFrameFixture<PaneFrame> {
protected:
    DockingPaneTest() : MdiFrameFixture("Panes", kFrameId) {}
    PaneFrame* Open(int width = 900, int height = 700) {
        MdiFrameFixture::Open(width, height);
        frame->AddPanes();
        return frame;
    }
    CDockingPane* Pane(UINT id) { return frame->paneManager.FindPane(id); }

    TemporaryVeltrimHome home;
};

TEST_F(DockingPaneTest, ContentIsMadeOnceWhenAPaneIsFirstShown) {
    Open();
    // Created, docked at the left, but nothing shown yet: no content.
    EXPECT_TRUE(frame->created.empty());
    EXPECT_FALSE(Pane(kVolume)->IsValid());
    EXPECT_EQ(Pane(kVolume)->GetDirection(), DockDirection::Left);
    EXPECT_EQ(Pane(kVolume)->GetOptions(), 0x11u);
    EXPECT_EQ(frame->paneManager.GetPaneList().size(), 3u);
    EXPECT_EQ(frame->paneManager.CreatePane(kGps, CRect(0, 0, 10, 10), DockDirection::Left), nullptr);

    // A hidden pane stays empty when the frame appears; the shown ones get their content.
    frame->paneManager.HidePane(kGps);
    frame->ShowWindow(SW_SHOW);
    ASSERT_TRUE(RunUntil([&] { return frame->created[kVolume] == 1 && frame->created[kTactical] == 1; }));
    EXPECT_EQ(frame->created[kGps], 0);
    EXPECT_EQ(Pane(kVolume)->GetChild(), frame->contents[0].get());
    EXPECT_TRUE(Pane(kVolume)->Dock()->isAncestorOf(Pane(kVolume)->GetChild()->GetWidget()));
    // The docked action came after the content and its track size holds.
    EXPECT_EQ(frame->dockedSeen[kVolume], 1);
    // The track size is the content's; the caption comes on top of it.
    QWidget* content = Pane(kVolume)->GetChild()->GetWidget();
    EXPECT_EQ(content->maximumSize(), QSize(250, 100));
    EXPECT_EQ(content->minimumSize(), QSize(250, 100));
    EXPECT_EQ(Pane(kVolume)->Dock()->maximumWidth(), 250);
    EXPECT_GT(Pane(kVolume)->Dock()->maximumHeight(), 100);
    ProcessPendingEvents();
    EXPECT_EQ(content->size(), QSize(250, 100));

    frame->paneManager.ShowPane(kGps);
    EXPECT_EQ(frame->created[kGps], 1);
    EXPECT_FALSE(Pane(kGps)->IsHidden());
    // Shown again (and hidden and shown): the content is not made twice.
    frame->paneManager.HidePane(kGps);
    frame->paneManager.ShowPane(kGps);
    frame->paneManager.ShowPane(kVolume);
    ProcessPendingEvents();
    EXPECT_EQ(frame->created[kGps], 1);
    EXPECT_EQ(frame->created[kVolume], 1);
}

TEST_F(DockingPaneTest, ShowingThenHidingMakesTheContentOfAPaneNeverSeen) {
    // The start-up clean-up: every pane ensured visible, then hidden, before the frame shows.
    Open();
    for (CDockingPane* pane : frame->paneManager.GetPaneList()) {
        frame->paneManager.ShowPane(pane);
        frame->paneManager.HidePane(pane);
    }
    for (UINT id : {kVolume, kGps, kTactical}) {
        EXPECT_EQ(frame->created[id], 1) << id;
        EXPECT_TRUE(Pane(id)->IsHidden()) << id;
    }
    frame->ShowWindow(SW_SHOW);
    ProcessPendingEvents();
    EXPECT_FALSE(Pane(kVolume)->Dock()->isVisible());
}

TEST_F(DockingPaneTest, AHiddenPaneWaitsAsAButtonAtTheEdgeThatShowsItAgain) {
    Open();
    frame->ShowWindow(SW_SHOW);
    ProcessPendingEvents();
    EXPECT_EQ(frame->paneManager.GetHiddenStrip(), nullptr) << "no strip while nothing is hidden";
    frame->paneManager.HidePane(kVolume);
    frame->paneManager.HidePane(kGps);
    QToolBar* strip = frame->paneManager.GetHiddenStrip();
    ASSERT_NE(strip, nullptr);
    ProcessPendingEvents();
    EXPECT_TRUE(strip->isVisible());
    std::vector<std::string> buttons;
    for (QAction* action : strip->actions())
        buttons.push_back(action->text().toStdString());
    EXPECT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons.front(), "Volume");
    // The operator presses the Volume button: the pane is back and its button gone.
    strip->actions().front()->trigger();
    ProcessPendingEvents();
    EXPECT_FALSE(Pane(kVolume)->IsHidden());
    EXPECT_TRUE(Pane(kVolume)->Dock()->isVisible());
    EXPECT_EQ(strip->actions().size(), 1);
    // Closing a pane by its own close button puts it back on the strip.
    Pane(kVolume)->Dock()->close();
    ProcessPendingEvents();
    EXPECT_TRUE(Pane(kVolume)->IsHidden());
    EXPECT_EQ(strip->actions().size(), 2);
    frame->paneManager.ShowPane(kVolume);
    frame->paneManager.ShowPane(kGps);
    ProcessPendingEvents();
    EXPECT_FALSE(strip->isVisible()) << "the strip goes when no pane is hidden";
}

TEST_F(DockingPaneTest, ALayoutSavedByNameRestoresEdgesAndHiddenPanes) {
    Open();
    frame->ShowWindow(SW_SHOW);
    frame->paneManager.DockPane(Pane(kVolume), DockDirection::Right);
    frame->paneManager.DockPane(Pane(kTactical), DockDirection::Bottom);
    frame->paneManager.HidePane(kGps);
    CDockingPaneLayout layout;
    frame->paneManager.GetLayout(&layout);
    ASSERT_TRUE(layout.Save("PaneLayout"));

    Open();
    EXPECT_EQ(Pane(kVolume)->GetDirection(), DockDirection::Left);
    CDockingPaneLayout missing;
    EXPECT_FALSE(missing.Load("NoSuchLayout"));
    EXPECT_TRUE(missing.IsEmpty());
    CDockingPaneLayout saved;
    ASSERT_TRUE(saved.Load("PaneLayout"));
    frame->paneManager.SetLayout(&saved);
    EXPECT_EQ(Pane(kVolume)->GetDirection(), DockDirection::Right);
    EXPECT_EQ(Pane(kTactical)->GetDirection(), DockDirection::Bottom);
    EXPECT_EQ(Pane(kGps)->GetDirection(), DockDirection::Left);
    EXPECT_TRUE(Pane(kGps)->IsHidden());
    EXPECT_FALSE(Pane(kVolume)->IsHidden());
    // Restoring a shown pane shows it, so it has its content; the hidden one has none.
    EXPECT_EQ(frame->created[kVolume], 1);
    EXPECT_EQ(frame->created[kGps], 0);
    frame->ShowWindow(SW_SHOW);
    ProcessPendingEvents();
    EXPECT_FALSE(Pane(kGps)->Dock()->isVisible());
    EXPECT_TRUE(Pane(kVolume)->Dock()->isVisible());
}

// The GPS pane floated, docked on the right and the program started again: the start-up
// clean-up hides it, and it waits at the right edge, where pressing its button shows it docked.
TEST_F(DockingPaneTest, AHiddenPaneKeepsItsEdgeThroughARestart) {
    Open();
    frame->ShowWindow(SW_SHOW);
    frame->paneManager.ShowPane(kGps);
    Pane(kGps)->Dock()->setFloating(true);
    frame->paneManager.DockPane(Pane(kGps), DockDirection::Right);
    CDockingPaneLayout layout;
    frame->paneManager.GetLayout(&layout);
    ASSERT_TRUE(layout.Save("PaneLayout"));

    Open();
    CDockingPaneLayout saved;
    ASSERT_TRUE(saved.Load("PaneLayout"));
    frame->paneManager.SetLayout(&saved);
    frame->paneManager.ShowPane(kGps);
    frame->paneManager.HidePane(kGps);
    frame->ShowWindow(SW_SHOW);
    ProcessPendingEvents();
    const auto buttons = [&](DockDirection edge) {
        std::vector<std::string> texts;
        if (QToolBar* strip = frame->paneManager.GetHiddenStrip(edge); strip && strip->isVisible())
            for (QAction* action : strip->actions())
                texts.push_back(action->objectName().toStdString());
        return texts;
    };
    EXPECT_EQ(buttons(DockDirection::Right), std::vector<std::string>{"show-pane-27403"});
    EXPECT_TRUE(buttons(DockDirection::Left).empty()) << "the pane was docked on the right";
    QToolBar* right = frame->paneManager.GetHiddenStrip(DockDirection::Right);
    ASSERT_NE(right, nullptr);
    auto* window = qobject_cast<QMainWindow*>(frame->GetWidget());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->toolBarArea(right), Qt::RightToolBarArea);
    right->actions().front()->trigger();
    ProcessPendingEvents();
    EXPECT_TRUE(Pane(kGps)->Dock()->isVisible());
    EXPECT_EQ(Pane(kGps)->GetDirection(), DockDirection::Right);
    EXPECT_FALSE(Pane(kGps)->IsFloating());
}

// Panes of fixed size stacked at one edge that ask for more height than the screen has below
// the frame give way, so the frame (and its status bar) stays on the screen; they get their own
// size back once a pane leaves room.
TEST_F(DockingPaneTest, StackedFixedPanesNeverPushTheFramePastTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Open(640, 400);
    frame->MoveWindow(0, screen.height() / 10, 640, 400);
    // A menu bar comes on top of what the docks ask for.
    qobject_cast<QMainWindow*>(frame->GetWidget())->menuBar()->addMenu("&File");
    frame->ShowWindow(SW_SHOW);
    ASSERT_TRUE(RunUntil([&] { return frame->created.size() == 3; }));
    const int tall = screen.height() / 3;
    for (UINT id : {kVolume, kGps, kTactical}) {
        Pane(id)->SetMinTrackSize(CSize(200, tall));
        Pane(id)->SetMaxTrackSize(CSize(200, tall));
    }
    ProcessPendingEvents();
    QWidget* window = frame->GetWidget();
    EXPECT_LE(window->frameGeometry().bottom(), screen.bottom());
    int given = 0;
    for (UINT id : {kVolume, kGps, kTactical})
        given += tall - Pane(id)->GetChild()->GetWidget()->minimumHeight();
    EXPECT_GT(given, 0) << "a pane gave way";

    frame->paneManager.HidePane(kGps);
    ProcessPendingEvents();
    for (UINT id : {kVolume, kTactical}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Pane(id)->GetChild()->GetWidget()->minimumHeight(), tall) << "its own size again";
        EXPECT_GE(Pane(id)->GetChild()->GetWidget()->height(), tall);
    }
    EXPECT_LE(window->frameGeometry().bottom(), screen.bottom());
}

TEST_F(DockingPaneTest, DestroyingAPaneDestroysItsContent) {
    Open();
    frame->paneManager.ShowPane(kTactical);
    CWnd* content = Pane(kTactical)->GetChild();
    ASSERT_NE(content, nullptr);
    frame->paneManager.DestroyPane(Pane(kTactical));
    EXPECT_EQ(Pane(kTactical), nullptr);
    EXPECT_EQ(content->m_hWnd, HWND(0));
    EXPECT_EQ(frame->paneManager.GetPaneList().size(), 2u);
    // The id is free again.
    EXPECT_NE(frame->paneManager.CreatePane(kTactical, CRect(0, 0, 300, 120), DockDirection::Left), nullptr);
}

} // namespace
