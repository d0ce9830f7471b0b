/*
 * Carries the operator's commands to the recorder and shows the recorder's state on whichever
 * controls the window has. RunRecorderCommand screens Play, Stop and Pause against that state
 * before it dispatches through a table, and a refused command ends in ShowRefusalReason. Bind
 * comes first: it keeps the window in which the message line is looked up and attaches the control
 * members, and SetRanges then prepares those it found. Wording, colours and mode rules come from
 * recorder_panel, so the methods here mostly move its answers into controls.
 */
#include "mfc/precompiled.h"

#include "audio/recorder_controls.h"

#include "dravik/id_format.h"
#include "dravik/position_time_format.h"
#include "mfc/ddx.h"
#include "mfc/refusal.h"
#include "mfc/win_app.h"
#include "shell/audio_rec.h"
#include "win/dialogs.h"

#include <cstring>
#include <ctime>

namespace {

constexpr UINT kPlayCommand = 26007;
constexpr UINT kStopCommand = 26006;
constexpr UINT kPauseCommand = 26005;

// Pairs a command id with a CAudioLog method that takes no arguments. The table is searched in
// order and the first match runs, so an id belongs in it once.
struct RecorderCommand {
    UINT id;
    void (CAudioLog::*run)();
};
const RecorderCommand kCommands[] = {
    {26018, &CAudioLog::OnRewindButton},      {26001, &CAudioLog::OnForwardButton},
    {26003, &CAudioLog::OnBackButton},        {26002, &CAudioLog::OnEndButton},
    {kStopCommand, &CAudioLog::OnStopButton}, {kPauseCommand, &CAudioLog::OnPauseButton},
    {kPlayCommand, &CAudioLog::OnPlayButton}, {26009, &CAudioLog::OnFileButton},
    {26010, &CAudioLog::OnAutoFileButton},    {26032, &CAudioLog::OnFileErase},
    {26033, &CAudioLog::OnFileZeroize},       {26046, &CAudioLog::Settings},
};

constexpr double kHighestInvertHz = 6000;

// True while playback is held for the position slider. ShowTime then leaves the clock and date
// alone.
bool HeldForPositioning(const CAudioRec& recorder) {
    return recorder.m_mode == AUDIO_MODE_PLAY && recorder.m_playState == AUDIO_PLAY_HELD;
}

} // namespace

// TRUE means the command was dealt with, which includes a refusal shown to the operator. FALSE
// comes back only for an id that is neither in the table nor 26008.
BOOL RunRecorderCommand(CAudioRec& recorder, RecorderControls& panel, UINT id) {
    // The test has to precede the table, which would call OnPlayButton whatever the state. With a
    // sound card and an open file but the recorder in Record mode, the operator reads
    // kNotInPlayMode and no method runs.
    if (id == kPlayCommand)
        if (const char* reason = recorder_panel::PlayRefusal(recorder)) {
            panel.ShowRefusalReason(reason);
            return TRUE;
        }
    // Stop with nothing playing has nothing to stop: the panel says so.
    if (id == kStopCommand && recorder.m_playState == AUDIO_PLAY_STOPPED) {
        panel.ShowRefusalReason(recorder_panel::kNothingToStop);
        return TRUE;
    }
    // Pause holds or resumes playback: with none playing or paused it has nothing to act on.
    if (id == kPauseCommand && recorder.m_playState != AUDIO_PLAY_PLAYING &&
        recorder.m_playState != AUDIO_PLAY_PAUSED) {
        panel.ShowRefusalReason(recorder_panel::kNothingToPause);
        return TRUE;
    }
    for (const RecorderCommand& command : kCommands)
        if (command.id == id) {
            (recorder.*command.run)();
            return TRUE;
        }
    // This button acts on the main window, not the recorder, so it is passed on as command 26031.
    // It counts as handled even when there is no main window.
    if (id == 26008) {
        if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_COMMAND, 26031, 0);
        return TRUE;
    }
    return FALSE;
}

void RecorderControls::Bind(CWnd& window, CDataExchange* dx) {
    m_window = &window;
    // An id that the template lacks is skipped and its member stays without a window handle. The
    // m_hWnd tests in the other methods rely on that.
    auto bind = [&](UINT id, CWnd& control) {
        if (window.GetDlgItem(int(id))) DDX_Control(dx, int(id), control);
    };
    bind(26011, m_modeSwitch);
    bind(26012, m_position);
    bind(26022, m_idLamp);
    bind(26023, m_status);
    bind(26024, m_infoLamp);
    bind(26025, m_signal);
    bind(26034, m_level);
    bind(26020, m_frequency);
    bind(26021, m_id);
    bind(26026, m_segmentNumber);
    bind(26027, m_bytePosition);
    bind(26028, m_day);
    bind(26029, m_year);
    bind(26030, m_month);
    bind(26019, m_clock);
    bind(26043, m_volumeKnob);
    bind(26044, m_invertSwitch);
    bind(26045, m_invertKnob);
    bind(26014, m_fileName);
    bind(26036, m_radioName);
}

