// The object view's paste: the grid's own data as the grid pastes it, or a text table from
// the clipboard written into the selected rows, column by column through a column map.
#include "mfc/precompiled.h"

#include "group_editor/ege_frame.h"
#include "group_editor/ege_object_view.h"
#include "group_editor/ege_tree_view.h"

#include "dravik/frequency_format.h"
#include "dravik/group_objects.h"
#include "dravik/scan_app.h"
#include "dravik/trimmed_text.h"
#include "dravik/ui/object_doc.h"
#include "grid/grid.h"
#include "mfc/refusal.h"
#include "win/dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <set>

namespace {

constexpr const char* kMapSection = "ImportColumnMap";
constexpr const char* kMapKey = "TemplateDefault";

// Brings headings and frequency texts to one form before they are compared or converted: blanks
// dropped, letters in upper case, so "Lic City" becomes "LICCITY". The cast matters because
// toupper is undefined for negative char values.
std::string Squeezed(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool OneOf(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (text == word) return true;
    return false;
}

// The heading rules of a header line: clipboard heading H goes to grid heading G.
bool HeadingMatches(const std::string& h, const std::string& g) {
    // Both headings must already be squeezed, since the words here are upper case without blanks.
    // The rules only add aliases, so "CALLSIGN" goes to "NAME"; the comparison at the end takes
    // equal headings.
    if (h == "SVC" && g == "SERVICE") return true;
    if (g == "NAME" && OneOf(h, {"LICNAME", "LICENSEE", "CALLSIGN"})) return true;
    if (g == "LOCATION" &&
        OneOf(h, {"LICADDR", "LICCITY", "LICSTATE", "ZIP", "LICZIP", "CITY", "STATE", "ADDR", "ADDRESS"}))
        return true;
    if (g == "NOTES" && OneOf(h, {"EMSN", "POWER", "ERP", "ELEVATION", "HEIGHT", "STNCLASS", "TOWER_ID"}))
        return true;
    if (g == "ZONE" && OneOf(h, {"UNIQUEID", "DECLAT", "DECLON", "DISTANCE(MI)"})) return true;
    return h == g;
}

bool IsFrequencyField(int type) {
    return type == GRID_FIELD_VHF_FREQUENCY || type == GRID_FIELD_HF_FREQUENCY;
}
bool IsChannelTextField(int type) {
    return type == GRID_FIELD_CHANNEL_TEXT || type == GRID_FIELD_CHANNEL_TEXT_2;
}
bool IsPastedRowKind(uint32_t type) {
    return type == OBJECT_TYPE_CHAN_ALT || type == OBJECT_TYPE_CHAN || type == OBJECT_TYPE_RANGE;
}

} // namespace

ClipboardTable ReadClipboardTable(const std::string& text) {
    // Works in two passes: the first counts lines and the widest line, the second fills cells of
    // exactly that size. "A\tB\r\nC\r\nD" gives 2 lines of width 2; the second line's missing cell
    // stays empty and "D" is left out, having no line end.
    ClipboardTable table;
    int columns = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\t') {
            // Only LF directly after CR ends a line. A lone LF neither counts here nor reaches a
            // cell below, so both passes agree on the line numbers.
            ++columns;
        } else if (text[i] == '\n' && i > 0 && text[i - 1] == '\r') {
            ++table.lines;
            table.width = std::max(table.width, columns);
            columns = 1;
        }
    }
    // Cells to the right of the limit are dropped by the width test in the second pass; the line
    // itself is kept.
    table.width = std::min(table.width, kPasteColumnLimit);
    // The cells stay empty in both cases, so a caller has to check the line count before it
    // touches cells[0]. The count tells it whether there was nothing or too much.
    if (table.lines == 0 || table.lines >= kPasteLineLimit) return table;
    table.cells.assign(size_t(table.lines), std::vector<std::string>(size_t(table.width)));
    int line = 0, cell = 0;
    for (size_t i = 0; i < text.size() && line < table.lines; ++i) {
        const char c = text[i];
        if (c == '\t') {
            ++cell;
        } else if (c == '\n' && i > 0 && text[i - 1] == '\r') {
            ++line;
            cell = 0;
        } else if (c >= 0x20 && c <= 0x7E && cell < table.width) {
            // Only printable ASCII is kept. The paste hands over UTF-8, so a letter outside ASCII
            // vanishes with all its bytes: "Café" becomes "Caf".
            table.cells[size_t(line)][size_t(cell)] += c;
        }
    }
    return table;
}

