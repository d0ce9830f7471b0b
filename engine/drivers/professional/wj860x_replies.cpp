// The WJ-860x and KZ-7398 receive framing, service requests, reply parser and sweep-data
// reader. Plain numeric tags come from one table (field, width, scale, reply bit); the tags
// with more than a number are handled beside it.
#include "drivers/professional/wj860x.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/port_slot.h"
#include "core/trace.h"
#include "drivers/common/reply_reader.h"
#include "drivers/professional/scpi_helpers.h"
#include "drivers/professional/wj_receiver.h"
#include "drivers/professional/wj_tag_reader.h"

#include <cstring>

namespace {

using namespace wj_tag_reader;

// Each value picks one case in wj860x_replies_parse_item. Several tags may share a case: "DER",
// "CDE" and "DDE" all use error_word, and the row's other columns tell plain numbers apart.
enum class wj860x_replies_item : BYTE {
    vfo_value, // a number, scaled, into the current VFO
    low_bits,  // bits 0-5 of a VFO byte
    high_bits, // bits 6-7 of a VFO byte
    agc,
    agd,
    agt,
    bandwidth_number,
    bandwidth_hz,
    bandwidth_list,
    video_list,
    video_low,
    video_high,
    control,
    detection,
    error_word,
    error_byte,
    offset,
    range,
    fsm,
    mute,
    nfm,
    recall,
    sao,
    signal_strength,
    signal_reading,
    speaker,
    squelch,
    sweep_data,
    volume,
    serial,
    esr,
    identity,
    options,
    rsr,
    audio,
};

struct wj860x_replies_tag_row {
    const char* text;
    wj860x_replies_item what;
    // A BYTE is enough because the rows are brace-initialised constants: an offset above 255 would
    // be a narrowing error and stop the build.
    BYTE at;    // VFO or wj_area position the item writes
    BYTE width; // bytes of a vfo_value
    // Multiplier from the receiver's unit to the stored one, so 1e6 turns 0.015 MHz into 15000 Hz
    // and 1e3 turns kHz into Hz.
    double scale;
    // Ends up in link_control_1, where the command states look for it. Zero means the tag has no
    // bit of its own; the signal, offset and recall cases work out their bits instead of using
    // this column.
    DWORD bit;
};

// clang-format off
constexpr wj860x_replies_tag_row wj860x_replies_tags[] = {
    {"AFC", wj860x_replies_item::vfo_value, WJ_VFO_AFC, 1, 1, 0x4000000},
    {"AGC", wj860x_replies_item::agc, 0, 0, 1, 0x2000},
    {"AGD", wj860x_replies_item::agd, 0, 0, 1, 0},
    {"AGT", wj860x_replies_item::agt, 0, 0, 1, 0},
    {"ANL", wj860x_replies_item::low_bits, at_filter, 0, 1, 0},
    {"ATN", wj860x_replies_item::vfo_value, WJ_VFO_RF_GAIN, 1, 1, 0x100},
    {"BDR", wj860x_replies_item::vfo_value, at_bdr, 2, 1e6, 0},
    {"BFO", wj860x_replies_item::vfo_value, WJ_VFO_BFO_HZ, 2, 1e3, 0x400},
    {"BLK", wj860x_replies_item::vfo_value, at_video, 1, 1, 0x1000},
    {"BWA", wj860x_replies_item::bandwidth_number, 0, 0, 1, 0x10000},
    {"BWS", wj860x_replies_item::bandwidth_number, 0, 0, 1, 0x10000},
    {"BWC", wj860x_replies_item::bandwidth_hz, 0, 0, 1e6, 0x10000},
    {"BWL", wj860x_replies_item::bandwidth_list, 0, 0, 1e6, 0},
    {"CTL", wj860x_replies_item::control, 0, 0, 1, 0x20000},
    {"DEC", wj860x_replies_item::low_bits, at_demod, 0, 1, 0},
    {"DER", wj860x_replies_item::error_word, 0, 0, 1, 0},
    {"DET", wj860x_replies_item::detection, 0, 0, 1, 0x2},
    {"DPR", wj860x_replies_item::error_byte, offsetof(wj_area, dpr_value), 0, 1, 0},
    {"DVR", wj860x_replies_item::error_byte, offsetof(wj_area, dvr_value), 0, 1, 0},
    {"LOR", wj860x_replies_item::error_byte, offsetof(wj_area, lor_value), 0, 1, 0},
    {"FLT", wj860x_replies_item::high_bits, at_filter, 0, 1, 0},
    {"FMO", wj860x_replies_item::offset, 0, 0, 1, 0},
    {"FRA", wj860x_replies_item::vfo_value, at_sweep_start, 4, 1e6, 0x80000},
    {"FRB", wj860x_replies_item::vfo_value, at_sweep_stop, 4, 1e6, 0x100000},
    {"FRG", wj860x_replies_item::range, 0, 0, 1e6, 0},
    {"FRQ", wj860x_replies_item::vfo_value, 0, 4, 1e6, 0x1},
    {"FSM", wj860x_replies_item::fsm, 0, 0, 1, 0},
    {"INC", wj860x_replies_item::vfo_value, at_step, 4, 1e3, 0x4},
    {"MUT", wj860x_replies_item::mute, 0, 0, 1, 0x200000},
    {"NFM", wj860x_replies_item::nfm, 0, 0, 1, 0x8000},
    {"NFR", wj860x_replies_item::vfo_value, WJ_VFO_NFR, 2, 1, 0x4000},
    {"PBT", wj860x_replies_item::vfo_value, WJ_VFO_PBT, 2, 1, 0x40000},
    {"RCL", wj860x_replies_item::recall, 0, 0, 1, 0},
    {"RFG", wj860x_replies_item::vfo_value, WJ_VFO_RF_GAIN, 1, 1, 0x100},
    {"RFS", wj860x_replies_item::high_bits, at_demod, 0, 1, 0},
    {"SAO", wj860x_replies_item::sao, 0, 0, 1, 0},
    {"SGS", wj860x_replies_item::signal_strength, 0, 0, 1, 0},
    {"SGV", wj860x_replies_item::signal_reading, 0, 0, 1, 0},
    {"SPK", wj860x_replies_item::speaker, 0, 0, 1, 0x200},
    {"SQL", wj860x_replies_item::squelch, 0, 0, 1, 0x800},
    {"SSD", wj860x_replies_item::sweep_data, 0, 0, 1, 0},
    {"VBL", wj860x_replies_item::video_list, 0, 0, 1e6, 0},
    {"VBM", wj860x_replies_item::video_low, 0, 0, 1, 0},
    {"VBS", wj860x_replies_item::video_high, 0, 0, 1, 0},
    {"VOL", wj860x_replies_item::volume, 0, 0, 1, 0},
    {"#CSN", wj860x_replies_item::serial, 0, 0, 1, 0},
    {"*ESR", wj860x_replies_item::esr, 0, 0, 1, 0x2000000},
    {"*IDN", wj860x_replies_item::identity, 0, 0, 1, 0},
    {"*OPT", wj860x_replies_item::options, 0, 0, 1, 0},
    {"*RSR", wj860x_replies_item::rsr, 0, 0, 1, 0x1000000},
    // The KZ-7398's own tags.
    {"CDE", wj860x_replies_item::error_word, 0, 0, 1, 0},
    {"DDE", wj860x_replies_item::error_word, 0, 0, 1, 0},
    {"AUD", wj860x_replies_item::audio, 0, 0, 1, 0},
};
// clang-format on

// Receiver detection code -> modulation ("DET"); "RCL" uses its own field values 1..7.
constexpr BYTE detection_modes[10] = {MOD_ECSS_L, MOD_AM,  MOD_FM,  MOD_CW,   MOD_ECSS_U,
                                      MOD_USB,    MOD_LSB, MOD_SSB, MOD_AM_W, MOD_CW_N};
// Index 0 is a filler that recall_modulation never hands out. Digits 2 and 7 both mean MOD_FM.
constexpr BYTE recall_modes[8] = {0xFF, MOD_AM, MOD_FM, MOD_CW, MOD_USB, MOD_LSB, MOD_SSB, MOD_FM};

// Packs a tag into one number so that tags compare as integers. "FRQ" becomes 0x00465251 and
// "*ESR" becomes 0x2A455352, the prefix taking the top byte. The text needs three characters after
// any prefix, and wj860x_parse_reply must pack received tags in the same way.
constexpr DWORD tag_value(const char* text) {
    DWORD value = 0;
    if (*text == '*' || *text == '#') value = DWORD(BYTE(*text++)) << 24;
    return value | DWORD(BYTE(text[0])) << 16 | DWORD(BYTE(text[1])) << 8 | BYTE(text[2]);
}

// Looks through the table in order and answers null for an unknown tag. Unless kz7398 is set,
// "AUD", "CDE" and "DDE" count as unknown.
const wj860x_replies_tag_row* find_tag(DWORD value, bool kz7398) {
    for (const wj860x_replies_tag_row& row : wj860x_replies_tags) {
        if (!kz7398 && row.what == wj860x_replies_item::audio) continue;
        if (!kz7398 && (tag_value(row.text) == tag_value("CDE") || tag_value(row.text) == tag_value("DDE")))
            continue;
        if (tag_value(row.text) == value) return &row;
    }
    return nullptr;
}

DWORD read_hz(const char*& p, double scale) {
    return DWORD(scpi_scaled(reply_read_real(&p), scale));
}

// Up to `limit` comma-separated MHz values into the device words at `at`; answers the count.
// A list longer than the record holds is read to its end and the rest dropped.
BYTE read_list(device* dev, const char*& p, std::size_t at, std::size_t limit) {
    std::size_t count = 0;
    for (;;) {
        while (*p == ' ')
            ++p;
        // Anything that cannot begin a number ends the list, so an empty list counts 0 and a
        // trailing comma adds no entry.
        if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == '-' || *p == '+')) break;
        const DWORD hz = read_hz(p, 1e6);
        // The value has already been read, so the cursor moves on even when the list is full. The
        // count rises only with a stored word and therefore never exceeds the limit.
        if (count < limit) wj_set_device_word(dev, at + 4 * count++, hz);
        if (*p != ',') break;
        ++p;
    }
    return BYTE(count);
}

