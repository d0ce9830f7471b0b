/*
 * Fills two grids from the object that the surrounding CDRMFrame currently shows. CDRMObjectView
 * looks up its frame in OnCreate, then hands the shown object, the tree view's radio and the
 * document to the object grid in OnInitialUpdate. CLockListView takes the same shown object as a
 * Pool and gives it to CLockListGrid before that grid is made, so that OnSetup can write one row
 * per talk group. Edits reported to the lock list grid reach the document through TellChanged.
 */
#include "mfc/precompiled.h"

#include "profile_editor/drm_object_view.h"

#include "profile_editor/drm_frame.h"
#include "profile_editor/drm_tree_view.h"

#include "dravik/group_objects.h"
#include "dravik/id_record.h"
#include "dravik/profile_objects.h"
#include "dravik/ui/object_doc.h"

IMPLEMENT_DYNCREATE(CDRMObjectView, CObjectGridView)
IMPLEMENT_DYNAMIC(CLockListGrid, CGrid)
IMPLEMENT_DYNCREATE(CLockListView, CView)

BEGIN_MESSAGE_MAP(CDRMObjectView, CObjectGridView)
ON_WM_CREATE()
ON_COMMAND(ID_FILL_FROM_BAND_TABLE, OnFillFromBandTable)
ON_COMMAND(ID_OBJECT_VIEW_LOCK_MAP, OnLockMap)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CLockListView, CView)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

constexpr short kReadOnlyAlignment = 6;

} // namespace

// ---- Object grid view ----

CDRMObjectView::CDRMObjectView() = default;
CDRMObjectView::~CDRMObjectView() = default;

int CDRMObjectView::OnCreate(LPCREATESTRUCT cs) {
    if (CObjectGridView::OnCreate(cs) == -1) return -1;
    // Stays null under any other kind of frame, which is why later uses of m_frame test it first.
    m_frame = dynamic_cast<CDRMFrame*>(GetParentFrame());
    return 0;
}

void CDRMObjectView::OnInitialUpdate() {
    CObjectGridView::OnInitialUpdate();
    Object* shown = m_frame ? m_frame->m_shownObject : nullptr;
    const Radio* radio = m_frame && m_frame->m_treeView ? m_frame->m_treeView->m_radio.get() : nullptr;
    m_grid.AttachObject(shown, radio, dynamic_cast<CObjectDoc*>(GetDocument()));
}

void CDRMObjectView::OnFillFromBandTable() {
    if (FillFromBandTable(m_frame ? m_frame->m_shownObject : nullptr) == 1) Invalidate(TRUE);
}

// ---- Lock-out list ----

void CLockListGrid::OnSetup() {
    SetGridIdent("DRMLockListGrid");
    PreSetup();
    SetNumberSheets(1);
    SetSheetNumber(0, 1);
    SetUniformRowHeight(1);
    SetNumberCols(1, 1);
    EnableCellOverLap(0);
    SetDefFont(GetRegularFont());
    RestoreColWidth(0, 0);
    SetRowHeight(0, RestoreRowHeight());
    QuickSetText(0, -1, "ID");
    // The pool itself keeps the place of the walk, since GetNextTalk takes no argument, so nothing
    // inside the loop may start another walk. The sheet grows along: at row 0 the count becomes 1
    // and the side heading reads "1".
    long row = 0;
    if (m_pool)
        for (Talk* talk = m_pool->GetFirstTalk(); talk; talk = m_pool->GetNextTalk()) {
            SetNumberRows(row + 1, 1);
            QuickSetText(-1, row, std::to_string(row + 1).c_str());
            CUGCell cell;
            GetCell(0, row, &cell);
            cell.SetText(format_user_id(talk->m_id, 0).c_str());
            cell.SetReadOnly(TRUE);
            cell.SetAlignment(kReadOnlyAlignment);
            SetBackgroundCellColor(row, &cell);
            SetCell(0, row, &cell);
            ++row;
        }
    PostSetup();
}

void CLockListGrid::TellChanged() {
    auto* document = dynamic_cast<CObjectDoc*>(GetDocument());
    if (!document) return;
    document->SetModifiedFlag(TRUE);
    document->ShareUpdate(m_pool, nullptr, SETTINGS_CHANGED_HINT);
}

int CLockListGrid::OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param) {
    (void)id, (void)col, (void)row, (void)msg, (void)param;
    TellChanged();
    return TRUE;
}

int CLockListGrid::OnEditFinish(int col, long row, QWidget* edit, CString& text, BOOL cancelled) {
    // A cancelled edit leaves the document unmarked and skips the base class.
    if (cancelled) return TRUE;
    TellChanged();
    return CGrid::OnEditFinish(col, row, edit, text, FALSE);
}

int CLockListView::OnCreate(LPCREATESTRUCT cs) {
    if (CView::OnCreate(cs) == -1) return -1;
    // The document and the pool go in before CreateGrid, so that OnSetup finds them when it fills
    // the rows.
    m_grid.SetDocument(GetDocument());
    auto* frame = dynamic_cast<CDRMFrame*>(GetParentFrame());
    m_grid.m_pool = frame ? dynamic_cast<Pool*>(frame->m_shownObject) : nullptr;
    m_grid.CreateGrid(WS_CHILD | WS_VISIBLE, CObjectGridView::CreationRect(cs), this, OBJECT_GRID_ID);
    return 0;
}

void CLockListView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    // A size message can arrive before OnCreate has made the grid window.
    if (m_grid.m_hWnd) m_grid.MoveWindow(0, 0, cx, cy, TRUE);
}
