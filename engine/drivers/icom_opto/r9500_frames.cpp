// The R9500's encodings and frame builders: mode bytes, tone and code, the memory block, bank
// names, readings, lockup and the frequency check.
#include "drivers/icom_opto/r9500.h"

#include <cstdio>
#include <cstring>

namespace {

// Turns scan VFO records into the bytes the radio expects and back again, using constant tables
// and no module state of its own. Outgoing data runs from the record through the mode, tone or
// memory encoder into a body array, which civ_send_body then queues with the reply code to wait
// for. The memory parser undoes the memory encoder byte by byte, so a changed offset, table or
// digit order has to change in both. The remaining functions are plain arithmetic on readings,
// settling times and frequency limits.
struct r9500_frames_mode_row {
    BYTE modulation;
    BYTE mode;
    bool own_filter; // the filter byte follows the record's filter index; else 01
};

// FM and FAX share mode 05, and USB and SSB share 01, so a channel written as FAX or SSB reads
// back as FM or USB.
constexpr r9500_frames_mode_row mode_rows[] = {
    {MOD_FM, 0x05, true},    {MOD_FAX, 0x05, true},    {MOD_FM_W, 0x06, false},  {MOD_USB, 0x01, true},
    {MOD_SSB, 0x01, true},   {MOD_LSB, 0x00, true},    {MOD_ECSS_U, 0x15, true}, {MOD_ECSS_L, 0x14, true},
    {MOD_FM_N, 0x16, false}, {MOD_AM_SYN, 0x11, true},
};

// The position in this table is the step code, sent as BCD: 5000 Hz is 05 and 1000000 Hz is 13.
// Reordering the entries would change the meaning of blocks already stored in the radio.
constexpr DWORD r9500_frames_step_codes[] = {1,    10,    100,   1000,  2500,  5000,   6250,
                                             9000, 10000, 12500, 20000, 25000, 100000, 1000000};
// The code just after the last table position; it says that the step is spelled out in bytes 22
// and 23 of the block.
constexpr BYTE kOtherStep = 0x14;

// The attenuation bytes, which are also the dB values they stand for.
constexpr BYTE attenuations[] = {0, 6, 10, 12, 18, 20, 24, 30};

constexpr DWORD kHfTop = 30000000;

// Index 1 gives 03, 2 gives 01 and any other value 02. r9500_parse_memory holds the inverse
// mapping.
BYTE filter_byte(BYTE index) {
    return index == 1 ? 0x03 : index == 2 ? 0x01 : 0x02;
}

int send_body(device* dev, scan_engine* engine, const BYTE* body, int count, BYTE awaited) {
    return civ_send_body(dev, engine, body, count, awaited);
}

// Writes one hex digit per byte, lowest first: 0x293 with three digits becomes 03 09 02.
void r9500_frames_hex_digits(DWORD value, int digits, BYTE* out) {
    for (int i = 0; i < digits; ++i) {
        out[i] = BYTE(value & 0x0F);
        value >>= 4;
    }
}

// Starts at the last byte because that one holds the highest digit; the upper half of each byte is
// ignored.
DWORD from_hex_digits(const BYTE* in, int digits) {
    DWORD value = 0;
    for (int i = digits - 1; i >= 0; --i)
        value = (value << 4) | (in[i] & 0x0F);
    return value;
}

} // namespace

// ---- Encodings -----------------------------------------------------------------------------

void r9500_mode_bytes(const scan_vfo_record& vfo, BYTE out[2]) {
    // Bit 1 of the function word selects reversed reception. It affects the codes of CW and RTTY
    // alone, as the other modes have no reversed code.
    const bool reverse = (civ_vfo_word(vfo, R9500_VFO_FUNCTIONS_76) & 0x02) != 0;
    out[1] = filter_byte(vfo.bandwidth);
    if (vfo.modulation == MOD_CW || vfo.modulation == MOD_CW_N) {
        out[0] = reverse ? 0x07 : 0x03;
        return;
    }
    if (vfo.modulation == MOD_RTTY) {
        out[0] = reverse ? 0x08 : 0x04;
        return;
    }
    // Modulations from 16 up bypass the table and go out as 16 01, which r9500_parse_memory reads
    // back as MOD_FM_N.
    if (vfo.modulation >= 16) {
        out[0] = 0x16;
        out[1] = 0x01;
        return;
    }
    for (const r9500_frames_mode_row& row : mode_rows)
        if (row.modulation == vfo.modulation) {
            out[0] = row.mode;
            if (!row.own_filter) out[1] = 0x01;
            return;
        }
    out[0] = 0x02; // AM and its variants
}

