#include "drivers/professional/dfp_processor.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_slot.h"
#include "drivers/professional/command_line.h"
#include "drivers/professional/dfinder_driver.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr driver_model_defaults dfp_defaults = {2400, 3, 0, 20, 100, 25, 10, 20, 100, 2, 10000000};
constexpr long default_delay = 2000;
constexpr std::size_t bearing_record_length = 16;

BYTE* vfo_bytes(scan_vfo_record& vfo) {
    return reinterpret_cast<BYTE*>(&vfo);
}

long dfp_processor_done(device* dev) {
    device_command_done(dev);
    return -1;
}

bool dfp_processor_replied(const device* dev) {
    return dev->reply_flag != 0;
}

bool flag(const device* dev, DWORD bit) {
    return (dev->link_control_1 & bit) != 0;
}

// "Repeat": count the reply as seen and go back one state, which sends its command again.
long repeat(device* dev, BYTE& state) {
    dev->reply_flag = 255;
    state = BYTE(state - 1);
    return 1;
}

void send_value(device* dev, const char* format, int value) {
    char text[24];
    std::snprintf(text, sizeof text, format, value);
    dfp_send(dev, text);
}

void send_start(device* dev) {
    dev->link_control_1 &= ~DWORD(DFP_REPLY_BEARING);
    dfp_send(dev, "START\r");
    dev->link_control_1 |= DFP_REPLY_STARTED;
}

// States 101-106: one setting each; an unequal one is sent and copied, an equal one passes.
struct setting {
    std::size_t at;
    int width;
    const char* format;
};
constexpr setting settings[] = {
    {DFP_VFO_MODE, 1, "MODE=%02u\r"},       {DFP_VFO_IF_BANDWIDTH, 1, "IFBW=%02u\r"},
    {DFP_VFO_FINE_TUNE, 2, "FT=%04d\r"},    {DFP_VFO_GAIN, 1, "GAIN=%02u\r"},
    {DFP_VFO_ATTENUATOR, 1, "VATN=%02u\r"}, {DFP_VFO_BAND, 1, "BAND=%02u\r"},
};

long apply_setting(device* dev, BYTE& state) {
    if (state > 101 && !dfp_processor_replied(dev)) {
        state = BYTE(state - 1);
        return default_delay;
    }
    const setting& s = settings[state - 101];
    BYTE* want = vfo_bytes(dev->requested_vfo) + s.at;
    BYTE* have = vfo_bytes(dev->current_vfo) + s.at;
    state = BYTE(state + 1);
    if (std::memcmp(want, have, std::size_t(s.width)) == 0) {
        dev->reply_flag = 255;
        return 1;
    }
    int value = want[0];
    if (s.width == 2) {
        std::int16_t fine = 0;
        std::memcpy(&fine, want, sizeof fine);
        value = fine;
    }
    if (s.at == DFP_VFO_GAIN) value %= 17;
    if (s.at == DFP_VFO_ATTENUATOR) value = value != 0 ? 1 : 0;
    send_value(dev, s.format, value);
    std::memcpy(have, want, std::size_t(s.width));
    return default_delay;
}

