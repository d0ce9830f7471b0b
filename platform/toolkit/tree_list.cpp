/*
 * Adds per-item bold, colour and object data to trees, and row colours, a minimum column width,
 * header clicks and printing to report lists, all on top of Qt widgets. The tree and list helpers
 * hold only a reference to their control and look up its widget on each call, so colours and
 * minimum widths can be stored before a window exists. Painting and resizing work the other way
 * round: a delegate and signal handlers read the current settings back from the list or header
 * object, which must therefore outlive its widget. Printing copies the list into a table and
 * passes that to the print-table functions.
 */
#include "mfc/precompiled.h"

#include "toolkit/tree_list.h"

#include "toolkit/print_table.h"

#include "mfc/image_list.h"
#include "mfc/print_info.h"
#include "mfc/wnd_internal.h"

#include <QHeaderView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>

IMPLEMENT_DYNCREATE(CXTPTreeCtrl, CTreeCtrl)
IMPLEMENT_DYNCREATE(CXTPTreeView, CTreeView)
IMPLEMENT_DYNCREATE(CXTPHeaderCtrl, CWnd)
IMPLEMENT_DYNCREATE(CXTPListCtrl, CListCtrl)
IMPLEMENT_DYNCREATE(CXTPListView, CListView)

using namespace mfc_internal;

namespace {

// A tree handle is the item pointer itself, so a handle to a deleted item cannot be detected here.
// Null and TVI_ROOT both give null, which callers treat as no item.
QTreeWidgetItem* ItemOf(HTREEITEM item) {
    return item && item != TVI_ROOT ? reinterpret_cast<QTreeWidgetItem*>(item) : nullptr;
}

// Where an item keeps the data word it was given as an object.
constexpr int kObjectRole = Qt::UserRole + 40;

// Keeps a header's sections at least `minimum` wide, also against the mouse.
void HoldMinimum(QHeaderView* header, const int* minimum) {
    // The minimum is read through the pointer at each resize, so a later change applies without
    // reconnecting. Resizing inside the handler raises the signal again, and the strict comparison
    // ends that: with a minimum of 50, a drag to 30 sets 50, and the nested call finds 50 < 50
    // false.
    QObject::connect(header, &QHeaderView::sectionResized, header,
                     [header, minimum](int section, int, int width) {
                         if (width < *minimum) header->resizeSection(section, *minimum);
                     });
}

} // namespace

// CXTPTreeBase

BOOL CXTPTreeBase::SetItemBold(HTREEITEM item, BOOL bold) {
    // The second TVIS_BOLD is the mask, so the item's other state bits stay as they are.
    return tree_.SetItemState(item, bold ? TVIS_BOLD : 0, TVIS_BOLD);
}

BOOL CXTPTreeBase::GetItemBold(HTREEITEM item) const {
    return (tree_.GetItemState(item, TVIS_BOLD) & TVIS_BOLD) != 0;
}

void CXTPTreeBase::SetItemColor(HTREEITEM item, COLORREF color) {
    QTreeWidgetItem* row = ItemOf(item);
    if (!row || !tree_.m_hWnd) return;
    // An empty variant removes the stored brush instead of storing a colour, which is also how
    // GetItemColor recognises an item without its own colour.
    if (color == CLR_DEFAULT)
        row->setData(0, Qt::ForegroundRole, QVariant());
    else
        row->setForeground(0, ToQColor(color));
}

COLORREF CXTPTreeBase::GetItemColor(HTREEITEM item) const {
    QTreeWidgetItem* row = ItemOf(item);
    const QVariant color = row && tree_.m_hWnd ? row->data(0, Qt::ForegroundRole) : QVariant();
    return color.isValid() ? ToColorRef(color.value<QBrush>().color()) : CLR_DEFAULT;
}

