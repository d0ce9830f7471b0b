// The WJ receivers' receive framing, service requests and reply parser: one table maps each
// tag to its field, scale and reply bit; the few tags with more than a number are handled
// beside it.
#include "drivers/professional/wj_receiver.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/port_slot.h"
#include "drivers/common/reply_reader.h"
#include "drivers/professional/scpi_helpers.h"
#include "drivers/professional/wj_tag_reader.h"

#include <cstring>

namespace {

using namespace wj_tag_reader;

// What a tag's value does beyond a plain number stored in the current VFO.
enum class wj_replies_item : BYTE {
    vfo_value, // a number, scaled, into the current VFO at `at`
    detection,
    bandwidth_number,
    nfm,
    agc,
    agt,
    agd,
    rfp,
    speaker,
    squelch,
    mute,
    control,
    offset,
    signal_strength,
    signal_reading,
    recall,
    der,
    lor,
    dpr,
    dvr,
    esr,
    rsr,
    options,
    self_test,
    identity,
};

struct wj_replies_tag_row {
    const char* text; // "FRQ", "*ESR", ...
    wj_replies_item what;
    BYTE at;    // VFO position of a vfo_value
    BYTE width; // its bytes; signed when negative
    double scale;
    double scale_8611;
    DWORD bit;
};

// clang-format off
constexpr wj_replies_tag_row wj_replies_tags[] = {
    {"FRQ", wj_replies_item::vfo_value, 0, 4, 1e6, 1e6, WJ_REPLY_FREQUENCY},
    {"FRA", wj_replies_item::vfo_value, 12, 4, 1e6, 1e6, WJ_REPLY_SWEEP_START},
    {"FRB", wj_replies_item::vfo_value, 16, 4, 1e6, 1e6, WJ_REPLY_SWEEP_STOP},
    {"INC", wj_replies_item::vfo_value, 4, 4, 1e3, 1e3, WJ_REPLY_STEP},
    {"BWC", wj_replies_item::vfo_value, WJ_VFO_BANDWIDTH_HZ, 4, 1, 1e6, WJ_REPLY_BANDWIDTH},
    {"BFO", wj_replies_item::vfo_value, WJ_VFO_BFO_HZ, BYTE(-2), 1, 1e3, WJ_REPLY_BFO},
    {"PBT", wj_replies_item::vfo_value, WJ_VFO_PBT, BYTE(-2), 1, 1, WJ_REPLY_PBT},
    {"NFR", wj_replies_item::vfo_value, WJ_VFO_NFR, 2, 1, 1, WJ_REPLY_NOTCH},
    {"AFC", wj_replies_item::vfo_value, WJ_VFO_AFC, 1, 1, 1, WJ_REPLY_AFC},
    {"ATN", wj_replies_item::vfo_value, WJ_VFO_RF_GAIN, 1, 1, 1, WJ_REPLY_RF_GAIN},
    {"RFG", wj_replies_item::vfo_value, WJ_VFO_RF_GAIN, 1, 1, 1, WJ_REPLY_RF_GAIN},
    {"BLK", wj_replies_item::vfo_value, WJ_VFO_BLANKER, 1, 1, 1, WJ_REPLY_BLANKER},
    {"DET", wj_replies_item::detection, 0, 0, 1, 1, WJ_REPLY_DETECTION},
    {"BWN", wj_replies_item::bandwidth_number, 0, 0, 1, 1, WJ_REPLY_BANDWIDTH},
    {"NFM", wj_replies_item::nfm, 0, 0, 1, 1, WJ_REPLY_NFM},
    {"AGC", wj_replies_item::agc, 0, 0, 1, 1, WJ_REPLY_AGC},
    {"AGT", wj_replies_item::agt, 0, 0, 1, 1, 0},
    {"AGD", wj_replies_item::agd, 0, 0, 1, 1, 0},
    {"RFP", wj_replies_item::rfp, 0, 0, 1, 1, WJ_REPLY_RFP},
    {"SPK", wj_replies_item::speaker, 0, 0, 1, 1, WJ_REPLY_SPEAKER},
    {"SQL", wj_replies_item::squelch, 0, 0, 1, 1, WJ_REPLY_SQUELCH},
    {"MUT", wj_replies_item::mute, 0, 0, 1, 1, WJ_REPLY_MUTE},
    {"CTL", wj_replies_item::control, 0, 0, 1, 1, WJ_REPLY_CONTROL},
    {"FMO", wj_replies_item::offset, 0, 0, 1, 1, WJ_REPLY_OFFSET},
    {"SGS", wj_replies_item::signal_strength, 0, 0, 1, 1, WJ_REPLY_SIGNAL},
    {"SGV", wj_replies_item::signal_reading, 0, 0, 1, 1, WJ_REPLY_SIGNAL},
    {"RCL", wj_replies_item::recall, 0, 0, 1, 1, 0},
    {"DER", wj_replies_item::der, 0, 0, 1, 1, 0},
    {"LOR", wj_replies_item::lor, 0, 0, 1, 1, 0},
    {"DPR", wj_replies_item::dpr, 0, 0, 1, 1, 0},
    {"DVR", wj_replies_item::dvr, 0, 0, 1, 1, 0},
    {"*ESR", wj_replies_item::esr, 0, 0, 1, 1, WJ_REPLY_ESR},
    {"*RSR", wj_replies_item::rsr, 0, 0, 1, 1, WJ_REPLY_RSR},
    {"*OPT", wj_replies_item::options, 0, 0, 1, 1, 0},
    {"*TST", wj_replies_item::self_test, 0, 0, 1, 1, WJ_REPLY_SELF_TEST},
    {"*IDN", wj_replies_item::identity, 0, 0, 1, 1, 0},
};
// clang-format on

// The text each 87xx model's identification holds.
struct model_text {
    BYTE type;
    const char* text;
};
constexpr model_text model_texts[] = {
    {WJ8711_TYPE, "8711"}, {WJ_HF1000_TYPE, "1000"}, {WJ8712_TYPE, "8712"},
    {WJ8723_TYPE, "8723"}, {WJ8710_TYPE, "8710"},    {WJ8611_TYPE, "8611"},
};

// A tag as the parser packs it: '*' and '#' prefixes in the top byte, the letters below.
constexpr DWORD wj_replies_tag_value(const char* text) {
    DWORD value = 0;
    if (*text == '*') {
        value |= 0x2A000000u;
        ++text;
    }
    if (*text == '#') {
        value |= 0x23000000u;
        ++text;
    }
    return value | DWORD(BYTE(text[0])) << 16 | DWORD(BYTE(text[1])) << 8 | BYTE(text[2]);
}

const wj_replies_tag_row* wj_replies_find_tag(DWORD value) {
    for (const wj_replies_tag_row& row : wj_replies_tags)
        if (wj_replies_tag_value(row.text) == value) return &row;
    return nullptr;
}

bool is_8611(const device* dev) {
    return dev->Type == WJ8611_TYPE;
}

// A level in dBm (or asterisks) on the variant's scale: the 87xx reads from -135 dBm, the
// 8611 from -140. Sets the signal fields and answers the reply bit.
DWORD wj_replies_read_signal(device* dev, const char*& p) {
    const int floor = is_8611(dev) ? -140 : -135;
    wj_area& wj = wj_fields(dev);
    int dbm = floor;
    DWORD bit = WJ_REPLY_ASTERISKS;
    if (!take_asterisks(p)) {
        dbm = read_int(p);
        if (dbm < floor) dbm = floor;
        // The signal byte holds 255 steps above the floor; a larger reading is full scale.
        if (dbm > floor + 255) dbm = floor + 255;
        bit = WJ_REPLY_SIGNAL;
    }
    wj.signal_dbm = std::int16_t(dbm);
    dev->signal = BYTE(dbm - floor);
    return bit;
}

void set_offset(device* dev, const char*& p, DWORD* bits) {
    if (take_asterisks(p)) {
        dev->live_value_d = 0;
        *bits |= WJ_REPLY_ASTERISKS;
    } else {
        dev->live_value_d = DWORD(std::int32_t(std::int16_t(read_int(p))));
        *bits |= WJ_REPLY_OFFSET;
    }
}

BYTE squelch_of(int field) {
    return field == 1 ? 255 : 0;
}

// The identification from its first non-blank character up to the end of its item.
DWORD wj_replies_parse_identity(device* dev, const char*& p) {
    while (*p == ' ')
        ++p;
    const char* start = p;
    while (*p != 0 && *p != ';')
        ++p;
    const std::size_t length = std::size_t(p - start);
    wj_area& wj = wj_fields(dev);
    std::memset(wj.ident_text, 0, sizeof wj.ident_text);
    std::memcpy(wj.ident_text, start, length < sizeof wj.ident_text ? length : sizeof wj.ident_text);
    const BYTE type = dev->Type;
    for (const model_text& model : model_texts)
        if (model.type == type) {
            const std::size_t wanted = std::strlen(model.text);
            for (const char* at = start; at + wanted <= p; ++at)
                if (std::memcmp(at, model.text, wanted) == 0) return WJ_REPLY_MODEL;
        }
    return 0;
}

// The value of one known tag; answers the reply bits it sets.
DWORD wj_replies_parse_item(device* dev, const wj_replies_tag_row& row, const char*& p) {
    scan_vfo_record& vfo = dev->current_vfo;
    wj_area& wj = wj_fields(dev);
    const bool wj8611 = is_8611(dev);
    DWORD bits = row.bit;
    switch (row.what) {
    case wj_replies_item::vfo_value: {
        const std::int64_t value = scpi_scaled(reply_read_real(&p), wj8611 ? row.scale_8611 : row.scale);
        const int width = std::int8_t(row.width) < 0 ? -std::int8_t(row.width) : row.width;
        wj_vfo_set(&vfo, row.at, width, std::int32_t(value));
        break;
    }
    case wj_replies_item::detection: {
        const int modulation = wj_modulation_of_digit(read_int(p));
        if (modulation >= 0) vfo.modulation = BYTE(modulation);
        break;
    }
    case wj_replies_item::bandwidth_number: {
        const int number = read_int(p);
        if (number != 0)
            wj_vfo_set(&vfo, WJ_VFO_BANDWIDTH_HZ, 4,
                       std::int32_t(wj_bandwidths[DWORD(number - 1) % WJ_BANDWIDTH_COUNT]));
        break;
    }
    case wj_replies_item::nfm:
        wj.nfm_value = BYTE(read_int(p));
        break;
    case wj_replies_item::agc: {
        const int code = read_int(p);
        if (wj8611)
            vfo.agc = code == 0 ? 2 : code == 1 ? 1 : 0;
        else
            vfo.agc = BYTE((vfo.agc & ~3) | (code == 0 ? 3 : code == 1 ? 2 : code == 3 ? 1 : 0));
        break;
    }
    case wj_replies_item::agt:
        vfo.agc = BYTE(read_int(p) != 0 ? vfo.agc | 4 : vfo.agc & ~4);
        break;
    case wj_replies_item::agd:
        read_int(p);
        skip_comma(p);
        wj_vfo_set(&vfo, WJ_VFO_AGD, 2, read_int(p));
        break;
    case wj_replies_item::rfp:
        vfo.attenuation = BYTE(read_int(p) - 1);
        break;
    case wj_replies_item::speaker: {
        const int code = read_int(p);
        WORD speaker = WORD(wj_vfo_get(vfo, WJ_VFO_SPEAKER_BITS, 2) & ~0xC00);
        if (code == 1) speaker |= 0x800;
        if (code == 3) speaker |= 0x400;
        wj_vfo_set(&vfo, WJ_VFO_SPEAKER_BITS, 2, speaker);
        break;
    }
    case wj_replies_item::squelch:
        vfo.squelch_level = BYTE(read_int(p));
        if (wj_local_control(dev) != 0) wj.squelch_level = vfo.squelch_level;
        break;
    case wj_replies_item::mute:
        wj.mute_state = read_int(p) != 0 ? 255 : 0;
        break;
    case wj_replies_item::control:
        switch (read_int(p)) {
        case 0:
            wj_local_control(dev) = 255;
            wj.control_mode_a = 0;
            wj.control_mode_b = 255;
            break;
        case 1:
            wj_local_control(dev) = 0;
            wj.control_mode_a = wj.control_mode_b = 255;
            break;
        case 2:
            wj_local_control(dev) = 0;
            wj.control_mode_a = 255;
            wj.control_mode_b = 0;
            break;
        default:
            break;
        }
        break;
    case wj_replies_item::offset:
        bits = 0;
        set_offset(dev, p, &bits);
        break;
    case wj_replies_item::signal_strength:
        bits = wj_replies_read_signal(dev, p);
        break;
    case wj_replies_item::signal_reading:
        if (wj8611) {
            read_int(p);
            skip_comma(p);
            dev->squelch_open = squelch_of(read_int(p));
            skip_comma(p);
            bits = wj_replies_read_signal(dev, p);
            skip_comma(p);
            set_offset(dev, p, &bits);
        } else {
            bits = wj_replies_read_signal(dev, p);
            skip_comma(p);
            dev->squelch_open = squelch_of(read_int(p));
            if (vfo.squelch_level == 136) dev->squelch_open = 255; // squelch fully open
        }
        break;
    case wj_replies_item::recall:
        bits = wj_parse_recall(dev, &p, wj_modulation_of_digit);
        break;
    case wj_replies_item::der:
        wj.der_value = WORD(read_int(p));
        break;
    case wj_replies_item::lor:
        wj.lor_value = BYTE(read_int(p));
        break;
    case wj_replies_item::dpr:
        wj.dpr_value = BYTE(read_int(p));
        break;
    case wj_replies_item::dvr:
        wj.dvr_value = BYTE(read_int(p));
        break;
    case wj_replies_item::esr:
        wj.esr_value = BYTE(read_int(p));
        if ((wj.esr_value & 0x08) != 0) { // device-dependent error: read the error registers
            scpi_cmd_begin(dev, "DER?;LOR?;DPR?;DVR?");
            scpi_cmd_send(dev);
        }
        break;
    case wj_replies_item::rsr:
        wj.rsr_value = BYTE(read_int(p));
        break;
    case wj_replies_item::options:
        wj.option_values[0] = WORD(read_int(p));
        if (*p == ',') {
            ++p;
            wj.option_values[1] = WORD(read_int(p));
        }
        break;
    case wj_replies_item::self_test:
        if (wj8611) return 0; // the 8611 has no self test: not a reply it knows
        wj.self_test_result = WORD(read_int(p));
        break;
    case wj_replies_item::identity:
        bits = wj_replies_parse_identity(dev, p);
        break;
    }
    return bits | WJ_REPLY_ANY;
}

} // namespace

