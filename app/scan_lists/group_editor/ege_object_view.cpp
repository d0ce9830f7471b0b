/*
 * Shows the object currently selected in the group editor's frame in a grid, and carries the
 * frame's edit, band and print commands to it. The grid and the frame pointer are set on creation,
 * and the first update loads the object. Edit commands go straight to the grid; filling from the
 * band table writes into the object's own tuning record and then has the grid redraw it. Printing
 * sets a flag and a page number that OnDraw reads, so the begin, print and end steps must run in
 * that order.
 */
#include "scan_lists/group_editor/ege_object_view.h"

#include "scan_lists/group_editor/ege_frame.h"
#include "scan_lists/group_editor/ege_tree_view.h"

#include "dravik/band_select.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/ui/object_doc.h"
#include "mfc/print_info.h"

IMPLEMENT_DYNCREATE(CEGEObjectView, CView)

namespace {

constexpr UINT kEditClearSelected = 57632;
constexpr UINT kEditClearAll = 57633;
constexpr UINT kEditCopy = 57634;
constexpr UINT kEditCut = 57635;
constexpr UINT kEditFindText = 57636;
constexpr UINT kEditPaste = 57637;
constexpr UINT kEditReplace = 57641;
constexpr UINT kEditSelectAll = 57642;
constexpr UINT kFind = 27142;
constexpr UINT kDeselectAll = 27148;
constexpr UINT kColourFirst = 27051; // "Black" .. "Orange"
constexpr UINT kColourLast = 27058;
constexpr UINT kLockOutMap = 27186;
constexpr UINT kTakenAndIgnored = 27166;

} // namespace

// Both find commands run the same handler, and the colour commands share one that works out the
// colour from the command's number.
BEGIN_MESSAGE_MAP(CEGEObjectView, CView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
ON_COMMAND(kEditCopy, OnEditCopy)
ON_COMMAND(kEditCut, OnEditCut)
ON_COMMAND(kEditPaste, OnEditPaste)
ON_COMMAND(kEditClearSelected, OnEditClearSelected)
ON_COMMAND(kEditClearAll, OnEditClearAll)
ON_COMMAND(kEditFindText, OnEditFind)
ON_COMMAND(kFind, OnEditFind)
ON_COMMAND(kEditReplace, OnEditReplace)
ON_COMMAND(kEditSelectAll, OnEditSelectAll)
ON_COMMAND(kDeselectAll, OnDeselectAll)
ON_COMMAND_RANGE(kColourFirst, kColourLast, OnChangeColor)
ON_COMMAND(ID_GROUP_FILL_FROM_BAND_TABLE, OnFillFromBandTable)
ON_COMMAND(kLockOutMap, OnIgnored)
ON_COMMAND(kTakenAndIgnored, OnIgnored)
END_MESSAGE_MAP()

namespace {

CRect CreationRect(LPCREATESTRUCT cs) {
    // Turns position and size into edges: x 10 with cx 200 gives a right edge of 210. Without a
    // creation record the result is a 50 by 50 square at the origin.
    return CRect(cs ? cs->x : 0, cs ? cs->y : 0, cs ? cs->x + cs->cx : 50, cs ? cs->y + cs->cy : 50);
}

// The tuning record a band fills; null for the kinds without one (group, bank, user ID).
scan_vfo_record* BandParameters(Object* object) {
    // The result points into the object itself, so whatever is written through it changes the
    // object at once. A null object fails all three casts and gives null.
    if (auto* chan = dynamic_cast<Chan*>(object)) return &chan->parm;
    if (auto* range = dynamic_cast<Range*>(object)) return &range->parm;
    if (auto* log = dynamic_cast<Log*>(object)) return &log->m_channel;
    return nullptr;
}

} // namespace

CEGEObjectView::CEGEObjectView() = default;
CEGEObjectView::~CEGEObjectView() = default;

// Returning -1 makes Windows give up creating the view, so a view without its grid does not come
// into being. The frame pointer stays null under another kind of frame, and the methods that use
// it test for that.
int CEGEObjectView::OnCreate(LPCREATESTRUCT cs) {
    if (CView::OnCreate(cs) == -1) return -1;
    m_grid.SetDocument(GetDocument());
    if (!m_grid.CreateGrid(WS_CHILD | WS_VISIBLE, CreationRect(cs), this, IDC_GROUP_OBJECT_GRID)) return -1;
    m_frame = dynamic_cast<CEGEFrame*>(GetParentFrame());
    return 0;
}

void CEGEObjectView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    // Size messages can arrive before the grid window exists.
    if (m_grid.m_hWnd) m_grid.MoveWindow(0, 0, cx, cy, TRUE);
}

