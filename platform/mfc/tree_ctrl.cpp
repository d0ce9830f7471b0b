#include "mfc/tree_ctrl.h"

#include "mfc/list_ctrl.h"

#include "mfc/wnd_internal.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <vector>

IMPLEMENT_DYNCREATE(CTreeCtrl, CWnd)

using namespace mfc_internal;

using NMTVKEYDOWN = NMLVKEYDOWN;

namespace {

QTreeWidgetItem* ItemOf(HTREEITEM item) {
    return reinterpret_cast<QTreeWidgetItem*>(item);
}

HTREEITEM HandleOf(QTreeWidgetItem* item) {
    return reinterpret_cast<HTREEITEM>(item);
}

bool IsSpecial(HTREEITEM item) {
    return item == TVI_ROOT || item == TVI_FIRST || item == TVI_LAST || item == TVI_SORT;
}

} // namespace

// CTreeCtrl

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("SysTreeView32", nullptr, style, rect, parent, id);
}

QWidget* CTreeCtrl::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "SysTreeView32";
    auto* tree = new QTreeWidget(parentWidget);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setRootIsDecorated((DWORD(cs.style) & TVS_LINESATROOT) != 0);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    return tree;
}

QTreeWidget* CTreeCtrl::Tree() const {
    return qobject_cast<QTreeWidget*>(GetWidget());
}

void CTreeCtrl::OnWidgetAttached() {
    QTreeWidget* tree = Tree();
    if (!tree) return;
    const HWND hwnd = m_hWnd;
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
                                 const QSignalBlocker blocker(tree);
                                 tree->setCurrentItem(previous);
                             }
                             return;
                         }
                         if (self) self->current_ = HandleOf(current);
                         change.hdr.code = TVN_SELCHANGED;
                         NotifyHeader(wnd, change.hdr);
                     }));
    auto plain = [](UINT code) {
        return [code](CWnd* wnd, QTreeWidgetItem*, int) {
            NMHDR header;
            header.code = code;
            NotifyHeader(wnd, header);
        };
    };
    QObject::connect(tree, &QTreeWidget::itemClicked, tree, ForWindow(hwnd, plain(NM_CLICK)));
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, ForWindow(hwnd, plain(NM_DBLCLK)));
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

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, int, int, HTREEITEM parent, HTREEITEM after) {
    QTreeWidget* tree = Tree();
    if (!tree) return nullptr;
    QTreeWidgetItem* container = !parent || parent == TVI_ROOT ? tree->invisibleRootItem() : ItemOf(parent);
    auto* item = new QTreeWidgetItem;
    const QString label = ToQString(text);
    item->setText(0, label);
    if (GetStyle() & TVS_CHECKBOXES) item->setCheckState(0, Qt::Unchecked);
    const QSignalBlocker blocker(tree);
    int index = container->childCount();
    if (after == TVI_FIRST) {
        index = 0;
    } else if (after == TVI_SORT) {
        index = 0;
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
    if (item == TVI_ROOT) return DeleteAllItems();
    const QSignalBlocker blocker(tree);
    if (current_ == item) current_ = nullptr;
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
    QTreeWidgetItem* container = !item || item == TVI_ROOT ? tree->invisibleRootItem() : ItemOf(item);
    return container->childCount() > 0 ? HandleOf(container->child(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    QTreeWidget* tree = Tree();
    if (!tree || !item || IsSpecial(item)) return nullptr;
    QTreeWidgetItem* self = ItemOf(item);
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
    return HandleOf(ItemOf(item)->parent());
}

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
    QTreeWidgetItem* container = !item || item == TVI_ROOT ? tree->invisibleRootItem() : ItemOf(item);
    container->sortChildren(0, Qt::AscendingOrder);
    return TRUE;
}

BOOL CTreeCtrl::GetCheck(HTREEITEM item) const {
    if (!item || IsSpecial(item)) return FALSE;
    return ItemOf(item)->checkState(0) == Qt::Checked ? TRUE : FALSE;
}

BOOL CTreeCtrl::SetCheck(HTREEITEM item, BOOL check) {
    if (!item || IsSpecial(item)) return FALSE;
    ItemOf(item)->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    return TRUE;
}
