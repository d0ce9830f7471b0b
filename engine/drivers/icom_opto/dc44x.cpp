// The DC440/DC442 decoder boards: entry, open, frame handler, the open, end and monitor
// sequences, and the second-device hooks.
#include "drivers/icom_opto/dc44x.h"

#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/scan_program.h"
#include "drivers/common/type1_split.h"
#include "drivers/icom_opto/civ_hooks.h"
#include "drivers/icom_opto/dc44x_scramble.h"
#include "win/clock.h"

#include <cstring>

namespace {

// The longest wait for an answer in the sequences. dc44x_receive brings the next step forward when
// the awaited answer arrives, so the full time passes just when it does not.
constexpr DWORD kReply = 200;
constexpr DWORD kRetry = 10;
constexpr DWORD kMonitorPeriod = 97;
constexpr DWORD kQuietMs = 21;
constexpr BYTE kCommand = 0x7F;
constexpr BYTE kOk = 0xFB;

// Where the pending code, the scrambler and the pass-through tick sit (driver_block_2).
constexpr std::size_t kPendingCodeAt = 1415 - 1415;
// The offsets count from the start of the block: the pending code takes bytes 0 to 3, the
// scrambler register 4 to 7 and the pass-through tick 12 to 15.
constexpr std::size_t kScramblerAt = 1419 - 1415;
constexpr std::size_t kPassTickAt = 1427 - 1415;
// The channel's system kind and fleet map (other_settings_2750).
constexpr std::size_t kSystemKindAt = 2751 - 2750;
constexpr std::size_t kFleetMapAt = 2752 - 2750;

// Indexed by the digit code of the answer: 0 to 9 are the digits, 10 to 15 give X, 16 to 19 give A
// to D, 20 is * and 21 is #. take_dtmf's range check must follow the length of this table.
constexpr char kDtmfDigits[] = "0123456789XXXXXXABCD*#";

// Copied bytewise because the values sit in byte arrays that promise no DWORD alignment.
DWORD get32(const BYTE* at) {
    DWORD value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void put32(BYTE* at, DWORD value) {
    std::memcpy(at, &value, sizeof value);
}

// Zero means that no code is pending, so the answer handlers must not store a zero value as a
// code.
DWORD pending_code(const device* dev) {
    return get32(dev->driver_block_2 + kPendingCodeAt);
}

void set_pending_code(device* dev, DWORD value) {
    put32(dev->driver_block_2 + kPendingCodeAt, value);
}

// The status word sits in link_control_2. A status answer replaces it whole, while requests change
// single bits in it ahead of the board's next report.
DWORD board_status(const device* dev) {
    return dev->link_control_2;
}

void set_board_status(device* dev, DWORD value) {
    dev->link_control_2 = value;
}

bool is_id6(device* dev) {
    return dc44x(dev).board_id == '6';
}

void clear_code_block(device* dev) {
    std::memset(&dev->current_id, 0, sizeof dev->current_id);
}

// ---- Requests ------------------------------------------------------------------------------

int send(device* dev, scan_engine* engine, const BYTE* body, int count, BYTE awaited) {
    return dc44x_send(dev, engine, body, count, awaited);
}

int send_sub(device* dev, scan_engine* engine, BYTE sub, BYTE awaited) {
    const BYTE body[] = {kCommand, sub};
    return send(dev, engine, body, 2, awaited);
}

int remote(device* dev, scan_engine* engine, bool on) {
    return send_sub(dev, engine, on ? 0x02 : 0x01, kOk);
}

// The old mark is cleared first, so a set DC44X_REPLY_STATUS means that the board has answered
// since this request.
int read_status(device* dev, scan_engine* engine) {
    civ_clear_reply_bits(dev, DC44X_REPLY_STATUS);
    return send_sub(dev, engine, 0x05, kCommand);
}

// The reset and read requests of each board mode.
struct mode_requests {
    BYTE reset;
    BYTE read;
};

// With no listed mode, as with 0 or the 0xFF set at open, the waiting bits decide: a waiting DCS
// code gets 33 and 07, anything else the CTCSS pair 32 and 06.
mode_requests requests_for(device* dev) {
    switch (dc44x(dev).board_mode) {
    case 1:
        return {0x32, 0x06};
    case 2:
        return {0x33, 0x07};
    case 5:
    case 6:
    case 7:
    case 8:
        return {0x35, 0x36};
    case 3:
    case 4:
    case 9:
    case 10:
    case 11:
        return {0x34, 0x08};
    default:
        if (board_status(dev) & DC44X_DCS_WAITS) return {0x33, 0x07};
        return {0x32, 0x06};
    }
}

int read_code(device* dev, scan_engine* engine) {
    // The request follows what waits, so it is chosen before the waiting bits go.
    const BYTE read = requests_for(dev).read;
    civ_clear_reply_bits(dev, DC44X_REPLY_CODE);
    // Dropped before the answer comes, so the same report does not cause a second read. The next
    // status answer sets it again if a code still waits.
    set_board_status(dev, board_status(dev) & ~DWORD(DC44X_CODE_WAITS));
    return send_sub(dev, engine, read, kCommand);
}

// Unlike read_code this leaves the waiting bit set. take_dtmf drops it once the board has
// delivered a digit or said that there is none.
int read_dtmf(device* dev, scan_engine* engine) {
    civ_clear_reply_bits(dev, DC44X_REPLY_DTMF);
    return send_sub(dev, engine, 0x08, kCommand);
}

// The reset follows the same choice as the read, so it too is picked before the waiting bits are
// cleared.
int reset_decoder(device* dev, scan_engine* engine) {
    const BYTE reset = requests_for(dev).reset;
    civ_clear_reply_bits(dev, DC44X_REPLY_CODE);
    set_board_status(dev, board_status(dev) & ~DWORD(DC44X_CODE_WAITS));
    return send_sub(dev, engine, reset, kOk);
}

int clear_dtmf(device* dev, scan_engine* engine) {
    civ_clear_reply_bits(dev, DC44X_REPLY_DTMF);
    set_board_status(dev, board_status(dev) & ~DWORD(DC44X_DTMF_WAITS));
    return send_sub(dev, engine, 0x34, kOk);
}

// The bit is changed at once, without waiting for the board, and the next status answer overwrites
// it. The third byte is 01 for on at board '0', 02 at the others and 00 for off.
int backlight(device* dev, scan_engine* engine, bool on) {
    if (on)
        set_board_status(dev, board_status(dev) | DC44X_BACKLIGHT);
    else
        set_board_status(dev, board_status(dev) & ~DWORD(DC44X_BACKLIGHT));
    const BYTE body[] = {kCommand, 0x30, BYTE(on ? (dc44x(dev).board_id == '0' ? 0x01 : 0x02) : 0x00)};
    return send(dev, engine, body, 3, kOk);
}

int identify(device* dev, scan_engine* engine) {
    civ_clear_reply_bits(dev, DC44X_REPLY_ID);
    return send_sub(dev, engine, 0x09, kCommand);
}

// The status word belongs to the old mode and is dropped. The new mode is recorded as the request
// is made, not when the board confirms it, so a later comparison already sees it.
int set_mode(device* dev, scan_engine* engine, BYTE mode) {
    dev->link_control_1 = 0;
    set_board_status(dev, 0);
    dc44x_area& area = dc44x(dev);
    area.board_mode = mode;
    if (!is_id6(dev)) {
        const BYTE body[] = {0x06, mode};
        return send(dev, engine, body, 2, kOk);
    }
    // The id '6' board agrees a new key with every mode command.
    dc44x_challenge(engine_tick_now(), area.challenge);
    // The two challenge bytes stay in the area because dc44x_receive needs them to work out the
    // key from the answer. That answer comes under command 06, so 06 is awaited and not the plain
    // OK.
    const BYTE body[] = {0x06, mode, area.challenge[0], area.challenge[1]};
    return send(dev, engine, body, 4, 0x06);
}

// ---- Answers -------------------------------------------------------------------------------

void take_status(device* dev, const BYTE* data, int count) {
    if (count < 2) return;
    dc44x_area& area = dc44x(dev);
    DWORD status = 0;
    BYTE mode = area.board_mode;
    // Cleared before decoding, so an answer that dc44x_status_word rejects leaves an empty word
    // and no reply mark, and the sequences treat it as unanswered.
    set_board_status(dev, 0);
    if (!dc44x_status_word(area.board_id, data[0], data[1], &status, &mode)) return;
    set_board_status(dev, status);
    area.board_mode = mode;
    civ_set_reply_bits(dev, DC44X_REPLY_STATUS);
    // No waiting code means that the signal's code is gone, so the handed-over code and the
    // pending one are both emptied. status_word is replaced whole, not masked.
    if (!(status & DC44X_CODE_WAITS)) {
        clear_code_block(dev);
        set_pending_code(dev, 0);
        dev->status_word = DC44X_NO_CODE;
    }
}

// The common end of the CTCSS, DCS and trunk answers. It drops just the waiting bit that this
// answer settles, so another kind of code that waits is still read.
void pend(device* dev, DWORD value, BYTE kind, DWORD cleared) {
    set_pending_code(dev, value);
    dc44x(dev).pending_kind = kind;
    set_board_status(dev, board_status(dev) & ~cleared);
    civ_set_reply_bits(dev, DC44X_REPLY_CODE);
}

void take_ctcss(device* dev, const BYTE* data, int count) {
    if (count < 2 || data[0] == CIV_END || data[1] == CIV_END) return;
    // Four BCD digits, highest first: the bytes 08 85 give 800 + 80 + 5 = 885. Results outside 650
    // to 2600 are dropped without a reply mark.
    const DWORD value = DWORD(data[0] >> 4) * 1000 + DWORD(data[0] & 0x0F) * 100 + DWORD(data[1] >> 4) * 10 +
                        (data[1] & 0x0F);
    if (value < 650 || value > 2600) return;
    pend(dev, value, 4, DC44X_CTCSS_WAITS);
}

void take_dcs(device* dev, const BYTE* data, int count) {
    // The code is three octal digits, so bytes with other bits set are refused. The bytes 07 54
    // give 7 * 64 + 5 * 8 + 4 = 492.
    if (count < 2 || (data[0] & ~0x07) != 0 || (data[1] & 0x88) != 0) return;
    const DWORD value = DWORD(data[0] & 7) * 64 + DWORD((data[1] >> 4) & 7) * 8 + (data[1] & 7);
    // Zero would read as no pending code.
    if (value == 0) return;
    pend(dev, value, 5, DC44X_DCS_WAITS);
}

void take_dtmf(device* dev, const BYTE* data, int count) {
    if (count < 1) return;
    const BYTE d = data[0];
    // 99 says that there is no digit: the waiting bit goes, but nothing is marked for
    // dc44x_take_codes to hand on.
    if (d == 0x99) {
        set_board_status(dev, board_status(dev) & ~DWORD(DC44X_DTMF_WAITS));
        return;
    }
    // A code past the table is ignored and its waiting bit stays, so the digit is asked for again.
    if (d > 21) return;
    dc44x(dev).dtmf_digit = BYTE(kDtmfDigits[d]);
    set_board_status(dev, board_status(dev) & ~DWORD(DC44X_DTMF_WAITS));
    civ_set_reply_bits(dev, DC44X_REPLY_DTMF);
}

// Nothing is stored unless the whole answer fits. The capability bits tell dc44x_channel_step
// which system kinds the board decodes: 08 allows kind 3, and 0E allows kinds 1, 2 and 3. They are
// added to the word and not cleared here.
void dc44x_take_identification(device* dev, const BYTE* data, int count) {
    if (count < 5 || data[0] != '4' || data[1] != '4') return;
    const BYTE id = data[2];
    if (id != '0' && id != '2' && id != '4' && id != '6') return;
    if (data[3] >= 0x80 || data[4] >= 0x80) return;
    dc44x(dev).board_id = id;
    if (id == '4') dev->capability_word |= 0x08;
    if (id == '6') dev->capability_word |= 0x0E;
    civ_set_reply_bits(dev, DC44X_REPLY_ID);
}

// BCD field of an LTR answer, at most 20; -1 when out of range.
int ltr_field(BYTE byte) {
    // Both nibbles must be decimal digits: 0x15 gives 15, while 0x1A and 0x21 both give -1.
    if ((byte & 0x0F) > 9 || (byte >> 4) > 9) return -1;
    const int value = (byte >> 4) * 10 + (byte & 0x0F);
    return value <= 20 ? value : -1;
}

// Turns a trunk answer into one pending code, read by board mode: modes 7 and 8 give kind 2, the
// others kind 3. A malformed answer leaves the pending code as it was.
void take_trunk_id(device* dev, const BYTE* data, int count) {
    dc44x_area& area = dc44x(dev);
    BYTE bytes[32];
    if (count > int(sizeof bytes)) count = int(sizeof bytes);
    // The frame is read-only and descrambling changes the bytes, so the work is done on a copy of
    // at most 32 bytes.
    std::memcpy(bytes, data, std::size_t(count < 0 ? 0 : count));
    if (is_id6(dev)) {
        DWORD reg = get32(dev->driver_block_2 + kScramblerAt);
        const bool valid = dc44x_descramble(bytes, count, &reg, &area.challenge[1], &area.answer_counter);
        // The register moves on with the answers, so it is stored even when this one proves
        // invalid.
        put32(dev->driver_block_2 + kScramblerAt, reg);
        if (!valid) {
            // Mode 0 differs from the trunk modes, so the next dc44x_channel_step that wants one
            // sends the mode command again and so agrees a new key.
            area.board_mode = 0;
            return;
        }
        --count; // the sequence number
    }
    DWORD value;
    BYTE kind;
    if (area.board_mode == 7 || area.board_mode == 8) {
        if (count < 2) return;
        if (bytes[1] & 0x70) {
            value = 0x1FFF; // fail-soft
        } else {
            if (count < 4 || bytes[1] > 15 || bytes[2] > 15 || bytes[3] > 15) return;
            // Three nibbles land above an empty low one: 1, 2 and 3 give 0x1230.
            value = DWORD(bytes[1]) << 12 | DWORD(bytes[2]) << 8 | DWORD(bytes[3]) << 4;
        }
        kind = 2;
    } else {
        if (count < 5) return;
        const int repeater = ltr_field(bytes[0]);
        const int home = ltr_field(bytes[1]);
        const int area_home = ltr_field(bytes[2]);
        // All three fields are checked before any is stored, so a bad answer cannot leave the LTR
        // fields half updated.
        if (repeater < 0 || home < 0 || area_home < 0) return;
        area.ltr[1] = BYTE(repeater);
        area.ltr[2] = BYTE(home);
        area.ltr[3] = BYTE(area_home | ((bytes[3] & 0x10) ? 0x80 : 0));
        // The hundreds come from the low nibble and the rest from BCD: 1 and 0x23 give 123.
        area.ltr[4] = BYTE((bytes[3] & 0x0F) * 100 + civ_from_bcd(bytes[4]));
        // The sixth byte is optional. If it is missing or out of range the answer still counts and
        // ltr[0] keeps its value.
        if (is_id6(dev) && count >= 6) {
            const int extra = ltr_field(bytes[5]);
            if (extra >= 0) area.ltr[0] = BYTE(extra);
        }
        // The ID takes the low byte, the home repeater the bits above it and the area bit adds
        // 0x2000: ID 123, home 5 and the area bit set give 0x7B + 0x500 + 0x2000 = 0x257B.
        value = area.ltr[4] | DWORD(area.ltr[3] & 0x1F) << 8;
        if (area.ltr[3] & 0x80) value += 0x2000;
        kind = 3;
    }
    pend(dev, value, kind, DC44X_TRUNK_WAITS);
}

// ---- Sequences -----------------------------------------------------------------------------

long dc44x_done(device* dev) {
    device_command_done(dev);
    return -1;
}

// The pending code into the code block.
void hand_over(device* dev) {
    dc44x_area& area = dc44x(dev);
    dev->current_id.value = pending_code(dev);
    dev->current_id.system = area.pending_kind;
    dev->status_word = WORD(dev->status_word | DC44X_NEW_CODE);
    // Emptied once moved, so the same code is not handed over twice.
    set_pending_code(dev, 0);
}

// States 1 to 9 open the board, 20 to 22 end it and 200 to 202 are the monitor's round. In the
// open and end sequences a state first checks the answer to the request before it, goes back if
// there is none, and then sends its own.
long dc44x_run_state(device* dev) {
    BYTE& state = dev->driver_state;
    dc44x_area& area = dc44x(dev);
    const bool have_status = civ_has_reply(dev, DC44X_REPLY_STATUS);
    switch (state) {
    case 1:
        identify(dev, nullptr);
        return civ_next(dev, 2, kReply);
    case 2:
        if (!civ_has_reply(dev, DC44X_REPLY_ID)) return civ_back_to(dev, 1, kRetry);
        // Only board '0' is switched to remote here; dc44x_status_word counts the others as always
        // remote. They go on to state 3 almost at once, as there is no answer to wait for.
        if (area.board_id == '0') {
            dev->link_control_1 = 0;
            remote(dev, nullptr, true);
            return civ_next(dev, 3, kReply);
        }
        return civ_back_to(dev, 3, 1);
    case 3:
        if (civ_unanswered(dev)) return civ_back_to(dev, 2, kRetry);
        read_status(dev, nullptr);
        return civ_next(dev, 4, kReply);
    case 4:
        if (!have_status) return civ_back_to(dev, 3, kRetry);
        // The status had to come first: its answer fills in the board mode and waiting bits by
        // which reset_decoder picks its request.
        reset_decoder(dev, nullptr);
        return civ_next(dev, 5, kReply);
    case 5:
        if (civ_unanswered(dev)) return civ_back_to(dev, 4, kRetry);
        clear_dtmf(dev, nullptr);
        return civ_next(dev, 6, kReply);
    case 6:
        if (civ_unanswered(dev)) return civ_back_to(dev, 5, kRetry);
        // set_mode empties the status word, which is why state 7 reads the status once more before
        // the backlight is set.
        set_mode(dev, nullptr, 0);
        return civ_next(dev, 7, kReply);
    case 7:
        if (civ_unanswered(dev)) return civ_back_to(dev, 6, kRetry);
        read_status(dev, nullptr);
        return civ_next(dev, 8, kReply);
    case 8:
        if (!have_status || civ_unanswered(dev)) return civ_back_to(dev, 7, kRetry);
        // Option1 0 leaves the light alone, 1 turns it off and 2 turns it on. With 3 it starts off
        // and later follows whether a code is present.
        if (dev->Option1 == 1 || dev->Option1 == 3) backlight(dev, nullptr, false);
        if (dev->Option1 == 2) backlight(dev, nullptr, true);
        return civ_next(dev, 9, kReply);
    case 9:
        if (civ_unanswered(dev)) return civ_back_to(dev, 8, kRetry);
        return dc44x_done(dev);
    case 20:
        dev->link_control_1 = 0;
        // With Option1 0 the light was not touched, so there is nothing to undo and the sequence
        // moves on.
        if (dev->Option1 != 0) {
            backlight(dev, nullptr, false);
            return civ_next(dev, 21, kReply);
        }
        return civ_back_to(dev, 21, kRetry);
    // The end is a command a client waits on: a board that never answers gives it up after
    // three asks instead of leaving the wait to its time-out.
    case 21:
        if (civ_unanswered(dev)) return civ_ask_again(dev, 20, kRetry);
        // An id of 0 means that the board was never identified. It may still be a '0' board in
        // remote mode, so it is released as well.
        if (area.board_id == '0' || area.board_id == 0) {
            remote(dev, nullptr, false);
            return civ_next(dev, 22, kReply);
        }
        return civ_back_to(dev, 22, kRetry);
    case 22:
        if (civ_unanswered(dev)) return civ_ask_again(dev, 21, kRetry);
        return dc44x_done(dev);
    case 200:
        // The stop is looked at only here, at the start of a round, so a break during 201 or 202
        // takes effect when the round comes back to 200.
        if (dev->stop_request != 0) {
            dev->stop_request = 0;
            return dc44x_done(dev);
        }
        // Hands over the code that the round before read. State 202 has used it for the backlight
        // by then.
        if (pending_code(dev) != 0) hand_over(dev);
        read_status(dev, nullptr);
        return civ_next(dev, 201, kMonitorPeriod);
    case 201:
        if (!have_status) return civ_next(dev, 200, kMonitorPeriod);
        // A round sends either the remote command or the code read, not both. A board that is not
        // in remote mode gets that first.
        if (!(board_status(dev) & DC44X_REMOTE))
            remote(dev, nullptr, true);
        else if (board_status(dev) & DC44X_CODE_WAITS)
            read_code(dev, nullptr);
        return civ_next(dev, 202, kMonitorPeriod);
    case 202: {
        DWORD delay = kRetry;
        // Judged on this round's status. Nothing is sent when the light already matches, and the
        // longer delay is used just when a command went out.
        if (have_status && dev->Option1 == 3) {
            const bool lit = (board_status(dev) & DC44X_BACKLIGHT) != 0;
            if (pending_code(dev) != 0 && !lit) {
                backlight(dev, nullptr, true);
                delay = kMonitorPeriod;
            } else if (pending_code(dev) == 0 && lit) {
                backlight(dev, nullptr, false);
                delay = kMonitorPeriod;
            }
        }
        civ_clear_reply_bits(dev, DC44X_REPLY_STATUS);
        return civ_next(dev, 200, delay);
    }
    default:
        state = 0;
        return -1;
    }
}

WORD dc44x_start(device* dev, BYTE state) {
    return driver_command_start(dev, state, dc44x_step);
}

// Whether the board's own last request is still out (queued, or in flight awaiting its
// answer). The receiver's poll keeps the shared line busy between the board's hooks, so a
// board that waited for an idle line would never be asked; its requests queue behind.
bool board_busy(const device* dev) {
    // A device with no bus, a suspended bus or no radio entry counts as busy, so dc44x_take_codes
    // asks nothing then.
    const civ_bus_block* block = civ_bus_of(dev);
    if (block == nullptr) return true;
    if (block->suspended) return true;
    for (int r = 0; r < CIV_BUS_RADIOS; ++r) {
        const civ_bus_radio& radio = block->radios[r];
        if (radio.dev != dev) continue;
        // An entry in the queue counts as well as the frame on the line, so the board has at most
        // one request waiting from the hooks.
        return radio.queue_count > 0 || (block->in_flight && block->in_flight_radio == r);
    }
    return true;
}

bool since_at_least(device* dev, DWORD ms) {
    const DWORD now = engine_tick_now();
    // A stamp ahead of the clock is moved to now, which starts the rest anew. Left alone, the cast
    // below would turn the negative difference into a huge one and the rest would seem over.
    if (TickDifference(now, dev->last_frame_time) < 0) dev->last_frame_time = now;
    return DWORD(TickDifference(now, dev->last_frame_time)) >= ms;
}

} // namespace

// ---- Status --------------------------------------------------------------------------------

bool dc44x_status_word(BYTE board_id, BYTE a, BYTE b, DWORD* status, BYTE* mode) {
    // Bit 7 must be clear in both bytes. Bit 3 must be too, except on board '6', where it carries
    // the pass-through flag in A and the fourth mode bit in B.
    const BYTE rejected = board_id == '6' ? 0x80 : 0x88;
    if ((a & rejected) != 0 || (b & rejected) != 0) return false;
    // Each row: the word's bit, taken from bit `n` of A (0) or B (1), for the boards listed.
    struct status_bit {
        DWORD word_bit;
        BYTE from_b;
        BYTE n;
        const char* boards;
    };
    static constexpr status_bit rows[] = {
        {DC44X_REMOTE, 0, 0, "0"},       {0x4000, 0, 2, "0"},
        {0x4000, 0, 4, "246"},           {0x2000, 1, 5, "0246"},
        {0x1000, 1, 4, "0246"},          {0x0200, 0, 0, "246"},
        {DC44X_BACKLIGHT, 0, 4, "0"},    {DC44X_BACKLIGHT, 0, 1, "246"},
        {DC44X_PASS_DATA, 0, 3, "6"},    {DC44X_TRUNK_WAITS, 1, 6, "46"},
        {DC44X_DTMF_WAITS, 0, 1, "0"},   {DC44X_DTMF_WAITS, 0, 2, "246"},
        {DC44X_DCS_WAITS, 0, 6, "0246"}, {DC44X_CTCSS_WAITS, 0, 5, "0246"},
    };
    DWORD word = board_id == '0' ? 0 : DWORD(DC44X_REMOTE); // the larger boards are always remote
    for (const status_bit& row : rows) {
        // strchr also finds the terminating zero, so an unidentified board would match all the
        // rows without the test for id 0.
        if (std::strchr(row.boards, board_id) == nullptr || board_id == 0) continue;
        const BYTE byte = row.from_b != 0 ? b : a;
        // For board '0', A = 0x20 has bit 5 set and gives DC44X_CTCSS_WAITS.
        if ((byte >> row.n) & 1) word |= row.word_bit;
    }
    *status = word;
    *mode = BYTE(b & (board_id == '6' ? 0x0F : 0x07));
    return true;
}

int dc44x_send(device* dev, scan_engine* engine, const BYTE* body, int count, BYTE awaited) {
    // Straight to the bus: the receivers' send marks refusals and refusal answers in bytes that
    // here hold the pending code's kind and the LTR fields.
    civ_build(dev, body, count);
    return civ_bus_queue(dev, engine, awaited);
}

DWORD dc44x_pending_code(const device* dev) {
    return pending_code(dev);
}

// ---- Entry ---------------------------------------------------------------------------------

WORD dc44x_open(device* dev) {
    // The timer and the bus entry of an earlier open go first, since both work on the area that is
    // wiped next.
    device_step_stop(dev);
    if (civ_bus_of(dev) != nullptr) civ_bus_detach(dev);
    std::memset(dev->driver_area, 0, sizeof(dc44x_area));
    dev->Dbits = 3;
    dev->Sbits = 1;
    dev->Parity = 0;
    // Baud, tone wait and address keep a value that was set, and a zero takes the default. The
    // line format above is fixed.
    if (dev->Baud == 0) dev->Baud = 9600;
    if (dev->ToneWait == 0) dev->ToneWait = 750;
    if (dev->Address == 0) dev->Address = DC44X_DEFAULT_ADDRESS;
    put32(dev->driver_block_2 + kScramblerAt, 0);
    dc44x(dev).challenge[0] = 0;
    dev->link_control_1 = 0;
    dev->link_control_2 = 0;
    dev->awaited_reply = 0;
    const WORD attached = civ_bus_attach(dev, dc44x_receive);
    // Leaves before the state and the timer are set, so no sequence runs for a board that has no
    // bus.
    if (attached != SCAN_OK) return attached;
    dev->driver_state = 1;
    // Success here just means that the sequence has started; the board is identified in the later
    // steps.
    device_step_arm(dev, 10, dc44x_step);
    clear_code_block(dev);
    dev->capability_word |= 0x30;
    dev->status_word = DC44X_NO_CODE;
    set_pending_code(dev, 0);
    // Matches no mode that dc44x_channel_step asks for, so a mode command is due until a status
    // answer or set_mode stores a real mode.
    dc44x(dev).board_mode = 0xFF;
    return SCAN_OK;
}

void dc44x_receive(device* dev, const BYTE* frame, int length) {
    // The shortest frame is two addresses, the command and FD, and such a frame has no data bytes.
    if (length < 4 || frame[length - 1] != CIV_END) return;
    if (frame[0] != CIV_CONTROLLER_ADDRESS && frame[0] != CIV_SPECIAL_CONTROLLER_ADDRESS) return;
    dev->last_frame_time = engine_tick_now();
    const BYTE command = frame[2];
    if (dev->awaited_reply != 0 && command == dev->awaited_reply) {
        dev->awaited_reply = 0;
        // Runs the next step soon instead of after the full reply time. In state 0 no sequence is
        // running, so no timer is armed.
        if (dev->driver_state != 0) device_step_arm(dev, 5, dc44x_step);
    }
    const BYTE* data = frame + 3;
    const int count = length - 4; // the bytes between the command and FD
    if (command == 0x06) {
        // The answer to board '6's mode command: its bytes and the stored challenge make the new
        // scrambler register. The answer counter starts again at 0 with the new key.
        if (count >= 3 && is_id6(dev)) {
            dc44x_area& area = dc44x(dev);
            put32(dev->driver_block_2 + kScramblerAt, dc44x_key_register(data, area.challenge));
            area.answer_counter = 0;
        }
        return;
    }
    // A plain OK ends here; clearing awaited_reply above was all it had to do.
    if (command != kCommand || count < 1) return;
    const BYTE* rest = data + 1;
    const int left = count - 1;
    // The first data byte repeats the sub-command of the request and so tells the answers apart.
    switch (data[0]) {
    case 0x05:
        take_status(dev, rest, left);
        break;
    case 0x06:
        take_ctcss(dev, rest, left);
        break;
    case 0x07:
        take_dcs(dev, rest, left);
        break;
    case 0x08:
        take_dtmf(dev, rest, left);
        break;
    case 0x09:
        dc44x_take_identification(dev, rest, left);
        break;
    case 0x36:
        take_trunk_id(dev, rest, left);
        break;
    case 0xA3:
    case 0xA4:
        if (device* dependent = dc44x_dependent(dev)) dc44x_pass_take(dev, dependent, rest, left);
        break;
    default:
        break;
    }
}

void dc44x_step(timer_node*, void* user_data) {
    auto* dev = static_cast<device*>(user_data);
    civ_pump(dev);
    driver_step_run(dev, dc44x_step, [](device* d, bool*) { return dc44x_run_state(d); });
}

// Makes the board ready for the next channel. It sends at most one request a call and returns
// 0xFFFF, then 0 once nothing is left to send.
WORD dc44x_channel_step(device* dev, scan_engine* engine, int scan_mode) {
    dc44x_area& area = dc44x(dev);
    const scan_channel* channel =
        engine != nullptr ? program_channel(engine, engine->channel_index) : nullptr;
    const BYTE kind = channel != nullptr ? channel->template_record.id.system : 0;
    const DWORD kinds = dev->capability_word;
    BYTE wanted = 0;
    WORD wait = 450;
    // A kind is wanted only if the board's capability bits allow it. Kind 3 with bit 08 gives mode
    // 5 and a wait of 375; without that bit it stays at mode 0 and 450.
    if ((kind == 1 && (kinds & 0x02)) || (kind == 2 && (kinds & 0x04))) {
        wanted = 7;
        wait = 350;
    } else if (kind == 3 && (kinds & 0x08)) {
        wanted = 5;
        wait = 375;
    }
    dev->ToneWait = wait;
    // If the mode fits and nothing is left over from the last hit, the channel costs no traffic on
    // the shared line.
    const bool clean = wanted == area.board_mode && !(dev->status_word & DC44X_HIT_MODE_SEEN) &&
                       !(board_status(dev) & DC44X_CODE_WAITS);
    if (!clean) {
        civ_pump(dev);
        // The engine has almost run out of time for this channel, so the wait for an old answer is
        // dropped and the bus gets a chance to become free within this call.
        if (scan_mode == SCAN_MODE_SETTLE && engine != nullptr && engine->countdown < 2) {
            civ_bus_abandon_wait(dev);
            civ_pump(dev);
        }
        if (civ_bus_state(dev) != 0) {
            civ_pump(dev);
            return 0xFFFF;
        }
        const bool id6 = is_id6(dev);
        // Board '6' gets no reset, DTMF or backlight commands here, just the mode command when the
        // mode differs. If the mode fits it goes straight on to the clearing below.
        if (!id6 && ((dev->status_word & DC44X_HIT_MODE_SEEN) || (board_status(dev) & DC44X_CODE_WAITS))) {
            // Cleared before the reset is sent, or the next call would reset the decoder again and
            // never get to the mode.
            dev->status_word = WORD(dev->status_word & ~DC44X_HIT_MODE_SEEN);
            reset_decoder(dev, engine);
            return 0xFFFF;
        }
        if (!id6 && (board_status(dev) & DC44X_DTMF_WAITS)) {
            clear_dtmf(dev, engine);
            return 0xFFFF;
        }
        if (!id6 && dev->Option1 == 3 && (board_status(dev) & DC44X_BACKLIGHT)) {
            backlight(dev, engine, false);
            return 0xFFFF;
        }
        if (wanted != area.board_mode) {
            set_mode(dev, engine, wanted);
            return 0xFFFF;
        }
    }
    // Reached when no command is left to send. What the last channel decoded is dropped so that it
    // is not taken for a code of this one.
    clear_code_block(dev);
    dev->status_word = DC44X_NO_CODE;
    set_pending_code(dev, 0);
    dev->link_control_1 = 0;
    set_board_status(dev, board_status(dev) & ~DWORD(0x000F));
    area.code_asked = 0;
    if (channel != nullptr) {
        // Kept for dc44x_take_codes, which needs the kind and the fleet map to split a type 1 ID.
        // Without a channel the earlier values stay.
        dev->other_settings_2750[kSystemKindAt] = channel->required_system;
        std::memcpy(dev->other_settings_2750 + kFleetMapAt, channel->reserved_57,
                    sizeof channel->reserved_57);
    }
    return 0;
}

// Takes in the answers that have arrived, then asks at most one new question, the first that
// applies in the chain below. Returns the code value, 0 while there is none.
DWORD dc44x_take_codes(device* dev, scan_engine* engine) {
    dc44x_area& area = dc44x(dev);
    // Makes the next dc44x_channel_step reset the decoder, so that a code left from this hit does
    // not carry over.
    if (engine != nullptr && engine->mode > 4)
        dev->status_word = WORD(dev->status_word | DC44X_HIT_MODE_SEEN);
    civ_pump(dev);
    if (engine != nullptr && civ_has_reply(dev, DC44X_REPLY_DTMF)) {
        civ_clear_reply_bits(dev, DC44X_REPLY_DTMF);
        dev->status_word = WORD(dev->status_word | DC44X_DTMF_HANDED);
        // Keeps the time of the first digit only. The digit goes into the first empty slot, and
        // when all are taken it is dropped.
        if (engine->dtmf_tick == 0) engine->dtmf_tick = engine_tick_now();
        for (char& slot : engine->dtmf_digits)
            if (slot == 0) {
                slot = char(area.dtmf_digit);
                break;
            }
    }
    if (civ_has_reply(dev, DC44X_REPLY_CODE)) {
        civ_clear_reply_bits(dev, DC44X_REPLY_CODE);
        hand_over(dev);
        // The board reports kind 2 for both systems. On a channel that asks for system 1 the ID is
        // split by the channel's fleet map before it is stored.
        if (dev->current_id.system == 2 && dev->other_settings_2750[kSystemKindAt] == 1) {
            scan_id_record id = dev->current_id;
            id.system = 1;
            type1_split(&id, dev->other_settings_2750 + kFleetMapAt);
            dev->current_id = id;
        }
    }
    const DWORD code = dev->current_id.value;
    // The code is known already, so a board with a request still out returns it and asks nothing
    // more.
    if (board_busy(dev)) return code;
    const bool have_status = civ_has_reply(dev, DC44X_REPLY_STATUS);
    const DWORD status = board_status(dev);
    device* dependent = dc44x_dependent(dev);
    if (dependent != nullptr) dc44x_pass_note_waiting(dev, dependent);
    if (dependent != nullptr && (status & DC44X_PASS_DATA)) {
        dc44x_pass_read(dev, engine);
    } else if (dependent != nullptr && area.pass_pending != 0 &&
               dc44x_pass_send(dev, dependent, engine) == 0) {
        // Noted only when the send was accepted. A refused one falls through to the ordinary
        // questions below.
        put32(dev->driver_block_2 + kPassTickAt, engine_tick_now());
    } else if (!have_status) {
        read_status(dev, engine);
    } else if ((status & DC44X_CODE_WAITS) && code == 0) {
        // The first code is read without waiting for the rest period. Once a code is known,
        // further reads come from the end of the chain.
        read_code(dev, engine);
    } else if (status & DC44X_DTMF_WAITS) {
        read_dtmf(dev, engine);
    } else if (!since_at_least(dev, kQuietMs)) {
        // The board answers best with a short rest between questions.
    } else if (!is_id6(dev) && dev->Option1 == 3 && code != 0 && !(status & DC44X_BACKLIGHT)) {
        backlight(dev, engine, true);
    } else if (!is_id6(dev) && dev->Option1 == 3 && code == 0 && (status & DC44X_BACKLIGHT)) {
        backlight(dev, engine, false);
    } else if (!(status & DC44X_REMOTE)) {
        remote(dev, engine, true);
    } else if ((status & DC44X_CODE_WAITS) && area.code_asked == 0) {
        // Lets one code read follow a status read. The last branch clears the mark, so code and
        // status take turns while a code keeps waiting.
        area.code_asked = 1;
        read_code(dev, engine);
    } else {
        read_status(dev, engine);
        area.code_asked = 0;
    }
    return code;
}

WORD dc44x_driver_proc(int op, device* dev, void* engine_pointer, void*) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    auto* engine = static_cast<scan_engine*>(engine_pointer);
    switch (op) {
    case DRV_OPEN:
        return dc44x_open(dev);
    case DRV_CLOSE:
        device_step_stop(dev);
        civ_bus_detach(dev);
        return SCAN_OK;
    case DRV_EPILOG:
        // Starts the end sequence and returns; the states from 20 on do the work in later steps.
        return dc44x_start(dev, 20);
    case DRV_MEM_READ:
    case DRV_MEM_WRITE:
    case DRV_VFO_READ:
    case DRV_VFO_WRITE:
    case DRV_SPECTRUM:
    case DRV_OP_8:
    case DRV_RAW_COMMAND:
        return SCAN_E_NOT_SUPPORTED;
    case DRV_CHECK_FREQ:
        return SCAN_OK;
    case DRV_MONITOR:
        // A break left from an earlier monitor run would otherwise end this one in its first
        // round.
        dev->stop_request = 0;
        return dc44x_start(dev, 200);
    case DRV_BREAK:
        // Only the monitor's states take a break. In any other state it is ignored, so the open
        // and end sequences run to their finish.
        if (dev->driver_state >= 200 && dev->driver_state <= 219) dev->stop_request = 0xFF;
        return SCAN_OK;
    case DRV_SECOND_MODE_BASE + SCAN_MODE_NEXT:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_SETTLE:
        // The operation less its base is the scan mode, which the step needs to tell a settle call
        // from the first one.
        return dc44x_channel_step(dev, engine, op - DRV_SECOND_MODE_BASE);
    case DRV_SECOND_MODE_BASE + SCAN_MODE_HIT:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_FOLLOW:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_TONE_WAIT:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_TONE_RECHECK:
        // The cast loses nothing for the codes decoded here: the largest trunk value is 0xFFF0.
        return WORD(dc44x_take_codes(dev, engine));
    default:
        return SCAN_OK;
    }
}
