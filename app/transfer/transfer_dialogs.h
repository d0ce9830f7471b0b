// The dialogs of a memory transfer: the modeless progress dialog `CTransfer` with its Stop
// button, the memory map `CTransferMap`, the AOR options, the bank selection of the keypad
// families and the TrunkTracker IV download options.
#pragma once

#include "mfc/dialog.h"
#include "mfc/dialog_template.h"
#include "shell/resource.h" // the direction pictures

#include "dravik/scan_app.h"

#include <QMetaObject>

#include <array>
#include <string>
#include <vector>

struct TransferPosition;
class CStatic;
class Radio;

// The progress dialog's frequency of a channel: the radio's own text, or "empty" for a channel
// without a frequency (an empty memory read as 0.0000 channel after channel).
std::string ChannelFrequencyText(const Radio& radio, DWORD hz, int hfInMHz);

// Templates.
inline constexpr UINT IDD_TRANSFER = 27739;
inline constexpr UINT IDD_TRANSFER_MAP_UPLOAD = 27352;
inline constexpr UINT IDD_TRANSFER_MAP_DOWNLOAD = 27351;
inline constexpr UINT IDD_AOR_TRANSFER_OPTIONS = 27353;
inline constexpr UINT IDD_BANK_SELECT = 28114;
inline constexpr UINT IDD_TTIV_DOWNLOAD_OPTIONS = 29220;

// Items of the progress dialog.
enum : UINT {
    IDC_TRANSFER_ICON = 27700,
    IDC_TRANSFER_DIRECTION = 27701,
    IDC_TRANSFER_FILE = 27734,
    IDC_TRANSFER_RIG = 27735,
    IDC_TRANSFER_STATUS = 27741,
    IDC_TRANSFER_BANK = 27733,
    IDC_TRANSFER_CHANNEL = 27736,
    IDC_TRANSFER_FREQUENCY = 27740,
    IDC_TRANSFER_FILE_LABEL = 27604,
    IDC_TRANSFER_BANK_LABEL = 27696,
    IDC_TRANSFER_CHANNEL_LABEL = 27697,
    IDC_TRANSFER_FREQUENCY_LABEL = 27698,
    IDC_TRANSFER_EXPLANATION = 27922,
};

// Items of the memory map.
enum : UINT {
    IDC_MAP_GROUP_CHANNEL = 27717,
    IDC_MAP_RADIO_CHANNEL = 27720,
    IDC_MAP_GROUP_BANK = 27721,
    IDC_MAP_RADIO_BANK = 27722,
    IDC_MAP_COUNT = 27723,
    IDC_MAP_UNDO = 27724,
    IDC_MAP_TEXT = 27725,
    IDC_MAP_REPLACE = 27726,
    IDC_MAP_INSERT = 27727,
    IDC_MAP_APPEND = 27728,
};

// Items of the AOR options, the bank selection and the TrunkTracker IV options.
enum : UINT {
    IDC_AOR_CHANNELS = 27729,
    IDC_AOR_SEARCH_BANKS = 27731,
    IDC_AOR_SETTINGS = 27730,
    IDC_BANK_FIRST = 27667, // A; T is 27686
    IDC_BANK_SETTINGS = 27891,
    IDC_BANK_ALL = 27744,
    IDC_BANK_NONE = 27732,
    IDC_TTIV_GLOBAL = 27731,
    IDC_TTIV_OVERWRITE = 28886,
    IDC_TTIV_OVERWRITE_2 = 28887,
    IDC_TTIV_OVERWRITE_3 = 28888,
};

class CTransfer : public CDialog {
public:
    CTransfer();
    // Creates the dialog modeless over `parent` and centres it.
    BOOL Create(CWnd* parent);

    BOOL OnInitDialog() override;
    void OnCancel() override;
    // The progress texts.
    void SetItem(UINT id, const std::string& text);

    CStatic* m_icon = nullptr;
    int m_cancel = 0;
    // The window the transfer runs for: disabled while the dialog lives.
    CWnd* m_owner = nullptr;
    // Where the owner's focus was, given back when the transfer ends.
    HWND m_ownerFocus = 0;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // The owner takes input again (or no more).
    void EnableOwnerInput(bool enable);
    void KeepOwnerInFront();
    QMetaObject::Connection m_keepInFront;
};

class CTransferMap : public CDialog {
public:
    CTransferMap(UINT templateId, CWnd* parent);

    BOOL OnInitDialog() override;
    void OnOK() override;

    TransferPosition* m_position = nullptr;
    UINT m_groupStartChannel = 0;
    UINT m_radioStartChannel = 0;
    int m_mode = -1;
    CString m_groupStartBank;
    CString m_radioStartBank;
    CString m_mapText;
    UINT m_channelCount = 0;

protected:
    void OnUndo();
    DECLARE_MESSAGE_MAP()

private:
    // Shows a position (the live one, or its saved copy).
    void Show(bool fromSaved);
    // A bank field as a bank number, or -1 when it names none.
    int ReadBank(UINT id) const;
    bool Reject(UINT id);
};

class CAORTransferOptions : public CDialog {
public:
    explicit CAORTransferOptions(CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;

    int m_channels = 0;
    int m_searchBanks = 0;
    int m_settings = 0;
};

class CBankSelect : public CDialog {
public:
    explicit CBankSelect(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    std::string m_caption;
    std::array<int, 20> m_banks{};
    BYTE m_bankCount = 10;
    int m_settings = 0;

protected:
    void OnAll();
    void OnNone();
    DECLARE_MESSAGE_MAP()
};

class CTTIVDownloadOptions : public CDialog {
public:
    explicit CTTIVDownloadOptions(CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;

    int m_global = 0;
    int m_overwrite = -1;

protected:
    void OnGlobal();
    DECLARE_MESSAGE_MAP()
};

// The templates, and the transfer's dialogs and texts added to the program's resources.
class CResourceModule;
void AddTransferResources(CResourceModule& module);
DialogTemplate TransferTemplate();
DialogTemplate TransferMapTemplate(bool upload);
DialogTemplate AORTransferOptionsTemplate();
DialogTemplate BankSelectTemplate();
DialogTemplate TTIVDownloadOptionsTemplate();
