// The WJ receivers' code tables, the tuning writer that sends only what differs, the squelch
// senders, the frequency checks and the scan hooks with their dwell estimate.
#include "drivers/professional/wj_receiver.h"

#include "core/engine_time.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/professional/driver_ops.h"
#include "drivers/professional/scpi_helpers.h"
#include "win/clock.h"

#include <cstring>

const DWORD wj_bandwidths[WJ_BANDWIDTH_COUNT] = {
    56,   63,   69,   75,   81,    88,    94,    100,   113,   125,   138,  150,  163,  175,
    188,  200,  225,  250,  275,   300,   325,   350,   375,   400,   450,  500,  550,  600,
    650,  700,  750,  800,  900,   1000,  1100,  1200,  1300,  1400,  1500, 1600, 1800, 2000,
    2200, 2400, 2600, 2800, 3000,  3200,  3600,  4000,  4400,  4800,  5200, 5600, 6000, 6400,
    7200, 8000, 8800, 9600, 10400, 11200, 12000, 12800, 14400, 16000,
};

const DWORD wj8611_bandwidths[WJ8611_BANDWIDTH_COUNT] = {
    200,   500,   1000,  3200,  5000,  6400,   8000,   10000,  15000,
    20000, 30000, 35000, 50000, 60000, 100000, 150000, 200000,
};

namespace {

// The "DET" digit of each modulation code (by index).
constexpr char wj_tuning_detection_digits[16] = {
    '2', // FM
    '1', // AM
    '2', // FM-W
    '4', // USB
    '5', // LSB
    '3', // CW
    '3', // RTTY
    '1', // FAX
    '7', // ECSS-U
    '7', // ECSS-L
    '6', // SSB
    '2', // FM-N
    '1', // AM-N
    '7', // AM-SYN
    '1', // AM-W
    '3', // CW-N
};

// The modulation of each received digit 1..7.
constexpr BYTE digit_modulations[8] = {0, MOD_AM, MOD_FM, MOD_CW, MOD_USB, MOD_LSB, MOD_SSB, MOD_AM_SYN};

// agc_mode -> "AGC", "AGT" (index 0 and anything above 7 use the default row).
struct wj_tuning_agc_code {
    BYTE agc, agt;
};
constexpr wj_tuning_agc_code agc_codes[8] = {{2, 0}, {3, 0}, {1, 0}, {0, 0}, {2, 1}, {3, 1}, {1, 1}, {0, 1}};

// Bandwidth limits of the sideband modes (87xx).
struct bandwidth_limit {
    BYTE modulation;
    DWORD lowest, highest;
};
constexpr bandwidth_limit sideband_limits[] = {
    {MOD_USB, 900, 3200}, {MOD_LSB, 900, 3200}, {MOD_SSB, 1800, 3200}};

constexpr DWORD wj_tuning_poll_gap_ms = 49;     // a poll never follows the last one closer than this
constexpr DWORD wj_tuning_status_poll_ms = 199; // the 87xx's rotating poll in the hit modes
constexpr DWORD status_poll_8611 = 99;          // the 8611's
constexpr BYTE polls_per_round = 5;             // four signal polls, then a status poll

bool wj_tuning_is_8611(const device* dev) {
    return dev->Type == WJ8611_TYPE;
}

DWORD wj_tuning_clamp(DWORD value, DWORD lowest, DWORD highest) {
    return value < lowest ? lowest : value > highest ? highest : value;
}

bool wj_tuning_differs(const scan_vfo_record& a, const scan_vfo_record& b, std::size_t at, int width) {
    return std::memcmp(reinterpret_cast<const BYTE*>(&a) + at, reinterpret_cast<const BYTE*>(&b) + at,
                       std::size_t(width)) != 0;
}

void send_status_query(device* dev) {
    if (wj_tuning_is_8611(dev)) {
        wj8611_status_query(dev);
    } else {
        scpi_cmd_begin(dev, "CTL?;AGT?;STS?");
    }
    scpi_cmd_send(dev);
}

void send_line(device* dev, const char* text) {
    scpi_cmd_begin(dev, text);
    scpi_cmd_send(dev);
}

} // namespace

char wj_detection_digit(BYTE modulation) {
    return modulation < 16 ? wj_tuning_detection_digits[modulation] : '1';
}

int wj_modulation_of_digit(int digit) {
    return digit >= 1 && digit <= 7 ? digit_modulations[digit] : -1;
}

void wj_agc_codes(BYTE agc_mode, int* agc, int* agt) {
    const wj_tuning_agc_code code = agc_mode < 8 ? agc_codes[agc_mode] : agc_codes[0];
    *agc = code.agc;
    *agt = code.agt;
}

void wj87xx_send_squelch(device* dev, int level) {
    scpi_cmd_int(dev, "SQL", level > 136 ? 136 : level);
}

void wj8611_send_squelch(device* dev, int level) {
    scpi_cmd_int(dev, "SQL", level < 29 ? 29 : level > 131 ? 131 : level);
}

