// CRadioView: what the panel shows of the radio: the status refresh after each engine status
// read, the knobs and buttons that mirror a tuning record, the frequency, bandwidth and
// caption displays, the caption editor and the five VFO memory buttons.
#include "mfc/precompiled.h"

#include "radio/radioview.h"

#include "dravik/trimmed_text.h"
#include "radio/RadioFrame.h"
#include "radio/mini_status.h"
#include "shell/audio_rec.h"
#include "shell/rig.h"

#include "dravik/device_descriptor.h"
#include "dravik/group_objects.h"
#include "dravik/id_record.h"
#include "dravik/scan_app.h"
#include "dravik/ui/scan_colors.h"
#include "win/dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr std::size_t kBandwidthOffset = 58;
constexpr uint16_t kSquelchSetByView = 0x100;
constexpr uint16_t kVolumeSetByView = 0x200;

constexpr COLORREF kCaptionWhite = 0xFFFFFF;
constexpr COLORREF kCaptionBlack = 0;

DWORD Bandwidth(const scan_vfo_record& record) {
    DWORD hz;
    std::memcpy(&hz, reinterpret_cast<const BYTE*>(&record) + kBandwidthOffset, sizeof hz);
    return hz;
}

std::string Fixed16(const char* field) {
    char text[17];
    std::snprintf(text, sizeof text, "%-16.16s", field);
    return text;
}

bool IsScanningMode(BYTE mode) {
    return (mode >= 1 && mode <= 4) || (mode >= 8 && mode <= 14) || (mode >= 20 && mode <= 25) ||
           (mode >= 34 && mode <= 36);
}

} // namespace

// The bandwidth as the label shows it; empty for 0.
std::string FormatBandwidth(DWORD b) {
    char text[32] = "";
    if (b == 0) return {};
    if (b <= 999)
        std::snprintf(text, sizeof text, "%u Hz", b);
    else if (b < 1000000) {
        if (b % 1000 == 0)
            std::snprintf(text, sizeof text, "%u kHz", b / 1000);
        else if (b % 100 != 0)
            std::snprintf(text, sizeof text, "%u.%02u kHz", b / 1000, (b % 1000) / 10);
        else
            std::snprintf(text, sizeof text, "%u.%01u kHz", b / 1000, (b % 1000) / 100);
    } else if (b % 1000000 == 0)
        std::snprintf(text, sizeof text, "%u MHz", b / 1000000);
    else if (b % 100000 == 0)
        std::snprintf(text, sizeof text, "%u.%01u MHz", b / 1000000, (b % 1000000) / 100000);
    else if (b % 10000 != 0)
        std::snprintf(text, sizeof text, "%u.%03u MHz", b / 1000000, (b % 1000000) / 1000);
    else
        std::snprintf(text, sizeof text, "%u.%02u MHz", b / 1000000, (b % 1000000) / 10000);
    return text;
}

// A frequency as the mini status line shows it: kHz when the HF-in-MHz setting is on.
std::string FormatStatusFrequency(DWORD f, DWORD capabilities, bool hfInMHz) {
    const int mhz = int(f / 1000000);
    char text[48];
    const bool vhf = (capabilities & RADIO_CAP_VHF_UHF) || (!(capabilities & RADIO_CAP_HF) && f >= 30000000);
    if (vhf)
        std::snprintf(text, sizeof text, "%d.%04d MHz", mhz, int((f % 1000000) / 100));
    else if (hfInMHz)
        std::snprintf(text, sizeof text, "%d.%03d kHz", int(f / 1000), int(f % 1000));
    else
        std::snprintf(text, sizeof text, "%d.%06d MHz", mhz, int(f % 1000000));
    return text;
}

// ---- Displays ----

void CRadioView::ShowFrequency(DWORD hz) {
    if (m_displaySuppressed) return;
    m_shownFrequency = hz;
    FormatFrequency(hz);
    if (auto* mini = frame && !frame->m_closing ? frame->MiniStatusRole() : nullptr) mini->ShowFrequency(hz);
}

void CRadioView::ShowBandwidth(const scan_vfo_record* record) {
    if (!record || !m_bandwidthLabel.m_hWnd) return;
    const std::string text = FormatBandwidth(Bandwidth(*record));
    if (!text.empty()) m_bandwidthLabel.SetCaption(text.c_str());
}

