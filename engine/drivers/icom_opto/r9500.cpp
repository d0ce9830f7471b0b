// The Icom R9500 driver: entry, open, frame handler, settings update, poll and the command
// state machine. Encodings and frame builders are in r9500_frames.cpp, the scan hooks in
// r9500_hooks.cpp, the spectrum sweeps in r9500_sweeps.cpp.
#include "drivers/icom_opto/r9500.h"

#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "drivers/common/setter_value.h"
#include "drivers/icom_opto/civ_hooks.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr driver_model_defaults r9500_serial_defaults = {9600, 3, 0, 10, 50, 25, 1, 20, 100, 1, 10000000};
constexpr BYTE kR9500DefaultSquelch = 64;
constexpr BYTE kR9500DefaultVolume = 100;
constexpr DWORD kR9500Reply = 500;
constexpr DWORD kR9500Retry = 100;
constexpr DWORD kQuick = 10;
constexpr DWORD kR9500MonitorPeriod = 250;
constexpr BYTE kR9500Ok = 0xFB;

// ---- Settings update -----------------------------------------------------------------------

enum compare_kind : BYTE {
    CMP_MODE,
    CMP_FREQUENCY,
    CMP_ATTENUATION,
    CMP_LEVEL,      // byte at `at`: 14 sub level
    CMP_LEVEL_LOW,  // low byte of the word at `at`
    CMP_LEVEL_HIGH, // high byte
    CMP_LEVEL_PAIR, // low byte with sub, else high byte with sub2
    CMP_RF,         // 14 02 with 255 - value
    CMP_BITS,       // (word at `at` & mask) >> shift: command sub value (mod `modulo` when set)
    CMP_SWITCH_LEVEL,
    CMP_ANY_BITS, // 16 41: 1 when any masked bit is set
    CMP_WORD,     // 14 11 with the low byte; all 16 bits compared
    CMP_AGC,
    CMP_SMALL, // byte at `at`: command sub (value mod 3), sub < 0: command (value mod 3)
    CMP_TONE_KIND,
    CMP_TONE_VALUE,
};

struct compare_step {
    compare_kind kind;
    std::size_t at;
    BYTE command;
    int sub;
    int sub2;
    WORD mask;
    BYTE shift;
    BYTE modulo;
};

// clang-format off
constexpr compare_step compare_steps[] = {
    {CMP_MODE, 89, 0x06, -1, -1, 0, 0, 0},
    {CMP_FREQUENCY, 0, 0x05, -1, -1, 0, 0, 0},
    {CMP_ATTENUATION, 96, 0x11, -1, -1, 0, 0, 0},
    {CMP_LEVEL, R9500_VFO_LEVEL_97, 0x14, 0x12, -1, 0, 0, 0},
    {CMP_BITS, R9500_VFO_FUNCTIONS_76, 0x16, 0x22, -1, 0x000C, 2, 3},
    {CMP_BITS, R9500_VFO_FUNCTIONS_76, 0x16, 0x32, -1, 0x0030, 4, 0},
    {CMP_RF, 93, 0x14, 0x02, -1, 0, 0, 0},
    {CMP_LEVEL, R9500_VFO_LEVEL_103, 0x14, 0x06, -1, 0, 0, 0},
    {CMP_BITS, R9500_VFO_FUNCTIONS_76, 0x16, 0x40, -1, 0x0040, 6, 0},
    {CMP_BITS, R9500_VFO_FUNCTIONS_76, 0x16, 0x4F, -1, 0x0200, 9, 0},
    {CMP_LEVEL_PAIR, R9500_VFO_LEVELS_86, 0x14, 0x07, 0x08, 0, 0, 0},
    {CMP_LEVEL, R9500_VFO_LEVEL_102, 0x14, 0x09, -1, 0, 0, 0},
    {CMP_LEVEL_LOW, R9500_VFO_LEVELS_56, 0x14, 0x0D, -1, 0, 0, 0},
    {CMP_SWITCH_LEVEL, R9500_VFO_SWITCHES_72, 0x16, 0x48, 0x0A, 0x0003, 0, 6},
    {CMP_LEVEL_HIGH, R9500_VFO_LEVELS_56, 0x14, 0x1A, -1, 0, 0, 0},
    {CMP_SWITCH_LEVEL, R9500_VFO_SWITCHES_72, 0x16, 0x51, 0x0B, 0x000C, 2, 7},
    {CMP_ANY_BITS, R9500_VFO_SWITCHES_72, 0x16, 0x41, -1, 0x0030, 4, 0},
    {CMP_WORD, R9500_VFO_LEVEL_82, 0x14, 0x11, -1, 0, 0, 0},
    {CMP_AGC, 92, 0x16, 0x12, -1, 0, 0, 0},
    {CMP_BITS, R9500_VFO_FUNCTIONS_76, 0x16, 0x4D, -1, 0x0100, 8, 0},
    {CMP_SMALL, R9500_VFO_PREAMP_94, 0x16, 0x02, -1, 0, 0, 0},
    {CMP_SMALL, 95, 0x12, -1, -1, 0, 0, 0},
    {CMP_LEVEL_PAIR, R9500_VFO_LEVELS_74, 0x14, 0x1B, 0x1C, 0, 0, 0},
    {CMP_BITS, 28, 0x16, 0x4C, -1, 0x0001, 0, 0},
    {CMP_TONE_KIND, 42, 0x16, -1, -1, 0, 0, 0},
    {CMP_TONE_VALUE, 32, 0x1B, -1, -1, 0, 0, 0},
};
// clang-format on

int r9500_sent(device* dev, int result) {
    if (result < 0) return -1;
    r9500(dev).step_progress = 1;
    return 1;
}

int send_level(device* dev, scan_engine* engine, BYTE sub, unsigned level) {
    BYTE bytes[2];
    civ_encode_level(level, bytes);
    return r9500_send_cmd_sub_2bytes(dev, engine, 0x14, sub, bytes[0], bytes[1], kR9500Ok);
}

int set_switch(device* dev, scan_engine* engine, BYTE command, int sub, BYTE value) {
    if (sub < 0) return r9500_send_cmd_sub(dev, engine, command, value, kR9500Ok);
    return r9500_send_cmd_sub_byte(dev, engine, command, BYTE(sub), value, kR9500Ok);
}