DWORD wj_parse_recall(device* dev, const char** cursor, int (*modulation_of_digit)(int digit)) {
    const char*& p = *cursor;
    scan_vfo_record& r = dev->requested_vfo;
    std::memset(&r, 0, sizeof r);
    r.channel_number = WORD(read_int(p));
    skip_comma(p);
    r.lockout_counter = read_int(p) == 0 ? 255 : 0; // sweep repeat
    skip_comma(p);
    r.frequency = DWORD(scpi_scaled(reply_read_real(&p), 1e6));
    skip_comma(p);
    const int agc = read_int(p);
    r.agc = agc == 0 ? 3 : agc == 1 ? 2 : agc == 3 ? 1 : 0;
    skip_comma(p);
    const int modulation = modulation_of_digit(read_int(p));
    if (modulation >= 0) r.modulation = BYTE(modulation);
    skip_comma(p);
    const int number = read_int(p);
    if (number != 0)
        wj_vfo_set(&r, WJ_VFO_BANDWIDTH_HZ, 4,
                   std::int32_t(wj_bandwidths[DWORD(number - 1) % WJ_BANDWIDTH_COUNT]));
    skip_comma(p);
    r.squelch_level = BYTE(read_int(p));
    skip_comma(p);
    r.attenuation = BYTE(read_int(p) - 1);
    skip_comma(p);
    wj_vfo_set(&r, WJ_VFO_BFO_HZ, 2, read_int(p));
    skip_comma(p);
    wj_vfo_set(&r, WJ_VFO_RF_GAIN, 1, read_int(p));
    return WJ_REPLY_FREQUENCY | WJ_REPLY_DETECTION | WJ_REPLY_RFP | WJ_REPLY_RF_GAIN | WJ_REPLY_BFO |
           WJ_REPLY_SQUELCH | WJ_REPLY_AGC | WJ_REPLY_BANDWIDTH | WJ_REPLY_RECALL;
}

