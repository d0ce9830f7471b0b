/*
 * Reads and writes the drivers' working fields in the raw bytes of a device record, checks
 * frequencies, moves the command state machine and stores the texts of pass-through commands. Such
 * a text is checked by fits, copied by keep into the table raw_texts and queued as nothing but a
 * handle, which uniden_raw_text later turns back into the text. The table and raw_generation are
 * shared by all devices, so a used slot names its owner. A slot is not reused until its text is
 * dropped or its device releases everything it holds.
 */
#include "drivers/aor_uniden/uniden_common.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_table.h"
#include "core/port_slot.h"
#include "core/scan_core.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <new>

// ---- Working fields of the driver area ---------------------------------------------------------

namespace {

// Copies the bytes because a field may start at any offset, where a cast pointer could be
// misaligned. Nothing checks `at`: the caller keeps the whole field inside driver_area.
template <typename Field> Field area_get(const device* dev, std::size_t at) {
    Field value = 0;
    std::memcpy(&value, &dev->driver_area[at], sizeof value);
    return value;
}

template <typename Field> void area_set(device* dev, std::size_t at, Field value) {
    std::memcpy(&dev->driver_area[at], &value, sizeof value);
}

} // namespace

BYTE& driver_area_byte(device* dev, std::size_t at) {
    return dev->driver_area[at];
}

BYTE driver_area_byte(const device* dev, std::size_t at) {
    return dev->driver_area[at];
}

WORD driver_area_word(const device* dev, std::size_t at) {
    return area_get<WORD>(dev, at);
}

void driver_area_set_word(device* dev, std::size_t at, WORD value) {
    area_set(dev, at, value);
}

DWORD driver_area_dword(const device* dev, std::size_t at) {
    return area_get<DWORD>(dev, at);
}

void driver_area_set_dword(device* dev, std::size_t at, DWORD value) {
    area_set(dev, at, value);
}

// ---- Frequencies -------------------------------------------------------------------------------

namespace {

constexpr DWORD lowest_frequency = 29000000;
constexpr DWORD highest_frequency = 956000000; // excluded
constexpr DWORD fallback_frequency = 162550000;

} // namespace

WORD uniden_check_frequency(device*, scan_engine*, scan_vfo_record* record) {
    // A null record answers 1 as well, so the 1 alone does not prove that a frequency was
    // replaced.
    if (record == nullptr) return 1;
    if (record->frequency >= lowest_frequency && record->frequency < highest_frequency) return 0;
    record->frequency = fallback_frequency;
    return 1;
}

// ---- Command machine and receiving --------------------------------------------------------------

WORD uniden_start_state(device* dev, BYTE state, void (*step)(timer_node* node, void* user_data)) {
    // The state is stored before the step runs because the step reads it, and the old timer is
    // cancelled so that it cannot run the new state a second time. SCAN_OK says only that the step
    // ran.
    dev->driver_state = state;
    device_step_cancel(dev);
    step(nullptr, dev);
    return SCAN_OK;
}

bool uniden_next_byte(device* dev, port_slot* slot, BYTE* byte) {
    for (;;) {
        const WORD item = port_rx_get(&slot->snapshot);
        if (item == PORT_RX_EMPTY) return false;
        if ((item & PORT_ITEM_LINE_ERROR_BITS) == 0) {
            *byte = BYTE(item);
            return true;
        }
        dev->receive_index = 0;
    }
}

// ---- Pass-through ------------------------------------------------------------------------------

scan_engine* uniden_bound_engine(const device* dev, DWORD handle) {
    if (handle == 0) return nullptr;
    scan_engine* engine = engine_from_handle(handle);
    return engine != nullptr && scan_main_device(engine) == dev ? engine : nullptr;
}

// ---- Raw texts ---------------------------------------------------------------------------------

