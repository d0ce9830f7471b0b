// The DMA view's display half: the scanner's names, mode, indicators, quick keys and IDs; the
// view during a recording's playback; hits logged against the DMA profile; and the recorder's
// description of each reception.
#include "mfc/precompiled.h"

#include "trunking/trunk_mini_status.h"
#include "trunking/trunk_tracker_dma_view.h"

#include "radio/RadioFrame.h"
#include "radio/mini_status.h"
#include "scan_lists/scan_list_dma_view.h"
#include "shell/audio_rec.h"
#include "shell/rig.h"

#include "dravik/audio_file.h"
#include "dravik/history_events.h"
#include "dravik/id_format.h"
#include "dravik/id_record.h"
#include "dravik/id_store.h"
#include "dravik/log_objects.h"
#include "dravik/position_time_format.h"
#include "dravik/profile_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/scan_colors.h"
#include "engine/scan_api.h"
#include "mfc/document.h"
#include "win/clock.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

// COLORREF puts red in the low byte and blue in the high one, so 0x0000FF is red and 0x00FFFF, red
// plus green, is yellow.
constexpr COLORREF kRed = 0x0000FF, kGreen = 0x00FF00, kYellow = 0x00FFFF, kBlack = 0, kWhite = 0xFFFFFF;

// A 16-character name field as the display shows it: "%-16.16s", trimmed on both sides.
std::string NameField(const char* field) {
    // strnlen stops at 16, so a name that fills the whole field without a terminator is not read
    // on into its neighbour. A field of blanks comes out empty: the first erase removes
    // everything, and the npos + 1 of the second wraps to 0.
    std::string text(field, strnlen(field, 16));
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A label that has no window yet, or that the form lacks, is skipped, so callers need not test
// each one.
void SetCaption(CiLabelX& label, const std::string& text) {
    if (label.m_hWnd) label.SetCaption(text.c_str());
}

// Indexed by the low four bits of the scanner's status flags. The null entries, 0 and 12 to 15,
// name no digital mode and send DmaModulationName on to the modulation byte.
constexpr const char* kDigitalModes[16] = {nullptr, "M82S",  "M82P",  "M92",  "MV2", "MU2",
                                           "MP25",  "M81S",  "M81P",  "EDN",  "EDW", "LTR",
                                           nullptr, nullptr, nullptr, nullptr};

constexpr uint32_t kTypeFreq = 53530043, kTypeTalk = 53530044;
static_assert(kTypeFreq == OBJECT_TYPE_FREQ && kTypeTalk == OBJECT_TYPE_TALK);

} // namespace

// ---- The ID display ----

DmaIdText FormatDmaTalkgroupId(const scan_id_record& id) {
    // Only this copy has its size code cut to the low four bits; the caller's record stays as it
    // came.
    IdRecord record = ToIdRecord(id);
    record.size_code &= 0xF;
    const IdReadout shown =
        ReadOutId(record, format_motorola_style(255), format_edacs_style(255), IdReadoutForm::Text);
    // The format is the kind (1 to 6) that names the lamp; narrow EDACS lights the EDACS one.
    return {shown.text, shown.kind == ID_KIND_EDACS_NARROW ? ID_KIND_EDACS : shown.kind};
}

const char* DmaModulationName(uint32_t scannerFlags, BYTE modulation) {
    // A digital mode wins over the modulation byte. Flags ending in hex 6 give "MP25" whatever the
    // modulation is; flags ending in 0 or C have no digital name, so the switch decides, with "FM"
    // for a value it does not list.
    if (const char* digital = kDigitalModes[scannerFlags & 0xF]) return digital;
    switch (modulation) {
    case MOD_AM:
        return "AM";
    case MOD_FM_W:
        return "WFM";
    case MOD_RTTY:
        return "FMB";
    case MOD_FM_N:
        return "NFM";
    default:
        return "FM";
    }
}