// Call it after Bind: a control without a window handle is passed over, and its range would stay
// unset.
void RecorderControls::SetRanges() {
    if (m_volumeKnob.m_hWnd) {
        m_volumeKnob.SetPositionMin(0);
        m_volumeKnob.SetPositionMax(100);
    }
    // Inversion carriers lie in the voice band.
    if (m_invertKnob.m_hWnd) {
        m_invertKnob.SetPositionMin(0);
        m_invertKnob.SetPositionMax(kHighestInvertHz);
    }
    // Switch positions and recorder modes share one numbering: OnModeSwitched hands the position
    // over as the mode and, after a refusal, sets m_mode as the position.
    if (m_modeSwitch.m_hWnd) m_modeSwitch.SetPositionCount(3);
    if (m_invertSwitch.m_hWnd) m_invertSwitch.SetPositionCount(3);
    // The slider works in percent, the unit recorder_panel::Seek turns into a byte position in the
    // file.
    if (m_position.m_hWnd) {
        m_position.SetPositionMin(0);
        m_position.SetPositionMax(100);
    }
}

// Asks the window itself rather than m_fileName, so the answer is false until Bind has stored a
// window.
bool RecorderControls::HasFileLabel() const {
    return m_window && m_window->m_hWnd && m_window->GetDlgItem(recorder_ids::FileName) != nullptr;
}

void RecorderControls::SetMessageText(const std::string& text) {
    if (m_window && m_window->m_hWnd && m_window->GetDlgItem(recorder_ids::Message))
        m_window->SetDlgItemText(recorder_ids::Message, text.c_str());
}

CString RecorderControls::MessageText() const {
    CString text;
    if (m_window && m_window->m_hWnd)
        if (CWnd* message = m_window->GetDlgItem(recorder_ids::Message)) message->GetWindowText(text);
    return text;
}

void RecorderControls::ShowStatusLamp(const CAudioRec& recorder) {
    if (!m_status.m_hWnd) return;
    const recorder_panel::Lamp lamp = recorder_panel::StatusLamp(recorder.m_state, recorder.m_recordHold);
    if (lamp.known) {
        m_status.SetLedCaption(lamp.caption.c_str());
        m_status.SetActiveColor(RGB(lamp.lamp.red, lamp.lamp.green, lamp.lamp.blue));
        m_status.SetCaptionColor(RGB(lamp.text.red, lamp.text.green, lamp.text.blue));
    }
    m_status.SetActive(TRUE);
}

void RecorderControls::ShowTime(const CAudioRec& recorder, DWORD time) {
    if (!m_clock.m_hWnd || HeldForPositioning(recorder)) return;
    // Clearing comes before the mode and reference-time tests, so a time of 0 empties the display
    // even with the recorder off.
    if (time == 0) {
        m_clock.SetSeconds(0);
        m_year.SetValue(0);
        m_month.SetValue(0);
        m_day.SetValue(0);
        return;
    }
    // A time at or before m_referenceTime is not shown, and the display keeps what it had.
    if (recorder.m_mode == AUDIO_MODE_OFF || time <= recorder.m_referenceTime) return;
    if (const std::tm* local = SafeLocalTime(std::time_t(time))) {
        m_clock.SetTime(local->tm_hour, local->tm_min, local->tm_sec);
        // The tm fields count years from 1900 and months from 0, so 124 and 0 are shown as 2024
        // and 1.
        m_year.SetValue(local->tm_year + 1900);
        m_month.SetValue(local->tm_mon + 1);
        m_day.SetValue(local->tm_mday);
    }
}

