// The table-shaped settings of a DMA profile, each edited in a grid in the object tab: the
// service search groups, the ten custom search ranges and the ten tone-out entries. Each grid
// reads its record once when it is made and writes every accepted edit straight back.
#pragma once

#include "grid/grid.h"
#include "mfc/view.h"

#include <vector>

class DRMBlob;

inline constexpr UINT SETTINGS_GRID_ID = 1234;

// What the three grids share: the record, the row heading, the cells' kinds and the update.
class CSettingsGrid : public CGrid {
    DECLARE_DYNAMIC(CSettingsGrid)
public:
    DRMBlob* m_blob = nullptr;
    uint8_t* m_record = nullptr;

    void OnSetup() override;
    int OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param) override;
    int OnEditFinish(int col, long row, QWidget* edit, CString& text, BOOL cancelled) override;
    int OnHint(int col, long row, int section, CString* text) override;

    // The record entry a row shows; -1 for none. Ten rows headed 1-10 show entries 1-9, then 0.
    virtual int EntryOfRow(long row) const { return int((row + 1) % 10); }

protected:
    // The record: its sub-kind and size, and the identity the column widths are kept under.
    CSettingsGrid(uint32_t subKind, uint32_t size, const char* ident)
        : m_subKind(subKind), m_size(size), m_ident(ident) {}
    enum class Cell { Text, ReadOnly, DropList, Check, InvertedCheck };
    struct Column {
        const char* heading;
        Cell cell;
        short alignment;
        const char* list; // drop-list choices
        const char* tip;
        bool searchColour = false;
    };
    virtual const std::vector<Column>& Columns() const = 0;
    // The record has just been fetched.
    virtual void OnRecord() {}
    // The rows to show, entries chosen by EntryOfRow.
    virtual long RowCount() const { return 10; }
    // The cell's text (text and drop-list cells) or whether its box is set (check boxes).
    virtual std::string ShownText(int col, int entry) const = 0;
    virtual bool Checked(int col, int entry) const = 0;
    // Stores a change; `text` may be changed to what the cell then shows. False: nothing stored.
    virtual bool StoreText(int col, int entry, CString& text) = 0;
    virtual void StoreCheck(int col, int entry, bool checked) = 0;

    void FillCell(int col, long row);
    void DecorateCheck(CUGCell& cell, const Column& column, bool checked) const;
    void TellChanged();

private:
    const uint32_t m_subKind;
    const uint32_t m_size;
    const char* const m_ident;
};

class CServiceGrid : public CSettingsGrid {
    DECLARE_DYNAMIC(CServiceGrid)
public:
    CServiceGrid();
    int EntryOfRow(long row) const override;

protected:
    void OnRecord() override;
    const std::vector<Column>& Columns() const override;
    long RowCount() const override { return long(rows_.size()); }
    std::string ShownText(int col, int entry) const override;
    bool Checked(int col, int entry) const override;
    bool StoreText(int col, int entry, CString& text) override;
    void StoreCheck(int col, int entry, bool checked) override;

private:
    // Each row remembers its entry: present entries need not come first in the record.
    std::vector<int> rows_;
};

class CSearchGrid : public CSettingsGrid {
    DECLARE_DYNAMIC(CSearchGrid)
public:
    CSearchGrid();

protected:
    const std::vector<Column>& Columns() const override;
    std::string ShownText(int col, int entry) const override;
    bool Checked(int col, int entry) const override;
    bool StoreText(int col, int entry, CString& text) override;
    void StoreCheck(int col, int entry, bool checked) override;
};

class CToneOutGrid : public CSettingsGrid {
    DECLARE_DYNAMIC(CToneOutGrid)
public:
    CToneOutGrid();
    int OnHint(int col, long row, int section, CString* text) override;

protected:
    const std::vector<Column>& Columns() const override;
    std::string ShownText(int col, int entry) const override;
    bool Checked(int col, int entry) const override;
    bool StoreText(int col, int entry, CString& text) override;
    void StoreCheck(int col, int entry, bool checked) override;
};

// The view that hosts a settings grid over its whole client area.
class CSettingsGridView : public CView {
    DECLARE_DYNAMIC(CSettingsGridView)
public:
    virtual CSettingsGrid& Grid() = 0;

protected:
    void OnDraw(CDC*) override {}
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};

class CServiceView : public CSettingsGridView {
    DECLARE_DYNCREATE(CServiceView)
public:
    CSettingsGrid& Grid() override { return m_grid; }
    CServiceGrid m_grid;
};

class CSearchView : public CSettingsGridView {
    DECLARE_DYNCREATE(CSearchView)
public:
    CSettingsGrid& Grid() override { return m_grid; }
    CSearchGrid m_grid;
};

class CToneOutView : public CSettingsGridView {
    DECLARE_DYNCREATE(CToneOutView)
public:
    CSettingsGrid& Grid() override { return m_grid; }
    CToneOutGrid m_grid;
};
