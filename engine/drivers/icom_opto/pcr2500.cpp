// The PCR-2500 driver: two receivers on one port, the line router, P25 reports and the
// sub receiver's command set. Initialisation and power-off are the PCR-1500's.
#include "drivers/icom_opto/pcr2500.h"

#include "core/device_queues.h"
#include "core/device_table.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_layer.h"
#include "core/port_slot.h"
#include "core/trace.h"
#include "drivers/icom_opto/pcr1500.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

const pcr_receiver pcr2500_main_receiver = [] {
    pcr_receiver rx = pcr_usb_receiver(PCR_RECEIVER_BASE);
    rx.trace_tag = "PCR2500";
    rx.modes = "5261031122182223"; // code 11 is P25 ('8')
    rx.gd_in_flags = true;
    rx.monitor_write_delay = 100;
    rx.lowest = 10000;
    rx.highest = 3299999998u;
    rx.meas_all_go_on = true;
    rx.step = pcr2500_step;
    return rx;
}();

const pcr_receiver pcr2500_sub_receiver = [] {
    pcr_receiver rx = pcr2500_main_receiver;
    rx.tune = "K1";
    rx.short_tune = "K3";
    rx.lockup = "HC";
    rx.lockup_off = "HC00";
    rx.lockup_end = "HC80";
    rx.tone = "J71";
    rx.tone_off = "J7100";
    rx.flag_0 = "J70";
    rx.attenuation = "J67";
    rx.inverted_92 = "J65";
    rx.volume = "J60";
    rx.squelch = "J61";
    rx.offset_86 = nullptr;
    rx.j8_group = false;
    rx.highest_mode = MOD_FM_W; // FM, AM and wide FM only
    rx.signal_query = "I5?";
    rx.watch_poll = "I5?I4?";
    rx.monitor_poll = "I6?I5?I4?";
    rx.lowest = 50000000;
    rx.highest = 1300000000;
    return rx;
}();

bool pcr2500_is_sub(const device* dev) {
    return reinterpret_cast<const BYTE*>(dev)[PCR_IS_SUB] != 0;
}

const pcr_receiver& pcr2500_receiver_of(const device* dev) {
    return pcr2500_is_sub(dev) ? pcr2500_sub_receiver : pcr2500_main_receiver;
}

