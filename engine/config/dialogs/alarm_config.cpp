/*
 * Edits the numbered alarms of one configuration file in a list dialog. OnInitDialog reads the
 * entries into m_alarms, where slot 0 is level 1, and Summarize rebuilds the visible rows from
 * that array, each row carrying its slot as item data. Changing, adding and removing alter the
 * array first, then call Save and Summarize, so they go to the file while the dialog is still open
 * and do not wait for OK. The filled slots must stay packed from slot 0, because loading and
 * saving both stop at the first empty one.
 */
#include "mfc/precompiled.h"

#include "engine/alarm_config.h"

#include "config/dialogs/alarm_actions.h"
#include "config/dialogs/dialog_ids.h"
#include "config/dialogs/dialog_support.h"
#include "engine/alarm_settings.h"
#include "engine/alarms.h"

#include "dravik/scan_app.h"
#include "mfc/ddx.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <algorithm>

using namespace config_dialogs;
using namespace alarms;

namespace {

constexpr int kColumns = 4;

std::string ColumnKey(int column) {
    return NumberedKey("AlarmSummaryColumn", column);
}

} // namespace

BEGIN_MESSAGE_MAP(CAlarmConfig, CDialog)
ON_BN_CLICKED(IDC_ALARM_CHANGE, OnChange)
ON_BN_CLICKED(IDC_ALARM_ADD, OnNew)
ON_BN_CLICKED(IDC_ALARM_REMOVE, OnDelete)
ON_BN_CLICKED(IDC_ALARM_TEST, OnTest)
END_MESSAGE_MAP()

CAlarmConfig::CAlarmConfig(const char* iniFile, CWnd* parent)
    : CDialog(IDD_ALARM_CONFIG, parent), m_iniFile(iniFile) {}

// A tested alarm may still be sounding, with its window open, when the dialog goes away; level 0
// ends both.
CAlarmConfig::~CAlarmConfig() {
    scan_alarm_register(0);
}

void CAlarmConfig::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_ALARM_LIST, m_list);
}

BOOL CAlarmConfig::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES);
    static const struct {
        const char* heading;
        int format;
    } kHeadings[kColumns] = {
        {"Level", LVCFMT_CENTER}, {"Type", LVCFMT_CENTER}, {"Repeat", LVCFMT_CENTER}, {"Info", LVCFMT_LEFT}};
    CScanApp* app = CScanApp::GetScanApp();
    for (int column = 0; column < kColumns; ++column) {
        m_list.InsertColumn(column, kHeadings[column].heading, kHeadings[column].format);
        m_list.SetColumnWidth(column, app->GetProfileIntA("Settings", ColumnKey(column).c_str(), 100));
    }

    // Levels are dense: the first missing or empty one ends the list. An entry the dialog does
    // not offer is dropped and the ones after it move up.
    bool dropped = false;
    // Levels count from 1 and slots from 0. If level 2 is dropped, level 3 lands in slot 1 and is
    // saved as level 2.
    int slot = 0;
    for (int level = 1; level <= kLevels; ++level) {
        std::string action = ReadAlarm(m_iniFile, level);
        if (action.empty()) break;
        if (Offered(ParseAlarm(action)))
            m_alarms[slot++] = std::move(action);
        else
            dropped = true;
    }
    if (dropped) {
        Save();
        MessageBeep(MB_ICONINFORMATION);
        MessageBox("One or more unsupported alarm types have been removed.", "Unsupported Alarm Type",
                   MB_ICONERROR);
    }
    Summarize();
    return TRUE;
}

// The null key deletes the whole section first. The loop writes filled slots only, so after going
// from three alarms to two, the old third entry would otherwise stay and be read back. The result
// tells whether the commit worked; OnOK keeps the dialog open when it did not.
bool CAlarmConfig::Save() {
    ProfileWriteBatch batch(m_iniFile);
    WritePrivateProfileStringA(kSection, nullptr, nullptr, m_iniFile);
    for (int slot = 0; slot < kLevels && !m_alarms[slot].empty(); ++slot)
        WritePrivateProfileStringA(kSection, LevelKey(slot + 1).c_str(), m_alarms[slot].c_str(), m_iniFile);
    return config_dialogs::CommitConfiguration(*this, batch, m_iniFile);
}

