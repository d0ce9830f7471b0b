// The Cubic receivers' command line and tuning: bandwidth tables, the framed CTS-gated send,
// and the tuning line that carries only what differs from what the receiver has.
#include "drivers/professional/cubic_lcr.h"

#include "core/device_queues.h"
#include "core/port_slot.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/professional/command_line.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr std::array<DWORD, CUBIC_BANDWIDTH_COUNT> build_bandwidths() {
    std::array<DWORD, CUBIC_BANDWIDTH_COUNT> table{};
    std::size_t i = 0;
    for (DWORD hz = 100; hz <= 700; hz += 50)
        table[i++] = hz;
    for (DWORD hz = 800; hz <= 3500; hz += 100)
        table[i++] = hz;
    for (DWORD hz : {4000u, 5000u, 6000u, 7000u, 8000u, 9000u, 10000u, 12000u, 14000u, 16000u})
        table[i++] = hz;
    return table;
}
constexpr std::array<DWORD, CUBIC_BANDWIDTH_COUNT> bandwidths = build_bandwidths();
static_assert(bandwidths[12] == 700 && bandwidths[13] == 800 && bandwidths[40] == 3500 &&
              bandwidths[43] == 6000 && bandwidths[50] == 16000);

// Wide modes take every bandwidth; the others stop at 6000 Hz.
constexpr std::size_t narrow_bandwidths = 44;
constexpr std::size_t narrow_bandwidths_54 = 7;

bool cubic_lcr_tuning_is_54(const device* dev) {
    return dev->Type == CUBIC_LCR54_TYPE;
}

// The nearest of table[0..n), the lower index on a tie; `hz` is clamped into the table first.
template <typename HzOf> std::size_t snap(DWORD* hz, std::size_t n, HzOf hz_of) {
    if (*hz < hz_of(0)) *hz = hz_of(0);
    if (*hz > hz_of(n - 1)) *hz = hz_of(n - 1);
    std::size_t best = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (std::labs(long(*hz) - long(hz_of(i))) < std::labs(long(*hz) - long(hz_of(best)))) best = i;
    return best;
}

struct mode_word {
    BYTE modulation;
    const char* item;
};
constexpr mode_word mode_words[] = {
    {MOD_FM, "MF"}, {MOD_AM, "MA"},  {MOD_USB, "MU"}, {MOD_LSB, "ML"},
    {MOD_CW, "MC"}, {MOD_FAX, "MP"}, {MOD_SSB, "MI"},
};
constexpr const char* fsk_words[] = {"MV", "MN", "MM", "MW"};

BYTE& fsk_mode(scan_vfo_record& vfo) {
    return vfo.model_bytes_97[CUBIC_VFO_FSK_MODE - 97];
}

// Step 1-3 of both variants: leave automatic reporting, and the squelch.
void tune_prologue(device* dev, scan_vfo_record* r) {
    cubic_area& cubic = cubic_fields(dev);
    scan_vfo_record& v = dev->current_vfo;
    if (cubic.report_mode != 0 || cubic.sn_chars[0] != 'N') {
        cubic_cmd_word(dev, "K");
        cubic_cmd_word(dev, "T0");
        cubic.report_mode = 0;
        cubic.sn_chars[0] = cubic.sn_chars[1] = 'N';
    }
    if (r->flags & CUBIC_FLAG_SET_SQUELCH) {
        cubic.squelch_level = r->squelch_level;
        r->flags = WORD(r->flags & ~CUBIC_FLAG_SET_SQUELCH);
    }
    if (!(r->flags & CUBIC_FLAG_OWN_SQUELCH)) r->squelch_level = cubic.squelch_level;
    if (r->squelch_level != v.squelch_level) {
        cubic_put_squelch(dev, r->squelch_level);
        v.squelch_level = r->squelch_level;
        cubic.squelch_set_pending = 0;
    }
}

