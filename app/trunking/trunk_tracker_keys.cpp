// The trunk-tracker view's keys: buttons, switches and matrix clicks become pass-through engine
// commands, which the trunk-tracker driver turns into the scanner's key and remote commands.
#include "mfc/precompiled.h"

#include "trunking/bearcat_views.h"
#include "trunking/trunk_tracker_view.h"

#include "radio/RadioFrame.h"
#include "radio/device_frame.h"
#include "radio/radio_panes.h"
#include "shell/audio_rec.h"
#include "shell/rig.h"

#include "dravik/group_objects.h"
#include "mfc/document.h"
#include "mfc/refusal.h"

#include <string>

namespace {

// The key commands: control, sub-operation, and whether the view resumes first or after.
enum class Resume { None, Before, After };
// One row binds a control id to the code passed to SendKey. The resume field places ResumeIfManual
// before or after the key, or leaves it out, so changing it alters the order in which the two take
// effect.
struct KeyRow {
    UINT id;
    BYTE argument;
    Resume resume;
};
// An id with no row here falls through OnKeyCommand without sending a key or reaching
// RecorderReturn, so a new button needs a row as well as its message map entry.
constexpr KeyRow kTrunkTrackerKeysKeys[] = {
    {IDC_TT_KEY_28462, 0, Resume::After},  {IDC_TT_KEY_28469, 1, Resume::Before},
    {IDC_TT_KEY_28464, 2, Resume::Before}, {IDC_TT_KEY_28467, 5, Resume::None},
    {IDC_TT_KEY_28468, 6, Resume::None},   {IDC_TT_KEY_28542, 10, Resume::None},
    {IDC_TT_KEY_28543, 11, Resume::None},  {IDC_TT_KEY_28544, 12, Resume::None},
    {IDC_TT_KEY_27571, 15, Resume::None},  {IDC_TT_KEY_28486, 16, Resume::None},
    {IDC_TT_KEY_28638, 23, Resume::None},
};

} // namespace

void CTrunkTrackerView::OnKeyCommand(UINT id) {
    for (const KeyRow& key : kTrunkTrackerKeysKeys) {
        if (key.id != id) continue;
        if (key.resume == Resume::Before) ResumeIfManual();
        SendKey(key.argument);
        if (key.resume == Resume::After) ResumeIfManual();
        RecorderReturn();
        return;
    }
}

void CTrunkTrackerView::OnDigitKey(UINT id) {
    // The digit is the id's distance from IDC_TT_DIGIT0, so the digit controls need consecutive
    // ids: IDC_TT_DIGIT0 + 7 sends code 14 with index 7.
    SendKey(14, uint16_t(id - IDC_TT_DIGIT0));
    RecorderReturn();
}

void CTrunkTrackerView::OnKeyPassThrough4() {
    SendKey(4);
    ResumeIfManual();
    RecorderReturn();
}

// ---- Banks ----

