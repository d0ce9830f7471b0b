// CScanListEntry: the file of one roster entry. Lists the group and range files of the
// documents folder, browses for a channel, group or range file, or clears the entry; with
// `m_groupsOnly` only groups are offered.
#pragma once

#include "mfc/dialog.h"

inline constexpr UINT IDD_SCAN_LIST_ENTRY_DIALOG = 27329;
inline constexpr UINT IDC_ENTRY_PATH = 27604;
inline constexpr UINT IDC_ENTRY_KIND = 27605;
inline constexpr UINT IDC_ENTRY_GROUPS = 27645;
inline constexpr UINT IDC_ENTRY_RANGES = 27646;
inline constexpr UINT IDC_ENTRY_CHANNELS = 27647;
inline constexpr UINT IDC_ENTRY_CLEAR = 27737;
inline constexpr UINT IDC_ENTRY_BROWSE_CHANNEL = 27648;
inline constexpr UINT IDC_ENTRY_BROWSE_RANGE = 27649;
inline constexpr UINT IDC_ENTRY_BROWSE_GROUP = 27650;
inline constexpr UINT IDC_ENTRY_FOLDER = 27886;
inline constexpr UINT IDC_ENTRY_RANGES_LABEL = 28344;

class CScanListEntry : public CDialog {
    DECLARE_DYNAMIC(CScanListEntry)
public:
    explicit CScanListEntry(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnSelectGroup() { TakeSelection(IDC_ENTRY_GROUPS, "Group"); }
    void OnSelectRange() { TakeSelection(IDC_ENTRY_RANGES, "Search Range"); }
    void OnSelectChannel() { TakeSelection(IDC_ENTRY_CHANNELS, "Channel"); }
    void OnDoubleClickList() { OnOK(); }
    void OnKindFocus() { NextDlgCtrl(); }
    void OnClear();
    void OnBrowseChannel();
    void OnBrowseGroup();
    void OnBrowseRange();

    CString m_path;
    CString m_kind;
    void* m_groupsOnly = nullptr;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void TakeSelection(UINT listId, const char* kind);
    void Browse(const char* pattern, const char* filter, const char* title, const char* kind);
    void Show();
    DECLARE_MESSAGE_MAP()

    char m_groupFolder[260] = "*.qwg";
    char m_rangeFolder[260] = "*.qwr";
};

void AddScanListEntryResources();