void CRadioView::SetCaptionText(const char* text, const device*, DWORD) {
    std::string shown = text ? text : "";
    if (m_captionFlag) {
        m_shownCaption = shown.c_str();
        return;
    }
    shown = TrimmedText(shown, " ");
    for (std::size_t at; (at = shown.find("  ")) != std::string::npos;)
        shown.erase(at, 1);
    if (m_captionLabel.m_hWnd) m_captionLabel.SetCaption(shown.c_str());
    if (m_captionEdit.m_hWnd) m_captionEdit.SetText(shown.c_str());
    m_shownCaption = shown.c_str();
}

// ---- The status refresh ----

void CRadioView::UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                                     User* user) {
    if (!engineStatus || !deviceStatus || !rig) return;
    const Radio* radio = rig->radio;
    scan_vfo_record& current = deviceStatus->current_vfo;

    // 1. The radio's name, or where a dial-up radio was reached.
    if (m_radioName.m_hWnd) {
        std::unique_ptr<std::string> title(rig->GetTitle());
        std::string name = *title;
        const BYTE kind = deviceStatus->ConnectType;
        const std::string location(deviceStatus->ModemLocation,
                                   strnlen(deviceStatus->ModemLocation, sizeof deviceStatus->ModemLocation));
        if ((kind == 1 || kind == 5) && !location.empty()) name = location;
        m_radioName.SetCaption(name.c_str());
    }
    if (m_displaySuppressed) return;

    // 3. Signal.
    const bool open = deviceStatus->squelch_open != 0;
    if (open) {
        const int level = rig->CalibratedSignal(deviceStatus->signal, 1);
        if (m_statusLamps[3].m_hWnd) m_statusLamps[3].SetActive(TRUE);
        if (m_signalMeter.m_hWnd) {
            char label[16];
            std::snprintf(label, sizeof label, "%d dBm", level);
            m_signalMeter.SetValue(level);
            m_signalMeter.SetLabel(label);
        }
        if (m_signalDisplay.m_hWnd) m_signalDisplay.SetValue(level);
    } else {
        const int minimum = radio ? radio->signalMinimum : 0;
        if (m_statusLamps[3].m_hWnd) m_statusLamps[3].SetActive(FALSE);
        if (m_signalMeter.m_hWnd) {
            m_signalMeter.SetValue(minimum);
            m_signalMeter.SetLabel("----");
        }
        if (m_signalDisplay.m_hWnd) m_signalDisplay.SetValue(minimum);
        if (!TypeHasTraits(deviceStatus->Type, MODEL_REPORTS_DECODED_ID)) current.id = scan_id_record{};
    }

    // 4. A decoded ID that no longer belongs to what is heard.
    if (!engineStatus->id_hold) {
        const bool moved = m_scanning || current.frequency != m_device.current_vfo.frequency ||
                           (current.modulation != MOD_FM && current.modulation != MOD_FM_N);
        if (moved || (m_vfoMode && !open))
            std::memset(&deviceStatus->current_id, 0, sizeof deviceStatus->current_id);
    }

    // 5. The scan-mode state, only when the mode changed.
    const BYTE mode = engineStatus->mode;
    if (mode != m_lastScanMode && !((mode >= 15 && mode <= 19) || mode > 36)) {
        const BYTE wasPaused = m_paused;
        if (mode == 0 || mode == 7) {
            m_scanning = 0;
            m_paused = 1;
            m_scanHeldOff = false;
            if (m_statusLamps[2].m_hWnd) m_statusLamps[2].SetActive(FALSE);
            if (!m_vfoMode) {
                if (!m_resumePending) {
                    m_activeVfo = 0;
                    TakeRadiosTuning(current);
                    if (m_frequencyFollowing.m_hWnd && m_frequencyFollowing.GetCheck()) UpdateBand();
                }
                UpdateButtons(&m_vfo[m_activeVfo], nullptr);
                m_vfoMode = 0xFF;
            }
        } else {
            const bool lockOut = mode == 6 || (mode >= 27 && mode <= 33);
            m_scanning = IsScanningMode(mode) ? 1 : 0;
            m_paused = 0;
            if (m_statusLamps[2].m_hWnd) m_statusLamps[2].SetActive(lockOut);
            // A hold-off keeps the operator's VFO; the scan is taken up when the hold-off ends.
            m_scanHeldOff = m_vfoMode && m_resumePending;
            if (!m_resumePending) m_vfoMode = 0;
        }
        m_lastScanMode = mode;
        if (m_statusLamps[0].m_hWnd) m_statusLamps[0].SetActive(m_scanning != 0);
        if (m_statusLamps[1].m_hWnd) m_statusLamps[1].SetActive(m_paused != 0);
        if (wasPaused && !m_paused)
            for (CButton& button : m_vfoButtons)
                if (button.m_hWnd) button.SetCheck(0);
    }

    // The mini status window's scan lamps read the panel's, here, before a tuning hold-off ends
    // the refresh short of the window's own line.
    if (CMiniStatusPane* mini = frame ? frame->MiniStatusRole() : nullptr; mini && m_statusLamps[0].m_hWnd) {
        CMiniStatusBar& bar = mini->Bar();
        const std::pair<CiLedRectangleX*, const CiLedRectangleX*> lamps[] = {
            {&bar.m_scanning, &m_statusLamps[0]},
            {&bar.m_hold, &m_statusLamps[1]},
            {&bar.m_lockOutMode, &m_statusLamps[2]}};
        for (const auto& [shown, panel] : lamps)
            if (shown->m_hWnd && panel->m_hWnd) shown->SetActive(panel->GetActive());
    }

    // 6. Front-panel (local) control.
    if (CiLedRectangleX& local = m_statusLamps[5]; local.m_hWnd) {
        if (deviceStatus->live_byte_7 && !local.GetActive()) {
            local.SetActive(TRUE);
            local.SetLedCaption("LOCAL");
        } else if (!deviceStatus->live_byte_7 && local.GetActive()) {
            local.SetActive(FALSE);
            local.SetLedCaption("REMOTE");
        }
    }

    if (CAudioRec* recorder = rig->GetAudioLog()) UpdateStatusToggle(recorder);
    // The display keeps the operator's frequency until the hold-off ends.
    if (m_resumePending && !m_manualStep) return;

    // A radio that has not told its tuning yet is shown at the VFO the window tunes it to.
    const DWORD shownFrequency =
        current.frequency == 0 && m_vfoMode ? m_vfo[m_activeVfo].frequency : current.frequency;
    ShowFrequency(shownFrequency);
    SetKnobFromFrequency(shownFrequency);
    ShowBandwidth(&current);

    // 10. Status text.
    std::string text;
    if (m_scanning)
        text = rig->ViewType == 2 ? "Searching..." : "Scanning...";
    else if (m_vfoMode)
        text =
            m_vfoText[m_activeVfo].empty() ? Fixed16(m_vfo[m_activeVfo].info_text) : m_vfoText[m_activeVfo];
    else if (user)
        text = user->m_name;
    else if (channel)
        text = channel->m_name;
    else
        text = Fixed16(current.info_text);
    text = TrimmedText(text, " ");
    if (!engineStatus->id_hold) {
        SetCaptionText(text.c_str(), deviceStatus, current.frequency);
        text = m_shownCaption.c_str();
    }
    m_statusText = text;

    // 11. The mini status line.
    if (CMiniStatusPane* mini = frame ? frame->MiniStatusRole() : nullptr) {
        const DWORD capabilities = radio ? radio->capabilities : 0;
        std::string line;
        if (!m_scanning) {
            line = FormatStatusFrequency(current.frequency, capabilities, m_hfInMHz != 0);
            if (engineStatus->current_id.value) {
                IdRecord id;
                std::memcpy(&id, &engineStatus->current_id, sizeof id);
                const std::string formatted = TrimmedText(format_user(id), " ");
                if (!formatted.empty()) line += ", " + formatted;
            }
            if (!text.empty()) line += ", " + text;
        } else if (m_vfoMode) {
            line = "VFO " + std::to_string(m_activeVfo) + " " +
                   FormatStatusFrequency(m_vfo[m_activeVfo].frequency, capabilities, m_hfInMHz != 0);
            if (!text.empty()) line += ", " + text;
        } else {
            line = "Scanning...";
        }
        mini->UpdateStatus(line.c_str(), engineStatus, deviceStatus, rig, rig->AudioLogQuery());
    }

    if (!m_vfoMode) UpdateButtons(&current, nullptr);
}