BYTE attenuator_code(BYTE db) {
    switch (db) {
    case 0:
        return 0x00;
    case 6:
        return 0x06;
    case 12:
        return 0x12;
    case 18:
        return 0x18;
    case 20:
        return 0x20;
    case 24:
        return 0x24;
    case 30:
        return 0x30;
    default:
        return 0x10;
    }
}

// The tone squelch function of a code kind: 16 43 CTCSS, 16 4B DCS, 16 52 digital code.
int tone_switch(BYTE kind) {
    return kind == R9500_KIND_CTCSS     ? 0x43
           : kind == R9500_KIND_DCS     ? 0x4B
           : kind == R9500_KIND_DIGITAL ? 0x52
                                        : -1;
}

// One compare step: 1 sent, 0 no difference, -1 refused.
int compare(device* dev, scan_engine* engine, const compare_step& step, scan_vfo_record* request) {
    scan_vfo_record& current = dev->current_vfo;
    r9500_area& area = r9500(dev);
    switch (step.kind) {
    case CMP_MODE: {
        const WORD reverse = civ_vfo_word(*request, R9500_VFO_FUNCTIONS_76) & 0x02;
        const WORD functions = civ_vfo_word(current, R9500_VFO_FUNCTIONS_76);
        if (request->modulation == current.modulation && request->bandwidth == current.bandwidth &&
            reverse == (functions & 0x02))
            return 0;
        current.modulation = request->modulation;
        current.bandwidth = request->bandwidth;
        civ_set_vfo_word(&current, R9500_VFO_FUNCTIONS_76, WORD((functions & ~0x02u) | reverse));
        area.filter_refresh = 3;
        BYTE body[3] = {0x06};
        r9500_mode_bytes(*request, body + 1);
        return r9500_sent(dev, civ_send_body(dev, engine, body, 3, kR9500Ok));
    }
    case CMP_FREQUENCY:
        if (request->frequency == current.frequency) return 0;
        current.frequency = request->frequency;
        return r9500_sent(dev, civ_set_frequency(dev, engine, *request));
    case CMP_ATTENUATION:
        if (request->attenuation == current.attenuation) return 0;
        current.attenuation = request->attenuation;
        return r9500_sent(
            dev, r9500_send_cmd_sub(dev, engine, 0x11, attenuator_code(request->attenuation), kR9500Ok));
    case CMP_LEVEL:
    case CMP_RF: {
        const BYTE wanted = civ_vfo_byte(*request, step.at);
        if (wanted == civ_vfo_byte(current, step.at)) return 0;
        civ_vfo_byte(&current, step.at) = wanted;
        return r9500_sent(
            dev, send_level(dev, engine, BYTE(step.sub), step.kind == CMP_RF ? 255u - wanted : wanted));
    }
    case CMP_LEVEL_LOW:
    case CMP_LEVEL_HIGH:
    case CMP_LEVEL_PAIR: {
        const std::size_t low = step.at;
        const std::size_t high = step.at + 1;
        if (step.kind != CMP_LEVEL_HIGH && civ_vfo_byte(*request, low) != civ_vfo_byte(current, low)) {
            civ_vfo_byte(&current, low) = civ_vfo_byte(*request, low);
            return r9500_sent(dev, send_level(dev, engine, BYTE(step.sub), civ_vfo_byte(*request, low)));
        }
        if (step.kind != CMP_LEVEL_LOW && civ_vfo_byte(*request, high) != civ_vfo_byte(current, high)) {
            civ_vfo_byte(&current, high) = civ_vfo_byte(*request, high);
            const int sub = step.kind == CMP_LEVEL_PAIR ? step.sub2 : step.sub;
            return r9500_sent(dev, send_level(dev, engine, BYTE(sub), civ_vfo_byte(*request, high)));
        }
        return 0;
    }
    case CMP_BITS:
    case CMP_ANY_BITS: {
        const WORD wanted = civ_vfo_word(*request, step.at) & step.mask;
        const WORD had = civ_vfo_word(current, step.at);
        if (wanted == (had & step.mask)) return 0;
        civ_set_vfo_word(&current, step.at, WORD((had & ~step.mask) | wanted));
        BYTE value = BYTE(wanted >> step.shift);
        if (step.kind == CMP_ANY_BITS) value = wanted != 0 ? 1 : 0;
        if (step.modulo != 0) value = BYTE(value % step.modulo);
        return r9500_sent(dev, set_switch(dev, engine, step.command, step.sub, value));
    }
    case CMP_SWITCH_LEVEL: {
        const WORD mark = WORD(1u << step.modulo);
        const BYTE marks_bit = step.sub == 0x48 ? 0x10 : 0x20;
        const WORD wanted = civ_vfo_word(*request, step.at);
        const WORD had = civ_vfo_word(current, step.at);
        const BYTE level = BYTE((wanted & step.mask) >> step.shift);
        if ((wanted & step.mask) != (had & step.mask)) {
            civ_set_vfo_word(request, step.at, WORD(level != 0 ? wanted | mark : wanted & ~mark));
            civ_set_vfo_word(&current, step.at, WORD((had & ~step.mask) | (wanted & step.mask)));
            area.switch_marks = BYTE(area.switch_marks & ~marks_bit);
            return r9500_sent(dev, set_switch(dev, engine, 0x16, step.sub, level != 0 ? 1 : 0));
        }
        if ((wanted & mark) == 0) return 0;
        civ_set_vfo_word(request, step.at, WORD(wanted & ~mark));
        area.switch_marks = BYTE(area.switch_marks & ~marks_bit);
        return r9500_sent(dev, set_switch(dev, engine, 0x1A, step.sub2, BYTE(level - 1)));
    }
    case CMP_WORD: {
        const WORD wanted = civ_vfo_word(*request, step.at);
        if (wanted == civ_vfo_word(current, step.at)) return 0;
        civ_set_vfo_word(&current, step.at, wanted);
        return r9500_sent(dev, send_level(dev, engine, BYTE(step.sub), wanted & 0xFF));
    }
    case CMP_AGC: {
        const BYTE wanted = request->agc;
        if (wanted == current.agc) return 0;
        current.agc = wanted;
        WORD functions = civ_vfo_word(*request, R9500_VFO_FUNCTIONS_76);
        if (wanted == 3) {
            // AGC through function 16 4D: the bit is sent by the next step.
            civ_set_vfo_word(request, R9500_VFO_FUNCTIONS_76, WORD(functions | 0x100));
            return 0;
        }
        if (wanted > 4) return 0;
        civ_set_vfo_word(request, R9500_VFO_FUNCTIONS_76, WORD(functions & ~0x100u));
        area.agc_code = wanted;
        return r9500_sent(dev, set_switch(dev, engine, 0x16, 0x12, wanted == 4 ? 0 : BYTE(wanted + 1)));
    }
    case CMP_SMALL: {
        const BYTE wanted = civ_vfo_byte(*request, step.at);
        if (wanted == civ_vfo_byte(current, step.at)) return 0;
        civ_vfo_byte(&current, step.at) = wanted;
        return r9500_sent(dev, set_switch(dev, engine, step.command, step.sub, BYTE(wanted % 3)));
    }
    case CMP_TONE_KIND: {
        const BYTE kind = request->id.system;
        const WORD width = request->id.id_flags & 0xC000;
        if (kind == current.id.system && width == (current.id.id_flags & 0xC000)) return 0;
        int result = 0;
        bool any = true;
        const int wanted_switch = tone_switch(kind);
        if (wanted_switch >= 0) {
            BYTE on = 1;
            if (kind == R9500_KIND_DIGITAL) on = (request->id.id_flags & R9500_CODE_12_BITS) ? 1 : 2;
            result = set_switch(dev, engine, 0x16, BYTE(wanted_switch), on);
            // The value differs now, so the next step sends it.
            current.id.value = ~request->id.value;
        } else {
            const int had_switch = tone_switch(current.id.system);
            any = had_switch >= 0;
            if (any) result = set_switch(dev, engine, 0x16, BYTE(had_switch), 0);
            current.id.value = request->id.value;
        }
        current.id.system = kind;
        current.id.id_flags = WORD((current.id.id_flags & ~0xC000u) | width);
        return any ? r9500_sent(dev, result) : 0;
    }
    case CMP_TONE_VALUE: {
        // The whole value is compared: a new tone of the same kind must reach the radio too.
        if (request->id.value == current.id.value && request->id.part1 == current.id.part1) return 0;
        current.id.value = request->id.value;
        current.id.part1 = request->id.part1;
        if (tone_switch(request->id.system) < 0) return 0;
        return r9500_sent(dev, r9500_set_tone_code(dev, engine, *request));
    }
    }
    return 0;
}

