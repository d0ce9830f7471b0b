// The PCR receivers' shared protocol: fields, tables, sender, reply assembly and parsing, the
// VFO write, the scan hooks, and the sequences the families run alike.
#include "drivers/icom_opto/pcr_common.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_slot.h"
#include "core/trace.h"
#include "win/clock.h"

#include <cstdio>
#include <cstring>

// ---- Fields --------------------------------------------------------------------------------

static_assert(offsetof(device, driver_area) == 211 && offsetof(device, line_buffers) == 371);
// The accessors below reach many fields by raw byte offset, so these asserts pin the record's
// layout. Inserting or resizing a member ahead of one of these fields stops the build instead of
// silently shifting what the offsets point at.
static_assert(offsetof(device, receive_index) == 1395 && offsetof(device, transmit_index) == 1397);
static_assert(offsetof(device, driver_block_1) == 1399 && offsetof(device, driver_block_2) == 1415);
static_assert(offsetof(device, current_id) == 1447 && offsetof(device, status_word) == 1459);
static_assert(offsetof(device, other_settings_2750) + 10 == PCR_SCOPE_DATA);
// The scope points lie inside a block of general settings, and they must end before PortName or a
// full scope picture would overwrite the port's name.
static_assert(PCR_SCOPE_DATA + PCR_SCOPE_POINTS <= offsetof(device, PortName));
static_assert(offsetof(device, status_flags) == 112 && offsetof(device, driver_word) == 44);

// Returns a reference, so the same call serves for reading and for writing. The offset counts
// bytes from the start of the record and is not range-checked.
BYTE& pcr_byte(device* dev, std::size_t at) {
    return reinterpret_cast<BYTE*>(dev)[at];
}

// Copies the bytes because the offsets can be odd (driver_block_1 starts at 1399), where reading
// through a WORD pointer would be a misaligned access.
WORD pcr_word(const device* dev, std::size_t at) {
    WORD value;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(dev) + at, sizeof value);
    return value;
}

void pcr_set_word(device* dev, std::size_t at, WORD value) {
    std::memcpy(reinterpret_cast<BYTE*>(dev) + at, &value, sizeof value);
}

DWORD pcr_dword(const device* dev, std::size_t at) {
    DWORD value;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(dev) + at, sizeof value);
    return value;
}

void pcr_set_dword(device* dev, std::size_t at, DWORD value) {
    std::memcpy(reinterpret_cast<BYTE*>(dev) + at, &value, sizeof value);
}

// line_buffers holds two zero-terminated lines back to back: the reply being assembled at the
// start, and the echo of the command being sent PCR_LINE_SIZE bytes further on.
char* pcr_reply_line(device* dev) {
    return reinterpret_cast<char*>(dev->line_buffers);
}

char* pcr_command_echo(device* dev) {
    return reinterpret_cast<char*>(dev->line_buffers) + PCR_LINE_SIZE;
}

BYTE* pcr_scope_data(device* dev) {
    return reinterpret_cast<BYTE*>(dev) + PCR_SCOPE_DATA;
}

// Same byte-copy access as pcr_word, for the parts of a VFO record that are known by offset only.
WORD pcr_vfo_word(const scan_vfo_record& vfo, std::size_t at) {
    WORD value;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(&vfo) + at, sizeof value);
    return value;
}

void pcr_set_vfo_word(scan_vfo_record* vfo, std::size_t at, WORD value) {
    std::memcpy(reinterpret_cast<BYTE*>(vfo) + at, &value, sizeof value);
}

BYTE& pcr_vfo_byte(scan_vfo_record* vfo, std::size_t at) {
    return reinterpret_cast<BYTE*>(vfo)[at];
}

// ---- Tables --------------------------------------------------------------------------------

const WORD pcr_tones[PCR_TONE_COUNT + 1] = {
    0,    670,  693,  710,  719,  744,  770,  797,  825,  854,  885,  915,  948,
    974,  1000, 1035, 1072, 1109, 1148, 1188, 1230, 1273, 1318, 1365, 1413, 1462,
    1514, 1567, 1598, 1622, 1655, 1679, 1713, 1738, 1773, 1799, 1835, 1862, 1899,
    1928, 1966, 1995, 2035, 2065, 2107, 2181, 2257, 2291, 2336, 2418, 2503, 2541,
};

const char pcr_dtmf_digits[17] = "0123456789ABCD*#";

// Finds an exact match only, so 1000 (100.0 Hz) gives index 14 while 1001 gives 0. The search
// starts at 1 because entry 0 stands for no tone, which is also the answer for a value that is not
// listed.
BYTE pcr_tone_index(DWORD tenths) {
    for (std::size_t i = 1; i <= PCR_TONE_COUNT; ++i)
        if (pcr_tones[i] == tenths) return BYTE(i);
    return 0;
}

namespace {

// Lower-case letters and anything else that is not a digit or A to F count as 0. The line
// assembler lets only upper-case hex digits through after the first letter, so the fallback does
// not arise for lines it built.
int pcr_common_hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

constexpr char hex_digits[] = "0123456789ABCDEF";

port_slot* slot_of(const device* dev) {
    return device_port_slot(dev);
}

DWORD pcr_common_now_tick() {
    return engine_tick_now();
}

// Milliseconds since the last tune or status query; a poll time in the future is first
// brought to now.
DWORD since_poll(device* dev, DWORD now) {
    // Without this step a poll time ahead of now would give a negative difference, which as a
    // DWORD looks like a very long silence and would set off a retune or a poll at once.
    if (TickBefore(now, dev->driver_word)) dev->driver_word = now;
    return DWORD(TickDifference(now, dev->driver_word));
}

// Stops at 32767, the largest value a signed 16-bit reader still sees as positive, so a long stay
// on one channel cannot wrap the count back to 0.
WORD counted_up(WORD counter) {
    return counter < 32767 ? WORD(counter + 1) : counter;
}

void clear_code(device* dev) {
    std::memset(&dev->current_id, 0, sizeof dev->current_id);
}

// These are the ranges the sweep (100 to 110) and the monitor (150 to 159) run in. Their steps
// look at stop_request themselves and keep their own timing, so DRV_BREAK acts only here and
// replies do not bring their next step forward.
bool aborted_state(BYTE state) {
    return (state >= 100 && state <= 110) || (state >= 150 && state <= 159);
}

} // namespace

BYTE pcr_hex_pair(const char* two) {
    return BYTE(pcr_common_hex_value(two[0]) << 4 | pcr_common_hex_value(two[1]));
}

// ---- Sending -------------------------------------------------------------------------------

void pcr_send_char(device* dev, const pcr_receiver& rx, char c) {
    // On receivers with end_mark, '.' is a purely local mark: it closes the command for the
    // bookkeeping below but is never transmitted. '?' closes the command too and is sent.
    const bool ends = c == '\r' || c == '\n' || (rx.end_mark && (c == '?' || c == '.'));
    char* echo = pcr_command_echo(dev);
    if (ends) {
        // A finished command makes earlier answers stale. Clearing the reply and acknowledge flags
        // here means that whatever is set afterwards arrived after this command.
        dev->reply_flag = 0;
        pcr_byte(dev, PCR_ACK_OK) = 0;
        pcr_byte(dev, PCR_ACK_REFUSED) = 0;
        dev->transmit_index = 0;
        echo[0] = 0;
    } else {
        // Letters from 'G' up begin a command, while hex digits lie below 'G', so a new command
        // letter restarts the echo even when no end character came before it. The BYTE cast keeps
        // characters above 127 from comparing as negative.
        if (BYTE(c) >= 'G') dev->transmit_index = 0;
        const WORD at = dev->transmit_index;
        // One place is kept for the closing zero. When the echo is full the character is left out
        // of it but still goes to the port.
        if (at + 1u < PCR_LINE_SIZE) {
            echo[at] = c;
            echo[at + 1] = 0;
            dev->transmit_index = WORD(at + 1);
        }
    }
    if (rx.end_mark && c == '.') return;
    // A queue item carries its kind in the high byte and the character in the low byte. Without a
    // port slot the character is dropped, although the bookkeeping above has already happened.
    if (port_slot* slot = slot_of(dev)) port_tx_put(&slot->snapshot, WORD(PORT_ITEM_KIND_CTS << 8 | BYTE(c)));
}

