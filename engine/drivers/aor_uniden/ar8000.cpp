// The AR8000 driver.
#include "drivers/aor_uniden/ar8000.h"
#include "engine/device_fields.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_layer.h"
#include "core/port_slot.h"
#include "core/timer_queue.h"
#include "drivers/aor_uniden/aor_common.h"
#include "win/clock.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// Clients read the reply block in their copy of the record at the public offsets.
static_assert(DEVICE_FIELD_DRIVER_AREA + AR8000_AREA_SEARCH_LOWER == AR8000_FIELD_SEARCH_LOWER);
static_assert(DEVICE_FIELD_DRIVER_AREA + AR8000_AREA_SEARCH_UPPER == AR8000_FIELD_SEARCH_UPPER);
static_assert(DEVICE_FIELD_DRIVER_AREA + AR8000_AREA_BANK_MASK == AR8000_FIELD_LINK_MASK);
static_assert(DEVICE_FIELD_DRIVER_AREA + AR8000_AREA_BANK == AR8000_FIELD_BANK_INDEX);
static_assert(DEVICE_FIELD_DRIVER_AREA + AR8000_AREA_MEMORY_PROTECT == AR8000_FIELD_PROTECT);
static_assert(DEVICE_FIELD_DRIVER_AREA + AR8000_AREA_SETTING_VALUE == AR8000_FIELD_VALUE);
static_assert(DEVICE_FIELD_DRIVER_AREA + AR8000_AREA_MEMORY_TEXT == AR8000_FIELD_TEXT);
static_assert(DEVICE_FIELD_DRIVER_AREA + AR8000_AREA_SHORT_TEXT == AR8000_FIELD_NAME);
// The driver keeps the AU flag in the record's antenna member and the '+' of the ST token in agc,
// so both members must stay at the offsets published for clients.
static_assert(offsetof(device, current_vfo) + offsetof(scan_vfo_record, antenna) == AR8000_FIELD_VFO_AUTO);
static_assert(offsetof(device, current_vfo) + offsetof(scan_vfo_record, agc) == AR8000_FIELD_VFO_STEP_PLUS);
static_assert(offsetof(device, line_buffers) + AOR_RECEIVE_LINE_SIZE == DEVICE_FIELD_COMMAND_TEXT);

namespace {

// ---- Tables --------------------------------------------------------------------------------

// The MD digit sent for each modulation code.
constexpr aor_code ar8000_mode_digits[] = {
    {'1', MOD_FM},   {'2', MOD_AM},     {'0', MOD_FM_W},   {'3', MOD_USB},    {'4', MOD_LSB}, {'5', MOD_CW},
    {'3', MOD_RTTY}, {'3', MOD_FAX},    {'3', MOD_ECSS_U}, {'4', MOD_ECSS_L}, {'3', MOD_SSB}, {'1', MOD_FM_N},
    {'2', MOD_AM_N}, {'2', MOD_AM_SYN}, {'2', MOD_AM_W},   {'5', MOD_CW_N},
};

// The modulation of each MD digit the radio reports.
constexpr aor_code ar8000_reply_modes[] = {
    {'0', MOD_FM_W}, {'1', MOD_FM}, {'2', MOD_AM}, {'3', MOD_USB}, {'4', MOD_LSB}, {'5', MOD_CW},
};

constexpr driver_model_defaults ar8000_defaults = {9600, 3, 1, 40, 60, 0, 5, 50, 100, 2, 10000000};

constexpr WORD ar8000_sweep_min_sample_delay = 40;
constexpr DWORD ar8000_poll_interval = 250; // ms between level requests and before a re-prompt
constexpr DWORD reprompt_delay = 500;       // ms; also the quiet time flush mode waits for
constexpr DWORD tune_step_hz = 50;          // the step field of the scan tune command
constexpr DWORD sweep_step_hz = 100;        // the step a sweep point is tuned with
constexpr DWORD raw_xoff_wait_ms = 500;     // before looking at an XOFF again
constexpr DWORD raw_reply_wait_ms = 500;    // for the reply to a raw command

// ---- Small accessors -----------------------------------------------------------------------

BYTE& ar8000_area(device* dev, std::size_t at) {
    // The offset is not range checked, and the result is a reference, so callers read, assign and
    // count through it. The on/off bytes in this area hold 0 or 255.
    return dev->driver_area[at];
}

void ar8000_arm_step(device* dev, DWORD delay_ms) {
    device_step_arm(dev, delay_ms, ar8000_step);
}

void ar8000_done(device* dev) {
    device_command_done(dev); // AR8000_STATE_IDLE
}

// The bits in link_control_1 pile up as tokens are parsed. A state that waits for particular bits
// clears them before it sends its query, otherwise an earlier answer would satisfy the check.
void ar8000_clear_reply_bits(device* dev) {
    dev->link_control_1 = 0;
}

// All of the requested bits must be present, so a mask of several bits is met only once each of
// those values has arrived, possibly over several lines.
bool ar8000_has_reply(const device* dev, DWORD bits) {
    return (dev->link_control_1 & bits) == bits;
}

bool through_host(const device* dev) {
    return dev->PassThru != 0;
}

// ---- Sending -------------------------------------------------------------------------------

// 0 queued, 1 refused (ring full, no port or a port that is gone).
int ar8000_send_byte(device* dev, BYTE byte) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr || device_port_lost(dev)) return 1;
    // The result covers this one byte. What happens to the LF and the pause queued after a CR is
    // not reported to the caller.
    const int refused = port_tx_put(&slot->snapshot, port_item((PORT_ITEM_KIND_DATA << 8) | byte));
    if (byte == '\r') {
        if (ar8000_area(dev, AR8000_AREA_LF_AFTER_CR) != 0)
            port_tx_put(&slot->snapshot, port_item((PORT_ITEM_KIND_DATA << 8) | '\n'));
        // The pause item carries its milliseconds in the low byte.
        const WORD pause = WORD(256 + (dev->CmdDelay & 0xFF));
        // A CmdDelay of 50 gives 256 + 50 = 306, which is 0x132. The mask keeps a larger delay out
        // of the high byte, where the item kind sits, so a CmdDelay of 300 goes out as 44.
        port_tx_put(&slot->snapshot, port_item(pause));
        // The CR completes a command, so the reply bookkeeping happens here and not in the
        // callers. The mark stays until ar8000_parse_line gets a line or ar8000_step ends a flush.
        ar8000_area(dev, AR8000_AREA_AWAITING_REPLY) = 255;
        // The count stops at 255, because a wrap to 0 would make the driver forget all outstanding
        // replies at once.
        if (ar8000_area(dev, AR8000_AREA_REPLIES_OWED) < 255) ++ar8000_area(dev, AR8000_AREA_REPLIES_OWED);
        // From here on reply_flag speaks for this command only, which is what the write, sweep and
        // raw states rely on when they test it. The receive line is emptied too, so that the
        // remains of an earlier reply do not join the new one.
        dev->reply_flag = 0;
        aor_line_reset(dev);
        std::memset(aor_receive_line(dev), 0, AOR_RECEIVE_LINE_SIZE);
    }
    return refused;
}

