// The R9500's spectrum sweeps, states 100-174 of r9500_step: the step-by-step sweep tunes
// every frequency itself; the radio-scan sweep stores the edges in memories 1200 and 1201,
// lets the radio scan between them and measures wherever it stops or falls silent.
#include "drivers/icom_opto/r9500.h"

#include "core/driver_step.h"
#include "core/engine_time.h"
#include "drivers/aor_uniden/aor_common.h"
#include "win/clock.h"

#include <cstring>

namespace {

constexpr DWORD kR9500SweepsReply = 500;
constexpr DWORD kR9500SweepsRetry = 100;
constexpr DWORD kR9500SweepsQuick = 10;
constexpr WORD kLeastInterval = 40;
constexpr BYTE kR9500SweepsOk = 0xFB;
// The radio reports every frequency it stops on; this long without a frame, it is asked.
constexpr DWORD kSilenceMs = 990;
constexpr WORD kOwnScanFlag = 0x08;
constexpr WORD kLowEdgeMemory = 1200;
constexpr WORD kHighEdgeMemory = 1201;

long r9500_sweeps_end(device* dev) {
    dev->stop_request = 0;
    device_command_done(dev);
    return -1;
}

int send_set_mode_item(device* dev) {
    return r9500_send_cmd_sub_3bytes(dev, nullptr, 0x1A, 0x05, 0x00, 0x72, 0x01, kR9500SweepsOk);
}

int send_scan_function(device* dev) {
    dev->live_byte_7 = 0;
    return r9500_send_cmd_sub_byte(dev, nullptr, 0x1D, 0x00, 0x02, kR9500SweepsOk);
}

// A pending volume or squelch setting: true when one was sent.
bool r9500_sweeps_send_pending_level(device* dev) {
    r9500_area& area = r9500(dev);
    if (area.volume_pending != 0) {
        area.volume_pending = 0;
        dev->current_vfo.volume = area.volume_to_send;
        civ_set_af_level(dev, nullptr, area.volume_to_send);
        return true;
    }
    if (area.squelch_pending != 0) {
        area.squelch_pending = 0;
        dev->current_vfo.squelch_level = area.squelch_to_send;
        civ_set_squelch_level(dev, nullptr, area.squelch_to_send);
        return true;
    }
    return false;
}

int ask_squelch(device* dev) {
    civ_clear_reply_bits(dev, CIV_REPLY_SQUELCH);
    return r9500_send_cmd_sub(dev, nullptr, 0x15, 0x01, 0x15);
}

int r9500_sweeps_ask_level(device* dev) {
    civ_clear_reply_bits(dev, CIV_REPLY_SIGNAL);
    return r9500_send_cmd_sub(dev, nullptr, 0x15, 0x03, 0x15);
}

long run_step_sweep(device* dev, BYTE& state) {
    scan_vfo_record& request = dev->requested_vfo;
    switch (state) {
    case 100:
        if (request.lockup < kLeastInterval) request.lockup = kLeastInterval;
        if (request.hang < kLeastInterval) request.hang = kLeastInterval;
        r9500_invalidate_current(dev, request);
        r9500_send_cmd_sub(dev, nullptr, 0x0E, 0x00, kR9500SweepsOk);
        return civ_next(dev, 101, kR9500SweepsReply);
    case 101:
        if (civ_unanswered(dev)) return civ_back_to(dev, 100, kR9500SweepsQuick);
        send_scan_function(dev);
        return civ_next(dev, 102, kR9500SweepsReply);
    case 102:
        if (civ_unanswered(dev)) return civ_back_to(dev, 101, kR9500SweepsQuick);
        send_set_mode_item(dev);
        return civ_next(dev, 103, kR9500SweepsReply);
    case 103:
        if (civ_unanswered(dev)) return civ_back_to(dev, 102, kR9500SweepsQuick);
        if (r9500_send_next_difference(dev, nullptr, &request) > 0)
            return civ_next(dev, 104, kR9500SweepsReply);
        return civ_next(dev, 105, 1);
    case 104:
        dev->awaited_reply = 0;
        return civ_next(dev, 103, 1);
    case 105:
        // The break, the band edges and the end of a sweep that does not repeat.
        if (!aor_sweep_next_point(dev, &request, 0)) return r9500_sweeps_end(dev);
        if (r9500_sweeps_send_pending_level(dev)) return long(kR9500SweepsReply);
        civ_set_frequency(dev, nullptr, request);
        r9500_event_start(dev, request.frequency);
        return civ_next(dev, 106, kR9500SweepsReply);
    case 106:
        if (civ_unanswered(dev)) return civ_back_to(dev, 105, kR9500SweepsRetry);
        if (request.hit_limit != 0) return civ_next(dev, 107, 130);
        // Without squelch gating the squelch counts as open.
        civ_set_reply_bits(dev, CIV_REPLY_SQUELCH);
        dev->squelch_open = 0xFF;
        return civ_next(dev, 108, request.lockup);
    case 107:
        ask_squelch(dev);
        return civ_next(dev, 108, kR9500SweepsReply);
    case 108:
        if (civ_unanswered(dev)) return civ_back_to(dev, 107, kR9500SweepsRetry);
        if (!civ_has_reply(dev, CIV_REPLY_SQUELCH)) return civ_next(dev, 107, 1);
        if (dev->squelch_open != 0 || request.hit_limit == 0) {
            r9500_sweeps_ask_level(dev);
            return civ_next(dev, 109, kR9500SweepsReply);
        }
        // A closed squelch is a sample of signal 0, asked of nobody.
        civ_set_reply_bits(dev, CIV_REPLY_SIGNAL);
        dev->signal = 0;
        return civ_next(dev, 109, 1);
    default: // 109
        if (civ_unanswered(dev) || !civ_has_reply(dev, CIV_REPLY_SIGNAL))
            return civ_back_to(dev, 108, kR9500SweepsRetry);
        if (!aor_sweep_take_reading(dev, &request)) return civ_next(dev, 108, request.hang);
        return civ_next(dev, 105, dev->CmdDelay);
    }
}

// The frequency after a measured one: 1 Hz up, kept inside the radio's coverage.
DWORD following_frequency(const device* dev, const scan_vfo_record& request, DWORD measured) {
    scan_vfo_record probe = request;
    probe.frequency = measured + 1;
    const DWORD wanted = probe.frequency;
    if (wanted < request.low_limit && r9500_check_frequency(dev, &probe) != 0)
        return request.high_limit + request.step;
    if (wanted >= request.high_limit && r9500_check_frequency(dev, &probe) != 0)
        return request.low_limit - request.step;
    return wanted;
}

DWORD quiet_ms(device* dev) {
    const DWORD now = engine_tick_now();
    if (TickDifference(now, dev->last_frame_time) < 0) dev->last_frame_time = now;
    return DWORD(TickDifference(now, dev->last_frame_time));
}

long run_radio_scan(device* dev, BYTE& state) {
    scan_vfo_record& request = dev->requested_vfo;
    switch (state) {
    case 150:
        send_set_mode_item(dev);
        return civ_next(dev, 151, kR9500SweepsReply);
    case 151:
        if (civ_unanswered(dev)) return civ_back_to(dev, 150, kR9500SweepsQuick);
        send_scan_function(dev);
        return civ_next(dev, 152, kR9500SweepsReply);
    case 152:
        if (civ_unanswered(dev)) return civ_back_to(dev, 151, kR9500SweepsQuick);
        request.frequency = request.low_limit;
        r9500_write_memory(dev, nullptr, &request, kLowEdgeMemory);
        return civ_next(dev, 153, kR9500SweepsReply);
    case 153:
        if (civ_unanswered(dev)) return civ_back_to(dev, 152, kR9500SweepsRetry);
        request.frequency = request.high_limit;
        r9500_write_memory(dev, nullptr, &request, kHighEdgeMemory);
        return civ_next(dev, 154, kR9500SweepsReply);
    case 154:
        if (civ_unanswered(dev)) return civ_back_to(dev, 153, kR9500SweepsRetry);
        r9500_send_cmd_sub(dev, nullptr, 0x0E, 0xD1, kR9500SweepsOk);
        return civ_next(dev, 155, kR9500SweepsReply);
    case 155:
        if (civ_unanswered(dev)) return civ_back_to(dev, 154, kR9500SweepsRetry);
        send_set_mode_item(dev);
        return civ_next(dev, 156, kR9500SweepsReply);
    case 156:
        if (civ_unanswered(dev)) return civ_back_to(dev, 155, kR9500SweepsRetry);
        if (r9500_send_pending_setting(dev, nullptr) > 0) return long(kR9500SweepsReply);
        return civ_next(dev, 157, kR9500SweepsQuick);
    case 157:
        if (civ_unanswered(dev)) return civ_back_to(dev, 156, kR9500SweepsQuick);
        dev->live_byte_7 = 0;
        r9500_send_cmd_sub_2bytes(dev, nullptr, 0x1A, 0x00, 0x12, 0x00, 0x1A);
        return civ_next(dev, 158, kR9500SweepsReply);
    case 158:
        if (civ_unanswered(dev)) return civ_back_to(dev, 157, kR9500SweepsQuick);
        dev->live_byte_7 = 0;
        r9500_send_cmd_sub_byte(dev, nullptr, 0x08, 0x12, 0x00, kR9500SweepsOk);
        return civ_next(dev, 159, kR9500SweepsReply);
    case 159:
        if (civ_unanswered(dev)) return civ_back_to(dev, 158, kR9500SweepsRetry);
        r9500_send_cmd_sub(dev, nullptr, 0x0E, 0x02, kR9500SweepsOk);
        return civ_next(dev, 160, kR9500SweepsReply);
    case 160:
        if (civ_unanswered(dev)) return civ_back_to(dev, 159, kR9500SweepsRetry);
        civ_clear_reply_bits(dev, CIV_REPLY_FREQUENCY);
        return civ_next(dev, 170, kR9500SweepsQuick);
    case 170: {
        if (dev->stop_request != 0) return r9500_sweeps_end(dev);
        DWORD delay = kR9500SweepsQuick;
        if (civ_has_reply(dev, CIV_REPLY_FREQUENCY)) {
            r9500_event_start(dev, dev->current_vfo.frequency);
            state = 171;
            delay = 1;
        }
        if (r9500_sweeps_send_pending_level(dev)) return long(kR9500SweepsReply);
        if (quiet_ms(dev) < kSilenceMs) return long(delay);
        // The radio has gone quiet: stop its scan and ask where it is.
        civ_clear_reply_bits(dev, CIV_REPLY_FREQUENCY);
        r9500_send_cmd_sub(dev, nullptr, 0x0E, 0x00, kR9500SweepsOk);
        return civ_next(dev, 171, kR9500SweepsReply);
    }
    case 171:
        if (civ_has_reply(dev, CIV_REPLY_FREQUENCY)) {
            ask_squelch(dev);
            return civ_next(dev, 172, kR9500SweepsReply);
        }
        r9500_send_cmd(dev, nullptr, 0x03, 0x03);
        return civ_next(dev, 170, kR9500SweepsReply);
    case 172:
        if (dev->stop_request != 0) return r9500_sweeps_end(dev);
        if (!civ_unanswered(dev) && civ_has_reply(dev, CIV_REPLY_SQUELCH)) {
            r9500_sweeps_ask_level(dev);
            return civ_next(dev, 173, kR9500SweepsReply);
        }
        return civ_back_to(dev, 171, kR9500SweepsRetry);
    case 173:
        if (dev->stop_request != 0) return r9500_sweeps_end(dev);
        if (civ_unanswered(dev) || !civ_has_reply(dev, CIV_REPLY_SIGNAL))
            return civ_back_to(dev, 172, kR9500SweepsRetry);
        if (!aor_sweep_take_reading(dev, &request, kOwnScanFlag)) return civ_next(dev, 172, request.hang);
        request.frequency = following_frequency(dev, request, dev->event_being_built.frequency);
        civ_set_frequency(dev, nullptr, request);
        return civ_next(dev, 174, kR9500SweepsReply);
    default: // 174
        if (civ_unanswered(dev)) {
            dev->awaited_reply = 0;
            civ_set_frequency(dev, nullptr, request);
            return long(kR9500SweepsReply);
        }
        civ_clear_reply_bits(dev, CIV_REPLY_FREQUENCY);
        r9500_send_cmd_sub(dev, nullptr, 0x0E, 0x02, kR9500SweepsOk);
        return civ_next(dev, 170, kR9500SweepsReply);
    }
}

} // namespace

void r9500_event_start(device* dev, DWORD frequency) {
    scan_event_record& event = dev->event_being_built;
    std::memset(&event, 0, sizeof event);
    event.frequency = frequency;
    event.signal_min = 0xFF;
}

long r9500_run_sweep(device* dev, BYTE& state) {
    if (state >= 100 && state <= 109) return run_step_sweep(dev, state);
    if (state >= 150 && state <= 174 && (state <= 160 || state >= 170)) return run_radio_scan(dev, state);
    state = 0;
    return -1;
}
