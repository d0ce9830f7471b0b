// The Icom R75's own part: settings, answers, poll cycle, end sequence and control values.
#include "drivers/icom_opto/r75.h"

#include "core/driver_step.h"
#include "core/port_layer.h"
#include "core/port_slot.h"
#include "drivers/icom_opto/icom_civ.h"

#include <cstdint>
#include <cstring>

namespace {

// Delays that r75_epilog returns: 500 gives answers time to come in before awaited_reply is looked
// at, 10 brings a waiting or repeated state back quickly.
constexpr DWORD kR75Reply = 500;
constexpr DWORD kR75Retry = 10;

// A switch of the settings update: the VFO byte, the command and sub-command that set it,
// and the reply bit its answer sets.
struct r75_switch {
    std::size_t at;
    BYTE command;
    int sub;
    DWORD reply;
};

// In the order the settings update sends them (after mode, frequency and attenuator).
constexpr r75_switch switches[] = {
    {CIV_VFO_SWITCH_97, 0x16, 0x22, CIV_REPLY_NOISE_BLANKER},
    {CIV_VFO_SWITCH_98, 0x16, 0x40, CIV_REPLY_SWITCH_40},
};

// The 17-step poll cycle: command and sub-command (-1 none).
struct poll_request {
    BYTE command;
    int sub;
};
// Nine of the 17 entries read command 0x15, and at most one other request stands between two of
// them, so those readings stay fresh while the eight settings take turns. A new 0x16 entry needs
// its own case in reply_bit, or it falls to the bit of sub-command 0x41.
constexpr poll_request poll_cycle[] = {
    {0x15, 0x01}, {0x15, 0x02}, {0x03, -1},   {0x15, 0x02}, {0x11, -1},   {0x15, 0x01},
    {0x12, -1},   {0x15, 0x02}, {0x16, 0x02}, {0x15, 0x01}, {0x16, 0x12}, {0x15, 0x02},
    {0x16, 0x22}, {0x15, 0x01}, {0x16, 0x40}, {0x15, 0x02}, {0x16, 0x41},
};

// The reply bit of a read request.
DWORD reply_bit(BYTE command, int sub) {
    switch (command) {
    case 0x03:
        return CIV_REPLY_FREQUENCY;
    case 0x11:
        return CIV_REPLY_ATTENUATOR;
    case 0x12:
        return CIV_REPLY_ANTENNA;
    case 0x15:
        return sub == 0x01 ? CIV_REPLY_SQUELCH : CIV_REPLY_SIGNAL;
    default:
        switch (sub) {
        case 0x02:
            return CIV_REPLY_PREAMP;
        case 0x12:
            return CIV_REPLY_AGC;
        case 0x22:
            return CIV_REPLY_NOISE_BLANKER;
        case 0x40:
            return CIV_REPLY_SWITCH_40;
        default:
            return CIV_REPLY_SWITCH_41;
        }
    }
}

// Turns a send result into the answer of r75_update: a negative result becomes -1, anything else,
// 0 included, becomes 1. A 0 from the update can therefore come from icom_civ_levels alone.
int r75_sent(device* dev, int result) {
    if (result < 0) return -1;
    civ(dev).step_progress = 1;
    return 1;
}

int send_on_off(device* dev, scan_engine* engine, BYTE command, int sub, bool on) {
    return r75_sent(dev, civ_set_switch(dev, engine, command, sub, on ? 1 : 0));
}

// 16 sub answers and the 11 and 12 answers.
void take_switch(device* dev, BYTE command, const BYTE* data, int count) {
    scan_vfo_record& vfo = dev->current_vfo;
    if (command == 0x11 || command == 0x12) {
        if (count < 1) return;
        // Reduced to 0 or 1 because the raw byte may be larger: an attenuator byte of 0x20 is
        // stored as 1.
        const BYTE on = data[0] != 0 ? 1 : 0;
        if (command == 0x11) {
            vfo.attenuation = on;
            civ_set_reply_bits(dev, CIV_REPLY_ATTENUATOR);
        } else {
            vfo.antenna = on;
            civ_set_reply_bits(dev, CIV_REPLY_ANTENNA);
        }
        return;
    }
    if (count < 2) return;
    const BYTE value = data[1];
    switch (data[0]) {
    case 0x02:
        // The remainder keeps the field within 0..2, so a byte of 3 is stored as 0.
        civ_vfo_byte(&vfo, CIV_VFO_PREAMP_99) = BYTE(value % 3);
        civ_set_reply_bits(dev, CIV_REPLY_PREAMP);
        break;
    case 0x12:
        vfo.agc = r75_agc_setting(value);
        civ_set_reply_bits(dev, CIV_REPLY_AGC);
        break;
    case 0x22:
        civ_vfo_byte(&vfo, CIV_VFO_SWITCH_97) = value != 0 ? 1 : 0;
        civ_set_reply_bits(dev, CIV_REPLY_NOISE_BLANKER);
        break;
    case 0x40:
        civ_vfo_byte(&vfo, CIV_VFO_SWITCH_98) = value != 0 ? 1 : 0;
        civ_set_reply_bits(dev, CIV_REPLY_SWITCH_40);
        break;
    case 0x41:
        civ_set_vfo_word(&vfo, CIV_VFO_LEVEL_72, value != 0 ? 1 : 0);
        civ_set_reply_bits(dev, CIV_REPLY_SWITCH_41);
        break;
    default:
        break;
    }
}

} // namespace