// Sending stops at the first refused byte, so a result of 1 can mean that the front part of the
// command is already queued.
int ar8000_send_string(device* dev, const char* text) {
    for (; *text != 0; ++text)
        if (ar8000_send_byte(dev, BYTE(*text)) != 0) return 1;
    return 0;
}

// The formatters answer 0 when they could not build the command. That is treated like a refusal
// and nothing is sent, so the text buffer is not read in that case.
int ar8000_send_text(device* dev, const char* text, std::size_t length) {
    return length == 0 ? 1 : ar8000_send_string(dev, text);
}

// The frequency command for `record`; the record then becomes the current VFO.
int ar8000_send_frequency(device* dev, scan_vfo_record* record) {
    char text[48];
    const std::size_t length = ar8000_format_frequency(record, text, sizeof text);
    // The formatter may have set record->step to 0 by now. Copying the record only after this
    // point gives the current VFO the step that belongs to the command sent.
    record->flags = WORD(record->flags & ~1u);
    const int refused = ar8000_send_text(dev, text, length);
    // The test avoids a memcpy of the record onto itself, which the language leaves undefined.
    if (record != &dev->current_vfo) std::memcpy(&dev->current_vfo, record, sizeof dev->current_vfo);
    return refused;
}

// The caller must see to it that ar8000_step runs afterwards, since that is where flush mode is
// switched off. reprompt_to does so by returning a delay, ar8000_sample by arming the step itself.
void reprompt(device* dev) {
    // What went unanswered will not come.
    ar8000_area(dev, AR8000_AREA_REPLIES_OWED) = 0;
    ar8000_area(dev, AR8000_AREA_STALE_REPLIES) = 0;
    // This has to follow the clearing above: the CR counts as a new command, so one reply is owed
    // again once it is sent.
    ar8000_send_byte(dev, '\r');
    ar8000_area(dev, AR8000_AREA_FLUSH_MODE) = 255;
}

// A raw command goes out a character a millisecond, the radio's XOFF looked at before each.
// (At 9600 baud a character takes longer on the line than its millisecond.)
void ar8000_raw_send_from(device* dev, DWORD delay_ms) {
    dev->driver_state = AR8000_STATE_RAW_SEND;
    aor_raw_send_from(dev, AR8000_AREA_RAW_DUE_TICK, delay_ms);
}

// Answers the delay until the step should run again. While characters remain the state stays
// RAW_SEND and the pacing helper supplies the wait; an XOFF moves the due tick 500 ms on; after
// the last character the state becomes RAW_CHECK with 500 ms for the reply.
long ar8000_raw_send_due(device* dev) {
    long wait_ms = 0;
    const auto send = [](device* to, char c) { return ar8000_send_byte(to, BYTE(c)); };
    const auto xoff = [](device* of) { return ar8000_area(of, AR8000_AREA_XOFF) != 0; };
    switch (aor_raw_send_due(dev, AR8000_AREA_RAW_DUE_TICK, send, xoff, &wait_ms)) {
    case aor_raw_pace::held:
        ar8000_raw_send_from(dev, raw_xoff_wait_ms);
        return raw_xoff_wait_ms;
    case aor_raw_pace::sent:
        dev->driver_state = AR8000_STATE_RAW_CHECK;
        return raw_reply_wait_ms;
    case aor_raw_pace::waiting:
        break;
    }
    return wait_ms;
}

// ---- Parsing helpers -----------------------------------------------------------------------

bool read_flag(const char** cursor, BYTE* value) {
    // The cursor moves only when a digit was accepted, so on false the caller still stands at the
    // offending character.
    const char c = **cursor;
    if (c != '0' && c != '1') return false;
    *value = c == '1' ? 255 : 0;
    ++*cursor;
    return true;
}