void pcr_send_text(device* dev, const pcr_receiver& rx, const char* text) {
    for (; *text != 0; ++text)
        pcr_send_char(dev, rx, *text);
}

void pcr_send_hex(device* dev, const pcr_receiver& rx, BYTE value) {
    pcr_send_char(dev, rx, hex_digits[value >> 4]);
    pcr_send_char(dev, rx, hex_digits[value & 15]);
}

void pcr_send_command(device* dev, const pcr_receiver& rx, const char* name, BYTE value) {
    pcr_send_text(dev, rx, name);
    pcr_send_hex(dev, rx, value);
}

// The pause goes through the same transmit queue as the characters, so it takes effect after the
// command just queued and nothing here has to wait. The length shares the item with its kind and
// has one byte, hence the cap at 255.
void pcr_queue_command_delay(device* dev) {
    if (dev->CmdDelay == 0) return;
    if (port_slot* slot = slot_of(dev))
        port_tx_put(&slot->snapshot,
                    WORD(PORT_ITEM_KIND_PAUSE << 8 | BYTE(dev->CmdDelay > 255 ? 255 : dev->CmdDelay)));
}

// One item takes about 1146 microseconds at 9600 baud, which is 11 bits. The time is scaled by a
// whole-number ratio: 20 items are 22920 at 9600, 5730 at 38400 and 45840 at 4800. An unknown rate
// of 0 is treated as 9600.
DWORD pcr_transmit_time_us(DWORD items, DWORD baud) {
    const DWORD t = items * 1146;
    if (baud == 0) return t;
    if (baud <= 9600) return t * (9600 / baud);
    return t / (baud / 9600);
}

// Busy means items waiting in either direction. Unread input counts as well, since it may be an
// answer that belongs to the previous frequency.
bool pcr_link_busy(const device* dev) {
    const port_slot* slot = slot_of(dev);
    return slot != nullptr && (slot->snapshot.rx_count != 0 || slot->snapshot.tx_count != 0);
}

void pcr_arm(device* dev, const pcr_receiver& rx, DWORD delay_ms) {
    device_step_arm(dev, delay_ms, rx.step);
}

// ---- Receiving -----------------------------------------------------------------------------

namespace {

// The PCR-2500's completion lengths by the line's start; `at_least` lines complete at any
// length from there on.
struct line_length {
    const char* start;
    WORD length;
};

// Lengths count the whole line including its start. A line that matches no entry is complete at
// the general minimum of 4 characters.
constexpr line_length pcr2500_lengths[] = {
    {"JB6", 15}, {"JB7", 5}, {"JB8", 5}, {"JC6", 81}, {"JC7", 5}, {"JC8", 67}, {"JC9", 15}, {"N", 37},
};

} // namespace

// Asked after each added character, so a line is reported the moment it reaches its length,
// without waiting for a line end. Four characters make a letter, a digit or letter and a two-digit
// value; an 'N' line needs 37, which is a 3-character start, 2 digits of position and 16 points of
// 2 digits.
bool pcr_line_complete(const char* line, std::size_t length, pcr_line_lengths lengths) {
    if (length < 4) return false;
    if (lengths == pcr_line_lengths::common) return line[0] == 'N' ? length == 37 : true;
    for (const line_length& entry : pcr2500_lengths) {
        const std::size_t n = std::strlen(entry.start);
        if (std::strncmp(line, entry.start, n) == 0) return length >= entry.length;
    }
    return true;
}

void pcr_clear_line(device* dev) {
    dev->receive_index = 0;
    pcr_reply_line(dev)[0] = 0;
}

// Builds a reply from one received item at a time and answers true when the line is complete. The
// finished line stays in the buffer, so the caller must clear it once it has been used; otherwise
// further hex digits are appended and the longer line is reported again.
bool pcr_assemble(device* owner, WORD item, pcr_line_lengths lengths) {
    char* line = pcr_reply_line(owner);
    WORD length = owner->receive_index;
    // An index outside the buffer is treated as an empty line, so the writes below stay in bounds
    // whatever the field held.
    if (length >= PCR_LINE_SIZE) length = 0;
    const char c = char(item & 0xFF);
    // A character received with a line error spoils the whole line, because a wrong digit would
    // still parse as a valid value.
    if ((item & PORT_ITEM_LINE_ERROR_BITS) != 0) {
        pcr_clear_line(owner);
        return false;
    }
    // A letter from G to P can only be the start of a reply. An unfinished line is therefore
    // dropped, which lets the assembler fall back into step after lost characters.
    if (c >= 'G' && c <= 'P') {
        line[0] = c;
        line[1] = 0;
        owner->receive_index = 1;
        return false;
    }
    // Line ends and stray characters empty the buffer, and hex digits arriving with no start
    // letter before them are ignored.
    if (!is_hex_digit(c) || length == 0) {
        pcr_clear_line(owner);
        return false;
    }
    // A line nobody recognised that reaches the end of its buffer starts over.
    if (length + 1u >= PCR_LINE_SIZE) {
        pcr_clear_line(owner);
        return false;
    }
    line[length] = c;
    line[length + 1] = 0;
    owner->receive_index = WORD(length + 1);
    return pcr_line_complete(line, owner->receive_index, lengths);
}

void pcr_receive_lines(device* dev, const pcr_receiver& rx) {
    port_slot* slot = slot_of(dev);
    if (slot == nullptr) return;
    // Empties the queue in one go. The line is cleared only if the parser knew it; an unknown line
    // stays and is dropped by the next start letter, stray character or overflow.
    for (WORD item = port_rx_get(&slot->snapshot); item != PORT_RX_EMPTY; item = port_rx_get(&slot->snapshot))
        if (pcr_assemble(dev, item, pcr_line_lengths::common) &&
            pcr_parse_reply(dev, rx, pcr_reply_line(dev), dev->receive_index))
            pcr_clear_line(dev);
}

void pcr_reply_taken(device* dev, const pcr_receiver& rx) {
    dev->reply_flag = 0xFF;
    dev->link_control_1 |= PCR_REPLY_ANY;
    const BYTE state = dev->driver_state;
    // With no sequence running there is no step to hurry, and the sweep and monitor states keep
    // the delays they asked for.
    if (state == 0 || aborted_state(state)) return;
    // Brings the waiting step forward so a sequence goes on soon after its answer instead of
    // sitting out its full timeout. A raw command waiting 500 ms in state 201, for example, is
    // looked at again after 1 ms.
    pcr_arm(dev, rx, state < 50 ? 20 : 1);
}

