/*
 * Implements the list, tree, spin, slider, progress and tab controls of the MFC interface on top
 * of Qt widgets. For each control, CreateWidget builds the widget from the style bits; where the
 * operator's actions must be reported, OnWidgetAttached then connects the Qt signals. Those
 * handlers reach the control through its window handle, translate the signal into a notification
 * header or a scroll message, and pass it on with NotifyHeader or to the parent with SendMessage.
 * Methods called by the program mostly block Qt's signals, so that a change made by code is not
 * reported as the operator's. The Qt widget holds the rows, tabs and positions, while the control
 * objects add small state of their own, such as the spin position and the tab to return to.
 */
#include "mfc/common_controls.h"

#include "mfc/wnd_internal.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

// Gives each control class its run-time class record and creation by class, which needs a default
// constructor.
IMPLEMENT_DYNCREATE(CListCtrl, CWnd)
IMPLEMENT_DYNCREATE(CTreeCtrl, CWnd)
IMPLEMENT_DYNCREATE(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNCREATE(CSliderCtrl, CWnd)
IMPLEMENT_DYNCREATE(CProgressCtrl, CWnd)
IMPLEMENT_DYNCREATE(CTabCtrl, CWnd)

using namespace mfc_internal;

using NMTVKEYDOWN = NMLVKEYDOWN;

namespace {

// Watches a widget for events the control reports beyond Qt's signals (right clicks, keys).
class EventHook : public QObject {
public:
    // The hook becomes a child of the watched object, and Qt deletes it along with that object.
    // This is why callers create it with new and keep no pointer.
    EventHook(QObject* watched, std::function<void(QEvent*)> hook)
        : QObject(watched), hook_(std::move(hook)) {
        watched->installEventFilter(this);
    }

protected:
    // Runs before the watched widget handles the event. Answering false lets the event go on, so
    // the hook only observes and the widget keeps its normal behaviour.
    bool eventFilter(QObject*, QEvent* event) override {
        // An exception must not travel up through Qt's event dispatch, so one thrown by a
        // notification handler stops here and is reported.
        try {
            hook_(event);
        } catch (...) {
            ReportStrayException("control notification");
        }
        return false;
    }

private:
    std::function<void(QEvent*)> hook_;
};

// A tree handle is the address of the Qt item itself. No table is searched, but a handle is valid
// only as long as its item lives, and the TVI_ constants must be sorted out before the result is
// dereferenced.
QTreeWidgetItem* ItemOf(HTREEITEM item) {
    return reinterpret_cast<QTreeWidgetItem*>(item);
}

HTREEITEM HandleOf(QTreeWidgetItem* item) {
    return reinterpret_cast<HTREEITEM>(item);
}

// These values are markers that share the handle type but point to no item. Methods that
// dereference a handle ask this first, or compare with TVI_ROOT themselves.
bool IsSpecial(HTREEITEM item) {
    return item == TVI_ROOT || item == TVI_FIRST || item == TVI_LAST || item == TVI_SORT;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CListCtrl

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("SysListView32", nullptr, style, rect, parent, id);
}

// A list is a tree widget without branches: every row is a top-level item, so a row number is a
// top-level index throughout the class. Selection covers whole rows, one or several according to
// LVS_SINGLESEL.
QWidget* CListCtrl::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    // Create already passes the class name; the default serves a creation that left it null.
    if (!cs.lpszClass) cs.lpszClass = "SysListView32";
    const DWORD style = DWORD(cs.style);
    auto* tree = new QTreeWidget(parentWidget);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setAllColumnsShowFocus(true);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::ExtendedSelection);
    // The widget has one column before the program inserts any. InsertColumn recognises this one
    // and gives it the first heading instead of adding another.
    tree->setColumnCount(1);
    // Headings show only in report mode, and there only without LVS_NOCOLUMNHEADER.
    tree->setHeaderHidden((style & LVS_TYPEMASK) != LVS_REPORT || (style & LVS_NOCOLUMNHEADER));
    tree->header()->setStretchLastSection(false);
    return tree;
}

QTreeWidget* CListCtrl::Tree() const {
    return qobject_cast<QTreeWidget*>(GetWidget());
}

// Connects the widget to the notifications a list's parent expects. The handle is copied into the
// handlers, which find the window from it when an event comes.
void CListCtrl::OnWidgetAttached() {
    QTreeWidget* tree = Tree();
    if (!tree) return;
    const HWND hwnd = m_hWnd;
    QObject::connect(
        tree->selectionModel(), &QItemSelectionModel::selectionChanged, tree,
        ForWindow(hwnd, [](CWnd* wnd, const QItemSelection& selected, const QItemSelection& deselected) {
            // Sends one LVN_ITEMCHANGED per row. Qt lists a selected row once per column, so only
            // column 0 is taken: one row of a three-column list gives three indexes but one
            // notification. The row numbers are collected first, so no model index is held while
            // handlers run.
            auto report = [wnd](const QItemSelection& rows, UINT oldState, UINT newState) {
                std::vector<int> indexes;
                for (const QModelIndex& index : rows.indexes())
                    if (index.column() == 0) indexes.push_back(index.row());
                for (int row : indexes) {
                    NMLISTVIEW change;
                    change.hdr.code = LVN_ITEMCHANGED;
                    change.iItem = row;
                    change.uChanged = LVIF_STATE;
                    change.uOldState = oldState;
                    change.uNewState = newState;
                    NotifyHeader(wnd, change.hdr);
                }
            };
            // Rows losing the selection are reported before rows gaining it. Moving from row 2 to
            // row 5 sends row 2 with LVIS_SELECTED as old state, then row 5 with it as new state.
            report(deselected, LVIS_SELECTED, 0);
            report(selected, 0, LVIS_SELECTED);
        }));
    // Builds the handler for one notification code, so single and double clicks share the code
    // that finds row and column. A row that cannot be determined is sent as -1.
    auto activate = [](UINT code) {
        return [code](CWnd* wnd, QTreeWidgetItem* item, int column) {
            auto* tree = qobject_cast<QTreeWidget*>(wnd->GetWidget());
            NMITEMACTIVATE activation;
            activation.hdr.code = code;
            activation.iItem = tree && item ? tree->indexOfTopLevelItem(item) : -1;
            activation.iSubItem = column;
            NotifyHeader(wnd, activation.hdr);
        };
    };
    QObject::connect(tree, &QTreeWidget::itemClicked, tree, ForWindow(hwnd, activate(NM_CLICK)));
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, ForWindow(hwnd, activate(NM_DBLCLK)));
    // Qt raises itemChanged for a change to any data of an item, so everything outside column 0,
    // or without LVS_EX_CHECKBOXES, is dropped. A checked row reports 0x2000 as its new state, an
    // unchecked one 0x1000. SetCheck, SetItemText and SetItemData block this signal and are not
    // reported.
    QObject::connect(tree, &QTreeWidget::itemChanged, tree,
                     ForWindow(hwnd, [](CWnd* wnd, QTreeWidgetItem* item, int column) {
                         auto* self = dynamic_cast<CListCtrl*>(wnd);
                         if (!self || column != 0 || !(self->extendedStyle_ & LVS_EX_CHECKBOXES)) return;
                         NMLISTVIEW change;
                         change.hdr.code = LVN_ITEMCHANGED;
                         change.iItem = self->Tree()->indexOfTopLevelItem(item);
                         change.uChanged = LVIF_STATE;
                         change.uNewState = item->checkState(0) == Qt::Checked ? 0x2000 : 0x1000;
                         NotifyHeader(wnd, change.hdr);
                     }));
    QObject::connect(tree->header(), &QHeaderView::sectionClicked, tree,
                     ForWindow(hwnd, [](CWnd* wnd, int column) {
                         NMLISTVIEW click;
                         click.hdr.code = LVN_COLUMNCLICK;
                         click.iSubItem = column;
                         NotifyHeader(wnd, click.hdr);
                     }));
    // Qt's itemClicked covers the left button only, so right clicks are taken from the raw events.
    // The viewport is watched because a scrolling view receives its mouse events there, not on the
    // tree itself.
    new EventHook(tree->viewport(), [hwnd](QEvent* event) {
        if (event->type() != QEvent::MouseButtonRelease) return;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The window is looked up anew for each event; a null result means there is no control
        // left to notify.
        CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
        auto* tree = wnd ? qobject_cast<QTreeWidget*>(wnd->GetWidget()) : nullptr;
        if (!tree || mouse->button() != Qt::RightButton) return;
        NMITEMACTIVATE click;
        click.hdr.code = NM_RCLICK;
        // A right click below the last row still notifies, with item -1 and sub-item 0, so the
        // parent can offer a menu for the empty area.
        const QModelIndex index = tree->indexAt(mouse->pos());
        click.iItem = index.isValid() ? index.row() : -1;
        click.iSubItem = index.isValid() ? index.column() : 0;
        click.ptAction = POINT{mouse->pos().x(), mouse->pos().y()};
        NotifyHeader(wnd, click.hdr);
    });
    // Key presses go to the tree, which holds the focus, not to its viewport. A key for which
    // VirtualKeyOf gives 0 is not reported.
    new EventHook(tree, [hwnd](QEvent* event) {
        if (event->type() != QEvent::KeyPress) return;
        CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
        if (!wnd) return;
        NMLVKEYDOWN key;
        key.hdr.code = LVN_KEYDOWN;
        key.wVKey = WORD(VirtualKeyOf(static_cast<QKeyEvent*>(event)));
        if (key.wVKey) NotifyHeader(wnd, key.hdr);
    });
}

