// The CI-V encodings, frame builders and common answer handling: see civ_frames.h.
#include "drivers/icom_opto/civ_frames.h"

#include "core/driver_step.h"
#include "core/engine_time.h"

#include <cstring>

namespace {

constexpr BYTE kRefused = 0xFA;
constexpr BYTE kBlank = 0xFF;
constexpr int kMaxBody = CIV_FRAME_MAX - 6;

// ---- Mode tables ---------------------------------------------------------------------------

// The second byte after a mode byte: a fixed filter byte, or one the model works out.
enum : WORD {
    SUFFIX_NONE = 0x100,
    SUFFIX_FM_SWITCH = 0x101, // R7000: 02 unless the FM switch option is set
    SUFFIX_FILTER_3 = 0x102,  // R9000: filter index mod 3 + 1
    SUFFIX_NARROW = 0x103,    // IC706: 02 with a filter index, except in wide FM
    SUFFIX_R75 = 0x104,       // R75: the filter index as 02, 03, 01
};

struct mode_row {
    BYTE modulation; // kOther: every code not listed
    BYTE mode;
    WORD suffix;
};

constexpr BYTE kOther = 0xFF;

constexpr mode_row r7000_modes[] = {
    {MOD_AM, 0x02, SUFFIX_NONE},
    {MOD_FM_W, 0x05, SUFFIX_NONE},
    {MOD_USB, 0x05, 0x00},
    {MOD_SSB, 0x05, 0x00},
    {MOD_LSB, 0x05, 0x00},
    {MOD_FM_N, 0x05, 0x02},
    {kOther, 0x05, SUFFIX_FM_SWITCH},
};
constexpr mode_row r7100_modes[] = {
    {MOD_AM, 0x02, 0x02},         {MOD_FM_W, 0x06, SUFFIX_NONE}, {MOD_USB, 0x01, SUFFIX_NONE},
    {MOD_SSB, 0x01, SUFFIX_NONE}, {MOD_LSB, 0x00, SUFFIX_NONE},  {MOD_FM_N, 0x05, 0x02},
    {MOD_AM_W, 0x02, 0x01},       {kOther, 0x05, 0x01},
};
constexpr mode_row r9000_modes[] = {
    {MOD_AM, 0x02, SUFFIX_FILTER_3},   {MOD_FM_W, 0x06, SUFFIX_FILTER_3}, {MOD_USB, 0x01, SUFFIX_FILTER_3},
    {MOD_SSB, 0x01, SUFFIX_FILTER_3},  {MOD_LSB, 0x00, SUFFIX_FILTER_3},  {MOD_CW, 0x03, SUFFIX_FILTER_3},
    {MOD_RTTY, 0x04, SUFFIX_FILTER_3}, {kOther, 0x05, SUFFIX_FILTER_3},
};
constexpr mode_row ic706_modes[] = {
    {MOD_AM, 0x02, SUFFIX_NARROW},   {MOD_FM_W, 0x06, SUFFIX_NONE},  {MOD_USB, 0x01, SUFFIX_NARROW},
    {MOD_SSB, 0x01, SUFFIX_NARROW},  {MOD_LSB, 0x00, SUFFIX_NARROW}, {MOD_CW, 0x03, SUFFIX_NARROW},
    {MOD_RTTY, 0x04, SUFFIX_NARROW}, {kOther, 0x05, SUFFIX_NARROW},
};
constexpr mode_row r8500_modes[] = {
    {MOD_AM, 0x02, 0x02},   {MOD_FM_W, 0x06, 0x01}, {MOD_USB, 0x01, 0x01},  {MOD_SSB, 0x01, 0x01},
    {MOD_LSB, 0x00, 0x01},  {MOD_CW, 0x03, 0x01},   {MOD_RTTY, 0x05, 0x01}, {MOD_FM_N, 0x05, 0x02},
    {MOD_AM_N, 0x02, 0x03}, {MOD_AM_W, 0x02, 0x01}, {MOD_CW_N, 0x03, 0x02}, {kOther, 0x05, 0x01},
};
constexpr mode_row r10_modes[] = {
    {MOD_AM, 0x02, SUFFIX_NONE},  {MOD_FM_W, 0x06, SUFFIX_NONE}, {MOD_USB, 0x01, SUFFIX_NONE},
    {MOD_SSB, 0x01, SUFFIX_NONE}, {MOD_LSB, 0x00, SUFFIX_NONE},  {MOD_CW, 0x03, SUFFIX_NONE},
    {kOther, 0x05, SUFFIX_NONE},
};
constexpr mode_row r75_modes[] = {
    {MOD_AM, 0x02, SUFFIX_R75},  {MOD_AM_N, 0x02, SUFFIX_R75}, {MOD_AM_W, 0x02, SUFFIX_R75},
    {MOD_USB, 0x01, SUFFIX_R75}, {MOD_SSB, 0x01, SUFFIX_R75},  {MOD_LSB, 0x00, SUFFIX_R75},
    {MOD_CW, 0x03, SUFFIX_R75},  {MOD_CW_N, 0x03, SUFFIX_R75}, {MOD_RTTY, 0x04, SUFFIX_R75},
    {kOther, 0x05, SUFFIX_R75},
};

struct civ_frames_mode_table {
    const mode_row* rows;
    std::size_t count;
};

template <std::size_t N> constexpr civ_frames_mode_table table_of(const mode_row (&rows)[N]) {
    return {rows, N};
}

constexpr civ_frames_mode_table mode_tables[] = {
    table_of(r7000_modes), table_of(r7100_modes), table_of(r9000_modes), table_of(ic706_modes),
    table_of(r8500_modes), table_of(r10_modes),   table_of(r75_modes),
};

// The engine's modulation of each mode byte a radio answers.
struct answer_mode {
    BYTE byte;
    BYTE modulation;
};
constexpr answer_mode answer_modes[] = {
    {0x00, MOD_LSB},    {0x01, MOD_USB},    {0x02, MOD_AM}, {0x03, MOD_CW},   {0x04, MOD_RTTY},
    {0x05, MOD_FM},     {0x06, MOD_FM_W},   {0x07, MOD_CW}, {0x08, MOD_RTTY}, {0x11, MOD_AM_SYN},
    {0x14, MOD_ECSS_L}, {0x15, MOD_ECSS_U}, {0x16, MOD_FM},
};

// The R75's filter index of each filter byte it answers, and the byte sent for each index.
constexpr BYTE r75_filter_sent[] = {0x02, 0x03, 0x01};

// ---- Step codes ----------------------------------------------------------------------------
constexpr DWORD step_codes[] = {10,    50,    100,   1000,  2500,   5000,   9000,
                                10000, 12500, 20000, 25000, 100000, 1000000};
constexpr BYTE kProgrammableStep = 0x13;

BYTE step_code_number(BYTE code) {
    return BYTE((code >> 4) * 10 + (code & 0x0F));
}

} // namespace