// Settings 0, 1 and 2 go out as 0x03, 0x02 and 0x00. r75_agc_setting must stay the inverse for
// these three, or an answer would change the image and the update would send the command again.
BYTE r75_agc_byte(BYTE setting) {
    return setting == 0 ? 0x03 : setting == 1 ? 0x02 : 0x00;
}

// An unlisted byte such as 0x01 reads as setting 0, just like 0x03.
BYTE r75_agc_setting(BYTE byte) {
    return byte == 0x00 ? 2 : byte == 0x02 ? 1 : 0;
}

// Handles the first difference it finds and returns, so the caller repeats the call until it
// answers 0. The image takes the new value before the send, which lets the next call move on to
// the next difference: a record with a new mode and a new frequency sends the mode first and the
// frequency on the following call.
int r75_update(device* dev, scan_engine* engine, scan_vfo_record* target) {
    scan_vfo_record& current = dev->current_vfo;
    // This changes the caller's record: 0x0301 becomes 0x0300.
    target->flags = WORD(target->flags & ~1u);
    // One mode command covers both fields, so both image fields must be updated here; leaving one
    // stale would send the mode again on the next call.
    if (target->modulation != current.modulation || target->bandwidth != current.bandwidth) {
        current.modulation = target->modulation;
        current.bandwidth = target->bandwidth;
        return r75_sent(dev, civ_set_mode(dev, engine, CIV_MODES_R75, *target));
    }
    if (target->frequency != current.frequency) {
        current.frequency = target->frequency;
        return r75_sent(dev, civ_set_frequency(dev, engine, *target));
    }
    if (target->attenuation != current.attenuation) {
        current.attenuation = target->attenuation;
        // The data byte travels in the sub-command's place, and -1 fills the place of the value.
        return r75_sent(dev, civ_set_switch(dev, engine, 0x11, target->attenuation != 0 ? 0x20 : 0x00, -1));
    }
    for (const r75_switch& s : switches) {
        const BYTE wanted = civ_vfo_byte(*target, s.at);
        if (wanted != civ_vfo_byte(current, s.at)) {
            civ_vfo_byte(&current, s.at) = wanted;
            return send_on_off(dev, engine, s.command, s.sub, wanted != 0);
        }
    }
    if (target->agc != current.agc) {
        current.agc = target->agc;
        return r75_sent(dev, civ_set_switch(dev, engine, 0x16, 0x12, r75_agc_byte(target->agc)));
    }
    const WORD switch_41 = civ_vfo_word(*target, CIV_VFO_LEVEL_72);
    if (switch_41 != civ_vfo_word(current, CIV_VFO_LEVEL_72)) {
        civ_set_vfo_word(&current, CIV_VFO_LEVEL_72, switch_41);
        return send_on_off(dev, engine, 0x16, 0x41, switch_41 != 0);
    }
    if (target->antenna != current.antenna) {
        current.antenna = target->antenna;
        return r75_sent(dev, civ_set_switch(dev, engine, 0x12, target->antenna != 0 ? 0x01 : 0x00, -1));
    }
    const BYTE preamp = civ_vfo_byte(*target, CIV_VFO_PREAMP_99);
    if (preamp != civ_vfo_byte(current, CIV_VFO_PREAMP_99)) {
        civ_vfo_byte(&current, CIV_VFO_PREAMP_99) = preamp;
        return r75_sent(dev, civ_set_switch(dev, engine, 0x16, 0x02, preamp & 3));
    }
    // Volume and squelch follow the CI-V receivers' flag rules.
    return icom_civ_levels(dev, engine, target);
}