// Answers the position the column really got, or -1 without a widget or for a negative position. A
// position past the end appends.
int CListCtrl::InsertColumn(int column, LPCSTR heading, int format, int width, int) {
    QTreeWidget* tree = Tree();
    if (!tree || column < 0) return -1;
    QTreeWidgetItem* header = tree->headerItem();
    // The first column exists from the start; it only gets its heading.
    const bool firstHeading =
        tree->columnCount() == 1 && header->text(0).isEmpty() && !header->data(0, Qt::UserRole).toBool();
    int count = tree->columnCount();
    if (!firstHeading) {
        column = std::min(column, count);
        // Qt adds columns only at the right end, so the contents are moved by hand. With columns A
        // and B and an insertion at 1, the count becomes 3, B is copied from 1 to 2, and column 1
        // is then emptied for the new heading.
        tree->setColumnCount(count + 1);
        // Runs from right to left; the other direction would overwrite each column before it had
        // been copied.
        for (int c = count; c > column; --c) {
            header->setText(c, header->text(c - 1));
            header->setTextAlignment(c, header->textAlignment(c - 1));
            tree->setColumnWidth(c, tree->columnWidth(c - 1));
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                tree->topLevelItem(i)->setText(c, tree->topLevelItem(i)->text(c - 1));
        }
        // The column at the insertion point still holds the texts that were just copied to its
        // right, so they are cleared.
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            tree->topLevelItem(i)->setText(column, QString());
    } else {
        column = 0;
    }
    header->setText(column, ToQString(heading));
    // This mark tells a first column that was given an empty heading from the untouched initial
    // one. Without it, the next InsertColumn would take column 0 again instead of adding a column.
    header->setData(column, Qt::UserRole, true);
    // The right bit is tested first and wins if both bits are set; with neither, the column is
    // left-aligned.
    const Qt::Alignment alignment = format & LVCFMT_RIGHT    ? Qt::AlignRight
                                    : format & LVCFMT_CENTER ? Qt::AlignHCenter
                                                             : Qt::AlignLeft;
    header->setTextAlignment(column, int(alignment | Qt::AlignVCenter));
    // A negative width means the caller gave none, and the column keeps the width it has.
    if (width >= 0) tree->setColumnWidth(column, width);
    return column;
}

BOOL CListCtrl::DeleteColumn(int column) {
    QTreeWidget* tree = Tree();
    if (!tree || column < 0 || column >= tree->columnCount()) return FALSE;
    const int count = tree->columnCount();
    QTreeWidgetItem* header = tree->headerItem();
    // Moves each later column one place to the left, after which the last one is surplus. Deleting
    // column 0 of A, B, C puts B in 0 and C in 1, then drops column 2.
    for (int c = column; c + 1 < count; ++c) {
        header->setText(c, header->text(c + 1));
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            tree->topLevelItem(i)->setText(c, tree->topLevelItem(i)->text(c + 1));
    }
    tree->setColumnCount(std::max(1, count - 1));
    return TRUE;
}

int CListCtrl::GetColumnCount() const {
    return Tree() ? Tree()->columnCount() : 0;
}