// The modulation item; answers whether the mode changed.
bool cubic_lcr_tuning_tune_mode(device* dev, scan_vfo_record* r) {
    scan_vfo_record& v = dev->current_vfo;
    if (r->modulation == v.modulation && fsk_mode(*r) == fsk_mode(v)) return false;
    if (r->modulation == MOD_RTTY) {
        cubic_cmd_word(dev, fsk_words[fsk_mode(*r) & 0x3]);
        cubic_cmd_word(dev, (fsk_mode(*r) & 0x4) ? "FSK1" : "FSK0");
    } else {
        for (const mode_word& word : mode_words)
            if (word.modulation == r->modulation) cubic_cmd_word(dev, word.item);
    }
    const BYTE m = r->modulation;
    if ((m == MOD_FM || m == MOD_AM || m == MOD_FAX || m == MOD_SSB) && r->agc < 3) r->agc = 0;
    v.modulation = r->modulation;
    fsk_mode(v) = fsk_mode(*r);
    return true;
}

void tune_gain(device* dev, scan_vfo_record* r, bool mode_changed) {
    scan_vfo_record& v = dev->current_vfo;
    if (r->model_byte_93 == v.model_byte_93 && !mode_changed) return;
    cubic_cmd_word_3digits(dev, "G", r->model_byte_93);
    v.model_byte_93 = r->model_byte_93;
}

// A signed item "<letter><sign><digits>".
void signed_item(device* dev, const char* format, char letter, int value) {
    char text[16];
    std::snprintf(text, sizeof text, format, letter, value < 0 ? '-' : '+', std::abs(value));
    cubic_cmd_word(dev, text);
}

// Step 13-17 of both variants (the frequency has been done): "BT", "D", ":?", send, copy.
void tune_epilogue(device* dev, scan_vfo_record* r) {
    cubic_area& cubic = cubic_fields(dev);
    scan_vfo_record& v = dev->current_vfo;
    if (r->hang != v.hang) {
        cubic_cmd_word(dev, "BT");
        device_cmd_putc(dev, char('0' + r->hang / 1000));
        v.hang = r->hang;
    }
    if (r->hit_limit != v.hit_limit) {
        cubic_cmd_word(dev, "D");
        device_cmd_putc(dev, char('0' + r->hit_limit % 10));
        v.hit_limit = r->hit_limit;
    }
    if (dev->transmit_index != 0) cubic_cmd_word(dev, ":?");
    cubic.line_bytes = BYTE(dev->transmit_index + 5);
    if (dev->transmit_index != 0) cubic_cmd_send(dev);
    std::memcpy(&dev->current_vfo, r, sizeof *r);
}

void tune_frequency(device* dev, scan_vfo_record* r, WORD (*put)(device*, DWORD)) {
    scan_vfo_record& v = dev->current_vfo;
    if (r->frequency == v.frequency) return;
    cubic_cmd_word(dev, "F");
    put(dev, r->frequency);
    v.frequency = r->frequency;
}

} // namespace

const std::array<DWORD, CUBIC_BANDWIDTH_COUNT> cubic_bandwidth_table = build_bandwidths();

const cubic54_bandwidth cubic_lcr54_bandwidth_table[CUBIC54_BANDWIDTH_COUNT] = {
    {1000, -134},  {2000, -131},   {3000, -129},   {5000, -127},   {6000, -126},   {10000, -124},
    {15000, -122}, {20000, -121},  {25000, -120},  {30000, -119},  {35000, -118},  {50000, -117},
    {60000, -116}, {100000, -114}, {150000, -112}, {180000, -111}, {240000, -110},
};

// ---- Command line ------------------------------------------------------------------------------

WORD cubic_cmd_word(device* dev, const char* text) {
    if (dev->transmit_index >= DEVICE_LINE_SIZE) dev->transmit_index = 0;
    if (dev->transmit_index != 0) device_cmd_putc(dev, ' ');
    device_cmd_puts(dev, text);
    return 0;
}

WORD cubic_put_3digits(device* dev, WORD n) {
    device_cmd_putc(dev, char('0' + n / 100));
    device_cmd_putc(dev, char('0' + n % 100 / 10));
    device_cmd_putc(dev, char('0' + n % 10));
    return 0;
}

