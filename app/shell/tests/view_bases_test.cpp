// The chart view base (layout only on real size changes, the scrolling area above the band)
// and the tabbed view container (pages, ids, removal, captions, selection).
#include "ui_environment.h"

#include "mfc/dc.h"
#include "shell/chart_view.h"
#include "shell/tab_view_container.h"

#include <gtest/gtest.h>

namespace {

class Form : public CWnd {
public:
    BOOL Open() {
        return CreateEx(0, "ViewForm", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0);
    }
};

class CountingChart : public CChartView {
public:
    int layouts = 0;
    void OnChartResize() override { ++layouts; }

protected:
    void PostNcDestroy() override {}
};

class PageView : public CView {
    DECLARE_DYNCREATE(PageView)
public:
    int initialUpdates = 0;
    void OnInitialUpdate() override { ++initialUpdates; }

protected:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(PageView, CView)

class ViewBasesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(form.Open()); }
    void TearDown() override {
        form.DestroyWindow();
        ProcessPendingEvents();
    }
    Form form;
};

TEST_F(ViewBasesTest, TheChartLaysOutOnlyWhenItsRestoredOrMaximisedSizeReallyChanges) {
    CountingChart chart;
    ASSERT_TRUE(chart.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 150), &form, 1));
    chart.layouts = 0;
    chart.lastWidth = chart.lastHeight = 0;
    struct Step {
        UINT type;
        int cx, cy;
        int layouts;
        int rememberedWidth;
    };
    const Step steps[] = {
        {SIZE_RESTORED, 300, 200, 1, 300}, {SIZE_RESTORED, 300, 200, 1, 300},  {SIZE_MINIMIZED, 0, 0, 1, 300},
        {SIZE_MINIMIZED, 50, 60, 1, 300},  {SIZE_MAXIMIZED, 320, 240, 2, 320}, {SIZE_RESTORED, 0, 0, 2, 320},
    };
    for (const Step& step : steps) {
        chart.SendMessage(WM_SIZE, step.type, MAKELPARAM(step.cx, step.cy));
        EXPECT_EQ(chart.layouts, step.layouts) << step.type << " " << step.cx << "x" << step.cy;
        EXPECT_EQ(chart.lastWidth, step.rememberedWidth);
    }
    chart.layoutSuppressed = 255;
    chart.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 100));
    EXPECT_EQ(chart.layouts, 2);
    chart.DestroyWindow();
}

TEST_F(ViewBasesTest, TheChartScrollsWithinItsRangeAndKeepsTheBandOutOfTheScrollingArea) {
    CountingChart chart;
    ASSERT_TRUE(chart.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 150), &form, 1));
    chart.SetScrollSizes(MM_TEXT, CSize(100, 1000));
    chart.SetBandHeight(5);
    EXPECT_EQ(chart.GetBandHeight(), CChartView::kMinimumBand);
    chart.SetBandHeight(30);
    CRect client;
    chart.GetClientRect(&client);
    EXPECT_EQ(chart.GetScrollingArea().bottom, client.bottom - 30);

    EXPECT_TRUE(chart.OnScrollBy(CSize(0, 40), FALSE));
    EXPECT_EQ(chart.GetScrollPosition().y, 0) << "asking does not move";
    EXPECT_TRUE(chart.OnScrollBy(CSize(0, 40)));
    EXPECT_EQ(chart.GetScrollPosition().y, 40);
    EXPECT_TRUE(chart.OnScrollBy(CSize(0, -100)));
    EXPECT_EQ(chart.GetScrollPosition().y, 0);
    EXPECT_FALSE(chart.OnScrollBy(CSize(0, -10)));
    EXPECT_FALSE(chart.OnScrollBy(CSize(50, 0))) << "no horizontal range";
    chart.DestroyWindow();
}

TEST_F(ViewBasesTest, TheContainerAddsCreatesRemovesAndSelectsPages) {
    auto* container = new CTabViewContainer;
    ASSERT_TRUE(container->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &form, 2));
    EXPECT_EQ(container->GetActiveView(), nullptr);
    EXPECT_EQ(container->GetActiveIndex(), -1);

    CWnd first, second, stranger;
    ASSERT_TRUE(first.CreateEx(0, "Page", "", WS_CHILD, CRect(0, 0, 10, 10), &form, 10));
    ASSERT_TRUE(second.CreateEx(0, "Page", "", WS_CHILD, CRect(0, 0, 10, 10), &form, 11));
    ASSERT_TRUE(stranger.CreateEx(0, "Page", "", WS_CHILD, CRect(0, 0, 10, 10), &form, 12));
    EXPECT_TRUE(container->AddView(&first, "One"));
    EXPECT_TRUE(container->AddView(&second, "Two"));
    container->OnInitialUpdate();
    ASSERT_TRUE(container->CreateView(RUNTIME_CLASS(PageView), nullptr, "Three"));
    CWnd* third = container->GetView(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetDlgCtrlID(), int(kFirstPaneId + 2));
    EXPECT_EQ(static_cast<PageView*>(third)->initialUpdates, 1) << "pages added after the update get theirs";
    EXPECT_EQ(container->GetViewCount(), 3);

    container->SetCaption(7, "ignored");
    EXPECT_EQ(container->GetCaption(1), "Two");
    EXPECT_EQ(container->GetCaption(7), "");
    EXPECT_TRUE(container->SetActiveView(&second));
    EXPECT_EQ(container->GetActiveView(), &second);
    EXPECT_FALSE(container->SetActiveView(&stranger));

    EXPECT_FALSE(container->RemoveView(&stranger, TRUE));
    EXPECT_TRUE(stranger.m_hWnd) << "a window that is no page stays";
    EXPECT_EQ(container->GetViewCount(), 3);
    EXPECT_FALSE(container->RemoveViewAt(9, TRUE));
    EXPECT_TRUE(container->RemoveViewAt(0, FALSE));
    EXPECT_TRUE(first.m_hWnd) << "removed without destroy: the caller keeps it";
    EXPECT_TRUE(container->RemoveView(&second, TRUE));
    EXPECT_FALSE(second.m_hWnd);
    EXPECT_EQ(container->GetViewCount(), 1);
    container->DestroyWindow();
}

} // namespace
