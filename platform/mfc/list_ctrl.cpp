#include "mfc/precompiled.h"

#include "mfc/list_ctrl.h"

#include "mfc/image_list.h"

#include "mfc/wnd_internal.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

IMPLEMENT_DYNCREATE(CListCtrl, CWnd)

using namespace mfc_internal;

namespace {

constexpr int kListImageRole = Qt::UserRole + 1;

// A cell is aligned as its column's heading, which holds the column's format.
void AlignCells(QTreeWidget* tree, int firstColumn, int lastColumn) {
    const QTreeWidgetItem* header = tree->headerItem();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        for (int c = firstColumn; c <= lastColumn; ++c)
            tree->topLevelItem(i)->setTextAlignment(c, header->textAlignment(c));
}

} // namespace

// CListCtrl

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("SysListView32", nullptr, style, rect, parent, id);
}

QWidget* CListCtrl::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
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
    tree->setColumnCount(1);
    tree->setHeaderHidden((style & LVS_TYPEMASK) != LVS_REPORT || (style & LVS_NOCOLUMNHEADER));
    tree->header()->setStretchLastSection(false);
    // A list-mode column is as wide as its widest text, as the system list's columns are.
    if ((style & LVS_TYPEMASK) == LVS_LIST)
        tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    return tree;
}

QTreeWidget* CListCtrl::Tree() const {
    return qobject_cast<QTreeWidget*>(GetWidget());
}

