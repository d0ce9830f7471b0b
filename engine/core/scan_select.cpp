// Channel selection, token lists, lock-out marks, bit maps and ID matching.
#include "core/scan_select.h"

#include "core/alarm_thread.h"
#include "core/dispatcher.h"
#include "core/engine_time.h"
#include "core/scan_core.h"
#include "core/scan_history.h"
#include "core/scan_program.h"
#include "core/trace.h"
#include "win/clock.h"

#include <cstdint>
#include <cstring>

namespace {

// How a list is walked. A look-ahead has the rules of a normal walk but works on a copy of the
// channel and writes nothing into the list, so that pre-tuning the next frequency neither
// counts temporary lock-outs nor unlocks entries twice.
enum class walk { normal, peek, lookahead };

constexpr BYTE TOKEN_MOD_LAST = 15;
constexpr BYTE ALARM_BAD_CHANNEL_TYPE = 5;
constexpr BYTE ALARM_NOT_A_LIST = 3;
constexpr WORD TRUNK_CAPABLE_ANSWER = 0x4000;
constexpr DWORD RANGE_MIN_STEPS = 10;
constexpr DWORD RANGE_MAX_WRAPS = 10;
constexpr DWORD GRANT_REPEAT_MS = 500;
constexpr BYTE SCAN_SELECT_ID_SYSTEM_EDACS_WIDE = 6;
constexpr BYTE RADIO_TYPE_LOGICAL_GRANTS = 1;
constexpr WORD ID_FLAG_LOCKED_OUT = 0x08;

// Where the value tokens write into the yielded record: data bytes read little-endian and
// widened to `width` bytes at `offset`. Width 0: handled apart.
struct token_field {
    BYTE offset;
    BYTE width;
};
constexpr token_field NO_FIELD{0, 0};

token_field field_of(BYTE token) {
    switch (token) {
    case 17:
        return {0, 4};
    case 22:
        return {8, 4};
    case 23:
        return {56, 2};
    case 24:
        return {58, 4};
    case 25:
        return {62, 2};
    case 26:
        return {66, 2};
    case 27:
        return {84, 2};
    case 28:
        return {86, 2};
    case 29:
        return {32, 4};
    case 30:
        return {32, 4};
    case 31:
        return {88, 1};
    case 32:
        return {91, 1};
    case 33:
        return {92, 1};
    case 34:
        return {95, 1};
    case 35:
        return {96, 1};
    case 36:
        return {97, 1};
    case 37:
        return {106, 1};
    case 38:
        return {107, 1};
    case 39:
        return {108, 1};
    case 40:
        return {109, 1};
    case 41:
        return {110, 1};
    case 42:
        return {112, 1};
    case 43:
        return {28, 2};
    case 44:
        return {28, 2};
    case 45:
        return {30, 1};
    case 46:
        return {113, 16};
    case 56:
        return {20, 4};
    case 58:
        return {36, 2};
    case 59:
        return {42, 1};
    case 60:
        return {68, 2};
    case 61:
        return {68, 2};
    case 62:
        return {31, 1};
    case 63:
        return {26, 1};
    case 64:
        return {27, 1};
    case 65:
        return {93, 1};
    case 66:
        return {24, 2};
    case 74:
        return {94, 1};
    case 75:
        return {98, 8};
    case 76:
        return {90, 1};
    default:
        if (token >= 67 && token <= 73) return {BYTE(70 + 2 * (token - 67)), 2};
        return NO_FIELD;
    }
}

DWORD read_le(const BYTE* bytes, DWORD length) {
    DWORD value = 0;
    for (DWORD i = 0; i < length && i < 4; ++i)
        value |= DWORD(bytes[i]) << (8 * i);
    return value;
}

void write_le(BYTE* bytes, DWORD value, DWORD width) {
    for (DWORD i = 0; i < width; ++i)
        bytes[i] = BYTE(value >> (8 * i));
}

// Fills the record from one value token of `length` bytes (token byte included).
void apply_token(scan_vfo_record* out, const BYTE* token, DWORD length) {
    BYTE* record = reinterpret_cast<BYTE*>(out);
    const BYTE code = token[0];
    const BYTE* data = token + 1;
    const DWORD data_length = length - 1;
    if (code <= TOKEN_MOD_LAST) {
        out->modulation = code;
        out->reserved_90 = code;
        return;
    }
    switch (code) {
    case 18:
        out->frequency = read_le(data, 2) * 5000u;
        return;
    case 19:
        out->frequency = read_le(data, 2) * 5000u + 300000000u;
        return;
    case 20:
        out->frequency = read_le(data, 2) * 12500u;
        return;
    case 21:
        out->frequency = read_le(data, 2) * 12500u + 800000000u;
        return;
    case TOKEN_TEXT:
        std::memset(out->info_text, 0, sizeof out->info_text);
        for (DWORD i = 0; i < data_length && i < sizeof out->info_text; ++i)
            out->info_text[i] = char(data[i] & 0x7F);
        return;
    default:
        break;
    }
    const token_field field = field_of(code);
    if (field.width == 0) return; // yields, marks and the end carry nothing
    if (field.width > 4) {
        std::memcpy(record + field.offset, data, field.width);
        return;
    }
    write_le(record + field.offset, read_le(data, data_length), field.width);
}

struct list_view {
    BYTE* base;  // the engine block: addresses index it
    DWORD first; // the list's first token
    DWORD end;   // one past the program's last byte
    bool valid() const { return base != nullptr; }
};

list_view list_of(scan_engine* engine, const scan_channel* channel) {
    const scan_program* program = engine_program(engine);
    const DWORD first = channel->token_list;
    if (program == nullptr || first == 0 || program_address(engine, first, 1) == nullptr)
        return {nullptr, 0, 0};
    return {reinterpret_cast<BYTE*>(engine), first, PROGRAM_COPY_ADDRESS + program->length};
}

// The length of the token at `position`, 0 when it is invalid, cut off or outside the list.
DWORD token_length_at(const list_view& list, DWORD position) {
    if (position < list.first || position >= list.end) return 0;
    return scan_token_length(list.base + position, list.end - position);
}

WORD check_freq(scan_engine* engine, device* dev, scan_vfo_record* record) {
    return scan_device_call(dev, DRV_CHECK_FREQ, engine, record);
}

void switch_off_bad_list(scan_channel* channel) {
    channel->chan_flags = channel->chan_flags | CHANNEL_FLAG_BAD_LIST;
    channel->active = 0;
    channel->cursor = 0;
    channel->peek_cursor = 0;
}

int token_walk(scan_engine* engine, device* dev, scan_vfo_record* out, scan_channel* channel, walk mode) {
    const list_view list = list_of(engine, channel);
    if (!list.valid()) {
        channel->active = 0;
        return TOKEN_RESULT_NO_LIST;
    }
    const bool peek = mode == walk::peek;
    const bool writes = mode == walk::normal;
    const bool recheck = (channel->chan_flags & (CHANNEL_FLAG_RECHECK_ALL | CHANNEL_FLAG_RECHECK_ONE)) != 0;
    DWORD position = peek ? channel->peek_cursor : channel->cursor;
    if (position == 0) position = list.first;

    std::memcpy(out, &channel->template_record, sizeof *out);
    for (;;) {
        const DWORD length = token_length_at(list, position);
        if (length == 0) {
            switch_off_bad_list(channel);
            return TOKEN_RESULT_NO_LIST;
        }
        const DWORD at = position;
        const BYTE token = list.base[at];
        position += length;

        if (token == TOKEN_END) {
            if (peek) {
                channel->peek_cursor = 0;
            } else {
                DWORD flags = channel->chan_flags;
                if (flags & CHANNEL_FLAG_RECHECK_ALL)
                    flags &= ~CHANNEL_FLAG_RECHECK_ALL;
                else
                    flags &= ~CHANNEL_FLAG_RECHECK_ONE;
                channel->chan_flags = flags;
                channel->cursor = 0;
            }
            return TOKEN_RESULT_END;
        }
        if (!token_is_yield(token)) {
            apply_token(out, list.base + at, length);
            continue;
        }

        bool skip = false;
        if (token == TOKEN_LOCKED) {
            skip = peek || !recheck;
        } else if (token >= TOKEN_TEMP_FIRST && token <= TOKEN_TEMP_LAST) {
            if (writes) list.base[at] = BYTE(token + 1);
            skip = true;
        } else if (token == TOKEN_TEMP_YIELD) {
            if (peek || engine->stay != 0)
                skip = true;
            else
                out->lockout_counter = TOKEN_TEMP_YIELD;
        }
        if (peek)
            channel->peek_cursor = position;
        else
            channel->cursor = position;
        // One frequency is not yielded twice in a row by two different entries.
        if (!skip && !peek && at != channel->last_emit && !(channel->chan_flags & CHANNEL_FLAG_USE_CACHE) &&
            out->frequency == channel->last_freq && out->modulation == channel->last_mod)
            skip = true;
        if (!skip && check_freq(engine, dev, out) != 0) skip = true;
        if (skip) {
            std::memcpy(out, &channel->template_record, sizeof *out);
            continue;
        }
        if (!peek) {
            // A re-check pass unlocks what it yields.
            if (writes && recheck) list.base[at] = TOKEN_YIELD;
            channel->last_emit = at;
        }
        return TOKEN_RESULT_RECORD;
    }
}

int token_walk_cached(scan_engine* engine, device* dev, scan_vfo_record* out, scan_channel* channel,
                      walk mode) {
    if (channel->cached.frequency != 0 && channel->cached_emit != 0 && channel->cached.lockout_counter == 0) {
        std::memcpy(out, &channel->cached, sizeof *out);
        if (mode != walk::peek) {
            channel->last_emit = channel->cached_emit;
            engine->engine_flags = engine->engine_flags | ENGINE_FLAG_CHANNEL_USED;
        }
        return TOKEN_RESULT_RECORD;
    }
    if (channel->cached.lockout_counter != 0) token_cache_clear(channel);
    const int result = token_walk(engine, dev, out, channel, mode);
    if (result == TOKEN_RESULT_RECORD) {
        std::memcpy(&channel->cached, out, sizeof *out);
        channel->cached_emit = channel->last_emit;
    }
    return result;
}

// Steps the range cursor once with its bounds; false after too many wraps in one call.
bool step_cursor(scan_vfo_record& range, std::uint64_t frequency, DWORD& wraps) {
    if (frequency < range.low_limit || frequency >= range.high_limit) {
        frequency = range.low_limit;
        if (++wraps > RANGE_MAX_WRAPS) return false;
    }
    range.frequency = DWORD(frequency);
    return true;
}

int range_walk(scan_engine* engine, device* dev, scan_vfo_record* out, scan_channel* channel,
               DWORD steps_per_visit) {
    if (channel->steps_left == 0) channel->steps_left = WORD(steps_per_visit);
    // A range without steps has nothing to visit (and a count from 0 would run 65535 steps).
    if (channel->steps_left == 0) return 2;
    DWORD wraps = 0;
    for (;;) {
        channel->steps_left = WORD(channel->steps_left - 1);
        if (channel->steps_left == 0) return 2;
        scan_vfo_record& range = channel->template_record;
        if (!step_cursor(range, std::uint64_t(range.frequency) + range.step, wraps)) return -1;
        std::memcpy(out, &range, sizeof *out);
        if (check_freq(engine, dev, out) != 0) {
            if (!step_cursor(range, out->frequency, wraps)) return -1;
            std::memcpy(out, &range, sizeof *out);
        }
        if (channel->chan_type == CHANNEL_TYPE_RANGE_ONE) return 0;
        if (!map_test(engine, channel)) return 0;
    }
}

// The byte and bit of `frequency` in a range channel's maps; false outside the range or
// without a step.
bool map_position(const scan_channel* channel, DWORD frequency, DWORD& byte, BYTE& bit) {
    const scan_vfo_record& range = channel->template_record;
    if (range.step == 0 || frequency < range.low_limit || frequency >= range.high_limit) return false;
    const DWORD k = (frequency - range.low_limit) / range.step;
    byte = 8 + k / 8;
    bit = BYTE(1u << (k % 8));
    return true;
}

// The map's byte when it lies inside the map and the program.
BYTE* map_byte(scan_engine* engine, const scan_channel* channel, DWORD map, DWORD byte) {
    if (map == 0 || byte >= channel->map_size) return nullptr;
    return static_cast<BYTE*>(program_address(engine, map + byte, 1));
}

bool map_bit_set(scan_engine* engine, const scan_channel* channel, DWORD map) {
    DWORD byte = 0;
    BYTE bit = 0;
    if (!map_position(channel, channel->template_record.frequency, byte, bit)) return false;
    const BYTE* at = map_byte(engine, channel, map, byte);
    return at != nullptr && (*at & bit) != 0;
}

bool scan_select_same_id(const scan_id_record& a, const scan_id_record& b) {
    return a.value == b.value && a.system == b.system;
}

// The ID the engine holds for decides alone.
int held_id_accepts(const scan_id_record& held, const scan_id_record& id) {
    switch (held.system) {
    case 0:
    case 7:
    case 10:
        return 1;
    case 1:
    case 2:
    case 6:
    case 8:
    case 9:
        return scan_select_same_id(held, id) ? 1 : 0;
    default:
        return held.system == id.system ? 1 : 0;
    }
}

int id_list_accepts(scan_engine* engine, scan_vfo_record* out, const scan_channel* channel,
                    const scan_id_record& id) {
    const DWORD count = channel->id_count;
    const auto* list = count != 0 ? static_cast<const scan_id_record*>(program_address(
                                        engine, channel->id_list, DWORD(count * sizeof(scan_id_record))))
                                  : nullptr;
    for (DWORD i = 0; list != nullptr && i < count; ++i) {
        scan_id_record entry;
        std::memcpy(&entry, &list[i], sizeof entry);
        if (scan_record_compare(&entry, &id) != 0) continue;
        std::memcpy(&out->id, &entry, sizeof entry);
        return (entry.id_flags & ID_FLAG_LOCKED_OUT) ? 0 : 1;
    }
    return (channel->chan_flags & CHANNEL_FLAG_ID_FILTER_OPEN) ? 1 : 0;
}

// A list entry on the current frequency that expects no ID or this one.
int list_entry_accepts(scan_engine* engine, device* dev, scan_vfo_record* out, scan_channel* channel,
                       const scan_id_record& id) {
    const scan_vfo_record& current = engine->current;
    scan_vfo_record entry;
    const DWORD behind = token_peek_find(engine, dev, &entry, channel, [&](const scan_vfo_record& candidate) {
        return candidate.frequency == current.frequency && candidate.modulation == current.modulation &&
               (candidate.id.value == 0 || scan_select_same_id(candidate.id, id));
    });
    if (behind == 0) return 0;
    std::memcpy(out, &entry, sizeof entry);
    channel->last_emit = behind - 1; // the entry's yield token
    return 1;
}

void scan_select_make_current(scan_engine* engine, const scan_vfo_record& record) {
    std::memcpy(&engine->current, &record, sizeof record);
    scan_refresh_info_text(engine);
}

} // namespace

