// The toolkit tab control: pages follow the selection, a selection by code or by a click tells
// the parent TCN_SELCHANGE once, out-of-range indexes are ignored, and the two appearances.
#include "toolkit_test_support.h"

#include "toolkit/tab_control.h"

#include <QTabBar>
#include <QtTest/QTest>

#include <memory>
#include <vector>

namespace {

class Parent : public CWnd {
public:
    std::vector<int> selections; // the selection as each notification found it
    CXTPTabControl tabs;

protected:
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
        if (reinterpret_cast<NMHDR*>(lParam)->code == TCN_SELCHANGE) selections.push_back(tabs.GetCurSel());
        *result = 0;
        return TRUE;
    }
};

class TabControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent.CreateEx(0, "Parent", "Tabs", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0);
        ASSERT_TRUE(parent.tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &parent, 28507));
        for (int i = 0; i < 3; ++i) {
            pages.push_back(std::make_unique<CWnd>());
            pages.back()->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 10, 10), &parent.tabs, 0xE900 + i);
            parent.tabs.InsertItem(i, ("Page " + std::to_string(i)).c_str(), pages.back()->m_hWnd, i);
        }
        parent.ShowWindow(SW_SHOW);
        ProcessPendingEvents();
    }
    void TearDown() override {
        parent.DestroyWindow();
        ProcessPendingEvents();
    }
    Parent parent;
    std::vector<std::unique_ptr<CWnd>> pages;
};

TEST_F(TabControlTest, SelectionByCodeAndClickNotifiesAndShowsThePage) {
    EXPECT_EQ(parent.selections, std::vector<int>{0}) << "the first tab selects itself";
    parent.tabs.SetCurSel(2);
    parent.tabs.SetCurSel(2);
    parent.tabs.SetCurSel(7);
    parent.tabs.GetItem(1)->Select();
    QTabBar* bar = parent.tabs.Bar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    EXPECT_EQ(parent.selections, (std::vector<int>{0, 2, 1, 0}));
    const CRect area = parent.tabs.GetPageRect();
    CRect shown;
    pages[0]->GetWindowRect(&shown);
    parent.tabs.ScreenToClient(&shown);
    EXPECT_EQ(shown.top, area.top);
    EXPECT_EQ(shown.Width(), area.Width());
    EXPECT_TRUE(pages[0]->IsWindowVisible());
    EXPECT_FALSE(pages[1]->IsWindowVisible());
}

TEST_F(TabControlTest, ItemsKeepCaptionImageAndPageAndDeletingMovesTheSelection) {
    CXTPTabManagerItem* item = parent.tabs.GetItem(1);
    EXPECT_EQ(std::string(item->GetCaption()), "Page 1");
    EXPECT_EQ(item->GetImageIndex(), 1);
    EXPECT_EQ(item->GetHandle(), pages[1]->m_hWnd);
    EXPECT_EQ(parent.tabs.GetItem(3), nullptr);
    EXPECT_FALSE(parent.tabs.DeleteItem(-1));
    item->SetCaption("Scan");
    EXPECT_EQ(parent.tabs.Bar()->tabText(1), "Scan");
    parent.selections.clear();
    EXPECT_TRUE(parent.tabs.DeleteItem(0));
    EXPECT_EQ(parent.selections, std::vector<int>{0});
    EXPECT_EQ(std::string(parent.tabs.GetSelectedItem()->GetCaption()), "Scan");
    EXPECT_TRUE(pages[1]->IsWindowVisible());
}

TEST_F(TabControlTest, AppearancePicksTheLook) {
    parent.tabs.GetPaintManager()->SetAppearance(xtpTabAppearanceFlat);
    EXPECT_TRUE(parent.tabs.Bar()->documentMode());
    parent.tabs.GetPaintManager()->SetAppearance(xtpTabAppearancePropertyPage);
    EXPECT_FALSE(parent.tabs.Bar()->documentMode());
}

} // namespace
