// CDecoderConnect: picks the configured radio a new decoder is connected to, from the caller's
// array of radio records (at most 32). On IDOK m_radio is the chosen record's index.
#pragma once

#include "engine/engine_api.h"
#include "mfc/controls.h"
#include "mfc/dialog.h"

struct device;

class ENGINE_API CDecoderConnect : public CDialog {
public:
    // The caller's array holds this many records.
    static constexpr int kMaxRadios = 32;

    CDecoderConnect(const char* iniFile, CWnd* parent = nullptr);

    device* m_radios = nullptr; // the caller's records, 4224 bytes each
    BYTE m_radio = 0;           // out: the chosen record's index
    const char* m_iniFile;
    CListBox m_list;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDblclkList();
    DECLARE_MESSAGE_MAP()

private:
    int InstalledRadios() const;
};