namespace {

// Takes the radio's report at the end of a lockup: 1 means the squelch is closed, 16 that it is
// open. Either one starts the settling time parse_signal measures from. Other values are stored
// for the hooks to judge and change nothing else.
void parse_scan_status(device* dev, const pcr_receiver& rx, BYTE v) {
    const DWORD now = pcr_common_now_tick();
    pcr_byte(dev, PCR_SCAN_STATUS) = v;
    dev->link_control_1 |= PCR_REPLY_SCAN_STATUS;
    if (v == 1) {
        dev->squelch_open = 0;
        pcr_set_dword(dev, PCR_OPEN_TIME, now);
    } else if (v == 16) {
        dev->squelch_open = 0xFF;
        pcr_byte(dev, PCR_STATUS_BITS) |= 1;
        // Readings taken before the squelch opened must not count for this signal, so their bits
        // are dropped before a fresh signal query goes out.
        dev->link_control_1 &= ~DWORD(PCR_REPLY_SIGNAL | PCR_REPLY_I2 | PCR_REPLY_DTMF);
        dev->link_control_1 |= PCR_REPLY_SQUELCH;
        dev->link_control_2 |= 1;
        pcr_set_dword(dev, PCR_OPEN_TIME, now);
        // The query below counts as a poll, so the hooks measure their next interval from here.
        dev->driver_word = now;
        pcr_send_text(dev, rx, rx.signal_query);
    } else if (v > 16) {
        trace_write(rx.trace_tag, "undocumented scan status", v);
    }
}

// Bit 0 is the squelch and bit 2 goes to driver_byte, which the watch hook needs for channels with
// the J50 flag. Bit 1 reports only that a tone matched.
void parse_squelch_status(device* dev, BYTE v) {
    pcr_byte(dev, PCR_STATUS_BITS) = v;
    dev->driver_byte = (v & 4) != 0 ? 0xFF : 0;
    dev->squelch_open = (v & 1) != 0 ? 0xFF : 0;
    dev->link_control_1 |= PCR_REPLY_SQUELCH;
    const scan_vfo_record& image = dev->current_vfo;
    // The radio does not say which tone it heard. The match is credited to the tone the current
    // image asked for, and only if the image really carries one.
    if ((v & 2) != 0 && image.id.system == PCR_CODE_TONE && image.id.value != 0) {
        dev->current_id.value = image.id.value;
        dev->current_id.system = PCR_CODE_TONE;
        dev->status_word |= PCR_STATUS_CODE;
    }
}

// Accepts a level only once AmAddLock milliseconds have passed since the lockup report. Earlier
// readings are discarded without setting PCR_REPLY_SIGNAL, yet the line still counts as known, so
// the caller clears it.
void parse_signal(device* dev, BYTE v) {
    const DWORD now = pcr_common_now_tick();
    if (TickBefore(now, pcr_dword(dev, PCR_OPEN_TIME))) pcr_set_dword(dev, PCR_OPEN_TIME, now);
    const DWORD open_time = pcr_dword(dev, PCR_OPEN_TIME);
    // An open time of 0 means that no lockup report has come since the tune, so the level could
    // still belong to the previous frequency.
    if (open_time == 0 || TickDifference(now, open_time) < std::int32_t(dev->AmAddLock)) return;
    pcr_byte(dev, PCR_SIGNAL_COUNT)++;
    dev->signal = v;
    dev->link_control_1 |= PCR_REPLY_SIGNAL;
}

// One line carries 16 points and the position of the first. With position 30 hex the points go to
// 48 through 63 and bit 3 is set in the chunk word, so a reader can tell which parts of the
// picture have arrived.
bool parse_scope(device* dev, const char* line, std::size_t length, bool store) {
    if (line[1] != 'E' || line[2] != '1' || length < 37) return false;
    const BYTE first = pcr_hex_pair(line + 3);
    if (store) {
        BYTE* data = pcr_scope_data(dev);
        // The BYTE cast wraps the position at 256: a line starting at F8 hex writes 248 to 255 and
        // then 0 to 7.
        for (int i = 0; i < 16; ++i)
            data[BYTE(first + i)] = pcr_hex_pair(line + 5 + 2 * i);
        pcr_set_word(dev, PCR_SCOPE_CHUNKS, WORD(pcr_word(dev, PCR_SCOPE_CHUNKS) | 1u << (first / 16)));
        dev->status_word |= PCR_STATUS_SCOPE;
    }
    return true;
}

} // namespace

// Answers whether the line was understood, which is what tells the caller to clear it. With
// store_scope false a scope line is still recognised but its points are not kept.
bool pcr_parse_reply(device* t, const pcr_receiver& rx, const char* line, std::size_t length,
                     bool store_scope) {
    if (length < 4) return false;
    // In the four-character replies the value is the last two digits. For 'N' lines it is ignored,
    // since parse_scope reads its own fields.
    const BYTE v = pcr_hex_pair(line + 2);
    bool known = true;
    switch (line[0]) {
    case 'G':
        // The two acknowledge bytes are set as a pair, so one of them is always cleared when the
        // other is set. Both at 0 means no answer yet, the state pcr_send_char leaves at a
        // command's end.
        if (line[1] == '0' && line[2] == '0' && (line[3] == '0' || line[3] == '1')) {
            pcr_byte(t, PCR_ACK_OK) = line[3] == '0' ? 0xFF : 0;
            pcr_byte(t, PCR_ACK_REFUSED) = line[3] == '1' ? 0xFF : 0;
        } else if (line[1] == '2') {
            pcr_byte(t, PCR_G2_VALUE) = v;
            t->link_control_1 |= PCR_REPLY_G2;
        } else if (line[1] == 'D') {
            pcr_byte(t, PCR_GD_VALUE) = v;
            t->link_control_1 |= PCR_REPLY_GD;
        } else if (line[1] == 'E') {
            t->Locale = v;
            t->link_control_1 |= PCR_REPLY_GE;
        } else {
            known = false;
        }
        break;
    case 'H':
        if (line[1] == '1') {
            pcr_byte(t, PCR_POWER_STATE) = v;
            t->link_control_1 |= PCR_REPLY_POWER;
        } else if (line[1] == '9') {
            parse_scan_status(t, rx, v);
        } else {
            known = false;
        }
        break;
    case 'I':
        switch (line[1]) {
        case '0':
            parse_squelch_status(t, v);
            break;
        case '1':
            parse_signal(t, v);
            break;
        case '2':
            pcr_byte(t, PCR_I2_VALUE) = v;
            t->link_control_1 |= PCR_REPLY_I2;
            break;
        case '3':
            // Only the low four bits choose the digit: a value of 1B hex is 27, and 27 % 16 = 11
            // gives 'B'. The stored character is never 0, so 0 can mean that no digit is waiting.
            pcr_byte(t, PCR_DTMF_CHAR) = BYTE(pcr_dtmf_digits[v % 16]);
            t->link_control_1 |= PCR_REPLY_DTMF;
            break;
        default:
            known = false;
        }
        break;
    case 'N':
        known = parse_scope(t, line, length, store_scope);
        break;
    default:
        known = false;
    }
    // Must come after the parsing, because a scan status of 16 sends a query whose end character
    // may clear reply_flag again; the flag has to end up set for the line just taken.
    if (known) pcr_reply_taken(t, rx);
    return known;
}

// ---- VFO write -----------------------------------------------------------------------------

BYTE pcr_normalise_filter(const pcr_receiver& rx, BYTE modulation, BYTE filter) {
    const char mode = rx.modes[modulation & 15];
    if (rx.filter_rule == pcr_filter_rule::pcr100) {
        if (mode == '6') return filter == 1 || filter == 2 ? filter : 1;
        return filter == 2 ? 0 : filter;
    }
    switch (mode) {
    case '2':
        return filter == 0 || filter == 1 || filter == 3 || filter == 4 ? filter : 4;
    case '4':
    case '7':
        // These modes pass any filter number through; pcr_write_vfo reduces it modulo the length
        // of the filter table before using it.
        return filter;
    case '5':
    case '8':
        return filter == 0 || filter == 1 || filter == 4 ? filter : 0;
    case '6':
        return filter == 1 || filter == 2 ? filter : 2;
    default: // '0', '1', '3'
        return filter == 3 || filter == 4 ? filter : 3;
    }
}

// An image of all FF bytes differs from ordinary settings, so the next pcr_write_vfo sends them in
// full. It is used where the radio's real state may no longer match the image.
void pcr_forget_image(device* dev) {
    std::memset(&dev->current_vfo, 0xFF, sizeof dev->current_vfo);
}

namespace {

// A "J" command and the pause the radio wants after it.
void send_j(device* dev, const pcr_receiver& rx, const char* name, BYTE value, WORD* result) {
    pcr_send_command(dev, rx, name, value);
    pcr_queue_command_delay(dev);
    *result |= 1;
}

// Volume or squelch: a record flag makes its level the driver's setting; a record without its
// own level gets the setting.
void write_level(device* dev, const pcr_receiver& rx, scan_vfo_record* record, BYTE* level, BYTE image_level,
                 WORD sets_flag, WORD own_flag, std::size_t setting, std::size_t pending, const char* name,
                 WORD* result) {
    // The flag is a one-time request: it is removed once the level has become the setting, so
    // writing the same record again does not override a setting changed in between.
    if ((record->flags & sets_flag) != 0) {
        pcr_byte(dev, setting) = *level;
        record->flags = WORD(record->flags & ~sets_flag);
    }
    if ((record->flags & own_flag) == 0) *level = pcr_byte(dev, setting);
    if (*level != image_level) {
        send_j(dev, rx, name, *level, result);
        // A level has just gone out, so the hooks need not send one again.
        pcr_byte(dev, pending) = 0;
    }
}

bool j8_enabled(device* dev, const pcr_receiver& rx) {
    if (!rx.j8_group) return false;
    // The PCR-2500 keeps its GD bits in the status flags.
    return rx.gd_in_flags ? (dev->status_flags & 1) != 0 : (pcr_byte(dev, PCR_GD_VALUE) & 1) != 0;
}

// Modulations the receiver lacks fall back to FM. Where the GD bits are kept in the status flags,
// MOD_FM_N also needs bit 8 there.
BYTE receiver_modulation(device* dev, const pcr_receiver& rx, BYTE modulation) {
    if (modulation > rx.highest_mode) return MOD_FM;
    if (rx.gd_in_flags && modulation == MOD_FM_N && (dev->status_flags & 8) == 0) return MOD_FM;
    return modulation;
}

} // namespace