void CAlarmConfig::Summarize() {
    m_list.DeleteAllItems();
    for (int slot = 0; slot < kLevels; ++slot) {
        const AlarmAction action = ParseAlarm(m_alarms[slot]);
        if (!Offered(action)) continue;
        // The qualifier is needed: inside the class the plain name finds this member function
        // instead.
        const AlarmSummary summary = alarms::Summarize(action);
        const int row = m_list.InsertItem(m_list.GetItemCount(), std::to_string(slot + 1).c_str());
        m_list.SetItemData(row, DWORD_PTR(slot));
        m_list.SetItemText(row, 1, summary.type);
        m_list.SetItemText(row, 2, summary.repeat);
        m_list.SetItemText(row, 3, summary.info.c_str());
    }
}

// Silences a running test before the caller goes on. Returns the slot of the selected row, or -1
// after telling the user that nothing is selected, so callers must stop on a negative value.
int CAlarmConfig::SelectedSlot() {
    scan_alarm_register(0);
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
        MessageBeep(MB_ICONINFORMATION);
        MessageBox("Click on the level number of the desired alarm to select it.", "No Alarm Selected",
                   MB_ICONINFORMATION);
        return -1;
    }
    return int(m_list.GetItemData(row));
}

void CAlarmConfig::OnChange() {
    const int slot = SelectedSlot();
    if (slot < 0) return;
    CAlarmSettings settings(this);
    settings.m_action = m_alarms[slot];
    // This is the slot, not the level; the settings dialog adds 1 when it shows it.
    settings.m_level = slot;
    if (settings.DoModal() == IDOK) {
        m_alarms[slot] = settings.m_action;
        Save();
        Summarize();
    }
    // After a cancel the rows were not rebuilt and the selection is still there; clearing it makes
    // the next button ask for a fresh choice.
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        m_list.SetItemState(row, 0, LVIS_SELECTED);
}

void CAlarmConfig::OnNew() {
    scan_alarm_register(0);
    // With packed slots the first empty one directly follows the last alarm, so the new alarm gets
    // the next level. With all 25 taken there is only a beep.
    const auto free = std::find_if(std::begin(m_alarms), std::end(m_alarms),
                                   [](const std::string& action) { return action.empty(); });
    if (free == std::end(m_alarms)) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    CAlarmSettings settings(this);
    settings.m_action = "S0";
    settings.m_level = int(free - std::begin(m_alarms));
    if (settings.DoModal() != IDOK) return;
    *free = settings.m_action;
    Save();
    Summarize();
}

void CAlarmConfig::OnDelete() {
    const int slot = SelectedSlot();
    if (slot < 0) return;
    MessageBeep(MB_ICONWARNING);
    if (MessageBox("Press OK to remove this alarm.", "Confirm Remove Alarm", MB_ICONWARNING | MB_OKCANCEL) !=
        IDOK)
        return;
    // Closes the gap so the slots stay packed: removing slot 1 of three moves slot 2 into it. A
    // moved-from string has no guaranteed content, so the last slot is cleared by hand; for slot
    // 24 nothing moves and the clear alone removes the alarm.
    std::move(std::begin(m_alarms) + slot + 1, std::end(m_alarms), std::begin(m_alarms) + slot);
    m_alarms[kLevels - 1].clear();
    Save();
    Summarize();
}

void CAlarmConfig::OnTest() {
    const int slot = SelectedSlot();
    if (slot < 0) return;
    // scan_alarm reads the action from the application's configuration file, not from m_alarms,
    // which is why edits are saved before they can be tested. Programs and single sounds open no
    // activation window.
    scan_alarm(uint16_t(slot + 1), "Test Alarm", "Activated from alarm configuration.", "", "");
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        m_list.SetItemState(row, 0, LVIS_SELECTED);
}

void CAlarmConfig::OnOK() {
    if (!Save()) return;
    CScanApp* app = CScanApp::GetScanApp();
    for (int column = 0; column < kColumns; ++column)
        app->WriteProfileInt("Settings", ColumnKey(column).c_str(), m_list.GetColumnWidth(column));
    EndDialog(IDOK);
}