// ---- VFO record fields ---------------------------------------------------------------------

BYTE& civ_vfo_byte(scan_vfo_record* vfo, std::size_t at) {
    return reinterpret_cast<BYTE*>(vfo)[at];
}

BYTE civ_vfo_byte(const scan_vfo_record& vfo, std::size_t at) {
    return reinterpret_cast<const BYTE*>(&vfo)[at];
}

WORD civ_vfo_word(const scan_vfo_record& vfo, std::size_t at) {
    WORD value;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(&vfo) + at, sizeof value);
    return value;
}

void civ_set_vfo_word(scan_vfo_record* vfo, std::size_t at, WORD value) {
    std::memcpy(reinterpret_cast<BYTE*>(vfo) + at, &value, sizeof value);
}

// ---- Modes ---------------------------------------------------------------------------------

int civ_mode_bytes(civ_mode_set set, BYTE option2, const scan_vfo_record& vfo, BYTE out[2]) {
    const civ_frames_mode_table& table = mode_tables[set];
    const mode_row* row = &table.rows[table.count - 1];
    for (std::size_t i = 0; i + 1 < table.count; ++i)
        if (table.rows[i].modulation == vfo.modulation) {
            row = &table.rows[i];
            break;
        }
    out[0] = row->mode;
    switch (row->suffix) {
    case SUFFIX_NONE:
        return 1;
    case SUFFIX_FM_SWITCH:
        if (option2 != 0) return 1;
        out[1] = 0x02;
        return 2;
    case SUFFIX_FILTER_3:
        out[1] = BYTE(vfo.bandwidth % 3 + 1);
        return 2;
    case SUFFIX_NARROW:
        if (vfo.bandwidth == 0) return 1;
        out[1] = 0x02;
        return 2;
    case SUFFIX_R75:
        if (vfo.bandwidth >= sizeof r75_filter_sent) return 1;
        out[1] = r75_filter_sent[vfo.bandwidth];
        return 2;
    default:
        out[1] = BYTE(row->suffix);
        return 2;
    }
}

