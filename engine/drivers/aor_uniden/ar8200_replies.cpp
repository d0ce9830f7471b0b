// The AR8200 family's replies: line assembly, the token parser and the conversion of level
// readings into the engine's signal scale.
#include "drivers/aor_uniden/ar8200.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/port_slot.h"
#include "drivers/aor_uniden/aor_common.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace {

// ---- Calibration tables --------------------------------------------------------------------

// Points of a calibration curve (reading: dBm), every ten readings with the first and the last.
struct ar8200_replies_level_point {
    unsigned reading;
    int dbm;
};

constexpr ar8200_replies_level_point fm_points[] = {
    {0, -120}, {10, -115}, {20, -113}, {30, -110}, {40, -108}, {50, -105}, {60, -101}, {70, -98},
    {80, -94}, {90, -90},  {100, -86}, {110, -80}, {120, -73}, {130, -60}, {140, -35}, {150, 0}};
constexpr ar8200_replies_level_point am_points[] = {
    {0, -115}, {10, -112}, {20, -110}, {30, -108}, {40, -105}, {50, -102}, {60, -99},  {70, -95},
    {80, -91}, {90, -88},  {100, -84}, {110, -78}, {120, -70}, {130, -58}, {140, -30}, {150, 0}};
constexpr ar8200_replies_level_point wfm_points[] = {
    {0, -105}, {10, -90},  {20, -85},  {30, -84},  {40, -81},  {50, -80},  {60, -78},  {70, -77}, {80, -76},
    {90, -74}, {100, -73}, {110, -71}, {120, -70}, {130, -68}, {140, -65}, {150, -60}, {159, 0}};
constexpr ar8200_replies_level_point ssb_points[] = {
    {0, -109}, {10, -106}, {20, -104}, {30, -101}, {40, -98},  {50, -96},  {60, -92},  {70, -90}, {80, -86},
    {90, -83}, {100, -79}, {110, -73}, {120, -67}, {130, -60}, {140, -48}, {150, -25}, {159, 0}};

// Every reading's dBm, the readings between two points taken on the straight line between
// them (to the nearest dB).
template <std::size_t Size, std::size_t Points>
constexpr std::array<std::int16_t, Size> interpolated(const ar8200_replies_level_point (&points)[Points]) {
    static_assert(Points >= 2);
    std::array<std::int16_t, Size> table{};
    for (std::size_t i = 0; i + 1 < Points; ++i) {
        const ar8200_replies_level_point from = points[i];
        const ar8200_replies_level_point to = points[i + 1];
        const int span = int(to.reading - from.reading);
        const int rise = to.dbm - from.dbm; // the curves never fall
        for (unsigned n = from.reading; n <= to.reading; ++n)
            table[n] = std::int16_t(from.dbm + (2 * rise * int(n - from.reading) + span) / (2 * span));
    }
    return table;
}

constexpr auto ar8200_level_fm = interpolated<151>(fm_points);
constexpr auto ar8200_level_am = interpolated<151>(am_points);
constexpr auto ar8200_level_wfm = interpolated<160>(wfm_points);
constexpr auto ar8200_level_ssb = interpolated<160>(ssb_points);

static_assert(ar8200_level_fm[5] == -117 && ar8200_level_fm[150] == 0);
static_assert(ar8200_level_wfm[155] == -27 && ar8200_level_wfm[159] == 0);

struct modulation_table {
    BYTE modulation;
    ar8200_level_table table;
};

constexpr modulation_table level_tables[] = {
    {MOD_FM, {ar8200_level_fm.data(), ar8200_level_fm.size()}},
    {MOD_AM_W, {ar8200_level_fm.data(), ar8200_level_fm.size()}},
    {MOD_AM, {ar8200_level_am.data(), ar8200_level_am.size()}},
    {MOD_FM_N, {ar8200_level_am.data(), ar8200_level_am.size()}},
    {MOD_FM_W, {ar8200_level_wfm.data(), ar8200_level_wfm.size()}},
    {MOD_USB, {ar8200_level_ssb.data(), ar8200_level_ssb.size()}},
    {MOD_LSB, {ar8200_level_ssb.data(), ar8200_level_ssb.size()}},
    {MOD_AM_N, {ar8200_level_ssb.data(), ar8200_level_ssb.size()}},
};

