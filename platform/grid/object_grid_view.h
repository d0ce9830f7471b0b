// CObjectGridView: a view that is one object grid over its whole client area, as the object
// tabs of the profile window and the group editor are. The grid is made with the view, with
// the creation rectangle and id 1234; it prints page by page; and the band table fills the
// tuning record of a channel, range or log entry.
#pragma once

#include "grid/object_grid.h"
#include "mfc/view.h"

#include "engine/scan_records.h"

class Object;

inline constexpr UINT OBJECT_GRID_ID = 1234;

class CObjectGridView : public CView {
    DECLARE_DYNAMIC(CObjectGridView)
public:
    void OnDraw(CDC* dc) override;
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;

    // The band dialog; 1 when the operator chose a band (tests answer it).
    virtual int SelectBand(scan_vfo_record& record);
    // The grid the subclass holds.
    virtual CObjectGrid& ObjectGrid() = 0;

    // The rectangle a view's creation parameters give (50 x 50 without them).
    static CRect CreationRect(LPCREATESTRUCT cs);
    // The tuning record a band fills; null for the kinds without one.
    static scan_vfo_record* BandParameters(Object* object);

    RECT m_printRect{};
    BOOL m_printing = FALSE;
    int m_printPage = 0;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    // Fills the object's tuning from the band the operator chooses, names the object after
    // the band and marks the document modified: 1 when done, 0 when the operator cancelled,
    // -1 when the object has no tuning record.
    int FillFromBandTable(Object* object);
};
