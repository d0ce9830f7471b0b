#include "engine/user_field_config.h"
#include "engine/user_field_edit.h"

BEGIN_MESSAGE_MAP(CUserFieldConfig, CDialog)
END_MESSAGE_MAP()

CUserFieldConfig::CUserFieldConfig(const char* iniFile, CWnd* parent) : CDialog(1632, parent), m_iniFile(iniFile) {}
CUserFieldConfig::~CUserFieldConfig() = default;
void CUserFieldConfig::Reload() {}
void CUserFieldConfig::OnEditUserField(UINT) {}
BOOL CUserFieldConfig::OnInitDialog() { return CDialog::OnInitDialog(); }
HBRUSH CUserFieldConfig::OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) { return CDialog::OnCtlColor(dc, control, ctlColor); }

BEGIN_MESSAGE_MAP(CUserFieldEdit, CDialog)
END_MESSAGE_MAP()

CUserFieldEdit::CUserFieldEdit(CWnd* parent) : CDialog(1633, parent) {}
CUserFieldEdit::~CUserFieldEdit() = default;
void CUserFieldEdit::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }
