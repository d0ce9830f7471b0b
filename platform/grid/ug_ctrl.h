// CUGCtrl: a grid of cells. Its widget is a QTableView over one model of `CUGCell`s per sheet,
// with a side heading (column -1: the row numbers), top heading rows (row -1, -2), the corner
// button and a tab bar. Derived grids fill it in OnSetup and answer the hooks: clicks, edits,
// cell type notifications, hints and tabs.
//
// Every call that names a cell, row, column, sheet or tab outside the grid answers UG_ERROR
// (or an empty answer) and changes nothing: windows keep row numbers of rows that may be gone.
#pragma once

#include "grid/ug_cell.h"
#include "mfc/wnd.h"

#include <memory>
#include <vector>

class CDC;
class CPrintDialog;
class CUGCtrl;
class QTableView;
class QWidget;

// Where a hint or a click lies.
inline constexpr int UG_GRID = 1;
inline constexpr int UG_TOPHEADING = 2;
inline constexpr int UG_SIDEHEADING = 3;
inline constexpr int UG_CORNERBUTTON = 4;

// A cell type drawn and handled by its owner: it draws on a CDC over the grid's painter and
// answers the mouse; TRUE from a mouse call means it handled the event ("processed").
class CUGCellType {
public:
    virtual ~CUGCellType() = default;
    virtual void OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current);
    virtual BOOL OnLClicked(int col, long row, int updn, RECT* rect, POINT* point);
    virtual BOOL OnDClicked(int col, long row, RECT* rect, POINT* point);
    virtual BOOL OnMouseMove(int col, long row, POINT* point, UINT flags);
    // The part of the cell an in-place editor covers (the whole cell by default).
    virtual void GetEditArea(RECT* rect);
    // The grid the type is registered with.
    CUGCtrl* m_ctrl = nullptr;
};

class CUGCtrl : public CWnd {
    DECLARE_DYNAMIC(CUGCtrl)
public:
    CUGCtrl();
    ~CUGCtrl() override;

