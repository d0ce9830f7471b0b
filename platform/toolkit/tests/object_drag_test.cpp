// Dragging an object from a tree view in one frame to a window in another: the source holds
// the capture, asks the window under the cursor with synchronous messages carrying the object
// and the point, and shows the cursor its answers name; a window destroyed meanwhile gets no
// message.
#include "toolkit_test_support.h"

#include "toolkit/object_drag.h"
#include "toolkit/tree_list.h"

#include "mfc/frame.h"
#include "mfc/resources.h"

#include <QImage>
#include <QMouseEvent>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace {

// Synthetic Qt mouse events drive a whole drag: the source view begins it on the tree's
// notification, asks the target on each move, and on release sends a hit test and a drop before
// ending it. The target double records what it hears and answers by position, while the source
// records the answers and the resulting cursor ids. The tests then compare both records.
constexpr UINT kDragOver = 0x7E29;
constexpr UINT kDrop = 0x7E2A;
constexpr UINT kDragHitTest = 0x7E2F;
// The value only has to come back unchanged through Send as the answer to the hit test.
constexpr LRESULT kBankCode = 53530004;

void FillResources(CResourceModule& module) {
    // Plain colour squares are enough, since the tests compare cursor ids and not pictures.
    for (UINT id : {kDragCursorAllowed, kDragCursorRefused, kDragCursorBuilt}) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(id == kDragCursorAllowed ? Qt::green : Qt::red);
        module.AddCursor(id, image, QPoint(0, 0));
    }
}
ResourceModuleRegistration resources("object drag test", &FillResources);

// Only the address of this object travels with the messages, so it must outlive the drag; the
// source view holds it as a member.
struct Dragged {
    std::string name;
};

// The drop target double: takes drops over its left half only.
class TargetWindow : public CWnd {
public:
    struct Heard {
        UINT message;
        // Kept as a pointer so that a test can check it is the source's own object and not a copy.
        const Dragged* object;
        POINT point;
    };
    std::vector<Heard> heard;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != kDragOver && message != kDrop && message != kDragHitTest)
            return CWnd::WindowProc(message, wParam, lParam);
        // The parameter points at the sender's point, so it is copied at once; the record must not
        // keep a pointer that is good only during the call.
        const POINT screen = *reinterpret_cast<const POINT*>(lParam);
        heard.push_back({message, reinterpret_cast<const Dragged*>(wParam), screen});
        CPoint client(screen.x, screen.y);
        ScreenToClient(&client);
        CRect area;
        GetClientRect(&area);
        // The target is created 200 wide, so the middle is 100: client x 20 is accepted and x 150
        // refused. The recorded point stays in screen coordinates.
        const bool left = client.x < area.Width() / 2;
        // A hit test answers a code, or 0 for no hit; the drag-over and drop messages answer a
        // cursor id instead.
        if (message == kDragHitTest) return left ? kBankCode : 0;
        return left ? kDragCursorAllowed : kDragCursorRefused;
    }
};

