// CRadioView: a finished reception becomes a `Log` of the scan list: its texts and
// attachments (GPS, DTMF, notes), the statistics and lock-outs of the channel or search range
// that heard it, the ID and search stores, the History pane and the channel's recent logs.
#include "mfc/precompiled.h"

#include "radio/radioview.h"

#include "dravik/trimmed_text.h"
#include "radio/RadioFrame.h"
#include "shell/rig.h"

#include "dravik/group_objects.h"
#include "dravik/id_store.h"
#include "dravik/log_objects.h"
#include "dravik/ui/object_doc.h"
#include "engine/scan_api.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kFlagLockedOut = 0x2;
constexpr uint32_t kFlagTempLockedOut = 0x4;
constexpr uint32_t kFlagChannelLockOut = 0x8;
constexpr uint32_t kFlagAutoLockedOut = 0x10000;
constexpr uint32_t kFlagStored = 0x20000;
constexpr uint32_t kFlagSearchStored = 0x80000;
constexpr uint32_t kFlagAttachments = 0x400000;
constexpr uint32_t kChannelStoredLockOut = 0x400;
constexpr uint32_t kLockOutMapKind = 53420000;
constexpr uint32_t kLockOutMapHeader = 8;
constexpr uint32_t kLockOutMapMaxBytes = 65496;
constexpr LPARAM kHintLockOut = 1018;

void ReplaceAll(std::string& text, const char* from, const char* to) {
    const std::size_t length = std::strlen(from);
    for (std::size_t at; (at = text.find(from)) != std::string::npos;)
        text.replace(at, length, to);
}

// A system kind whose IDs are kept as active IDs of the scan list.
bool IsActiveIdKind(BYTE kind) {
    return (kind & 1) || kind == 2 || kind == 3 || kind == 6 || kind == 8 || kind == 11;
}

// Sets the range's lock-out bit of the hit's step; below the range, off its map or on a
// zero step nothing changes.
void MarkRangeLockOut(Range& range, DWORD frequency) {
    const scan_vfo_record& parm = range.parm;
    if (parm.step == 0 || frequency < parm.low_limit) return;
    const uint32_t steps = (parm.high_limit - parm.low_limit) / parm.step;
    const uint32_t bytes = steps ? (((steps - 1) | 7) + 1) / 8 : 0;
    if (bytes == 0 || bytes > kLockOutMapMaxBytes) return;
    Blob* map = scan_fetch_blob(&range, kLockOutMapKind, 255, bytes + kLockOutMapHeader);
    if (!map || map->Size() == 0) return;
    const uint32_t index = (frequency - parm.low_limit) / parm.step;
    const uint32_t at = index / 8 + kLockOutMapHeader;
    if (at < bytes + kLockOutMapHeader && at < map->Size()) map->Data()[at] |= BYTE(1u << (index % 8));
}

} // namespace

std::string TidyRadioTexts(const char* text1, const char* text2, const char* text3) {
    char joined[64];
    std::snprintf(joined, sizeof joined, "%-16.16s, %-16.16s, %-16.16s", text1, text2, text3);
    std::string text = joined;
    for (std::string before; before != text;) {
        before = text;
        ReplaceAll(text, " ,", ",");
        ReplaceAll(text, ", ,", ", ");
        ReplaceAll(text, "  ", " ");
        ReplaceAll(text, ",,", ",");
    }
    text = TrimmedText(text, " ");
    return text == "," ? std::string() : text;
}

void CRadioView::AttachGpsFix(Log& log) {
    gps_fix fix{};
    if (scan_gps_get_data(&fix) != SCAN_OK || !fix.valid) return;
    auto* position = new Gps;
    position->m_latitude = fix.latitude;
    position->m_longitude = fix.longitude;
    position->m_altitude = fix.altitude;
    position->m_speed = fix.speed;
    position->m_course = fix.course;
    position->m_time = fix.fix_time;
    log.AddObject(position, 1);
}

void CRadioView::AttachPendingObjects(Log& log, scan_history_record& record) {
    if (!m_dtmfText.empty()) {
        auto* digits = new Dtmf;
        digits->m_time = record.start_time;
        digits->m_frequency = record.frequency;
        digits->m_digits = m_dtmfText;
        log.AddObject(digits, 1);
        record.flags |= kFlagAttachments;
        log.m_flags |= kFlagAttachments;
    }
    m_dtmfText.clear();
    for (Note* note : m_notes) {
        log.AddObject(note, 1);
        record.flags |= kFlagAttachments;
        log.m_flags |= kFlagAttachments;
    }
    m_notes.clear();
}

void CRadioView::LogHit(scan_history_record* record, Chan* channel, User* user) {
    LogHitOn(record, channel, user);
}

