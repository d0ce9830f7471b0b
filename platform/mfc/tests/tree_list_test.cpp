// List and tree controls and the drag support around them: list columns (no phantom column),
// images from a bitmap strip with a mask colour, tree states, hit tests, callback sorting and
// label editing; a drag from a tree view in one frame to a tree in another frame, through the
// begin-drag notification, capture, WindowFromPoint and the drop highlight; resource cursors.
#include "ui_environment.h"

#include "mfc/ctrl_view.h"
#include "mfc/dialog.h"
#include "mfc/frame.h"
#include "mfc/image_list.h"
#include "mfc/resources.h"

#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Exercises list, tree, image list and cursor wrappers and reads the results back through their
// own calls and from the QTreeWidget beneath. A namespace-scope object registers FillResources,
// from which the tests' bitmap and cursor ids are resolved. Control tests put the control on a
// dialog made from an empty template and destroy that dialog at the end. Drag tests send made-up
// mouse events to the source tree's viewport, or to the widget holding the mouse grab, then read
// the public fields that the view's handlers filled. The label-edit cases share one list of notes,
// cleared before each case.
constexpr UINT kStrip = 9101, kDragCursor = 9102;

// Three 16 x 16 images, red, green and blue, on a magenta background that turns transparent.
void FillResources(CResourceModule& module) {
    QImage strip(48, 16, QImage::Format_RGB32);
    strip.fill(qRgb(255, 0, 255));
    QPainter painter(&strip);
    // Cell n starts at x = 16n and its square at 16n + 2, hence 2, 18 and 34. The 2-pixel border
    // stays magenta, so pixel (0, 0) of a cut image is background and pixel (8, 8) is the square's
    // colour.
    painter.fillRect(2, 2, 12, 12, Qt::red);
    painter.fillRect(18, 2, 12, 12, Qt::green);
    painter.fillRect(34, 2, 12, 12, Qt::blue);
    // Painting ends before the strip is handed over, so the module gets the finished pixels with
    // no painter still active on them.
    painter.end();
    module.AddBitmap(kStrip, strip);
    QImage cursor(32, 32, QImage::Format_ARGB32);
    cursor.fill(Qt::transparent);
    // The hot spot's two coordinates differ, so a swap of x and y would show when the cursor test
    // reads it back.
    module.AddCursor(kDragCursor, cursor, QPoint(4, 6));
}
ResourceModuleRegistration resources("tree and list test", &FillResources);

TEST(ListCtrl, ColumnsAreTheOnesInsertedAndNoMore) {
    CDialog host;
    DialogTemplate empty{"Host", 0, 0, 200, 100};
    ASSERT_TRUE(host.CreateIndirect(&empty));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 100), &host, 1));
    // The widget is examined beside the wrapper because a new QTreeWidget has one column of its
    // own: the list must report 0 columns now, and both must report 2 after two inserts.
    auto* tree = qobject_cast<QTreeWidget*>(list.GetWidget());
    EXPECT_EQ(list.GetColumnCount(), 0);
    EXPECT_EQ(list.InsertColumn(0, "Frequency", LVCFMT_RIGHT, 80), 0);
    EXPECT_EQ(list.InsertColumn(1, "Mode", LVCFMT_LEFT, 50), 1);
    EXPECT_EQ(list.GetColumnCount(), 2);
    EXPECT_EQ(tree->columnCount(), 2) << "no phantom column beside the inserted ones";
    EXPECT_EQ(tree->headerItem()->text(0), "Frequency");
    // Inserting in front moves the others (and their texts) right.
    list.InsertItem(0, "145.500");
    list.SetItemText(0, 1, "FM");
    EXPECT_EQ(list.InsertColumn(0, "Channel", LVCFMT_LEFT, 40), 0);
    EXPECT_EQ(list.GetColumnCount(), 3);
    EXPECT_EQ(tree->headerItem()->text(1), "Frequency");
    EXPECT_EQ(list.GetItemText(0, 1), "145.500");
    EXPECT_EQ(list.GetItemText(0, 2), "FM");
    // The width travels with its column: Frequency was inserted at index 0 with 80 and now stands
    // at index 1, behind Channel with 40.
    EXPECT_EQ(list.GetColumnWidth(1), 80);
    // Index 0 is deleted three times because the remaining columns move down after each deletion:
    // Channel goes first, then Frequency, then Mode.
    EXPECT_TRUE(list.DeleteColumn(0));
    EXPECT_TRUE(list.DeleteColumn(0));
    EXPECT_TRUE(list.DeleteColumn(0));
    EXPECT_EQ(list.GetColumnCount(), 0);
    // An index past the end is brought down to the column count: with no columns left, 5 becomes
    // 0, and the return value tells the caller where the column really went.
    EXPECT_EQ(list.InsertColumn(5, "Again"), 0);
    EXPECT_EQ(tree->columnCount(), 1);
    host.DestroyWindow();
}

