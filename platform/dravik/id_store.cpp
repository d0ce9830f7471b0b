/*
 * Looks up the user or talk group that a heard ID names in the scan list's object tree, and stores
 * new IDs and newly found frequencies back into it. The lookups and both ID stores match through
 * SameId, so a change there alters what counts as known in all of them. New objects are handed to
 * their parent with AddObject, and the stores' answers tell the caller whether anything was added.
 */
#include "dravik/id_store.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/profile_objects.h"
#include "dravik/scan_tags.h"

#include <cstring>

namespace {

// Two IDs are the same when their values are and their systems agree (a stored ID without a
// system takes any).
bool SameId(const IdRecord& stored, const scan_id_record& heard) {
    // The wildcard works one way: a heard ID with system 0 matches only stored IDs whose system is
    // 0 too.
    return stored.value == heard.value && (stored.valid == 0 || stored.valid == heard.system);
}

User* FindUser(std::vector<Object*>& list, const scan_id_record& id) {
    for (Object* child : list)
        if (auto* user = dynamic_cast<User*>(child); user && SameId(user->m_id, id)) return user;
    return nullptr;
}

// Climbs the owners from `object` to the enclosing system, then walks what lies below it, so a
// channel finds talk groups kept elsewhere in its system. The walk goes on after a hit; `!found`
// makes the first match win.
Talk* FindTalk(Object* object, const scan_id_record& id) {
    Object* system = object;
    while (system && system->Type() != OBJECT_TYPE_SYSTEM)
        system = system->Owner();
    Talk* found = nullptr;
    WalkObjects(system, [&](Object* o) {
        if (auto* talk = dynamic_cast<Talk*>(o); talk && !found && SameId(talk->m_id, id)) found = talk;
    });
    return found;
}

// Where a channel's IDs are kept: its bank's ID list, else its own.
std::vector<Object*>* IdListOf(Object* channel) {
    if (auto* bank = dynamic_cast<Bank*>(channel->Owner())) return &bank->Users();
    if (channel->Type() == OBJECT_TYPE_CHAN || channel->Type() == OBJECT_TYPE_CHAN_ALT)
        return &channel->List();
    return nullptr;
}

} // namespace

IdRecord ToIdRecord(const scan_id_record& id) {
    IdRecord record{};
    record.value = id.value;
    record.flags = id.id_flags;
    record.block = id.part1;
    record.fleet = id.part2;
    record.subfleet = id.part3;
    record.size_code = id.parts_valid;
    record.valid = id.system;
    record.extra = id.reserved;
    return record;
}

Object* scan_format_user_details(Object* channel, Roster*, const scan_id_record* id, uint8_t* alarmLevel,
                                 uint8_t* userMark) {
    if (alarmLevel) *alarmLevel = 0;
    if (userMark) *userMark = 0;
    if (!channel || !id || id->value == 0) return nullptr;
    if (Talk* talk = FindTalk(channel, *id)) {
        if (alarmLevel) *alarmLevel = talk->m_alertLevel;
        if (userMark) *userMark = talk->m_audioMode;
        return talk;
    }
    // The channel's own IDs are searched before the bank's, so an entry in the channel takes
    // precedence over the bank's entry for the same ID.
    User* user = nullptr;
    if (channel->Type() == OBJECT_TYPE_CHAN || channel->Type() == OBJECT_TYPE_CHAN_ALT)
        user = FindUser(channel->List(), *id);
    if (!user)
        if (auto* bank = dynamic_cast<Bank*>(channel->Owner())) user = FindUser(bank->Users(), *id);
    if (!user) return nullptr;
    if (alarmLevel)
        if (auto* range = dynamic_cast<Range*>(channel)) *alarmLevel = range->m_alarmLevel;
    if (userMark) *userMark = user->m_idOption;
    return user;
}

int scan_store_active_id(Object* channel, const scan_id_record* id, Roster*, uint32_t durationMs,
                         uint8_t lock) {
    if (!channel || !id || id->value == 0) return -1;
    std::vector<Object*>* list = IdListOf(channel);
    if (!list) return -1;
    User* user = FindUser(*list, *id);
    const int stored = user ? 0 : 1;
    if (!user) {
        user = new User;
        // `list` tells which object must own the new user: the channel if the list is its own,
        // otherwise the bank above it.
        user->m_id = ToIdRecord(*id);
        (list == &channel->List() ? channel : channel->Owner())->AddObject(user, 1);
    }
    ++user->m_hits;
    user->m_airTime += durationMs;
    // Other `lock` values leave an earlier lock-out as it is.
    if (lock == 255) user->m_lockout = 255;
    return stored;
}

int scan_search_store(Range* range, const Log* log, Object*, const Radio*) {
    if (!range || !log || !(range->m_flags & RANGE_OPTION_STORE) || log->m_frequency == 0) return 0;
    auto* bank = dynamic_cast<Bank*>(range->Owner());
    if (!bank) return 0;
    // A bank gets no second channel on the same frequency; a repeat hit answers 0, just as a
    // refused one does.
    for (Object* child : bank->Channels())
        if (auto* chan = dynamic_cast<Chan*>(child); chan && chan->Frequency() == log->m_frequency) return 0;
    auto* chan = new Chan;
    // The channel takes over the range's tuning settings, then drops what describes the range
    // itself: its limits, tag and lockout counter.
    chan->parm = range->parm;
    chan->parm.frequency = log->m_frequency;
    chan->parm.low_limit = 0;
    chan->parm.high_limit = 0;
    chan->parm.channel_tag = 0;
    chan->parm.lockout_counter = 0;
    chan->m_name = log->m_name.empty() ? range->m_name : log->m_name;
    chan->m_lastTime = log->m_startTime;
    chan->m_hits = 1;
    bank->AddObject(chan, 1);
    return 1;
}

// Works on the channel's own list even when a bank holds the channel, unlike scan_store_active_id.
// An ID without a system is refused, so no entry made here matches every system. Answers 1 for a
// new ID, 0 for a known one and -1 when there is nothing to store.
int Chan::StoreIDCodes(const scan_history_record* record) {
    if (!record || record->id.value == 0 || record->id.system == 0) return -1;
    User* user = FindUser(List(), record->id);
    if (user) {
        ++user->m_hits;
        user->m_airTime += record->air_ms;
        return 0;
    }
    user = new User;
    user->m_id = ToIdRecord(record->id);
    user->m_hits = 1;
    user->m_airTime = record->air_ms;
    AddObject(user, 1);
    return 1;
}
