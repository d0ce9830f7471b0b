#include "mfc/precompiled.h"

#include "mfc/splitter.h"

#include "mfc/frame.h"
#include "mfc/view.h"
#include "mfc/wnd_internal.h"

#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

CSplitterWnd::CSplitterWnd() = default;

CSplitterWnd::~CSplitterWnd() = default;

QWidget* CSplitterWnd::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "AfxSplitter";
    auto* container = new QWidget(parentWidget);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    outer_ = new QSplitter(rows_ > 1 ? Qt::Vertical : Qt::Horizontal, container);
    outer_->setChildrenCollapsible(false);
    layout->addWidget(outer_);
    rowSplitters_.clear();
    cells_.clear();
    for (int row = 0; row < rows_; ++row) {
        QSplitter* line = outer_;
        if (rows_ > 1) {
            line = new QSplitter(Qt::Horizontal, outer_);
            line->setChildrenCollapsible(false);
            outer_->addWidget(line);
        }
        rowSplitters_.push_back(line);
        for (int column = 0; column < columns_; ++column) {
            auto* cell = new QWidget(line);
            auto* cellLayout = new QVBoxLayout(cell);
            cellLayout->setContentsMargins(0, 0, 0, 0);
            line->addWidget(cell);
            cells_.push_back(cell);
        }
        // The last column takes what the others leave.
        for (int column = 0; column < columns_; ++column)
            line->setStretchFactor(column, column + 1 == columns_ ? 1 : 0);
    }
    if (rows_ > 1)
        for (int row = 0; row < rows_; ++row)
            outer_->setStretchFactor(row, row + 1 == rows_ ? 1 : 0);
    return container;
}

BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int columns, DWORD style, UINT id) {
    if (rows < 1 || columns < 1 || rows > 16 || columns > 16 || m_hWnd) return FALSE;
    rows_ = rows;
    columns_ = columns;
    rowIdeal_.assign(std::size_t(rows), 0);
    rowMinimum_.assign(std::size_t(rows), 0);
    columnIdeal_.assign(std::size_t(columns), 0);
    columnMinimum_.assign(std::size_t(columns), 0);
    return CreateEx(0, "AfxSplitter", nullptr, style | WS_CHILD, CRect(0, 0, 0, 0), parent, id);
}

QWidget* CSplitterWnd::Cell(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return nullptr;
    return cells_[std::size_t(row * columns_ + column)];
}

void CSplitterWnd::OnChildWindowCreated(CWnd* child) {
    PlacePane(child);
}

void CSplitterWnd::PlacePane(CWnd* pane) {
    const int id = pane->GetDlgCtrlID() - int(AFX_IDW_PANE_FIRST);
    QWidget* cell = id >= 0 ? Cell(id / 16, id % 16) : nullptr;
    QWidget* widget = pane->GetWidget();
    if (!cell || !widget || widget->parentWidget() == cell) return;
    cell->layout()->addWidget(widget);
}

BOOL CSplitterWnd::CreateView(int row, int column, const CRuntimeClass* viewClass, SIZE initialSize,
                              CCreateContext* context) {
    if (!Cell(row, column) || !viewClass || GetPane(row, column)) return FALSE;
    CObject* object = viewClass->CreateObject();
    if (!object) return FALSE;
    if (!object->IsKindOf(RUNTIME_CLASS(CWnd))) {
        delete object;
        return FALSE;
    }
    auto* view = static_cast<CWnd*>(object);
    auto alive = WndAccess::AliveToken(view);
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, initialSize.cx, initialSize.cy),
                      this, UINT(IdFromRowCol(row, column)), context)) {
        if (*alive && !view->m_hWnd) delete view;
        return FALSE;
    }
    if (columns_ > 1 && initialSize.cx > 0) columnIdeal_[std::size_t(column)] = initialSize.cx;
    if (rows_ > 1 && initialSize.cy > 0) rowIdeal_[std::size_t(row)] = initialSize.cy;
    RecalcLayout();
    return TRUE;
}

CWnd* CSplitterWnd::GetPane(int row, int column) const {
    if (!Cell(row, column)) return nullptr;
    return GetDlgItem(IdFromRowCol(row, column));
}

BOOL CSplitterWnd::IsChildPane(CWnd* wnd, int* row, int* column) const {
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c)
            if (wnd && GetPane(r, c) == wnd) {
                if (row) *row = r;
                if (column) *column = c;
                return TRUE;
            }
    return FALSE;
}

void CSplitterWnd::SetRowInfo(int row, int ideal, int minimum) {
    if (row < 0 || row >= rows_) return;
    rowIdeal_[std::size_t(row)] = ideal;
    rowMinimum_[std::size_t(row)] = minimum;
    for (int column = 0; column < columns_; ++column)
        Cell(row, column)->setMinimumHeight(std::max(0, minimum));
}

void CSplitterWnd::GetRowInfo(int row, int& current, int& minimum) const {
    current = minimum = 0;
    if (row < 0 || row >= rows_) return;
    minimum = rowMinimum_[std::size_t(row)];
    current = rows_ > 1 ? outer_->sizes().value(row) : outer_->height();
    // A splitter not laid out yet (never shown) has the size it was given.
    if (current == 0 && rows_ > 1) current = rowIdeal_[std::size_t(row)];
}

void CSplitterWnd::SetColumnInfo(int column, int ideal, int minimum) {
    if (column < 0 || column >= columns_) return;
    columnIdeal_[std::size_t(column)] = ideal;
    columnMinimum_[std::size_t(column)] = minimum;
    for (int row = 0; row < rows_; ++row)
        Cell(row, column)->setMinimumWidth(std::max(0, minimum));
}

void CSplitterWnd::GetColumnInfo(int column, int& current, int& minimum) const {
    current = minimum = 0;
    if (column < 0 || column >= columns_ || rowSplitters_.empty()) return;
    minimum = columnMinimum_[std::size_t(column)];
    current = rowSplitters_.front()->sizes().value(column);
    // A splitter not laid out yet (never shown) has the size it was given.
    if (current == 0 && columns_ > 1) current = columnIdeal_[std::size_t(column)];
}

namespace {

// The ideal sizes for all but the last, which takes the rest.
QList<int> Sizes(const std::vector<int>& ideal, int total) {
    QList<int> sizes;
    int used = 0;
    for (std::size_t i = 0; i + 1 < ideal.size(); ++i) {
        sizes << std::max(0, ideal[i]);
        used += std::max(0, ideal[i]);
    }
    sizes << std::max(0, total - used);
    return sizes;
}

} // namespace

void CSplitterWnd::RecalcLayout() {
    if (!outer_) return;
    if (rows_ > 1) outer_->setSizes(Sizes(rowIdeal_, outer_->height()));
    for (QSplitter* line : rowSplitters_)
        if (columns_ > 1) line->setSizes(Sizes(columnIdeal_, line->width()));
}