void r75_next_poll(device* dev, scan_engine* engine) {
    civ_area& area = civ(dev);
    // The modulo brings a stored phase beyond the table back into it: 17 reads entry 0.
    const BYTE phase = BYTE(area.poll_phase % (sizeof poll_cycle / sizeof poll_cycle[0]));
    const poll_request& request = poll_cycle[phase];
    // Cleared before the request goes out, so a bit left from an earlier round cannot pass for the
    // new answer.
    civ_clear_reply_bits(dev, reply_bit(request.command, request.sub));
    civ_request(dev, engine, request.command, request.sub);
    area.poll_phase = BYTE((phase + 1) % (sizeof poll_cycle / sizeof poll_cycle[0]));
}

// Restores saved_vfo in state 240, one setting per pass with the state unchanged, then checks for
// an outstanding reply in 241 and, when Option4 is set, switches the radio off last and checks
// again in 242. It returns the next delay, or -1 once the command is reported done.
long r75_epilog(device* dev, BYTE& state) {
    switch (state) {
    case 240: {
        dev->link_control_1 = 0;
        dev->awaited_reply = 0;
        if (civ_bus_state(dev) != 0) return 10;
        const int update = r75_update(dev, nullptr, &dev->saved_vfo);
        if (update != 0) return 10;
        // Copies the whole record so that fields r75_update does not compare match the saved ones
        // too.
        std::memcpy(&dev->current_vfo, &dev->saved_vfo, sizeof dev->current_vfo);
        state = 241;
        return kR75Reply;
    }
    case 241:
        if (dev->awaited_reply != 0) {
            dev->awaited_reply = 0;
            state = 240;
            return kR75Retry;
        }
        if (dev->Option4 == 0) {
            device_command_done(dev);
            return -1;
        }
        civ_set_power(dev, nullptr, false);
        state = 242;
        return kR75Reply;
    default: // 242
        if (dev->awaited_reply != 0) {
            dev->awaited_reply = 0;
            state = 241;
            // Going back to 241 sends the power-off command again.
            return kR75Retry;
        }
        device_command_done(dev);
        return -1;
    }
}

WORD r75_open(device* dev) {
    return icom_civ_open(dev);
}

void r75_receive(device* dev, const BYTE* frame, int length) {
    if (!civ_answer(dev, frame, length, icom_civ_answer_rules(dev))) return;
    const BYTE command = frame[2];
    const BYTE* data = frame + 3;
    // Leaves out the two bytes before the command, the command itself and one closing byte: a
    // 6-byte frame with command 0x16 gives 2, the sub-command and its value.
    const int count = length - 4;
    if (command == 0x06) {
        if (civ_decode_mode(dev, CIV_MODES_R75, data, count, &dev->current_vfo))
            civ_set_reply_bits(dev, CIV_REPLY_MODE);
    } else if (command == 0x11 || command == 0x12 || command == 0x16) {
        take_switch(dev, command, data, count);
    }
}

void r75_step(timer_node* node, void* user_data) {
    icom_civ_step(node, user_data);
}

WORD r75_driver_proc(int op, device* dev, void* engine, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    if (op == DRV_OPEN) return r75_open(dev);
    if (op != DRV_CONTROL) return icom_civ_driver_proc(op, dev, engine, pointer);
    // For the control op the pointer is a small number, not an address, and must not be
    // dereferenced; a null pointer is the value 0 and turns DTR off. Values without a case here,
    // and a device without a port slot, still answer SCAN_OK.
    const auto value = DWORD(reinterpret_cast<std::uintptr_t>(pointer));
    if (value == 9) dev->live_byte_7 = 0;
    if (value == 10) dev->live_byte_7 = 0xFF;
    if (value == 7 || value == 0 || value == 8) {
        if (port_slot* slot = device_port_slot(dev))
            port_set_control_line(slot, value == 7 ? PORT_DTR_ON : PORT_DTR_OFF);
    }
    return SCAN_OK;
}