bool token_is_yield(BYTE token) {
    return (token >= TOKEN_YIELD && token <= TOKEN_TEMP_YIELD) || token == TOKEN_SEARCH_HIT;
}

// ---- Selection --------------------------------------------------------------------------------

int scan_select_channel(scan_engine* engine, device* dev, scan_vfo_record* out, BYTE advance) {
    const scan_program* program = engine_program(engine);
    if (program == nullptr || program->channel_count == 0 || out == nullptr) {
        engine->next_delay = SCAN_DELAY_NO_CHANNEL_MS;
        return 0;
    }
    const DWORD count = program->channel_count;
    const bool moves = advance != 0;
    // A look-ahead leaves the engine as it found it.
    const DWORD saved_flags = engine->engine_flags;
    DWORD j = engine->channel_index < count ? engine->channel_index : 0;
    DWORD passes = 0;
    scan_channel copy;
    scan_channel* work = nullptr;

    for (;;) {
        scan_channel* channel = program_channel(engine, j);
        if (moves && engine->stay != 0 && channel->active == 0) {
            engine->stay = 0;
            engine->id_hold = 0;
        }
        if (passes > 1) {
            if (moves) channel->last_freq = 0;
            engine->next_delay = SCAN_DELAY_NO_CHANNEL_MS;
            if (!moves) engine->engine_flags = saved_flags;
            return 0;
        }
        int result = 1;
        if (engine->engine_flags & ENGINE_FLAG_CHANNEL_USED) {
            // The channel that just yielded its only frequency is passed once.
            engine->engine_flags = engine->engine_flags & ~ENGINE_FLAG_CHANNEL_USED;
        } else if (channel->active != 0) {
            work = channel;
            if (!moves) {
                std::memcpy(&copy, channel, sizeof copy);
                work = &copy;
            }
            if (work->chan_type == CHANNEL_TYPE_LIST && (work->chan_flags & CHANNEL_FLAG_ID_FILTER)) {
                const WORD answer = scan_device_call(dev, DRV_TRUNK_CAPABLE, engine, work);
                if (answer == TRUNK_CAPABLE_ANSWER)
                    work->chan_flags = work->chan_flags | CHANNEL_FLAG_USE_CACHE;
                else
                    work->chan_flags = work->chan_flags & ~CHANNEL_FLAG_USE_CACHE;
            }
            const walk mode = moves ? walk::normal : walk::lookahead;
            switch (work->chan_type) {
            case CHANNEL_TYPE_LIST:
                result = (work->chan_flags & CHANNEL_FLAG_USE_CACHE)
                             ? token_walk_cached(engine, dev, out, work, mode)
                             : token_walk(engine, dev, out, work, mode);
                break;
            case CHANNEL_TYPE_RANGE:
            case CHANNEL_TYPE_RANGE_ONE:
                result = range_next(engine, dev, out, work);
                break;
            case CHANNEL_TYPE_RANGE_HEARD:
                result = range_next_unheard(engine, dev, out, work);
                break;
            case CHANNEL_TYPE_SINGLE:
                result = single_next(engine, dev, out, work);
                if (result == 0) engine->engine_flags = engine->engine_flags | ENGINE_FLAG_CHANNEL_USED;
                break;
            default:
                if (moves) alarm_set_level(ALARM_BAD_CHANNEL_TYPE);
                break;
            }
        }
        if (result == 0) break;

        if (engine->stay == 0 && engine->id_hold == 0) {
            if (++j >= count) {
                j = 0;
                ++passes;
            }
        } else {
            ++passes;
        }
        if (moves) engine->channel_index = WORD(j);
    }

    WORD lockup = out->lockup;
    WORD dwell = out->dwell;
    if (lockup < dev->MinLockup) lockup = dev->MinLockup;
    if (dwell < dev->MinDwell) dwell = dev->MinDwell;
    const DWORD round_trip = dev->round_trip;
    if (lockup < round_trip) {
        const DWORD grown = lockup + round_trip + round_trip / 10;
        lockup = WORD(grown > 0xFFFF ? 0xFFFF : grown);
    }
    out->lockup = lockup;
    out->dwell = dwell;
    if (work->chan_flags & CHANNEL_FLAG_ID_FILTER) {
        out->hang = work->tone_hang_ms;
        if (moves) engine->id_hold_ms = work->id_hold_ms;
    }
    work->last_freq = out->frequency;
    work->last_mod = out->modulation;
    if (moves) {
        engine->hit_flags = 0;
        engine->channel_index = WORD(j);
    } else {
        engine->engine_flags = saved_flags;
    }
    return 1;
}