// How each model turns a reading into a signal value.
enum class level_scale { offset_110_220, linear_140, calibrated };

struct model_scale {
    BYTE type;
    level_scale scale;
};

constexpr model_scale model_scales[] = {
    {AR8200_TYPE, level_scale::offset_110_220}, {AR8600_TYPE, level_scale::linear_140},
    {AR8200_MK2_TYPE, level_scale::linear_140}, {AR8600_MK2_TYPE, level_scale::calibrated},
    {AR8200_MK3_TYPE, level_scale::linear_140}, {QT640_TYPE, level_scale::calibrated},
};

int signal_of_dbm(int dbm) {
    return 2 * (dbm + 127);
}

// ---- Reply tokens --------------------------------------------------------------------------

BYTE& ar8200_replies_area(device* dev, std::size_t at) {
    return dev->driver_area[at];
}

// A bank letter: upper case from bank 0 (memory banks 'A'..'J', search banks 'A'..'T'), lower
// case from `lower_base` on.
bool ar8200_replies_read_bank(const char** p, int lower_base, BYTE* bank) {
    const char c = **p;
    if (c >= 'A' && c < 'A' + lower_base)
        *bank = BYTE(c - 'A');
    else if (c >= 'a' && c <= 'z')
        *bank = BYTE(lower_base + (c - 'a'));
    else
        return false;
    ++*p;
    return true;
}

// `count` characters (none of them the line's end) into the text field.
bool read_text(device* dev, const char** p, std::size_t count) {
    if (strnlen(*p, count) < count) return false;
    std::memcpy(&dev->driver_area[AR8200_AREA_TEXT], *p, count);
    dev->driver_area[AR8200_AREA_TEXT + count] = 0;
    *p += count;
    return true;
}

enum class ar8200_replies_token_result { malformed, next, end_of_line };

struct token;
using token_reader = ar8200_replies_token_result (*)(device* dev, const char** p, const token& t);

struct token {
    char name[3];
    token_reader read;
    DWORD bits; // besides "a reply line was handled", which only a whole line sets
    int parameter;
    std::size_t field = 0; // a byte of scan_vfo_record
};

ar8200_replies_token_result ok_if(bool read) {
    return read ? ar8200_replies_token_result::next : ar8200_replies_token_result::malformed;
}

ar8200_replies_token_result ar8200_replies_read_frequency(device* dev, const char** p, const token&) {
    DWORD hz = 0;
    if (!aor_read_fixed_digits(p, 10, &hz)) return ar8200_replies_token_result::malformed;
    dev->current_vfo.frequency = hz;
    ar8200_replies_area(dev, AR8200_AREA_LETTER) = 0;
    return ar8200_replies_token_result::next;
}

ar8200_replies_token_result ar8200_replies_read_mode(device* dev, const char** p, const token&) {
    if (!aor_is_digit(**p)) return ar8200_replies_token_result::malformed;
    dev->current_vfo.modulation = ar8200_reply_modulation(**p);
    ++*p;
    return ar8200_replies_token_result::next;
}

ar8200_replies_token_result read_step(device* dev, const char** p, const token&) {
    DWORD step = 0;
    if (!aor_read_fixed_digits(p, 6, &step)) return ar8200_replies_token_result::malformed;
    dev->current_vfo.step = step;
    ar8200_vfo_byte(&dev->current_vfo, AR8200_VFO_STEP_FLAG) = **p == '+' ? 255 : 0;
    if (**p != 0) ++*p; // the flag character
    return ar8200_replies_token_result::next;
}