long dfp_processor_run_state(device* dev, bool*) {
    BYTE& state = dev->driver_state;
    const dfp_state& dfp = dfp_fields(dev);
    switch (state) {
    case 1:
        dev->link_control_1 = 0;
        dfp_send(dev, "MRESET\r");
        state = 2;
        return 10000;
    case 2:
        if (flag(dev, DFP_REPLY_CLS) && flag(dev, DFP_REPLY_OK)) {
            dfp_send(dev, "STOP\r");
            state = 3;
        }
        return default_delay;
    case 3:
        state = 4;
        return 100;
    case 4:
        dfp_send(dev, "MODEL\r");
        state = 5;
        return default_delay;
    case 5:
        if (!flag(dev, DFP_REPLY_MODEL)) {
            state = 4;
            return 1;
        }
        dfp_send(dev, "STATUS\r");
        state = 6;
        return default_delay;
    case 6:
        if (!flag(dev, DFP_REPLY_STATUS)) {
            state = 5;
            return 1;
        }
        dfp_send(dev, "BAND=00\r");
        state = 7;
        return 10000;
    case 7:
        state = 8;
        return default_delay;
    case 8:
        if (!flag(dev, DFP_REPLY_ANTENNAS)) {
            state = 6;
            return 1;
        }
        dfp_send(dev, "MODE=12\r");
        state = 9;
        return default_delay;
    case 9:
        if (!dfp_processor_replied(dev)) {
            state = 8;
            return 1;
        }
        dfp_send(dev, "IFBW=01\r");
        state = 10;
        return default_delay;
    case 10:
    case 11: {
        if (!dfp_processor_replied(dev)) return repeat(dev, state);
        dfp_send(dev, state == 10 ? "VATN=00\r" : "GAIN=08\r");
        state = BYTE(state + 1);
        return default_delay;
    }
    case 12:
        if (!dfp_processor_replied(dev)) return repeat(dev, state);
        state = 13;
        if (dfp.antenna_count == 0) {
            dev->reply_flag = 255;
            return 1;
        }
        dfp_send(dev, "BAND=01\r");
        return default_delay;
    case 13:
        if (!dfp_processor_replied(dev)) return repeat(dev, state);
        send_start(dev);
        state = 14;
        return 500;
    case 14:
        if (!flag(dev, DFP_REPLY_BEARING)) return repeat(dev, state);
        dev->current_vfo.modulation = 12;
        dev->current_vfo.bandwidth = 1;
        vfo_bytes(dev->current_vfo)[DFP_VFO_BAND] = 2;
        return dfp_processor_done(dev);
    case 100:
        dev->link_control_1 = 0;
        dfp_send(dev, "STOP\r");
        state = 101;
        return 100;
    case 101:
    case 102:
    case 103:
    case 104:
    case 105:
    case 106:
        return apply_setting(dev, state);
    case 107:
        send_start(dev);
        state = 108;
        return default_delay;
    case 108:
        if (flag(dev, DFP_REPLY_BEARING)) return dfp_processor_done(dev);
        state = 107;
        return 100;
    default:
        state = 0;
        return -1;
    }
}

bool read_number(const char*& p, int* value) {
    if (*p < '0' || *p > '9') return false;
    // Every number of the processor's lists fits 16 bits; a longer run of digits is held at
    // the top of that range instead of overflowing.
    constexpr int largest = 0xFFFF;
    *value = 0;
    while (*p >= '0' && *p <= '9') {
        const int digit = *p++ - '0';
        *value = *value > (largest - digit) / 10 ? largest : *value * 10 + digit;
    }
    return true;
}

void dfp_processor_skip_blanks(const char*& p) {
    while (*p == ' ')
        ++p;
}

void parse_antennas(device* dev, const char* p) {
    dfp_state& dfp = dfp_fields(dev);
    dfp.antenna_count = 0;
    // The list has room for 16 entries; the processor's further ones are left out.
    while (dfp.antenna_count < DFP_ANTENNA_LIMIT) {
        dfp_processor_skip_blanks(p);
        if (*p == 0) return;
        const char* comma = std::strchr(p, ',');
        if (comma == nullptr) return;
        p = comma + 1;
        dfp_processor_skip_blanks(p);
        if (*p == 0) return;
        int low = 0;
        int high = 0;
        read_number(p, &low);
        dfp.antenna_low[dfp.antenna_count] = WORD(low);
        if (*p != '-') return;
        ++p;
        read_number(p, &high);
        dfp.antenna_high[dfp.antenna_count] = WORD(high);
        dfp.antenna_extra[dfp.antenna_count] = 0;
        if (*p == '/') {
            ++p;
            const bool negative = *p == '-';
            if (negative) ++p;
            int extra = 0;
            read_number(p, &extra);
            dfp.antenna_extra[dfp.antenna_count] = std::int16_t(negative ? -extra : extra);
        }
        ++dfp.antenna_count;
    }
}