WORD wj87xx_check_frequency(scan_vfo_record* record) {
    if (record == nullptr) return 1;
    if (record->frequency > 4999 && record->frequency < 30000001) return 0;
    record->frequency = 10000000;
    return 1;
}

WORD wj8611_check_frequency(scan_vfo_record* record) {
    if (record == nullptr) return 1;
    if (record->frequency > 19999999 && record->frequency < 1000000001) return 0;
    record->frequency = 400000000;
    return 1;
}

WORD wj8611_status_query(device* dev) {
    static constexpr const char* queries[] = {"FRQ?", "DET?", "AFC?", "AGC?", "ATN?",
                                              "BFO?", "BLK?", "BWC?", "SQL?", "CTL?"};
    BYTE& phase = wj_fields(dev).sweep_phase;
    if (phase >= sizeof queries / sizeof queries[0]) {
        phase = 0;
        return 1;
    }
    scpi_cmd_begin(dev, queries[phase]);
    if (++phase < sizeof queries / sizeof queries[0]) return 0;
    phase = 0;
    return 1;
}

WORD wj87xx_apply_vfo(device* dev, scan_vfo_record* record) {
    scan_vfo_record& r = *record;
    const scan_vfo_record& cur = dev->current_vfo;
    wj_area& wj = wj_fields(dev);
    const bool wj8611 = wj_tuning_is_8611(dev);
    dev->transmit_index = 0;
    r.flags = WORD(r.flags & ~1u);

    const int speaker = wj_vfo_get(r, WJ_VFO_SPEAKER_BITS, 2);
    if (((speaker ^ wj_vfo_get(cur, WJ_VFO_SPEAKER_BITS, 2)) & 0xC00) != 0)
        scpi_cmd_int(dev, "SPK", (speaker & 0x400) ? 3 : (speaker & 0x800) ? 1 : 2);

    if (r.flags & WJ_FLAG_SET_SQUELCH) {
        wj.squelch_level = r.squelch_level;
        r.flags = WORD(r.flags & ~WJ_FLAG_SET_SQUELCH);
    }
    if (!(r.flags & WJ_FLAG_OWN_SQUELCH)) r.squelch_level = wj.squelch_level;
    if (r.squelch_level != cur.squelch_level) {
        (wj8611 ? wj8611_send_squelch : wj87xx_send_squelch)(dev, r.squelch_level);
        wj.squelch_dirty = 0;
    }

    if (r.attenuation != cur.attenuation) scpi_cmd_int(dev, "RFP", r.attenuation + 1);
    if (wj_tuning_differs(r, cur, WJ_VFO_AFC, 1)) scpi_cmd_int(dev, "AFC", wj_vfo_get(r, WJ_VFO_AFC, 1));
    if (wj_tuning_differs(r, cur, WJ_VFO_BLANKER, 1))
        scpi_cmd_int(dev, "BLK", wj_vfo_get(r, WJ_VFO_BLANKER, 1));
    if (wj_tuning_differs(r, cur, WJ_VFO_NFR, 2)) {
        const int notch = wj_vfo_get(r, WJ_VFO_NFR, 2);
        scpi_cmd_int(dev, "NFM", notch != 0 ? 1 : 0);
        scpi_cmd_int(dev, "NFR", notch);
    }
    if (wj_tuning_differs(r, cur, WJ_VFO_PBT, 2))
        scpi_cmd_int(dev, "PBT", wj_vfo_get(r, WJ_VFO_PBT, 2, true));
    if (r.agc != cur.agc) {
        if (wj8611) {
            scpi_cmd_int(dev, "AGC", r.agc == 1 ? 1 : r.agc == 2 ? 0 : 2);
        } else {
            int agc = 0;
            int agt = 0;
            wj_agc_codes(r.agc, &agc, &agt);
            scpi_cmd_int(dev, "AGC", agc);
            scpi_cmd_int(dev, "AGT", agt);
        }
    }
    if (wj_tuning_differs(r, cur, WJ_VFO_RF_GAIN, 1))
        scpi_cmd_int(dev, wj8611 ? "ATN" : "RFG", wj_vfo_get(r, WJ_VFO_RF_GAIN, 1));
    if (r.modulation == MOD_CW && wj_tuning_differs(r, cur, WJ_VFO_BFO_HZ, 2)) {
        const int bfo = wj_vfo_get(r, WJ_VFO_BFO_HZ, 2, true);
        if (wj8611)
            scpi_cmd_seconds(dev, "BFO", bfo); // kHz with three decimals
        else
            scpi_cmd_int(dev, "BFO", bfo);
    }
    if (r.modulation != cur.modulation) {
        const char det[] = {'D', 'E', 'T', wj_detection_digit(r.modulation), 0};
        scpi_cmd_begin(dev, det);
    }

    if (wj_vfo_get(r, WJ_VFO_BANDWIDTH_HZ, 4) == 0) {
        const DWORD entry = wj8611 ? wj8611_bandwidths[r.bandwidth % WJ8611_BANDWIDTH_COUNT]
                                   : wj_bandwidths[r.bandwidth % WJ_BANDWIDTH_COUNT];
        wj_vfo_set(&r, WJ_VFO_BANDWIDTH_HZ, 4, std::int32_t(entry));
    }
    // The limit comes before the comparison: a sideband record asking more than the filter
    // takes gets the widest one even when the receiver already stands at what it asked.
    DWORD hz = DWORD(wj_vfo_get(r, WJ_VFO_BANDWIDTH_HZ, 4));
    if (wj8611) {
        hz = wj_tuning_clamp(hz, 200, 200000);
    } else {
        for (const bandwidth_limit& limit : sideband_limits)
            if (limit.modulation == r.modulation) hz = wj_tuning_clamp(hz, limit.lowest, limit.highest);
    }
    wj_vfo_set(&r, WJ_VFO_BANDWIDTH_HZ, 4, std::int32_t(hz));
    if (wj_tuning_differs(r, cur, WJ_VFO_BANDWIDTH_HZ, 4)) {
        if (wj8611)
            scpi_cmd_mhz(dev, "BWC", hz);
        else
            scpi_cmd_int(dev, "BWC", std::int32_t(hz));
    }
    if (r.frequency != cur.frequency) scpi_cmd_mhz(dev, "FRQ", r.frequency);

    if (dev->transmit_index != 0 && !wj8611) scpi_cmd_begin(dev, "SGV?");
    const WORD length = dev->transmit_index;
    wj.command_size_mark = BYTE(length + 1 > 255 ? 255 : length + 1);
    scpi_cmd_send(dev);
    std::memcpy(&dev->current_vfo, &r, sizeof r);
    return length;
}

