// The status bar: indicator panes with their resource text, texts and widths by pane, the
// message pane, and indicator texts set by the frame's update-UI handlers, which redraw only
// what they change.
#include "testing/ui/mdi_frame_fixture.h"
#include "testing/ui/paint_counter.h"
#include "toolkit_test_support.h"

#include "toolkit/frame_base.h"
#include "toolkit/status_bar.h"

#include "mfc/cmd_ui.h"
#include "mfc/resources.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include <memory>

namespace {

constexpr UINT kFrameId = 32500;
constexpr UINT kClockPane = 27002;

void FillResources(CResourceModule& module) {
    module.AddString(kFrameId, "Status Test");
    module.AddString(ID_INDICATOR_CAPS, "CAP");
    module.AddString(ID_INDICATOR_NUM, "NUM");
    module.AddString(ID_INDICATOR_SCRL, "SCRL");
    module.AddString(kClockPane, "00:00:00");
}
ResourceModuleRegistration resources("status bar test", &FillResources);

const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL, kClockPane};

class StatusFrame : public CXTPMDIFrameWnd {
public:
    CToolkitStatusBar statusBar;
    CString clock = "12:34:56";
    bool numLit = true;

protected:
    int OnCreate(LPCREATESTRUCT cs) {
        if (CXTPMDIFrameWnd::OnCreate(cs) == -1) return -1;
        if (!statusBar.Create(this, WS_CHILD | WS_VISIBLE, 59393)) return -1;
        if (!statusBar.SetIndicators(kIndicators, 5)) return -1;
        return 0;
    }
    void OnUpdateClock(CCmdUI* cmdUI) {
        cmdUI->SetText(clock);
        cmdUI->Enable();
    }
    void OnUpdateNum(CCmdUI* cmdUI) { cmdUI->Enable(numLit); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(StatusFrame, CXTPMDIFrameWnd)
ON_WM_CREATE()
ON_UPDATE_COMMAND_UI(kClockPane, OnUpdateClock)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateNum)
END_MESSAGE_MAP()

class StatusBarTest : public MdiFrameFixture<StatusFrame> {
protected:
    StatusBarTest() : MdiFrameFixture("Status", kFrameId) {}
    void SetUp() override {
        MdiFrameFixture::SetUp();
        ASSERT_NE(Open(), nullptr);
        frame->ShowWindow(SW_SHOW);
    }
    QString Shown(int index) const {
        auto* window = qobject_cast<QMainWindow*>(frame->GetWidget());
        const QList<QLabel*> labels =
            window->statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        return index - 1 < labels.size() ? labels[index - 1]->text() : QString("<none>");
    }
};

TEST_F(StatusBarTest, IndicatorsStartWithTheirResourceTextInOrder) {
    CToolkitStatusBar& bar = frame->statusBar;
    EXPECT_EQ(bar.GetDlgCtrlID(), 59393);
    EXPECT_EQ(bar.GetParent(), frame);
    ASSERT_EQ(bar.GetCount(), 5);
    EXPECT_EQ(bar.GetItemID(0), ID_SEPARATOR);
    EXPECT_EQ(bar.GetItemID(1), ID_INDICATOR_CAPS);
    EXPECT_EQ(bar.CommandToIndex(ID_INDICATOR_SCRL), 3);
    EXPECT_EQ(bar.CommandToIndex(12345), -1);
    EXPECT_EQ(bar.GetPaneText(1), "CAP");
    EXPECT_EQ(bar.GetPaneText(3), "SCRL");
    EXPECT_EQ(Shown(2), "NUM");
    EXPECT_EQ(bar.GetPaneText(9), "");
}

TEST_F(StatusBarTest, PaneTextAndWidthsAreSetByIndex) {
    CToolkitStatusBar& bar = frame->statusBar;
    ASSERT_TRUE(bar.SetPaneText(4, "Ready to scan"));
    EXPECT_EQ(bar.GetPaneText(4), "Ready to scan");
    EXPECT_EQ(Shown(4), "Ready to scan");
    EXPECT_FALSE(bar.SetPaneText(5, "past the end"));

    UINT id = 0, style = 0;
    int width = 0;
    bar.GetPaneInfo(4, id, style, width);
    EXPECT_EQ(id, kClockPane);
    bar.SetPaneInfo(4, id, style, 120);
    bar.GetPaneInfo(4, id, style, width);
    EXPECT_EQ(width, 120);
    EXPECT_EQ(id, kClockPane);

    // The message pane is where the frame's prompts go.
    frame->SetMessageText("Scanning...");
    EXPECT_EQ(bar.GetPaneText(0), "Scanning...");
    bar.SetPaneText(0, "Ready");
    EXPECT_EQ(bar.GetPaneText(0), "Ready");
}

TEST_F(StatusBarTest, UpdateHandlersSetIndicatorTextAndBlankDisabledOnes) {
    CToolkitStatusBar& bar = frame->statusBar;
    // What the application's idle time sends the main window's bars.
    frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    EXPECT_EQ(bar.GetPaneText(4), "12:34:56");
    EXPECT_EQ(Shown(4), "12:34:56");
    EXPECT_EQ(Shown(2), "NUM");
    // The frame's own handler lights CAP only while Caps Lock is on; the text stays.
    EXPECT_EQ(Shown(1), (GetKeyState(int(VK_CAPITAL)) & 1) ? "CAP" : "");
    EXPECT_EQ(bar.GetPaneText(1), "CAP");

    frame->numLit = false;
    frame->clock = "12:34:57";
    frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    EXPECT_EQ(Shown(2), "");
    EXPECT_EQ(bar.GetPaneText(2), "NUM");
    EXPECT_EQ(Shown(4), "12:34:57");

    frame->numLit = true;
    bar.OnUpdateCmdUI(frame, FALSE);
    EXPECT_EQ(Shown(2), "NUM");
}

// The idle pass sets every indicator a few times a second; one that did not change is not drawn
// again, nor the bar behind it.
TEST_F(StatusBarTest, AnIdlePassThatChangesNothingDrawsNothing) {
    auto* window = qobject_cast<QMainWindow*>(frame->GetWidget());
    ASSERT_NE(window, nullptr);
    PaintCounter paints{window->statusBar()};
    for (QLabel* label : window->statusBar()->findChildren<QLabel*>())
        paints.Watch(label);
    frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    ProcessPendingEvents();
    paints.Reset();

    for (int pass = 0; pass < 3; ++pass) {
        frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        ProcessPendingEvents();
    }
    EXPECT_EQ(paints.Count(), 0);

    frame->clock = "12:35:00";
    frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    ProcessPendingEvents();
    EXPECT_GT(paints.Count(), 0);
}

} // namespace
