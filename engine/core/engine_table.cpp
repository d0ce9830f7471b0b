// The engine table and each engine's lifecycle.
#include "core/engine_table.h"

#include "core/device_queues.h"
#include "core/dispatcher.h"
#include "core/engine_time.h"
#include "core/port_thread.h"
#include "core/scan_program.h"
#include "engine/smart_pipe.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

engine_slot engine_table_slots[SCAN_MAX_ENGINES];
engine_step_proc step_override = nullptr;

// The page count uses the low 24 bits only; in 64 bits, so that no page count overflows.
std::uint64_t block_bytes(DWORD pages) {
    return std::uint64_t(pages & 0xFFFFFF) * ENGINE_PAGE_SIZE;
}

// Addresses inside the block are 32 bits wide: what lies beyond them is never used.
DWORD block_size_field(std::uint64_t bytes) {
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : DWORD(bytes);
}

engine_slot* slot_of_handle(DWORD handle) {
    if (handle < 1 || handle > DWORD(SCAN_MAX_ENGINES)) return nullptr;
    engine_slot* slot = &engine_table_slots[handle - 1];
    return slot->record != nullptr ? slot : nullptr;
}

engine_slot* slot_of_record(const void* engine) {
    if (engine == nullptr) return nullptr;
    for (engine_slot& slot : engine_table_slots)
        if (slot.record == engine) return &slot;
    return nullptr;
}

int number_of(const engine_slot* slot) {
    return int(slot - engine_table_slots);
}

// A zeroed engine block; null when there is no memory for it.
scan_engine* new_block(std::uint64_t bytes) {
    if (bytes > SIZE_MAX) return nullptr;
    return static_cast<scan_engine*>(std::calloc(std::size_t(bytes), 1));
}

DWORD run_step(scan_engine* engine, DWORD elapsed_ms, int slot_number) {
    if (step_override != nullptr) return step_override(engine, elapsed_ms, slot_number);
    // The scan core's step cycle; until it is linked in, an engine only keeps its timer going.
    if (scan_mode_step != nullptr) return scan_mode_step(engine, elapsed_ms, slot_number);
    return ENGINE_IDLE_STEP_MS;
}

void schedule_step(engine_slot& slot, DWORD delay_ms) {
    slot.step_timer = engine_timer_schedule(delay_ms, slot.record, engine_step_timer_fire);
    // A dispatcher call may arm a step sooner than the port thread's present wait ends.
    port_thread_wake();
}

void cancel_step(engine_slot& slot) {
    engine_timer_cancel(slot.step_timer);
    slot.step_timer = nullptr;
}

// Stops the step timer for good and runs the stop step once, so that the scan core can let go
// of the devices (hit outputs off and the like).
void stop_engine(engine_slot& slot) {
    slot.running = 0;
    cancel_step(slot);
    slot.record->mode = BYTE(SCAN_MODE_STOP);
    run_step(slot.record, 0, number_of(&slot));
}

void start_engine(engine_slot& slot) {
    slot.running = 255;
    slot.last_step_tick = engine_tick_now();
    schedule_step(slot, ENGINE_FIRST_STEP_MS);
}

// What a reloaded engine keeps of its old record.
void carry_over(const scan_engine& old_record, scan_engine& new_record) {
    new_record.main_handle = old_record.main_handle;
    new_record.second_handle = old_record.second_handle;
    new_record.engine_handle = old_record.engine_handle;
    std::memcpy(new_record.radio_name, old_record.radio_name, sizeof new_record.radio_name);
    std::memcpy(new_record.reader_name, old_record.reader_name, sizeof new_record.reader_name);
    new_record.notify_window = old_record.notify_window;
    new_record.main_device = old_record.main_device;
    new_record.second_device = old_record.second_device;
    new_record.id_hold_ms = old_record.id_hold_ms;
    new_record.history_limit = old_record.history_limit;
    new_record.dtmf_limit = old_record.dtmf_limit;
    new_record.min_hit_ms = old_record.min_hit_ms;
    new_record.mode = BYTE(SCAN_MODE_IDLE);
    new_record.self = old_record.self;
}

void release_slot(engine_slot& slot) {
    engine_queues_detach(number_of(&slot));
    delete slot.event_stream;
    std::free(slot.record);
    slot = engine_slot{};
}

} // namespace

// ---- Lifecycle ------------------------------------------------------------------------------

