/*
 * Shows a tree of captioned values and lets the user edit each one in place. Categories own items
 * and items own their children; Attach gives each a tree row with a combo box or line edit once
 * the window exists, and until then the items only keep their state. An edit runs from the editor
 * to CommitValue and the item's OnValueChanged, which parses the text and writes the bound
 * variable, then back to the editor through ShowValue and out to the owner. A change by code goes
 * through Refresh to ShowValue and tells nobody.
 */
#include "mfc/precompiled.h"

#include "toolkit/property_grid.h"

#include "mfc/wnd_internal.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

#include <functional>

IMPLEMENT_DYNAMIC(CXTPPropertyGrid, CWnd)

using mfc_internal::FromQString;
using mfc_internal::ToQString;

namespace {

// Room either side of a caption in its cell.
constexpr int kPropertyCaptionMargin = 4;

// A list item's editor: its choices are read again each time it opens, since a program adds
// them after adding the item.
class ChoiceBox : public QComboBox {
public:
    ChoiceBox(CXTPPropertyGridItem* item, QWidget* parent) : QComboBox(parent), item_(item) {}
    void Fill() {
        const CString current = item_->GetValue();
        clear();
        CXTPPropertyGridItemConstraints* choices = item_->GetConstraints();
        for (int i = 0; i < choices->GetCount(); ++i)
            addItem(ToQString(choices->GetAt(i)));
        // A value that matches no choice gives -1 here, which leaves the box with nothing
        // selected.
        setCurrentIndex(findText(ToQString(current)));
    }
    void showPopup() override {
        Fill();
        QComboBox::showPopup();
    }

protected:
    // Only the counts are compared, so choices swapped for the same number of others appear at the
    // next popup or ShowValue.
    void paintEvent(QPaintEvent* event) override {
        // Choices added since the last fill show at once.
        if (count() != item_->GetConstraints()->GetCount()) Fill();
        QComboBox::paintEvent(event);
    }

private:
    CXTPPropertyGridItem* item_;
};

} // namespace

// CXTPPropertyGridItemConstraints

int CXTPPropertyGridItemConstraints::AddConstraint(LPCSTR text, DWORD_PTR value) {
    choices_.emplace_back(CString(text ? text : ""), value);
    return int(choices_.size()) - 1;
}

CString CXTPPropertyGridItemConstraints::GetAt(int index) const {
    return index >= 0 && index < GetCount() ? choices_[size_t(index)].first : CString();
}

DWORD_PTR CXTPPropertyGridItemConstraints::GetConstraintAt(int index) const {
    return index >= 0 && index < GetCount() ? choices_[size_t(index)].second : 0;
}

// When two choices carry the same value the one added first wins, so an enum item shows that one's
// text.
int CXTPPropertyGridItemConstraints::FindValue(DWORD_PTR value) const {
    for (size_t i = 0; i < choices_.size(); ++i)
        if (choices_[i].second == value) return int(i);
    return -1;
}

// CXTPPropertyGridItem

CXTPPropertyGridItem::CXTPPropertyGridItem(LPCSTR caption) : caption_(caption ? caption : "") {}
CXTPPropertyGridItem::~CXTPPropertyGridItem() = default;

// Takes ownership, so the item must come from new and be added once. If this item already has its
// row the child gets one now; otherwise it waits until Attach reaches this item and walks down its
// children.
CXTPPropertyGridItem* CXTPPropertyGridItem::AddChildItem(CXTPPropertyGridItem* item) {
    if (!item) return nullptr;
    children_.emplace_back(item);
    if (grid_ && row_) grid_->Attach(item, row_);
    return item;
}

CXTPPropertyGridItem* CXTPPropertyGridItem::GetChild(int index) const {
    return index >= 0 && index < GetChildCount() ? children_[size_t(index)].get() : nullptr;
}

// The flag is kept beside the row because the item may have no row yet; Attach applies it when it
// makes one. Expand and Collapse work the same way.
void CXTPPropertyGridItem::SetHidden(BOOL hidden) {
    hidden_ = hidden;
    if (row_) row_->setHidden(hidden);
}

void CXTPPropertyGridItem::Expand() {
    expanded_ = TRUE;
    if (row_) row_->setExpanded(true);
}

