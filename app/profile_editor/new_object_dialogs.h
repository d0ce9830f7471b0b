// The two name dialogs the profile tree shows before it adds an object: CNewSystem asks for a
// new system's kind and name, CNewItemName for the name of any other new object. Neither
// checks the name; the tree tries it on the object and asks again when it is taken.
#pragma once

#include "mfc/dialog.h"

class CResourceModule;

inline constexpr UINT IDD_NEW_SYSTEM = 29303;
inline constexpr UINT IDD_NEW_ITEM_NAME = 29219;
inline constexpr UINT IDC_NEW_SYSTEM_KIND = 28071;
inline constexpr UINT IDC_NEW_OBJECT_NAME = 27560;
inline constexpr UINT IDC_NEW_ITEM_HINT = 27590;
inline constexpr UINT IDC_NEW_ITEM_PROMPT = 27587;

class CNewSystem : public CDialog {
    DECLARE_DYNAMIC(CNewSystem)
public:
    explicit CNewSystem(CWnd* parent = nullptr);

    CString m_name;
    BYTE m_systemKind = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class CNewItemName : public CDialog {
    DECLARE_DYNAMIC(CNewItemName)
public:
    explicit CNewItemName(CWnd* parent = nullptr);

    CString m_prompt;
    CString m_hint;
    CString m_name;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
};

// The two templates.
void AddNewObjectDialogResources(CResourceModule& module);