// Sends only what differs from current_vfo, the image of what the radio was last given, and then
// makes the record the new image. The result is 0 when nothing was sent, with bit 1 for settings
// and bit 2 for a tune command; pcr_tune relies on the 0 to skip the lockup. The record is changed
// on the way: levels, modulation and filter are replaced by the values in use.
WORD pcr_write_vfo(device* dev, const pcr_receiver& rx, scan_vfo_record* record) {
    scan_vfo_record& image = dev->current_vfo;
    WORD result = 0;

    const bool record_tone = record->id.system == PCR_CODE_TONE;
    const bool image_tone = image.id.system == PCR_CODE_TONE;
    // Two records without a tone count as equal if their values agree, even when their code
    // systems differ, since the radio gets index 0 for both.
    if (record_tone != image_tone || record->id.value != image.id.value) {
        const BYTE index = record_tone && record->id.value != 0 ? pcr_tone_index(record->id.value) : 0;
        send_j(dev, rx, rx.tone, index, &result);
        pcr_byte(dev, PCR_TONE_INDEX) = index;
    }
    if (rx.flag_0 != nullptr && ((record->flags ^ image.flags) & PCR_VFO_FLAG_J50) != 0)
        send_j(dev, rx, rx.flag_0, (record->flags & PCR_VFO_FLAG_J50) != 0 ? 1 : 0, &result);
    if (record->attenuation != image.attenuation)
        send_j(dev, rx, rx.attenuation, record->attenuation != 0 ? 1 : 0, &result);
    if (rx.byte_97 != nullptr && pcr_vfo_byte(record, PCR_VFO_J4D) != pcr_vfo_byte(&image, PCR_VFO_J4D))
        send_j(dev, rx, rx.byte_97, pcr_vfo_byte(record, PCR_VFO_J4D) != 0 ? 1 : 0, &result);
    // The command's sense is the reverse of the field's: an agc of 0 sends 1.
    if (rx.inverted_92 != nullptr && record->agc != image.agc)
        send_j(dev, rx, rx.inverted_92, record->agc == 0 ? 1 : 0, &result);
    write_level(dev, rx, record, &record->volume, image.volume, PCR_VFO_VOLUME_SETS, PCR_VFO_OWN_VOLUME,
                PCR_VOLUME_SETTING, PCR_VOLUME_PENDING, rx.volume, &result);
    write_level(dev, rx, record, &record->squelch_level, image.squelch_level, PCR_VFO_SQUELCH_SETS,
                PCR_VFO_OWN_SQUELCH, PCR_SQUELCH_SETTING, PCR_SQUELCH_PENDING, rx.squelch, &result);
    if (j8_enabled(dev, rx)) {
        const WORD kind = pcr_vfo_word(*record, PCR_VFO_SQUELCH_KIND);
        // Only bit 40 hex of the squelch kind matters for this switch; a change in its other bits
        // sends nothing.
        if (((kind ^ pcr_vfo_word(image, PCR_VFO_SQUELCH_KIND)) & 0x40) != 0) {
            send_j(dev, rx, "J81", (kind & 0x40) != 0 ? 1 : 0, &result);
            if ((kind & 0x40) != 0) {
                // The two commands that follow must go out with the switch.
                pcr_set_vfo_word(&image, PCR_VFO_J82, WORD(~pcr_vfo_word(*record, PCR_VFO_J82)));
                // A complement can never equal its original, so the comparisons below are bound to
                // find a difference.
                pcr_set_vfo_word(&image, PCR_VFO_J83, WORD(~pcr_vfo_word(*record, PCR_VFO_J83)));
            }
        }
        if (pcr_vfo_word(*record, PCR_VFO_J82) != pcr_vfo_word(image, PCR_VFO_J82))
            send_j(dev, rx, "J82", BYTE(pcr_vfo_word(*record, PCR_VFO_J82)), &result);
        if (pcr_vfo_word(*record, PCR_VFO_J83) != pcr_vfo_word(image, PCR_VFO_J83))
            send_j(dev, rx, "J83", pcr_vfo_word(*record, PCR_VFO_J83) != 0 ? 1 : 0, &result);
    }
    // Both are settled before the comparison and written back to the record, so the image holds
    // what the radio really got. The modulation must come first because the allowed filters depend
    // on it.
    record->modulation = receiver_modulation(dev, rx, record->modulation);
    record->bandwidth = pcr_normalise_filter(rx, record->modulation, record->bandwidth);
    if (record->frequency != image.frequency || record->modulation != image.modulation ||
        record->bandwidth != image.bandwidth) {
        DWORD frequency = record->frequency;
        // An out-of-range frequency is replaced only in the text that is sent; the record and the
        // image keep the requested one. A highest of 0 turns the range check off.
        if (rx.highest != 0 && (frequency < rx.lowest || frequency > rx.highest)) frequency = 144000000;
        const std::size_t filters = std::strlen(rx.filters);
        char text[32];
        // Frequency, mode and filter always travel together. For 145500000 Hz with mode '5' and
        // filter '3' the text after the prefix is 0145500000, 05, 03, 00, written without gaps.
        std::snprintf(text, sizeof text, "%s%010lu0%c0%c00", rx.tune, static_cast<unsigned long>(frequency),
                      rx.modes[record->modulation & 15], rx.filters[record->bandwidth % filters]);
        pcr_send_text(dev, rx, text);
        result |= 2;
    }
    if (rx.offset_86 != nullptr && pcr_vfo_word(*record, PCR_VFO_J43) != pcr_vfo_word(image, PCR_VFO_J43)) {
        // The stored offset is signed while the command takes an unsigned byte centred on 128:
        // -128 sends 0, 0 sends 128, and 300 is first limited to 127 and sends 255.
        int value = std::int16_t(pcr_vfo_word(*record, PCR_VFO_J43));
        if (value < -128) value = -128;
        if (value > 127) value = 127;
        pcr_send_command(dev, rx, rx.offset_86, BYTE(value + 128));
        pcr_queue_command_delay(dev);
        result |= 1;
    }
    if (rx.end_mark) pcr_send_char(dev, rx, '.');
    // Copies the whole record, including fields that produced no command, because the hooks later
    // read flags, volume and frequency from the image.
    std::memcpy(&image, record, sizeof image);
    return result;
}

// ---- Scan hooks ----------------------------------------------------------------------------

namespace {

// A channel with a tone or with the J50 flag gets 2000 ms for its report before it counts as
// silent; the others get 500 ms.
DWORD status_timeout(device* dev) {
    return pcr_byte(dev, PCR_TONE_INDEX) != 0 || (dev->current_vfo.flags & PCR_VFO_FLAG_J50) != 0 ? 2000
                                                                                                  : 500;
}

void reset_readings(device* dev) {
    pcr_byte(dev, PCR_SIGNAL_COUNT) = 0;
    dev->squelch_open = 0;
    dev->signal = 0;
    dev->link_control_2 = 0;
    clear_code(dev);
}

// The current image tuned again after the radio's status went missing.
void retune_after_silence(device* dev, const pcr_receiver& rx, scan_engine* engine) {
    // The silence is measured from driver_word, which pcr_tune sets to the time of the tune, so a
    // retune starts a new waiting time and cannot repeat on every call.
    if (since_poll(dev, pcr_common_now_tick()) < status_timeout(dev)) return;
    // Works on a copy because pcr_tune modifies its record and compares it with the image. With
    // nothing changed no VFO command goes out, but the scan status is still 0 after a tune, so the
    // lockup command is sent again.
    scan_vfo_record again = dev->current_vfo;
    pcr_tune(dev, rx, engine, &again, false);
}

void send_lockup_off(device* dev, const pcr_receiver& rx) {
    pcr_send_text(dev, rx, rx.lockup_off);
    if (rx.end_mark) pcr_send_char(dev, rx, '.');
    pcr_byte(dev, PCR_LOCKUP_ARMED) = 0;
}

// A pending level: its command name, an end mark where the receiver has one, the digits.
void send_pending_level(device* dev, const pcr_receiver& rx, const char* name, std::size_t setting,
                        BYTE* image_level) {
    pcr_send_text(dev, rx, name);
    if (rx.end_mark) pcr_send_char(dev, rx, '.');
    pcr_send_hex(dev, rx, pcr_byte(dev, setting));
    *image_level = pcr_byte(dev, setting);
}

// Sends the pending volume (and, when `squelch_too`, the pending squelch); answers whether one
// went.
bool pcr_common_send_pending(device* dev, const pcr_receiver& rx, bool squelch_too, bool one_only) {
    bool sent = false;
    if (pcr_byte(dev, PCR_VOLUME_PENDING) != 0) {
        send_pending_level(dev, rx, rx.volume, PCR_VOLUME_SETTING, &dev->current_vfo.volume);
        pcr_byte(dev, PCR_VOLUME_PENDING) = 0;
        sent = true;
        if (one_only) return true;
    }
    if (squelch_too && pcr_byte(dev, PCR_SQUELCH_PENDING) != 0) {
        send_pending_level(dev, rx, rx.squelch, PCR_SQUELCH_SETTING, &dev->current_vfo.squelch_level);
        pcr_byte(dev, PCR_SQUELCH_PENDING) = 0;
        sent = true;
    }
    return sent;
}

} // namespace

