// CScanListGrid: the entry grid of a roster scan list. One row per roster entry: its kind (a
// button that replaces the entry's file), log and audio settings, its file (a button that opens
// the file's editor), and the title and info of the object the file holds.
#pragma once

#include "grid/grid.h"

#include <set>
#include <string>

class CRosterDoc;
class CRadioFrame;
class Object;
class Slot;

// Grid columns, left to right.
enum ScanListColumn { kColumnType = 0, kColumnLog, kColumnAudio, kColumnFile, kColumnTitle, kColumnInfo };
inline constexpr int kScanListColumns = 6;

inline constexpr UINT IDS_HINT_SCAN_LOG = 27661;
inline constexpr UINT IDS_HINT_SCAN_FILE = 27662;
inline constexpr UINT IDS_HINT_SCAN_TITLE = 27663;
inline constexpr UINT IDS_HINT_SCAN_INFO = 27664;
inline constexpr UINT IDS_HINT_SCAN_ROW = 27665;
inline constexpr UINT IDS_HINT_SCAN_TYPE = 27666;
inline constexpr UINT IDS_HINT_SCAN_AUDIO = 27826;
inline constexpr UINT IDD_SCAN_LIST_ENTRY = 27329;
inline constexpr UINT kGroupEditorTemplate = 30136;
inline constexpr UINT kRangeEditorTemplate = 27354;

class CScanListGrid : public CGrid {
    DECLARE_DYNAMIC(CScanListGrid)
public:
    CScanListGrid();
    ~CScanListGrid() override;

    // Rebuilds every row from the roster document.
    virtual void Fill();
    CRosterDoc* RosterDocument() const;
    // The entry shown at `row` (null past the list).
    Slot* EntryAt(long row) const;
    // Shows again the rows of the entries whose file holds `object` (changed elsewhere).
    void ShowEntriesOf(const Object* object);

    // Replaces the entry's file by `path` ("" empties it) while the radio window is paused.
    // FALSE when the new file cannot be read: the entry then keeps the file it had.
    BOOL ReplaceEntry(long row, const std::string& path);
    // Asks for the entry's new file, preset with its path and kind; FALSE when cancelled.
    virtual BOOL ChooseEntry(CString& path, CString& kind);

    int OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param) override;
    int OnEditFinish(int col, long row, QWidget* edit, CString& text, BOOL cancelled) override;
    void OnSH_LClicked(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed) override;

    void* m_groupsOnly = nullptr; // set by a window whose entries may only be groups

protected:
    void OnSetup() override;
    // The radio window the grid serves (null outside one).
    CRadioFrame* RadioFrame() const;
    void ShowRow(long row, const Slot& entry);
    void MarkModified();

private:
    // The entries' files already named as unreadable: a reload does not name them again.
    std::set<std::string> m_unreadableNamed;
};