void CTrunkTrackerDMAView::ShowTalkgroupId(const scan_id_record& id) {
    // The text and the lamp come from the same readout, so they cannot disagree.
    const DmaIdText shown = FormatDmaTalkgroupId(id);
    SetCaption(m_idDisplay, shown.text);
    // The position in this array is the format number. Formats start at 1, so slot 0 is an unused
    // null and the loop must not begin there.
    CiLedRectangleX* byFormat[7] = {nullptr,     &m_motorolaType1Led, &m_motorolaType2Led, &m_ltrLed,
                                    &m_ctcssLed, &m_dcsLed,           &m_edacsLed};
    // All six lamps are set on each call, which puts out the one lit for the previous ID. A format
    // outside 1 to 6 leaves them all dark.
    for (int i = 1; i <= 6; ++i)
        SetLed(*byFormat[i], i == shown.format);
}

// UpdateButtons calls this while scanning runs, so that the ID of an earlier reception does not
// stay on show.
void CTrunkTrackerDMAView::ClearIdDisplay() {
    SetCaption(m_idDisplay, "");
    for (CiLedRectangleX* led :
         {&m_edacsLed, &m_ltrLed, &m_dcsLed, &m_ctcssLed, &m_motorolaType1Led, &m_motorolaType2Led})
        SetLed(*led, false);
}

// ---- The status display ----