// '0' or '1' into the current VFO's byte at the token's field: 0 or the token's parameter.
ar8200_replies_token_result read_vfo_flag(device* dev, const char** p, const token& t) {
    const char c = **p;
    if (c != '0' && c != '1') return ar8200_replies_token_result::malformed;
    ar8200_vfo_byte(&dev->current_vfo, t.field) = c == '1' ? BYTE(t.parameter) : 0;
    ++*p;
    return ar8200_replies_token_result::next;
}

ar8200_replies_token_result read_text_token(device* dev, const char** p, const token& t) {
    if (t.name[1] == 'B') { // TB: a bank letter first
        BYTE bank = 0;
        const char* at = *p;
        if (!ar8200_replies_read_bank(&at, 10, &bank) || !read_text(dev, &at, std::size_t(t.parameter)))
            return ar8200_replies_token_result::malformed;
        ar8200_replies_area(dev, AR8200_AREA_BANK) = bank;
        *p = at;
        return ar8200_replies_token_result::next;
    }
    return ok_if(read_text(dev, p, std::size_t(t.parameter)));
}

ar8200_replies_token_result ar8200_replies_read_level(device* dev, const char** p, const token& t) {
    const char* at = *p;
    // "LC", one digit and the line's end: an answer to the level-check setting, not a reading.
    if (t.name[1] == 'C' && aor_is_digit(at[0]) && BYTE(at[1]) < 0x20)
        return ar8200_replies_token_result::end_of_line;
    int squelch = -1;
    if (*at == ' ') {
        squelch = 255;
        ++at;
    } else if (*at == '%') {
        squelch = 0;
        ++at;
    }
    DWORD reading = 0;
    if (!aor_read_fixed_digits(&at, 3, &reading)) return ar8200_replies_token_result::malformed;
    *p = at;
    if (squelch >= 0) {
        dev->squelch_open = BYTE(squelch);
        dev->link_control_1 |= AR8200_REPLY_SQUELCH_LEVEL;
    }
    const int signal = ar8200_signal_of_reading(dev->Type, dev->current_vfo.modulation, unsigned(reading));
    if (signal >= 0) dev->signal = BYTE(signal);
    return ar8200_replies_token_result::next;
}

void set_flag_bits(device* dev, DWORD bits, bool on) {
    dev->status_flags = on ? (dev->status_flags | bits) : (dev->status_flags & ~bits);
}

ar8200_replies_token_result ar8200_replies_read_ls(device* dev, const char** p, const token&) {
    const char* at = *p;
    if (*at == '+') ++at;
    DWORD value = 0;
    if (!aor_read_fixed_digits(&at, 3, &value)) return ar8200_replies_token_result::malformed;
    *p = at;
    aor_set_vfo_word(&dev->current_vfo, AR8200_VFO_LS_VALUE, WORD(value));
    BYTE& state = ar8200_replies_area(dev, AR8200_AREA_LS_STATE);
    state = BYTE((state | 1) & ~2);
    if (value == 0) state |= 2;
    set_flag_bits(dev, AR8200_FLAG_LS_REPORTED, true);
    set_flag_bits(dev, AR8200_FLAG_LS_ZERO, value == 0);
    return ar8200_replies_token_result::next;
}

ar8200_replies_token_result ar8200_replies_read_sc(device* dev, const char** p, const token&) {
    DWORD value = 0;
    if (!aor_read_fixed_digits(p, 3, &value)) return ar8200_replies_token_result::malformed;
    aor_set_vfo_word(&dev->current_vfo, AR8200_VFO_SC_VALUE, WORD(value + 1));
    ar8200_replies_area(dev, AR8200_AREA_SC_SI_STATE) |= 1;
    set_flag_bits(dev, AR8200_FLAG_SC_REPORTED, true);
    return ar8200_replies_token_result::next;
}

ar8200_replies_token_result read_si(device* dev, const char** p, const token&) {
    const char c = **p;
    if (c == 0) return ar8200_replies_token_result::malformed;
    ++*p;
    BYTE& state = ar8200_replies_area(dev, AR8200_AREA_SC_SI_STATE);
    state = BYTE(c == '1' ? (state | 3) : ((state | 1) & ~2));
    set_flag_bits(dev, AR8200_FLAG_SC_REPORTED, true);
    set_flag_bits(dev, AR8200_FLAG_SI_ON, c == '1');
    return ar8200_replies_token_result::next;
}

