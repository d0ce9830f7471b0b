// CRadioView: what arrives without the operator asking: the view's timers, Engine's window
// messages (status refresh, history, DTMF and trunking drains, steps, link loss, recovery),
// the rig's status refresh, the keyboard and keypad, and the small indicator commands.
#include "mfc/precompiled.h"

#include "radio/radioview.h"

#include "radio/RadioFrame.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/audio_rec.h"
#include "shell/rig.h"

#include "dravik/audio_file.h"
#include "dravik/group_objects.h"
#include "dravik/id_store.h"
#include "dravik/log_objects.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "engine/alarms.h"
#include "engine/scan_api.h"
#include "mfc/mdi.h"
#include "mfc/refusal.h"
#include "mfc/win_app.h"
#include "win/clock.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Each key press or mouse message restarts this wait; once it runs out, the focus goes back to the
// frequency entry.
constexpr UINT kIdleMs = 10000;
constexpr UINT kRepeatMs = 100;
constexpr DWORD kEditSettleMs = 2000;

// These values go to the recorder as the trigger of each logged status. The one for no engine
// overrides the other two, and the record that goes with it stays all zero.
constexpr BYTE kTriggerNoEngine = 1;
constexpr BYTE kTriggerOn = 2;
constexpr BYTE kTriggerOff = 8;

// Either of the two bits is enough to keep a drained history record out of the logs. OnLogNow does
// not test them.
constexpr DWORD kFlagNotLogged = 0x60;
constexpr DWORD kFlagOnDemand = 0x800000;

// Recovery indicator looks.
constexpr COLORREF kRadioviewEngineRed = 0x0000FF, kRadioviewEngineYellow = 0x00FFFF, kGreen = 0x00FF00,
                   kRadioviewEngineWhite = 0xFFFFFF;

// In these modes the engine's current channel tag is looked up in the roster. In any other mode,
// such as 4 or 9, the refresh works with no slot, channel or user.
bool IsChannelMode(BYTE mode) {
    return mode == 0 || (mode >= 5 && mode <= 8) || (mode >= 26 && mode <= 33);
}

// Copies a text into a fixed field of the dal, NUL-padded and cut to the field.
void PutText(dal& record, const RecordField& field, const std::string& text) {
    // Only the text's own bytes are written, so the padding comes from a record that was zeroed
    // beforehand. A text as long as the field or longer leaves no terminator.
    std::memcpy(record.bytes + field.offset, text.data(), std::min<std::size_t>(text.size(), field.width));
}
template <typename T> void PutValue(dal& record, DWORD offset, T value) {
    // The argument's type decides how many bytes are written, so it must match the field: the
    // invert word needs uint16_t(0), since a plain 0 would overwrite four bytes.
    std::memcpy(record.bytes + offset, &value, sizeof value);
}
// A fixed-width text that may lack its terminator.
std::string FieldText(const char* field, std::size_t width) {
    return std::string(field, strnlen(field, width));
}

constexpr DWORD kDalInvertOffset = 208; // the tuning record's word at 70

// Gives null when the view has no document or one of another class, so callers must check before
// looking up tags.
Roster* DocumentRoster(CView& view) {
    auto* document = dynamic_cast<CRosterDoc*>(view.GetDocument());
    return document ? document->GetRoster() : nullptr;
}

} // namespace

// Words 12 and 16 of the engine's running program, read again only when the program changes.
void CRadioView::ProgramWords(uint32_t program, DWORD& a, DWORD& b) {
    // The handle is remembered before the read is tried, so a failed read is cached too: both
    // words stay 0 until the program handle changes.
    if (program != m_programHandle) {
        m_programHandle = program;
        m_programWords = {0, 0};
        uint32_t needed = 0;
        // The first call passes no buffer just to learn the size, and SCAN_E_NULL_BUFFER is its
        // expected answer. At least 20 bytes are needed because the second word occupies bytes 16
        // to 19.
        if (program && rig &&
            scan_copy_engine_program(rig->engine, nullptr, 0, &needed) == SCAN_E_NULL_BUFFER &&
            needed >= 20) {
            std::vector<uint8_t> copy(needed);
            if (scan_copy_engine_program(rig->engine, copy.data(), needed, &needed) == SCAN_OK) {
                std::memcpy(&m_programWords[0], copy.data() + 12, 4);
                std::memcpy(&m_programWords[1], copy.data() + 16, 4);
            }
        }
    }
    a = m_programWords[0];
    b = m_programWords[1];
}

