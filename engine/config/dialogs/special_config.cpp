#include "engine/special_config.h"

BEGIN_MESSAGE_MAP(CSpecialConfig, CDialog)
END_MESSAGE_MAP()

CSpecialConfig::CSpecialConfig(CWnd* parent)
    : CDialog(1631, parent), m_minAirTime(0), m_minimizeWindows(0), m_simpleMode(0) {}
void CSpecialConfig::OnReset() { EndDialog(10111); }
void CSpecialConfig::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }
BOOL CSpecialConfig::OnInitDialog() { return CDialog::OnInitDialog(); }
int scan_config_special(const char*) { return 2; }
ConfigResetEndHook SetConfigResetEndHook(ConfigResetEndHook hook) { return hook; }