BOOL CListCtrl::SetColumnWidth(int column, int width) {
    QTreeWidget* tree = Tree();
    if (!tree || column < 0 || column >= tree->columnCount()) return FALSE;
    // Any negative width asks for a fit to the contents.
    if (width < 0)
        tree->resizeColumnToContents(column);
    else
        tree->setColumnWidth(column, width);
    return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const {
    QTreeWidget* tree = Tree();
    return tree && column >= 0 && column < tree->columnCount() ? tree->columnWidth(column) : 0;
}

// Answers the row the item got. An index past the end appends: 7 in a list of three rows gives 3.
// The last argument is not used.
int CListCtrl::InsertItem(int index, LPCSTR text, int) {
    QTreeWidget* tree = Tree();
    if (!tree || index < 0) return -1;
    index = std::min(index, tree->topLevelItemCount());
    // Blocks the tree's own signals and those of its selection model, so inserting a row sends the
    // parent no LVN_ITEMCHANGED. The item model is a separate object and still tells the view
    // about the new row.
    const QSignalBlocker blocker(tree);
    const QSignalBlocker selectionBlocker(tree->selectionModel());
    auto* item = new QTreeWidgetItem;
    item->setText(0, ToQString(text));
    // Qt draws a check box only for an item that has a check state, so each new row gets one while
    // LVS_EX_CHECKBOXES is on.
    if (extendedStyle_ & LVS_EX_CHECKBOXES) item->setCheckState(0, Qt::Unchecked);
    tree->insertTopLevelItem(index, item);
    return index;
}

BOOL CListCtrl::DeleteItem(int index) {
    QTreeWidget* tree = Tree();
    if (!tree || index < 0 || index >= tree->topLevelItemCount()) return FALSE;
    const QSignalBlocker blocker(tree);
    const QSignalBlocker selectionBlocker(tree->selectionModel());
    // Taking the item out hands its ownership to the caller, so it must be deleted here. Later
    // rows move up by one.
    delete tree->takeTopLevelItem(index);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    QTreeWidget* tree = Tree();
    if (!tree) return FALSE;
    const QSignalBlocker blocker(tree);
    const QSignalBlocker selectionBlocker(tree->selectionModel());
    tree->clear();
    return TRUE;
}

int CListCtrl::GetItemCount() const {
    return Tree() ? Tree()->topLevelItemCount() : 0;
}

BOOL CListCtrl::SetItemText(int item, int subItem, LPCSTR text) {
    QTreeWidget* tree = Tree();
    if (!tree || item < 0 || item >= tree->topLevelItemCount() || subItem < 0 ||
        subItem >= tree->columnCount())
        return FALSE;
    // Without this, a new text in column 0 of a list with check boxes would be reported as a check
    // change.
    const QSignalBlocker blocker(tree);
    tree->topLevelItem(item)->setText(subItem, ToQString(text));
    return TRUE;
}

CString CListCtrl::GetItemText(int item, int subItem) const {
    QTreeWidget* tree = Tree();
    if (!tree || item < 0 || item >= tree->topLevelItemCount()) return {};
    // Qt gives an empty text for a column in which the row holds nothing, so a sub-item past the
    // last column yields an empty string.
    return FromQString(tree->topLevelItem(item)->text(subItem));
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    QTreeWidget* tree = Tree();
    if (!tree || item < 0 || item >= tree->topLevelItemCount()) return FALSE;
    const QSignalBlocker blocker(tree);
    // The value is kept in the item, under the user role of column 0, so it moves with the row
    // when the list is sorted. SortItems hands these same values to its compare function.
    tree->topLevelItem(item)->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
    QTreeWidget* tree = Tree();
    if (!tree || item < 0 || item >= tree->topLevelItemCount()) return 0;
    // A row that was never given data answers 0, the same as a row that does not exist.
    return DWORD_PTR(tree->topLevelItem(item)->data(0, Qt::UserRole).value<qulonglong>());
}

// A negative item addresses every row: item -1 with state 0 and mask LVIS_SELECTED clears the
// whole selection. Only bits present in the mask are touched, and the parent is not notified.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    QTreeWidget* tree = Tree();
    if (!tree || item >= tree->topLevelItemCount()) return FALSE;
    const QSignalBlocker selectionBlocker(tree->selectionModel());
    auto apply = [&](QTreeWidgetItem* target) {
        if (mask & LVIS_SELECTED) target->setSelected((state & LVIS_SELECTED) != 0);
        // The focus is moved only when both mask and state carry LVIS_FOCUSED. NoUpdate keeps Qt
        // from changing the selection along with the current item.
        if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
            tree->setCurrentItem(target, 0, QItemSelectionModel::NoUpdate);
    };
    if (item < 0)
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            apply(tree->topLevelItem(i));
    else
        apply(tree->topLevelItem(item));
    // The view normally repaints on the selection model's signal, which is blocked here, so the
    // repaint is requested directly.
    tree->viewport()->update();
    return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
    QTreeWidget* tree = Tree();
    if (!tree || item < 0 || item >= tree->topLevelItemCount()) return 0;
    QTreeWidgetItem* target = tree->topLevelItem(item);
    UINT state = 0;
    if (target->isSelected()) state |= LVIS_SELECTED;
    if (tree->currentItem() == target) state |= LVIS_FOCUSED;
    return state & mask;
}

// Searches from the row after start, so -1 begins at row 0 and passing each result back in walks
// the list until -1 comes. Without LVNI_SELECTED the next row matches whatever its state.
int CListCtrl::GetNextItem(int start, int flags) const {
    QTreeWidget* tree = Tree();
    if (!tree) return -1;
    for (int i = std::max(0, start + 1); i < tree->topLevelItemCount(); ++i)
        if (!(flags & LVNI_SELECTED) || tree->topLevelItem(i)->isSelected()) return i;
    return -1;
}

UINT CListCtrl::GetSelectedCount() const {
    return Tree() ? UINT(Tree()->selectedItems().size()) : 0;
}

// The current item, the one with the keyboard focus, serves as the selection mark; -1 when there
// is none.
int CListCtrl::GetSelectionMark() const {
    QTreeWidget* tree = Tree();
    return tree && tree->currentItem() ? tree->indexOfTopLevelItem(tree->currentItem()) : -1;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL) {
    QTreeWidget* tree = Tree();
    if (!tree || item < 0 || item >= tree->topLevelItemCount()) return FALSE;
    tree->scrollToItem(tree->topLevelItem(item));
    return TRUE;
}

int CListCtrl::GetTopIndex() const {
    QTreeWidget* tree = Tree();
    if (!tree) return 0;
    // Asks which row covers a point just inside the upper left corner of the visible area. An
    // empty list has none there and answers 0.
    const QModelIndex top = tree->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

// Replaces the whole set of extended styles and answers the former one. InsertItem and the check
// notification read the stored value later.
DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
    const DWORD previous = extendedStyle_;
    extendedStyle_ = exStyle;
    if (QTreeWidget* tree = Tree()) {
        const QSignalBlocker blocker(tree);
        // Existing rows get their boxes only when the style is newly switched on; setting it again
        // must not wipe the checks already made.
        if ((exStyle & LVS_EX_CHECKBOXES) && !(previous & LVS_EX_CHECKBOXES))
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                tree->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        // Qt's tree has no grid lines, so a border around each cell stands in for them. Without
        // the style, the sheet is emptied again.
        tree->setStyleSheet((exStyle & LVS_EX_GRIDLINES)
                                ? QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }")
                                : QString());
    }
    return previous;
}

BOOL CListCtrl::GetCheck(int item) const {
    QTreeWidget* tree = Tree();
    if (!tree || item < 0 || item >= tree->topLevelItemCount()) return FALSE;
    return tree->topLevelItem(item)->checkState(0) == Qt::Checked ? TRUE : FALSE;
}

BOOL CListCtrl::SetCheck(int item, BOOL check) {
    QTreeWidget* tree = Tree();
    if (!tree || item < 0 || item >= tree->topLevelItemCount()) return FALSE;
    const QSignalBlocker blocker(tree);
    tree->topLevelItem(item)->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    return TRUE;
}

// Orders the rows by the program's compare function, which receives the data values of two rows
// and sortData. A negative answer puts the first before the second.
BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR sortData) {
    QTreeWidget* tree = Tree();
    if (!tree || !compare) return FALSE;
    const QSignalBlocker blocker(tree);
    const QSignalBlocker selectionBlocker(tree->selectionModel());
    std::vector<QTreeWidgetItem*> items;
    // The rows are taken out before sorting, so the list is empty while compare runs. The function
    // has to work from the values it is given and cannot ask the control for a row by its index.
    while (tree->topLevelItemCount() > 0)
        items.push_back(tree->takeTopLevelItem(0));
    // Rows that compare equal keep their order, so sorting by one key and then by another leaves
    // the first order within equal groups.
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return compare(LPARAM(a->data(0, Qt::UserRole).value<qulonglong>()),
                       LPARAM(b->data(0, Qt::UserRole).value<qulonglong>()), LPARAM(sortData)) < 0;
    });
    for (QTreeWidgetItem* item : items)
        tree->addTopLevelItem(item);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// CTreeCtrl

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("SysTreeView32", nullptr, style, rect, parent, id);
}

