// The PCR-1000 family driver: entry, open with the rate search, initialisation, sweep,
// monitor, power-off and device recovery.
#include "drivers/icom_opto/pcr1000.h"

#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/library.h"
#include "core/notify.h"
#include "core/port_layer.h"
#include "core/port_slot.h"
#include "core/trace.h"
#include "drivers/aor_uniden/ar5000.h"
#include "win/clock.h"

#include <cstring>

const pcr_receiver pcr1000_receiver = [] {
    pcr_receiver rx = PCR_RECEIVER_BASE;
    rx.step = pcr1000_step;
    return rx;
}();

// The PCR-100 lacks the "J50", "J45", "J43" and "J8" commands and has "J4D".
const pcr_receiver pcr100_receiver = [] {
    pcr_receiver rx = pcr1000_receiver;
    rx.modes = "5262225522252222";
    rx.filters = "2341";
    rx.filter_rule = pcr_filter_rule::pcr100;
    rx.flag_0 = nullptr;
    rx.inverted_92 = nullptr;
    rx.byte_97 = "J4D";
    rx.offset_86 = nullptr;
    rx.j8_group = false;
    return rx;
}();

const pcr_receiver& pcr1000_receiver_of(const device* dev) {
    return dev->Type == PCR100_TYPE ? pcr100_receiver : pcr1000_receiver;
}

