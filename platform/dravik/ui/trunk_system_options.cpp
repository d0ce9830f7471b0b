#include "mfc/precompiled.h"

#include "dravik/ui/trunk_system_options.h"

#include "mfc/ddx.h"
#include "win/dialogs.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

namespace {

// The code is the value stored as the trunk type, the item data of the type list and the bit
// number tested in a radio's systemKinds.
struct TrunkKind {
    BYTE code;
    const char* name;
};
constexpr TrunkKind kTrunkKinds[] = {
    {0, "Conventional"}, {1, "Motorola Type I"}, {2, "Motorola Type II"}, {3, "LTR"},
    {6, "EDACS Wide"},   {8, "EDACS Narrow"},    {9, "EDACS SCT"},
};
constexpr BYTE kTypeI = 1, kTypeII = 2;

// This array and kBandFlags run in the same order and are read with one index. 800 MHz has no flag
// of its own: it is the band when none of the other three is set.
constexpr UINT kBandIds[] = {IDC_BAND_800, IDC_BAND_900, IDC_BAND_UHF, IDC_BAND_VHF};
constexpr DWORD kBandFlags[] = {0, BANK_FLAG_900_MHZ, BANK_FLAG_UHF, BANK_FLAG_VHF};
constexpr DWORD kAllBandFlags = BANK_FLAG_900_MHZ | BANK_FLAG_UHF | BANK_FLAG_VHF;

const DialogTemplate& TrunkSystemTemplate() {
    // Built on first use and kept for the whole run, because the constructor hands its address to
    // CDialog.
    static const DialogTemplate dialog = [] {
        DialogTemplate t{"Trunk System Options", 0, 0, 262, 196};
        t.Add(dlg::RText("Trunk type:", IDC_STATIC, 7, 9, 50, 9))
            .Add(dlg::ComboBox(IDC_TRUNK_TYPE, 61, 7, 120, 90, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP))
            .Add(dlg::GroupBox("Type II band", IDC_STATIC, 7, 26, 248, 28))
            .Add(dlg::RadioButton("800 MHz", IDC_BAND_800, 15, 38, 50, 10, WS_GROUP | WS_TABSTOP))
            .Add(dlg::RadioButton("900 MHz", IDC_BAND_900, 75, 38, 50, 10))
            .Add(dlg::RadioButton("UHF", IDC_BAND_UHF, 135, 38, 50, 10))
            .Add(dlg::RadioButton("VHF", IDC_BAND_VHF, 195, 38, 50, 10))
            .Add(dlg::CheckBox("EDACS AFS IDs", IDC_EDACS_ID_FORM, 7, 60, 110, 10, WS_GROUP | WS_TABSTOP))
            .Add(dlg::CheckBox("Emergency alert", IDC_EMERGENCY_ALERT, 135, 60, 110, 10, WS_TABSTOP))
            .Add(dlg::GroupBox("Type I fleet map (size code per block)", IDC_STATIC, 7, 76, 248, 92));
        for (int block = 0; block < 8; ++block) {
            // Two rows of four: block 5 is column 1, row 1, so its label is at x 75, y 128 and its
            // list 11 units lower. The list ids must be consecutive from IDC_FLEET_BLOCK_0.
            const int column = block % 4, row = block / 4;
            const int x = 15 + column * 60, y = 90 + row * 38;
            t.Add(dlg::LText("Block " + std::to_string(block), IDC_STATIC, x, y, 50, 9))
                .Add(dlg::ComboBox(IDC_FLEET_BLOCK_0 + block, x, y + 11, 50, 120,
                                   CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
        }
        t.Add(dlg::DefPushButton("OK", IDOK, 74, 176, 50, 14))
            .Add(dlg::PushButton("Cancel", IDCANCEL, 138, 176, 50, 14));
        return t;
    }();
    return dialog;
}

// How many blocks a size code covers.
int BlocksOf(BYTE code) {
    return code == 12 ? 2 : code == 13 ? 4 : code == 14 ? 8 : 1;
}

} // namespace

BEGIN_MESSAGE_MAP(CTrunkSystemOptions, CDialog)
ON_CBN_SELCHANGE(IDC_TRUNK_TYPE, OnTrunkTypeChanged)
END_MESSAGE_MAP()

CTrunkSystemOptions::CTrunkSystemOptions(const TrunkSystemSettings& settings, const Radio* radio,
                                         CWnd* parent)
    : CDialog(&TrunkSystemTemplate(), parent), settings_(settings) {
    // Without a radio, or with one that names no kinds, all bits are set and the whole table is
    // offered. The current type is added even if the radio lacks it, so that opening the dialog
    // and pressing OK does not change it.
    const DWORD kinds = radio && radio->systemKinds ? radio->systemKinds : 0xFFFFFFFFu;
    for (const TrunkKind& kind : kTrunkKinds)
        if ((kinds >> kind.code) & 1 || kind.code == settings.trunkType) trunkTypes_.push_back(kind.code);
}

// Checks the map and copies each multi-block code over the blocks it covers: 12, 0, 5, 5, 13, 0,
// 0, 0 becomes 12, 12, 5, 5, 13, 13, 13, 13. On false the map may already be partly rewritten, so
// callers should pass a copy.
bool CTrunkSystemOptions::NormalizeFleetMap(std::array<BYTE, 8>& map) {
    for (int block = 0; block < 8;) {
        const BYTE code = map[block];
        if (code > 14) return false;
        const int span = BlocksOf(code);
        // A code must start at a multiple of its span: 12 in block 1 fails as 1 % 2 is not 0, and
        // 14 fits only block 0.
        if (block % span != 0 || block + span > 8) return false;
        for (int covered = 1; covered < span; ++covered)
            map[block + covered] = code;
        // Skips the covered blocks, whose own entries are thus never checked, only overwritten.
        block += span;
    }
    return true;
}

void CTrunkSystemOptions::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TRUNK_TYPE, trunkType_);
    for (int block = 0; block < 8; ++block)
        DDX_Control(dx, IDC_FLEET_BLOCK_0 + block, fleetBlocks_[block]);
}