QWidget* CTreeCtrl::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "SysTreeView32";
    auto* tree = new QTreeWidget(parentWidget);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    // Only TVS_LINESATROOT shows expand marks beside the top-level items.
    tree->setRootIsDecorated((DWORD(cs.style) & TVS_LINESATROOT) != 0);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    return tree;
}

QTreeWidget* CTreeCtrl::Tree() const {
    return qobject_cast<QTreeWidget*>(GetWidget());
}

// Connects the tree's signals to its notifications; selection changes go through a request that
// the parent can refuse.
void CTreeCtrl::OnWidgetAttached() {
    QTreeWidget* tree = Tree();
    if (!tree) return;
    const HWND hwnd = m_hWnd;
    // Qt raises this signal after the current item has changed, so TVN_SELCHANGING goes out when
    // the move is already made, and a refusal has to undo it. Either item may be null, as for the
    // first selection, and is then sent with a null handle and data 0.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                     ForWindow(hwnd, [](CWnd* wnd, QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                         auto* self = dynamic_cast<CTreeCtrl*>(wnd);
                         NMTREEVIEW change;
                         change.action = TVC_UNKNOWN;
                         change.itemOld.hItem = HandleOf(previous);
                         change.itemOld.lParam =
                             previous ? LPARAM(previous->data(0, Qt::UserRole).value<qulonglong>()) : 0;
                         change.itemNew.hItem = HandleOf(current);
                         change.itemNew.lParam =
                             current ? LPARAM(current->data(0, Qt::UserRole).value<qulonglong>()) : 0;
                         change.hdr.code = TVN_SELCHANGING;
                         if (NotifyHeader(wnd, change.hdr)) {
                             // The parent refused the change.
                             if (auto* tree = qobject_cast<QTreeWidget*>(wnd->GetWidget())) {
                                 // Going back must not raise currentItemChanged again, or the undo
                                 // would itself be offered to the parent as a new change.
                                 const QSignalBlocker blocker(tree);
                                 tree->setCurrentItem(previous);
                             }
                             return;
                         }
                         // Reached only when the change was accepted; after a refusal current_
                         // keeps its earlier value. It is set before TVN_SELCHANGED, so it is up
                         // to date when the parent's handler runs.
                         if (self) self->current_ = HandleOf(current);
                         change.hdr.code = TVN_SELCHANGED;
                         NotifyHeader(wnd, change.hdr);
                     }));
    // These notifications carry only their code. A handler that needs the item has to ask the tree
    // for it.
    auto plain = [](UINT code) {
        return [code](CWnd* wnd, QTreeWidgetItem*, int) {
            NMHDR header;
            header.code = code;
            NotifyHeader(wnd, header);
        };
    };
    QObject::connect(tree, &QTreeWidget::itemClicked, tree, ForWindow(hwnd, plain(NM_CLICK)));
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, ForWindow(hwnd, plain(NM_DBLCLK)));
    // Both directions send TVN_ITEMEXPANDED; the action field tells expanding from collapsing.
    auto expanded = [](UINT action) {
        return [action](CWnd* wnd, QTreeWidgetItem* item) {
            NMTREEVIEW change;
            change.hdr.code = TVN_ITEMEXPANDED;
            change.action = action;
            change.itemNew.hItem = HandleOf(item);
            NotifyHeader(wnd, change.hdr);
        };
    };
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree, ForWindow(hwnd, expanded(TVE_EXPAND)));
    QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, ForWindow(hwnd, expanded(TVE_COLLAPSE)));
    // As for the list, right clicks are read from the viewport's raw events, since itemClicked
    // reports the left button only.
    new EventHook(tree->viewport(), [hwnd](QEvent* event) {
        if (event->type() != QEvent::MouseButtonRelease ||
            static_cast<QMouseEvent*>(event)->button() != Qt::RightButton)
            return;
        if (CWnd* wnd = CWnd::FromHandlePermanent(hwnd)) {
            NMHDR header;
            header.code = NM_RCLICK;
            NotifyHeader(wnd, header);
        }
    });
    new EventHook(tree, [hwnd](QEvent* event) {
        if (event->type() != QEvent::KeyPress) return;
        CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
        if (!wnd) return;
        NMTVKEYDOWN key;
        key.hdr.code = TVN_KEYDOWN;
        key.wVKey = WORD(VirtualKeyOf(static_cast<QKeyEvent*>(event)));
        if (key.wVKey) NotifyHeader(wnd, key.hdr);
    });
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, HTREEITEM parent, HTREEITEM after) {
    return InsertItem(text, -1, -1, parent, after);
}

// Inserts a child of parent, or a top-level item when parent is null or TVI_ROOT. The two image
// arguments are not used. The returned handle is the address of the new item, which the tree owns.
HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, int, int, HTREEITEM parent, HTREEITEM after) {
    QTreeWidget* tree = Tree();
    if (!tree) return nullptr;
    QTreeWidgetItem* container = !parent || parent == TVI_ROOT ? tree->invisibleRootItem() : ItemOf(parent);
    auto* item = new QTreeWidgetItem;
    const QString label = ToQString(text);
    item->setText(0, label);
    if (GetStyle() & TVS_CHECKBOXES) item->setCheckState(0, Qt::Unchecked);
    const QSignalBlocker blocker(tree);
    // The end of the list is the default. It stays for TVI_LAST, for a null after, and for an
    // after that is not a child of this container.
    int index = container->childCount();
    if (after == TVI_FIRST) {
        index = 0;
    } else if (after == TVI_SORT) {
        index = 0;
        // Steps over every label that sorts before or equal to the new one, ignoring case. Between
        // "Apple" and "pear", "Banana" passes the first and stops at index 1. An equal label goes
        // behind the existing one. The result is in order only if the siblings already were.
        while (index < container->childCount() &&
               QString::compare(container->child(index)->text(0), label, Qt::CaseInsensitive) <= 0)
            ++index;
    } else if (after && !IsSpecial(after)) {
        const int at = container->indexOfChild(ItemOf(after));
        if (at >= 0) index = at + 1;
    }
    container->insertChild(index, item);
    return HandleOf(item);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
    QTreeWidget* tree = Tree();
    if (!tree || !item) return FALSE;
    // TVI_ROOT is a marker and must not reach the delete below; it stands for the whole tree.
    if (item == TVI_ROOT) return DeleteAllItems();
    // Deleting the current item makes Qt choose another one. The blocked signal keeps that choice
    // from being sent as a selection change.
    const QSignalBlocker blocker(tree);
    if (current_ == item) current_ = nullptr;
    // Destroying a Qt item takes it out of the tree and destroys its children too, so every handle
    // into this branch is invalid afterwards.
    delete ItemOf(item);
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
    QTreeWidget* tree = Tree();
    if (!tree) return FALSE;
    const QSignalBlocker blocker(tree);
    tree->clear();
    current_ = nullptr;
    return TRUE;
}

