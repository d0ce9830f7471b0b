// The AR-3000 and AR-3000A driver family.
#include "drivers/aor_uniden/ar3000.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_layer.h"
#include "core/port_slot.h"
#include "core/timer_queue.h"
#include "drivers/aor_uniden/aor_common.h"

#include <cstdio>
#include <cstring>

namespace {

// ---- Tables --------------------------------------------------------------------------------

constexpr aor_code ar3000_signal_table[] = {
    {'A', 2},  {'B', 20}, {'C', 28}, {'D', 32},  {'E', 36},  {'F', 40},  {'G', 44},  {'H', 48},
    {'I', 54}, {'J', 60}, {'K', 80}, {'L', 100}, {'M', 120}, {'N', 140}, {'O', 160}, {'P', 180},
};

constexpr aor_code ar3000_mode_letters[] = {
    {'N', MOD_FM}, {'A', MOD_AM}, {'W', MOD_FM_W}, {'U', MOD_USB}, {'L', MOD_LSB}, {'C', MOD_CW},
};

constexpr aor_code ar3000_reply_modes[] = {
    {'Q', MOD_FM}, {'R', MOD_FM_W}, {'S', MOD_AM}, {'T', MOD_LSB}, {'U', MOD_USB}, {'V', MOD_CW},
};

// Both models: 4800 baud, 8 data bits, two stop bits, no parity.
constexpr driver_model_defaults ar3000_defaults = {4800, 3, 1, 10, 50, 0, 5, 1, 1, 2, 0};
constexpr driver_model_defaults ar3000a_defaults = {4800, 3, 1, 50, 300, 25, 1, 50, 50, 3, 600000};

constexpr WORD sweep_min_sample_delay = 40;
constexpr DWORD sample_hook_patience = 499;

// ---- Small accessors -----------------------------------------------------------------------

bool is_a(const device* dev) {
    return dev->Type == AR3000A_TYPE;
}

BYTE& area(device* dev, std::size_t at) {
    return dev->driver_area[at];
}

void arm_step(device* dev, DWORD delay_ms) {
    device_step_arm(dev, delay_ms, ar3000_step);
}

void done(device* dev) {
    device_command_done(dev); // AR3000_STATE_IDLE
}

// The AR-3000A's tune hook waits for the radio's prompt, which went with the answers that never
// came: the scan's next tune goes out without it, and its answer brings the prompt back.
void ar3000_give_up(device* dev) {
    dev->reply_flag = 255;
    device_command_failed(dev);
}

void clear_reply_bits(device* dev) {
    dev->link_control_1 = 0;
}

bool has_reply(const device* dev, DWORD bits) {
    return (dev->link_control_1 & bits) == bits;
}

// ---- Line control --------------------------------------------------------------------------

void ar3000_raise_rts(device* dev) {
    port_set_control_line(device_port_slot(dev), PORT_RTS_ON);
    area(dev, AR3000_AREA_RTS_DROPPED) = 0;
}

void ar3000_drop_rts(device* dev) {
    port_set_control_line(device_port_slot(dev), PORT_RTS_OFF);
    area(dev, AR3000_AREA_RTS_DROPPED) = 255;
}

void raise_dtr(device* dev) {
    port_set_control_line(device_port_slot(dev), PORT_DTR_ON);
}

// Drops what the radio sent so far and the partial reply.
void ar3000_flush_port(device* dev) {
    aor_drain_receive(dev);
    aor_line_reset(dev);
}

// ---- Sending -------------------------------------------------------------------------------

// 0 queued, 1 refused (ring full or no port).
int ar3000_send_byte(device* dev, BYTE byte) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return 1;
    // The AR-3000 listens only while RTS is low.
    if (!is_a(dev) && area(dev, AR3000_AREA_RTS_DROPPED) != 255) ar3000_drop_rts(dev);
    const int refused = port_tx_put(&slot->snapshot, port_item((PORT_ITEM_KIND_CTS << 8) | byte));
    dev->reply_flag = 0;
    return refused;
}

