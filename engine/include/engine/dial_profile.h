// CDialProfile: the calling profiles of [DialUpLocations], shared by all radios: line access,
// carrier, calling card and dialing rule. Fields are stored as the focus leaves them; the
// card is masked and stored protected.
#pragma once

#include "engine/engine_api.h"
#include "mfc/controls.h"
#include "mfc/dialog.h"

#include <string>

class ENGINE_API CDialProfile : public CDialog {
public:
    CDialProfile(const char* iniFile, CWnd* parent = nullptr);
    ~CDialProfile() override;

    int m_profile = 0; // the current profile; the caller may preset it
    const char* m_iniFile;
    CComboBox m_profileList;
    std::string m_lineAccess;
    std::string m_card;
    std::string m_carrier;
    std::string m_rule;
    std::string m_profileName;

    void ReLoad();
    // The built-in profiles (this system keeps no telephony calling cards to add).
    void Default();
    void OnAddSite();
    void OnRemoveSite();
    void OnRuleHelp();
    void OnResetAll();
    void OnSelchangeLocationSelect();
    void OnKillfocusAccessNumber();
    void OnKillfocusCardNumber();
    void OnKillfocusCarrierNumber();
    void OnKillfocusDialingRule();
    void OnKillfocusLocation();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()

private:
    // Takes one field from its edit: false (refused) when it holds a control character.
    bool TakeField(UINT id, std::string& value);
    void StoreField(UINT id, const char* key, std::string& value, bool secret = false);
};