void CRadioView::RememberForced(Object* channel, Object* user) {
    // The plain object pointers serve for comparing identity. The typed pointers are null when the
    // object is of another class, for example when the channel is a search range.
    m_forcedObject = channel;
    m_forcedUserObject = user;
    m_forcedChannel = dynamic_cast<Chan*>(channel);
    m_forcedUser = dynamic_cast<User*>(user);
}

void CRadioView::RememberAlarmed(Object* channel, Object* user) {
    m_alarmedObject = channel;
    m_alarmedUserObject = user;
    m_alarmedChannel = dynamic_cast<Chan*>(channel);
    m_alarmedUser = dynamic_cast<User*>(user);
}

// Channels go through the virtual LogHit; a search range is no Chan and is logged directly.
void CRadioView::LogFound(scan_history_record* record, Object* found, Object* user) {
    auto* channel = dynamic_cast<Chan*>(found);
    auto* asUser = dynamic_cast<User*>(user);
    // LogHit also takes hits with nothing found, with a null channel. LogHitOn gets the rest: a
    // found object that is no Chan, or a user object that is no User and would be lost in the
    // cast.
    if (!found || (channel && (!user || asUser)))
        LogHit(record, channel, asUser);
    else
        LogHitOn(record, found, user);
}

// ---- Timers ----

void CRadioView::OnTimer(UINT_PTR id) {
    // Without an engine open for this frame, no timer does any work of the view's own; the tick
    // goes only to the base class.
    if (!rig || !rig->IsEngineOpenFor(frame)) {
        CEnhancedFormView::OnTimer(id);
        return;
    }
    if (id == kIdleTimer) {
        // The idle timer fires once. The next key press or mouse message seen by
        // PreTranslateMessage starts it again.
        KillTimer(kIdleTimer);
        // Only in the window the operator works in (the active child of the main window, while
        // that is the active window, not a dialog or another program): the focus given to
        // another window's box makes that window the active one, under the operator's clicks.
        auto* child = dynamic_cast<CMDIChildWnd*>(GetParentFrame());
        const CMDIFrameWnd* main = child ? child->GetMDIFrame() : nullptr;
        if (!main || main->MDIGetActive() != child || !main->GetWidget() ||
            QApplication::activeWindow() != main->GetWidget()->window())
            return;
        CWnd* focus = CWnd::GetFocus();
        const CString cls = focus ? focus->GetClassName() : CString();
        // A focus already in a text box, combo box or analog output is left alone, so a pause
        // while typing there does not move the operator away.
        if (cls != "Edit" && cls != "TiModeComboBox" && cls != "TiAnalogOutput" && m_frequencyEntry.m_hWnd)
            m_frequencyEntry.SetFocus();
        return;
    }
    if (id == kStatusTimer) {
        if (rig->DeviceStatus(&rig->deviceStatus) == SCAN_OK) {
            const DWORD rx = rig->deviceStatus.snapshot.rx_total;
            const DWORD tx = rig->deviceStatus.snapshot.tx_total;
            // A lamp is lit when its counter moved since the previous tick: a total going from 120
            // to 135 lights it, and 135 read again turns it off.
            if (m_rxLamp.m_hWnd) m_rxLamp.SetActive(rx != m_lastRxCount);
            if (m_txLamp.m_hWnd) m_txLamp.SetActive(tx != m_lastTxCount);
            m_lastRxCount = rx;
            m_lastTxCount = tx;
        }
    }
    // The step buttons use their control ids as timer ids, so the id tells which way to step.
    // Setting the timer again under the same id makes later repeats come every 100 ms, whatever
    // the first delay was.
    if (id == IDC_RV_STEP_UP || id == IDC_RV_STEP_DOWN) {
        StepFrequency(UINT(id));
        if (id == IDC_RV_STEP_DOWN) TuneFrequency(m_vfo[m_activeVfo].frequency, 0);
        CEnhancedFormView::OnTimer(id);
        SetTimer(id, kRepeatMs, nullptr);
        return;
    }
    if (id == kResumeTimer) {
        EndResumeHoldOff();
        // The exchange reads and clears the flag in one go, so the switch back to the engine
        // happens once per hold-off.
        if (std::exchange(m_scanHeldOff, false)) {
            // The engine scanned again meanwhile: the view follows it from now, before the poll
            // below would retune the radio to the VFO and start another hold-off, and the
            // refresh takes the engine's mode afresh.
            m_vfoMode = 0;
            m_lastScanMode = kNoScanMode;
            OnScanModeChanged(0, 0);
        }
    }

    // While the front panel is in use the radio leads and RefreshFromStatus copies its tuning into
    // the active VFO, so the VFO must not be polled against it.
    if (!m_frontPanel) PollActiveVfo();
    if (id == kSlowTimer) {
        // The slow timer runs the full refresh. Other ticks only read the engine status to keep
        // the shown frequency current, and only in view type 1 while scanning.
        OnScanModeChanged(0, 0);
    } else if (frame && frame->m_viewType == 1 && m_scanning) {
        if (rig->EngineStatus(&rig->engineStatus) == SCAN_OK)
            ShowFrequency(rig->engineStatus.current.frequency);
    }
    // A tick of 0 means no edit was noted. The unsigned subtraction survives the counter's wrap:
    // an edit at 0xFFFFFF00 checked at 0x00000800 gives 0x900, or 2304 ms, which is past the 2000
    // ms limit.
    if (m_lastEditTick && DWORD(GetTickCount() - m_lastEditTick) > kEditSettleMs && m_editPending) {
        NotifyFrameActivity(frame);
        // Reported once: the frame reloads the program a single time per edit.
        m_editPending = 0;
    }
    CEnhancedFormView::OnTimer(id);
}

