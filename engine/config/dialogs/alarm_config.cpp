#include "engine/alarm_config.h"
#include "engine/alarm_settings.h"
#include "engine/alarms.h"

BEGIN_MESSAGE_MAP(CAlarmConfig, CDialog)
END_MESSAGE_MAP()

CAlarmConfig::CAlarmConfig(const char* iniFile, CWnd* parent) : CDialog(1628, parent), m_iniFile(iniFile) {}
CAlarmConfig::~CAlarmConfig() = default;
void CAlarmConfig::Save() {}
void CAlarmConfig::Summarize() {}
void CAlarmConfig::OnChange() {}
void CAlarmConfig::OnNew() {}
void CAlarmConfig::OnDelete() {}
void CAlarmConfig::OnTest() {}
void CAlarmConfig::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }
BOOL CAlarmConfig::OnInitDialog() { return CDialog::OnInitDialog(); }
void CAlarmConfig::OnOK() { CDialog::OnOK(); }
int CAlarmConfig::SelectedSlot() { return -1; }

BEGIN_MESSAGE_MAP(CAlarmSettings, CDialog)
END_MESSAGE_MAP()

CAlarmSettings::CAlarmSettings(CWnd* parent) : CDialog(1627, parent) {}
CAlarmSettings::~CAlarmSettings() = default;
void CAlarmSettings::OnFileButton() {}
void CAlarmSettings::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }
BOOL CAlarmSettings::OnInitDialog() { return CDialog::OnInitDialog(); }
void CAlarmSettings::OnOK() { CDialog::OnOK(); }

extern "C" uint8_t scan_alarm_register(uint16_t) { return 0; }
extern "C" uint16_t scan_alarm(uint16_t level, const char*, const char*, const char*, const char*) { return level; }