void CTrunkTrackerDMAView::UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                                               User* user) {
    CRadioView::UpdateStatusDisplay(engineStatus, deviceStatus, channel, user);
    // During playback the same labels describe the recording, see ShowChannelInfo and
    // ShowTimeStamp, so the live report must not overwrite them. The playback switch's window
    // stands for the form's controls having been created.
    if (Playback() || !m_playbackSwitch.m_hWnd || !engineStatus || !deviceStatus) return;
    if (frame && frame->m_closing) return;
    const scan_engine& engine = *engineStatus;
    const device& status = *deviceStatus;
    const uint32_t flags = status.status_flags;

    if (m_signalMeter.m_hWnd) m_signalMeter.SetValue(status.signal);

    // The name lines.
    if (engine.hold) {
        for (CiLabelX* line : {&m_displayLine1, &m_displayLine2, &m_displayLine3})
            SetCaption(*line, "");
    } else if (engine.mode == 7 && m_activeVfo != 0) {
        // Mode 7 with a VFO other than 0 active shows a fixed text, since the scanner's names do
        // not describe a frequency tuned by hand.
        SetCaption(m_displayLine1, " Manually Tuned");
        SetCaption(m_displayLine2, "");
        SetCaption(m_displayLine3, "");
    } else if (engine.mode == 5 || engine.mode == 6 || engine.mode == 26) {
        // The names are kept in members as well as shown, because OnHoldObject and OnToggleLockout
        // look up the profile object by them. The branches that blank the lines leave the members
        // alone, so those keys still refer to the last names received.
        m_systemName = NameField(status.text_1).c_str();
        m_siteName = NameField(status.text_2).c_str();
        m_groupName = NameField(status.text_3).c_str();
        SetCaption(m_displayLine1, m_systemName.c_str());
        SetCaption(m_displayLine2, m_siteName.c_str());
        SetCaption(m_displayLine3, m_groupName.c_str());
    } else {
        for (CiLabelX* line : {&m_displayLine1, &m_displayLine2, &m_displayLine3})
            SetCaption(*line, "");
    }

    IdRecord current{};
    // The engine's ID is copied byte for byte, so the start of current_id must keep the same
    // layout as IdRecord.
    std::memcpy(&current, &engine.current_id, sizeof current);
    char line[96];
    // The state line is the mode number, a dash and the ID, as in "26 - " followed by the ID's
    // text. A longer text is cut to the 95 characters the buffer can hold.
    std::snprintf(line, sizeof line, "%u - %s", unsigned(engine.mode), format_user(current).c_str());
    SetCaption(m_statusLine, line);
    // Comes after all four labels are set, because the mini status takes its text from them.
    MirrorMiniStatusLines(frame, {&m_displayLine1, &m_displayLine2, &m_displayLine3, &m_statusLine});

    // The lamp is touched only when the mode changes. Modes 1 to 6 and 8 to 14 put it out and 20
    // to 36 light it; the rest, such as 7, leave it as it was.
    if (engine.mode != m_lastScanMode) {
        const BYTE m = engine.mode;
        if ((m >= 1 && m <= 6) || (m >= 8 && m <= 14)) {
            SetLed(m_scanModeLed, false);
        } else if (m >= 20 && m <= 36 && m_scanModeLed.m_hWnd) {
            // Bit 18 of the flags tells an ID search from ordinary trunking.
            m_scanModeLed.SetLedCaption((flags >> 18) & 1 ? "ID Search" : "Trunk");
            m_scanModeLed.SetActive(TRUE);
        }
        m_lastScanMode = m;
    }

    SetLed(m_attenuatorLed, status.current_vfo.attenuation != 0);
    // Each pair ties a lamp to its bit position in the status flags. A lamp added here also
    // belongs in the list in ShowRadioGone, or it would stay lit after the scanner has gone.
    const std::pair<CiLedRectangleX*, int> flagLeds[] = {{&m_flag30Led, 30}, {&m_flag25Led, 25},
                                                         {&m_flag21Led, 21}, {&m_flag22Led, 22},
                                                         {&m_flag31Led, 31}, {&m_flag17Led, 17}};
    for (const auto& [led, bit] : flagLeds)
        SetLed(*led, (flags >> bit) & 1);

    if (m_closeCallLed.m_hWnd) {
        // Bit 27 is tested before bit 26, so when both are set the lamp reads "CC-DND" and not
        // "CC-PRI".
        if ((flags >> 27) & 1) {
            m_closeCallLed.SetActive(TRUE);
            m_closeCallLed.SetActiveColor(kYellow);
            m_closeCallLed.SetLedCaption("CC-DND");
            m_closeCallLed.SetCaptionColor(kBlack);
        } else if ((flags >> 26) & 1) {
            m_closeCallLed.SetActive(TRUE);
            m_closeCallLed.SetActiveColor(kRed);
            m_closeCallLed.SetLedCaption("CC-PRI");
            m_closeCallLed.SetCaptionColor(kWhite);
        } else {
            m_closeCallLed.SetActive(FALSE);
            m_closeCallLed.SetLedCaption("Close Call");
        }
    }
    // This lamp is lit once in OnInitialUpdate and stays lit; only its colours and caption change,
    // from green "BATT" to red "LOW" when bit 19 is set.
    if (m_batteryLed.m_hWnd) {
        const bool low = (flags >> 19) & 1;
        m_batteryLed.SetActiveColor(low ? kRed : kGreen);
        m_batteryLed.SetLedCaption(low ? "LOW" : "BATT");
        m_batteryLed.SetCaptionColor(low ? kWhite : kBlack);
    }
    if (m_modulationLed.m_hWnd) {
        // The modulation is named only while the squelch is open; otherwise the lamp is dark and
        // shows dashes.
        if (status.squelch_open) {
            m_modulationLed.SetActive(TRUE);
            m_modulationLed.SetLedCaption(DmaModulationName(flags, status.current_vfo.modulation));
        } else {
            m_modulationLed.SetActive(FALSE);
            m_modulationLed.SetLedCaption("---");
        }
    }

    // The quick keys, redrawn only when the scanner's report changed.
    if (m_quickKeyMatrix.m_hWnd) {
        // The scanner reports twenty words: the first ten say which quick keys are on, the next
        // ten which exist. Each word is one row of the matrix and each of its low ten bits one
        // column.
        std::array<uint16_t, 10> on{}, present{};
        std::memcpy(on.data(), &status.status_words[0], sizeof on);
        std::memcpy(present.data(), &status.status_words[10], sizeof present);
        // The report arrives over and over, while a redraw touches a hundred cells, so it is
        // compared with the last one drawn.
        if (on != m_quickKeyOn || present != m_quickKeyPresent) {
            for (int r = 0; r < 10; ++r)
                for (int j = 1; j <= 10; ++j) {
                    // Runs through the columns as 1 to 9 and then 0. In row 2, j = 7 gives column
                    // 7, bit 7 and the caption "27", while j = 10 gives column 0, bit 0 and the
                    // caption "20".
                    const int c = j % 10;
                    const uint16_t bit = uint16_t(1u << c);
                    if (present[std::size_t(r)] & bit) {
                        char number[8];
                        std::snprintf(number, sizeof number, "%d", r * 10 + c);
                        // Green is a key that is on, red one that exists but is off. A key that
                        // does not exist falls to the other branch and is left blank and dark.
                        m_quickKeyMatrix.SetIndicatorColor(r, c, (on[std::size_t(r)] & bit) ? kGreen : kRed);
                        m_quickKeyMatrix.SetIndicatorCaption(r, c, number);
                        m_quickKeyMatrix.SetIndicatorActive(r, c, TRUE);
                    } else {
                        m_quickKeyMatrix.SetIndicatorCaption(r, c, "");
                        m_quickKeyMatrix.SetIndicatorActive(r, c, FALSE);
                    }
                }
            // These copies also serve OnQuickKeyClick, which reads from them whether a clicked key
            // exists and whether to turn it on or off.
            m_quickKeyOn = on;
            m_quickKeyPresent = present;
        }
    }
}

// The scanner's lines would go on naming what it last received: they are emptied, and the
// state line says why.
void CTrunkTrackerDMAView::ShowRadioGone(const char* caption) {
    CRadioView::ShowRadioGone(caption);
    for (CiLabelX* line : {&m_displayLine1, &m_displayLine2, &m_displayLine3})
        SetCaption(*line, "");
    SetCaption(m_statusLine, caption);
    // Nor do its lamps tell of a state it is in: paused, priority, hold and the others were
    // what it last reported, not what it does now.
    for (CiLedRectangleX* led :
         {&m_scanModeLed, &m_pausedLed, &m_flag25Led, &m_flag28Led, &m_flag30Led, &m_flag31Led, &m_flag21Led,
          &m_flag22Led, &m_flag17Led, &m_idFlag0Led, &m_attenuatorLed, &m_modulationLed, &m_closeCallLed})
        SetLed(*led, false);
    // The mini status mirrors the labels and lamps as they stand, so it is brought up to date only
    // after they have been cleared.
    MirrorMiniStatusLines(frame, {&m_displayLine1, &m_displayLine2, &m_displayLine3, &m_statusLine});
    MirrorMiniStatusLamps(frame, &m_scanModeLed, &m_flag31Led, nullptr);
}

// ---- After each device poll ----

void CTrunkTrackerDMAView::UpdateButtons(scan_vfo_record* record, const char* text) {
    CRadioView::UpdateButtons(record, text);
    if (Playback() || !m_playbackSwitch.m_hWnd || !rig) return;
    // A result with bit 0x8000 set counts as failed. The lamps and the ID then keep their last
    // state instead of being set from a report that did not arrive.
    if (rig->DeviceStatus(&m_device) & 0x8000) return;
    scan_engine engine{};
    if (rig->EngineStatus(&engine) & 0x8000) return;
    const bool running = m_scanning != 0;
    // Paused is simply the opposite of scanning. MirrorMiniStatusScanning below reads this lamp,
    // so it must be set first.
    SetLed(m_pausedLed, !running);
    SetLed(m_flag28Led, (m_device.status_flags >> 28) & 1);
    SetLed(m_idFlag0Led, m_device.current_id.id_flags & 1);
    MirrorMiniStatusLamps(frame, &m_scanModeLed, &m_flag31Led, nullptr);
    MirrorMiniStatusScanning(frame, m_pausedLed);
    // While the engine holds the ID, the ID display is neither cleared nor replaced.
    if (engine.id_hold) return;
    // While scanning runs there is no reception to name, so the ID is cleared; once it has
    // stopped, the ID of the device status just read is shown.
    if (running)
        ClearIdDisplay();
    else
        ShowTalkgroupId(m_device.current_id);
}

// ---- Playback ----

void CTrunkTrackerDMAView::UpdateAudioState() {
    // Acts only on a change between live and playback. It is tested ahead of the base call because
    // this method compares with m_shownPlayback but does not update it.
    if (m_audioLog && m_playback != m_shownPlayback) {
        const COLORREF colour = ScanColor(m_playback ? scan_color::kCyanBackground : scan_color::kDigits);
        for (CiLabelX* label :
             {&m_idDisplay, &m_displayLine1, &m_displayLine2, &m_displayLine3, &m_statusLine}) {
            if (!label->m_hWnd) continue;
            // Text from the state being left is removed at once, so a live name cannot be taken
            // for a recorded one. The cyan background colour, used here for the text, marks
            // playback.
            label->SetCaption("");
            label->SetFontColor(colour);
        }
    }
    CRadioView::UpdateAudioState();
}