// ---- The radio gone ----

void CRadioView::ShowRadioGone(const char* caption) {
    // One more refresh from the last status, with the squelch shut, no signal and no decoded ID,
    // puts out what the radio lit (the model's own indicators too); its mode changes nothing, and
    // as in manual mode it leaves the operator's VFO and controls as they are.
    constexpr BYTE kModeChangingNothing = 255;
    const auto engineStatus = std::make_unique<scan_engine>();
    const auto deviceStatus = std::make_unique<device>(m_device);
    engineStatus->mode = kModeChangingNothing;
    deviceStatus->squelch_open = 0;
    deviceStatus->signal = 0;
    deviceStatus->current_id = scan_id_record{};
    m_scanning = 0;
    m_paused = 0;
    const BYTE vfoMode = m_vfoMode;
    // The frequency stays as it was shown: what the radio last reported, or the VFO the window
    // tunes it to (before the radio told its tuning, or through a hold-off). A scanner between
    // calls reports none, and its window shows none, not a VFO the window never sent it; nor does
    // a radio whose first start failed, which was never tuned.
    const bool showsVfo =
        (m_resumePending && !m_manualStep) || (m_device.current_vfo.frequency == 0 && vfoMode);
    const DWORD lastKnown = !m_radioReported ? 0
                            : showsVfo       ? m_vfo[m_activeVfo].frequency
                                             : m_device.current_vfo.frequency;
    m_vfoMode = 0xFF;
    UpdateStatusDisplay(engineStatus.get(), deviceStatus.get(), nullptr, nullptr);
    m_vfoMode = vfoMode;
    if (!m_displaySuppressed) {
        ShowFrequency(lastKnown);
        SetKnobFromFrequency(lastKnown);
    }
    for (std::size_t lamp = 0; lamp < 5; ++lamp) // all but the front-panel lamp
        if (m_statusLamps[lamp].m_hWnd) m_statusLamps[lamp].SetActive(FALSE);
    if (m_statusLamps[4].m_hWnd) m_statusLamps[4].SetLedCaption("");
    m_lastScanMode = kModeChangingNothing; // the next refresh sets the mode's lamps again
    SetCaptionText(caption, nullptr, 0);
    m_statusText = caption;
    if (CMiniStatusPane* mini = frame ? frame->MiniStatusRole() : nullptr)
        mini->ShowRadioGone(rig, caption, m_shownFrequency);
}

