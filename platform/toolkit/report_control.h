// The report control: a grid of records (report_record.h) under a header of columns, shown
// through a Qt item view. Populate builds the shown rows again from the records: hidden
// records and those the filter text leaves out are skipped, the rest are ordered by the group
// order then the sort order, and with ShowItemsInGroups a heading row starts each group. In
// preview mode a record's preview item shows as a line under its row.
//
// The owner (parent) hears through WM_NOTIFY with an XTP_NM_REPORTRECORDITEM: a click on a
// row's cell (NM_REPORT_ITEMCLICK), a double click (NM_DBLCLK), a committed in-place edit
// (NM_REPORT_VALUECHANGED, after the item's OnEditChanged) and a header click
// (NM_REPORT_HEADERCLICK; pRow and pItem null).
#pragma once

#include "toolkit/print_table.h"
#include "toolkit/report_record.h"

#include "mfc/gdi.h"
#include "mfc/view.h"
#include "mfc/wnd.h"

#include <memory>

class CImageList;
class QTreeView;

inline constexpr UINT NM_REPORT_ITEMCLICK = UINT(0 - 60);
inline constexpr UINT NM_REPORT_VALUECHANGED = UINT(0 - 57);
inline constexpr UINT NM_REPORT_HEADERCLICK = UINT(0 - 62);

struct XTP_NM_REPORTRECORDITEM {
    NMHDR hdr;
    CXTPReportRow* pRow = nullptr;
    CXTPReportRecordItem* pItem = nullptr;
    CXTPReportColumn* pColumn = nullptr;
    POINT pt{0, 0};
};

enum XTPReportGridStyle {
    xtpReportGridNoLines = 0,
    xtpReportGridSmallDots = 1,
    xtpReportGridLargeDots = 2,
    xtpReportGridDashes = 3,
    xtpReportGridSolid = 4,
};

// A paint colour: its standard value, or a custom one when set.
class CXTPPaintManagerColor {
public:
    CXTPPaintManagerColor() = default;
    void SetStandardValue(COLORREF color) { standard_ = color; }
    void SetCustomValue(COLORREF color) { custom_ = color, hasCustom_ = true; }
    void SetDefaultValue() { hasCustom_ = false; }
    BOOL IsCustomValue() const { return hasCustom_; }
    COLORREF GetStandardColor() const { return standard_; }
    operator COLORREF() const { return hasCustom_ ? custom_ : standard_; }

private:
    COLORREF standard_ = 0;
    COLORREF custom_ = 0;
    bool hasCustom_ = false;
};

// Colours, fonts and row height of a report. RefreshMetrics sets them from the platform's look;
// a program's paint manager changes them after the base's refresh.
class CXTPReportPaintManager : public CObject {
    DECLARE_DYNAMIC(CXTPReportPaintManager)
public:
    CXTPReportPaintManager();
    ~CXTPReportPaintManager() override;
    virtual void RefreshMetrics();
    int GetRowHeight() const { return m_nRowHeight; }

    CXTPPaintManagerColor m_clrControlBack;
    CXTPPaintManagerColor m_clrWindowText;
    CXTPPaintManagerColor m_clrHighlight;
    CXTPPaintManagerColor m_clrHighlightText;
    CXTPPaintManagerColor m_clrGridLine;
    CXTPPaintManagerColor m_clrGroupShadeBack;
    CXTPPaintManagerColor m_clrGroupRowText;
    CXTPPaintManagerColor m_clrPreviewText;
    CFont m_fontText;
    CFont m_fontBoldText;
    CFont m_fontCaption;
    CFont m_fontPreview;
    int m_nRowHeight = 18;
    BOOL m_bShadeGroupHeadings = FALSE;
    BOOL m_bGroupRowTextBold = FALSE;
    BOOL m_bHideSelection = FALSE;
    BOOL m_bDrawSortTriangleAlways = TRUE;
    XTPReportGridStyle m_verticalGrid = xtpReportGridSolid;
    XTPReportGridStyle m_horizontalGrid = xtpReportGridSolid;
};

class CXTPReportHeader {
public:
    void ShowItemsInGroups(BOOL show) { showInGroups_ = show; }
    BOOL IsShowItemsInGroups() const { return showInGroups_; }
    // Whether a click on a sortable column's header sorts by it (after the owner heard it).
    void AllowColumnSort(BOOL allow) { allowSort_ = allow; }
    BOOL IsAllowColumnSort() const { return allowSort_; }

private:
    BOOL showInGroups_ = FALSE;
    BOOL allowSort_ = TRUE;
};

