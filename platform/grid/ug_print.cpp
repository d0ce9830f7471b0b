// Printing a range of the grid on any DC (a printer, a PDF, an image): the columns that do not
// fit across a page go to further pages, as do the rows that do not fit down; every page
// repeats the top and side headings. Pages run across first, then down.
#include "mfc/precompiled.h"

#include "grid/ug_ctrl.h"
#include "grid/ug_internal.h"
#include "mfc/dc.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

#include <algorithm>

namespace {

// Grid sizes are measured in pixels at this density. PrintInit divides the device's own density by
// it to get the drawing scale, so 600 dpi gives 6.25.
constexpr int kScreenDpi = 96;

// PrintInit subtracts this width from the page and PrintPage starts the first column at it, so
// both must get the same answer. A hidden heading, or a grid without a view, takes no room.
int SideWidth(CUGCtrl* ctrl) {
    QTableView* view = ctrl->GetTableView();
    return view && view->verticalHeader()->isVisible() ? std::max(view->verticalHeader()->width(), 30) : 0;
}

int TopHeight(CUGCtrl* ctrl) {
    QTableView* view = ctrl->GetTableView();
    return view && view->horizontalHeader()->isVisible() ? std::max(view->horizontalHeader()->height(), 20)
                                                         : 0;
}

// The border rectangle is one pixel smaller because QPainter::drawRect with a thin pen covers one
// pixel more than the rectangle's width and height.
void DrawHeading(QPainter* painter, const QRect& rect, const QString& text) {
    const QPalette palette = QApplication::palette();
    painter->fillRect(rect, palette.color(QPalette::Button));
    painter->setPen(palette.color(QPalette::Dark));
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->setPen(palette.color(QPalette::ButtonText));
    painter->drawText(rect.adjusted(3, 0, -3, 0), Qt::AlignCenter, text);
}

} // namespace

// Cuts the columns and the rows separately into runs that fit one page, and returns the number of
// column runs times the number of row runs. PrintPage reads the runs kept here, so this has to be
// called first. A rejected range leaves the layout empty, which makes PrintPage refuse every page
// number.
int CUGCtrl::PrintInit(CDC* dc, CPrintDialog*, int startCol, long startRow, int endCol, long endRow) {
    Private::PrintLayout& layout = d->print;
    layout = {};
    if (!dc || !dc->GetPainter() || startCol < 0 || startRow < 0 || endCol >= GetNumberCols() ||
        endRow >= GetNumberRows() || endCol < startCol || endRow < startRow)
        return 0;
    const int dpi = std::max(dc->GetDeviceCaps(LOGPIXELSX), 1);
    layout.scale = double(dpi) / kScreenDpi;
    // A quarter of an inch in device pixels. It is taken off both sides before the division by the
    // scale, so 4800 pixels at 600 dpi leave (4800 - 300) / 6.25 = 720 grid pixels.
    layout.margin = dpi / 4;
    // The page in screen pixels, as the grid measures its columns and rows.
    const int pageWidth = int((dc->GetDeviceCaps(HORZRES) - 2 * layout.margin) / layout.scale);
    const int pageHeight = int((dc->GetDeviceCaps(VERTRES) - 2 * layout.margin) / layout.scale);
    const int across = std::max(pageWidth - SideWidth(this), 1);
    const int down = std::max(pageHeight - TopHeight(this), 1);
    // The first column of a run is taken without a test, so a column wider than the page still
    // gets a page of its own and the loop moves on.
    for (int col = startCol; col <= endCol;) {
        int used = GetColWidth(col);
        int last = col;
        while (last + 1 <= endCol && used + GetColWidth(last + 1) <= across)
            used += GetColWidth(++last);
        layout.colPages.emplace_back(col, last);
        col = last + 1;
    }
    for (long row = startRow; row <= endRow;) {
        int used = GetRowHeight(row);
        long last = row;
        while (last + 1 <= endRow && used + GetRowHeight(last + 1) <= down)
            used += GetRowHeight(++last);
        layout.rowPages.emplace_back(row, last);
        row = last + 1;
    }
    return int(layout.colPages.size() * layout.rowPages.size());
}

