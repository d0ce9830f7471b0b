// Roster::UnloadMaps and Roster::LoadMaps: the lock states a running program holds (its list
// entries' yield tokens, its ranges' skip maps and lock bytes, its ID lists' lock-out bits)
// copied back into the scan list's objects, and put into a program again.
#include "dravik/blob_layouts.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/roster_compile.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

namespace {

using namespace scan_channel_kind;
constexpr uint16_t ID_LOCKED = 0x08;

// A program in the client's form, its lists checked to lie inside it before they are read.
struct ProgramView {
    uint8_t* bytes;
    uint32_t length;
    uint32_t count;

    static bool Open(const scan_program* program, ProgramView* view) {
        if (!program) return false;
        view->bytes = reinterpret_cast<uint8_t*>(const_cast<scan_program*>(program));
        view->length = program->length;
        view->count = program->channel_count;
        return uint64_t(SCAN_PROGRAM_HEADER_SIZE) + uint64_t(view->count) * SCAN_CHANNEL_SIZE <= view->length;
    }
    scan_channel* Channel(uint32_t i) const {
        return reinterpret_cast<scan_channel*>(bytes + SCAN_PROGRAM_HEADER_SIZE +
                                               size_t(i) * SCAN_CHANNEL_SIZE);
    }
    uint8_t* Area(uint32_t offset, uint64_t size) const {
        const uint64_t begin = SCAN_PROGRAM_HEADER_SIZE + uint64_t(count) * SCAN_CHANNEL_SIZE;
        if (offset < begin || offset > length || size > length - offset) return nullptr;
        return bytes + offset;
    }
};

// Every tagged object of the roster's entries, found by tag: built once per pass, so a pass
// over a program of N channels costs N look-ups, not N walks of every entry's tree. The first
// object with a tag wins, in the order Roster::TagToObject finds it (entries in order, each
// tree depth first).
class RosterTagIndex {
public:
    explicit RosterTagIndex(Roster& roster) {
        for (Object* child : roster.List())
            if (auto* slot = dynamic_cast<Slot*>(child); slot && slot->m_object) Add(slot->m_object);
    }
    Object* Find(uint32_t tag) const {
        const auto found = objects_.find(tag);
        return found != objects_.end() ? found->second : nullptr;
    }

private:
    void Add(Object* root) {
        std::vector<Object*> pending{root};
        while (!pending.empty()) {
            Object* object = pending.back();
            pending.pop_back();
            if (object->m_id != 0) objects_.emplace(object->m_id, object);
            // Children go on in reverse, so they come off in order: depth first, as Locate walks.
            for (int list : {1, 0}) {
                const std::vector<Object*>& children = object->List(list);
                for (auto it = children.rbegin(); it != children.rend(); ++it)
                    pending.push_back(*it);
            }
        }
    }
    std::unordered_map<uint32_t, Object*> objects_;
};

std::vector<User*> BankUsers(Bank* bank) {
    std::vector<User*> users;
    for (Object* child : bank->Users())
        if (auto* user = dynamic_cast<User*>(child); user && !user->IsEmpty()) users.push_back(user);
    return users;
}

// The ID list of a bank's list channel, entry by entry with the bank's users (when the list
// still matches the bank).
void ForEachIdEntry(const RosterTagIndex& tags, const ProgramView& view, scan_channel* channel,
                    const std::function<void(scan_id_record&, User*)>& visit) {
    if (channel->id_count == 0) return;
    auto* bank = dynamic_cast<Bank*>(tags.Find(uint32_t(channel->template_record.channel_tag)));
    if (!bank) return;
    const std::vector<User*> users = BankUsers(bank);
    uint8_t* list = view.Area(channel->id_list, uint64_t(channel->id_count) * SCAN_ID_RECORD_SIZE);
    if (!list || users.size() != channel->id_count) return;
    for (uint32_t i = 0; i < channel->id_count; ++i)
        visit(*reinterpret_cast<scan_id_record*>(list + size_t(i) * SCAN_ID_RECORD_SIZE), users[i]);
}

// A range's skip map in the program and the range it belongs to; null when it is not there
// or not the size the range's steps give (the range changed, or its map is too large to keep).
uint8_t* RangeMap(const ProgramView& view, scan_channel* channel, Range* range) {
    const uint32_t steps =
        scan_maps::RangeSteps(range->parm.low_limit, range->parm.high_limit, range->parm.step);
    const uint32_t size = scan_maps::MapSize(steps);
    if (size == 0 || channel->map_size != size) return nullptr;
    return view.Area(channel->skip_map, size);
}

// Each entry of a list channel with the object its tag names, and the list's bytes.
void ForEachListEntry(const RosterTagIndex& tags, const ProgramView& view, scan_channel* channel,
                      const std::function<void(const scan_tokens::DecodedEntry&, Chan*, uint8_t*)>& visit) {
    uint8_t* list = view.Area(channel->token_list, 1);
    if (!list) return;
    const size_t available = view.length - channel->token_list;
    for (const auto& entry : scan_tokens::DecodeEntries(channel->template_record, list, available))
        if (auto* chan = dynamic_cast<Chan*>(tags.Find(entry.tag))) visit(entry, chan, list);
}

bool SetLock(uint8_t& lockout, uint8_t value) {
    if (lockout == value) return false;
    lockout = value;
    return true;
}

} // namespace