WORD cubic_cmd_word_3digits(device* dev, const char* text, WORD n) {
    cubic_cmd_word(dev, text);
    return cubic_put_3digits(dev, n);
}

WORD cubic_put_squelch(device* dev, BYTE squelch) {
    int v = (256 - squelch) % 256;
    if (dev->Type == CUBIC_LCR_TYPE || dev->Type == CUBIC_CDR_TYPE) {
        const int cap = dev->Type == CUBIC_LCR_TYPE ? 225 : 231;
        return cubic_cmd_word_3digits(dev, "L", WORD(v < cap ? v : cap));
    }
    if (v > 99) v = 99;
    cubic_cmd_word(dev, "N");
    device_cmd_putc(dev, char('0' + v / 10));
    device_cmd_putc(dev, char('0' + v % 10));
    return 0;
}

WORD cubic_put_freq8(device* dev, DWORD n) {
    device_cmd_putc(dev, char('0' + n / 10000000));
    n %= 10000000;
    for (DWORD unit = 1000000; unit != 0; unit /= 10) {
        device_cmd_putc(dev, char('0' + n / unit));
        n %= unit;
    }
    return 0;
}

WORD cubic_put_freq9(device* dev, DWORD n) {
    DWORD q = n / 10;
    if (q == 0) q = 1;
    for (DWORD unit = 100000000; unit != 0; unit /= 10)
        device_cmd_putc(dev, char('0' + q / unit % 10));
    return 0;
}

WORD cubic_cmd_send(device* dev) {
    if (dev->transmit_index == 0) return 0;
    if (dev->transmit_index >= DEVICE_LINE_SIZE) dev->transmit_index = 0;
    device_cmd_putc(dev, '\r');
    const WORD length = dev->transmit_index;
    dev->transmit_index = 0;
    cubic_area& cubic = cubic_fields(dev);
    const char* line = device_cmd_line(dev);
    for (WORD i = 0; i < length; ++i)
        if (line[i] == '?' && (i == 0 || line[i - 1] != ':')) cubic.query_pending = 255;
    dev->link_control_1 &= ~DWORD(CUBIC_REPLY_ANY);
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    // A full transmit ring drops what does not fit; the reply time-out sends again.
    const BYTE address = dev->Address;
    const char head[4] = {0x02, char('0' + address / 100), char('0' + address % 100 / 10),
                          char('0' + address % 10)};
    for (char c : head)
        port_tx_put(&slot->snapshot, WORD((PORT_ITEM_KIND_CTS << 8) | BYTE(c)));
    for (WORD i = 0; i < length; ++i)
        port_tx_put(&slot->snapshot, WORD((PORT_ITEM_KIND_CTS << 8) | BYTE(line[i])));
    return 0;
}

void cubic_send(device* dev, const char* text) {
    cubic_cmd_word(dev, text);
    cubic_cmd_send(dev);
}

// ---- Tuning --------------------------------------------------------------------------------

void cubic_bandwidth_snap(scan_vfo_record* record) {
    const bool wide = record->modulation == MOD_AM || record->modulation == MOD_FM;
    DWORD hz = aor_vfo_dword(*record, CUBIC_VFO_BANDWIDTH_HZ);
    const std::size_t index = snap(&hz, wide ? CUBIC_BANDWIDTH_COUNT : narrow_bandwidths,
                                   [](std::size_t i) { return bandwidths[i]; });
    aor_set_vfo_dword(record, CUBIC_VFO_BANDWIDTH_HZ, hz);
    record->bandwidth = BYTE(index);
}

void cubic_lcr54_bandwidth_snap(device* dev, scan_vfo_record* record) {
    const BYTE m = record->modulation;
    const bool narrow = m == MOD_CW || m == MOD_USB || m == MOD_LSB;
    DWORD hz = aor_vfo_dword(*record, CUBIC_VFO_BANDWIDTH_HZ);
    const std::size_t index = snap(&hz, narrow ? narrow_bandwidths_54 : CUBIC54_BANDWIDTH_COUNT,
                                   [](std::size_t i) { return cubic_lcr54_bandwidth_table[i].hz; });
    aor_set_vfo_dword(record, CUBIC_VFO_BANDWIDTH_HZ, hz);
    record->bandwidth = BYTE(index);
    cubic_fields(dev).noise_floor_dbm = cubic_lcr54_bandwidth_table[index].noise_floor_dbm;
}