int ar3000_send_string(device* dev, const char* text) {
    for (; *text != 0; ++text)
        if (ar3000_send_byte(dev, BYTE(*text)) != 0) return 1;
    return 0;
}

int ar3000_send_text(device* dev, const char* text, std::size_t length) {
    return length == 0 ? 0 : ar3000_send_string(dev, text);
}

// The tune command in its three parts; after each part the current VFO records what the radio
// has now been told. Stops at the first refused byte.
int ar3000_send_tune(device* dev, scan_vfo_record* record) {
    scan_vfo_record source;
    std::memcpy(&source, record, sizeof source);
    if (source.frequency == 0) return 0;
    record->flags = WORD(source.flags & ~1u);

    const bool a = is_a(dev);
    char part[16];
    std::snprintf(part, sizeof part, a ? " %c " : "%c ", source.attenuation != 0 ? 'R' : 'T');
    if (ar3000_send_string(dev, part) != 0) return 1;
    dev->current_vfo.attenuation = source.attenuation;

    if (aor_format_mhz(part, sizeof part, source.frequency, 4, 5) == 0) return 1;
    if (ar3000_send_string(dev, part) != 0) return 1;
    dev->current_vfo.frequency = source.frequency;

    const char letter = ar3000_mode_letter(source.modulation);
    std::snprintf(part, sizeof part, a ? "%c\r" : " %c", letter);
    if (ar3000_send_string(dev, part) != 0) return 1;
    if (a && source.modulation != dev->current_vfo.modulation && letter != 'N' && letter != 'W')
        dev->current_vfo.lockup = WORD(dev->current_vfo.lockup + dev->AmAddLock);
    dev->current_vfo.modulation = source.modulation;
    return 0;
}

int ar3000_send_frequency(device* dev, scan_vfo_record* record) {
    return ar3000_send_tune(dev, record);
}

int ar3000a_send_frequency(device* dev, scan_vfo_record* record) {
    return ar3000_send_tune(dev, record);
}

int send_bank_select(device* dev, DWORD memory_number) {
    char text[8];
    return ar3000_send_text(dev, text,
                            ar3000_format_bank_select(dev->Type, memory_number, text, sizeof text));
}

int ar3000_send_recall(device* dev, DWORD memory_number) {
    char text[8];
    return ar3000_send_text(dev, text, ar3000_format_recall(dev->Type, memory_number, text, sizeof text));
}

int send_store(device* dev, scan_vfo_record* record) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02u", unsigned(record->channel_number % 100));
    if (ar3000_send_string(dev, digits) != 0 || ar3000_send_string(dev, "M ") != 0) return 1;
    return ar3000_send_tune(dev, record);
}

void send_poll(device* dev) {
    ar3000_send_string(dev, "Y\r");
}

// ---- Parsing -------------------------------------------------------------------------------

void set_level(device* dev, BYTE level) {
    dev->squelch_open = level;
    dev->signal = level;
    dev->link_control_1 |= AR3000_REPLY_SIGNAL;
}

void set_attenuation(device* dev, BYTE on) {
    dev->current_vfo.attenuation = on;
    dev->link_control_1 |= AR3000_REPLY_ATTENUATOR;
}