namespace {

constexpr BYTE radio_types[] = {PCR2500_TYPE, PCR2500_BASIC_TYPE};
constexpr DWORD control_sub_receiver = 25;

void trace_value(const char* text, int value) {
    trace_write("PCR2500", text, value);
}

// "JB6" f a b c d e: a P25 call. Bits 0-2 of f say what the report carries.
void parse_p25(device* dev, const char* line) {
    const BYTE f = pcr_hex_pair(line + 3);
    trace_value("P25C", f);
    if ((f & 7) == 0) return;
    scan_id_record& code = dev->current_id;
    std::memset(&code, 0, sizeof code);
    code.system = PCR_CODE_DIGITAL;
    dev->status_word |= PCR_STATUS_CODE;
    if ((f & 1) != 0) code.id_flags |= PCR2500_P25_FLAG_0;
    if ((f & 2) != 0) {
        code.value = DWORD(pcr_hex_pair(line + 5)) << 8 | pcr_hex_pair(line + 7);
        trace_value("P25W", int(code.value));
    }
    if ((f & 4) != 0) code.id_flags |= PCR2500_P25_FLAG_2;
    if ((f & 6) != 0) {
        code.part1 = pcr_hex_pair(line + 9);
        code.part2 = pcr_hex_pair(line + 11);
        code.part3 = pcr_hex_pair(line + 13);
        code.id_flags |= PCR2500_P25_UNIT;
        trace_value("P25U", int(DWORD(code.part1) << 16 | DWORD(code.part2) << 8 | code.part3));
    }
}

void set_flag(device* dev, DWORD bit, bool on) {
    if (on)
        dev->status_flags |= bit;
    else
        dev->status_flags &= ~bit;
}

// Lines only the PCR-2500 sends, or reads its own way; false when the line is not one.
bool parse_own_line(device* dev, const char* line, std::size_t length, bool* known) {
    if (line[0] == 'G' && line[1] == 'D') {
        dev->status_flags =
            (dev->status_flags & ~DWORD(0x0F)) | (pcr_hex_pair(line + 2) & 0x0F) | PCR2500_GD_J8;
        dev->link_control_1 |= PCR_REPLY_GD;
        *known = true;
        return true;
    }
    if (line[0] != 'J') return false;
    *known = false;
    if (line[1] == 'B' && line[2] == '6' && length >= 15) {
        parse_p25(dev, line);
        *known = true;
    } else if (line[1] == 'B' && line[2] == '7' && length >= 5) {
        const BYTE v = pcr_hex_pair(line + 3);
        set_flag(dev, PCR2500_JB7_LOW, (v & 3) != 0);
        set_flag(dev, PCR2500_JB7_BIT2, (v & 4) != 0);
        *known = true;
    } else if (line[1] == 'B' && line[2] == '8' && length >= 5) {
        set_flag(dev, PCR2500_JB8_TWO, pcr_hex_pair(line + 3) == 2);
        *known = true;
    }
    return true;
}

// Whether a line belongs to the sub receiver; -1 when it belongs to neither and is dropped.
int line_is_for_sub(const char* line) {
    if (line[0] == 'H') {
        if (line[1] == 'D') return 1;
        return line[1] == '1' || line[1] == '9' ? 0 : -1;
    }
    if (line[0] == 'I') {
        if (line[1] >= '4' && line[1] <= '7') return 1;
        return line[1] >= '0' && line[1] <= '3' ? 0 : -1;
    }
    return 0;
}

long pcr2500_run_power_off(device* dev, const pcr_receiver& rx) {
    if (!pcr2500_is_sub(dev)) return pcr1500_run_power_off(dev, rx);
    // The sub receiver only switches itself off.
    BYTE& state = dev->driver_state;
    if (state == PCR1500_STATE_POWER_OFF) {
        pcr_send_text(dev, rx, "J740240\r\n");
        state = PCR1500_STATE_POWER_OFF_END;
        return 500;
    }
    device_command_done(dev);
    return -1;
}

const char* scope_off_of(const device* dev) {
    return pcr2500_is_sub(dev) ? nullptr : PCR_SCOPE_OFF;
}

long pcr2500_run_state(device* dev, bool* again) {
    const pcr_receiver& rx = pcr2500_receiver_of(dev);
    BYTE& state = dev->driver_state;
    if (state >= PCR1500_STATE_INIT && state <= PCR1500_STATE_INIT_END)
        return pcr1500_run_init(dev, rx, again);
    if (state >= PCR1500_STATE_SWEEP && state <= PCR1500_STATE_SWEEP_ENTRY)
        return pcr_short_sweep_step(dev, rx, scope_off_of(dev), again);
    if (state >= PCR1500_STATE_MONITOR && state <= 153)
        return pcr_monitor_step(dev, rx, scope_off_of(dev), again);
    if (state >= PCR1500_STATE_POWER_OFF && state <= PCR1500_STATE_POWER_OFF_END)
        return pcr2500_run_power_off(dev, rx);
    if (state >= PCR1500_STATE_RAW && state <= 203) return pcr_raw_step(dev, rx);
    state = 0;
    return -1;
}

WORD pcr2500_start_sequence(device* dev, BYTE state) {
    return driver_command_start(dev, state, pcr2500_step);
}

} // namespace

device* pcr2500_other_receiver(const device* dev) {
    // The other receiver is found by its port slot, not by its type alone: with two radios
    // open, lines would otherwise cross between them.
    for (BYTE type : radio_types)
        for (int n = 0;; ++n) {
            device* other = device_find_nth_of_type(n, type, dev);
            if (other == nullptr) break;
            if (other->port_slot == dev->port_slot && other->port_slot != 0 && other->driver_entry != 0)
                return other;
        }
    return nullptr;
}

bool pcr2500_parse_reply(device* target, const char* line, std::size_t length) {
    const pcr_receiver& rx = pcr2500_receiver_of(target);
    if (length < 4) return false;
    bool known = false;
    if (parse_own_line(target, line, length, &known)) {
        if (known) pcr_reply_taken(target, rx);
        return known;
    }
    // The sub receiver's "HD" and "I4".."I7" read as the main receiver's "H9" and "I0".."I3".
    char mapped[PCR_LINE_SIZE];
    const std::size_t n = length < PCR_LINE_SIZE - 1 ? length : PCR_LINE_SIZE - 1;
    std::memcpy(mapped, line, n);
    mapped[n] = 0;
    if (mapped[0] == 'H' && mapped[1] == 'D') mapped[1] = '9';
    if (mapped[0] == 'I' && mapped[1] >= '4' && mapped[1] <= '7') mapped[1] = char(mapped[1] - 4);
    return pcr_parse_reply(target, rx, mapped, n, !pcr2500_is_sub(target));
}

