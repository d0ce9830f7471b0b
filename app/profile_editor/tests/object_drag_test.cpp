// Dragging objects between two trees in two frames, inside one tree, onto a window that knows
// nothing of objects, and onto targets that refuse: what each side is asked, what is dropped
// where, the cursor, the drop highlight and the beep.
#include "object_tree_fixture.h"

#include "testing/temporary_home.h"
#include "testing/ui/status_message.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <QMainWindow>

namespace {

// Drives whole drags with made-up mouse events, then reads what the two trees recorded. SetUp
// fills both roots before the views build their items, because a drag starts from and ends on item
// positions. DragObject runs press, moves and release to the end before it returns, so its
// callback is where a test sees the cursor and the highlight with the button still down. The
// source records the type codes it was asked to resolve, the target records the drops, and the
// beeps land in one shared recorder.
class ObjectDragTest : public ::testing::Test {
protected:
    void SetUp() override {
        document_.m_bAutoDelete = FALSE; // the test's member, not the heap's
        source_ = std::make_unique<TreeHost>(RUNTIME_CLASS(TestObjectTree), CRect(0, 0, 300, 400));
        // The frames stand at x 0 to 300 and 400 to 700, so a screen point falls in one tree at
        // most. Only the target has a document, whose modified flag the tests read.
        target_ =
            std::make_unique<TreeHost>(RUNTIME_CLASS(TestObjectTree), CRect(400, 0, 700, 400), &document_);
        from_ = static_cast<TestObjectTree*>(source_->View());
        to_ = static_cast<TestObjectTree*>(target_->View());
        ASSERT_TRUE(from_ && to_);
        county_ = AddNamed<System>(from_->root.get(), "County");
        north_ = AddNamed<Site>(county_, "North");
        other_ = AddNamed<System>(from_->root.get(), "Other");
        state_ = AddNamed<System>(to_->root.get(), "State");
        hill_ = AddNamed<Site>(state_, "Hill");
        freq_ = AddNamed<Freq>(hill_, "Dispatch");
        freq_->m_frequency = 851012500;
        // Qt gives no usable rectangle for an item under a collapsed parent, so everything is
        // expanded before a test asks for a point.
        for (TestObjectTree* view : {from_, to_}) {
            view->OnInitialUpdate();
            TreeWidgetOf(view)->expandAll();
        }
        ProcessPendingEvents();
    }
    // A point of the target tree's client area below every item.
    CPoint EmptySpaceOf(CObjectTreeView* view) {
        // Ten pixels above the lower edge is free only while the rows end higher up; a test that
        // adds many items would hit one of them.
        QWidget* viewport = TreeWidgetOf(view)->viewport();
        const QPoint global = viewport->mapToGlobal(QPoint(40, viewport->height() - 10));
        return CPoint(global.x(), global.y());
    }
    std::vector<std::string> ChildNames(const Object* object) {
        std::vector<std::string> names;
        for (const Object* child : object->List())
            names.push_back(child->m_name);
        return names;
    }