namespace {

struct raw_text {
    const device* owner = nullptr;
    DWORD handle = 0;
    std::unique_ptr<char[]> text;
};

// Room for a full deferred-command table on every device. A handle is the slot number + 1 in
// its low bits and a generation above them, so a stale handle never finds a newer text.
constexpr std::size_t slot_bits = 10;
raw_text raw_texts[SCAN_MAX_DEVICES * SCAN_DEFERRED_SLOTS];
static_assert(std::size(raw_texts) < (std::size_t(1) << slot_bits));
DWORD raw_generation = 0;

raw_text* find(const device* dev, DWORD handle) {
    // Handle 3077 is 3 * 1024 + 5: generation 3, slot number 5, index 4. Low bits of 0 wrap to a
    // huge index, which the range check refuses.
    const DWORD index = (handle & ((1u << slot_bits) - 1)) - 1;
    if (handle == 0 || index >= std::size(raw_texts)) return nullptr;
    raw_text& slot = raw_texts[index];
    return slot.text && slot.handle == handle && slot.owner == dev ? &slot : nullptr;
}

void clear(raw_text& slot) {
    slot.text.reset();
    slot.owner = nullptr;
    slot.handle = 0;
}

// Counts each line anew after a CR. With max_line 3, "ABC\rDE" passes (3, then 2) and "ABCD" fails
// at its fourth character.
bool fits(const char* text, std::size_t length, const uniden_text_limits& limits) {
    if (length >= limits.max_text) return false;
    std::size_t line = 0;
    for (std::size_t i = 0; i < length; ++i) {
        line = text[i] == '\r' ? 0 : line + 1;
        if (line > limits.max_line) return false;
    }
    return true;
}

DWORD keep(const device* dev, const char* text, std::size_t length) {
    for (std::size_t i = 0; i < std::size(raw_texts); ++i) {
        raw_text& slot = raw_texts[i];
        if (slot.text) continue;
        slot.text.reset(new (std::nothrow) char[length + 1]);
        if (!slot.text) return 0;
        std::memcpy(slot.text.get(), text, length);
        slot.text[length] = 0;
        // The generation has 22 bits and wraps to 0 after 4194303. The handle still cannot become
        // 0, since its low bits hold at least 1.
        raw_generation = (raw_generation + 1) & ((1u << (32 - slot_bits)) - 1);
        slot.owner = dev;
        slot.handle = (raw_generation << slot_bits) | DWORD(i + 1);
        return slot.handle;
    }
    return 0;
}

} // namespace

bool uniden_raw_for_engine(const scan_engine* bound, const scan_engine* named) {
    return bound != nullptr && (named == nullptr || named == bound) && bound->hold == 0;
}

WORD uniden_queue_raw_text(device* dev, scan_engine* engine, const char* text,
                           const uniden_text_limits& limits, uniden_engine_command_proc command) {
    if (text == nullptr) return SCAN_E_BAD_ARGUMENT;
    // The count stops at max_text, so a longer text yields exactly that length and fits refuses
    // it.
    const std::size_t length = strnlen(text, limits.max_text);
    if (!fits(text, length, limits)) return SCAN_E_BAD_ARGUMENT;
    const DWORD handle = keep(dev, text, length);
    if (handle == 0) return SCAN_E_FULL;
    engine_command_block block{};
    block.op = 40;
    // A high generation makes this signed value negative; converting it back to a DWORD gives the
    // same handle.
    block.value = std::int32_t(handle);
    const WORD status = command(dev, engine, &block);
    // A command that could not be queued never runs: its text goes now.
    if (status != SCAN_OK) uniden_raw_text_drop(dev, handle);
    return status;
}

const char* uniden_raw_text(const device* dev, DWORD handle) {
    const raw_text* slot = find(dev, handle);
    return slot != nullptr ? slot->text.get() : nullptr;
}

void uniden_raw_text_drop(const device* dev, DWORD handle) {
    // A handle that is stale or belongs to another device finds nothing, so a second drop has no
    // effect.
    if (raw_text* slot = find(dev, handle)) clear(*slot);
}

void uniden_raw_texts_release(const device* dev) {
    for (raw_text& slot : raw_texts)
        if (slot.text && slot.owner == dev) clear(slot);
}

int uniden_raw_texts_held() {
    int held = 0;
    for (const raw_text& slot : raw_texts)
        if (slot.text) ++held;
    return held;
}
