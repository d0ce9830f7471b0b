// CDialUp: at connect time, which dial-up site to call and through which calling profile.
// scan_dial_select runs it on the UI thread.
#pragma once

#include "engine/engine_api.h"
#include "mfc/controls.h"
#include "mfc/dialog.h"

class ENGINE_API CDialUp : public CDialog {
public:
    CDialUp(const char* iniFile, CWnd* parent = nullptr);
    ~CDialUp() override;

    const char* m_iniFile;
    int m_site = 0;       // in: the last site dialled; out: the chosen one (-1: none)
    int m_profile = 0;    // in: the last profile used; out: the chosen one
    BYTE m_radioType = 0; // 0 lists every site
    CComboBox m_siteList;
    CComboBox m_profileList;

    void ReLoad();
    void OnSettings();
    void OnProfiles();
    void OnSelchangeLocation();
    void OnSelchangeCardName();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()

private:
    // The site or profile editor opened once because none existed: a second pass with still
    // none ends the choice instead of opening it again.
    bool sitesEditedForNone_ = false;
    bool profilesEditedForNone_ = false;
    bool ended_ = false;
};
