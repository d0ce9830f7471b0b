/*
 * Puts up the windows around a memory transfer between the PC and a radio: the progress window
 * with its Stop button, the memory map, and the choices of banks and options. The progress window
 * is modeless and works on its owner: it takes the owner's input away when it opens and gives
 * input, place and focus back when it is destroyed. The memory map edits a TransferPosition that
 * belongs to its caller, beside a saved copy of the same fields that Undo and rejected input
 * return to. The bank choice is kept in the application's profile between runs. The layouts are
 * built in code and registered by AddTransferResources under the IDs that the dialogs are created
 * with.
 */
#include "mfc/precompiled.h"

#include "transfer/transfer_dialogs.h"

#include "mfc/mdi.h"

#include "transfer/Load.h"

#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "mfc/controls.h"
#include "mfc/ddx.h"
#include "mfc/resources.h"
#include "mfc/wnd_messages.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// The message number that scan_message gets when OK is refused.
constexpr int kMissingOrInvalidData = 9;
constexpr const char* kTransferSection = "Transfer";

// "%u" of a bank or channel number; a radio with letters shows the letter instead.
std::string BankText(const Radio& radio, WORD bank) {
    // A bank without a letter comes back as 0 and shows as an empty field. ReadBank refuses such a
    // field, as it wants exactly one character.
    if ((radio.capabilities & RADIO_CAP_BANK_LETTERS) != 0) {
        const char letter = radio.BankLetter(int(bank));
        return letter != 0 ? std::string(1, letter) : std::string();
    }
    return std::to_string(bank);
}

// A whole decimal number, nothing else.
bool ParseNumber(const std::string& text, UINT& value) {
    // strtoul would read an empty text as 0 with nothing left over, so it has to be refused first.
    if (text.empty()) return false;
    char* end = nullptr;
    const unsigned long number = std::strtoul(text.c_str(), &end, 10);
    // strtoul accepts a minus sign and wraps the number around, so the sign is tested in the text
    // itself. The upper limit is what fits the WORD fields the callers store into: "65535" passes,
    // "65536" and "12a" do not. On failure the caller's value is left as it was.
    if (*end != 0 || text[0] == '-' || number > 0xFFFF) return false;
    value = UINT(number);
    return true;
}

// The profile key of a bank by its 0-based index: 0 gives "LoadBankA", 19 gives "LoadBankT".
// Changing the form would lose the ticks operators have stored.
std::string BankKey(int index) {
    return std::string("LoadBank") + char('A' + index);
}

} // namespace

// ---- CTransfer ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTransfer, CDialog)
ON_WM_CREATE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CTransfer::CTransfer() : CDialog(IDD_TRANSFER, nullptr) {}

BOOL CTransfer::Create(CWnd* parent) {
    // A window of its own, not a child of the parent's: the parent is disabled while the
    // transfer runs, and a child would lose its Stop button with it.
    m_owner = parent;
    // The focus is read before the dialog exists, because OnInitDialog makes the new window the
    // active one. It is kept only if it lies in the parent or one of its children; otherwise 0 is
    // stored and OnDestroy gives the focus to the owner itself. A handle is kept and not a
    // pointer, since the control may be gone by the time the transfer ends.
    CWnd* focus = CWnd::GetFocus();
    m_ownerFocus = parent != nullptr && focus != nullptr && (focus == parent || parent->IsChild(focus))
                       ? focus->m_hWnd
                       : 0;
    if (!CDialog::Create(IDD_TRANSFER, nullptr)) return FALSE;
    CenterWindow(parent);
    return TRUE;
}

// 0 lets the creation go on; -1 would make the window be destroyed again.
int CTransfer::OnCreate(LPCREATESTRUCT) {
    return 0;
}

