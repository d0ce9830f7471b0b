/*
 * Implements the grid's edit commands, its saved layout and its default hooks. Operator-like
 * changes go through WriteCell, which checks the read-only state, lets OnEditFinish refuse or
 * alter the text, and then stores it; cutting and ResetRow store directly after the read-only
 * check alone. Commands on a selection take their cells from SelectedCells, which falls back to
 * the current cell. PreSetup and PostSetup bracket a grid's setup through m_setupDone, and widths
 * reach the profile only outside that bracket and under a non-empty identity.
 */
#include "mfc/precompiled.h"

#include "grid/grid.h"

#include "grid/grid_find_dialog.h"

#include "dravik/scan_app.h"
#include "mfc/refusal.h"
#include "mfc/resources.h"
#include "win/ini.h"

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QDataStream>
#include <QMimeData>

#include <algorithm>
#include <cctype>
#include <set>

IMPLEMENT_DYNAMIC(CGrid, CUGCtrl)

namespace {

constexpr COLORREF kShadedRow = RGB(238, 243, 250);
// Limits for a width read from the profile; outside them the default is used.
constexpr int kMinimumWidth = 4;
constexpr int kMaximumWidth = 2000;

std::string Profile() {
    return CScanApp::GetScanApp()->ConfigurationFile();
}

// Works byte by byte and keeps the length, so a position found in the lowered text also fits the
// original; OnEditReplace depends on that. The cast is needed because tolower is undefined for
// negative values other than EOF.
std::string Lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

CGrid::CGrid() {
    QFont regular = QApplication::font();
    m_font.SetQFont(regular);
    regular.setBold(true);
    m_boldFont.SetQFont(regular);
}

CGrid::~CGrid() = default;

void CGrid::PreSetup() {
    // Stops OnColSized from saving while the setup gives columns their first widths, which would
    // overwrite the operator's.
    m_setupDone = false;
    SetDefFont(&m_font);
    SetSH_Width(40);
}

void CGrid::PostSetup() {
    m_setupDone = true;
    RedrawAll();
}

// Answers the width applied, or 0 for a column that does not exist.
int CGrid::RestoreColWidth(int col, int defaultWidth) {
    if (col < 0 || col >= GetNumberCols()) return 0;
    int width = defaultWidth > 0 ? defaultWidth : GetColWidth(col);
    if (!m_ident.empty()) {
        // A missing entry reads as -1 and so fails the range check below. With a default of 80, a
        // saved 120 gives 120, while a saved 3 or 2500 gives 80.
        const int saved = int(GetPrivateProfileIntA(m_ident.c_str(), ("Col" + std::to_string(col)).c_str(),
                                                    -1, Profile().c_str()));
        // A layout saved by another version may not fit: only sensible widths count.
        if (saved >= kMinimumWidth && saved <= kMaximumWidth) width = saved;
    }
    // Applying a width must not count as the operator's resize. The old flag is put back, not
    // simply true, because this may be called in the middle of setup.
    const bool saving = m_setupDone;
    m_setupDone = false;
    SetColWidth(col, width);
    m_setupDone = saving;
    return width;
}

int CGrid::RestoreRowHeight() {
    if (GetNumberRows() < 1) return 0;
    // The section is fixed and does not use the grid's identity, so the grids share one height. A
    // value outside 8 to 200 falls back to the present height.
    int height = int(GetPrivateProfileIntA("Sheet0", "Height", GetRowHeight(0), Profile().c_str()));
    if (height < 8 || height > 200) height = GetRowHeight(0);
    SetRowHeight(0, height);
    return height;
}

// Column 3 is kept as "Col3" in the section named by the identity, the same key RestoreColWidth
// reads.
void CGrid::OnColSized(int col, int* width) {
    if (!m_setupDone || m_ident.empty() || !width) return;
    WritePrivateProfileInt(m_ident.c_str(), ("Col" + std::to_string(col)).c_str(), *width, Profile().c_str());
}

// Rows 0, 2, 4 are white and 1, 3, 5 shaded. Only the cell object passed in changes; the caller
// has to store it in the grid.
void CGrid::SetBackgroundCellColor(long row, CUGCell* cell) const {
    if (cell) cell->SetBackColor(row % 2 ? kShadedRow : RGB(255, 255, 255));
}

int CGrid::SelectRow(long row) {
    if (row < 0 || row >= GetNumberRows() || GetNumberCols() < 1) return UG_ERROR;
    // The current cell moves to the row first; dropping the earlier selections then leaves this
    // row as the only one selected.
    GotoRow(row);
    ClearSelections();
    return SelectRange(0, row, GetNumberCols() - 1, row);
}

BOOL CGrid::GetReadOnly(int col, long row) const {
    CUGCell cell;
    // A cell that cannot be fetched counts as read-only, so writers skip it.
    return GetCell(col, row, &cell) == UG_SUCCESS ? cell.GetReadOnly() : TRUE;
}

void CGrid::OnSH_LClicked(int, long row, int updn, RECT*, POINT*, BOOL) {
    if (updn) SelectRow(row);
}

int CGrid::OnHint(int col, long row, int, CString* text) {
    CUGCell cell;
    if (!text || GetCell(col, row, &cell) != UG_SUCCESS || !cell.GetHintId()) return FALSE;
    *text = AfxLoadString(cell.GetHintId());
    return !text->empty();
}

int CGrid::OnEditFinish(int, long, QWidget*, CString&, BOOL) {
    return TRUE; // the grid stores the text
}

// ---- Edit commands ----

bool CGrid::WriteCell(int col, long row, CString text) {
    if (GetReadOnly(col, row)) return false;
    // The hook gets the text by reference, so what is stored is its version of it. The widget is
    // null as no editor is open here; an override must allow for that.
    if (!OnEditFinish(col, row, nullptr, text, FALSE)) return false;
    QuickSetText(col, row, text.c_str());
    return true;
}

// Collects the cells into a list before anyone acts on them, so callers can write to the grid
// without disturbing the enumeration. It is empty when there is neither a selection nor a current
// cell.
std::vector<std::pair<int, long>> CGrid::SelectedCells() {
    std::vector<std::pair<int, long>> cells;
    int col = 0;
    long row = 0;
    for (int rc = EnumFirstSelected(&col, &row); rc == UG_SUCCESS; rc = EnumNextSelected(&col, &row))
        cells.emplace_back(col, row);
    if (cells.empty() && GetCurrentCol() >= 0 && GetCurrentRow() >= 0)
        cells.emplace_back(GetCurrentCol(), GetCurrentRow());
    return cells;
}

void CGrid::OnEditCopy(int cut) {
    const auto cells = SelectedCells();
    if (cells.empty()) return;
    // The block is the smallest rectangle round the selection. Cells (1,2) and (3,4) give columns
    // 1 to 3 and rows 2 to 4: nine texts, of which the seven unselected ones are empty.
    int firstCol = cells.front().first, lastCol = firstCol;
    long firstRow = cells.front().second, lastRow = firstRow;
    for (auto [col, row] : cells) {
        firstCol = std::min(firstCol, col), lastCol = std::max(lastCol, col);
        firstRow = std::min(firstRow, row), lastRow = std::max(lastRow, row);
    }
    const std::set<std::pair<int, long>> chosen(cells.begin(), cells.end());
    QByteArray own;
    QDataStream out(&own, QIODevice::WriteOnly);
    // OnEditPaste reads in this same order: version, columns, rows, then the texts row by row. A
    // change here needs one there, and a new version number.
    out << qint32(kGridClipboardVersion) << qint32(lastCol - firstCol + 1) << qint32(lastRow - firstRow + 1);
    QString text;
    for (long row = firstRow; row <= lastRow; ++row) {
        for (int col = firstCol; col <= lastCol; ++col) {
            const QString cell =
                chosen.count({col, row}) ? QString::fromStdString(QuickGetText(col, row)) : QString();
            out << cell;
            if (col > firstCol) text += '\t';
            text += cell;
        }
        text += "\r\n";
    }
    // Not deleted here: the clipboard takes ownership in setMimeData.
    auto* data = new QMimeData;
    data->setData(kGridClipboardFormat, own);
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
    // Clearing comes last, when the texts are already on the clipboard.
    if (cut)
        for (auto [col, row] : cells)
            if (!GetReadOnly(col, row)) QuickSetText(col, row, "");
}

int CGrid::OnEditPaste() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    const int startCol = std::max(GetCurrentCol(), 0);
    const long startRow = std::max(GetCurrentRow(), 0L);
    if (!data || !data->hasFormat(kGridClipboardFormat)) {
        ShowRefusal("Paste refused: the clipboard holds no grid cells", 0);
        return 0;
    }
    QDataStream in(data->data(kGridClipboardFormat));
    qint32 version = 0, cols = 0, rows = 0;
    in >> version >> cols >> rows;
    // The counts come from outside the program, so they are checked before the loops use them. The
    // product is taken in 64 bits: 100000 by 100000 would overflow 32.
    if (in.status() != QDataStream::Ok || version != kGridClipboardVersion || cols < 1 || rows < 1 ||
        qint64(cols) * rows > 1000000) {
        ShowRefusal("Paste refused: the clipboard's cells cannot be read", 0);
        return 0;
    }
    int written = 0;
    for (qint32 r = 0; r < rows; ++r)
        for (qint32 c = 0; c < cols; ++c) {
            // Each text is read even if its cell lies outside the grid or refuses it; skipping one
            // would shift all that follow.
            QString text;
            in >> text;
            // Data that ends early stops the paste; the cells already written stay and are
            // counted.
            if (in.status() != QDataStream::Ok) return written;
            const int col = startCol + c;
            const long row = startRow + r;
            // The part of a block beyond the edge is dropped: three columns pasted at column 3 of
            // a five-column grid fill columns 3 and 4.
            if (col < GetNumberCols() && row < GetNumberRows() && WriteCell(col, row, text.toStdString()))
                ++written;
        }
    return written;
}

