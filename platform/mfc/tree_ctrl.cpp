#include "mfc/precompiled.h"

#include "mfc/tree_ctrl.h"

#include "mfc/image_list.h"
#include "mfc/list_ctrl.h"

#include "mfc/wnd_internal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <memory>
#include <vector>

IMPLEMENT_DYNCREATE(CTreeCtrl, CWnd)

using namespace mfc_internal;

using NMTVKEYDOWN = NMLVKEYDOWN;

namespace {

constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelectedImageRole = Qt::UserRole + 2;

QTreeWidgetItem* ItemOf(HTREEITEM item) {
    return reinterpret_cast<QTreeWidgetItem*>(item);
}

HTREEITEM HandleOf(QTreeWidgetItem* item) {
    return reinterpret_cast<HTREEITEM>(item);
}

// The item at a model index of the tree, found through its rows (QTreeWidget keeps
// itemFromIndex to itself); null for an index no longer valid.
QTreeWidgetItem* TreeItemAtIndex(QTreeWidget* tree, QModelIndex index) {
    if (!index.isValid() || index.model() != tree->model()) return nullptr;
    std::vector<int> rows;
    for (; index.isValid(); index = index.parent())
        rows.push_back(index.row());
    QTreeWidgetItem* item = tree->invisibleRootItem();
    for (auto row = rows.rbegin(); row != rows.rend() && item; ++row)
        item = item->child(*row);
    return item == tree->invisibleRootItem() ? nullptr : item;
}

bool IsSpecial(HTREEITEM item) {
    return item == TVI_ROOT || item == TVI_FIRST || item == TVI_LAST || item == TVI_SORT;
}

// An item that remembers its row among its siblings. Qt finds a child's row by searching its
// parent's list, so stepping through 20,000 siblings that way costs 200 million compares; a
// step here looks at the remembered row first and searches only when inserts, deletes or a sort
// moved the item since.
class TreeCtrlItem : public QTreeWidgetItem {
public:
    int row = -1;
};

int RowAmongSiblings(QTreeWidgetItem* container, QTreeWidgetItem* item) {
    auto* remembering = dynamic_cast<TreeCtrlItem*>(item);
    if (remembering && remembering->row >= 0 && remembering->row < container->childCount() &&
        container->child(remembering->row) == item)
        return remembering->row;
    const int row = container->indexOfChild(item);
    if (remembering) remembering->row = row;
    return row;
}

// The child at `row`, which remembers where it was found.
HTREEITEM ChildAtRow(QTreeWidgetItem* container, int row) {
    if (row < 0 || row >= container->childCount()) return nullptr;
    QTreeWidgetItem* child = container->child(row);
    if (auto* remembering = dynamic_cast<TreeCtrlItem*>(child)) remembering->row = row;
    return HandleOf(child);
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
                         if (self) {
                             self->current_ = HandleOf(current);
                             self->ShowImage(previous);
                             self->ShowImage(current);
                         }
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
    // A drag begins once the mouse has moved the drag distance with a button held on an item.
    // The item is held by its model index: the press itself may make the parent rebuild the
    // tree (a selection that reads a file), and a held item pointer would then be a dead one.
    struct Press {
        QPoint at;
        QPersistentModelIndex item;
        Qt::MouseButton button = Qt::NoButton;
    };
    auto press = std::make_shared<Press>();
    new EventHook(tree->viewport(), [hwnd, press](QEvent* event) {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseMove)
            return;
        CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
        auto* tree = wnd ? qobject_cast<QTreeWidget*>(wnd->GetWidget()) : nullptr;
        if (!tree) return;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (type == QEvent::MouseButtonPress) {
            *press = Press{mouse->pos(), QPersistentModelIndex(tree->indexAt(mouse->pos())), mouse->button()};
        } else if (event->type() == QEvent::MouseButtonRelease) {
            *press = Press{};
        } else if (event->type() == QEvent::MouseMove && press->item.isValid() &&
                   (mouse->buttons() & press->button) &&
                   (mouse->pos() - press->at).manhattanLength() >= QApplication::startDragDistance()) {
            // An item removed since the press (its line replaced) is no drag.
            QTreeWidgetItem* item = TreeItemAtIndex(tree, press->item);
            if (!item) {
                *press = Press{};
                return;
            }
            NMTREEVIEW drag;
            drag.hdr.code = press->button == Qt::RightButton ? TVN_BEGINRDRAG : TVN_BEGINDRAG;
            drag.action = TVC_BYMOUSE;
            drag.itemNew.hItem = HandleOf(item);
            drag.itemNew.lParam = LPARAM(item->data(0, Qt::UserRole).value<qulonglong>());
            const QPoint client = tree->viewport()->mapTo(tree, press->at);
            drag.ptDrag = POINT{client.x(), client.y()};
            *press = Press{};
            NotifyHeader(wnd, drag.hdr);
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

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM after) {
    QTreeWidget* tree = Tree();
    if (!tree) return nullptr;
    QTreeWidgetItem* container = !parent || parent == TVI_ROOT ? tree->invisibleRootItem() : ItemOf(parent);
    auto* item = new TreeCtrlItem;
    const QString label = ToQString(text);
    item->setText(0, label);
    item->setData(0, kImageRole, image);
    item->setData(0, kSelectedImageRole, selectedImage);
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
        const int at = RowAmongSiblings(container, ItemOf(after));
        if (at >= 0) index = at + 1;
    }
    container->insertChild(index, item);
    item->row = index;
    ShowImage(item);
    return HandleOf(item);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
    QTreeWidget* tree = Tree();
    if (!tree || !item) return FALSE;
    if (item == TVI_ROOT) return DeleteAllItems();
    const QSignalBlocker blocker(tree);
    if (current_ == item) current_ = nullptr;
    if (dropTarget_ == item) dropTarget_ = nullptr;
    delete ItemOf(item);
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
    QTreeWidget* tree = Tree();
    if (!tree) return FALSE;
    const QSignalBlocker blocker(tree);
    tree->clear();
    current_ = dropTarget_ = nullptr;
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
    return tree ? ChildAtRow(tree->invisibleRootItem(), 0) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
    QTreeWidget* tree = Tree();
    if (!tree) return nullptr;
    QTreeWidgetItem* container = !item || item == TVI_ROOT ? tree->invisibleRootItem() : ItemOf(item);
    return ChildAtRow(container, 0);
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    QTreeWidget* tree = Tree();
    if (!tree || !item || IsSpecial(item)) return nullptr;
    QTreeWidgetItem* self = ItemOf(item);
    QTreeWidgetItem* container = self->parent() ? self->parent() : tree->invisibleRootItem();
    const int index = RowAmongSiblings(container, self);
    return index >= 0 ? ChildAtRow(container, index + 1) : nullptr;
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const {
    QTreeWidget* tree = Tree();
    if (!tree || !item || IsSpecial(item)) return nullptr;
    QTreeWidgetItem* self = ItemOf(item);
    QTreeWidgetItem* container = self->parent() ? self->parent() : tree->invisibleRootItem();
    const int index = RowAmongSiblings(container, self);
    return index > 0 ? ChildAtRow(container, index - 1) : nullptr;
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

// Images, states, hit tests, the drop highlight, callback sorting and label editing

CImageList* CTreeCtrl::SetImageList(CImageList* images, int kind) {
    CImageList*& slot = kind == TVSIL_STATE ? stateImages_ : images_;
    CImageList* previous = slot;
    slot = images;
    if (QTreeWidget* tree = Tree()) {
        if (images) {
            int cx = 16, cy = 16;
            images->GetImageSize(cx, cy);
            tree->setIconSize(QSize(cx, cy));
        }
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            ShowImage(*it);
    }
    return previous;
}

CImageList* CTreeCtrl::GetImageList(int kind) const {
    return kind == TVSIL_STATE ? stateImages_ : images_;
}

void CTreeCtrl::ShowImage(QTreeWidgetItem* item) const {
    if (!item) return;
    const bool selected = HandleOf(item) == current_;
    const int image = item->data(0, selected ? kSelectedImageRole : kImageRole).toInt();
    QTreeWidget* tree = Tree();
    const QSignalBlocker blocker(tree);
    item->setIcon(0, images_ ? images_->Icon(image) : QIcon());
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
    if (!item || IsSpecial(item)) return FALSE;
    const QSignalBlocker blocker(Tree());
    ItemOf(item)->setData(0, kImageRole, image);
    ItemOf(item)->setData(0, kSelectedImageRole, selectedImage);
    ShowImage(ItemOf(item));
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
    if (!item || IsSpecial(item)) return FALSE;
    image = ItemOf(item)->data(0, kImageRole).toInt();
    selectedImage = ItemOf(item)->data(0, kSelectedImageRole).toInt();
    return TRUE;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
    if (!item || IsSpecial(item)) return FALSE;
    QTreeWidgetItem* target = ItemOf(item);
    const QSignalBlocker blocker(Tree());
    if (mask & TVIS_BOLD) {
        QFont font = target->font(0);
        font.setBold((state & TVIS_BOLD) != 0);
        target->setFont(0, font);
    }
    if (mask & TVIS_DROPHILITED) {
        if (state & TVIS_DROPHILITED)
            SelectDropTarget(item);
        else if (dropTarget_ == item)
            SelectDropTarget(nullptr);
    }
    if (mask & TVIS_EXPANDED) target->setExpanded((state & TVIS_EXPANDED) != 0);
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const {
    if (!item || IsSpecial(item)) return 0;
    const QTreeWidgetItem* target = ItemOf(item);
    UINT state = 0;
    if (target->font(0).bold()) state |= TVIS_BOLD;
    if (dropTarget_ == item) state |= TVIS_DROPHILITED;
    if (current_ == item) state |= TVIS_SELECTED;
    if (target->isExpanded()) state |= TVIS_EXPANDED;
    return state & mask;
}

HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const {
    QTreeWidget* tree = Tree();
    UINT where = TVHT_NOWHERE;
    QTreeWidgetItem* item = nullptr;
    if (tree) {
        const QPoint at = tree->viewport()->mapFrom(tree, QPoint(point.x, point.y));
        if (at.y() < 0)
            where = TVHT_ABOVE;
        else if (at.y() >= tree->viewport()->height())
            where = TVHT_BELOW;
        else if ((item = tree->itemAt(at))) {
            const QRect row = tree->visualItemRect(item);
            const int iconWidth = item->icon(0).isNull() ? 0 : tree->iconSize().width() + 2;
            const int textRight =
                row.left() + iconWidth + tree->fontMetrics().horizontalAdvance(item->text(0)) + 6;
            where = at.x() < row.left()               ? TVHT_ONITEMINDENT
                    : at.x() < row.left() + iconWidth ? TVHT_ONITEMICON
                    : at.x() <= textRight             ? TVHT_ONITEMLABEL
                                                      : TVHT_ONITEMRIGHT;
        }
    }
    if (flags) *flags = where;
    return HandleOf(item);
}

BOOL CTreeCtrl::SelectDropTarget(HTREEITEM item) {
    QTreeWidget* tree = Tree();
    if (!tree || IsSpecial(item)) return FALSE;
    const QSignalBlocker blocker(tree);
    if (dropTarget_) {
        ItemOf(dropTarget_)->setData(0, Qt::BackgroundRole, QVariant());
        ItemOf(dropTarget_)->setData(0, Qt::ForegroundRole, QVariant());
    }
    dropTarget_ = item;
    if (item) {
        ItemOf(item)->setBackground(0, tree->palette().brush(QPalette::Highlight));
        ItemOf(item)->setForeground(0, tree->palette().brush(QPalette::HighlightedText));
    }
    return TRUE;
}

BOOL CTreeCtrl::Select(HTREEITEM item, UINT code) {
    if (code == TVGN_DROPHILITE) return SelectDropTarget(item);
    if (code == TVGN_CARET) return SelectItem(item);
    return FALSE;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const {
    QTreeWidget* tree = Tree();
    if (!tree || !rect || !item || IsSpecial(item)) return FALSE;
    QRect row = tree->visualItemRect(ItemOf(item));
    if (row.isEmpty()) return FALSE;
    if (!textOnly) row.setLeft(0), row.setRight(tree->viewport()->width() - 1);
    row.translate(tree->viewport()->pos());
    *rect = RECT{row.left(), row.top(), row.right() + 1, row.bottom() + 1};
    return TRUE;
}

BOOL CTreeCtrl::SortChildrenCB(const TVSORTCB* sort) {
    QTreeWidget* tree = Tree();
    if (!tree || !sort || !sort->lpfnCompare) return FALSE;
    QTreeWidgetItem* container =
        !sort->hParent || sort->hParent == TVI_ROOT ? tree->invisibleRootItem() : ItemOf(sort->hParent);
    const QSignalBlocker blocker(tree);
    QList<QTreeWidgetItem*> children = container->takeChildren();
    std::stable_sort(children.begin(), children.end(), [sort](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return sort->lpfnCompare(LPARAM(a->data(0, Qt::UserRole).value<qulonglong>()),
                                 LPARAM(b->data(0, Qt::UserRole).value<qulonglong>()), sort->lParam) < 0;
    });
    container->addChildren(children);
    return TRUE;
}

QLineEdit* CTreeCtrl::EditLabel(HTREEITEM item) {
    QTreeWidget* tree = Tree();
    if (!tree || !item || IsSpecial(item) || !(GetStyle() & TVS_EDITLABELS)) return nullptr;
    EndEditLabelNow(TRUE);
    QTreeWidgetItem* target = ItemOf(item);
    const QByteArray text = target->text(0).toLocal8Bit();
    NMTVDISPINFO info;
    info.hdr.code = TVN_BEGINLABELEDIT;
    info.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM;
    info.item.hItem = item;
    info.item.pszText = const_cast<char*>(text.constData());
    info.item.lParam = LPARAM(target->data(0, Qt::UserRole).value<qulonglong>());
    if (NotifyHeader(this, info.hdr)) return nullptr;
    tree->scrollToItem(target);
    QRect place = tree->visualItemRect(target);
    if (!target->icon(0).isNull()) place.setLeft(place.left() + tree->iconSize().width() + 2);
    editor_ = new QLineEdit(target->text(0), tree->viewport());
    editor_->setGeometry(place);
    editor_->selectAll();
    editor_->show();
    editor_->setFocus();
    editing_ = item;
    const HWND hwnd = m_hWnd;
    QObject::connect(editor_, &QLineEdit::editingFinished, editor_, ForWindow(hwnd, [](CWnd* wnd) {
                         if (auto* self = dynamic_cast<CTreeCtrl*>(wnd)) self->EndEditLabelNow(FALSE);
                     }));
    new EventHook(editor_, [hwnd](QEvent* event) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            if (auto* self = dynamic_cast<CTreeCtrl*>(CWnd::FromHandlePermanent(hwnd)))
                self->EndEditLabelNow(TRUE);
    });
    return editor_;
}

BOOL CTreeCtrl::EndEditLabelNow(BOOL cancel) {
    if (!editor_ || !editing_) return FALSE;
    QLineEdit* editor = editor_;
    const HTREEITEM item = editing_;
    editor_ = nullptr;
    editing_ = nullptr;
    const QByteArray text = editor->text().toLocal8Bit();
    editor->hide();
    editor->deleteLater();
    NMTVDISPINFO info;
    info.hdr.code = TVN_ENDLABELEDIT;
    info.item.mask = TVIF_TEXT | TVIF_HANDLE;
    info.item.hItem = item;
    // A cancelled edit reports no text.
    info.item.pszText = cancel ? nullptr : const_cast<char*>(text.constData());
    if (NotifyHeader(this, info.hdr) && !cancel) SetItemText(item, text.constData());
    if (QTreeWidget* tree = Tree()) tree->setFocus();
    return TRUE;
}