// ---- Token lists ------------------------------------------------------------------------------

int token_next(scan_engine* engine, device* dev, scan_vfo_record* out, scan_channel* channel, int peek) {
    return token_walk(engine, dev, out, channel, peek ? walk::peek : walk::normal);
}

int token_next_cached(scan_engine* engine, device* dev, scan_vfo_record* out, scan_channel* channel,
                      int peek) {
    return token_walk_cached(engine, dev, out, channel, peek ? walk::peek : walk::normal);
}

void token_cache_clear(scan_channel* channel) {
    std::memset(&channel->cached, 0, sizeof channel->cached);
    channel->cached_emit = 0;
}

WORD token_mark(scan_engine* engine, DWORD id, BYTE value) {
    const scan_program* program = engine_program(engine);
    const DWORD count = program != nullptr ? program->channel_count : 0;
    for (DWORD index = 0; index < count; ++index) {
        scan_channel* channel = program_channel(engine, index);
        if (channel->chan_type != CHANNEL_TYPE_LIST || channel->token_list == 0) continue;
        const WORD result = token_mark_channel(engine, channel, id, value);
        if (result == 1) return SCAN_OK;
        if (result == SCAN_E_BAD_CHANNEL_LIST) return ENGINE_ERROR(SCAN_E_BAD_CHANNEL_LIST);
    }
    return SCAN_E_EMPTY;
}