void CRadioView::LogHitOn(scan_history_record* record, Object* channel, Object* user) {
    if (!record || (record->air_ms == 0 && record->start_time == 0)) return;
    if (record->obs_count == 0) {
        record->obs_count = 1;
        record->obs_sum = 0;
    }

    auto log = std::make_unique<Log>();
    log->m_frequency = record->frequency;
    std::memcpy(&log->m_user, &record->id, sizeof log->m_user);
    log->m_radioType = rig && rig->radio ? BYTE(rig->radio->type) : 0;
    log->m_startTime = record->start_time;
    log->m_preciseStart = record->start_precise;
    log->m_duration = record->air_ms;
    log->m_durationExtra = 0;
    log->m_flags = record->flags;

    if (user) {
        log->m_name = user->m_name;
        log->m_info = user->m_info.empty() && channel ? channel->m_info : user->m_info;
    } else if (channel) {
        log->m_name = channel->m_name;
        log->m_info = channel->m_info;
    } else {
        log->m_name = TidyRadioTexts(record->info_text, record->text_1, record->text_2);
    }
    log->m_sampleCount = uint16_t(record->obs_count);
    log->m_sampleSum = record->obs_sum;
    log->m_status[0] = record->min;
    log->m_status[1] = record->max;

    AttachGpsFix(*log);
    AttachPendingObjects(*log, *record);

    CHistoryPane* history = frame ? frame->HistoryRole() : nullptr;
    const auto toHistory = [&](Log* entry) {
        if (history) history->AddHit(entry, rig);
    };
    const uint32_t type = channel ? channel->Type() : 0;
    if (!channel) {
        toHistory(log.get());
        return;
    }
    if (type != OBJECT_TYPE_CHAN_ALT && type != OBJECT_TYPE_CHAN && type != OBJECT_TYPE_RANGE) return;

    auto* chan = dynamic_cast<Chan*>(channel);
    auto* range = dynamic_cast<Range*>(channel);
    scan_vfo_record* parm = chan ? &chan->parm : range ? &range->parm : nullptr;
    if (!parm) return;

    channel->m_hits += 1;
    channel->m_airTime += record->air_ms;
    channel->m_lastTime = record->start_time;
    if (parm->id.value == 0xFFFFFFFFu) {
        std::memset(&log->m_user, 0, sizeof log->m_user);
        record->id = scan_id_record{};
    }

    if (CEzSearchPane* ezSearch = frame ? frame->EzSearchRole() : nullptr)
        ezSearch->OnHitLogged(log.get(), channel);

    auto* document = dynamic_cast<CRosterDoc*>(GetDocument());
    Roster* roster = document ? document->GetRoster() : nullptr;
    const auto announce = [&](Object* object) {
        // ShareUpdate reaches this document's views as well as every other one on the file.
        if (document) document->ShareUpdate(object, nullptr, kHintLockOut);
    };
    if (chan) {
        const uint32_t flags = record->flags;
        if (flags & kFlagLockedOut) channel->m_lockout = 0xFF;
        if (flags & kFlagChannelLockOut)
            channel->m_lockout = (channel->m_flags & kChannelStoredLockOut) ? 0xFF : 0;
        if (flags & kFlagTempLockedOut) channel->m_lockout = 1;
        if (flags & (kFlagLockedOut | kFlagChannelLockOut | kFlagTempLockedOut)) announce(channel);
    } else if (record->flags & kFlagLockedOut) {
        MarkRangeLockOut(*range, record->frequency);
    }

    log->m_channel = *parm;
    std::memcpy(&log->m_channel.id, &record->id, sizeof log->m_channel.id);
    log->m_hits = channel->m_hits;
    log->m_startTime = channel->m_lastTime;
    log->m_channel.frequency = record->frequency;

    const int stored = IsActiveIdKind(record->id.system)
                           ? scan_store_active_id(channel, &record->id, roster, record->air_ms, 0)
                       : chan ? chan->StoreIDCodes(record)
                              : 0;
    if (stored == 1) {
        record->flags |= kFlagStored;
        log->m_flags |= kFlagStored;
    }

    if (range && scan_search_store(range, log.get(), roster, rig ? rig->radio : nullptr)) {
        record->flags |= kFlagSearchStored;
        log->m_flags |= kFlagSearchStored;
        if (range->m_flags & RANGE_OPTION_LOCK_STORED) {
            record->flags |= kFlagAutoLockedOut;
            log->m_flags |= kFlagAutoLockedOut;
            engine_command_block command{};
            command.op = 1; // ECMD_LOCKOUT
            command.id = range->parm.channel_tag;
            command.value = int32_t(log->m_frequency);
            if (rig) rig->EngineCommand(&command);
            announce(range);
        }
    }

    toHistory(log.get());

    AddNewestLog(channel, log.release());
}