UINT CTreeCtrl::GetCount() const {
    QTreeWidget* tree = Tree();
    if (!tree) return 0;
    UINT count = 0;
    // Walks the whole tree with a list of items still to visit instead of recursion. The invisible
    // root is only the start and is not counted: two top-level items, one with three children,
    // give 2 + 3 = 5.
    std::vector<QTreeWidgetItem*> pending{tree->invisibleRootItem()};
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        for (int i = 0; i < item->childCount(); ++i, ++count)
            pending.push_back(item->child(i));
    }
    return count;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    QTreeWidget* tree = Tree();
    return tree && tree->topLevelItemCount() > 0 ? HandleOf(tree->topLevelItem(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
    QTreeWidget* tree = Tree();
    if (!tree) return nullptr;
    // Null and TVI_ROOT both mean the level above the top items, so the answer is then the first
    // top-level item.
    QTreeWidgetItem* container = !item || item == TVI_ROOT ? tree->invisibleRootItem() : ItemOf(item);
    return container->childCount() > 0 ? HandleOf(container->child(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    QTreeWidget* tree = Tree();
    if (!tree || !item || IsSpecial(item)) return nullptr;
    QTreeWidgetItem* self = ItemOf(item);
    // Qt reports no parent for a top-level item; its siblings are found under the invisible root.
    QTreeWidgetItem* container = self->parent() ? self->parent() : tree->invisibleRootItem();
    const int index = container->indexOfChild(self);
    return index >= 0 && index + 1 < container->childCount() ? HandleOf(container->child(index + 1))
                                                             : nullptr;
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const {
    QTreeWidget* tree = Tree();
    if (!tree || !item || IsSpecial(item)) return nullptr;
    QTreeWidgetItem* self = ItemOf(item);
    QTreeWidgetItem* container = self->parent() ? self->parent() : tree->invisibleRootItem();
    const int index = container->indexOfChild(self);
    return index > 0 ? HandleOf(container->child(index - 1)) : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
    if (!item || IsSpecial(item)) return nullptr;
    // A top-level item has no Qt parent, so the answer is null, not TVI_ROOT.
    return HandleOf(ItemOf(item)->parent());
}

// Maps the relation codes to the single methods. TVGN_ROOT and TVGN_CARET ignore item, and a code
// not listed here gives null.
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const {
    switch (code) {
    case TVGN_ROOT:
        return GetRootItem();
    case TVGN_NEXT:
        return GetNextSiblingItem(item);
    case TVGN_PREVIOUS:
        return GetPrevSiblingItem(item);
    case TVGN_PARENT:
        return GetParentItem(item);
    case TVGN_CHILD:
        return GetChildItem(item);
    case TVGN_CARET:
        return GetSelectedItem();
    default:
        return nullptr;
    }
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    QTreeWidget* tree = Tree();
    // Reads Qt's current item directly and not current_, which changes only once the parent has
    // accepted a selection.
    return tree ? HandleOf(tree->currentItem()) : nullptr;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
    QTreeWidget* tree = Tree();
    if (!tree) return FALSE;
    // As in Windows, selecting by code tells the parent (TVN_SELCHANGING, TVN_SELCHANGED).
    tree->setCurrentItem(item && !IsSpecial(item) ? ItemOf(item) : nullptr);
    return TRUE;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
    if (!item || IsSpecial(item)) return FALSE;
    return ItemOf(item)->childCount() > 0 ? TRUE : FALSE;
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const {
    if (!item || IsSpecial(item)) return {};
    return FromQString(ItemOf(item)->text(0));
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCSTR text) {
    if (!item || IsSpecial(item)) return FALSE;
    ItemOf(item)->setText(0, ToQString(text));
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
    if (!item || IsSpecial(item)) return 0;
    return DWORD_PTR(ItemOf(item)->data(0, Qt::UserRole).value<qulonglong>());
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
    if (!item || IsSpecial(item)) return FALSE;
    QTreeWidget* tree = Tree();
    const QSignalBlocker blocker(tree);
    ItemOf(item)->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

// The signals are not blocked, so expanding by code also sends TVN_ITEMEXPANDED when Qt reports
// the change. Codes other than the three tested leave the item as it is.
BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
    if (!item || IsSpecial(item)) return FALSE;
    QTreeWidgetItem* target = ItemOf(item);
    if (code == TVE_EXPAND)
        target->setExpanded(true);
    else if (code == TVE_COLLAPSE)
        target->setExpanded(false);
    else if (code == TVE_TOGGLE)
        target->setExpanded(!target->isExpanded());
    return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item) {
    QTreeWidget* tree = Tree();
    if (!tree || !item || IsSpecial(item)) return FALSE;
    tree->scrollToItem(ItemOf(item));
    return TRUE;
}

BOOL CTreeCtrl::SortChildren(HTREEITEM item) {
    QTreeWidget* tree = Tree();
    if (!tree) return FALSE;
    // Null and TVI_ROOT sort the top-level items.
    QTreeWidgetItem* container = !item || item == TVI_ROOT ? tree->invisibleRootItem() : ItemOf(item);
    container->sortChildren(0, Qt::AscendingOrder);
    return TRUE;
}

BOOL CTreeCtrl::GetCheck(HTREEITEM item) const {
    if (!item || IsSpecial(item)) return FALSE;
    return ItemOf(item)->checkState(0) == Qt::Checked ? TRUE : FALSE;
}

// OnWidgetAttached connects nothing to this tree's itemChanged signal, so no blocker is needed and
// the parent is not told.
BOOL CTreeCtrl::SetCheck(HTREEITEM item, BOOL check) {
    if (!item || IsSpecial(item)) return FALSE;
    ItemOf(item)->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// CSpinButtonCtrl

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("msctls_updown32", nullptr, style, rect, parent, id);
}

// Builds the control from two tool buttons that share the area equally. The object name of each
// button carries its direction to OnWidgetAttached, so the layout order can differ without
// affecting the stepping.
QWidget* CSpinButtonCtrl::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "msctls_updown32";
    const bool horizontal = DWORD(cs.style) & UDS_HORZ;
    auto* widget = new QWidget(parentWidget);
    QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(widget))
                                    : static_cast<QBoxLayout*>(new QVBoxLayout(widget));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Vertical: up over down; horizontal: left (down) then right (up).
    struct Arrow {
        Qt::ArrowType type;
        const char* name;
    };
    const Arrow vertical[2] = {{Qt::UpArrow, "up"}, {Qt::DownArrow, "down"}};
    const Arrow sideways[2] = {{Qt::LeftArrow, "down"}, {Qt::RightArrow, "up"}};
    for (const Arrow& arrow : horizontal ? sideways : vertical) {
        auto* button = new QToolButton(widget);
        button->setArrowType(arrow.type);
        // Holding a button down repeats its click, and each repeat runs a complete Step.
        button->setAutoRepeat(true);
        // Without this, pressing an arrow could take the keyboard focus away from the edit field
        // beside it.
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setObjectName(QString::fromLatin1(arrow.name));
        layout->addWidget(button);
    }
    return widget;
}

void CSpinButtonCtrl::OnWidgetAttached() {
    QWidget* widget = GetWidget();
    for (QToolButton* button : widget->findChildren<QToolButton*>()) {
        const int arrow = button->objectName() == QStringLiteral("up") ? 1 : -1;
        QObject::connect(button, &QToolButton::clicked, button, ForWindow(m_hWnd, [arrow](CWnd* wnd, bool) {
                             if (auto* self = dynamic_cast<CSpinButtonCtrl*>(wnd)) self->Step(arrow);
                         }));
    }
    // The automatic buddy is the window just before this one in the sibling order, so the edit
    // field has to be created before the spin control.
    if (GetStyle() & UDS_AUTOBUDDY) SetBuddy(GetWindow(GW_HWNDPREV));
}

// Carries out one arrow press: takes over what the buddy shows, offers the change to the parent,
// limits it to the range, shows the result and sends the scroll messages. The argument is 1 for up
// and -1 for down.
void CSpinButtonCtrl::Step(int arrow) {
    if (!m_hWnd) return;
    CWnd* buddy = GetBuddy();
    if (buddy && (GetStyle() & UDS_SETBUDDYINT)) {
        // The buddy's text is the position the operator sees.
        const CString text = buddy->GetWindowText();
        char* end = nullptr;
        // The text may have been typed since the last step. "12abc" gives 12, while a text that
        // does not start with a number leaves the stored position. Base 16 also accepts the 0x
        // prefix that ShowInBuddy writes.
        const long value = std::strtol(text.c_str(), &end, base_ == 16 ? 16 : 10);
        if (end && end != text.c_str()) position_ = int(value);
    }
    // The up arrow always moves toward upper_. With lower_ 100 and upper_ 0, it counts down.
    const int toward = upper_ >= lower_ ? 1 : -1;
    NMUPDOWN change;
    change.hdr.code = UDN_DELTAPOS;
    change.iPos = position_;
    change.iDelta = arrow * toward;
    auto alive = WndAccess::AliveToken(this);
    // A non-zero answer refuses the step. The handler may also have destroyed this control, so the
    // token has to be tested before m_hWnd or any other member is read.
    if (NotifyHeader(this, change.hdr) != 0 || !*alive || !m_hWnd) return;
    const int low = std::min(lower_, upper_), high = std::max(lower_, upper_);
    // The delta is read back from the structure, so a handler can change the step size by writing
    // to iDelta.
    int next = position_ + change.iDelta;
    if (next < low || next > high) {
        // In a range of 0 to 10, a step up from 10 gives 11, which becomes 0 with UDS_WRAP and 10
        // without it. In the second case nothing has changed, and the method ends before any
        // message is sent.
        if (GetStyle() & UDS_WRAP)
            next = next < low ? high : low;
        else
            next = std::clamp(next, low, high);
    }
    if (next == position_) return;
    position_ = next;
    // The buddy gets its text before the parent is told, so a scroll handler that reads the edit
    // field finds the new value.
    ShowInBuddy();
    CWnd* parent = GetParent();
    if (!parent) return;
    const UINT message = (GetStyle() & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    // Only 16 bits of the position fit into the message: 70000 arrives as 4464. For larger ranges,
    // the handler has to call GetPos32.
    parent->SendMessage(message, MAKEWPARAM(WORD(SB_THUMBPOSITION), WORD(SHORT(position_))), LPARAM(m_hWnd));
    // The first message may have destroyed the control, so the token is tested again before the
    // closing one is sent.
    if (*alive && m_hWnd)
        parent->SendMessage(message, MAKEWPARAM(WORD(SB_ENDSCROLL), WORD(SHORT(position_))), LPARAM(m_hWnd));
}

void CSpinButtonCtrl::SetRange32(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    // The range may be given upside down, with lower above upper. The bounds are put in order here
    // because std::clamp requires the smaller one first.
    position_ = std::clamp(position_, std::min(lower, upper), std::max(lower, upper));
}

// Limits the position to the range and answers the previous one. A change made this way sends
// neither UDN_DELTAPOS nor a scroll message.
int CSpinButtonCtrl::SetPos32(int position) {
    const int previous = position_;
    position_ = std::clamp(position, std::min(lower_, upper_), std::max(lower_, upper_));
    ShowInBuddy();
    return previous;
}

int CSpinButtonCtrl::GetPos32(BOOL* error) const {
    if (error) *error = FALSE;
    return position_;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
    CWnd* previous = GetBuddy();
    // The buddy is kept as a window handle, not a pointer, so GetBuddy looks it up each time and
    // no pointer to a destroyed window is held.
    buddy_ = buddy ? buddy->m_hWnd : 0;
    QWidget* spin = GetWidget();
    if (buddy && spin && buddy->GetWidget() && (GetStyle() & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) {
        // Placed inside the buddy's edge, the buddy giving up that width.
        QWidget* edit = buddy->GetWidget();
        const QRect area = edit->geometry();
        // Takes the spin control's width, or 16 if it has none yet, but at most half of the buddy
        // and at least 12. A buddy 20 wide gives min(16, 10) = 10, raised to 12.
        const int width = std::max(12, std::min(spin->width() > 0 ? spin->width() : 16, area.width() / 2));
        // A buddy at x 10, 100 wide, with a spin width of 16 becomes 84 wide, and the spin control
        // starts at 94. Both rectangles are in parent coordinates, so the two windows are taken to
        // have the same parent.
        if (GetStyle() & UDS_ALIGNRIGHT) {
            edit->setGeometry(area.x(), area.y(), area.width() - width, area.height());
            spin->setGeometry(area.x() + area.width() - width, area.y(), width, area.height());
        } else {
            edit->setGeometry(area.x() + width, area.y(), area.width() - width, area.height());
            spin->setGeometry(area.x(), area.y(), width, area.height());
        }
    }
    ShowInBuddy();
    return previous;
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
    return CWnd::FromHandlePermanent(buddy_);
}

int CSpinButtonCtrl::SetBase(int base) {
    const int previous = base_;
    // Any base other than 10 or 16 is ignored. The answer is the base before the call in either
    // case.
    if (base == 10 || base == 16) base_ = base;
    return previous;
}

void CSpinButtonCtrl::ShowInBuddy() {
    CWnd* buddy = GetBuddy();
    if (!buddy || !(GetStyle() & UDS_SETBUDDYINT)) return;
    char text[24];
    // Hexadecimal text has at least four digits, so 255 shows as 0x00FF, and Step can read it
    // back.
    if (base_ == 16)
        std::snprintf(text, sizeof text, "0x%04X", unsigned(position_));
    else
        std::snprintf(text, sizeof text, "%d", position_);
    buddy->SetWindowText(text);
}

// ---------------------------------------------------------------------------------------------
// CSliderCtrl

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("msctls_trackbar32", nullptr, style, rect, parent, id);
}

QWidget* CSliderCtrl::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "msctls_trackbar32";
    const DWORD style = DWORD(cs.style);
    auto* slider = new QSlider((style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parentWidget);
    // Windows puts the minimum of a vertical track bar at the top.
    slider->setInvertedAppearance((style & TBS_VERT) != 0);
    // The keys and the wheel are turned round together with the drawing, so moving up leads to the
    // minimum at the top.
    slider->setInvertedControls((style & TBS_VERT) != 0);
    slider->setRange(0, 100);
    slider->setPageStep(20);
    slider->setTickPosition((style & TBS_NOTICKS) ? QSlider::NoTicks : QSlider::TicksBelow);
    return slider;
}

QSlider* CSliderCtrl::Slider() const {
    return qobject_cast<QSlider*>(GetWidget());
}

void CSliderCtrl::OnWidgetAttached() {
    QSlider* slider = Slider();
    if (!slider) return;
    // Sends one scroll message to the parent. The slider's orientation decides between WM_VSCROLL
    // and WM_HSCROLL, and the position is cut to 16 bits.
    auto send = [](CWnd* wnd, UINT code, int position) {
        CWnd* parent = wnd->GetParent();
        auto* self = qobject_cast<QSlider*>(wnd->GetWidget());
        if (!parent || !self) return;
        const UINT message = self->orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
        parent->SendMessage(message, MAKEWPARAM(WORD(code), WORD(SHORT(position))), LPARAM(wnd->m_hWnd));
    };
    // Qt raises this signal once the slider position has moved but before the value follows, so
    // the handler reads sliderPosition.
    QObject::connect(slider, &QAbstractSlider::actionTriggered, slider,
                     ForWindow(m_hWnd, [send](CWnd* wnd, int action) {
                         auto* self = qobject_cast<QSlider*>(wnd->GetWidget());
                         if (!self) return;
                         UINT code = TB_THUMBTRACK;
                         switch (action) {
                         case QAbstractSlider::SliderSingleStepAdd:
                             code = TB_LINEDOWN;
                             break;
                         case QAbstractSlider::SliderSingleStepSub:
                             code = TB_LINEUP;
                             break;
                         case QAbstractSlider::SliderPageStepAdd:
                             code = TB_PAGEDOWN;
                             break;
                         case QAbstractSlider::SliderPageStepSub:
                             code = TB_PAGEUP;
                             break;
                         case QAbstractSlider::SliderToMinimum:
                             code = TB_TOP;
                             break;
                         case QAbstractSlider::SliderToMaximum:
                             code = TB_BOTTOM;
                             break;
                         case QAbstractSlider::SliderMove:
                             code = TB_THUMBTRACK;
                             break;
                         // An action without a track-bar code, such as no action at all, is not
                         // reported.
                         default:
                             return;
                         }
                         const int position = self->sliderPosition();
                         send(wnd, code, position);
                         // A key or page step is complete at once and is closed with TB_ENDTRACK.
                         // A drag continues, and its end is sent when the thumb is released.
                         if (code != TB_THUMBTRACK && CWnd::FromHandlePermanent(wnd->m_hWnd))
                             send(wnd, TB_ENDTRACK, position);
                     }));
    // The end of a drag sends the final position first and then TB_ENDTRACK.
    QObject::connect(slider, &QAbstractSlider::sliderReleased, slider, ForWindow(m_hWnd, [send](CWnd* wnd) {
                         auto* self = qobject_cast<QSlider*>(wnd->GetWidget());
                         if (!self) return;
                         send(wnd, TB_THUMBPOSITION, self->sliderPosition());
                         if (CWnd::FromHandlePermanent(wnd->m_hWnd))
                             send(wnd, TB_ENDTRACK, self->sliderPosition());
                     }));
}

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL) {
    if (QSlider* slider = Slider()) {
        const QSignalBlocker blocker(slider);
        slider->setRange(minimum, maximum);
    }
}

void CSliderCtrl::GetRange(int& minimum, int& maximum) const {
    minimum = GetRangeMin();
    maximum = GetRangeMax();
}

int CSliderCtrl::GetRangeMin() const {
    return Slider() ? Slider()->minimum() : 0;
}

int CSliderCtrl::GetRangeMax() const {
    return Slider() ? Slider()->maximum() : 0;
}

void CSliderCtrl::SetRangeMin(int minimum, BOOL redraw) {
    // The other bound is kept, and Qt raises the maximum if the new minimum exceeds it. Going from
    // 0..100 to 200..300 passes through 200..200 and becomes right with the following SetRangeMax.
    SetRange(minimum, GetRangeMax(), redraw);
}

void CSliderCtrl::SetRangeMax(int maximum, BOOL redraw) {
    SetRange(GetRangeMin(), maximum, redraw);
}

int CSliderCtrl::GetPos() const {
    // The slider position, not the value, is what a parent must see when it asks during a scroll
    // message, since Qt updates the value only afterwards.
    return Slider() ? Slider()->sliderPosition() : 0;
}

void CSliderCtrl::SetPos(int position) {
    if (QSlider* slider = Slider()) {
        const QSignalBlocker blocker(slider);
        // Qt limits the position to the current range, so the range has to be set first.
        slider->setValue(position);
    }
}

int CSliderCtrl::SetLineSize(int size) {
    QSlider* slider = Slider();
    if (!slider) return 0;
    const int previous = slider->singleStep();
    slider->setSingleStep(size);
    return previous;
}

int CSliderCtrl::GetLineSize() const {
    return Slider() ? Slider()->singleStep() : 0;
}

int CSliderCtrl::SetPageSize(int size) {
    QSlider* slider = Slider();
    if (!slider) return 0;
    const int previous = slider->pageStep();
    slider->setPageStep(size);
    return previous;
}

int CSliderCtrl::GetPageSize() const {
    return Slider() ? Slider()->pageStep() : 0;
}

void CSliderCtrl::SetTicFreq(int frequency) {
    if (QSlider* slider = Slider()) slider->setTickInterval(frequency);
}

// ---------------------------------------------------------------------------------------------
// CProgressCtrl

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("msctls_progress32", nullptr, style, rect, parent, id);
}

QWidget* CProgressCtrl::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "msctls_progress32";
    auto* bar = new QProgressBar(parentWidget);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    // A new Qt progress bar has a value below its minimum; setting it makes GetPos start at 0.
    bar->setValue(0);
    if (DWORD(cs.style) & PBS_VERTICAL) bar->setOrientation(Qt::Vertical);
    return bar;
}

QProgressBar* CProgressCtrl::Bar() const {
    return qobject_cast<QProgressBar*>(GetWidget());
}

void CProgressCtrl::SetRange32(int lower, int upper) {
    if (QProgressBar* bar = Bar()) bar->setRange(lower, upper);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
    lower = Bar() ? Bar()->minimum() : 0;
    upper = Bar() ? Bar()->maximum() : 0;
}

int CProgressCtrl::SetPos(int position) {
    QProgressBar* bar = Bar();
    if (!bar) return 0;
    const int previous = bar->value();
    // Qt ignores a value outside the range, so an unlimited position would leave the bar where it
    // was instead of moving it to the end.
    bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
    return previous;
}

int CProgressCtrl::GetPos() const {
    return Bar() ? Bar()->value() : 0;
}

int CProgressCtrl::OffsetPos(int delta) {
    // Answers the position before the change, as SetPos does.
    return SetPos(GetPos() + delta);
}

int CProgressCtrl::SetStep(int step) {
    const int previous = step_;
    step_ = step;
    return previous;
}

// Moves by step_ and answers the position before the step. In a range of 0 to 100, a step of 10
// from 95 gives 105, which continues at 0 + 5 = 5. Reaching exactly 100 does not start again.
int CProgressCtrl::StepIt() {
    QProgressBar* bar = Bar();
    if (!bar) return 0;
    const int previous = bar->value();
    int next = previous + step_;
    // Windows starts again from the bottom once the bar is full.
    if (next > bar->maximum()) next = bar->minimum() + (next - bar->maximum());
    // Catches what the restart leaves outside the range: a negative step below the minimum, or a
    // step longer than the range itself.
    bar->setValue(std::clamp(next, bar->minimum(), bar->maximum()));
    return previous;
}

// ---------------------------------------------------------------------------------------------
// CTabCtrl

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("SysTabControl32", nullptr, style, rect, parent, id);
}