// The tokens both models report. Answers true when the character at *cursor was one of them
// (the cursor is then past it).
bool parse_common_token(device* dev, const char** cursor) {
    const char c = **cursor;
    DWORD value = 0;
    switch (c) {
    case 'Y':
        ++*cursor;
        aor_skip_blanks(cursor);
        aor_read_digits(cursor, &value);
        dev->current_vfo.frequency = value * 10; // the radio counts tens of hertz
        dev->link_control_1 |= AR3000_REPLY_FREQUENCY;
        return true;
    case 'W':
    case 'X':
        ++*cursor;
        set_attenuation(dev, c == 'W' ? 1 : 0);
        return true;
    case '#': {
        ++*cursor;
        const char* digits = *cursor;
        if (digits[0] >= '0' && digits[0] <= '9' && digits[1] >= '0' && digits[1] <= '9') {
            dev->current_vfo.channel_number = WORD((digits[0] - '0') * 10 + (digits[1] - '0'));
            dev->link_control_1 |= AR3000_REPLY_CHANNEL;
            *cursor += 2;
        }
        return true;
    }
    case 'Z':
        ++*cursor;
        aor_skip_blanks(cursor);
        aor_read_digits(cursor, &value);
        dev->link_control_1 |= AR3000_REPLY_STEP;
        return true;
    case '%':
        ++*cursor;
        set_level(dev, 0);
        return true;
    default:
        break;
    }
    const int modulation = ar3000_reply_modulation(c);
    if (modulation >= 0) {
        ++*cursor;
        dev->current_vfo.modulation = BYTE(modulation);
        dev->link_control_1 |= AR3000_REPLY_MODE;
        return true;
    }
    return false;
}

// ---- Scan hooks ----------------------------------------------------------------------------

void clear_for_tune(device* dev) {
    dev->squelch_open = 0;
    area(dev, AR3000_AREA_LAST_LEVEL) = 0;
    clear_reply_bits(dev);
    dev->link_control_2 = 0;
    dev->reply_flag = 0;
}

WORD ar3000_tune(device* dev, scan_engine* engine, scan_vfo_record* block) {
    if (dev->driver_state != AR3000_STATE_IDLE) return 0xFFFF;
    ar3000_send_frequency(dev, block);
    clear_for_tune(dev);
    std::memcpy(&dev->current_vfo, block, sizeof dev->current_vfo);
    if (engine != nullptr) engine->next_sample_tick = engine_tick_now() + 10;
    return 0;
}

WORD ar3000a_tune(device* dev, scan_engine*, scan_vfo_record* block) {
    if (dev->driver_state != AR3000_STATE_IDLE || dev->reply_flag == 0) return 0xFFFF;
    dev->current_vfo.dwell = 2; // readings per event
    const DWORD to = block->frequency;
    const DWORD from = dev->current_vfo.frequency;
    const DWORD slew = dev->Slew;
    if (slew != 0) dev->current_vfo.lockup = WORD((to > from ? to - from : from - to) / slew);
    WORD lockup = dev->current_vfo.lockup;
    if (lockup < dev->MinDwell) lockup = dev->MinDwell;
    if (lockup > dev->MaxLockup) lockup = dev->MaxLockup;
    dev->current_vfo.lockup = lockup;
    ar3000a_send_frequency(dev, block);
    clear_for_tune(dev);
    return 0;
}

WORD sample(device* dev, scan_engine* engine) {
    const bool a = is_a(dev);
    if (!a) ar3000_raise_rts(dev);
    if (dev->link_control_1 & AR3000_REPLY_SIGNAL) {
        dev->link_control_1 &= ~DWORD(AR3000_REPLY_SIGNAL);
        const BYTE level = dev->squelch_open;
        area(dev, AR3000_AREA_LAST_LEVEL) = level;
        if (aor_signal_sample(dev, engine, level)) return level;
    }
    if (!a) {
        // A radio that stopped reporting must not hold a mode that waits for readings.
        if (dev->sample_counter < dev->ObsReqd && dev->link_control_2 > sample_hook_patience)
            dev->sample_counter = aor_counted_up(dev->sample_counter);
        dev->link_control_2 = dev->link_control_2 + 1;
    } else if (dev->reply_flag != 0) {
        dev->link_control_1 &= ~DWORD(AR3000_REPLY_SIGNAL);
        send_poll(dev);
    }
    return area(dev, AR3000_AREA_LAST_LEVEL);
}

WORD sample_more(device* dev, scan_engine* engine) {
    sample(dev, engine);
    return dev->sample_counter < dev->ObsReqd ? 1 : 0;
}

// ---- Commands ------------------------------------------------------------------------------

