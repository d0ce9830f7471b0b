// Printing a table of texts (the report and list views): a heading line, then rows, a page
// per printable area, columns scaled from screen pixels to the printer's resolution.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class CDC;
class CPrintInfo;

struct PrintedTable {
    QStringList headings;
    std::vector<int> widths; // screen pixels, per heading
    std::vector<QStringList> rows;
};

// The rows one page of `dc` holds below the heading line.
int PrintedRowsPerPage(CDC* dc);
// Prints page `info->m_nCurPage` (from 1) of `table`.
void PrintTablePage(CDC* dc, CPrintInfo* info, const PrintedTable& table);
// Whether page `page` (from 1) has rows (page 1 always prints, with the heading alone).
bool PrintedPageExists(CDC* dc, int page, const PrintedTable& table);