// The source: a toolkit tree view starting the drag on its reflected TVN_BEGINDRAG.
class SourceView : public CXTPTreeView {
    DECLARE_DYNCREATE(SourceView)
public:
    Dragged object{"Metro Areas"};
    CObjectDrag drag;
    std::vector<LRESULT> answers;
    std::vector<UINT> cursors;

protected:
    void OnBeginDrag(NMHDR*, LRESULT* result) {
        drag.Begin(this, &object);
        // Noted before any move, so the first entry is the cursor the drag starts with.
        cursors.push_back(drag.GetCursorId());
        *result = 0;
    }
    void OnMouseMove(UINT, CPoint point) {
        // Moves also arrive when no drag is running, such as before the drag distance is passed,
        // and must not reach the target.
        if (!drag.IsDragging()) return;
        ClientToScreen(&point);
        answers.push_back(drag.Over(point, kDragOver));
        // Read after Over, because the target's answer to that call decides the cursor.
        cursors.push_back(drag.GetCursorId());
    }
    void OnLButtonUp(UINT, CPoint point) {
        if (!drag.IsDragging()) return;
        ClientToScreen(&point);
        // The window is looked up once, so the hit test and the drop go to the same target.
        const HWND target = CObjectDrag::TargetAt(point);
        answers.push_back(drag.Send(target, kDragHitTest, point));
        answers.push_back(drag.Send(target, kDrop, point));
        // Ending comes after both messages; it also gives up the mouse capture, which the tests
        // check.
        drag.End();
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(SourceView, CXTPTreeView)
BEGIN_MESSAGE_MAP(SourceView, CXTPTreeView)
ON_NOTIFY_REFLECT(TVN_BEGINDRAG, OnBeginDrag)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    // For a move Qt expects no single causing button; the buttons still held go in the separate
    // buttons argument.
    QMouseEvent event(type, at, widget->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    // Delivery is direct and not queued, so the handlers have run by the time this returns.
    QCoreApplication::sendEvent(widget, &event);
}

// Sending an event directly to a widget bypasses Qt's mouse grab, so once the drag holds the
// capture the events must be addressed to the grabber by hand.
QWidget* Receiver(QWidget* fallback) {
    return QWidget::mouseGrabber() ? QWidget::mouseGrabber() : fallback;
}

class ObjectDragTest : public ::testing::Test {
protected:
    void SetUp() override {
        CCreateContext context;
        // The frame creates its view from this class while it is being created; the view is then
        // found under the first pane id.
        context.m_pNewViewClass = RUNTIME_CLASS(SourceView);
        source = new CFrameWnd;
        ASSERT_TRUE(source->Create(nullptr, "Source", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 300), nullptr,
                                   nullptr, 0, &context));
        source->ShowWindow(SW_SHOW);
        source->RecalcLayout();
        view = DYNAMIC_DOWNCAST(SourceView, source->GetDlgItem(int(AFX_IDW_PANE_FIRST)));
        ASSERT_TRUE(view);
        item = view->GetTreeCtrl().InsertItem("Metro Areas");
        other = new CFrameWnd;
        ASSERT_TRUE(other->Create(nullptr, "Target", WS_OVERLAPPEDWINDOW, CRect(400, 0, 700, 300)));
        other->ShowWindow(SW_SHOW);
        // The target's frame starts at x 400 and the source's ends at 300, so the two do not
        // overlap and the window under the cursor is unambiguous.
        ASSERT_TRUE(target.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), other, 7));
        ProcessPendingEvents();
    }
    void TearDown() override {
        // A test may have destroyed the target already. Otherwise it goes before its parent frame;
        // the two heap-allocated frames delete themselves.
        if (target.m_hWnd) target.DestroyWindow();
        other->DestroyWindow();
        source->DestroyWindow();
        ProcessPendingEvents();
    }
    // Presses on the item and moves past the drag distance; answers the widget to send to.
    QWidget* StartDrag() {
        auto* tree = qobject_cast<QTreeWidget*>(view->GetTreeCtrl().GetWidget());
        QWidget* viewport = tree->viewport();
        // The item handle is taken to be the Qt item's own address, and this cast depends on that.
        const QPoint start = tree->visualItemRect(reinterpret_cast<QTreeWidgetItem*>(item)).center();
        Mouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
        // Two pixels past the threshold: with a drag distance of 10 the pointer moves 12, enough
        // for the tree to begin a drag.
        Mouse(viewport, QEvent::MouseMove, start + QPoint(QApplication::startDragDistance() + 2, 0),
              Qt::LeftButton);
        return Receiver(viewport);
    }
    // Takes target client coordinates and answers screen ones, the form in which points travel in
    // the messages.
    CPoint OnTarget(int x, int y) {
        CPoint point(x, y);
        target.ClientToScreen(&point);
        return point;
    }

    CFrameWnd* source = nullptr;
    CFrameWnd* other = nullptr;
    SourceView* view = nullptr;
    HTREEITEM item = nullptr;
    TargetWindow target;
};