class CXTPReportControl : public CWnd {
    DECLARE_DYNCREATE(CXTPReportControl)
public:
    CXTPReportControl();
    ~CXTPReportControl() override;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    CXTPReportColumn* AddColumn(CXTPReportColumn* column);
    CXTPReportColumns* GetColumns() { return &columns_; }
    // Takes ownership; the record keeps the index it gets here.
    CXTPReportRecord* AddRecord(CXTPReportRecord* record);
    CXTPReportRecords* GetRecords() { return &records_; }
    // Drops every record and row.
    void ResetContent();
    // Frees the record at `index` (a list that keeps its newest records); no row is shown
    // until the next Populate.
    void RemoveRecordAt(int index);
    // Builds the shown rows again: visibility, filter, group and sort order. The top row stays.
    virtual void Populate();
    CXTPReportRows* GetRows() { return &rows_; }

    // Plain text (no wildcards) a record must contain, ignoring case, in one of its captions
    // or its preview text; empty shows every record. Takes effect at Populate.
    void SetFilterText(LPCSTR text) { filter_ = text ? text : ""; }
    CString GetFilterText() const { return filter_; }
    void EnablePreviewMode(BOOL enable);
    BOOL IsPreviewMode() const { return preview_; }
    CXTPReportHeader* GetReportHeader() { return &header_; }

    CXTPReportPaintManager* GetPaintManager() const { return paint_.get(); }
    // Takes ownership and refreshes its metrics.
    void SetPaintManager(CXTPReportPaintManager* paintManager);
    // Not owned; items show its image of their icon index.
    void SetImageList(CImageList* images);
    CImageList* GetImageList() const { return images_; }
    void SetGridStyle(BOOL vertical, XTPReportGridStyle style);
    XTPReportGridStyle GetGridStyle(BOOL vertical) const;
    void SetMultipleSelection(BOOL multiple);
    BOOL IsMultipleSelection() const { return multiple_; }
    // A cell's tool tip is its caption.
    BOOL EnableToolTips(BOOL enable = TRUE);
    void ShadeGroupHeadings(BOOL shade) { paint_->m_bShadeGroupHeadings = shade; }
    void SetGroupRowsBold(BOOL bold) { paint_->m_bGroupRowTextBold = bold; }
    // In-place editing of focusable, editable items.
    void AllowEdit(BOOL allow) { allowEdit_ = allow; }
    BOOL IsAllowEdit() const { return allowEdit_; }

    int GetTopRowIndex() const;
    void SetTopRow(int index);
    CXTPReportRow* GetFocusedRow() const;
    void SetFocusedRow(CXTPReportRow* row);
    void RedrawControl();
    // The shown row of a record; null when the record is not shown.
    CXTPReportRow* FindRow(const CXTPReportRecord* record) const;
    // The colours a cell is drawn with: the paint manager's, then the record's and item's
    // GetItemMetrics.
    XTP_REPORTRECORDITEM_METRICS CellMetrics(CXTPReportRow* row, CXTPReportColumn* column, BOOL previewLine);

    QTreeView* View() const;

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    void OnWidgetAttached() override;

private:
    friend class ReportModel;
    void ApplyColumns();
    void OnHeaderClick(int section);
    LRESULT Notify(UINT code, CXTPReportRow* row, CXTPReportColumn* column);

    CXTPReportColumns columns_;
    CXTPReportRecords records_;
    CXTPReportRows rows_;
    CXTPReportHeader header_;
    std::unique_ptr<CXTPReportPaintManager> paint_;
    CImageList* images_ = nullptr;
    CString filter_;
    BOOL preview_ = FALSE;
    BOOL multiple_ = FALSE;
    BOOL tips_ = FALSE;
    BOOL allowEdit_ = FALSE;
    class ReportModel* model_ = nullptr;
};

// A view that is a report control (child id 100, so the view's map takes its notifications);
// it prints the shown rows (a page per screenful of the
// printable area) and previews them through the view's printing.
class CXTPReportView : public CView {
    DECLARE_DYNCREATE(CXTPReportView)
public:
    CXTPReportView();
    CXTPReportControl& GetReportCtrl() { return report_; }

    // What a printed page shows: the shown rows under the columns' headings, and what the
    // view adds (PreparePrintedTable).
    PrintedTable PrintedRows();

protected:
    // A view adds its title line and page numbers here.
    virtual void PreparePrintedTable(PrintedTable& /*table*/) {}
    void OnDraw(CDC*) override {}
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    void OnSetFocus(CWnd* oldWnd);
    DECLARE_MESSAGE_MAP()

private:
    CXTPReportControl report_;
};