void copy_request(device* dev, const void* pointer) {
    driver_copy_record(&dev->current_vfo, pointer);
}

WORD ar3000_start_command(device* dev, BYTE state) {
    return driver_command_start(dev, state, ar3000_step);
}

// "Check and done": a reply for a memory the radio does not hold, or for another memory than
// the one asked for, stands for an empty channel.
void check_and_done(device* dev) {
    if (dev->current_vfo.frequency == AR3000_EMPTY_FREQUENCY ||
        dev->current_vfo.channel_number != area(dev, AR3000_AREA_REQUESTED_CHANNEL))
        std::memset(&dev->current_vfo, 0, sizeof dev->current_vfo);
    done(dev);
}

// Selects the bank of a memory operation when the radio is on another one. Answers the delay
// to the next state (0: at once).
DWORD select_bank(device* dev, DWORD number) {
    area(dev, AR3000_AREA_REQUESTED_CHANNEL) = BYTE(number % 100);
    if (number / 100 == area(dev, AR3000_AREA_SELECTED_BANK)) return 0;
    area(dev, AR3000_AREA_SELECTED_BANK) = BYTE(number / 100);
    clear_reply_bits(dev);
    send_bank_select(dev, number);
    return 50;
}

void begin_sweep_point(device* dev) {
    ar3000_send_tune(dev, &dev->current_vfo);
    dev->sample_counter = 0;
    dev->reply_flag = 0;
    std::memset(&dev->event_being_built, 0, sizeof dev->event_being_built);
    dev->event_being_built.frequency = dev->current_vfo.frequency;
    dev->event_being_built.signal_min = 255;
}

// A sweep point's range checks; false when the sweep ends here.
bool next_sweep_point(device* dev) {
    return aor_sweep_next_point(dev, &dev->current_vfo, sweep_min_sample_delay);
}

// One reading of a sweep point; answers the next state and sets *delay.
BYTE sweep_reading(device* dev, DWORD* delay) {
    dev->sample_counter = aor_counted_up(dev->sample_counter);
    const scan_vfo_record& vfo = dev->current_vfo;
    if (dev->sample_counter < dev->ObsReqd) { // the first readings settle the radio
        *delay = vfo.hang;
        return AR3000_STATE_SWEEP_POLL;
    }
    if (!aor_sweep_take_reading(dev)) {
        *delay = vfo.hang;
        return AR3000_STATE_SWEEP_POLL;
    }
    *delay = dev->CmdDelay;
    return AR3000_STATE_SWEEP_NEXT;
}