// A signal in dBm (or asterisks): signal_dbm, signal; answers the reply bit.
DWORD read_signal(device* dev, const char*& p) {
    wj_area& wj = wj_fields(dev);
    // Asterisks in place of a level leave this floor, which stores as signal 0, and report a
    // different reply bit from a measured level.
    int dbm = -140;
    DWORD bit = 0x8000000;
    if (!take_asterisks(p)) {
        dbm = read_int(p);
        // Both clamps keep dbm + 140 inside a byte: -140 stores as 0, -87 as 53 and 115 as 255.
        if (dbm < -140) dbm = -140;
        if (dbm > 115) dbm = 115; // the signal byte holds at most 255
        bit = 0x8;
    }
    wj.signal_dbm = std::int16_t(dbm);
    dev->signal = BYTE(dbm + 140);
    return bit;
}

DWORD read_offset(device* dev, const char*& p) {
    if (take_asterisks(p)) {
        dev->live_value_d = 0;
        return 0x8000000;
    }
    // The value is cut to 16 bits and then sign-extended, so -5 is held as 0xFFFFFFFB and a reader
    // can cast it back to a signed number.
    dev->live_value_d = DWORD(std::int32_t(std::int16_t(read_int(p))));
    return 0x800000;
}

// The identification: its text, then manufacturer and model fields; the serial number and the
// model test only when a third field follows.
DWORD parse_identity(device* dev, const char*& p) {
    wj_area& wj = wj_fields(dev);
    while (*p == ' ')
        ++p;
    // Cleared first so that a shorter identification leaves nothing of an earlier one behind. A
    // text that fills the array has no terminating null, hence the bounded reads further down.
    std::memset(wj.ident_text, 0, sizeof wj.ident_text);
    std::size_t length = 0;
    while (length < sizeof wj.ident_text && p[length] != 0)
        ++length;
    std::memcpy(wj.ident_text, p, length);
    // Steps over the manufacturer and model fields. For "A,B,123,C" the cursor stops on the 1 of
    // 123.
    for (int field = 0; field < 2; ++field) {
        while (*p != 0 && *p != ',' && *p != ';')
            ++p;
        // Answering 0 here leaves out even the general 0x80 bit, because the identity case returns
        // this result directly.
        if (*p != ',') return 0; // fewer than three fields
        ++p;
    }
    if (*p == 0 || *p == ';') return 0;
    wj.serial_number = DWORD(read_int(p));
    // Passes over the remaining fields so that the caller's tag search resumes at the separator
    // and does not take their letters for tags.
    while (*p != 0 && *p != ';')
        ++p;
    DWORD bits = 0x80;
    const wj860x_model& model = wj860x_model_of(dev);
    // strnlen, since the kept text may fill its array without a null.
    const std::size_t held = strnlen(wj.ident_text, sizeof wj.ident_text);
    for (const char* text : model.idents) {
        // Unused places in the model's list are null.
        if (text == nullptr) continue;
        const std::size_t wanted = std::strlen(text);
        // The model text may stand anywhere in the kept identification. Keeping at + wanted within
        // held stops the comparison from reading past the text; a model text longer than what is
        // held is never compared.
        for (std::size_t at = 0; at + wanted <= held; ++at)
            if (std::memcmp(wj.ident_text + at, text, wanted) == 0) bits |= 0x10;
    }
    return bits;
}

