// CUserFieldConfig: the ten user-defined channel fields [Field1] to [Field10], one row each
// with its short name and a "..." button that opens CUserFieldEdit on it.
#pragma once

#include "engine/engine_api.h"
#include "mfc/dialog.h"

class ENGINE_API CUserFieldConfig : public CDialog {
public:
    CUserFieldConfig(const char* iniFile, CWnd* parent = nullptr);
    ~CUserFieldConfig() override;

    const char* m_iniFile;

    // Refreshes the ten rows' short names.
    void Reload();
    // `id`: the command id of the row's "..." button.
    void OnEditUserField(UINT id);

protected:
    BOOL OnInitDialog() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor);
    DECLARE_MESSAGE_MAP()
};
