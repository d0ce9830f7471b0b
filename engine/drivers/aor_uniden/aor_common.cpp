// Helpers shared by the AOR driver families.
#include "drivers/aor_uniden/aor_common.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_slot.h"
#include "win/clock.h"

#include <cstdint>
#include <cstring>

int aor_value_of_letter(const aor_code* table, std::size_t count, char letter) {
    for (std::size_t i = 0; i < count; ++i)
        if (table[i].letter == letter) return table[i].value;
    return -1;
}

char aor_letter_of_value(const aor_code* table, std::size_t count, BYTE value, char fallback) {
    for (std::size_t i = 0; i < count; ++i)
        if (table[i].value == value) return table[i].letter;
    return fallback;
}

DWORD aor_area_dword(const device* dev, std::size_t at) {
    DWORD value = 0;
    std::memcpy(&value, &dev->driver_area[at], sizeof value);
    return value;
}

void aor_set_area_dword(device* dev, std::size_t at, DWORD value) {
    std::memcpy(&dev->driver_area[at], &value, sizeof value);
}

WORD aor_vfo_word(const scan_vfo_record& vfo, std::size_t at) {
    WORD value = 0;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(&vfo) + at, sizeof value);
    return value;
}

void aor_set_vfo_word(scan_vfo_record* vfo, std::size_t at, WORD value) {
    std::memcpy(reinterpret_cast<BYTE*>(vfo) + at, &value, sizeof value);
}

DWORD aor_vfo_dword(const scan_vfo_record& vfo, std::size_t at) {
    DWORD value = 0;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(&vfo) + at, sizeof value);
    return value;
}

void aor_set_vfo_dword(scan_vfo_record* vfo, std::size_t at, DWORD value) {
    std::memcpy(reinterpret_cast<BYTE*>(vfo) + at, &value, sizeof value);
}

WORD aor_check_frequency(scan_vfo_record* record, DWORD lowest, DWORD highest_excluded) {
    if (record == nullptr) return 1;
    const DWORD frequency = record->frequency;
    if (frequency >= lowest && frequency < highest_excluded) return 0;
    record->frequency = AOR_FALLBACK_FREQUENCY;
    return 1;
}

std::size_t aor_format_mhz(char* out, std::size_t capacity, DWORD hz, int whole_digits, int fraction_digits) {
    if (out == nullptr || whole_digits < 1 || fraction_digits < 0 || whole_digits > 10 || fraction_digits > 6)
        return 0;
    const std::size_t length = std::size_t(whole_digits) + (fraction_digits > 0 ? 1 + fraction_digits : 0);
    if (length + 1 > capacity) return 0;
    DWORD fraction_unit = 1000000;
    for (int i = 0; i < fraction_digits; ++i)
        fraction_unit /= 10;
    DWORD whole = hz / 1000000;
    DWORD fraction = (hz % 1000000) / fraction_unit;
    std::size_t at = length;
    out[at] = 0;
    for (int i = 0; i < fraction_digits; ++i, fraction /= 10)
        out[--at] = char('0' + fraction % 10);
    if (fraction_digits > 0) out[--at] = '.';
    for (int i = 0; i < whole_digits; ++i, whole /= 10)
        out[--at] = char('0' + whole % 10);
    return length;
}

void aor_skip_blanks(const char** cursor) {
    while (**cursor == ' ')
        ++*cursor;
}

bool aor_is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool aor_read_fixed_digits(const char** cursor, int count, DWORD* value) {
    DWORD result = 0;
    for (int i = 0; i < count; ++i) {
        const char c = (*cursor)[i];
        if (!aor_is_digit(c)) return false;
        result = result * 10 + DWORD(c - '0');
    }
    *cursor += count;
    *value = result;
    return true;
}

bool aor_read_digit_up_to(const char** cursor, char highest, BYTE* value) {
    const char c = **cursor;
    if (c < '0' || c > highest) return false;
    *value = BYTE(c - '0');
    ++*cursor;
    return true;
}

bool aor_read_tenths(const char** cursor, DWORD* value) {
    const char* at = *cursor;
    if (!aor_is_digit(at[0]) || at[1] != '.' || !aor_is_digit(at[2])) return false;
    *value = DWORD(10 * (at[0] - '0') + (at[2] - '0'));
    *cursor += 3;
    return true;
}

int aor_read_digits(const char** cursor, DWORD* value) {
    DWORD result = 0;
    int digits = 0;
    while (**cursor >= '0' && **cursor <= '9') {
        if (digits < 10) result = result * 10 + DWORD(**cursor - '0');
        ++digits;
        ++*cursor;
    }
    *value = result;
    return digits;
}

