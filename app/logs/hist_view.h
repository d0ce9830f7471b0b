// The history list: CGenericListView, a report list with the program's list font, shaded rows,
// grid lines, printing and column widths kept in the profile; and CHistView on it, the "History"
// pane of the signal data recorder and the traffic analyzer: the latest 51 hits of one radio,
// newest on top; a double-click tunes the window's radio to the row's frequency.
#pragma once

#include "toolkit/tree_list.h"

#include "engine/scan_records.h"

#include <memory>
#include <string>

class CFont;
class Object;
class Rig;

class CGenericListView : public CXTPListView {
    DECLARE_DYNCREATE(CGenericListView)
public:
    CGenericListView();
    ~CGenericListView() override;

    void OnInitialUpdate() override;
    // Inserts a column and counts it (the widths of the counted columns are kept).
    int AddColumn(const char* heading, int format, int width);

    std::string m_profileName; // section of "ColumnWidth%d"; empty keeps nothing
    std::string m_tipText;
    // The page being printed: its drawing rectangle and number.
    int m_printLeft = 0, m_printTop = 0, m_printRight = 0, m_printBottom = 0, m_printPage = 0;
    int m_columnCount = 0;
    int m_colouredRows = 100;
    BOOL m_printing = FALSE; // between the beginning and the end of printing

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // While printing, the list paints itself into the printer's page, as it shows on screen.
    void OnDraw(CDC* dc) override;
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

    std::unique_ptr<CFont> m_listFont, m_boldFont;
};

// Column flags of CHistView.
inline constexpr DWORD kHistShowCycle = 0x80000000;
inline constexpr DWORD kHistHideId = 0x1;
inline constexpr DWORD kHistHideAirTime = 0x2;
inline constexpr DWORD kHistHideEvents = 0x4;
inline constexpr int kHistoryRows = 51;
// The history list's window icon.
inline constexpr UINT IDI_HISTORY_LIST = 27330;

class CHistView : public CGenericListView {
    DECLARE_DYNCREATE(CHistView)
public:
    CHistView();

    void OnInitialUpdate() override;
    void AddEntry(const scan_history_record& record, Object* channel, Object* user, Rig* rig);
    void DeleteAllItems();

    DWORD m_columnFlags = 0;
    BYTE m_frequencyMode = 1; // 1 undecided, 255 HF in MHz, 0 in kHz

protected:
    void OnDoubleClick(NMHDR* notify, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    // Column index of each kind, -1 when hidden.
    int cycleColumn_ = -1, idColumn_ = -1, sigColumn_ = -1, nameColumn_ = -1, dateColumn_ = -1,
        timeColumn_ = -1, airColumn_ = -1, eventsColumn_ = -1;
};