// Lower-case hex digits are refused with -1, like any other character outside 0-9 and A-F.
int ar8000_hex_value(char c) {
    if (aor_is_digit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The twenty banks are numbered through both cases: 'C' is bank 2 and 'c' is bank 12. Anything
// else answers -1.
int bank_of_letter(char c) {
    if (c >= 'A' && c <= 'J') return c - 'A';
    if (c >= 'a' && c <= 'j') return c - 'a' + 10;
    return -1;
}

// Copies all of count characters or nothing. On a line that is too short the cursor stays put, and
// callers compare it with its old value to detect that. The terminator goes to at + count, so the
// field needs count + 1 bytes.
void copy_text(device* dev, std::size_t at, const char** cursor, int count) {
    for (int i = 0; i < count; ++i)
        if ((*cursor)[i] == 0) return;
    std::memcpy(&dev->driver_area[at], *cursor, std::size_t(count));
    dev->driver_area[at + std::size_t(count)] = 0;
    *cursor += count;
}

bool one_of(const char* name, const char* const* names, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (std::strncmp(name, names[i], 2) == 0) return true;
    return false;
}

// One token at *cursor. Answers false when it is unknown or malformed (the parse stops).
bool parse_token(device* dev, const char** cursor) {
    const char* at = *cursor;
    DWORD value = 0;
    BYTE flag = 0;
    scan_vfo_record& vfo = dev->current_vfo;
    // Three dashes stand for an empty channel. The check runs before the two-letter names and
    // wants a blank or the end of the line behind the dashes.
    if (at[0] == '-' && at[1] == '-' && at[2] == '-' && (at[3] == 0 || at[3] == ' ')) {
        vfo.frequency = 0;
        vfo.modulation = 0;
        vfo.attenuation = 0;
        aor_set_area_dword(dev, AR8000_AREA_SEARCH_LOWER, 0);
        aor_set_area_dword(dev, AR8000_AREA_SEARCH_UPPER, 0);
        // 0x217 combines the bits of the RF, MD, ST and AT replies, so an empty channel counts as
        // fully answered for those. The step member is not touched and keeps its earlier value.
        dev->link_control_1 |= 0x217;
        *cursor = at + 3;
        return true;
    }
    if (at[0] == 0 || at[1] == 0) return false;
    const char name[3] = {at[0], at[1], 0};
    const char* p = at + 2;
    bool ok = false;
    // Each recognised token sets 0x200. The lower bits tell which value came in, and a token that
    // keeps this default only reports that something was understood.
    DWORD bits = 0x200;
    if (std::strcmp(name, "RF") == 0 || std::strcmp(name, "VA") == 0 || std::strcmp(name, "VB") == 0) {
        if ((ok = aor_read_fixed_digits(&p, 10, &value))) {
            vfo.frequency = value;
            // VA and VB leave 'A' or 'B' here. RF stores 0, as MX does further down, so a letter
            // from an earlier reply does not linger.
            ar8000_area(dev, AR8000_AREA_VFO_LETTER) = name[0] == 'V' ? BYTE(name[1]) : 0;
            bits = 0x201;
        }
    } else if (std::strcmp(name, "MD") == 0) {
        const int modulation = ar8000_reply_modulation(*p);
        if ((ok = modulation >= 0)) {
            vfo.modulation = BYTE(modulation);
            ++p;
            bits = 0x202;
        }
    } else if (std::strcmp(name, "ST") == 0) {
        // The character after the six digits is consumed as well. "ST005000+" gives step 5000 with
        // agc 255; with a blank in place of the '+', agc becomes 0 and the blank is swallowed. The
        // test against 0 keeps the cursor from passing the end of the line.
        if ((ok = aor_read_fixed_digits(&p, 6, &value) && *p != 0)) {
            vfo.step = value;
            vfo.agc = *p == '+' ? 255 : 0;
            ++p;
            bits = 0x204;
        }
    } else if (std::strcmp(name, "AU") == 0) {
        if ((ok = read_flag(&p, &flag))) {
            vfo.antenna = flag;
            bits = 0x208;
        }
    } else if (std::strcmp(name, "AT") == 0) {
        if ((ok = read_flag(&p, &flag))) {
            vfo.attenuation = flag != 0 ? 1 : 0;
            bits = 0x210;
        }
    } else if (std::strcmp(name, "TM") == 0 || std::strcmp(name, "TT") == 0) {
        const char* before = p;
        copy_text(dev, AR8000_AREA_MEMORY_TEXT, &p, 7);
        if ((ok = p != before)) bits = 0x220;
    } else if (std::strcmp(name, "LC") == 0 || std::strcmp(name, "LM") == 0) {
        const int high = ar8000_hex_value(p[0]);
        // The second digit is looked at only when the first was valid, so a line that ends after
        // the name is not read past its terminator.
        const int low = high >= 0 ? ar8000_hex_value(p[1]) : -1;
        if ((ok = low >= 0)) {
            // Bit 7 set means the squelch is closed, and the low six bits are the strength. "LM1A"
            // is 26: squelch open, signal 26 * 4 = 104. "LM9A" gives the same signal with the
            // squelch closed. The largest signal is 63 * 4 = 252, which fits the byte.
            const int level = high * 16 + low;
            dev->squelch_open = (level & 0x80) == 0 ? 255 : 0;
            dev->signal = BYTE((level & 0x3F) * 4);
            p += 2;
            bits = 0x240;
        }
    } else if (std::strcmp(name, "MX") == 0) {
        const int bank = bank_of_letter(*p);
        // A separate pointer reads the channel digits, so nothing is stored until both the bank
        // and the number are valid. "MXb07" is bank 11, channel 7.
        const char* digits = p + 1;
        if ((ok = bank >= 0 && aor_read_fixed_digits(&digits, 2, &value))) {
            ar8000_area(dev, AR8000_AREA_BANK) = BYTE(bank);
            vfo.channel_number = WORD(value);
            ar8000_area(dev, AR8000_AREA_VFO_LETTER) = 0;
            p = digits;
            bits = 0x280;
        }
    } else if (std::strcmp(name, "MP") == 0) {
        if ((ok = read_flag(&p, &flag))) {
            ar8000_area(dev, AR8000_AREA_MEMORY_PROTECT) = flag;
            bits = 0x300;
        }
    } else if (std::strcmp(name, "SL") == 0 || std::strcmp(name, "SU") == 0) {
        if ((ok = aor_read_fixed_digits(&p, 10, &value))) {
            aor_set_area_dword(dev, name[1] == 'L' ? AR8000_AREA_SEARCH_LOWER : AR8000_AREA_SEARCH_UPPER,
                               value);
            // SU sets the same 0x001 bit as a frequency reply, while SL sets only the common one.
            bits = name[1] == 'L' ? 0x200 : 0x201;
        }
    } else if (std::strcmp(name, "BM") == 0 || std::strcmp(name, "BS") == 0) {
        DWORD mask = 0;
        ok = true;
        // Each of the twenty positions holds either its own letter or a dash: "A-C" followed by
        // seventeen dashes gives bits 0 and 2, a mask of 5. A short line meets its terminator,
        // which is neither, and the loop stops there without reading on.
        for (int i = 0; i < 20 && ok; ++i) {
            const char expected = char(i < 10 ? 'A' + i : 'a' + i - 10);
            if (p[i] == expected)
                mask |= DWORD(1) << i;
            else if (p[i] != '-')
                ok = false;
        }
        if (ok) {
            aor_set_area_dword(dev, AR8000_AREA_BANK_MASK, mask);
            p += 20;
        }
    } else if (std::strcmp(name, "SR") == 0) {
        const int bank = bank_of_letter(*p);
        if ((ok = bank >= 0)) {
            ar8000_area(dev, AR8000_AREA_BANK) = BYTE(bank);
            ++p;
        }
    } else if (std::strcmp(name, "SN") == 0) {
        const char* before = p;
        copy_text(dev, AR8000_AREA_SHORT_TEXT, &p, 4);
        ok = p != before;
    } else {
        // The remaining names are grouped by the form of their value. They share the single byte
        // AR8000_AREA_SETTING_VALUE, so when a line carries several of them the last one stays. A
        // name found in none of the groups leaves ok false.
        static const char* const flags[] = {"BQ", "ML", "SA", "XA", "XO"};
        static const char* const digits1[] = {"MC", "PI", "SB", "XB"};
        static const char* const digits2[] = {"PA", "SP", "TI", "XP"};
        static const char* const tenths[] = {"SD", "XD"};
        BYTE setting = 0;
        if (one_of(name, flags, std::size(flags))) {
            ok = read_flag(&p, &setting);
        } else if (one_of(name, digits1, std::size(digits1))) {
            if ((ok = aor_read_fixed_digits(&p, 1, &value))) setting = BYTE(value);
        } else if (one_of(name, digits2, std::size(digits2))) {
            if ((ok = aor_read_fixed_digits(&p, 2, &value))) setting = BYTE(value);
        } else if (one_of(name, tenths, std::size(tenths))) {
            if ((ok = aor_read_tenths(&p, &value))) setting = BYTE(value);
        } else if (std::strcmp(name, "XM") == 0) {
            if ((ok = *p == 'F' || aor_is_digit(*p))) {
                // 'F' becomes 0 and the digits move up by one, so '0' is stored as 1 and '9' as
                // 10. That keeps 'F' distinct from '0'.
                setting = *p == 'F' ? 0 : BYTE(*p - '0' + 1);
                ++p;
            }
        }
        if (ok) ar8000_area(dev, AR8000_AREA_SETTING_VALUE) = setting;
    }
    // A failed token has stored nothing, set no reply bit and left *cursor where it was.
    // ar8000_parse_line then ignores the rest of the line.
    if (!ok) return false;
    dev->link_control_1 |= bits;
    *cursor = p;
    return true;
}

// ---- Scan hooks ----------------------------------------------------------------------------

// One level reading folded into the engine's running statistics. Measurement engines are
// treated like the others: this radio's readings are taken one per call.
void fold_reading(device* dev, scan_engine* engine, BYTE level) {
    aor_count_reading(dev, level);
    if (engine != nullptr) aor_fold_reading(engine, level);
}

WORD ar8000_tune(device* dev, scan_engine* engine, scan_vfo_record* block) {
    // A running command owns the port and the current VFO, so a scan tune is refused with 0xFFFF
    // until the state is idle again.
    if (dev->driver_state != AR8000_STATE_IDLE) return 0xFFFF;
    const DWORD slew = dev->Slew;
    if (slew != 0) {
        const DWORD to = block->frequency;
        const DWORD from = dev->current_vfo.frequency;
        // Long moves get extra settling time on top of what the block already holds. With a Slew
        // of 1000000, going from 100000000 to 103500000 adds 3; a move shorter than Slew adds
        // nothing. Subtracting the smaller value keeps the unsigned difference from wrapping.
        block->lockup = WORD(block->lockup + (to > from ? to - from : from - to) / slew);
    }
    scan_vfo_record current;
    std::memcpy(&current, &dev->current_vfo, sizeof current);
    // A level poll still unanswered is answered for the channel before: on a slow line its
    // reply comes after this tune has been sent, and must not count as this channel's.
    ar8000_area(dev, AR8000_AREA_STALE_REPLIES) = ar8000_area(dev, AR8000_AREA_REPLIES_OWED);
    char text[48];
    // The formatter runs while the arguments are evaluated, so text is filled before
    // ar8000_send_text reads it.
    ar8000_send_text(dev, text, ar8000_format_tune(*block, current, text, sizeof text));
    // The level, the squelch state and the reply bits all belong to the channel being left.
    // Without this reset the first sample on the new channel could count an old reading.
    ar8000_area(dev, AR8000_AREA_LAST_LEVEL) = 0;
    dev->squelch_open = 0;
    dev->signal = 0;
    ar8000_clear_reply_bits(dev);
    dev->link_control_2 = 0;
    // The tuned block becomes the baseline for the next tune, which sends the mode and attenuator
    // only where they differ from it.
    std::memcpy(&dev->current_vfo, block, sizeof dev->current_vfo);
    // The poll interval is counted from the engine's next sample tick. If that tick still lies
    // ahead when ar8000_sample runs, it is pulled back to the present there.
    if (engine != nullptr) aor_set_area_dword(dev, AR8000_AREA_LAST_POLL_TICK, engine->next_sample_tick);
    return 0;
}

bool modem_line_on(device* dev) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return false;
    const BYTE lines = slot->snapshot.line_bits;
    // Option1 of 0 selects DSR and any other value selects DCD. Without a port slot the line
    // counts as off.
    return (lines & (dev->Option1 == 0 ? PORT_LINE_DSR_ON : PORT_LINE_DCD_ON)) != 0;
}

// Readings come from one of two sources. With Option1 at 1, or outside the dwell, confirm and hang
// modes, the radio is polled with LM and the reply is picked up on a later call. Otherwise the
// modem line is read directly and each call is one sample. Both paths return the last level, where
// 0 means squelch closed.
WORD ar8000_sample(device* dev, scan_engine* engine) {
    const BYTE mode = engine != nullptr ? engine->mode : 0;
    const bool counting_mode = mode == SCAN_MODE_DWELL || mode == SCAN_MODE_CONFIRM || mode == SCAN_MODE_HANG;
    // A connection through a host has no modem lines to look at, so polling is forced whatever
    // Option1 says.
    const BYTE option = through_host(dev) ? 1 : dev->Option1;
    if (option == 1 || !counting_mode) {
        if (dev->link_control_1 & AR8000_REPLY_LEVEL) {
            // Taking the bit away makes sure that one reply is counted once, however often the
            // engine calls before the next one arrives.
            dev->link_control_1 &= ~DWORD(AR8000_REPLY_LEVEL);
            const BYTE signal = dev->signal;
            // The level must tell open from closed by itself: a closed squelch gives 0 even with
            // signal present, and an open one with signal 0 gives 1.
            BYTE level = signal;
            if (dev->squelch_open == 0)
                level = 0;
            else if (signal == 0)
                level = 1;
            ar8000_area(dev, AR8000_AREA_LAST_LEVEL) = level;
            fold_reading(dev, engine, level);
        }
        if (dev->driver_state == AR8000_STATE_IDLE) {
            const DWORD now = engine_tick_now();
            DWORD last_poll = aor_area_dword(dev, AR8000_AREA_LAST_POLL_TICK);
            // The ticks are unsigned, so with last_poll ahead of now the subtraction below would
            // wrap to a huge number and look overdue at once.
            if (now < last_poll) {
                last_poll = now;
                aor_set_area_dword(dev, AR8000_AREA_LAST_POLL_TICK, now);
            }
            const bool overdue = now - last_poll > ar8000_poll_interval;
            if (ar8000_area(dev, AR8000_AREA_AWAITING_REPLY) != 0) {
                // A re-prompt flushes until the line has been quiet for the re-prompt delay.
                // Another one meanwhile would be answered within that time and keep the line
                // busy for ever: the scan would never sample again.
                if (overdue && ar8000_area(dev, AR8000_AREA_FLUSH_MODE) == 0) {
                    reprompt(dev);
                    aor_set_area_dword(dev, AR8000_AREA_LAST_POLL_TICK, now);
                    // A radio that answers nothing ends the flush too.
                    ar8000_arm_step(dev, reprompt_delay);
                }
            } else if (mode == SCAN_MODE_DWELL || mode == SCAN_MODE_CONFIRM ||
                       (engine != nullptr && engine->kind == ENGINE_KIND_MEAS) || overdue) {
                // This is reached only with no reply outstanding, so polls do not overtake each
                // other. Dwell, confirm and measurement engines ask again as soon as the last
                // reply is in; other modes wait until more than 250 ms have passed.
                ar8000_send_string(dev, "LM\r");
                aor_set_area_dword(dev, AR8000_AREA_LAST_POLL_TICK, now);
            }
        }
    } else {
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        if (modem_line_on(dev)) {
            dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
            // A level already above 0 is kept, and 1 is enough to report an open squelch, since
            // the line carries no strength.
            if (ar8000_area(dev, AR8000_AREA_LAST_LEVEL) == 0) ar8000_area(dev, AR8000_AREA_LAST_LEVEL) = 1;
        } else {
            ar8000_area(dev, AR8000_AREA_LAST_LEVEL) = 0;
        }
    }
    return ar8000_area(dev, AR8000_AREA_LAST_LEVEL);
}

// Answers 1 while the engine should keep sampling and 0 when it has enough. The sample is taken
// first, so the counters tested below include this call.
WORD ar8000_sample_more(device* dev, scan_engine* engine) {
    ar8000_sample(dev, engine);
    const BYTE option = through_host(dev) ? 1 : dev->Option1;
    const WORD wanted = dev->ObsReqd;
    if (option == 1) {
        // With polling, one reading with open squelch settles the matter: the squelch counter is
        // raised to ObsReqd at once and the remaining readings are not waited for.
        if (dev->squelch_sample_counter != 0) {
            dev->squelch_sample_counter = wanted;
            return 0;
        }
        // Confirming a polled channel ends on this call: both counters are set to the required
        // number and no further replies are awaited.
        if (engine != nullptr && engine->mode == SCAN_MODE_CONFIRM) {
            dev->sample_counter = wanted;
            dev->squelch_sample_counter = wanted;
            return 0;
        }
    }
    // With the modem line, or while polled readings show a closed squelch, sampling runs to the
    // full count: with ObsReqd at 3, two samples still answer 1 and the third answers 0.
    return dev->sample_counter < wanted ? 1 : 0;
}

// ---- Commands ------------------------------------------------------------------------------

void ar8000_copy_request(device* dev, const void* pointer) {
    driver_copy_record(&dev->current_vfo, pointer);
}

WORD ar8000_start_command(device* dev, BYTE state) {
    return driver_command_start(dev, state, ar8000_step);
}

WORD ar8000_start_raw_command(device* dev, const char* text) {
    const WORD status = aor_raw_command_load(dev, text);
    if (status != SCAN_OK) return status;
    // An XOFF left over from earlier traffic would hold back the first character of this command.
    ar8000_area(dev, AR8000_AREA_XOFF) = 0;
    // This sets the state and the tick at which the first character is due. The timer armed next
    // uses the same delay, so that the step wakes when that character may go.
    ar8000_raw_send_from(dev, AOR_RAW_FIRST_CHAR_MS);
    ar8000_arm_step(dev, AOR_RAW_FIRST_CHAR_MS);
    return SCAN_OK;
}

bool ar8000_next_sweep_point(device* dev) {
    return aor_sweep_next_point(dev, &dev->current_vfo, ar8000_sweep_min_sample_delay);
}

void ar8000_begin_sweep_point(device* dev) {
    dev->sample_counter = 0;
    std::memset(&dev->event_being_built, 0, sizeof dev->event_being_built);
    dev->event_being_built.frequency = dev->current_vfo.frequency;
    // The minimum starts at the top of the byte range, so that the first reading can bring it
    // down.
    dev->event_being_built.signal_min = 255;
    const DWORD step = dev->current_vfo.step;
    // The sweep's own step must survive the send. ar8000_format_frequency writes 0 into the record
    // when the step does not divide the frequency: 145012550 is no multiple of 100, so without the
    // restore below the step would stay 0.
    dev->current_vfo.step = sweep_step_hz;
    ar8000_send_frequency(dev, &dev->current_vfo);
    dev->current_vfo.step = step;
}

// A level reading of a sweep point; answers the next state and sets *delay.
BYTE ar8000_sweep_reading(device* dev, DWORD* delay) {
    dev->sample_counter = aor_counted_up(dev->sample_counter);
    // Readings are gathered CmdDelay apart until ObsReqd of them are in. After that
    // aor_sweep_take_reading decides whether the point is finished; if not, polling goes on at the
    // pace of the record's hang time.
    if (dev->sample_counter < dev->ObsReqd) {
        *delay = dev->CmdDelay;
        return AR8000_STATE_SWEEP_POLL;
    }
    if (!aor_sweep_take_reading(dev)) {
        *delay = dev->current_vfo.hang;
        return AR8000_STATE_SWEEP_POLL;
    }
    *delay = dev->CmdDelay;
    return AR8000_STATE_SWEEP_NEXT;
}

// Re-prompt: a bare CR, flush mode, and back to `previous` 500 ms on.
long reprompt_to(device* dev, BYTE previous) {
    // While the flush lasts, received bytes push the step back in ar8000_receive, so the 500 ms
    // count from the last byte heard and not from the CR. The previous state then sends its query
    // again.
    reprompt(dev);
    dev->driver_state = previous;
    return long(reprompt_delay);
}

// Runs the work of one state. Answers the delay before the step runs again, or -1 when it
// does not. *again asks for the next state at once.
long ar8000_run_state(device* dev, bool* again) {
    BYTE& state = dev->driver_state;
    switch (state) {
    // Opening starts with a flush, then finds out whether the radio needs an LF after the CR, and
    // finally reads the VFO with VA until a complete status arrives. Only then is the open command
    // done.
    case AR8000_STATE_OPEN:
        dev->sample_counter = 0;
        ar8000_area(dev, AR8000_AREA_LF_AFTER_CR) = 0;
        ar8000_area(dev, AR8000_AREA_FLUSH_MODE) = 255;
        state = AR8000_STATE_OPEN_WAIT;
        return 100;
    case AR8000_STATE_OPEN_WAIT:
        state = AR8000_STATE_OPEN_PROBE;
        return 100;
    case AR8000_STATE_OPEN_PROBE:
        ar8000_clear_reply_bits(dev);
        // Through a host the line-ending probe is skipped and LF_AFTER_CR stays 0.
        if (through_host(dev)) {
            state = AR8000_STATE_OPEN_READ;
            return 10;
        }
        ar8000_send_string(dev, "MD\r");
        state = AR8000_STATE_OPEN_PROBE_CHECK;
        return 100;
    case AR8000_STATE_OPEN_PROBE_CHECK:
        if (ar8000_has_reply(dev, AR8000_REPLY_MODE)) {
            state = AR8000_STATE_OPEN_READ;
            return 10;
        }
        // The MD query stayed unanswered with a bare CR. The LF completes a CR LF ending, and the
        // next state sees whether that brought the reply.
        ar8000_send_byte(dev, '\n');
        state = AR8000_STATE_OPEN_PROBE_COUNT;
        return 100;
    case AR8000_STATE_OPEN_PROBE_COUNT: {
        const WORD count = aor_counted_up(dev->sample_counter);
        dev->sample_counter = count;
        // Silence even after the LF starts the probe over with a fresh flush. sample_counter is
        // not reset on that path, so silent rounds count too.
        if (!ar8000_has_reply(dev, AR8000_REPLY_MODE)) {
            ar8000_area(dev, AR8000_AREA_FLUSH_MODE) = 255;
            state = AR8000_STATE_OPEN_WAIT;
            return 100;
        }
        // One late reply could be mistaken for an answer to the LF, so the switch is made only
        // from the third round on. After two silent rounds a single answer to an LF is therefore
        // enough.
        if (count < 3) {
            state = AR8000_STATE_OPEN_PROBE;
            return 100;
        }
        // The radio answered only once an LF followed the CR.
        ar8000_area(dev, AR8000_AREA_LF_AFTER_CR) = 255;
        state = AR8000_STATE_OPEN_READ;
        return 10;
    }
    case AR8000_STATE_OPEN_READ:
        ar8000_clear_reply_bits(dev);
        ar8000_send_string(dev, "VA\r");
        state = AR8000_STATE_OPEN_CHECK;
        return 500;
    case AR8000_STATE_OPEN_CHECK:
        if (ar8000_has_reply(dev, AR8000_REPLY_COMPLETE)) {
            ar8000_done(dev);
            return -1;
        }
        state = AR8000_STATE_OPEN_READ;
        return 100;
    case AR8000_STATE_EPILOG:
        // The flush lets replies still under way run out before EX is sent. No answer to EX is
        // checked; the command ends 100 ms after it was queued.
        ar8000_area(dev, AR8000_AREA_FLUSH_MODE) = 255;
        state = AR8000_STATE_EPILOG_SEND;
        return 500;
    case AR8000_STATE_EPILOG_SEND:
        ar8000_send_string(dev, "EX\r");
        state = AR8000_STATE_EPILOG_DONE;
        return 100;
    case AR8000_STATE_EPILOG_DONE:
        ar8000_done(dev);
        return -1;
    case AR8000_STATE_MEM_READ: {
        ar8000_clear_reply_bits(dev);
        char text[8];
        ar8000_send_text(dev, text,
                         ar8000_format_memory_read(dev->current_vfo.channel_number, text, sizeof text));
        dev->sample_counter = 0;
        state = AR8000_STATE_MEM_READ_CHECK;
        return 500;
    }
    case AR8000_STATE_MEM_READ_CHECK: {
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        // Only a complete status (or the empty-channel line) ends the read: silence is never
        // taken for an empty memory.
        if (ar8000_has_reply(dev, AR8000_REPLY_COMPLETE)) {
            ar8000_done(dev);
            return -1;
        }
        return reprompt_to(dev, AR8000_STATE_MEM_READ);
    }
    case AR8000_STATE_MEM_WRITE: {
        ar8000_clear_reply_bits(dev);
        char text[64];
        ar8000_send_text(dev, text, ar8000_format_memory_write(&dev->current_vfo, text, sizeof text));
        state = AR8000_STATE_MEM_WRITE_CHECK;
        return 500;
    }
    case AR8000_STATE_MEM_WRITE_CHECK:
        // A write brings back no values to test, so a line received since the CR is taken as the
        // acknowledgement. Without one the whole write is repeated after a re-prompt.
        if (dev->reply_flag != 0) {
            ar8000_done(dev);
            return -1;
        }
        return reprompt_to(dev, AR8000_STATE_MEM_WRITE);
    case AR8000_STATE_VFO_READ:
        ar8000_clear_reply_bits(dev);
        ar8000_send_string(dev, "RF\r");
        state = AR8000_STATE_VFO_READ_CHECK;
        return 500;
    case AR8000_STATE_VFO_READ_CHECK:
        if (ar8000_has_reply(dev, AR8000_REPLY_COMPLETE)) {
            ar8000_done(dev);
            return -1;
        }
        return reprompt_to(dev, AR8000_STATE_VFO_READ);
    case AR8000_STATE_VFO_WRITE:
        state = AR8000_STATE_VFO_WRITE_SEND;
        return ar8000_area(dev, AR8000_AREA_AWAITING_REPLY) != 0 ? 250 : 10;
    case AR8000_STATE_VFO_WRITE_SEND:
        if (ar8000_send_frequency(dev, &dev->current_vfo) != 0) {
            // The port took not all of the command: the radio was not told.
            device_command_failed(dev);
            return -1;
        }
        state = AR8000_STATE_VFO_WRITE_DONE;
        return 500;
    case AR8000_STATE_VFO_WRITE_DONE:
        // The radio does not answer the command: a port lost while it went out means the
        // radio may never have heard it.
        if (device_port_lost(dev)) {
            device_command_failed(dev);
            return -1;
        }
        ar8000_done(dev);
        return -1;
    case AR8000_STATE_SWEEP_NEXT:
        // The first point of a sweep is tuned without passing here, because DRV_SPECTRUM starts in
        // SWEEP_TUNE with the requested frequency. This state moves on from a finished point and
        // ends the sweep when there is no next one.
        if (!ar8000_next_sweep_point(dev)) {
            ar8000_done(dev);
            return -1;
        }
        state = AR8000_STATE_SWEEP_TUNE;
        *again = true;
        return 0;
    case AR8000_STATE_SWEEP_TUNE:
        ar8000_begin_sweep_point(dev);
        state = AR8000_STATE_SWEEP_PROMPT;
        return 500;
    case AR8000_STATE_SWEEP_PROMPT:
        if (dev->reply_flag == 0) return reprompt_to(dev, AR8000_STATE_SWEEP_TUNE);
        state = AR8000_STATE_SWEEP_POLL;
        return dev->MinLockup;
    case AR8000_STATE_SWEEP_POLL:
        ar8000_clear_reply_bits(dev);
        ar8000_send_string(dev, "LM\r");
        state = AR8000_STATE_SWEEP_READ;
        return 500;
    case AR8000_STATE_SWEEP_READ: {
        // A lost level reply repeats only the poll; the point stays tuned and the readings
        // gathered so far are kept.
        if (!ar8000_has_reply(dev, AR8000_REPLY_LEVEL)) return reprompt_to(dev, AR8000_STATE_SWEEP_POLL);
        DWORD delay = 0;
        state = ar8000_sweep_reading(dev, &delay);
        return long(delay);
    }
    case AR8000_STATE_MONITOR:
        // The stop request is looked at only here. One round takes 255 + 301 = 556 ms, which is
        // both the pace of the level polls and the longest a stop waits on these timers.
        if (dev->stop_request != 0) {
            dev->stop_request = 0;
            ar8000_done(dev);
            return -1;
        }
        ar8000_send_string(dev, "LM\r");
        state = AR8000_STATE_MONITOR_WAIT;
        return 255;
    case AR8000_STATE_MONITOR_WAIT:
        state = AR8000_STATE_MONITOR;
        return 301;
    case AR8000_STATE_RAW_SEND:
        return ar8000_raw_send_due(dev);
    case AR8000_STATE_RAW_CHECK:
        if (dev->reply_flag != 0) {
            ar8000_done(dev);
            return -1;
        }
        ar8000_send_byte(dev, '\r');
        // The index goes back to the start so that the retry sends the whole command again. The
        // bare CR first ends whatever the radio holds as an unfinished line, and its answer is
        // dropped by the flush.
        dev->transmit_index = 0;
        ar8000_area(dev, AR8000_AREA_FLUSH_MODE) = 255;
        state = AR8000_STATE_RAW_WAIT;
        return 500;
    case AR8000_STATE_RAW_WAIT:
        state = AR8000_STATE_RAW_RETRY;
        return 250;
    case AR8000_STATE_RAW_RETRY:
        ar8000_clear_reply_bits(dev);
        ar8000_raw_send_from(dev, AOR_RAW_RETRY_MS);
        return AOR_RAW_RETRY_MS;
    // Idle matches no case, so a step that ar8000_sample armed only to end a flush finishes here
    // without sending anything.
    default:
        state = AR8000_STATE_IDLE;
        return -1;
    }
}

} // namespace