bool four_digits(const char* p, int* value) {
    *value = 0;
    for (int i = 0; i < 4; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
        *value = *value * 10 + (p[i] - '0');
    }
    return true;
}

// A 'B' line: exactly 16 characters, 'B', P, Q, 'S' or 'T', two digits, four more.
void parse_bearing(device* dev, const char* line) {
    if (std::strlen(line) != bearing_record_length) return;
    int p = 0;
    int q = 0;
    const char marker = line[9];
    if (!four_digits(line + 1, &p) || !four_digits(line + 5, &q) || (marker != 'S' && marker != 'T')) return;
    if (line[10] < '0' || line[10] > '9' || line[11] < '0' || line[11] > '9') return;
    dfp_state& dfp = dfp_fields(dev);
    const WORD v = WORD((line[10] - '0') * 10 + (line[11] - '0'));
    (marker == 'S' ? dfp.s_value : dfp.t_value) = v;
    const dfp_bearing b = dfp_bearing_of(p, q);
    dfp.bearing_deg = b.degrees;
    dfp.quality_pct = b.quality;
    dfp.bearing_tick = engine_tick_now();
    df_set_bearing_tenths(dev, WORD(b.degrees * 10.0f));
    scan_bearing_record record{};
    record.bearing = b.degrees;
    record.quality = b.quality;
    record.reading_2 = float(dfp.s_value);
    record.reading_3 = float(dfp.t_value);
    record.flags = BEARING_FLAG_VALID | (b.out ? DWORD(BEARING_FLAG_OUT_OF_RANGE) : 0u);
    dev->link_control_1 |= DFP_REPLY_BEARING;
    df_queue_bearing(dev, record);
}

} // namespace

dfp_bearing dfp_bearing_of(int p, int q) {
    dfp_bearing b{};
    b.out = p <= 2 || p >= 4094 || q <= 2 || q >= 4094;
    // Single precision throughout, as the processor's own figures are.
    const float y = float(p - 2048);
    const float x = float(q - 2048) + 0.0001f;
    float degrees = std::atan2(y, x) / 3.1415927f * 180.0f;
    if (degrees < 0.0f) degrees += 360.0f;
    if (degrees >= 360.0f) degrees -= 360.0f;
    b.degrees = degrees;
    const float length = std::sqrt(y * y + x * x);
    if (length > 2040.0f) b.out = true;
    b.quality = length / 2896.31f * 100.0f;
    return b;
}

void dfp_send(device* dev, const char* text) {
    port_slot* slot = device_port_slot(dev);
    for (const char* c = text; *c != 0; ++c) {
        if (dev->transmit_index == 0 && slot != nullptr)
            port_tx_put(&slot->snapshot, WORD(PORT_ITEM_PAUSE + (dev->CmdDelay & 0xFF)));
        if (*c == '\r') {
            if (slot != nullptr) {
                port_tx_put(&slot->snapshot, '\r');
                port_tx_put(&slot->snapshot, WORD((PORT_ITEM_KIND_END << 8) | '\n'));
            }
            dev->reply_flag = 0;
            dev->transmit_index = 0;
            if (dev->CmdDelay != 0 && slot != nullptr)
                port_tx_put(&slot->snapshot, WORD(PORT_ITEM_PAUSE + (dev->CmdDelay & 0xFF)));
            continue;
        }
        if (slot != nullptr) port_tx_put(&slot->snapshot, BYTE(*c));
        device_cmd_putc(dev, *c);
    }
}