// A cleared cell goes through OnEditFinish like a typed one, so a grid over data clears the
// data too (and keeps a cell whose field cannot be empty).
void CGrid::OnEditClearSelected() {
    for (auto [col, row] : SelectedCells())
        WriteCell(col, row, "");
}

void CGrid::OnEditClearAll() {
    for (long row = 0; row < GetNumberRows(); ++row)
        for (int col = 0; col < GetNumberCols(); ++col)
            WriteCell(col, row, "");
}

int CGrid::OnEditFind(const char* text) {
    const std::string wanted = Lower(text ? text : "");
    const int cols = GetNumberCols();
    const long cells = long(cols) * GetNumberRows();
    if (wanted.empty() || cells == 0) return UG_ERROR;
    // Cells are numbered row by row. With 4 columns, column 1 of row 2 is 2 * 4 + 1 = 9, and the
    // search begins at 10, column 2 of the same row.
    const long start = std::max(GetCurrentRow(), 0L) * cols + std::max(GetCurrentCol(), 0);
    // The last step comes back to the starting cell, so a match found nowhere else is still
    // reported. The test for no cells above also keeps the remainder from dividing by zero.
    for (long step = 1; step <= cells; ++step) {
        const long at = (start + step) % cells;
        const int col = int(at % cols);
        const long row = at / cols;
        if (Lower(QuickGetText(col, row)).find(wanted) != std::string::npos) return GotoCell(col, row);
    }
    return UG_ERROR;
}

