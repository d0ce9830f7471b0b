// CUserFieldEdit: the editor of one user-defined field. The caller fills the members, runs
// DoModal and reads them back after OK.
#pragma once

#include "engine/engine_api.h"
#include "mfc/dialog.h"

#include <string>

class ENGINE_API CUserFieldEdit : public CDialog {
public:
    explicit CUserFieldEdit(CWnd* parent = nullptr);
    ~CUserFieldEdit() override;

    int m_format = -1; // 0 normal text, 1 numeric only, 2 letters and numbers only; -1 none
    int m_column = 0;
    int m_assist = 0;
    int m_scan = 0;
    int m_enabled = 0;
    int m_upper = 0;
    std::string m_dbase;
    std::string m_descr;
    std::string m_title;
    std::string m_number; // shown in place of "User Field Number:"
    int m_width = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