// ---- Tables and formatting -----------------------------------------------------------------

char ar8000_mode_digit(BYTE modulation) {
    // A modulation that is not in the table is sent as '1', the digit for FM.
    return aor_letter_of_value(ar8000_mode_digits, modulation, '1');
}

// A digit outside the table gives a negative value, which parse_token takes as a malformed MD
// token.
int ar8000_reply_modulation(char digit) {
    return aor_value_of_letter(ar8000_reply_modes, digit);
}

namespace {

// Hundreds of hertz: a remainder below 50 Hz rounds down.
DWORD rounded_frequency(DWORD hz) {
    // For example, 145012349 becomes 145012300 and 145012350 becomes 145012400.
    return (hz / 100 + (hz % 100 >= 50 ? 1 : 0)) * 100;
}

// snprintf answers the length it would have needed, so a result at or above the capacity means the
// text was cut. Such a command is reported as length 0, as is an error, and is never sent in part.
std::size_t checked(int length, std::size_t capacity) {
    return length > 0 && std::size_t(length) < capacity ? std::size_t(length) : 0;
}

} // namespace

std::size_t ar8000_format_frequency(scan_vfo_record* record, char* out, std::size_t capacity) {
    if (record == nullptr || out == nullptr) return 0;
    const DWORD frequency = record->frequency;
    DWORD step = record->step;
    // A step that does not divide the frequency is dropped, in the caller's record as well and not
    // only in the text. The test for 0 comes first because the remainder of a division by 0 is
    // undefined.
    if (step != 0 && frequency % step != 0) {
        step = 0;
        record->step = 0;
    }
    // The step goes out in multiples of 50 Hz, rounded to the nearest: 8330 is 166 * 50 with 30
    // left over and becomes 8350, while 12510 becomes 12500. A step of 0 is sent as 100.
    const DWORD sent_step = step == 0 ? 100 : (step / 50 + (step % 50 >= 25 ? 1 : 0)) * 50;
    const int length =
        std::snprintf(out, capacity, "RF%010lu ST%06lu%s MD%c AT%c\r",
                      static_cast<unsigned long>(rounded_frequency(frequency)),
                      static_cast<unsigned long>(sent_step % 1000000), record->agc != 0 ? "+" : "",
                      ar8000_mode_digit(record->modulation), record->attenuation != 0 ? '1' : '0');
    return checked(length, capacity);
}