// Runs from within Create, so m_owner has to be set before that call. Without an owner the window
// still opens, and only the steps that hold the owner back are left out.
BOOL CTransfer::OnInitDialog() {
    CDialog::OnInitDialog();
    m_icon = static_cast<CStatic*>(GetDlgItem(IDC_TRANSFER_ICON));
    char text[300];
    // A long product name is cut at the end of the buffer, not written past it.
    std::snprintf(text, sizeof text,
                  "%s is transferring data between the PC and the radio. Press Stop to abort the operation.",
                  CScanApp::GetScanApp()->ProductName().c_str());
    SetDlgItemText(IDC_TRANSFER_EXPLANATION, text);
    // Stop works while the transfer waits for the radio, and the dialog stays above the
    // window the transfer runs for.
    StandInForModalLoop(m_owner);
    ShowWindow(SW_SHOW);
    SetActiveWindow();
    EnableWindow(TRUE);
    // The parent takes no input while a transfer runs; it still repaints through the wait.
    if (m_owner != nullptr) {
        EnableOwnerInput(false);
        KeepOwnerInFront();
    }
    return TRUE;
}

// The base class's OnCancel is not called: it would end the dialog, and the window has to stay
// until the transfer has stopped by itself.
void CTransfer::OnCancel() {
    // Stop only asks: the transfer sees the flag before its next command and ends itself.
    m_cancel = 1;
}

// Needs an owner, which both callers check. The same way of disabling has to be used on both
// calls, so the choice depends only on what kind of window the owner is: the content of a window
// in the main frame, or else the owner as a whole.
void CTransfer::EnableOwnerInput(bool enable) {
    // A window inside the main frame keeps its frame enabled and only its content takes no
    // input: the main frame's area gives the active place to enabled windows only, and would
    // bring another radio's window to the front over the one the transfer is for.
    auto* frame = qobject_cast<QMdiSubWindow*>(m_owner->GetWidget());
    if (QWidget* content = frame ? frame->widget() : nullptr)
        content->setEnabled(enable);
    else
        m_owner->EnableWindow(enable ? TRUE : FALSE);
}

void CTransfer::KeepOwnerInFront() {
    // The operator watches the transfer in the window it is for: while it runs, the main frame
    // making another of its windows the active one (as the boxes and the progress window come
    // and go) brings that window to the front over it, so the owner takes its place back.
    auto* frame = qobject_cast<QMdiSubWindow*>(m_owner->GetWidget());
    // An owner outside a main frame's area has no neighbours to compete with, so nothing is
    // connected. OnDestroy may still disconnect, which does nothing for a connection never made.
    QMdiArea* area = frame ? frame->mdiArea() : nullptr;
    if (!area) return;
    // The handler can outlive the owner's window; this pointer turns null when the window is
    // deleted, which both steps below test.
    QPointer<QMdiSubWindow> owner(frame);
    m_keepInFront =
        QObject::connect(area, &QMdiArea::subWindowActivated, area, [area, owner](QMdiSubWindow* now) {
            // Qt also sends this signal with null when no window is active. The owner's own
            // activation has to be passed over as well: setActiveSubWindow below raises the signal
            // again, and without this test each activation would schedule another.
            if (!owner || !now || now == owner) return;
            // After the activation under way, which raises its window once the signal is out.
            QTimer::singleShot(0, owner, [area, owner] {
                // Things may have changed between the signal and this call: the owner can be gone,
                // or already active again.
                if (!owner || area->activeSubWindow() == owner) return;
                area->setActiveSubWindow(owner);
                owner->raise();
            });
        });
}

void CTransfer::OnDestroy() {
    // Comes first, so that the activations below no longer set off the handler that brings the
    // owner back.
    QObject::disconnect(m_keepInFront);
    if (m_owner != nullptr) {
        // Input has to be back before the focus is set, since a disabled window cannot take it.
        EnableOwnerInput(true);
        m_owner->SetActiveWindow();
        // Disabled, a window inside the main frame handed its focus, and with it its place as
        // the active one, to the next (a profile window): it takes both back, as the transfer
        // was its own.
        if (auto* child = dynamic_cast<CMDIChildWnd*>(m_owner)) child->MDIActivate();
        // The lookup gives null if the focused control was destroyed meanwhile; the owner then
        // takes the focus.
        CWnd* focus = m_ownerFocus != 0 ? CWnd::FromHandlePermanent(m_ownerFocus) : nullptr;
        (focus != nullptr ? focus : m_owner)->SetFocus();
    }
}

std::string ChannelFrequencyText(const Radio& radio, DWORD hz, int hfInMHz) {
    return hz == 0 ? std::string("empty") : radio.FormatFreq(hz, hfInMHz);
}