namespace {

constexpr driver_model_defaults pcr1000_defaults = {9600, 3, 0, 25, 100, 28, 1, 1, 100, 1, 10000000};
constexpr DWORD baud_search_ms = 3000;

bool is_pcr100(const device* dev) {
    return dev->Type == PCR100_TYPE;
}

DWORD now_tick() {
    return engine_tick_now();
}

void pcr1000_send(device* dev, const char* text) {
    pcr_send_text(dev, pcr1000_receiver_of(dev), text);
}

// A reply came since the last command ended, and it was not a refusal.
bool pcr1000_check(device* dev) {
    return dev->reply_flag != 0 && pcr_byte(dev, PCR_ACK_REFUSED) == 0;
}

void finish_recovery(device* dev) {
    pcr_byte(dev, PCR_RECOVERING) = 0;
    pcr_forget_image(dev);
    scan_vfo_record saved = dev->saved_vfo;
    pcr_write_vfo(dev, pcr1000_receiver_of(dev), &saved);
    trace_write("PCR-1000 Device Recovery", "Done", 28);
    dev->driver_state = 0;
    device_notify(dev, WM_SCAN_RECOVERY_DONE, dev->device_number, 0);
}

void start_recovery(device* dev) {
    dev->saved_vfo = dev->current_vfo;
    pcr_byte(dev, PCR_RECOVERING) = 0xFF;
    trace_write("PCR-1000 Device Recovery", "Starting", dev->driver_state);
    device_notify(dev, WM_SCAN_RECOVERY_START, dev->device_number, 0);
    pcr1000_start_init(dev);
}

// The set-up commands of states 5..19 that only wait for the reply to the one before.
struct setup_command {
    const char* pcr1000;
    const char* pcr100;
    WORD failed_delay;
};

const char* option_command(const device* dev, BYTE option, const char* on, const char* off) {
    (void)dev;
    return option != 0 ? on : off;
}

setup_command setup_of(const device* dev, BYTE state) {
    switch (state) {
    case 5:
        return {"J4140\r\n", "J4140\r\n", 1};
    case 6:
        return {"J5100\r\n", "J5100\r\n", 1};
    case 7:
        return {"J5000\r\n", "J4D00\r\n", 100};
    case 8:
        return {"GE?\r\n", "GE?\r\n", 100};
    case 9:
        return {"J4501\r\n", option_command(dev, dev->Option1, "JA101\r\n", "JA100\r\n"), 100};
    case 10:
        return {"J4600\r\n", option_command(dev, dev->Option2, "JA001\r\n", "JA000\r\n"), 100};
    case 11:
        return {"J4700\r\n", "J4700\r\n", 100};
    case 12:
        return {"J4A80\r\n", "LD82000\r\n", 100};
    case 13:
        return {"J4380\r\n", "J4380\r\n", 100};
    case 14:
        return {"J4080\r\n", "J4080\r\n", 100};
    case 15:
        return {"ME0000100000000000000\r\n", "ME0000100000000000000\r\n", 100};
    case 17:
        return {"J8100\r\n", nullptr, 100};
    case 18:
        return {"J8200\r\n", nullptr, 100};
    default: // 19
        return {"J8300\r\n", nullptr, 100};
    }
}

// What a set-up state does to the image besides its command.
void setup_image(device* dev, BYTE state) {
    scan_vfo_record& image = dev->current_vfo;
    switch (state) {
    case 6:
        pcr_byte(dev, PCR_TONE_INDEX) = 0;
        break;
    case 7:
        pcr_set_vfo_word(&image, PCR_VFO_J43, 0);
        break;
    case 8:
        image.agc = 0;
        break;
    case 9:
        pcr_vfo_byte(&image, PCR_VFO_J4D) = 0;
        break;
    case 10:
        image.attenuation = 0;
        break;
    case 13:
        image.volume = 128;
        break;
    default:
        break;
    }
}

long run_init(device* dev, BYTE& state, bool* again) {
    const DWORD now = now_tick();

    switch (state) {
    case 1:
        if ((dev->link_control_1 & PCR_REPLY_POWER) == 0 && !pcr1000_link_fixed(dev) &&
            dev->reply_flag == 0 &&
            TickDifference(now, pcr_dword(dev, PCR_BAUD_TIME)) > std::int32_t(baud_search_ms)) {
            const DWORD next = DWORD(dev->Baud) * 2;
            pcr1000_set_baud(dev, WORD(next > 38400 ? 9600 : next));
            pcr_set_dword(dev, PCR_BAUD_TIME, now);
            return 1250;
        }
        pcr1000_send(dev, "H101\r\n");
        state = 2;
        return 1250;
    case 2:
        pcr1000_send(dev, "H1?\r\n");
        state = 3;
        return 1250;
    case 3:
        if ((dev->link_control_1 & PCR_REPLY_POWER) != 0 && pcr_byte(dev, PCR_POWER_STATE) == 1) {
            pcr1000_send(dev, "G300\r\n");
            state = 4;
            return 1000;
        }
        state = 1;
        return 10;
    case 4:
        if (!pcr1000_check(dev)) {
            dev->link_control_1 |= PCR_REPLY_POWER;
            state = 3;
            return 1;
        }
        pcr1000_send(dev, "GD?\r\n");
        state = 5;
        return 500;
    case 16:
        if (!pcr1000_check(dev)) break;
        if (!is_pcr100(dev) && (pcr_byte(dev, PCR_GD_VALUE) & 1) != 0) {
            pcr1000_send(dev, "J8001\r\n");
            state = 17;
            return 500;
        }
        dev->reply_flag = 0xFF;
        state = 20;
        return 1;
    case 20:
        if (!pcr1000_check(dev)) break;
        if (is_pcr100(dev)) {
            pcr_byte(dev, PCR_ACK_OK) = 0;
            dev->reply_flag = 0xFF;
        } else {
            pcr1000_send(dev, "JA000\r\n");
        }
        state = 21;
        return 500;
    case 21:
        // Any reply goes on: a radio that acknowledges "JA000" would otherwise hold the
        // initialisation between these two states.
        if (dev->reply_flag != 0) {
            pcr1000_send(dev, "G300\r\n");
            state = 22;
            return 1000;
        }
        state = 20;
        return 100;
    case 22:
        if (!pcr1000_check(dev)) {
            pcr_byte(dev, PCR_ACK_OK) = 0;
            dev->reply_flag = 0xFF;
            state = 21;
            return 100;
        }
        state = 23;
        *again = true;
        return 0;
    case 23: {
        const WORD target = pcr_word(dev, PCR_TARGET_BAUD);
        if (pcr1000_link_fixed(dev) || target == dev->Baud) {
            state = 25;
            return 1;
        }
        pcr1000_send(dev, target == 19200 ? "G104\r\n" : target == 38400 ? "G105\r\n" : "G103\r\n");
        state = 24;
        return 50;
    }
    case 24:
        pcr1000_set_baud(dev, pcr_word(dev, PCR_TARGET_BAUD));
        state = 25;
        return 500;
    case 25:
        pcr1000_send(dev, "H1?\r\n");
        state = 26;
        return 500;
    case 26:
        if ((dev->link_control_1 & PCR_REPLY_POWER) != 0) {
            pcr1000_send(dev, "G301\r\n");
            pcr_set_dword(dev, PCR_PHASE_TIME, now);
            state = 27;
            return 250;
        }
        state = 25;
        return 100;
    case 27:
        if (TickDifference(now, pcr_dword(dev, PCR_PHASE_TIME)) < 500) return 50;
        state = 28;
        *again = true;
        return 0;
    case 28:
        if (pcr_byte(dev, PCR_RECOVERING) != 0)
            finish_recovery(dev);
        else
            device_command_done(dev);
        return -1;
    default: { // 5..15, 17..19
        if (!pcr1000_check(dev)) break;
        const setup_command command = setup_of(dev, state);
        const char* text = is_pcr100(dev) ? command.pcr100 : command.pcr1000;
        if (text != nullptr) pcr1000_send(dev, text);
        setup_image(dev, state);
        // The PCR-100 has no "J4080" and no "J8" commands.
        state = BYTE(state == 13 && is_pcr100(dev) ? 15 : state + 1);
        if (state == 15 && is_pcr100(dev)) dev->reply_flag = 0xFF;
        return 500;
    }
    }
    // A failed check: the state before sends its command again.
    const setup_command command = setup_of(dev, state);
    dev->reply_flag = 0xFF;
    state = BYTE(state - 1);
    return state >= 16 ? 100 : command.failed_delay;
}

// States 100..105: one event per frequency, each tuned with a full VFO write.
long pcr1000_run_sweep(device* dev, BYTE& state) {
    const pcr_receiver& rx = pcr1000_receiver_of(dev);
    scan_vfo_record& request = dev->requested_vfo;
    const DWORD now = now_tick();
    if (state != PCR1000_STATE_SWEEP_ENTRY && pcr_take_abort(dev)) return -1;
    switch (state) {
    case 105:
        if (request.hang < 40) request.hang = 40;
        pcr1000_send(dev, "ME0000100000000000000\r\n");
        pcr_forget_image(dev);
        pcr_write_vfo(dev, rx, &request);
        state = 100;
        return 1;
    case 100: {
        WORD lockup = 25;
        if (request.frequency < request.low_limit) {
            request.frequency = request.low_limit;
            lockup = 100;
        } else if (request.frequency >= request.high_limit) {
            request.frequency = request.low_limit;
            lockup = 100;
            if (request.lockout_counter == 0) {
                device_command_done(dev);
                return -1;
            }
        }
        request.lockup = lockup;
        request.squelch_level = request.hit_limit != 0 ? pcr_byte(dev, PCR_SQUELCH_SETTING) : 0;
        request.flags |= PCR_VFO_OWN_SQUELCH;
        const long delay =
            request.frequency == dev->current_vfo.frequency && request.hang >= 2 ? long(request.hang - 2) : 1;
        if (pcr_tune(dev, rx, nullptr, &request, true) != 0) return 10;
        pcr_sweep_start_event(dev, request.frequency);
        state = 101;
        return delay;
    }
    case 101: {
        const BYTE status = pcr_byte(dev, PCR_SCAN_STATUS);
        if ((dev->link_control_1 & PCR_REPLY_SCAN_STATUS) != 0 && (status == 1 || status == 16)) {
            dev->squelch_open = status == 16 ? 0xFF : 0;
            state = 102;
        } else if (TickDifference(now, dev->driver_word) > 499) {
            state = 100;
        }
        return 1;
    }
    case 102:
        if (request.sum_squelch == 0) {
            if (TickDifference(now, pcr_dword(dev, PCR_OPEN_TIME)) < std::int32_t(dev->AmAddLock + 10))
                return 1;
            if ((dev->link_control_1 & PCR_REPLY_SIGNAL) == 0) {
                pcr1000_send(dev, "I1?");
                dev->driver_word = now;
            }
        }
        state = 103;
        return 1;
    case 103:
        if ((dev->link_control_1 & PCR_REPLY_SIGNAL) != 0 || request.sum_squelch != 0) {
            if (pcr_sweep_count_sample(dev)) {
                state = 100;
                return 10;
            }
            state = 104;
            return request.hang;
        }
        if (TickDifference(now, dev->driver_word) > 49) {
            pcr1000_send(dev, "I1?");
            dev->driver_word = now;
        }
        return 1;
    default: // 104
        dev->link_control_1 &= ~DWORD(PCR_REPLY_SQUELCH | PCR_REPLY_SIGNAL);
        pcr1000_send(dev, "I1?I0?");
        dev->driver_word = now;
        state = 103;
        return 10;
    }
}

long run_power_off(device* dev, BYTE& state) {
    static const char* const commands[] = {nullptr, "G300\r\n", "H100\r\n", "H000\r\n"};
    if (state >= 194) {
        device_command_done(dev);
        return -1;
    }
    const char* command = commands[state - PCR1000_STATE_POWER_OFF];
    if (command != nullptr) pcr1000_send(dev, command);
    state = BYTE(state + 1);
    return 100;
}

long pcr1000_run_state(device* dev, bool* again) {
    BYTE& state = dev->driver_state;
    if (state >= PCR1000_STATE_INIT && state <= PCR1000_STATE_INIT_END) return run_init(dev, state, again);
    if (state >= PCR1000_STATE_SWEEP && state <= PCR1000_STATE_SWEEP_ENTRY)
        return pcr1000_run_sweep(dev, state);
    if (state >= PCR1000_STATE_MONITOR && state <= 153)
        return pcr_monitor_step(dev, pcr1000_receiver_of(dev), "ME0000100000000000000", again);
    if (state >= PCR1000_STATE_POWER_OFF && state <= 194) return run_power_off(dev, state);
    if (state >= PCR1000_STATE_RAW && state <= 203) return pcr_raw_step(dev, pcr1000_receiver_of(dev));
    state = 0;
    return -1;
}

WORD start_sequence(device* dev, BYTE state) {
    return driver_command_start(dev, state, pcr1000_step);
}

} // namespace