BOOL CXTPTreeBase::SetItemObject(HTREEITEM item, CObject* object) {
    QTreeWidgetItem* row = ItemOf(item);
    // The data word is set first, so an item whose word could not be stored is not marked as
    // holding an object.
    if (!row || !tree_.SetItemData(item, reinterpret_cast<DWORD_PTR>(object))) return FALSE;
    row->setData(0, kObjectRole, qulonglong(reinterpret_cast<DWORD_PTR>(object)));
    return TRUE;
}

CObject* CXTPTreeBase::GetItemObject(HTREEITEM item, const CRuntimeClass* type) const {
    QTreeWidgetItem* row = ItemOf(item);
    if (!row || !tree_.m_hWnd) return nullptr;
    const QVariant marked = row->data(0, kObjectRole);
    const DWORD_PTR data = tree_.GetItemData(item);
    // The mark is a copy of the pointer value, compared with the present word. If the object at
    // 0x1000 was set and SetItemData later stores 5, the mark still says 0x1000 and the answer is
    // null, so 5 is never used as a pointer.
    if (!marked.isValid() || !data || marked.toULongLong() != qulonglong(data)) return nullptr;
    auto* object = reinterpret_cast<CObject*>(data);
    // With a type given, IsKindOf is called on the object itself, so it must still be alive while
    // the item refers to it.
    return !type || object->IsKindOf(type) ? object : nullptr;
}

// CXTPHeaderCtrl

BOOL CXTPHeaderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("SysHeader32", nullptr, style, rect, parent, id);
}

QWidget* CXTPHeaderCtrl::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "SysHeader32";
    auto* header = new QHeaderView(Qt::Horizontal, parentWidget);
    // The header is the model's parent, so the model is deleted with it.
    auto* model = new QStandardItemModel(0, 0, header);
    header->setModel(model);
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    // Lowers Qt's own floor, which depends on the style, so that minimum_ decides how narrow a
    // column can get.
    header->setMinimumSectionSize(1);
    return header;
}

QHeaderView* CXTPHeaderCtrl::Header() const {
    return qobject_cast<QHeaderView*>(GetWidget());
}

void CXTPHeaderCtrl::OnWidgetAttached() {
    QHeaderView* header = Header();
    if (!header) return;
    HoldMinimum(header, &minimum_);
    const HWND hwnd = m_hWnd;
    // Both structures live on the stack and are valid only during the notification, so a receiver
    // must copy what it needs. Width changes made by code come through here too.
    QObject::connect(header, &QHeaderView::sectionResized, header,
                     ForWindow(hwnd, [](CWnd* wnd, int section, int, int width) {
                         HDITEMA item;
                         item.mask = HDI_WIDTH;
                         item.cxy = width;
                         NMHEADER note;
                         note.hdr.code = HDN_ITEMCHANGED;
                         note.iItem = section;
                         note.pitem = &item;
                         NotifyHeader(wnd, note.hdr);
                     }));
    QObject::connect(header, &QHeaderView::sectionClicked, header,
                     ForWindow(hwnd, [](CWnd* wnd, int section) {
                         NMHEADER note;
                         note.hdr.code = HDN_ITEMCLICK;
                         note.iItem = section;
                         NotifyHeader(wnd, note.hdr);
                     }));
}

int CXTPHeaderCtrl::InsertItem(int index, const HDITEMA* item) {
    QHeaderView* header = Header();
    auto* model = header ? qobject_cast<QStandardItemModel*>(header->model()) : nullptr;
    if (!model || !item) return -1;
    // An index out of range is moved to the nearest end: with 3 columns, 99 inserts at 3 and -5 at
    // 0. Callers should use the returned index.
    index = std::clamp(index, 0, model->columnCount());
    model->insertColumn(index);
    if (item->mask & HDI_TEXT) model->setHeaderData(index, Qt::Horizontal, ToQString(item->pszText));
    if (item->mask & HDI_FORMAT) {
        // HDF_LEFT is 0 and cannot be tested as a bit, so left is what remains when neither other
        // flag is set. Centre wins if both are.
        const int align = (item->fmt & HDF_CENTER)  ? Qt::AlignHCenter
                          : (item->fmt & HDF_RIGHT) ? Qt::AlignRight
                                                    : Qt::AlignLeft;
        model->setHeaderData(index, Qt::Horizontal, int(align | Qt::AlignVCenter), Qt::TextAlignmentRole);
    }
    if (item->mask & HDI_WIDTH) header->resizeSection(index, std::max(item->cxy, minimum_));
    return index;
}

