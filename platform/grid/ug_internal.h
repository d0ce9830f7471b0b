// What CUGCtrl keeps behind its calls: the sheets of cells, the Qt model and delegate over the
// shown sheet, the editor, the tabs and the print layout. Shared by the grid's sources only.
#pragma once

#include "grid/ug_ctrl.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>

#include <utility>
#include <vector>

class QHeaderView;
class QPainter;
class QRect;

struct GridSheet {
    int cols = 1;
    long rows = 1;
    int thRows = 1;
    std::vector<std::vector<CUGCell>> cells; // [row][col]
    std::vector<CUGCell> side;               // column -1, per row
    std::vector<std::vector<CUGCell>> top;   // row -1 at [0], row -2 at [1], per column
    CUGCell corner;
    std::vector<int> widths;
    std::vector<std::pair<int, int>> joins; // top heading: first and last column joined
    void Resize(int newCols, long newRows);
    // The first and last column that heading cell (col, row) covers: a joined upper heading
    // spans its columns, every other heading cell only its own. Row -1 is the lowest heading.
    std::pair<int, int> HeadingSpan(int col, long row) const;
};

class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(CUGCtrl* ctrl) : ctrl_(ctrl) {}
    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::beginRemoveRows;
    using QAbstractTableModel::endInsertRows;
    using QAbstractTableModel::endRemoveRows;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void Reset() { beginResetModel(), endResetModel(); }
    void CellChanged(int col, long row) { emit dataChanged(index(int(row), col), index(int(row), col)); }
    void RowChanged(long row) { emit dataChanged(index(int(row), 0), index(int(row), columnCount() - 1)); }
    void HeadingsChanged() {
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    }
    // One row's side heading, or the top headings: the header looks at those sections only (the
    // whole side, once a row or column, made filling a long grid quadratic).
    void SideHeadingChanged(long row) { emit headerDataChanged(Qt::Vertical, int(row), int(row)); }
    void TopHeadingsChanged() { emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); }

private:
    CUGCtrl* ctrl_;
};

class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(CUGCtrl* ctrl) : ctrl_(ctrl) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void Close(QWidget* editor) { emit closeEditor(editor, QAbstractItemDelegate::NoHint); }
    void PaintOverlap(QPainter* painter, const QRect& rect, const QModelIndex& index,
                      const CUGCell& cell) const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // After a Tab (forward) or Shift+Tab that ended an edit.
    void MoveToNeighbourCell(bool forward) const;

    CUGCtrl* ctrl_;
};

struct CUGCtrl::Private {
    std::vector<GridSheet> sheets{1};
    // The widgets go with the window (perhaps later than the control): held weakly.
    QPointer<GridModel> model;
    QPointer<GridDelegate> delegate;
    QPointer<QTableView> view;
    QPointer<QTabBar> tabs;
    QPointer<QObject> input; // the event filter, and the context of every connection
    std::vector<long> tabIds;
    bool settingTab = false;
    std::vector<CUGCellType*> types; // index: type number - GRID_FIRST_USER_CELL_TYPE
    QPointer<QWidget> editor;
    int editCol = -1;
    long editRow = -1;
    bool closing = false;
    int bulkUpdates = 0; // nesting of BeginBulkUpdate
    bool uniformRows = true;
    int rowHeight = 20;
    bool overlap = true;
    std::vector<std::pair<long, int>> enumerated;
    size_t enumNext = 0;
    long dragRow = -1;
    long pressedButtonRow = -1;
    int pressedButtonCol = -1;
    // Print layout: column ranges and row ranges of the pages.
    struct PrintLayout {
        std::vector<std::pair<int, int>> colPages;
        std::vector<std::pair<long, long>> rowPages;
        double scale = 1;
        int margin = 0;
    } print;

    GridSheet& Sheet(int sheet) { return sheets[size_t(sheet)]; }
    // The cell at (col, row) of `sheet`, heading cells included; null outside.
    CUGCell* Cell(int sheet, int col, long row);
};

// Draws heading cell `cell` over `rect` (its whole span) clipped to `clip`, the part one column
// shows: every column of a joined heading draws the one cell, so its text runs across them all.
// `header` gives the screen's look; without it (a printer) the heading is drawn plainly.
void PaintHeadingCell(QPainter* painter, const QRect& rect, const QRect& clip, const CUGCell& cell,
                      bool joined, QHeaderView* header);
// Draws a cell as the grid shows it (the view, the printer), its type's own drawing included.
void PaintGridCell(CUGCtrl* ctrl, QPainter* painter, const QRect& rect, int col, long row, CUGCell& cell,
                   bool selected, bool current);
// A button cell's text as it fits `width`: a longer one loses its start, so a path keeps its
// file's name.
QString FittedButtonText(const QFontMetrics& metrics, const QString& text, int width);
// The square of a browse cell's button and of a check box.
QRect BrowseButtonRect(const QRect& cell);
QRect CheckBoxRect(const QRect& cell);
