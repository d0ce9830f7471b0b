/*
 * Hosts one grid in a view: creation makes the grid as a child window, resizing stretches it over
 * the client area, and OnDraw puts out grid content only while a print job runs. Printing passes
 * its state through members: OnBeginPrinting lays out the pages and raises m_printing, OnPrint
 * stores the page number before the base class goes on to draw, and OnEndPrinting lowers the flag.
 * The band code works apart from this: it finds an object's tuning record, lets the operator fill
 * it and then names the object.
 */
#include "mfc/precompiled.h"

#include "grid/object_grid_view.h"

#include "dravik/band_select.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "mfc/document.h"
#include "mfc/print_info.h"

IMPLEMENT_DYNAMIC(CObjectGridView, CView)

BEGIN_MESSAGE_MAP(CObjectGridView, CView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

CRect CObjectGridView::CreationRect(LPCREATESTRUCT cs) {
    // Creation parameters give a size where CRect takes edges: x 10 with cx 100 has its right edge
    // at 110.
    return CRect(cs ? cs->x : 0, cs ? cs->y : 0, cs ? cs->x + cs->cx : 50, cs ? cs->y + cs->cy : 50);
}

scan_vfo_record* CObjectGridView::BandParameters(Object* object) {
    if (auto* chan = dynamic_cast<Chan*>(object)) return &chan->parm;
    if (auto* range = dynamic_cast<Range*>(object)) return &range->parm;
    if (auto* log = dynamic_cast<Log*>(object)) return &log->m_channel;
    return nullptr;
}

int CObjectGridView::OnCreate(LPCREATESTRUCT cs) {
    if (CView::OnCreate(cs) == -1) return -1;
    CObjectGrid& grid = ObjectGrid();
    grid.SetDocument(GetDocument());
    return grid.CreateGrid(WS_CHILD | WS_VISIBLE, CreationRect(cs), this, OBJECT_GRID_ID) ? 0 : -1;
}

void CObjectGridView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    CObjectGrid& grid = ObjectGrid();
    // A size message can arrive before OnCreate has made the grid's window.
    if (grid.m_hWnd) grid.MoveWindow(0, 0, cx, cy, TRUE);
}

void CObjectGridView::OnDraw(CDC* dc) {
    if (m_printing) ObjectGrid().PrintPage(dc, m_printPage);
}

// ---- Band table ----

int CObjectGridView::SelectBand(scan_vfo_record& record) {
    CBandSelect bands(nullptr);
    return bands.SelectBand(record);
}

int CObjectGridView::FillFromBandTable(Object* object) {
    scan_vfo_record* parameters = BandParameters(object);
    if (!parameters) return -1;
    if (SelectBand(*parameters) != 1) return 0;
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
    CBandSelect bands(nullptr);
    band found{};
    // The band is looked up again from the record just filled; when none is found the object keeps
    // its name, though its info text is still replaced.
    if (bands.LocateBand(*parameters, found)) object->m_name = CBandSelect::BandName(found.name);
    object->m_info = "Created from Orvane band table.";
    return 1;
}

// ---- Printing ----

BOOL CObjectGridView::OnPreparePrinting(CPrintInfo* info) {
    return DoPreparePrinting(info);
}

void CObjectGridView::OnBeginPrinting(CDC* dc, CPrintInfo* info) {
    CObjectGrid& grid = ObjectGrid();
    // PrintInit takes the last column and row as indices, hence the counts less one.
    const int pages = grid.PrintInit(dc, nullptr, 0, 0, grid.GetNumberCols() - 1, grid.GetNumberRows() - 1);
    if (info) info->SetMaxPage(UINT(pages > 0 ? pages : 1));
    m_printing = TRUE;
}

void CObjectGridView::OnPrint(CDC* dc, CPrintInfo* info) {
    if (info) {
        m_printRect = info->m_rectDraw;
        m_printPage = int(info->m_nCurPage);
    }
    CView::OnPrint(dc, info);
}

void CObjectGridView::OnEndPrinting(CDC* dc, CPrintInfo* info) {
    m_printing = FALSE;
    CView::OnEndPrinting(dc, info);
}
