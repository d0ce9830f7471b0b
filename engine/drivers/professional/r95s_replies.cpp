// The 95S receiver's line writers, receive framing and reply parser (one tag per line, found
// by a table), and its sweep-data reader.
#include "drivers/professional/r95s.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_slot.h"
#include "drivers/common/reply_reader.h"
#include "drivers/professional/command_line.h"
#include "drivers/professional/scpi_helpers.h"

#include <cstdio>
#include <cstring>

// Turns a receiver's reply lines into fields of the current VFO record, the driver's own area and
// bits in link_control_1, and builds the command lines sent to it. r95s_receive collects port
// bytes up to a carriage return, r95s_parse_reply finds the three-letter tag in the table, and
// r95s_replies_parse_item decodes what follows. The writers append to the device's command line,
// so text must be added before r95s_send hands it over. Sending clears reply_flag and a parsed
// line raises it, which ties the two directions together. Sweep points are queued as events
// instead of being stored in the VFO record.
const DWORD r95s_bandwidths[R95S_BANDWIDTH_COUNT] = {
    100,   110,   122,   135,   150,   164,    180,    200,    220,    244,   270,   300,   328,
    360,   400,   440,   488,   540,   600,    656,    720,    800,    880,   976,   1080,  1200,
    1310,  1440,  1600,  1760,  1950,  2160,   2400,   2620,   2880,   3200,  3520,  3900,  4320,
    4800,  5250,  5760,  6400,  7040,  7800,   8640,   9600,   10500,  11500, 12800, 14100, 15600,
    17300, 19200, 21000, 23000, 25600, 28200,  31200,  34600,  38400,  42000, 46000, 51200, 56400,
    62400, 69200, 76800, 84000, 92000, 150000, 200000, 250000, 300000,
};

