// Roster::Compile and Roster::CompileMeas: a scan list's enabled entries become an engine scan
// program. Banks of a group become token-list channels, ranges range channels with their
// lock-out maps, single channels single-frequency channels, and a DMA scanner profile a
// pass-through program in which the scanner scans its own memory.
#include "dravik/roster_compile.h"

#include "dravik/blob_layouts.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/profile_objects.h"
#include "dravik/scan_tags.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace scan_channel_kind;
constexpr uint16_t RANGE_STEPS_PER_VISIT = 10;
constexpr uint16_t ID_HOLD_MS = 3000;

// One channel before it is laid out: its fixed fields and the data areas it points to.
struct ChannelDraft {
    uint8_t type = 0;
    scan_vfo_record templateRecord{};
    uint32_t flags = 0;
    uint32_t entryCount = 0;
    uint16_t stepsPerVisit = 0;
    uint16_t toneHangMs = 0;
    uint16_t idHoldMs = 0;
    uint8_t requiredSystem = 0;
    uint8_t active = 255;
    std::vector<uint8_t> tokens; // with its end token
    std::vector<IdRecord> ids;
    std::vector<uint8_t> skipMap; // head included
};

void Put(uint8_t* at, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

#define PUT_FIELD(base, type, field, value) Put((base) + offsetof(type, field), (value), sizeof(type::field))

void PutId(uint8_t* at, const IdRecord& id) {
    Put(at + offsetof(scan_id_record, value), id.value, 4);
    Put(at + offsetof(scan_id_record, id_flags), id.flags, 2);
    at[offsetof(scan_id_record, part1)] = id.block;
    at[offsetof(scan_id_record, part2)] = id.fleet;
    at[offsetof(scan_id_record, part3)] = id.subfleet;
    at[offsetof(scan_id_record, parts_valid)] = id.size_code;
    at[offsetof(scan_id_record, system)] = id.valid;
    at[offsetof(scan_id_record, reserved)] = id.extra;
}

class ProgramBuilder {
public:
    explicit ProgramBuilder(Roster& roster) : roster_(roster) {}

    std::vector<ChannelDraft> channels;
    uint16_t programFlags = 0;
    uint8_t engineKind = ENGINE_KIND_NORMAL;
    bool measuring = false;
    // Channels a measuring range would add past the engine's limit (not made).
    uint64_t excess = 0;

    void Note(std::string text) { roster_.m_compileNotes.push_back(std::move(text)); }

    // An object of an entry, by kind; false (with the reason set) for a kind that cannot scan.
    bool AddObject(Object* object, std::string* reason) {
        switch (object->Type()) {
        case OBJECT_TYPE_GROUP:
            for (Object* bank : static_cast<Group*>(object)->Banks())
                if (bank->Type() == OBJECT_TYPE_BANK) AddBank(static_cast<Bank*>(bank));
            return true;
        case OBJECT_TYPE_BANK:
            AddBank(static_cast<Bank*>(object));
            return true;
        case OBJECT_TYPE_CHAN:
        case OBJECT_TYPE_CHAN_ALT:
            AddSingle(static_cast<Chan*>(object));
            return true;
        case OBJECT_TYPE_RANGE:
            AddRange(static_cast<Range*>(object));
            return true;
        case OBJECT_TYPE_ROOT:
            AddProfile(static_cast<Root*>(object));
            return true;
        default:
            *reason = "a " + object->descr() + " cannot be scanned";
            return false;
        }
    }

    // The program bytes on the heap, or null with the reason.
    scan_program* Build(std::string* reason) const;

private:
    // A bank's channels as token lists: one list while the channels share everything no token
    // sets, a new list (with its own template) where they stop doing so. Ranges of the bank
    // become range channels of their own.
    void AddBank(Bank* bank) {
        std::vector<IdRecord> ids;
        for (Object* user : bank->Users())
            if (auto* u = dynamic_cast<User*>(user); u && !u->IsEmpty()) {
                IdRecord id = u->m_id;
                if (u->m_lockout == 255) id.flags = uint16_t(id.flags | 0x08);
                ids.push_back(id);
            }
        ChannelDraft* list = nullptr;
        for (Object* child : bank->Channels()) {
            if (child->Type() == OBJECT_TYPE_RANGE) {
                AddRange(static_cast<Range*>(child));
                list = nullptr;
                continue;
            }
            auto* chan = dynamic_cast<Chan*>(child);
            if (!chan || chan->Frequency() == 0) continue;
            if (measuring) {
                AddSingle(chan);
                continue;
            }
            scan_vfo_record record = chan->parm;
            record.lockout_counter = 0;
            if (list && scan_tokens::EncodeEntry(list->templateRecord, record, chan->m_id, chan->m_lockout,
                                                 &list->tokens)) {
                ++list->entryCount;
                continue;
            }
            if (list) list->tokens.push_back(scan_tokens::kEnd);
            channels.emplace_back();
            list = &channels.back();
            list->type = kList;
            list->templateRecord = record;
            // The list itself answers to the bank's tag; its entries carry their channels' tags.
            list->templateRecord.channel_tag = int32_t(bank->m_id);
            if (!ids.empty()) {
                list->flags |= CHANNEL_FLAG_ID_LIST;
                list->ids = ids;
                list->requiredSystem = bank->m_trunkType ? bank->m_trunkType : ids.front().valid;
                list->toneHangMs = record.hang;
                list->idHoldMs = ID_HOLD_MS;
            }
            scan_tokens::EncodeEntry(list->templateRecord, record, chan->m_id, chan->m_lockout,
                                     &list->tokens);
            list->entryCount = 1;
        }
        if (list) list->tokens.push_back(scan_tokens::kEnd);
    }

    void AddSingle(Chan* chan) {
        if (chan->Frequency() == 0) return;
        ChannelDraft c;
        c.type = kSingle;
        c.templateRecord = chan->parm;
        c.templateRecord.channel_tag = int32_t(chan->m_id);
        c.templateRecord.lockout_counter = chan->m_lockout == 255 ? 255 : 0;
        MeasureWindow(c.templateRecord);
        channels.push_back(std::move(c));
    }

    void AddRange(Range* range) {
        // An unused range (as an easy search list's spare entries) scans nothing, silently.
        if (range->IsEmpty()) return;
        const scan_vfo_record& parm = range->parm;
        const uint32_t steps = scan_maps::RangeSteps(parm.low_limit, parm.high_limit, parm.step);
        if (steps == 0) {
            Note("\"" + range->m_name + "\" left out: " +
                 (parm.step == 0 ? "its step is 0" : "its upper limit is not above its lower limit"));
            return;
        }
        const uint32_t mapSize = scan_maps::MapSize(steps);
        std::vector<uint8_t> map(mapSize, 0);
        if (mapSize == 0) {
            Note("\"" + range->m_name + "\" scanned without its lock-out map: it would be too large");
        } else if (Blob* blob = scan_fetch_blob(range, range_lockout_layout::kKind, 0, 0)) {
            // A stored map shorter than the range leaves the steps past it open; an empty one
            // (an object file may hold one) has no bytes at all to copy from.
            std::copy_n(blob->Data(), std::min<size_t>(blob->Size(), mapSize), map.begin());
        }
        if (measuring) {
            if (channels.size() + uint64_t(steps) > kMaxProgramChannels) {
                excess += steps;
                return;
            }
            for (uint32_t k = 0; k < steps; ++k) {
                ChannelDraft c;
                c.type = kSingle;
                c.templateRecord = parm;
                c.templateRecord.frequency = parm.low_limit + k * parm.step;
                c.templateRecord.channel_tag = int32_t(range->m_id);
                const bool locked = range->m_lockout == 255 || scan_maps::TestBit(map.data(), mapSize, k);
                c.templateRecord.lockout_counter = locked ? 255 : 0;
                MeasureWindow(c.templateRecord);
                channels.push_back(std::move(c));
            }
            return;
        }
        ChannelDraft c;
        c.type = kRange;
        c.templateRecord = parm;
        c.templateRecord.channel_tag = int32_t(range->m_id);
        // The cursor starts below the range, so the first step lands on its lower limit.
        c.templateRecord.frequency = parm.low_limit - parm.step;
        c.templateRecord.lockout_counter = range->m_lockout == 255 ? 255 : 0;
        c.entryCount = steps;
        c.stepsPerVisit = RANGE_STEPS_PER_VISIT;
        c.skipMap = std::move(map);
        channels.push_back(std::move(c));
    }

    // The scanner scans its own memory: one channel per frequency of the profile names what it
    // may report, each tagged so that hits and lock-outs lead back to the profile.
    void AddProfile(Root* root) {
        programFlags |= PROGRAM_FLAG_DEVICE_PASS_THROUGH;
        const size_t before = channels.size();
        WalkObjects(root, [&](Object* object) {
            auto* freq = dynamic_cast<Freq*>(object);
            if (!freq || freq->m_frequency == 0) return;
            ChannelDraft c;
            c.type = kSingle;
            c.templateRecord.frequency = freq->m_frequency;
            c.templateRecord.modulation = freq->m_modulation;
            c.templateRecord.attenuation = freq->m_attenuation;
            c.templateRecord.channel_tag = int32_t(freq->m_id);
            c.templateRecord.lockout_counter = freq->m_lockedOut ? 255 : 0;
            channels.push_back(std::move(c));
        });
        if (channels.size() == before) {
            ChannelDraft c;
            c.type = kSingle;
            c.templateRecord.channel_tag = int32_t(root->m_id);
            channels.push_back(std::move(c));
        }
    }

    // A measuring channel whose signal window was never set measures every level.
    void MeasureWindow(scan_vfo_record& record) const {
        if (measuring && record.signal_window_low == 0 && record.signal_window_high == 0)
            record.signal_window_high = 255;
    }

    Roster& roster_;
};

scan_program* ProgramBuilder::Build(std::string* reason) const {
    if (channels.empty() && excess == 0) {
        *reason = "The scan list holds nothing to scan.";
        return nullptr;
    }
    if (channels.size() + excess > kMaxProgramChannels) {
        *reason = "The scan list makes " + std::to_string(channels.size() + excess) +
                  " scan channels; the engine takes at most " + std::to_string(kMaxProgramChannels) + ".";
        return nullptr;
    }
    const uint64_t header = SCAN_PROGRAM_HEADER_SIZE + uint64_t(channels.size()) * SCAN_CHANNEL_SIZE;
    uint64_t length = header;
    for (const ChannelDraft& c : channels)
        length += c.tokens.size() + c.ids.size() * SCAN_ID_RECORD_SIZE + c.skipMap.size();
    if (length > kMaxProgramLength) {
        *reason = "The scan list makes a scan program larger than the engine can hold.";
        return nullptr;
    }
    auto* bytes = static_cast<uint8_t*>(std::calloc(size_t(length), 1));
    if (!bytes) {
        *reason = "There is not enough memory for the scan program.";
        return nullptr;
    }
    PUT_FIELD(bytes, scan_program, channels, SCAN_PROGRAM_HEADER_SIZE);
    PUT_FIELD(bytes, scan_program, length, length);
    PUT_FIELD(bytes, scan_program, channel_count, channels.size());
    PUT_FIELD(bytes, scan_program, program_flags, programFlags);
    PUT_FIELD(bytes, scan_program, engine_kind, engineKind);

    uint64_t data = header;
    auto place = [&](const void* source, size_t size) -> uint32_t {
        if (size == 0) return 0;
        std::memcpy(bytes + data, source, size);
        const uint32_t offset = uint32_t(data);
        data += size;
        return offset;
    };
    for (size_t i = 0; i < channels.size(); ++i) {
        const ChannelDraft& c = channels[i];
        uint8_t* ch = bytes + SCAN_PROGRAM_HEADER_SIZE + i * SCAN_CHANNEL_SIZE;
        PUT_FIELD(ch, scan_channel, token_list, place(c.tokens.data(), c.tokens.size()));
        PUT_FIELD(ch, scan_channel, skip_map, place(c.skipMap.data(), c.skipMap.size()));
        PUT_FIELD(ch, scan_channel, map_size, c.skipMap.size());
        if (!c.ids.empty()) {
            PUT_FIELD(ch, scan_channel, id_list, data);
            for (const IdRecord& id : c.ids) {
                PutId(bytes + data, id);
                data += SCAN_ID_RECORD_SIZE;
            }
        }
        PUT_FIELD(ch, scan_channel, id_count, c.ids.size());
        PUT_FIELD(ch, scan_channel, required_system, c.requiredSystem);
        PUT_FIELD(ch, scan_channel, chan_flags, c.flags);
        PUT_FIELD(ch, scan_channel, entry_count, c.entryCount);
        PUT_FIELD(ch, scan_channel, steps_per_visit, c.stepsPerVisit);
        PUT_FIELD(ch, scan_channel, tone_hang_ms, c.toneHangMs);
        PUT_FIELD(ch, scan_channel, id_hold_ms, c.idHoldMs);
        // The template is itself a byte image of the record layout (the objects keep it so).
        std::memcpy(ch + offsetof(scan_channel, template_record), &c.templateRecord, SCAN_VFO_RECORD_SIZE);
        PUT_FIELD(ch, scan_channel, chan_type, c.type);
        PUT_FIELD(ch, scan_channel, active, c.active);
    }
    return reinterpret_cast<scan_program*>(bytes);
}

std::string EntryName(size_t position, const Slot& slot) {
    return "Scan list entry " + std::to_string(position + 1) + " (" + slot.m_path + ")";
}

scan_program* CompileRoster(Roster& roster, int flags, bool measuring) {
    roster.m_compileError.clear();
    roster.m_compileNotes.clear();
    roster.m_compiledNothing = false;
    ProgramBuilder builder(roster);
    builder.measuring = measuring;
    if (measuring) builder.engineKind = ENGINE_KIND_MEAS;
    const bool browseOnly = (flags & 2) != 0;
    // A browse-only radio scans by itself (its memory, or its profile): the engine follows it.
    if (browseOnly) builder.programFlags |= PROGRAM_FLAG_DEVICE_PASS_THROUGH;

    // The entries that are scanned, each holding the kind it declares.
    std::vector<std::pair<size_t, Slot*>> scanned;
    size_t position = 0;
    for (Object* child : roster.List()) {
        auto* slot = dynamic_cast<Slot*>(child);
        if (!slot) continue;
        const size_t at = position++;
        if (browseOnly && at > 0) break;
        if (!slot->m_enabled || slot->m_path.empty()) continue;
        if (!slot->m_object) {
            const int status = slot->Load(0);
            if (status != FILE_OK) {
                roster.m_compileError =
                    EntryName(at, *slot) + ": " +
                    (status == FILE_WRONG_KIND ? std::string("the file holds another kind of object")
                                               : std::string(FileStatusText(status))) +
                    ".";
                return nullptr;
            }
        }
        if (slot->m_typeCode != 0 && slot->m_object->Type() != slot->m_typeCode) {
            roster.m_compileError = EntryName(at, *slot) + ": the file holds another kind of object.";
            return nullptr;
        }
        scanned.emplace_back(at, slot);
    }
    // Entries loaded just now are tagged like the rest; tags already unique stay as they are.
    AssignRosterTags(roster);
    for (const auto& [at, slot] : scanned) {
        std::string reason;
        if (!builder.AddObject(slot->m_object, &reason)) {
            roster.m_compileError = EntryName(at, *slot) + ": " + reason + ".";
            return nullptr;
        }
    }
    if ((builder.programFlags & PROGRAM_FLAG_DEVICE_PASS_THROUGH) && measuring) {
        roster.m_compileError = "A DMA scanner profile cannot be measured.";
        return nullptr;
    }
    roster.m_compiledNothing = builder.channels.empty() && builder.excess == 0;
    scan_program* program = builder.Build(&roster.m_compileError);
    if (!program && !roster.m_compileNotes.empty())
        for (const std::string& note : roster.m_compileNotes)
            roster.m_compileError += "\n" + note;
    return program;
}

} // namespace

scan_program* Roster::Compile(uint32_t, const Radio*, const Decoder*, const std::string&, int flags) {
    return CompileRoster(*this, flags, false);
}

scan_program* Roster::CompileMeas(uint32_t, const Radio*, const Decoder*, const std::string&, int flags) {
    return CompileRoster(*this, flags, true);
}

void Roster::FreeProgram(scan_program* program) {
    std::free(program);
}

int Roster::AssignTag(void*, void*) {
    return AssignRosterTags(*this);
}