// One cell that converts is enough to make the line data, because convert_frequency returns 0 on
// success. The paste does not write a line taken for a header into the grid, so this answer also
// decides where the data starts.
bool IsHeaderLine(const std::vector<std::string>& line) {
    for (const std::string& cell : line) {
        DWORD hz = 0;
        if (convert_frequency(Squeezed(cell).c_str(), &hz, 'M') == 0) return false;
    }
    return true;
}

ImportColumnMap ColumnMapFromHeader(const std::vector<std::string>& header,
                                    const std::vector<std::string>& gridHeadings,
                                    const std::vector<int>& gridFieldTypes, int freeTextField) {
    ImportColumnMap map;
    map.fill(-1);
    for (size_t col = 0; col < header.size() && col < map.size(); ++col) {
        const std::string h = Squeezed(header[col]);
        int target = freeTextField;
        // The first grid heading that matches wins, so the order of the grid's columns decides
        // between several. The map holds the field type of that column, not its index; PasteTable
        // turns types back into columns.
        for (size_t g = 0; g < gridHeadings.size() && g < gridFieldTypes.size(); ++g)
            if (HeadingMatches(h, Squeezed(gridHeadings[g]))) {
                target = gridFieldTypes[g];
                break;
            }
        map[col] = target;
    }
    return map;
}

ImportColumnMap StoredColumnMap() {
    ImportColumnMap map;
    map.fill(-1);
    std::vector<BYTE> bytes;
    CScanApp* app = CScanApp::GetScanApp();
    // A stored map of another size is not this map.
    if (!app || !app->GetProfileBinary(kMapSection, kMapKey, &bytes) || bytes.size() != sizeof(map))
        return map;
    // Each entry is four bytes, lowest first, the order StoreColumnMap writes. An entry of -1 is
    // stored as four bytes of 0xFF and comes back as -1.
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = int32_t(uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 |
                         uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 3]) << 24);
    return map;
}

void StoreColumnMap(const ImportColumnMap& map) {
    std::vector<BYTE> bytes(sizeof(map));
    for (size_t i = 0; i < map.size(); ++i)
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + size_t(b)] = BYTE(uint32_t(map[i]) >> (8 * b));
    if (CScanApp* app = CScanApp::GetScanApp())
        app->WriteProfileBinary(kMapSection, kMapKey, bytes.data(), UINT(bytes.size()));
}

// Being virtual, a derived view can give the answer without showing the dialog. Any result but
// IDOK ends the paste before a cell is written or the map is stored.
INT_PTR CEGEObjectView::AskColumnMap(CImportColumnMap& dialog) {
    return dialog.DoModal();
}

void CEGEObjectView::OnEditPaste() {
    // A cell being edited takes the paste itself.
    if (QWidget* editor = m_grid.GetEditWidget()) {
        // sendEvent delivers before it returns, so the event can live on the stack.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(editor, &press);
        return;
    }
    BeginWaitCursor();
    // Two different cells are enough to pass as a row selection, so the search stops there. The
    // set keeps a cell that is enumerated twice from counting as two.
    std::set<std::pair<int, long>> cells;
    int col = 0;
    long row = 0;
    for (int found = m_grid.EnumFirstSelected(&col, &row); found == UG_SUCCESS && cells.size() < 2;
         found = m_grid.EnumNextSelected(&col, &row))
        cells.insert({col, row});
    if (cells.size() < 2) {
        EndWaitCursor();
        MessageBeep(MB_ICONINFORMATION);
        MessageBox(
            "You must select rows before pasting information from the clipboard. To select a row, click on "
            "the row number in the left-hand column.",
            "No Rows Selected", MB_ICONINFORMATION);
        return;
    }
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Tested before the text, so a clipboard that offers both is pasted by the grid itself and
    // needs no column map.
    if (data && (data->hasFormat(kObjectClipboardFormat) || data->hasFormat(kGridClipboardFormat))) {
        m_grid.OnEditPaste();
        EndWaitCursor();
        return;
    }
    if (!data || !data->hasText()) {
        EndWaitCursor();
        ShowRefusal("Paste refused: the clipboard holds neither text nor channels");
        return;
    }
    const ClipboardTable table = ReadClipboardTable(data->text().toStdString());
    EndWaitCursor();
    if (table.lines == 0) return;
    if (table.lines >= kPasteLineLimit) {
        MessageBeep(MB_ICONINFORMATION);
        MessageBox("The amount of data on the clip board is too large. Please copy a smaller amount of data.",
                   "Source Data Too Large", MB_ICONINFORMATION);
        return;
    }
    // The line count is now between 1 and 1999, so the cells are filled and PasteTable may read
    // the first line.
    PasteTable(table);
    m_grid.ClearSelections();
    m_grid.RedrawAll();
    Invalidate(TRUE);
}