    // Makes the window and runs OnSetup.
    BOOL CreateGrid(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // ---- Sheets and size ----
    int SetNumberSheets(int count);
    int GetNumberSheets() const;
    // Shows sheet `sheet` (the second argument is kept for callers; the view always follows).
    int SetSheetNumber(int sheet, BOOL update = TRUE);
    int GetSheetNumber() const { return m_sheet; }
    int SetNumberCols(int count, BOOL redraw = TRUE);
    int SetNumberRows(long count, BOOL redraw = TRUE);
    int GetNumberCols() const;
    long GetNumberRows() const;
    int AppendRow();
    int InsertRow(long row);
    int DeleteRow(long row);
    int SetTH_NumberRows(int rows);
    int GetTH_NumberRows() const;
    // Joins the top heading cells from (startCol, startRow) to (endCol, endRow) into one.
    int JoinCells(int startCol, long startRow, int endCol, long endRow);

    // ---- Layout ----
    int SetUniformRowHeight(int uniform);
    int SetRowHeight(long row, int height);
    int GetRowHeight(long row) const;
    int SetColWidth(int col, int width);
    int GetColWidth(int col) const;
    // On (the default), a left-aligned text runs on into the empty text cells to its right.
    int EnableCellOverLap(BOOL enable);
    int SetDefFont(CFont* font);
    int SetSH_Width(int width);
    int SetTH_Height(int height);
    // 0 hides the scroll bar.
    int SetVS_Width(int width);
    int SetHS_Height(int height);

    // ---- Cells ----
    int QuickSetText(int col, long row, LPCSTR text);
    CString QuickGetText(int col, long row) const;
    int GetCell(int col, long row, CUGCell* cell) const;
    int SetCell(int col, long row, CUGCell* cell);
    // The same for sheet `sheet` without showing it.
    int GetCell(int sheet, int col, long row, CUGCell* cell) const;
    int SetCell(int sheet, int col, long row, CUGCell* cell);

    // ---- Current cell, editing, redraw ----
    int GotoRow(long row);
    int GotoCell(int col, long row);
    int GetCurrentCol() const;
    long GetCurrentRow() const;
    // Opens the editor on the current cell (OnEditStart may refuse).
    int StartEdit();
    // The in-place editor while a cell is edited, else null.
    QWidget* GetEditWidget() const;
    bool IsEditing() const { return GetEditWidget() != nullptr; }
    // Ends the edit as Enter (or Escape) would: answers whether the editor closed.
    bool EndEdit(bool cancelled = false);
    // Ends the edit as the operator's Enter does: a refused text keeps the editor, and the
    // operator reads why (OnEditFinish's reason, or a general one). Answers whether it closed.
    bool FinishEdit();
    int RedrawAll();
    int RedrawRow(long row);
    int RedrawCell(int col, long row);
    // Cells set between the two calls are shown once at the end (RedrawAll) rather than each as
    // it is set, which made filling tens of thousands of rows slow. The calls nest.
    void BeginBulkUpdate();
    void EndBulkUpdate();

    // ---- Selection ----
    int SelectRange(int startCol, long startRow, int endCol, long endRow);
    int ClearSelections();
    int EnumFirstSelected(int* col, long* row);
    int EnumNextSelected(int* col, long* row);
    BOOL IsSelected(int col, long row) const;

    // ---- Tabs ----
    int AddTab(LPCSTR label, long id);
    int DeleteTab(long id);
    int GetNumberTabs() const;
    long GetCurrentTab() const;
    int SetCurrentTab(long id);

    // ---- Cell types ----
    // Registers an owner-drawn type (kept by the caller); answers its number.
    int AddCellType(CUGCellType* type);
    CUGCellType* GetCellType(int type) const;

    // ---- Printing ----
    // Lays the column and row range out on pages of `dc` and answers the number of pages.
    int PrintInit(CDC* dc, CPrintDialog* dialog, int startCol, long startRow, int endCol, long endRow);
    // Draws page `page` (from 1) on `dc`; UG_ERROR outside the pages.
    int PrintPage(CDC* dc, int page);

    // ---- Hooks ----
    virtual void OnSetup() {}
    virtual int OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param);
    // FALSE keeps the cell from being edited.
    virtual int OnEditStart(int col, long row, QWidget** edit);
    // FALSE refuses the text: the editor stays open with it. `text` may be changed. A refusal
    // that knows why says so with ShowRefusal; otherwise Enter shows a general reason.
    virtual int OnEditFinish(int col, long row, QWidget* edit, CString& text, BOOL cancelled);
    // TRUE shows `text` as the tip of the place.
    virtual int OnHint(int col, long row, int section, CString* text);
    virtual void OnLClicked(int col, long row, int updn, RECT* rect, POINT* point, int processed, UINT flags);
    virtual void OnRClicked(int col, long row, int updn, RECT* rect, POINT* point, int processed, UINT flags);
    virtual void OnDClicked(int col, long row, RECT* rect, POINT* point, BOOL processed);
    virtual void OnSH_LClicked(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed);
    // A row dragged by its number over row `row`: FALSE refuses the move.
    virtual int OnSH_DragOver(long fromRow, long row);
    virtual void OnCB_LClicked(int updn, RECT* rect, POINT* point, BOOL processed);
    // The default shows the sheet of the tab's id when there is one.
    virtual void OnTabSelected(long id);
    virtual void OnColSized(int col, int* width);
    virtual void OnRowChange(long oldRow, long newRow);

    // The text a hint shows at a place: OnHint's, or empty when it shows none.
    CString HintAt(int col, long row, int section);
    QTableView* GetTableView() const;

    // The notification a cell type sends (grid internals and owner-drawn types).
    int NotifyCellType(int col, long row, long msg, LONG_PTR param);

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    void OnWidgetAttached() override;

    struct Private;
    std::unique_ptr<Private> d;
    int m_sheet = 0;
    friend class GridDelegate;
    friend class GridHeader;
    friend class GridModel;
    friend class GridInput;
};