// A report list drawn with grid lines shows a selected row's text as plainly as the others:
// the grid lines' style sheet once left it white on the highlight's pale tint.
TEST(ListCtrl, ASelectedRowsTextStaysReadableWithGridLines) {
    CDialog host;
    DialogTemplate empty{"Host", 0, 0, 200, 100};
    ASSERT_TRUE(host.CreateIndirect(&empty));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 100), &host, 1));
    // The new bits are joined to the current extended style, so styles the list already has are
    // kept.
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 200);
    for (const char* name : {"WWWWWWWWWW", "MMMMMMMMMM"})
        list.InsertItem(list.GetItemCount(), name);
    host.ShowWindow(SW_SHOW);
    auto* tree = qobject_cast<QTreeWidget*>(list.GetWidget());
    ASSERT_NE(tree, nullptr);
    // Row 1 is selected while row 0 stays plain, which gives one picture with both kinds of row to
    // compare.
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    tree->setFocus();
    ProcessPendingEvents();
    // The darkest and lightest grey levels across a row's text: its letters against its fill.
    const auto contrast = [&](int item) {
        // The row's rectangle is cut by 4 pixels at the sides and 3 at top and bottom. Grid lines
        // and edges would otherwise add dark pixels and give a high contrast even where the
        // letters can't be read.
        const QRect rect = tree->visualItemRect(tree->topLevelItem(item)).adjusted(4, 3, -4, -3);
        // visualItemRect answers in viewport coordinates, so the viewport is grabbed; in the
        // tree's own coordinates the header would shift the picture off the row.
        const QImage shot = tree->viewport()->grab(rect).toImage();
        // The limits start crossed, so the first pixel sets both. An empty picture would give 0 -
        // 255 = -255 and fail the check instead of passing unseen.
        int low = 255, high = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const int grey = qGray(shot.pixel(x, y));
                low = std::min(low, grey);
                high = std::max(high, grey);
            }
        return high - low;
    };
    // Black letters on white give about 255. White letters on a pale fill of grey 230 would give
    // 25, well under the limit of 100.
    EXPECT_GT(contrast(0), 100) << "the plain row";
    EXPECT_GT(contrast(1), 100) << "the selected row";
    host.DestroyWindow();
}

TEST(ImageList, CutsABitmapStripAndMasksItsColour) {
    CImageList images;
    // The strip is 48 pixels wide and the cell width is 16, which makes the three images counted
    // next.
    ASSERT_TRUE(images.Create(kStrip, 16, 0, RGB(255, 0, 255)));
    EXPECT_EQ(images.GetImageCount(), 3);
    // Converted to a format with alpha so that both the colour and the transparency of single
    // pixels can be compared exactly.
    const QImage blue = images.Image(2)->toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(blue.size(), QSize(16, 16));
    EXPECT_EQ(blue.pixel(8, 8), qRgb(0, 0, 255));
    EXPECT_EQ(qAlpha(blue.pixel(0, 0)), 0) << "the mask colour is transparent";
    HICON icon = images.ExtractIcon(1);
    ASSERT_TRUE(icon);
    // An added icon goes to the end: the strip took indexes 0 to 2, so the copy of image 1 becomes
    // 3.
    EXPECT_EQ(images.Add(icon), 3);
    // A refused Create must leave the earlier images in place, since the list below shows image 2
    // of this same object.
    EXPECT_FALSE(images.Create(9999, 16, 0, CLR_NONE)) << "no such bitmap";

    // Items of a list show their image.
    CDialog host;
    DialogTemplate empty{"Host", 0, 0, 200, 100};
    ASSERT_TRUE(host.CreateIndirect(&empty));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 100), &host, 1));
    list.InsertColumn(0, "Name");
    list.InsertItem(0, "Scanner", 2);
    // The image list is attached after the item was inserted with image 2, so the list has to give
    // icons to rows it already holds, not just to later ones.
    list.SetImageList(&images, LVSIL_SMALL);
    auto* tree = qobject_cast<QTreeWidget*>(list.GetWidget());
    EXPECT_FALSE(tree->topLevelItem(0)->icon(0).isNull());
    EXPECT_EQ(list.GetItemImage(0), 2);
    host.DestroyWindow();
}

