/*
 * Lets the user choose an audio input, a monitor output and a signal processing role, and blocks
 * one combination that cannot work. OnInitDialog fills the three lists from the mixer and selects
 * the values the members already hold, so those members must be set before the dialog opens. Each
 * entry carries its line or role number as item data, and the selection handlers copy that number
 * back into the members at once. OnOK therefore reads no control: it checks the members for the
 * conflict and closes.
 */
#include "mfc/precompiled.h"

#include "engine/audio_select.h"

#include "config/dialogs/dialog_ids.h"

#include "dravik/mixer.h"

#include "dravik/device_descriptor.h"
#include "mfc/ddx.h"
#include "win/dialogs.h"

#include <vector>

using namespace config_dialogs;

namespace {

// The position in this array is the role number kept in m_dspRole, so the order must not change.
constexpr const char* kRoleNames[] = {"OFF - No Audio Processing", "NORMAL - Normal Audio Processing",
                                      "FLAT - High Pass and De-Emphasis Filtering"};

void AddEntry(CComboBox& list, const char* text, int data) {
    int index = list.AddString(text);
    list.SetItemData(index, DWORD_PTR(data));
}

void AddEntries(CComboBox& list, const std::vector<MixerListEntry>& entries) {
    for (const MixerListEntry& entry : entries)
        AddEntry(list, entry.text.c_str(), entry.data);
}

// The first entry carrying `data`, else the last one (a line the mixer no longer lists).
void SelectData(CComboBox& list, int data) {
    // With an empty list count is 0, the loop is skipped and the final SetCurSel(-1) leaves
    // nothing selected.
    int count = list.GetCount();
    for (int i = 0; i < count; ++i)
        if (int(list.GetItemData(i)) == data) {
            list.SetCurSel(i);
            return;
        }
    list.SetCurSel(count - 1);
}

// The item data of the selected entry; `unchanged` when none is selected (typed text).
int SelectedData(const CComboBox& list, int unchanged) {
    // GetCurSel gives a negative index without a selection, and asking for item data at that index
    // would yield an error value instead of a line number.
    int selected = list.GetCurSel();
    return selected < 0 ? unchanged : int(list.GetItemData(selected));
}

} // namespace

BEGIN_MESSAGE_MAP(CAudioSelect, CDialog)
ON_CBN_SELCHANGE(IDC_AUDIO_INPUT, OnSelchangeAudioSelect)
ON_CBN_SELCHANGE(IDC_AUDIO_MONITOR, OnSelchangeAudioOutput)
ON_CBN_SELCHANGE(IDC_DSP_ROLE, OnSelchangeDSPRole)
END_MESSAGE_MAP()

CAudioSelect::CAudioSelect(const char* iniFile, const Device* descriptor, CWnd* parent)
    : CDialog(IDD_AUDIO_SELECT, parent), m_descriptor(descriptor), m_iniFile(iniFile) {}

void CAudioSelect::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_AUDIO_INPUT, m_inputList);
    DDX_Control(dx, IDC_AUDIO_MONITOR, m_monitorList);
    DDX_Control(dx, IDC_DSP_ROLE, m_roleList);
}

BOOL CAudioSelect::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches the three list members; filling them any
    // earlier would act on controls without a window.
    CDialog::OnInitDialog();
    SetWindowText(m_title.c_str());

    // A network or switched radio's input is fixed by its connection: only that entry is offered.
    if (m_audioInput == AUDIO_LINE_NETWORK || m_audioInput == AUDIO_LINE_MATRIX_SWITCH) {
        AddEntry(m_inputList, CMixer::FixedLineName(m_audioInput), m_audioInput);
        m_inputList.SetCurSel(0);
    } else {
        std::vector<MixerListEntry> inputs;
        CMixer::EnumerateInputs(inputs, m_iniFile);
        AddEntries(m_inputList, inputs);
        // The fixed entries are not among the lines appended from the mixer, so they are added by
        // hand, and before SelectData so that a stored fixed line can be found.
        if (m_descriptor && (m_descriptor->Capabilities() & DEVICE_CAP_DIGITAL_AUDIO))
            AddEntry(m_inputList, CMixer::FixedLineName(AUDIO_LINE_DIRECT_DIGITAL),
                     AUDIO_LINE_DIRECT_DIGITAL);
        if (m_descriptor && TypeHasTraits(m_descriptor->Type(), MODEL_DUAL_RECEIVER))
            AddEntry(m_inputList, CMixer::FixedLineName(AUDIO_LINE_AUTOMATIC), AUDIO_LINE_AUTOMATIC);
        SelectData(m_inputList, m_audioInput);
    }

    std::vector<MixerListEntry> outputs;
    CMixer::EnumerateOutputs(outputs, m_iniFile);
    AddEntries(m_monitorList, outputs);
    SelectData(m_monitorList, m_audioMonitor);

    m_roleList.ResetContent();
    for (int role = 0; role < 3; ++role)
        AddEntry(m_roleList, kRoleNames[role], role);
    // A role outside 0 to 2 shows as no selection, and m_dspRole keeps its value until the user
    // picks an entry.
    m_roleList.SetCurSel(m_dspRole >= 0 && m_dspRole < 3 ? m_dspRole : -1);
    return TRUE;
}

void CAudioSelect::OnSelchangeAudioSelect() {
    // The output is derived from the new input and must be mapped after it; the monitor choice is
    // separate and stays as it was.
    m_audioInput = SelectedData(m_inputList, m_audioInput);
    m_audioOutput = CMixer::MapInputToOutput(m_audioInput);
}

void CAudioSelect::OnSelchangeAudioOutput() {
    m_audioMonitor = SelectedData(m_monitorList, m_audioMonitor);
}

void CAudioSelect::OnSelchangeDSPRole() {
    m_dspRole = SelectedData(m_roleList, m_dspRole);
}

// On a conflict the dialog stays open with the members unchanged, so the user can correct either
// the input or the role and press OK again.
void CAudioSelect::OnOK() {
    // Digital audio reaches the program unfiltered by the receiver: it must be processed here.
    if ((m_audioInput == AUDIO_LINE_DIRECT_DIGITAL || m_audioInput == AUDIO_LINE_NETWORK) && m_dspRole == 0) {
        MessageBeep(MB_ICONINFORMATION);
        MessageBox(
            "When direct digital audio input is selected signal processing can not be off. Please change "
            "the audio selections before proceeding.",
            "Audio Configuration Conflict", MB_OK | MB_ICONERROR);
        return;
    }
    EndDialog(IDOK);
}