// Step 27: the record's own volume and squelch become settings to send.
void take_levels(device* dev, scan_vfo_record* request) {
    r9500_area& area = r9500(dev);
    struct level_rule {
        WORD becomes, own;
        BYTE* value;
        BYTE* setting;
        BYTE* to_send;
        BYTE* pending;
        BYTE current;
    };
    const level_rule rules[] = {
        {0x800, 0x200, &request->volume, &area.volume_setting, &area.volume_to_send, &area.volume_pending,
         dev->current_vfo.volume},
        {0x400, 0x100, &request->squelch_level, &area.squelch_setting, &area.squelch_to_send,
         &area.squelch_pending, dev->current_vfo.squelch_level},
    };
    for (const level_rule& rule : rules) {
        if (request->flags & rule.becomes) {
            *rule.setting = *rule.value;
            request->flags = WORD(request->flags & ~rule.becomes);
        }
        if (!(request->flags & rule.own)) *rule.value = *rule.setting;
        if (*rule.value != rule.current) {
            *rule.to_send = *rule.value;
            *rule.pending = 0xFF;
        }
    }
}

// ---- Answers -------------------------------------------------------------------------------

BYTE decode_bcd_byte(BYTE b) {
    return BYTE(civ_from_bcd(b));
}

void take_mode(device* dev, const BYTE* data, int count) {
    if (count < 1) return;
    scan_vfo_record& current = dev->current_vfo;
    if (data[0] == 0xFF) {
        civ_blank_channel(dev);
        civ_set_reply_bits(dev, CIV_REPLY_MODE);
        return;
    }
    bool reverse = false;
    const int modulation = r9500_modulation_of_code(data[0], &reverse);
    if (modulation >= 0) {
        const BYTE filter = count >= 2 ? (data[1] == 0x01 ? 2 : data[1] == 0x03 ? 1 : 0) : current.bandwidth;
        if (BYTE(modulation) != current.modulation || filter != current.bandwidth)
            r9500(dev).filter_refresh = 3;
        current.modulation = BYTE(modulation);
        current.bandwidth = filter;
        WORD functions = civ_vfo_word(current, R9500_VFO_FUNCTIONS_76);
        functions = WORD(reverse ? functions | 0x02 : functions & ~0x02u);
        civ_set_vfo_word(&current, R9500_VFO_FUNCTIONS_76, functions);
    }
    civ_set_reply_bits(dev, CIV_REPLY_MODE);
}

void agc_into_current(device* dev) {
    scan_vfo_record& current = dev->current_vfo;
    const BYTE code = r9500(dev).agc_code;
    if (civ_vfo_word(current, R9500_VFO_FUNCTIONS_76) & 0x100)
        current.agc = code == 4 ? 4 : 3;
    else
        current.agc = code;
}

void set_function_bits(scan_vfo_record& vfo, WORD mask, WORD bits) {
    const WORD functions = civ_vfo_word(vfo, R9500_VFO_FUNCTIONS_76);
    civ_set_vfo_word(&vfo, R9500_VFO_FUNCTIONS_76, WORD((functions & ~mask) | (bits & mask)));
}