int Roster::UnloadMaps(const scan_program* program) {
    ProgramView view{};
    if (!ProgramView::Open(program, &view)) return 0;
    const RosterTagIndex tags(*this);
    int changed = 0;
    for (uint32_t i = 0; i < view.count; ++i) {
        scan_channel* channel = view.Channel(i);
        const uint32_t tag = uint32_t(channel->template_record.channel_tag);
        switch (channel->chan_type) {
        case kList: {
            ForEachListEntry(tags, view, channel,
                             [&](const scan_tokens::DecodedEntry& entry, Chan* chan, uint8_t*) {
                                 changed += SetLock(chan->m_lockout, scan_tokens::LockForYield(entry.yield));
                             });
            ForEachIdEntry(tags, view, channel, [&](scan_id_record& id, User* user) {
                changed += SetLock(user->m_lockout, (id.id_flags & ID_LOCKED) ? 255 : 0);
            });
            break;
        }
        case kRange:
        case kRangeHeard: {
            auto* range = dynamic_cast<Range*>(tags.Find(tag));
            if (!range) break;
            changed += SetLock(range->m_lockout, channel->template_record.lockout_counter ? 255 : 0);
            const uint8_t* map = RangeMap(view, channel, range);
            if (!map) break;
            Blob* blob = scan_fetch_blob(range, range_lockout_layout::kKind, 0, 0);
            const bool anySet = std::any_of(map + scan_maps::kHeadSize, map + channel->map_size,
                                            [](uint8_t b) { return b != 0; });
            if (!blob && !anySet) break;
            if (!blob) blob = scan_fetch_blob(range, range_lockout_layout::kKind, 255, 0);
            // A new or short map grows with open steps (a fetched blob would grow locked).
            if (blob->m_data.size() < channel->map_size) blob->m_data.resize(channel->map_size, 0);
            if (std::memcmp(blob->Data(), map, channel->map_size) != 0) {
                std::memcpy(blob->Data(), map, channel->map_size);
                ++changed;
            }
            break;
        }
        case kSingle: {
            auto* chan = dynamic_cast<Chan*>(tags.Find(tag));
            if (!chan) break;
            const bool locked = channel->template_record.lockout_counter != 0 || channel->active == 0;
            changed +=
                SetLock(chan->m_lockout, locked ? 255 : (chan->m_lockout == 255 ? 0 : chan->m_lockout));
            break;
        }
        default:
            break;
        }
    }
    return changed;
}

int Roster::LoadMaps(scan_program* program) {
    ProgramView view{};
    if (!ProgramView::Open(program, &view)) return 0;
    const RosterTagIndex tags(*this);
    int touched = 0;
    for (uint32_t i = 0; i < view.count; ++i) {
        scan_channel* channel = view.Channel(i);
        const uint32_t tag = uint32_t(channel->template_record.channel_tag);
        switch (channel->chan_type) {
        case kList: {
            ForEachListEntry(tags, view, channel,
                             [&](const scan_tokens::DecodedEntry& entry, Chan* chan, uint8_t* list) {
                                 // A count in progress stays as it is while the object still says temporary.
                                 if (scan_tokens::LockForYield(entry.yield) == chan->m_lockout) return;
                                 list[entry.yieldOffset] = scan_tokens::YieldForLock(chan->m_lockout);
                                 ++touched;
                             });
            ForEachIdEntry(tags, view, channel, [&](scan_id_record& id, User* user) {
                id.id_flags =
                    uint16_t(user->m_lockout == 255 ? (id.id_flags | ID_LOCKED) : (id.id_flags & ~ID_LOCKED));
            });
            break;
        }
        case kRange:
        case kRangeHeard: {
            auto* range = dynamic_cast<Range*>(tags.Find(tag));
            if (!range) break;
            channel->template_record.lockout_counter = range->m_lockout == 255 ? 255 : 0;
            if (uint8_t* map = RangeMap(view, channel, range)) {
                std::memset(map, 0, channel->map_size);
                // An empty stored map (an object file may hold one) has no bytes to copy from.
                if (Blob* blob = scan_fetch_blob(range, range_lockout_layout::kKind, 0, 0))
                    std::copy_n(blob->Data(), std::min<size_t>(blob->Size(), channel->map_size), map);
            }
            ++touched;
            break;
        }
        case kSingle: {
            auto* chan = dynamic_cast<Chan*>(tags.Find(tag));
            if (!chan) break;
            const bool locked = chan->m_lockout == 255;
            channel->template_record.lockout_counter = locked ? 255 : 0;
            channel->active = locked ? 0 : 255;
            ++touched;
            break;
        }
        default:
            break;
        }
    }
    return touched;
}