WORD token_mark_channel(scan_engine* engine, scan_channel* channel, DWORD id, BYTE value) {
    if (channel == nullptr || channel->chan_type != CHANNEL_TYPE_LIST || channel->token_list == 0) {
        alarm_set_level(ALARM_NOT_A_LIST);
        return 0;
    }
    const list_view list = list_of(engine, channel);
    if (!list.valid()) return SCAN_E_BAD_CHANNEL_LIST;
    DWORD entries = channel->entry_count;
    DWORD tag = 0;
    DWORD position = list.first;
    for (;;) {
        const DWORD length = token_length_at(list, position);
        if (length == 0) return SCAN_E_BAD_CHANNEL_LIST;
        const BYTE token = list.base[position];
        if (token == TOKEN_END) return 0;
        if (token == TOKEN_TAG) {
            tag = read_le(list.base + position + 1, 4);
        } else if (token_is_yield(token)) {
            if (tag == id) {
                list.base[position] = value;
                channel->active = SCAN_FLAG_ON;
                if (channel->cached_emit == position) token_cache_clear(channel);
                return 1;
            }
            tag = 0;
            if (entries == 0 || --entries == 0) return 0;
        }
        position += length;
    }
}

// ---- Ranges and single frequencies ------------------------------------------------------------

int range_next(scan_engine* engine, device* dev, scan_vfo_record* out, scan_channel* channel) {
    if (channel->template_record.lockout_counter != 0) return -1;
    DWORD steps = channel->steps_per_visit;
    if (channel->entry_count < steps) steps = channel->entry_count;
    if (steps < RANGE_MIN_STEPS) steps = RANGE_MIN_STEPS;
    return range_walk(engine, dev, out, channel, steps);
}

