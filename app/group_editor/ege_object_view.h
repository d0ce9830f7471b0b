// CEGEObjectView: the page of the group editor's object tab: the object grid of the object the
// tree selected, with the grid's editing, printing, the band table and a paste of tabular text
// from the clipboard into the selected rows, its columns mapped to the grid's by the text's
// header line or the operator's choice (remembered in the profile).
#pragma once

#include "dravik/ui/import_column_map.h"
#include "grid/object_grid_view.h"

#include <string>
#include <vector>

class CEGEFrame;

inline constexpr UINT IDC_GROUP_OBJECT_GRID = OBJECT_GRID_ID;
inline constexpr UINT ID_GROUP_FILL_FROM_BAND_TABLE = 27324;

// A text table from the clipboard: cells split at tabs, lines ended by CR LF; what follows the
// last line end is not part of it.
struct ClipboardTable {
    int lines = 0;
    int width = 0;
    std::vector<std::vector<std::string>> cells;
};
inline constexpr int kPasteLineLimit = 2000;
inline constexpr int kPasteColumnLimit = 256;
// The table of `text`: the counts always, the cells only below the line limit.
ClipboardTable ReadClipboardTable(const std::string& text);
// A header line: none of its cells reads as a frequency.
bool IsHeaderLine(const std::vector<std::string>& line);
// The map from clipboard columns to grid field types that a header line gives; unmatched
// columns go to `freeTextField` (-1 when the grid has none).
ImportColumnMap ColumnMapFromHeader(const std::vector<std::string>& header,
                                    const std::vector<std::string>& gridHeadings,
                                    const std::vector<int>& gridFieldTypes, int freeTextField);
// The stored map (ImportColumnMap/TemplateDefault); all -1 when missing or of another size.
ImportColumnMap StoredColumnMap();
void StoreColumnMap(const ImportColumnMap& map);

// The object grid with the cell writes the paste makes as the operator's edits.
class CEGEObjectGrid : public CObjectGrid {
public:
    bool PasteCell(int col, long row, const CString& text) { return WriteCell(col, row, text); }
};

class CEGEObjectView : public CObjectGridView {
    DECLARE_DYNCREATE(CEGEObjectView)
public:
    CEGEObjectView();
    ~CEGEObjectView() override;

    void OnInitialUpdate() override;
    CObjectGrid& ObjectGrid() override { return m_grid; }

    void OnEditPaste();
    void OnFillFromBandTable();
    // The column mapping dialog; IDOK when the operator confirmed it.
    virtual INT_PTR AskColumnMap(CImportColumnMap& dialog);

    CEGEObjectGrid m_grid;
    CEGEFrame* m_frame = nullptr;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnEditCopy();
    void OnEditCut();
    void OnEditClearSelected();
    void OnEditClearAll();
    void OnEditFind();
    void OnEditReplace();
    void OnEditSelectAll();
    void OnDeselectAll();
    void OnChangeColor(UINT id);
    void OnIgnored() {}
    DECLARE_MESSAGE_MAP()

private:
    // The rows and the filling of a paste (steps after the table is read).
    void PasteTable(const ClipboardTable& table);
};