void CEGEObjectView::PasteTable(const ClipboardTable& table) {
    // Gives each selected row once, in the order of enumeration. The grid enumerates cells, so a
    // row selected across ten columns turns up ten times.
    auto selectedRows = [this] {
        std::vector<long> rows;
        int col = 0;
        long row = 0;
        for (int found = m_grid.EnumFirstSelected(&col, &row); found == UG_SUCCESS;
             found = m_grid.EnumNextSelected(&col, &row))
            if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
        return rows;
    };
    std::vector<long> rows = selectedRows();
    const bool fixed = m_frame && m_frame->IsFixedArchitecture();
    CEGETreeView* tree = m_frame ? m_frame->m_treeView : nullptr;
    // Asked only when the bank could not take every line (a fixed group cannot grow).
    if (table.lines > int(rows.size()) && !fixed) {
        MessageBeep(MB_ICONINFORMATION);
        const int answer =
            MessageBox("The amount of data on the clip board is larger that the size of the selected "
                       "bank. Would you like to expand the size of the bank to accommodate all data "
                       "from the clip board?",
                       "Bank Too Small", MB_ICONINFORMATION | MB_YESNOCANCEL);
        // Cancel ends the paste; No goes on with the selected rows and leaves the surplus lines to
        // the warning at the end.
        if (answer == IDCANCEL) return;
        if (answer == IDYES) {
            auto* bank = dynamic_cast<Bank*>(m_frame ? m_frame->m_currentObject : nullptr);
            if (tree && bank) {
                tree->AddChannels(bank, table.lines);
                m_grid.LoadObject(bank, tree->m_radio.get(), dynamic_cast<CObjectDoc*>(GetDocument()));
            }
            // After Yes the whole grid is the target, not just the rows chosen at first. The row
            // list was taken before the reload and has to be read again.
            m_grid.SelectRange(0, 0, m_grid.GetNumberCols() - 1, m_grid.GetNumberRows() - 1);
            rows = selectedRows();
        }
    }
    const bool header = IsHeaderLine(table.cells[0]);

    const int gridColumns = m_grid.GetNumberCols();
    std::vector<std::string> headings;
    std::vector<int> fieldTypes(size_t(std::max(gridColumns, 0)), 0);
    for (int c = 0; c < gridColumns; ++c)
        headings.push_back(m_grid.QuickGetText(c, -1).GetString());
    bool frequency = false, channelText = false, freeText = false;
    // Looks for a row that shows the field types of a channel, from the last selected row
    // downwards. The flags start afresh on each row, so the test after the loop judges a single
    // row, and fieldTypes describes that same row. Free text is wanted but not required.
    for (long r = rows.empty() ? 0 : rows.back(); r < m_grid.GetNumberRows(); ++r) {
        frequency = channelText = freeText = false;
        for (int c = 0; c < gridColumns; ++c) {
            CUGCell cell;
            m_grid.GetCell(c, r, &cell);
            fieldTypes[size_t(c)] = cell.GetFieldType();
            frequency = frequency || IsFrequencyField(cell.GetFieldType());
            channelText = channelText || IsChannelTextField(cell.GetFieldType());
            freeText = freeText || cell.GetFieldType() == GRID_FIELD_FREE_TEXT;
        }
        if (frequency && channelText && freeText) break;
    }
    if (!frequency || !channelText) {
        MessageBeep(MB_ICONINFORMATION);
        MessageBox("Please select one or more channels.", "Unable to Paste", MB_ICONINFORMATION);
        return;
    }

    CImportColumnMap dialog(this);
    // A header line proposes its own map; without one the last confirmed map is offered. Free text
    // takes the unmatched columns only if the grid has such a field, otherwise they are left out.
    dialog.m_map = header ? ColumnMapFromHeader(table.cells[0], headings, fieldTypes,
                                                freeText ? GRID_FIELD_FREE_TEXT : -1)
                          : StoredColumnMap();
    const Radio* radio = tree ? tree->m_radio.get() : nullptr;
    dialog.m_caption.Format("Import Column Mapping for %s", radio ? radio->modelName.c_str() : "");
    dialog.m_gridHeadings = headings;
    dialog.m_gridFieldTypes = fieldTypes;
    dialog.m_firstLine = table.cells[0];
    if (AskColumnMap(dialog) != IDOK) return;
    // A map that came from a header is stored too, and so becomes the proposal for the next text
    // without one.
    StoreColumnMap(dialog.m_map);

    // Each clipboard column fills the last grid column of its field type.
    std::vector<int> targets(size_t(table.width), -1);
    for (int c = 0; c < table.width; ++c)
        for (int g = 0; g < gridColumns; ++g)
            if (dialog.m_map[size_t(c)] >= 0 && fieldTypes[size_t(g)] == dialog.m_map[size_t(c)])
                targets[size_t(c)] = g;

    // The row index and the line number advance separately, because a blank line uses up no row
    // and an unsuitable row uses up no line.
    size_t next = 0;
    int line = header ? 1 : 0;
    bool filling = !rows.empty();
    while (filling && line < table.lines) {
        long row = rows[next];
        CUGCell first;
        m_grid.GetCell(0, row, &first);
        // A selected row of another kind hands its line to the next selected row. If there is
        // none, the line stays unwritten and the warning below reports it.
        if (!IsPastedRowKind(first.GetObjectType())) {
            if (++next >= rows.size()) break;
            row = rows[next];
        }
        // Has to come before the cells are written, because the text branch appends to whatever
        // the cell already shows.
        m_grid.ResetRow(row);
        size_t total = 0;
        for (int c = 0; c < table.width; ++c) {
            const int target = targets[size_t(c)];
            if (target < 0) continue;
            const std::string text = TrimmedText(table.cells[size_t(line)][size_t(c)], " ");
            // Counts the text of mapped columns only, and also text that turns out to be no
            // frequency. A line that is blank in these columns leaves the total at 0, and the next
            // line takes the same row.
            total += text.size();
            if (text.empty()) continue;
            const int type = fieldTypes[size_t(target)];
            if (IsFrequencyField(type)) {
                DWORD hz = 0;
                // A text that is no frequency leaves the cell empty.
                if (!radio || radio->ConvertFreq(text.c_str(), &hz, kFrequencyUnitAuto) != 0) continue;
                // The frequency is written in the grid's own format, not as the clipboard spelled
                // it; for an HF field the frame's m_hfInMHz selects the format.
                const std::string shown = type == GRID_FIELD_VHF_FREQUENCY ? format_freq_vhf(hz)
                                          : m_frame && m_frame->m_hfInMHz  ? format_freq_lhf(hz)
                                                                           : format_freq_hf(hz);
                m_grid.PasteCell(target, row, TrimmedText(shown, " ").c_str());
            } else {
                // Clipboard columns that share a target are joined in their order: "Austin" and
                // "TX" become "Austin, TX".
                const CString before = m_grid.QuickGetText(target, row);
                const std::string joined =
                    before.IsEmpty() ? text : std::string(before.GetString()) + ", " + text;
                m_grid.PasteCell(target, row, joined.c_str());
            }
        }
        ++line;
        if (total != 0 && ++next >= rows.size()) filling = false;
    }
    if (line < table.lines) {
        MessageBeep(MB_ICONINFORMATION);
        MessageBox(
            "The data on the clipboard contains more rows of data than you selected. Data is only pasted "
            "from "
            "the clipboard into selected rows.\n\nTo select a row, click on the row number on the left-hand "
            "column.",
            "Warning: Not Enough Rows Selected", MB_ICONERROR);
    }
    // Lines written before the rows ran out stay in the grid, so the document is marked after the
    // warning as well.
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
}
