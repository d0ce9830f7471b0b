// The toolkit's tree, list, header, caption and tip windows: bold and coloured tree items and
// the drop highlight, list rows coloured by index, minimum column widths, header clicks and
// width changes reaching the parent, and the tip's title and body.
#include "toolkit_test_support.h"

#include "toolkit/caption.h"
#include "toolkit/tip_window.h"
#include "toolkit/tree_list.h"

#include "testing/ui/screenshot.h"

#include "mfc/frame.h"
#include "mfc/print_info.h"

#include <QCursor>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <functional>
#include <vector>

namespace {

// Stands in for the frame that owns the tested windows and keeps a record of the header
// notifications it hears, in order, so that a test can compare the record as a whole.
class Parent : public CWnd {
public:
    std::vector<std::pair<UINT, int>> heard; // code, item

protected:
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
        // NMHEADER begins with an NMHDR, so the code can be read first; the item number is read
        // only once the code shows that the larger structure is there.
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == HDN_ITEMCLICK || header->code == HDN_ITEMCHANGED)
            heard.emplace_back(header->code, reinterpret_cast<NMHEADER*>(lParam)->iItem);
        *result = 0;
        // TRUE ends the handling here for other codes too, with 0 as the answer to the sender.
        return TRUE;
    }
};

class Bank : public CObject {
    DECLARE_DYNAMIC(Bank)
};
IMPLEMENT_DYNAMIC(Bank, CObject)

class TreeListTest : public ::testing::Test {
protected:
    // The parent needs a live window before a test creates its child windows, and it is shown
    // because the tests take pictures and send clicks.
    void SetUp() override {
        parent.CreateEx(0, "Parent", "Tree and list", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 400), nullptr, 0);
        parent.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        parent.DestroyWindow();
        ProcessPendingEvents();
    }
    Parent parent;
};

TEST_F(TreeListTest, TreeItemsTakeBoldColourAndDropHighlight) {
    CXTPTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 200, 300), &parent, 100));
    HTREEITEM root = tree.InsertItem("Radio Reference Database");
    HTREEITEM metro = tree.InsertItem("Metro Areas", root);
    // Metro comes twice: red and not bold, then bold with CLR_DEFAULT. The last case thus checks
    // that an earlier colour can be taken back, and that bold and colour do not disturb each
    // other.
    const struct {
        HTREEITEM item;
        BOOL bold;
        COLORREF color;
    } cases[] = {{root, TRUE, CLR_DEFAULT}, {metro, FALSE, RGB(255, 0, 0)}, {metro, TRUE, CLR_DEFAULT}};
    for (const auto& c : cases) {
        tree.SetItemBold(c.item, c.bold);
        tree.SetItemColor(c.item, c.color);
        EXPECT_EQ(tree.GetItemBold(c.item), c.bold);
        EXPECT_EQ(tree.GetItemColor(c.item), c.color);
    }
    // The last case left metro at CLR_DEFAULT, so red is set again for the check on the Qt item
    // and for the screenshot.
    tree.SetItemColor(metro, RGB(255, 0, 0));
    // An HTREEITEM is the address of the Qt item itself, which lets the test look at the brush
    // that is really drawn.
    EXPECT_EQ(reinterpret_cast<QTreeWidgetItem*>(metro)->foreground(0).color(), QColor(255, 0, 0));
    tree.SelectDropTarget(metro);
    EXPECT_EQ(tree.GetDropHilightItem(), metro);
    EXPECT_TRUE(tree.GetItemState(metro, TVIS_DROPHILITED) & TVIS_DROPHILITED);
    // Data words are objects only where set as one, and only of their own class.
    Bank bank;
    // The tree holds a bare pointer to this stack object; the plain data word set on root further
    // down replaces it before the object goes out of scope.
    ASSERT_TRUE(tree.SetItemObject(root, &bank));
    int fileEntry = 0;
    // The address of an int is a valid data word but no CObject. Asking for it as an object has to
    // give null without calling anything through that address.
    tree.SetItemData(metro, reinterpret_cast<DWORD_PTR>(&fileEntry));
    EXPECT_EQ(tree.GetItemObject(root, RUNTIME_CLASS(Bank)), &bank);
    EXPECT_EQ(tree.GetItemObject(root, RUNTIME_CLASS(CWnd)), nullptr);
    EXPECT_EQ(tree.GetItemObject(metro, RUNTIME_CLASS(CObject)), nullptr);
    // Root was marked as holding an object by SetItemObject. A plain SetItemData must drop that
    // mark, or the int would be taken for a CObject.
    tree.SetItemData(root, reinterpret_cast<DWORD_PTR>(&fileEntry));
    EXPECT_EQ(tree.GetItemObject(root, RUNTIME_CLASS(CObject)), nullptr) << "the word changed since";
    // Metro lies under root, so its red text and the drop highlight are in the picture only when
    // root is open.
    tree.Expand(root, TVE_EXPAND);
    ProcessPendingEvents();
    ExpectScreenshot(tree.GetWidget(), "tree_bold_red_drop");
    tree.DestroyWindow();
}

