/*
 * Runs a spreadsheet-like grid on top of a Qt table view. The cells live in the sheets held by the
 * control's private data; the model serves their text to the view, and the delegate reads whole
 * cells to draw them. Setters change the sheet first and then signal the model, so much of the
 * grid can be set up before the window exists. GridInput filters mouse and tip events and turns
 * them into the control's hooks. CreateWidget must run before OnWidgetAttached, which connects the
 * parts it made, and edits end through EndEdit before the sheet's shape changes.
 */
#include "mfc/precompiled.h"

#include "grid/ug_ctrl.h"

#include "grid/ug_internal.h"
#include "mfc/dc.h"
#include "mfc/refusal.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

IMPLEMENT_DYNAMIC(CUGCtrl, CWnd)

// ---- Sheets ----

std::pair<int, int> GridSheet::HeadingSpan(int col, long row) const {
    // Joins count above row -1 only, where the first span that holds the column wins. With columns
    // 2 to 4 joined, column 3 gives {2, 4} in row -2 and {3, 3} in row -1.
    if (row < -1)
        for (auto [from, to] : joins)
            if (col >= from && col <= to) return {from, to};
    return {col, col};
}

// Keeps the cells that still fit, adds default ones, and takes negative sizes as 0. It sends the
// model no signal, so callers with a live model must announce the change around it or reset
// afterwards.
void GridSheet::Resize(int newCols, long newRows) {
    cols = std::max(newCols, 0);
    rows = std::max(newRows, 0L);
    cells.resize(size_t(rows));
    for (auto& row : cells)
        row.resize(size_t(cols));
    side.resize(size_t(rows));
    // One heading row is stored even when none is shown, so row -1 can be read and written with
    // the heading hidden.
    top.resize(size_t(std::max(thRows, 1)));
    for (auto& row : top)
        row.resize(size_t(cols));
    // New columns start 80 pixels wide; the others keep their width.
    widths.resize(size_t(cols), 80);
}

// Maps the grid's signed coordinates to storage: column -1 is the side heading, row -1 the lowest
// top heading (top[0]), row -2 the one above it (top[1]), and column -1 with a negative row the
// corner. Anything outside gives null. The pointer leads into the sheet's vectors, so it must not
// be kept across a change of rows, columns or sheets.
CUGCell* CUGCtrl::Private::Cell(int sheet, int col, long row) {
    if (sheet < 0 || size_t(sheet) >= sheets.size()) return nullptr;
    GridSheet& s = sheets[size_t(sheet)];
    if (col < -1 || col >= s.cols || row < -long(s.top.size()) || row >= s.rows) return nullptr;
    if (col == -1 && row < 0) return &s.corner;
    if (col == -1) return &s.side[size_t(row)];
    if (row < 0) return &s.top[size_t(-row - 1)][size_t(col)];
    return &s.cells[size_t(row)][size_t(col)];
}

// ---- The model ----

int GridModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: Qt asks with a valid parent for a cell's children, and there are none.
    return parent.isValid() ? 0 : int(ctrl_->GetNumberRows());
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ctrl_->GetNumberCols();
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    CUGCell* cell = ctrl_->d->Cell(ctrl_->m_sheet, index.column(), index.row());
    if (!cell) return {};
    // Only text is served here; the delegate reads colours, fonts and alignment from the cell
    // itself.
    if (role == Qt::DisplayRole || role == Qt::EditRole) return QString::fromStdString(cell->Text());
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical) {
        CUGCell* cell = ctrl_->d->Cell(ctrl_->m_sheet, -1, section);
        return cell ? QString::fromStdString(cell->Text()) : QString();
    }
    // Rows -2 .. -1 stacked, a joined cell's text given once, by its first column (the header
    // draws it across the whole span).
    QStringList lines;
    const GridSheet& sheet = ctrl_->d->Sheet(ctrl_->m_sheet);
    // Counts down from the top row, so with two heading rows the line for -2 comes before the one
    // for -1. The other columns of a join add an empty line, which keeps the number of lines the
    // same in each section.
    for (int r = sheet.thRows; r >= 1; --r) {
        CUGCell* cell = ctrl_->d->Cell(ctrl_->m_sheet, section, -r);
        lines << (cell && sheet.HeadingSpan(section, -r).first == section
                      ? QString::fromStdString(cell->Text())
                      : QString());
    }
    return lines.join('\n');
}

// ---- The top heading ----

// Stacks the heading rows in each column's section; a joined upper cell is drawn across its
// columns (each column paints its own slice of the one cell), with the cell's text colour, font
// and alignment. A single heading row is the header's own drawing.
class GridHeader : public QHeaderView {
public:
    GridHeader(CUGCtrl* ctrl, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), ctrl_(ctrl) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override {
        const GridSheet& sheet = ctrl_->d->Sheet(ctrl_->m_sheet);
        // A section past the sheet's columns has no cells to read, so the base class draws it as
        // well.
        if (sheet.thRows < 2 || section >= sheet.cols) {
            QHeaderView::paintSection(painter, rect, section);
            return;
        }
        const int rowHeight = rect.height() / sheet.thRows;
        int top = rect.top();
        for (int r = sheet.thRows; r >= 1; --r) {
            // The lowest row takes what the division leaves over: 45 pixels in two rows give 22
            // for the upper and 23 for the lower, with no gap at the bottom.
            const int height = r == 1 ? rect.bottom() + 1 - top : rowHeight;
            const auto [first, last] = sheet.HeadingSpan(section, -r);
            // These are the edges of the whole span, not of this section; the section's own
            // rectangle goes in as the clip.
            const int left = sectionViewportPosition(first);
            const int right = sectionViewportPosition(last) + sectionSize(last);
            const CUGCell* cell = ctrl_->d->Cell(ctrl_->m_sheet, first, -r);
            if (cell && left >= 0 && right > left)
                PaintHeadingCell(painter, QRect(left, top, right - left, height),
                                 QRect(rect.left(), top, rect.width(), height), *cell, last > first,
                                 const_cast<GridHeader*>(this));
            top += height;
        }
    }

private:
    CUGCtrl* ctrl_;
};

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    CUGCell* cell = ctrl_->d->Cell(ctrl_->m_sheet, index.column(), index.row());
    // A read-only or missing cell can still be selected.
    if (!cell || cell->GetReadOnly()) return flags;
    const int type = cell->GetCellType();
    // Check boxes and buttons are left out because CellMouse changes them directly on a click,
    // without an editor. StartEdit relies on these flags too.
    if (type == GRID_CELL_TEXT || type == GRID_CELL_DROPLIST || type == GRID_CELL_BROWSE ||
        type >= GRID_FIRST_USER_CELL_TYPE)
        flags |= Qt::ItemIsEditable;
    return flags;
}