// Without a window, before Create or after the window is destroyed, the text is dropped, so
// callers can report progress without asking whether it is open.
void CTransfer::SetItem(UINT id, const std::string& text) {
    if (GetSafeHwnd() != 0) SetDlgItemText(int(id), text.c_str());
}

// The empty texts are placeholders for SetItem and OnInitDialog to fill by ID. The Stop button
// carries IDCANCEL, so its click, like the Esc key, ends up in OnCancel.
DialogTemplate TransferTemplate() {
    DialogTemplate form = dlg::Form(
        "Memory Transfer", {
                               dlg::Line({dlg::Icon(IDI_RADIO_TO_PC, IDC_TRANSFER_ICON, 0, 0),
                                          dlg::LText("Radio to PC", IDC_TRANSFER_DIRECTION, 0, 0, 160)}),
                               dlg::Field("File:", dlg::LText("", IDC_TRANSFER_FILE, 0, 0, 160)),
                               dlg::Field("Radio:", dlg::LText("", IDC_TRANSFER_RIG)),
                               dlg::LText("", IDC_TRANSFER_STATUS, 0, 0, 200),
                               dlg::Line({dlg::LText("Bank:", IDC_TRANSFER_BANK_LABEL),
                                          dlg::LText("", IDC_TRANSFER_BANK, 0, 0, 30),
                                          dlg::LText("Channel:", IDC_TRANSFER_CHANNEL_LABEL),
                                          dlg::LText("", IDC_TRANSFER_CHANNEL, 0, 0, 60)}),
                               dlg::Line({dlg::LText("Frequency:", IDC_TRANSFER_FREQUENCY_LABEL),
                                          dlg::LText("", IDC_TRANSFER_FREQUENCY, 0, 0, 100)}),
                               dlg::LText("", IDC_TRANSFER_EXPLANATION, 0, 0, 320),
                               dlg::Buttons({dlg::DefPushButton("Stop", IDCANCEL)}),
                           });
    return form;
}

// ---- CTransferMap ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTransferMap, CDialog)
ON_BN_CLICKED(IDC_MAP_UNDO, OnUndo)
END_MESSAGE_MAP()

