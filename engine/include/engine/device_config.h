// CDeviceConfig: the settings of one configured device, built from its model's template (the
// number the type's descriptor names). It edits a copy: the caller fills m_device, runs the
// dialog and takes the record back on IDOK only. CSpecialRadioSettings edits the same record's
// scan timing constants. C++ only; both run modally on the UI thread.
#pragma once

#include "engine/engine_api.h"
#include "engine/scan_records.h"
#include "mfc/dialog.h"

#include <memory>
#include <string>
#include <string_view>

class ENGINE_API CDeviceConfig : public CDialog {
public:
    CDeviceConfig(UINT templateNumber, const char* iniFile, CWnd* parent = nullptr);
    ~CDeviceConfig() override;

    device m_device;
    const char* m_iniFile;

    INT_PTR DoModal() override;
    void OnSpecial();
    void OnDialUp();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()

private:
    UINT templateNumber_;
    std::unique_ptr<DialogTemplate> template_;
};

class ENGINE_API CSpecialRadioSettings : public CDialog {
public:
    explicit CSpecialRadioSettings(const char* iniFile, CWnd* parent = nullptr);

    device m_device; // not cleared: the caller copies its record in
    const char* m_iniFile;

    void OnDefault();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()

private:
    void ShowTimings();
};

// The model templates: one is built for each number a descriptor names (null: none).
ENGINE_API std::unique_ptr<DialogTemplate> BuildModelTemplate(UINT number, bool editablePort);
// The device description as a section-safe tag: upper case, a space as "_", anything but
// "-", "_", digits and A..Z as "-", runs of "_" and of "-" folded to one.
ENGINE_API std::string LocationCleanup(std::string_view text);
// A COM port is offered when the configuration's [Ports] map names a device that is present.
ENGINE_API bool ComPortPresent(const char* iniFile, int number);
