// The report control's data: columns, records and their items. A record holds one item per
// column's item index (the column names which item it shows), an optional preview item shown
// under its row, and keeps the index it got when added to the control for as long as the
// control lives; a record that must disappear for a while is hidden. Items give their caption,
// group caption and order (Compare, CompareGroupCaption); derived items override them.
#pragma once

#include "mfc/cstr.h"
#include "mfc/object.h"
#include "mfc/win_defs.h"

#include <memory>
#include <utility>
#include <vector>

class CXTPReportColumn;
class CXTPReportControl;
class CXTPReportRecord;
class CXTPReportRow;
class CXTPReportRecordItem;

// What a row is drawn with; a record or item changes it in GetItemMetrics.
struct XTP_REPORTRECORDITEM_METRICS {
    COLORREF clrForeground = 0;
    COLORREF clrBackground = 0;
    BOOL bBold = FALSE;
};

// The cell being drawn: the control, its row (GetIndex: the row index as the control shows it),
// the column (null for a preview item) and the item.
struct XTP_REPORTRECORDITEM_DRAWARGS {
    CXTPReportControl* pControl = nullptr;
    CXTPReportRow* pRow = nullptr;
    CXTPReportColumn* pColumn = nullptr;
    CXTPReportRecordItem* pItem = nullptr;
};

// The cell an edit or click concerns.
struct XTP_REPORTRECORDITEM_ARGS {
    CXTPReportControl* pControl = nullptr;
    CXTPReportRow* pRow = nullptr;
    CXTPReportColumn* pColumn = nullptr;
    CXTPReportRecordItem* pItem = nullptr;
};

class CXTPReportRecordItem : public CObject {
    DECLARE_DYNAMIC(CXTPReportRecordItem)
public:
    CXTPReportRecordItem() = default;
    explicit CXTPReportRecordItem(LPCSTR caption) : caption_(caption ? caption : "") {}

    virtual CString GetCaption(CXTPReportColumn* column);
    virtual CString GetGroupCaption(CXTPReportColumn* column);
    // Negative, zero or positive as this item comes before, with or after `other`; the default
    // compares the captions ignoring case.
    virtual int Compare(CXTPReportColumn* column, CXTPReportRecordItem* other);
    virtual int CompareGroupCaption(CXTPReportColumn* column, CXTPReportRecordItem* other);
    // An in-place edit committed `text`; the default takes it as the caption.
    virtual void OnEditChanged(XTP_REPORTRECORDITEM_ARGS* args, LPCSTR text);
    virtual void GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS* drawArgs,
                                XTP_REPORTRECORDITEM_METRICS* metrics);

    void SetCaption(LPCSTR caption) { caption_ = caption ? caption : ""; }
    int GetIconIndex() const { return icon_; }
    void SetIconIndex(int icon) { icon_ = icon; }
    BOOL IsFocusable() const { return focusable_; }
    void SetFocusable(BOOL focusable) { focusable_ = focusable; }
    BOOL IsEditable() const { return editable_; }
    void SetEditable(BOOL editable) { editable_ = editable; }
    CXTPReportRecord* GetRecord() const { return record_; }
    // The item's position in its record; -1 for a preview item or before it is added.
    int GetIndex() const { return index_; }
    virtual BOOL IsPreviewItem() const { return FALSE; }

protected:
    CString caption_;

private:
    friend class CXTPReportRecord;
    CXTPReportRecord* record_ = nullptr;
    int index_ = -1;
    int icon_ = -1;
    BOOL focusable_ = TRUE;
    BOOL editable_ = TRUE;
};

// The text shown under a record's row in preview mode.
class CXTPReportRecordItemPreview : public CXTPReportRecordItem {
    DECLARE_DYNAMIC(CXTPReportRecordItemPreview)
public:
    explicit CXTPReportRecordItemPreview(LPCSTR text = nullptr) : CXTPReportRecordItem(text) {}
    CString GetPreviewText() { return GetCaption(nullptr); }
    void SetPreviewText(LPCSTR text) { SetCaption(text); }
    BOOL IsPreviewItem() const override { return TRUE; }
};

class CXTPReportRecord : public CObject {
    DECLARE_DYNAMIC(CXTPReportRecord)
public:
    CXTPReportRecord() = default;
    ~CXTPReportRecord() override;

    // Takes ownership; answers the item.
    CXTPReportRecordItem* AddItem(CXTPReportRecordItem* item);
    int GetItemCount() const { return int(items_.size()); }
    // Null when `index` is out of range.
    CXTPReportRecordItem* GetItem(int index) const;
    // The item a column shows (its item index); null when the record has none there.
    CXTPReportRecordItem* GetItem(const CXTPReportColumn* column) const;
    // Takes ownership of `item` (null removes the preview).
    void SetPreviewItem(CXTPReportRecordItemPreview* item);
    CXTPReportRecordItemPreview* GetItemPreview() const { return preview_.get(); }
    virtual void GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS* drawArgs,
                                XTP_REPORTRECORDITEM_METRICS* metrics);

    BOOL IsVisible() const { return visible_; }
    void SetVisible(BOOL visible) { visible_ = visible; }
    // The index the control gave it; -1 before it is added.
    int GetIndex() const { return index_; }

