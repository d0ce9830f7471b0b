// The X-Sweeper: entry, open, send routines, reply table, tuning and scan hooks; the command
// state machine is in xsweeper_states.cpp.
#include "drivers/professional/xsweeper.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_layer.h"
#include "core/port_slot.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/common/open_sequence.h"
#include "drivers/common/scan_hooks.h"
#include "drivers/professional/command_line.h"
#include "drivers/professional/rx3x0.h"
#include "win/clock.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr driver_model_defaults defaults_xsweeper = {19200, 3, 1, 10, 10, 0, 0, 4, 0, 1, 10000000};
constexpr DWORD settle_at_9600_us = 4584; // four characters

// The replies holding one integer for a byte of the readings.
struct byte_reply {
    char tag[3];
    std::size_t at;
    DWORD bit;
};
constexpr byte_reply byte_replies[] = {
    {"AH", offsetof(xsweeper_readings, ah_value), 0x4},
    {"AS", offsetof(xsweeper_readings, as_value), 0x40},
    {"BK", offsetof(xsweeper_readings, bk_value), 0x80},
    {"DB", offsetof(xsweeper_readings, db_value), 0x100},
    {"DC", offsetof(xsweeper_readings, dc_value), 0x200},
    {"DP", offsetof(xsweeper_readings, dp_value), 0x400},
    {"FS", offsetof(xsweeper_readings, fs_value), 0x800},
    {"FD", offsetof(xsweeper_readings, fd_value), 0x1000},
    {"HD", offsetof(xsweeper_readings, hd_value), 0x2000},
    {"MD", offsetof(xsweeper_readings, hd_value), 0x2},
    {"SH", offsetof(xsweeper_readings, sh_value), 0x10000},
    {"SP", offsetof(xsweeper_readings, sp_value), 0x20000},
};
constexpr const char* frequency_replies[] = {"AF", "CF", "LF", "MF", "VF"};
constexpr const char* signal_replies[] = {"LS", "MS", "SG"};
constexpr const char* xsweeper_plain_replies[] = {"MC", "MH", "ML", "MT", "TD"};

template <std::size_t N> bool is_one_of(const char* tag, const char* const (&tags)[N]) {
    for (const char* t : tags)
        if (std::strncmp(tag, t, 2) == 0) return true;
    return false;
}

// Skips one separator character, never the line's end.
void skip_one(const char** p) {
    if (**p != 0) ++*p;
}

void parse_location(device* dev, const char* p) {
    xsweeper_readings& x = xsweeper_fields(dev);
    x.lat_degrees = BYTE(reply_parse_int(dev, &p));
    skip_one(&p);
    std::int32_t minutes = rx3x0_read_fixed(dev, &p, 2);
    if (*p == 'S') minutes = -minutes;
    x.lat_minutes = std::int16_t(minutes);
    skip_one(&p);
    x.lon_degrees = BYTE(reply_parse_int(dev, &p));
    skip_one(&p);
    minutes = rx3x0_read_fixed(dev, &p, 2);
    if (*p == 'W') minutes = -minutes;
    x.lon_minutes = std::int16_t(minutes);
}

void parse_time(device* dev, const char* p) {
    xsweeper_readings& x = xsweeper_fields(dev);
    x.lt_value1 = BYTE(reply_parse_int(dev, &p));
    skip_one(&p);
    x.lt_value2 = BYTE(reply_parse_int(dev, &p));
    skip_one(&p);
    x.lt_value3 = BYTE(reply_parse_int(dev, &p));
    for (int i = 0; i < 3; ++i)
        skip_one(&p);
    x.lt_value4 = BYTE(reply_parse_int(dev, &p));
    skip_one(&p);
    x.lt_value5 = BYTE(reply_parse_int(dev, &p));
    skip_one(&p);
    x.lt_value6 = WORD(reply_parse_int(dev, &p));
}

