// CEZSearchGrid: the range grid of the easy search view. One row per roster entry, each entry a
// search range: searched or skipped, its start, stop and step, its mode, its title and the band
// it was filled from. Every accepted change marks the scan list modified and tells the view,
// which checks, saves and later applies the list; the grid never talks to the engine.
#pragma once

#include "grid/grid.h"

#include "engine/scan_records.h"

class CRosterDoc;
class Radio;
class Range;
class Slot;

// Columns, left to right.
enum EzSearchColumn { kEzSearch = 0, kEzStart, kEzStop, kEzStep, kEzMode, kEzTitle, kEzBand };
inline constexpr int kEzSearchColumns = 7;

// Sent to the easy search view by its settings pane and its grid: wParam 3 (a value changed).
inline constexpr UINT WM_EZSEARCH_CHANGED = 0x2ADF;
inline constexpr WPARAM kEzSearchValueChanged = 3;

class CEZSearchGrid : public CGrid {
    DECLARE_DYNAMIC(CEZSearchGrid)
public:
    CEZSearchGrid();
    ~CEZSearchGrid() override;

    // Rebuilds the headings and every row from the document.
    virtual void Fill();
    // Sets the seven cells of one row; a null range leaves the cells empty.
    virtual void FillRow(long row, Range* range);

    CRosterDoc* RosterDocument() const;
    Slot* EntryAt(long row) const;
    // The row's object as a range (null past the list or for another kind of object).
    Range* RangeAt(long row) const;

    // The band chooser, preset with the range's mode, edges and step; 1 when a band was chosen.
    virtual int SelectBand(scan_vfo_record& record);

    int OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param) override;
    int OnEditFinish(int col, long row, QWidget* edit, CString& text, BOOL cancelled) override;
    // A row number selects nothing, and rows are not moved.
    void OnSH_LClicked(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed) override;
    int OnSH_DragOver(long fromRow, long row) override;

    // The mode name of `code` (modulo 16) in the radio's table.
    const char* ModeName(int code) const;

    Radio* m_pRadio = nullptr;    // not owned
    CWnd* m_pOwnerView = nullptr; // the easy search view; not owned

protected:
    void OnSetup() override;
    void Changed(long row);
};

// The text colours of a searched and of a skipped range.
inline constexpr COLORREF kEzSearchOnColor = RGB(0, 128, 0);
inline constexpr COLORREF kEzSearchOffColor = RGB(192, 0, 0);
