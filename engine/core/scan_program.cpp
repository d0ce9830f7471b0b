// Loading a scan program into an engine, and reading the loaded program.
#include "core/scan_program.h"

#include "core/device_queues.h"
#include "core/dispatcher.h"
#include "core/engine_table.h"
#include "core/port_layer.h"
#include "core/trace.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD HEADER_SIZE = SCAN_PROGRAM_HEADER_SIZE;
constexpr DWORD CHANNEL_SIZE = SCAN_CHANNEL_SIZE;
constexpr WORD START_COUNTDOWN_MS = 5000;
constexpr BYTE START_PRIORITY_THRESHOLD = 127;

constexpr DWORD CHANNEL_FLAG_HOLD = 0x100000;
constexpr WORD PROGRAM_FLAG_PASS_THROUGH = 0x2;
constexpr WORD PROGRAM_FLAG_SHORT_HITS = 0x4;
constexpr DWORD ENGINE_FLAG_PASS_THROUGH = 0x4;
constexpr DWORD ENGINE_FLAG_SHORT_HITS = 0x8;
constexpr BYTE ID_SYSTEM_EDACS_WIDE = 6;

enum : BYTE { CHANNEL_TOKEN_LIST = 1, CHANNEL_RANGE = 2, CHANNEL_RANGE_HEARD = 3 };

// Data bytes after each token 0..76; -1 marks an invalid token, -2 the text token.
// clang-format off
constexpr signed char token_data_length[TOKEN_LAST_VALID + 1] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 0-15 modulation
    -1,                                             // 16 invalid
    4, 2, 2, 2, 2,                                  // 17-21 frequency
    4, 2, 4, 2, 2, 2, 2, 2, 4,                      // 22-30
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,          // 31-43
    2, 1, 16,                                       // 44-46
    0, 0, 0, 0, 0, 0, 0, 0,                         // 47-54 yields, lock marks, end
    -2,                                             // 55 text
    4, 0, 2, 1, 1, 2, 1, 1, 1, 1, 2,                // 56-66
    2, 2, 2, 2, 2, 2, 2,                            // 67-73
    1, 8, 1,                                        // 74-76
};
// clang-format on
static_assert(token_data_length[TOKEN_END] == 0 && token_data_length[TOKEN_TEXT] == -2);
static_assert(token_data_length[46] == 16 && token_data_length[56] == 4 && token_data_length[75] == 8);

bool token_invalid(BYTE token) {
    return token > TOKEN_LAST_VALID || token_data_length[token] == -1;
}

// The area of the program that channels may point into: behind the channel records.
struct data_area {
    DWORD begin;
    DWORD end; // the program's length
    bool holds(DWORD offset, std::uint64_t length) const {
        return offset >= begin && offset <= end && length <= end - offset;
    }
};

// A token list must come to its end token, or to an invalid token (where every walk stops and
// switches the channel off), without leaving the program.
bool token_list_fits(const BYTE* program, DWORD offset, const data_area& area) {
    DWORD position = offset;
    while (position < area.end) {
        const BYTE token = program[position];
        if (token == TOKEN_END || token_invalid(token)) return true;
        const DWORD length = scan_token_length(program + position, area.end - position);
        if (length == 0) return false;
        position += length;
    }
    return false;
}

// The lists and maps the channel's type uses must lie in the data area.
bool channel_fits(const BYTE* program, const scan_channel& channel, const data_area& area) {
    if (channel.id_list != 0 &&
        !area.holds(channel.id_list, std::uint64_t(channel.id_count) * sizeof(scan_id_record)))
        return false;
    switch (channel.chan_type) {
    case CHANNEL_TOKEN_LIST:
        return channel.token_list == 0 ||
               (area.holds(channel.token_list, 1) && token_list_fits(program, channel.token_list, area));
    case CHANNEL_RANGE_HEARD:
        if (channel.heard_map != 0 && !area.holds(channel.heard_map, channel.map_size)) return false;
        [[fallthrough]];
    case CHANNEL_RANGE:
        return channel.skip_map == 0 || area.holds(channel.skip_map, channel.map_size);
    default:
        return true;
    }
}

DWORD to_address(DWORD offset) {
    return offset != 0 ? offset + PROGRAM_COPY_ADDRESS : 0;
}

DWORD to_offset(DWORD address) {
    return address >= PROGRAM_COPY_ADDRESS ? address - PROGRAM_COPY_ADDRESS : 0;
}

// Offsets become addresses in the engine block. Fields the channel's type does not use are
// cleared rather than left holding an offset, which would read as an address elsewhere in the
// block; the run-time positions start from nothing.
void convert_offsets(scan_channel& channel) {
    channel.cursor = 0;
    channel.peek_cursor = 0;
    channel.last_emit = 0;
    channel.cached_emit = 0;
    channel.id_list = to_address(channel.id_list);
    switch (channel.chan_type) {
    case CHANNEL_TOKEN_LIST:
        channel.token_list = to_address(channel.token_list);
        channel.aux_list = to_address(channel.aux_list);
        channel.skip_map = 0;
        channel.heard_map = 0;
        break;
    case CHANNEL_RANGE:
        channel.token_list = 0;
        channel.skip_map = to_address(channel.skip_map);
        channel.heard_map = 0;
        break;
    case CHANNEL_RANGE_HEARD:
        channel.token_list = 0;
        channel.skip_map = to_address(channel.skip_map);
        channel.heard_map = to_address(channel.heard_map);
        break;
    default:
        channel.token_list = 0;
        channel.skip_map = 0;
        channel.heard_map = 0;
        break;
    }
}