// Runs the work of one state. Answers the delay before the step runs again, or -1 when it
// does not (done, failed, idle). *again asks for the next state at once.
long run_state(device* dev, bool* again) {
    const bool a = is_a(dev);
    BYTE& tries = area(dev, AR3000_AREA_TRIES);
    BYTE& state = dev->driver_state;
    switch (state) {
    case AR3000_STATE_OPEN:
        raise_dtr(dev);
        ar3000_raise_rts(dev);
        clear_reply_bits(dev);
        state = AR3000_STATE_OPEN_WAIT;
        return 500;
    case AR3000_STATE_OPEN_WAIT:
        if (has_reply(dev, AR3000_REPLY_SIGNAL)) {
            done(dev);
            return -1;
        }
        ar3000_drop_rts(dev);
        ar3000_raise_rts(dev);
        state = AR3000_STATE_OPEN;
        return 10;
    case AR3000A_STATE_OPEN:
        ar3000_raise_rts(dev);
        raise_dtr(dev);
        send_poll(dev);
        clear_reply_bits(dev);
        state = AR3000A_STATE_OPEN_SIGNAL;
        return 500;
    case AR3000A_STATE_OPEN_SIGNAL:
        if (!has_reply(dev, AR3000_REPLY_SIGNAL)) {
            state = AR3000A_STATE_OPEN;
            return 10;
        }
        ar3000_send_string(dev, "D\r");
        state = AR3000A_STATE_OPEN_DISPLAY;
        return 250;
    case AR3000A_STATE_OPEN_DISPLAY:
        if (dev->reply_flag == 0) {
            state = AR3000A_STATE_OPEN_SIGNAL;
            return 10;
        }
        ar3000_send_string(dev, "G\r");
        state = AR3000A_STATE_OPEN_DONE;
        return 250;
    case AR3000A_STATE_OPEN_DONE:
        if (dev->reply_flag == 0) {
            state = AR3000A_STATE_OPEN_DISPLAY;
            return 10;
        }
        done(dev);
        return -1;
    case AR3000_STATE_EPILOG:
        if (!a) {
            ar3000_flush_port(dev);
            ar3000_raise_rts(dev);
        }
        state = AR3000_STATE_EPILOG_DONE;
        return 250;
    case AR3000_STATE_EPILOG_DONE:
    case AR3000_STATE_MEM_WRITE_DONE:
        done(dev);
        return -1;
    case AR3000_STATE_MEM_READ:
    case AR3000_STATE_MEM_WRITE: {
        const DWORD delay = select_bank(dev, state == AR3000_STATE_MEM_READ ? dev->current_vfo.channel_number
                                                                            : dev->saved_vfo.channel_number);
        state = state == AR3000_STATE_MEM_READ ? AR3000_STATE_MEM_READ_RECALL : AR3000_STATE_MEM_WRITE_STORE;
        if (delay == 0) *again = true;
        return long(delay);
    }
    case AR3000_STATE_MEM_READ_RECALL:
        clear_reply_bits(dev);
        // The memory asked for, not the current VFO's: a late status line may have renumbered it.
        ar3000_send_recall(dev, area(dev, AR3000_AREA_REQUESTED_CHANNEL));
        if (!a) ar3000_raise_rts(dev);
        ++tries;
        dev->sample_counter = 0;
        state = AR3000_STATE_MEM_READ_CHECK;
        return 250;
    case AR3000_STATE_MEM_READ_CHECK: {
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        if (has_reply(dev, AR3000_REPLY_COMPLETE)) {
            check_and_done(dev);
            return -1;
        }
        if (!a && dev->link_control_1 == 0) {
            ar3000_flush_port(dev);
            ar3000_raise_rts(dev);
        }
        state = tries < 3 ? AR3000_STATE_MEM_READ_RECALL : AR3000_STATE_MEM_READ_FAILED;
        return 250;
    }
    case AR3000_STATE_MEM_READ_FAILED:
    case AR3000_STATE_VFO_READ_FAILED:
        // No answer: the VFO is cleared, and the done message says the read failed, so that
        // nobody takes the silence for an empty channel.
        std::memset(&dev->current_vfo, 0, sizeof dev->current_vfo);
        ar3000_give_up(dev);
        return -1;
    case AR3000_STATE_MEM_WRITE_STORE:
        // The record to store is the request kept aside: a status line still on the wire when
        // the write began lands in the current VFO and would store its memory in its place.
        std::memcpy(&dev->current_vfo, &dev->saved_vfo, sizeof dev->current_vfo);
        clear_reply_bits(dev);
        if (dev->saved_vfo.frequency == 0) {
            done(dev);
            return -1;
        }
        send_store(dev, &dev->saved_vfo);
        ++tries;
        dev->sample_counter = 0;
        state = AR3000_STATE_MEM_WRITE_SETTLE;
        return 350;
    case AR3000_STATE_MEM_WRITE_SETTLE:
        if (!a) ar3000_raise_rts(dev);
        dev->sample_counter = 0;
        state = AR3000_STATE_MEM_WRITE_DONE;
        return 250;
    case AR3000_STATE_VFO_READ:
        clear_reply_bits(dev);
        ar3000_send_string(dev, a ? "Z\r" : "Z");
        if (!a) ar3000_raise_rts(dev);
        ++tries;
        state = AR3000_STATE_VFO_READ_CHECK;
        return 250;
    case AR3000_STATE_VFO_READ_CHECK:
        if (has_reply(dev, AR3000_REPLY_COMPLETE)) {
            check_and_done(dev);
            return -1;
        }
        state = tries < 3 ? AR3000_STATE_VFO_READ : AR3000_STATE_VFO_READ_FAILED;
        return 250;
    case AR3000_STATE_VFO_WRITE:
        dev->reply_flag = 0;
        ar3000_send_tune(dev, &dev->current_vfo);
        // The AR-3000 reports (and so confirms) only while RTS is raised.
        if (!a) ar3000_raise_rts(dev);
        ++tries;
        state = AR3000_STATE_VFO_WRITE_CHECK;
        return 100;
    case AR3000_STATE_VFO_WRITE_CHECK:
        if (dev->reply_flag != 0) {
            done(dev);
            return -1;
        }
        if (tries >= 2) { // never confirmed
            ar3000_give_up(dev);
            return -1;
        }
        state = AR3000_STATE_VFO_WRITE;
        return 10;
    case AR3000_STATE_SWEEP_NEXT:
        if (!next_sweep_point(dev)) {
            done(dev);
            return -1;
        }
        state = AR3000_STATE_SWEEP_TUNE;
        *again = true;
        return 0;
    case AR3000_STATE_SWEEP_TUNE:
        begin_sweep_point(dev);
        if (a) {
            state = AR3000_STATE_SWEEP_PROMPT;
            return 200;
        }
        state = AR3000_STATE_SWEEP_POLL;
        return dev->MinLockup;
    case AR3000_STATE_SWEEP_PROMPT:
        if (dev->reply_flag == 0) {
            state = AR3000_STATE_SWEEP_TUNE;
            return 10;
        }
        clear_reply_bits(dev);
        state = AR3000_STATE_SWEEP_POLL;
        return dev->MinLockup;
    case AR3000_STATE_SWEEP_POLL:
        if (a)
            send_poll(dev);
        else
            ar3000_raise_rts(dev);
        clear_reply_bits(dev);
        dev->reply_flag = 0;
        state = AR3000_STATE_SWEEP_READ;
        return 100;
    case AR3000_STATE_SWEEP_READ: {
        if (!has_reply(dev, AR3000_REPLY_SIGNAL)) {
            state = AR3000_STATE_SWEEP_POLL;
            return 10;
        }
        DWORD delay = 0;
        state = sweep_reading(dev, &delay);
        return long(delay);
    }
    case AR3000_STATE_MONITOR:
        if (dev->stop_request != 0) {
            dev->stop_request = 0;
            done(dev);
            return -1;
        }
        if (a)
            send_poll(dev);
        else
            ar3000_raise_rts(dev);
        return 79;
    default:
        state = AR3000_STATE_IDLE;
        return -1;
    }
}

} // namespace

