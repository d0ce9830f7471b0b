// The AR5001D/AR2300 driver.
#include "drivers/aor_uniden/ar5001d.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/port_slot.h"
#include "core/scan_history.h"
#include "core/trace.h"
#include "drivers/aor_uniden/aor_common.h"
#include "win/clock.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// ---- Tables --------------------------------------------------------------------------------

constexpr char ar5001d_bandwidth_digits[] = "567801234";
// Filter width (Hz) and bandwidth code of each bandwidth digit a reply carries.
struct bandwidth_reading {
    // Width goes to the VFO record's filter width field; code is the driver's own bandwidth
    // number, which ar5001d_bandwidth_digit turns back into the radio's digit.
    DWORD width;
    BYTE code;
};
// Indexed by the reply digit itself, '0' to '8', so the order of the entries matters. The codes
// are the inverse of ar5001d_bandwidth_digits: digit '5' reads as 15000 Hz with code 0, and code 0
// is sent as '5'. Change both tables together.
constexpr bandwidth_reading bandwidth_readings[] = {
    {200, 4}, {500, 5}, {1000, 6}, {3000, 7}, {6000, 8}, {15000, 0}, {30000, 1}, {100000, 2}, {200000, 3},
};
constexpr char ar5001d_agc_letters[] = "0123";

// Tones in tenths of a hertz, each at the index that the "CN" command carries: 88.5 Hz is 885 at
// index 10, sent as "CN10". The values are not in rising order (1230 stands before 1200), so
// ar5001d_tone_index searches entry by entry.
constexpr WORD tone_table[54] = {
    0,    600,  670,  694,  719,  744,  770,  797,  825,  854,  885,  915,  948,  974,
    1000, 1035, 1072, 1109, 1148, 1188, 1230, 1200, 1273, 1318, 1365, 1413, 1462, 1514,
    1567, 1598, 1622, 1655, 1679, 1713, 1738, 1773, 1799, 1835, 1862, 1899, 1928, 1966,
    1995, 2035, 2065, 2107, 2181, 2257, 2291, 2336, 2418, 2503, 2541, 0,
};

struct mode_sent {
    BYTE modulation;
    const char* code;
};
// The modes whose code is the same at every frequency. A modulation that is not listed gets its
// code from the rules in ar5001d_mode_code when tuning, and from the defaults in
// ar5001d_format_memory_write when writing a memory.
constexpr mode_sent modes_sent[] = {
    {MOD_AM, "02"}, {MOD_USB, "04"}, {MOD_LSB, "05"}, {MOD_CW, "06"}, {MOD_AM_SYN, "03"},
};

struct mode_read {
    char code[3];
    BYTE modulation;
    DWORD filter_width; // 0: the reply sets none
    BYTE bandwidth;
};
// Codes 00 to 08 leave the filter alone, while 21 to 35 also set a width and a bandwidth code. The
// reply code itself is not kept: "27" is stored as MOD_AM, which goes back to the radio as "02".
constexpr mode_read modes_read[] = {
    {"00", MOD_FM, 0, 0},        {"01", MOD_FAX, 0, 0},       {"02", MOD_AM, 0, 0},
    {"03", MOD_AM_SYN, 0, 0},    {"04", MOD_USB, 0, 0},       {"05", MOD_LSB, 0, 0},
    {"06", MOD_CW, 0, 0},        {"07", MOD_SSB, 0, 0},       {"08", MOD_ECSS_U, 0, 0},
    {"21", MOD_FM_W, 100000, 2}, {"22", MOD_FM_W, 200000, 3}, {"23", MOD_FAX, 200000, 3},
    {"24", MOD_FM, 15000, 0},    {"25", MOD_FM_N, 6000, 1},   {"26", MOD_AM_W, 15000, 0},
    {"27", MOD_AM, 6000, 8},     {"28", MOD_AM_N, 3000, 7},   {"29", MOD_AM_SYN, 6000, 8},
    {"30", MOD_USB, 3000, 7},    {"31", MOD_LSB, 3000, 7},    {"32", MOD_CW, 500, 5},
    {"33", MOD_CW_N, 200, 4},    {"34", MOD_SSB, 6000, 8},    {"35", MOD_ECSS_U, 15000, 0},
};

// The sub-cycle of the status poll, per type.
constexpr const char* sub_cycle_133[] = {"AN\r", "AT\r", "AC\r", "IS\r", "BW\r", "CW\r", "LP\r", "HP\r",
                                         "NR\r", "NB\r", "LS\r", "WF\r", "WR\r", "DA\r", "FP\r", "HN\r"};
// The AR2300 list asks "IF" for the bandwidth and "CP" for the CW pitch field where the other list
// has "BW" and "CW", and it leaves out "LP", "HP" and "DA". ar5001d_poll_next takes the length
// from the array, so entries can be added without other changes.
constexpr const char* sub_cycle_134[] = {"AN\r", "AT\r", "AC\r", "IS\r", "IF\r", "CP\r", "NR\r",
                                         "NB\r", "LS\r", "WF\r", "WR\r", "FP\r", "HN\r"};

// ar5001d_open writes these two over the device's own lockup and dwell settings. As long as
// nothing changes them later, tune_delay gives 10 + 90 = 100.
constexpr WORD forced_lockup = 90;
constexpr WORD forced_dwell = 10;
// The bit numbers are the id systems the driver can send and read: bit 4 for system_tone and bit 5
// for system_code.
constexpr DWORD capability_systems = (1u << 4) | (1u << 5);
// The least number of engine ticks between the last band-scope activity and the next "FD" request.
constexpr DWORD band_scope_interval = 66;
constexpr DWORD band_scope_step_delay = 10;
// Set by a level reply with the letter 'D', and cleared by a level reply without a letter or when
// a new id is stored.
constexpr WORD status_word_tone_bit = 0x2;
constexpr WORD vsc_flag = 0x1;
constexpr BYTE system_tone = 4;
constexpr BYTE system_code = 5;

// The login codes of the network server.
constexpr WORD server_wants_user = 330;
constexpr WORD server_wants_password = 331;
constexpr WORD server_logged_in = 230;
constexpr WORD server_stream = 231;

bool ar5001d_is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_octal(char c) {
    return c >= '0' && c <= '7';
}

// Every type other than AR2300_TYPE takes the AR5001D branch wherever this is asked.
bool is_2300(const device* dev) {
    return dev->Type == AR2300_TYPE;
}

// The driver's picture of what the radio is set to. Reply readers write what the radio reports
// into it, and ar5001d_apply_vfo compares a requested record with it to find the next command to
// send.
scan_vfo_record& ar5001d_current(device* dev) {
    return dev->current_vfo;
}

WORD options(const scan_vfo_record& vfo) {
    return ar5000_vfo_word(vfo, AR5000_VFO_OPTIONS);
}

// The bit argument may be a mask of several bits: read_lm clears all the squelch options in one
// call.
void set_option(scan_vfo_record& vfo, WORD bit, bool on) {
    const WORD value = options(vfo);
    ar5000_set_vfo_word(vfo, AR5000_VFO_OPTIONS, WORD(on ? value | bit : value & ~bit));
}

bool vsc_of(const scan_vfo_record& vfo) {
    return (vfo.flags & vsc_flag) != 0;
}

void set_vsc(scan_vfo_record& vfo, bool on) {
    vfo.flags = WORD(on ? vfo.flags | vsc_flag : vfo.flags & ~vsc_flag);
}

using ar5001d_token_result = ar5000_token_result;

// Notes in the link word what a reply has delivered. The readers here pass 0x200 each time and add
// a bit for particular fields, such as 0x1 for frequency, 0x2 for mode, 0x4 for step and 0x40 for
// level. Bits gather until the word is cleared, as the first open state does.
void mark(device* dev, DWORD bits) {
    dev->link_control_1 |= bits;
}

// ---- Reply tokens --------------------------------------------------------------------------

ar5001d_token_result read_ag(device*, const char** cursor) {
    DWORD value = 0;
    return ar5000_read_digits(cursor, 3, &value) ? AR5000_TOKEN_OK : AR5000_TOKEN_SKIP;
}