namespace {

enum class item : BYTE {
    frequency,
    sweep_start,
    sweep_stop,
    step,
    detection,
    bandwidth,
    bfo,
    afb,
    afc,
    agc,
    agp,
    attenuation,
    mute,
    channel,
    volume,
    carrier,
    strength,
    reading,
    offset,
    hhf,
    dcr,
    ofc,
    sweep_status,
    dde,
    esr,
    frt,
    identity,
    refused,
    sweep_data,
};

// A bit of 0 marks a tag whose bit depends on its payload (DET, AGP, VOL, IDN and SSD add theirs
// while parsing) or one that has no bit of its own. The parser compares the three letters without
// the terminator.
struct tag_row {
    const char text[4];
    item what;
    DWORD bit;
};

constexpr tag_row tags[] = {
    {"FRQ", item::frequency, R95S_REPLY_FREQUENCY},
    {"FRA", item::sweep_start, R95S_REPLY_SWEEP_START},
    {"FRB", item::sweep_stop, R95S_REPLY_SWEEP_STOP},
    {"INC", item::step, R95S_REPLY_STEP},
    {"DET", item::detection, 0},
    {"BWS", item::bandwidth, R95S_REPLY_BANDWIDTH},
    {"BFO", item::bfo, R95S_REPLY_BFO},
    {"AFB", item::afb, R95S_REPLY_AFB},
    {"AFC", item::afc, R95S_REPLY_AFC},
    {"AGC", item::agc, R95S_REPLY_AGC},
    {"AGP", item::agp, 0},
    {"ATN", item::attenuation, R95S_REPLY_ATTENUATION},
    {"MUT", item::mute, R95S_REPLY_MUTE},
    {"CHN", item::channel, R95S_REPLY_CHANNEL},
    {"VOL", item::volume, 0},
    {"CST", item::carrier, R95S_REPLY_SIGNAL},
    {"SGS", item::strength, R95S_REPLY_LEVEL},
    {"SGV", item::reading, R95S_REPLY_SQUELCH_STATE | R95S_REPLY_LEVEL},
    {"FMO", item::offset, R95S_REPLY_SQUELCH_STATE},
    {"HHF", item::hhf, R95S_REPLY_HHF},
    {"DCR", item::dcr, R95S_REPLY_DCR},
    {"OFC", item::ofc, R95S_REPLY_OFC},
    {"SWS", item::sweep_status, R95S_REPLY_SWEEP_STATUS},
    {"DDE", item::dde, 0},
    {"ESR", item::esr, 0},
    {"FRT", item::frt, 0},
    {"IDN", item::identity, 0},
    {"INv", item::refused, 0},
    {"SSD", item::sweep_data, 0},
};

// Received detection digit -> modulation; anything else is FM.
BYTE modulation_of_digit(int digit) {
    switch (digit) {
    case 1:
        return MOD_AM;
    case 3:
        return MOD_CW;
    case 5:
        return MOD_USB;
    case 6:
        return MOD_LSB;
    case 7:
        return MOD_SSB;
    default:
        return MOD_FM;
    }
}

// Codes 0, 1 and 2 map in reverse to 3, 2 and 1, and 4 stays 4. Code 3 has no case of its own, so
// it becomes 0 like an unknown number.
BYTE agc_mode_of_code(int code) {
    switch (code) {
    case 0:
        return 3;
    case 1:
        return 2;
    case 2:
        return 1;
    case 4:
        return 4;
    default:
        return 0;
    }
}

// A level truncated to an integer, then divided by 10 rounding half up (toward zero for
// negative levels, whose remainders are negative).
int level_tenths(double level) {
    // A reply far outside any level (or not a number) is held to int's range before the
    // conversion, which is undefined beyond it.
    constexpr double limit = 2147483647.0;
    // The negated test also catches a NaN, for which level < -limit would be false and let it
    // through to the conversion.
    if (!(level >= -limit)) level = -limit;
    if (level > limit) level = limit;
    const int whole = int(level);
    // 456 gives 45 with remainder 6, so 46; -456 gives -45 with remainder -6, so it stays -45.
    return whole / 10 + (whole % 10 >= 5 ? 1 : 0);
}

bool more(const char* p) {
    return *p != 0;
}

void r95s_replies_skip_comma(const char*& p) {
    if (*p == ',') ++p;
}

// Moves the cursor on a match and leaves it alone otherwise, so another test can follow at the
// same character.
bool take(const char*& p, char c) {
    if (*p != c) return false;
    ++p;
    return true;
}

DWORD read_mhz(const char*& p) {
    return DWORD(scpi_scaled(reply_read_real(&p), 1e6));
}

// "SSD": an integer, ',', 'R', ',', an integer, then points ",level:MHz:squelch" each an event.
DWORD parse_sweep_data(device* dev, const char*& p) {
    // The two header integers are read just to move past them; a header of another shape ends the
    // parse with no event and no bits.
    reply_read_int(&p);
    if (!take(p, ',') || !take(p, 'R') || !take(p, ',')) return 0;
    reply_read_int(&p);
    const scan_vfo_record& vfo = dev->current_vfo;
    scan_event_record& event = dev->event_being_built;
    DWORD bits = 0;
    int points = 0;
    // A point cut short by a missing ':' ends the loop before it is pushed; points completed
    // earlier stay queued and are still announced below.
    while (take(p, ',')) {
        const double level = reply_read_real(&p);
        if (!take(p, ':')) break;
        const DWORD frequency = read_mhz(p);
        if (!take(p, ':')) break;
        const int squelch = reply_read_int(&p);
        event.sample_count = 1;
        // Shifts the level into the range of a byte: a level of -300 becomes -30, and -30 + 142 =
        // 112.
        DWORD sum = DWORD(level_tenths(level) + 142);
        event.frequency = frequency;
        if (vfo.hit_limit != 0 && squelch == 0) sum = 0; // squelch-gated
        event.signal_min = event.signal_max = BYTE(sum);
        // Replaces the sum alone, so signal_min and signal_max keep the level while signal_sum
        // carries the squelch number.
        if (vfo.sum_squelch != 0) sum = DWORD(squelch);
        event.signal_sum = sum;
        std::uint64_t now = 0;
        event.flags = WORD((engine_precise_time(&now) ? 0x2 : 0) | (dev->squelch_open != 0 ? 0x1 : 0));
        event.time_stamp = now;
        scan_event_record copy;
        std::memcpy(&copy, &event, sizeof copy);
        device_event_push(dev, &copy);
        bits |= R95S_REPLY_LEVEL;
        ++points;
    }
    // One notification covers the whole batch, however many points were pushed.
    if (points > 0) device_notify(dev, WM_SCAN_DEVICE_EVENT, dev->device_number, 0);
    return bits;
}

DWORD r95s_replies_parse_item(device* dev, const tag_row& row, const char*& p) {
    scan_vfo_record& vfo = dev->current_vfo;
    r95s_area& r = r95s_fields(dev);
    // Starts from the table's bit; the cases below add those that depend on the payload.
    DWORD bits = row.bit;
    switch (row.what) {
    case item::frequency:
        vfo.frequency = read_mhz(p);
        break;
    case item::sweep_start:
        vfo.low_limit = read_mhz(p);
        break;
    case item::sweep_stop:
        vfo.high_limit = read_mhz(p);
        break;
    case item::step:
        vfo.step = read_mhz(p);
        break;
    case item::detection: {
        const char* start = p;
        const int digits = reply_read_int(&p);
        // Judged from the text, because two digits read as one number would match no mode: "DET13"
        // must give 1 and 3, AM and CW, while 13 would fall to FM. With "DET1,3" the first read
        // stops at the comma and the second number is read after it.
        const bool two = *start >= '0' && *start <= '9' && start[1] >= '0' && start[1] <= '9';
        if (two || *p == ',') { // "DET22" or "DET2,2"
            const int first = two ? start[0] - '0' : digits;
            int second = two ? start[1] - '0' : 0;
            if (!two) {
                ++p;
                second = reply_read_int(&p);
            }
            vfo.modulation = modulation_of_digit(first);
            reinterpret_cast<BYTE*>(&vfo)[R95S_VFO_DETECTION_2] = modulation_of_digit(second);
            bits |= R95S_REPLY_DETECTION;
        } else {
            vfo.modulation = modulation_of_digit(digits);
        }
        break;
    }
    case item::bandwidth: {
        const int n = reply_read_int(&p);
        // A number past the 74 entries changes nothing (it would index beyond the table).
        const DWORD index = DWORD(n - 1) % 75u;
        // Numbers count from 1, so 1 picks 100 Hz and 74 picks 300000 Hz. Zero needs its own test:
        // 0 - 1 wraps to 4294967295, whose remainder of 45 would pick an entry.
        if (n != 0 && index < R95S_BANDWIDTH_COUNT)
            wj_vfo_set(&vfo, R95S_VFO_BANDWIDTH_HZ, 4, std::int32_t(r95s_bandwidths[index]));
        break;
    }
    case item::bfo:
        wj_vfo_set(&vfo, R95S_VFO_BFO_HZ, 4, reply_read_int(&p));
        break;
    case item::afb:
        wj_vfo_set(&vfo, R95S_VFO_AFB, 2, reply_read_int(&p));
        break;
    case item::afc:
        wj_vfo_set(&vfo, R95S_VFO_AFC, 1, reply_read_int(&p));
        break;
    case item::agc:
        vfo.agc = agc_mode_of_code(reply_read_int(&p));
        break;
    case item::agp: {
        int values[3];
        int count = 0;
        for (; count < 3 && more(p); ++count) {
            values[count] = reply_read_int(&p);
            if (count < 2 && !take(p, ',')) {
                // The break skips the loop's own increment, so the value just read is counted
                // here.
                ++count;
                break;
            }
        }
        // All three values or none: "1,2" stops at a count of 2 and leaves the stored parameters
        // alone and the AGP bit unset.
        if (count == 3) {
            for (int i = 0; i < 3; ++i)
                r.agc_params[i] = WORD(values[i]);
            bits |= R95S_REPLY_AGP;
        }
        break;
    }
    case item::attenuation:
        wj_vfo_set(&vfo, R95S_VFO_RF_ATTENUATION, 1, reply_read_int(&p));
        break;
    case item::mute:
        wj_vfo_set(&vfo, R95S_VFO_MUTE, 1, reply_read_int(&p) != 0 ? 255 : 0);
        break;
    case item::channel:
        while (*p == ' ')
            ++p;
        // A minus sign is stored as 0xFFFF; a number is reduced to 255 or 0, not kept.
        if (*p == '-')
            vfo.channel_number = 0xFFFF;
        else
            vfo.channel_number = reply_read_int(&p) != 0 ? 255 : 0;
        break;
    case item::volume: {
        const int output = reply_read_int(&p);
        if (!take(p, ',') || !more(p)) break;
        const int level = reply_read_int(&p);
        // The remainder keeps the output number within eight signed level bytes.
        reinterpret_cast<std::int8_t*>(&vfo)[R95S_VFO_VOLUME_LEVELS + DWORD(output) % 8] = std::int8_t(level);
        // The general volume is taken from slot 1 whichever output the reply named; a level of -10
        // there gives 33.
        vfo.volume = BYTE(reinterpret_cast<std::int8_t*>(&vfo)[R95S_VFO_VOLUME_LEVELS + 1] + 43);
        bits |= R95S_REPLY_VOLUME;
        break;
    }
    case item::carrier:
        dev->squelch_open = reply_read_int(&p) != 0 ? 255 : 0;
        break;
    case item::strength:
        // Taking 114 away in a byte equals adding 142, as the sweep reader does: a level of -300
        // gives -30 - 114 = -144, which wraps to 112.
        dev->signal = BYTE(level_tenths(reply_read_real(&p)) - 114);
        break;
    case item::reading: {
        // The squelch state is stored first because the offset read further on is kept while it is
        // open and replaced by 0 otherwise. A reply without an offset leaves R95S_REPLY_SIGNAL
        // unset.
        dev->squelch_open = reply_read_int(&p) != 0 ? 255 : 0;
        r95s_replies_skip_comma(p);
        dev->signal = BYTE(level_tenths(reply_read_real(&p)) - 114);
        if (take(p, ',') && more(p)) {
            const int offset = reply_read_int(&p);
            r.tuning_offset = dev->squelch_open != 0 ? DWORD(offset) : 0;
            bits |= R95S_REPLY_SIGNAL;
        }
        break;
    }
    case item::offset:
        r.tuning_offset = reply_read_int(&p) != 0 ? 255 : 0;
        break;
    case item::hhf:
        r.hhf = reply_read_int(&p) != 0 ? 255 : 0;
        break;
    case item::dcr: {
        const int value = reply_read_int(&p);
        // 0 becomes 1, 2 stays 2, and other numbers become 0.
        r.dcr_mode = value == 0 ? 1 : value == 2 ? 2 : 0;
        break;
    }
    case item::ofc:
        r.ofc_value = BYTE(reply_read_int(&p));
        break;
    case item::sweep_status:
        r.sweep_status = BYTE(reply_read_int(&p));
        break;
    case item::dde:
        r.dde_value = WORD(reply_read_int(&p));
        break;
    case item::esr:
        r.esr_value = BYTE(reply_read_int(&p));
        break;
    case item::frt:
        break;
    case item::identity:
        while (*p == ' ')
            ++p;
        // Another identity still counts as a reply, but without the model bit.
        if (std::strncmp(p, "95S", 3) == 0) bits |= R95S_REPLY_MODEL;
        break;
    case item::refused:
        // Undoes the 255 that r95s_parse_reply stored before calling here; the 0 returned adds no
        // bits, not even R95S_REPLY_ANY.
        dev->reply_flag = 0; // the receiver refused the command: the waiting state repeats it
        return 0;
    case item::sweep_data:
        bits |= parse_sweep_data(dev, p);
        break;
    }
    return bits | R95S_REPLY_ANY;
}

} // namespace

