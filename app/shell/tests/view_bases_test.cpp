// The chart view base (layout only on real size changes, the scrolling area above the band)
// and the tabbed view container (pages, ids, removal, captions, selection).
#include "ui_environment.h"

#include "mfc/dc.h"
#include "mfc/frame.h"
#include "mfc/menu.h"
#include "mfc/resources.h"
#include "shell/chart_view.h"
#include "shell/shell_module.h"
#include "shell/tab_view_container.h"
#include "testing/ui/queued_input.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A visible top-level window that serves as parent for the charts, containers and pages under
// test.
class Form : public CWnd {
public:
    BOOL Open() {
        return CreateEx(0, "ViewForm", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0);
    }
};

// Counts the layouts the chart base asks for, which makes a skipped layout visible to a test.
class CountingChart : public CChartView {
public:
    int layouts = 0;
    void OnChartResize() override { ++layouts; }

protected:
    // An MFC view deletes itself once its window is gone. The empty override prevents that,
    // because these charts live on the stack.
    void PostNcDestroy() override {}
};

// Created by the container through its runtime class, hence the DYNCREATE macros. It keeps the
// self-deletion of a view, so it must live on the heap.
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
    // Destroying the form also destroys the child windows still on it; the events this leaves are
    // run before the next test.
    void TearDown() override {
        form.DestroyWindow();
        ProcessPendingEvents();
    }
    Form form;
};

TEST_F(ViewBasesTest, TheChartLaysOutOnlyWhenItsRestoredOrMaximisedSizeReallyChanges) {
    CountingChart chart;
    ASSERT_TRUE(chart.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 150), &form, 1));
    // Creating the window may already have laid the chart out. Clearing the counter and the
    // remembered size makes the first step a change from 0x0.
    chart.layouts = 0;
    chart.lastWidth = chart.lastHeight = 0;
    // `layouts` is the running total after the step, not the number the step adds.
    struct Step {
        UINT type;
        int cx, cy;
        int layouts;
        int rememberedWidth;
    };
    // 300x200 is new and lays out once; its repeat adds nothing. Minimising is ignored even with a
    // size of 50x60, so 300 stays remembered. Maximising to 320x240 gives the second layout, and a
    // restored size of 0x0 changes neither the total nor the width.
    const Step steps[] = {
        {SIZE_RESTORED, 300, 200, 1, 300}, {SIZE_RESTORED, 300, 200, 1, 300},  {SIZE_MINIMIZED, 0, 0, 1, 300},
        {SIZE_MINIMIZED, 50, 60, 1, 300},  {SIZE_MAXIMIZED, 320, 240, 2, 320}, {SIZE_RESTORED, 0, 0, 2, 320},
    };
    for (const Step& step : steps) {
        // WM_SIZE carries the width in the low word and the height in the high word.
        chart.SendMessage(WM_SIZE, step.type, MAKELPARAM(step.cx, step.cy));
        EXPECT_EQ(chart.layouts, step.layouts) << step.type << " " << step.cx << "x" << step.cy;
        EXPECT_EQ(chart.lastWidth, step.rememberedWidth);
    }
    // 100x100 differs from the remembered 320x240 and would count as a third layout if
    // layoutSuppressed did not hold it back.
    chart.layoutSuppressed = 255;
    chart.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 100));
    EXPECT_EQ(chart.layouts, 2);
    chart.DestroyWindow();
}

TEST_F(ViewBasesTest, TheChartScrollsWithinItsRangeAndKeepsTheBandOutOfTheScrollingArea) {
    CountingChart chart;
    ASSERT_TRUE(chart.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 150), &form, 1));
    // In MM_TEXT a unit is a pixel: 1000 is taller than the window's 150 and gives a vertical
    // range, while 100 is narrower than its 200 and gives no horizontal one.
    chart.SetScrollSizes(MM_TEXT, CSize(100, 1000));
    chart.SetBandHeight(5);
    // A height below the minimum is raised to it rather than refused.
    EXPECT_EQ(chart.GetBandHeight(), CChartView::kMinimumBand);
    chart.SetBandHeight(30);
    CRect client;
    chart.GetClientRect(&client);
    EXPECT_EQ(chart.GetScrollingArea().bottom, client.bottom - 30);

    // With FALSE the call just tells whether the scroll would move the view.
    EXPECT_TRUE(chart.OnScrollBy(CSize(0, 40), FALSE));
    EXPECT_EQ(chart.GetScrollPosition().y, 0) << "asking does not move";
    EXPECT_TRUE(chart.OnScrollBy(CSize(0, 40)));
    EXPECT_EQ(chart.GetScrollPosition().y, 40);
    // From 40 this would lead to -60. The position stops at 0, and the result is still TRUE
    // because the view moved; at 0 a further step up moves nothing and gives FALSE.
    EXPECT_TRUE(chart.OnScrollBy(CSize(0, -100)));
    EXPECT_EQ(chart.GetScrollPosition().y, 0);
    EXPECT_FALSE(chart.OnScrollBy(CSize(0, -10)));
    EXPECT_FALSE(chart.OnScrollBy(CSize(50, 0))) << "no horizontal range";
    chart.DestroyWindow();
}