int range_next_unheard(scan_engine* engine, device* dev, scan_vfo_record* out, scan_channel* channel) {
    if (channel->template_record.lockout_counter != 0) return -1;
    DWORD steps = channel->steps_per_visit != 0 ? channel->steps_per_visit : RANGE_MIN_STEPS;
    if (channel->entry_count < steps) steps = channel->entry_count;
    return range_walk(engine, dev, out, channel, steps);
}

int single_next(scan_engine* engine, device* dev, scan_vfo_record* out, scan_channel* channel) {
    if (channel->template_record.frequency == 0) return 1;
    if (channel->template_record.lockout_counter != 0) return -1;
    scan_vfo_record offered;
    std::memcpy(&offered, &channel->template_record, sizeof offered);
    if (check_freq(engine, dev, &offered) == 0) {
        std::memcpy(out, &channel->template_record, sizeof *out);
        return 0;
    }
    channel->template_record.frequency = engine->current.frequency;
    return 1;
}

// ---- Bit maps ---------------------------------------------------------------------------------

int map_test(scan_engine* engine, const scan_channel* channel) {
    if (map_bit_set(engine, channel, channel->skip_map)) return 1;
    return channel->chan_type == CHANNEL_TYPE_RANGE_HEARD && map_bit_set(engine, channel, channel->heard_map);
}

