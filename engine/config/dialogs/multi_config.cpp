#include "mfc/precompiled.h"

#include "engine/multi_config.h"

#include "config/config_file.h"
#include "config/dialogs/dialog_ids.h"
#include "config/dialogs/dialog_support.h"

#include "dravik/device_descriptor.h"
#include "mfc/ddx.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <algorithm>

#include <strings.h>

using namespace config_dialogs;

namespace {

constexpr const char* kMultiConfigSection = "MultiRadio";
constexpr const char* kMultiConfigNone = "None";
constexpr int kMaxRadios = 32;

// Selects the entry equal to `text` regardless of case; none equal leaves the selection.
void SelectText(CComboBox& list, const std::string& text) {
    for (int i = 0; i < list.GetCount(); ++i)
        if (strcasecmp(list.GetLBText(i).c_str(), text.c_str()) == 0) {
            list.SetCurSel(i);
            return;
        }
}

bool ShowsNone(const CComboBox& list) {
    int selected = list.GetCurSel();
    return selected >= 0 && list.GetLBText(selected) == kMultiConfigNone;
}

// Two radios or none: "None" on either side clears the pair. A box whose text was typed over
// has no selection and is left alone.
void SettlePair(CComboBox& primary, CComboBox& secondary) {
    for (CComboBox* side : {&primary, &secondary})
        if (ShowsNone(*side)) {
            primary.SetCurSel(0);
            secondary.SetCurSel(0);
        }
}

// The same radio on both sides, or two boxes without a selection.
bool PairConflicts(const CComboBox& primary, const CComboBox& secondary) {
    return primary.GetCurSel() == secondary.GetCurSel() && !ShowsNone(primary);
}

void WritePair(const char* file, const char* pair, const CComboBox& primary, const CComboBox& secondary) {
    const std::string key(pair);
    int selected = primary.GetCurSel();
    if (selected < 0) {
        config::WriteText(file, kMultiConfigSection, pair, "0");
    } else {
        config::WriteText(file, kMultiConfigSection, (key + "1").c_str(), primary.GetLBText(selected));
        config::WriteText(file, kMultiConfigSection, pair, "1");
    }
    selected = secondary.GetCurSel();
    if (selected >= 0)
        config::WriteText(file, kMultiConfigSection, (key + "2").c_str(), secondary.GetLBText(selected));
}

} // namespace

CMultiConfig::CMultiConfig(const char* iniFile, CWnd* parent)
    : CDialog(IDD_MULTI_CONFIG, parent), m_iniFile(iniFile) {}

CMultiConfig::~CMultiConfig() = default;

void CMultiConfig::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PAIR_A_PRIMARY, m_pairA1);
    DDX_Control(dx, IDC_PAIR_A_SECONDARY, m_pairA2);
    DDX_Control(dx, IDC_PAIR_B_PRIMARY, m_pairB1);
    DDX_Control(dx, IDC_PAIR_B_SECONDARY, m_pairB2);
}

BOOL CMultiConfig::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    StylePanel(*this);
    StylePanel(*this, IDC_PAIR_B_PANEL);
    // A hand-edited count is cut to the 32 radios a configuration holds, not wrapped to a byte.
    m_radioCount =
        BYTE(std::clamp(config::ReadInt(m_iniFile, "Orvane", "RadiosInstalled", 0), 0, kMaxRadios));
    if (m_radioCount < 2) {
        MessageBeep(MB_ICONINFORMATION);
        MessageBox("You must have at least two radios to use the multi-radio features.", "Not Enough Radios",
                   MB_OK | MB_ICONERROR);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    CComboBox* lists[] = {&m_pairA1, &m_pairA2, &m_pairB1, &m_pairB2};
    for (CComboBox* list : lists) {
        list->AddString(kMultiConfigNone);
        list->SetCurSel(0);
    }
    for (int n = 1; n <= m_radioCount; ++n) {
        std::string name = config::ReadText(m_iniFile, "Radios", NumberedKey("Radio#", n).c_str(), "", 19);
        if (name.empty()) continue;
        Device descriptor(config::ReadInt(m_iniFile, name.c_str(), "Type", 0));
        std::string entry = name + ", " + descriptor.DisplayName();
        for (CComboBox* list : lists)
            list->AddString(entry.c_str());
    }
    const char* keys[] = {"A1", "A2", "B1", "B2"};
    for (int i = 0; i < 4; ++i)
        SelectText(*lists[i], config::ReadText(m_iniFile, kMultiConfigSection, keys[i], "", 255));
    return TRUE;
}

void CMultiConfig::OnOK() {
    SettlePair(m_pairA1, m_pairA2);
    SettlePair(m_pairB1, m_pairB2);
    if (PairConflicts(m_pairA1, m_pairA2) || PairConflicts(m_pairB1, m_pairB2)) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    ProfileWriteBatch batch(m_iniFile);
    WritePair(m_iniFile, "A", m_pairA1, m_pairA2);
    WritePair(m_iniFile, "B", m_pairB1, m_pairB2);
    if (!config_dialogs::CommitConfiguration(*this, batch, m_iniFile)) return;
    EndDialog(IDOK);
}