BOOL CTrunkSystemOptions::OnInitDialog() {
    // The base call comes first because it runs DoDataExchange, which attaches the combo members
    // used below.
    CDialog::OnInitDialog();
    if (trunkType_.m_hWnd) {
        for (BYTE code : trunkTypes_)
            for (const TrunkKind& kind : kTrunkKinds)
                if (kind.code == code) trunkType_.SetItemData(trunkType_.AddString(kind.name), code);
        // A current type that is not in kTrunkKinds matches no entry, so the list stays without a
        // selection and OnOK keeps the old type.
        for (int i = 0; i < trunkType_.GetCount(); ++i)
            if (trunkType_.GetItemData(i) == settings_.trunkType) trunkType_.SetCurSel(i);
    }
    for (int block = 0; block < 8; ++block) {
        CComboBox& combo = fleetBlocks_[block];
        if (!combo.m_hWnd) continue;
        // Codes are added in order from 0, so a list index is the size code itself; OnOK relies on
        // this when it reads the selection back.
        for (int code = 0; code <= 14; ++code)
            combo.AddString(("S-" + std::to_string(code)).c_str());
        combo.SetCurSel(settings_.fleetMap[block] <= 14 ? settings_.fleetMap[block] : 0);
    }
    int band = 0;
    // Should several band flags be set, the last in the order 900, UHF, VHF is shown, and OK then
    // stores that one alone.
    for (int i = 1; i < 4; ++i)
        if (settings_.bankFlags & kBandFlags[i]) band = i;
    CheckRadioButton(IDC_BAND_800, IDC_BAND_VHF, kBandIds[band]);
    CheckDlgButton(IDC_EDACS_ID_FORM,
                   (settings_.bankFlags & BANK_FLAG_EDACS_ID_FORM) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_EMERGENCY_ALERT, (settings_.bankFlags & BANK_FLAG_EA) ? BST_CHECKED : BST_UNCHECKED);
    EnableForType();
    return TRUE;
}

void CTrunkSystemOptions::OnTrunkTypeChanged() {
    EnableForType();
}