// ---- Mouse, hints and headings ----

// Watches the view's cells, its side heading and its tips, and turns them into the grid's hooks.
class GridInput : public QObject {
public:
    GridInput(CUGCtrl* ctrl, QObject* parent) : QObject(parent), ctrl_(ctrl) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool CellMouse(QMouseEvent* event, QEvent::Type type);
    bool SideMouse(QMouseEvent* event, QEvent::Type type);
    CUGCtrl* ctrl_;
};

namespace {

// Qt's buttons() is the state after the event, so releasing the left button reports flags without
// MK_LBUTTON.
UINT KeyFlags(const QMouseEvent* event) {
    UINT flags = 0;
    if (event->buttons() & Qt::LeftButton) flags |= MK_LBUTTON;
    if (event->buttons() & Qt::RightButton) flags |= MK_RBUTTON;
    if (event->modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

// Turns QRect's inclusive right and bottom into RECT's exclusive ones, hence the + 1.
RECT ToRect(const QRect& r) {
    return CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
}

} // namespace

// Handles presses, releases and double clicks on cells; moves are dealt with in eventFilter. The
// cell's type acts first, then the control's hook is told whether the click was used.
bool GridInput::CellMouse(QMouseEvent* event, QEvent::Type type) {
    QTableView* view = ctrl_->GetTableView();
    const QModelIndex index = view->indexAt(event->pos());
    if (!index.isValid()) return false;
    const int col = index.column();
    const long row = index.row();
    const QRect cellRect = view->visualRect(index);
    RECT rect = ToRect(cellRect);
    POINT point{event->pos().x(), event->pos().y()};
    CUGCell cell;
    // Works on a copy; a change takes effect only when SetCell writes it back, which also redraws
    // the cell.
    ctrl_->GetCell(col, row, &cell);
    const int typeNumber = cell.GetCellType();
    CUGCellType* owner = ctrl_->GetCellType(typeNumber);
    const bool left = event->button() == Qt::LeftButton;
    BOOL processed = FALSE;
    if (type == QEvent::MouseButtonDblClick) {
        if (owner) processed = owner->OnDClicked(col, row, &rect, &point);
        ctrl_->OnDClicked(col, row, &rect, &point, processed);
        // A double click that the type has used is kept from the view, which would otherwise take
        // it as a trigger for editing.
        return processed;
    }
    // updn is 1 for a press and 0 for a release.
    const int updn = type == QEvent::MouseButtonPress ? 1 : 0;
    // A read-only cell skips the built-in actions and its type's OnLClicked, but the control's
    // hooks below are still called, with processed FALSE.
    if (left && !cell.GetReadOnly()) {
        if (owner) {
            processed = owner->OnLClicked(col, row, updn, &rect, &point);
        } else if (typeNumber == GRID_CELL_CHECKBOX && updn) {
            // A press anywhere in the cell toggles it, not just on the box: any number but 0
            // becomes 0, and 0 becomes 1.
            cell.SetNumber(cell.GetNumber() != 0 ? 0 : 1);
            ctrl_->SetCell(col, row, &cell);
            // Sent after the new state is stored, so the hook finds it in the sheet.
            ctrl_->NotifyCellType(col, row, GRID_NOTIFY_CHECK_CHANGED, LONG_PTR(cell.GetNumber()));
            processed = TRUE;
        } else if (typeNumber == GRID_CELL_BUTTON) {
            // The press only changes the look; the click is reported on release, once the raised
            // border has been stored.
            cell.SetBorder(updn ? GRID_BORDER_PRESSED : GRID_BORDER_RAISED);
            ctrl_->SetCell(col, row, &cell);
            if (!updn) ctrl_->NotifyCellType(col, row, GRID_NOTIFY_BUTTON_CLICK, 0);
            processed = TRUE;
        } else if (typeNumber == GRID_CELL_BROWSE && updn &&
                   BrowseButtonRect(cellRect).contains(event->pos())) {
            ctrl_->NotifyCellType(col, row, GRID_NOTIFY_BROWSE, 0);
            processed = TRUE;
        } else if (typeNumber == GRID_CELL_DROPLIST && !updn) {
            // StartEdit works on the current cell, so the clicked one must become current first.
            // If no combo editor is open afterwards, the cast gives null and no list pops up.
            ctrl_->GotoCell(col, row);
            ctrl_->StartEdit();
            if (auto* combo = qobject_cast<QComboBox*>(ctrl_->GetEditWidget())) combo->showPopup();
            processed = TRUE;
        }
    }
    if (left)
        ctrl_->OnLClicked(col, row, updn, &rect, &point, processed, KeyFlags(event));
    else if (event->button() == Qt::RightButton)
        ctrl_->OnRClicked(col, row, updn, &rect, &point, processed, KeyFlags(event));
    // Lets the view go on with the event, so that its own selection and current cell still follow
    // the mouse.
    return false;
}

bool GridInput::SideMouse(QMouseEvent* event, QEvent::Type type) {
    QTableView* view = ctrl_->GetTableView();
    // Qt gives -1 for a position below the last row.
    const long row = view->verticalHeader()->logicalIndexAt(event->pos());
    if (row < 0) return false;
    CUGCtrl::Private& d = *ctrl_->d;
    if (type == QEvent::MouseMove) {
        // Moves are kept from the header whether or not a row is being dragged.
        if (d.dragRow < 0 || row == d.dragRow || !(event->buttons() & Qt::LeftButton)) return true;
        if (ctrl_->OnSH_DragOver(d.dragRow, row)) {
            GridSheet& sheet = d.Sheet(ctrl_->m_sheet);
            // The dragged row changes places with the one under the mouse and is then followed
            // there. Dragging row 2 over 3 and then 4 swaps 2 with 3 and 3 with 4, so the others
            // move up by one; a jump straight from 2 to 4 swaps just those two. The side headings
            // stay where they are.
            std::swap(sheet.cells[size_t(d.dragRow)], sheet.cells[size_t(row)]);
            d.model->RowChanged(d.dragRow);
            d.model->RowChanged(row);
            d.dragRow = row;
        }
        return true;
    }
    if (event->button() != Qt::LeftButton) return false;
    const int updn = type == QEvent::MouseButtonPress ? 1 : 0;
    // A press picks up the row and a release drops it; -1 means no drag.
    d.dragRow = updn ? row : -1;
    const int y = view->verticalHeader()->sectionViewportPosition(int(row));
    RECT rect =
        CRect(0, y, view->verticalHeader()->width(), y + view->verticalHeader()->sectionSize(int(row)));
    POINT point{event->pos().x(), event->pos().y()};
    ctrl_->OnSH_LClicked(-1, row, updn, &rect, &point, FALSE);
    return false;
}

bool GridInput::eventFilter(QObject* watched, QEvent* event) {
    // GetTableView gives null while there is no window, and the event then goes on untouched.
    QTableView* view = ctrl_->GetTableView();
    if (!view) return false;
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
    if (watched == view->viewport()) {
        if (type == QEvent::MouseMove) {
            auto* move = static_cast<QMouseEvent*>(event);
            const QModelIndex index = view->indexAt(move->pos());
            CUGCell cell;
            if (index.isValid() && ctrl_->GetCell(index.column(), index.row(), &cell) == UG_SUCCESS)
                if (CUGCellType* owner = ctrl_->GetCellType(cell.GetCellType())) {
                    POINT point{move->pos().x(), move->pos().y()};
                    // Moves reach registered cell types only; for built-in types the view handles
                    // them alone.
                    return owner->OnMouseMove(index.column(), index.row(), &point, KeyFlags(move));
                }
            return false;
        }
        if (mouse) return CellMouse(static_cast<QMouseEvent*>(event), type);
        if (type == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QModelIndex index = view->indexAt(help->pos());
            // An empty hint, or a point outside the cells, hides a tip left over from the previous
            // cell.
            const CString text =
                index.isValid() ? ctrl_->HintAt(index.column(), index.row(), UG_GRID) : CString();
            if (text.empty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), QString::fromStdString(text), view->viewport());
            // Marks the tip as handled, so the view does not look for one of its own.
            return true;
        }
    } else if (watched == view->verticalHeader()->viewport() && mouse &&
               type != QEvent::MouseButtonDblClick) {
        return SideMouse(static_cast<QMouseEvent*>(event), type);
    } else if (type == QEvent::ToolTip && (watched == view->verticalHeader()->viewport() ||
                                           watched == view->horizontalHeader()->viewport())) {
        auto* help = static_cast<QHelpEvent*>(event);
        const bool side = watched == view->verticalHeader()->viewport();
        const int at = side ? view->verticalHeader()->logicalIndexAt(help->pos())
                            : view->horizontalHeader()->logicalIndexAt(help->pos());
        // Headings use the grid's coordinates here: the side heading is asked at column -1, the
        // top heading at row -1 even when two heading rows are shown.
        const CString text = at < 0 ? CString()
                             : side ? ctrl_->HintAt(-1, at, UG_SIDEHEADING)
                                    : ctrl_->HintAt(at, -1, UG_TOPHEADING);
        if (text.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdString(text),
                               static_cast<QWidget*>(watched));
        return true;
    }
    return false;
}

// ---- The control ----

CUGCtrl::CUGCtrl() : d(std::make_unique<Private>()) {
    // A grid starts with a sheet of one row and one column, so m_sheet refers to a usable sheet
    // before any setup.
    d->sheets[0].Resize(1, 1);
}

CUGCtrl::~CUGCtrl() {
    // Qt may free the widgets after this object: cut them off from it first.
    if (d->view) {
        EndEdit(true);
        // Without a model the view no longer asks this object for counts or texts.
        d->view->setModel(nullptr);
    }
    // These hold a pointer back to this control. Deleting the input object also removes its event
    // filters and ends the connections made with it as their context; a deleted QObject leaves its
    // parent, so the view does not free it a second time.
    delete d->input;
    delete d->delegate;
    delete d->model;
    DestroyWindow();
}

BOOL CUGCtrl::CreateGrid(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::Create("UGCtrl", nullptr, style, rect, parent, id)) return FALSE;
    // Runs once the widgets exist, so OnSetup can use the view; it is not called when creation
    // failed.
    OnSetup();
    return TRUE;
}