bool civ_decode_mode(device* dev, civ_mode_set set, const BYTE* data, int length, scan_vfo_record* vfo) {
    if (length < 1) return false;
    const BYTE byte = data[0];
    if (byte == kBlank) {
        civ_blank_channel(dev);
        return true;
    }
    int modulation = -1;
    for (const answer_mode& entry : answer_modes)
        if (entry.byte == byte) modulation = entry.modulation;
    if (modulation < 0) return false;
    const bool filtered = length >= 2;
    const BYTE filter = filtered ? data[1] : 0;

    if (set == CIV_MODES_R75) {
        vfo->modulation = BYTE(modulation);
        if (filtered && filter >= 1 && filter <= 3) {
            vfo->bandwidth = filter == 1 ? 2 : filter == 2 ? 0 : 1;
            civ_set_reply_bits(dev, CIV_REPLY_FILTER);
        }
        return true;
    }

    const bool option2 = dev->Option2 != 0;
    switch (byte) {
    case 0x00:
    case 0x01:
        break;
    case 0x02:
        if ((set == CIV_MODES_R7100 || set == CIV_MODES_R8500) && filtered) {
            if (filter == 0x01) modulation = MOD_AM_W;
            if (filter == 0x03 && set == CIV_MODES_R8500) modulation = MOD_AM_N;
        }
        break;
    case 0x03:
        if (set == CIV_MODES_R8500 && filtered && filter == 0x02) modulation = MOD_CW_N;
        break;
    case 0x05:
        if (set == CIV_MODES_R7000) {
            if (filtered && filter == 0x00)
                modulation = MOD_SSB;
            else if (filtered && filter == 0x02)
                modulation = option2 ? MOD_FM_N : MOD_FM;
            else
                modulation = option2 ? MOD_FM : MOD_FM_W;
        } else if (set == CIV_MODES_R7100) {
            if (filtered && (filter == 0x01 || filter == 0xFE))
                modulation = MOD_FM;
            else if (filtered && filter == 0x02)
                modulation = MOD_FM_N;
            else
                modulation = vfo->modulation; // a filter byte it does not know: as it was
        } else if (set == CIV_MODES_R8500) {
            modulation = filtered && filter == 0x02 ? MOD_FM_N : MOD_FM;
        }
        break;
    default:
        if (!filtered) break;
        if (set == CIV_MODES_R9000) vfo->bandwidth = BYTE((filter + 2) % 3); // (byte - 1) mod 3
        if (set == CIV_MODES_IC706 && modulation != MOD_FM_W) vfo->bandwidth = filter == 0x02 ? 1 : 0;
        break;
    }
    vfo->modulation = BYTE(modulation);
    return true;
}

// ---- Encodings -----------------------------------------------------------------------------

BYTE civ_bcd(unsigned value) {
    return BYTE(((value / 10 % 10) << 4) | (value % 10));
}

unsigned civ_from_bcd(BYTE byte) {
    return unsigned(byte >> 4) * 10 + (byte & 0x0F);
}

void civ_encode_frequency(DWORD hz, BYTE out[5]) {
    for (int k = 0; k < 5; ++k) {
        out[k] = civ_bcd(hz % 100);
        hz /= 100;
    }
}

int civ_decode_frequency(const BYTE* data, int length, DWORD* hz) {
    for (int k = 0; k < length && k < 5; ++k)
        if (data[k] == kBlank) return -2;
    if (length < 5) return -1;
    DWORD value = 0;
    for (int k = 4; k >= 0; --k)
        value = value * 100 + civ_from_bcd(data[k]);
    *hz = value;
    return 0;
}

void civ_encode_level(unsigned level, BYTE out[2]) {
    if (level > 255) level = 255;
    out[0] = BYTE(level / 100);
    out[1] = civ_bcd(level % 100);
}

void civ_encode_signed_level(int level, BYTE out[2]) {
    if (level > 127) level = 127;
    if (level < -127) level = -127;
    civ_encode_level(unsigned(level + 128), out);
}