// MX and PP: a bank letter and two digits.
ar8200_replies_token_result read_memory(device* dev, const char** p, const token& t) {
    const char* at = *p;
    BYTE bank = 0;
    DWORD channel = 0;
    if (!ar8200_replies_read_bank(&at, 10, &bank) || !aor_read_fixed_digits(&at, 2, &channel))
        return ar8200_replies_token_result::malformed;
    *p = at;
    ar8200_replies_area(dev, AR8200_AREA_BANK) = bank;
    if (t.name[0] == 'M') {
        dev->current_vfo.channel_number = WORD(channel);
        ar8200_replies_area(dev, AR8200_AREA_LETTER) = 0;
    } else {
        dev->current_vfo.channel_number = WORD(bank * 100u + channel);
    }
    return ar8200_replies_token_result::next;
}

ar8200_replies_token_result read_memory_digit(device* dev, const char** p, const token&) {
    if (!aor_is_digit(**p)) return ar8200_replies_token_result::malformed;
    dev->current_vfo.channel_number = WORD(**p - '0');
    ++*p;
    return ar8200_replies_token_result::next;
}

ar8200_replies_token_result read_protect(device* dev, const char** p, const token&) {
    const char c = **p;
    if (c != '0' && c != '1') return ar8200_replies_token_result::malformed;
    ar8200_replies_area(dev, AR8200_AREA_MEMORY_PROTECT) = c == '1' ? 255 : 0;
    ++*p;
    return ar8200_replies_token_result::next;
}

ar8200_replies_token_result read_search_limit(device* dev, const char** p, const token& t) {
    DWORD hz = 0;
    if (!aor_read_fixed_digits(p, 10, &hz)) return ar8200_replies_token_result::malformed;
    aor_set_area_dword(dev, t.name[1] == 'L' ? AR8200_AREA_SEARCH_LOWER : AR8200_AREA_SEARCH_UPPER, hz);
    return ar8200_replies_token_result::next;
}

ar8200_replies_token_result read_search_bank(device* dev, const char** p, const token&) {
    const char* at = *p;
    BYTE bank = 0;
    if (!ar8200_replies_read_bank(&at, 20, &bank) || *at == 0) return ar8200_replies_token_result::malformed;
    ++at;
    ar8200_replies_area(dev, AR8200_AREA_LETTER) = 'L';
    ar8200_replies_area(dev, AR8200_AREA_BANK) = bank;
    if (*at == '-') { // an empty search bank
        aor_set_area_dword(dev, AR8200_AREA_SEARCH_LOWER, 0);
        aor_set_area_dword(dev, AR8200_AREA_SEARCH_UPPER, 0);
        scan_vfo_record& vfo = dev->current_vfo;
        vfo.step = 0;
        vfo.modulation = 0;
        vfo.attenuation = 0;
        ar8200_vfo_byte(&vfo, AR8200_VFO_STEP_FLAG) = 0;
        ar8200_replies_area(dev, AR8200_AREA_TEXT) = 0;
        while (*at == '-')
            ++at;
    }
    *p = at;
    return ar8200_replies_token_result::next;
}

ar8200_replies_token_result read_letter(device* dev, const char**, const token& t) {
    ar8200_replies_area(dev, AR8200_AREA_LETTER) = BYTE(t.parameter);
    return ar8200_replies_token_result::next;
}

// DA/SA/XA, DB/SB/XB: a sign and three digits.
ar8200_replies_token_result read_signed_setting(device* dev, const char** p, const token& t) {
    const char* at = *p;
    const char sign = *at;
    if (sign == 0) return ar8200_replies_token_result::malformed;
    ++at;
    DWORD value = 0;
    if (!aor_read_fixed_digits(&at, 3, &value)) return ar8200_replies_token_result::malformed;
    *p = at;
    ar8200_replies_area(dev, AR8200_AREA_SETTING_VALUE) = sign == '+' ? 1 : 0;
    if (t.name[1] == 'A')
        dev->current_vfo.dwell = WORD(value); // samples per event
    else
        dev->current_vfo.lockup = WORD(value);
    return ar8200_replies_token_result::next;
}