// Follows the type selected in the list, or the stored one while nothing is selected. Disabled
// controls keep their values, so switching the type back and forth loses no entry.
void CTrunkSystemOptions::EnableForType() {
    const int index = trunkType_.m_hWnd ? trunkType_.GetCurSel() : -1;
    const BYTE type = index >= 0 ? static_cast<BYTE>(trunkType_.GetItemData(index)) : settings_.trunkType;
    for (CComboBox& combo : fleetBlocks_)
        if (combo.m_hWnd) combo.EnableWindow(type == kTypeI);
    for (UINT id : kBandIds)
        if (CWnd* button = GetDlgItem(id)) button->EnableWindow(type == kTypeII);
    const bool edacs = type == 6 || type == 8 || type == 9;
    if (CWnd* box = GetDlgItem(IDC_EDACS_ID_FORM)) box->EnableWindow(edacs);
}

void CTrunkSystemOptions::OnOK() {
    // Starts from the current settings, so flags and values that have no control here pass through
    // unchanged.
    TrunkSystemSettings chosen = settings_;
    const int index = trunkType_.m_hWnd ? trunkType_.GetCurSel() : -1;
    if (index >= 0) chosen.trunkType = static_cast<BYTE>(trunkType_.GetItemData(index));
    for (int block = 0; block < 8; ++block)
        if (fleetBlocks_[block].m_hWnd && fleetBlocks_[block].GetCurSel() >= 0)
            chosen.fleetMap[block] = static_cast<BYTE>(fleetBlocks_[block].GetCurSel());
    if (chosen.trunkType == kTypeI && !NormalizeFleetMap(chosen.fleetMap)) {
        MessageBeep(MB_ICONASTERISK);
        MessageBoxA(m_hWnd,
                    "A size code 12 takes two blocks from an even block, 13 four blocks from block 0 or 4 "
                    "and 14 all eight blocks from block 0.",
                    "Fleet Map", MB_OK | MB_ICONEXCLAMATION);
        // Returns without EndDialog: the dialog stays open with the operator's choices, and
        // settings_ is untouched.
        return;
    }
    // Clears every flag this dialog controls before setting the ticked ones; otherwise an unticked
    // box or a former band would stay set.
    chosen.bankFlags &= ~(kAllBandFlags | BANK_FLAG_EDACS_ID_FORM | BANK_FLAG_EA);
    for (int i = 0; i < 4; ++i)
        if (IsDlgButtonChecked(kBandIds[i]) == BST_CHECKED) chosen.bankFlags |= kBandFlags[i];
    if (IsDlgButtonChecked(IDC_EDACS_ID_FORM) == BST_CHECKED) chosen.bankFlags |= BANK_FLAG_EDACS_ID_FORM;
    if (IsDlgButtonChecked(IDC_EMERGENCY_ALERT) == BST_CHECKED) chosen.bankFlags |= BANK_FLAG_EA;
    settings_ = chosen;
    EndDialog(IDOK);
}

int Radio::TrunkSystemOptions(TrunkSystemSettings& settings, const Radio* radio, CWnd* parent) {
    CTrunkSystemOptions dialog(settings, radio, parent);
    if (dialog.DoModal() != IDOK) return 0;
    settings = dialog.Settings();
    return 1;
}

int Radio::TrunkSystemOptions(Group* group, Bank* bank, CWnd* parent) {
    if (!bank) return 0;
    // Created just to learn which kinds to offer, and deleted on return. A null group or radio is
    // allowed and offers them all.
    std::unique_ptr<Radio> radio(group ? Radio::CreateRadio(group->m_radioType) : nullptr);
    TrunkSystemSettings settings;
    settings.trunkType = bank->m_trunkType;
    settings.bankFlags = bank->m_bankFlags;
    std::copy(std::begin(bank->m_fleetMap), std::end(bank->m_fleetMap), settings.fleetMap.begin());
    // Leaves before the first write to the bank, so a cancel changes none of its fields.
    if (!TrunkSystemOptions(settings, radio.get(), parent)) return 0;
    bank->m_trunkType = settings.trunkType;
    bank->m_bankFlags = settings.bankFlags;
    std::copy(settings.fleetMap.begin(), settings.fleetMap.end(), std::begin(bank->m_fleetMap));
    return 1;
}