void CXTPPropertyGridItem::Collapse() {
    expanded_ = FALSE;
    if (row_) row_->setExpanded(false);
}

// The base item takes any text. An override that refuses returns FALSE and must leave both its
// value and the bound variable as they were, since CommitValue then shows GetValue again.
BOOL CXTPPropertyGridItem::OnValueChanged(const CString& text) {
    value_ = text;
    return TRUE;
}

// Does nothing until Attach has set grid_, so a value can be set at any time before; the editor
// reads it when it is made.
void CXTPPropertyGridItem::Refresh() {
    if (grid_) grid_->ShowValue(this);
}

// CXTPPropertyGridItemEnum

CXTPPropertyGridItemEnum::CXTPPropertyGridItemEnum(LPCSTR caption, int value, int* bound)
    : CXTPPropertyGridItem(caption), value_(bound ? *bound : value), bound_(bound) {}

void CXTPPropertyGridItemEnum::SetEnum(int value) {
    value_ = value;
    if (bound_) *bound_ = value;
    Refresh();
}

// The int is widened to DWORD_PTR for the search, so a choice for -1 must be added with the same
// widening, as DWORD_PTR(-1). A value with no choice gives index -1 and so an empty text.
CString CXTPPropertyGridItemEnum::GetValue() const {
    return constraints_.GetAt(constraints_.FindValue(DWORD_PTR(value_)));
}

// Maps the text back to its value: with the choices Off = 0 and On = 1, "On" writes 1. Equal texts
// cannot be told apart here, so the first one's value is taken.
BOOL CXTPPropertyGridItemEnum::OnValueChanged(const CString& text) {
    for (int i = 0; i < constraints_.GetCount(); ++i) {
        if (constraints_.GetAt(i) != text) continue;
        value_ = int(constraints_.GetConstraintAt(i));
        if (bound_) *bound_ = value_;
        return TRUE;
    }
    return FALSE;
}

// CXTPPropertyGridItemDouble

CXTPPropertyGridItemDouble::CXTPPropertyGridItemDouble(LPCSTR caption, double value, LPCSTR format,
                                                       double* bound)
    : CXTPPropertyGridItem(caption), value_(bound ? *bound : value), format_(format ? format : "%0.2f"),
      bound_(bound) {}

void CXTPPropertyGridItemDouble::SetDouble(double value) {
    value_ = value;
    if (bound_) *bound_ = value;
    Refresh();
}

// Only the text is rounded: 3.14159 shows as 3.14 with the default format while value_ keeps every
// digit. The format must hold one conversion that fits a double, as it is used printf-style.
CString CXTPPropertyGridItemDouble::GetValue() const {
    CString text;
    text.Format(format_, value_);
    return text;
}

BOOL CXTPPropertyGridItemDouble::OnValueChanged(const CString& text) {
    bool ok = false;
    const double value = ToQString(text).trimmed().toDouble(&ok);
    if (!ok) return FALSE;
    value_ = value;
    if (bound_) *bound_ = value;
    return TRUE;
}

// CXTPPropertyGridItemNumber

CXTPPropertyGridItemNumber::CXTPPropertyGridItemNumber(LPCSTR caption, long value, long* bound)
    : CXTPPropertyGridItem(caption), value_(bound ? *bound : value), bound_(bound) {}

void CXTPPropertyGridItemNumber::SetNumber(long value) {
    value_ = value;
    if (bound_) *bound_ = value;
    Refresh();
}

CString CXTPPropertyGridItemNumber::GetValue() const {
    CString text;
    text.Format("%ld", value_);
    return text;
}

// toLong reads base 10 and fails on overflow too, so "12.5", an empty text and a number too large
// for a long are all refused.
BOOL CXTPPropertyGridItemNumber::OnValueChanged(const CString& text) {
    bool ok = false;
    const long value = ToQString(text).trimmed().toLong(&ok);
    if (!ok) return FALSE;
    value_ = value;
    if (bound_) *bound_ = value;
    return TRUE;
}

// CXTPPropertyGrid

CXTPPropertyGrid::CXTPPropertyGrid() = default;

// The window goes first, while categories_ still holds the items that the editors' handlers point
// at.
CXTPPropertyGrid::~CXTPPropertyGrid() {
    if (m_hWnd) DestroyWindow();
}