CTransferMap::CTransferMap(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

BOOL CTransferMap::OnInitDialog() {
    CDialog::OnInitDialog();
    const Radio* radio = m_position ? m_position->radio : nullptr;
    if (radio != nullptr && radio->straightNumbering) {
        // The field is destroyed and not just hidden: Show and OnOK tell from the missing control
        // that this radio has no start bank to ask for.
        if (CWnd* item = GetDlgItem(IDC_MAP_RADIO_BANK)) item->DestroyWindow();
    }
    Show(false);
    return TRUE;
}

// Fills the controls from the current position or from its saved copy and writes nothing back to
// either. Without a position or a radio the dialog stays as the template made it.
void CTransferMap::Show(bool fromSaved) {
    if (m_position == nullptr || m_position->radio == nullptr) return;
    const TransferPositionFields& p = fromSaved ? m_position->saved : *m_position;
    const Radio& radio = *m_position->radio;
    SetDlgItemInt(IDC_MAP_COUNT, p.channelCount, FALSE);
    SetDlgItemInt(IDC_MAP_GROUP_CHANNEL, p.groupStartChannel, FALSE);
    SetDlgItemInt(IDC_MAP_RADIO_CHANNEL, p.radioStartChannel, FALSE);
    // Append comes before insert if both flags are set, and replace is what remains when neither
    // is. The number is added to the ID of the Replace button, so the three IDs have to follow
    // each other as Replace, Insert, Append.
    m_mode = p.appendMode != 0 ? 2 : p.insertMode != 0 ? 1 : 0;
    CheckRadioButton(IDC_MAP_REPLACE, IDC_MAP_APPEND, IDC_MAP_REPLACE + UINT(m_mode));
    // A radio that reports no banks counts as one bank, as the number divides the channels below.
    const int banks = radio.banks != 0 ? radio.banks : 1;
    char text[400];
    if ((radio.capabilities & RADIO_CAP_BANK_LETTERS) != 0) {
        SetDlgItemText(IDC_MAP_GROUP_BANK, BankText(radio, p.groupStartBank).c_str());
        if (GetDlgItem(IDC_MAP_RADIO_BANK))
            SetDlgItemText(IDC_MAP_RADIO_BANK, BankText(radio, p.radioStartBank).c_str());
        // The text pairs bank numbers, which start at firstBank, with letters, which are looked up
        // from 0. With 10 banks and firstBank 1 it shows 1, 2, 6 and 10 beside the letters of
        // indexes 0, 1, 5 and 9.
        const int first = radio.firstBank;
        std::snprintf(
            text, sizeof text,
            "Radio: %s\n%d channels, %d banks, %d channels/bank.\nBanks: use %d=%c, %d=%c, ... %d=%c, ... "
            "%d=%c.",
            radio.modelName.c_str(), radio.totalChannels, banks, radio.totalChannels / banks, first,
            radio.BankLetter(0), first + 1, radio.BankLetter(1), first + banks / 2,
            radio.BankLetter(banks / 2), first + banks - 1, radio.BankLetter(banks - 1));
    } else {
        SetDlgItemInt(IDC_MAP_GROUP_BANK, p.groupStartBank, FALSE);
        if (GetDlgItem(IDC_MAP_RADIO_BANK)) SetDlgItemInt(IDC_MAP_RADIO_BANK, p.radioStartBank, FALSE);
        std::snprintf(text, sizeof text, "Radio: %s\n%d channels, %d banks\n%d channels/bank.",
                      radio.modelName.c_str(), radio.totalChannels, banks, radio.totalChannels / banks);
    }
    m_mapText = text;
    SetDlgItemText(IDC_MAP_TEXT, text);
}

// Only the controls go back to the saved values; the position itself takes them when OK reads the
// controls.
void CTransferMap::OnUndo() {
    Show(true);
}

// The bank in a field, or -1 if the text is none. For a radio with letters the result is the
// letter's 0-based index, compared with case; for others it is the number as typed, with no check
// against the radio's bank count. Needs a position with a radio, which OnOK makes sure of.
int CTransferMap::ReadBank(UINT id) const {
    CString text;
    GetDlgItemText(int(id), text);
    const Radio& radio = *m_position->radio;
    if ((radio.capabilities & RADIO_CAP_BANK_LETTERS) != 0) {
        if (text.size() != 1) return -1;
        for (int index = 0; index < radio.banks; ++index)
            if (radio.BankLetter(index) == text[0]) return index;
        return -1;
    }
    UINT number = 0;
    return ParseNumber(text, number) ? int(number) : -1;
}

// Puts the saved value of the field back, tells the operator and keeps the dialog open.
bool CTransferMap::Reject(UINT id) {
    TransferPosition& p = *m_position;
    switch (id) {
    case IDC_MAP_COUNT:
        p.channelCount = p.saved.channelCount;
        break;
    case IDC_MAP_GROUP_CHANNEL:
        p.groupStartChannel = p.saved.groupStartChannel;
        break;
    case IDC_MAP_RADIO_CHANNEL:
        p.radioStartChannel = p.saved.radioStartChannel;
        break;
    case IDC_MAP_GROUP_BANK:
        p.groupStartBank = p.saved.groupStartBank;
        break;
    case IDC_MAP_RADIO_BANK:
        p.radioStartBank = p.saved.radioStartBank;
        break;
    default:
        break;
    }
    // Every control is filled again from the position, not only the rejected one. Fields that OnOK
    // had already read keep their new values, while those it had not reached lose what was typed,
    // and so does the choice of mode.
    Show(false);
    scan_message(GetSafeHwnd(), kMissingOrInvalidData);
    return false;
}

void CTransferMap::OnOK() {
    if (m_position == nullptr || m_position->radio == nullptr) return;
    TransferPosition& p = *m_position;
    // With none of these three set OK is refused and the dialog stays open, before any field is
    // read.
    if (p.showMap == 0 && p.familyOption1 == 0 && p.familyOption2 == 0) {
        scan_message(GetSafeHwnd(), kMissingOrInvalidData);
        return;
    }
    // Three lists in step: entry i is the control, the position's field and the dialog's member of
    // the same number, so they have to be changed together.
    const UINT numbers[] = {IDC_MAP_COUNT, IDC_MAP_GROUP_CHANNEL, IDC_MAP_RADIO_CHANNEL};
    WORD* targets[] = {&p.channelCount, &p.groupStartChannel, &p.radioStartChannel};
    UINT* members[] = {&m_channelCount, &m_groupStartChannel, &m_radioStartChannel};
    // Each number goes into the position as soon as it is read, so a refusal further on leaves the
    // earlier ones stored.
    for (int i = 0; i < 3; ++i) {
        CString text;
        GetDlgItemText(int(numbers[i]), text);
        UINT value = 0;
        if (!ParseNumber(text, value)) {
            Reject(numbers[i]);
            return;
        }
        *members[i] = value;
        *targets[i] = WORD(value);
    }
    const int groupBank = ReadBank(IDC_MAP_GROUP_BANK);
    if (groupBank < 0) {
        Reject(IDC_MAP_GROUP_BANK);
        return;
    }
    p.groupStartBank = WORD(groupBank);
    GetDlgItemText(IDC_MAP_GROUP_BANK, m_groupStartBank);
    // The control is missing for a radio with straight numbering, whose start bank is then stored
    // as 0.
    if (GetDlgItem(IDC_MAP_RADIO_BANK) != nullptr) {
        const int radioBank = ReadBank(IDC_MAP_RADIO_BANK);
        if (radioBank < 0) {
            Reject(IDC_MAP_RADIO_BANK);
            return;
        }
        p.radioStartBank = WORD(radioBank);
        GetDlgItemText(IDC_MAP_RADIO_BANK, m_radioStartBank);
    } else {
        p.radioStartBank = 0;
    }
    m_mode = IsDlgButtonChecked(IDC_MAP_APPEND) ? 2 : IsDlgButtonChecked(IDC_MAP_INSERT) ? 1 : 0;
    // Exactly one of the three flags becomes 255 and the others 0. All three are written, so no
    // flag from an earlier choice stays set.
    p.replaceMode = m_mode == 0 ? 255 : 0;
    p.insertMode = m_mode == 1 ? 255 : 0;
    p.appendMode = m_mode == 2 ? 255 : 0;
    // Ends the dialog directly and not through CDialog::OnOK, as the fields have been read and
    // checked by hand above.
    EndDialog(IDOK);
}

// Here "upload" means from the radio to the PC. Both directions use the same control IDs, so
// CTransferMap works with either layout. WS_GROUP on Replace starts the group in which the three
// buttons exclude each other.
DialogTemplate TransferMapTemplate(bool upload) {
    return dlg::Form(
        upload ? "Radio to PC Memory Map" : "PC to Radio Memory Map",
        {
            dlg::LText("", IDC_MAP_TEXT, 0, 0, 220, 32),
            dlg::Field("Channels to transfer:", dlg::EditText(IDC_MAP_COUNT, 0, 0, 40)),
            dlg::Group("Group",
                       {
                           dlg::Field("Start bank:", dlg::EditText(IDC_MAP_GROUP_BANK, 0, 0, 40)),
                           dlg::Field("Start channel:", dlg::EditText(IDC_MAP_GROUP_CHANNEL, 0, 0, 40)),
                       }),
            dlg::Group("Radio",
                       {
                           dlg::Field("Start bank:", dlg::EditText(IDC_MAP_RADIO_BANK, 0, 0, 40)),
                           dlg::Field("Start channel:", dlg::EditText(IDC_MAP_RADIO_CHANNEL, 0, 0, 40)),
                       }),
            dlg::Group(upload ? "Banks read from the radio" : "Banks",
                       {
                           dlg::Line({dlg::Styled(dlg::RadioButton("Replace", IDC_MAP_REPLACE), WS_GROUP),
                                      dlg::RadioButton("Insert", IDC_MAP_INSERT),
                                      dlg::RadioButton("Append", IDC_MAP_APPEND)}),
                       }),
            dlg::Buttons({dlg::PushButton("Undo", IDC_MAP_UNDO), dlg::DefPushButton("OK", IDOK),
                          dlg::PushButton("Cancel", IDCANCEL)}),
        });
}

// ---- CAORTransferOptions -----------------------------------------------------------------------

CAORTransferOptions::CAORTransferOptions(CWnd* parent) : CDialog(IDD_AOR_TRANSFER_OPTIONS, parent) {}

// Runs in both directions: the members set the ticks when the dialog opens and take them over on
// OK. What a caller puts in the members before opening is therefore the default, and Cancel leaves
// it unchanged.
void CAORTransferOptions::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_AOR_CHANNELS, m_channels);
    DDX_Check(dx, IDC_AOR_SEARCH_BANKS, m_searchBanks);
    DDX_Check(dx, IDC_AOR_SETTINGS, m_settings);
}