BYTE civ_decode_signal(const BYTE* data, int length) {
    unsigned value = 0;
    for (int i = 0; i < length && data[i] < 0xFA; ++i)
        value = (value * 100 + unsigned(data[i] >> 4) * 10 + (data[i] & 0x0F)) & 0xFF;
    return BYTE(value);
}

void civ_encode_memory_number(unsigned number, BYTE out[3]) {
    const unsigned channel = number % 1000;
    out[0] = civ_bcd(number / 1000);
    out[1] = BYTE(channel / 100);
    out[2] = civ_bcd(channel % 100);
}

void civ_encode_step(DWORD step_hz, BYTE out[3]) {
    const DWORD units = (step_hz == 0 ? 25000 : step_hz) / 100;
    out[0] = kProgrammableStep;
    out[1] = BYTE((units % 10) | ((units / 10 % 10) << 4));
    out[2] = BYTE((units / 100 % 10) | ((units / 1000 % 10) << 4));
}

DWORD civ_decode_step(BYTE code, BYTE low, BYTE high) {
    if (code == kProgrammableStep)
        return (DWORD(low & 0x0F) + DWORD(low >> 4) * 10 + DWORD(high & 0x0F) * 100 +
                DWORD(high >> 4) * 1000) *
               100;
    const BYTE number = step_code_number(code);
    return number < sizeof step_codes / sizeof step_codes[0] && (code & 0x0F) <= 9 ? step_codes[number] : 0;
}

int civ_encode_memory_content(const scan_vfo_record& vfo, const BYTE mode[2], BYTE* out) {
    int at = 0;
    civ_encode_memory_number(vfo.channel_number, out);
    at = 3;
    if (vfo.frequency == 0) {
        out[at++] = kBlank; // clears the channel
        return at;
    }
    civ_encode_frequency(vfo.frequency, out + at);
    at += 5;
    out[at++] = mode[0];
    out[at++] = mode[1];
    civ_encode_step(vfo.step, out + at);
    at += 3;
    out[at++] = BYTE(vfo.attenuation << 4);
    out[at++] = vfo.lockout_counter != 0 ? 0x02 : 0x00;
    for (int i = 0; i < 8; ++i) {
        const BYTE c = BYTE(vfo.info_text[i]);
        out[at++] = c >= 0x20 && c <= 0x7A ? c : ' ';
    }
    return at;
}

namespace {

// Layout of a memory content answer after its bank byte.
constexpr int kContentFrequencyAt = 3;
constexpr int kContentModeAt = 8;
constexpr int kContentStepAt = 10;
constexpr int kContentAttenuationAt = 13;
constexpr int kContentFlagsAt = 14;
constexpr int kContentTextAt = 15;

BYTE content_modulation(BYTE mode, BYTE filter, BYTE previous) {
    switch (mode) {
    case 0x00:
        return MOD_LSB;
    case 0x01:
        return MOD_USB;
    case 0x02:
        return filter == 0x01 ? MOD_AM_W : filter == 0x03 ? MOD_AM_N : MOD_AM;
    case 0x03:
        return filter == 0x02 ? MOD_CW_N : MOD_CW;
    case 0x05:
        return filter == 0x02 ? MOD_FM_N : MOD_FM;
    case 0x06:
        return MOD_FM_W;
    default:
        return previous;
    }
}

} // namespace

bool civ_decode_memory_content(device* dev, const BYTE* data, int length) {
    if (length < kContentFrequencyAt + 1) return false;
    const bool blank = data[kContentFrequencyAt] == kBlank;
    if (!blank && length < kContentTextAt) return false;
    civ_area& area = civ(dev);
    scan_vfo_record& vfo = dev->current_vfo;
    area.bank_number = BYTE(civ_from_bcd(data[0]));
    vfo.channel_number = WORD(area.bank_number * 1000 + (data[1] % 10) * 100 + civ_from_bcd(data[2]) % 100);
    civ_set_reply_bits(dev, CIV_REPLY_FREQUENCY | CIV_REPLY_MODE | CIV_REPLY_MEMORY);
    if (blank) {
        civ_blank_channel(dev);
        return true;
    }
    DWORD hz = 0;
    civ_decode_frequency(data + kContentFrequencyAt, 5, &hz);
    vfo.frequency = hz;
    vfo.modulation = content_modulation(data[kContentModeAt], data[kContentModeAt + 1], vfo.modulation);
    const DWORD step =
        civ_decode_step(data[kContentStepAt], data[kContentStepAt + 1], data[kContentStepAt + 2]);
    if (step != 0) vfo.step = step;
    vfo.attenuation = BYTE(data[kContentAttenuationAt] >> 4);
    vfo.lockout_counter = (data[kContentFlagsAt] & 0x01) != 0 ? 0xFF : 0;
    std::memset(vfo.info_text, 0, 8);
    for (int i = 0; i < 8 && kContentTextAt + i < length; ++i) {
        const BYTE c = data[kContentTextAt + i];
        if (c >= 0x80) break;
        vfo.info_text[i] = char(c);
    }
    area.reply_marker = 0;
    return true;
}