void cubic_lcr_tune(device* dev, scan_vfo_record* r) {
    if (cubic_lcr_tuning_is_54(dev)) return cubic_lcr54_tune(dev, r);
    scan_vfo_record& v = dev->current_vfo;
    const bool lcr = dev->Type == CUBIC_LCR_TYPE;
    tune_prologue(dev, r);
    if (r->step == 0) r->step = 1000;
    if (r->step != v.step) {
        cubic_cmd_word(dev, "P");
        cubic_put_freq8(dev, r->step);
        v.step = r->step;
    }
    WORD r_options = aor_vfo_word(*r, CUBIC_VFO_OPTIONS);
    WORD v_options = aor_vfo_word(v, CUBIC_VFO_OPTIONS);
    if ((r->flags ^ v.flags) & CUBIC_FLAG_AV) {
        if (lcr) cubic_cmd_word(dev, (r_options & 0x1) ? "AV1" : "AV0");
        v_options = WORD((v_options & ~0x1) | (r_options & 0x1));
    }
    const bool mode_changed = cubic_lcr_tuning_tune_mode(dev, r);
    if (v.modulation != MOD_SSB) r_options = WORD(r_options & ~0x400);
    aor_set_vfo_word(r, CUBIC_VFO_OPTIONS, r_options);
    if ((r_options ^ v_options) & 0x400) {
        if (lcr) cubic_cmd_word(dev, (r_options & 0x400) ? "VA" : "VN");
        v_options = WORD((v_options & ~0x400) | (r_options & 0x400));
    }
    aor_set_vfo_word(&v, CUBIC_VFO_OPTIONS, v_options);
    tune_gain(dev, r, mode_changed);
    if (r->agc != v.agc || mode_changed) {
        static constexpr struct {
            const char* items[2];
            WORD agc_time;
        } agc_items[] = {{{"A1", "Y6"}, 0}, {{"A1", "Y30"}, 30}, {{"A1", "Y200"}, 200}, {{"A0", nullptr}, 0}};
        if (r->agc < 4) {
            for (const char* item : agc_items[r->agc].items)
                if (item != nullptr) cubic_cmd_word(dev, item);
            if (r->agc < 3) aor_set_vfo_word(r, CUBIC_VFO_AGC_TIME, agc_items[r->agc].agc_time);
        }
        aor_set_vfo_word(&v, CUBIC_VFO_AGC_TIME, aor_vfo_word(*r, CUBIC_VFO_AGC_TIME));
        v.agc = r->agc;
    }
    const bool cw = r->modulation == MOD_CW;
    for (const auto& [at, letter] : {std::pair{CUBIC_VFO_BFO_HZ, 'B'}, std::pair{CUBIC_VFO_PBT, 'I'}}) {
        const WORD wanted = aor_vfo_word(*r, at);
        if (wanted == aor_vfo_word(v, at) || !cw) continue;
        signed_item(dev, "%c%c%04d", letter, std::int16_t(wanted));
        aor_set_vfo_word(&v, at, wanted);
    }
    cubic_bandwidth_snap(r);
    DWORD hz = aor_vfo_dword(*r, CUBIC_VFO_BANDWIDTH_HZ);
    if (hz != aor_vfo_dword(v, CUBIC_VFO_BANDWIDTH_HZ) && r->modulation != MOD_SSB) {
        if (r->modulation != MOD_AM && r->modulation != MOD_FM && hz > 6000) hz = 6000;
        aor_set_vfo_dword(r, CUBIC_VFO_BANDWIDTH_HZ, hz);
        char text[16];
        std::snprintf(text, sizeof text, "W%04u", unsigned(hz / 10));
        cubic_cmd_word(dev, text);
        aor_set_vfo_dword(&v, CUBIC_VFO_BANDWIDTH_HZ, hz);
    }
    tune_frequency(dev, r, cubic_put_freq8);
    tune_epilogue(dev, r);
}