DialogTemplate AORTransferOptionsTemplate() {
    return dlg::Form("AOR Transfer Options",
                     {
                         dlg::CheckBox("Memory channels", IDC_AOR_CHANNELS),
                         dlg::CheckBox("Search banks", IDC_AOR_SEARCH_BANKS),
                         dlg::CheckBox("Radio settings", IDC_AOR_SETTINGS),
                         dlg::Buttons({dlg::DefPushButton("OK", IDOK), dlg::PushButton("Cancel", IDCANCEL)}),
                     });
}

// ---- CBankSelect -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBankSelect, CDialog)
ON_BN_CLICKED(IDC_BANK_ALL, OnAll)
ON_BN_CLICKED(IDC_BANK_NONE, OnNone)
END_MESSAGE_MAP()

CBankSelect::CBankSelect(CWnd* parent) : CDialog(IDD_BANK_SELECT, parent) {
    // Without a stored entry a bank, like the settings box, starts ticked, so a first run offers
    // everything. All 20 entries are read here, as the radio's own number of banks plays no part
    // yet.
    CScanApp* app = CScanApp::GetScanApp();
    for (int i = 0; i < 20; ++i)
        m_banks[std::size_t(i)] = app->GetProfileIntA(kTransferSection, BankKey(i).c_str(), 1);
    m_settings = app->GetProfileIntA(kTransferSection, "Settings", 1);
}