void civ_blank_channel(device* dev) {
    const WORD number = dev->current_vfo.channel_number;
    std::memset(&dev->current_vfo, 0, sizeof dev->current_vfo);
    dev->current_vfo.channel_number = number;
    dev->current_vfo.modulation = MOD_FM;
    civ(dev).reply_marker = kBlank;
}

DWORD civ_byte_time(const device* dev) {
    const DWORD baud = dev->Baud == 0xFFFF ? 115200 : dev->Baud;
    if (baud == 0) return 8;
    if (baud <= 9600) return 9600 / baud * 8;
    return 8 / (baud / 9600);
}

// ---- Frames --------------------------------------------------------------------------------

int icom_civ_send(device* dev, scan_engine* engine, BYTE awaited) {
    const int queued = civ_bus_queue(dev, engine, awaited);
    if (queued != 0) civ(dev).send_refused = 0xFF;
    return queued;
}

int civ_build(device* dev, const BYTE* body, int count) {
    if (count > kMaxBody) count = kMaxBody;
    BYTE* area = civ_transmit_area(dev);
    area[0] = CIV_PREAMBLE;
    area[1] = CIV_PREAMBLE;
    area[2] = dev->Address;
    area[3] = CIV_CONTROLLER_ADDRESS;
    std::memcpy(area + 4, body, std::size_t(count));
    area[4 + count] = CIV_END;
    return count + 5;
}

int civ_send_body(device* dev, scan_engine* engine, const BYTE* body, int count, BYTE awaited,
                  bool refusal_answers) {
    civ_build(dev, body, count);
    // A refusal answers only the command that expects one; left set, it would pass a later
    // command's refusal for its answer.
    civ(dev).ng_accepted = refusal_answers ? 0xFF : 0x00;
    return icom_civ_send(dev, engine, awaited);
}

int civ_set_frequency(device* dev, scan_engine* engine, const scan_vfo_record& vfo) {
    BYTE body[6] = {0x05};
    civ_encode_frequency(vfo.frequency, body + 1);
    return civ_send_body(dev, engine, body, 6, 0xFB);
}

int civ_read_frequency(device* dev, scan_engine* engine) {
    civ_clear_reply_bits(dev, CIV_REPLY_FREQUENCY);
    return civ_request(dev, engine, 0x03, -1);
}

int civ_read_mode(device* dev, scan_engine* engine) {
    civ_clear_reply_bits(dev, CIV_REPLY_MODE);
    return civ_request(dev, engine, 0x04, -1);
}

int civ_select_memory(device* dev, scan_engine* engine, WORD number) {
    BYTE body[3] = {0x08};
    int count = 1;
    if (number == 0xFFFF) {
        // no data: memory mode
    } else if (number < 100) {
        body[count++] = civ_bcd(number);
    } else {
        body[count++] = BYTE(number / 100);
        body[count++] = civ_bcd(number % 100);
    }
    return civ_send_body(dev, engine, body, count, 0xFB);
}

int civ_write_memory(device* dev, scan_engine* engine) {
    const BYTE body[] = {0x09};
    return civ_send_body(dev, engine, body, 1, 0xFB);
}

int civ_clear_memory(device* dev, scan_engine* engine) {
    const BYTE body[] = {0x0B};
    return civ_send_body(dev, engine, body, 1, 0xFB);
}

int civ_set_power(device* dev, scan_engine* engine, bool on) {
    const BYTE body[] = {0x18, BYTE(on ? 0x01 : 0x00)};
    return civ_send_body(dev, engine, body, 2, 0xFB);
}