QWidget* CUGCtrl::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "UGCtrl";
    auto* host = new QWidget(parentWidget);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* view = new QTableView(host);
    // The model is set after this header is in place, so the first layout already uses it.
    auto* header = new GridHeader(this, view);
    header->setSectionsClickable(true);
    view->setHorizontalHeader(header);
    d->view = view;
    d->model = new GridModel(this);
    // As children of the view, the model and the delegate go when the view goes.
    d->model->setParent(view);
    d->delegate = new GridDelegate(this);
    d->delegate->setParent(view);
    view->setModel(d->model);
    view->setItemDelegate(d->delegate);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // These triggers lead to createEditor only for cells that the model's flags mark as editable.
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    view->setWordWrap(false);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Applies a height set through SetRowHeight before the window existed.
    view->verticalHeader()->setDefaultSectionSize(d->rowHeight);
    view->horizontalHeader()->setHighlightSections(false);
    layout->addWidget(view);
    d->tabs = new QTabBar(host);
    d->tabs->setShape(QTabBar::RoundedSouth);
    // The bar stays hidden until the first AddTab.
    d->tabs->setVisible(false);
    layout->addWidget(d->tabs);
    return host;
}

void CUGCtrl::OnWidgetAttached() {
    QTableView* view = d->view;
    auto* input = new GridInput(this, view);
    d->input = input;
    // Qt delivers mouse and tip events of scrolling widgets to their viewports, so the filters go
    // there and not on the view or the headers themselves.
    view->viewport()->installEventFilter(input);
    view->verticalHeader()->viewport()->installEventFilter(input);
    view->horizontalHeader()->viewport()->installEventFilter(input);
    // Without tracking, moves would arrive only while a button is held, and cell types would not
    // see the mouse pass over them.
    view->viewport()->setMouseTracking(true);
    QObject::connect(d->tabs, &QTabBar::currentChanged, input, [this](int index) {
        // Changes made by AddTab, DeleteTab and SetCurrentTab set settingTab, so only the user's
        // choice of a tab reaches OnTabSelected.
        if (d->settingTab || index < 0 || size_t(index) >= d->tabIds.size()) return;
        OnTabSelected(d->tabIds[size_t(index)]);
    });
    QObject::connect(view->horizontalHeader(), &QHeaderView::sectionResized, input,
                     [this](int col, int, int width) {
                         GridSheet& sheet = d->Sheet(m_sheet);
                         // SetColWidth and SetSheetNumber resize a section to a width already
                         // stored in the sheet, so they stop here; OnColSized is called when the
                         // header's width differs from the stored one.
                         if (col < 0 || col >= sheet.cols || sheet.widths[size_t(col)] == width) return;
                         sheet.widths[size_t(col)] = width;
                         OnColSized(col, &width);
                     });
    // The selection model is created by setModel, so this connection has to come after
    // CreateWidget has set the model. No current row is reported as -1.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, input,
                     [this](const QModelIndex& now, const QModelIndex& before) {
                         OnRowChange(before.isValid() ? before.row() : -1, now.isValid() ? now.row() : -1);
                     });
    if (auto* corner = view->findChild<QAbstractButton*>())
        QObject::connect(corner, &QAbstractButton::clicked, input, [this] {
            RECT rect =
                CRect(0, 0, d->view->verticalHeader()->width(), d->view->horizontalHeader()->height());
            POINT point{0, 0};
            OnCB_LClicked(0, &rect, &point, FALSE);
        });
    // Brings the widths set before the window existed into the header.
    SetSheetNumber(m_sheet);
}