// The device's answer to DRV_CHECK_CHANNEL. A device without a callable entry cannot object.
WORD check_channel(device* dev, scan_engine* engine, scan_channel* channel) {
    const driver_entry_proc entry = port_driver_entry(dev);
    return entry != nullptr ? entry(DRV_CHECK_CHANNEL, dev, engine, channel) : WORD(SCAN_OK);
}

// 0 when the device can serve the channel or only lacks its ID system (then an EDACS-wide
// requirement is dropped); the device's refusal otherwise.
WORD offer_channel(device* dev, scan_engine* engine, scan_channel* channel) {
    const WORD status = check_channel(dev, engine, channel);
    if (status == SCAN_OK) return SCAN_OK;
    if (status == SCAN_E_NOT_SUPPORTED || status == SCAN_E_CHANNEL_UNUSABLE) {
        if (channel->required_system == ID_SYSTEM_EDACS_WIDE) channel->required_system = 0;
        return SCAN_OK;
    }
    return ENGINE_ERROR(status);
}

} // namespace

DWORD scan_token_length(const BYTE* token, DWORD available) {
    if (token == nullptr || available == 0 || token_invalid(token[0])) return 0;
    if (token[0] == TOKEN_TEXT) {
        for (DWORD taken = 1; taken <= TOKEN_TEXT_MAX; ++taken) {
            if (taken >= available) return 0;
            if (token[taken] & 0x80) return taken + 1;
        }
        return TOKEN_TEXT_MAX + 1;
    }
    const DWORD length = 1 + DWORD(token_data_length[token[0]]);
    return length <= available ? length : 0;
}

WORD scan_program_prepare(scan_engine* engine, DWORD block_size, const scan_program* program,
                          std::vector<BYTE>* staged) {
    if (block_size == 0) return ENGINE_ERROR(SCAN_E_BAD_HANDLE);
    if (program == nullptr) return ENGINE_ERROR(SCAN_E_NULL_BUFFER);
    const DWORD length = program->length;
    if (length < HEADER_SIZE) return ENGINE_ERROR(SCAN_E_BAD_ARGUMENT);
    // The block was sized by the caller; a program that does not fit is not copied at all.
    if (std::uint64_t(PROGRAM_COPY_ADDRESS) + length > block_size) return ENGINE_ERROR(SCAN_E_FULL);
    device* main_device = device_queues_device(engine->main_device);
    if (main_device == nullptr) return ENGINE_ERROR(SCAN_E_BAD_ARGUMENT);

    // Worked on aside: a caller may hand in the engine's own copy, and a refused program must
    // leave the running one as it was.
    staged->assign(reinterpret_cast<const BYTE*>(program), reinterpret_cast<const BYTE*>(program) + length);
    BYTE* copy = staged->data();
    scan_program& header = *reinterpret_cast<scan_program*>(copy);
    header.channels = PROGRAM_COPY_ADDRESS + HEADER_SIZE;
    const DWORD count = header.channel_count;
    if (count == 0) return ENGINE_ERROR(SCAN_E_EMPTY_PROGRAM);

    // The whole layout is checked before any device sees a channel.
    const std::uint64_t channels_end = HEADER_SIZE + std::uint64_t(count) * CHANNEL_SIZE;
    if (channels_end > length) return ENGINE_ERROR(SCAN_E_BAD_ARGUMENT);
    const data_area area{DWORD(channels_end), length};
    auto channel_at = [&](DWORD index) {
        return reinterpret_cast<scan_channel*>(copy + HEADER_SIZE + index * CHANNEL_SIZE);
    };
    for (DWORD index = 0; index < count; ++index)
        if (!channel_fits(copy, *channel_at(index), area)) return ENGINE_ERROR(SCAN_E_BAD_ARGUMENT);

    device* second_device = device_queues_device(engine->second_device);
    for (DWORD index = 0; index < count; ++index) {
        scan_channel* channel = channel_at(index);
        channel->meas_min = 255;
        if (channel->chan_flags & CHANNEL_FLAG_HOLD) trace_write("PGM OPEN", "SL_HOLD", int(index));
        WORD status = offer_channel(main_device, engine, channel);
        if (status == SCAN_OK && second_device != nullptr && second_device != main_device)
            status = offer_channel(second_device, engine, channel);
        if (status != SCAN_OK) return status;
        convert_offsets(*channel);
    }
    return SCAN_OK;
}