recorder_panel::IdView RecorderControls::ShowInfo(const CAudioRec& recorder, const dal* record,
                                                  double frequency, int decimals, int edacsStyle,
                                                  const char* text) {
    // The record's own frequency, bytes 4 to 7, only decides whether there is a segment to show;
    // the number displayed is the caller's `frequency`. A value of 0 is treated like no record.
    DWORD hz = 0;
    if (record) std::memcpy(&hz, record->bytes + 4, sizeof hz);
    recorder_panel::IdView id{"ID Code", "", 0, 0};
    if (record && hz) {
        m_frequency.SetPrecision(decimals);
        m_frequency.SetValue(frequency);
        m_signal.SetValue(record->bytes[31]);
        id = recorder_panel::PresentId(*record, format_motorola_style(255), edacsStyle);
        m_id.SetPrecision(id.decimals);
        m_id.SetValue(id.number);
        m_idLamp.SetLedCaption(id.caption.c_str());
        m_idLamp.SetActive(id.number != 0);
        m_infoLamp.SetActive(TRUE);
    } else {
        m_frequency.SetPrecision(0);
        m_frequency.SetValue(0);
        m_id.SetPrecision(0);
        m_id.SetValue(0);
        m_signal.SetValue(0);
        m_infoLamp.SetActive(FALSE);
        m_idLamp.SetActive(FALSE);
        m_idLamp.SetLedCaption("ID Code");
    }
    // MessageText puts this warning ahead of the segment's text, so it appears even when there is
    // no record.
    const bool noDiskSpace =
        recorder.m_mode == AUDIO_MODE_RECORD && recorder.m_diskSpace[0] && recorder.m_diskSpace[1] == 2;
    SetMessageText(recorder_panel::MessageText(record, text, recorder.m_hfInMHz != 0, noDiskSpace));
    return id;
}

void RecorderControls::ShowIndicator(CAudioRec& recorder, int code, int value, bool volumeHeld) {
    switch (code) {
    case 0:
        SetLamp(recorder_ids::Skip, value != 0);
        break;
    case 1:
        SetLamp(recorder_ids::Mute, value != 0);
        break;
    case 2:
        SetLamp(recorder_ids::Chain, value != 0);
        break;
    // Back to the start of the file: both counters go to 0, and the slider goes through
    // MovePositionSlider so that its move does not seek.
    case 3:
        m_segmentNumber.SetValue(0);
        m_bytePosition.SetValue(0);
        MovePositionSlider(recorder, 0);
        break;
    case 4: {
        const recorder_panel::FileStatus status =
            recorder_panel::FileStatusFor(value, recorder.File()->Path());
        if (status.setsLabel && m_fileName.m_hWnd) m_fileName.SetCaption(status.label.c_str());
        // FileStatusFor answers an empty message for other values. Without this range test such a
        // value would wipe the message line.
        if (value >= 0 && value <= 3) SetMessageText(status.message);
        break;
    }
    case 5:
        m_infoLamp.SetActive(value != 0);
        break;
    case 6:
        m_status.SetActive(value != 0);
        break;
    case 9:
        // While the operator holds the knob, the recorder's value is dropped so that the knob does
        // not jump away under the mouse.
        if (!volumeHeld && m_volumeKnob.m_hWnd) m_volumeKnob.SetPositionNoEvent(value);
        break;
    case 10:
        if (m_invertKnob.m_hWnd) m_invertKnob.SetPositionNoEvent(value);
        break;
    case 11:
        if (m_invertSwitch.m_hWnd) m_invertSwitch.SetPositionNoEvent(value);
        break;
    default:
        break;
    }
}

void RecorderControls::MovePositionSlider(CAudioRec& recorder, double percent) {
    if (!m_position.m_hWnd) return;
    // Seek returns at once while this flag is set. It must be cleared right after the move, or the
    // operator's later drags would be ignored too.
    recorder.m_programMove = 1; // the program's own move does not seek
    m_position.SetPositionNoEvent(percent);
    recorder.m_programMove = 0;
}

void RecorderControls::ShowRefusalReason(const char* reason) {
    CWnd* message = m_window && m_window->m_hWnd ? m_window->GetDlgItem(recorder_ids::Message) : nullptr;
    if (message)
        ShowRefusal(*message, reason);
    else
        ShowRefusal(reason);
}

void RecorderControls::OnModeSwitched(CAudioRec& recorder) {
    const recorder_panel::ModeChange change =
        recorder_panel::ChangeMode(recorder, int(m_modeSwitch.GetPosition()));
    if (change.refused) {
        // The recorder's mode is still the one in force, so the switch returns to it, without an
        // event that would bring control back here.
        m_modeSwitch.SetPositionNoEvent(recorder.m_mode);
        ShowRefusalReason(change.reason);
    }
    // Tested apart from the refusal because it depends on the mode the recorder is in after the
    // attempt, not on the one asked for.
    if (change.noInputLine) {
        MessageBeep(MB_ICONINFORMATION);
        MessageBoxA(m_window ? m_window->m_hWnd : 0,
                    "Recording can not start because no audio input line has been selected for this device.",
                    "No Audio Input Line Selected", MB_ICONERROR);
    }
}