WORD engine_alloc(DWORD pages) {
    const std::uint64_t bytes = block_bytes(pages);
    if (bytes < std::uint64_t(SCAN_ENGINE_RECORD_SIZE)) return ENGINE_ERROR(SCAN_E_BAD_ARGUMENT);
    engine_slot* slot = nullptr;
    for (engine_slot& candidate : engine_table_slots) {
        if (candidate.record == nullptr) {
            slot = &candidate;
            break;
        }
    }
    if (slot == nullptr) return ENGINE_ERROR(SCAN_E_NO_ENGINE_SLOT);
    scan_engine* record = new_block(bytes);
    if (record == nullptr) return ENGINE_ERROR(SCAN_E_FULL);
    if (engine_queues_attach(number_of(slot), record) != SCAN_OK) {
        std::free(record);
        return ENGINE_ERROR(SCAN_E_FULL);
    }
    *slot = engine_slot{};
    slot->record = record;
    slot->block_size = block_size_field(bytes);
    return WORD(number_of(slot) + 1);
}

WORD engine_setup(DWORD handle, const scan_engine* record) {
    engine_slot* slot = slot_of_handle(handle);
    if (slot == nullptr) return ENGINE_ERROR(SCAN_E_BAD_HANDLE);
    if (record == nullptr) return ENGINE_ERROR(SCAN_E_NULL_BUFFER);
    // Checked before anything is copied, so that a refused set-up leaves the engine as it was.
    const WORD main_handle = record->main_handle;
    const WORD second_handle = record->second_handle;
    if (device_queues_device(main_handle) == nullptr) return ENGINE_ERROR(SCAN_E_BAD_ARGUMENT);

    scan_engine& engine = *slot->record;
    std::memmove(&engine, record, sizeof engine); // a caller may hand the engine its own record
    engine.program = 0;
    engine.self = DWORD(handle);
    // The engine's messages carry this handle; the caller cannot know it when it builds the
    // record, so it is not taken from there.
    engine.engine_handle = WORD(handle);
    engine.main_device = main_handle;
    engine.second_device = device_queues_device(second_handle) != nullptr ? DWORD(second_handle) : 0;
    if (engine.id_hold_ms == 0) engine.id_hold_ms = ENGINE_DEFAULT_ID_HOLD_MS;
    if (engine.history_limit == 0) engine.history_limit = ENGINE_DEFAULT_HISTORY_LIMIT;
    if (engine.dtmf_limit == 0) engine.dtmf_limit = ENGINE_DEFAULT_DTMF_LIMIT;
    if (engine.min_hit_ms == 0) engine.min_hit_ms = ENGINE_DEFAULT_MIN_HIT_MS;
    engine.mode = BYTE(SCAN_MODE_IDLE);
    return SCAN_OK;
}

WORD engine_load_program(DWORD handle, const scan_program* program) {
    engine_slot* slot = slot_of_handle(handle);
    if (slot == nullptr) return ENGINE_ERROR(SCAN_E_BAD_HANDLE);
    // Checked before anything stops: a refused program leaves the running one running.
    std::vector<BYTE> staged;
    const WORD status = scan_program_prepare(slot->record, engine_block_size(slot->record), program, &staged);
    if (status != SCAN_OK) return status;
    // A second load must not leave the first load's timer queued beside the new one.
    slot->running = 0;
    cancel_step(*slot);
    scan_program_install(slot->record, staged);
    start_engine(*slot);
    return SCAN_OK;
}

WORD engine_reload(DWORD handle, DWORD pages, const scan_program* program) {
    const std::uint64_t bytes = block_bytes(pages);
    if (bytes < std::uint64_t(SCAN_ENGINE_RECORD_SIZE)) return ENGINE_ERROR(SCAN_E_BAD_ARGUMENT);
    engine_slot* slot = slot_of_handle(handle);
    if (slot == nullptr) return ENGINE_ERROR(SCAN_E_BAD_HANDLE);
    // The new program is checked (against the same devices) while the old block still runs:
    // a refused reload keeps the running program.
    std::vector<BYTE> staged;
    const WORD status = scan_program_prepare(slot->record, block_size_field(bytes), program, &staged);
    if (status != SCAN_OK) return status;
    scan_engine* record = new_block(bytes);
    if (record == nullptr) return ENGINE_ERROR(SCAN_E_FULL);

    scan_engine* old_record = slot->record;
    stop_engine(*slot);
    old_record->program = 0;
    carry_over(*old_record, *record);

    slot->record = record;
    slot->block_size = block_size_field(bytes);
    slot->last_step_tick = 0;
    engine_queues_rebind(number_of(slot), record);
    std::free(old_record);
    scan_program_install(record, staged);
    start_engine(*slot);
    return SCAN_OK;
}