void pcr2500_route_reply(device* owner) {
    const char* line = pcr_reply_line(owner);
    const int for_sub = line_is_for_sub(line);
    if (for_sub < 0) return; // dropped; the line is emptied by what comes next
    device* target = owner;
    if ((for_sub != 0) != pcr2500_is_sub(owner)) {
        target = pcr2500_other_receiver(owner);
        // The radio's acknowledgements and power state answer whichever receiver asked: a
        // sub receiver open alone sets the radio up with them.
        if (target == nullptr && (line[0] == 'G' || (line[0] == 'H' && line[1] == '1'))) target = owner;
    }
    if (target != nullptr) pcr2500_parse_reply(target, line, owner->receive_index);
    pcr_clear_line(owner);
}

void pcr2500_receive(void* user_data, device*) {
    device* owner = static_cast<device*>(user_data);
    port_slot* slot = device_port_slot(owner);
    if (slot == nullptr) return;
    for (WORD item = port_rx_get(&slot->snapshot); item != PORT_RX_EMPTY; item = port_rx_get(&slot->snapshot))
        if (pcr_assemble(owner, item, pcr_line_lengths::pcr2500)) pcr2500_route_reply(owner);
}

void pcr2500_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), pcr2500_step, pcr2500_run_state);
}

WORD pcr2500_check_frequency(const device* dev, const scan_vfo_record* record) {
    if (record == nullptr) return 1;
    const pcr_receiver& rx = pcr2500_receiver_of(dev);
    return record->frequency >= rx.lowest && record->frequency <= rx.highest ? 0 : 1;
}

WORD pcr2500_open(device* dev) {
    pcr1500_force_settings(dev);
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    if ((dev->Option3 & 1) != 0) pcr_byte(dev, PCR_IS_SUB) = 0xFF;
    pcr_set_word(dev, PCR_TARGET_BAUD, 38400);
    dev->Baud = 38400;
    port_set_receive_callbacks(slot, pcr2500_receive, nullptr, dev);
    pcr_clear_line(dev);
    dev->capability_word |= 0x10;
    const bool first = device_shared_port_users(dev) <= 1;
    if (first) {
        dev->driver_state = PCR1500_STATE_INIT;
        pcr_arm(dev, pcr2500_receiver_of(dev), 1500);
    } else {
        dev->driver_state = 0; // the receiver that opened first initialises the radio
    }
    char text[64];
    std::snprintf(text, sizeof text, "OPEN DH=%u %s DEV=%X", unsigned(dev->device_number),
                  pcr2500_is_sub(dev) ? "SUB" : "MAIN", unsigned(std::uintptr_t(dev) & 0xFFFFFFFFu));
    trace_write("PCR-2500", text, dev->driver_state);
    return SCAN_OK;
}

void pcr2500_close(device* dev) {
    device_step_stop(dev);
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr || slot->user_data != dev) return;
    // The port's lines go to the receiver still open on it, or nowhere.
    if (device* other = pcr2500_other_receiver(dev)) {
        port_set_receive_callbacks(slot, pcr2500_receive, nullptr, other);
        pcr_clear_line(other);
    } else {
        port_set_receive_callbacks(slot, nullptr, nullptr, nullptr);
    }
}

WORD pcr2500_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    scan_vfo_record* record = static_cast<scan_vfo_record*>(pointer);
    const pcr_receiver& rx = pcr2500_receiver_of(dev);
    WORD status = SCAN_OK;
    if (pcr_common_op(dev, rx, op, pointer, &status)) return status;
    switch (op) {
    case DRV_OPEN:
        return pcr2500_open(dev);
    case DRV_CLOSE:
        pcr2500_close(dev);
        return SCAN_OK;
    case DRV_EPILOG:
        if (device_shared_port_users(dev) > 1) {
            device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, 0);
            return SCAN_OK;
        }
        return pcr2500_start_sequence(dev, PCR1500_STATE_POWER_OFF);
    case DRV_CHECK_FREQ:
        return pcr2500_check_frequency(dev, record);
    case DRV_CONTROL:
        if (DWORD(reinterpret_cast<std::uintptr_t>(pointer)) == control_sub_receiver)
            pcr_byte(dev, PCR_IS_SUB) = 0xFF;
        return SCAN_OK;
    default:
        break;
    }
    static constexpr pcr_entry_rest rest = {[](const device* d) { return !pcr2500_is_sub(d); }, false,
                                            nullptr};
    return pcr_entry_rest_run(dev, rx, op, engine, record, rest);
}