// ---- Tables and formatting -----------------------------------------------------------------

int ar3000_signal_level(char letter) {
    return aor_value_of_letter(ar3000_signal_table, letter);
}

char ar3000_mode_letter(BYTE modulation) {
    return aor_letter_of_value(ar3000_mode_letters, modulation, 'N');
}

int ar3000_reply_modulation(char letter) {
    return aor_value_of_letter(ar3000_reply_modes, letter);
}

std::size_t ar3000_format_tune(BYTE type, const scan_vfo_record& record, char* out, std::size_t capacity) {
    const DWORD frequency = record.frequency;
    if (frequency == 0 || out == nullptr) return 0;
    char mhz[16];
    if (aor_format_mhz(mhz, sizeof mhz, frequency, 4, 5) == 0) return 0;
    const char att = record.attenuation != 0 ? 'R' : 'T';
    const char letter = ar3000_mode_letter(record.modulation);
    const int length = type == AR3000A_TYPE ? std::snprintf(out, capacity, " %c %s%c\r", att, mhz, letter)
                                            : std::snprintf(out, capacity, "%c %s %c", att, mhz, letter);
    return length > 0 && std::size_t(length) < capacity ? std::size_t(length) : 0;
}

std::size_t ar3000_format_bank_select(BYTE type, DWORD memory_number, char* out, std::size_t capacity) {
    const int length = type == AR3000A_TYPE
                           ? std::snprintf(out, capacity, "%cX\r", char('0' + (memory_number / 100) % 256))
                           : std::snprintf(out, capacity, "X");
    return length > 0 && std::size_t(length) < capacity ? std::size_t(length) : 0;
}