int civ_read_id(device* dev, scan_engine* engine) {
    return civ_request(dev, engine, 0x19, 0x00);
}

int civ_read_memory(device* dev, scan_engine* engine, const scan_vfo_record& vfo) {
    BYTE body[5] = {0x1A, 0x01};
    civ_encode_memory_number(vfo.channel_number, body + 2);
    return civ_send_body(dev, engine, body, 5, 0x1A, true);
}

namespace {

int civ_frames_set_level(device* dev, scan_engine* engine, BYTE sub, const BYTE level[2]) {
    const BYTE body[] = {0x14, sub, level[0], level[1]};
    return civ_send_body(dev, engine, body, 4, 0xFB);
}

int set_unsigned_level(device* dev, scan_engine* engine, BYTE sub, unsigned level) {
    BYTE bytes[2];
    civ_encode_level(level, bytes);
    return civ_frames_set_level(dev, engine, sub, bytes);
}

} // namespace

int civ_set_af_level(device* dev, scan_engine* engine, unsigned level) {
    return set_unsigned_level(dev, engine, 0x01, level);
}

int civ_set_rf_gain(device* dev, scan_engine* engine, unsigned level) {
    return set_unsigned_level(dev, engine, 0x02, level);
}

int civ_set_squelch_level(device* dev, scan_engine* engine, unsigned level) {
    return set_unsigned_level(dev, engine, 0x03, level);
}

int civ_set_signed_level(device* dev, scan_engine* engine, BYTE sub, int level) {
    BYTE bytes[2];
    civ_encode_signed_level(level, bytes);
    return civ_frames_set_level(dev, engine, sub, bytes);
}

int civ_set_mode(device* dev, scan_engine* engine, civ_mode_set set, const scan_vfo_record& vfo) {
    BYTE body[3] = {0x06};
    const int count = civ_mode_bytes(set, dev->Option2, vfo, body + 1);
    return civ_send_body(dev, engine, body, 1 + count, 0xFB);
}

int civ_write_memory_content(device* dev, scan_engine* engine, civ_mode_set set, const scan_vfo_record& vfo) {
    BYTE mode[2] = {0, 0x01};
    civ_mode_bytes(set, dev->Option2, vfo, mode);
    BYTE body[40] = {0x1A, 0x00};
    const int count = civ_encode_memory_content(vfo, mode, body + 2);
    return civ_send_body(dev, engine, body, 2 + count, 0xFB, true);
}

int civ_write_bank_name(device* dev, scan_engine* engine, const scan_vfo_record& vfo) {
    BYTE body[8] = {0x1A, 0x02, civ_bcd(vfo.channel_number / 1000)};
    for (int i = 0; i < 5; ++i) {
        const BYTE c = BYTE(vfo.info_text[i]);
        body[3 + i] = c >= 0x20 && c <= 0x7A ? c : ' ';
    }
    return civ_send_body(dev, engine, body, 8, 0xFB);
}

int civ_read_bank_name(device* dev, scan_engine* engine, const scan_vfo_record& vfo) {
    const BYTE body[] = {0x1A, 0x03, civ_bcd(vfo.channel_number / 1000)};
    civ_clear_reply_bits(dev, CIV_REPLY_BANK_NAME);
    return civ_send_body(dev, engine, body, 3, 0x1A, true);
}

int civ_request(device* dev, scan_engine* engine, BYTE command, int sub) {
    const BYTE body[] = {command, BYTE(sub)};
    return civ_send_body(dev, engine, body, sub >= 0 ? 2 : 1, command);
}

int civ_set_switch(device* dev, scan_engine* engine, BYTE command, int sub, int value) {
    BYTE body[3] = {command};
    int count = 1;
    if (sub >= 0) body[count++] = BYTE(sub);
    if (value >= 0) body[count++] = BYTE(value);
    return civ_send_body(dev, engine, body, count, 0xFB);
}

// ---- Answers -------------------------------------------------------------------------------