TEST_F(TreeListTest, ListRowsColouredByIndexAndColumnsKeepTheirMinimum) {
    CXTPListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 300), &parent, 300));
    list.InsertColumn(0, "Frequency", LVCFMT_RIGHT, 100);
    list.InsertColumn(1, "Name", LVCFMT_LEFT, 150);
    list.EnableUserRowColor(TRUE);
    // Colours are set for rows 0 to 3 before a single row exists: even rows get RGB(255, 255,
    // 220), odd rows RGB(200, 220, 255).
    for (int row = 0; row < 4; ++row)
        list.SetRowColors(row, RGB(0, 0, 0), row % 2 ? RGB(200, 220, 255) : RGB(255, 255, 220));
    // Each name goes in at index 0 and pushes the earlier ones down, so the order ends as three,
    // two, one. Row 1 must have the odd colour although its item was first inserted as row 0.
    for (const char* name : {"one", "two", "three"})
        list.InsertItem(0, name);
    list.SetMinimumColSize(15);
    // With a minimum of 15, asking for 5 gives 15, 15 stays as it is, and 60 is above the limit
    // and is kept. The column is left 60 wide for the pixel check below.
    const struct { int asked, kept; } widths[] = {{5, 15}, {15, 15}, {60, 60}};
    for (const auto& w : widths) {
        list.SetColumnWidth(1, w.asked);
        EXPECT_EQ(list.GetColumnWidth(1), w.kept) << w.asked;
    }
    COLORREF text = 0, back = 0;
    EXPECT_TRUE(list.GetRowColors(1, text, back));
    EXPECT_EQ(back, RGB(200, 220, 255));
    // Row 7 was given no colours, which the call reports as FALSE.
    EXPECT_FALSE(list.GetRowColors(7, text, back));
    ProcessPendingEvents();
    const QImage shot = list.GetWidget()->grab().toImage();
    auto* tree = qobject_cast<QTreeWidget*>(list.GetWidget());
    // Row 1, column 1 has no text, since InsertItem was given the text of the first column only,
    // so the pixel taken there is background.
    const QRect second = tree->visualRect(tree->model()->index(1, 1));
    // The cell's rectangle is in viewport coordinates, while the picture covers the whole widget
    // with its header, hence the mapping. In a cell 60 wide, 20 to the right of the centre is
    // still inside.
    const QPoint inside = tree->viewport()->mapTo(tree, second.center() + QPoint(20, 0));
    EXPECT_EQ(shot.pixelColor(inside), QColor(200, 220, 255)) << "row 1 in the odd-row colour";

    ASSERT_TRUE(list.SubclassHeader(TRUE));
    QHeaderView* header = tree->header();
    // The click goes to the header's viewport, 5 pixels into section 1, because that is the widget
    // that takes the header's mouse events.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, 5));
    // The whole record is compared, so the width changes made before SubclassHeader must not have
    // reached the parent either.
    EXPECT_EQ(parent.heard, (std::vector<std::pair<UINT, int>>{{HDN_ITEMCLICK, 1}}));
    list.DestroyWindow();
}

