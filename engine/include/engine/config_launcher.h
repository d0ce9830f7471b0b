// CConfig: Engine's Configuration dialog, a launcher whose buttons open the other
// configuration dialogs on the same configuration file. It keeps no setting of its own. The
// same class runs the first-time configuration loop (ConfigCheck) without being shown.
// C++ only; runs modally on the UI thread.
#pragma once

#include "engine/engine_api.h"
#include "mfc/controls.h"
#include "mfc/dialog.h"

class ENGINE_API CConfig : public CDialog {
public:
    CConfig(const char* iniFile, CWnd* parent = nullptr);
    ~CConfig() override;

    const char* m_iniFile;
    CButton m_dialUp;     // 1635
    CButton m_userFields; // 1633
    CButton m_special;    // 1631
    CButton m_radio;      // 1629
    CButton m_alarm;      // 1628
    CButton m_multi;      // 1630
    CButton m_audio;      // 1685

    // The first-time configuration loop: 0 when the configuration is usable, 1 when the user
    // cancelled.
    int ConfigCheck();

    void OnRadio();
    void OnAlarm();
    void OnUserFields();
    void OnMulti();
    void OnSpecial();
    void OnDialUp();
    void OnAudio();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()
};
