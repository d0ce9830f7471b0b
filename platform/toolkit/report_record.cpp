/*
 * Stores the report's records, items and columns in owning vectors and gives the lookups and
 * comparisons that ordering rests on. Each Add takes a raw pointer, stamps the object with its
 * position and keeps it; a null pointer adds nothing. A cell is reached from a record through a
 * column's item index, and the item found there supplies its caption and order. Lookups by
 * position answer null when out of range, so callers must test the result.
 */
#include "mfc/precompiled.h"

#include "toolkit/report_record.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CXTPReportRecordItem, CObject)
IMPLEMENT_DYNAMIC(CXTPReportRecordItemPreview, CXTPReportRecordItem)
IMPLEMENT_DYNAMIC(CXTPReportRecord, CObject)

// CXTPReportRecordItem

CString CXTPReportRecordItem::GetCaption(CXTPReportColumn*) {
    return caption_;
}

// Grouping follows the shown caption unless a derived item overrides this, for example to put many
// values under one heading.
CString CXTPReportRecordItem::GetGroupCaption(CXTPReportColumn* column) {
    return GetCaption(column);
}

int CXTPReportRecordItem::Compare(CXTPReportColumn* column, CXTPReportRecordItem* other) {
    // A missing item counts as smaller, so this one comes after it.
    if (!other) return 1;
    // Both captions come from the virtual GetCaption, so an item that only overrides its caption
    // is also ordered by it; "apple" and "Apple" compare as 0.
    return GetCaption(column).CompareNoCase(other->GetCaption(column));
}

int CXTPReportRecordItem::CompareGroupCaption(CXTPReportColumn* column, CXTPReportRecordItem* other) {
    if (!other) return 1;
    return GetGroupCaption(column).CompareNoCase(other->GetGroupCaption(column));
}

void CXTPReportRecordItem::OnEditChanged(XTP_REPORTRECORDITEM_ARGS*, LPCSTR text) {
    SetCaption(text);
}

void CXTPReportRecordItem::GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS*, XTP_REPORTRECORDITEM_METRICS*) {}

// CXTPReportRecord

CXTPReportRecord::~CXTPReportRecord() = default;

CXTPReportRecordItem* CXTPReportRecord::AddItem(CXTPReportRecordItem* item) {
    if (!item) return nullptr;
    item->record_ = this;
    // Taken before the item is stored, so the size is its position: the first item gets 0. Items
    // must therefore be added in the order the columns' item indexes expect.
    item->index_ = int(items_.size());
    items_.emplace_back(item);
    return item;
}

CXTPReportRecordItem* CXTPReportRecord::GetItem(int index) const {
    return index >= 0 && index < int(items_.size()) ? items_[size_t(index)].get() : nullptr;
}

CXTPReportRecordItem* CXTPReportRecord::GetItem(const CXTPReportColumn* column) const {
    return column ? GetItem(column->GetItemIndex()) : nullptr;
}

void CXTPReportRecord::SetPreviewItem(CXTPReportRecordItemPreview* item) {
    // Frees the previous preview item; the new one gets its record but keeps index -1, as it is
    // not among the items.
    preview_.reset(item);
    if (item) item->record_ = this;
}

void CXTPReportRecord::GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS*, XTP_REPORTRECORDITEM_METRICS*) {}

// CXTPReportRecords

CXTPReportRecord* CXTPReportRecords::Add(CXTPReportRecord* record) {
    if (!record) return nullptr;
    record->index_ = int(records_.size());
    records_.emplace_back(record);
    return record;
}

void CXTPReportRecords::RemoveAt(int index) {
    // Later records move up but keep their stored index: after removing the first of three,
    // GetAt(0) answers the record whose GetIndex is 1.
    if (index >= 0 && index < int(records_.size())) records_.erase(records_.begin() + index);
}

CXTPReportRecord* CXTPReportRecords::GetAt(int index) const {
    return index >= 0 && index < int(records_.size()) ? records_[size_t(index)].get() : nullptr;
}

// CXTPReportColumn

CXTPReportColumn::CXTPReportColumn(int itemIndex, LPCSTR caption, int width, BOOL autoSize, int iconId,
                                   BOOL sortable, BOOL visible)
    : itemIndex_(itemIndex), caption_(caption ? caption : ""), width_(std::max(0, width)),
      sortable_(sortable), autoSize_(autoSize), visible_(visible), iconId_(iconId) {}

void CXTPReportColumn::SetWidth(int width) {
    width_ = std::max(width, minWidth_);
}

void CXTPReportColumn::SetMinWidth(int width) {
    minWidth_ = std::max(0, width);
    // Raising the minimum from 0 to 60 widens a column of 40 to 60; lowering it leaves the width
    // alone.
    width_ = std::max(width_, minWidth_);
}

// CXTPReportColumnOrder

void CXTPReportColumnOrder::Add(CXTPReportColumn* column, BOOL ascending) {
    if (!column) return;
    const int existing = IndexOf(column);
    // A column appears once at most. Adding it again moves it to the end with the new direction:
    // A, B then A descending gives B, A descending.
    if (existing >= 0) keys_.erase(keys_.begin() + existing);
    keys_.emplace_back(column, ascending);
}

CXTPReportColumn* CXTPReportColumnOrder::GetAt(int index) const {
    return index >= 0 && index < int(keys_.size()) ? keys_[size_t(index)].first : nullptr;
}

BOOL CXTPReportColumnOrder::IsAscending(int index) const {
    return index >= 0 && index < int(keys_.size()) ? keys_[size_t(index)].second : TRUE;
}

int CXTPReportColumnOrder::IndexOf(const CXTPReportColumn* column) const {
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i].first == column) return int(i);
    return -1;
}

// CXTPReportColumns

CXTPReportColumn* CXTPReportColumns::Add(CXTPReportColumn* column) {
    if (!column) return nullptr;
    column->index_ = int(columns_.size());
    columns_.emplace_back(column);
    return column;
}

CXTPReportColumn* CXTPReportColumns::GetAt(int index) const {
    return index >= 0 && index < int(columns_.size()) ? columns_[size_t(index)].get() : nullptr;
}

// When several columns show the same item, the first added is found.
CXTPReportColumn* CXTPReportColumns::Find(int itemIndex) const {
    for (const auto& column : columns_)
        if (column->GetItemIndex() == itemIndex) return column.get();
    return nullptr;
}

void CXTPReportColumns::Clear() {
    // Both orders hold bare pointers to the columns freed below, so they must be emptied too or
    // they would dangle.
    sortOrder_.Clear();
    groupOrder_.Clear();
    columns_.clear();
}

// CXTPReportRows

CXTPReportRow* CXTPReportRows::GetAt(int index) const {
    return index >= 0 && index < int(rows_.size()) ? rows_[size_t(index)].get() : nullptr;
}