TEST(Cursors, LoadFromTheResourceChainThenTheStandardOnes) {
    HCURSOR drag = AfxLoadCursor(kDragCursor);
    ASSERT_TRUE(drag);
    EXPECT_EQ(CursorFromHandle(drag)->hotSpot(), QPoint(4, 6));
    // The id isn't among the resources registered here, so the search goes on to the standard
    // cursors and must yield the very handle that LoadStandardCursor gives. An id found in neither
    // place yields null.
    EXPECT_EQ(AfxLoadCursor(IDC_WAIT), LoadStandardCursor(IDC_WAIT));
    EXPECT_EQ(AfxLoadCursor(9999), nullptr);
}

// Filled by TreeHost::OnNotify and compared as a whole, so the order of the notifications counts
// as well as their text.
std::vector<std::string> notes;

// The parent of a tree: records the notifications and keeps or refuses label edits.
class TreeHost : public CDialog {
public:
    // Returned as the answer to TVN_ENDLABELEDIT: TRUE keeps the typed text, FALSE leaves the
    // item's old text.
    BOOL acceptLabel = TRUE;

protected:
    // Answers TRUE for whatever arrives, which marks the notification as handled, and puts the
    // actual answer in *result. For TVN_BEGINLABELEDIT that answer is 0, which lets the edit
    // start; a nonzero value would stop it.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == TVN_ENDLABELEDIT) {
            auto* info = reinterpret_cast<NMTVDISPINFO*>(lParam);
            // A null text means the edit was cancelled. It is replaced by a word here because a
            // std::string can't be built from a null pointer.
            notes.push_back(std::string("end ") + (info->item.pszText ? info->item.pszText : "(cancel)"));
            *result = acceptLabel;
            return TRUE;
        }
        if (header->code == TVN_BEGINLABELEDIT) notes.push_back("begin");
        *result = 0;
        return TRUE;
    }
};

// Receives the data of two items and, third, the lParam of the TVSORTCB. For 10 and 30 it gives
// -20, so 10 comes first; with a nonzero third argument it gives 20 and 30 comes first. The
// difference is narrowed to int, so the data must lie close enough together for it to fit.
int ByData(LPARAM a, LPARAM b, LPARAM descending) {
    return descending ? int(b - a) : int(a - b);
}