// ---- Knobs and buttons from a tuning record ----

void CRadioView::UpdateButtons(scan_vfo_record* record, const char* text) {
    if (m_displaySuppressed || !record) return;
    if (record != &m_shownRecord) m_shownRecord = *record;
    if (text) {
        ShowFrequency(record->frequency);
        SetKnobFromFrequency(record->frequency);
        ShowBandwidth(record);
        SetCaptionText(text, &m_device, record->frequency);
    }
    const Radio* radio = rig ? rig->radio : nullptr;
    if (radio) {
        const BYTE* bytes = reinterpret_cast<const BYTE*>(record);
        const auto word = [bytes](std::size_t offset) {
            int16_t value;
            std::memcpy(&value, bytes + offset, sizeof value);
            return value;
        };
        // Without an open device the rig has no squelch or volume to give: the knobs stay.
        const bool deviceOpen = rig->device != 0;
        if (m_pSquelchKnob && ((record->flags & kSquelchSetByView) || deviceOpen)) {
            const BYTE raw =
                (record->flags & kSquelchSetByView) ? record->squelch_level : BYTE(rig->GetSquelch());
            m_pSquelchKnob->SetPositionNoEvent(radio->SquelchRawToRadio(raw));
        }
        if (m_pVolumeKnob && ((record->flags & kVolumeSetByView) || deviceOpen)) {
            const double volume =
                (record->flags & kVolumeSetByView) ? record->volume : double(rig->GetVolume());
            m_pVolumeKnob->SetPositionNoEvent(radio->ValueToKnob(CONTROL_VOLUME, volume));
        }
        if (const DWORD bandwidth = Bandwidth(*record)) {
            if (m_pFilterKnob)
                m_pFilterKnob->SetPositionNoEvent(radio->ValueToKnob(CONTROL_FILTER, bandwidth));
            if (m_pFilterSelectKnob)
                m_pFilterSelectKnob->SetPositionNoEvent(radio->IFBandwidthToFilter(bandwidth) + 1);
        }
        struct KnobField {
            CiKnobX* knob;
            int control;
            std::size_t offset;
            bool isByte;
        };
        const KnobField fields[] = {
            {m_pVscKnob, CONTROL_VSC, 26, true},
            {m_pNotchKnob, CONTROL_NOTCH, 56, false},
            {m_pVoiceInversionKnob, CONTROL_VOICE_INVERSION, 70, false},
            {m_pAttackKnob, CONTROL_ATTACK, 78, false},
            {m_pHangKnob, CONTROL_HANG, 80, false},
            {m_pDecayKnob, CONTROL_DECAY, 82, false},
            {m_pBfoKnob, CONTROL_BFO, 84, false},
            {m_pIFShiftKnob, CONTROL_IF_SHIFT, 86, false},
            {m_pGainKnob, CONTROL_GAIN, 93, true},
        };
        for (const KnobField& field : fields) {
            if (!field.knob) continue;
            const double value = field.isByte ? double(bytes[field.offset]) : double(word(field.offset));
            field.knob->SetPositionNoEvent(radio->ValueToKnob(field.control, value));
        }
    }
    if (auto* flag = dynamic_cast<CButton*>(GetDlgItem(IDC_RV_VFO_FLAG)))
        flag->SetCheck(record->flags & 1 ? 1 : 0);
}

