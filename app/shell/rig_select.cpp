/*
 * Picks the rig, or the set of rigs, that a request will work on. The radios that fit the
 * asked-for type are gathered first; a lone one is taken without asking, and several bring up a
 * modal list that can also offer two configured Multi-Radio sets. The dialog hands back only a row
 * number, which it then translates into a radio's position or a set, so its row table must match
 * what the list shows. The result goes both to the caller and into a shared array of ten chosen
 * rigs, and set definitions are read from the configuration file at each use.
 */
#include "mfc/precompiled.h"

#include "shell/rig_select.h"

#include "shell/Veltrim.h"
#include "shell/resource.h"
#include "shell/rig.h"

#include "dravik/scan_app.h"
#include "mfc/ddx.h"
#include "mfc/refusal.h"
#include "win/ini.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <strings.h>

namespace {

// Section that describes the sets: key "A" or "B" switches a set on, and "A1" to "A10" or "B1" to
// "B10" name its radios.
constexpr const char* kMultiRadio = "MultiRadio";
// Must not exceed the ten entries of the chosen array, since key number n is stored at index n -
// 1.
constexpr int kMultiRadioKeys = 10;
// Images of the icon strip.
constexpr int kImageNetwork = 2;
constexpr int kImageDialUp = 3;
constexpr int kImageIeee488 = 4;
constexpr int kImageRemote = 7;
constexpr int kImageLocal = 10;
constexpr int kImageCancel = 11;
constexpr int kImageMultiRadio = 12;

std::string SelectionConfigurationFile() {
    return CScanApp::GetScanApp()->ConfigurationFile();
}

// A Multi-Radio key's radio name: the value up to its first comma, read whole.
std::string MultiRadioName(const char* set, int number) {
    char key[8];
    std::snprintf(key, sizeof key, "%s%d", set, number);
    // Without a comma, find gives npos and substr keeps the whole value; "North,3" gives "North".
    // An absent key gives an empty name.
    char value[1024] = {};
    GetPrivateProfileStringA(kMultiRadio, key, "", value, sizeof value, SelectionConfigurationFile().c_str());
    std::string name = value;
    return name.substr(0, name.find(','));
}

bool MultiRadioKeyPresent(const char* set, int number) {
    char key[32];
    std::snprintf(key, sizeof key, "%s%d", set, number);
    // Room for three characters is enough here: only whether anything was copied counts, so a
    // truncated value still reads as present.
    char value[4] = {};
    return GetPrivateProfileStringA(kMultiRadio, key, "", value, sizeof value,
                                    SelectionConfigurationFile().c_str()) > 0;
}

bool SetEnabled(const char* set) {
    // An absent key reads as 0, so a set is off until it is configured.
    return GetPrivateProfileIntA(kMultiRadio, set, 0, SelectionConfigurationFile().c_str()) != 0;
}

// Type 0 takes any rig, even one with no radio attached; with any other type such a rig never
// fits.
bool Fits(const Rig* rig, int radioType) {
    return radioType == 0 || (rig->radio && rig->radio->type == radioType);
}

// The radio last chosen where one model was asked for, by radio type: a profile's transfers
// offer the scanner it used last first.
std::map<int, std::string>& LastChosenOfType() {
    // Lives as long as the process and is not written to the configuration, so the preference
    // starts empty at each run.
    static std::map<int, std::string> chosen;
    return chosen;
}

// The radios a choice lists, in the configuration's order; of one model, the last chosen first.
std::vector<Rig*> FittingRigs(int radioType) {
    std::vector<Rig*> fitting;
    for (Rig* rig : RigList())
        if (Fits(rig, radioType)) fitting.push_back(rig);
    const auto last = LastChosenOfType().find(radioType);
    if (radioType != 0 && last != LastChosenOfType().end()) {
        const auto found = std::find_if(fitting.begin(), fitting.end(),
                                        [&](const Rig* rig) { return rig->name == last->second; });
        // Moves the last choice to the front and keeps the others in order: with North, South,
        // West and West chosen last, the result is West, North, South.
        if (found != fitting.end()) std::rotate(fitting.begin(), found, found + 1);
    }
    return fitting;
}

// The set's radios in key order, up to the first missing or empty key; a key whose name no
// rig carries (compared exactly) leaves its entry empty.
Rig* ChooseSet(const char* set, bool wizard) {
    if (!SetEnabled(set)) return nullptr;
    auto& chosen = ChosenRigs();
    for (int number = 1; number <= kMultiRadioKeys; ++number) {
        // A gap ends the set: with A1, A2 and A4 present, A4 is never read.
        if (!MultiRadioKeyPresent(set, number)) break;
        const std::string name = MultiRadioName(set, number);
        for (Rig* rig : RigList())
            if (rig->name == name) {
                chosen[number - 1] = rig;
                break;
            }
    }
    if (wizard && chosen[0]) chosen[0]->SetupWizard = 1;
    // Null when the first key is missing or matches no rig, even if later entries were filled.
    return chosen[0];
}

// One column across the list, so a set's two names show whole.
void FillWidth(CListCtrl& list) {
    CRect client;
    list.GetClientRect(&client);
    list.InsertColumn(0, "", LVCFMT_LEFT, client.Width() - 4);
}

} // namespace

