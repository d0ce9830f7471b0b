// The PCR-1500 driver: entry, open, initialisation, power-off; the sweep, monitor and raw
// command are the shared ones.
#include "drivers/icom_opto/pcr1500.h"

#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_slot.h"
#include "win/clock.h"

const pcr_receiver pcr1500_receiver = [] {
    pcr_receiver rx = pcr_usb_receiver(PCR_RECEIVER_BASE);
    rx.step = pcr1500_step;
    return rx;
}();

const pcr_receiver pcr1500_basic_receiver = [] {
    pcr_receiver rx = pcr1500_receiver;
    rx.flag_0 = nullptr;
    rx.inverted_92 = nullptr;
    rx.offset_86 = nullptr;
    rx.j8_group = false;
    return rx;
}();

const pcr_receiver& pcr1500_receiver_of(const device* dev) {
    return dev->Type == PCR1500_BASIC_TYPE ? pcr1500_basic_receiver : pcr1500_receiver;
}

namespace {

// The set-up commands of states 4..22, each sent once the one before was answered.
struct init_command {
    const char* text;
    WORD failed_delay;
};

constexpr BYTE first_checked_state = 4;
constexpr init_command checked_commands[] = {
    {"GD?\r\n", 1},
    {"J4140\r\n", 1},
    {"J5100\r\n", 1},
    {"J4200\r\n", 100},
    {"J5000\r\n", 100},
    {"GE?\r\n", 100},
    {"JA201\r\n", 100},
    {"J4501\r\n", 100},
    {"J530000\r\n", 100},
    {"J4600\r\n", 100},
    {"J4700\r\n", 100},
    {"J4380\r\n", 100},
    {"J4040\r\n", 100},
    {"ME0000100000000000000\r\n", 100},
    // both models, whatever the GD value says
    {"J8001\r\n", 100},
    {"J8100\r\n", 100},
    {"J8200\r\n", 100},
    {"J8300\r\n", 100},
    {"G300\r\n", 100},
};
constexpr BYTE last_checked_state =
    first_checked_state + sizeof checked_commands / sizeof checked_commands[0] - 1;
static_assert(last_checked_state == 22);

bool pcr1500_check(device* dev) {
    return dev->reply_flag != 0 && pcr_byte(dev, PCR_ACK_REFUSED) == 0;
}

void pcr1500_setup_image(device* dev, BYTE state) {
    scan_vfo_record& image = dev->current_vfo;
    switch (state) {
    case 6:
        pcr_byte(dev, PCR_TONE_INDEX) = 0;
        break;
    case 11:
        image.agc = 0;
        break;
    case 13:
        pcr_vfo_byte(&image, PCR_VFO_J4D) = 0;
        break;
    case 14:
        image.attenuation = 0;
        break;
    case 15:
        pcr_set_vfo_word(&image, PCR_VFO_J43, 0);
        break;
    case 16:
        image.volume = 64;
        break;
    default:
        break;
    }
}

long pcr1500_run_state(device* dev, bool* again) {
    const pcr_receiver& rx = pcr1500_receiver_of(dev);
    BYTE& state = dev->driver_state;
    if (state >= PCR1500_STATE_INIT && state <= PCR1500_STATE_INIT_END)
        return pcr1500_run_init(dev, rx, again);
    if (state >= PCR1500_STATE_SWEEP && state <= PCR1500_STATE_SWEEP_ENTRY)
        return pcr_short_sweep_step(dev, rx, PCR_SCOPE_OFF, again);
    if (state >= PCR1500_STATE_MONITOR && state <= 153)
        return pcr_monitor_step(dev, rx, PCR_SCOPE_OFF, again);
    if (state >= PCR1500_STATE_POWER_OFF && state <= PCR1500_STATE_POWER_OFF_END)
        return pcr1500_run_power_off(dev, rx);
    if (state >= PCR1500_STATE_RAW && state <= 203) return pcr_raw_step(dev, rx);
    state = 0;
    return -1;
}

WORD pcr1500_start_sequence(device* dev, BYTE state) {
    return driver_command_start(dev, state, pcr1500_step);
}

} // namespace

void pcr1500_force_settings(device* dev) {
    pcr_byte(dev, PCR_SQUELCH_SETTING) = 64;
    pcr_byte(dev, PCR_VOLUME_SETTING) = 64;
    dev->Dbits = 3;
    dev->Sbits = 0;
    dev->Parity = 0;
    dev->MinLockup = 10;
    dev->MaxLockup = 30;
    dev->AmAddLock = 10;
    dev->MinDwell = 1;
    dev->FalseAlarm = 100;
    dev->ObsReqd = 1;
    dev->CmdDelay = 1;
    dev->Slew = 10000000;
}