BOOL CXTPPropertyGrid::Create(const RECT& rect, CWnd* parent, UINT id, DWORD style) {
    return CWnd::Create("XTPPropertyGrid", nullptr, style, rect, parent, id);
}

QWidget* CXTPPropertyGrid::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "XTPPropertyGrid";
    auto* box = new QWidget(parentWidget);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    tree_ = new QTreeWidget(box);
    tree_->setColumnCount(2);
    tree_->setHeaderHidden(true);
    tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    tree_->setUniformRowHeights(true);
    description_ = new QLabel(box);
    description_->setWordWrap(true);
    description_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    description_->setMinimumHeight(48);
    description_->setVisible(help_);
    layout->addWidget(tree_, 1);
    layout->addWidget(description_);
    QObject::connect(tree_, &QTreeWidget::currentItemChanged, box, [this] { ShowDescription(); });
    // Categories added before the window existed get their rows now; AddCategory attaches later
    // ones itself.
    for (const auto& category : categories_)
        Attach(category.get(), nullptr);
    return box;
}

int CXTPPropertyGrid::GetIdealWidth() const {
    if (!tree_) return 0;
    int widest = 0;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        QTreeWidgetItem* row = *it;
        if (row->isFirstColumnSpanned()) continue; // a category's caption spans both columns
        int depth = 0;
        for (QTreeWidgetItem* up = row->parent(); up; up = up->parent())
            ++depth;
        // Depth counts the row's ancestors. An item right under a category has depth 1, so with an
        // indentation of 20 a caption 60 wide needs 60 + 40 + 8 = 108.
        const int caption = QFontMetrics(row->font(0)).horizontalAdvance(row->text(0)) +
                            tree_->indentation() * (depth + 1) + 2 * kPropertyCaptionMargin;
        widest = std::max(widest, caption);
        if (QWidget* editor = tree_->itemWidget(row, 1))
            widest = std::max(widest, editor->sizeHint().width());
    }
    // The two columns stretch to equal halves, so each must fit the widest cell of either. A
    // widest cell of 120, a frame of 1 and a scroll bar of 14 give 240 + 2 + 14 = 256.
    return 2 * widest + 2 * tree_->frameWidth() + tree_->verticalScrollBar()->sizeHint().width();
}

// Makes the item's row, then those of its children, which hang on it. Without a tree it only
// records the grid, and CreateWidget calls it again later. The kind of editor is settled here
// once: an enum item gets a combo box even with no choices yet, while another item must have a
// choice by now or it gets a line edit.
void CXTPPropertyGrid::Attach(CXTPPropertyGridItem* item, QTreeWidgetItem* parentRow) {
    item->grid_ = this;
    if (!tree_) return;
    auto* row = parentRow ? new QTreeWidgetItem(parentRow) : new QTreeWidgetItem(tree_);
    item->row_ = row;
    row->setText(0, ToQString(item->GetCaption()));
    // Qt keeps the hidden and spanned states in the tree widget, so they can only be set on a row
    // already created inside it.
    row->setHidden(item->IsHidden());
    if (item->IsCategory()) {
        QFont bold = row->font(0);
        bold.setBold(true);
        row->setFont(0, bold);
        row->setFirstColumnSpanned(true);
    } else if (item->GetConstraints()->GetCount() > 0 || dynamic_cast<CXTPPropertyGridItemEnum*>(item)) {
        auto* combo = new ChoiceBox(item, tree_);
        tree_->setItemWidget(row, 1, combo);
        // Qt sends activated only for the user's own pick, so Fill can rebuild the list without
        // committing anything. The text is copied out before CommitValue runs, because ShowValue
        // clears and refills this same box.
        QObject::connect(
            combo, QOverload<int>::of(&QComboBox::activated), combo,
            [this, item, combo](int index) { CommitValue(item, FromQString(combo->itemText(index))); });
    } else {
        auto* edit = new QLineEdit(tree_);
        edit->setFrame(false);
        tree_->setItemWidget(row, 1, edit);
        // editingFinished also comes when the focus merely leaves. Without the isModified test,
        // tabbing through a double of 3.14159 shown as 3.14 would write 3.14 back.
        QObject::connect(edit, &QLineEdit::editingFinished, edit, [this, item, edit] {
            if (edit->isModified()) CommitValue(item, FromQString(edit->text()));
            edit->setModified(false);
        });
    }
    ShowValue(item);
    for (const auto& child : item->children_)
        Attach(child.get(), row);
    row->setExpanded(item->IsExpanded());
}