// Two characters are needed, and both are checked before either is used, so a reply cut after the
// first leaves the record unchanged. The first is the antenna in use, the second goes to its own
// field.
ar5001d_token_result read_an(device* dev, const char** cursor) {
    const char* p = *cursor;
    if (p[0] == 0 || p[1] == 0) return AR5000_TOKEN_SKIP;
    ar5001d_current(dev).antenna = BYTE(p[0] - '0');
    ar5000_set_vfo_byte(ar5001d_current(dev), AR5000_VFO_ANTENNA_2, BYTE(p[1] - '0'));
    *cursor = p + 2;
    mark(dev, 0x208);
    return AR5000_TOKEN_OK;
}

ar5001d_token_result read_at(device* dev, const char** cursor) {
    const char* p = *cursor;
    if (p[0] == 0 || p[1] == 0) return AR5000_TOKEN_SKIP;
    const BYTE digit = BYTE(p[1] - '0');
    ar5000_set_vfo_byte(ar5001d_current(dev), AR5000_VFO_ATTENUATOR_DIGIT, digit);
    // A first character other than '0' is reported as setting 4, whatever the second says. "02"
    // gives attenuation 2, while "12" gives 4 with the digit 2 kept in its own field.
    ar5001d_current(dev).attenuation = p[0] == '0' ? digit : 4;
    *cursor = p + 2;
    mark(dev, 0x210);
    return AR5000_TOKEN_OK;
}

// Accepts and drops one character. A null list allows any character except the end of the line.
// The end must be tested first, because strchr also finds the terminating zero and would let the
// cursor run past it.
ar5001d_token_result read_one_char(device* dev, const char** cursor, const char* allowed) {
    const char c = **cursor;
    if (c == 0 || (allowed != nullptr && std::strchr(allowed, c) == nullptr)) return AR5000_TOKEN_SKIP;
    ++*cursor;
    mark(dev, 0x200);
    return AR5000_TOKEN_OK;
}

ar5001d_token_result read_au(device* dev, const char** cursor) {
    return read_one_char(dev, cursor, "01");
}

ar5001d_token_result read_az(device* dev, const char** cursor) {
    return read_one_char(dev, cursor, nullptr);
}

// Serves both "BW" and, through read_if, "IF". The range check keeps the digit inside
// bandwidth_readings, so it has to follow the table's size.
ar5001d_token_result read_bandwidth_digit(device* dev, const char** cursor) {
    const char c = **cursor;
    if (c < '0' || c > '8') return AR5000_TOKEN_SKIP;
    const bandwidth_reading& reading = bandwidth_readings[c - '0'];
    ar5000_set_vfo_dword(ar5001d_current(dev), AR5000_VFO_FILTER_WIDTH, reading.width);
    ar5001d_current(dev).bandwidth = reading.code;
    ++*cursor;
    mark(dev, 0x1000200);
    return AR5000_TOKEN_OK;
}

// The AR2300 reply has a leading '0' before the digit. The work is done on a local pointer, so the
// caller's cursor moves only when the digit is accepted too.
ar5001d_token_result read_if(device* dev, const char** cursor) {
    if (**cursor != '0') return AR5000_TOKEN_SKIP;
    const char* p = *cursor + 1;
    const ar5001d_token_result result = read_bandwidth_digit(dev, &p);
    if (result == AR5000_TOKEN_OK) *cursor = p;
    return result;
}

// Zeroes the whole record before filling it, so nothing of an earlier id remains in the other
// fields.
void set_current_id(device* dev, DWORD value, BYTE system) {
    std::memset(&dev->current_id, 0, sizeof dev->current_id);
    dev->current_id.value = value;
    dev->current_id.system = system;
    dev->status_word = WORD(dev->status_word & ~status_word_tone_bit);
}

// Reads a two-digit tone index and, if it follows, the tone in hertz. "10  88.5" gives index 10
// and, after one blank is skipped, 0 + 800 + 80 + 5 = 885 in tenths. The index is kept even when
// no tone follows; the current id then stays as it was.
ar5001d_token_result ar5001d_read_cn(device* dev, const char** cursor) {
    const char* p = *cursor;
    if (!ar5001d_is_digit(p[0]) || !ar5001d_is_digit(p[1])) return AR5000_TOKEN_SKIP;
    ar5000_state(dev).tone_index = BYTE((p[0] - '0') * 10 + (p[1] - '0'));
    p += 2;
    if (*p == ' ') ++p;
    mark(dev, 0x200);
    // The tone: hundreds (or a blank), tens, units, a point and tenths.
    if ((p[0] == ' ' || ar5001d_is_digit(p[0])) && ar5001d_is_digit(p[1]) && ar5001d_is_digit(p[2]) &&
        p[3] == '.' && ar5001d_is_digit(p[4])) {
        const DWORD hundreds = p[0] == ' ' ? 0 : DWORD(p[0] - '0');
        const DWORD tone =
            hundreds * 1000 + DWORD(p[1] - '0') * 100 + DWORD(p[2] - '0') * 10 + DWORD(p[4] - '0');
        set_current_id(dev, tone, system_tone);
        *cursor = p + 5;
        return AR5000_TOKEN_OK;
    }
    // Whatever stands here instead of a tone is skipped up to the next blank, so that it is not
    // taken for another token.
    while (*p != 0 && *p != ' ')
        ++p;
    *cursor = p;
    return AR5000_TOKEN_OK;
}

// The reply counts in steps of ten from 30, and its first digit is enough: '5' is stored as 2.
// ar5001d_apply_vfo does the reverse, sending (2 + 3) * 10 as "CP50".
ar5001d_token_result read_cp(device* dev, const char** cursor) {
    const char c = **cursor;
    if (c < '3' || c > '9') return AR5000_TOKEN_SKIP;
    ar5000_set_vfo_byte(ar5001d_current(dev), AR5000_VFO_CW, BYTE(c - '3'));
    ++*cursor;
    mark(dev, 0x200);
    return AR5000_TOKEN_OK;
}

ar5001d_token_result ar5001d_read_cw(device* dev, const char** cursor) {
    return ar5000_read_digit(dev, cursor, '7', AR5000_VFO_CW);
}

ar5001d_token_result ar5001d_read_en(device* dev, const char** cursor) {
    return ar5000_read_digit(dev, cursor, '4', AR5000_VFO_EN);
}

ar5001d_token_result ar5001d_read_hp(device* dev, const char** cursor) {
    return ar5000_read_digit(dev, cursor, '3', AR5000_VFO_HP);
}

ar5001d_token_result ar5001d_read_lp(device* dev, const char** cursor) {
    return ar5000_read_digit(dev, cursor, '3', AR5000_VFO_LP);
}

ar5001d_token_result read_nb(device* dev, const char** cursor) {
    return ar5000_read_digit(dev, cursor, '9', AR5000_VFO_NB);
}

ar5001d_token_result read_nr(device* dev, const char** cursor) {
    const char c = **cursor;
    if (!ar5001d_is_digit(c)) return AR5000_TOKEN_SKIP;
    ar5000_set_vfo_word(ar5001d_current(dev), AR5000_VFO_NR, WORD(c - '0'));
    ++*cursor;
    mark(dev, 0x200);
    return AR5000_TOKEN_OK;
}

// Takes apart what da_value puts together. 183 has bit 7 set, so voice squelch is on, and (183 >>
// 4) & 7 gives level 3. The low four bits are not used.
ar5001d_token_result read_da(device* dev, const char** cursor) {
    DWORD value = 0;
    if (!ar5000_read_digits(cursor, 3, &value)) return AR5000_TOKEN_SKIP;
    set_vsc(ar5001d_current(dev), (value & 0x80) != 0);
    ar5000_set_vfo_byte(ar5001d_current(dev), AR5000_VFO_DA_LEVEL, BYTE((value >> 4) & 7));
    return AR5000_TOKEN_OK;
}

// Exactly three octal digits: "023" gives 0 * 64 + 2 * 8 + 3 = 19. The value is untouched when any
// digit fails, and a short string stops the test at its terminating zero.
bool read_octal(const char* p, DWORD* value) {
    if (!is_octal(p[0]) || !is_octal(p[1]) || !is_octal(p[2])) return false;
    *value = DWORD(p[0] - '0') * 64 + DWORD(p[1] - '0') * 8 + DWORD(p[2] - '0');
    return true;
}

// The first code goes to the driver's private state. Only a second code, with or without a blank
// before it, becomes the current id; without one the previous id stays.
ar5001d_token_result read_dcs(device* dev, const char** cursor) {
    const char* p = *cursor;
    DWORD first = 0;
    if (!read_octal(p, &first)) return AR5000_TOKEN_SKIP;
    ar5000_state(dev).code_value = BYTE(first);
    p += 3;
    const char* second_at = *p == ' ' ? p + 1 : p;
    DWORD second = 0;
    if (read_octal(second_at, &second)) {
        set_current_id(dev, second, system_code);
        p = second_at + 3;
    }
    *cursor = p;
    mark(dev, 0x200);
    return AR5000_TOKEN_OK;
}