QTableView* CUGCtrl::GetTableView() const {
    // Callers use the null as the sign that there is no live window.
    return m_hWnd ? d->view : nullptr;
}

// ---- Sheets and size ----

int CUGCtrl::SetNumberSheets(int count) {
    if (count < 1) return UG_ERROR;
    // The open edit is dropped before the resize, since its sheet may be one of those removed.
    EndEdit(true);
    d->sheets.resize(size_t(count));
    // Resize leaves at least one heading row, so an empty top marks a sheet that was just added
    // and has no storage yet.
    for (GridSheet& sheet : d->sheets)
        if (sheet.top.empty()) sheet.Resize(sheet.cols, sheet.rows);
    if (m_sheet >= count) SetSheetNumber(0);
    return UG_SUCCESS;
}

int CUGCtrl::GetNumberSheets() const {
    return int(d->sheets.size());
}

int CUGCtrl::SetSheetNumber(int sheet, BOOL) {
    if (sheet < 0 || size_t(sheet) >= d->sheets.size()) return UG_ERROR;
    EndEdit(true);
    m_sheet = sheet;
    // Before the window exists it is enough to remember the number; OnWidgetAttached calls this
    // again.
    if (!d->model) return UG_SUCCESS;
    // The new sheet may differ in size and content, so the view is told to forget what it knew
    // before the widths are applied.
    d->model->Reset();
    const GridSheet& s = d->Sheet(sheet);
    QHeaderView* header = d->view->horizontalHeader();
    for (int col = 0; col < s.cols; ++col) {
        const int width = s.widths[size_t(col)];
        if (header->sectionSize(col) != width) header->resizeSection(col, width);
    }
    return UG_SUCCESS;
}

