// The MDI tab strip follows the frame's child windows: one tab per child, with its title, the
// active child's tab selected, and detaching returns to separate windows.
#include "testing/ui/mdi_frame_fixture.h"
#include "toolkit_test_support.h"

#include "toolkit/mdi_tab_strip.h"

#include "mfc/mdi.h"
#include "mfc/resources.h"

#include <QMdiArea>
#include <QTabBar>

#include <memory>

namespace {

// Real MDI child windows are opened, activated, retitled and closed in a frame, and the strip is
// then asked for its texts, frames and selection. The tests never add a tab themselves: after
// attaching, the strip has to pick up the changes from the frame. Both orders are covered,
// children before the strip and the strip before its first child.
constexpr UINT kFrameId = 32400;

void FillResources(CResourceModule& module) {
    module.AddString(kFrameId, "Tabs Test");
}
ResourceModuleRegistration resources("tab strip test", &FillResources);

class MdiTabStripTest : public MdiFrameFixture<CMDIFrameWnd> {
protected:
    MdiTabStripTest() : MdiFrameFixture("Tabs", kFrameId) {}
    void SetUp() override {
        MdiFrameFixture::SetUp();
        ASSERT_NE(Open(), nullptr);
        frame->ShowWindow(SW_SHOW);
    }
    // The child is allocated without a matching delete because an MFC frame window deletes itself
    // once destroyed. Activating it makes the newest child the current one, which the selection
    // checks count on.
    CMDIChildWnd* OpenChild(const char* title) {
        auto* child = new CMDIChildWnd;
        EXPECT_TRUE(child->Create(nullptr, title, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                  CFrameWnd::rectDefault, frame));
        child->SetWindowText(title);
        child->MDIActivate();
        return child;
    }
    QStringList Tabs() const {
        QStringList texts;
        for (int i = 0; i < strip.GetItemCount(); ++i)
            texts << QString::fromLocal8Bit(strip.GetItemText(i).c_str());
        return texts;
    }

    CMDITabStrip strip;
};

TEST_F(MdiTabStripTest, TabsFollowTheChildWindows) {
    CMDIChildWnd* alpha = OpenChild("Alpha");
    CMDIChildWnd* beta = OpenChild("Beta");
    // Two children exist already, so attaching has to build their tabs. The TRUE turns on tooltips
    // that repeat the title; the other test passes FALSE and gets an empty tooltip.
    ASSERT_TRUE(strip.Attach(frame, TRUE, 64));
    strip.SetBorderGap(0);
    EXPECT_TRUE(strip.IsAttached());
    EXPECT_TRUE(frame->MDIIsTabbed());
    EXPECT_EQ(strip.GetTabOffset(), 64);
    EXPECT_EQ(Tabs(), (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(strip.GetItemFrame(0), alpha);
    EXPECT_EQ(strip.GetItemFrame(1), beta);
    // Beta was opened, and so activated, last: index 1 of Alpha and Beta.
    EXPECT_EQ(strip.GetCurSel(), 1);
    EXPECT_EQ(strip.GetItemToolTip(0), "Alpha");

    // A new window gets a tab and becomes the current one; activation moves the selection.
    CMDIChildWnd* gamma = OpenChild("Gamma");
    EXPECT_EQ(Tabs(), (QStringList{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(strip.GetItemFrame(strip.GetCurSel()), gamma);
    alpha->MDIActivate();
    EXPECT_EQ(strip.GetItemFrame(strip.GetCurSel()), alpha);
    EXPECT_EQ(frame->MDIGetActive(), alpha);

    // Retitled and closed windows.
    beta->SetWindowText("Beta 2");
    // The new title is waited for with events running, so the strip need not have it by the time
    // SetWindowText returns.
    ASSERT_TRUE(RunUntil([&] { return Tabs() == QStringList({"Alpha", "Beta 2", "Gamma"}); }));
    gamma->SendMessage(WM_CLOSE);
    // The sub-window goes by deferred deletion.
    ProcessPendingEvents();
    EXPECT_EQ(Tabs(), (QStringList{"Alpha", "Beta 2"}));

    strip.Detach();
    EXPECT_FALSE(strip.IsAttached());
    EXPECT_FALSE(frame->MDIIsTabbed());
    EXPECT_EQ(strip.GetItemCount(), 0);
    // An index without a tab answers null, so callers can ask after a detach.
    EXPECT_EQ(strip.GetItemFrame(0), nullptr);
}

TEST_F(MdiTabStripTest, AStripInstalledBeforeAnyChildShowsTheChildrenAsTheyCome) {
    ASSERT_TRUE(strip.Attach(frame, FALSE));
    EXPECT_EQ(strip.GetItemCount(), 0);
    // With no tabs there is no selection, reported as -1 and not as index 0.
    EXPECT_EQ(strip.GetCurSel(), -1);
    OpenChild("Only");
    EXPECT_EQ(Tabs(), QStringList{"Only"});
    EXPECT_EQ(strip.GetItemToolTip(0), "");
    // Re-installing (as the tabbed arrangement does) keeps the tabs.
    strip.Detach();
    ASSERT_TRUE(strip.Attach(frame, TRUE, 64));
    EXPECT_EQ(Tabs(), QStringList{"Only"});
}

TEST_F(MdiTabStripTest, AFrameWithoutAnMdiClientTakesNoStrip) {
    // The frame passed here is null; the strip refuses it and stays detached and empty.
    EXPECT_FALSE(strip.Attach(nullptr));
    EXPECT_FALSE(strip.IsAttached());
    EXPECT_EQ(strip.GetItemCount(), 0);
}

} // namespace