long pcr1500_run_init(device* dev, const pcr_receiver& rx, bool* again) {
    BYTE& state = dev->driver_state;

    const DWORD now = engine_tick_now();
    switch (state) {
    case 1:
        pcr_send_text(dev, rx, "H101\r\n");
        state = 2;
        return 250;
    case 2:
        pcr_send_text(dev, rx, "H1?\r\n");
        state = 3;
        return 1000;
    case 3:
        if ((dev->link_control_1 & PCR_REPLY_POWER) == 0) {
            state = 2;
            return 100;
        }
        if (pcr_byte(dev, PCR_POWER_STATE) != 1) {
            state = 1;
            return 100;
        }
        pcr_send_text(dev, rx, "G300\r\n");
        state = 4;
        return 1000;
    case 23:
        if (!pcr1500_check(dev)) {
            pcr_byte(dev, PCR_ACK_OK) = 0;
            dev->reply_flag = 0xFF;
            pcr_byte(dev, PCR_ACK_REFUSED) = 0;
            state = 22;
            return 100;
        }
        pcr_send_text(dev, rx, "H1?");
        state = 24;
        return 500;
    case 24:
        pcr_send_text(dev, rx, "H1?");
        state = 25;
        return 500;
    case 25:
        if ((dev->link_control_1 & PCR_REPLY_POWER) == 0) {
            state = 24;
            return 100;
        }
        pcr_send_text(dev, rx, "G301\r\n");
        pcr_set_dword(dev, PCR_PHASE_TIME, now);
        state = 26;
        return 250;
    case 26:
        if (TickDifference(now, pcr_dword(dev, PCR_PHASE_TIME)) < 500) return 50;
        state = 27;
        *again = true;
        return 0;
    case 27:
        pcr_send_text(dev, rx, "J540140");
        device_command_done(dev);
        return -1;
    default: { // 4..22
        const init_command& command = checked_commands[state - first_checked_state];
        if (!pcr1500_check(dev)) {
            // The command before goes once more; a refusal does not walk the sequence back.
            dev->reply_flag = 0xFF;
            pcr_byte(dev, PCR_ACK_REFUSED) = 0;
            if (state == first_checked_state) dev->link_control_1 |= PCR_REPLY_POWER;
            state = BYTE(state - 1);
            return command.failed_delay;
        }
        pcr_send_text(dev, rx, command.text);
        pcr1500_setup_image(dev, state);
        const long delay = state == last_checked_state ? 1000 : 500;
        state = BYTE(state + 1);
        return delay;
    }
    }
}

long pcr1500_run_power_off(device* dev, const pcr_receiver& rx) {
    struct power_off_step {
        const char* text;
        WORD delay;
    };
    static constexpr power_off_step steps[] = {
        {"J540240\r\n", 500}, {"G300\r\n", 500}, {nullptr, 500}, {"H100\r\n", 100}, {"H000\r\n", 100},
    };
    BYTE& state = dev->driver_state;
    if (state >= PCR1500_STATE_POWER_OFF_END) {
        device_command_done(dev);
        return -1;
    }
    const power_off_step& step = steps[state - PCR1500_STATE_POWER_OFF];
    if (step.text != nullptr) pcr_send_text(dev, rx, step.text);
    state = BYTE(state + 1);
    return step.delay;
}

WORD pcr1500_check_frequency(scan_vfo_record* record) {
    if (record == nullptr) return 1;
    if (record->frequency >= 10000 && record->frequency < 3299999999u) return 0;
    record->frequency = 400000000;
    return 1;
}

WORD pcr1500_open(device* dev) {
    pcr1500_force_settings(dev);
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    // The port keeps the rate it was opened with.
    pcr_set_word(dev, PCR_TARGET_BAUD, 38400);
    dev->Baud = 38400;
    port_set_receive_callbacks(slot, pcr1500_receive, nullptr, dev);
    pcr_clear_line(dev);
    dev->capability_word |= 0x10;
    dev->driver_state = PCR1500_STATE_INIT;
    pcr_arm(dev, pcr1500_receiver_of(dev), 1500);
    return SCAN_OK;
}

void pcr1500_receive(void* user_data, device*) {
    device* dev = static_cast<device*>(user_data);
    pcr_receive_lines(dev, pcr1500_receiver_of(dev));
}

void pcr1500_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), pcr1500_step, pcr1500_run_state);
}

WORD pcr1500_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    scan_vfo_record* record = static_cast<scan_vfo_record*>(pointer);
    const pcr_receiver& rx = pcr1500_receiver_of(dev);
    WORD status = SCAN_OK;
    if (pcr_common_op(dev, rx, op, pointer, &status)) return status;
    switch (op) {
    case DRV_OPEN:
        return pcr1500_open(dev);
    case DRV_EPILOG:
        return pcr1500_start_sequence(dev, PCR1500_STATE_POWER_OFF);
    case DRV_CHECK_FREQ:
        return pcr1500_check_frequency(record);
    default:
        break;
    }
    static constexpr pcr_entry_rest rest = {[](const device* d) { return d->Type != PCR1500_BASIC_TYPE; },
                                            false, nullptr};
    return pcr_entry_rest_run(dev, rx, op, engine, record, rest);
}