// Returns a reference, so callers write straight into the application's array; the static one
// stands in when the application object is not a CVeltrimApp.
std::array<Rig*, 10>& ChosenRigs() {
    if (auto* app = dynamic_cast<CVeltrimApp*>(AfxGetApp())) return app->chosenRigs;
    static std::array<Rig*, 10> chosen{};
    return chosen;
}

// Matches either the rig's name or its profile section, ignoring case, and the first rig in list
// order wins.
Rig* FindRigByName(const char* name) {
    if (!name) return nullptr;
    for (Rig* rig : RigList())
        if (strcasecmp(rig->name.c_str(), name) == 0 || strcasecmp(rig->profileSection.c_str(), name) == 0)
            return rig;
    return nullptr;
}

Rig* FindRigByFrame(CWnd* frame) {
    for (Rig* rig : RigList())
        if (rig->activeWindow == frame) return rig;
    return nullptr;
}

Rig* SelectRig(const char* title, int option, int radioType) {
    // Leaves before the array is cleared, so an earlier choice survives this return; the later
    // ones have already dropped it.
    if (CScanApp::GetScanApp()->ParsePathName()) return nullptr;
    auto& chosen = ChosenRigs();
    chosen.fill(nullptr);
    // Only the low byte counts, here and in the dialog's constructor: a type of 256 becomes 0 and
    // so means any radio.
    option &= 0xFF;
    radioType &= 0xFF;

    const std::vector<Rig*> eligible = FittingRigs(radioType);
    if (eligible.empty()) return nullptr;

    // Preset to the first eligible radio, which is what the switch takes when there is just one
    // and no dialog is shown.
    CGlobalRigSelect::Row row{CGlobalRigSelect::kRadioRow, 0};
    bool wizard = false;
    if (eligible.size() > 1) {
        CGlobalRigSelect dialog(title, option, radioType);
        const INT_PTR choice = dialog.DoModal();
        if (choice < 0) return nullptr;
        wizard = dialog.m_check != 0;
        // Each row stands for what it lists, whatever a type filter or a disabled set hid.
        row = dialog.RowAt(int(choice));
    }
    switch (row.kind) {
    case CGlobalRigSelect::kRadioRow: {
        if (row.eligible < 0 || row.eligible >= int(eligible.size())) return nullptr;
        Rig* rig = eligible[row.eligible];
        chosen[0] = rig;
        // Recorded only after the dialog has closed, so the dialog's own FittingRigs call sees the
        // same preference as the one above and its positions index this vector correctly.
        if (radioType != 0) LastChosenOfType()[radioType] = rig->name;
        if (wizard) rig->SetupWizard = 1;
        return rig;
    }
    case CGlobalRigSelect::kSetARow:
        return ChooseSet("A", wizard);
    case CGlobalRigSelect::kSetBRow:
        return ChooseSet("B", wizard);
    case CGlobalRigSelect::kCancelRow:
        break;
    }
    return nullptr;
}

BEGIN_MESSAGE_MAP(CGlobalRigSelect, CDialog)
ON_NOTIFY(NM_DBLCLK, IDC_RIG_LIST, OnDoubleClick)
END_MESSAGE_MAP()

CGlobalRigSelect::CGlobalRigSelect(const char* title, int option, int radioType, CWnd* parent)
    : CDialog(IDD_GLOBAL_RIG_SELECT, parent), title_(title ? title : ""), option_(option & 0xFF),
      radioType_(radioType & 0xFF) {}

