#include "drivers/professional/dfinder_driver.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_slot.h"
#include "core/scan_core.h"
#include "drivers/professional/command_line.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr BYTE identified_type = 111;
constexpr BYTE reversed_type = 112;
constexpr BYTE numbered_type = 113;
constexpr long dfinder_driver_reply_wait_ms = 5000;
constexpr driver_model_defaults dfinder_defaults = {0, 3, 0, 20, 100, 25, 5, 20, 100, 2, 10000000};

// The identification commands of each model, one per state from state 2; 0 ends the list.
constexpr WORD model_5911_commands[] = {1, 3, 16, 26, 42, 52, 61, 63, 74, 81, 472, 0};
constexpr WORD model_5931_commands[] = {1, 3, 16, 26, 42, 52, 61, 63, 74, 92, 81, 472, 0};

bool dfinder_driver_all_digits(const char* line, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (line[i] < '0' || line[i] > '9') return false;
    return true;
}

void step_soon(device* dev) {
    device_step_cancel(dev);
    if (dev->driver_state != 0) device_step_arm(dev, 1, dfinder_step);
}

long dfinder_driver_done(device* dev) {
    device_command_done(dev);
    return -1;
}

// Without a reply: count it as seen and go back one state in 1 ms, which sends again.
long back_one(device* dev, BYTE& state) {
    dev->reply_flag = 255;
    state = BYTE(state - 1);
    return 1;
}

long dfinder_driver_run_state(device* dev, bool*) {
    BYTE& state = dev->driver_state;
    dfinder_area& df = dfinder_fields(dev);
    const bool replied = dev->reply_flag != 0;
    if (state == 1) {
        dfinder_send_number(dev, 31);
        state = 2;
        return dfinder_driver_reply_wait_ms;
    }
    if (dev->Type == identified_type && state >= 2 && state <= 14) {
        if (!replied) return back_one(dev, state);
        const WORD* table = df.df_model == 1   ? model_5911_commands
                            : df.df_model == 2 ? model_5931_commands
                                               : nullptr;
        const std::size_t count =
            df.df_model == 1 ? std::size(model_5911_commands) : std::size(model_5931_commands);
        if (table == nullptr || std::size_t(state - 2) >= count || table[state - 2] == 0)
            return dfinder_driver_done(dev);
        dfinder_send_number(dev, table[state - 2]);
        state = BYTE(state + 1);
        return dfinder_driver_reply_wait_ms;
    }
    switch (state) {
    case 100: {
        dev->link_control_1 = 0;
        WORD command = 0;
        std::memcpy(&command, reinterpret_cast<const BYTE*>(&dev->requested_vfo) + 74, sizeof command);
        dfinder_send_number(dev, command);
        state = 101;
        return dfinder_driver_reply_wait_ms;
    }
    case 101:
        if (!replied) return back_one(dev, state);
        dfinder_send_number(dev, 33);
        state = 102;
        return dfinder_driver_reply_wait_ms;
    case 102:
        if (!replied) return back_one(dev, state);
        return dfinder_driver_done(dev);
    default:
        state = 0;
        return -1;
    }
}

void counted_reply(device* dev) {
    dev->reply_flag = 255;
    step_soon(dev);
}

} // namespace

WORD df_bearing_tenths(const device* dev) {
    WORD value;
    std::memcpy(&value, dev->reserved_191, sizeof value);
    return value;
}

void df_set_bearing_tenths(device* dev, WORD tenths) {
    std::memcpy(dev->reserved_191, &tenths, sizeof tenths);
}

void df_queue_bearing(device* dev, scan_bearing_record record) {
    std::uint64_t stamp = 0;
    if (engine_precise_time(&stamp)) record.flags |= BEARING_FLAG_GPS_TIME;
    record.time_stamp = stamp;
    record.frequency = dev->current_vfo.frequency;
    record.channel_tag = std::uint32_t(dev->current_vfo.channel_tag);
    // A full pool drops the record; the client still hears of the bearing.
    device_bearing_push(dev, &record);
    device_notify(dev, WM_SCAN_BEARING, dev->device_number, df_bearing_tenths(dev));
}