void CBankSelect::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    for (int i = 0; i < 20; ++i)
        DDX_Check(dx, int(IDC_BANK_FIRST) + i, m_banks[std::size_t(i)]);
    DDX_Check(dx, IDC_BANK_SETTINGS, m_settings);
    // Only on the way from the controls to the members, so opening the dialog writes nothing to
    // the profile. All 20 ticks are stored, including those of hidden boxes: a radio with 10 banks
    // keeps the choice made for K to T on a larger one.
    if (dx->m_bSaveAndValidate) {
        std::vector<CScanApp::ProfileValue> values;
        for (int i = 0; i < 20; ++i)
            values.push_back({BankKey(i), std::to_string(m_banks[std::size_t(i)])});
        values.push_back({"Settings", std::to_string(m_settings)});
        // All in one write; a file that refuses them is the profile's to tell of.
        CScanApp::GetScanApp()->WriteProfileValues(kTransferSection, values);
    }
}

BOOL CBankSelect::OnInitDialog() {
    CDialog::OnInitDialog();
    // Boxes past the radio's banks are hidden but still exist, because DoDataExchange reads all
    // 20. The count and the caption have to be set before the dialog opens.
    for (int i = 0; i < 20; ++i)
        if (CWnd* box = GetDlgItem(int(IDC_BANK_FIRST) + i))
            box->ShowWindow(i < m_bankCount ? SW_SHOW : SW_HIDE);
    SetWindowText(m_caption.c_str());
    return TRUE;
}

// Ticks the hidden boxes too, so after OK a member past m_bankCount can be 1 for a bank this radio
// does not have.
void CBankSelect::OnAll() {
    for (int i = 0; i < 20; ++i)
        CheckDlgButton(int(IDC_BANK_FIRST) + i, BST_CHECKED);
    CheckDlgButton(IDC_BANK_SETTINGS, BST_CHECKED);
}

// The hidden boxes are cleared as well, and OK then stores that for larger radios too.
void CBankSelect::OnNone() {
    for (int i = 0; i < 20; ++i)
        CheckDlgButton(int(IDC_BANK_FIRST) + i, BST_UNCHECKED);
    CheckDlgButton(IDC_BANK_SETTINGS, BST_UNCHECKED);
}