DWORD wj_transmit_time_us(int size_mark, WORD baud) {
    const DWORD characters = DWORD(size_mark < 6 ? size_mark + 2 : size_mark - 6);
    return wire_time_at_baud(characters * 1146u, baud); // 1146 us: one character at 9600 baud
}

WORD wj87xx_tune_channel(device* dev, scan_engine* engine, scan_vfo_record* record, BYTE mode) {
    wj_area& wj = wj_fields(dev);
    if (engine != nullptr && engine->countdown < 2 && (mode == 9 || mode == 29 || mode == 35))
        wj.reply_pending = 0;
    if (dev->driver_state != WJ_STATE_IDLE) return 0xFFFF;
    if (record == nullptr) return 0xFFFF;
    wj87xx_apply_vfo(dev, record);
    dev->squelch_open = 0;
    dev->signal = 0;
    dev->link_control_1 = 0;
    dev->link_control_2 = 0;
    wj.last_poll_tick =
        device_channel_deadline(dev, engine, wj_transmit_time_us(wj.command_size_mark, dev->Baud));
    wj.open_signal = 0;
    dev->sample_counter = 0;
    dev->link_control_1 = 0;
    return 0;
}

BYTE wj87xx_scan_poll(device* dev, scan_engine* engine, BYTE mode) {
    wj_area& wj = wj_fields(dev);
    const bool wj8611 = wj_tuning_is_8611(dev);
    if (dev->link_control_1 & WJ_REPLY_SIGNAL) {
        dev->link_control_1 &= ~DWORD(WJ_REPLY_SIGNAL);
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        if (dev->squelch_open != 0) {
            wj.open_signal = dev->signal;
            if (engine != nullptr) aor_add_reading(engine, dev->signal);
            dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
        } else {
            wj.open_signal = 0;
            if (wj8611) return 0;
        }
    }
    if (dev->driver_state != WJ_STATE_IDLE) return wj.open_signal;
    const DWORD now = engine_tick_now();
    if (TickBefore(now, wj.last_poll_tick)) wj.last_poll_tick = now;
    const DWORD quiet = now - wj.last_poll_tick;
    if (wj.squelch_dirty != 0) {
        (wj8611 ? wj8611_send_squelch : wj87xx_send_squelch)(dev, wj.squelch_level);
        scpi_cmd_send(dev);
        wj.squelch_dirty = 0;
        wj.last_poll_tick = now;
    } else if (quiet > wj_tuning_poll_gap_ms) {
        if (mode > 4 && mode != 14) {
            if (quiet > (wj8611 ? status_poll_8611 : wj_tuning_status_poll_ms)) {
                if (wj.poll_phase < polls_per_round - 1)
                    send_line(dev, "SGV?");
                else
                    send_status_query(dev);
                wj.poll_phase = BYTE(wj.poll_phase + 1 >= polls_per_round ? 0 : wj.poll_phase + 1);
                wj.last_poll_tick = now;
            }
        } else if (dev->sample_counter < dev->ObsReqd) {
            send_line(dev, "SGV?");
            wj.last_poll_tick = now;
        }
    }
    return wj.open_signal;
}
