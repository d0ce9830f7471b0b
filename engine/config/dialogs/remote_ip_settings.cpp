// The address and port a remote agent uses to reach a device behind it.
#include "mfc/precompiled.h"

#include "config/dialogs/dialog_ids.h"
#include "config/dialogs/dialog_support.h"
#include "engine/global_radio_grid.h"

#include "mfc/ddx.h"

#include <cstdio>

using namespace config_dialogs;

IMPLEMENT_DYNAMIC(CRemoteIPSettings, CDialog)

BEGIN_MESSAGE_MAP(CRemoteIPSettings, CDialog)
ON_NOTIFY(IPN_FIELDCHANGED, IDC_REMOTE_ADDRESS, OnFieldChangedAddress)
ON_EN_KILLFOCUS(IDC_REMOTE_PORT, OnKillFocusPort)
END_MESSAGE_MAP()

CRemoteIPSettings::CRemoteIPSettings(CWnd* parent) : CDialog(IDD_REMOTE_IP_SETTINGS, parent) {}

void CRemoteIPSettings::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_REMOTE_ADDRESS, m_addressCtrl);
    DDX_Control(dx, IDC_REMOTE_PORT, m_portEdit);
}

BOOL CRemoteIPSettings::OnInitDialog() {
    CDialog::OnInitDialog();
    m_addressCtrl.SetAddress(m_address[0], m_address[1], m_address[2], m_address[3]);
    char port[8];
    std::snprintf(port, sizeof port, "%u", unsigned(m_port));
    m_portEdit.SetWindowText(port);
    return TRUE;
}

void CRemoteIPSettings::OnFieldChangedAddress(NMHDR*, LRESULT* result) {
    m_addressCtrl.GetAddress(m_address[0], m_address[1], m_address[2], m_address[3]);
    if (result) *result = 0;
}

// The port is kept in 16 bits, as the record's field holds it; no range is checked.
void CRemoteIPSettings::OnKillFocusPort() {
    m_port = LeadingPortNumber(m_portEdit.GetWindowText());
}