// The "RCL" reply's detection field.
int recall_modulation(int digit) {
    // wj_parse_recall gets this function as its callback. A digit outside 1 to 7 answers -1, which
    // also keeps the index inside the table.
    return digit >= 1 && digit <= 7 ? recall_modes[digit] : -1;
}

// "AUD": the loss flag, the byte count; true when audio bytes follow and the line ends here.
bool parse_audio(device* dev, const char*& p) {
    wj_area& wj = wj_fields(dev);
    // A loss is only traced; the byte count after it is still read and used.
    if (read_int(p) != 0) trace_write("RX ERR", "AUDIO LOSS", dev->device_number);
    skip_comma(p);
    const int count = read_int(p);
    // A zero or negative count is stored as 0, and the caller then goes on looking for tags in the
    // same line.
    wj.audio_bytes = count > 0 ? DWORD(count) : 0;
    if (wj.audio_bytes == 0) return false;
    skip_comma(p);
    // Text after the count is traced but not parsed: the line still ends here.
    if (*p != 0) trace_write("RX ERR", "AUDIO BAD", dev->driver_state);
    return true;
}

// Gives direct access to one byte of the current VFO record. The offset is not checked, so it must
// come from the table or a layout constant.
BYTE& wj860x_replies_vfo_byte(device* dev, BYTE at) {
    return reinterpret_cast<BYTE*>(&dev->current_vfo)[at];
}