TEST_F(TreeListTest, HeaderControlTellsWidthsAndKeepsItsMinimum) {
    CXTPHeaderCtrl header;
    ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 20, 500, 40), &parent, 300));
    char profile[] = "Profile Summary";
    HDITEMA item;
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    item.pszText = profile;
    item.cxy = 240;
    EXPECT_EQ(header.InsertItem(0, &item), 0);
    header.SetMinimumColSize(50);
    // Forgets what inserting the item may have sent, so that the record holds just the effects of
    // the SetItem calls.
    parent.heard.clear();
    // With the mask cut down to the width, the text given at insertion must survive the change;
    // the read below checks this.
    item.mask = HDI_WIDTH;
    item.cxy = 10;
    EXPECT_TRUE(header.SetItem(0, &item));
    // Item 0 is the only one, so index 3 fails. It also must not notify, as the last entry heard
    // is expected to be the change of item 0.
    EXPECT_FALSE(header.SetItem(3, &item));
    char text[32] = {};
    HDITEMA read;
    read.mask = HDI_TEXT | HDI_WIDTH;
    // The caller supplies the buffer for the text: 15 characters and the closing null fit into its
    // 32 bytes.
    read.pszText = text;
    read.cchTextMax = sizeof text;
    ASSERT_TRUE(header.GetItem(0, &read));
    // A width of 10 was asked for and the minimum is 50, so 50 is stored.
    EXPECT_EQ(read.cxy, 50);
    EXPECT_STREQ(text, "Profile Summary");
    ASSERT_FALSE(parent.heard.empty());
    EXPECT_EQ(parent.heard.back(), (std::pair<UINT, int>{HDN_ITEMCHANGED, 0}));
}

TEST_F(TreeListTest, CaptionAndTipWindow) {
    CXTPCaption caption;
    ASSERT_TRUE(caption.Create(&parent, "TI", WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 20), 301));
    caption.SetBorder(2);
    EXPECT_EQ(qobject_cast<QLabel*>(caption.GetWidget())->text(), "TI");
    EXPECT_EQ(qobject_cast<QLabel*>(caption.GetWidget())->lineWidth(), 2);

    CXTPTipWindow tip;
    ASSERT_TRUE(tip.Create(&parent));
    tip.SetMargins(CSize(3, 3));
    tip.SetLineSpace(3);
    tip.SetTipText("Bank: 3", "Type:\tConventional\nName:\tAir");
    EXPECT_FALSE(tip.IsTipShown());
    // Style 7 sets the three style bits together. Even with a delay of 0 the tip appears from a
    // timer, so the test has to run the event loop before it can see it.
    ASSERT_TRUE(tip.ShowTipWindow(CRect(0, 0, 100, 16), CPoint(10, 10), 7, 0, 10000, FALSE, TRUE));
    EXPECT_TRUE(RunUntil([&] { return bool(tip.IsTipShown()); }, 2000));
    const QSize withTitle = tip.GetWidget()->size();
    // The title and two body lines make three rows; at more than 12 pixels a row the tip is taller
    // than 36.
    EXPECT_GT(withTitle.height(), 3 * 12);
    tip.HideTipWindow();
    EXPECT_FALSE(tip.IsTipShown());
    // Hiding the tip keeps its text, tabs and line break included.
    EXPECT_EQ(std::string(tip.GetBody()), "Type:\tConventional\nName:\tAir");
}