private:
    friend class CXTPReportRecords;
    std::vector<std::unique_ptr<CXTPReportRecordItem>> items_;
    std::unique_ptr<CXTPReportRecordItemPreview> preview_;
    BOOL visible_ = TRUE;
    int index_ = -1;
};

// The control's records, owned, in the order added.
class CXTPReportRecords {
public:
    CXTPReportRecord* Add(CXTPReportRecord* record);
    int GetCount() const { return int(records_.size()); }
    CXTPReportRecord* GetAt(int index) const;
    void RemoveAll() { records_.clear(); }
    // Frees the record at `index`; the later ones move up.
    void RemoveAt(int index);

private:
    std::vector<std::unique_ptr<CXTPReportRecord>> records_;
};

class CXTPReportColumn {
public:
    CXTPReportColumn(int itemIndex, LPCSTR caption, int width, BOOL autoSize = TRUE, int iconId = -1,
                     BOOL sortable = TRUE, BOOL visible = TRUE);

    int GetItemIndex() const { return itemIndex_; }
    // The position among the control's columns.
    int GetIndex() const { return index_; }
    CString GetCaption() const { return caption_; }
    void SetCaption(LPCSTR caption) { caption_ = caption ? caption : ""; }
    int GetWidth() const { return width_; }
    // Never below the minimum width.
    void SetWidth(int width);
    int GetMinWidth() const { return minWidth_; }
    // Raises the width when it is below.
    void SetMinWidth(int width);
    int GetAlignment() const { return alignment_; }
    void SetAlignment(int alignment) { alignment_ = alignment; }
    BOOL IsResizable() const { return resizable_; }
    void EnableResize(BOOL resizable) { resizable_ = resizable; }
    BOOL IsSortable() const { return sortable_; }
    void SetSortable(BOOL sortable) { sortable_ = sortable; }
    BOOL IsAutoSize() const { return autoSize_; }
    void SetAutoSize(BOOL autoSize) { autoSize_ = autoSize; }
    BOOL IsVisible() const { return visible_; }
    void SetVisible(BOOL visible) { visible_ = visible; }
    int GetIconID() const { return iconId_; }

private:
    friend class CXTPReportColumns;
    int itemIndex_;
    int index_ = -1;
    CString caption_;
    int width_;
    int minWidth_ = 0;
    int alignment_ = DT_LEFT;
    BOOL resizable_ = TRUE;
    BOOL sortable_;
    BOOL autoSize_;
    BOOL visible_;
    int iconId_;
};

// A sort or group order: columns with their direction, the first the main key.
class CXTPReportColumnOrder {
public:
    void Add(CXTPReportColumn* column, BOOL ascending = TRUE);
    void Clear() { keys_.clear(); }
    int GetCount() const { return int(keys_.size()); }
    // Null when out of range.
    CXTPReportColumn* GetAt(int index) const;
    BOOL IsAscending(int index) const;
    // The column's position in the order, -1 when absent.
    int IndexOf(const CXTPReportColumn* column) const;

private:
    std::vector<std::pair<CXTPReportColumn*, BOOL>> keys_;
};

class CXTPReportColumns {
public:
    // Takes ownership; answers the column.
    CXTPReportColumn* Add(CXTPReportColumn* column);
    int GetCount() const { return int(columns_.size()); }
    CXTPReportColumn* GetAt(int index) const;
    // The column showing item `itemIndex`; null when none.
    CXTPReportColumn* Find(int itemIndex) const;
    CXTPReportColumnOrder* GetSortOrder() { return &sortOrder_; }
    CXTPReportColumnOrder* GetGroupsOrder() { return &groupOrder_; }
    void Clear();

private:
    std::vector<std::unique_ptr<CXTPReportColumn>> columns_;
    CXTPReportColumnOrder sortOrder_;
    CXTPReportColumnOrder groupOrder_;
};

// A shown row: a record's, or a group heading of a group column (depth from 0).
class CXTPReportRow {
public:
    CXTPReportRecord* GetRecord() const { return record_; }
    BOOL IsGroupRow() const { return record_ == nullptr; }
    CString GetGroupCaption() const { return groupCaption_; }
    int GetGroupLevel() const { return level_; }
    // The row's index among the shown rows.
    int GetIndex() const { return index_; }

private:
    friend class CXTPReportControl;
    CXTPReportRecord* record_ = nullptr;
    CString groupCaption_;
    int level_ = 0;
    int index_ = -1;
};

// The control's shown rows after Populate.
class CXTPReportRows {
public:
    int GetCount() const { return int(rows_.size()); }
    CXTPReportRow* GetAt(int index) const;

private:
    friend class CXTPReportControl;
    std::vector<std::unique_ptr<CXTPReportRow>> rows_;
};