std::size_t ar8000_format_tune(const scan_vfo_record& record, const scan_vfo_record& current, char* out,
                               std::size_t capacity) {
    if (out == nullptr) return 0;
    char mode[8] = "";
    char att[8] = "";
    // The mode and attenuator are added only when they change, which keeps most of the line fixed:
    // a plain move is "RF0145012500 ST000050" and a CR.
    if (record.modulation != current.modulation)
        std::snprintf(mode, sizeof mode, " MD%c", ar8000_mode_digit(record.modulation));
    if (record.attenuation != current.attenuation)
        std::snprintf(att, sizeof att, " AT%c", record.attenuation != 0 ? '1' : '0');
    const int length = std::snprintf(out, capacity, "RF%010lu ST%06lu%s%s\r",
                                     static_cast<unsigned long>(rounded_frequency(record.frequency)),
                                     static_cast<unsigned long>(tune_step_hz), mode, att);
    return checked(length, capacity);
}

std::size_t ar8000_format_memory_read(DWORD memory_number, char* out, std::size_t capacity) {
    if (out == nullptr) return 0;
    // The number is cut to three digits and padded with zeros, so 57 gives "057". The text has no
    // CR, so sending it does not mark a reply as awaited.
    const unsigned n = unsigned(memory_number % 1000);
    return checked(std::snprintf(out, capacity, "%u%u%u", n / 100, (n / 10) % 10, n % 10), capacity);
}