namespace {

void take_squelch(device* dev, BYTE value) {
    dev->squelch_open = value == 0 ? 0x00 : 0xFF;
    civ_set_reply_bits(dev, CIV_REPLY_SQUELCH);
}

void take_signal(device* dev, const BYTE* digits, int count) {
    dev->signal = civ_decode_signal(digits, count);
    civ_set_reply_bits(dev, CIV_REPLY_SIGNAL);
}

// 15 answers. A signal answer needs both its digit bytes, a squelch answer its state byte.
void take_meter(device* dev, const BYTE* data, int count, const civ_answer_rules& rules) {
    if (rules.squelch_by_poll_flag) {
        if (civ(dev).signal_poll_pending != 0) {
            if (count >= 2) take_signal(dev, data, count);
        } else if (count >= 1) {
            take_squelch(dev, data[0]);
        }
        return;
    }
    if (count < 1) return;
    if (data[0] == 0x01 && count >= 2) take_squelch(dev, data[1]);
    if (data[0] == 0x02 && count >= 3) take_signal(dev, data + 1, count - 1);
}

void take_identification(device* dev, const BYTE* data, int count, const civ_answer_rules& rules) {
    if (count < 2 || data[0] != 0x00) return;
    const int id = data[1];
    const bool match = rules.expected_id >= 0 ? id == rules.expected_id : id != rules.not_id;
    if (match)
        dev->link_control_2 = (dev->link_control_2 | CIV_ID_MATCHED) & ~DWORD(CIV_ID_OTHER_MODEL);
    else
        dev->link_control_2 = (dev->link_control_2 | CIV_ID_OTHER_MODEL) & ~DWORD(CIV_ID_MATCHED);
}

void take_bank_name(device* dev, const BYTE* data, int count) {
    if (count < 1) return;
    civ_area& area = civ(dev);
    area.bank_number = BYTE(civ_from_bcd(data[0]));
    std::memset(area.bank_name, 0, sizeof area.bank_name);
    for (int i = 0; i < 5 && 1 + i < count && data[1 + i] < 0x80; ++i)
        area.bank_name[i] = char(data[1 + i]);
    civ_set_reply_bits(dev, CIV_REPLY_BANK_NAME);
}

} // namespace

bool civ_answer(device* dev, const BYTE* frame, int length, const civ_answer_rules& rules) {
    if (length < 4 || frame[length - 1] != CIV_END) return false;
    const BYTE receiver = frame[0];
    if (receiver != CIV_CONTROLLER_ADDRESS && receiver != CIV_SPECIAL_CONTROLLER_ADDRESS && receiver != 0x00)
        return false;
    dev->last_frame_time = engine_tick_now();
    const BYTE command = frame[2];
    const bool running = dev->driver_state != 0;
    // A transceive frame (command 00) is no answer when nothing is awaited.
    if (dev->awaited_reply != 0 && command == dev->awaited_reply) {
        dev->awaited_reply = 0;
        if (running && rules.step) device_step_arm(dev, 1, rules.step);
    }
    civ_area& area = civ(dev);
    if (command == kRefused) {
        area.reply_marker = kRefused;
        dev->awaited_reply = area.ng_accepted != 0 ? 0 : kRefused;
        if (running && rules.step) device_step_arm(dev, 1, rules.step);
        return false;
    }
    area.ng_accepted = 0;

    const BYTE* data = frame + 3;
    const int count = length - 4; // the bytes between the command and FD
    switch (command) {
    case 0x00:
    case 0x03: {
        DWORD hz = 0;
        const int result = civ_decode_frequency(data, count, &hz);
        if (result == -2) {
            civ_blank_channel(dev);
        } else if (result == 0) {
            dev->current_vfo.frequency = hz;
        } else {
            return false;
        }
        civ_set_reply_bits(dev, CIV_REPLY_FREQUENCY);
        return false;
    }
    case 0x01:
    case 0x04:
        if (civ_decode_mode(dev, rules.modes, data, count, &dev->current_vfo))
            civ_set_reply_bits(dev, CIV_REPLY_MODE);
        return false;
    case 0x15:
        take_meter(dev, data, count, rules);
        return false;
    case 0x19:
        take_identification(dev, data, count, rules);
        return false;
    case 0x1A:
        if (count >= 1 && data[0] == 0x01) {
            civ_decode_memory_content(dev, data + 1, count - 1);
            return false;
        }
        if (count >= 2 && data[0] == 0x03) {
            take_bank_name(dev, data + 1, count - 1);
            return false;
        }
        return count >= 1 && data[0] != 0x01 && data[0] != 0x03;
    case 0xFB:
        return false;
    default:
        return true;
    }
}