TEST_F(TreeListTest, ATipHidesOnceThePointerLeavesItsItem) {
    CXTPTipWindow tip;
    ASSERT_TRUE(tip.Create(&parent));
    tip.SetTipText("Scanner Settings", "Click to make changes.");
    QWidget* under = parent.GetClientWidget();
    ASSERT_NE(under, nullptr);
    const CRect item(10, 10, 110, 26);
    // The item spans y 10 to 26 in client coordinates: y 18 is inside it and y 60 is below it,
    // both at x 50.
    const QPoint inside = under->mapToGlobal(QPoint(50, 18));
    const QPoint outside = under->mapToGlobal(QPoint(50, 60));
    auto move = [&](QPoint to) {
        QMouseEvent event(QEvent::MouseMove, under->mapFromGlobal(to), to, Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        // Sending the event straight to the widget still passes the application's event filters,
        // which is where the tip listens.
        QApplication::sendEvent(under, &event);
    };
    auto leave = [&](QPoint to) {
        // A Leave event carries no position, so the tip asks for the cursor's; the cursor has to
        // be moved before the event is sent.
        QCursor::setPos(to);
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(under, &event);
    };
    const struct {
        const char* how;
        std::function<void()> go;
        bool stays;
    } cases[] = {
        {"a move over the item", [&] { move(inside); }, true},
        {"a move off the item", [&] { move(outside); }, false},
        {"leaving the window", [&] { leave(outside); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Every case shows the tip afresh, because a case that hides it also ends the watch on the
        // pointer.
        ASSERT_TRUE(tip.ShowTipWindow(item, CPoint(50, 18), 0, 0, 10000, FALSE, TRUE));
        ASSERT_TRUE(RunUntil([&] { return bool(tip.IsTipShown()); }, 2000));
        c.go();
        ProcessPendingEvents();
        EXPECT_EQ(bool(tip.IsTipShown()), c.stays);
        // The first case leaves the tip up, so it is taken down before the next one starts.
        tip.HideTipWindow();
    }
}

} // namespace

namespace {

// A list view printing straight to a PDF file.
class PrintedList : public CXTPListView {
    DECLARE_DYNCREATE(PrintedList)
public:
    // The frame makes the view through its runtime class, with no constructor arguments, so the
    // path is handed over in a static member.
    static QString file;

protected:
    BOOL OnPreparePrinting(CPrintInfo* info) override {
        info->GetPrinter()->setOutputFormat(QPrinter::PdfFormat);
        info->GetPrinter()->setOutputFileName(file);
        // A direct print job skips the print dialog, which would otherwise wait for a user. It has
        // to be set before the base class prepares the job.
        info->m_bDirect = TRUE;
        return CXTPListView::OnPreparePrinting(info);
    }
    DECLARE_MESSAGE_MAP()
};
QString PrintedList::file;
IMPLEMENT_DYNCREATE(PrintedList, CXTPListView)
BEGIN_MESSAGE_MAP(PrintedList, CXTPListView)
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
END_MESSAGE_MAP()

TEST(ListView, PrintsItsRows) {
    QTemporaryDir folder;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(PrintedList);
    // A frame window deletes itself when its window is destroyed, so DestroyWindow at the end
    // stands in for a delete.
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "History", WS_OVERLAPPEDWINDOW | LVS_REPORT, CRect(0, 0, 400, 300),
                              nullptr, nullptr, 0, &context));
    auto* view = DYNAMIC_DOWNCAST(PrintedList, frame->GetDlgItem(int(AFX_IDW_PANE_FIRST)));
    ASSERT_TRUE(view);
    // Commands sent to the frame are routed to its active view, which is how ID_FILE_PRINT reaches
    // the view's message map.
    frame->SetActiveView(view);
    CListCtrl& list = view->GetListCtrl();
    list.InsertColumn(0, "Frequency", LVCFMT_RIGHT, 100);
    // 500 rows are far more than one page holds, so the output must break into several.
    for (int i = 0; i < 500; ++i)
        list.InsertItem(0, "162.550");
    PrintedList::file = folder.path() + "/history.pdf";
    // SendMessage returns after the command has been handled, so the file can be opened right
    // away.
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ID_FILE_PRINT), 0), 0);
    QFile pdf(PrintedList::file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    // "/Type /Page" is also found inside "/Type /Pages", the entry of the page tree. With 8 pages
    // and one tree node the counts are 9 and 1, which leaves 8.
    EXPECT_GT(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), 1);
    frame->DestroyWindow();
}

} // namespace
