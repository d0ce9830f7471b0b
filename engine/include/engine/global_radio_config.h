// CGlobalRadioConfig: every configured device of the workstation in one grid: the radios, the
// tone readers, the auxiliary devices and the four single devices (GPS receiver, compass,
// attitude and heading reference, audio switcher). It numbers and tags them, reads them from
// and writes them to the configuration file, and adds, removes and resets them. OK writes the
// whole device configuration; Cancel drops every change. C++ only; modal on the UI thread.
#pragma once

#include "engine/engine_api.h"
#include "engine/global_radio_grid.h"
#include "engine/scan_records.h"
#include "mfc/dialog.h"

class Device;

// Posted by the grid to its dialog after a device's connection kind changed; both parameters 0.
inline constexpr UINT WM_CONFIG_NET_CHANGE = 0x7E1D;

class ENGINE_API CGlobalRadioConfig : public CDialog {
    DECLARE_DYNAMIC(CGlobalRadioConfig)
public:
    static constexpr int kTypes = 140;
    static constexpr int kListSize = 32;
    // Every device a row: the three lists and the four single devices.
    static constexpr int kRows = 3 * kListSize + 4;

    // `title` may be null: "<product> Device Configuration".
    CGlobalRadioConfig(const char* iniFile, const char* title = nullptr, CWnd* parent = nullptr);
    ~CGlobalRadioConfig() override;

    // Enters the serial devices present into the configuration's [Ports] map and writes which
    // of COM1..COM32 exist as [Orvane] PortMask.
    static void EnumerateLocalComPorts();

    void ConfigLoad();
    // false when the file could not be written (the operator has been told).
    bool ConfigSave();
    void ReTag();

    CGlobalRadioGrid m_grid;
    Device* m_descriptors[kTypes] = {};
    device m_radios[kListSize];
    BYTE m_radioCount = 0;
    BYTE m_radioMax = kListSize;
    device m_readers[kListSize];
    BYTE m_readerCount = 0;
    BYTE m_readerMax = kListSize;
    BYTE m_readerRadio[kListSize];
    device m_auxDevices[kListSize];
    BYTE m_auxCount = 0;
    BYTE m_auxMax = kListSize;
    BYTE m_auxRadio[kListSize];
    device m_gps;
    device m_compass;
    device m_attitude;
    device m_audioSwitcher;
    const char* m_iniFile;
    int m_rowClass[kRows];
    int m_rowIndex[kRows];
    int m_externalTune = 0;
    int m_changed = 0;
    CString m_title;

    // The working fields ReTag keeps in a stored copy: the list number (the n of "Radio#%d" and
    // of the tag) and the affiliation (the tag of the radio a reader or device is connected to).
    static BYTE ListNumber(const device& record);
    static void SetListNumber(device& record, BYTE number);
    static CString Affiliation(const device& record);

    void OnNewRadio();
    void OnNewReader();
    void OnDelete();
    void OnRigReset();
    LRESULT OnNetChange(WPARAM, LPARAM);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()

private:
    Device* DescriptorOf(int type) const;
    int ClassOf(int type) const;
    bool SelectedRow(long* row);
    void RemoveRadio(int index);
    void RemoveReader(int index);
    void RemoveAux(int index);
    void TagRadio(device& record, int number, bool network);
    void FillRows();
    bool singlesLoaded_ = false; // the single devices were read from the file
};
