#include "mfc/precompiled.h"

#include "toolkit/print_table.h"

#include "mfc/dc.h"
#include "mfc/print_info.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace {

double Scale(QPainter* painter) {
    return painter && painter->device() ? painter->device()->logicalDpiY() / 96.0 : 1.0;
}

// The screen's font at the printer's resolution (a size in pixels would print tiny).
QFont PrinterFont(QPainter* painter) {
    QFont font = painter->font();
    if (font.pixelSize() > 0) font.setPixelSize(int(font.pixelSize() * Scale(painter)));
    return font;
}

int LineHeight(QPainter* painter) {
    return QFontMetrics(PrinterFont(painter), painter->device()).height() + int(4 * Scale(painter));
}

} // namespace

int PrintedRowsPerPage(CDC* dc, const PrintedTable& table) {
    QPainter* painter = dc ? dc->GetPainter() : nullptr;
    if (!painter || !painter->device()) return 1;
    const int extra = (table.title.isEmpty() ? 0 : 1) + (table.pageNumbers ? 1 : 0);
    return std::max(1, painter->device()->height() / LineHeight(painter) - 1 - extra);
}

bool PrintedPageExists(CDC* dc, int page, const PrintedTable& table) {
    return page == 1 || size_t(page - 1) * size_t(PrintedRowsPerPage(dc, table)) < table.rows.size();
}

void PrintTablePage(CDC* dc, CPrintInfo* info, const PrintedTable& table) {
    QPainter* painter = dc ? dc->GetPainter() : nullptr;
    if (!painter || !info) return;
    // Measured before any font of the page is set, as PrintedPageExists measured: the page's
    // fonts are already at the printer's resolution, and scaled again their lines would be
    // many times too high, so a page would hold a few rows and drop the rest.
    const QFont found = painter->font();
    const size_t perPage = size_t(PrintedRowsPerPage(dc, table));
    const double scale = Scale(painter);
    const int line = LineHeight(painter);
    auto drawLine = [&](const QStringList& cells, int y) {
        int x = 0;
        for (int i = 0; i < cells.size(); ++i) {
            const int width = int((i < int(table.widths.size()) ? table.widths[size_t(i)] : 100) * scale);
            painter->drawText(QRect(x, y, width, line), Qt::AlignLeft | Qt::AlignVCenter, cells[i]);
            x += width;
        }
    };
    const QFont normal = PrinterFont(painter);
    const int pageWidth = painter->device() ? painter->device()->width() : 0;
    int top = 0;
    if (!table.title.isEmpty()) {
        painter->setFont(normal);
        painter->setPen(Qt::black);
        painter->fillRect(QRect(0, 0, pageWidth, line), Qt::white);
        painter->drawText(QRect(0, 0, pageWidth, line), Qt::AlignCenter, table.title);
        top = line;
    }
    QFont bold = normal;
    bold.setBold(true);
    painter->setFont(bold);
    drawLine(table.headings, top);
    painter->setFont(normal);
    const size_t first = size_t(info->m_nCurPage - 1) * perPage;
    for (size_t i = first; i < std::min(table.rows.size(), first + perPage); ++i)
        drawLine(table.rows[i], top + int(i - first + 1) * line);
    if (table.pageNumbers && painter->device()) {
        const int bottom = painter->device()->height();
        painter->drawText(QRect(0, bottom - line, pageWidth, line), Qt::AlignCenter,
                          QString::number(info->m_nCurPage));
    }
    painter->setFont(found);
}