ar8200_replies_token_result read_sample_delay(device* dev, const char** p, const token&) {
    DWORD value = 0;
    if (!aor_read_tenths(p, &value)) return ar8200_replies_token_result::malformed;
    dev->current_vfo.hang = WORD(value);
    return ar8200_replies_token_result::next;
}

ar8200_replies_token_result read_second_setting(device* dev, const char** p, const token&) {
    DWORD value = 0;
    if (!aor_read_fixed_digits(p, 2, &value)) return ar8200_replies_token_result::malformed;
    aor_set_vfo_dword(&dev->current_vfo, AR8200_VFO_SECOND_SETTING, value);
    return ar8200_replies_token_result::next;
}

// AS and VT: '0'..'2' into the second setting value.
ar8200_replies_token_result read_second_value(device* dev, const char** p, const token&) {
    return ok_if(aor_read_digit_up_to(p, '2', &ar8200_replies_area(dev, AR8200_AREA_SECOND_SETTING_VALUE)));
}

// BQ and ML: '1' or any other character, 255 or 0.
ar8200_replies_token_result read_switch(device* dev, const char** p, const token&) {
    if (**p == 0) return ar8200_replies_token_result::malformed;
    ar8200_replies_area(dev, AR8200_AREA_SETTING_VALUE) = **p == '1' ? 255 : 0;
    ++*p;
    return ar8200_replies_token_result::next;
}

// DT, MC, VL, OM: one digit up to the token's highest.
ar8200_replies_token_result read_setting_digit(device* dev, const char** p, const token& t) {
    return ok_if(
        aor_read_digit_up_to(p, char(t.parameter), &ar8200_replies_area(dev, AR8200_AREA_SETTING_VALUE)));
}

// LB, PA, TI: two digits.
ar8200_replies_token_result read_setting_number(device* dev, const char** p, const token&) {
    DWORD value = 0;
    if (!aor_read_fixed_digits(p, 2, &value)) return ar8200_replies_token_result::malformed;
    ar8200_replies_area(dev, AR8200_AREA_SETTING_VALUE) = BYTE(value);
    return ar8200_replies_token_result::next;
}

ar8200_replies_token_result read_setting_tenths(device* dev, const char** p, const token&) {
    DWORD value = 0;
    if (!aor_read_tenths(p, &value)) return ar8200_replies_token_result::malformed;
    ar8200_replies_area(dev, AR8200_AREA_SETTING_VALUE) = BYTE(value);
    return ar8200_replies_token_result::next;
}

ar8200_replies_token_result read_xm(device* dev, const char** p, const token&) {
    const char c = **p;
    if (c != 'F' && !aor_is_digit(c)) return ar8200_replies_token_result::malformed;
    ar8200_replies_area(dev, AR8200_AREA_SETTING_VALUE) = c == 'F' ? 0 : BYTE(c - '0' + 1);
    ++*p;
    return ar8200_replies_token_result::next;
}

ar8200_replies_token_result end_line(device*, const char**, const token&) {
    return ar8200_replies_token_result::end_of_line;
}

