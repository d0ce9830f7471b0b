// CRadioSelect: picks one of the radios of the configuration's [Radios] list. m_prompt is
// shown over the list; on IDOK m_name holds the chosen entry's text and m_radio its number.
#pragma once

#include "engine/engine_api.h"
#include "mfc/controls.h"
#include "mfc/dialog.h"

class ENGINE_API CRadioSelect : public CDialog {
public:
    explicit CRadioSelect(CWnd* parent = nullptr);

    CString m_prompt;
    CString m_name; // in: the section name to preselect; out: the chosen entry's text
    int m_radio = 0;
    CListBox m_list;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDblclkList();
    DECLARE_MESSAGE_MAP()
};