void CTrunkTrackerDMAView::ShowChannelInfo(CAudioLog* recorder, const dal* info, const char* text) {
    CRadioView::ShowChannelInfo(recorder, info, text);
    // Outside playback these labels belong to UpdateStatusDisplay.
    if (!info || !m_displayLine1.m_hWnd || !Playback()) return;
    const uint8_t* bytes = info->bytes;
    // A frequency of zero means that the record describes no reception; everything is then
    // blanked, so the previous recording's names do not linger.
    if (GetField(bytes, dal_field::Frequency) != 0) {
        CiLabelX* lines[3] = {&m_displayLine1, &m_displayLine2, &m_displayLine3};
        for (int i = 0; i < 3; ++i)
            SetCaption(*lines[i], DalText(*info, i));
        scan_id_record id{};
        // The ID lies inside a byte array, so it is copied into a real record instead of being
        // read through a cast pointer, which could be misaligned.
        std::memcpy(&id, bytes + dal_field::Id.offset, sizeof id);
        ShowTalkgroupId(id);
    } else {
        for (CiLabelX* label :
             {&m_displayLine1, &m_displayLine2, &m_displayLine3, &m_statusLine, &m_idDisplay})
            SetCaption(*label, "");
        if (m_signalBar.m_hWnd) m_signalBar.SetValue(0);
    }
}

void CTrunkTrackerDMAView::ShowTimeStamp(CAudioLog* recorder, DWORD time, int value) {
    CRadioView::ShowTimeStamp(recorder, time, value);
    // Only calls with value 0 set the state line; with any other value it keeps its text.
    if (!recorder || !m_statusLine.m_hWnd || value != 0 || !Playback()) return;
    // The text stays empty when the time is zero or cannot be converted to local time, and the
    // line is then cleared.
    std::string text;
    if (time != 0)
        if (const std::tm* local = SafeLocalTime(std::time_t(time))) {
            char buffer[64];
            std::strftime(buffer, sizeof buffer, "%m/%d/%y %H:%M:%S", local);
            text = buffer;
        }
    m_statusLine.SetCaption(text.c_str());
}

// ---- Hit logging ----