// The bits of one reply line; 0 when it is not one of the table's.
DWORD xsweeper_parse_tagged(device* dev, const char* line) {
    xsweeper_readings& x = xsweeper_fields(dev);
    const char* p = line + 2;
    if (is_one_of(line, frequency_replies)) {
        dev->current_vfo.frequency = DWORD(rx3x0_read_fixed(dev, &p, 6));
        if (line[0] == 'C') x.center_frequency = dev->current_vfo.frequency;
        return 0x1;
    }
    for (const byte_reply& reply : byte_replies)
        if (std::strncmp(line, reply.tag, 2) == 0) {
            reinterpret_cast<BYTE*>(&x)[reply.at] = BYTE(reply_parse_int(dev, &p));
            return reply.bit;
        }
    if (is_one_of(line, signal_replies)) {
        dev->signal = BYTE(reply_parse_int(dev, &p) * 4);
        return 0x10;
    }
    if (is_one_of(line, xsweeper_plain_replies)) return 0x20;
    if (std::strncmp(line, "IDXSW", 5) == 0) {
        // Three two-digit numbers, read only as far as the line goes.
        p = line + 5;
        for (BYTE& number : x.idxsw) {
            number = 0;
            for (int digit = 0; digit < 2 && *p >= '0' && *p <= '9'; ++digit, ++p)
                number = BYTE(number * 10 + (*p - '0'));
        }
        return 0x4000;
    }
    if (std::strncmp(line, "LC", 2) == 0) {
        parse_location(dev, p);
        return 0x200000;
    }
    if (std::strncmp(line, "LT", 2) == 0) {
        parse_time(dev, p);
        return 0x100000;
    }
    if (std::strncmp(line, "LM", 2) == 0 || std::strncmp(line, "MY", 2) == 0) {
        dev->current_vfo.channel_number = WORD(reply_parse_int(dev, &p));
        return 0x8000;
    }
    if (std::strncmp(line, "SQ", 2) == 0) {
        dev->squelch_open = reply_parse_int(dev, &p) != 0 ? 255 : 0;
        return 0x8;
    }
    if (std::strncmp(line, "OK", 2) == 0) return 0x80000;
    return 0;
}

void add_reading(scan_engine* engine, BYTE reading, bool smoothing) {
    if (engine == nullptr) return;
    aor_smooth_reading(engine, reading, engine->signal_obs == 0 && !smoothing);
}

void send_squelch_query(device* dev) {
    xsweeper_send_text(dev, "SQ?\r");
    xsweeper_fields(dev).query_tick = engine_tick_now();
}

} // namespace

// ---- Send routines -------------------------------------------------------------------------

void xsweeper_flush(device* dev) {
    const WORD index = dev->transmit_index; // a copy: the field is packed
    const WORD length = index < DEVICE_LINE_SIZE ? index : DEVICE_LINE_LIMIT;
    if (length == 0) return;
    dev->transmit_index = 0;
    dev->reply_flag = 0;
    dev->link_control_1 = 0;
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr || port_tx_room(&slot->snapshot) < length) return;
    const char* line = device_cmd_line(dev);
    for (WORD i = 0; i < length; ++i)
        port_tx_put(&slot->snapshot, WORD((i + 1 == length ? PORT_ITEM_KIND_END << 8 : 0) | BYTE(line[i])));
}

void xsweeper_putc(device* dev, char c) {
    device_cmd_putc(dev, c);
    if (c == '\r') xsweeper_flush(dev);
}

void xsweeper_send_text(device* dev, const char* text) {
    if (dev->transmit_index >= DEVICE_LINE_SIZE) dev->transmit_index = 0;
    for (; text != nullptr && *text != 0; ++text)
        xsweeper_putc(dev, *text);
}

void xsweeper_send_int(device* dev, const char* text, int value, int width) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%0*d\r", width, value);
    xsweeper_send_text(dev, text);
    xsweeper_send_text(dev, digits);
}

void xsweeper_send_freq_khz(device* dev, const char* text, DWORD hertz) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%04u.%03u\r", unsigned(hertz / 1000000),
                  unsigned(hertz % 1000000 / 1000));
    xsweeper_send_text(dev, text);
    xsweeper_send_text(dev, digits);
}

void xsweeper_send_freq_hz(device* dev, const char* text, DWORD hertz) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%04u.%06u\r", unsigned(hertz / 1000000), unsigned(hertz % 1000000));
    xsweeper_send_text(dev, text);
    xsweeper_send_text(dev, digits);
}

void xsweeper_query_memory(device* dev, const char* tag, unsigned number) {
    char text[24];
    std::snprintf(text, sizeof text, "%s%05u?\r", tag, number);
    xsweeper_send_text(dev, text);
}