// One known tag's value; answers the reply bits it sets, or sets *stop when the line ends.
DWORD wj860x_replies_parse_item(device* dev, const wj860x_replies_tag_row& row, const char*& p, bool* stop) {
    scan_vfo_record& vfo = dev->current_vfo;
    wj_area& wj = wj_fields(dev);
    const wj860x_model& model = wj860x_model_of(dev);
    // The row's bit is the default; cases whose bit depends on the value replace it.
    DWORD bits = row.bit;
    switch (row.what) {
    case wj860x_replies_item::vfo_value:
        // The value goes through a signed integer so that negative settings keep their sign in
        // narrow fields. "FRQ" 162.550 is stored as 162550000 in four bytes.
        wj_vfo_set(&vfo, row.at, row.width, std::int32_t(scpi_scaled(reply_read_real(&p), row.scale)));
        break;
    case wj860x_replies_item::low_bits:
        // Two tags share this byte, so the top two bits, written through high_bits, must survive.
        // With 0xC5 held, a reply of 3 gives 0xC3.
        wj860x_replies_vfo_byte(dev, row.at) =
            BYTE((wj860x_replies_vfo_byte(dev, row.at) & 0xC0) | (read_int(p) & 0x3F));
        break;
    case wj860x_replies_item::high_bits:
        // The counterpart of low_bits: the lower six bits stay. With 0x05 held, a reply of 2 gives
        // 0x85.
        wj860x_replies_vfo_byte(dev, row.at) =
            BYTE((wj860x_replies_vfo_byte(dev, row.at) & 0x3F) | ((read_int(p) & 3) << 6));
        break;
    case wj860x_replies_item::agc: {
        const int code = read_int(p);
        // Bit 2 belongs to "AGT" and is kept either way. Models with own_agc map 0, 1 and 2 to 2,
        // 0 and 1 and ignore other codes; the rest store 1 for code 0 and 0 for anything else.
        if (model.own_agc)
            vfo.agc = BYTE((vfo.agc & 4) | (code == 0 ? 2 : code == 1 ? 0 : code == 2 ? 1 : vfo.agc & 3));
        else
            vfo.agc = BYTE((vfo.agc & 4) | (code == 0 ? 1 : 0));
        break;
    }
    case wj860x_replies_item::agd:
        // The first number is read only to move the cursor to the second, which is the one stored.
        read_int(p);
        skip_comma(p);
        wj_vfo_set(&vfo, WJ_VFO_AGD, 2, read_int(p));
        break;
    case wj860x_replies_item::agt:
        vfo.agc = BYTE(read_int(p) != 0 ? vfo.agc | 4 : vfo.agc & ~4);
        break;
    case wj860x_replies_item::bandwidth_number: {
        // A number naming no reported entry leaves the bandwidth as it was.
        const int n = read_int(p);
        const BYTE count = wj_device_byte(dev, WJ_BANDWIDTH_COUNT_AT);
        // The receiver counts from 1 and the list from 0. The number is checked against both the
        // list's capacity and the count from the last "BWL" reply, so while that count is 0 no
        // number is accepted.
        if (n >= 1 && n <= int(WJ_BANDWIDTH_LIST_SIZE) && n <= int(count)) {
            vfo.bandwidth = BYTE(n - 1);
            wj_vfo_set(&vfo, WJ_VFO_BANDWIDTH_HZ, 4,
                       std::int32_t(wj_device_word(dev, WJ_BANDWIDTH_LIST_AT + 4 * std::size_t(n - 1))));
        }
        break;
    }
    case wj860x_replies_item::bandwidth_hz: {
        const DWORD hz = read_hz(p, row.scale);
        wj_vfo_set(&vfo, WJ_VFO_BANDWIDTH_HZ, 4, std::int32_t(hz));
        const BYTE count = wj_device_byte(dev, WJ_BANDWIDTH_COUNT_AT);
        // The count itself serves as "not in the list", since valid indexes end at count - 1. The
        // width in Hz is stored whether or not an entry matches.
        BYTE index = count;
        for (BYTE i = 0; i < count && i < WJ_BANDWIDTH_LIST_SIZE; ++i)
            if (wj_device_word(dev, WJ_BANDWIDTH_LIST_AT + 4u * i) == hz) {
                index = i;
                break;
            }
        vfo.bandwidth = index;
        break;
    }
    case wj860x_replies_item::bandwidth_list:
        wj_device_byte(dev, WJ_BANDWIDTH_COUNT_AT) =
            read_list(dev, p, WJ_BANDWIDTH_LIST_AT, WJ_BANDWIDTH_LIST_SIZE);
        break;
    case wj860x_replies_item::video_list:
        wj_device_byte(dev, WJ_VIDEO_COUNT_AT) = read_list(dev, p, WJ_VIDEO_LIST_AT, WJ_VIDEO_LIST_SIZE);
        break;
    case wj860x_replies_item::video_low:
        // The low half of the video byte; the high half belongs to "VBS". "BLK" writes the same
        // byte whole and so replaces both halves.
        wj860x_replies_vfo_byte(dev, at_video) =
            BYTE((wj860x_replies_vfo_byte(dev, at_video) & 0xF0) | (read_int(p) & 0x0F));
        break;
    case wj860x_replies_item::video_high:
        // The reply counts from 1 and the stored half from 0: with 0x05 held, a reply of 3 gives
        // 0x25.
        wj860x_replies_vfo_byte(dev, at_video) =
            BYTE((wj860x_replies_vfo_byte(dev, at_video) & 0x0F) | (((read_int(p) - 1) & 0x0F) << 4));
        break;
    case wj860x_replies_item::control:
        // One code becomes two flags: 0 sets only b, 2 sets only a and 1 sets both. Other codes
        // leave the flags as they were.
        switch (read_int(p)) {
        case 0:
            wj.control_mode_a = 0;
            wj.control_mode_b = 255;
            break;
        case 1:
            wj.control_mode_a = wj.control_mode_b = 255;
            break;
        case 2:
            wj.control_mode_a = 255;
            wj.control_mode_b = 0;
            break;
        default:
            break;
        }
        break;
    case wj860x_replies_item::detection: {
        const int code = read_int(p);
        // The check keeps the code inside the ten-entry table; other codes leave the modulation
        // unchanged.
        if (code >= 0 && code <= 9) vfo.modulation = detection_modes[code];
        break;
    }
    case wj860x_replies_item::error_word:
        // The error tags that share this case write the same word, so the latest reply replaces
        // the one before.
        wj.der_value = WORD(read_int(p));
        break;
    case wj860x_replies_item::error_byte:
        reinterpret_cast<BYTE*>(&wj)[row.at] = BYTE(read_int(p));
        break;
    case wj860x_replies_item::offset:
        bits = read_offset(dev, p);
        break;
    case wj860x_replies_item::range:
        wj_set_device_word(dev, WJ_FREQ_MIN_AT, read_hz(p, row.scale));
        skip_comma(p);
        wj_set_device_word(dev, WJ_FREQ_MAX_AT, read_hz(p, row.scale));
        break;
    case wj860x_replies_item::fsm:
        // Four numbers go into four consecutive bytes. Only the first is shifted, so a reply of 3
        // is stored as 1.
        for (int i = 0; i < 4; ++i) {
            const int value = read_int(p);
            wj860x_replies_vfo_byte(dev, BYTE(at_fsm + i)) = BYTE(i == 0 ? value - 2 : value);
            skip_comma(p);
        }
        break;
    case wj860x_replies_item::mute:
        wj.mute_state = read_int(p) != 0 ? 255 : 0;
        break;
    case wj860x_replies_item::nfm:
        wj.nfm_value = BYTE(read_int(p));
        break;
    case wj860x_replies_item::recall:
        bits = wj_parse_recall(dev, &p, recall_modulation);
        break;
    case wj860x_replies_item::sao: {
        const WORD sao = WORD(wj_vfo_get(vfo, at_sao, 2));
        // The sense is inverted: a reply of 0 sets bit 0 and any other number clears it. The
        // remaining bits of the word are written back as read.
        wj_vfo_set(&vfo, at_sao, 2, read_int(p) == 0 ? sao | 1 : sao & ~1);
        break;
    }
    case wj860x_replies_item::signal_strength:
        bits = read_signal(dev, p);
        break;
    case wj860x_replies_item::signal_reading:
        // The first number is not kept. The fields that follow must be read in this order:
        // squelch, signal, offset. "0,1,-87,12" opens the squelch, stores signal 53 and offset 12,
        // and answers the bits of both readings.
        read_int(p);
        skip_comma(p);
        dev->squelch_open = read_int(p) == 1 ? 255 : 0;
        skip_comma(p);
        bits = read_signal(dev, p);
        skip_comma(p);
        bits |= read_offset(dev, p);
        break;
    case wj860x_replies_item::speaker: {
        const int code = read_int(p);
        // Both speaker bits are cleared first, so a code other than 1 or 3 leaves neither set.
        WORD speaker = WORD(wj_vfo_get(vfo, WJ_VFO_SPEAKER_BITS, 2) & ~0xC00);
        if (code == 1) speaker |= 0x800;
        if (code == 3) speaker |= 0x400;
        wj_vfo_set(&vfo, WJ_VFO_SPEAKER_BITS, 2, speaker);
        break;
    }
    case wj860x_replies_item::squelch: {
        const int value = read_int(p);
        // Turned into the scale of the signal byte, where larger is stronger: 100 is stored as 40.
        // wj_parse_sweep_data compares its levels with this value directly.
        wj.squelch_reply = BYTE(140 - (value > 140 ? 140 : value < 0 ? 0 : value));
        break;
    }
    case wj860x_replies_item::sweep_data:
        wj_parse_sweep_data(dev, &p);
        break;
    case wj860x_replies_item::volume:
        vfo.volume = BYTE(read_int(p));
        break;
    case wj860x_replies_item::serial:
        wj.serial_number = DWORD(read_int(p));
        break;
    case wj860x_replies_item::esr:
        wj.esr_value = BYTE(read_int(p));
        if ((wj.esr_value & 0x08) != 0) { // device-dependent error: read the error registers
            // The answers come back as ordinary replies and are stored by the error_word and
            // error_byte cases.
            scpi_cmd_begin(dev, "DER?;LOR?;DPR?;DVR?");
            scpi_cmd_send(dev);
        }
        break;
    case wj860x_replies_item::identity:
        return parse_identity(dev, p);
    case wj860x_replies_item::options:
        wj.option_values[0] = WORD(read_int(p));
        // The second option number may be absent, in which case the earlier value stays.
        if (*p == ',') {
            ++p;
            wj.option_values[1] = WORD(read_int(p));
        }
        break;
    case wj860x_replies_item::rsr:
        wj.rsr_value = BYTE(read_int(p));
        break;
    case wj860x_replies_item::audio:
        *stop = parse_audio(dev, p);
        return 0; // no reply bit
    }
    // Bit 0x80 marks that some known tag was answered, even one whose row has no bit.
    return bits | 0x80;
}