TEST(TreeCtrl, StatesHitTestsSortingAndLabelEditing) {
    TreeHost host;
    DialogTemplate empty{"Host", 0, 0, 200, 150};
    ASSERT_TRUE(host.CreateIndirect(&empty));
    host.ShowWindow(SW_SHOW);
    CTreeCtrl tree;
    ASSERT_TRUE(
        tree.Create(WS_CHILD | WS_VISIBLE | TVS_EDITLABELS | TVS_HASLINES, CRect(0, 0, 250, 200), &host, 1));
    CImageList images;
    ASSERT_TRUE(images.Create(kStrip, 16, 0, RGB(255, 0, 255)));
    tree.SetImageList(&images, TVSIL_NORMAL);
    HTREEITEM radios = tree.InsertItem("Radios", 0, 1);
    std::vector<HTREEITEM> children;
    // The data is out of order on purpose of the sort: children[0] holds 30, children[1] 10 and
    // children[2] 20. After sorting, the rows are children[1], children[2], children[0], while the
    // handles still name the same items.
    for (int data : {30, 10, 20}) {
        children.push_back(tree.InsertItem(("Radio " + std::to_string(data)).c_str(), 2, 2, radios));
        tree.SetItemData(children.back(), DWORD_PTR(data));
    }
    // The children must be showing, because the label rectangle and the hit tests further down
    // work on visible rows.
    tree.Expand(radios, TVE_EXPAND);

    tree.SetItemState(children[0], TVIS_BOLD, TVIS_BOLD);
    EXPECT_EQ(tree.GetItemState(children[0], TVIS_BOLD), TVIS_BOLD);
    EXPECT_EQ(tree.GetItemState(children[1], TVIS_BOLD), 0u);
    tree.SelectDropTarget(children[1]);
    EXPECT_EQ(tree.GetDropHilightItem(), children[1]);
    EXPECT_EQ(tree.GetItemState(children[1], TVIS_DROPHILITED), TVIS_DROPHILITED);
    tree.SelectDropTarget(nullptr);
    EXPECT_EQ(tree.GetItemState(children[1], TVIS_DROPHILITED), 0u);

    TVSORTCB sort{radios, &ByData, 0};
    ASSERT_TRUE(tree.SortChildrenCB(&sort));
    std::vector<DWORD_PTR> order;
    for (HTREEITEM child = tree.GetChildItem(radios); child; child = tree.GetNextSiblingItem(child))
        order.push_back(tree.GetItemData(child));
    EXPECT_EQ(order, (std::vector<DWORD_PTR>{10, 20, 30}));

    CRect label;
    ASSERT_TRUE(tree.GetItemRect(children[2], &label, TRUE));
    UINT flags = 0;
    EXPECT_EQ(tree.HitTest(CPoint(label.left + 30, label.CenterPoint().y), &flags), children[2]);
    EXPECT_TRUE(flags & TVHT_ONITEM);
    // The tree has four rows, the root and three children, and is 200 pixels high, so y = 190 lies
    // below the last row and hits nothing.
    EXPECT_EQ(tree.HitTest(CPoint(label.left + 5, 190), &flags), nullptr);
    EXPECT_EQ(flags, TVHT_NOWHERE);

    // Edited and kept, edited and refused by the parent, cancelled by Escape.
    struct Case {
        BOOL accept;
        bool escape;
        const char* typed;
        const char* expectedText;
        const char* expectedNote;
    };
    // The order of the cases matters: the first renames the item to AR8200, and the two that
    // follow expect to find that name untouched.
    for (const Case& c : {Case{TRUE, false, "AR8200", "AR8200", "end AR8200"},
                          Case{FALSE, false, "refused", "AR8200", "end refused"},
                          Case{TRUE, true, "escaped", "AR8200", "end (cancel)"}}) {
        notes.clear();
        host.acceptLabel = c.accept;
        QLineEdit* editor = tree.EditLabel(children[0]);
        ASSERT_TRUE(editor);
        editor->setText(c.typed);
        QKeyEvent key(QEvent::KeyPress, c.escape ? Qt::Key_Escape : Qt::Key_Return, Qt::NoModifier);
        // sendEvent returns after the key has been handled, so the text, the notes and the closed
        // editor can be checked at once.
        QCoreApplication::sendEvent(editor, &key);
        EXPECT_EQ(tree.GetItemText(children[0]), c.expectedText) << c.typed;
        EXPECT_EQ(notes, (std::vector<std::string>{"begin", c.expectedNote})) << c.typed;
        EXPECT_EQ(tree.GetEditControl(), nullptr);
    }
    host.DestroyWindow();
}

// Siblings as the tree holds them, read forward from the first child and backward from the last.
std::vector<std::string> SiblingsForward(const CTreeCtrl& tree, HTREEITEM parent) {
    std::vector<std::string> texts;
    for (HTREEITEM child = tree.GetChildItem(parent); child; child = tree.GetNextSiblingItem(child))
        texts.push_back(std::string(tree.GetItemText(child)));
    return texts;
}
std::vector<std::string> SiblingsBackward(const CTreeCtrl& tree, HTREEITEM last) {
    std::vector<std::string> texts;
    // Each text goes in at the front, so a walk from the last sibling upwards still returns them
    // top to bottom and can be compared with the same expected list as the forward walk.
    for (HTREEITEM child = last; child; child = tree.GetPrevSiblingItem(child))
        texts.insert(texts.begin(), std::string(tree.GetItemText(child)));
    return texts;
}