int CUGCtrl::PrintPage(CDC* dc, int page) {
    const Private::PrintLayout& layout = d->print;
    const int pages = int(layout.colPages.size() * layout.rowPages.size());
    if (!dc || !dc->GetPainter() || page < 1 || page > pages) return UG_ERROR;
    // Pages count from 1 and run across first. With two column runs and three row runs, page 4 has
    // index 3 and shows column run 3 % 2 = 1 and row run 3 / 2 = 1, both counted from 0.
    const auto [firstCol, lastCol] = layout.colPages[size_t(page - 1) % layout.colPages.size()];
    const auto [firstRow, lastRow] = layout.rowPages[size_t(page - 1) / layout.colPages.size()];
    QPainter* painter = dc->GetPainter();
    painter->save();
    const CPoint origin = dc->GetViewportOrg();
    // The margin is in device pixels, so the translation has to come before the scaling.
    // Everything after it is drawn in grid pixels.
    painter->translate(origin.x + layout.margin, origin.y + layout.margin);
    painter->scale(layout.scale, layout.scale);
    if (QTableView* view = GetTableView()) painter->setFont(view->font());
    const int side = SideWidth(this);
    const int top = TopHeight(this);
    const GridSheet& sheet = d->Sheet(m_sheet);
    // Where column c starts on this page (a joined heading may begin on an earlier page).
    auto columnX = [&](int c) {
        // A column before the page's first one gets a position left of the side heading's edge,
        // found by subtracting the widths between them.
        int at = side;
        for (int i = c; i < firstCol; ++i)
            at -= GetColWidth(i);
        for (int i = firstCol; i < c; ++i)
            at += GetColWidth(i);
        return at;
    };
    int x = side;
    for (int col = firstCol; col <= lastCol; ++col) {
        const int width = GetColWidth(col);
        if (top && sheet.thRows < 2)
            DrawHeading(painter, QRect(x, 0, width, top),
                        d->model->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString());
        else if (top) {
            const int rowHeight = top / sheet.thRows;
            int y = 0;
            // Heading rows are numbered upwards from the cells, -1 being the lowest, so the loop
            // draws from the top down.
            for (int r = sheet.thRows; r >= 1; --r) {
                // The lowest heading row takes what the division leaves over: a height of 50 over
                // three rows gives 16, 16 and 18.
                const int height = r == 1 ? top - y : rowHeight;
                const auto [first, last] = sheet.HeadingSpan(col, -r);
                const int left = columnX(first);
                if (const CUGCell* cell = d->Cell(m_sheet, first, -r))
                    PaintHeadingCell(painter,
                                     QRect(left, y, columnX(last) + GetColWidth(last) - left, height),
                                     QRect(x, y, width, height), *cell, last > first, nullptr);
                y += height;
            }
        }
        int y = top;
        for (long row = firstRow; row <= lastRow; ++row) {
            const int height = GetRowHeight(row);
            CUGCell cell;
            GetCell(col, row, &cell);
            const QRect rect(x, y, width, height);
            PaintGridCell(this, painter, rect, col, row, cell, false, false);
            painter->setPen(QApplication::palette().color(QPalette::Mid));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(rect.adjusted(0, 0, -1, -1));
            y += height;
        }
        x += width;
    }
    if (side) {
        int y = top;
        for (long row = firstRow; row <= lastRow; ++row) {
            const int height = GetRowHeight(row);
            DrawHeading(painter, QRect(0, y, side, height), QString::fromStdString(QuickGetText(-1, row)));
            y += height;
        }
        if (top) DrawHeading(painter, QRect(0, 0, side, top), QString());
    }
    painter->restore();
    return UG_SUCCESS;
}