TEST_F(ObjectDragTest, DragAcrossFramesAsksTheTargetAndTheCursorFollowsItsAnswers) {
    QWidget* grabber = StartDrag();
    ASSERT_TRUE(view->drag.IsDragging());
    EXPECT_EQ(CWnd::GetCapture(), view);
    const CPoint refused = OnTarget(150, 50);
    const CPoint allowed = OnTarget(20, 50);
    for (const CPoint& at : {refused, allowed})
        Mouse(grabber, QEvent::MouseMove, grabber->mapFromGlobal(QPoint(at.x, at.y)), Qt::LeftButton);
    // The screen point is mapped into the grabber's coordinates, and the source's handler maps it
    // back, so the target should hear exactly the original point.
    Mouse(grabber, QEvent::MouseButtonRelease, grabber->mapFromGlobal(QPoint(allowed.x, allowed.y)),
          Qt::NoButton);

    ASSERT_GE(target.heard.size(), 4u);
    // Only the last four messages are compared, so one heard earlier, while the drag was starting,
    // does not matter.
    const std::vector<TargetWindow::Heard> last(target.heard.end() - 4, target.heard.end());
    const UINT messages[] = {kDragOver, kDragOver, kDragHitTest, kDrop};
    const CPoint points[] = {refused, allowed, allowed, allowed};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(last[i].message, messages[i]) << i;
        EXPECT_EQ(last[i].object, &view->object) << i;
        EXPECT_EQ(last[i].point.x, points[i].x) << i;
        EXPECT_EQ(last[i].point.y, points[i].y) << i;
    }
    // Two moves, the hit test and the drop, in that order. The drop lands on the left half, so its
    // answer is the allowed cursor again.
    const std::vector<LRESULT> tail(view->answers.end() - 4, view->answers.end());
    EXPECT_EQ(tail,
              (std::vector<LRESULT>{kDragCursorRefused, kDragCursorAllowed, kBankCode, kDragCursorAllowed}));
    const std::vector<UINT> cursors(view->cursors.end() - 2, view->cursors.end());
    EXPECT_EQ(view->cursors.front(), kDragCursorAllowed) << "the drag starts with the allowed cursor";
    EXPECT_EQ(cursors, (std::vector<UINT>{kDragCursorRefused, kDragCursorAllowed}));
    EXPECT_FALSE(view->drag.IsDragging());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(ObjectDragTest, OverNothingShowsRefusedAndADestroyedTargetGetsNoMessage) {
    QWidget* grabber = StartDrag();
    ASSERT_TRUE(view->drag.IsDragging());
    // At x 350 the point lies in the gap between the frames, and y 900 is well below their height
    // of 300, so no window is there to answer.
    Mouse(grabber, QEvent::MouseMove, grabber->mapFromGlobal(QPoint(350, 900)), Qt::LeftButton);
    EXPECT_EQ(view->answers.back(), 0);
    EXPECT_EQ(view->drag.GetCursorId(), kDragCursorRefused);

    const CPoint at = OnTarget(20, 50);
    // The handle is taken while the window still exists, to be used after it is gone.
    const HWND gone = CObjectDrag::TargetAt(at);
    ASSERT_EQ(gone, target.m_hWnd);
    target.DestroyWindow();
    // The C++ object outlives its window, so its record can still be read to prove that nothing
    // arrived.
    const size_t before = target.heard.size();
    EXPECT_EQ(view->drag.Send(gone, kDrop, at), 0);
    EXPECT_EQ(target.heard.size(), before);
    // No button release is sent in this test, so the drag is ended by hand to give the capture
    // back.
    view->drag.End();
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

} // namespace