void take_function(device* dev, const BYTE* data, int count) {
    if (count < 2) return;
    scan_vfo_record& current = dev->current_vfo;
    r9500_area& area = r9500(dev);
    const BYTE value = data[1];
    const bool on = value != 0;
    WORD switches = civ_vfo_word(current, R9500_VFO_SWITCHES_72);
    switch (data[0]) {
    case 0x02:
        civ_vfo_byte(&current, R9500_VFO_PREAMP_94) = value & 3;
        break;
    case 0x12:
        if (value <= 3) area.agc_code = value == 0 ? 4 : BYTE(value - 1);
        agc_into_current(dev);
        break;
    case 0x22:
        set_function_bits(current, 0x000C, WORD((value & 3) << 2));
        break;
    case 0x32:
        set_function_bits(current, 0x0030, WORD((value & 3) << 4));
        break;
    case 0x40:
        set_function_bits(current, 0x0040, on ? 0x0040 : 0);
        break;
    case 0x4F:
        set_function_bits(current, 0x0200, on ? 0x0200 : 0);
        break;
    case 0x41:
        civ_set_vfo_word(&current, R9500_VFO_SWITCHES_72, WORD(on ? switches | 0x30 : switches & ~0x30u));
        break;
    case 0x48:
        area.switch_marks = BYTE((on ? area.switch_marks | 0x01 : area.switch_marks & ~0x01) | 0x10);
        break;
    case 0x51:
        area.switch_marks = BYTE((on ? area.switch_marks | 0x02 : area.switch_marks & ~0x02) | 0x20);
        break;
    case 0x4C:
        current.flags = WORD(on ? current.flags | 1 : current.flags & ~1u);
        break;
    case 0x4D:
        set_function_bits(current, 0x0100, on ? 0x0100 : 0);
        agc_into_current(dev);
        break;
    case 0x52:
        set_function_bits(current, 0xC000, WORD((value & 3) << 14));
        break;
    default:
        break;
    }
}

// 1A 0A / 1A 0B: the level of 16 48 / 16 51, taken only while it is awaited.
void take_switch_level(device* dev, BYTE marks_bit, BYTE on_bit, int shift, BYTE value) {
    r9500_area& area = r9500(dev);
    if (!(area.switch_marks & marks_bit)) return;
    scan_vfo_record& current = dev->current_vfo;
    const WORD switches = civ_vfo_word(current, R9500_VFO_SWITCHES_72);
    const WORD level = (area.switch_marks & on_bit) ? WORD((value + 1) & 3) : 0;
    civ_set_vfo_word(&current, R9500_VFO_SWITCHES_72, WORD((switches & ~(3u << shift)) | (level << shift)));
    area.switch_marks = BYTE(area.switch_marks & ~marks_bit);
}

void r9500_take_bank_name(device* dev, const BYTE* data, int count) {
    if (count < 2 || data[0] != 0x01) return;
    const unsigned item = civ_from_bcd(data[1]);
    if (item < 16 || item > 27 || (data[1] & 0x0F) > 9) return;
    r9500(dev).bank_number = BYTE(item - 16);
    char* name = dev->current_vfo.info_text;
    std::memset(name, 0, sizeof dev->current_vfo.info_text);
    for (int i = 0; i < 8 && 2 + i < count && data[2 + i] < 0x80; ++i)
        name[i] = char(data[2 + i]);
    civ_set_reply_bits(dev, R9500_REPLY_BANK_NAME);
}

void take_settings_1a(device* dev, const BYTE* data, int count) {
    if (count < 1) return;
    scan_vfo_record& current = dev->current_vfo;
    switch (data[0]) {
    case 0x00:
        r9500_parse_memory(data + 1, count - 1, &current);
        return;
    case 0x05:
        r9500_take_bank_name(dev, data + 1, count - 1);
        return;
    default:
        break;
    }
    if (count < 2) return;
    const BYTE value = data[1];
    DWORD setup = dev->status_flags; // r9500_setup_word
    switch (data[0]) {
    case 0x03:
        setup = (setup & ~(0x3Fu << 22)) | DWORD(decode_bcd_byte(value) & 0x3F) << 22;
        break;
    case 0x04:
        civ_vfo_byte(&current, R9500_VFO_VALUE_104) = decode_bcd_byte(value);
        break;
    case 0x08:
        setup = value != 0 ? setup | 0x80000000u : setup & ~0x80000000u;
        break;
    case 0x09:
        setup = (setup & ~(7u << 28)) | DWORD(value & 7) << 28;
        break;
    case 0x0A:
        take_switch_level(dev, 0x10, 0x01, 0, value);
        break;
    case 0x0B:
        take_switch_level(dev, 0x20, 0x02, 2, value);
        break;
    default:
        break;
    }
    dev->status_flags = setup;
}

void r9500_take_meter(device* dev, const BYTE* data, int count) {
    if (count < 1) return;
    switch (data[0]) {
    case 0x01:
        if (count < 2) return;
        dev->squelch_open = data[1] != 0 ? 0xFF : 0x00;
        civ_set_reply_bits(dev, CIV_REPLY_SQUELCH);
        return;
    case 0x03: {
        const int reading = r9500_reading(data + 1, count - 1);
        if (reading == -1000) return;
        dev->live_value_a = WORD(std::int16_t(reading));
        dev->signal = BYTE(reading + 140);
        civ_set_reply_bits(dev, CIV_REPLY_SIGNAL);
        return;
    }
    case 0x04: {
        DWORD value = 0;
        for (int i = 1; i < count && data[i] < 0xFA; ++i)
            value = value * 100 + civ_from_bcd(data[i]);
        dev->live_value_d = value - 128;
        return;
    }
    default:
        return;
    }
}

// ---- State machine -------------------------------------------------------------------------

long r9500_done(device* dev) {
    device_command_done(dev);
    return -1;
}

long end(device* dev) {
    dev->stop_request = 0;
    return r9500_done(dev);
}

