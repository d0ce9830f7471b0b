/*
 * Shows a roster scan list in an entry grid that is a member of the view and lives as long as it.
 * SelectFile asks for a roster, OpenFile reads it into the same document through OpenRosterFile,
 * and the grid is then filled again from that document. Choosing and opening are free functions,
 * so other views with a roster can use them without this class.
 */
#include "mfc/precompiled.h"

#include "scan_lists/scan_list_roster_view.h"

#include "scan_lists/scan_list_select.h"

#include "dravik/log_objects.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/print_info.h"
#include "mfc/win_app.h"

IMPLEMENT_DYNCREATE(CScanListRosterView, CScanListView)

BEGIN_MESSAGE_MAP(CScanListRosterView, CScanListView)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

CScanListRosterView::CScanListRosterView() = default;
CScanListRosterView::~CScanListRosterView() = default;

int CScanListRosterView::OnCreate(LPCREATESTRUCT cs) {
    if (CView::OnCreate(cs) == -1) return -1;
    m_grid.SetDocument(GetDocument());
    // The size is a placeholder; OnSize stretches the grid over the view.
    if (!m_grid.CreateGrid(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), this, kScanListGridId)) return -1;
    if (CWinApp* app = AfxGetApp()) {
        const HICON icon = app->LoadIcon(IDI_SCAN_LIST_ROSTER);
        SetIcon(icon, TRUE);
        SetIcon(icon, FALSE);
    }
    return 0;
}

void CScanListRosterView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    // A size message can come before OnCreate has made the grid's window.
    if (m_grid.m_hWnd) m_grid.MoveWindow(0, 0, cx, cy, TRUE);
}

void CScanListRosterView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    m_grid.SetDocument(GetDocument());
    m_grid.Fill();
}

void CScanListRosterView::OnDraw(CDC* dc) {
    if (m_bPrinting) m_grid.PrintPage(dc, m_printPage);
}

void CScanListRosterView::OnBeginPrinting(CDC* dc, CPrintInfo* info) {
    BeginGridPrinting(m_grid, dc, info);
}

void CScanListRosterView::ReloadView() {
    OnInitialUpdate();
}

void CScanListRosterView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
    auto* document = dynamic_cast<CObjectDoc*>(GetDocument());
    // Just the rows of the changed object are renewed here, not the whole grid.
    if (document && document->HintObject() && m_grid.m_hWnd) m_grid.ShowEntriesOf(document->HintObject());
    CScanListView::OnUpdate(sender, hint, hintObject);
}

void OpenRosterFile(CRosterDoc& document, const CString& path) {
    document.ShareClose(nullptr);
    // The current roster is written with its entries before they are let go: releasing first
    // would save a roster whose entries no longer hold their files.
    const std::string current = std::string(document.GetPathName());
    // A document without a path has no file to go to, so its roster is not written.
    if (!current.empty()) document.OnSaveDocument(current.c_str());
    if (Roster* roster = document.GetRoster()) roster->Unload();
    const std::string full =
        CScanApp::GetScanApp() ? CScanApp::GetScanApp()->MakeDocPath(std::string(path)) : std::string(path);
    document.OnOpenDocument(full.c_str());
    // Set after the open, because opening a document in MFC clears the flag.
    document.SetModifiedFlag(TRUE);
}

CString ChooseRosterFile(CWnd* parent) {
    CScanListSelect chooser(parent);
    if (chooser.DoModal() != IDOK) return CString();
    return chooser.m_path;
}

void CScanListRosterView::OpenFile(CString path) {
    auto* document = dynamic_cast<CRosterDoc*>(GetDocument());
    if (!document) return;
    OpenRosterFile(*document, path);
    m_grid.Fill();
}

CString CScanListRosterView::ChooseRoster() {
    return ChooseRosterFile(this);
}

// The path argument is ignored: this view asks through the chooser each time. On cancel the
// current roster stays open and unsaved changes stay as they are.
BOOL CScanListRosterView::SelectFile(const char*) {
    const CString chosen = ChooseRoster();
    if (chosen.empty()) return FALSE;
    OpenFile(chosen);
    return TRUE;
}