int CUGCtrl::SetNumberCols(int count, BOOL) {
    if (count < 0) return UG_ERROR;
    EndEdit(true);
    GridSheet& sheet = d->Sheet(m_sheet);
    sheet.Resize(count, sheet.rows);
    // Going through SetSheetNumber resets the model and applies the widths again, so no
    // column-by-column signals are needed.
    return SetSheetNumber(m_sheet);
}

int CUGCtrl::SetNumberRows(long count, BOOL) {
    if (count < 0) return UG_ERROR;
    EndEdit(true);
    GridSheet& sheet = d->Sheet(m_sheet);
    const long before = sheet.rows;
    if (count == before) return UG_SUCCESS;
    if (!d->model) {
        sheet.Resize(sheet.cols, count);
        return UG_SUCCESS;
    }
    if (count > before) {
        // Qt requires the storage to change between the begin and end calls, with an inclusive
        // range: growing from 3 rows to 5 announces 3 to 4, and shrinking from 5 to 3 removes the
        // same 3 to 4. Unlike a reset, this keeps the view's selection and position.
        d->model->beginInsertRows({}, int(before), int(count - 1));
        sheet.Resize(sheet.cols, count);
        d->model->endInsertRows();
    } else {
        d->model->beginRemoveRows({}, int(count), int(before - 1));
        sheet.Resize(sheet.cols, count);
        d->model->endRemoveRows();
    }
    return UG_SUCCESS;
}

int CUGCtrl::GetNumberCols() const {
    return d->Sheet(m_sheet).cols;
}

long CUGCtrl::GetNumberRows() const {
    return d->Sheet(m_sheet).rows;
}

int CUGCtrl::AppendRow() {
    return SetNumberRows(GetNumberRows() + 1);
}

int CUGCtrl::InsertRow(long row) {
    GridSheet& sheet = d->Sheet(m_sheet);
    // A row equal to the count is allowed and adds one at the end.
    if (row < 0 || row > sheet.rows) return UG_ERROR;
    // The edit's stored row number would point to a different row after the insertion.
    EndEdit(true);
    if (d->model) d->model->beginInsertRows({}, int(row), int(row));
    // Cells and side headings must grow together with the row count, as Cell indexes both with the
    // same row.
    sheet.cells.insert(sheet.cells.begin() + row, std::vector<CUGCell>(size_t(sheet.cols)));
    sheet.side.insert(sheet.side.begin() + row, CUGCell());
    ++sheet.rows;
    if (d->model) d->model->endInsertRows();
    return UG_SUCCESS;
}

int CUGCtrl::DeleteRow(long row) {
    GridSheet& sheet = d->Sheet(m_sheet);
    if (row < 0 || row >= sheet.rows) return UG_ERROR;
    EndEdit(true);
    if (d->model) d->model->beginRemoveRows({}, int(row), int(row));
    // The side heading goes with its row, so the rows below keep their own headings as they move
    // up.
    sheet.cells.erase(sheet.cells.begin() + row);
    sheet.side.erase(sheet.side.begin() + row);
    --sheet.rows;
    if (d->model) d->model->endRemoveRows();
    return UG_SUCCESS;
}

int CUGCtrl::SetTH_NumberRows(int rows) {
    if (rows < 0 || rows > 2) return UG_ERROR;
    GridSheet& sheet = d->Sheet(m_sheet);
    sheet.thRows = rows;
    // Gives the new heading row its cells. Going back to fewer rows drops the contents of those
    // removed.
    sheet.Resize(sheet.cols, sheet.rows);
    if (d->view) {
        d->view->horizontalHeader()->setVisible(rows > 0);
        d->model->HeadingsChanged();
    }
    return UG_SUCCESS;
}

int CUGCtrl::GetTH_NumberRows() const {
    return d->Sheet(m_sheet).thRows;
}

int CUGCtrl::JoinCells(int startCol, long startRow, int endCol, long endRow) {
    GridSheet& sheet = d->Sheet(m_sheet);
    // Only heading cells can be joined: columns must be in order and inside the sheet, rows must
    // be -1 or -2.
    if (startCol < 0 || endCol < startCol || endCol >= sheet.cols || startRow >= 0 || endRow >= 0 ||
        startRow < -2 || endRow < -2)
        return UG_ERROR;
    // A span is kept as a pair of columns; where two overlap, HeadingSpan finds the one added
    // first.
    sheet.joins.emplace_back(startCol, endCol);
    if (d->model) d->model->HeadingsChanged();
    return UG_SUCCESS;
}

// ---- Layout ----

int CUGCtrl::SetUniformRowHeight(int uniform) {
    d->uniformRows = uniform != 0;
    return UG_SUCCESS;
}

int CUGCtrl::SetRowHeight(long row, int height) {
    if (row < 0 || row >= GetNumberRows() || height < 1) return UG_ERROR;
    // With uniform rows one height counts for the whole grid, whichever valid row is named, and it
    // is remembered for a view created later.
    if (d->uniformRows) {
        d->rowHeight = height;
        if (d->view) d->view->verticalHeader()->setDefaultSectionSize(height);
    } else if (d->view) {
        d->view->verticalHeader()->resizeSection(int(row), height);
    }
    return UG_SUCCESS;
}

int CUGCtrl::GetRowHeight(long row) const {
    if (row < 0 || row >= GetNumberRows()) return 0;
    return d->view ? d->view->verticalHeader()->sectionSize(int(row)) : d->rowHeight;
}

int CUGCtrl::SetColWidth(int col, int width) {
    GridSheet& sheet = d->Sheet(m_sheet);
    if (col == -1) return SetSH_Width(width);
    if (col < 0 || col >= sheet.cols || width < 0) return UG_ERROR;
    // Stored before the header is resized, so the sectionResized handler finds the same width and
    // does not report it as a change by the user.
    sheet.widths[size_t(col)] = width;
    if (d->view) d->view->horizontalHeader()->resizeSection(col, width);
    return UG_SUCCESS;
}

