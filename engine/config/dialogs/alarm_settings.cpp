/*
 * Edits a single alarm action string through a list of kinds and one text field. The caller sets
 * m_action and the zero-based m_level, runs the dialog, and takes m_action back after IDOK.
 * OnInitDialog splits the string with ParseAlarm to fill the controls and OnOK joins it again, so
 * both must agree on the prefixes WO, WR, S and E.
 */
#include "mfc/precompiled.h"

#include "engine/alarm_settings.h"

#include "config/dialogs/alarm_actions.h"
#include "config/dialogs/dialog_ids.h"
#include "config/dialogs/dialog_support.h"

#include "mfc/ddx.h"
#include "mfc/file_dialog.h"
#include "win/dialogs.h"
#include "win/user_folders.h"

#include <cstdio>

using namespace config_dialogs;

namespace {

// The kind entries, by index; the last one leaves the action as it was.
const char* const kEntries[] = {"Wave file, signle play",
                                "Wave file, repeating",
                                "PC speaker, one time double beep",
                                "PC speaker, continuous slow beep",
                                "PC speaker, continuous fast beep",
                                "PC speaker, continuous warble",
                                "Execute run command",
                                ""};
// Positions in kEntries, to be changed together with it. The speaker entries must stay consecutive
// and in pattern order, since a pattern is the entry less 2: entry 5 is pattern 3.
constexpr int kWaveOnce = 0, kWaveRepeat = 1, kFirstSpeaker = 2, kLastSpeaker = 5, kExec = 6;

bool TakesText(int entry) {
    return entry == kWaveOnce || entry == kWaveRepeat || entry == kExec;
}

} // namespace

BEGIN_MESSAGE_MAP(CAlarmSettings, CDialog)
ON_BN_CLICKED(IDC_ALARM_BROWSE, OnFileButton)
END_MESSAGE_MAP()

CAlarmSettings::CAlarmSettings(CWnd* parent) : CDialog(IDD_ALARM_SETTINGS, parent) {}

CAlarmSettings::~CAlarmSettings() = default;

void CAlarmSettings::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_ALARM_TYPE, m_type);
}

BOOL CAlarmSettings::OnInitDialog() {
    CDialog::OnInitDialog();
    // The selection index is later used as a position in kEntries, so the list has to keep this
    // order.
    for (const char* entry : kEntries)
        m_type.AddString(entry);
    char level[32];
    std::snprintf(level, sizeof level, "Level %d", m_level + 1);
    SetDlgItemText(IDC_ALARM_LEVEL, level);
    const alarms::AlarmAction action = alarms::ParseAlarm(m_action);
    switch (action.kind) {
    case alarms::AlarmKind::Exec:
        SetDlgItemText(IDC_ALARM_TEXT, action.text.c_str());
        m_type.SetCurSel(kExec);
        break;
    case alarms::AlarmKind::Speaker:
        SetDlgItemText(IDC_ALARM_TEXT, "");
        // A pattern outside 0 to 3 has no entry and selects nothing; OnOK then keeps the action as
        // it was.
        if (action.pattern >= 0 && action.pattern <= kLastSpeaker - kFirstSpeaker)
            m_type.SetCurSel(int(action.pattern) + kFirstSpeaker);
        break;
    case alarms::AlarmKind::WaveOnce:
    case alarms::AlarmKind::WaveRepeat:
        SetDlgItemText(IDC_ALARM_TEXT, action.text.c_str());
        m_type.SetCurSel(action.kind == alarms::AlarmKind::WaveRepeat ? kWaveRepeat : kWaveOnce);
        break;
    case alarms::AlarmKind::Unknown:
        break;
    }
    return TRUE;
}

void CAlarmSettings::OnOK() {
    const int entry = m_type.GetCurSel();
    CString text;
    GetDlgItemText(IDC_ALARM_TEXT, text);
    const std::string edit(text);
    // Only kinds that use the text are checked, so a long path left in the field does not block a
    // speaker pattern. A refusal leaves the dialog open and m_action untouched.
    if (TakesText(entry) && edit.size() > std::size_t(kMaxText)) {
        Refuse(*this, IDC_ALARM_TEXT);
        return;
    }
    // EndDialog only marks the modal loop to finish, so m_action is still set before DoModal
    // returns to the caller. Entry 3 gives "S1"; the blank entry or no selection matches no
    // branch.
    EndDialog(IDOK);
    if (entry == kWaveOnce || entry == kWaveRepeat)
        m_action = (entry == kWaveRepeat ? "WR" : "WO") + edit;
    else if (entry >= kFirstSpeaker && entry <= kLastSpeaker)
        m_action = "S" + std::to_string(entry - kFirstSpeaker);
    else if (entry == kExec)
        m_action = "E" + edit;
}

void CAlarmSettings::OnFileButton() {
    const int entry = m_type.GetCurSel();
    if (entry >= kFirstSpeaker && entry <= kLastSpeaker) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    if (!TakesText(entry)) return;
    CString text;
    GetDlgItemText(IDC_ALARM_TEXT, text);
    const bool wave = entry != kExec;
    // Programs here carry no extension, so the program chooser also offers every file and
    // adds none to a name.
    CFileDialog chooser(
        TRUE, wave ? ".WAV" : nullptr, text, OFN_HIDEREADONLY,
        wave ? "Audio wave files (*.wav)|*.wav||" : "Program files (*.exe)|*.exe|All files (*)|*||", this);
    // The chooser structure keeps only a pointer to this text, so the string must live until
    // DoModal returns.
    const std::string folder = UserDataFolder();
    chooser.m_ofn.lpstrInitialDir = folder.c_str();
    // The chosen path replaces the whole field, including arguments typed after a program.
    if (chooser.DoModal() == IDOK) SetDlgItemText(IDC_ALARM_TEXT, chooser.GetPathName());
}