// ---- Writers -------------------------------------------------------------------------------

void r95s_cmd_text(device* dev, const char* text) {
    device_cmd_puts(dev, text);
}

void r95s_cmd_int(device* dev, const char* text, std::int32_t value) {
    device_cmd_int(dev, text, value);
}

// Appends hertz as megahertz, dropping trailing zeros but keeping one decimal: 123450000 becomes
// 123.45, 100000000 becomes 100.0, and 500000 becomes .5 with no leading zero.
void r95s_put_mhz(device* dev, DWORD hz) {
    char text[16];
    const DWORD whole = hz / 1000000u;
    DWORD rest = hz % 1000000u;
    int length = whole != 0 ? std::snprintf(text, sizeof text, "%u.", unsigned(whole))
                            : std::snprintf(text, sizeof text, ".");
    DWORD place = 100000;
    do {
        text[length++] = char('0' + rest / place);
        rest %= place;
        place /= 10;
    } while (rest != 0 && place != 0);
    text[length] = 0;
    device_cmd_puts(dev, text);
}

// An empty line counts as success. On failure the pending and reply marks stay as they were; on
// success a line holding a question mark sets reply_pending, and reply_flag is cleared so that the
// next answer can be told from an earlier one.
WORD r95s_send(device* dev) {
    const WORD length = dev->transmit_index;
    if (length == 0) return SCAN_OK;
    const bool query = std::memchr(device_cmd_line(dev), '?', length) != nullptr;
    const WORD status = device_line_transmit(dev, '\r', PORT_ITEM_KIND_DATA);
    if (status != SCAN_OK) return status;
    r95s_area& r = r95s_fields(dev);
    // The extra 1 is the carriage return, which transmit_index does not count.
    r.bytes_sent = WORD(r.bytes_sent + length + 1);
    if (query) r.reply_pending = 255;
    dev->link_control_1 &= ~DWORD(R95S_REPLY_ANY);
    dev->reply_flag = 0;
    return SCAN_OK;
}

