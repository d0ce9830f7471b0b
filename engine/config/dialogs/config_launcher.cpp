#include "engine/config_launcher.h"

BEGIN_MESSAGE_MAP(CConfig, CDialog)
END_MESSAGE_MAP()

CConfig::CConfig(const char* iniFile, CWnd* parent) : CDialog(1636, parent), m_iniFile(iniFile) {}
CConfig::~CConfig() = default;
int CConfig::ConfigCheck() { return 0; }
void CConfig::OnRadio() {}
void CConfig::OnAlarm() {}
void CConfig::OnUserFields() {}
void CConfig::OnMulti() {}
void CConfig::OnSpecial() {}
void CConfig::OnDialUp() {}
void CConfig::OnAudio() {}
void CConfig::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }
BOOL CConfig::OnInitDialog() { return CDialog::OnInitDialog(); }