// The control is the row of tabs alone and holds no pages; the program places its own windows in
// the area AdjustRect gives.
QWidget* CTabCtrl::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "SysTabControl32";
    auto* bar = new QTabBar(parentWidget);
    bar->setExpanding(false);
    bar->setDrawBase(true);
    if (DWORD(cs.style) & TCS_BOTTOM) bar->setShape(QTabBar::RoundedSouth);
    return bar;
}

QTabBar* CTabCtrl::Bar() const {
    return qobject_cast<QTabBar*>(GetWidget());
}

// A click runs in two stages: tabBarClicked asks the parent with TCN_SELCHANGING, then
// currentChanged either reports the new tab or goes back. The answer travels between the two in
// previous_, where values from -1 up are a plain tab index and values from -2 down mean a refusal.
void CTabCtrl::OnWidgetAttached() {
    QTabBar* bar = Bar();
    if (!bar) return;
    QObject::connect(bar, &QTabBar::tabBarClicked, bar, ForWindow(m_hWnd, [](CWnd* wnd, int index) {
                         auto* self = dynamic_cast<CTabCtrl*>(wnd);
                         // A click beside the tabs comes with a negative index, and a click on the
                         // current tab changes nothing; neither asks the parent.
                         if (!self || index < 0 || index == self->GetCurSel()) return;
                         NMHDR header;
                         header.code = TCN_SELCHANGING;
                         // A non-zero answer keeps the current tab.
                         if (NotifyHeader(wnd, header)) self->previous_ = -2 - self->GetCurSel();
                     }));
    QObject::connect(bar, &QTabBar::currentChanged, bar, ForWindow(m_hWnd, [](CWnd* wnd, int index) {
                         auto* self = dynamic_cast<CTabCtrl*>(wnd);
                         if (!self) return;
                         if (self->previous_ <= -2) {
                             // Decodes the tab to keep: a refusal on tab 3 was stored as -2 - 3 =
                             // -5, and -2 - (-5) gives 3 again. Tab 0 is stored as -2, which stays
                             // distinct from the -1 of an empty bar.
                             const int keep = -2 - self->previous_;
                             self->previous_ = keep;
                             // Going back must not raise currentChanged again, or the parent would
                             // get a TCN_SELCHANGE for a change it refused.
                             const QSignalBlocker blocker(self->Bar());
                             self->Bar()->setCurrentIndex(keep);
                             return;
                         }
                         self->previous_ = index;
                         NMHDR header;
                         header.code = TCN_SELCHANGE;
                         NotifyHeader(wnd, header);
                     }));
}