// A row outside the table counts as Cancel, so a bad index never reaches the vector.
CGlobalRigSelect::Row CGlobalRigSelect::RowAt(int row) const {
    if (row < 0 || row >= int(rows_.size())) return {kCancelRow, -1};
    return rows_[row];
}

void CGlobalRigSelect::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_RIG_SETUP_WIZARD, m_check);
    DDX_Control(dx, IDC_RIG_LIST, list_);
    // The legend is optional in the dialog template; OnInitDialog tests its window handle before
    // filling it.
    if (GetDlgItem(IDC_RIG_LEGEND)) DDX_Control(dx, IDC_RIG_LEGEND, legend_);
}

BOOL CGlobalRigSelect::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!title_.empty()) {
        CString caption;
        GetWindowText(caption);
        SetWindowText((std::string(caption) + " - " + title_).c_str());
    }
    images_.Create(IDB_RIG_SELECT_ICONS, 16, 0, RGB(255, 255, 255));
    list_.SetImageList(&images_, LVSIL_SMALL);
    FillWidth(list_);
    if (option_)
        if (CWnd* check = GetDlgItem(IDC_RIG_SETUP_WIZARD)) check->ShowWindow(SW_SHOW);

    if (legend_.GetSafeHwnd()) {
        legend_.SetImageList(&images_, LVSIL_SMALL);
        FillWidth(legend_);
        const std::pair<const char*, int> legend[] = {
            {"Local", kImageLocal},   {"Dial-Up", kImageDialUp},   {"Network", kImageNetwork},
            {"Remote", kImageRemote}, {"IEEE-488", kImageIeee488}, {"Multi-Radio", kImageMultiRadio}};
        for (const auto& [text, image] : legend)
            legend_.InsertItem(legend_.GetItemCount(), text, image);
    }

    int position = 0;
    for (Rig* rig : FittingRigs(radioType_)) {
        // The table's size before the push is the new row's index, which keeps list and table in
        // step. With three radios, set A hidden and set B shown, rows 0 to 2 are radios, 3 is set
        // B and 4 is Cancel.
        list_.InsertItem(int(rows_.size()), rig->name.c_str(), kImageLocal);
        rows_.push_back({kRadioRow, position++});
    }
    AddSetRow("A", kSetARow);
    AddSetRow("B", kSetBRow);
    list_.InsertItem(int(rows_.size()), "Cancel", kImageCancel);
    rows_.push_back({kCancelRow, -1});
    // Pressing Enter at once therefore takes the first row, which for a given type is the radio
    // last chosen, if it is still listed.
    list_.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return TRUE;
}

// A set gets a row when it is enabled and its first two radios are configured.
void CGlobalRigSelect::AddSetRow(const char* set, RowKind kind) {
    if (!SetEnabled(set)) return;
    const std::string first = MultiRadioName(set, 1);
    const std::string second = MultiRadioName(set, 2);
    // Both names must belong to existing rigs; later keys of the set are not checked here.
    if (first.empty() || second.empty() || !FindRigByName(first.c_str()) || !FindRigByName(second.c_str()))
        return;
    list_.InsertItem(int(rows_.size()), (first + " & " + second).c_str(), kImageMultiRadio);
    rows_.push_back({kind, -1});
}

void CGlobalRigSelect::OnOK() {
    const int row = list_.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
        // The prompt above the list says it: the dialog may hide the main window's status bar.
        if (CWnd* prompt = GetDlgItem(int(IDC_RIG_PROMPT)))
            ShowRefusal(*prompt, kNoRowChosen);
        else
            ShowRefusal(kNoRowChosen);
        return;
    }
    // The base class's OnOK is not called, so the check box must be read into m_check here, before
    // the dialog closes; SelectRig reads it afterwards.
    UpdateData(TRUE);
    EndDialog(row);
}

void CGlobalRigSelect::OnCancel() {
    // The result is a row number, so the usual IDCANCEL, which is 2, would be taken for the third
    // row; a negative value cannot be.
    EndDialog(-1);
}

void CGlobalRigSelect::OnDoubleClick(NMHDR*, LRESULT* result) {
    // Goes the same way as the OK button, so a double-click that leaves no row selected gets the
    // same refusal.
    OnOK();
    if (result) *result = 0;
}