std::size_t ar8000_format_memory_write(scan_vfo_record* record, char* out, std::size_t capacity) {
    // The prefix takes four characters. Requiring at least five keeps capacity - 4 from reaching 0
    // or wrapping around.
    if (record == nullptr || out == nullptr || capacity < 5) return 0;
    const WORD channel = record->channel_number;
    std::snprintf(out, capacity, "%02uM ", unsigned(channel % 100));
    // The frequency command is written over the terminator of the prefix, giving for channel 5 a
    // line that begins "05M RF". Like any use of this formatter it may set the record's step to 0.
    const std::size_t command = ar8000_format_frequency(record, out + 4, capacity - 4);
    return command == 0 ? 0 : command + 4;
}

// ---- Entry and routines --------------------------------------------------------------------

WORD ar8000_check_frequency(device*, scan_engine*, scan_vfo_record* record) {
    return aor_check_frequency(record, AR8000_LOWEST_FREQUENCY, AR8000_HIGHEST_FREQUENCY);
}

WORD ar8000_control(device* dev, DWORD code) {
    // The outputs drive DTR only when Option1 is 2 or more and the port is local. In other setups,
    // and for codes not listed below, the call does nothing and still answers SCAN_OK.
    if (dev->Option1 < 2 || through_host(dev)) return SCAN_OK;
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_OK;
    if (code == CTRL_OUT2_ON)
        port_set_control_line(slot, PORT_DTR_ON);
    else if (code == CTRL_OUTPUTS_RESET || code == CTRL_OUT2_OFF)
        port_set_control_line(slot, PORT_DTR_OFF);
    return SCAN_OK;
}