WORD engine_free(DWORD handle) {
    // The handle is checked before any slot is touched: a bad handle changes nothing.
    engine_slot* slot = slot_of_handle(handle);
    if (slot == nullptr) return ENGINE_ERROR(SCAN_E_BAD_HANDLE);
    stop_engine(*slot);
    release_slot(*slot);
    return SCAN_OK;
}

void engine_free_all() {
    for (DWORD handle = 1; handle <= DWORD(SCAN_MAX_ENGINES); ++handle)
        if (slot_of_handle(handle) != nullptr) engine_free(handle);
}

// ---- Steps ----------------------------------------------------------------------------------

void engine_step_timer_fire(timer_node* /*node*/, void* engine) {
    engine_slot* slot = slot_of_record(engine);
    if (slot == nullptr) return;
    // The node is back in the pool already.
    slot->step_timer = nullptr;
    if (slot->running != 255) return;

    const DWORD now = engine_tick_now();
    const DWORD elapsed = slot->last_step_tick != 0 ? now - slot->last_step_tick : 0;
    const DWORD delay = run_step(slot->record, elapsed, number_of(slot));
    // The step may have freed or reloaded the engine (a driver acting on a command, say), or
    // armed the next step itself: only a slot that still runs this record and has no step
    // pending gets one.
    if (slot->record != engine || slot->running != 255) return;
    slot->last_step_tick = engine_tick_now();
    if (slot->step_timer == nullptr) schedule_step(*slot, delay);
}

void engine_arm_step_timer(scan_engine* engine) {
    engine_slot* slot = slot_of_record(engine);
    if (slot == nullptr) return;
    cancel_step(*slot);
    schedule_step(*slot, ENGINE_ARMED_STEP_MS);
}

void engine_device_input(const device* dev) {
    if (dev == nullptr) return;
    for (engine_slot& slot : engine_table_slots) {
        scan_engine* engine = slot.record;
        if (engine == nullptr || slot.running != 255) continue;
        if (engine->mode != SCAN_MODE_SETTLE && engine->mode != SCAN_MODE_DWELL) continue;
        if (device_queues_device(engine->main_device) != dev &&
            device_queues_device(engine->second_device) != dev)
            continue;
        // In this pass of the port thread: the answer is parsed already.
        cancel_step(slot);
        schedule_step(slot, 0);
    }
}

engine_step_proc engine_set_step_proc(engine_step_proc proc) {
    const engine_step_proc previous = step_override;
    step_override = proc;
    return previous;
}

// ---- Lookups --------------------------------------------------------------------------------

scan_engine* engine_from_handle(DWORD handle) {
    engine_slot* slot = slot_of_handle(handle);
    return slot != nullptr ? slot->record : nullptr;
}

scan_engine* engine_find(const void* engine) {
    engine_slot* slot = slot_of_record(engine);
    return slot != nullptr ? slot->record : nullptr;
}

int engine_slot_number(const scan_engine* engine) {
    const engine_slot* slot = slot_of_record(engine);
    return slot != nullptr ? number_of(slot) : -1;
}

const engine_slot* engine_slot_at(int slot_number) {
    if (slot_number < 0 || slot_number >= SCAN_MAX_ENGINES) return nullptr;
    return &engine_table_slots[slot_number];
}

int engine_count() {
    int count = 0;
    for (const engine_slot& slot : engine_table_slots)
        count += slot.record != nullptr;
    return count;
}

DWORD engine_block_size(const scan_engine* engine) {
    const engine_slot* slot = slot_of_record(engine);
    return slot != nullptr ? slot->block_size : 0;
}

WORD engine_status_copy(DWORD handle, scan_engine* buffer) {
    if (buffer == nullptr) return ENGINE_ERROR(SCAN_E_NULL_BUFFER);
    const scan_engine* engine = engine_from_handle(handle);
    if (engine == nullptr) return ENGINE_ERROR(SCAN_E_BAD_HANDLE);
    std::memcpy(buffer, engine, sizeof *buffer);
    return SCAN_OK;
}

CSmartPipe* engine_event_stream(DWORD handle) {
    engine_slot* slot = slot_of_handle(handle);
    return slot != nullptr ? slot->event_stream : nullptr;
}

// ---- For the creating exports ---------------------------------------------------------------

DWORD engine_pages_for_length(DWORD program_length) {
    // Whole pages for the record and the program, rounded up.
    const std::uint64_t bytes = std::uint64_t(program_length) + SCAN_ENGINE_RECORD_SIZE;
    return DWORD((bytes + ENGINE_PAGE_SIZE - 1) / ENGINE_PAGE_SIZE);
}

DWORD engine_pages_for_program(const scan_program* program) {
    return program != nullptr ? engine_pages_for_length(program->length) : 0;
}
