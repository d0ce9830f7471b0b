// The RX331/RX340 command state machine: open, memory, VFO, sweep, monitor and the epilog that
// gives the receiver back in the state it was found.
#include "drivers/professional/rx3x0.h"

#include "core/driver_step.h"
#include "drivers/aor_uniden/aor_common.h"

#include <cstring>

namespace {

// Milliseconds a state gives the receiver to answer before the following state looks for the reply
// or the question is sent again.
constexpr long rx3x0_states_answer_wait_ms = 500;

void rx3x0_states_send(device* dev, const char* text) {
    device_cmd_puts(dev, text);
    rx3x0_send(dev);
}

long rx3x0_states_done(device* dev) {
    device_command_done(dev);
    return -1;
}

// Without a reply since the last send, goes back one state (which sends again).
bool rx3x0_states_unanswered(device* dev, BYTE& state) {
    if (dev->reply_flag != 0) return false;
    // The flag is raised so that the state stepped back to does not take the same silence as its
    // own and fall back further. With the RX340, silence in state 3 leads to state 2, which sees
    // 255 and sends "JTM" again instead of returning to state 1.
    dev->reply_flag = 255;
    state = BYTE(state - 1);
    return true;
}

long rx3x0_states_open_states(device* dev, BYTE& state) {
    // RX340 1..4, RX331 10..13: the first state differs, the rest is alike.
    const BYTE base = state >= 10 ? 10 : 1;
    switch (state - base) {
    case 0:
        dev->sample_counter = 0;
        dev->link_control_1 = 0;
        rx3x0_states_send(dev, base == 1 ? "H0U5V" : "H0V");
        state = BYTE(base + 1);
        return rx3x0_states_answer_wait_ms;
    case 1:
        if (rx3x0_states_unanswered(dev, state)) return rx3x0_states_answer_wait_ms;
        rx3x0_states_send(dev, "JTM");
        state = BYTE(base + 2);
        return rx3x0_states_answer_wait_ms;
    case 2:
        if (rx3x0_states_unanswered(dev, state)) return rx3x0_states_answer_wait_ms;
        rx3x0_states_send(dev, "X");
        state = BYTE(base + 3);
        return rx3x0_states_answer_wait_ms;
    default:
        if (rx3x0_states_unanswered(dev, state)) return rx3x0_states_answer_wait_ms;
        // By now the replies have filled current_vfo with the receiver's own settings. This copy
        // is what state 190 puts back at the end, so it has to be taken before anything is tuned.
        std::memcpy(&dev->saved_vfo, &dev->current_vfo, sizeof dev->saved_vfo);
        return rx3x0_states_done(dev);
    }
}

long rx3x0_states_sweep_states(device* dev, BYTE& state, bool* again) {
    rx3x0_area& rx = rx3x0_fields(dev);
    scan_vfo_record& vfo = dev->current_vfo;
    // Tested ahead of the switch, so a stop ends the sweep or the monitor at whichever state runs
    // next. The monitor states have no other way to finish.
    if (aor_take_stop_request(dev)) return rx3x0_states_done(dev);
    switch (state) {
    // Entry of the sweep: the full record goes out once, then state 101 measures the start
    // frequency itself. State 100 would already have moved to the next point.
    case 110:
        rx3x0_apply_vfo(dev, &dev->requested_vfo);
        state = 101;
        return 100;
    case 100:
        if (!aor_sweep_next_point(dev, &vfo, 0)) return rx3x0_states_done(dev);
        state = 101;
        *again = true;
        return 0;
    case 101: {
        dev->sample_counter = 0;
        scan_event_record& event = dev->event_being_built;
        std::memset(&event, 0, sizeof event);
        event.frequency = vfo.frequency;
        // Starts at the top of the byte range so that a reading can lower it; it must follow the
        // memset, which would leave 0.
        event.signal_min = 255;
        // Hertz go out as megahertz with six decimals: 162550000 becomes F162.550000.
        rx3x0_cmd_fixed(dev, "F", std::int32_t(vfo.frequency), 6, 1000000);
        // A waiting squelch change shares the tuning line, so it needs no transmission of its own.
        if (rx.squelch_set_pending) {
            device_cmd_int(dev, "Q", rx.squelch_level);
            rx.squelch_set_pending = 0;
        }
        rx3x0_send(dev);
        state = 102;
        return long(dev->MaxLockup) + dev->MinDwell;
    }
    case 102:
        // Cleared before asking, so that a signal reply to an earlier "X" cannot pass for this
        // one.
        dev->link_control_1 = 0;
        rx3x0_states_send(dev, "X");
        state = 103;
        return rx3x0_states_answer_wait_ms;
    case 103:
        // The state is set back first, so the early returns below lead to another "X" at the same
        // point. Unanswered questions are not counted; state 100 follows once ObsReqd replies are
        // in and the reading has been accepted.
        state = 102;
        if (!(dev->link_control_1 & RX3X0_REPLY_SIGNAL)) return rx3x0_states_answer_wait_ms;
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        if (dev->sample_counter < dev->ObsReqd) return vfo.hang;
        if (!aor_sweep_take_reading(dev, &vfo)) return vfo.hang;
        state = 100;
        return 1;
    case 150:
        rx3x0_states_send(dev, "JTMX");
        state = 151;
        return 100;
    // 150 and 151 alternate, which polls the receiver about every 150 ms until a stop request.
    case 151:
        state = 150;
        return 50;
    case 152:
        rx3x0_apply_vfo(dev, &dev->requested_vfo);
        state = 150;
        return 100;
    default:
        state = 0;
        return -1;
    }
}

long rx3x0_states_run_state(device* dev, bool* again) {
    BYTE& state = dev->driver_state;
    if ((state >= 1 && state <= 4) || (state >= 10 && state <= 13))
        return rx3x0_states_open_states(dev, state);
    if ((state >= 100 && state <= 119) || (state >= 150 && state <= 159))
        return rx3x0_states_sweep_states(dev, state, again);
    switch (state) {
    case 20:
        device_cmd_int(dev, "R", dev->requested_vfo.channel_number);
        rx3x0_send(dev);
        state = 21;
        return rx3x0_states_answer_wait_ms;
    case 21:
    case 41:
    case 60:
    case 82:
        // Cases 21, 41, 60 and 82 share the question; state + 1 then leads to the matching check
        // in 22, 42, 61 or 83. A VFO read drops all old bits first, while a VFO write drops just
        // the any-reply bit, so that a reply from before the tuning does not confirm it.
        if (state == 60) dev->link_control_1 = 0;
        rx3x0_states_send(dev, "JTM");
        if (state == 82) dev->link_control_1 &= ~DWORD(RX3X0_REPLY_ANY);
        state = BYTE(state + 1);
        return rx3x0_states_answer_wait_ms;
    case 22:
    case 61:
    case 83:
        if (dev->link_control_1 & RX3X0_REPLY_ANY) return rx3x0_states_done(dev);
        return device_ask_again(dev, BYTE(state - 1), DEVICE_ASK_TRIES, rx3x0_states_answer_wait_ms);
    case 40:
        rx3x0_apply_vfo(dev, &dev->requested_vfo);
        state = 41;
        return 50;
    // The channel is stored with "W" only after the receiver has answered since the tuning line;
    // until then state 41 asks again, within the limit of tries.
    case 42:
        if (!(dev->link_control_1 & RX3X0_REPLY_ANY))
            return device_ask_again(dev, 41, DEVICE_ASK_TRIES, rx3x0_states_answer_wait_ms);
        device_cmd_int(dev, "W", dev->requested_vfo.channel_number);
        rx3x0_send(dev);
        state = 43;
        return 50;
    case 43:
    case 192:
        return rx3x0_states_done(dev);
    case 80:
        // Holds the tuning line back in 10 ms steps until earlier replies are in, since the line
        // is built from the differences to what the receiver reported.
        if (rx3x0_fields(dev).replies_outstanding != 0) return 10;
        state = 81;
        return 10;
    case 81:
        rx3x0_apply_vfo(dev, &dev->requested_vfo);
        state = 82;
        return 100;
    case 190:
        dev->sample_counter = 0;
        dev->link_control_1 = 0;
        rx3x0_apply_vfo(dev, &dev->saved_vfo);
        state = 191;
        return rx3x0_states_answer_wait_ms;
    case 191:
        // The pieces collect in the command line and leave as one transmission; the middle one is
        // added just for an RX340 with Option1 set.
        device_cmd_puts(dev, "Q0EB");
        if (dev->Type == RX340_TYPE && dev->Option1 != 0) device_cmd_puts(dev, "F0.0*S0");
        device_cmd_puts(dev, "*R0");
        rx3x0_send(dev);
        state = 192;
        return rx3x0_states_answer_wait_ms;
    default:
        state = 0;
        return -1;
    }
}

} // namespace

void rx3x0_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), rx3x0_step, rx3x0_states_run_state);
}