WORD ar8000_open(device* dev) {
    driver_fill_defaults(dev, ar8000_defaults);
    if (through_host(dev)) dev->Option1 = 1; // no modem lines through a host
    dev->driver_bytes[0] = '\r';
    dev->driver_bytes[1] = '\r';
    // The area is zeroed before the receive callback is installed, so the first byte finds no
    // flush, XOFF or reply count left from an earlier session.
    std::memset(dev->driver_area, 0, AR8000_AREA_SIZE);
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    port_set_receive_callbacks(slot, ar8000_receive, nullptr, dev);
    aor_line_reset(dev);
    dev->driver_state = AR8000_STATE_OPEN;
    // Opening goes on in the step. SCAN_OK here means only that the sequence has begun, not that
    // the radio has answered.
    ar8000_arm_step(dev, 10);
    return SCAN_OK;
}

void ar8000_receive(void* user_data, device* dev) {
    if (dev == nullptr) dev = static_cast<device*>(user_data);
    BYTE byte = 0;
    while (aor_receive_byte(dev, &byte)) {
        // The LF of a CR LF: the line before stays readable.
        if (byte == '\n' && dev->receive_index == 0) continue;
        aor_line_store(dev, byte);
        // During a flush the bytes are neither gathered into a line nor parsed. Each one only
        // postpones the step, so a late reply cannot be taken for the answer to the next command.
        if (ar8000_area(dev, AR8000_AREA_FLUSH_MODE) != 0) {
            // Wait for the line to be quiet before the next step.
            ar8000_arm_step(dev, reprompt_delay);
            continue;
        }
        switch (byte) {
        // 0x11 and 0x13 are the ASCII flow control characters XON and XOFF. Only the raw command
        // sender looks at the flag they set.
        case 0x11:
            ar8000_area(dev, AR8000_AREA_XOFF) = 0;
            aor_line_advance(dev);
            break;
        case 0x13:
            ar8000_area(dev, AR8000_AREA_XOFF) = 255;
            aor_line_advance(dev);
            break;
        case '\n':
            aor_line_reset(dev);
            break;
        case '\r':
            // The parser relies on a zero byte to end the line, so the terminator has to be in
            // place before it is called.
            aor_line_terminate(dev, 0);
            ar8000_parse_line(dev);
            aor_line_restart(dev);
            break;
        default:
            aor_line_advance(dev);
            break;
        }
    }
}