constexpr token ar8200_replies_tokens[] = {
    {"RF", ar8200_replies_read_frequency, AR8200_REPLY_FREQUENCY, 0},
    {"MD", ar8200_replies_read_mode, AR8200_REPLY_MODE, 0},
    {"ST", read_step, AR8200_REPLY_STEP, 0},
    {"AU", read_vfo_flag, AR8200_REPLY_AUTO, 255, AR8200_VFO_AUTO_FLAG},
    {"AT", read_vfo_flag, AR8200_REPLY_ATTENUATOR, 1, offsetof(scan_vfo_record, attenuation)},
    {"AF", read_vfo_flag, AR8200_REPLY_AF, 1, AR8200_VFO_AF_FLAG},
    {"NL", read_vfo_flag, AR8200_REPLY_NL, 1, AR8200_VFO_NL_FLAG},
    {"TM", read_text_token, AR8200_REPLY_TEXT, 12},
    {"TT", read_text_token, AR8200_REPLY_TEXT, 12},
    {"TB", read_text_token, AR8200_REPLY_TEXT, 8},
    {"VR", read_text_token, AR8200_REPLY_TEXT, 4},
    {"LM", ar8200_replies_read_level, AR8200_REPLY_LEVEL, 0},
    {"LC", ar8200_replies_read_level, AR8200_REPLY_LEVEL, 0},
    {"LS", ar8200_replies_read_ls, 0, 0},
    {"SC", ar8200_replies_read_sc, 0, 0},
    {"SI", read_si, 0, 0},
    {"MX", read_memory, AR8200_REPLY_MEMORY, 0},
    {"PP", read_memory, 0, 0},
    {"GM", read_memory_digit, 0, 0},
    {"GS", read_memory_digit, 0, 0},
    {"GV", read_memory_digit, 0, 0},
    {"MP", read_protect, AR8200_REPLY_PROTECT, 0},
    {"SL", read_search_limit, 0, 0},
    {"SU", read_search_limit, AR8200_REPLY_FREQUENCY, 0},
    {"SR", read_search_bank, AR8200_REPLY_LETTER, 0},
    {"VA", read_letter, AR8200_REPLY_LETTER, 'A'},
    {"VB", read_letter, AR8200_REPLY_LETTER, 'B'},
    {"VF", read_letter, AR8200_REPLY_LETTER, 'F'},
    {"VS", read_letter, AR8200_REPLY_LETTER, 'S'},
    {"VV", read_letter, AR8200_REPLY_LETTER, 'V'},
    {"MR", read_letter, AR8200_REPLY_LETTER, 'M'},
    {"MS", read_letter, AR8200_REPLY_LETTER, 'L'},
    {"SM", read_letter, AR8200_REPLY_LETTER, 'E'},
    {"DA", read_signed_setting, 0, 0},
    {"SA", read_signed_setting, 0, 0},
    {"XA", read_signed_setting, 0, 0},
    {"DB", read_signed_setting, 0, 0},
    {"SB", read_signed_setting, 0, 0},
    {"XB", read_signed_setting, 0, 0},
    {"DD", read_sample_delay, 0, 0},
    {"SD", read_sample_delay, 0, 0},
    {"XD", read_sample_delay, 0, 0},
    {"DP", read_second_setting, 0, 0},
    {"SP", read_second_setting, 0, 0},
    {"XP", read_second_setting, 0, 0},
    {"AS", read_second_value, 0, 0},
    {"VT", read_second_value, 0, 0},
    {"BQ", read_switch, 0, 0},
    {"ML", read_switch, 0, 0},
    {"DT", read_setting_digit, 0, '1'},
    {"MC", read_setting_digit, 0, '9'},
    {"VL", read_setting_digit, 0, '9'},
    {"OM", read_setting_digit, 0, '2'},
    {"LB", read_setting_number, 0, 0},
    {"PA", read_setting_number, 0, 0},
    {"TI", read_setting_number, 0, 0},
    {"PI", read_setting_tenths, 0, 0},
    {"XM", read_xm, 0, 0},
    {"BM", end_line, 0, 0},
    {"BS", end_line, 0, 0},
};

const token* find_token(const char* at) {
    for (const token& t : ar8200_replies_tokens)
        if (t.name[0] == at[0] && t.name[1] == at[1]) return &t;
    return nullptr;
}

