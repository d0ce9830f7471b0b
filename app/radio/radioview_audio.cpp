// CRadioView: the rig's audio recorder as the panel shows it (live or played back, the
// recorder's state, the played-back channel, the level) and the operator's controls of it:
// the live/playback switch, the level knob and the mark button.
#include "mfc/precompiled.h"

#include "radio/radioview.h"

#include "radio/RadioFrame.h"
#include "shell/audio_rec.h"
#include "shell/rig.h"

#include "dravik/audio_file.h"
#include "win/clock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr BYTE kRoleRecording = 2;
constexpr BYTE kModeLive = 1;
constexpr BYTE kModePlayback = 2;
// In the recording role the indicator shows REC until this much time has passed since the
// recorder's last activity, then falls back to PAUSE.
constexpr DWORD kRecordingPauseMs = 1500;
constexpr int kLevelIndicator = 9;
constexpr int kHeaderInPlace = 2;

// A COLORREF keeps red in its low byte and blue in its third, so 0x0000FF is red and 0x00FFFF, red
// plus green, is yellow.
constexpr COLORREF kRed = 0x0000FF, kBlue = 0xFF0000, kYellow = 0x00FFFF, kWhite = 0xFFFFFF, kBlack = 0;

struct IndicatorLook {
    const char* caption;
    COLORREF lit;
    COLORREF text;
};

// The role is tested before the state: a recorder in the recording role shows only REC or PAUSE,
// whatever m_state holds. For other roles the state picks the look, and a value outside 1 to 5
// reads OFF.
IndicatorLook RecorderLook(const CAudioLog& recorder, bool playback) {
    const IndicatorLook idle{"PAUSE", ScanColor(scan_color::kDigitBackground),
                             ScanColor(scan_color::kDigits)};
    // The unsigned subtraction stays right when GetTickCount wraps to zero: activity at 0xFFFFFF00
    // and a count now of 0x100 give 512 ms, so REC is still shown.
    if (recorder.m_role == kRoleRecording)
        return DWORD(GetTickCount() - recorder.m_activityTick) < kRecordingPauseMs
                   ? IndicatorLook{"REC", kRed, kWhite}
                   : idle;
    switch (recorder.m_state) {
    case 1:
        return idle;
    case 2:
        return {"SAD", kBlue, kWhite};
    case 3:
        return {"DSP", kBlue, kWhite};
    case 4:
        return {playback ? "MUTE" : "MON", kYellow, kBlack};
    case 5:
        return {"REC", kRed, kWhite};
    default:
        return {"OFF", ScanColor(scan_color::kDigitBackground), ScanColor(scan_color::kDigits)};
    }
}

} // namespace

// The live or playback look is repainted only when m_playback differs from what was last shown.
// The recorder indicator is refreshed on each call, because its look also depends on the
// recorder's state and on elapsed time.
void CRadioView::UpdateAudioState() {
    if (m_playback != m_shownPlayback) {
        const bool playback = m_playback != 0;
        const COLORREF text = ScanColor(playback ? scan_color::kCyanBackground : scan_color::kDigits);
        if (m_liveLamp.m_hWnd) m_liveLamp.SetActive(!playback);
        if (m_playbackLamp.m_hWnd) m_playbackLamp.SetActive(playback);
        if (m_liveIndicator.m_hWnd) {
            m_liveIndicator.SetLedCaption(playback ? "PLAY" : "LIVE");
            m_liveIndicator.SetActiveColor(ScanColor(scan_color::kDigitBackground));
            m_liveIndicator.SetCaptionColor(text);
        }
        if (m_captionLabel.m_hWnd) m_captionLabel.SetFontColor(text);
        if (m_captionEdit.m_hWnd) {
            // The text belonged to the source just left, so it is cleared as the colour changes.
            m_captionEdit.SetText("");
            m_captionEdit.SetColorProperty(edit::kFontColor, text);
        }
        if (m_signalMeter.m_hWnd) {
            m_signalMeter.SetColorProperty(angular_gauge::kTickLabelColor, text);
            m_signalMeter.SetColorProperty(angular_gauge::kPointerColor, text);
            m_signalMeter.SetColorProperty(angular_gauge::kTickColor,
                                           playback ? text : ScanColor(scan_color::kMeterTickLabels));
        }
        if (m_mainDisplay.m_hWnd) m_mainDisplay.SetColorProperty(seven_segment_analog::kSegmentColor, text);
    }
    m_shownPlayback = m_playback;

    CAudioRec* recorder = rig ? rig->GetAudioLog() : nullptr;
    if (!m_recorderIndicator.m_hWnd || !recorder) return;
    const IndicatorLook look = RecorderLook(*recorder, m_playback != 0);
    m_recorderIndicator.SetLedCaption(look.caption);
    m_recorderIndicator.SetActiveColor(look.lit);
    m_recorderIndicator.SetCaptionColor(look.text);
    // The indicator stays active even for PAUSE and OFF; those looks appear unlit because their
    // active colour is the digit background.
    m_recorderIndicator.SetActive(TRUE);
}