void ar8000_parse_line(device* dev) {
    ar8000_area(dev, AR8000_AREA_AWAITING_REPLY) = 0;
    // The zero test keeps an unasked line from wrapping the counter to 255.
    if (ar8000_area(dev, AR8000_AREA_REPLIES_OWED) != 0) --ar8000_area(dev, AR8000_AREA_REPLIES_OWED);
    const bool stale = ar8000_area(dev, AR8000_AREA_STALE_REPLIES) != 0;
    if (stale) --ar8000_area(dev, AR8000_AREA_STALE_REPLIES);
    aor_reply_arrived(dev, ar8000_step);
    const DWORD now = engine_tick_now();
    const char* cursor = aor_receive_line(dev);
    for (;;) {
        aor_skip_blanks(&cursor);
        if (*cursor == 0) {
            // This bit is set only when the line was understood to its end. A bad token leaves the
            // loop without it, though the values of the tokens before it have been stored.
            dev->link_control_1 |= AR8000_REPLY_LINE_DONE;
            break;
        }
        if (!parse_token(dev, &cursor)) break;
    }
    // A stale line is parsed like any other and only its level is undone. If one poll was open
    // when the tune went out, the first line to arrive is that poll's answer and must not open the
    // squelch on the new channel.
    if (stale) {
        dev->link_control_1 &= ~DWORD(AR8000_REPLY_LEVEL);
        dev->squelch_open = 0;
        dev->signal = 0;
    }
    aor_set_area_dword(dev, AR8000_AREA_LAST_REPLY_TICK, now);
}

void ar8000_step(timer_node*, void* user_data) {
    device* dev = static_cast<device*>(user_data);
    // The line has been quiet since the flush began: nothing more is coming for what was asked.
    if (ar8000_area(dev, AR8000_AREA_FLUSH_MODE) != 0) ar8000_area(dev, AR8000_AREA_AWAITING_REPLY) = 0;
    ar8000_area(dev, AR8000_AREA_FLUSH_MODE) = 0;
    // Flush mode is off before the state runs, so a state that wants a new flush can set it again
    // and have it last until the next step.
    driver_step_run(dev, ar8000_step, ar8000_run_state);
}

WORD ar8000_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    scan_vfo_record* record = static_cast<scan_vfo_record*>(pointer);
    switch (op) {
    case DRV_OPEN:
        return ar8000_open(dev);
    case DRV_CLOSE:
    case DRV_STOP:
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_EPILOG:
        return ar8000_start_command(dev, AR8000_STATE_EPILOG);
    case DRV_MEM_READ:
    case DRV_MEM_TO_VFO:
        // The states take their request from current_vfo, so the record is copied in before the
        // command is started.
        ar8000_copy_request(dev, pointer);
        return ar8000_start_command(dev, AR8000_STATE_MEM_READ);
    case DRV_MEM_WRITE:
    case DRV_VFO_TO_MEM:
        ar8000_copy_request(dev, pointer);
        return ar8000_start_command(dev, AR8000_STATE_MEM_WRITE);
    case DRV_VFO_READ:
        ar8000_copy_request(dev, pointer);
        return ar8000_start_command(dev, AR8000_STATE_VFO_READ);
    case DRV_VFO_WRITE:
        ar8000_copy_request(dev, pointer);
        return ar8000_start_command(dev, AR8000_STATE_VFO_WRITE);
    case DRV_SPECTRUM:
        ar8000_copy_request(dev, pointer);
        return ar8000_start_command(dev, AR8000_STATE_SWEEP_TUNE);
    case DRV_OP_8:
    case DRV_CHECK_CHANNEL:
        return SCAN_E_NOT_SUPPORTED;
    case DRV_CHECK_FREQ:
        return ar8000_check_frequency(dev, engine, record);
    case DRV_MONITOR:
        ar8000_copy_request(dev, pointer);
        return ar8000_start_command(dev, AR8000_STATE_MONITOR);
    case DRV_RAW_COMMAND:
        return ar8000_start_raw_command(dev, static_cast<const char*>(pointer));
    case DRV_BREAK: {
        const BYTE state = dev->driver_state;
        // A break is only a request that the running state picks up later. Outside these two state
        // ranges it is dropped, and the caller gets SCAN_OK either way.
        if ((state >= 100 && state <= 109) || (state >= 150 && state <= 159)) dev->stop_request = 255;
        return SCAN_OK;
    }
    case DRV_CONTROL:
        // For this operation the pointer argument is not an address but carries the control code
        // itself.
        return ar8000_control(dev, DWORD(reinterpret_cast<std::uintptr_t>(pointer)));
    case DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_SETTLE:
        // A missing record gets the same 0xFFFF answer as a tune refused because a command is
        // running.
        if (record == nullptr) return 0xFFFF;
        return ar8000_tune(dev, engine, record);
    case DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_CONFIRM:
        return ar8000_sample_more(dev, engine);
    case DRV_SCAN_MODE_BASE + SCAN_MODE_HIT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_HANG:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_FOLLOW:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_TONE_WAIT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_TONE_RECHECK:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_QUALIFY:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_LEVEL_WINDOW:
        return ar8000_sample(dev, engine);
    default:
        return SCAN_OK;
    }
}