// ---- Replies -------------------------------------------------------------------------------

void xsweeper_parse(device* dev, const char* line) {
    if (line == nullptr || line[0] == 0) return;
    dev->reply_flag = 255;
    device_step_cancel(dev);
    if (dev->driver_state != 0) device_step_arm(dev, 1, xsweeper_step);
    if (line[0] < 'A' || line[0] > 'V' || line[1] == 0) return;
    const DWORD bits = xsweeper_parse_tagged(dev, line);
    if (bits != 0) dev->link_control_1 |= bits | XSWEEPER_REPLY_ANY;
}

void xsweeper_receive(void*, device* dev) {
    rx3x0_receive_lines(dev, false, xsweeper_parse);
}

// ---- Tuning and hooks ----------------------------------------------------------------------

void xsweeper_tune(device* dev, scan_vfo_record* record) {
    record->flags = WORD(record->flags & ~1u);
    if (record->frequency != dev->current_vfo.frequency) {
        xsweeper_send_freq_khz(dev, "VF", record->frequency);
        dev->current_vfo.frequency = record->frequency;
    }
    std::memcpy(&dev->current_vfo, record, sizeof dev->current_vfo);
}

DWORD xsweeper_settle_ms(const device* dev) {
    // An unset rate (0) scales nothing rather than dividing by it.
    const DWORD wire_us = wire_time_at_baud(settle_at_9600_us, dev->Baud);
    return (wire_us + 1000u * dev->MinDwell + 1000u * dev->MaxLockup) / 1000u + 1;
}

namespace {

WORD channel_step(device* dev, scan_engine* engine, scan_vfo_record* record) {
    if (dev->driver_state != 0 || record == nullptr) return 0xFFFF;
    xsweeper_tune(dev, record);
    dev->squelch_open = 0;
    dev->signal = 0;
    dev->link_control_1 = 0;
    dev->link_control_2 = 0;
    const DWORD due = engine_tick_now() + xsweeper_settle_ms(dev);
    if (engine != nullptr) engine->next_sample_tick = due;
    xsweeper_readings& x = xsweeper_fields(dev);
    x.query_tick = due > 500 ? due - 500 : 0;
    x.sample_reading = 0;
    dev->sample_counter = 0;
    return 0;
}

BYTE xsweeper_sample(device* dev, scan_engine* engine) {
    xsweeper_readings& x = xsweeper_fields(dev);
    if (dev->link_control_1 & XSWEEPER_REPLY_SQUELCH) {
        dev->link_control_1 &= ~DWORD(XSWEEPER_REPLY_SQUELCH);
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        if (dev->squelch_open == 0) {
            x.sample_reading = 0;
            dev->sample_counter = aor_counted_up(dev->sample_counter);
            return 0;
        }
        dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
        if (x.sample_reading == 0) x.sample_reading = 1;
    }
    if (dev->link_control_1 & XSWEEPER_REPLY_SIGNAL) {
        dev->link_control_1 &= ~DWORD(XSWEEPER_REPLY_SIGNAL);
        x.sample_reading = dev->squelch_open != 0 ? (dev->signal != 0 ? dev->signal : 1) : 0;
        add_reading(engine, x.sample_reading, false);
    }
    if (dev->driver_state != 0) return x.sample_reading;
    const DWORD now = engine_tick_now();
    if (TickBefore(now, x.query_tick)) x.query_tick = now;
    const bool polling_mode = engine != nullptr && engine->mode > 4 && engine->mode != 14;
    if (now - x.query_tick > 99 && (polling_mode || dev->sample_counter < dev->ObsReqd))
        send_squelch_query(dev);
    return x.sample_reading;
}

BYTE sample_meas(device* dev, scan_engine* engine) {
    xsweeper_readings& x = xsweeper_fields(dev);
    if ((dev->link_control_1 & XSWEEPER_REPLY_SQUELCH) && engine != nullptr) {
        dev->link_control_1 &= ~DWORD(XSWEEPER_REPLY_SQUELCH);
        x.sample_reading = dev->signal;
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        if (dev->squelch_open == 0) {
            x.sample_reading = 0;
            aor_measure_closed(dev, engine);
            return 0;
        }
        dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
        if (x.sample_reading == 0) x.sample_reading = 1;
        add_reading(engine, x.sample_reading, engine->meas_continue != 0);
        if (engine->signal_obs >= dev->ObsReqd) return x.sample_reading;
    }
    if (dev->driver_state != 0) return x.sample_reading;
    const DWORD now = engine_tick_now();
    if (TickBefore(now, x.query_tick)) x.query_tick = now;
    if (dev->sample_counter < dev->ObsReqd) send_squelch_query(dev);
    return x.sample_reading;
}

WORD xsweeper_start(device* dev, BYTE state, const void* record) {
    if (record != nullptr) driver_copy_record(&dev->requested_vfo, record);
    return driver_command_start(dev, state, xsweeper_step);
}

} // namespace