// The reply's text holds no value to read. It announces the binary block: setting the count makes
// take_band_scope_byte claim the bytes that follow, and the index starts at the front of the
// buffer.
ar5001d_token_result read_fd(device* dev, const char**) {
    ar5000_private& st = ar5000_state(dev);
    st.band_scope_index = 0;
    st.band_scope_count = BYTE(AR5000_BAND_SCOPE_SIZE);
    return AR5000_TOKEN_OK;
}

// The reply is in hertz and the field holds kilohertz, because a 16-bit word could not hold the
// full number: 10000000 is stored as 10000.
ar5001d_token_result read_fp(device* dev, const char** cursor) {
    DWORD value = 0;
    if (!ar5000_read_digits(cursor, 10, &value, true)) return AR5000_TOKEN_SKIP;
    ar5000_set_vfo_word(ar5001d_current(dev), AR5000_VFO_FP, WORD(value / 1000));
    mark(dev, 0x200);
    return AR5000_TOKEN_OK;
}

// The flag decides how a character other than '0' or '1' is read: with it set, '1' alone turns the
// option on, and without it everything but '0' does.
ar5001d_token_result read_option_char(device* dev, const char** cursor, WORD bit, bool on_for_one) {
    const char c = **cursor;
    if (c == 0) return AR5000_TOKEN_SKIP;
    set_option(ar5001d_current(dev), bit, on_for_one ? c == '1' : c != '0');
    ++*cursor;
    mark(dev, 0x200);
    return AR5000_TOKEN_OK;
}

ar5001d_token_result read_hn(device* dev, const char** cursor) {
    return read_option_char(dev, cursor, AR5001D_OPTION_HN, true);
}

ar5001d_token_result read_wr(device* dev, const char** cursor) {
    return read_option_char(dev, cursor, AR5001D_OPTION_WR, false);
}

// A sign and three digits in units of ten: "-012" is stored as -120, in two's complement within
// the word. A sign other than '-' counts as plus. ar5001d_apply_vfo undoes this by dividing by
// ten.
ar5001d_token_result read_is(device* dev, const char** cursor) {
    const char sign = **cursor;
    if (sign == 0) return AR5000_TOKEN_SKIP;
    const char* p = *cursor + 1;
    DWORD value = 0;
    if (!ar5000_read_digits(&p, 3, &value)) return AR5000_TOKEN_SKIP;
    const int shift = int(value) * 10 * (sign == '-' ? -1 : 1);
    ar5000_set_vfo_word(ar5001d_current(dev), AR5000_VFO_FILTER, WORD(std::int16_t(shift)));
    *cursor = p;
    mark(dev, 0x200);
    return AR5000_TOKEN_OK;
}

// The squelch state a level reply's status letter gives: open, and the option bit it sets.
struct level_letter {
    char letter;
    WORD option;
    bool tone_bit;
};
// 'P' opens the squelch without setting an option, and 'D' sets the tone bit of the status word
// instead. The loop in read_lm also accepts letters that are not here, but leaves the squelch
// closed for them.
constexpr level_letter level_letters[] = {
    {'A', AR5001D_OPTION_SQUELCH_A, false}, {'D', 0, true},
    {'E', AR5001D_OPTION_SQUELCH_E, false}, {'P', 0, false},
    {'V', AR5001D_OPTION_SQUELCH_V, false},
};
// The options read_lm clears before it sets the new one. An option added to level_letters belongs
// here too, or it would stay set after the letter has gone.
constexpr WORD squelch_options =
    AR5001D_OPTION_SQUELCH_V | AR5001D_OPTION_SQUELCH_A | AR5001D_OPTION_SQUELCH_E;

// Reads a level below zero, its tenths and an optional status letter. "090.5A" gives signal 2 *
// (140 - 90) = 100, an open squelch and the option of letter A. The tenths must be present but do
// not change the signal.
ar5001d_token_result read_lm(device* dev, const char** cursor) {
    const char* p = *cursor;
    if (!ar5001d_is_digit(p[0])) return AR5000_TOKEN_SKIP;
    DWORD number = 0;
    if (!ar5000_read_digits(&p, 3, &number) || p[0] != '.' || !ar5001d_is_digit(p[1])) {
        // Without the point the last signal byte stands.
        while (*p != 0 && *p != ' ')
            ++p;
        *cursor = p;
        return AR5000_TOKEN_OK;
    }
    dev->signal = BYTE(unsigned(2 * (140 - int(number))) & 0xFF);
    const char letter = p[2];
    scan_vfo_record& vfo = ar5001d_current(dev);
    // The state is rebuilt from nothing with each reply: options and squelch are cleared first,
    // and the letter, if there is one, sets them again.
    set_option(vfo, squelch_options, false);
    dev->squelch_open = 0;
    p += 2;
    if (letter == ' ' || letter == 0) {
        dev->status_word = WORD(dev->status_word & ~status_word_tone_bit);
    } else {
        for (const level_letter& l : level_letters) {
            if (l.letter != letter) continue;
            dev->squelch_open = 255;
            set_option(vfo, l.option, true);
            if (l.tone_bit) dev->status_word = WORD(dev->status_word | status_word_tone_bit);
        }
        ++p;
    }
    *cursor = p;
    mark(dev, 0x240);
    return AR5000_TOKEN_OK;
}

// The value is the first character for the AR2300 and the third otherwise. The loop checks every
// character up to it, so a short line is refused before p[at] is read. The rest of the line is of
// no use, hence the end-of-line result.
ar5001d_token_result read_ls(device* dev, const char** cursor) {
    const char* p = *cursor;
    const int at = is_2300(dev) ? 0 : 2;
    for (int i = 0; i <= at; ++i)
        if (p[i] == 0) return AR5000_TOKEN_SKIP;
    ar5000_set_vfo_word(ar5001d_current(dev), AR5000_VFO_LS, WORD(BYTE(p[at] - '0')));
    mark(dev, 0x200);
    return AR5000_TOKEN_END_LINE;
}

// The filter and bandwidth change only for codes that carry a width; with the others the values
// from the last "BW" or "IF" reply stand.
ar5001d_token_result read_md(device* dev, const char** cursor) {
    ar5001d_reply_mode mode{};
    if (!ar5001d_read_mode(*cursor, &mode)) return AR5000_TOKEN_SKIP;
    ar5001d_current(dev).modulation = mode.modulation;
    if (mode.filter_width != 0) {
        ar5000_set_vfo_dword(ar5001d_current(dev), AR5000_VFO_FILTER_WIDTH, mode.filter_width);
        ar5001d_current(dev).bandwidth = mode.bandwidth;
    }
    *cursor += 2;
    mark(dev, 0x202);
    return AR5000_TOKEN_OK;
}

// Shared by "RF", "MF" and the VFO replies, so each of them replaces the current frequency.
ar5001d_token_result read_frequency(device* dev, const char** cursor) {
    DWORD frequency = 0;
    if (!ar5000_read_digits(cursor, 10, &frequency, true)) return AR5000_TOKEN_SKIP;
    ar5001d_current(dev).frequency = frequency;
    mark(dev, 0x201);
    return AR5000_TOKEN_OK;
}

ar5001d_token_result read_rg(device* dev, const char** cursor) {
    DWORD value = 0;
    if (!ar5000_read_digits(cursor, 3, &value)) return AR5000_TOKEN_SKIP;
    ar5000_set_vfo_byte(ar5001d_current(dev), AR5000_VFO_RG, BYTE(value));
    mark(dev, 0x200);
    return AR5000_TOKEN_OK;
}

// Zero means the scan group is off and leaves the stored group alone. Otherwise the number is
// turned back into the stored unit: 3 gives (3 - 1) * 40 + 2000 = 2080, and for the AR2300 210
// gives 2100. send_scan_group holds the inverse.
ar5001d_token_result ar5001d_read_sc(device* dev, const char** cursor) {
    DWORD value = 0;
    if (!ar5000_read_digits(cursor, 3, &value)) return AR5000_TOKEN_SKIP;
    // Records that the radio has answered "SC". From then on ar5001d_apply_vfo sends the group
    // near the start of its order instead of after the CW setting.
    dev->status_flags |= AR5000_STATUS_SC;
    scan_vfo_record& vfo = ar5001d_current(dev);
    set_option(vfo, AR5001D_OPTION_SCAN_GROUP, value != 0);
    if (value != 0) {
        const DWORD group = is_2300(dev) ? value * 10 : (value - 1) * 40 + 2000;
        ar5000_set_vfo_word(vfo, AR5000_VFO_SCAN_GROUP, WORD(group));
    }
    mark(dev, 0x200);
    return AR5000_TOKEN_OK;
}