int CXTPHeaderCtrl::GetItemCount() const {
    QHeaderView* header = Header();
    return header ? header->count() : 0;
}

BOOL CXTPHeaderCtrl::GetItem(int index, HDITEMA* item) const {
    QHeaderView* header = Header();
    if (!header || !item || index < 0 || index >= header->count()) return FALSE;
    // The width is filled in whatever the mask says; only the text depends on its mask bit and a
    // usable buffer.
    item->cxy = header->sectionSize(index);
    if ((item->mask & HDI_TEXT) && item->pszText && item->cchTextMax > 0) {
        const QByteArray text = header->model()->headerData(index, Qt::Horizontal).toString().toLocal8Bit();
        // One byte is kept for the terminator: with cchTextMax 8, at most 7 bytes of the local
        // 8-bit text are copied.
        const int length = std::min(int(text.size()), item->cchTextMax - 1);
        std::copy(text.constData(), text.constData() + length, item->pszText);
        item->pszText[length] = '\0';
    }
    return TRUE;
}

BOOL CXTPHeaderCtrl::SetItem(int index, const HDITEMA* item) {
    QHeaderView* header = Header();
    if (!header || !item || index < 0 || index >= header->count()) return FALSE;
    if (item->mask & HDI_WIDTH) header->resizeSection(index, std::max(item->cxy, minimum_));
    return TRUE;
}

void CXTPHeaderCtrl::SetMinimumColSize(int width) {
    // Stored before the loop because the resize handler reads it during the calls below. A
    // negative width counts as 0, meaning no minimum.
    minimum_ = std::max(0, width);
    if (QHeaderView* header = Header())
        for (int i = 0; i < header->count(); ++i)
            if (header->sectionSize(i) < minimum_) header->resizeSection(i, minimum_);
}

void CXTPHeaderCtrl::FreezeColumn(int index, BOOL frozen) {
    // Fixed mode stops only the mouse; resizeSection from code, and so SetItem, still changes the
    // width.
    if (QHeaderView* header = Header(); header && index >= 0 && index < header->count())
        header->setSectionResizeMode(index, frozen ? QHeaderView::Fixed : QHeaderView::Interactive);
}

// CXTPListBase

namespace {

// Row colours by index, over the style's drawing.
class RowColorDelegate : public QStyledItemDelegate {
public:
    RowColorDelegate(const CXTPListBase* list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem colored = option;
        COLORREF text = 0, back = 0;
        // Only top-level rows are coloured, since row numbers start again at 0 under each parent.
        if (list_->IsUserRowColorEnabled() && !index.parent().isValid() &&
            list_->GetRowColors(index.row(), text, back)) {
            // The background goes down before the base class draws the cell over it. A selected
            // row skips it so that the selection stays visible.
            if (!(option.state & QStyle::State_Selected)) painter->fillRect(option.rect, ToQColor(back));
            colored.palette.setColor(QPalette::Text, ToQColor(text));
        }
        QStyledItemDelegate::paint(painter, colored, index);
    }

private:
    const CXTPListBase* list_;
};

} // namespace

CXTPListBase::~CXTPListBase() = default;

QTreeView* CXTPListBase::View() const {
    return qobject_cast<QTreeView*>(list_.GetWidget());
}