std::size_t ar3000_format_recall(BYTE type, DWORD memory_number, char* out, std::size_t capacity) {
    const int length = std::snprintf(out, capacity, type == AR3000A_TYPE ? "%02uZ\r" : "%02uZ",
                                     unsigned(memory_number % 100));
    return length > 0 && std::size_t(length) < capacity ? std::size_t(length) : 0;
}

std::size_t ar3000_format_store(BYTE type, const scan_vfo_record& record, char* out, std::size_t capacity) {
    if (capacity < 5) return 0;
    const WORD channel = record.channel_number;
    std::snprintf(out, capacity, "%02uM ", unsigned(channel % 100));
    const std::size_t tune = ar3000_format_tune(type, record, out + 4, capacity - 4);
    return tune == 0 ? 0 : tune + 4;
}

// ---- Entry and routines --------------------------------------------------------------------

WORD ar3000_check_frequency(device*, scan_engine*, scan_vfo_record* record) {
    return aor_check_frequency(record, AR3000_LOWEST_FREQUENCY, AR3000_EMPTY_FREQUENCY);
}

WORD ar3000_open(device* dev) {
    if (dev->Type != AR3000_TYPE && dev->Type != AR3000A_TYPE) return SCAN_E_WRONG_TYPE;
    driver_fill_defaults(dev, is_a(dev) ? ar3000a_defaults : ar3000_defaults);
    if (is_a(dev)) {
        dev->driver_bytes[0] = AR3000A_REPLY_END;
        dev->driver_bytes[1] = AR3000A_COMMAND_END;
    }
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    port_set_receive_callbacks(slot, ar3000_receive, nullptr, dev);
    aor_line_reset(dev);
    dev->driver_state = is_a(dev) ? AR3000A_STATE_OPEN : AR3000_STATE_OPEN;
    arm_step(dev, 10);
    area(dev, AR3000_AREA_SELECTED_BANK) = 1;
    return SCAN_OK;
}

void ar3000_receive(void* user_data, device* dev) {
    if (dev == nullptr) dev = static_cast<device*>(user_data);
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    const bool a = is_a(dev);
    for (;;) {
        const WORD item = port_rx_get(&slot->snapshot);
        if (item == PORT_RX_EMPTY) return;
        const BYTE byte = BYTE(item);
        aor_line_store(dev, byte);
        if (!a) {
            if (byte == '\r') return; // overwritten by the next byte
            if (byte == '\n') {
                aor_line_terminate(dev, 0);
                ar3000_parse_line(dev);
                aor_line_reset(dev);
                return;
            }
        } else if (byte == AR3000A_REPLY_END) {
            aor_line_terminate(dev, 1);
            ar3000a_parse_reply(dev);
            aor_line_reset(dev);
            return;
        }
        aor_line_advance(dev);
    }
}

void ar3000_parse_line(device* dev) {
    aor_reply_arrived(dev, ar3000_step);
    const char* cursor = aor_receive_line(dev);
    while (*cursor != 0) {
        const char c = *cursor;
        // Two digits before W or X name the memory the line reports.
        if (c >= '0' && c <= '9' && cursor[1] >= '0' && cursor[1] <= '9' &&
            (cursor[2] == 'W' || cursor[2] == 'X')) {
            dev->current_vfo.channel_number = WORD((c - '0') * 10 + (cursor[1] - '0'));
            dev->link_control_1 |= AR3000_REPLY_CHANNEL;
            cursor += 2;
            continue;
        }
        if (parse_common_token(dev, &cursor)) continue;
        const int level = ar3000_signal_level(c);
        if (level >= 0) set_level(dev, BYTE(level));
        ++cursor;
    }
}