ar5001d_token_result ar5001d_read_st(device* dev, const char** cursor) {
    DWORD step = 0;
    if (!ar5000_read_digits(cursor, 6, &step, true)) return AR5000_TOKEN_SKIP;
    ar5001d_current(dev).step = step;
    mark(dev, 0x204);
    return AR5000_TOKEN_OK;
}

// The cursor stands just behind the two-letter name, so p[-1] is its second letter, the VFO. The
// reader therefore depends on being called through a two-letter token. A letter without a number
// is complete in itself.
ar5001d_token_result ar5001d_read_vfo(device* dev, const char** cursor) {
    const char* p = *cursor;
    // "VER": a version line, nothing to read from it.
    if (p[-1] == 'E' && p[0] == 'R') return AR5000_TOKEN_END_QUIET;
    ar5000_state(dev).vfo_letter = BYTE(p[-1]);
    mark(dev, 0x200);
    if (*p == ' ' || *p == 0) return AR5000_TOKEN_OK;
    return read_frequency(dev, cursor);
}

// The same name means different things per type: for the AR2300 it is the level that "DA" carries
// on the AR5001D, otherwise it is the volume.
ar5001d_token_result ar5001d_read_vl(device* dev, const char** cursor) {
    if (is_2300(dev)) {
        const char c = **cursor;
        if (c < '0' || c > '7') return AR5000_TOKEN_SKIP;
        ar5000_set_vfo_byte(ar5001d_current(dev), AR5000_VFO_DA_LEVEL, BYTE(c - '0'));
        ++*cursor;
    } else {
        DWORD value = 0;
        if (!ar5000_read_digits(cursor, 3, &value)) return AR5000_TOKEN_SKIP;
        ar5001d_current(dev).volume = BYTE(value);
    }
    mark(dev, 0x200);
    return AR5000_TOKEN_OK;
}

ar5001d_token_result read_vq(device* dev, const char** cursor) {
    const char c = **cursor;
    if (c == 0) return AR5000_TOKEN_SKIP;
    set_vsc(ar5001d_current(dev), c == '1');
    ++*cursor;
    mark(dev, 0x200);
    return AR5000_TOKEN_OK;
}

ar5001d_token_result read_vr(device* dev, const char**) {
    mark(dev, 0x200);
    return AR5000_TOKEN_END_LINE;
}

// The reply is an offset from the tuned frequency, and the field holds the sum. The result depends
// on the current frequency at this moment, so 100000000 with "+5000" is stored as 100005000.
ar5001d_token_result read_wf(device* dev, const char** cursor) {
    const char sign = **cursor;
    if (sign == 0) return AR5000_TOKEN_SKIP;
    const char* p = *cursor + 1;
    DWORD offset = 0;
    if (!ar5000_read_digits(&p, 10, &offset, true)) return AR5000_TOKEN_SKIP;
    const DWORD frequency = ar5001d_current(dev).frequency;
    ar5000_set_vfo_dword(ar5001d_current(dev), AR5000_VFO_OFFSET_FREQUENCY,
                         sign == '-' ? frequency - offset : frequency + offset);
    *cursor = p;
    mark(dev, 0x200);
    return AR5000_TOKEN_OK;
}

ar5001d_token_result ar5001d_read_mx(device* dev, const char** cursor) {
    return ar5000_read_memory_channel(dev, cursor);
}

// Pairs each two-letter reply name with its reader. Replies with the same layout share one, such
// as "DC" and "DS" or "RF" and "MF"; the five VFO letters share a reader that looks back at the
// name to tell them apart.
constexpr ar5000_token tokens[] = {
    {"AC", ar5000_read_agc},
    {"AG", read_ag},
    {"AN", read_an},
    {"AT", read_at},
    {"AU", read_au},
    {"AZ", read_az},
    {"BW", read_bandwidth_digit},
    {"IF", read_if},
    {"CN", ar5001d_read_cn},
    {"CP", read_cp},
    {"CW", ar5001d_read_cw},
    {"DA", read_da},
    {"DC", read_dcs},
    {"DS", read_dcs},
    {"EN", ar5001d_read_en},
    {"FD", read_fd},
    {"FP", read_fp},
    {"GA", ar5000_read_ga},
    {"HN", read_hn},
    {"HP", ar5001d_read_hp},
    {"IS", read_is},
    {"LM", read_lm},
    {"LP", ar5001d_read_lp},
    {"LS", read_ls},
    {"MD", read_md},
    {"MF", read_frequency},
    {"RF", read_frequency},
    {"MP", ar5000_read_mp},
    {"MR", ar5000_read_mr},
    {"MT", ar5000_read_text},
    {"TM", ar5000_read_text},
    {"TT", ar5000_read_text},
    {"MX", ar5001d_read_mx},
    {"NB", read_nb},
    {"NR", read_nr},
    {"RG", read_rg},
    {"SC", ar5001d_read_sc},
    {"ST", ar5001d_read_st},
    {"VA", ar5001d_read_vfo},
    {"VB", ar5001d_read_vfo},
    {"VC", ar5001d_read_vfo},
    {"VD", ar5001d_read_vfo},
    {"VE", ar5001d_read_vfo},
    {"VL", ar5001d_read_vl},
    {"VQ", read_vq},
    {"VR", read_vr},
    {"WF", read_wf},
    {"WR", read_wr},
};

// ---- Band scope ----------------------------------------------------------------------------

// The binary block after an "FD" reply: its bytes go to the band-scope buffer, not the line.
bool take_band_scope_byte(device* dev, WORD item) {
    // The result true means the byte was taken and must not join the text line. The error test
    // comes first and applies even when no block is under way, so a damaged text line is dropped
    // as well.
    ar5000_private& st = ar5000_state(dev);
    if (item & PORT_ITEM_LINE_ERROR_BITS) {
        // A cut transfer is dropped; the next "FD" starts it again.
        dev->receive_index = 0;
        st.band_scope_index = 0;
        st.band_scope_count = 0;
        return true;
    }
    // With no block expected, the byte belongs to an ordinary reply.
    if (st.band_scope_count == 0) return false;
    const BYTE index = st.band_scope_index;
    if (index < AR5000_BAND_SCOPE_SIZE) ar5000_band_scope(dev)[index] = BYTE(item);
    st.band_scope_index = BYTE(index + 1);
    st.band_scope_count = BYTE(st.band_scope_count - 1);
    // Renewed with every byte, so band_scope_poll measures its wait from the last byte received
    // and does not ask again in the middle of a running block.
    st.band_scope_tick = engine_tick_now();
    if (st.band_scope_count == 0) trace_write("RX MSG", "BAND SCOPE", dev->driver_state);
    return true;
}

// Returns true only when it has sent a request. It works while the engine is on a hit or
// following, with the band scope switched on by the control call.
bool band_scope_poll(device* dev, scan_engine* engine) {
    ar5000_private& st = ar5000_state(dev);
    if (st.band_scope_flag == 0 || engine == nullptr) return false;
    if (engine->mode != SCAN_MODE_HIT && engine->mode != SCAN_MODE_FOLLOW) return false;
    // Set before the due time is tested, so the engine comes back soon even on the passes that
    // send nothing.
    engine->next_delay = band_scope_step_delay;
    const DWORD now = engine_tick_now();
    if (st.awaiting_reply != 0 || TickDifference(now, st.band_scope_tick) < std::int32_t(band_scope_interval))
        return false;
    ar5000_puts(dev, "FD\r");
    st.band_scope_tick = now;
    st.last_poll_tick = now;
    return true;
}

// ---- Commands ------------------------------------------------------------------------------