void cubic_lcr54_tune(device* dev, scan_vfo_record* r) {
    scan_vfo_record& v = dev->current_vfo;
    r->flags = WORD(r->flags & ~CUBIC_FLAG_AV);
    tune_prologue(dev, r);
    if (r->step != v.step) {
        if (r->step == 0) r->step = 1000;
        cubic_cmd_word(dev, "P");
        cubic_put_freq9(dev, r->step);
        v.step = r->step;
    }
    const bool mode_changed = cubic_lcr_tuning_tune_mode(dev, r);
    tune_gain(dev, r, mode_changed);
    const WORD r_options = aor_vfo_word(*r, CUBIC_VFO_OPTIONS);
    const WORD v_options = aor_vfo_word(v, CUBIC_VFO_OPTIONS);
    if ((r_options ^ v_options) & 0x2) {
        if (r->modulation == MOD_FM || r->modulation == MOD_FAX)
            cubic_cmd_word(dev, (r_options & 0x2) ? "DE1" : "DE0");
        aor_set_vfo_word(&v, CUBIC_VFO_OPTIONS, WORD((v_options & ~0x2) | (r_options & 0x2)));
    }
    const WORD agc_time = aor_vfo_word(*r, CUBIC_VFO_AGC_TIME);
    if (agc_time != aor_vfo_word(v, CUBIC_VFO_AGC_TIME)) {
        cubic_cmd_word_3digits(dev, "Y", WORD(agc_time / 10));
        aor_set_vfo_word(&v, CUBIC_VFO_AGC_TIME, agc_time);
    }
    if (r->agc != v.agc || mode_changed) {
        cubic_cmd_word(dev, r->agc != 0 ? "A1" : "A0");
        v.agc = r->agc;
    }
    const WORD bfo = aor_vfo_word(*r, CUBIC_VFO_BFO_HZ);
    if (bfo != aor_vfo_word(v, CUBIC_VFO_BFO_HZ) && r->modulation == MOD_CW) {
        const int hz = std::int16_t(bfo);
        cubic_cmd_word_3digits(dev, hz < 0 ? "B-" : "B+", WORD(std::abs(hz) / 10));
        aor_set_vfo_word(&v, CUBIC_VFO_BFO_HZ, bfo);
    }
    cubic_lcr54_bandwidth_snap(dev, r);
    const DWORD hz = aor_vfo_dword(*r, CUBIC_VFO_BANDWIDTH_HZ);
    if (hz != aor_vfo_dword(v, CUBIC_VFO_BANDWIDTH_HZ) && r->modulation != MOD_SSB) {
        char text[16];
        std::snprintf(text, sizeof text, "W%04u", unsigned(hz / 100));
        cubic_cmd_word(dev, text);
        aor_set_vfo_dword(&v, CUBIC_VFO_BANDWIDTH_HZ, hz);
    }
    tune_frequency(dev, r, cubic_put_freq9);
    if (r->reserved_94 != v.reserved_94) {
        cubic_cmd_word(dev, r->reserved_94 != 0 ? "Q1" : "Q0");
        v.reserved_94 = r->reserved_94;
    }
    tune_epilogue(dev, r);
}

WORD cubic_lcr_check_frequency(device* dev, scan_vfo_record* record) {
    if (record == nullptr) return 1;
    const DWORD lowest = dev->Type == CUBIC_CDR_TYPE ? 50000 : 10000;
    if (record->frequency >= lowest && record->frequency <= 29999999) return 0;
    record->frequency = 10000000;
    return 1;
}

WORD cubic_lcr54_check_frequency(scan_vfo_record* record) {
    if (record == nullptr) return 1;
    if (record->frequency >= 20000000 && record->frequency <= 2999999999u) return 0;
    record->frequency = 400000000;
    return 1;
}