// The caller's buffer must hold seven bytes, the length of the longest body, a 24-bit code.
int r9500_tone_body(const scan_vfo_record& vfo, BYTE* out) {
    const DWORD value = vfo.id.value;
    switch (vfo.id.system) {
    case R9500_KIND_CTCSS:
        out[0] = 0x01;
        out[1] = 0x00;
        // The tone is held in tenths of a hertz, two BCD digits to a byte: 885 (88.5 Hz) becomes
        // 08 85.
        out[2] = civ_bcd(value % 10000 / 100);
        out[3] = civ_bcd(value % 100);
        return 4;
    case R9500_KIND_DCS: {
        const DWORD code = value & 0x1FF;
        out[0] = 0x02;
        out[1] = 0x00;
        // The nine-bit code is sent as three octal digits, one per half byte: the value 19 is
        // octal 023 and gives 00 23.
        out[2] = BYTE(code >> 6);
        out[3] = BYTE(((code >> 3) & 7) << 4 | (code & 7));
        return 4;
    }
    case R9500_KIND_DIGITAL:
        // The 12-bit flag is tested first and wins if both flags are set; the memory encoder uses
        // the same order.
        if (vfo.id.id_flags & R9500_CODE_12_BITS) {
            out[0] = 0x03;
            r9500_frames_hex_digits(value & 0xFFF, 3, out + 1);
            return 4;
        }
        if (vfo.id.id_flags & R9500_CODE_16_BITS) {
            out[0] = 0x05;
            r9500_frames_hex_digits(value & 0xFFFF, 4, out + 1);
            return 5;
        }
        out[0] = 0x04;
        r9500_frames_hex_digits(value & 0xFFFFFF, 6, out + 1);
        return 7;
    default:
        return 0;
    }
}

void r9500_encode_memory(const scan_vfo_record& record, WORD channel, BYTE out[R9500_MEMORY_BLOCK]) {
    // Bytes not set below stay zero, and the parser relies on that: zero in bytes 10 and 28 means
    // no tone and no digital code.
    std::memset(out, 0, R9500_MEMORY_BLOCK);
    out[0] = civ_bcd(channel / 100 % 100);
    out[1] = civ_bcd(channel % 100);
    // Lockout and attribute share this byte: attribute 3 is sent as 3, or as 13 when the channel
    // is locked out.
    out[2] =
        BYTE(civ_vfo_byte(record, R9500_VFO_ATTRIBUTE_105) % 10 + (record.lockout_counter != 0 ? 10 : 0));
    civ_encode_frequency(record.frequency, out + 3);
    r9500_mode_bytes(record, out + 8);

    const DWORD value = record.id.value;
    const BYTE kind = record.id.system;
    // 067.0 Hz and code 023 stand where the record has none.
    out[12] = 0x06;
    out[13] = 0x70;
    out[15] = 0x00;
    out[16] = 0x23;
    // With value 0 the selector in byte 10 stays 0 and the placeholder tone is left in place.
    if (kind == R9500_KIND_CTCSS && value != 0) {
        out[10] = 1;
        out[12] = civ_bcd(value % 10000 / 100);
        out[13] = civ_bcd(value % 100);
    }
    if (kind == R9500_KIND_DCS && value != 0) {
        const DWORD code = value & 0x1FF;
        out[10] = 2;
        // Bit 15 of the value lies outside the nine code bits and travels in a byte of its own;
        // the parser puts it back.
        out[14] = (value & 0x8000) != 0 ? 1 : 0;
        out[15] = BYTE(code >> 6);
        out[16] = BYTE(((code >> 3) & 7) << 4 | (code & 7));
    }

    const DWORD step = record.step != 0 ? record.step : 5000;
    out[21] = kOtherStep;
    for (std::size_t i = 0; i < sizeof r9500_frames_step_codes / sizeof r9500_frames_step_codes[0]; ++i)
        if (r9500_frames_step_codes[i] == step) out[21] = civ_bcd(unsigned(i));
    // The step in units of 100 Hz, low pair of digits first: 12500 Hz gives 125, so 25 then 01. It
    // is filled in for table steps too, though the parser reads it only when byte 21 holds no
    // table code.
    const DWORD hundreds = step / 100;
    out[22] = civ_bcd(hundreds % 100);
    out[23] = civ_bcd(hundreds / 100 % 100);

    // 01 remains when the attenuation is not in the list; the parser finds no match for it and
    // reads it as 0 dB.
    out[24] = 0x01;
    for (BYTE db : attenuations)
        if (record.attenuation == db) out[24] = civ_bcd(db);
    const BYTE preamp = civ_vfo_byte(record, R9500_VFO_PREAMP_94);
    const bool hf = record.frequency < kHfTop;
    // Below 30 MHz the preamp has three settings and the antenna can be chosen; from 30 MHz up the
    // preamp is just on or off and the antenna byte is 0.
    out[25] = hf ? BYTE(preamp % 3) : BYTE(preamp != 0 ? 1 : 0);
    out[26] = hf ? BYTE(record.antenna % 3) : 0;

    // Digits least significant first, as 1B sends them; a 24-bit code has no place here.
    if (kind == R9500_KIND_DIGITAL && value != 0) {
        if (record.id.id_flags & R9500_CODE_12_BITS) {
            out[28] = 1;
            r9500_frames_hex_digits(value & 0xFFF, 3, out + 29);
        } else if (record.id.id_flags & R9500_CODE_16_BITS) {
            out[28] = 2;
            r9500_frames_hex_digits(value & 0xFFFF, 4, out + 32);
        }
    }
    out[41] = 1;
    // Ten characters fill bytes 42 to 51, the end of the block.
    for (int i = 0; i < 10; ++i)
        out[42 + i] = BYTE(record.info_text[i]);
}