long r9500_run_open(device* dev, BYTE& state) {
    r9500_area& area = r9500(dev);
    switch (state) {
    case 1:
        r9500_send_cmd(dev, nullptr, 0x02, 0x02);
        return civ_next(dev, 2, kR9500Reply);
    case 2:
        if (civ_unanswered(dev)) return civ_back_to(dev, 1, kQuick);
        r9500_send_cmd_sub(dev, nullptr, 0x0E, 0x00, kR9500Ok);
        return civ_next(dev, 3, kR9500Reply);
    case 3:
        if (civ_unanswered(dev)) return civ_back_to(dev, 2, kQuick);
        r9500_send_cmd(dev, nullptr, 0x03, 0x03);
        return civ_next(dev, 4, kR9500Reply);
    case 4:
        if (civ_unanswered(dev) || !civ_has_reply(dev, CIV_REPLY_FREQUENCY))
            return civ_back_to(dev, 3, kQuick);
        dev->link_control_1 = 0;
        std::memset(&dev->saved_vfo, 0, sizeof dev->saved_vfo);
        r9500_send_cmd(dev, nullptr, 0x04, 0x04);
        return civ_next(dev, 5, kR9500Reply);
    case 5:
        if (civ_unanswered(dev) || !civ_has_reply(dev, CIV_REPLY_MODE)) return civ_back_to(dev, 4, kQuick);
        dev->link_control_2 &= ~DWORD(CIV_ID_MATCHED | CIV_ID_OTHER_MODEL);
        r9500_send_cmd_sub(dev, nullptr, 0x19, 0x00, 0x19);
        return civ_next(dev, 6, kR9500Reply);
    case 6:
        if (civ_unanswered(dev) || !(civ_id_flags(dev) & CIV_ID_MATCHED)) return civ_back_to(dev, 5, kQuick);
        r9500_send_cmd_sub(dev, nullptr, 0x06, 0x16, kR9500Ok);
        return civ_next(dev, 7, kR9500Reply);
    case 7:
        r9500_send_cmd(dev, nullptr, 0x04, 0x04);
        return civ_next(dev, 8, kR9500Reply);
    case 8:
    case 9:
        if (civ_unanswered(dev)) return civ_back_to(dev, BYTE(state - 1), kQuick);
        if (state == 8) {
            // Whether the radio kept the narrow FM mode tried at state 6.
            const bool kept = dev->current_vfo.modulation == MOD_FM_N;
            dev->status_flags = kept ? dev->status_flags | (1u << 21) : dev->status_flags & ~(1u << 21);
        }
        r9500_send_cmd_sub_3bytes(dev, nullptr, 0x1A, 0x05, 0x00, 0x72, 0x01, kR9500Ok);
        return civ_next(dev, BYTE(state + 1), kR9500Reply);
    case 10:
        if (civ_unanswered(dev)) return civ_back_to(dev, 9, kQuick);
        r9500_send_cmd_sub_byte(dev, nullptr, 0x1D, 0x00, 0x02, kR9500Ok);
        dev->live_byte_7 = 0;
        return civ_next(dev, 11, kR9500Reply);
    case 11:
    case 12:
        if (civ_unanswered(dev)) return civ_back_to(dev, BYTE(state - 1), kQuick);
        r9500_send_cmd_sub_2bytes(dev, nullptr, 0x1A, 0x00, 0x12, state == 11 ? 0x18 : 0x19, 0x1A);
        dev->live_byte_7 = 0;
        return civ_next(dev, BYTE(state + 1), kR9500Reply);
    default: // 13
        if (civ_unanswered(dev)) return civ_back_to(dev, 12, kQuick);
        (void)area;
        return r9500_done(dev);
    }
}

// The monitor's questions of states 201-210: command, sub-command (-1 none), awaited.
struct question {
    BYTE command;
    int sub;
    BYTE awaited;
};
constexpr question monitor_questions[] = {
    {0x1D, 0x00, 0x1D}, {0x1A, 0x03, 0x1A}, {0x1A, 0x08, 0x1A}, {0x1A, 0x09, 0x1A}, {0x1A, 0x0A, 0x1A},
    {0x1A, 0x0B, 0x1A}, {0x1A, 0x09, 0x1A}, {0x14, 0x07, 0x14}, {0x14, 0x08, 0x14}, {0x1A, 0x04, 0x1A},
};

// The poll's rotation of 23 questions.
constexpr question rotation[] = {
    {0x11, -1, 0x11},   {0x12, -1, 0x12},   {0x16, 0x02, 0x16}, {0x16, 0x12, 0x16}, {0x16, 0x22, 0x16},
    {0x16, 0x32, 0x16}, {0x16, 0x40, 0x16}, {0x16, 0x41, 0x16}, {0x16, 0x48, 0x16}, {0x16, 0x51, 0x16},
    {0x16, 0x4C, 0x16}, {0x16, 0x4D, 0x16}, {0x16, 0x4F, 0x16}, {0x1A, 0x04, 0x1A}, {0x1A, 0x0A, 0x1A},
    {0x1A, 0x0B, 0x1A}, {0x1D, 0x00, 0x1D}, {0x04, -1, 0x04},   {0x14, 0x07, 0x14}, {0x14, 0x08, 0x14},
    {0x1A, 0x03, 0x1A}, {0x1A, 0x08, 0x1A}, {0x1A, 0x09, 0x1A},
};
static_assert(sizeof rotation / sizeof rotation[0] == 23);

int ask(device* dev, scan_engine* engine, const question& q) {
    if (q.sub < 0) return r9500_send_cmd(dev, engine, q.command, q.awaited);
    return r9500_send_cmd_sub(dev, engine, q.command, BYTE(q.sub), q.awaited);
}

long r9500_run_monitor(device* dev, BYTE& state) {
    if (dev->stop_request != 0) return end(dev);
    if (state == 200) {
        if (r9500_send_next_difference(dev, nullptr, &dev->requested_vfo) <= 0)
            return civ_next(dev, 201, kQuick);
        return long(kR9500MonitorPeriod);
    }
    if (state <= 210) {
        ask(dev, nullptr, monitor_questions[state - 201]);
        return civ_next(dev, BYTE(state + 1), kR9500MonitorPeriod);
    }
    if (state == 211) {
        r9500_poll_next(dev, nullptr);
        return civ_next(dev, 212, kR9500MonitorPeriod);
    }
    return civ_next(dev, 211, kQuick);
}

