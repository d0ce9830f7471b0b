// CGlobalRadioGrid: the grid of the global radio configuration, one row per configured device.
// The dialog owns the device records and fills the rows; the grid turns the operator's cell
// edits and cell notifications into changes of those records, and opens the device's settings,
// its audio input and the remote network settings. CRemoteIPSettings is that last dialog: the
// address and port a remote agent uses to reach a device. C++ only; UI thread.
#pragma once

#include "engine/engine_api.h"
#include "grid/grid.h"
#include "mfc/controls.h"
#include "mfc/dialog.h"
#include "mfc/ip_address_ctrl.h"

class Device;
struct device;

class ENGINE_API CGlobalRadioGrid : public CGrid {
    DECLARE_DYNAMIC(CGlobalRadioGrid)
public:
    CGlobalRadioGrid();
    ~CGlobalRadioGrid() override;

    // List texts: one entry per line, each ended by "\n"; the line number is the entry's index.
    CString m_comPorts;      // "COM%d" lines, set by the dialog before the grid is attached
    CString m_gpibAddresses; // 1..30 without 21 (the controller's own address)
    CString m_agentPorts;    // 10001..10032
    CString m_connectKinds;  // line k is connection kind k
    const char* m_iniFile = nullptr;
    int m_externalTune = 0;

    int OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param) override;
    void OnSetup() override;
    void OnSH_LClicked(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed) override;
    int OnSH_DragOver(long fromRow, long row) override;
    int OnEditStart(int col, long row, QWidget** edit) override;
    int OnEditFinish(int col, long row, QWidget* edit, CString& text, BOOL cancelled) override;
    int OnHint(int col, long row, int section, CString* text) override;

    // Fills row `row` from the record (null record or descriptor: a blank row).
    virtual void Load(long row, device* record, Device* descriptor);
    // The Host and Port cells of the row, by the record's connection kind.
    virtual void SetupNetworkColumns(device* record, long row);

    // The clean-up of a typed location, shared with the device dialogs.
    static void LocationCleanup(CString& text);

    // The eleven columns.
    enum Column {
        kName,
        kType,
        kSetup,
        kAuto,
        kId,
        kConnection,
        kHost,
        kPort,
        kAudio,
        kAffil,
        kInfo,
        kColumns
    };

protected:
    DECLARE_MESSAGE_MAP()

private:
    device* RecordOf(int col, long row) const;
    void RebuildRow(long row, device* record);
};

class ENGINE_API CRemoteIPSettings : public CDialog {
    DECLARE_DYNAMIC(CRemoteIPSettings)
public:
    explicit CRemoteIPSettings(CWnd* parent = nullptr);

    CEdit m_portEdit;
    CIPAddressCtrl m_addressCtrl;
    BYTE m_address[4] = {}; // the first octet first
    WORD m_port = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnFieldChangedAddress(NMHDR* header, LRESULT* result);
    void OnKillFocusPort();
    DECLARE_MESSAGE_MAP()
};
