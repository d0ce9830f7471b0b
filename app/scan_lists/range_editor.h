// The search-range editor: CRangeFrame, an MDI window with its "Range Tools" bar, around
// CRangeView, the object grid of one range file. Beside the grid's editing it fills the range
// from a band table, moves the range to another radio type, and edits its lock-out map.
#pragma once

#include "dravik/ui/window_bases.h"
#include "grid/object_grid.h"
#include "mfc/view.h"
#include "toolkit/frame_base.h"

#include "engine/scan_records.h"

#include <memory>

class CMultiDocTemplate;
class CRangeDoc;
class Radio;
class Range;

inline constexpr UINT IDR_RANGE_EDITOR = 27354;
inline constexpr UINT IDR_RANGE_TOOLS = 27355;
inline constexpr UINT ID_RANGE_FILL_FROM_BAND = 27324;
inline constexpr UINT ID_RANGE_RADIO_TYPE = 27181;
inline constexpr UINT ID_RANGE_LOCK_OUT_MAP = 27186;
inline constexpr const char* kRangeToolBarSection = "RangeToolBar";

class CRangeFrame : public CXTPFrameWndBase<CMDIChildFrame> {
    DECLARE_DYNCREATE(CRangeFrame)
public:
    BOOL Create(LPCSTR className, LPCSTR title, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCSTR menuName = nullptr,
                DWORD exStyle = 0, CCreateContext* context = nullptr) override;
    CXTPToolBar* ToolBar() const { return m_pToolBar; }

protected:
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CXTPToolBar* m_pToolBar = nullptr;
};

class CRangeView : public CView {
    DECLARE_DYNCREATE(CRangeView)
public:
    CRangeView();
    ~CRangeView() override;

    CRangeDoc* GetRangeDocument() const;
    CObjectGrid& Grid() { return m_grid; }
    // The radio the range is edited for (of the range's radio type; null when none).
    const Radio* RangeRadio() const { return m_radio.get(); }

    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;

    void OnFillFromBandTable();
    void OnChangeRadioType();
    void OnLockOutMap();

    // The operator's choices, through the library's dialogs (tests answer them).
    virtual int SelectBand(scan_vfo_record& record);
    virtual Radio* SelectRadio();
    virtual void EditFreeLockOutMap(Range& range);

    RECT m_printRect{};
    BYTE m_printing = 0;
    int m_printPage = 0;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    CObjectGrid m_grid;
    std::unique_ptr<Radio> m_radio;
};

// Template 27354: CRangeDoc, CRangeFrame, CRangeView.
CMultiDocTemplate* CreateRangeEditorTemplate();
// The editor's strings, icon and bar.
void AddRangeEditorResources();