int CTabCtrl::InsertItem(int index, LPCSTR text) {
    QTabBar* bar = Bar();
    if (!bar || index < 0) return -1;
    const QSignalBlocker blocker(bar);
    const int at = bar->insertTab(std::min(index, bar->count()), ToQString(text));
    // Qt selects the first tab inserted into an empty bar, and a tab inserted before the current
    // one moves its index up. The blocked signal hides both, so previous_ is read afresh.
    previous_ = bar->currentIndex();
    return at;
}

int CTabCtrl::InsertItem(int index, const TCITEMA* item) {
    if (!item) return -1;
    // An item without TCIF_TEXT gets an empty label.
    const int at = InsertItem(index, (item->mask & TCIF_TEXT) ? item->pszText : "");
    if (at >= 0 && (item->mask & TCIF_PARAM))
        Bar()->setTabData(at, QVariant::fromValue<qlonglong>(item->lParam));
    return at;
}

BOOL CTabCtrl::DeleteItem(int index) {
    QTabBar* bar = Bar();
    if (!bar || index < 0 || index >= bar->count()) return FALSE;
    const QSignalBlocker blocker(bar);
    bar->removeTab(index);
    // Removing the current tab makes Qt choose another. The parent is not told, but previous_ has
    // to follow.
    previous_ = bar->currentIndex();
    return TRUE;
}

