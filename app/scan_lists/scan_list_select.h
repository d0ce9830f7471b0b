// CScanListSelect: the chooser of a roster scan list (.qws) among those of the documents
// folder, each with its icon, name, info and path; CIconChange steps through the chooser's
// icons to give the selected roster another one.
#pragma once

#include "mfc/dialog.h"
#include "mfc/image_list.h"
#include "mfc/list_ctrl.h"
#include "shell/resource.h" // the scan-list pictures

#include <string>

inline constexpr UINT IDD_SCAN_LIST_SELECT = 27406;
inline constexpr UINT IDC_SCAN_LIST_FILES = 27874;
inline constexpr UINT ID_SCAN_LIST_CHANGE_ICON = 28106;
inline constexpr UINT IDD_ICON_CHANGE = 27466;
inline constexpr UINT IDC_ICON_SHOWN = 28024;
inline constexpr UINT IDC_ICON_SPIN = 28025;

class CScanListSelect : public CDialog {
    DECLARE_DYNAMIC(CScanListSelect)
public:
    explicit CScanListSelect(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    // OK needs a chosen roster: without one it beeps and the dialog stays.
    void OnOK() override;
    void OnClickList(NMHDR* header, LRESULT* result);
    void OnDoubleClickList(NMHDR* header, LRESULT* result);
    void OnChangeIcon();
    // The icon the operator picks in CIconChange, starting from `icon`; -1 when cancelled.
    virtual int ChooseIcon(int icon);

    CListCtrl m_list;
    CImageList m_images;
    CString m_path;      // the chosen roster, relative to the documents folder
    int m_selected = -1; // the item last clicked

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};

class CIconChange : public CDialog {
    DECLARE_DYNAMIC(CIconChange)
public:
    explicit CIconChange(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnDeltaPos(NMHDR* header, LRESULT* result);

    CImageList* m_pImages = nullptr;
    int m_icon = 0;

protected:
    void ShowIcon();
    DECLARE_MESSAGE_MAP()
};

// The dialog templates and the roster icons.
void AddScanListSelectResources();