void scan_program_install(scan_engine* engine, const std::vector<BYTE>& staged) {
    BYTE* copy = reinterpret_cast<BYTE*>(engine) + PROGRAM_COPY_ADDRESS;
    std::memcpy(copy, staged.data(), staged.size());
    const scan_program& header = *reinterpret_cast<const scan_program*>(copy);
    engine->program = PROGRAM_COPY_ADDRESS;
    engine->kind = header.engine_kind;
    engine->program_tag = header.program_tag;
    engine->priority_threshold = START_PRIORITY_THRESHOLD;
    DWORD flags = engine->engine_flags & ~(ENGINE_FLAG_PASS_THROUGH | ENGINE_FLAG_SHORT_HITS);
    if (header.program_flags & PROGRAM_FLAG_PASS_THROUGH) flags |= ENGINE_FLAG_PASS_THROUGH;
    if (header.program_flags & PROGRAM_FLAG_SHORT_HITS) flags |= ENGINE_FLAG_SHORT_HITS;
    engine->engine_flags = flags;
    // A measurement engine loads paused.
    if (engine->kind == ENGINE_KIND_MEAS) engine->hold = 255;

    // One past the last channel, so that the first selection wraps to channel 0.
    engine->channel_index = WORD(header.channel_count);
    engine->mode = BYTE(SCAN_MODE_START);
    engine->countdown = START_COUNTDOWN_MS;
    engine->pass_count = 0;
    engine->pass_start_precise = 0;
    engine->pass_start_time = 0;
    engine->pass_start_tick = 0;
    engine->last_pass_ms = 0;
    engine->avg_pass_ms = 0;
}

WORD scan_program_open(scan_engine* engine, const scan_program* program) {
    std::vector<BYTE> staged;
    const WORD status = scan_program_prepare(engine, engine_block_size(engine), program, &staged);
    if (status != SCAN_OK) return status;
    scan_program_install(engine, staged);
    return SCAN_OK;
}

void engine_clear_program(scan_engine* engine) {
    if (engine == nullptr) return;
    engine->program = 0;
    engine->mode = BYTE(SCAN_MODE_IDLE);
}

// ---- Reading a loaded program -----------------------------------------------------------------

scan_program* engine_program(scan_engine* engine) {
    // Only a table engine has a block behind its record.
    if (engine_find(engine) == nullptr || engine->program != PROGRAM_COPY_ADDRESS) return nullptr;
    return reinterpret_cast<scan_program*>(reinterpret_cast<BYTE*>(engine) + PROGRAM_COPY_ADDRESS);
}

scan_channel* program_channel(scan_engine* engine, DWORD index) {
    scan_program* program = engine_program(engine);
    if (program == nullptr || index >= program->channel_count) return nullptr;
    return reinterpret_cast<scan_channel*>(reinterpret_cast<BYTE*>(program) + HEADER_SIZE +
                                           index * CHANNEL_SIZE);
}

void* program_address(scan_engine* engine, DWORD address, DWORD length) {
    const scan_program* program = engine_program(engine);
    if (program == nullptr || address < PROGRAM_COPY_ADDRESS) return nullptr;
    const std::uint64_t end = std::uint64_t(PROGRAM_COPY_ADDRESS) + program->length;
    if (std::uint64_t(address) + length > end) return nullptr;
    return reinterpret_cast<BYTE*>(engine) + address;
}

DWORD program_address_of(scan_engine* engine, const void* pointer) {
    const scan_program* program = engine_program(engine);
    if (program == nullptr || pointer == nullptr) return 0;
    const auto base = reinterpret_cast<std::uintptr_t>(engine);
    const auto at = reinterpret_cast<std::uintptr_t>(pointer);
    if (at < base + PROGRAM_COPY_ADDRESS || at >= base + PROGRAM_COPY_ADDRESS + program->length) return 0;
    return DWORD(at - base);
}

// ---- Copying a loaded program out ------------------------------------------------------------

WORD scan_program_copy(scan_engine* engine, void* buffer, DWORD size, DWORD* needed) {
    const scan_program* program = engine_program(engine);
    if (program == nullptr) return ENGINE_ERROR(SCAN_E_EMPTY);
    const DWORD length = program->length;
    if (needed != nullptr) *needed = length;
    if (buffer == nullptr) return ENGINE_ERROR(SCAN_E_NULL_BUFFER);
    if (size < length) return ENGINE_ERROR(SCAN_E_FULL);
    BYTE* copy = static_cast<BYTE*>(buffer);
    std::memcpy(copy, program, length);
    // Back to the client's form: every address an offset from the program's start again. The
    // lock-out and ID maps go as the scan left them; the run-time cursors start afresh on a load.
    reinterpret_cast<scan_program*>(copy)->channels = HEADER_SIZE;
    for (DWORD index = 0; index < program->channel_count; ++index) {
        scan_channel& channel = *reinterpret_cast<scan_channel*>(copy + HEADER_SIZE + index * CHANNEL_SIZE);
        channel.id_list = to_offset(channel.id_list);
        channel.token_list = to_offset(channel.token_list);
        channel.aux_list = to_offset(channel.aux_list);
        channel.skip_map = to_offset(channel.skip_map);
        channel.heard_map = to_offset(channel.heard_map);
        channel.cursor = 0;
        channel.peek_cursor = 0;
        channel.last_emit = 0;
        channel.cached_emit = 0;
    }
    return SCAN_OK;
}