timer_callback wj860x_replies_step_of(const device* dev) {
    return dev->Type == KZ7398_TYPE ? kz7398_step : wj860x_step;
}

} // namespace

bool wj860x_parse_tag(device* dev, const char* tag, const char** cursor, DWORD* bits) {
    const wj860x_replies_tag_row* row = find_tag(tag_value(tag), false);
    if (row == nullptr) return false;
    // The flag can be ignored because only the audio case sets it, and a search without kz7398
    // never finds that row. An unknown tag leaves the cursor and the bits untouched.
    bool stop = false;
    *bits |= wj860x_replies_parse_item(dev, *row, *cursor, &stop);
    return true;
}

void wj860x_parse_reply(device* dev, const char* line) {
    wj_area& wj = wj_fields(dev);
    dev->reply_flag = 255;
    wj.reply_pending = 0;
    // The pending wait is replaced by a very short one, so that the command goes on soon after its
    // reply instead of sitting out the time-out. With no command running, nothing is armed.
    device_step_cancel(dev);
    if (dev->driver_state != 0) device_step_arm(dev, 1, wj860x_replies_step_of(dev));
    const bool kz7398 = dev->Type == KZ7398_TYPE;
    const char* p = line;
    for (;;) {
        // This loop has no end test of its own: is_tag_start must accept the terminating null, or
        // the search would run past the line.
        while (!is_tag_start(*p))
            ++p;
        if (*p == 0) return;
        DWORD tag = 0;
        if (*p == '*' || *p == '#') tag = DWORD(BYTE(*p++)) << 24;
        // At least one character must follow the three letters, so a bare tag at the end of the
        // line is ignored.
        if (p[0] == 0 || p[1] == 0 || p[2] == 0 || p[3] == 0) return;
        tag |= DWORD(BYTE(p[0])) << 16 | DWORD(BYTE(p[1])) << 8 | BYTE(p[2]);
        p += 3;
        const wj860x_replies_tag_row* row = find_tag(tag, kz7398);
        // The search goes on right behind the unknown tag, which passes over its value.
        if (row == nullptr) continue;
        bool stop = false;
        // Bits are added, never cleared here. A command that waits for a certain reply has to
        // clear them before it asks.
        dev->link_control_1 |= wj860x_replies_parse_item(dev, *row, p, &stop);
        if (stop) return;
    }
}