void send_scan_group(device* dev, const scan_vfo_record& record) {
    scan_vfo_record& cur = ar5001d_current(dev);
    if ((options(record) & AR5001D_OPTION_SCAN_GROUP) == 0) {
        ar5000_puts(dev, "SC000\r");
        set_option(cur, AR5001D_OPTION_SCAN_GROUP, false);
    } else {
        DWORD group = ar5000_vfo_word(record, AR5000_VFO_SCAN_GROUP);
        if (group < 2000) group = 2000;
        if (group > 7000) group = 7000;
        const DWORD value = is_2300(dev) ? (group / 50 * 50) / 10 : (group - 2000) / 40 + 1;
        ar5000_printf(dev, "SC%03lu\r", static_cast<unsigned long>(value));
        set_option(cur, AR5001D_OPTION_SCAN_GROUP, true);
    }
    // The requested value is stored as given, not as limited or rounded, and also when the group
    // is off. Otherwise ar5001d_apply_vfo would see a difference each time and send the command
    // without end.
    ar5000_set_vfo_word(cur, AR5000_VFO_SCAN_GROUP, ar5000_vfo_word(record, AR5000_VFO_SCAN_GROUP));
}

// "DA" of the AR5001D: the level in bits 4-6, 7 below, the voice squelch in bit 7.
unsigned da_value(BYTE level, bool vsc) {
    return (unsigned(level & 7) << 4) + 7 + (vsc ? 128 : 0);
}

// Sends the squelch tone or code of a record. The code is written in octal, so 19 goes out as
// "DC023", and the mask keeps it to the nine bits that three octal digits hold.
void send_id(device* dev, const scan_vfo_record& record) {
    const char* no_code = is_2300(dev) ? "DS000" : "DC000";
    switch (record.id.system) {
    case system_tone:
        ar5000_printf(dev, "CN%02d", ar5001d_tone_index(record.id.value));
        break;
    case system_code:
        ar5000_printf(dev, is_2300(dev) ? "DS%03o" : "DC%03o", unsigned(record.id.value & 0x1FF));
        break;
    default:
        // To switch off, the command must match what is active now: a code is cleared with the
        // code command, anything else with "CN00". This needs the old id, so the new one is copied
        // afterwards.
        ar5000_puts(dev, dev->current_vfo.id.system == system_code ? no_code : "CN00");
        break;
    }
    // The carriage return ends the command that the branches above left open.
    ar5000_putc(dev, '\r');
    std::memcpy(&dev->current_vfo.id, &record.id, sizeof record.id);
}

// Sends at most one command for a setting the user has changed, and returns whether it did.
bool send_pending(device* dev, ar5000_pending which, ar5000_pending_place place) {
    ar5000_private& st = ar5000_state(dev);
    scan_vfo_record& cur = ar5001d_current(dev);
    switch (which) {
    case AR5000_PENDING_SQUELCH:
        if (st.squelch_pending == 0) return false;
        st.squelch_pending = 0;
        ar5000_printf(dev, "HQ%03u %03u\r", unsigned(st.squelch_setting), unsigned(st.squelch_setting));
        return true;
    case AR5000_PENDING_VOLUME:
        if (st.volume_pending == 0) return false;
        st.volume_pending = 0;
        ar5000_printf(dev, is_2300(dev) ? "AG%03u\r" : "VL%03u\r",
                      unsigned(ar5000_volume_value(st.volume_setting)));
        return true;
    case AR5000_PENDING_DA: {
        if (st.da_pending == 0) return false;
        // During a sweep the voice squelch comes from the requested record, otherwise from the
        // current one.
        const bool vsc = place == AR5000_FROM_SWEEP ? vsc_of(dev->requested_vfo) : vsc_of(cur);
        if (is_2300(dev)) {
            // The AR2300 has separate commands for voice squelch and level. When the squelch
            // differs it goes first and the request stays pending, so the level follows on a later
            // call.
            if (place == AR5000_FROM_SWEEP && vsc != vsc_of(cur)) {
                ar5000_puts(dev, vsc ? "VQ1\r" : "VQ0\r");
                set_vsc(cur, vsc);
                return true;
            }
            const BYTE level = BYTE(st.da_setting & 7);
            // The request is cleared here, not after sending: the call that sends "VL" stores the
            // level, and the next call finds it equal and ends the request without a command.
            if (level == ar5000_vfo_byte(cur, AR5000_VFO_DA_LEVEL)) {
                st.da_pending = 0;
                return false;
            }
            ar5000_printf(dev, "VL%02u\r", unsigned(level));
            ar5000_set_vfo_byte(cur, AR5000_VFO_DA_LEVEL, level);
            return true;
        }
        st.da_pending = 0;
        ar5000_printf(dev, "DA%03u\r", da_value(st.da_setting, vsc));
        return true;
    }
    }
    return false;
}

std::size_t memory_line(const device* dev, const scan_vfo_record& record, char* out, std::size_t capacity) {
    return ar5001d_format_memory_write(dev, record, out, capacity);
}

DWORD tune_delay(device* dev) {
    return DWORD(dev->MinDwell) + dev->MaxLockup;
}

// What the shared ar5000 code needs to run this driver, passed to it by the open poll, memory read
// and common operations. The members are filled by position, so their order must follow the
// struct.
constexpr ar5000_family family = {
    ar5001d_step,
    ar5001d_apply_vfo,
    ar5001d_poll_next,
    memory_line,
    send_pending,
    "MR%04u\r",
    10,
    tune_delay,
    band_scope_poll,
    AR5001D_STATE_MEM_READ,
    ar5001d_check_frequency,
};

} // namespace

// ---- Tables --------------------------------------------------------------------------------

const char* ar5001d_mode_code(BYTE modulation, DWORD frequency) {
    for (const mode_sent& m : modes_sent)
        if (m.modulation == modulation) return m.code;
    const bool high = frequency >= 25000000u;
    if (modulation == MOD_FAX) return high ? "01" : "02";
    return high ? "00" : "02";
}

// Looks at the first two characters only. False means null, no digits or an unknown code, and in
// each case the output is left untouched.
bool ar5001d_read_mode(const char* digits, ar5001d_reply_mode* out) {
    if (digits == nullptr || !ar5001d_is_digit(digits[0]) || !ar5001d_is_digit(digits[1])) return false;
    for (const mode_read& m : modes_read) {
        if (m.code[0] != digits[0] || m.code[1] != digits[1]) continue;
        *out = {m.modulation, m.filter_width, m.bandwidth};
        return true;
    }
    return false;
}

char ar5001d_bandwidth_digit(BYTE code) {
    // The remainder keeps any byte within the nine digits: code 4 gives '0', and code 9 falls back
    // to the digit of code 0.
    return ar5001d_bandwidth_digits[code % 9];
}

// The search begins at 1 because index 0 is the "no tone" entry. A non-zero tone that is not in
// the table gives 0, so send_id sends "CN00" for it.
int ar5001d_tone_index(DWORD tone) {
    for (int i = 1; i < int(std::size(tone_table)); ++i)
        if (tone_table[i] == tone) return i;
    return 0;
}

std::size_t ar5001d_format_memory_write(const device*, const scan_vfo_record& record, char* out,
                                        std::size_t capacity) {
    // The memory line's modes are the tuning ones without their frequency rule.
    const char* mode = record.modulation == MOD_FAX ? "01" : "00";
    for (const mode_sent& sent : modes_sent)
        if (sent.modulation == record.modulation) mode = sent.code;
    // The channel number is cut to four digits to fit the width of 4 given with it.
    const ar5000_memory_fields fields = {
        unsigned(record.channel_number % 10000),
        4,
        mode,
        ar5001d_bandwidth_digit(record.bandwidth),
        unsigned(ar5000_vfo_byte(record, AR5000_VFO_LP)),
        unsigned(ar5000_vfo_byte(record, AR5000_VFO_HP)),
    };
    return ar5000_format_memory_line(record, fields, out, capacity);
}

// Accepts 40 kHz up to, but not including, 3.15 GHz. Outside that the record itself is changed to
// 162.55 MHz and 1 is returned, so the caller has a tunable frequency afterwards.
WORD ar5001d_check_frequency(device*, scan_engine*, scan_vfo_record* record) {
    if (record == nullptr) return 1;
    const DWORD frequency = record->frequency;
    if (frequency >= 40000u && frequency < 3150000000u) return 0;
    record->frequency = 162550000u;
    return 1;
}

// ---- Apply ---------------------------------------------------------------------------------