int CUGCtrl::GetColWidth(int col) const {
    const GridSheet& sheet = d->Sheet(m_sheet);
    if (col == -1) return d->view ? d->view->verticalHeader()->width() : 0;
    if (col < 0 || col >= sheet.cols) return 0;
    return sheet.widths[size_t(col)];
}

int CUGCtrl::EnableCellOverLap(BOOL enable) {
    d->overlap = enable != 0;
    return UG_SUCCESS;
}

int CUGCtrl::SetDefFont(CFont* font) {
    if (!font) return UG_ERROR;
    if (d->view) d->view->setFont(font->GetQFont());
    return UG_SUCCESS;
}

int CUGCtrl::SetSH_Width(int width) {
    if (width < 0) return UG_ERROR;
    if (!d->view) return UG_SUCCESS;
    // Width 0 hides the side heading; the fixed width is left alone then, so a later positive
    // width shows it again.
    d->view->verticalHeader()->setVisible(width > 0);
    if (width > 0) d->view->verticalHeader()->setFixedWidth(width);
    return UG_SUCCESS;
}

int CUGCtrl::SetTH_Height(int height) {
    if (height < 0) return UG_ERROR;
    if (!d->view) return UG_SUCCESS;
    d->view->horizontalHeader()->setVisible(height > 0);
    if (height > 0) d->view->horizontalHeader()->setFixedHeight(height);
    return UG_SUCCESS;
}