void wj87xx_parse_reply(device* dev, const char* line) {
    wj_fields(dev).reply_pending = 0;
    dev->reply_flag = 255;
    device_step_cancel(dev);
    if (dev->driver_state != 0) device_step_arm(dev, 1, is_8611(dev) ? wj8611_step : wj87xx_step);
    const char* p = line;
    for (;;) {
        while (!is_tag_start(*p))
            ++p; // ESC and anything else that cannot start a tag
        if (*p == 0) return;
        DWORD tag = 0;
        if (*p == '*') {
            tag |= 0x2A000000u;
            ++p;
        }
        if (*p == '#') {
            tag |= 0x23000000u;
            ++p;
        }
        if (p[0] == 0 || p[1] == 0 || p[2] == 0 || p[3] == 0) return;
        tag |= DWORD(BYTE(p[0])) << 16 | DWORD(BYTE(p[1])) << 8 | BYTE(p[2]);
        p += 3;
        if (const wj_replies_tag_row* row = wj_replies_find_tag(tag))
            dev->link_control_1 |= wj_replies_parse_item(dev, *row, p);
    }
}

void wj87xx_service_request(device* dev, BYTE status) {
    if ((status & 0x20) != 0) scpi_cmd_begin(dev, "*ESR?");
    if ((status & 0x01) != 0) scpi_cmd_begin(dev, "*RSR?");
    scpi_cmd_send(dev);
    if (dev->timer_node != 0) {
        device_step_cancel(dev);
        if (dev->driver_state != 0) (is_8611(dev) ? wj8611_step : wj87xx_step)(nullptr, dev);
    }
}

void wj87xx_receive(void*, device* dev) {
    scpi_receive_lines(dev, wj87xx_service_request, wj87xx_parse_reply);
}