void CXTPPropertyGrid::ShowValue(CXTPPropertyGridItem* item) {
    QWidget* editor = GetValueEditor(item);
    if (auto* combo = dynamic_cast<ChoiceBox*>(editor)) combo->Fill();
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->setText(ToQString(item->GetValue()));
}

// Rows hold no link back to their items, so the item is found by walking all of them and comparing
// row pointers.
void CXTPPropertyGrid::ShowDescription() {
    if (!description_ || !tree_) return;
    QTreeWidgetItem* current = tree_->currentItem();
    CXTPPropertyGridItem* shown = nullptr;
    std::function<void(CXTPPropertyGridItem*)> find = [&](CXTPPropertyGridItem* item) {
        if (item->row_ == current) shown = item;
        for (const auto& child : item->children_)
            find(child.get());
    };
    for (const auto& category : categories_)
        find(category.get());
    // The label gets rich text, so both texts are escaped; otherwise a "<" in a caption could be
    // read as a tag. Both go into one arg call, so a "%2" inside the caption is not filled in.
    description_->setText(shown ? QString("<b>%1</b><br>%2")
                                      .arg(ToQString(shown->GetCaption()).toHtmlEscaped(),
                                           ToQString(shown->GetDescription()).toHtmlEscaped())
                                : QString());
}

CXTPPropertyGridItemCategory* CXTPPropertyGrid::AddCategory(LPCSTR caption) {
    auto* category = new CXTPPropertyGridItemCategory(caption);
    categories_.emplace_back(category);
    Attach(category, nullptr);
    return category;
}

CXTPPropertyGridItem* CXTPPropertyGrid::GetCategory(int index) const {
    return index >= 0 && index < GetCategoryCount() ? categories_[size_t(index)].get() : nullptr;
}

// Searches depth first in the order of adding, each parent before its children. With duplicate
// captions the first one met is returned, and a category can be found like any item.
CXTPPropertyGridItem* CXTPPropertyGrid::FindItem(LPCSTR caption) const {
    std::function<CXTPPropertyGridItem*(CXTPPropertyGridItem*)> find = [&](CXTPPropertyGridItem* item) {
        if (item->GetCaption() == caption) return item;
        for (const auto& child : item->children_)
            if (CXTPPropertyGridItem* found = find(child.get())) return found;
        // The cast gives this return the same type as the others, which the lambda's deduced
        // return type requires.
        return static_cast<CXTPPropertyGridItem*>(nullptr);
    };
    for (const auto& category : categories_)
        if (CXTPPropertyGridItem* found = find(category.get())) return found;
    return nullptr;
}

void CXTPPropertyGrid::ShowHelp(BOOL show) {
    help_ = show;
    if (description_) description_->setVisible(show);
}

void CXTPPropertyGrid::SetVariableItemsHeight(BOOL variable) {
    if (tree_) tree_->setUniformRowHeights(!variable);
}

QWidget* CXTPPropertyGrid::GetValueEditor(const CXTPPropertyGridItem* item) const {
    return item && tree_ && item->row_ && !item->IsCategory() ? tree_->itemWidget(item->row_, 1) : nullptr;
}

BOOL CXTPPropertyGrid::CommitValue(CXTPPropertyGridItem* item, const CString& text) {
    if (!item || item->IsCategory()) return FALSE;
    const BOOL taken = item->OnValueChanged(text);
    // Done whether or not the text was taken: a refused text gives way to the old value, and an
    // accepted 2.5 becomes 2.50. It comes before the notification because setText clears the
    // modified flag, so if the owner's handler moves the focus, the second editingFinished commits
    // nothing.
    ShowValue(item);
    if (taken) ForwardNotification(XTP_PGN_ITEMVALUE_CHANGED, reinterpret_cast<LPARAM>(item));
    return taken;
}

LRESULT CXTPPropertyGrid::ForwardNotification(WPARAM wParam, LPARAM lParam) {
    CWnd* owner = GetOwner();
    return owner ? owner->SendMessage(WM_XTP_PROPERTYGRID_NOTIFY, wParam, lParam) : 0;
}
