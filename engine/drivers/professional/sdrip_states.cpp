// The SDR-IP/NetSDR command state machine: identification, versions, round trip and set-up at
// open, the VFO write, the status monitor and the epilog.
#include "drivers/professional/sdrip.h"

#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/trace.h"
#include "drivers/aor_uniden/aor_common.h"

namespace {

constexpr WORD sdrip_states_round_trip_probes = 11; // the first reply opens the measurement
constexpr DWORD open_frequency = 21400000;

long sdrip_states_done(device* dev) {
    device_command_done(dev);
    return -1;
}

void request(device* dev, WORD code, const BYTE* parameters = nullptr, DWORD count = 0) {
    sdrip_send_item(dev, SDRIP_REQUEST_ITEM, code, parameters, count);
}

void sdrip_states_set(device* dev, WORD code, const BYTE* parameters, DWORD count) {
    sdrip_send_item(dev, SDRIP_SET_ITEM, code, parameters, count);
}

// The fixed set-up items of the open, states 10..20.
struct setup_item {
    WORD code;
    BYTE parameters[6];
    BYTE count;
};
constexpr setup_item setup_items[] = {
    {0x00B8, {0, 0x80, 0x84, 0x1E, 0x00}, 5}, // 2,000,000 samples a second
    {0x0044, {0, 0x0B}, 2},
    {0x008A, {0, 1}, 2},
    {0x012A, {0, 0}, 2},
    {0x00B6, {0, 0}, 2},
    {0x0038, {0, 0}, 2},
    {0x0048, {0, 0x0B}, 2},
    {0x00B4, {0, 0, 0, 0}, 4},
    {0x0020,
     {0, BYTE(open_frequency), BYTE(open_frequency >> 8), BYTE(open_frequency >> 16),
      BYTE(open_frequency >> 24), 0},
     6},
    {0x0020,
     {1, BYTE(open_frequency), BYTE(open_frequency >> 8), BYTE(open_frequency >> 16),
      BYTE(open_frequency >> 24), 0},
     6},
    {0x00C4, {0}, 1},
};

long sdrip_states_round_trip(device* dev, BYTE& state) {
    sdrip_area& sdr = sdrip_fields(dev);
    const DWORD now = engine_tick_now();
    if (dev->reply_flag != 0) {
        const WORD n = dev->sample_counter;
        dev->sample_counter = WORD(n + 1);
        if (n > 0) dev->round_trip += now - sdr.probe_tick;
        if (dev->sample_counter >= sdrip_states_round_trip_probes) {
            dev->round_trip /= sdrip_states_round_trip_probes - 1;
            trace_write("SDR-IP", "round trip", int(dev->round_trip));
            sdr.reply_limit_ms = dev->round_trip + 50;
            state = 9;
            return 1;
        }
    }
    sdr.probe_tick = now;
    request(dev, 0x0005);
    return long(sdr.reply_limit_ms);
}

long sdrip_states_run_state(device* dev, bool* again) {
    sdrip_area& sdr = sdrip_fields(dev);
    BYTE& state = dev->driver_state;
    const long wait = long(sdr.reply_limit_ms);
    if (state >= 10 && state <= 20) {
        const setup_item& item = setup_items[state - 10];
        sdrip_states_set(dev, item.code, item.parameters, item.count);
        state = BYTE(state + 1);
        return wait;
    }
    switch (state) {
    case 1:
        request(dev, 0x0001);
        state = 2;
        return wait;
    case 2:
        if ((dev->link_control_1 & (SDRIP_REPLY_ACCEPTED | SDRIP_REPLY_REJECTED)) != SDRIP_REPLY_ACCEPTED) {
            state = 1;
            return 100;
        }
        request(dev, 0x0002);
        state = 3;
        return wait;
    case 3:
        request(dev, 0x0003);
        state = 4;
        return wait;
    case 4:
    case 5:
    case 6: {
        const BYTE id = BYTE(state - 4);
        request(dev, 0x0004, &id, 1);
        state = BYTE(state + 1);
        return wait;
    }
    case 7:
        sdrip_send_run_state(dev, 2, 0);
        sdr.run_state = 1;
        dev->sample_counter = 0;
        dev->reply_flag = 0;
        dev->round_trip = 0;
        state = 8;
        return wait;
    case 8:
        return sdrip_states_round_trip(dev, state);
    case 9: {
        const BYTE channel = 0;
        request(dev, 0x00B0, &channel, 1);
        state = 10;
        return wait;
    }
    case 21:
        sdrip_send_run_state(dev, 1, 0);
        sdr.run_state = 1;
        state = 22;
        return wait;
    case 80:
        if (sdr.awaiting_reply) {
            sdrip_reply_overdue(dev);
            return 100;
        }
        state = 81;
        return 10;
    case 81: {
        const DWORD pending = sdrip_apply_vfo(dev, &dev->requested_vfo);
        if (pending != 0) return long(pending);
        state = 82;
        *again = true;
        return 0;
    }
    case 150:
    case 151:
        if (aor_take_stop_request(dev)) return sdrip_states_done(dev);
        if (state == 151) {
            state = 150;
            return 500;
        }
        {
            const BYTE zero = 0;
            request(dev, 0x0005, &zero, 1);
        }
        state = 151;
        return wait;
    case 190:
        if (sdr.awaiting_reply) {
            sdrip_reply_overdue(dev);
            return 100;
        }
        sdrip_send_run_state(dev, 0, 0);
        sdr.run_state = 1;
        state = 191;
        return 10;
    case 191:
        state = 192;
        return 20;
    case 22:
    case 82:
    case 192:
    case 200:
    case 210:
        return sdrip_states_done(dev);
    default:
        state = 0;
        return -1;
    }
}

} // namespace

void sdrip_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), sdrip_step, sdrip_states_run_state);
}