// One token at *cursor (blanks skipped already).
ar8200_replies_token_result ar8200_replies_parse_token(device* dev, const char** cursor) {
    const char* at = *cursor;
    if (at[0] == '-' && at[1] == '-' && at[2] == '-' && (at[3] == 0 || at[3] == ' ')) {
        // an empty channel
        scan_vfo_record& vfo = dev->current_vfo;
        vfo.frequency = 0;
        vfo.modulation = 0;
        vfo.attenuation = 0;
        aor_set_area_dword(dev, AR8200_AREA_SEARCH_LOWER, 0);
        aor_set_area_dword(dev, AR8200_AREA_SEARCH_UPPER, 0);
        dev->link_control_1 |= AR8200_REPLY_COMPLETE;
        *cursor = at + 3;
        return ar8200_replies_token_result::next;
    }
    if (at[0] == '?') {
        ar8200_replies_area(dev, AR8200_AREA_REJECTED) = 255;
        *cursor = at + 1;
        return ar8200_replies_token_result::next;
    }
    if (at[1] == 0) return ar8200_replies_token_result::malformed;
    const token* t = find_token(at);
    if (t == nullptr) return ar8200_replies_token_result::malformed;
    const char* p = at + 2;
    const ar8200_replies_token_result result = t->read(dev, &p, *t);
    if (result == ar8200_replies_token_result::malformed) return result;
    if (result == ar8200_replies_token_result::next) dev->link_control_1 |= t->bits;
    *cursor = p;
    return result;
}

} // namespace

// ---- Levels --------------------------------------------------------------------------------

ar8200_level_table ar8200_level_table_of(BYTE modulation) {
    for (const modulation_table& entry : level_tables)
        if (entry.modulation == modulation) return entry.table;
    return {nullptr, 0};
}

int ar8200_signal_of_reading(BYTE type, BYTE modulation, unsigned reading) {
    level_scale scale = level_scale::linear_140;
    for (const model_scale& model : model_scales)
        if (model.type == type) scale = model.scale;
    switch (scale) {
    case level_scale::offset_110_220: {
        const unsigned n = reading < 110 ? 110 : reading > 220 ? 220 : reading;
        return int((n - 110) * 100 / 110);
    }
    case level_scale::linear_140: {
        const unsigned n = reading > 140 ? 140 : reading;
        return int(n * 100 / 140);
    }
    case level_scale::calibrated: {
        const ar8200_level_table table = ar8200_level_table_of(modulation);
        if (table.dbm == nullptr) return -1;
        // A reading past the curve's end is at least as strong as its last entry.
        const unsigned n = reading < table.size ? reading : table.size - 1;
        return signal_of_dbm(table.dbm[n]);
    }
    }
    return -1;
}

// ---- Receive and parse ---------------------------------------------------------------------

void ar8200_receive(void* user_data, device* dev) {
    if (dev == nullptr) dev = static_cast<device*>(user_data);
    BYTE byte = 0;
    while (aor_receive_byte(dev, &byte)) {
        if (byte == '\n') continue;
        aor_line_store(dev, byte);
        if (byte == '\r') {
            aor_line_terminate(dev, 0);
            ar8200_parse_line(dev);
            aor_line_restart(dev);
            continue;
        }
        aor_line_advance(dev);
    }
}

void ar8200_parse_line(device* dev) {
    ar8200_replies_area(dev, AR8200_AREA_AWAITING_REPLY) = 0;
    ar8200_replies_area(dev, AR8200_AREA_REJECTED) = 0;
    aor_reply_arrived(dev, ar8200_step);
    const DWORD now = engine_tick_now();
    aor_set_area_dword(dev, AR8200_AREA_ACTIVITY_TICK, now);
    const char* cursor = aor_receive_line(dev);
    for (;;) {
        aor_skip_blanks(&cursor);
        if (*cursor == 0) {
            dev->link_control_1 |= AR8200_REPLY_LINE_DONE;
            break;
        }
        const ar8200_replies_token_result result = ar8200_replies_parse_token(dev, &cursor);
        if (result == ar8200_replies_token_result::malformed) break;
        if (result == ar8200_replies_token_result::end_of_line) {
            dev->link_control_1 |= AR8200_REPLY_LINE_DONE;
            break;
        }
    }
    aor_set_area_dword(dev, AR8200_AREA_LAST_REPLY_TICK, now);
}
