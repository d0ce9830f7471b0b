// The task panel: captions from string resources, a click reaching the owner with the item's
// id, icons from a bitmap strip changing while shown, and a missing strip leaving no icons.
#include "toolkit_test_support.h"

#include "toolkit/task_panel.h"

#include "testing/ui/screenshot.h"

#include "mfc/resources.h"

#include <QImage>
#include <QPainter>
#include <QToolButton>
#include <QtTest/QTest>

#include <vector>

namespace {

constexpr UINT kStrip = 28595;
constexpr UINT kGroup = 28592;
constexpr UINT kPrint = 28862;
constexpr UINT kGroupOption = 28580;

void FillResources(CResourceModule& module) {
    module.AddString(kGroup, "Journal Tasks");
    module.AddString(kPrint, "Print");
    module.AddString(kGroupOption, "Group");
    // Two 16-pixel icons: red, then green.
    QImage strip(32, 16, QImage::Format_RGB32);
    QPainter painter(&strip);
    painter.fillRect(0, 0, 16, 16, Qt::red);
    painter.fillRect(16, 0, 16, 16, Qt::green);
    painter.end();
    module.AddBitmap(kStrip, strip);
}
ResourceModuleRegistration resources("task panel test", &FillResources);

class Owner : public CWnd {
public:
    std::vector<UINT> clicked;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_XTP_TASKPANEL_NOTIFY && wParam == XTP_TPN_CLICK) {
            clicked.push_back(reinterpret_cast<CXTPTaskPanelGroupItem*>(lParam)->GetID());
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class TaskPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner.CreateEx(0, "Owner", "Tasks", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 300), nullptr, 0);
        ASSERT_TRUE(panel.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 140, 300), &owner, 1));
        panel.SetMargins(6, 6, 6, 6, 6);
        CXTPTaskPanelGroup* tasks = panel.AddGroup(kGroup);
        tasks->SetSpecialGroup();
        tasks->AddLinkItem(kPrint, 0);
        CXTPTaskPanelGroup* options = panel.AddGroup(28578, "Options");
        options->AddLinkItem(kGroupOption, 1);
        owner.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        owner.DestroyWindow();
        ProcessPendingEvents();
    }
    QRgb IconColour(UINT id) {
        return panel.FindItem(id)->Button()->icon().pixmap(16, 16).toImage().pixel(8, 8);
    }

    Owner owner;
    CXTPTaskPanel panel;
};

TEST_F(TaskPanelTest, ClickReachesTheOwnerWithTheItemId) {
    EXPECT_EQ(std::string(panel.GetAt(0)->GetCaption()), "Journal Tasks");
    EXPECT_EQ(panel.FindItem(kPrint)->Button()->text(), "Print");
    QTest::mouseClick(panel.FindItem(kGroupOption)->Button(), Qt::LeftButton);
    QTest::mouseClick(panel.FindItem(kPrint)->Button(), Qt::LeftButton);
    EXPECT_EQ(owner.clicked, (std::vector<UINT>{kGroupOption, kPrint}));
}

TEST_F(TaskPanelTest, IconsComeFromTheStripAndChangeWhileShown) {
    ASSERT_TRUE(panel.SetIconsFromResource(kStrip, 16, RGB(255, 255, 255)));
    EXPECT_EQ(IconColour(kPrint), qRgb(255, 0, 0));
    EXPECT_EQ(IconColour(kGroupOption), qRgb(0, 255, 0));
    panel.FindItem(kGroupOption)->SetIconIndex(0);
    EXPECT_EQ(IconColour(kGroupOption), qRgb(255, 0, 0));
    EXPECT_FALSE(panel.SetIconsFromResource(99999, 16));
    EXPECT_EQ(panel.GetImageList()->GetImageCount(), 0);
    EXPECT_TRUE(panel.FindItem(kPrint)->Button()->icon().isNull());
}

TEST_F(TaskPanelTest, Screenshot) {
    panel.SetIconsFromResource(kStrip, 16, RGB(255, 255, 255));
    ProcessPendingEvents();
    ExpectScreenshot(panel.GetWidget(), "task_panel");
}

TEST_F(TaskPanelTest, GroupsCollapseAndOutOfRangeLookupsAnswerNull) {
    CXTPTaskPanelGroup* options = panel.GetAt(1);
    options->SetExpanded(FALSE);
    EXPECT_FALSE(panel.FindItem(kGroupOption)->Button()->isVisibleTo(panel.GetWidget()));
    EXPECT_EQ(panel.GetAt(5), nullptr);
    EXPECT_EQ(options->GetAt(-1), nullptr);
    EXPECT_EQ(panel.FindItem(1), nullptr);
}

} // namespace