// ---- Keyboard ----

void CRadioView::OnSetFocus(CWnd* oldWnd) {
    CEnhancedFormView::OnSetFocus(oldWnd);
    // The view keeps no focus for itself; it hands it on so that typed digits land in the
    // frequency entry.
    if (m_frequencyEntry.m_hWnd) m_frequencyEntry.SetFocus();
}

BOOL CRadioView::PreTranslateMessage(MSG* msg) {
    if (!msg) return CEnhancedFormView::PreTranslateMessage(msg);
    NoteOperatorInput(*msg);
    // The range 0x200 to 0x20D covers the mouse messages from a move to an extra-button double
    // click. SetTimer with the same id restarts the count, so kIdleMs is measured from the last
    // input.
    if (msg->message == WM_KEYDOWN || (msg->message >= 0x200 && msg->message <= 0x20D))
        SetTimer(kIdleTimer, kIdleMs, nullptr);
    CWnd* focus = msg->message == WM_KEYDOWN ? CWnd::GetFocus() : nullptr;
    if (focus && focus->m_hWnd) {
        const CString cls = focus->GetClassName();
        const UINT key = UINT(msg->wParam);
        // The four arrow codes are consecutive: left, up, right, down.
        const bool arrow = key >= VK_LEFT && key <= VK_LEFT + 3;
        // These controls use the keys themselves, so the shortcuts below must not take them. A
        // knob keeps only the arrows; Return and Space on it are still handled here.
        const bool keepsKeys = cls == "TiSlider" || cls == "TiAnalogOutput" || (cls == "TiKnob" && arrow) ||
                               focus->GetDlgCtrlID() == int(IDC_RV_CAPTION_EDIT);
        if (!keepsKeys) {
            // The entry is recognised by object or by window handle, so it also matches if
            // GetFocus returns another CWnd for the same window.
            const bool inEntry = focus == &m_frequencyEntry ||
                                 (m_frequencyEntry.m_hWnd && focus->m_hWnd == m_frequencyEntry.m_hWnd);
            const bool inStep = focus->GetDlgCtrlID() == int(IDC_RV_STEP_ENTRY);
            // A key pressed elsewhere only moves the focus to the entry. Returning TRUE consumes
            // it, so that first key is not typed.
            if (!inEntry && !inStep) {
                if (m_frequencyEntry.m_hWnd) m_frequencyEntry.SetFocus();
                return TRUE;
            }
            if (key == VK_RETURN) {
                if (inEntry) {
                    // A bare number is read as kHz only on a radio with HF coverage whose display
                    // is not set to MHz; otherwise it is read as MHz.
                    const bool hf = rig && rig->radio && (rig->radio->capabilities & RADIO_CAP_HF);
                    if (hf && !m_hfInMHz)
                        OnEnterFrequencyKHz();
                    else
                        OnEnterFrequencyMHz();
                } else {
                    // Return applies the step through the same handler as leaving the box,
                    // although the focus stays where it is.
                    OnStepEntryKillFocus();
                }
                return TRUE;
            }
            if (key == VK_SPACE) {
                // Space toggles: in VFO mode it asks to resume scanning, otherwise to pause. The
                // command goes through the frame, or the parent frame when none is set.
                if (CWnd* parent = frame ? static_cast<CWnd*>(frame) : GetParentFrame())
                    parent->SendMessage(WM_COMMAND, m_vfoMode ? ID_RESUME_SCANNING : ID_PAUSE_SCANNING, 0);
                return TRUE;
            }
            if (arrow && m_tuningKnob.m_hWnd) {
                // The key itself stays with the focused entry, so the knob gets it as its own
                // key event: it tunes by the arrow-key steps.
                short knobKey = short(key);
                m_tuningKnob.FireControlEvent(knob::kEventKeyDown, {static_cast<void*>(&knobKey), 0LL});
                return TRUE;
            }
        }
    }
    m_toolTip.RelayEvent(msg);
    return CEnhancedFormView::PreTranslateMessage(msg);
}