DialogTemplate BankSelectTemplate() {
    std::vector<DialogControlTemplate> first, second;
    // The first row gets the letters A to J on the first ten IDs, the second K to T on the next
    // ten. The loops above reach box i as IDC_BANK_FIRST + i, and BankKey uses the same letter for
    // it, so the order here has to stay.
    for (int i = 0; i < 10; ++i) {
        first.push_back(dlg::CheckBox(std::string(1, char('A' + i)), IDC_BANK_FIRST + UINT(i)));
        second.push_back(dlg::CheckBox(std::string(1, char('K' + i)), IDC_BANK_FIRST + UINT(10 + i)));
    }
    return dlg::Form(
        "Bank Selection",
        {
            dlg::Group("Banks", {dlg::Line(first), dlg::Line(second)}),
            dlg::CheckBox("Settings", IDC_BANK_SETTINGS),
            dlg::Buttons({dlg::PushButton("All", IDC_BANK_ALL), dlg::PushButton("None", IDC_BANK_NONE),
                          dlg::DefPushButton("OK", IDOK), dlg::PushButton("Cancel", IDCANCEL)}),
        });
}

// ---- CTTIVDownloadOptions ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTTIVDownloadOptions, CDialog)
ON_BN_CLICKED(IDC_TTIV_GLOBAL, OnGlobal)
END_MESSAGE_MAP()

CTTIVDownloadOptions::CTTIVDownloadOptions(CWnd* parent) : CDialog(IDD_TTIV_DOWNLOAD_OPTIONS, parent) {}

void CTTIVDownloadOptions::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_TTIV_GLOBAL, m_global);
    // m_overwrite is the position of the chosen button in its group: 0 keeps the scanner's
    // objects, 1 overwrites them, 2 erases the scanner first. With no button chosen it would be
    // -1.
    DDX_Radio(dx, IDC_TTIV_OVERWRITE, m_overwrite);
}

void CTTIVDownloadOptions::OnGlobal() {
    // Cleared, the profile's systems go without the global settings: the way past settings
    // nodes that cannot be written.
    m_global = IsDlgButtonChecked(IDC_TTIV_GLOBAL) == BST_CHECKED ? 1 : 0;
}

DialogTemplate TTIVDownloadOptionsTemplate() {
    // The order of the three radio buttons gives m_overwrite its meaning, and WS_GROUP has to stay
    // on the first, as the exchange counts from there.
    return dlg::Form(
        "Download Options",
        {
            dlg::CheckBox("Global settings", IDC_TTIV_GLOBAL),
            dlg::Group("Objects already in the scanner",
                       {
                           dlg::Styled(dlg::RadioButton("Keep them", IDC_TTIV_OVERWRITE), WS_GROUP),
                           dlg::RadioButton("Overwrite them", IDC_TTIV_OVERWRITE_2),
                           dlg::RadioButton("Erase the scanner first", IDC_TTIV_OVERWRITE_3),
                       }),
            dlg::Buttons({dlg::DefPushButton("OK", IDOK), dlg::PushButton("Cancel", IDCANCEL)}),
        });
}

// Registers each layout under the ID that its dialog is created with. The memory map is registered
// twice, once for each direction, and the caller of CTransferMap picks one by the template ID it
// passes.
void AddTransferResources(CResourceModule& module) {
    module.AddDialog(IDD_TRANSFER, TransferTemplate());
    module.AddDialog(IDD_TRANSFER_MAP_UPLOAD, TransferMapTemplate(true));
    module.AddDialog(IDD_TRANSFER_MAP_DOWNLOAD, TransferMapTemplate(false));
    module.AddDialog(IDD_AOR_TRANSFER_OPTIONS, AORTransferOptionsTemplate());
    module.AddDialog(IDD_BANK_SELECT, BankSelectTemplate());
    module.AddDialog(IDD_TTIV_DOWNLOAD_OPTIONS, TTIVDownloadOptionsTemplate());
    module.AddString(kTransferErrorString, "The radio did not answer a command as expected.");
}
