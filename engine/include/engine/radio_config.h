// CRadioConfig: the list of devices the system drives (up to 32 radios, up to 32 tone
// decoders each connected to one radio, one GPS receiver). It reads the list from the
// configuration file when it opens, works on its own copies, and rewrites the list sections
// and every device section on OK only. It also gives every device its tag, the name of its
// device section. C++ only; the dialog runs modally on the UI thread.
#pragma once

#include "engine/engine_api.h"
#include "engine/scan_records.h"
#include "mfc/cstr.h"
#include "mfc/dialog.h"
#include "mfc/list_ctrl.h"

class Device;

class ENGINE_API CRadioConfig : public CDialog {
public:
    static constexpr int kTypes = 140;
    static constexpr int kMaxDevices = 32;

    CRadioConfig(const char* iniFile, CWnd* parent = nullptr);
    ~CRadioConfig() override;

    Device* m_descriptors[kTypes]; // null: the type has no description
    device m_radios[kMaxDevices];  // in list order
    BYTE m_radioCount;
    BYTE m_radioMax;
    device m_decoders[kMaxDevices]; // in list order
    BYTE m_decoderCount;
    BYTE m_decoderMax;
    BYTE m_connections[kMaxDevices]; // the radio index of each decoder; 255 none
    device m_gps;                    // Type 0 when there is none
    const char* m_iniFile;
    CListCtrl m_summary;
    CString m_count;

    void ConfigLoad();
    // false when the file could not be written (the operator has been told).
    bool ConfigSave();
    void ReTag();
    void Summarize();
    // The check the audio dialogs run before they accept an input: 0, no conflict.
    int AudioCheck(int radio, unsigned long audioInput);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;

    void OnNewRadio();
    void OnNewReader();
    void OnDelete();
    void OnChange();
    void OnAudioSelect();
    void OnRigReset();
    void OnScout();
    void OnDblclkSummary(NMHDR* header, LRESULT* result);

protected:
    DECLARE_MESSAGE_MAP()
};