void wj860x_service_request(device* dev, BYTE status) {
    // Both queries may be needed for one status byte; they are gathered and go out with the single
    // send below.
    if ((status & 0x20) != 0) scpi_cmd_begin(dev, "*ESR?");
    if ((status & 0x01) != 0) scpi_cmd_begin(dev, "*RSR?");
    scpi_cmd_send(dev);
    // A waiting command is run at once. Its timer is cancelled first so that the same step does
    // not also fire later. The reply flag is not set, since a service request answers no query.
    if (dev->timer_node != 0) {
        device_step_cancel(dev);
        if (dev->driver_state != 0) wj860x_replies_step_of(dev)(nullptr, dev);
    }
}

void wj860x_receive(void*, device* dev) {
    scpi_receive_lines(dev, wj860x_service_request, wj860x_parse_reply);
}

// Reads a restart flag and then a list of levels, building one event per level at a frequency kept
// in the requested VFO. Because that position outlives the call, a sweep can continue over several
// replies. Answers the number of points, negated after a restart.
int wj_parse_sweep_data(device* dev, const char** cursor) {
    const char* p = *cursor;
    scan_vfo_record& request = dev->requested_vfo;
    wj_area& wj = wj_fields(dev);
    const int restart = read_int(p);
    int points = 0;
    while (*p == ' ')
        ++p;
    bool items = *p == ',';
    if (items) {
        ++p;
        // Position 0 means the frequency is unknown: levels are then read but make no event until
        // an "R" item sets the position.
        if (restart != 0) wj_vfo_set(&request, at_sweep_position, 4, 0);
    }
    while (items) {
        while (*p == ' ')
            ++p;
        if (*p == 0 || *p == ';') break;
        if (*p == 'R') {
            // "R" marks the start of a pass, so the next level belongs to the low limit. The
            // number after it is dropped.
            wj_vfo_set(&request, at_sweep_position, 4, std::int32_t(request.low_limit));
            ++p;
            read_int(p);
            skip_comma(p);
            continue;
        }
        // Another capital letter begins the next tag; the cursor stays on it for the caller.
        if (*p >= 'A' && *p <= 'Z') break;
        int level = read_int(p);
        if (level > 140) level = 140;
        if (level < 0) level = 0;
        // The level is the number of dB below zero, clamped to 0 to 140 and turned so that larger
        // is stronger: 95 becomes 45.
        BYTE value = BYTE(140 - level);
        // With a hit limit set, levels weaker than the squelch count as no signal.
        if (dev->current_vfo.hit_limit != 0 && value < wj.squelch_reply) value = 0;
        const DWORD position = DWORD(wj_vfo_get(request, at_sweep_position, 4));
        if (position != 0) {
            scan_event_record& event = dev->event_being_built;
            // The same event record is used for each point, so whatever the previous one left must
            // go.
            std::memset(&event, 0, sizeof event);
            event.frequency = position;
            event.sample_count = 1;
            event.signal_min = event.signal_max = value;
            event.signal_sum = value;
            std::uint64_t now = 0;
            if (engine_precise_time(&now)) event.flags |= 0x2;
            event.time_stamp = now;
            filter_diagnostics(dev, &event, 0);
            // The next level lies one step higher. From 100000000 with a step of 25000 the third
            // level is at 100050000.
            wj_vfo_set(&request, at_sweep_position, 4, std::int32_t(position + request.step));
            ++points;
        }
        while (*p != 0 && *p != ',' && *p != ';')
            ++p;
        if (*p != ',') break;
        ++p;
    }
    // Adapt the poll so a sweep's points arrive in about one read. A record without a step (a
    // monitor's) has no point count to aim at.
    const DWORD step = request.step;
    // The comparison also keeps the unsigned subtraction below from wrapping.
    if (step != 0 && request.high_limit > request.low_limit) {
        // Steps in the whole range, halved until at most 100: a 20 MHz range in 100 kHz steps has
        // 200, so the aim is 100.
        long wanted = long((request.high_limit - request.low_limit) / step);
        while (wanted > 100)
            wanted /= 2;
        // Milliseconds each point took in the last interval. With no points, 10 is assumed, which
        // also avoids dividing by zero.
        const long per_point = points != 0 ? long(wj.poll_interval_ms) / points : 10;
        // Lengthens the wait when points are missing and shortens it when too many came. At 500 ms
        // with 50 points and 100 wanted, 10 ms a point gives 1000 ms.
        long interval = long(wj.poll_interval_ms) + (wanted - points) * per_point;
        if (interval < 100) interval = 100;
        if (interval > 2000) interval = 2000;
        wj.poll_interval_ms = DWORD(interval);
    }
    // A restart overrides the adapted interval with the shortest one.
    if (restart != 0) wj.poll_interval_ms = 100;
    *cursor = p;
    return restart != 0 ? -points : points;
}