// Writes the record and asks the radio for a lockup report, which pcr_lockup_hook then waits for.
// It answers 0 when the tune was started and FFFF hex when it was refused, in which case nothing
// was sent and the caller may try again.
WORD pcr_tune(device* dev, const pcr_receiver& rx, scan_engine* engine, scan_vfo_record* record,
              bool forced) {
    // Commands are not piled onto a link that still has traffic. forced overrides only the
    // running-sequence check, never the busy link.
    if (pcr_link_busy(dev) || (!forced && dev->driver_state != 0)) return 0xFFFF;
    if (engine != nullptr && engine->kind == ENGINE_KIND_MEAS) record->id.system = PCR_CODE_NO_TONE_SQUELCH;
    DWORD lockup;
    if (rx.short_lockups) {
        // The distance has to be taken before pcr_write_vfo, which overwrites the image's
        // frequency. From 145500000 to 145525000 is 25000, so 10 ms will do; a jump of 100000 or
        // more gets 30 ms.
        const DWORD from = dev->current_vfo.frequency;
        const DWORD distance = record->frequency > from ? record->frequency - from : from - record->frequency;
        lockup = distance > 99999 ? 30 : 10;
    } else {
        if (record->lockup < dev->MinLockup) record->lockup = dev->MinLockup;
        lockup = record->lockup;
    }
    const WORD sent = pcr_write_vfo(dev, rx, record);
    const BYTE status = pcr_byte(dev, PCR_SCAN_STATUS);
    const DWORD now = pcr_common_now_tick();
    if (sent == 0 && (status == 1 || status == 16)) {
        // Nothing changed and the radio's state is still known: no lockup report to wait for.
        reset_readings(dev);
        // Poses as a fresh status report, so the lockup hook finishes on its first call using the
        // status already held.
        dev->link_control_1 = PCR_REPLY_SCAN_STATUS;
        if (engine != nullptr) engine->next_sample_tick = now + record->lockup;
        return 0;
    }
    if (rx.short_lockups) record->lockup = WORD(lockup);
    // The command counts in steps of 2 ms, added to 80 hex and kept between 1 and 127. A lockup of
    // 30 sends 8F, 10 sends 85, and anything from 254 up sends FF.
    DWORD n = lockup / 2;
    if (n < 1) n = 1;
    if (n > 127) n = 127;
    pcr_send_command(dev, rx, rx.lockup, BYTE(0x80 + n));
    if (rx.end_mark) pcr_send_char(dev, rx, '.');
    pcr_byte(dev, PCR_LOCKUP_ARMED) = 0xFF;
    // The previous channel's status, readings and reply bits must go before an answer can arrive,
    // or the hooks would take them for the new channel. The open time of 0 also makes parse_signal
    // reject levels until the report comes.
    pcr_byte(dev, PCR_SCAN_STATUS) = 0;
    reset_readings(dev);
    dev->link_control_1 = 0;
    pcr_set_dword(dev, PCR_OPEN_TIME, 0);
    dev->driver_word = now;
    pcr_set_dword(dev, PCR_PHASE_TIME, now);
    if (engine != nullptr) {
        const port_slot* slot = slot_of(dev);
        // FFFF hex in Baud stands for 115200.
        const DWORD baud = dev->Baud == 0xFFFF ? 115200 : dev->Baud;
        const DWORD t = pcr_transmit_time_us(slot != nullptr ? slot->snapshot.tx_count : 0, baud);
        // The radio cannot start before the queue has gone out, so that time is added. Thirty
        // items at 38400 baud take 8595 microseconds; with a lockup of 30 the first look comes at
        // now + 30 + 8 + 2.
        engine->next_sample_tick = now + lockup + t / 1000 + 2;
    }
    return 0;
}

// Answers 1 while the channel is still settling and 0 once its state is known. A missing report
// leads to a retune after status_timeout; a report with an unexpected value just keeps waiting.
WORD pcr_lockup_hook(device* dev, const pcr_receiver& rx, scan_engine* engine) {
    if ((dev->link_control_1 & PCR_REPLY_SCAN_STATUS) != 0) {
        const BYTE status = pcr_byte(dev, PCR_SCAN_STATUS);
        if (status == 1) {
            dev->squelch_open = 0;
            dev->squelch_sample_counter = 0;
        } else if (status == 16) {
            // The radio has already judged the squelch open, so both counters start at the
            // required number of observations and the scan need not collect them again.
            dev->sample_counter = dev->ObsReqd;
            dev->squelch_open = 0xFF;
            dev->squelch_sample_counter = dev->ObsReqd;
        } else if (!(status == 0 && rx.status0_ends_lockup)) {
            return 1;
        }
        // Starts the count of signal readings at 0 for the stay on this channel.
        pcr_byte(dev, PCR_SIGNAL_COUNT) = 0;
        return 0;
    }
    retune_after_silence(dev, rx, engine);
    return 1;
}

// Runs repeatedly while the scan stays on a channel: it turns new replies into counts and
// averages, sends pending levels, keeps the polling going and answers with the squelch state.
// Measuring scans first have to pass the status checks below and leave early until they do.
WORD pcr_watch_hook(device* dev, const pcr_receiver& rx, scan_engine* engine, void (*recover)(device*)) {
    if (engine != nullptr && engine->kind == ENGINE_KIND_MEAS) {
        if ((dev->link_control_1 & PCR_REPLY_SCAN_STATUS) == 0) {
            retune_after_silence(dev, rx, engine);
            return 0;
        }
        const BYTE status = pcr_byte(dev, PCR_SCAN_STATUS);
        if (rx.meas_all_go_on) {
            if (status != 0 && status != 1 && status != 16) return 0;
        } else {
            if (status == 1 || (status == 0 && rx.meas_status0_resets)) {
                // A closed channel is finished at once: the observations are filled up to the
                // required number with a signal sum of 0, so no reading has to be waited for.
                engine->signal_obs = dev->ObsReqd;
                engine->signal_sum = 0;
                engine->avg_signal = 0;
                if (pcr_byte(dev, PCR_LOCKUP_ARMED) != 0) {
                    pcr_send_text(dev, rx, rx.lockup_off);
                    pcr_send_char(dev, rx, '.');
                    pcr_byte(dev, PCR_LOCKUP_ARMED) = 0;
                }
                return 0;
            }
            if (status != 16) return 0;
        }
    }

    if ((dev->link_control_1 & PCR_REPLY_SQUELCH) != 0) {
        // With the J50 flag an open squelch is not enough; the radio must also have set bit 2 of
        // its squelch status, otherwise the channel counts as closed.
        if ((dev->current_vfo.flags & PCR_VFO_FLAG_J50) != 0 && dev->driver_byte == 0) dev->squelch_open = 0;
        // The squelch bit is not cleared here, so each later call counts another sample of the
        // last known state. The signal bit below is cleared, so one reading enters the average
        // only once.
        dev->sample_counter = counted_up(dev->sample_counter);
        if (dev->squelch_open != 0) dev->squelch_sample_counter = counted_up(dev->squelch_sample_counter);
    }
    if ((dev->link_control_1 & PCR_REPLY_SIGNAL) != 0) {
        dev->link_control_1 &= ~DWORD(PCR_REPLY_SIGNAL);
        if (dev->squelch_open != 0) {
            if (engine != nullptr) {
                const BYTE signal = dev->signal;
                engine->signal_sum += signal;
                // Counted before the division, so a count that starts at 0 divides the first
                // reading by 1.
                engine->signal_obs++;
                engine->avg_signal = BYTE(engine->signal_sum / engine->signal_obs);
                if (signal < engine->signal_min) engine->signal_min = signal;
                if (signal > engine->signal_max) engine->signal_max = signal;
            }
            if (rx.signal_counts_open) dev->squelch_sample_counter = counted_up(dev->squelch_sample_counter);
        }
    }
    // Lockup reports are ended once per tune; send_lockup_off clears the flag, so later calls skip
    // it.
    if (pcr_byte(dev, PCR_LOCKUP_ARMED) != 0) send_lockup_off(dev, rx);
    pcr_common_send_pending(dev, rx, true, false);
    const DWORD now = pcr_common_now_tick();
    if (rx.poll_always) {
        if (since_poll(dev, now) >= 250) {
            pcr_send_text(dev, rx, rx.watch_poll);
            dev->driver_word = now;
        }
    } else if (pcr_byte(dev, PCR_RECOVERING) == 0) {
        if (pcr_byte(dev, PCR_POWER_STATE) != 0) {
            // The comparison below is strictly greater, which makes the intervals 250 ms and, with
            // bit 8 in Flags, 500 ms.
            const DWORD interval = (dev->Flags & 0x08) != 0 ? 499 : 249;
            if (since_poll(dev, now) > interval) {
                pcr_send_text(dev, rx, rx.watch_poll);
                dev->driver_word = now;
            }
        } else if (recover != nullptr) {
            // A power state of 0 means that polling would go unanswered, so the family's own
            // recovery takes over where there is one.
            recover(dev);
        }
    }
    return dev->squelch_open;
}