int r9500_modulation_of_code(BYTE code, bool* reverse) {
    struct mode_code {
        BYTE code;
        BYTE modulation;
        bool reverse;
    };
    static constexpr mode_code codes[] = {
        {0x00, MOD_LSB, false},    {0x01, MOD_USB, false},    {0x02, MOD_AM, false},
        {0x03, MOD_CW, false},     {0x04, MOD_RTTY, false},   {0x05, MOD_FM, false},
        {0x06, MOD_FM_W, false},   {0x07, MOD_CW, true},      {0x08, MOD_RTTY, true},
        {0x11, MOD_AM_SYN, false}, {0x14, MOD_ECSS_L, false}, {0x15, MOD_ECSS_U, false},
        {0x16, MOD_FM_N, false},
    };
    *reverse = false;
    for (const mode_code& entry : codes)
        if (entry.code == code) {
            *reverse = entry.reverse;
            return entry.modulation;
        }
    return -1;
}

bool r9500_parse_memory(const BYTE* block, int length, scan_vfo_record* record) {
    if (length < 3) return false;
    // An attribute of FF marks a blank channel. It is tested before the full length, so a
    // three-byte reply is enough; the whole record is cleared, channel number included, and locked
    // out.
    if (block[2] == 0xFF) {
        std::memset(record, 0, sizeof *record);
        record->lockout_counter = 0xFF;
        return true;
    }
    if (length < R9500_MEMORY_BLOCK) return false;
    // Clears the old tone or code first, since a block without one sets none of these fields
    // further down.
    std::memset(&record->id, 0, sizeof record->id);
    record->lockout_counter = block[2] > 9 ? 0xFF : 0;
    civ_vfo_byte(record, R9500_VFO_ATTRIBUTE_105) = BYTE(block[2] % 10);
    record->channel_number = WORD(civ_from_bcd(block[0]) * 100 + civ_from_bcd(block[1]));
    DWORD hz = 0;
    // If the frequency digits do not decode, the record keeps the frequency it had.
    if (civ_decode_frequency(block + 3, 5, &hz) == 0) record->frequency = hz;

    WORD functions = civ_vfo_word(*record, R9500_VFO_FUNCTIONS_76);
    // Only the reverse bit comes from the block, so the other function bits are carried over
    // unchanged.
    functions = WORD(functions & ~0x02u);
    bool reverse = false;
    const int modulation = r9500_modulation_of_code(block[8], &reverse);
    if (reverse) functions |= 0x02;
    // A mode code missing from the table is taken as FM.
    record->modulation = modulation < 0 ? BYTE(MOD_FM) : BYTE(modulation);
    civ_set_vfo_word(record, R9500_VFO_FUNCTIONS_76, functions);
    record->bandwidth = block[9] == 0x01 ? 2 : block[9] == 0x03 ? 1 : 0;

    const unsigned code = civ_from_bcd(block[21]);
    if (block[21] != kOtherStep && code < sizeof r9500_frames_step_codes / sizeof r9500_frames_step_codes[0])
        record->step = r9500_frames_step_codes[code];
    else
        record->step = (civ_from_bcd(block[23]) * 100 + civ_from_bcd(block[22])) * 100;

    record->attenuation = 0;
    for (BYTE db : attenuations)
        if (db != 0 && block[24] == civ_bcd(db)) record->attenuation = db;
    civ_vfo_byte(record, R9500_VFO_PREAMP_94) = block[25];
    record->antenna = block[26];
    std::memset(record->info_text, 0, sizeof record->info_text);
    std::memcpy(record->info_text, block + 42, 10);

    switch (block[10] & 0x0F) {
    case 1:
        record->id.system = R9500_KIND_CTCSS;
        record->id.value = civ_from_bcd(block[12]) * 100 + civ_from_bcd(block[13]);
        break;
    case 2:
        record->id.system = R9500_KIND_DCS;
        record->id.value = DWORD(block[15] & 7) * 64 + DWORD((block[16] >> 4) & 7) * 8 + (block[16] & 7);
        if (block[14] != 0) record->id.value |= 0x8000;
        break;
    default:
        break;
    }
    // Checked after the tone selector, so a digital code replaces a CTCSS or DCS setting found in
    // the same block.
    if (block[28] == 1) {
        record->id.system = R9500_KIND_DIGITAL;
        record->id.id_flags = R9500_CODE_12_BITS;
        record->id.value = from_hex_digits(block + 29, 3);
    } else if (block[28] == 2) {
        record->id.system = R9500_KIND_DIGITAL;
        record->id.id_flags = R9500_CODE_16_BITS;
        record->id.value = from_hex_digits(block + 32, 4);
    }
    return true;
}