void r95s_line(device* dev, const char* text) {
    r95s_cmd_text(dev, text);
    r95s_send(dev);
}

// ---- Replies -------------------------------------------------------------------------------

void r95s_parse_reply(device* dev, const char* line) {
    // Set before the tag is examined: even an unknown line counts as an answer, and a refusal
    // found later must be able to clear it again.
    dev->reply_flag = 255;
    r95s_fields(dev).reply_pending = 0;
    device_step_cancel(dev);
    // With a command in progress the step is armed anew, so the state machine moves on without
    // waiting out its earlier timer.
    if (dev->driver_state != 0) device_step_arm(dev, 1, r95s_step);
    const char* p = line;
    while (*p != 0 && !(*p >= 'A' && *p <= 'Z'))
        ++p;
    // The tag and at least one character behind it.
    if (p[0] == 0 || p[1] == 0 || p[2] == 0 || p[3] == 0) return;
    for (const tag_row& row : tags)
        if (std::memcmp(p, row.text, 3) == 0) {
            p += 3;
            dev->link_control_1 |= r95s_replies_parse_item(dev, row, p);
            return;
        }
}

// Empties the receive queue, carrying a partial line over to the next call in receive_index. A
// line feed or a byte with a line error throws away what was collected, so the line feed of a CR
// LF pair has no effect.
void r95s_receive(void*, device* dev) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    char* line = device_reply_line(dev);
    for (;;) {
        const WORD received = port_rx_get(&slot->snapshot);
        if (received == PORT_RX_EMPTY) return;
        const WORD index = dev->receive_index; // a copy: the field is packed
        // An index outside the buffer restarts the line at 0, which keeps the writes below within
        // bounds.
        WORD length = index < DEVICE_LINE_LIMIT ? index : 0;
        const BYTE byte = BYTE(received);
        if ((received & PORT_ITEM_LINE_ERROR_BITS) != 0 || byte == '\n') {
            dev->receive_index = 0;
            continue;
        }
        if (byte == '\r') {
            dev->receive_index = 0;
            if (length == 0) continue;
            line[length] = 0;
            r95s_parse_reply(dev, line);
            continue;
        }
        line[length++] = char(byte);
        dev->receive_index = length >= DEVICE_LINE_LIMIT ? 0 : length; // an over-long line is dropped
    }
}