// ---- VFO memory buttons ----

void CRadioView::OnVfoButton(int number) {
    if (number < 1 || number > 5) return;
    CButton& pressed = m_vfoButtons[number - 1];
    BYTE state = 0;
    if (pressed.m_hWnd) {
        pressed.SetCheck(pressed.GetCheck() ? 0 : 1);
        state = pressed.GetCheck() ? 1 : 0;
    }
    for (int i = 0; i < 5; ++i)
        if (i != number - 1 && m_vfoButtons[i].m_hWnd) m_vfoButtons[i].SetCheck(0);
    SetVfoHold(number, state);
}

void CRadioView::OnVfoButtonMouse(int number, short button, short, long, long) {
    constexpr short kLeftButton = 1;
    if (number < 1 || number > 5 || button == kLeftButton) return;
    // The tuning the panel shows: the active VFO's while the window tunes, else what the radio
    // last reported (a radio gone keeps showing it), never a VFO record the panel does not show.
    m_vfo[number] = m_vfoMode ? m_vfo[m_activeVfo] : m_shownRecord;
    if (m_shownFrequency) m_vfo[number].frequency = m_shownFrequency;
    m_vfo[number].step = m_vfo[m_activeVfo].step;
    m_vfoText[number] = m_vfoMode ? m_vfoText[m_activeVfo] : std::string(m_shownCaption.c_str());
    MessageBeep(MB_ICONINFORMATION);
}

// ---- The caption editor ----

void CRadioView::OnCaptionEditClick(short, short, long, long) {
    if (!m_captionEdit.m_hWnd) return;
    m_captionEdit.SetCapture();
    m_captionFlag = 0xFF;
    m_captionEdit.SetBackColor(kCaptionWhite);
    m_captionEdit.SetColorProperty(edit::kFontColor, kCaptionBlack);
}

void CRadioView::OnCaptionEditKey(short& key, short shift) {
    constexpr short kEscape = 0x1B;
    if (key != kEscape) {
        OnCaptionEditClick(0, shift, 0, 0);
        return;
    }
    if (m_captionEdit.m_hWnd) {
        m_captionEdit.SetColorProperty(edit::kFontColor, ScanColor(scan_color::kDigits));
        m_captionEdit.SetBackColor(ScanColor(scan_color::kDigitBackground));
    }
    m_captionFlag = 0;
    ReleaseCapture();
    SetFocus();
}

void CRadioView::OnCaptionEditDone() {
    if (!m_captionEdit.m_hWnd) return;
    const std::string text = m_captionEdit.GetText().c_str();
    m_vfoText[m_activeVfo] = text;
    char* info = m_vfo[m_activeVfo].info_text;
    std::memset(info, 0, sizeof m_vfo[m_activeVfo].info_text);
    std::memcpy(info, text.data(), std::min(text.size(), sizeof m_vfo[m_activeVfo].info_text));
    m_captionEdit.SetColorProperty(edit::kFontColor, ScanColor(scan_color::kDigits));
    m_captionEdit.SetBackColor(ScanColor(scan_color::kDigitBackground));
    ReleaseCapture();
    m_captionFlag = 0;
    SetFocus();
}