// A sibling step goes by the row an item remembers; every change that moves rows must still
// give the tree's own order, from any item a caller holds.
TEST(TreeCtrl, SiblingStepsFollowTheTreeThroughInsertsDeletesAndSorts) {
    // Each direction on a tree of its own: a step also sets the row of the item it lands on, so
    // the held items are stepped from in the order that leaves the rest as the change left them.
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "next" : "previous");
        TreeHost host;
        DialogTemplate empty{"Host", 0, 0, 200, 150};
        ASSERT_TRUE(host.CreateIndirect(&empty));
        CTreeCtrl tree;
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 250, 200), &host, 1));
        HTREEITEM parent = tree.InsertItem("Category");
        std::map<std::string, HTREEITEM> items;
        auto add = [&](const char* text, HTREEITEM after) {
            items[text] = tree.InsertItem(text, parent, after);
        };
        // The starting letters leave gaps, so that a, d and f can later go in at the front, in the
        // middle and by sorting.
        for (const char* text : {"c", "e", "g"})
            add(text, TVI_LAST);
        SiblingsForward(tree, parent); // every child remembers its row
        // The steps build on one another: each expected order is the state left by all changes so
        // far, so they can't be reordered or run singly.
        const struct {
            const char* what;
            std::function<void()> change;
            std::vector<std::string> order;
        } steps[] = {
            {"first", [&] { add("a", TVI_FIRST); }, {"a", "c", "e", "g"}},
            {"after a middle item", [&] { add("d", items["c"]); }, {"a", "c", "d", "e", "g"}},
            {"sorted in", [&] { add("f", TVI_SORT); }, {"a", "c", "d", "e", "f", "g"}},
            {"a middle item deleted", [&] { tree.DeleteItem(items["d"]); }, {"a", "c", "e", "f", "g"}},
            {"the first deleted", [&] { tree.DeleteItem(items["a"]); }, {"c", "e", "f", "g"}},
            {"sorted by data, descending",
             [&] {
                 // The data is the letter's character code, so sorting with lParam 1 gives g, f,
                 // e, c, the reverse of the order before it.
                 for (const char* text : {"c", "e", "f", "g"})
                     tree.SetItemData(items[text], DWORD_PTR(text[0]));
                 TVSORTCB sort{parent, &ByData, 1};
                 tree.SortChildrenCB(&sort);
             },
             {"g", "f", "e", "c"}},
            {"sorted by text", [&] { tree.SortChildren(parent); }, {"c", "e", "f", "g"}},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.what);
            step.change();
            const std::size_t count = step.order.size();
            for (std::size_t k = 0; k < count; ++k) {
                // Next steps start at the last row and previous steps at the first. With four
                // rows, the forward order is 3, 2, 1, 0: the step from 2 lands on 3, which was
                // already tried, so row 1 still has whatever the change left it.
                const std::size_t row = forward ? count - 1 - k : k;
                // Handles of deleted items stay in the map, but no order after their deletion
                // names them, so they aren't used again.
                HTREEITEM item = items[step.order[row]];
                if (forward)
                    EXPECT_EQ(tree.GetNextSiblingItem(item),
                              row + 1 < count ? items[step.order[row + 1]] : nullptr)
                        << step.order[row];
                else
                    EXPECT_EQ(tree.GetPrevSiblingItem(item), row > 0 ? items[step.order[row - 1]] : nullptr)
                        << step.order[row];
            }
            // The full walks come after the single steps because they set the remembered rows
            // afresh. That would hide a stale row from the steps, but it is the right starting
            // point for the next change.
            EXPECT_EQ(SiblingsForward(tree, parent), step.order);
            EXPECT_EQ(SiblingsBackward(tree, items[step.order.back()]), step.order);
        }
        host.DestroyWindow();
    }
}