int CGrid::OnEditReplace(const char* text, const char* replacement, BOOL all) {
    const std::string wanted = Lower(text ? text : "");
    if (wanted.empty()) return 0;
    std::vector<std::pair<int, long>> cells;
    if (all) {
        for (long row = 0; row < GetNumberRows(); ++row)
            for (int col = 0; col < GetNumberCols(); ++col)
                cells.emplace_back(col, row);
    } else if (GetCurrentCol() >= 0 && GetCurrentRow() >= 0) {
        cells.emplace_back(GetCurrentCol(), GetCurrentRow());
    }
    int changed = 0;
    for (auto [col, row] : cells) {
        std::string cell = QuickGetText(col, row);
        const size_t at = Lower(cell).find(wanted);
        if (at == std::string::npos) continue;
        // Replaces the first match in the cell and keeps the rest as typed: "mhz" by "kHz" turns
        // "5 MHz" into "5 kHz". A null replacement deletes the match.
        cell.replace(at, wanted.size(), replacement ? replacement : "");
        // Read-only cells and those OnEditFinish refuses are not counted, so 0 can mean either no
        // match or no permission.
        if (WriteCell(col, row, cell)) ++changed;
    }
    return changed;
}

void CGrid::OnEditFind() {
    // DoModal returns only once the dialog is closed, so the local object lives as long as its
    // window.
    CGridFindDialog dialog(*this, false, this);
    dialog.DoModal();
}

void CGrid::OnEditReplace() {
    CGridFindDialog dialog(*this, true, this);
    dialog.DoModal();
}

void CGrid::OnEditSelectAll() {
    if (GetNumberCols() > 0 && GetNumberRows() > 0)
        SelectRange(0, 0, GetNumberCols() - 1, GetNumberRows() - 1);
}

COLORREF CGrid::TextColor(int index) {
    static constexpr COLORREF colors[] = {RGB(0, 0, 0),     RGB(255, 0, 0),   RGB(0, 128, 0),
                                          RGB(0, 0, 255),   RGB(0, 255, 255), RGB(255, 255, 0),
                                          RGB(255, 0, 255), RGB(255, 128, 0)};
    return index >= 0 && index < 8 ? colors[index] : colors[0];
}

void CGrid::OnEditChangeColor(int color) {
    // Checked here because TextColor answers black for an unknown index, which would recolour the
    // cells instead of leaving them alone.
    if (color < 0 || color > 7) return;
    for (auto [col, row] : SelectedCells()) {
        CUGCell cell;
        if (GetCell(col, row, &cell) != UG_SUCCESS) continue;
        // The cell is fetched whole and stored whole, so its text and other settings survive the
        // change of colour.
        cell.SetTextColor(TextColor(color));
        SetCell(col, row, &cell);
    }
}

void CGrid::ResetRow(long row) {
    if (row < 0 || row >= GetNumberRows()) return;
    for (int col = 0; col < GetNumberCols(); ++col)
        if (!GetReadOnly(col, row)) QuickSetText(col, row, "");
}