void map_set(scan_engine* engine, scan_channel* channel, DWORD frequency, DWORD map) {
    DWORD byte = 0;
    BYTE bit = 0;
    if (map == 0 || !map_position(channel, frequency, byte, bit)) return;
    if (byte >= channel->map_size) {
        trace_write("MAP EXCEEDED!", "", 0);
        return;
    }
    if (BYTE* at = map_byte(engine, channel, map, byte)) *at = BYTE(*at | bit);
}

void map_clear(scan_engine* engine, scan_channel* channel, DWORD frequency, DWORD map) {
    DWORD byte = 0;
    BYTE bit = 0;
    if (map == 0 || !map_position(channel, frequency, byte, bit)) return;
    if (BYTE* at = map_byte(engine, channel, map, byte)) *at = BYTE(*at & ~bit);
}

// ---- ID matching ------------------------------------------------------------------------------

int scan_id_match(scan_engine* engine, device* dev, scan_vfo_record* out, scan_channel* channel,
                  const scan_id_record* id_in) {
    scan_id_record id;
    std::memcpy(&id, id_in, sizeof id);
    const DWORD flags = channel != nullptr ? channel->chan_flags : 0;
    if ((flags & CHANNEL_FLAG_ID_FILTER) && id.system != channel->required_system) return 0;

    std::memcpy(out, &engine->current, sizeof *out);
    std::memcpy(&out->id, &id, sizeof id);
    if (engine->id_hold != 0 || engine->stay != 0) {
        if (channel == nullptr) return 1;
        scan_id_record held;
        std::memcpy(&held, &channel->hit_id, sizeof held);
        return held_id_accepts(held, id);
    }
    if (flags & CHANNEL_FLAG_ID_FILTER) return id_list_accepts(engine, out, channel, id);

    const scan_id_record& expected = engine->current.id;
    if (expected.value == ID_VALUE_ANY && expected.system == id.system) return 1;
    if (channel != nullptr && channel->chan_type == CHANNEL_TYPE_LIST)
        return list_entry_accepts(engine, dev, out, channel, id);
    return 1;
}