// ---- Engine status ----

LRESULT CRadioView::OnScanModeChanged(WPARAM, LPARAM) {
    // The call does nothing before the main display exists, while the frame is closing, or without
    // a rig, since the refresh uses all three.
    if (!m_mainDisplay.m_hWnd || (frame && frame->m_closing) || !rig) return 0;
    // Both copies are written whole by the engine before they are read (a failed copy is not
    // read): they are not cleared first, once a second for tens of kilobytes.
    auto engineStatus = std::make_unique_for_overwrite<scan_engine>();
    auto deviceStatus = std::make_unique_for_overwrite<device>();
    // Both reads must succeed before anything is refreshed, so the display never mixes a new
    // engine status with an unread device status.
    if (rig->EngineStatus(engineStatus.get()) != SCAN_OK) return 0;
    if (rig->DeviceStatus(deviceStatus.get()) != SCAN_OK) return 0;
    RefreshFromStatus(*engineStatus, *deviceStatus);
    return 0;
}

// Ends the hold-off from the timer tick or from FollowEngine. The timer is killed first because it
// would otherwise keep ticking, and the knob gets back its normal indicator colour.
void CRadioView::EndResumeHoldOff() {
    if (m_hWnd) KillTimer(kResumeTimer);
    m_resumePending = 0;
    m_manualStep = 0;
    if (m_tuningKnob.m_hWnd) {
        auto* app = dynamic_cast<CVeltrimApp*>(CScanApp::GetScanApp());
        const bool styled = app && app->visualStyle != 0;
        m_tuningKnob.SetColorProperty(knob::kIndicatorColor, ScanColor(styled ? scan_color::kAnalyzerDigits
                                                                              : scan_color::kIndicatorSpot));
    }
}

void CRadioView::FollowEngine() {
    if (m_resumePending) EndResumeHoldOff();
    // The flag is cleared so that a later resume tick does not switch the view over a second time.
    m_scanHeldOff = false;
    m_vfoMode = 0;
}

void CRadioView::ShowEngineStopped() {
    // The flag must be set before the refresh, which then shows closed squelch and no signal. It
    // stays set until a status arrives with a mode other than idle.
    m_engineStopped = true;
    OnScanModeChanged(0, 0);
}

