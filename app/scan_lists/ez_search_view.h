// CEZSearchView: the "EZ Search" tab of a radio window in easy-search view. Every entry of the
// window's roster is a search range; the settings pane on the left chooses how they are
// searched (strategy, bandwidth, recording, delay, air time limit and lock-out), the range grid
// on the right edits them. Each accepted change is checked and saved at once, and three seconds
// after the last one the view applies everything to the running search. A channel that stays
// on the air for the time limit is locked out as the radio view logs its hit.
#pragma once

#include "scan_lists/ez_search_grid.h"
#include "scan_lists/scan_list_view.h"

#include "toolkit/property_grid.h"

#include <string>

class CAudioRec;
class Log;

inline constexpr UINT kEzSearchPaneId = 28245;
inline constexpr UINT_PTR kEzSearchApplyTimer = 1;
inline constexpr UINT kEzSearchApplyDelayMs = 3000;

// The copy of a scan list kept as it was before EZ Search turned its entries into ranges.
inline std::string EzSearchListCopy(const std::string& list) {
    return list + ".bak";
}

// The settings pane: passes its change notices to the view as WM_EZSEARCH_CHANGED.
class CEZSearchProp : public CXTPPropertyGrid {
public:
    LRESULT ForwardNotification(WPARAM wParam, LPARAM lParam) override;
    CWnd* m_pNotifyWnd = nullptr;
};

class CEZSearchView : public CScanListView, public CEzSearchPane {
    DECLARE_DYNCREATE(CEZSearchView)
public:
    CEZSearchView();
    ~CEZSearchView() override;

    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OpenFile(CString path) override;
    BOOL SelectFile(const char* path) override;

    virtual void RepositionPanes();
    virtual BOOL ValidateRanges();
    virtual void SaveSettings();
    // A hit the radio view logs on `object` (in this view a range): with the lock-out mode on,
    // a transmission of the time limit or longer locks the range out.
    void OnHitLogged(Log* entry, Object* object) override;

    // The roster file SelectFile opens ("" keeps the current one); the chooser's work.
    virtual CString ChooseRoster();
    // The message of the recorder check; tests script it.
    LRESULT OnSettingsChanged(WPARAM wParam, LPARAM lParam);
    // The apply step (any timer of the view).
    void OnTimer(UINT_PTR id);

    CEZSearchGrid& Grid() { return m_grid; }
    CEZSearchProp& Pane() { return m_propGrid; }

    CEZSearchGrid m_grid;
    CEZSearchProp m_propGrid;
    double m_delay = 2.5;
    int m_record = 255;
    int m_timeLimit = 20;
    int m_strategy = 0;
    int m_lockoutMode = 0;
    int m_filterSlot = 0;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    void BuildPane();
    // Every entry that does not hold a range gets an empty range file of its own.
    void ConvertEntriesToRanges();
    class CRadioFrame* RadioFrame() const;
    // The radio window's scan-list document with a top object; null otherwise.
    class CRosterDoc* ScanListDocument() const;
    CAudioRec* Recorder() const;

    CAudioRec* m_pAudioLog = nullptr;
};

// The cut control mode of a recorder that cuts when the frequency has been stable, and how long
// it looks for that.
inline constexpr int kRecorderFrequencyStableMode = 4;
inline constexpr unsigned kRecorderStableSeconds = 5;