bool pcr1000_link_fixed(const device* dev) {
    return (dev->Flags & 0x08) != 0 || dev->Option3 != 0 || dev->ipv4_address != 0;
}

WORD pcr1000_set_baud(device* dev, WORD baud) {
    if (baud == dev->Baud || pcr1000_link_fixed(dev)) return 0;
    dev->Baud = baud;
    if (port_slot* slot = device_port_slot(dev))
        port_configure_serial(slot, dev, baud, dev->Parity, dev->Dbits, dev->Sbits);
    return 0;
}

void pcr1000_start_init(device* dev) {
    if (pcr1000_link_fixed(dev)) {
        pcr_set_word(dev, PCR_TARGET_BAUD, 9600);
        dev->Baud = 9600;
    } else {
        pcr_set_word(dev, PCR_TARGET_BAUD, 38400);
        dev->Baud = 9600;
        if (port_slot* slot = device_port_slot(dev))
            port_configure_serial(slot, dev, 9600, dev->Parity, dev->Dbits, dev->Sbits);
    }
    dev->capability_word |= 0x10;
    start_sequence(dev, PCR1000_STATE_INIT);
}

WORD pcr1000_open(device* dev) {
    pcr_byte(dev, PCR_SQUELCH_SETTING) = 64;
    pcr_byte(dev, PCR_VOLUME_SETTING) = 100;
    driver_fill_defaults(dev, pcr1000_defaults);
    if (dev->VersionCode < engine_build_code()) {
        // Settings stored by an older build are not trusted.
        dev->MinLockup = pcr1000_defaults.min_lockup;
        dev->MaxLockup = pcr1000_defaults.max_lockup;
        dev->AmAddLock = pcr1000_defaults.am_add_lock;
        dev->MinDwell = pcr1000_defaults.min_dwell;
        dev->FalseAlarm = pcr1000_defaults.false_alarm;
        dev->ObsReqd = pcr1000_defaults.obs_reqd;
        dev->CmdDelay = pcr1000_defaults.cmd_delay;
        dev->Slew = pcr1000_defaults.slew;
        trace_write("PCR1000", "special settings override", 0);
    }
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    port_set_receive_callbacks(slot, pcr1000_receive, nullptr, dev);
    pcr_clear_line(dev);
    dev->Flags |= 0x400;
    pcr_set_dword(dev, PCR_BAUD_TIME, now_tick());
    pcr1000_start_init(dev);
    return SCAN_OK;
}

void pcr1000_receive(void* user_data, device*) {
    device* dev = static_cast<device*>(user_data);
    pcr_receive_lines(dev, pcr1000_receiver_of(dev));
}

void pcr1000_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), pcr1000_step, pcr1000_run_state);
}

WORD pcr1000_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    scan_vfo_record* record = static_cast<scan_vfo_record*>(pointer);
    const pcr_receiver& rx = pcr1000_receiver_of(dev);
    WORD status = SCAN_OK;
    if (pcr_common_op(dev, rx, op, pointer, &status)) return status;
    switch (op) {
    case DRV_OPEN:
        return pcr1000_open(dev);
    case DRV_EPILOG:
        return start_sequence(dev, PCR1000_STATE_POWER_OFF);
    case DRV_CHECK_FREQ:
        return ar5000_check_frequency(dev, engine, record);
    default:
        break;
    }
    static constexpr pcr_entry_rest rest = {[](const device* d) { return !is_pcr100(d); }, true,
                                            start_recovery};
    return pcr_entry_rest_run(dev, rx, op, engine, record, rest);
}