// Both arguments are the caller's own copies and are edited on the way. The order matters: trigger
// and force are settled before the recorder record is built, and the display is updated before
// m_device is replaced, because the old value is still needed for the comparison near the end.
void CRadioView::RefreshFromStatus(scan_engine& engineStatus, device& deviceStatus) {
    // Any mode but idle is an engine that runs (and polls) again.
    if (m_engineStopped && engineStatus.mode != SCAN_MODE_IDLE) m_engineStopped = false;
    if (m_engineStopped) {
        deviceStatus.squelch_open = 0;
        deviceStatus.signal = 0;
    }
    scan_vfo_record& current = deviceStatus.current_vfo;
    // Front panel: the radio is tuned by hand, the view holds off until the operator stops.
    if (deviceStatus.live_byte_7) {
        m_frontPanel = 0xFF;
        // Only a change of frequency starts the hold-off again, so a radio left on one frequency
        // does not extend it with each refresh.
        if (current.frequency != m_lastFrontPanelFrequency) {
            m_lastFrontPanelFrequency = current.frequency;
            StartResumeTimer();
        }
    } else {
        m_frontPanel = 0;
        // Forgetting the frequency lets the next use of the front panel start a hold-off even if
        // the radio is still on the same frequency.
        m_lastFrontPanelFrequency = 0;
    }
    if (m_resumePending && m_manualStep) std::memset(current.info_text, 0, sizeof current.info_text);

    const BYTE mode = engineStatus.mode;
    Roster* roster = DocumentRoster(*this);
    Slot* slot = nullptr;
    Chan* channel = nullptr;
    Object* found = nullptr;
    uint8_t alarmLevel = 0, userMark = 0;
    if (IsChannelMode(mode) && roster) {
        const uint32_t tag = uint32_t(engineStatus.current.channel_tag);
        slot = roster->TagToSlot(tag);
        found = roster->TagToObject(tag);
        channel = dynamic_cast<Chan*>(found);
    }
    Object* userObject = nullptr;
    // Besides the user, this call fills in the alarm level and the user mark. With nothing found
    // both stay 0, so no alarm is raised.
    if (found)
        userObject =
            scan_format_user_details(found, roster, &engineStatus.current_id, &alarmLevel, &userMark);

    // Force flag: it holds only while the forced channel and user stay current.
    // (Compared as scan-list objects: a search range is a channel here too.)
    if (m_force && ((m_forcedObject && m_forcedObject != found) ||
                    (m_forcedUserObject && m_forcedUserObject != userObject))) {
        m_force = 0;
        RememberForced(nullptr, nullptr);
    }
    if (mode == 7) {
        m_recorderTrigger = m_force ? kTriggerOn : kTriggerOff;
    } else if (slot) {
        if (m_force) {
            m_recorderTrigger = kTriggerOn;
            RememberForced(found, userObject);
        } else {
            // An audio setting of 2 records every time, 1 only when the user is marked, and any
            // other value not at all.
            m_recorderTrigger =
                slot->m_audio == 2 || (slot->m_audio == 1 && userMark) ? kTriggerOn : kTriggerOff;
        }
    } else {
        m_recorderTrigger = m_force ? kTriggerOn : kTriggerOff;
        RememberForced(nullptr, nullptr);
    }
    // This comes last so that it overrides whatever was chosen above, force included.
    if (!rig->IsEngineOpenFor(frame)) m_recorderTrigger = kTriggerNoEngine;

    if (rig->IsOpenFor(frame)) {
        if (rig->IsRemote()) {
            // For a remote rig only the on/off flag is passed on; no status record is built here.
            if (CAudioRec* recorder = rig->GetAudioLog())
                recorder->m_remoteRecord = m_recorderTrigger == kTriggerOn ? 0xFF : 0;
        } else {
            // The record must start zeroed: PutText relies on it for padding, and it goes out
            // empty when there is no engine.
            dal record{};
            if (m_recorderTrigger != kTriggerNoEngine) {
                const auto idBytes = [&](const scan_id_record& id) {
                    std::memcpy(record.bytes + dal_field::Id.offset, &id, sizeof id);
                };
                const auto invertWord = [](const scan_vfo_record& vfo) {
                    uint16_t word;
                    std::memcpy(&word, vfo.model_fields_70, sizeof word);
                    return word;
                };
                // The source depends on who is tuning: the view's own VFO in manual mode, the
                // device's current VFO in mode 7, otherwise the engine's current channel.
                if (m_vfoMode) {
                    const scan_vfo_record& vfo = m_vfo[m_activeVfo];
                    PutValue(record, dal_field::Frequency.offset, vfo.frequency);
                    PutValue(record, kDalInvertOffset, invertWord(vfo));
                    idBytes(deviceStatus.current_id);
                    PutText(record, dal_field::Text1, m_vfoText[m_activeVfo]);
                    char second[16];
                    // VFO 0 stands for the paused state and is labelled so; VFO 1 gives "VFO 1".
                    if (m_activeVfo)
                        std::snprintf(second, sizeof second, "VFO %u", unsigned(m_activeVfo));
                    else
                        std::snprintf(second, sizeof second, "Paused");
                    PutText(record, dal_field::Text2, second);
                } else if (mode == 7) {
                    PutValue(record, dal_field::Frequency.offset, current.frequency);
                    PutValue(record, kDalInvertOffset, invertWord(current));
                    idBytes(deviceStatus.current_id);
                    PutText(record, dal_field::Text1, FieldText(current.info_text, sizeof current.info_text));
                } else {
                    PutValue(record, dal_field::Frequency.offset, engineStatus.current.frequency);
                    // A search range is no Chan and has no tuning record to take the word from, so
                    // 0 is written.
                    PutValue(record, kDalInvertOffset, channel ? invertWord(channel->parm) : uint16_t(0));
                    idBytes(engineStatus.current_id);
                    if (userObject) {
                        PutText(record, dal_field::Text1, userObject->m_name);
                        // The user's name comes before the channel's. An empty user info falls
                        // back to the channel's info, so the second line is filled when either has
                        // one.
                        PutText(record, dal_field::Text2,
                                userObject->m_info.empty() && found ? found->m_info : userObject->m_info);
                    } else if (found) {
                        PutText(record, dal_field::Text1, found->m_name);
                        PutText(record, dal_field::Text2, found->m_info);
                    }
                }
            }
            LogStatusToRecorder(&record, m_recorderTrigger, IsChannelMode(mode) ? 0 : 0xFF, &engineStatus,
                                &deviceStatus);
        }
    }

    // One alarm per channel and user, re-armed when a channel without an alarm comes up.
    if (alarmLevel && (found != m_alarmedObject || userObject != m_alarmedUserObject)) {
        scan_alarm(alarmLevel, found ? found->m_name.c_str() : "", found ? found->m_info.c_str() : "",
                   userObject ? userObject->m_name.c_str() : nullptr,
                   userObject ? userObject->m_info.c_str() : nullptr);
        RememberAlarmed(found, userObject);
    } else if (!alarmLevel && found != m_alarmedObject) {
        RememberAlarmed(nullptr, nullptr);
    }

    m_radioReported = true;
    UpdateStatusDisplay(&engineStatus, &deviceStatus, channel, dynamic_cast<User*>(userObject));

    if (m_frontPanel || m_manualStep) {
        // The step belongs to the view, so it is put into the copy before comparing. Otherwise a
        // differing step alone would count as a change and refresh the buttons every time.
        current.step = m_vfo[m_activeVfo].step;
        const bool differ = std::memcmp(&current, &m_device.current_vfo, sizeof current) != 0;
        m_device = deviceStatus;
        m_vfo[m_activeVfo] = current;
        if (differ) UpdateButtons(&m_vfo[m_activeVfo], m_vfoText[m_activeVfo].c_str());
    } else if (!m_resumePending) {
        m_device = deviceStatus;
    }

    if (auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) {
        DWORD a = 0, b = 0;
        ProgramWords(engineStatus.program, a, b);
        main->UpdateSuperTactical(rig, mode, &deviceStatus, a, b);
    }
    if (CDecoderBarPane* bar = frame ? frame->DecoderBarRole() : nullptr)
        bar->UpdateFromStatus(&engineStatus, &deviceStatus);
}