void dfp_parse_reply(device* dev, const char* line) {
    if (line[0] == 'A') return;
    if (std::strncmp(line, "OK", 2) == 0) {
        dev->link_control_1 |= DFP_REPLY_OK;
    } else if (std::strncmp(line, "DFP", 3) == 0) {
        dfp_fields(dev).model_format = 1;
        dev->link_control_1 |= DFP_REPLY_MODEL;
    } else if (std::strncmp(line, "CLS", 3) == 0) {
        dev->link_control_1 |= DFP_REPLY_CLS;
    } else if (line[0] == 'S') {
        dev->link_control_1 |= DFP_REPLY_STATUS;
    } else if (line[0] == 'C') {
        if (std::strncmp(line + 1, "ANT UNKNOWN", 11) != 0) parse_antennas(dev, line + 1);
        dev->link_control_1 |= DFP_REPLY_ANTENNAS;
    } else if (line[0] == 'B') {
        // Bearings stream on whatever runs; only the first after "START" answers it.
        const bool answers = flag(dev, DFP_REPLY_STARTED);
        dev->link_control_1 &= ~DWORD(DFP_REPLY_STARTED);
        parse_bearing(dev, line);
        if (!answers) return;
    } else {
        return;
    }
    dev->reply_flag = 255;
    device_step_cancel(dev);
    if (dev->driver_state != 0) device_step_arm(dev, 1, dfp_step);
}

void dfp_receive(void*, device* dev) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    char* line = device_reply_line(dev);
    for (WORD item = port_rx_get(&slot->snapshot); item != PORT_RX_EMPTY;
         item = port_rx_get(&slot->snapshot)) {
        const char byte = char(item & 0xFF);
        if ((item & 0xA00) || byte == '\n') {
            dev->receive_index = 0;
            continue;
        }
        if (byte == 0 || byte == 7) continue;
        if (dev->receive_index >= DEVICE_LINE_LIMIT) dev->receive_index = 0;
        if (byte == '\r') {
            line[dev->receive_index] = 0;
            // The line is taken from its first byte after a CR of the previous line.
            const char* text = line[0] == '\r' ? line + 1 : line;
            dfp_parse_reply(dev, text);
            line[0] = '\r';
            dev->receive_index = 1;
            continue;
        }
        line[dev->receive_index] = byte;
        dev->receive_index = WORD(dev->receive_index + 1);
    }
}

void dfp_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), dfp_step, dfp_processor_run_state);
}

WORD dfp_channel_hook(device* dev, scan_engine*, const scan_vfo_record* channel) {
    dev->status_word = 1;
    dev->link_control_1 = 0;
    if (channel != nullptr) std::memcpy(&dev->current_vfo, channel, sizeof *channel);
    return 0;
}

WORD dfp_open(device* dev) {
    driver_fill_defaults(dev, dfp_defaults);
    if (dev->Signal == 0) dev->Signal = 2;
    std::memset(&dfp_fields(dev), 0, sizeof(dfp_state));
    dfp_fields(dev).model_format = 1;
    dev->Flags |= DEVICE_FLAG_LONG_WAIT;
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    dev->receive_index = 0;
    dev->transmit_index = 0;
    port_set_receive_callbacks(slot, dfp_receive, nullptr, dev);
    dev->driver_state = 1;
    device_step_arm(dev, 10, dfp_step);
    return SCAN_OK;
}

WORD dfp_driver_proc(int op, device* dev, void* engine, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    switch (op) {
    case DRV_OPEN:
        return dfp_open(dev);
    case DRV_CLOSE:
    case DRV_STOP:
        // The sequence ends silently; nothing may run on a record whose slot goes.
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_EPILOG:
        device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, 0);
        return SCAN_OK;
    case DRV_VFO_WRITE:
        driver_copy_record(&dev->requested_vfo, pointer);
        return driver_command_start(dev, 100, dfp_step);
    case DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_SETTLE:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_VOICE_TUNE:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_VOICE_SETTLE:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_CC_RETURN:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_CC_RETURN_SETTLE:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_CC_TUNE:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_CC_SETTLE:
        return dfp_channel_hook(dev, static_cast<scan_engine*>(engine),
                                static_cast<const scan_vfo_record*>(pointer));
    default:
        return SCAN_OK;
    }
}