void ar3000a_parse_reply(device* dev) {
    aor_reply_arrived(dev, ar3000_step);
    const char* cursor = aor_receive_line(dev);
    while (*cursor != 0) {
        const char c = *cursor;
        if (c == char(AR3000A_REPLY_END)) {
            // Every prompt brings the step forward, even when idle (an idle step does nothing).
            dev->reply_flag = 255;
            arm_step(dev, 1);
            ++cursor;
            continue;
        }
        if (parse_common_token(dev, &cursor)) continue;
        const int level = ar3000_signal_level(c);
        if (level >= 0) {
            // A letter counts as a level only at the end of its line.
            const char next = cursor[1];
            if (next != 0 && BYTE(next) < 0x20) set_level(dev, BYTE(level));
            cursor += next != 0 ? 2 : 1;
            continue;
        }
        ++cursor;
    }
}

void ar3000_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), ar3000_step, run_state);
}

WORD ar3000_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    scan_vfo_record* record = static_cast<scan_vfo_record*>(pointer);
    const bool a = is_a(dev);
    switch (op) {
    case DRV_OPEN:
        return ar3000_open(dev);
    case DRV_CLOSE:
    case DRV_STOP:
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_EPILOG:
        return ar3000_start_command(dev, AR3000_STATE_EPILOG);
    case DRV_MEM_READ:
    case DRV_MEM_TO_VFO:
        copy_request(dev, pointer);
        area(dev, AR3000_AREA_TRIES) = 0;
        return ar3000_start_command(dev, AR3000_STATE_MEM_READ);
    case DRV_MEM_WRITE:
    case DRV_VFO_TO_MEM:
        copy_request(dev, pointer);
        std::memcpy(&dev->saved_vfo, &dev->current_vfo, sizeof dev->saved_vfo);
        area(dev, AR3000_AREA_TRIES) = 0;
        return ar3000_start_command(dev, AR3000_STATE_MEM_WRITE);
    case DRV_VFO_READ:
        area(dev, AR3000_AREA_TRIES) = 0;
        return ar3000_start_command(dev, AR3000_STATE_VFO_READ);
    case DRV_VFO_WRITE:
        area(dev, AR3000_AREA_TRIES) = 0;
        copy_request(dev, pointer);
        return ar3000_start_command(dev, AR3000_STATE_VFO_WRITE);
    case DRV_SPECTRUM:
        copy_request(dev, pointer);
        return ar3000_start_command(dev, AR3000_STATE_SWEEP_TUNE);
    case DRV_OP_8:
    case DRV_RAW_COMMAND:
    case DRV_CHECK_CHANNEL:
        return SCAN_E_NOT_SUPPORTED;
    case DRV_CHECK_FREQ:
        return ar3000_check_frequency(dev, engine, record);
    case DRV_MONITOR:
        copy_request(dev, pointer);
        return ar3000_start_command(dev, AR3000_STATE_MONITOR);
    case DRV_BREAK: {
        const BYTE state = dev->driver_state;
        if ((state >= 100 && state <= 109) || (state >= 200 && state <= 209)) dev->stop_request = 255;
        return SCAN_OK;
    }
    case DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_SETTLE:
        if (record == nullptr) return 0xFFFF;
        return a ? ar3000a_tune(dev, engine, record) : ar3000_tune(dev, engine, record);
    case DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_CONFIRM:
        return sample_more(dev, engine);
    case DRV_SCAN_MODE_BASE + SCAN_MODE_HIT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_HANG:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_FOLLOW:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_TONE_WAIT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_TONE_RECHECK:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_LEVEL_WINDOW:
        return sample(dev, engine);
    default:
        return SCAN_OK;
    }
}