// ---- Entry ---------------------------------------------------------------------------------

WORD xsweeper_open(device* dev) {
    driver_fill_defaults(dev, defaults_xsweeper);
    std::memset(&xsweeper_fields(dev), 0, sizeof(xsweeper_readings));
    const WORD started = driver_open_sequence_start(dev, xsweeper_receive, nullptr, 1, xsweeper_step);
    if (started == SCAN_OK) dev->Signal = 0;
    return started;
}

WORD xsweeper_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    scan_vfo_record* record = static_cast<scan_vfo_record*>(pointer);
    switch (op) {
    case DRV_OPEN:
        return xsweeper_open(dev);
    case DRV_CLOSE:
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_EPILOG:
        return xsweeper_start(dev, 190, nullptr);
    case DRV_MEM_READ:
    case DRV_MEM_TO_VFO:
        if (record != nullptr && record->channel_number > XSWEEPER_LAST_MEMORY_READ)
            return SCAN_E_BAD_ARGUMENT;
        return xsweeper_start(dev, 20, pointer);
    case DRV_MEM_WRITE:
    case DRV_VFO_TO_MEM:
        if (record != nullptr && record->channel_number > XSWEEPER_LAST_MEMORY_WRITE)
            return SCAN_E_BAD_ARGUMENT;
        return xsweeper_start(dev, 40, pointer);
    case DRV_VFO_READ:
        return xsweeper_start(dev, 60, nullptr);
    case DRV_VFO_WRITE:
        return xsweeper_start(dev, 80, pointer);
    case DRV_SPECTRUM:
        return xsweeper_start(dev, 110, pointer);
    case DRV_MONITOR:
        dev->stop_request = 0;
        return xsweeper_start(dev, 150, pointer);
    case DRV_RAW_COMMAND: {
        // Bounded by the command line: a longer copy would run past it.
        const WORD loaded = rx3x0_raw_command_load(dev, static_cast<const char*>(pointer));
        if (loaded != SCAN_OK) return loaded;
        xsweeper_flush(dev);
        return xsweeper_start(dev, 200, nullptr);
    }
    case DRV_STOP:
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_BREAK: {
        const BYTE state = dev->driver_state;
        if ((state >= 100 && state <= 119) || (state >= 150 && state <= 159)) dev->stop_request = 255;
        return SCAN_OK;
    }
    case DRV_CHECK_FREQ:
        if (record == nullptr) return 0;
        if (record->frequency >= 30000000 && record->frequency < 3000000000u) return 0;
        record->frequency = 10000000;
        return 1;
    case DRV_OP_8:
    case DRV_CHECK_CHANNEL:
    case DRV_GET_VOLUME:
    case DRV_SET_VOLUME:
    case DRV_GET_VSC:
    case DRV_SET_VSC:
    case DRV_GET_SQUELCH:
    case DRV_SET_SQUELCH:
    case DRV_GET_DSP:
        return SCAN_E_NOT_SUPPORTED;
    default: {
        static constexpr scan_hook_table hooks = {
            [](device* d, scan_engine* e, scan_vfo_record* r, BYTE) -> WORD { return channel_step(d, e, r); },
            [](device* d, scan_engine* e, BYTE) -> WORD { return xsweeper_sample(d, e); },
            [](device* d, scan_engine* e) -> WORD { return sample_meas(d, e); },
        };
        return scan_hook_run(hooks, op, dev, engine, record);
    }
    }
}
