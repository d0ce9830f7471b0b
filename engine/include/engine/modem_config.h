// CModemConfig: a dial-up radio's modem commands and redial settings, kept in its device
// section. Each field is stored as the focus leaves it; there is no Cancel.
#pragma once

#include "engine/engine_api.h"
#include "engine/scan_records.h"
#include "mfc/dialog.h"

#include <string>

class ENGINE_API CModemConfig : public CDialog {
public:
    CModemConfig(const char* iniFile, CWnd* parent = nullptr);
    ~CModemConfig() override;

    device m_device; // only the section name it holds is used
    const char* m_iniFile;
    std::string m_init;
    std::string m_reset;
    UINT m_retry = 10;
    int m_autoRedial = 1;
    UINT m_connectLimit = 60;
    UINT m_redialDelay = 20;

    void OnKillfocusModemInit();
    void OnKillfocusModemReset();
    void OnKillfocusModemRetry();
    void OnKillfocusModemTimeLimit();
    void OnKillfocusModemRedialDelay();
    void OnModemAutoRedial();
    void OnDefault();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()

private:
    std::string Section() const;
    void StoreCommand(UINT id, const char* key, std::string& value);
    void StoreNumber(UINT id, const char* key, UINT low, UINT& value);
};
