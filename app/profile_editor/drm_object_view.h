// The object tab's views of a DMA profile window: CDRMObjectView shows the selected profile
// object in the object grid (and fills a channel's band parameters from the band table);
// CLockListView lists the talk group ids of a system's locked-out talk groups pool, read-only.
#pragma once

#include "grid/grid.h"
#include "grid/object_grid.h"
#include "mfc/view.h"

#include "engine/scan_records.h"

class CDRMFrame;
class Pool;

inline constexpr UINT OBJECT_GRID_ID = 1234;
inline constexpr UINT ID_FILL_FROM_BAND_TABLE = 27324;
inline constexpr UINT ID_OBJECT_VIEW_LOCK_MAP = 27186;

class CDRMObjectView : public CView {
    DECLARE_DYNCREATE(CDRMObjectView)
public:
    CDRMObjectView();
    ~CDRMObjectView() override;

    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;

    void OnFillFromBandTable();
    // The band dialog; 1 when the operator chose a band (tests answer it).
    virtual int SelectBand(scan_vfo_record& record);

    CObjectGrid& Grid() { return m_grid; }

    CObjectGrid m_grid;
    CDRMFrame* m_frame = nullptr;
    RECT m_printRect{};
    BOOL m_printing = FALSE;
    int m_printPage = 0;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    void OnLockMap() {}
    DECLARE_MESSAGE_MAP()
};

class CLockListGrid : public CGrid {
    DECLARE_DYNAMIC(CLockListGrid)
public:
    void OnSetup() override;
    int OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param) override;
    int OnEditFinish(int col, long row, QWidget* edit, CString& text, BOOL cancelled) override;

    Pool* m_pool = nullptr;

private:
    void TellChanged();
};

class CLockListView : public CView {
    DECLARE_DYNCREATE(CLockListView)
public:
    CLockListGrid& Grid() { return m_grid; }
    CLockListGrid m_grid;

protected:
    void OnDraw(CDC*) override {}
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