// The source: a tree view whose drag is handled by the view (reflected TVN_BEGINDRAG), with
// the mouse captured until the button comes up over a tree in another frame.
class DragSourceView : public CTreeView {
    DECLARE_DYNCREATE(DragSourceView)
public:
    CImageList images;
    // Also marks a drag in progress: while it is null, mouse moves and button releases are
    // ignored.
    HTREEITEM dragged = nullptr;
    // The tree last found under the pointer, which may carry a highlight to be cleared; null when
    // the pointer was over anything else.
    CTreeCtrl* target = nullptr;
    HTREEITEM dropped = nullptr;
    std::vector<std::string> seen;

protected:
    void OnBeginDrag(NMHDR* header, LRESULT* result) {
        auto* drag = reinterpret_cast<NMTREEVIEW*>(header);
        dragged = drag->itemNew.hItem;
        seen.push_back("begin " + std::string(GetTreeCtrl().GetItemText(dragged)));
        // Image 0 is 16 x 16, so the point (8, 8) holds it by its centre.
        images.BeginDrag(0, CPoint(8, 8));
        CPoint screen = drag->ptDrag;
        // The notification gives the point in the tree's client coordinates, but DragEnter without
        // a window takes screen coordinates.
        GetTreeCtrl().ClientToScreen(&screen);
        CImageList::DragEnter(nullptr, screen);
        // With the capture, moves and the release reach this view even when the pointer is over
        // the other frame.
        SetCapture();
        *result = 0;
    }
    void OnMouseMove(UINT, CPoint point) {
        if (!dragged) return;
        ClientToScreen(&point);
        CImageList::DragMove(point);
        // The drag image has just been moved to this point, yet the search must find the window
        // beneath it, or no tree would be recognised as a target.
        CWnd* under = CWnd::WindowFromPoint(point);
        auto* tree = DYNAMIC_DOWNCAST(CTreeCtrl, under);
        // The highlight is removed from the tree being left before its pointer is replaced;
        // afterwards nothing here could reach it.
        if (tree != target && target) target->SelectDropTarget(nullptr);
        target = tree;
        if (!tree) return;
        tree->ScreenToClient(&point);
        // Over an empty part of the tree HitTest gives null, which clears the highlight, so
        // releasing there drops on no item.
        tree->SelectDropTarget(tree->HitTest(point));
    }
    void OnLButtonUp(UINT, CPoint) {
        if (!dragged) return;
        CImageList::DragLeave(nullptr);
        CImageList::EndDrag();
        ReleaseCapture();
        if (target) {
            // The highlighted item is the drop's destination, so it is read before the highlight
            // is cleared.
            dropped = target->GetDropHilightItem();
            target->SelectDropTarget(nullptr);
        }
        dragged = nullptr;
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(DragSourceView, CTreeView)
BEGIN_MESSAGE_MAP(DragSourceView, CTreeView)
ON_NOTIFY_REFLECT(TVN_BEGINDRAG, OnBeginDrag)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    // As with real Qt events, a move names no button of its own, and the button state is the one
    // after the event, so a release passes NoButton there.
    QMouseEvent event(type, at, widget->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Where a real mouse would deliver: to the window that has the capture, if any.
QWidget* Receiver(QWidget* fallback) {
    // Events sent straight to a widget bypass Qt's mouse grab, so the tests have to look up the
    // grabbing widget themselves.
    return QWidget::mouseGrabber() ? QWidget::mouseGrabber() : fallback;
}

TEST(Dragging, ATreeItemDragsFromOneFrameToATreeInAnother) {
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(DragSourceView);
    auto* source = new CFrameWnd;
    ASSERT_TRUE(source->Create(nullptr, "Source", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 300), nullptr,
                               nullptr, 0, &context));
    source->ShowWindow(SW_SHOW);
    source->RecalcLayout();
    auto* view = DYNAMIC_DOWNCAST(DragSourceView, source->GetDlgItem(int(AFX_IDW_PANE_FIRST)));
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->images.Create(kStrip, 16, 0, RGB(255, 0, 255)));
    CTreeCtrl& from = view->GetTreeCtrl();
    HTREEITEM scanner = from.InsertItem("Scanner");
    from.InsertItem("Receiver");

    auto* other = new CFrameWnd;
    // This frame starts at x = 400 and the source ends at 300, so they don't overlap and a point
    // over one can't hit the other.
    ASSERT_TRUE(other->Create(nullptr, "Target", WS_OVERLAPPEDWINDOW, CRect(400, 0, 700, 300)));
    other->ShowWindow(SW_SHOW);
    CTreeCtrl to;
    ASSERT_TRUE(to.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 250, 250), other, 5));
    to.InsertItem("Bank A");
    HTREEITEM bankB = to.InsertItem("Bank B");
    ProcessPendingEvents();

    QTreeWidget* fromWidget = qobject_cast<QTreeWidget*>(from.GetWidget());
    QWidget* viewport = fromWidget->viewport();
    // The tree's item handle is the QTreeWidgetItem pointer itself, which lets the test ask Qt
    // where the row is drawn.
    const QPoint start = fromWidget->visualItemRect(reinterpret_cast<QTreeWidgetItem*>(scanner)).center();
    Mouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
    Mouse(viewport, QEvent::MouseMove, start + QPoint(1, 0), Qt::LeftButton);
    EXPECT_TRUE(view->seen.empty()) << "not before the drag distance";
    Mouse(viewport, QEvent::MouseMove, start + QPoint(QApplication::startDragDistance() + 2, 0),
          Qt::LeftButton);
    ASSERT_EQ(view->seen, (std::vector<std::string>{"begin Scanner"}));
    EXPECT_EQ(CWnd::GetCapture(), view);
    ASSERT_TRUE(CImageList::DragImageWindow());
    EXPECT_TRUE(CImageList::DragImageWindow()->isVisible());

    // Over Bank B in the other frame: WindowFromPoint finds that tree, which highlights it.
    CRect bank;
    ASSERT_TRUE(to.GetItemRect(bankB, &bank, TRUE));
    CPoint over(bank.left + 10, bank.CenterPoint().y);
    to.ClientToScreen(&over);
    EXPECT_EQ(CWnd::WindowFromPoint(over), &to);
    QWidget* grabber = Receiver(viewport);
    // The point goes from screen to the grabber's coordinates, and OnMouseMove turns it back, so
    // it arrives over Bank B although another widget receives it.
    Mouse(grabber, QEvent::MouseMove, grabber->mapFromGlobal(QPoint(over.x, over.y)), Qt::LeftButton);
    EXPECT_EQ(to.GetDropHilightItem(), bankB);
    EXPECT_EQ(view->target, &to);

    Mouse(grabber, QEvent::MouseButtonRelease, grabber->mapFromGlobal(QPoint(over.x, over.y)), Qt::NoButton);
    EXPECT_EQ(view->dropped, bankB);
    EXPECT_EQ(to.GetDropHilightItem(), nullptr);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(CImageList::DragImageWindow(), nullptr);

    to.DestroyWindow();
    other->DestroyWindow();
    source->DestroyWindow();
}