void dfinder_report_bearing(device* dev, WORD bearing) {
    dfinder_area& df = dfinder_fields(dev);
    df_set_bearing_tenths(dev, WORD(bearing * 10));
    df.df_bearing = float(bearing);
    df.df_weight = 1.0f;
    df.df_digit = 0;
    df.df_spare = 0;
    df.df_bearing_tick = engine_tick_now();
    scan_bearing_record record{};
    record.bearing = float(bearing);
    record.quality = 1.0f;
    record.flags = BEARING_FLAG_VALID;
    if (df.df_new_start != 0) {
        record.flags |= BEARING_FLAG_NEW_START;
        df.df_new_start = 0;
    }
    dev->link_control_1 |= DFINDER_REPLY_BEARING;
    df_queue_bearing(dev, record);
}

void dfinder_parse_bearing(device* dev, const char* line) {
    if (std::strlen(line) != 3 || !dfinder_driver_all_digits(line, 3)) return;
    const WORD bearing = WORD((line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0'));
    if (bearing >= 360) return;
    dev->link_control_1 |= DFINDER_REPLY_BEARING;
    dfinder_report_bearing(dev, bearing);
}

void dfinder_parse_reversed(device* dev, const char* line) {
    if (std::strlen(line) != 3 || !dfinder_driver_all_digits(line, 3)) return;
    const WORD bearing = WORD((line[0] - '0') + (line[1] - '0') * 10 + (line[2] - '0') * 100);
    // Type 113 answers its commands with nothing but its bearing lines, so one counts as the
    // reply; without it a command number would be sent again for ever and never followed by 33.
    if (dev->Type == numbered_type) counted_reply(dev);
    if (bearing >= 360) return;
    dfinder_report_bearing(dev, bearing);
}

void dfinder_parse_reply(device* dev, const char* line) {
    dfinder_area& df = dfinder_fields(dev);
    const std::size_t length = std::strlen(line);
    if (std::strncmp(line, "Hardware", 8) == 0) {
        if (std::strstr(line, "5911") != nullptr) df.df_model = 1;
        if (std::strstr(line, "5931") != nullptr) df.df_model = 2;
        dev->link_control_1 |= DFINDER_REPLY_OK;
        return counted_reply(dev);
    }
    switch (length) {
    case 1:
        if (line[0] < '0' || line[0] > ':') return;
        df.df_digit = WORD(line[0] - '0');
        dev->link_control_1 |= DFINDER_REPLY_DIGIT;
        return counted_reply(dev);
    case 2:
        if (std::strcmp(line, "NG") == 0) {
            // Refused: the step sends the command again.
            dev->link_control_1 &= ~DWORD(DFINDER_REPLY_OK);
            dev->reply_flag = 0;
            return step_soon(dev);
        }
        if (std::strcmp(line, "OK") == 0) dev->link_control_1 |= DFINDER_REPLY_OK;
        return counted_reply(dev);
    case 3: {
        if (!dfinder_driver_all_digits(line, 3)) return;
        const WORD bearing = WORD((line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0'));
        if (bearing == 360) {
            // No bearing: the next one starts a transmission.
            df.df_new_start = 255;
            dev->link_control_1 &= ~DWORD(DFINDER_REPLY_BEARING);
            return;
        }
        if (bearing > 360) return;
        dev->link_control_1 |= DFINDER_REPLY_BEARING;
        dfinder_report_bearing(dev, bearing);
        return counted_reply(dev);
    }
    case 4:
        return;
    default:
        if (std::strcmp(line, "Software") == 0) dev->link_control_1 |= DFINDER_REPLY_OK;
        return counted_reply(dev);
    }
}

void dfinder_receive(void*, device* dev) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    char* line = device_reply_line(dev);
    for (WORD item = port_rx_get(&slot->snapshot); item != PORT_RX_EMPTY;
         item = port_rx_get(&slot->snapshot)) {
        if (item & 0xA00) {
            dev->receive_index = 0;
            continue;
        }
        const char byte = char(item & 0xFF);
        if (byte == '\n') continue;
        if (dev->receive_index >= DEVICE_LINE_LIMIT) dev->receive_index = 0;
        if (byte != '\r') {
            line[dev->receive_index] = byte;
            dev->receive_index = WORD(dev->receive_index + 1);
            continue;
        }
        line[dev->receive_index] = 0;
        dev->receive_index = 0;
        if (dev->Type == identified_type)
            dfinder_parse_reply(dev, line);
        else if (dev->Type == reversed_type || dev->Type == numbered_type)
            dfinder_parse_reversed(dev, line);
        else
            dfinder_parse_bearing(dev, line);
    }
}

void dfinder_send_number(device* dev, WORD n) {
    port_slot* slot = device_port_slot(dev);
    char text[8];
    std::snprintf(text, sizeof text, "%u", unsigned(n));
    dev->transmit_index = 0; // the echo ends with the carriage return
    dev->reply_flag = 0;
    if (slot == nullptr) return;
    for (const char* c = text; *c != 0; ++c)
        port_tx_put(&slot->snapshot, BYTE(*c));
    port_tx_put(&slot->snapshot, '\r');
    port_tx_put(&slot->snapshot, WORD((PORT_ITEM_KIND_END << 8) | '\n'));
    if (dev->CmdDelay != 0) port_tx_put(&slot->snapshot, WORD(PORT_ITEM_PAUSE + (dev->CmdDelay & 0xFF)));
}

void dfinder_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), dfinder_step, dfinder_driver_run_state);
}