void CTrunkTrackerView::OnBankButton(UINT id) {
    // The bank ids must be consecutive from IDC_TT_BANK1. The index is not range checked, so only
    // ids that have an entry in m_bankButtons may be routed here.
    CXTPButton& button = m_bankButtons[std::size_t(id - IDC_TT_BANK1)];
    // The check state is flipped by hand before the mask is built, because SendBankMask reads the
    // buttons themselves. A button that also toggled itself would cancel this flip.
    if (button.m_hWnd) button.SetCheck(button.GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    SendBankMask();
}

// Sends the state of all banks at once, bit i standing for button i: with buttons 0, 2 and 3
// checked the mask is 1 + 4 + 8 = 13. A button missing from the form counts as off.
void CTrunkTrackerView::SendBankMask() {
    RecorderReturn();
    uint32_t mask = 0;
    // The presence of the button at index 10 decides whether the form has the full set of banks or
    // only the first ten.
    const int count = m_bankButtons[10].m_hWnd ? kMaxBanks : 10;
    for (int i = 0; i < count; ++i)
        if (m_bankButtons[std::size_t(i)].m_hWnd && m_bankButtons[std::size_t(i)].GetCheck() == BST_CHECKED)
            mask |= 1u << i;
    if (rig) rig->EngineCommand(31, 0, int32_t(mask));
    m_bankFlagsPending = 255;
    // Only the low 16 bits are kept here, while the command carries 32, so a bank index above 15
    // would not fit this record.
    m_sentBankFlags = uint16_t(mask);
}

void CTrunkTrackerView::OnTrunkIdMatrixClick(long row, long column) {
    RecorderReturn();
    // Indicators outside the matrix limits are ignored, since the row and column become a command
    // argument and a bit position below.
    if (!m_trunkIdMatrix.m_hWnd || row < 0 || row >= kMaxBanks || column < 0 || column >= kMaxIdColumns)
        return;
    // The control holds the state: the clicked indicator is flipped first, then the whole row is
    // read back and sent. With columns 0 and 3 lit, a click on column 1 sends 1 + 2 + 8 = 11.
    m_trunkIdMatrix.SetIndicatorActive(row, column, !m_trunkIdMatrix.GetIndicatorActive(row, column));
    uint32_t columns = 0;
    for (int j = 0; j < kMaxIdColumns; ++j)
        if (m_trunkIdMatrix.GetIndicatorActive(row, j)) columns |= 1u << j;
    if (rig) rig->EngineCommand(34, 0, int32_t(columns), 0, uint16_t(row));
}

// The column plays no part; a click anywhere in a row flips that bank's wanted scan bit and sends
// 255 for on or 0 for off.
void CTrunkTrackerView::OnBankModeMatrixClick(long row, long) {
    RecorderReturn();
    if (row < 0 || row >= kMaxBanks) return;
    uint16_t& word = m_trunkIdBanks[std::size_t(row)];
    BYTE argument = 0;
    if (!(word & TT_BANK_WANT_SCAN)) {
        word |= TT_BANK_WANT_SCAN;
        argument = 255;
    } else {
        word &= uint16_t(~TT_BANK_WANT_SCAN);
    }
    // The pending bit is set in both directions, and the word's other bits stay as they were.
    word |= TT_BANK_CHANGE_PENDING;
    if (rig) rig->EngineCommand(35, argument, 0, 0, uint16_t(row));
}

// ---- Switches ----

void CTrunkTrackerView::ApplySwitch(CiSwitchSliderX& control, const char* key, BYTE op) {
    // On a form without this switch nothing is sent and the stored setting is left alone.
    if (!control.m_hWnd) return;
    const long position = control.GetPosition();
    if (rig) rig->EngineCommand(op, BYTE(position));
    // The position is stored even when there is no rig to receive it.
    WriteProfileInt(key, int(position));
    RecorderReturn();
}

void CTrunkTrackerView::OnPriorityModeChange() {
    ApplySwitch(m_priorityModeSwitch, "PriorityMode", 37);
}
void CTrunkTrackerView::OnSquelchModeChange() {
    ApplySwitch(m_squelchModeSwitch, "SquelchMode", 38);
}
void CTrunkTrackerView::OnDataSkipChange() {
    ApplySwitch(m_dataSkipSwitch, "DataSkip", 39);
}

// ---- Service search, hold, toggles ----

void CTrunkTrackerView::RunServiceSearch(int (*indexOf)(int selection)) {
    if (!rig) return;
    int index = 0;
    int selection = -1;
    // Without a mapping function the dialog is skipped and the search starts with index 0.
    // Cancelling the dialog returns before any key is sent or setting stored.
    if (indexOf) {
        CBearcatServiceSelect dialog(rig->radio, this);
        dialog.m_selection = ProfileInt("ServiceSearch", 1);
        if (dialog.DoModal() != IDOK) return;
        selection = dialog.m_selection;
        index = indexOf(selection);
    }
    ResumeIfManual();
    SendKey(7, uint16_t(index));
    RecorderReturn();
    // The dialog's own selection is stored, not the mapped index, so the dialog opens on the same
    // choice next time.
    if (indexOf) WriteProfileInt("ServiceSearch", selection);
}

void CTrunkTrackerView::OnServiceSearch() {
    // Selections 0 to 8 map to 1 to 9, and selection 9 wraps to 0.
    RunServiceSearch([](int selection) { return (selection + 1) % 10; });
}

void CTrunkTrackerView::OnHoldCurrent() {
    if (!rig) return;
    scan_engine engine{};
    rig->EngineStatus(&engine);
    // The device record is refreshed first because the bank index for modes 26 and 27 is read from
    // its bytes.
    rig->DeviceStatus(&m_device);
    const scan_vfo_record& current = rig->currentRecord;
    BYTE argument = 0;
    uint16_t index = 0;
    // The engine mode picks the kind of hold: 5 to 7 send code 3 with the channel number, 26 and
    // 27 send code 25 with the current bank. Other modes are refused before any key goes out.
    if (engine.mode >= 5 && engine.mode <= 7) {
        argument = 3;
        index = current.channel_number;
    } else if (engine.mode == 26 || engine.mode == 27) {
        argument = 25;
        index = tt_device::Bytes(m_device)[tt_device::kCurrentBank];
    } else {
        ShowRefusal("Hold refused: the scanner is not stopped on a channel or a call");
        return;
    }
    SendKey(argument, index, int32_t(current.id.value), int32_t(current.frequency));
    RecorderReturn();
}

void CTrunkTrackerView::OnAttenuatorToggle() {
    if (!rig) return;
    BYTE argument;
    // A known channel's stored setting decides the direction and is flipped along with it: 0 sends
    // 17 and becomes 255, any other value sends 18 and becomes 0. Without a channel, the rig's
    // current record decides.
    if (m_currentChan) {
        uint8_t& byte = m_currentChan->parm.attenuation;
        argument = byte == 0 ? 17 : 18;
        byte = byte == 0 ? 255 : 0;
        if (CScanListPane* list = frame ? frame->ScanListRole() : nullptr) list->RefreshObject(m_currentChan);
    } else {
        argument = rig->currentRecord.attenuation ? 18 : 17;
    }
    SendKey(argument, rig->currentRecord.channel_number);
    RecorderReturn();
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
}

void CTrunkTrackerView::OnLockoutToggle() {
    if (!rig) return;
    BYTE argument;
    if (m_currentChan) {
        uint8_t& byte = m_currentChan->parm.lockout_counter;
        // The code must be chosen before the byte is flipped: 0 sends 8 and becomes 255, any other
        // value sends 19 and becomes 0.
        argument = byte == 0 ? 8 : 19;
        byte = byte == 0 ? 255 : 0;
        if (CScanListPane* list = frame ? frame->ScanListRole() : nullptr) list->RefreshObject(m_currentChan);
    } else {
        argument = rig->currentRecord.lockout_counter ? 19 : 8;
    }
    SendKey(argument, 0);
    RecorderReturn();
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
}

void CTrunkTrackerView::OnMarkAllChannels() {
    // An open engine is not enough; it must be open for this view's frame.
    if (!rig || !rig->IsEngineOpenFor(frame)) {
        ShowRefusal("Mark refused: the radio is not scanning in this window");
        return;
    }
    scan_engine engine{};
    rig->EngineStatus(&engine);
    rig->EngineCommand(ECMD_MARK_ALL);
    ResumeIfManual();
    RecorderReturn();
}

void CTrunkTrackerView::OnShowCurrentChannelKey() {
    CScanListPane* list = frame ? frame->ScanListRole() : nullptr;
    // Without a rig the number becomes 0xFFFF, which fails the limit of 1000 below and ends in the
    // refusal.
    const unsigned number = rig ? rig->currentRecord.channel_number : 0xFFFF;
    // The numbers are compared so that a remembered channel that no longer matches the rig's
    // current record is not shown as the current one.
    if (m_currentChan && number <= 1000 && number == m_currentChan->parm.channel_number && list) {
        list->LocateObject(m_currentChan);
        return;
    }
    ShowRefusal("The scanner's current channel is not in the scan list");
}

// Record or play back: playing (or off) goes to recording, recording to playing the file back.
// One change per press; a change the recorder refuses is said.
void CTrunkTrackerView::OnRecorderToggle() {
    const std::string name = rig ? rig->name : std::string("This radio");
    if (!m_audioLog) {
        ShowRefusal("Rec refused: " + name + " has no audio recorder (Settings > Recorder Settings)");
        return;
    }
    const int wanted = m_audioLog->m_mode == AUDIO_MODE_RECORD ? AUDIO_MODE_PLAY : AUDIO_MODE_RECORD;
    // SetMode's return value is compared with the requested mode; a different value means the
    // change did not happen, and the message depends on the direction tried.
    if (m_audioLog->SetMode(wanted) == wanted) return;
    ShowRefusal(wanted == AUDIO_MODE_PLAY
                    ? "Play back refused: " + name + "'s recorder has no recording file open"
                    : "Rec refused: " + name + "'s recorder could not start recording");
}

void CTrunkTrackerView::OnMiniStatusKey() {
    if (frame) frame->OnMiniStatusDisplay();
    RecorderReturn();
}

void CTrunkTrackerView::OnSelectScanListKey() {
    if (frame) frame->OnSelectScanList();
    RecorderReturn();
}
