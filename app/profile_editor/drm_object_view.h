// The object tab's views of a DMA profile window: CDRMObjectView shows the selected profile
// object in the object grid (and fills a channel's band parameters from the band table);
// CLockListView lists the talk group ids of a system's locked-out talk groups pool, read-only.
#pragma once

#include "grid/grid.h"
#include "grid/object_grid_view.h"
#include "mfc/view.h"

class CDRMFrame;
class Pool;

inline constexpr UINT ID_FILL_FROM_BAND_TABLE = 27324;
inline constexpr UINT ID_OBJECT_VIEW_LOCK_MAP = 27186;

class CDRMObjectView : public CObjectGridView {
    DECLARE_DYNCREATE(CDRMObjectView)
public:
    CDRMObjectView();
    ~CDRMObjectView() override;

    void OnInitialUpdate() override;
    CObjectGrid& ObjectGrid() override { return m_grid; }

    void OnFillFromBandTable();

    CObjectGrid& Grid() { return m_grid; }

    CObjectGrid m_grid;
    CDRMFrame* m_frame = nullptr;

protected:
    int OnCreate(LPCREATESTRUCT cs);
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
