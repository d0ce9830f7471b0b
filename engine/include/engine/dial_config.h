// CDialConfig: the dial-up sites of [DialUpLocations], shared by all radios: name, telephone
// number and the radio type installed there. Fields are stored as the focus leaves them; the
// "Calling Profiles" button carries the Cancel command, so Escape opens the profiles.
#pragma once

#include "engine/engine_api.h"
#include "mfc/controls.h"
#include "mfc/dialog.h"

#include <string>

class ENGINE_API CDialConfig : public CDialog {
public:
    CDialConfig(const char* iniFile, CWnd* parent = nullptr);
    ~CDialConfig() override;

    int m_siteCount = 0;
    int m_site = 0; // the current site, 0-based; the caller may preset it
    BYTE m_radioType = 0;
    const char* m_iniFile;
    CComboBox m_siteList;
    std::string m_siteName;
    std::string m_phone;
    std::string m_radioName;

    void Reload();
    void OnAddSite();
    void OnRemoveSite();
    void OnSelchangeLocationSelect();
    void OnKillfocusNumber();
    void OnKillfocusLocation();
    void OnRadioSelect();
    void OnProfile();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor);
    DECLARE_MESSAGE_MAP()

private:
    void RebuildEntry();
};

// A site's list entry: its name, three spaces and its number.
ENGINE_API std::string DialSiteEntry(const char* iniFile, int site);