WORD ar5001d_apply_vfo(device* dev, scan_engine*, scan_vfo_record* record) {
    if (record == nullptr) return 0;
    ar5000_private& st = ar5000_state(dev);
    scan_vfo_record& cur = ar5001d_current(dev);
    const bool type_2300 = is_2300(dev);
    const bool group_first = (dev->status_flags & AR5000_STATUS_SC) != 0;
    // Zero in these two fields means unset. The defaults are written into the caller's record,
    // because the comparisons below and the final copy use it.
    if (record->step == 0) record->step = 1;
    if (ar5000_vfo_word(*record, AR5000_VFO_FP) == 0) ar5000_set_vfo_word(*record, AR5000_VFO_FP, 10000);

    if (record->step != cur.step) {
        // The number is limited to the six digits of the command. A step of 12500 goes out as
        // "ST012.500" to the AR2300 and as "ST012500" otherwise.
        const DWORD step = record->step % 1000000;
        if (type_2300)
            ar5000_printf(dev, "ST%03lu.%03lu\r", static_cast<unsigned long>(step / 1000),
                          static_cast<unsigned long>(step % 1000));
        else
            ar5000_printf(dev, "ST%06lu\r", static_cast<unsigned long>(step));
        cur.step = record->step;
        return 1;
    }
    const WORD fp = ar5000_vfo_word(*record, AR5000_VFO_FP);
    if (fp != ar5000_vfo_word(cur, AR5000_VFO_FP)) {
        // The field is in kilohertz and is widened before multiplying, since 10000 * 1000 does not
        // fit in a word. The default is sent as "FP0010.000000" or "FP0010000000".
        const DWORD hz = DWORD(fp) * 1000;
        if (type_2300)
            ar5000_printf(dev, "FP%04lu.%06lu\r", static_cast<unsigned long>(hz / 1000000),
                          static_cast<unsigned long>(hz % 1000000));
        else
            ar5000_printf(dev, "FP%010lu\r", static_cast<unsigned long>(hz));
        ar5000_set_vfo_word(cur, AR5000_VFO_FP, fp);
        return 1;
    }
    const BYTE da = ar5000_settle_da(dev, record);
    const bool vsc = vsc_of(*record);
    const bool da_differs = da != ar5000_vfo_byte(cur, AR5000_VFO_DA_LEVEL);
    if (type_2300 && vsc != vsc_of(cur)) {
        ar5000_puts(dev, vsc ? "VQ1\r" : "VQ0\r");
        set_vsc(cur, vsc);
        // The command just sent already covers the change the user had pending.
        st.da_pending = 0;
        return 1;
    }
    // On the AR5001D level and voice squelch travel in one "DA" command, so a change in either
    // sends both. For the AR2300 the squelch has been settled above, and only the level can still
    // differ here.
    if (da_differs || (!type_2300 && vsc != vsc_of(cur))) {
        if (type_2300)
            ar5000_printf(dev, "VL%01u\r", unsigned(da & 7));
        else
            ar5000_printf(dev, "DA%03u\r", da_value(da, vsc));
        ar5000_set_vfo_byte(cur, AR5000_VFO_DA_LEVEL, da);
        set_vsc(cur, vsc);
        st.da_pending = 0;
        return 1;
    }
    const WORD group = ar5000_vfo_word(*record, AR5000_VFO_SCAN_GROUP);
    const bool group_differs = group != ar5000_vfo_word(cur, AR5000_VFO_SCAN_GROUP);
    const bool group_switch_differs = ((options(*record) ^ options(cur)) & AR5001D_OPTION_SCAN_GROUP) != 0;
    // Once the radio has answered an "SC" query the group goes out before the frequency.
    if (group_first && (group_differs || group_switch_differs)) {
        send_scan_group(dev, *record);
        return 1;
    }
    const BYTE volume = ar5000_settle_volume(dev, record);
    if (volume != cur.volume) {
        ar5000_printf(dev, type_2300 ? "AG%03u\r" : "VL%03u\r", unsigned(ar5000_volume_value(volume)));
        cur.volume = volume;
        st.volume_pending = 0;
        return 1;
    }
    const BYTE squelch = ar5000_settle_squelch(dev, record);
    if (squelch != cur.squelch_level) {
        ar5000_printf(dev, "HQ%03u %03u\r", unsigned(squelch), unsigned(squelch));
        cur.squelch_level = squelch;
        st.squelch_pending = 0;
        return 1;
    }
    const bool ne_off = (options(*record) & AR5001D_OPTION_NE_OFF) != 0;
    if (ne_off != ((options(cur) & AR5001D_OPTION_NE_OFF) != 0)) {
        ar5000_puts(dev, ne_off ? "NE0\r" : "NE1\r");
        set_option(cur, AR5001D_OPTION_NE_OFF, ne_off);
        return 1;
    }
    if (record->frequency != cur.frequency) {
        const DWORD hz = record->frequency;
        char text[32];
        // The same frequency in two layouts: 162550000 is "RF0162.550000" for the AR2300, in
        // megahertz with six decimals, and "RF0162550000" in hertz otherwise.
        if (type_2300)
            std::snprintf(text, sizeof text, "RF%04lu.%06lu\r", static_cast<unsigned long>(hz / 1000000),
                          static_cast<unsigned long>(hz % 1000000));
        else
            std::snprintf(text, sizeof text, "RF%010lu\r", static_cast<unsigned long>(hz));
        ar5000_puts(dev, text);
        trace_write("FREQ", text, int(hz));
        cur.frequency = hz;
        return 1;
    }
    // The number of antenna values the type takes; the remainder keeps the sent digit below it.
    const unsigned antennas = type_2300 ? 3 : 5;
    // The chain stops at the first helper that returns true, which keeps to one command per call.
    // The current frequency already equals the requested one here, so the mode code is chosen for
    // the frequency the radio is on.
    if (ar5000_apply_byte(dev, *record, AR5000_VFO_MODULATION, "MD%s\r",
                          ar5001d_mode_code(record->modulation, record->frequency)) ||
        ar5000_apply_byte(dev, *record, AR5000_VFO_ATTENUATION, "AT%u\r",
                          unsigned(record->attenuation % 5)) ||
        ar5000_apply_byte(dev, *record, AR5000_VFO_ANTENNA, "AN%u\r", unsigned(record->antenna % antennas)) ||
        ar5000_apply_byte(dev, *record, AR5000_VFO_BANDWIDTH, type_2300 ? "IF%c\r" : "BW%c\r",
                          ar5001d_bandwidth_digit(record->bandwidth)))
        return 1;
    // LP and HP (the AR5001D's only), then EN.
    const BYTE lp = ar5000_vfo_byte(*record, AR5000_VFO_LP);
    const BYTE hp = ar5000_vfo_byte(*record, AR5000_VFO_HP);
    if ((!type_2300 && (ar5000_apply_byte(dev, *record, AR5000_VFO_LP, "LP%u\r", unsigned(lp % 10)) ||
                        ar5000_apply_byte(dev, *record, AR5000_VFO_HP, "HP%u\r", unsigned(hp % 10)))) ||
        ar5000_apply_byte(dev, *record, AR5000_VFO_EN, "EN%u\r",
                          unsigned(ar5000_vfo_byte(*record, AR5000_VFO_EN) % 10)))
        return 1;
    const BYTE cw = ar5000_vfo_byte(*record, AR5000_VFO_CW);
    if (type_2300 ? ar5000_apply_byte(dev, *record, AR5000_VFO_CW, "CP%02u\r", unsigned((cw % 7 + 3) * 10))
                  : ar5000_apply_byte(dev, *record, AR5000_VFO_CW, "CW%c\r", char('0' + cw % 10)))
        return 1;
    if (!group_first && group_differs) {
        send_scan_group(dev, *record);
        return 1;
    }
    if (ar5000_apply_byte(dev, *record, AR5000_VFO_AGC, "AC%c\r", ar5001d_agc_letters[record->agc & 3]) ||
        ar5000_apply_byte(dev, *record, AR5000_VFO_RG, "RG%03u\r",
                          unsigned(ar5000_vfo_byte(*record, AR5000_VFO_RG))))
        return 1;
    static constexpr struct {
        WORD bit;
        const char* off;
        const char* on;
    } option_commands[] = {{AR5001D_OPTION_HN, "HN0\r", "HN1\r"}, {AR5001D_OPTION_WR, "WR0\r", "WR1\r"}};
    // Options that are equal are passed over, and the first that differs ends the call. A second
    // one waits for the next call.
    for (const auto& o : option_commands) {
        const bool on = (options(*record) & o.bit) != 0;
        if (on == ((options(cur) & o.bit) != 0)) continue;
        ar5000_puts(dev, on ? o.on : o.off);
        set_option(cur, o.bit, on);
        return 1;
    }
    const std::int16_t shift = std::int16_t(ar5000_vfo_word(*record, AR5000_VFO_FILTER));
    if (WORD(shift) != ar5000_vfo_word(cur, AR5000_VFO_FILTER)) {
        // Sent as a sign and tens: -120 becomes "IS-012". The sign is written separately because
        // the number is made positive first, and a remainder below ten is lost in the command but
        // kept in the record.
        ar5000_printf(dev, "IS%c%03u\r", shift < 0 ? '-' : '+', unsigned(std::abs(int(shift)) / 10 % 1000));
        ar5000_set_vfo_word(cur, AR5000_VFO_FILTER, WORD(shift));
        return 1;
    }
    const WORD nr = ar5000_vfo_word(*record, AR5000_VFO_NR);
    if (nr != ar5000_vfo_word(cur, AR5000_VFO_NR)) {
        // The AR2300 is sent on or off only, the other type a value from 0 to 3.
        ar5000_printf(dev, "NR%u\r", type_2300 ? unsigned(nr != 0) : unsigned(nr % 4));
        ar5000_set_vfo_word(cur, AR5000_VFO_NR, nr);
        return 1;
    }
    if (ar5000_apply_byte(dev, *record, AR5000_VFO_NB, "NB%u\r",
                          unsigned(ar5000_vfo_byte(*record, AR5000_VFO_NB) != 0)))
        return 1;
    const WORD ls = ar5000_vfo_word(*record, AR5000_VFO_LS);
    if (ls != ar5000_vfo_word(cur, AR5000_VFO_LS)) {
        ar5000_printf(dev, "LS%u\r", unsigned(ls % 4));
        ar5000_set_vfo_word(cur, AR5000_VFO_LS, ls);
        return 1;
    }
    scan_id_record wanted;
    std::memcpy(&wanted, &record->id, sizeof wanted);
    scan_id_record held;
    std::memcpy(&held, &cur.id, sizeof held);
    if (scan_record_compare(&wanted, &held) != 0) {
        send_id(dev, *record);
        return 1;
    }
    // Reached when no command is due. The copy also takes over the fields that have no command of
    // their own, so the two records agree in full.
    std::memcpy(&cur, record, sizeof cur);
    return 0;
}