int CUGCtrl::SetVS_Width(int width) {
    if (width < 0) return UG_ERROR;
    if (!d->view) return UG_SUCCESS;
    // Width 0 switches the scroll bar off; a positive width shows it when the rows do not fit.
    d->view->setVerticalScrollBarPolicy(width ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (width) d->view->verticalScrollBar()->setFixedWidth(width);
    return UG_SUCCESS;
}

int CUGCtrl::SetHS_Height(int height) {
    if (height < 0) return UG_ERROR;
    if (!d->view) return UG_SUCCESS;
    d->view->setHorizontalScrollBarPolicy(height ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (height) d->view->horizontalScrollBar()->setFixedHeight(height);
    return UG_SUCCESS;
}

// ---- Cells ----

int CUGCtrl::QuickSetText(int col, long row, LPCSTR text) {
    // Headings can be set the same way, through column -1 or a negative row.
    CUGCell* cell = d->Cell(m_sheet, col, row);
    if (!cell) return UG_ERROR;
    cell->SetText(text);
    RedrawCell(col, row);
    return UG_SUCCESS;
}

CString CUGCtrl::QuickGetText(int col, long row) const {
    const CUGCell* cell = d->Cell(m_sheet, col, row);
    // A position outside the grid gives an empty text, the same as an empty cell; GetCell tells
    // the two apart.
    return cell ? cell->Text() : CString();
}

int CUGCtrl::GetCell(int col, long row, CUGCell* cell) const {
    return GetCell(m_sheet, col, row, cell);
}

int CUGCtrl::SetCell(int col, long row, CUGCell* cell) {
    return SetCell(m_sheet, col, row, cell);
}

int CUGCtrl::GetCell(int sheet, int col, long row, CUGCell* cell) const {
    const CUGCell* found = d->Cell(sheet, col, row);
    // Fails for a position outside the sheet as well as for a null target, which is then left
    // untouched.
    if (!found || !cell) return UG_ERROR;
    *cell = *found;
    return UG_SUCCESS;
}

int CUGCtrl::SetCell(int sheet, int col, long row, CUGCell* cell) {
    CUGCell* found = d->Cell(sheet, col, row);
    if (!found || !cell) return UG_ERROR;
    *found = *cell;
    // A change to a sheet that is not shown needs no redraw; SetSheetNumber resets the model when
    // it comes up.
    if (sheet == m_sheet) RedrawCell(col, row);
    return UG_SUCCESS;
}

// ---- Current cell, editing, redraw ----

int CUGCtrl::GotoRow(long row) {
    // With no current cell the column is -1, which is taken as column 0.
    return GotoCell(std::max(GetCurrentCol(), 0), row);
}

int CUGCtrl::GotoCell(int col, long row) {
    if (col < 0 || col >= GetNumberCols() || row < 0 || row >= GetNumberRows()) return UG_ERROR;
    if (!d->view) return UG_ERROR;
    // The open edit is offered for storing, not cancelled, before another cell becomes current.
    EndEdit(false);
    const QModelIndex index = d->model->index(int(row), col);
    // The target becomes the only selected cell; an earlier selection is cleared.
    d->view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    d->view->scrollTo(index);
    return UG_SUCCESS;
}

int CUGCtrl::GetCurrentCol() const {
    // An invalid index has column -1, so a view without a current cell answers the same as no
    // view.
    return d->view ? d->view->currentIndex().column() : -1;
}

long CUGCtrl::GetCurrentRow() const {
    return d->view ? d->view->currentIndex().row() : -1;
}

int CUGCtrl::StartEdit() {
    if (!d->view || d->editor) return UG_ERROR;
    const QModelIndex index = d->view->currentIndex();
    // The flags are checked first, as read-only cells, check boxes and buttons have no editor to
    // open.
    if (!index.isValid() || !(d->model->flags(index) & Qt::ItemIsEditable)) return UG_ERROR;
    d->view->edit(index);
    // createEditor records the editor only if OnEditStart agreed, so this tells a refused edit
    // from an open one.
    return d->editor ? UG_SUCCESS : UG_ERROR;
}

QWidget* CUGCtrl::GetEditWidget() const {
    // Null while an edit is being closed, which is what stops EndEdit from running inside itself.
    return d->closing ? nullptr : d->editor.data();
}

// Returns true when no edit is left open, including when there was none, and false when the text
// was refused and the editor stays. Storing happens only if the edit was not cancelled.
bool CUGCtrl::EndEdit(bool cancelled) {
    QWidget* editor = GetEditWidget();
    if (!editor) return true;
    CString text;
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        text = line->text().toStdString();
    else if (auto* combo = qobject_cast<QComboBox*>(editor))
        text = combo->currentText().toStdString();
    const int col = d->editCol;
    const long row = d->editRow;
    // The hook is asked on cancelling too, but its refusal counts only for a text that would be
    // stored. It gets the text by reference, so what it leaves there is what goes into the cell.
    if (!OnEditFinish(col, row, editor, text, cancelled ? TRUE : FALSE) && !cancelled) return false;
    // Closing can take the focus from the editor, which calls EndEdit again through the delegate's
    // filter; with the flag set that call finds no editor and returns true.
    d->closing = true;
    if (!cancelled)
        if (CUGCell* cell = d->Cell(m_sheet, col, row)) {
            cell->SetText(text.c_str());
            RedrawCell(col, row);
        }
    d->delegate->Close(editor);
    d->editor = nullptr;
    d->closing = false;
    return true;
}

bool CUGCtrl::FinishEdit() {
    // If the count goes up during EndEdit, the hook has already told the user why, and the general
    // message is left out so that one refusal does not show two.
    const unsigned refusals = RefusalsShown();
    if (EndEdit(false)) return true;
    if (RefusalsShown() == refusals)
        ShowRefusal("This cell does not take that value: change it, or press Esc to keep the old one", 0);
    return false;
}

int CUGCtrl::RedrawAll() {
    if (!d->model) return UG_SUCCESS;
    d->model->HeadingsChanged();
    // An empty grid has no valid corner indexes to report, so only the headings are refreshed.
    if (GetNumberRows() > 0 && GetNumberCols() > 0)
        emit d->model->dataChanged(d->model->index(0, 0),
                                   d->model->index(int(GetNumberRows() - 1), GetNumberCols() - 1));
    return UG_SUCCESS;
}

void CUGCtrl::BeginBulkUpdate() {
    // Calls can nest. While the count is above 0, RedrawCell and RedrawRow send nothing to the
    // view, though the cells themselves change at once.
    ++d->bulkUpdates;
}

void CUGCtrl::EndBulkUpdate() {
    // After two begins the first end goes from 2 to 1 and returns, and the second reaches 0 and
    // redraws the grid once. An end without a begin is ignored, so the count cannot drop below 0.
    if (d->bulkUpdates == 0 || --d->bulkUpdates > 0) return;
    RedrawAll();
}

int CUGCtrl::RedrawRow(long row) {
    if (row < 0 || row >= GetNumberRows()) return UG_ERROR;
    if (d->model && d->bulkUpdates == 0) d->model->RowChanged(row);
    return UG_SUCCESS;
}

int CUGCtrl::RedrawCell(int col, long row) {
    if (col < -1 || col >= GetNumberCols() || row < -2 || row >= GetNumberRows()) return UG_ERROR;
    if (!d->model || d->bulkUpdates > 0) return UG_SUCCESS;
    // The order of the tests puts the corner, column -1 with a negative row, with the top
    // headings.
    if (col < 0 && row >= 0)
        d->model->SideHeadingChanged(row);
    else if (row < 0)
        d->model->TopHeadingsChanged();
    else
        d->model->CellChanged(col, row);
    return UG_SUCCESS;
}

// ---- Selection ----

int CUGCtrl::SelectRange(int startCol, long startRow, int endCol, long endRow) {
    // Both corners belong to the range and must come in order, start before end.
    if (!d->view || startCol < 0 || startRow < 0 || endCol >= GetNumberCols() || endRow >= GetNumberRows() ||
        endCol < startCol || endRow < startRow)
        return UG_ERROR;
    const QItemSelection range(d->model->index(int(startRow), startCol),
                               d->model->index(int(endRow), endCol));
    // Adds to what is already selected; ClearSelections has to come first for a fresh selection.
    d->view->selectionModel()->select(range, QItemSelectionModel::Select);
    return UG_SUCCESS;
}

int CUGCtrl::ClearSelections() {
    if (d->view) d->view->selectionModel()->clearSelection();
    return UG_SUCCESS;
}

int CUGCtrl::EnumFirstSelected(int* col, long* row) {
    d->enumerated.clear();
    d->enumNext = 0;
    if (d->view)
        for (const QModelIndex& index : d->view->selectionModel()->selectedIndexes())
            d->enumerated.emplace_back(index.row(), index.column());
    // Qt promises no order for the selected cells. Sorting the row and column pairs gives reading
    // order: row 1 column 0, row 1 column 2, then row 2. The list is a snapshot, so changing the
    // selection during the walk does not disturb it.
    std::sort(d->enumerated.begin(), d->enumerated.end());
    return EnumNextSelected(col, row);
}

int CUGCtrl::EnumNextSelected(int* col, long* row) {
    // UG_ERROR marks the end of the walk, and also an empty selection when called from
    // EnumFirstSelected.
    if (d->enumNext >= d->enumerated.size()) return UG_ERROR;
    const auto [r, c] = d->enumerated[d->enumNext++];
    if (col) *col = c;
    if (row) *row = r;
    return UG_SUCCESS;
}

BOOL CUGCtrl::IsSelected(int col, long row) const {
    if (!d->view || col < 0 || row < 0 || col >= GetNumberCols() || row >= GetNumberRows()) return FALSE;
    return d->view->selectionModel()->isSelected(d->model->index(int(row), col));
}

// ---- Tabs ----

int CUGCtrl::AddTab(LPCSTR label, long id) {
    if (!d->tabs) return UG_ERROR;
    // The first tab added becomes current and signals it, and its id is not in tabIds yet; the
    // flag keeps that from counting as a choice.
    d->settingTab = true;
    d->tabs->addTab(QString::fromUtf8(label ? label : ""));
    d->settingTab = false;
    // tabIds runs parallel to the tabs on the bar, position for position, so both must be changed
    // together.
    d->tabIds.push_back(id);
    d->tabs->setVisible(true);
    return UG_SUCCESS;
}

int CUGCtrl::DeleteTab(long id) {
    auto it = std::find(d->tabIds.begin(), d->tabIds.end(), id);
    if (it == d->tabIds.end() || !d->tabs) return UG_ERROR;
    // Removing the current tab makes the bar pick another one; the flag keeps this from reaching
    // OnTabSelected, so the sheet shown stays.
    d->settingTab = true;
    d->tabs->removeTab(int(it - d->tabIds.begin()));
    d->settingTab = false;
    d->tabIds.erase(it);
    d->tabs->setVisible(!d->tabIds.empty());
    return UG_SUCCESS;
}

int CUGCtrl::GetNumberTabs() const {
    return int(d->tabIds.size());
}

long CUGCtrl::GetCurrentTab() const {
    if (!d->tabs) return -1;
    const int index = d->tabs->currentIndex();
    // The bar has no current tab when it is empty, and the index would then be -1.
    return index < 0 ? -1 : d->tabIds[size_t(index)];
}

int CUGCtrl::SetCurrentTab(long id) {
    auto it = std::find(d->tabIds.begin(), d->tabIds.end(), id);
    if (it == d->tabIds.end() || !d->tabs) return UG_ERROR;
    // Only the bar changes here. OnTabSelected is not called, so a caller who wants the sheet to
    // follow must set it too.
    d->settingTab = true;
    d->tabs->setCurrentIndex(int(it - d->tabIds.begin()));
    d->settingTab = false;
    return UG_SUCCESS;
}

// ---- Cell types ----

int CUGCtrl::AddCellType(CUGCellType* type) {
    if (!type) return -1;
    type->m_ctrl = this;
    d->types.push_back(type);
    // The number comes from the position in the list: the first type added gets
    // GRID_FIRST_USER_CELL_TYPE, the second one more. Cells store this number, so the order of the
    // list must not change. The destructor does not delete the types, so they stay the caller's
    // and must outlive their use in the grid.
    return GRID_FIRST_USER_CELL_TYPE + int(d->types.size()) - 1;
}

CUGCellType* CUGCtrl::GetCellType(int type) const {
    const int index = type - GRID_FIRST_USER_CELL_TYPE;
    // Null for numbers below the first user type or not yet given out, which is how drawing and
    // mouse code fall back to the built-in behaviour.
    return index >= 0 && size_t(index) < d->types.size() ? d->types[size_t(index)] : nullptr;
}

int CUGCtrl::NotifyCellType(int col, long row, long msg, LONG_PTR param) {
    CUGCell cell;
    // The type is read from the cell as it is now, so a sender stores its change before it
    // notifies.
    if (GetCell(col, row, &cell) != UG_SUCCESS) return FALSE;
    return OnCellTypeNotify(cell.GetCellType(), col, row, msg, param);
}

// ---- Hooks: the defaults ----

int CUGCtrl::OnCellTypeNotify(long, int, long, long, LONG_PTR) {
    // For a drop list TRUE accepts the pick; the senders in CellMouse ignore the answer.
    return TRUE;
}

int CUGCtrl::OnEditStart(int, long, QWidget**) {
    return TRUE;
}

int CUGCtrl::OnEditFinish(int, long, QWidget*, CString&, BOOL) {
    // Accepts the text unchanged, so by default each finished edit is stored.
    return TRUE;
}

int CUGCtrl::OnHint(int, long, int, CString*) {
    return FALSE;
}

void CUGCtrl::OnLClicked(int, long, int, RECT*, POINT*, int, UINT) {}
void CUGCtrl::OnRClicked(int, long, int, RECT*, POINT*, int, UINT) {}
void CUGCtrl::OnDClicked(int, long, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnSH_LClicked(int, long, int, RECT*, POINT*, BOOL) {}
int CUGCtrl::OnSH_DragOver(long, long) {
    // Rows cannot be dragged unless this hook is replaced; the answer is asked for each row the
    // mouse crosses.
    return FALSE;
}
void CUGCtrl::OnCB_LClicked(int, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnColSized(int, int*) {}
void CUGCtrl::OnRowChange(long, long) {}

void CUGCtrl::OnTabSelected(long id) {
    // By default a tab's id is taken as a sheet number, so tab 2 shows sheet 2. Ids that match no
    // sheet do nothing, which leaves them free for other uses.
    if (id >= 0 && id < GetNumberSheets()) SetSheetNumber(int(id));
}

CString CUGCtrl::HintAt(int col, long row, int section) {
    CString text;
    if (!d->Cell(m_sheet, col, row)) return text;
    // Text the hook wrote is dropped when it answers FALSE, so its answer alone decides whether a
    // tip appears.
    if (!OnHint(col, row, section, &text)) text.clear();
    return text;
}