// ---- Drains ----

LRESULT CRadioView::OnEngineHistory(WPARAM, LPARAM) {
    if (!rig) return 0;
    // The search radio's hits are the window's hits too: both rigs' queues are logged.
    Rig* second = frame && frame->m_pRig2 != rig ? frame->m_pRig2 : nullptr;
    for (Rig* source : {rig, second}) {
        if (!source) continue;
        scan_history_record record{};
        while (source->GetHistory(&record) == SCAN_OK) {
            HandleHistoryRecord(source, record);
            // Clearing the record before the next read keeps values of the previous hit from
            // showing through.
            record = scan_history_record{};
        }
    }
    return 0;
}

// A hit can go to two places: the view's log takes each record that passes the flags, while the
// frame's logger takes untagged hits and those whose slot has logging switched on.
void CRadioView::HandleHistoryRecord(Rig* source, scan_history_record& record) {
    Roster* roster = DocumentRoster(*this);
    Object* found = roster ? roster->TagToObject(uint32_t(record.tag)) : nullptr;
    Object* userObject =
        found ? scan_format_user_details(found, roster, &record.id, nullptr, nullptr) : nullptr;
    if (record.flags & kFlagNotLogged) return;
    LogFound(&record, found, userObject);
    CScanLogger* logger = frame ? frame->ScanLogger() : nullptr;
    if (!logger) return;
    if (!found) {
        logger->LogHit(std::string(), source, record, "Manually Tuned");
        return;
    }
    // The roster cannot be null here, because the found object came from it.
    Slot* slot = roster->TagToSlot(uint32_t(record.tag));
    if (slot && slot->m_log == 0xFF)
        logger->LogHit(std::string(), source, record, userObject ? userObject->m_name : found->m_name);
}