void CXTPListBase::InstallDelegate() {
    QTreeView* view = View();
    // The flag is set only once a view exists, so a call made before that changes nothing and a
    // later one can still install. The view owns the delegate.
    if (!view || delegate_) return;
    delegate_ = true;
    view->setItemDelegate(new RowColorDelegate(this, view));
    HoldMinimum(view->header(), &minimum_);
}

BOOL CXTPListBase::SubclassHeader(BOOL boldFont) {
    QTreeView* view = View();
    if (!view) return FALSE;
    InstallDelegate();
    if (boldFont) {
        QFont font = view->header()->font();
        font.setBold(true);
        view->header()->setFont(font);
    }
    // The font is applied on every call but the signal is connected once; a second connection
    // would report each click twice.
    if (headerHooked_) return TRUE;
    headerHooked_ = true;
    view->header()->setSectionsClickable(true);
    QObject::connect(view->header(), &QHeaderView::sectionClicked, view,
                     ForWindow(list_.m_hWnd, [](CWnd* wnd, int section) {
                         NMHEADER note;
                         note.hdr.code = HDN_ITEMCLICK;
                         note.iItem = section;
                         NotifyHeader(wnd, note.hdr);
                     }));
    return TRUE;
}

void CXTPListBase::EnableUserRowColor(BOOL enable) {
    userColors_ = enable;
    InstallDelegate();
    if (QTreeView* view = View()) view->viewport()->update();
}

void CXTPListBase::SetRowColors(int row, COLORREF text, COLORREF back) {
    // Rows need not exist yet: colours are kept by index, and a repeated call replaces the earlier
    // pair.
    if (row < 0) return;
    rowColors_[row] = {text, back};
    if (QTreeView* view = View()) view->viewport()->update();
}

BOOL CXTPListBase::GetRowColors(int row, COLORREF& text, COLORREF& back) const {
    const auto found = rowColors_.find(row);
    if (found == rowColors_.end()) return FALSE;
    text = found->second.first;
    back = found->second.second;
    return TRUE;
}

void CXTPListBase::SetMinimumColSize(int width) {
    minimum_ = std::max(0, width);
    InstallDelegate();
    // Qt's floor stays at 1 or more even when the minimum is 0. It does not widen columns that are
    // already too narrow, so the loop below raises them.
    if (QTreeView* view = View()) view->header()->setMinimumSectionSize(std::max(1, minimum_));
    if (QTreeView* view = View())
        for (int i = 0; i < view->header()->count(); ++i)
            if (view->header()->sectionSize(i) < minimum_) view->header()->resizeSection(i, minimum_);
}

// CXTPListView

namespace {

// Every row gets one cell per column, in step with the headings and widths. The whole list is read
// on each call, so a change between two pages shows in the later one.
PrintedTable ListTable(CListCtrl& list) {
    PrintedTable table;
    auto* tree = qobject_cast<QTreeWidget*>(list.GetWidget());
    const int columns = list.GetColumnCount();
    for (int c = 0; c < columns; ++c) {
        table.headings << (tree ? tree->headerItem()->text(c) : QString());
        table.widths.push_back(list.GetColumnWidth(c));
    }
    for (int r = 0; r < list.GetItemCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << ToQString(list.GetItemText(r, c));
        table.rows.push_back(cells);
    }
    return table;
}

} // namespace

BOOL CXTPListView::OnPreparePrinting(CPrintInfo* info) {
    return DoPreparePrinting(info);
}

void CXTPListView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
    CListView::OnPrepareDC(dc, info);
    // Runs after the base class so that this answer is the one that stands: printing goes on while
    // the table still has the current page. Drawing to the screen comes without print info and is
    // left alone.
    if (info && dc && dc->m_bPrinting)
        info->m_bContinuePrinting = PrintedPageExists(dc, int(info->m_nCurPage), ListTable(GetListCtrl()));
}

void CXTPListView::OnPrint(CDC* dc, CPrintInfo* info) {
    PrintTablePage(dc, info, ListTable(GetListCtrl()));
}