DWORD pcr_decoder_hook(device* dev, scan_engine* engine) {
    const BYTE digit = pcr_byte(dev, PCR_DTMF_CHAR);
    if (digit != 0 && engine != nullptr) {
        dev->status_word |= PCR_STATUS_DTMF;
        // A tick of 0 marks that no digit has come yet, so only the first digit of a sequence sets
        // the time.
        if (engine->dtmf_tick == 0) engine->dtmf_tick = pcr_common_now_tick();
        // The first zero is the end of the digits so far. When all places are taken the digit is
        // lost, but it is still consumed below.
        for (char& slot : engine->dtmf_digits)
            if (slot == 0) {
                slot = char(digit);
                break;
            }
        // Clearing the character keeps one received digit from being added again on the next call.
        // Without an engine it stays waiting.
        pcr_byte(dev, PCR_DTMF_CHAR) = 0;
    }
    return dev->current_id.value;
}

// ---- Hooks by op ----------------------------------------------------------------------------

pcr_hook pcr_hook_of_op(int op) {
    if (op >= DRV_SECOND_MODE_BASE) {
        const int mode = op - DRV_SECOND_MODE_BASE;
        return mode == SCAN_MODE_HIT || mode == SCAN_MODE_FOLLOW || mode == SCAN_MODE_TONE_WAIT ||
                       mode == SCAN_MODE_TONE_RECHECK
                   ? pcr_hook::decoder
                   : pcr_hook::none;
    }
    switch (op - DRV_SCAN_MODE_BASE) {
    case 1:
    case 9:
        return pcr_hook::tune;
    case 3:
    case 4:
    case 25:
    case 30:
    case 36:
        return pcr_hook::lockup;
    case 5:
    case 6:
    case 7:
    case 8:
    case 11:
    case 12:
    case 13:
    case 14:
    case 20:
    case 21:
    case 22:
    case 26:
    case 27:
    case 31:
    case 32:
    case 33:
        return pcr_hook::watch;
    default:
        return pcr_hook::none;
    }
}

WORD pcr_run_hook(device* dev, const pcr_receiver& rx, int op, scan_engine* engine, scan_vfo_record* record,
                  void (*recover)(device*)) {
    if (op < DRV_SCAN_MODE_BASE) return SCAN_OK;
    switch (pcr_hook_of_op(op)) {
    case pcr_hook::tune:
        // A missing record gets the same answer as a tune refused for a busy link.
        if (record == nullptr) return 0xFFFF;
        return pcr_tune(dev, rx, engine, record, false);
    case pcr_hook::lockup:
        return pcr_lockup_hook(dev, rx, engine);
    case pcr_hook::watch:
        return pcr_watch_hook(dev, rx, engine, recover);
    case pcr_hook::decoder: {
        // A code whose low 16 bits are 0 still holds the channel.
        const DWORD value = pcr_decoder_hook(dev, engine);
        // The answer has only 16 bits, so a code such as 10000 hex would be cut to 0 and look like
        // no code; it answers 1 instead.
        return value == 0 ? 0 : WORD(value) != 0 ? WORD(value) : 1;
    }
    default:
        return SCAN_OK;
    }
}

// ---- Entry helpers -------------------------------------------------------------------------

namespace {

// A volume or squelch level from the op's 16-bit value (negative: the default), sent at the
// next hook.
void pcr_common_set_level(device* dev, void* pointer, std::size_t setting, std::size_t pending,
                          BYTE fallback) {
    // The pointer argument carries the number itself and is never dereferenced. Its low 16 bits
    // are read as signed, so FFFF hex is -1 and selects the default.
    const short value = short(WORD(reinterpret_cast<std::uintptr_t>(pointer)));
    pcr_byte(dev, setting) = value < 0 ? fallback : BYTE(value);
    pcr_byte(dev, pending) = 0xFF;
}

} // namespace

// Handles the ops that are alike in all families. False means the op is not one of these and the
// caller must deal with it; true means it was handled, with the outcome or the value asked for in
// status. What pointer holds depends on the op: a record, a text or a plain number.
bool pcr_common_op(device* dev, const pcr_receiver& rx, int op, void* pointer, WORD* status) {
    *status = SCAN_OK;
    scan_vfo_record* record = static_cast<scan_vfo_record*>(pointer);
    switch (op) {
    case DRV_VFO_WRITE:
        // Ends a lockup report; the write answers at once.
        pcr_send_text(dev, rx, rx.lockup_off);
        // No lockup report will follow this write, so the settling time starts here; with the open
        // time left at 0, parse_signal would discard each level.
        pcr_set_dword(dev, PCR_OPEN_TIME, pcr_common_now_tick());
        if (record != nullptr) pcr_write_vfo(dev, rx, record);
        device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, 0);
        return true;
    case DRV_SPECTRUM:
        // Without a record the request left from an earlier call is checked instead. The check
        // comes before anything is copied or started, so a bad request leaves the stored one
        // alone.
        if (!pcr_sweep_request_valid(record != nullptr ? record : &dev->requested_vfo)) {
            *status = SCAN_E_BAD_ARGUMENT;
            return true;
        }
        driver_copy_record(&dev->requested_vfo, record);
        *status = driver_command_start(dev, PCR_STATE_SWEEP_ENTRY, rx.step);
        return true;
    case DRV_MONITOR:
        driver_copy_record(&dev->requested_vfo, record);
        dev->driver_state = PCR_STATE_MONITOR;
        pcr_arm(dev, rx, 101);
        return true;
    case DRV_RAW_COMMAND:
        *status = pcr_raw_start(dev, rx, static_cast<const char*>(pointer));
        return true;
    case DRV_MEM_READ:
    case DRV_MEM_WRITE:
    case DRV_OP_8:
    case DRV_VFO_TO_MEM:
    case DRV_MEM_TO_VFO:
    case DRV_CHECK_CHANNEL:
        *status = SCAN_E_NOT_SUPPORTED;
        return true;
    case DRV_VFO_READ:
        driver_copy_record(&dev->current_vfo, pointer);
        device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, 0);
        return true;
    case DRV_STOP:
        device_step_stop(dev);
        return true;
    case DRV_BREAK:
        // Only leaves a request: the sweep or monitor step finds it on its next run and ends in an
        // orderly way. In other states the op has no effect, so no stale request is left for a
        // later sequence.
        if (aborted_state(dev->driver_state)) dev->stop_request = 0xFF;
        return true;
    case DRV_GET_VOLUME:
        *status = dev->current_vfo.volume;
        return true;
    case DRV_SET_VOLUME:
        pcr_common_set_level(dev, pointer, PCR_VOLUME_SETTING, PCR_VOLUME_PENDING, 100);
        return true;
    case DRV_GET_SQUELCH:
        *status = pcr_byte(dev, PCR_SQUELCH_SETTING);
        return true;
    case DRV_SET_SQUELCH:
        pcr_common_set_level(dev, pointer, PCR_SQUELCH_SETTING, PCR_SQUELCH_PENDING, 64);
        return true;
    case DRV_GET_MUTE:
        *status = pcr_byte(dev, PCR_MUTED);
        return true;
    case DRV_SET_MUTE: {
        BYTE& muted = pcr_byte(dev, PCR_MUTED);
        if (BYTE(reinterpret_cast<std::uintptr_t>(pointer)) != 0) {
            // Saved only on the change from unmuted to muted. A second mute would otherwise store
            // the 0 set below and lose the real volume.
            if (muted == 0) pcr_byte(dev, PCR_SAVED_VOLUME) = dev->current_vfo.volume;
            dev->current_vfo.volume = 0;
            muted = 0xFF;
        } else {
            // Unmuting without a mute must not bring back an old saved volume.
            if (muted == 0) return true;
            dev->current_vfo.volume = pcr_byte(dev, PCR_SAVED_VOLUME);
            muted = 0;
        }
        pcr_byte(dev, PCR_VOLUME_PENDING) = 0xFF;
        return true;
    }
    default:
        return false;
    }
}