BYTE scan_follow_grant(scan_engine* engine, device* dev, const scan_id_record* id_in, DWORD channel_value,
                       scan_channel* channel) {
    if (channel == nullptr) return 0;
    scan_id_record id;
    std::memcpy(&id, id_in, sizeof id);
    if (id.system == SCAN_SELECT_ID_SYSTEM_EDACS_WIDE ||
        (dev != nullptr && dev->Type == RADIO_TYPE_LOGICAL_GRANTS)) {
        // A logical channel number: the list entry whose channel number is one less.
        const DWORD now = engine_tick_now();
        if (engine->grant_end_tick != 0 && now - engine->grant_end_tick < GRANT_REPEAT_MS &&
            channel_value == engine->grant_end_channel && id.value == engine->grant_end_id)
            return 0;
        if (channel_value > channel->entry_count) return 0;
        channel->cursor = 0;
        scan_vfo_record entry;
        for (;;) {
            if (token_walk(engine, dev, &entry, channel, walk::normal) != TOKEN_RESULT_RECORD) return 0;
            if (DWORD(entry.channel_number) + 1 == channel_value) break;
        }
        if (entry.frequency == channel->cached.frequency && channel->cached_emit == channel->last_emit)
            return 0;
        std::memcpy(&entry.id, &id, sizeof id);
        scan_select_make_current(engine, entry);
        return SCAN_FLAG_ON;
    }
    if (channel_value == channel->cached.frequency) return 0;
    scan_vfo_record voice;
    std::memcpy(&voice, &channel->cached, sizeof voice);
    voice.frequency = channel_value;
    scan_select_make_current(engine, voice);
    return SCAN_FLAG_ON;
}