TEST_F(ViewBasesTest, TheContainerAddsCreatesRemovesAndSelectsPages) {
    // Allocated with new and never deleted here: as an MFC view the container frees itself after
    // DestroyWindow.
    auto* container = new CTabViewContainer;
    ASSERT_TRUE(container->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &form, 2));
    EXPECT_EQ(container->GetActiveView(), nullptr);
    EXPECT_EQ(container->GetActiveIndex(), -1);

    // The three windows are children of the form and owned by the test. `stranger` is never added,
    // so it stands for a window the container must leave alone.
    CWnd first, second, stranger;
    ASSERT_TRUE(first.CreateEx(0, "Page", "", WS_CHILD, CRect(0, 0, 10, 10), &form, 10));
    ASSERT_TRUE(second.CreateEx(0, "Page", "", WS_CHILD, CRect(0, 0, 10, 10), &form, 11));
    ASSERT_TRUE(stranger.CreateEx(0, "Page", "", WS_CHILD, CRect(0, 0, 10, 10), &form, 12));
    EXPECT_TRUE(container->AddView(&first, "One"));
    EXPECT_TRUE(container->AddView(&second, "Two"));
    // Called before the third page is created, so that page has missed the general update and must
    // get its own, exactly once.
    container->OnInitialUpdate();
    ASSERT_TRUE(container->CreateView(RUNTIME_CLASS(PageView), nullptr, "Three"));
    CWnd* third = container->GetView(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetDlgCtrlID(), int(kFirstPaneId + 2));
    EXPECT_EQ(static_cast<PageView*>(third)->initialUpdates, 1) << "pages added after the update get theirs";
    EXPECT_EQ(container->GetViewCount(), 3);

    // There are three pages, so index 7 names none: setting its caption has no effect and reading
    // it gives an empty string.
    container->SetCaption(7, "ignored");
    EXPECT_EQ(container->GetCaption(1), "Two");
    EXPECT_EQ(container->GetCaption(7), "");
    EXPECT_TRUE(container->SetActiveView(&second));
    EXPECT_EQ(container->GetActiveView(), &second);
    EXPECT_FALSE(container->SetActiveView(&stranger));

    // Destruction is asked for, yet a window that is not a page is refused before anything happens
    // to it.
    EXPECT_FALSE(container->RemoveView(&stranger, TRUE));
    EXPECT_TRUE(stranger.m_hWnd) << "a window that is no page stays";
    EXPECT_EQ(container->GetViewCount(), 3);
    EXPECT_FALSE(container->RemoveViewAt(9, TRUE));
    // Removing index 0 moves the later pages down, so the next removal names its page by pointer.
    // The created page is the one left at the end.
    EXPECT_TRUE(container->RemoveViewAt(0, FALSE));
    EXPECT_TRUE(first.m_hWnd) << "removed without destroy: the caller keeps it";
    EXPECT_TRUE(container->RemoveView(&second, TRUE));
    EXPECT_FALSE(second.m_hWnd);
    EXPECT_EQ(container->GetViewCount(), 1);
    container->DestroyWindow();
}

// The frame that holds the container: it records the commands and right clicks it gets.
class CommandFrame : public CFrameWnd {
public:
    std::vector<UINT> commands;
    int contextMenus = 0;
    // Returning TRUE marks the command as handled, so the frame's usual routing does not see it.
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
    // A right click gets here when no handler took it. It is counted and then passed on as usual.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CONTEXTMENU) ++contextMenus;
        return CFrameWnd::DefWindowProc(message, wParam, lParam);
    }

