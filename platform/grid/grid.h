// CGrid: the program's grid. It keeps its column widths under an identity in the application
// profile (saved whenever a column is resized), shades alternate rows, uses the application
// font (regular and bold), selects a whole row when its number is clicked, shows the hint
// strings of its cells, and offers the edit commands: copy and cut (in the grid's own
// clipboard format and as tab-separated text), paste, clear, find and replace, select all,
// text colours, and resetting a row.
#pragma once

#include "grid/ug_ctrl.h"
#include "mfc/gdi.h"

class CDocument;

// The grid's clipboard format: a version number, the block's size and its cell texts.
inline constexpr char kGridClipboardFormat[] = "application/x-veltrim-grid";
inline constexpr int kGridClipboardVersion = 1;

class CGrid : public CUGCtrl {
    DECLARE_DYNAMIC(CGrid)
public:
    CGrid();
    ~CGrid() override;

    void SetDocument(CDocument* document) { m_pDoc = document; }
    CDocument* GetDocument() const { return m_pDoc; }
    // The name the column widths are kept under ("" keeps nothing).
    void SetGridIdent(const char* ident) { m_ident = ident ? ident : ""; }
    const CString& GetGridIdent() const { return m_ident; }

    // Call first and last in OnSetup: fonts, headings and the shared cell types; then the
    // widths start being saved.
    virtual void PreSetup();
    virtual void PostSetup();
    // The saved width of column `col`; a width missing or no longer sensible gives
    // `defaultWidth` (0: the column's width as it is).
    int RestoreColWidth(int col, int defaultWidth);
    // The grids' shared row height: "Sheet0" / "Height", the current height by default.
    int RestoreRowHeight();
    // The background of the row's cells: alternate rows are shaded.
    void SetBackgroundCellColor(long row, CUGCell* cell) const;

    CFont* GetRegularFont() { return &m_font; }
    CFont* GetBoldFont() { return &m_boldFont; }
    int SelectRow(long row);
    BOOL GetReadOnly(int col, long row) const;

    // ---- Edit commands ----
    // Copies the selection (the current cell without one); `cut` also clears the cells.
    virtual void OnEditCopy(int cut = 0);
    // Pastes the grid's own data at the current cell; other data is refused with a beep.
    // Answers the number of cells written.
    virtual int OnEditPaste();
    virtual void OnEditClearSelected();
    virtual void OnEditClearAll();
    // Moves to the next cell after the current one whose text holds `text` (ignoring case),
    // wrapping round; UG_ERROR when none does.
    virtual int OnEditFind(const char* text);
    // Replaces `text` by `replacement` in the current cell when it holds it (or in every cell
    // with `all`), through OnEditFinish; answers the cells changed.
    virtual int OnEditReplace(const char* text, const char* replacement, BOOL all);
    // The "Find" and "Replace" boxes over this grid (CGridFindDialog), open until closed.
    void OnEditFind();
    void OnEditReplace();
    virtual void OnEditSelectAll();
    // Text colour 0-7 ("Black" to "Orange") of the selected cells.
    virtual void OnEditChangeColor(int color);
    // Empties the row's cells that may be edited.
    virtual void ResetRow(long row);

    // ---- Defaults of the hooks ----
    int OnHint(int col, long row, int section, CString* text) override;
    int OnEditFinish(int col, long row, QWidget* edit, CString& text, BOOL cancelled) override;
    void OnSH_LClicked(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed) override;
    void OnColSized(int col, int* width) override;

    // The colours of OnEditChangeColor.
    static COLORREF TextColor(int index);

    // The texts of the last find and replace, offered again the next time.
    CString m_findText;
    CString m_replaceText;

protected:
    // Writes `text` into a cell as the operator's edit would (OnEditFinish may refuse).
    bool WriteCell(int col, long row, CString text);
    // The selected cells, or the current one without a selection.
    std::vector<std::pair<int, long>> SelectedCells();

    CDocument* m_pDoc = nullptr;
    CString m_ident;
    CFont m_font;
    CFont m_boldFont;
    bool m_setupDone = false;
};