long r9500_run_state(device* dev) {
    BYTE& state = dev->driver_state;
    scan_vfo_record& requested = dev->requested_vfo;
    scan_vfo_record& current = dev->current_vfo;
    if (state >= 1 && state <= 13) return r9500_run_open(dev, state);
    if (state >= 100 && state <= 174) return r9500_run_sweep(dev, state);
    if (state >= 200 && state <= 212) return r9500_run_monitor(dev, state);
    switch (state) {
    case 20:
        dev->link_control_1 = 0;
        r9500_read_memory(dev, nullptr, requested);
        return civ_next(dev, 21, kR9500Reply);
    case 21:
        if (civ_unanswered(dev)) return civ_ask_again(dev, 20, kR9500Retry);
        return r9500_done(dev);
    case 30:
        r9500_write_bank_name(dev, nullptr, current);
        return civ_next(dev, 31, kR9500Reply);
    case 31:
        if (civ_unanswered(dev)) return civ_ask_again(dev, 30, kR9500Retry);
        return r9500_done(dev);
    case 35:
        r9500_read_bank_name(dev, nullptr, current);
        return civ_next(dev, 36, kR9500Reply);
    case 36:
        if (civ_has_reply(dev, R9500_REPLY_BANK_NAME)) return r9500_done(dev);
        return civ_ask_again(dev, 35, kR9500Retry);
    case 50:
        r9500_read_memory(dev, nullptr, requested);
        return civ_next(dev, 51, kR9500Reply);
    case 51:
        r9500_write_memory(dev, nullptr, &requested, requested.channel_number);
        return civ_next(dev, 52, kR9500Reply);
    case 52:
        if (civ_unanswered(dev)) return civ_ask_again(dev, 51, kR9500Retry);
        return r9500_done(dev);
    case 60:
        dev->link_control_1 = 0;
        r9500_send_cmd(dev, nullptr, 0x04, 0x04);
        return civ_next(dev, 61, kR9500Reply);
    case 61:
        if (!civ_has_reply(dev, CIV_REPLY_MODE)) return civ_ask_again(dev, 60, kR9500Retry);
        r9500_send_cmd(dev, nullptr, 0x03, 0x03);
        return civ_next(dev, 62, kR9500Reply);
    case 62:
        if (!civ_has_reply(dev, CIV_REPLY_FREQUENCY)) return civ_ask_again(dev, 61, kR9500Retry);
        return r9500_done(dev);
    case 80:
        dev->link_control_1 = 0;
        dev->awaited_reply = 0;
        if (r9500_send_next_difference(dev, nullptr, &requested) > 0) return civ_next(dev, 81, kR9500Reply);
        return r9500_done(dev);
    case 81:
        if (r9500_send_next_difference(dev, nullptr, &requested) > 0) return long(kR9500Reply);
        return civ_next(dev, 82, kQuick);
    case 82:
        r9500_send_cmd_sub(dev, nullptr, 0x1D, 0x00, 0x1D);
        return r9500_done(dev);
    case 240:
        dev->link_control_1 = 0;
        r9500_send_cmd_sub_byte(dev, nullptr, 0x1D, 0x00, 0x00, kR9500Ok);
        return civ_next(dev, 241, kR9500Reply);
    case 241:
        r9500_send_cmd_sub_byte(dev, nullptr, 0x16, 0x50, 0x00, kR9500Ok);
        return civ_next(dev, 242, kR9500Reply);
    case 242:
        return r9500_done(dev);
    default:
        state = 0;
        return -1;
    }
}

WORD r9500_start(device* dev, BYTE state, const void* record, scan_vfo_record* into) {
    if (into != nullptr) driver_copy_record(into, record);
    dev->stop_request = 0;
    return driver_command_start(dev, state, r9500_step);
}

WORD r9500_set_level_op(device* dev, const void* pointer, bool volume) {
    WORD value = driver_setter_value(pointer);
    r9500_area& area = r9500(dev);
    if (value & 0x8000) value = volume ? kR9500DefaultVolume : kR9500DefaultSquelch;
    if (volume) {
        area.volume_setting = area.volume_to_send = BYTE(value);
        area.volume_pending = 0xFF;
    } else {
        area.squelch_setting = area.squelch_to_send = BYTE(value);
        area.squelch_pending = 0xFF;
    }
    return SCAN_OK;
}

bool r9500_sweep_is_sound(const void* record) {
    scan_vfo_record sweep;
    std::memcpy(&sweep, record, sizeof sweep);
    return sweep.step != 0 && sweep.low_limit < sweep.high_limit;
}

} // namespace

// ---- Settings ------------------------------------------------------------------------------

int r9500_send_next_difference(device* dev, scan_engine* engine, scan_vfo_record* request) {
    for (const compare_step& step : compare_steps) {
        const int result = compare(dev, engine, step, request);
        if (result != 0) return result;
    }
    take_levels(dev, request);
    dev->current_vfo.channel_tag = request->channel_tag;
    return r9500_send_pending_setting(dev, engine);
}

void r9500_invalidate_current(device* dev, const scan_vfo_record& request) {
    scan_vfo_record& current = dev->current_vfo;
    current.frequency = ~request.frequency;
    current.modulation = BYTE(~request.modulation);
    current.bandwidth = BYTE(~request.bandwidth);
    current.attenuation = BYTE(~request.attenuation);
    for (std::size_t at : {std::size_t(R9500_VFO_LEVEL_97), std::size_t(93), std::size_t(R9500_VFO_LEVEL_102),
                           std::size_t(R9500_VFO_LEVEL_103)})
        civ_vfo_byte(&current, at) = BYTE(~civ_vfo_byte(request, at));
    for (std::size_t at : {std::size_t(R9500_VFO_LEVELS_86), std::size_t(R9500_VFO_LEVELS_56),
                           std::size_t(R9500_VFO_LEVEL_82), std::size_t(R9500_VFO_LEVELS_74)})
        civ_set_vfo_word(&current, at, WORD(~civ_vfo_word(request, at)));
    current.agc = BYTE(~request.agc);
    current.id.value = ~request.id.value;
    current.id.id_flags = WORD(~request.id.id_flags);
    current.id.system = BYTE(~request.id.system);
    current.id.part1 = BYTE(~request.id.part1);
    civ_vfo_byte(&current, R9500_VFO_PREAMP_94) = BYTE(civ_vfo_byte(request, R9500_VFO_PREAMP_94) ^ 0x0F);
    current.antenna = BYTE(request.antenna ^ 0x0F);
    civ_set_vfo_word(&current, R9500_VFO_FUNCTIONS_76,
                     WORD(civ_vfo_word(request, R9500_VFO_FUNCTIONS_76) ^ 0xC3FE));
    civ_set_vfo_word(&current, R9500_VFO_SWITCHES_72,
                     WORD(civ_vfo_word(request, R9500_VFO_SWITCHES_72) ^ 0x3F));
    current.flags = WORD(request.flags ^ 1);
}

