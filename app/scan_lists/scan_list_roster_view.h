// CScanListRosterView: a roster scan list (.qws) in the entry grid. The "Scan List" tab of a
// radio window in scanning view, and of the signal recorder and traffic windows.
#pragma once

#include "scan_lists/scan_list_grid.h"
#include "scan_lists/scan_list_view.h"

inline constexpr UINT kScanListGridId = 1234;
inline constexpr UINT IDI_SCAN_LIST_ROSTER = 27332;

class CRosterDoc;

// Opening another roster into a scan list's document, as every roster-shaped tab does: the
// current roster is saved with its entries, released, and the roster at `path` read.
void OpenRosterFile(CRosterDoc& document, const CString& path);
// The chooser of rosters in the documents folder: the chosen file, "" when cancelled.
CString ChooseRosterFile(CWnd* parent);

class CScanListRosterView : public CScanListView {
    DECLARE_DYNCREATE(CScanListRosterView)
public:
    CScanListRosterView();
    ~CScanListRosterView() override;

    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void ReloadView() override;
    // An entry's object another window changed (renamed) is shown as it is now.
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    // Keeps the current roster on disk, then shows the roster at `path`.
    void OpenFile(CString path) override;
    // Lets the operator choose another roster; TRUE when one was opened.
    BOOL SelectFile(const char* path) override;
    // The roster file chosen by SelectFile ("" keeps the current one); the chooser's work.
    virtual CString ChooseRoster();

    CScanListGrid& Grid() { return m_grid; }
    // The traffic analyzer's tab: its entries may only be group files.
    void OfferGroupsOnly() override { m_grid.m_groupsOnly = this; }

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    CScanListGrid m_grid;
};