protected:
    // Keeps the frame from deleting itself, since the test holds it on the stack.
    void PostNcDestroy() override {}
};

// A second class is needed because pane menus are registered by class name; this name gets none.
class OtherPage : public CView {
    DECLARE_DYNCREATE(OtherPage)
protected:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(OtherPage, CView)

// A right click in a page opens the menu its class registered, and the command chosen goes to the
// frame; a page without a menu leaves the right click to the frame.
TEST_F(ViewBasesTest, ARightClickInAPageOpensItsMenuWhoseCommandsGoToTheFrame) {
    constexpr UINT kMenu = 31990;
    MenuResource resource;
    // "Page" is the popup that wraps the two entries. What opens is its content, so the title is
    // not among the texts expected later.
    resource.items = {menu::Popup("Page", {menu::Item("&Insert", 27137), menu::Item("&Copy", ID_EDIT_COPY)})};
    VeltrimResources().AddMenu(kMenu, std::move(resource));
    RegisterPaneMenu("PageView", kMenu);

    CommandFrame frame;
    frame.m_bAutoMenuEnable = FALSE; // it has no update handlers: its commands stay enabled
    ASSERT_TRUE(frame.Create(nullptr, "Pages", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300)));
    auto* container = new CTabViewContainer;
    ASSERT_TRUE(container->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &frame, 2));
    container->OnInitialUpdate();
    ASSERT_TRUE(container->CreateView(RUNTIME_CLASS(PageView), nullptr, "Menu"));
    ASSERT_TRUE(container->CreateView(RUNTIME_CLASS(OtherPage), nullptr, "Plain"));
    CWnd* page = container->GetView(0);
    CWnd* plain = container->GetView(1);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(PaneMenuOf(page), kMenu);
    EXPECT_EQ(PaneMenuOf(plain), 0u);

    // The operator picks "&Copy" by its key.
    std::vector<std::string> shown;
    // An open menu can hold the request in its own event loop, so the choice has to come from a
    // timer that fires while the menu is up.
    QTimer picker;
    QObject::connect(&picker, &QTimer::timeout, [&] {
        // The active popup is preferred; failing that, a visible top-level menu is taken. If there
        // is none yet, the timer tries again at its next tick.
        QMenu* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (!popup && widget->isVisible()) popup = qobject_cast<QMenu*>(widget);
        if (!popup) return;
        // Stopped before the key is sent, so that one menu is answered once.
        picker.stop();
        for (QAction* action : popup->actions())
            shown.push_back(action->text().toStdString());
        QKeyEvent key(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, "c");
        QApplication::sendEvent(popup, &key);
        if (popup->isVisible()) popup->close(); // never left open
    });
    // As code asks and as the operator's right click does, which Qt offers to the page's
    // parents in turn.
    const std::pair<const char*, std::function<void()>> requests[] = {
        {"sent", [&] { page->SendMessage(WM_CONTEXTMENU, WPARAM(page->m_hWnd), MAKELPARAM(50, 50)); }},
        {"right click", [&] { QueueClick(page->GetWidget(), QPoint(20, 20), Qt::RightButton); }},
    };
    for (const auto& [name, request] : requests) {
        SCOPED_TRACE(name);
        shown.clear();
        frame.commands.clear();
        picker.start(10);
        request();
        ProcessPendingEvents();
        // If no menu opened, the timer is still running and would otherwise reach into the next
        // request.
        picker.stop();
        EXPECT_EQ(shown, (std::vector<std::string>{"&Insert", "&Copy"}));
        EXPECT_EQ(frame.commands, std::vector<UINT>{ID_EDIT_COPY});
        // The page answered the click itself, so none reached the frame's default handling.
        EXPECT_EQ(frame.contextMenus, 0);
    }

    plain->SendMessage(WM_CONTEXTMENU, WPARAM(plain->m_hWnd), MAKELPARAM(50, 50));
    EXPECT_EQ(frame.contextMenus, 1) << "no menu of its own: the frame's to answer";
    // Takes the container and both pages with it while the frame object still exists; the
    // remaining events are run before it leaves scope.
    frame.DestroyWindow();
    ProcessPendingEvents();
}

} // namespace