int r9500_send_pending_setting(device* dev, scan_engine* engine) {
    r9500_area& area = r9500(dev);
    scan_vfo_record& current = dev->current_vfo;
    if (area.volume_pending != 0) {
        area.volume_pending = 0;
        current.volume = area.volume_to_send;
        return civ_set_af_level(dev, engine, area.volume_to_send) < 0 ? -1 : 1;
    }
    if (area.squelch_pending != 0) {
        area.squelch_pending = 0;
        current.squelch_level = area.squelch_to_send;
        return civ_set_squelch_level(dev, engine, area.squelch_to_send) < 0 ? -1 : 1;
    }
    if (area.control_request == 9 || area.control_request == 10) {
        const bool on = area.control_request == 9;
        area.control_request = 0;
        dev->live_byte_7 = on ? 0 : 0xFF;
        return r9500_send_cmd_sub_byte(dev, engine, 0x1D, 0x00, on ? 0x02 : 0x00, kR9500Ok) < 0 ? -1 : 1;
    }
    if (area.switch_request == 26 || area.switch_request == 27) {
        const bool on = area.switch_request == 26;
        area.switch_request = 0;
        return r9500_send_cmd_sub_byte(dev, engine, 0x16, 0x50, on ? 0x01 : 0x00, kR9500Ok) < 0 ? -1 : 1;
    }
    BYTE& refresh = area.filter_refresh;
    const BYTE mode = current.modulation;
    if (refresh == 3 && mode != MOD_CW && mode != MOD_USB && mode != MOD_LSB) refresh = 2;
    if (mode == MOD_FM || mode == MOD_FM_N) {
        if (refresh == 1) refresh = 0;
        if (refresh == 3) refresh = 2;
    }
    if (mode == MOD_FM_W) refresh = 0;
    static constexpr BYTE refresh_sub[] = {0, 0x03, 0x09, 0x08};
    if (refresh == 0 || refresh > 3) return 0;
    const BYTE sub = refresh_sub[refresh];
    --refresh;
    return r9500_send_cmd_sub(dev, engine, 0x1A, sub, 0x1A) < 0 ? -1 : 1;
}

void r9500_poll_next(device* dev, scan_engine* engine) {
    if (r9500_send_pending_setting(dev, engine) != 0) return;
    r9500_area& area = r9500(dev);
    area.poll_counter = BYTE(area.poll_counter + 1);
    switch (area.poll_counter & 3) {
    case 0:
        civ_clear_reply_bits(dev, CIV_REPLY_SQUELCH);
        r9500_send_cmd_sub(dev, engine, 0x15, 0x01, 0x15);
        return;
    case 1:
        civ_clear_reply_bits(dev, CIV_REPLY_SIGNAL);
        r9500_send_cmd_sub(dev, engine, 0x15, 0x03, 0x15);
        return;
    case 2:
        r9500_send_cmd_sub(dev, engine, 0x15, 0x04, 0x15);
        return;
    default: {
        const BYTE position = BYTE(area.poll_rotation % 23);
        ask(dev, engine, rotation[position]);
        area.poll_rotation = BYTE((position + 1) % 23);
        return;
    }
    }
}

// ---- Entry ---------------------------------------------------------------------------------

WORD r9500_open(device* dev) {
    // A re-open (a new port) finds the radio still on its old bus.
    device_step_stop(dev);
    if (civ_bus_of(dev) != nullptr) civ_bus_detach(dev);
    std::memset(dev->driver_area, 0, sizeof(r9500_area));
    r9500_area& area = r9500(dev);
    area.squelch_setting = kR9500DefaultSquelch;
    area.volume_setting = kR9500DefaultVolume;
    dev->link_control_1 = 0;
    dev->link_control_2 = 0;
    dev->awaited_reply = 0;
    driver_fill_defaults(dev, r9500_serial_defaults);
    if (dev->Address == 0) dev->Address = R9500_ID;
    const WORD attached = civ_bus_attach(dev, r9500_receive);
    if (attached != SCAN_OK) return attached;
    dev->driver_state = 1;
    device_step_arm(dev, 10, r9500_step);
    return SCAN_OK;
}

void r9500_receive(device* dev, const BYTE* frame, int length) {
    if (length < 4 || frame[length - 1] != CIV_END) return;
    const BYTE receiver = frame[0];
    if (receiver != CIV_CONTROLLER_ADDRESS && receiver != CIV_SPECIAL_CONTROLLER_ADDRESS && receiver != 0x00)
        return;
    dev->last_frame_time = engine_tick_now();
    const BYTE command = frame[2];
    const bool running = dev->driver_state != 0;
    if (dev->awaited_reply != 0 && command == dev->awaited_reply) {
        dev->awaited_reply = 0;
        if (running) device_step_arm(dev, 1, r9500_step);
    }
    r9500_area& area = r9500(dev);
    if (command == 0xFA) {
        area.reply_marker = 0xFA;
        dev->awaited_reply = area.ng_accepted != 0 ? 0 : 0xFA;
        if (running) device_step_arm(dev, 1, r9500_step);
        return;
    }
    area.ng_accepted = 0;
    const BYTE* data = frame + 3;
    const int count = length - 4; // the bytes between the command and FD
    scan_vfo_record& current = dev->current_vfo;
    switch (command) {
    case 0x00:
    case 0x03: {
        DWORD hz = 0;
        const int result = civ_decode_frequency(data, count, &hz);
        if (result == -1) return;
        if (result == -2)
            civ_blank_channel(dev);
        else
            current.frequency = hz;
        civ_set_reply_bits(dev, CIV_REPLY_FREQUENCY);
        return;
    }
    case 0x01:
    case 0x04:
        take_mode(dev, data, count);
        return;
    case 0x11:
        if (count < 1) return;
        for (BYTE db : {0, 6, 10, 12, 18, 20, 24, 30})
            if (data[0] == civ_bcd(db)) current.attenuation = db;
        return;
    case 0x12:
        if (count >= 1) current.antenna = data[0] & 3;
        return;
    case 0x14:
        if (count >= 3 && (data[0] == 0x07 || data[0] == 0x08)) {
            const BYTE level = BYTE((data[1] & 0x0F) * 100 + (data[2] >> 4) * 10 + (data[2] & 0x0F));
            civ_vfo_byte(&current, R9500_VFO_LEVELS_86 + (data[0] == 0x08 ? 1 : 0)) = level;
        }
        return;
    case 0x15:
        r9500_take_meter(dev, data, count);
        return;
    case 0x16:
        take_function(dev, data, count);
        return;
    case 0x19:
        if (count < 2 || data[0] != 0x00) return;
        if (data[1] == R9500_ID)
            dev->link_control_2 = (dev->link_control_2 | CIV_ID_MATCHED) & ~DWORD(CIV_ID_OTHER_MODEL);
        else
            dev->link_control_2 = (dev->link_control_2 | CIV_ID_OTHER_MODEL) & ~DWORD(CIV_ID_MATCHED);
        return;
    case 0x1A:
        take_settings_1a(dev, data, count);
        return;
    case 0x1D:
        if (count >= 2 && data[0] == 0x00) {
            if (data[1] == 0) dev->live_byte_7 = 0xFF;
            if (data[1] == 1 || data[1] == 2) dev->live_byte_7 = 0;
        }
        return;
    case 0xE5:
        if (dev->driver_state != 0) ++dev->driver_state;
        return;
    default:
        return;
    }
}