void CEGEObjectView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    Object* shown = m_frame ? m_frame->m_currentObject : nullptr;
    // The radio stays owned by the tree view; the grid is given a plain pointer, null when there
    // is no frame or tree view.
    const Radio* radio = m_frame && m_frame->m_treeView ? m_frame->m_treeView->m_radio.get() : nullptr;
    m_grid.LoadObject(shown, radio, dynamic_cast<CObjectDoc*>(GetDocument()));
}

void CEGEObjectView::OnDraw(CDC* dc) {
    // On screen the grid is a child window that paints itself; drawing here is needed only for a
    // printed page.
    if (m_printing) m_grid.PrintPage(dc, m_printPage);
}

// ---- Editing ----

void CEGEObjectView::OnEditCopy() {
    m_grid.OnEditCopy(0);
}
void CEGEObjectView::OnEditCut() {
    m_grid.OnEditCopy(1);
}
void CEGEObjectView::OnEditClearSelected() {
    m_grid.OnEditClearSelected();
}
void CEGEObjectView::OnEditClearAll() {
    m_grid.OnEditClearAll();
}
// The grid finds the next cell with the current cell's text.
void CEGEObjectView::OnEditFind() {
    // An empty current cell gives nothing to look for, so the command then does nothing.
    const CString text = m_grid.QuickGetText(m_grid.GetCurrentCol(), m_grid.GetCurrentRow());
    if (!text.IsEmpty()) m_grid.OnEditFind(text);
}
void CEGEObjectView::OnEditReplace() {
    MessageBeep(MB_ICONINFORMATION);
}
void CEGEObjectView::OnEditSelectAll() {
    m_grid.OnEditSelectAll();
}
void CEGEObjectView::OnDeselectAll() {
    m_grid.ClearSelections();
    m_grid.RedrawAll();
}
void CEGEObjectView::OnChangeColor(UINT id) {
    // Turns the command into a zero-based colour number: 27051 gives 0 and 27058 gives 7.
    m_grid.OnEditChangeColor(int(id - kColourFirst));
}

// ---- Band table ----

int CEGEObjectView::SelectBand(scan_vfo_record& record) {
    CBandSelect bands(nullptr);
    return bands.SelectBand(record);
}

// Lets the operator choose a band and copies it into the current object, then names the object
// after the band.
void CEGEObjectView::OnFillFromBandTable() {
    Object* object = m_frame ? m_frame->m_currentObject : nullptr;
    scan_vfo_record* parameters = BandParameters(object);
    // Also true when no object is selected, so object is not null in the lines below.
    if (!parameters) {
        // A group, bank or user ID has no tuning record to take the band.
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    // The chooser works on the object's own record, not on a copy. A result other than 1 leaves
    // before the document is marked or the name changed.
    if (SelectBand(*parameters) != 1) return;
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
    CBandSelect bands(nullptr);
    band found{};
    // The band is looked up again from the record just filled, to get its name. If none is found
    // the old name stays, while the info text is replaced either way.
    if (bands.LocateBand(*parameters, found)) object->m_name = CBandSelect::BandName(found.name);
    object->m_info = "Created from Orvane band table.";
    m_grid.RedrawObject(object);
    Invalidate(TRUE);
}

// ---- Printing ----

BOOL CEGEObjectView::OnPreparePrinting(CPrintInfo* info) {
    return DoPreparePrinting(info);
}

void CEGEObjectView::OnBeginPrinting(CDC* dc, CPrintInfo* info) {
    // Columns and rows count from 0, so the last of each is the count less one. A page count of 0
    // or less is raised to 1, which leaves the print job a valid page range.
    const int pages =
        m_grid.PrintInit(dc, nullptr, 0, 0, m_grid.GetNumberCols() - 1, m_grid.GetNumberRows() - 1);
    if (info) info->SetMaxPage(UINT(pages > 0 ? pages : 1));
    m_printing = TRUE;
}

void CEGEObjectView::OnPrint(CDC* dc, CPrintInfo* info) {
    if (info) {
        // Must be stored before the base call, because CView::OnPrint calls OnDraw, which prints
        // the page held in m_printPage.
        m_printRect = info->m_rectDraw;
        m_printPage = int(info->m_nCurPage);
    }
    CView::OnPrint(dc, info);
}

void CEGEObjectView::OnEndPrinting(CDC* dc, CPrintInfo* info) {
    // Cleared so that later screen painting does not go through the grid's page printing.
    m_printing = FALSE;
    CView::OnEndPrinting(dc, info);
}