WORD pcr_entry_rest_run(device* dev, const pcr_receiver& rx, int op, scan_engine* engine,
                        scan_vfo_record* record, const pcr_entry_rest& rest) {
    switch (op) {
    case DRV_CLOSE:
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_CONTROL:
        return SCAN_OK;
    case DRV_SCOPE_CONTROL:
        // The null record is refused before has_scope is asked, so that case gets its own error
        // code.
        if (record == nullptr) return SCAN_E_BAD_ARGUMENT;
        if (!rest.has_scope(dev)) return SCAN_E_NULL_BUFFER;
        return pcr_scope_control(dev, rx, record, rest.scope_line_end_on);
    default:
        return pcr_run_hook(dev, rx, op, engine, record, rest.recover);
    }
}

// A request with a nonzero frequency turns the scope on and one with 0 turns it off; the frequency
// itself is not sent. On success the answer is the device number, not SCAN_OK.
WORD pcr_scope_control(device* dev, const pcr_receiver& rx, const scan_vfo_record* request,
                       bool line_end_on) {
    if (request == nullptr) return SCAN_E_BAD_ARGUMENT;
    pcr_send_text(dev, rx, rx.lockup_off);
    if (request->frequency != 0) {
        char text[48];
        // The text has a fixed width, so hang and dwell are cut to one byte and the step to eight
        // decimal digits. Hang 32, dwell 10 and step 12500 give ME00001, 20, 0A, 01, 00012500,
        // written without gaps.
        std::snprintf(text, sizeof text, "ME00001%02X%02X01%08lu", unsigned(request->hang & 0xFF),
                      unsigned(request->dwell & 0xFF),
                      static_cast<unsigned long>(request->step % 100000000u));
        pcr_send_text(dev, rx, text);
        if (line_end_on) pcr_send_text(dev, rx, "\r\n");
        pcr_byte(dev, PCR_SCOPE_ON) = 0xFF;
    } else {
        pcr_send_text(dev, rx, PCR_SCOPE_OFF);
        pcr_send_text(dev, rx, "\r\n");
        pcr_byte(dev, PCR_SCOPE_ON) = 0;
    }
    // Forgets which chunks had arrived, so points from the earlier setting are not taken for a
    // complete new picture.
    pcr_set_word(dev, PCR_SCOPE_CHUNKS, 0);
    return dev->device_number;
}

// ---- Raw command ---------------------------------------------------------------------------

namespace {

// The raw command's text is kept apart from the command echo, which the sending overwrites:
// one buffer per device number (0 for a record that is not in a device slot).
struct pcr_common_raw_command {
    char text[PCR_LINE_SIZE];
    WORD position;
};
pcr_common_raw_command raw_commands[SCAN_MAX_DEVICES + 1];

pcr_common_raw_command& raw_of(const device* dev) {
    // A device number beyond the table shares entry 0, which keeps the index within the array.
    return raw_commands[dev->device_number <= SCAN_MAX_DEVICES ? dev->device_number : 0];
}

} // namespace

WORD pcr_raw_start(device* dev, const pcr_receiver& rx, const char* text) {
    // A text the buffer cannot hold whole is refused: a cut command could do something else.
    if (text == nullptr || strnlen(text, PCR_LINE_SIZE) >= PCR_LINE_SIZE) return SCAN_E_BAD_ARGUMENT;
    // Empties the receive queue so that a late answer to an earlier command cannot be taken for
    // the answer to this one.
    if (port_slot* slot = slot_of(dev))
        while (port_rx_get(&slot->snapshot) != PORT_RX_EMPTY) {
        }
    std::memset(dev->line_buffers, 0, PCR_LINE_SIZE);
    dev->receive_index = 0;
    dev->transmit_index = 0;
    dev->reply_flag = 0;
    dev->link_control_1 = 0;
    pcr_common_raw_command& raw = raw_of(dev);
    // The length check above guarantees that the text and its closing zero fit.
    std::strcpy(raw.text, text);
    raw.position = 0;
    dev->driver_state = 200;
    pcr_arm(dev, rx, 2);
    return SCAN_OK;
}

// Sends one character per step, then waits for a reply and repeats the whole text if none comes.
// The result is the delay before the next step, or -1 when the command is done. There is no limit
// on the repeats here; a reply or a stop ends them.
long pcr_raw_step(device* dev, const pcr_receiver& rx) {
    pcr_common_raw_command& raw = raw_of(dev);
    BYTE& state = dev->driver_state;
    switch (state) {
    case 200: {
        const char c = raw.position < PCR_LINE_SIZE ? raw.text[raw.position] : 0;
        if (c != 0) {
            raw.position++;
            pcr_send_char(dev, rx, c);
            return 1;
        }
        // The closing zero was reached. The wait is 500 ms at most, since a recognised reply
        // brings the next step forward.
        state = 201;
        return 500;
    }
    case 201:
        if (dev->reply_flag != 0) {
            device_command_done(dev);
            return -1;
        }
        // No reply came, so the position goes back to the start. With this wait, the 500 ms before
        // it and the 250 and 10 ms after it, an undisturbed repeat begins 1260 ms after the end of
        // the text.
        raw.position = 0;
        state = 202;
        return 500;
    case 202:
        state = 203;
        return 250;
    default: // 203: the text goes again
        dev->link_control_1 = 0;
        state = 200;
        return 10;
    }
}

// ---- Monitor and sweeps --------------------------------------------------------------------

bool pcr_take_abort(device* dev) {
    if (dev->stop_request == 0) return false;
    // The request is cleared as it is taken, so it ends this sequence only and not the next one.
    dev->stop_request = 0;
    device_command_done(dev);
    return true;
}

// Runs 150 and 151 once to set the radio up, then alternates between 152 and 153 until it is
// stopped. It never finishes by itself.
long pcr_monitor_step(device* dev, const pcr_receiver& rx, const char* scope_off, bool*) {
    if (pcr_take_abort(dev)) return -1;
    BYTE& state = dev->driver_state;
    switch (state) {
    case 150:
        send_lockup_off(dev, rx);
        pcr_set_dword(dev, PCR_OPEN_TIME, pcr_common_now_tick());
        state = 151;
        return 200;
    case 151:
        if (scope_off != nullptr) pcr_send_text(dev, rx, scope_off);
        // Forces a complete write, since the monitor cannot count on the radio still holding what
        // the image says.
        pcr_forget_image(dev);
        pcr_write_vfo(dev, rx, &dev->requested_vfo);
        state = 152;
        return rx.monitor_write_delay;
    case 152:
        if (pcr_byte(dev, PCR_VOLUME_PENDING) != 0 || pcr_byte(dev, PCR_SQUELCH_PENDING) != 0) {
            // Sends one level per step and stays in this state, so a waiting squelch follows 50 ms
            // after the volume and polling resumes only when neither is pending.
            pcr_common_send_pending(dev, rx, true, true);
            if (rx.end_mark) pcr_send_char(dev, rx, '.');
            return 50;
        }
        pcr_send_text(dev, rx, rx.monitor_poll);
        state = 153;
        return 200;
    case 153:
        state = 152;
        return 50;
    default:
        state = 0;
        return -1;
    }
}

