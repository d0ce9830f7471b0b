// The X-Sweeper's command state machine: open, memory read and write, VFO, the squelch and
// signal sample loop, the spectrum set-up, the monitor and the raw command's wait.
#include "drivers/professional/xsweeper.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/professional/command_line.h"

#include <cstring>

namespace {

constexpr long xsweeper_states_reply_wait_ms = 500;

// The open's queries after "ID?" (states 2..9), each sent once the one before was answered.
constexpr const char* open_queries[] = {"AH1\r", "FD1\r", "FS?\r", "CF?\r",
                                        "DP?\r", "DB?\r", "DC?\r", "FD?\r"};

long xsweeper_states_done(device* dev) {
    device_command_done(dev);
    return -1;
}

bool xsweeper_states_replied(const device* dev) {
    return dev->reply_flag != 0;
}

bool recognised(const device* dev) {
    return (dev->link_control_1 & XSWEEPER_REPLY_ANY) != 0;
}

// "Reply wait": with a reply, `send` and go on; without, back one state to send that again.
long xsweeper_states_reply_wait(device* dev, BYTE& state, void (*send)(device*), BYTE next) {
    if (!xsweeper_states_replied(dev)) {
        dev->reply_flag = 255;
        state = BYTE(state - 1);
        return xsweeper_states_reply_wait_ms;
    }
    send(dev);
    state = next;
    return xsweeper_states_reply_wait_ms;
}

void post_event(device* dev) {
    scan_event_record& event = dev->event_being_built;
    std::memset(&event, 0, sizeof event);
    event.frequency = dev->current_vfo.frequency;
    event.signal_sum = dev->signal;
    event.sample_count = 1;
    event.signal_min = dev->signal;
    event.signal_max = dev->signal;
    std::uint64_t now = 0;
    WORD flags = engine_precise_time(&now) ? 0x2 : 0;
    if (dev->squelch_open != 0) flags |= 0x1;
    event.time_stamp = now;
    event.flags = flags;
    scan_event_record copy;
    std::memcpy(&copy, &event, sizeof copy);
    device_event_push(dev, &copy);
    device_notify(dev, WM_SCAN_DEVICE_EVENT, dev->device_number, 0);
}

void clear_location_and_time(device* dev) {
    xsweeper_readings& x = xsweeper_fields(dev);
    x.lat_minutes = 0;
    x.lon_minutes = 0;
    x.lat_degrees = 0;
    x.lon_degrees = 0;
    x.lt_value1 = x.lt_value2 = x.lt_value3 = x.lt_value4 = x.lt_value5 = 0;
    x.lt_value6 = 0;
}

long memory_read(device* dev, BYTE& state) {
    const unsigned number = dev->requested_vfo.channel_number;
    static constexpr const char* tags[] = {"LS", "LT", "LC"};
    if (state == 20) {
        xsweeper_query_memory(dev, "LF", number);
        state = 21;
        return xsweeper_states_reply_wait_ms;
    }
    if (!recognised(dev))
        return device_ask_again(dev, BYTE(state - 1), DEVICE_ASK_TRIES, xsweeper_states_reply_wait_ms);
    if (state == 21 && dev->current_vfo.frequency == 0) {
        clear_location_and_time(dev); // an empty memory
        return xsweeper_states_done(dev);
    }
    if (state == 24) return xsweeper_states_done(dev);
    xsweeper_query_memory(dev, tags[state - 21], number);
    state = BYTE(state + 1);
    return xsweeper_states_reply_wait_ms;
}

long xsweeper_states_run_state(device* dev, bool*) {
    BYTE& state = dev->driver_state;
    const scan_vfo_record& request = dev->requested_vfo;
    if (state >= 2 && state <= 9) {
        if (!xsweeper_states_replied(dev)) {
            dev->reply_flag = 255;
            state = BYTE(state - 1);
            return xsweeper_states_reply_wait_ms;
        }
        xsweeper_send_text(dev, open_queries[state - 2]);
        state = BYTE(state + 1);
        return xsweeper_states_reply_wait_ms;
    }
    if (state >= 20 && state <= 24) return memory_read(dev, state);
    switch (state) {
    case 1:
        dev->sample_counter = 0;
        dev->link_control_1 = 0;
        xsweeper_send_text(dev, "ID?\r");
        state = 2;
        return xsweeper_states_reply_wait_ms;
    case 10:
        if (!xsweeper_states_replied(dev)) {
            state = 9;
            return xsweeper_states_reply_wait_ms;
        }
        std::memcpy(&dev->saved_vfo, &dev->current_vfo, sizeof dev->saved_vfo);
        return xsweeper_states_done(dev);
    case 40:
        xsweeper_tune(dev, &dev->requested_vfo);
        state = 41;
        return 50;
    case 41:
        // The memory write's line is "JTM" and the number; a retry starts it afresh, so the
        // prefix goes out once.
        dev->transmit_index = 0;
        device_cmd_puts(dev, "JTM");
        state = 42;
        return xsweeper_states_reply_wait_ms;
    case 42:
        if (!recognised(dev))
            return device_ask_again(dev, 41, DEVICE_ASK_TRIES, xsweeper_states_reply_wait_ms);
        xsweeper_send_int(dev, "W", request.channel_number, 5);
        state = 43;
        return 50;
    case 43:
    case 190:
        return xsweeper_states_done(dev);
    case 60:
        dev->link_control_1 = 0;
        xsweeper_send_text(dev, "VF?\r");
        state = 61;
        return xsweeper_states_reply_wait_ms;
    case 61:
    case 82:
        if (xsweeper_states_replied(dev)) return xsweeper_states_done(dev);
        return device_ask_again(dev, BYTE(state - 1), DEVICE_ASK_TRIES, xsweeper_states_reply_wait_ms);
    case 80:
    case 150:
        xsweeper_send_text(dev, "MD3\r");
        state = BYTE(state + 1);
        return state == 81 ? xsweeper_states_reply_wait_ms : 1000;
    case 81:
        return xsweeper_states_reply_wait(
            dev, state,
            [](device* d) {
                xsweeper_send_freq_hz(d, "VF", d->requested_vfo.frequency);
                d->current_vfo.frequency = d->requested_vfo.frequency;
            },
            82);
    case 100:
    case 154:
        if (aor_take_stop_request(dev)) return xsweeper_states_done(dev);
        xsweeper_send_text(dev, "SQ?\r");
        state = BYTE(state + 1);
        return xsweeper_states_reply_wait_ms;
    case 101:
        if (!xsweeper_states_replied(dev)) {
            state = 100;
            return xsweeper_states_reply_wait_ms;
        }
        if (dev->squelch_open == 0) {
            state = 100;
            return 10;
        }
        xsweeper_send_text(dev, "AF?\r");
        state = 102;
        return xsweeper_states_reply_wait_ms;
    case 102:
        return xsweeper_states_reply_wait(
            dev, state, [](device* d) { xsweeper_send_text(d, "SG?\r"); }, 103);
    case 103:
        if (!xsweeper_states_replied(dev)) {
            state = 102;
            return xsweeper_states_reply_wait_ms;
        }
        post_event(dev);
        xsweeper_send_text(dev, "SK\r");
        state = 100;
        return xsweeper_states_reply_wait_ms;
    case 110:
        xsweeper_send_freq_khz(dev, "CF", request.low_limit + (request.high_limit - request.low_limit) / 2);
        state = 111;
        return xsweeper_states_reply_wait_ms;
    case 111:
        return xsweeper_states_reply_wait(
            dev, state, [](device* d) { xsweeper_send_int(d, "FS", d->requested_vfo.reserved_94, 1); }, 112);
    case 112:
        return xsweeper_states_reply_wait(
            dev, state, [](device* d) { xsweeper_send_text(d, "MD0\r"); }, 113);
    case 113:
        if (xsweeper_states_replied(dev)) {
            state = 100;
            return 100;
        }
        state = 112;
        return xsweeper_states_reply_wait_ms;
    case 151:
        if (xsweeper_states_replied(dev)) {
            state = 152;
            return 0;
        }
        state = 150;
        return xsweeper_states_reply_wait_ms;
    case 152:
        xsweeper_send_freq_hz(dev, "VF", request.frequency);
        dev->current_vfo.frequency = request.frequency;
        state = 153;
        return xsweeper_states_reply_wait_ms;
    case 153:
        if (xsweeper_states_replied(dev)) {
            state = 154;
            return 10;
        }
        state = 152;
        return xsweeper_states_reply_wait_ms;
    case 155:
        if (aor_take_stop_request(dev)) return xsweeper_states_done(dev);
        xsweeper_send_text(dev, "VF?\r");
        state = 154;
        return xsweeper_states_reply_wait_ms;
    case 200:
        if (xsweeper_states_replied(dev)) return xsweeper_states_done(dev);
        return xsweeper_states_reply_wait_ms;
    default:
        state = 0;
        return -1;
    }
}

} // namespace

void xsweeper_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), xsweeper_step, xsweeper_states_run_state);
}