    // Members go in reverse order, so both trees close while the document, the recorder and the
    // temporary home still exist.
    TemporaryVeltrimHome home_;
    DialogRecorder dialogs_;
    CDocument document_;
    std::unique_ptr<TreeHost> source_, target_;
    TestObjectTree *from_ = nullptr, *to_ = nullptr;
    System *county_ = nullptr, *other_ = nullptr, *state_ = nullptr;
    Site *north_ = nullptr, *hill_ = nullptr;
    Freq* freq_ = nullptr;
};

TEST_F(ObjectDragTest, ADropOnAnItemOfAnotherTreeHandsItACopy) {
    std::vector<UINT> cursors;
    DragObject(from_, north_, {ScreenPointOf(to_, state_)}, [&](size_t) {
        cursors.push_back(from_->m_drag.GetCursorId());
        EXPECT_EQ(to_->GetTreeCtrl().GetDropHilightItem(), state_->m_treeItem);
    });
    EXPECT_EQ(cursors, std::vector<UINT>{kDragCursorAllowed});
    // One entry for a move and a release over the target: in this drag the source is asked once,
    // not at each step.
    EXPECT_EQ(from_->resolvedCodes, std::vector<int>{int(OBJECT_TYPE_SYSTEM)})
        << "the hit test named the system";
    ASSERT_EQ(to_->drops.size(), 1u);
    EXPECT_EQ(to_->drops[0].target, state_);
    EXPECT_EQ(to_->drops[0].name, "North");
    EXPECT_EQ(ChildNames(state_), (std::vector<std::string>{"Hill", "North"}));
    EXPECT_EQ(ChildNames(county_), std::vector<std::string>{"North"})
        << "the dragged object stays where it is";
    EXPECT_EQ(to_->GetTreeCtrl().GetDropHilightItem(), nullptr);
    EXPECT_EQ(from_->m_dragItem, nullptr);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_TRUE(dialogs_.MessageBeeps().empty());
}

TEST_F(ObjectDragTest, AnItemThatRefusesPassesTheDropToItsParent) {
    // Hill is a site and takes no other site, so the drop climbs to the system above it.
    DragObject(from_, north_, {ScreenPointOf(to_, hill_)}, [&](size_t) {
        EXPECT_EQ(to_->GetTreeCtrl().GetDropHilightItem(), state_->m_treeItem) << "the parent is highlighted";
    });
    ASSERT_EQ(to_->drops.size(), 1u);
    EXPECT_EQ(to_->drops[0].target, state_);
}

TEST_F(ObjectDragTest, ARefusedDropBeepsAtTheSenderAndChangesNothing) {
    // A site goes neither into a frequency nor into the site holding it.
    std::vector<UINT> cursors;
    // State, two levels above the frequency, would take a site, so a refusal here also means that
    // the search stops at the direct parent.
    DragObject(from_, north_, {ScreenPointOf(to_, freq_)},
               [&](size_t) { cursors.push_back(from_->m_drag.GetCursorId()); });
    EXPECT_EQ(cursors, std::vector<UINT>{kDragCursorRefused});
    EXPECT_TRUE(to_->drops.empty());
    EXPECT_EQ(dialogs_.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
    EXPECT_FALSE(document_.IsModified()) << "refused before the tree was asked";

    // The receiver's own refusal beeps the same, says why in the main window's status bar, and
    // the document counts as changed.
    CWinApp app("Dragging");
    app.m_pMainWnd = &source_->Frame();
    // Qt makes the status bar on the first call, so the frame has one for the message to appear
    // in.
    qobject_cast<QMainWindow*>(source_->Frame().GetWidget())->statusBar();
    dialogs_.Clear();
    to_->dropAnswer = int(OBJECT_DROP_REFUSED);
    DragObject(from_, north_, {ScreenPointOf(to_, state_)});
    // The test tree records a drop before it answers, so a refused one is counted although no copy
    // was inserted.
    EXPECT_EQ(to_->drops.size(), 1u);
    EXPECT_EQ(dialogs_.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
    EXPECT_EQ(MainStatusMessage(), "Drop refused: North cannot go where it was dropped");
    EXPECT_TRUE(document_.IsModified());
    // The frame belongs to source_, which outlives app.
    app.m_pMainWnd = nullptr;
}

TEST_F(ObjectDragTest, EmptySpaceTakesTheDropOnlyWhenTheTreeSaysSo) {
    DragObject(from_, other_, {EmptySpaceOf(to_)});
    EXPECT_TRUE(to_->drops.empty());
    EXPECT_EQ(dialogs_.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});

    to_->acceptOnEmptySpace = TRUE;
    // The root stands in for the missing item: it is highlighted, and Other joins its children
    // after State.
    DragObject(from_, other_, {EmptySpaceOf(to_)},
               [&](size_t) { EXPECT_EQ(to_->GetTreeCtrl().GetDropHilightItem(), to_->root->m_treeItem); });
    ASSERT_EQ(to_->drops.size(), 1u);
    EXPECT_EQ(to_->drops[0].target, to_->root.get());
    EXPECT_EQ(ChildNames(to_->root.get()), (std::vector<std::string>{"State", "Other"}));
}

TEST_F(ObjectDragTest, AWindowThatKnowsNoObjectsAnswersNothingAndNothingHappens) {
    HostFrame frame;
    ASSERT_TRUE(frame.Create(nullptr, "Other", WS_OVERLAPPEDWINDOW, CRect(800, 0, 1000, 200)));
    frame.ShowWindow(SW_SHOW);
    CWnd plain;
    ASSERT_TRUE(plain.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 150, 150), &frame, 9));
    ProcessPendingEvents();
    CPoint over(40, 40);
    plain.ClientToScreen(&over);
    std::vector<UINT> cursors;
    DragObject(from_, north_, {over}, [&](size_t) { cursors.push_back(from_->m_drag.GetCursorId()); });
    EXPECT_EQ(cursors, std::vector<UINT>{kDragCursorRefused});
    // The source is still asked once, with code 0 because the plain window named no type. Unlike a
    // refusal by a tree, this ends without a beep.
    EXPECT_EQ(from_->resolvedCodes, std::vector<int>{0});
    EXPECT_TRUE(dialogs_.MessageBeeps().empty());
    EXPECT_EQ(from_->m_drag.GetCursorId(), 0u) << "the arrow again";
    frame.DestroyWindow();
}

TEST_F(ObjectDragTest, InsideOneTreeTheTreeDropsItselfWithoutMessages) {
    DragObject(from_, north_, {ScreenPointOf(from_, north_)});
    EXPECT_TRUE(from_->drops.empty()) << "onto itself: nothing";
    DragObject(from_, north_, {ScreenPointOf(from_, other_)});
    ASSERT_EQ(from_->drops.size(), 1u);
    EXPECT_EQ(from_->drops[0].target, other_);
    EXPECT_TRUE(from_->resolvedCodes.empty()) << "no other window was asked";
}

TEST_F(ObjectDragTest, AnItemWithoutAnObjectCannotBeDragged) {
    HTREEITEM entry = from_->GetTreeCtrl().InsertItem("metro.qxs", static_cast<HTREEITEM>(from_->m_rootItem));
    ProcessPendingEvents();
    // DragObject needs an object only for its item handle, so this one lends the handle of an
    // entry that has no object of its own. It is never added to the tree.
    Object stand(0);
    stand.m_treeItem = entry;
    DragObject(from_, &stand, {ScreenPointOf(to_, state_)});
    EXPECT_EQ(dialogs_.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
    EXPECT_TRUE(to_->drops.empty());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

} // namespace