// A step of 0 would keep the sweep on one frequency for ever, and an empty range would leave it
// nothing to measure.
bool pcr_sweep_request_valid(const scan_vfo_record* request) {
    return request != nullptr && request->step != 0 && request->low_limit < request->high_limit;
}

void pcr_sweep_start_event(device* dev, DWORD frequency) {
    scan_event_record& event = dev->event_being_built;
    std::memset(&event, 0, sizeof event);
    event.frequency = frequency;
    // The minimum starts at the top of the range so that the first sample replaces it; the maximum
    // starts at 0 from the clearing above.
    event.signal_min = 255;
}

// Adds the current reading to the event and answers true once the frequency is finished, meaning
// that the event is queued and the request has moved on to the next frequency. With a dwell of 3
// the first two calls answer false and the third true.
bool pcr_sweep_count_sample(device* dev) {
    scan_vfo_record& request = dev->requested_vfo;
    scan_event_record& event = dev->event_being_built;
    // With a hit limit, a level heard while the squelch is closed counts as no signal.
    if (request.hit_limit != 0 && dev->squelch_open == 0) dev->signal = 0;
    const BYTE signal = dev->signal;
    event.sample_count = WORD(event.sample_count + 1);
    if (signal > event.signal_max) event.signal_max = signal;
    if (signal < event.signal_min) event.signal_min = signal;
    // In the squelch mode the sum collects squelch_open, 0 or 255 per sample, so it shows how
    // often the squelch was open and not how strong the signal was.
    event.signal_sum += request.sum_squelch != 0 ? dev->squelch_open : signal;
    const WORD wanted = request.dwell != 0 ? request.dwell : 1;
    if (event.sample_count < wanted) return false;
    std::uint64_t stamp = 0;
    const int corrected = engine_precise_time(&stamp);
    event.time_stamp = stamp;
    event.flags = WORD((corrected != 0 ? 2 : 0) | (dev->squelch_open != 0 ? 1 : 0));
    device_event_push(dev, &event);
    // Sent after the push, so whoever receives the message finds the event already queued.
    device_notify(dev, WM_SCAN_DEVICE_EVENT, dev->device_number, 0);
    request.frequency += request.step;
    return true;
}

namespace {

void abort_sweep(device* dev, const pcr_receiver& rx) {
    pcr_send_text(dev, rx, rx.lockup_end);
}

} // namespace

// Starts in 105, which sets the radio up. Each frequency then goes through 100 (tune), 101 (wait
// for the lockup report) and, where a level is needed, 103 (wait for the signal), with 104 asking
// for further samples. Setting again together with a delay of 0 tells the caller that the next
// tune can be run at once.
long pcr_short_sweep_step(device* dev, const pcr_receiver& rx, const char* scope_off, bool* again) {
    BYTE& state = dev->driver_state;
    scan_vfo_record& request = dev->requested_vfo;
    // A stop that arrives before the setup has run is left standing and is taken on the next step.
    if (state != 105 && dev->stop_request != 0) {
        abort_sweep(dev, rx);
        pcr_take_abort(dev);
        return -1;
    }
    const DWORD now = pcr_common_now_tick();
    switch (state) {
    case 105:
        // Without a hit limit the sweep wants the squelch fully open. The own-level flag set next
        // keeps write_level from replacing this 0 with the user's setting.
        request.squelch_level = request.hit_limit != 0 ? pcr_byte(dev, PCR_SQUELCH_SETTING) : 0;
        request.flags |= PCR_VFO_OWN_SQUELCH;
        if (scope_off != nullptr) pcr_send_text(dev, rx, scope_off);
        pcr_forget_image(dev);
        pcr_write_vfo(dev, rx, &request);
        state = 100;
        return 100;
    case 100: {
        // A pending squelch is held back when there is no hit limit, because sending it would undo
        // the 0 chosen in the setup.
        pcr_common_send_pending(dev, rx, request.hit_limit != 0, false);
        DWORD lockup = 10;
        if (request.frequency < request.low_limit) {
            request.frequency = request.low_limit;
            lockup = 30;
        } else if (request.frequency >= request.high_limit) {
            // The high limit is not measured itself: from 144000000 to 144100000 in steps of 25000
            // the sweep takes four frequencies and then returns to the start. The long jump back
            // gets the longer lockup.
            request.frequency = request.low_limit;
            lockup = 30;
            // With a counter of 0 one pass is enough and the command ends here; any other value
            // makes the sweep start over, and the counter is not changed.
            if (request.lockout_counter == 0) {
                device_command_done(dev);
                return -1;
            }
        }
        char text[16];
        // The short tune carries only the frequency, as eight hex digits: 145500000 becomes
        // 08AC2760. Mode and filter stay as the setup wrote them.
        std::snprintf(text, sizeof text, "%s%08lX", rx.short_tune,
                      static_cast<unsigned long>(request.frequency));
        pcr_send_text(dev, rx, text);
        // The short tune bypasses pcr_write_vfo, so the image's frequency has to be kept in step
        // by hand.
        dev->current_vfo.frequency = request.frequency;
        pcr_send_command(dev, rx, rx.lockup, BYTE(0x80 + lockup / 2));
        pcr_byte(dev, PCR_LOCKUP_ARMED) = 0xFF;
        pcr_byte(dev, PCR_SCAN_STATUS) = 0;
        reset_readings(dev);
        dev->link_control_1 = 0;
        pcr_set_dword(dev, PCR_OPEN_TIME, 0);
        dev->driver_word = now;
        pcr_set_dword(dev, PCR_PHASE_TIME, now);
        pcr_sweep_start_event(dev, request.frequency);
        state = 101;
        return long(lockup);
    }
    case 101: {
        if ((dev->link_control_1 & PCR_REPLY_SCAN_STATUS) == 0) {
            // After 500 ms without a report the same frequency is tuned again; it has not been
            // advanced, so no point is skipped.
            if (since_poll(dev, now) >= 500) {
                state = 100;
                *again = true;
                return 0;
            }
            return 10;
        }
        const BYTE status = pcr_byte(dev, PCR_SCAN_STATUS);
        if (status == 1) {
            dev->squelch_open = 0;
        } else if (status == 16) {
            dev->squelch_open = 0xFF;
            pcr_send_text(dev, rx, rx.lockup_end);
        } else {
            // A report that is neither closed nor open is discarded, and the same frequency is
            // tried again after 500 ms.
            dev->link_control_1 &= ~DWORD(PCR_REPLY_SCAN_STATUS);
            state = 100;
            return 500;
        }
        // No level is needed when a closed squelch already counts as 0 or when only the squelch is
        // being summed, so the sample is taken straight from the report.
        if ((request.hit_limit != 0 && dev->squelch_open == 0) || request.sum_squelch != 0) {
            if (pcr_sweep_count_sample(dev)) {
                state = 100;
                *again = true;
                return 0;
            }
            state = 104;
            return request.hang;
        }
        state = 103;
        // Levels that arrive within AmAddLock of the report are rejected by parse_signal, so
        // looking earlier would be of no use.
        return dev->AmAddLock;
    }
    case 103:
        if ((dev->link_control_1 & PCR_REPLY_SIGNAL) != 0) {
            if (pcr_sweep_count_sample(dev)) {
                state = 100;
                *again = true;
                return 0;
            }
            state = 104;
            return request.hang;
        }
        // Looks for the level every 10 ms but repeats the query only after 50 ms, which covers a
        // lost or rejected answer without flooding the link.
        if (since_poll(dev, now) >= 50) {
            pcr_send_text(dev, rx, rx.signal_query);
            dev->driver_word = now;
        }
        return 10;
    case 104:
        dev->signal = 0;
        pcr_byte(dev, PCR_SIGNAL_COUNT) = 0;
        // The old reading's bit must go before the new query, or state 103 would count the same
        // level twice.
        dev->link_control_1 &= ~DWORD(PCR_REPLY_SIGNAL);
        pcr_send_text(dev, rx, rx.signal_query);
        dev->driver_word = now;
        state = 103;
        return 10;
    default:
        state = 0;
        return -1;
    }
}
