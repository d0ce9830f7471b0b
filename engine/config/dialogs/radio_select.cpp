#include "mfc/precompiled.h"

#include "engine/radio_select.h"

#include "config/config_file.h"
#include "config/dialogs/dialog_ids.h"
#include "config/dialogs/dialog_support.h"

#include "dravik/scan_app.h"
#include "mfc/ddx.h"
#include "win/dialogs.h"

using namespace config_dialogs;

BEGIN_MESSAGE_MAP(CRadioSelect, CDialog)
ON_LBN_DBLCLK(IDC_DEVICE_LIST, OnDblclkList)
END_MESSAGE_MAP()

CRadioSelect::CRadioSelect(CWnd* parent) : CDialog(IDD_RADIO_SELECTION, parent) {}

void CRadioSelect::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_DEVICE_LIST, m_list);
}

BOOL CRadioSelect::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    // The template's own prompt line carries the caller's prompt.
    if (!m_prompt.empty()) SetDlgItemText(IDC_RADIO_PROMPT, m_prompt.c_str());
    std::string file = CScanApp::GetScanApp()->ConfigurationFile();
    int n = config::ReadInt(file.c_str(), "Orvane", "RadiosInstalled", 0);
    for (int i = 1; i <= n; ++i) {
        std::string name = config::ReadText(file.c_str(), "Radios", NumberedKey("Radio#", i).c_str(), "", 19);
        if (name.empty()) continue;
        // The built record's Location field holds 61 characters.
        std::string location = config::ReadText(file.c_str(), name.c_str(), "Location", "", 61);
        std::string entry = location.empty() ? name : name + ", " + location;
        int index = m_list.AddString(entry.c_str());
        m_list.SetItemData(index, DWORD_PTR(i));
        if (m_name == name) m_list.SetCurSel(index);
    }
    return TRUE;
}

void CRadioSelect::OnOK() {
    int selected = m_list.GetCurSel();
    if (selected < 0) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    m_name = m_list.GetText(selected);
    m_radio = int(m_list.GetItemData(selected));
    EndDialog(IDOK);
}

void CRadioSelect::OnDblclkList() {
    OnOK();
}