// Sends one query per call. Four quick ones (level, "RX", tone and code) run every round, and the
// fifth place goes to the next entry of the slow sub-cycle. A full sub-cycle of 16 entries
// therefore takes 80 calls, and the AR2300's 13 take 65. Returns 1 on the call that finishes it.
int ar5001d_poll_next(device* dev) {
    ar5000_private& st = ar5000_state(dev);
    BYTE position = st.poll_position;
    if (position > 4) position = 0;
    int wrapped = 0;
    switch (position) {
    case 0:
        ar5000_send_level_query(dev);
        break;
    case 1:
        ar5000_puts(dev, "RX\r");
        break;
    case 2:
        ar5000_puts(dev, "CN\r");
        break;
    case 3:
        ar5000_puts(dev, is_2300(dev) ? "DS\r" : "DC\r");
        break;
    default: {
        const char* const* cycle = is_2300(dev) ? sub_cycle_134 : sub_cycle_133;
        const std::size_t length = is_2300(dev) ? std::size(sub_cycle_134) : std::size(sub_cycle_133);
        BYTE sub = st.poll_sub_position;
        // The position may be beyond the shorter AR2300 list, so it is checked before it is used
        // as an index.
        if (sub >= length) sub = 0;
        ar5000_puts(dev, cycle[sub]);
        ++sub;
        wrapped = sub >= length ? 1 : 0;
        st.poll_sub_position = wrapped ? 0 : sub;
        break;
    }
    }
    st.poll_position = position >= 4 ? 0 : BYTE(position + 1);
    return wrapped;
}

// ---- Parsing and receiving -----------------------------------------------------------------