BYTE r9500_bank_item(WORD memory_number) {
    // Each bank spans 100 memory numbers: 350 gives 16 + 3 = 19, sent as BCD 19. The remainder by
    // 12 wraps number 1200 back to item 16.
    return civ_bcd(16u + memory_number / 100u % 12u);
}

int r9500_reading(const BYTE* data, int count) {
    if (count < 3) return -1000;
    // Three BCD digits make the reading and the fourth rounds it: 12 36 gives 123, then 124. A
    // nonzero third byte makes it negative.
    int reading = (data[0] >> 4) * 100 + (data[0] & 0x0F) * 10 + (data[1] >> 4);
    if ((data[1] & 0x0F) >= 5) ++reading;
    return data[2] != 0 ? -reading : reading;
}

WORD r9500_lockup(const device* dev, DWORD from_hz, const scan_vfo_record& channel) {
    const DWORD to_hz = channel.frequency;
    const DWORD larger = to_hz > from_hz ? to_hz : from_hz;
    const DWORD smaller = to_hz > from_hz ? from_hz : to_hz;
    DWORD lockup = channel.lockup;
    if (dev->Slew != 0) {
        // Slew is the number of hertz covered per unit of lockup. Subtracting the smaller
        // frequency from the larger keeps the unsigned difference from wrapping when tuning down.
        lockup += (larger - smaller) / dev->Slew;
        if (lockup > dev->MaxLockup) lockup = dev->MaxLockup;
    }
    // The synthesiser changes its loop above 512 MHz and takes longer to settle.
    if (larger >= 512000000 && smaller < 512000000) lockup += 30;
    return WORD(lockup > 0xFFFF ? 0xFFFF : lockup);
}

BYTE r9500_settle_pause(const device* dev, WORD lockup) {
    DWORD line = 8;
    // The allowance for the serial line is 8 at 9600 baud, 16 at 4800 and 4 at 19200; an unset
    // baud rate keeps the 8 and avoids dividing by zero.
    if (dev->Baud != 0) line = dev->Baud > 9600 ? 8 / (dev->Baud / 9600u) : 9600u / dev->Baud * 8;
    if (line >= lockup) return 0;
    // Only the lockup not already covered by the line time is waited for: 60 at 9600 baud leaves
    // 52. The cap at 255 keeps the value within a BYTE.
    const DWORD pause = lockup - line;
    return BYTE(pause > 255 ? 255 : pause);
}