void CListCtrl::OnWidgetAttached() {
    QTreeWidget* tree = Tree();
    if (!tree) return;
    const HWND hwnd = m_hWnd;
    QObject::connect(
        tree->selectionModel(), &QItemSelectionModel::selectionChanged, tree,
        ForWindow(hwnd, [](CWnd* wnd, const QItemSelection& selected, const QItemSelection& deselected) {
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
            report(deselected, LVIS_SELECTED, 0);
            report(selected, 0, LVIS_SELECTED);
        }));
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
    new EventHook(tree->viewport(), [hwnd](QEvent* event) {
        if (event->type() != QEvent::MouseButtonRelease) return;
        auto* mouse = static_cast<QMouseEvent*>(event);
        CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
        auto* tree = wnd ? qobject_cast<QTreeWidget*>(wnd->GetWidget()) : nullptr;
        if (!tree || mouse->button() != Qt::RightButton) return;
        NMITEMACTIVATE click;
        click.hdr.code = NM_RCLICK;
        const QModelIndex index = tree->indexAt(mouse->pos());
        click.iItem = index.isValid() ? index.row() : -1;
        click.iSubItem = index.isValid() ? index.column() : 0;
        click.ptAction = POINT{mouse->pos().x(), mouse->pos().y()};
        NotifyHeader(wnd, click.hdr);
    });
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

int CListCtrl::InsertColumn(int column, LPCSTR heading, int format, int width, int) {
    QTreeWidget* tree = Tree();
    if (!tree || column < 0) return -1;
    QTreeWidgetItem* header = tree->headerItem();
    // Qt's tree always has a column; the list's first column takes it over instead of
    // standing beside it.
    column = std::min(column, columns_);
    if (columns_ > 0) {
        tree->setColumnCount(columns_ + 1);
        for (int c = columns_; c > column; --c) {
            header->setText(c, header->text(c - 1));
            header->setTextAlignment(c, header->textAlignment(c - 1));
            tree->setColumnWidth(c, tree->columnWidth(c - 1));
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                tree->topLevelItem(i)->setText(c, tree->topLevelItem(i)->text(c - 1));
        }
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            tree->topLevelItem(i)->setText(column, QString());
    }
    ++columns_;
    header->setText(column, ToQString(heading));
    const Qt::Alignment alignment = format & LVCFMT_RIGHT    ? Qt::AlignRight
                                    : format & LVCFMT_CENTER ? Qt::AlignHCenter
                                                             : Qt::AlignLeft;
    header->setTextAlignment(column, int(alignment | Qt::AlignVCenter));
    if (width >= 0) tree->setColumnWidth(column, width);
    AlignCells(tree, column, columns_ - 1);
    return column;
}

BOOL CListCtrl::DeleteColumn(int column) {
    QTreeWidget* tree = Tree();
    if (!tree || column < 0 || column >= columns_) return FALSE;
    QTreeWidgetItem* header = tree->headerItem();
    for (int c = column; c + 1 < columns_; ++c) {
        header->setText(c, header->text(c + 1));
        header->setTextAlignment(c, header->textAlignment(c + 1));
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            tree->topLevelItem(i)->setText(c, tree->topLevelItem(i)->text(c + 1));
    }
    --columns_;
    if (column < columns_) AlignCells(tree, column, columns_ - 1);
    tree->setColumnCount(std::max(1, columns_));
    if (columns_ == 0) header->setText(0, QString());
    return TRUE;
}

int CListCtrl::GetColumnCount() const {
    return Tree() ? columns_ : 0;
}

BOOL CListCtrl::SetColumnWidth(int column, int width) {
    QTreeWidget* tree = Tree();
    if (!tree || column < 0 || column >= tree->columnCount()) return FALSE;
    if (width < 0)
        tree->resizeColumnToContents(column);
    else
        tree->setColumnWidth(column, width);
    return TRUE;
}

int CListCtrl::GetStringWidth(LPCSTR text) const {
    QTreeWidget* tree = Tree();
    return tree && text ? tree->fontMetrics().horizontalAdvance(ToQString(text)) : 0;
}

int CListCtrl::GetColumnWidth(int column) const {
    QTreeWidget* tree = Tree();
    return tree && column >= 0 && column < tree->columnCount() ? tree->columnWidth(column) : 0;
}

int CListCtrl::InsertItem(int index, LPCSTR text, int image) {
    QTreeWidget* tree = Tree();
    if (!tree || index < 0) return -1;
    index = std::min(index, tree->topLevelItemCount());
    const QSignalBlocker blocker(tree);
    const QSignalBlocker selectionBlocker(tree->selectionModel());
    auto* item = new QTreeWidgetItem;
    item->setText(0, ToQString(text));
    for (int c = 0; c < columns_; ++c)
        item->setTextAlignment(c, tree->headerItem()->textAlignment(c));
    item->setData(0, kListImageRole, image);
    if (images_) item->setIcon(0, images_->Icon(image));
    if (extendedStyle_ & LVS_EX_CHECKBOXES) item->setCheckState(0, Qt::Unchecked);
    tree->insertTopLevelItem(index, item);
    return index;
}

BOOL CListCtrl::DeleteItem(int index) {
    QTreeWidget* tree = Tree();
    if (!tree || index < 0 || index >= tree->topLevelItemCount()) return FALSE;
    const QSignalBlocker blocker(tree);
    const QSignalBlocker selectionBlocker(tree->selectionModel());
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
    const QSignalBlocker blocker(tree);
    tree->topLevelItem(item)->setText(subItem, ToQString(text));
    return TRUE;
}

CString CListCtrl::GetItemText(int item, int subItem) const {
    QTreeWidget* tree = Tree();
    if (!tree || item < 0 || item >= tree->topLevelItemCount()) return {};
    return FromQString(tree->topLevelItem(item)->text(subItem));
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    QTreeWidget* tree = Tree();
    if (!tree || item < 0 || item >= tree->topLevelItemCount()) return FALSE;
    const QSignalBlocker blocker(tree);
    tree->topLevelItem(item)->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
    QTreeWidget* tree = Tree();
    if (!tree || item < 0 || item >= tree->topLevelItemCount()) return 0;
    return DWORD_PTR(tree->topLevelItem(item)->data(0, Qt::UserRole).value<qulonglong>());
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    QTreeWidget* tree = Tree();
    if (!tree || item >= tree->topLevelItemCount()) return FALSE;
    const QSignalBlocker selectionBlocker(tree->selectionModel());
    auto apply = [&](QTreeWidgetItem* target) {
        if (mask & LVIS_SELECTED) target->setSelected((state & LVIS_SELECTED) != 0);
        if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
            tree->setCurrentItem(target, 0, QItemSelectionModel::NoUpdate);
    };
    if (item < 0)
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            apply(tree->topLevelItem(i));
    else
        apply(tree->topLevelItem(item));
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
    const QModelIndex top = tree->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
    const DWORD previous = extendedStyle_;
    extendedStyle_ = exStyle;
    if (QTreeWidget* tree = Tree()) {
        const QSignalBlocker blocker(tree);
        if ((exStyle & LVS_EX_CHECKBOXES) && !(previous & LVS_EX_CHECKBOXES))
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                tree->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        // A style sheet that draws the items draws their selection too: without its own colours
        // a selected row was the highlight's pale tint under the highlight's white text.
        tree->setStyleSheet((exStyle & LVS_EX_GRIDLINES)
                                ? QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }"
                                                 "QTreeView::item:selected { background: palette(highlight);"
                                                 " color: palette(highlighted-text); }")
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

BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR sortData) {
    QTreeWidget* tree = Tree();
    if (!tree || !compare) return FALSE;
    const QSignalBlocker blocker(tree);
    const QSignalBlocker selectionBlocker(tree->selectionModel());
    std::vector<QTreeWidgetItem*> items;
    while (tree->topLevelItemCount() > 0)
        items.push_back(tree->takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return compare(LPARAM(a->data(0, Qt::UserRole).value<qulonglong>()),
                       LPARAM(b->data(0, Qt::UserRole).value<qulonglong>()), LPARAM(sortData)) < 0;
    });
    for (QTreeWidgetItem* item : items)
        tree->addTopLevelItem(item);
    return TRUE;
}

CImageList* CListCtrl::SetImageList(CImageList* images, int kind) {
    if (kind == LVSIL_STATE) return nullptr;
    CImageList* previous = images_;
    images_ = images;
    if (QTreeWidget* tree = Tree()) {
        int cx = 16, cy = 16;
        if (images) images->GetImageSize(cx, cy);
        tree->setIconSize(QSize(cx, cy));
        const QSignalBlocker blocker(tree);
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree->topLevelItem(i);
            item->setIcon(0, images ? images->Icon(item->data(0, kListImageRole).toInt()) : QIcon());
        }
    }
    return previous;
}

int CListCtrl::GetItemImage(int item) const {
    QTreeWidget* tree = Tree();
    if (!tree || item < 0 || item >= tree->topLevelItemCount()) return -1;
    return tree->topLevelItem(item)->data(0, kListImageRole).toInt();
}

BOOL CListCtrl::SetItemImage(int item, int image) {
    QTreeWidget* tree = Tree();
    if (!tree || item < 0 || item >= tree->topLevelItemCount()) return FALSE;
    const QSignalBlocker blocker(tree);
    tree->topLevelItem(item)->setData(0, kListImageRole, image);
    tree->topLevelItem(item)->setIcon(0, images_ ? images_->Icon(image) : QIcon());
    return TRUE;
}