void CTrunkTrackerDMAView::LogHit(scan_history_record* record, Chan*, User*) {
    if (!record || record->frequency == 0) return;
    const std::string system = NameField(record->info_text);
    const std::string site = NameField(record->text_1);
    const std::string group = NameField(record->text_2);

    DRMBase* object = nullptr;
    CDmaProfilePane* list = DmaScanList();
    // The lookup is skipped in one case: a group name with neither system nor site, which is too
    // little to tell which system's group is meant.
    const bool lookUp = !(system.empty() && site.empty() && !group.empty());
    if (lookUp && list) object = FindCurrentProfileObject(system, site, group);
    // An object of any other type gives two nulls here and is treated below as not found in the
    // profile.
    Freq* freq = object && object->Type() == OBJECT_TYPE_FREQ ? static_cast<Freq*>(object) : nullptr;
    Talk* talk = object && object->Type() == OBJECT_TYPE_TALK ? static_cast<Talk*>(object) : nullptr;
    // The owner of the frequency's site, or of the talk group's pool.
    const auto owningSystem = [](Object* item) -> System* {
        // Goes two owners up: from a frequency by way of its site, from a talk group by way of its
        // pool. A missing owner, or a top object that is not a system, gives null, so the cast is
        // made only on a real System.
        Object* middle = item ? item->Owner() : nullptr;
        Object* top = middle ? middle->Owner() : nullptr;
        return top && top->Type() == OBJECT_TYPE_SYSTEM ? static_cast<System*>(top) : nullptr;
    };
    if (freq || talk) {
        // With bit 2 of the ID flags set, the ID takes its system kind from the profile. This must
        // come before the ID is copied into the log below.
        if (record->id.id_flags & 0x4)
            if (System* owner = owningSystem(object)) record->id.system = owner->m_systemKind;
        // The object was found by name, so its frequency can still differ from the one received.
        // Such a hit is marked as not in the profile but is still counted on the object. A talk
        // group is not compared, since trunking moves it between frequencies.
        if (freq && freq->m_frequency != record->frequency) record->flags |= kDmaHitNotInProfile;
        // Bit 1 of the record's flags is the scanner's own lock-out state, carried over to the
        // profile. The list cannot be null here, because an object is found only through it.
        list->SetLockoutFromScanner(object, (record->flags >> 1) & 1);
    } else {
        record->flags |= kDmaHitNotInProfile;
    }

    // With a count of 1 and a sum of 0, a mean taken as sum over count gives 0 instead of dividing
    // by zero.
    if (record->obs_count == 0) {
        record->obs_count = 1;
        record->obs_sum = 0;
    }
    // Owned here until it is released to the keeper at the end, so the return for a hit without a
    // keeper also frees it.
    auto log = std::make_unique<Log>();
    log->m_frequency = record->frequency;
    std::memcpy(&log->m_user, &record->id, sizeof log->m_user);
    std::memcpy(&log->m_channel.id, &record->id, sizeof log->m_channel.id);
    log->m_radioType = rig && rig->radio ? uint16_t(rig->radio->type) : 0;
    log->m_startTime = record->start_time;
    log->m_duration = record->air_ms;
    log->m_durationExtra = 0;
    log->m_flags = record->flags;
    log->m_sampleCount = uint16_t(record->obs_count);
    log->m_sampleSum = record->obs_sum;
    log->m_status[0] = record->min;
    log->m_status[1] = record->max;
    std::string comment;
    // Empty names leave no stray comma: system "A", no site and group "B" give "A, B".
    for (const std::string* name : {&system, &site, &group})
        if (!name->empty()) comment += (comment.empty() ? "" : ", ") + *name;
    log->m_info = comment;

    // Unlike the base view, a fix is attached only while a GPS receiver is configured.
    if (GpsPresent()) AttachGpsFix(*log);
    AttachPendingObjects(*log, *record);

    // The object that counts this hit and keeps its log; null when the profile holds neither a
    // frequency nor a talk group for it.
    Object* keeper = talk ? static_cast<Object*>(talk) : freq;
    if (keeper) {
        // The object's totals move first, so that the log carries its own number in the series:
        // the third hit on an object stores 3.
        keeper->m_hits += 1;
        keeper->m_airTime += record->air_ms;
        keeper->m_lastTime = record->start_time;
        log->m_hits = keeper->m_hits;
        log->m_startTime = keeper->m_lastTime;
    }
    CHistoryPane* history = frame ? frame->HistoryRole() : nullptr;
    // The history receives the log while this method still owns it. Without a keeper, the log is
    // destroyed at the return below.
    if (history) history->AddHit(log.get(), rig);
    if (!keeper) return;

    // From here the log belongs to the keeper, and release() stops it from being deleted when this
    // method ends.
    AddNewestLog(keeper, log.release());
    MarkModified();
}

// ---- Recorder segments ----