// Returns 1 for a null record or when a limit or gap applies, having written the replacement into
// the record, and 0 when the frequency is left alone.
WORD r9500_check_frequency(const device* dev, scan_vfo_record* record) {
    if (record == nullptr) return 1;
    const DWORD hz = record->frequency;
    if (hz < 5000) {
        record->frequency = 5000;
        return 1;
    }
    if (hz >= 3335000000u) {
        record->frequency = 3335000000u;
        return 1;
    }
    struct gap {
        BYTE version;
        DWORD lowest, highest, replacement;
    };
    static constexpr gap gaps[] = {
        {0, 822000000, 850999999, 821999999},  {0, 867000000, 895999999, 866999999},
        {2, 30000000, 50199999, 29999999},     {2, 51200001, 87499999, 51200000},
        {2, 108000001, 143999999, 108000000},  {2, 146000001, 429999999, 146000000},
        {2, 440000001, 1239999999, 440000000}, {2, 1300000001, 0xFFFFFFFF, 1300000000},
    };
    // Gaps count only for the device's own Locale, and a hit moves down to the frequency just
    // below the gap: with Locale 2, 60 MHz becomes 51.2 MHz.
    for (const gap& g : gaps)
        if (g.version == dev->Locale && hz >= g.lowest && hz <= g.highest) {
            record->frequency = g.replacement;
            return 1;
        }
    return 0;
}

// ---- Frames --------------------------------------------------------------------------------

int r9500_send_cmd(device* dev, scan_engine* engine, BYTE command, BYTE awaited) {
    const BYTE body[] = {command};
    return send_body(dev, engine, body, 1, awaited);
}

int r9500_send_cmd_sub(device* dev, scan_engine* engine, BYTE command, BYTE sub, BYTE awaited) {
    const BYTE body[] = {command, sub};
    return send_body(dev, engine, body, 2, awaited);
}

int r9500_send_cmd_sub_byte(device* dev, scan_engine* engine, BYTE command, BYTE sub, BYTE b, BYTE awaited) {
    const BYTE body[] = {command, sub, b};
    return send_body(dev, engine, body, 3, awaited);
}

int r9500_send_cmd_sub_2bytes(device* dev, scan_engine* engine, BYTE command, BYTE sub, BYTE b1, BYTE b2,
                              BYTE awaited) {
    const BYTE body[] = {command, sub, b1, b2};
    return send_body(dev, engine, body, 4, awaited);
}

int r9500_send_cmd_sub_3bytes(device* dev, scan_engine* engine, BYTE command, BYTE sub, BYTE b1, BYTE b2,
                              BYTE b3, BYTE awaited) {
    const BYTE body[] = {command, sub, b1, b2, b3};
    return send_body(dev, engine, body, 5, awaited);
}

int r9500_write_memory(device* dev, scan_engine* engine, scan_vfo_record* record, WORD channel) {
    // Stores the default in the caller's record as well, so that it matches the step written to
    // the radio.
    if (record->step == 0) record->step = 5000;
    BYTE body[2 + R9500_MEMORY_BLOCK] = {0x1A, 0x00};
    r9500_encode_memory(*record, channel, body + 2);
    return send_body(dev, engine, body, int(sizeof body), 0xFB);
}

int r9500_read_memory(device* dev, scan_engine* engine, const scan_vfo_record& record) {
    const WORD number = record.channel_number;
    const BYTE body[] = {0x1A, 0x00, civ_bcd(number / 100 % 100), civ_bcd(number % 100)};
    return civ_send_body(dev, engine, body, 4, 0x1A, true);
}

int r9500_write_bank_name(device* dev, scan_engine* engine, const scan_vfo_record& record) {
    BYTE body[12] = {0x1A, 0x05, 0x01, r9500_bank_item(record.channel_number)};
    for (int i = 0; i < 8; ++i) {
        const BYTE c = BYTE(record.info_text[i]);
        // Characters outside 20 to 7A become spaces, which also keeps the CI-V end byte FD out of
        // the frame.
        body[4 + i] = c >= 0x20 && c <= 0x7A ? c : ' ';
    }
    return send_body(dev, engine, body, 12, 0xFB);
}

int r9500_read_bank_name(device* dev, scan_engine* engine, const scan_vfo_record& record) {
    const BYTE body[] = {0x1A, 0x05, 0x01, r9500_bank_item(record.channel_number)};
    // Cleared before the request goes out, so that a flag left by an earlier name is not mistaken
    // for this answer.
    civ_clear_reply_bits(dev, R9500_REPLY_BANK_NAME);
    return civ_send_body(dev, engine, body, 4, 0x1A, true);
}

int r9500_set_tone_code(device* dev, scan_engine* engine, const scan_vfo_record& record) {
    // One command byte plus the longest tone body of seven.
    BYTE body[8] = {0x1B};
    const int count = r9500_tone_body(record, body + 1);
    // A record with no tone or code sends nothing and returns 0.
    if (count == 0) return 0;
    return send_body(dev, engine, body, 1 + count, 0xFB);
}