WORD dfinder_open(device* dev) {
    driver_fill_defaults(dev, dfinder_defaults);
    dev->Signal = 2;
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    std::memset(&dfinder_fields(dev), 0, sizeof(dfinder_area));
    dev->receive_index = 0;
    port_set_receive_callbacks(slot, dfinder_receive, nullptr, dev);
    dev->Flags |= DEVICE_FLAG_LONG_WAIT;
    const BYTE type = dev->Type;
    if (type == identified_type || type == numbered_type) {
        if (dev->Baud == 0) dev->Baud = 4800;
        dev->driver_state = type == identified_type ? 1 : 100;
        device_step_arm(dev, 10, dfinder_step);
        return SCAN_OK;
    }
    // Listening finders are ready at once (type 112 too: it has nothing to wait for).
    if (dev->Baud == 0) dev->Baud = type == reversed_type ? 4800 : 2400;
    dev->driver_state = 0;
    device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, 0);
    return SCAN_OK;
}

WORD dfinder_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    dfinder_area& df = dfinder_fields(dev);
    switch (op) {
    case DRV_OPEN:
        return dfinder_open(dev);
    case DRV_CLOSE:
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_EPILOG:
        device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, 0);
        return SCAN_OK;
    case DRV_VFO_WRITE:
        driver_copy_record(&dev->requested_vfo, pointer);
        return driver_command_start(dev, 100, dfinder_step);
    case DRV_SCAN_MODE_BASE + SCAN_MODE_HIT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_FOLLOW:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_VOICE_HIT: {
        const auto* engine = static_cast<const scan_engine*>(engine_pointer);
        const device* receiver = engine != nullptr ? scan_main_device(engine) : nullptr;
        const BYTE open = receiver != nullptr ? receiver->squelch_open : 0;
        if (df.df_squelch_copy == 0 && open != 0) df.df_new_start = 255;
        df.df_squelch_copy = open;
        return SCAN_OK;
    }
    default:
        if (op > 51) df.df_squelch_copy = 0;
        return SCAN_OK;
    }
}