void CTrunkTrackerDMAView::LogStatusToRecorder(dal* record, BYTE trigger, BYTE, scan_engine* engineStatus,
                                               device* deviceStatus) {
    CAudioLog* recorder = rig ? rig->GetAudioLog() : nullptr;
    if (!recorder || recorder->m_inhibit || !record) return;
    dal& segment = recorder->m_segmentDal;
    // A nonzero trigger ends the current segment and resets the recorder's marks, so the next
    // report begins a new segment whatever it describes.
    if (trigger) {
        recorder->ProcessRequest(1, &segment, GetLongTimeNow());
        recorder->m_segmentChannelId = 0;
        recorder->m_segmentTag = 0;
        recorder->m_segmentRunning = 0;
        return;
    }
    if (!engineStatus || !deviceStatus) return;
    // The literal is exactly 16 characters, so it fills the field with no terminator; NameField
    // allows for that and trims it to "Manually Tuned". The text is written into the caller's
    // device status.
    if (engineStatus->mode == 7) std::memcpy(deviceStatus->text_1, " Manually Tuned ", 16);
    m_systemName = NameField(deviceStatus->text_1).c_str();
    m_siteName = NameField(deviceStatus->text_2).c_str();
    m_groupName = NameField(deviceStatus->text_3).c_str();
    const CString* names[3] = {&m_systemName, &m_siteName, &m_groupName};
    for (int i = 0; i < 3; ++i) {
        // Three fields of 50 bytes begin at 53, 103 and 153 and end just before 203. Clearing them
        // and copying at most 49 characters keeps a zero at the end of each.
        char* field = reinterpret_cast<char*>(record->bytes) + 53 + 50 * i;
        std::memset(field, 0, 50);
        std::strncpy(field, names[i]->c_str(), 49);
    }

    const auto u32 = [](const uint8_t* p) {
        uint32_t v = 0;
        std::memcpy(&v, p, 4);
        return v;
    };
    const uint32_t channelId = u32(record->bytes + 4);
    scan_id_record id{}, segmentId{};
    std::memcpy(&id, record->bytes + 16, sizeof id);
    // The segment's channel and ID are read out now, because describe() overwrites them and the
    // comparison needs the old values.
    std::memcpy(&segmentId, segment.bytes + 16, sizeof segmentId);
    const uint32_t segmentChannel = u32(segment.bytes + 4);
    // The reception's description: channel, ID and names; the rig's name in the segment's note.
    const auto describe = [&] {
        std::memcpy(segment.bytes + 4, record->bytes + 4, 4);
        std::memcpy(segment.bytes + 16, record->bytes + 16, sizeof id);
        // 150 bytes cover all three name fields at once. The rig's name follows at 203, at most 15
        // characters and a zero.
        std::memcpy(segment.bytes + 53, record->bytes + 53, 150);
        char* rigName = reinterpret_cast<char*>(segment.bytes) + 203;
        std::memset(rigName, 0, 16);
        if (rig) std::strncpy(rigName, rig->name.c_str(), 15);
        segment.bytes[0] = 2;  // kind
        segment.bytes[52] = 0; // marker
    };
    // The same reception means an equal system name, and a channel, ID and ID system that are
    // equal or still zero in the segment. With a stored ID of 0, a report of 1234 continues the
    // segment and fills the ID in; a later 1300 then counts as another reception. The site and
    // group names are not compared.
    const bool sameReception = std::memcmp(segment.bytes + 53, record->bytes + 53, 50) == 0 &&
                               (segmentChannel == channelId || segmentChannel == 0) &&
                               (segmentId.value == id.value || segmentId.value == 0) &&
                               (segmentId.system == id.system || segmentId.system == 0);
    if (sameReception && recorder->m_segmentRunning) {
        // The running segment takes over the details learned since it began, and request 4 passes
        // them on without ending it.
        describe();
        recorder->ProcessRequest(4, &segment, GetLongTimeNow());
        return;
    }
    // The old segment is closed while it still holds its own description, so this must come before
    // describe() below.
    if (recorder->m_segmentRunning) {
        recorder->ProcessRequest(1, &segment, GetLongTimeNow());
        recorder->m_segmentRunning = 0;
    }
    std::memcpy(segment.bytes + 28, &recorder->m_dalValue, 2);
    describe();
    // No observations give a mean of 0. The mean is stored in one byte and therefore capped: a sum
    // of 900 over 3 is 300 and becomes 255, where a plain cast would give 44.
    const uint32_t mean = engineStatus->signal_obs ? engineStatus->signal_sum / engineStatus->signal_obs : 0;
    segment.bytes[31] = uint8_t(mean > 255 ? 255 : mean);
    std::memcpy(segment.bytes + 36, &engineStatus->acquire_time, 4);
    std::memcpy(segment.bytes + 40, &engineStatus->hit_start_precise, 8);
    // The start carries the moment the reception was acquired, not the time of this call, which
    // comes later. Ending and updating a segment use the current time.
    recorder->ProcessRequest(2, &segment, engineStatus->acquire_precise);
    // Tested only for zero or not zero; it lets the next report continue or close this segment.
    recorder->m_segmentRunning = 255;
    recorder->m_segmentChannelId = channelId;
    recorder->m_segmentTag = uint32_t(engineStatus->current.channel_tag);
}
