// The dBASE window (template 27289): a dBASE table (a history log, a recorder log, a traffic
// table) opened from File > Open and shown read-only in a grid, one row per record, with a
// "Database Tools" bar whose command 1642 reads the table again from disk (the logs go on
// appending while it is open).
#pragma once

#include "dravik/dbase_table.h"
#include "dravik/ui/window_bases.h"
#include "grid/grid.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/view.h"
#include "toolkit/frame_base.h"

inline constexpr UINT IDR_DBASE_WINDOW = 27289;
inline constexpr UINT IDR_DBASE_TOOLS = 27347;
inline constexpr UINT ID_DBASE_RELOAD = 1642;

class CDbaseDoc : public CDocument {
    DECLARE_DYNCREATE(CDbaseDoc)
public:
    // The name its trace points and error reports carry.
    static constexpr const char* kTraceSource = "DbaseDoc";

    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCSTR path) override;
    void DeleteContents() override;
    // Opens the document's file again (records added since show). FALSE, reported, on failure.
    BOOL Reload();
    CDBaseTable& Table() { return table_; }

private:
    CDBaseTable table_;
};

// The grid of a table: a heading per field, a row per record (deleted records marked "*").
class CDbaseGrid : public CGrid {
public:
    void OnSetup() override;
    int OnEditStart(int col, long row, QWidget** edit) override;
    // Fills the grid from the table. The operation of command 1642 on sheet `tab`: with
    // `reread` the document's file is opened again first.
    virtual void LoadSheet(long tab, int reread);
    CDbaseDoc* m_pDbaseDoc = nullptr;
};

class CDbaseView : public CView {
    DECLARE_DYNCREATE(CDbaseView)
public:
    CDbaseDoc* GetDocument() const;
    CDbaseGrid& Grid() { return grid_; }
    void OnInitialUpdate() override;

protected:
    void OnDraw(CDC*) override {}
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    CDbaseGrid grid_;
};

class CDbaseFrame : public CXTPFrameWndBase<CMDIChildFrame> {
    DECLARE_DYNCREATE(CDbaseFrame)
public:
    BOOL Create(LPCSTR className, LPCSTR title, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCSTR menuName = nullptr,
                DWORD exStyle = 0, CCreateContext* context = nullptr) override;
    CXTPToolBar* ToolBar() const { return m_pToolBar; }

protected:
    void OnReload();
    DECLARE_MESSAGE_MAP()

    CXTPToolBar* m_pToolBar = nullptr;
};

// The template of the dBASE window.
CMultiDocTemplate* CreateDbaseTemplate();