namespace {

// A running average that gives the new reading a quarter of the weight.
BYTE smoothed(BYTE average, BYTE level) {
    return BYTE((3u * average + level) / 4u);
}

constexpr WORD last_line_position = AOR_RECEIVE_LINE_SIZE - 1;
static_assert(AOR_RECEIVE_LINE_SIZE + AOR_COMMAND_LINE_SIZE <= sizeof(device{}.line_buffers));

} // namespace

char* aor_receive_line(device* dev) {
    dev->line_buffers[last_line_position] = 0;
    return reinterpret_cast<char*>(dev->line_buffers);
}

void aor_line_store(device* dev, BYTE byte) {
    const WORD index = dev->receive_index;
    dev->line_buffers[index < AOR_RECEIVE_LINE_SIZE ? index : 0] = byte;
}

bool aor_line_advance(device* dev) {
    const WORD next = WORD(dev->receive_index + 1);
    if (next >= AOR_RECEIVE_LINE_SIZE) {
        dev->receive_index = 0;
        return true;
    }
    dev->receive_index = next;
    return false;
}

void aor_line_terminate(device* dev, WORD after) {
    const unsigned at = unsigned(dev->receive_index) + after;
    dev->line_buffers[at < last_line_position ? at : last_line_position] = 0;
}

void aor_line_reset(device* dev) {
    dev->receive_index = 0;
    dev->line_buffers[0] = 0;
}

void aor_line_restart(device* dev) {
    dev->receive_index = 0;
}

bool aor_receive_byte(device* dev, BYTE* byte) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return false;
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

void aor_reply_arrived(device* dev, timer_callback step) {
    dev->reply_flag = 255;
    device_step_cancel(dev);
    if (dev->driver_state != 0) device_step_arm(dev, 1, step);
}

void aor_drain_receive(device* dev) {
    if (port_slot* slot = device_port_slot(dev))
        while (port_rx_get(&slot->snapshot) != PORT_RX_EMPTY) {
        }
}

char* aor_command_line(device* dev) {
    return reinterpret_cast<char*>(dev->line_buffers) + AOR_RECEIVE_LINE_SIZE;
}

WORD aor_copy_command(char* buffer, std::size_t capacity, const char* text) {
    if (buffer == nullptr || text == nullptr || capacity == 0) return SCAN_E_BAD_ARGUMENT;
    const std::size_t length = strnlen(text, capacity);
    if (length >= capacity) return SCAN_E_BAD_ARGUMENT;
    std::memcpy(buffer, text, length + 1);
    return SCAN_OK;
}

WORD aor_raw_command_load(device* dev, const char* text) {
    char copy[AOR_COMMAND_LINE_SIZE];
    const WORD status = aor_copy_command(copy, sizeof copy, text);
    if (status != SCAN_OK) return status;
    aor_drain_receive(dev);
    aor_line_reset(dev);
    std::memset(aor_receive_line(dev), 0, AOR_RECEIVE_LINE_SIZE);
    dev->reply_flag = 0;
    dev->link_control_1 = 0;
    std::memcpy(aor_command_line(dev), copy, sizeof copy);
    dev->transmit_index = 0;
    return SCAN_OK;
}

bool aor_raw_send_next(device* dev, int (*send)(device* dev, char c)) {
    const WORD index = dev->transmit_index;
    const char c = index < AOR_COMMAND_LINE_SIZE ? aor_command_line(dev)[index] : 0;
    if (c == 0) return true;
    send(dev, c);
    dev->transmit_index = WORD(index + 1);
    return c == '\r';
}

void aor_raw_send_from(device* dev, std::size_t due_at, DWORD delay_ms) {
    aor_set_area_dword(dev, due_at, engine_tick_now() + delay_ms);
}

aor_raw_pace aor_raw_send_due(device* dev, std::size_t due_at, int (*send)(device* dev, char c),
                              bool (*held)(device* dev), long* wait_ms) {
    const DWORD now = engine_tick_now();
    DWORD due = aor_area_dword(dev, due_at);
    while (!TickBefore(now, due)) {
        if (held != nullptr && held(dev)) return aor_raw_pace::held;
        if (aor_raw_send_next(dev, send)) return aor_raw_pace::sent;
        due += AOR_RAW_CHAR_GAP_MS;
    }
    aor_set_area_dword(dev, due_at, due);
    *wait_ms = long(due - now);
    return aor_raw_pace::waiting;
}

void aor_count_up(WORD* counter) {
    WORD value;
    std::memcpy(&value, counter, sizeof value);
    if (value < AOR_COUNTER_LIMIT) ++value;
    std::memcpy(counter, &value, sizeof value);
}

