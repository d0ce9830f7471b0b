// Printing a table of texts (the report and list views): a heading line, then rows, a page
// per printable area, columns scaled from screen pixels to the printer's resolution; a title
// over the headings and the page number at the foot where the view asks for them.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class CDC;
class CPrintInfo;

struct PrintedTable {
    // A line centred over the headings of every page, and the page number centred at the foot
    // of every page; neither when empty or off.
    QString title;
    bool pageNumbers = false;
    QStringList headings;
    std::vector<int> widths; // screen pixels, per heading
    std::vector<QStringList> rows;
};

// The rows one page of `dc` holds below the heading line (and the title and page number lines
// of `table`, when it has them).
int PrintedRowsPerPage(CDC* dc, const PrintedTable& table = {});
// Prints page `info->m_nCurPage` (from 1) of `table`.
void PrintTablePage(CDC* dc, CPrintInfo* info, const PrintedTable& table);
// Whether page `page` (from 1) has rows (page 1 always prints, with the heading alone).
bool PrintedPageExists(CDC* dc, int page, const PrintedTable& table);