LRESULT CRadioView::OnEngineDtmf(WPARAM, LPARAM) {
    if (!rig) return 0;
    scan_dtmf_record record{};
    // One message may stand for several queued digits records, so the queue is read until it gives
    // no more.
    while (rig->GetDtmf(&record) == SCAN_OK) {
        AppendDecoderText(&record);
        if (CDecoderBarPane* bar = frame ? frame->DecoderBarRole() : nullptr) {
            // The bar takes a non-const pointer, so it gets its own copy.
            scan_dtmf_record copy = record;
            bar->AddDecoderText(&copy);
        }
        record = scan_dtmf_record{};
    }
    return 0;
}

LRESULT CRadioView::OnEngineTrunkData(WPARAM, LPARAM) {
    if (!rig) return 0;
    auto engineStatus = std::make_unique<scan_engine>();
    if (rig->EngineStatus(engineStatus.get()) != SCAN_OK) return 0;
    CTrunkAnalyzerPane* analyzer = frame ? frame->TrunkAnalyzerRole() : nullptr;
    scan_event_record record{};
    // The queue is emptied even when there is no analyzer pane, so old records do not wait for one
    // to appear.
    while (rig->TrunkData(&record) == SCAN_OK)
        if (analyzer) analyzer->OnTrunkData(record);
    return 0;
}

// ---- Small engine messages ----

LRESULT CRadioView::OnScanStep(WPARAM wParam, LPARAM lParam) {
    if (rig) rig->SetAudioLogMode(int(wParam), int(lParam));
    return 0;
}

LRESULT CRadioView::OnHitListChanged(WPARAM, LPARAM) {
    if (CSearchSlavePane* slave = frame ? frame->MultiRadioRole() : nullptr) slave->OnHitListChanged();
    return 0;
}

LRESULT CRadioView::OnRigStatusRefresh(WPARAM, LPARAM) {
    RefreshFromRigStatus();
    return 0;
}

LRESULT CRadioView::OnRecoveryStart(WPARAM, LPARAM) {
    if (m_recoveryLamp.m_hWnd) {
        m_recoveryLamp.SetLedCaption("BAD");
        m_recoveryLamp.SetActiveColor(kRadioviewEngineRed);
        m_recoveryLamp.SetCaptionColor(kRadioviewEngineWhite);
    }
    return 0;
}

LRESULT CRadioView::OnRecoveryDone(WPARAM, LPARAM) {
    if (m_recoveryLamp.m_hWnd) {
        // The lamp stays yellow after a recovery until the operator clicks it, so a loss that
        // mended itself is still noticed.
        m_recoveryLamp.SetLedCaption("Reset");
        m_recoveryLamp.SetActiveColor(kRadioviewEngineYellow);
        m_recoveryLamp.SetCaptionColor(0);
    }
    return 0;
}

// A click changes only the lamp and does so in whatever state it shows; it does not act on the
// rig.
void CRadioView::OnRecoveryIndicatorClick() {
    if (!m_recoveryLamp.m_hWnd) return;
    m_recoveryLamp.SetLedCaption("OK");
    m_recoveryLamp.SetActiveColor(kGreen);
    m_recoveryLamp.SetCaptionColor(0);
}

// ---- Keypad ----

void CRadioView::OnKeypadButton(UINT id) {
    // Ids map by offset from the first key: 0 to 9 are the digits, 10 is the decimal point and 11
    // clears the entry. Offset 7 thus sends the character '7'.
    if (!m_frequencyEntry.m_hWnd || id < IDC_RV_KEYPAD_FIRST || id > IDC_RV_KEYPAD_LAST) return;
    const UINT index = id - IDC_RV_KEYPAD_FIRST;
    if (index == 11) {
        m_frequencyEntry.SetWindowText("");
        return;
    }
    m_frequencyEntry.SendMessage(WM_CHAR, index == 10 ? WPARAM('.') : WPARAM('0' + index), 0);
}