WORD aor_counted_up(WORD value) {
    aor_count_up(&value);
    return value;
}

bool aor_take_stop_request(device* dev) {
    if (dev->stop_request == 0) return false;
    dev->stop_request = 0;
    return true;
}

void aor_widen(scan_engine* engine, BYTE value) {
    if (value < engine->signal_min) engine->signal_min = value;
    if (value > engine->signal_max) engine->signal_max = value;
}

void aor_add_reading(scan_engine* engine, BYTE level) {
    engine->signal_sum = engine->signal_sum + level;
    engine->signal_obs = engine->signal_obs + 1;
    engine->avg_signal = BYTE(engine->signal_sum / engine->signal_obs);
    aor_widen(engine, level);
}

void aor_smooth_reading(scan_engine* engine, BYTE level, bool restart) {
    engine->avg_signal = restart ? level : smoothed(engine->avg_signal, level);
    engine->signal_sum = engine->signal_sum + level;
    engine->signal_obs = engine->signal_obs + 1;
    // The extremes are the readings' own, as the sum is: the smoothed average lags a falling
    // signal, and its lowest value would lie above the mean of the readings logged with it.
    aor_widen(engine, level);
}

void aor_measure_reading(scan_engine* engine, BYTE level) {
    aor_smooth_reading(engine, level, engine->meas_continue == 0 && engine->signal_obs == 0);
}

void aor_measure_closed(const device* dev, scan_engine* engine) {
    engine->avg_signal = 0;
    engine->signal_sum = 0;
    engine->signal_min = 0;
    engine->signal_max = 0;
    engine->signal_obs = dev->ObsReqd;
}

void aor_count_reading(device* dev, BYTE level) {
    dev->sample_counter = aor_counted_up(dev->sample_counter);
    if (level != 0) dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
}

void aor_fold_reading(scan_engine* engine, BYTE level) {
    aor_smooth_reading(engine, level, engine->signal_obs == 0);
}

bool aor_signal_sample(device* dev, scan_engine* engine, BYTE level) {
    aor_count_reading(dev, level);
    if (engine == nullptr) return false;
    if (engine->kind != ENGINE_KIND_MEAS) {
        aor_fold_reading(engine, level);
        return false;
    }
    const WORD wanted = dev->ObsReqd;
    if (dev->sample_counter != wanted) return false;
    engine->avg_signal = engine->meas_continue == 0 ? level : smoothed(engine->avg_signal, level);
    engine->signal_sum = DWORD(level) * wanted;
    engine->signal_obs = wanted;
    // The sample's mean is the reading: its extremes take the reading too.
    aor_widen(engine, level);
    return true;
}

bool aor_sweep_next_point(device* dev, scan_vfo_record* sweep, WORD least_sample_delay) {
    if (aor_take_stop_request(dev)) return false;
    scan_vfo_record& vfo = *sweep;
    if (vfo.frequency < vfo.low_limit) vfo.frequency = vfo.low_limit;
    if (vfo.frequency >= vfo.high_limit) {
        vfo.frequency = vfo.low_limit;
        if (vfo.lockout_counter == 0) return false; // no sweep repeat
    }
    if (vfo.hang < least_sample_delay) vfo.hang = least_sample_delay;
    return true;
}

bool aor_sweep_take_reading(device* dev) {
    return aor_sweep_take_reading(dev, &dev->current_vfo);
}

bool aor_sweep_take_reading(device* dev, scan_vfo_record* sweep, WORD extra_flags) {
    scan_vfo_record& vfo = *sweep;
    scan_event_record& event = dev->event_being_built;
    event.sample_count = WORD(event.sample_count + 1);
    if (vfo.hit_limit != 0 && dev->squelch_open == 0) dev->signal = 0; // squelch-gated
    const BYTE level = dev->signal;
    if (level > event.signal_max) event.signal_max = level;
    if (level < event.signal_min) event.signal_min = level;
    event.signal_sum = event.signal_sum + (vfo.sum_squelch != 0 ? dev->squelch_open : level);
    if (event.sample_count < vfo.dwell) return false;

    std::uint64_t now = 0;
    WORD flags = WORD((engine_precise_time(&now) ? 0x2 : 0) | extra_flags);
    if (dev->squelch_open != 0) flags |= 0x1;
    event.time_stamp = now;
    event.flags = flags;
    scan_event_record copy;
    std::memcpy(&copy, &event, sizeof copy);
    device_event_push(dev, &copy); // a full queue drops the event; the message goes all the same
    device_notify(dev, WM_SCAN_DEVICE_EVENT, dev->device_number, 0);
    vfo.frequency = vfo.frequency + vfo.step;
    return true;
}