void r9500_step(timer_node*, void* user_data) {
    auto* dev = static_cast<device*>(user_data);
    civ_pump(dev);
    r9500(dev).send_refused = 0;
    driver_step_run(dev, r9500_step, [](device* d, bool*) {
        const long delay = r9500_run_state(d);
        // A frame the bus would not take (the port is gone): the command cannot go on.
        if (r9500(d).send_refused != 0 && d->driver_state != 0) {
            device_step_cancel(d);
            device_command_failed(d, SCAN_E_CIV_NO_PORT);
            return -1L;
        }
        return delay;
    });
}

WORD r9500_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    auto* engine = static_cast<scan_engine*>(engine_pointer);
    auto* record = static_cast<scan_vfo_record*>(pointer);
    switch (op) {
    case DRV_OPEN:
        return r9500_open(dev);
    case DRV_CLOSE:
        device_step_stop(dev);
        civ_bus_detach(dev);
        return SCAN_OK;
    case DRV_EPILOG:
        return r9500_start(dev, 240, nullptr, nullptr);
    case DRV_MEM_READ:
    case DRV_MEM_TO_VFO:
        return r9500_start(dev, 20, pointer, pointer != nullptr ? &dev->requested_vfo : nullptr);
    case DRV_MEM_WRITE:
        return r9500_start(dev, 50, pointer, pointer != nullptr ? &dev->requested_vfo : nullptr);
    case DRV_VFO_READ:
        return r9500_start(dev, 60, nullptr, nullptr);
    case DRV_VFO_WRITE:
        if (pointer == nullptr) return SCAN_E_NOT_SUPPORTED;
        return r9500_start(dev, 80, pointer, &dev->requested_vfo);
    case DRV_SPECTRUM: {
        if (pointer == nullptr) return SCAN_E_NOT_SUPPORTED;
        // A sweep that could never move on would tune one frequency for ever.
        if (!r9500_sweep_is_sound(pointer)) return SCAN_E_BAD_ARGUMENT;
        scan_vfo_record request;
        std::memcpy(&request, pointer, sizeof request);
        const bool follow = request.hit_limit != 0 && (request.flags & 0x08) != 0;
        return r9500_start(dev, follow ? 150 : 100, pointer, &dev->requested_vfo);
    }
    case DRV_CHECK_FREQ:
        return r9500_check_frequency(dev, record);
    case DRV_STOP:
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_MONITOR:
        return r9500_start(dev, 200, pointer, pointer != nullptr ? &dev->requested_vfo : nullptr);
    case DRV_BREAK: {
        const BYTE state = dev->driver_state;
        if ((state >= 100 && state <= 199) || (state >= 200 && state <= 239)) dev->stop_request = 0xFF;
        return SCAN_OK;
    }
    case DRV_CONTROL: {
        const auto value = DWORD(reinterpret_cast<std::uintptr_t>(pointer));
        if (value == 9 || value == 10) r9500(dev).control_request = BYTE(value);
        if (value == 26 || value == 27) r9500(dev).switch_request = BYTE(value);
        return SCAN_OK;
    }
    case DRV_SET_BANK_NAME:
    case DRV_GET_BANK_NAME:
        driver_copy_record(&dev->current_vfo, pointer);
        return r9500_start(dev, op == DRV_SET_BANK_NAME ? 30 : 35, nullptr, nullptr);
    case DRV_GET_VOLUME:
        return dev->current_vfo.volume;
    case DRV_SET_VOLUME:
        return r9500_set_level_op(dev, pointer, true);
    case DRV_GET_SQUELCH:
        return r9500(dev).squelch_setting;
    case DRV_SET_SQUELCH:
        return r9500_set_level_op(dev, pointer, false);
    case DRV_OP_8:
    case DRV_RAW_COMMAND:
    case DRV_CHECK_CHANNEL:
    case DRV_GET_DSP:
        return SCAN_E_NOT_SUPPORTED;
    case DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_SETTLE:
        if (record == nullptr) return 0xFFFF;
        return r9500_channel_step(dev, engine, record, op - DRV_SCAN_MODE_BASE);
    case DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_CONFIRM:
        r9500_measure(dev, engine, op - DRV_SCAN_MODE_BASE);
        return civ_more_readings(dev);
    case DRV_SCAN_MODE_BASE + SCAN_MODE_HIT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_HANG:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_FOLLOW:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_TONE_WAIT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_TONE_RECHECK:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_QUALIFY:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_LEVEL_WINDOW:
        if (engine != nullptr && engine->kind == ENGINE_KIND_MEAS) return r9500_measure_averaged(dev, engine);
        return r9500_measure(dev, engine, op - DRV_SCAN_MODE_BASE);
    default:
        return SCAN_OK;
    }
}