void CRadioView::OnPhonePadClick(long key, short) {
    // The range is tested on the signed value, since a negative key would turn into a huge id once
    // cast to UINT.
    if (!m_frequencyEntry.m_hWnd || key < 0 || key > 11) return;
    m_frequencyEntry.SetFocus();
    OnKeypadButton(IDC_RV_KEYPAD_FIRST + UINT(key));
}

// ---- Commands ----

void CRadioView::OnLogNow() {
    if (!rig) return;
    auto engineStatus = std::make_unique<scan_engine>();
    if (rig->EngineStatus(engineStatus.get()) != SCAN_OK) {
        ShowRefusal("Nothing was logged: the radio's state could not be read.");
        return;
    }
    scan_history_record record{};
    record.frequency = engineStatus->current.frequency;
    record.tag = engineStatus->current.channel_tag;
    record.id = engineStatus->current_id;
    record.min = engineStatus->signal_min;
    record.max = engineStatus->signal_max;
    record.obs_count = engineStatus->signal_obs;
    record.obs_sum = engineStatus->signal_sum;
    // The engine's own hit flags are kept and the on-demand bit is added. The record goes straight
    // to LogFound, so a hit that the history drain would skip is logged here, and the frame's
    // logger is not involved.
    record.flags = engineStatus->hit_flags | kFlagOnDemand;
    scan_get_time(&record.start_time);
    record.start_precise = GetLongTimeNow();
    Roster* roster = DocumentRoster(*this);
    Object* found = roster ? roster->TagToObject(uint32_t(record.tag)) : nullptr;
    Object* userObject =
        found ? scan_format_user_details(found, roster, &record.id, nullptr, nullptr) : nullptr;
    LogFound(&record, found, userObject);
    // The hit goes to the History tab, which is often not the one shown.
    const DWORD capabilities = rig->radio ? rig->radio->capabilities : 0;
    std::string logged = "Logged " + FormatStatusFrequency(record.frequency, capabilities, m_hfInMHz != 0);
    // The notice names the user if there is one, otherwise the channel, and leaves out the
    // brackets when that name is empty.
    if (const Object* named = userObject ? userObject : found; named && !named->m_name.empty())
        logged += " (" + named->m_name + ")";
    ShowNotice(logged + ".");
}

void CRadioView::OnVfoFlagButton() {
    // If manual mode is refused, the VFO's flags stay untouched.
    if (!EnterManualMode()) return;
    CButton* button = dynamic_cast<CButton*>(GetDlgItem(IDC_RV_VFO_FLAG));
    const bool on = button && button->GetCheck() != 0;
    scan_vfo_record& vfo = m_vfo[m_activeVfo];
    // Only bit 0 follows the button; the other flag bits are preserved.
    vfo.flags = uint16_t(on ? (vfo.flags | 1u) : (vfo.flags & ~1u));
}

void CRadioView::OnControl20() {
    if (rig) rig->DeviceControl(20);
}

void CRadioView::OnControl21() {
    if (rig) rig->DeviceControl(21);
}

// ---- Virtual operations ----

void CRadioView::AppendDecoderText(const scan_dtmf_record* record) {
    // A null record is the request to clear the collected text.
    if (!record) {
        m_dtmfText.clear();
        return;
    }
    m_dtmfText += FieldText(record->digits, sizeof record->digits);
}

void CRadioView::ToggleRefreshFlag() {
    // The refresh at once applies the new force state to the recorder trigger instead of waiting
    // for the next status tick.
    m_force = m_force ? 0 : 0xFF;
    OnScanModeChanged(0, 0);
}

void CRadioView::LogStatusToRecorder(dal* record, BYTE trigger, BYTE, scan_engine* engineStatus, device*) {
    // The recorder logs the status the panel shows, read once for both.
    if (rig && record) rig->LogStatus(record, trigger, engineStatus);
}

void CRadioView::NotifyFrameActivity(CRadioFrame* radioFrame) {
    if (radioFrame) radioFrame->OnRadioActivity(0, 0);
}

void CRadioView::RefreshFromRigStatus() {
    if (!rig) return;
    auto scratch = std::make_unique<device>();
    rig->DeviceStatus(scratch.get());
    UpdateTuningKnobRange(m_device.current_vfo.frequency);
}