// The parent may rebuild its tree while the button is down (a Files pane replaces the line of a
// file it has just read): the pressed item is gone, and the move that follows starts no drag.
TEST(Dragging, ADragWhosePressedItemWasReplacedDoesNotBegin) {
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(DragSourceView);
    auto* source = new CFrameWnd;
    ASSERT_TRUE(source->Create(nullptr, "Source", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 300), nullptr,
                               nullptr, 0, &context));
    source->ShowWindow(SW_SHOW);
    source->RecalcLayout();
    auto* view = DYNAMIC_DOWNCAST(DragSourceView, source->GetDlgItem(int(AFX_IDW_PANE_FIRST)));
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->images.Create(kStrip, 16, 0, RGB(255, 0, 255)));
    CTreeCtrl& tree = view->GetTreeCtrl();
    HTREEITEM unread = tree.InsertItem("Scanner.qwg (not read yet)");
    tree.InsertItem("Receiver.qwg");
    ProcessPendingEvents();

    auto* widget = qobject_cast<QTreeWidget*>(tree.GetWidget());
    QWidget* viewport = widget->viewport();
    const QPoint start = widget->visualItemRect(reinterpret_cast<QTreeWidgetItem*>(unread)).center();
    Mouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
    tree.DeleteItem(unread);
    // The new line goes in first, where the deleted one was, so the saved point now lies on a
    // different item than the one pressed.
    tree.InsertItem("Scanner.qwg", TVI_ROOT, TVI_FIRST);
    Mouse(viewport, QEvent::MouseMove, start + QPoint(QApplication::startDragDistance() + 2, 0),
          Qt::LeftButton);
    // The message is evaluated just when the check fails, which means seen has an entry and
    // front() is valid.
    EXPECT_TRUE(view->seen.empty()) << view->seen.front();
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    Mouse(viewport, QEvent::MouseButtonRelease, start, Qt::NoButton);

    // Pressed again on the new line, the drag takes it.
    Mouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
    Mouse(viewport, QEvent::MouseMove, start + QPoint(QApplication::startDragDistance() + 2, 0),
          Qt::LeftButton);
    EXPECT_EQ(view->seen, (std::vector<std::string>{"begin Scanner.qwg"}));
    // This second drag did begin and took the capture, so the release goes to the grabbing widget
    // and ends the drag before the frame is destroyed.
    Mouse(Receiver(viewport), QEvent::MouseButtonRelease, start, Qt::NoButton);
    source->DestroyWindow();
}

} // namespace