BOOL CTabCtrl::DeleteAllItems() {
    QTabBar* bar = Bar();
    if (!bar) return FALSE;
    const QSignalBlocker blocker(bar);
    while (bar->count() > 0)
        bar->removeTab(0);
    previous_ = -1;
    return TRUE;
}

int CTabCtrl::GetItemCount() const {
    return Bar() ? Bar()->count() : 0;
}

// The mask says which fields the caller wants; the others are left untouched. For the text, the
// caller supplies the buffer and its size.
BOOL CTabCtrl::GetItem(int index, TCITEMA* item) const {
    QTabBar* bar = Bar();
    if (!bar || !item || index < 0 || index >= bar->count()) return FALSE;
    if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        const QByteArray text = bar->tabText(index).toLocal8Bit();
        // One byte is reserved for the closing zero: "Settings" in a buffer of 5 becomes "Sett".
        const int n = std::min(int(text.size()), item->cchTextMax - 1);
        std::copy_n(text.constData(), n, item->pszText);
        item->pszText[n] = '\0';
    }
    if (item->mask & TCIF_PARAM) item->lParam = LPARAM(bar->tabData(index).value<qlonglong>());
    return TRUE;
}

BOOL CTabCtrl::SetItem(int index, const TCITEMA* item) {
    QTabBar* bar = Bar();
    if (!bar || !item || index < 0 || index >= bar->count()) return FALSE;
    if (item->mask & TCIF_TEXT) bar->setTabText(index, ToQString(item->pszText));
    if (item->mask & TCIF_PARAM) bar->setTabData(index, QVariant::fromValue<qlonglong>(item->lParam));
    return TRUE;
}

int CTabCtrl::GetCurSel() const {
    return Bar() ? Bar()->currentIndex() : -1;
}

// Answers the tab that was current before, or -1 for an index outside the bar. The parent receives
// neither TCN_SELCHANGING nor TCN_SELCHANGE.
int CTabCtrl::SetCurSel(int index) {
    QTabBar* bar = Bar();
    if (!bar || index < 0 || index >= bar->count()) return -1;
    const int previous = bar->currentIndex();
    const QSignalBlocker blocker(bar);
    bar->setCurrentIndex(index);
    // The blocked signal does not reach the handler that normally keeps previous_, so it is set
    // here.
    previous_ = index;
    return previous;
}

BOOL CTabCtrl::GetItemRect(int index, LPRECT rect) const {
    QTabBar* bar = Bar();
    if (!bar || !rect || index < 0 || index >= bar->count()) return FALSE;
    // A RECT excludes its right and bottom edges, so they are computed from width and height: a
    // tab at 0 with width 80 ends at 80, where QRect::right would give 79.
    const QRect area = bar->tabRect(index);
    *rect = RECT{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    return TRUE;
}

void CTabCtrl::AdjustRect(BOOL larger, LPRECT rect) const {
    QTabBar* bar = Bar();
    if (!bar || !rect) return;
    // The height the tab row asks for, plus a gap of 2. It is applied at the bottom edge for tabs
    // placed below and at the top edge otherwise.
    const int tabs = bar->sizeHint().height() + 2;
    const bool bottom = bar->shape() == QTabBar::RoundedSouth;
    if (larger) {
        if (bottom)
            rect->bottom += tabs;
        else
            rect->top -= tabs;
    } else {
        if (bottom)
            rect->bottom -= tabs;
        else
            rect->top += tabs;
        // Leaves a margin of 2 around the page. With a tab row of 24 on top, the rectangle 0, 0,
        // 200, 150 becomes 2, 26, 198, 148.
        rect->left += 2, rect->right -= 2, rect->bottom -= 2;
    }
}