// Carries the recorder's own mode into the switch and m_playback, the reverse of OnPlaybackSwitch.
// A mode above kModePlayback changes neither, yet the display is still refreshed. The 0xFF test
// comes first because m_activeVfo is used as an array index below.
void CRadioView::UpdateStatusToggle(CAudioLog* recorder) {
    if (m_activeVfo == 0xFF || !recorder) return;
    if (recorder->m_mode < kModePlayback) {
        if (m_playbackSwitch.m_hWnd) m_playbackSwitch.SetActive(FALSE);
        // The buttons are rebuilt from the active VFO only on the way out of playback, after
        // m_playback is cleared.
        if (m_playback) {
            m_playback = 0;
            UpdateButtons(&m_vfo[m_activeVfo], m_vfoText[m_activeVfo].c_str());
        }
    } else if (recorder->m_mode == kModePlayback) {
        if (m_playbackSwitch.m_hWnd) m_playbackSwitch.SetActive(TRUE);
        m_playback = 0xFF;
    }
    UpdateAudioState();
}

// The recorder is switched only from the exact opposite mode, so any other mode it may be in is
// left alone. Without a recorder the panel still changes its look, and a switch without a window
// counts as off.
void CRadioView::OnPlaybackSwitch() {
    const bool on = m_playbackSwitch.m_hWnd && m_playbackSwitch.GetActive();
    m_playback = on ? 0xFF : 0;
    if (CAudioRec* recorder = rig ? rig->GetAudioLog() : nullptr) {
        if (on && recorder->m_mode == kModeLive)
            recorder->SetMode(kModePlayback);
        else if (!on && recorder->m_mode == kModePlayback)
            recorder->SetMode(kModeLive);
    }
    UpdateAudioState();
}

void CRadioView::ShowChannelInfo(CAudioLog* recorder, const dal* info, const char* text) {
    if (!recorder || !info || !text || !m_playback) return;
    DWORD frequency;
    // The record is a plain byte array, so the value is copied out rather than read through a cast
    // pointer, which could be misaligned.
    std::memcpy(&frequency, info->bytes + dal_field::Frequency.offset, sizeof frequency);
    FormatFrequency(frequency);
    std::string first;
    if (frequency) {
        const char* field = reinterpret_cast<const char*>(info->bytes + dal_field::Text1.offset);
        // A name that fills the whole field has no terminator, so the length is bounded by the
        // field width. With a zero frequency the name stays empty and the meter is set to 0.
        first.assign(field, strnlen(field, dal_field::Text1.width));
    }
    if (m_signalMeter.m_hWnd)
        m_signalMeter.SetValue(
            frequency && rig ? rig->CalibratedSignal(info->bytes[dal_field::Signal.offset], 1) : 0);
    if (m_captionLabel.m_hWnd) m_captionLabel.SetCaption(first.c_str());
    if (m_captionEdit.m_hWnd) m_captionEdit.SetText(first.c_str());
}

void CRadioView::OnRecorderIndicator(CAudioLog*, int indicator, int value) {
    if (indicator != kLevelIndicator) return;
    // While the operator holds the knob, reported levels do not move it. The position is set
    // without an event so that a report does not come back as an operator change. The mini pane
    // follows in either case.
    if (m_levelKnob.m_hWnd && !m_levelKnobHeld) m_levelKnob.SetPositionNoEvent(value);
    if (CMiniStatusPane* mini = frame ? frame->MiniStatusRole() : nullptr) mini->ShowAudioLevel(value);
}

void CRadioView::SetSignalBar(CAudioLog*, double level, double) {
    if (m_signalBar.m_hWnd) m_signalBar.SetValue(level);
}

void CRadioView::OnLevelKnobPressed() {
    m_levelKnobHeld = 1;
}

void CRadioView::OnLevelKnobReleased() {
    m_levelKnobHeld = 0;
}

void CRadioView::OnLevelKnobChanged() {
    if (!m_levelKnob.m_hWnd) return;
    // Clamped before narrowing: a position of 300 is full level, not 300's low byte.
    const double position = std::clamp(std::trunc(m_levelKnob.GetPosition()), 0.0, 100.0);
    // The recorder receives whole steps from 0 to 100: a position of 72.9 is sent as 72.
    if (CAudioRec* recorder = rig ? rig->GetAudioLog() : nullptr) recorder->Volume(position);
}

// Works only while a file is being written. The flag goes into the current segment's header, which
// is written out before the recorder is told the segment's position.
void CRadioView::OnMarkRecording() {
    CAudioRec* recorder = rig ? rig->GetAudioLog() : nullptr;
    if (!recorder) return;
    CAudioFile* file = recorder->File();
    if (!file || !file->IsWriting()) return;
    wlseg& header = file->CurrentHeader();
    // Setting the bit with OR keeps the other flags, and marking the same segment twice leaves the
    // header unchanged.
    header.bytes[wlseg_field::Flags.offset] |= 1;
    file->SegmentHeaderWrite(&header, kHeaderInPlace);
    DWORD position;
    std::memcpy(&position, header.bytes + wlseg_field::SelfOffset.offset, sizeof position);
    recorder->MarkNow(position);
}