void ar5001d_parse_line(device* dev) {
    ar5000_begin_parse(dev, ar5001d_step);
    const char* line = aor_receive_line(dev);
    // The digits are tested in turn, so a line shorter than three characters stops the test at its
    // end. Such a line is not given to the token parser.
    if (dev->Option3 != 0 && ar5001d_is_digit(line[0]) && ar5001d_is_digit(line[1]) &&
        ar5001d_is_digit(line[2])) {
        // A numeric line of the radio's network server.
        ar5000_private& st = ar5000_state(dev);
        st.server_reply_code = WORD((line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0'));
        // The login states in ar5001d_run_state wait for this flag and for the code stored above.
        if (st.server_reply_code == server_logged_in) st.login_accepted = 255;
        if (st.server_reply_code == server_stream && line[3] != 0 && line[4] != 0)
            st.stream_prefix = BYTE(line[4]);
        dev->link_control_1 |= AR5000_REPLY_LINE;
        return;
    }
    ar5000_walk_tokens(dev, line, tokens, std::size(tokens));
}

void ar5001d_receive(void* user_data, device* dev) {
    // The device may come as the direct argument or, if that is null, as the user data given when
    // the callback was registered.
    if (dev == nullptr) dev = static_cast<device*>(user_data);
    ar5000_receive_with(dev, ar5001d_parse_line, take_band_scope_byte);
}

// ---- Open and step -------------------------------------------------------------------------

namespace {

// One state of the open sequence, with the command of each type.
struct ar5001d_open_step {
    // When set, ar5000_check must pass before the command is sent; if it does not, the state ends
    // there and is tried again without moving on.
    bool check;
    const char* command_2300; // null: the state's own work
    const char* command_5001d;
    BYTE next;
    WORD delay;
};

// Recognised by its address, not by its text. Table entries must use this constant, because
// another literal with the same text need not have the same address.
constexpr const char* level_query_token = "\x01"; // the state sends the level query

// Indexed by the state minus AR5000_STATE_OPEN, so there must be one entry for each state below
// AR5000_STATE_OPEN_POLL, in order. Each entry names its follower, and the last leads to the poll
// state.
constexpr ar5001d_open_step ar5001d_open_sequence[] = {
    /* 1 */ {false, "ZP00\r", "RF\r", 2, 500},
    /* 2 */ {true, "AG\r", "VL\r", 3, 500},
    /* 3 */ {true, "LQ114\r", "DB114\r", 4, 500},
    /* 4 */ {true, "LT0000\r", "LT0000\r", 5, 200},
    /* 5 */ {false, "VFE\r", "VE\r", 6, 500},
    /* 6 */ {false, "AU0\r", "AU0\r", 7, 500},
    /* 7 */ {false, "VR\r", "VR\r", 8, 500},
    /* 8 */ {false, "ST000.001\r", "ST000001\r", 9, 500},
    /* 9 */ {false, "RX\r", "RX\r", 10, 500},
    /* 10 */ {false, "DT0\r", "QM0\r", 11, 500},
    /* 11 */ {false, "RX\r", "RX\r", 12, 500},
    /* 12 */ {false, nullptr, nullptr, 13, 100}, // the locale
    /* 13 */ {false, "SC\r", "SC\r", 14, 500},
    /* 14 */ {false, level_query_token, level_query_token, 15, 500},
    /* 15 */ {false, "VQ0\r", level_query_token, 16, 500},
    /* 16 */ {false, "VL03\r", "DA048\r", 17, 500},
    /* 17 */ {false, "LQ000\r", "LQ000\r", 18, 500},
};

// States 20 to 27: squelch codes and the receiver's set-up, one command each.
constexpr const char* setup_2300[] = {"CN00\r", "DS000\r", "AF0\r", "AB0\r",
                                      "PO0\r",  "NE0\r",   "WR0\r", "WV128\r"};
// Differs from the AR2300 list in the code command alone. Both need one entry for each state from
// AR5001D_STATE_TONE_RESET up to the first stream state.
constexpr const char* setup_5001d[] = {"CN00\r", "DC000\r", "AF0\r", "AB0\r",
                                       "PO0\r",  "NE0\r",   "WR0\r", "WV128\r"};
constexpr DWORD setup_delay = 5000;

// States 28 to 34: the audio stream of the network server, each with the stream prefix.
constexpr const char* stream_setup[] = {"g3", "f0", "b1400", "s16000", "t0", "l0", "p1"};
constexpr DWORD stream_delay = 2;

// The login lines carry a secret: they are not echoed, and ring entries the port thread has
// sent are cleared, so that no status copy shows them.
void send_login_line(device* dev, const char* verb, const char* field, std::size_t size) {
    char value[20] = {};
    std::memcpy(value, field, size < sizeof value - 1 ? size : sizeof value - 1);
    value[size < sizeof value - 1 ? size : sizeof value - 1] = 0;
    ar5000_printf(dev, "%s %s\r", verb, value);
    std::memset(ar5000_command_echo(dev), 0, AOR_RECEIVE_LINE_SIZE);
    // Starts the echo from its beginning again, to match the buffer that has just been cleared.
    dev->transmit_index = 0;
    std::memset(value, 0, sizeof value);
}

void scrub_sent_items(device* dev) {
    if (port_slot* slot = device_port_slot(dev)) port_tx_scrub_sent(&slot->snapshot);
}

// A carriage return ends a command, so one inside a name or password would split the login line in
// two. The scan stops at the terminating zero or at the array's size, whichever comes first.
bool has_line_break(const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size && text[i] != 0; ++i)
        if (text[i] == '\r' || text[i] == '\n') return true;
    return false;
}

// Does the work of one state and sets the delay until the next. The ranges with tables are handled
// first, then the single states, and what is left goes to the states shared with the family.
void ar5001d_run_state(device* dev, long* delay) {
    ar5000_private& st = ar5000_state(dev);
    const BYTE state = dev->driver_state;
    const bool type_2300 = is_2300(dev);
    if (state >= AR5000_STATE_OPEN && state < AR5000_STATE_OPEN_POLL) {
        const ar5001d_open_step& step = ar5001d_open_sequence[state - AR5000_STATE_OPEN];
        if (step.check && !ar5000_check(dev, delay)) return;
        if (state == AR5000_STATE_OPEN) {
            dev->sample_counter = 0;
            dev->link_control_1 = 0;
            // Matches the VFO that state 5 selects with "VFE" or "VE".
            st.vfo_letter = 'E';
        }
        const char* command = type_2300 ? step.command_2300 : step.command_5001d;
        if (command == nullptr)
            ar5000_printf(dev, "AZ%u\r", dev->Locale == 1 || dev->Locale == 2 ? unsigned(dev->Locale) : 0u);
        else if (command == level_query_token)
            ar5000_send_level_query(dev);
        else
            ar5000_puts(dev, command);
        // The status poll that follows then starts with the first entry of its sub-cycle, so that
        // one full pass covers every entry.
        if (state == 17) st.poll_sub_position = 0;
        ar5000_go(dev, step.next, step.delay, delay);
        return;
    }
    if (state >= AR5001D_STATE_TONE_RESET && state < AR5001D_STATE_STREAM_FIRST) {
        ar5000_puts(dev, (type_2300 ? setup_2300 : setup_5001d)[state - AR5001D_STATE_TONE_RESET]);
        ar5000_go(dev, BYTE(state + 1), setup_delay, delay);
        return;
    }
    if (state >= AR5001D_STATE_STREAM_FIRST && state < AR5001D_STATE_OPEN_DONE) {
        // Without the network server there is no audio stream to set up, and opening ends here.
        if (state == AR5001D_STATE_STREAM_FIRST && dev->Option3 == 0) {
            ar5000_done(dev, delay);
            return;
        }
        ar5000_printf(dev, "%c%s\r\n", char(st.stream_prefix),
                      stream_setup[state - AR5001D_STATE_STREAM_FIRST]);
        ar5000_go(dev, BYTE(state + 1), stream_delay, delay);
        return;
    }
    switch (state) {
    case AR5000_STATE_OPEN_POLL:
        ar5000_open_poll_state(dev, family, delay);
        return;
    case AR5001D_STATE_OPEN_DONE:
        ar5000_done(dev, delay);
        return;
    case AR5001D_STATE_MEM_READ:
        // A memory read starts with a fresh sub-cycle. This belongs to the first of the three
        // states alone; the shared routine handles all three.
        st.poll_sub_position = 0;
        [[fallthrough]];
    case AR5001D_STATE_MEM_READ + 1:
    case AR5001D_STATE_MEM_READ + 2:
        ar5000_memory_read_state(dev, family, AR5001D_STATE_MEM_READ, delay);
        return;
    case AR5001D_STATE_LOGIN_USER:
        // Login advances on the server's codes: 330 allows the user name, 331 the password. Until
        // the code arrives the state repeats every 500 without sending anything.
        if (st.server_reply_code == server_wants_user) {
            send_login_line(dev, "USER", dev->UserName, sizeof dev->UserName);
            ar5000_go(dev, AR5001D_STATE_LOGIN_PASS, 5000, delay);
        } else {
            *delay = 500;
        }
        return;
    case AR5001D_STATE_LOGIN_PASS:
        if (st.server_reply_code == server_wants_password) {
            send_login_line(dev, "PASS", dev->Password, sizeof dev->Password);
            ar5000_go(dev, AR5001D_STATE_LOGIN_DONE, 5000, delay);
        } else {
            *delay = 500;
        }
        return;
    case AR5001D_STATE_LOGIN_DONE:
        // Runs on each pass while waiting, so an entry the port thread had not yet sent at the
        // first pass is cleared at a later one.
        scrub_sent_items(dev);
        if (st.login_accepted != 0)
            ar5000_go(dev, AR5000_STATE_OPEN, 10, delay);
        else
            *delay = 500;
        return;
    default:
        // A state that nobody knows sends the driver to idle with no further delay asked for.
        if (ar5000_run_shared_state(dev, family, delay)) return;
        dev->driver_state = AR5000_STATE_IDLE;
        *delay = -1;
        return;
    }
}

} // namespace

void ar5001d_step(timer_node*, void* user_data) {
    ar5000_run_step(user_data, ar5001d_run_state, ar5001d_step);
}

// Prepares the device and arms the first step; the open sequence itself runs later in
// ar5001d_run_state, so SCAN_OK does not mean that the radio has answered.
WORD ar5001d_open(device* dev) {
    ar5000_fill_defaults(dev);
    dev->capability_word |= capability_systems;
    dev->MinLockup = forced_lockup;
    dev->MaxLockup = forced_lockup;
    dev->MinDwell = forced_dwell;
    dev->ObsReqd = 1;
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    // Login needs both the option at 255 and one of these two connection types; otherwise the
    // sequence starts directly at the first open state.
    const bool login = dev->Option3 == 255 && (dev->ConnectType == 2 || dev->ConnectType == 6);
    if (login && (has_line_break(dev->UserName, sizeof dev->UserName) ||
                  has_line_break(dev->Password, sizeof dev->Password)))
        return SCAN_E_BAD_ARGUMENT;
    // Registered before the first step is armed, so a receiver is in place when the first command
    // is answered.
    port_set_receive_callbacks(slot, ar5001d_receive, nullptr, dev);
    ar5000_private& st = ar5000_state(dev);
    // The lengths include the terminating zero: "LM\r" takes 4 bytes and "LMX\r" takes 5.
    std::memcpy(st.level_query, is_2300(dev) ? "LM\r" : "LMX\r", is_2300(dev) ? 4 : 5);
    dev->receive_index = 0;
    if (login) {
        dev->Flags |= DEVICE_FLAG_LONG_WAIT;
        dev->driver_state = AR5001D_STATE_LOGIN_USER;
    } else {
        dev->driver_state = AR5000_STATE_OPEN;
    }
    dev->sample_counter = 0;
    device_step_arm(dev, 10, ar5001d_step);
    return SCAN_OK;
}

// Open and the band-scope switch are handled here, the other operations by the shared code. An
// operation that neither knows returns SCAN_OK.
WORD ar5001d_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    switch (op) {
    case DRV_OPEN:
        return ar5001d_open(dev);
    case DRV_CONTROL: {
        // For this operation the pointer carries a plain number and is not followed. Values other
        // than the two below change nothing.
        const DWORD value = DWORD(reinterpret_cast<std::uintptr_t>(pointer));
        if (value == AR5001D_BAND_SCOPE_ON) ar5000_state(dev).band_scope_flag = 255;
        if (value == AR5001D_BAND_SCOPE_OFF) ar5000_state(dev).band_scope_flag = 0;
        return SCAN_OK;
    }
    default: {
        bool handled = false;
        const WORD status = ar5000_common_op(dev, family, op, engine, pointer, &handled);
        return handled ? status : SCAN_OK;
    }
    }
}
