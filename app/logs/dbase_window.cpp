/*
 * Shows a database file in a grid that cannot be edited and reads it again on command. The
 * document owns the table and the view owns the grid, which receives its document at the view's
 * first update and is then filled cell by cell. What a log appends later appears after another
 * load. A reload goes from the frame to the grid and from there to the document, which closes and
 * reopens the file; the frame then compares the record counts to tell the operator the outcome.
 */
#include "mfc/precompiled.h"

#include "logs/dbase_window.h"

#include "dravik/scan_app.h"
#include "mfc/doc_template.h"
#include "mfc/refusal.h"

#include <algorithm>
#include <filesystem>
#include <string>

// The document template creates these three classes through their runtime class, which needs this
// dynamic creation support.
IMPLEMENT_DYNCREATE(CDbaseDoc, CDocument)
IMPLEMENT_DYNCREATE(CDbaseView, CView)
IMPLEMENT_DYNCREATE(CDbaseFrame, CMDIChildFrame)

namespace {
constexpr UINT kGridId = 1;
}

// ---- Document ----

BOOL CDbaseDoc::OnNewDocument() {
    // A table is made by the log that writes it, never empty from here.
    return FALSE;
}

BOOL CDbaseDoc::OnOpenDocument(LPCSTR path) {
    // The old table is closed before the new one is tried, so a failed open leaves the document
    // without a table instead of with the previous one.
    DeleteContents();
    if (table_.Open(path ? path : "", true)) return TRUE;
    CScanApp::GetScanApp()->ErrorMessage("dBASE File", table_.LastError().c_str(), kTraceSource, __LINE__, 0,
                                         MB_ICONERROR);
    return FALSE;
}

void CDbaseDoc::DeleteContents() {
    table_.Close();
}

BOOL CDbaseDoc::Reload() {
    const std::string path = std::string(GetPathName());
    if (path.empty()) return FALSE;
    return OnOpenDocument(path.c_str());
}

// ---- Grid ----

void CDbaseGrid::OnSetup() {
    PreSetup();
    SetUniformRowHeight(1);
    EnableCellOverLap(FALSE);
    AddTab("Records", 0);
    PostSetup();
}

int CDbaseGrid::OnEditStart(int, long, QWidget**) {
    return FALSE; // the table is shown, not edited
}

void CDbaseGrid::LoadSheet(long, int reread) {
    if (!m_pDbaseDoc) return;
    // A failed reload returns before the grid is touched, so the old rows stay on screen. The
    // counts below are taken after it because reopening may change them.
    if (reread && !m_pDbaseDoc->Reload()) return;
    const CDBaseTable& table = m_pDbaseDoc->Table();
    const int fields = table.FieldCount();
    const int records = table.RecordCount();
    SetNumberCols(fields, FALSE);
    SetNumberRows(records, FALSE);
    for (int field = 0; field < fields; ++field) {
        QuickSetText(field, -1, table.FieldName(field).c_str());
        // Wide enough for the field's width or its name, in characters of about 7 pixels.
        const int characters =
            std::clamp(std::max<int>(table.FieldLength(field), int(table.FieldName(field).size())), 4, 40);
        SetColWidth(field, RestoreColWidth(field, characters * 7 + 8));
    }
    for (int record = 0; record < records; ++record) {
        // Column -1 is the row heading. Records are counted from 0 but shown from 1, so a deleted
        // first record reads "1*".
        QuickSetText(-1, record, (std::to_string(record + 1) + (table.IsDeleted(record) ? "*" : "")).c_str());
        for (int field = 0; field < fields; ++field)
            QuickSetText(field, record, table.GetFieldValue(record, field).c_str());
    }
    RedrawAll();
}

// ---- View ----

BEGIN_MESSAGE_MAP(CDbaseView, CView)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

CDbaseDoc* CDbaseView::GetDocument() const {
    return dynamic_cast<CDbaseDoc*>(CView::GetDocument());
}

int CDbaseView::OnCreate(LPCREATESTRUCT cs) {
    if (CView::OnCreate(cs) == -1) return -1;
    grid_.SetGridIdent("DbaseView");
    if (!grid_.CreateGrid(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), this, kGridId)) return -1;
    return 0;
}

void CDbaseView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    // A size message can arrive before OnCreate has made the grid's window.
    if (grid_.m_hWnd) grid_.MoveWindow(0, 0, cx, cy);
}

void CDbaseView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    // The grid needs its document before LoadSheet, which does nothing without one.
    grid_.m_pDbaseDoc = GetDocument();
    grid_.SetDocument(GetDocument());
    grid_.LoadSheet(grid_.GetCurrentTab(), 0);
}

// ---- Frame ----

BEGIN_MESSAGE_MAP(CDbaseFrame, CMDIChildFrame)
ON_COMMAND(ID_DBASE_RELOAD, OnReload)
END_MESSAGE_MAP()

BOOL CDbaseFrame::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent,
                         LPCSTR menuName, DWORD exStyle, CCreateContext* context) {
    if (!CMDIChildFrame::Create(className, title, style, rect, parent, menuName, exStyle, context))
        return FALSE;
    if (!InitCommandBars()) return FALSE;
    m_pToolBar = GetCommandBars()->Add("Database Tools", BarPosition::Top);
    // The toolkit places bars only in frames under a main window; without one the frame goes
    // on without its bar.
    if (m_pToolBar && !m_pToolBar->LoadToolBar(IDR_DBASE_TOOLS)) return FALSE;
    if (m_pToolBar) m_pToolBar->SetTitle("Database Tools");
    RecalcLayout();
    return TRUE;
}

void CDbaseFrame::OnReload() {
    auto* view = dynamic_cast<CDbaseView*>(GetActiveView());
    CDbaseDoc* doc = view ? view->GetDocument() : nullptr;
    if (!doc) return ShowRefusal("This window shows no table to read again");
    // Both values are taken before the load: the reload replaces the table, and a changed refusal
    // count shows afterwards that a box has appeared.
    const int before = doc->Table().RecordCount();
    const unsigned refusals = RefusalsShown();
    view->Grid().LoadSheet(view->Grid().GetCurrentTab(), 1);
    // A table that could not be read again has said why in its box.
    if (!doc->Table().IsOpen() || RefusalsShown() != refusals) return;
    // A table no log added to since looks the same: the operator is told it was read.
    const int after = doc->Table().RecordCount();
    const std::string name = std::filesystem::path(std::string(doc->GetPathName())).filename().string();
    // With 120 records before and 123 after, the notice ends in "123 records, 3 new". A table that
    // has shrunk reads "none new".
    ShowNotice(name + " read again: " + std::to_string(after) + (after == 1 ? " record, " : " records, ") +
               (after > before ? std::to_string(after - before) + " new" : "none new"));
}

CMultiDocTemplate* CreateDbaseTemplate() {
    return new CMultiDocTemplate(IDR_DBASE_WINDOW, RUNTIME_CLASS(CDbaseDoc), RUNTIME_CLASS(CDbaseFrame),
                                 RUNTIME_CLASS(CDbaseView));
}
