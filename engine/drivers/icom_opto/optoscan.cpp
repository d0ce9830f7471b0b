// The OptoScan and OptoCom boards: entry, openers, frame handler, command sequences, board
// switches and the frame builders.
#include "drivers/icom_opto/optoscan.h"

#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_io.h"
#include "core/port_layer.h"
#include "core/port_slot.h"
#include "core/trace.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/icom_opto/optoscan_decode.h"
#include "drivers/icom_opto/optoscan_link.h"
#include "win/clock.h"

#include <cstring>

namespace {

// This byte leads the board's own sub commands and also their data answers. Queries therefore
// await kOptoscanCommand itself, while plain settings await kOptoscanOk.
constexpr BYTE kOptoscanCommand = 0x7F;
constexpr BYTE kOptoscanOk = 0xFB;
constexpr BYTE kOptoscanRefused = 0xFA;
// Takes the place of a frequency answer of 0. In current_vfo a frequency of 0 has a meaning of its
// own: the memory write steps clear the channel for it.
constexpr DWORD kZeroFrequency = 162550000;
constexpr WORD kTargetFast = 38400;

// link_control_2 is the driver's copy of the board's status. It mixes bits taken from status
// frames with bits the driver sets itself, such as the "seen" marks and the state it expects after
// a switch command.
DWORD optoscan_board_status(const device* dev) {
    return dev->link_control_2;
}
void set_status_bits(device* dev, DWORD bits, bool on) {
    if (on)
        dev->link_control_2 |= bits;
    else
        dev->link_control_2 &= ~bits;
}
// Changes the local copy and sends nothing. For boards other than the OptoCom, monitor state 202
// sends the remote-on command when it finds this bit clear in the status.
void out_of_remote(device* dev) {
    set_status_bits(dev, OPTO_REMOTE, false);
}

bool is_optocom(const device* dev) {
    return dev->Type == OPTOCOM_TYPE;
}
// The firmware number is 0 from the open until the version answer arrives, so a 456 that has not
// yet answered counts as old.
bool old_456(const device* dev) {
    return dev->Type == OPTOSCAN456_TYPE && optoscan(dev).firmware_major < 18;
}

// The 16- and 32-bit values sit at byte offsets inside raw driver blocks. Copying them with memcpy
// avoids any alignment demand and keeps the host's byte order.
WORD get16(const BYTE* at) {
    WORD value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
void put16(BYTE* at, WORD value) {
    std::memcpy(at, &value, sizeof value);
}
void optoscan_put32(BYTE* at, DWORD value) {
    std::memcpy(at, &value, sizeof value);
}

WORD target_baud(const device* dev) {
    return get16(dev->driver_block_1 + OPTO_TARGET_BAUD_AT);
}
void set_target_baud(device* dev, WORD rate) {
    put16(dev->driver_block_1 + OPTO_TARGET_BAUD_AT, rate);
}
void clear_decoded(device* dev) {
    put16(dev->driver_block_1 + OPTO_DECODED_AT, 0);
    put16(dev->driver_block_1 + OPTO_SECOND_DECODED_AT, 0);
}

// The basic wait after a request, handed to the state functions as `d`. An answer that matches the
// awaited byte cuts it short, because the frame handler arms the step again with CmdDelay.
DWORD short_delay(const device* dev) {
    return dev->ConnectType == 0 || dev->ConnectType == 1 ? 100 : 1000;
}

void set_dtr(device* dev, bool on) {
    if (port_slot* slot = device_port_slot(dev)) port_set_control_line(slot, on ? PORT_DTR_ON : PORT_DTR_OFF);
}

// ---- Frames ----------------------------------------------------------------------------------

int optoscan_send(device* dev, scan_engine* engine, const BYTE* body, int count, BYTE awaited) {
    // The body begins at the command byte. `awaited` is the command byte of the answer that will
    // satisfy the request.
    return civ_send_body(dev, engine, body, count, awaited);
}
int optoscan_send_sub(device* dev, scan_engine* engine, BYTE sub, BYTE awaited) {
    const BYTE body[] = {kOptoscanCommand, sub};
    return optoscan_send(dev, engine, body, 2, awaited);
}
int send_sub_byte(device* dev, scan_engine* engine, BYTE sub, BYTE value, BYTE awaited) {
    const BYTE body[] = {kOptoscanCommand, sub, value};
    return optoscan_send(dev, engine, body, 3, awaited);
}

// ---- Answers ---------------------------------------------------------------------------------

void take_frequency(device* dev, const BYTE* frame, int length) {
    DWORD hz = 0;
    // A frequency answer is two addresses, the command, five BCD bytes and the end mark, nine
    // bytes in all. A frame that breaks this form leaves the stored frequency as it was and its
    // reply bit unset, so the waiting step asks again.
    if (length < 9 || frame[8] != CIV_END || civ_decode_frequency(frame + 3, 5, &hz) != 0) {
        out_of_remote(dev);
        return;
    }
    dev->current_vfo.frequency = hz == 0 ? kZeroFrequency : hz;
    civ_set_reply_bits(dev, OPTO_REPLY_FREQUENCY);
}

// An unknown mode byte returns false and leaves the modulation alone. The caller then sets no
// reply bit.
bool take_mode_byte(device* dev, BYTE mode) {
    switch (mode) {
    case 0x02:
        dev->current_vfo.modulation = MOD_AM;
        return true;
    case 0x05:
        dev->current_vfo.modulation = MOD_FM;
        return true;
    case 0x06:
        dev->current_vfo.modulation = MOD_FM_W;
        return true;
    default:
        return false;
    }
}

void take_level_answer(device* dev, const BYTE* frame, int length) {
    // Two answers share this command: sub 0x01 carries the squelch and 0x02 the signal level.
    // Other subs are ignored.
    const BYTE sub = length > 3 ? frame[3] : 0;
    if (sub == 0x01) {
        if (length < 5 || frame[4] == CIV_END) {
            out_of_remote(dev);
            return;
        }
        dev->squelch_open = frame[4] != 0 ? 0xFF : 0;
        civ_set_reply_bits(dev, OPTO_REPLY_SQUELCH);
        set_status_bits(dev, OPTO_SQUELCH_SEEN, true);
        return;
    }
    if (sub != 0x02) return;
    // Both level bytes must be there before the end mark.
    if (length < 7) {
        out_of_remote(dev);
        return;
    }
    const BYTE hundreds = frame[4];
    const BYTE tens = frame[5];
    // The level is three BCD digits over two bytes: 01 25 gives 100 + 20 + 5 = 125. A hundreds
    // byte above 1, a digit above 9 or a total of 0 is rejected, which leaves 1 to 199.
    const unsigned level = 100u * hundreds + 10u * (tens >> 4) + (tens & 0x0F);
    if (hundreds > 1 || (tens >> 4) > 9 || (tens & 0x0F) > 9 || level == 0) {
        out_of_remote(dev);
        return;
    }
    dev->signal = optoscan_signal_byte(dev->Type, level);
    civ_set_reply_bits(dev, OPTO_REPLY_LEVEL);
    set_status_bits(dev, OPTO_LEVEL_SEEN, true);
}

void optoscan_take_status(device* dev, const BYTE* frame, int length) {
    DWORD status = 0;
    // The data starts after the two addresses, the command and the sub byte, and the end mark is
    // left out, hence length - 5. A status that does not decode changes nothing but the remote
    // bit.
    if (!optoscan_status_word(dev, frame + 4, length - 5, &status)) {
        out_of_remote(dev);
        return;
    }
    // The whole word is replaced first and the "seen" bits are added afterwards, so the
    // replacement cannot wipe them.
    dev->link_control_2 = status;
    if (status & OPTO_STATUS_FLAG) dev->driver_byte = 0xFF;
    if (is_optocom(dev)) optoscan(dev).decoder_mode = BYTE((status & OPTO_DECODER_MASK) >> 28);
    dev->squelch_open = (status & OPTO_SQUELCH_OPEN) ? 0xFF : 0;
    // One status frame also answers the squelch question, so a sweep can wait for the squelch bit
    // whichever source it used.
    civ_set_reply_bits(dev, OPTO_REPLY_STATUS | OPTO_REPLY_SQUELCH);
    set_status_bits(dev, OPTO_STATUS_SEEN | OPTO_SQUELCH_SEEN, true);
    // With neither tone kind reported, the identity and both decoded codes are dropped, so that
    // the monitor loop does not report a code from a signal that has gone.
    if (!(status & (OPTO_CTCSS | OPTO_DCS))) {
        std::memset(&dev->current_id, 0, sizeof dev->current_id);
        clear_decoded(dev);
    }
}

void take_version(device* dev, const BYTE* frame, int length) {
    // 7F 09 <three identification bytes> <major> <minor> FD
    if (length < 10) return;
    static constexpr BYTE k456[] = {0x34, 0x35, 0x36};
    static constexpr BYTE k535[] = {0x35, 0x33, 0x35};
    static constexpr BYTE kCom[] = {0x50, 0x54, 0x43};
    // The three identification bytes must fit the opened type. With another board's bytes the
    // version bit stays unset and open state 4 keeps asking.
    const BYTE* id = dev->Type == OPTOSCAN456_TYPE ? k456 : is_optocom(dev) ? kCom : k535;
    if (std::memcmp(frame + 4, id, 3) != 0) return;
    // Either number with its top bit set is refused before anything is stored, so major and minor
    // change together or not at all.
    if ((frame[7] & 0x80) || (frame[8] & 0x80)) return;
    optoscan(dev).firmware_major = frame[7];
    optoscan(dev).firmware_minor = frame[8];
    civ_set_reply_bits(dev, OPTO_REPLY_VERSION);
}

void take_memory(device* dev, const BYTE* frame, int length) {
    // 7F 19 <5 BCD> <mode> <code> <flags> FD
    if (length < 13) return;
    DWORD hz = 0;
    // A frequency that does not decode is skipped, yet the mode and flags of the same frame are
    // still taken. The step that reads a memory looks for the answer itself, not for these reply
    // bits.
    if (civ_decode_frequency(frame + 4, 5, &hz) == 0) {
        dev->current_vfo.frequency = hz;
        civ_set_reply_bits(dev, OPTO_REPLY_FREQUENCY);
    }
    const BYTE mode = frame[9];
    dev->current_vfo.modulation = mode == 0x02 ? MOD_AM : mode == 0x06 ? MOD_FM_W : MOD_FM;
    civ_set_reply_bits(dev, OPTO_REPLY_MODE);
    switch (frame[10]) {
    case 0x00:
        dev->current_vfo.id.system = 4;
        break;
    case 0x04:
        dev->current_vfo.id.system = 3;
        break;
    case 0x05:
        dev->current_vfo.id.system = 2;
        break;
    default:
        break;
    }
    dev->current_vfo.output1_off = (frame[11] & 0x01) ? 0xFF : 0;
    // The memory holds one bit for the hang, not its length. A channel written with any hang other
    // than 0 therefore reads back as 2500.
    dev->current_vfo.hang = (frame[11] & 0x10) ? 2500 : 0;
}

// Combines the three answer bytes with the selector and index that optoscan_send_challenge stored,
// so the answer must belong to the latest challenge. The result replaces what the challenge left
// in the key field.
void take_link(device* dev, const BYTE* frame, int length) {
    // 7F 37 <three bytes> FD
    if (length < 8) return;
    const optoscan_area& area = optoscan(dev);
    optoscan_put32(dev->driver_block_2 + OPTO_LINK_KEY_AT,
                   optoscan_link_key(frame + 4, area.link_selector, area.link_index));
    optoscan(dev).link_sequence = 0;
    civ_set_reply_bits(dev, OPTO_REPLY_LINK);
}

// ---- Sequences -------------------------------------------------------------------------------

long optoscan_done(device* dev) {
    device_command_done(dev);
    return -1;
}

// Steps that wait for a command's answer go back to `state` when it is still out.
#define RETRY_TO(s, delay)                                                                                   \
    if (civ_unanswered(dev)) return civ_back_to(dev, s, delay)
// A client's command asks again the same way, until the radio has left it unanswered too often.
#define ASK_AGAIN_TO(s, delay)                                                                               \
    if (civ_unanswered(dev)) return civ_ask_again(dev, s, delay)

// The record stores this output as "off", while the switch command and the wanted flag speak of
// "on", so the sense is turned round here.
bool wanted_0a_on(const scan_vfo_record& vfo) {
    return vfo.output1_off == 0;
}

// Notes what the two switches should be without sending anything. Monitor state 202 compares these
// flags with the board's status and sends the difference.
void set_wanted_switches(device* dev) {
    optoscan(dev).switch_0a_wanted = wanted_0a_on(dev->current_vfo) ? 0xFF : 0;
    optoscan(dev).switch_03_wanted = dev->current_vfo.output2_on != 0 ? 0xFF : 0;
}

// Switches a board whose port is at `rate` on the PC side only.
void switch_pc_rate(device* dev, WORD rate) {
    optoscan_set_baud(dev, rate);
}

// Brings a board up in pairs of steps, one to send and one to look at the answer. States 1 to 6
// make contact and 7 to 14 set the mode and switches, with a 456 finishing at 11 and a 535 at 15.
// The OptoCom goes on through standalone, link, rate and data mode up to 23.
long open_states(device* dev, DWORD d) {
    optoscan_area& area = optoscan(dev);
    const bool com = is_optocom(dev);
    switch (dev->driver_state) {
    case 1:
        dev->sample_counter = 0;
        if (com) {
            if (dev->ConnectType != 1) set_dtr(dev, false);
            dev->awaited_reply = 0;
            // The OptoCom goes straight to the version question. The remote-on command of state 2
            // is for the other boards.
            return civ_next(dev, 3, 1);
        }
        return civ_next(dev, 2, d);
    case 2:
        optoscan_remote_on(dev, nullptr);
        return civ_next(dev, 3, 1000);
    case 3:
        RETRY_TO(2, d);
        optoscan_read_version(dev, nullptr);
        return civ_next(dev, 4, d);
    case 4:
        if (civ_has_reply(dev, OPTO_REPLY_VERSION)) {
            // control_byte_0 records that this setup may use the board's faster functions. Without
            // it the trunk watch is refused and channel_caps returns 0.
            if (dev->Option1 == 0 && dev->Address == 0x80 && dev->Baud >= 9600 &&
                (dev->Type != OPTOSCAN456_TYPE || area.firmware_major >= 18))
                dev->control_byte_0 = 0xFF;
            return civ_next(dev, 5, d);
        }
        // An OptoCom may be listening at the other rate. The counter goes 1, 2, 3 on the first
        // three failures, and the fourth flips the port between 9600 and the target rate and
        // starts the count again.
        if (com && dev->ConnectType != 1 && dev->sample_counter >= 3) {
            switch_pc_rate(dev, dev->Baud == 9600 ? target_baud(dev) : WORD(9600));
            dev->sample_counter = 0;
        } else {
            ++dev->sample_counter;
        }
        // With the missing answer forgotten, state 3 asks for the version again instead of falling
        // back to state 2.
        dev->awaited_reply = 0;
        return civ_next(dev, 3, d);
    case 5:
        optoscan_read_status(dev, nullptr);
        return civ_next(dev, 6, d);
    case 6:
        if (!civ_has_reply(dev, OPTO_REPLY_STATUS)) return civ_next(dev, 5, d);
        // A board that still reports itself out of remote control starts over from state 1. The
        // OptoCom is exempt.
        return civ_next(dev, com || (optoscan_board_status(dev) & OPTO_REMOTE) ? 7 : 1, d);
    case 7:
        optoscan_set_mode(dev, nullptr, dev->current_vfo);
        return civ_next(dev, 8, d);
    case 8:
        // The answer is not checked here or in states 10, 12, 14 and 16, so a setting the board
        // does not acknowledge cannot hold up the open.
        return civ_next(dev, 9, d);
    case 9:
        optoscan_set_switch_c(dev, nullptr, false);
        return civ_next(dev, 10, d);
    case 10:
        return civ_next(dev, 11, d);
    case 11:
        // A 456 ends here and is not sent switch D. The sweep leaves the same command out for this
        // type.
        if (dev->Type == OPTOSCAN456_TYPE) return optoscan_done(dev);
        optoscan_set_switch_d(dev, nullptr, true);
        return civ_next(dev, 12, d);
    case 12:
        return civ_next(dev, 13, d);
    case 13:
        optoscan_read_status(dev, nullptr);
        return civ_next(dev, 14, d);
    case 14:
        return civ_next(dev, 15, d);
    case 15:
        if (!com) return optoscan_done(dev);
        // The board's standalone setting must be kept before the next command turns it off. The
        // closing steps restore the wanted value and compare it with this one to choose their last
        // command.
        area.standalone_at_open = area.standalone_wanted =
            (optoscan_board_status(dev) & OPTO_STANDALONE) ? 0xFF : 0;
        optoscan_set_standalone(dev, nullptr, false);
        return civ_next(dev, 16, d);
    case 16:
        return civ_next(dev, 17, d);
    case 17:
        optoscan_send_challenge(dev, nullptr);
        return civ_next(dev, 18, d);
    case 18:
        // Without a link answer a fresh challenge goes out, with a new selector and index, and
        // this repeats until one is answered.
        if (civ_has_reply(dev, OPTO_REPLY_LINK)) return civ_next(dev, 19, 10);
        return civ_next(dev, 17, d);
    case 19: {
        dev->sample_counter = 0;
        // Option2 holds the board at 9600. Otherwise the target chosen at open applies, and a port
        // already at that rate skips the change.
        const WORD target = dev->Option2 != 0 ? WORD(9600) : target_baud(dev);
        if (target == dev->Baud) return civ_next(dev, 21, 10);
        if (optoscan_send_baud(dev, target) != 0) return civ_next(dev, 21, 10); // the board stays
        return civ_next(dev, 20, d);
    }
    case 20:
        // The PC side follows one step after the board was told, because the rate command itself
        // must still go out at the old rate.
        optoscan_set_baud(dev, dev->Option2 != 0 ? WORD(9600) : target_baud(dev));
        return civ_next(dev, 21, 5);
    case 21:
        optoscan_read_status(dev, nullptr);
        return civ_next(dev, 22, d);
    case 22:
        if (!civ_has_reply(dev, OPTO_REPLY_STATUS)) return civ_next(dev, 21, d);
        // Three answered status requests are needed before the new rate counts as working. Counter
        // values 1 and 2 go back to state 21, and 3 goes on.
        if (++dev->sample_counter < 3) return civ_next(dev, 21, 1);
        if (!optoscan_firmware_at_least(dev, 20, 17) || dev->ConnectType != 0) return optoscan_done(dev);
        set_status_bits(dev, OPTO_STREAM_RUNNING, false);
        optoscan_set_data_mode(dev, nullptr, true);
        return civ_next(dev, 23, d);
    case 23:
        RETRY_TO(22, d);
        // The capability bit is added only once the board has answered the data mode command.
        // Opens that end at state 22 go without it.
        dev->capability_word |= 0x40;
        return optoscan_done(dev);
    default:
        dev->driver_state = 0;
        return -1;
    }
}

// Carries out single commands for a client: 40 reads a memory, 50 writes or clears one, 60 reads
// the VFO and 80 writes it. Failed steps go through civ_ask_again, which limits the repeats, where
// the open steps retry without a count.
long vfo_states(device* dev, DWORD d) {
    scan_vfo_record& vfo = dev->current_vfo;
    switch (dev->driver_state) {
    case 40:
        optoscan_read_memory(dev, nullptr);
        return civ_next(dev, 41, d + 200);
    case 41:
        ASK_AGAIN_TO(40, d);
        return optoscan_done(dev);
    case 50:
        if (vfo.frequency == 0)
            optoscan_clear_memory(dev, nullptr);
        else
            optoscan_write_memory(dev, nullptr);
        return civ_next(dev, 51, d + 200);
    case 51:
        ASK_AGAIN_TO(50, d);
        return optoscan_done(dev);
    case 60:
        dev->link_control_1 = 0;
        optoscan_read_mode(dev, nullptr);
        return civ_next(dev, 61, d);
    case 61:
        if (!civ_has_reply(dev, OPTO_REPLY_MODE)) return civ_ask_again(dev, 60, 10);
        optoscan_read_frequency(dev, nullptr);
        return civ_next(dev, 62, d);
    case 62:
        // Going back to 61 repeats just the frequency request: the mode reply bit is still set, so
        // the check at the top of 61 passes.
        if (!civ_has_reply(dev, OPTO_REPLY_FREQUENCY)) return civ_ask_again(dev, 61, 10);
        optoscan_read_status(dev, nullptr);
        return civ_next(dev, 63, d);
    case 63:
        if (!civ_has_reply(dev, OPTO_REPLY_STATUS)) return civ_ask_again(dev, 62, 10);
        return optoscan_done(dev);
    case 80:
        // Drops a reply left over from an earlier command, which the check in state 81 would
        // otherwise take for its own.
        dev->awaited_reply = 0;
        optoscan_set_mode(dev, nullptr, vfo);
        return civ_next(dev, 81, d);
    case 81:
        ASK_AGAIN_TO(80, d);
        optoscan_set_frequency(dev, nullptr, vfo);
        return civ_next(dev, 82, d);
    case 82:
        ASK_AGAIN_TO(81, 10);
        optoscan_set_switch_b(dev, nullptr, vfo.output2_on != 0);
        return civ_next(dev, 83, d);
    case 83:
        ASK_AGAIN_TO(82, 10);
        optoscan_set_switch_a(dev, nullptr, wanted_0a_on(vfo));
        return civ_next(dev, 84, d);
    case 84:
        ASK_AGAIN_TO(83, 10);
        return optoscan_done(dev);
    default:
        dev->driver_state = 0;
        return -1;
    }
}

// States 106 to 113 set the mode and switches, then 100 to 105 loop once for each frequency: tune,
// settle, read the level, read the squelch, judge. The loop ends on a stop request or when there
// is no next point.
long sweep_states(device* dev, DWORD d) {
    scan_vfo_record& vfo = dev->current_vfo;
    switch (dev->driver_state) {
    case 106:
        // The hang is the wait between readings on one frequency (state 105), so this floor also
        // keeps the sweep from polling the board too fast.
        if (vfo.hang < 40) vfo.hang = 40;
        dev->link_control_1 = 0;
        optoscan_set_mode(dev, nullptr, vfo);
        return civ_next(dev, 107, d + 200);
    case 107:
        RETRY_TO(106, d);
        return civ_next(dev, dev->Type == OPTOSCAN456_TYPE ? 110 : 108, d);
    case 108:
        optoscan_set_switch_d(dev, nullptr, vfo.hit_limit != 0);
        return civ_next(dev, 109, d);
    case 109:
        RETRY_TO(108, d);
        return civ_next(dev, 110, d);
    case 110:
        // Switch C goes on only for a sweep with a hit limit and a step below 12500: a step of
        // 5000 turns it on, and 12500 leaves it off.
        optoscan_set_switch_c(dev, nullptr, vfo.hit_limit != 0 && vfo.step < 12500);
        return civ_next(dev, 111, d);
    case 111:
        RETRY_TO(110, d);
        return civ_next(dev, 112, d);
    case 112:
        optoscan_set_switch_a(dev, nullptr, wanted_0a_on(vfo));
        return civ_next(dev, 113, d);
    case 113:
        RETRY_TO(112, d);
        return civ_next(dev, 100, d);
    case 100:
        // A stop is noticed between points, so the point in progress is finished first. The
        // request is cleared here so that it cannot end a later command.
        if (dev->stop_request != 0) {
            dev->stop_request = 0;
            return optoscan_done(dev);
        }
        if (!aor_sweep_next_point(dev, &vfo, 40)) return optoscan_done(dev);
        return civ_next(dev, 101, 1);
    case 101: {
        optoscan_set_frequency(dev, nullptr, vfo);
        scan_event_record& event = dev->event_being_built;
        std::memset(&event, 0, sizeof event);
        event.frequency = vfo.frequency;
        // The minimum starts at the top of the byte range so that the first reading can lower it.
        event.signal_min = 0xFF;
        return civ_next(dev, 102, d);
    }
    case 102:
        RETRY_TO(101, d);
        // MinLockup gives the receiver time to settle on the new frequency before its level is
        // read.
        return civ_next(dev, 103, dev->MinLockup);
    case 103:
        optoscan_read_level(dev, nullptr);
        return civ_next(dev, 104, d);
    case 104:
        if (!civ_has_reply(dev, OPTO_REPLY_LEVEL)) return civ_next(dev, 103, d);
        // Old 456 firmware and setups with Option1 get the squelch from a status frame. The others
        // read it from a port line, and there the reply bit is set by hand because no frame will
        // arrive to set it.
        if (old_456(dev) || dev->Option1 != 0) {
            optoscan_read_status(dev, nullptr);
            return civ_next(dev, 105, d);
        }
        optoscan_read_line_squelch(dev);
        civ_set_reply_bits(dev, OPTO_REPLY_SQUELCH);
        return civ_next(dev, 105, 1);
    case 105:
        if (!civ_has_reply(dev, OPTO_REPLY_SQUELCH)) return civ_next(dev, 104, d);
        // A reading that does not settle the point leads to another level reading on the same
        // frequency after the hang. A settled one moves on to the next point.
        if (!aor_sweep_take_reading(dev, &vfo)) return civ_next(dev, 103, vfo.hang);
        return civ_next(dev, 100, dev->CmdDelay);
    default:
        dev->driver_state = 0;
        return -1;
    }
}

// States 210 to 214 tune the board and set both switches, then 200 to 202 repeat until a stop
// request: report a decoded code, read status and level, and send at most one correcting command.
long monitor_states(device* dev, DWORD d) {
    scan_vfo_record& vfo = dev->current_vfo;
    optoscan_area& area = optoscan(dev);
    switch (dev->driver_state) {
    case 210:
        dev->awaited_reply = 0;
        optoscan_set_mode(dev, nullptr, vfo);
        return civ_next(dev, 211, d);
    case 211:
        RETRY_TO(210, 10);
        optoscan_set_frequency(dev, nullptr, vfo);
        return civ_next(dev, 212, d);
    case 212:
        RETRY_TO(211, 10);
        optoscan_set_switch_b(dev, nullptr, vfo.output2_on != 0);
        return civ_next(dev, 213, d);
    case 213:
        RETRY_TO(212, 10);
        optoscan_set_switch_a(dev, nullptr, wanted_0a_on(vfo));
        return civ_next(dev, 214, d);
    case 214:
        RETRY_TO(213, 10);
        return civ_next(dev, 200, 10);
    case 200: {
        if (dev->stop_request != 0) {
            dev->stop_request = 0;
            return optoscan_done(dev);
        }
        // The second decoded field is used only when the first is empty. Both are cleared once a
        // code has been taken, so one decode is reported once.
        WORD code = get16(dev->driver_block_1 + OPTO_DECODED_AT);
        if (code == 0) code = get16(dev->driver_block_1 + OPTO_SECOND_DECODED_AT);
        if (code != 0) {
            dev->current_id.value = code;
            dev->current_id.system = area.last_code_kind;
            dev->status_word = WORD(dev->status_word | 0x2);
            clear_decoded(dev);
        }
        optoscan_read_status(dev, nullptr);
        return civ_next(dev, 201, d);
    }
    case 201:
        optoscan_read_level(dev, nullptr);
        return civ_next(dev, 202, d);
    case 202:
        if (civ_has_reply(dev, OPTO_REPLY_STATUS)) {
            // With output2_on set, switch 03 follows the squelch, on while it is open and off
            // while it is closed. Without it the switch is held off.
            area.switch_03_wanted = vfo.output2_on != 0 ? dev->squelch_open : 0;
            const DWORD status = optoscan_board_status(dev);
            const bool on_03 = (status & OPTO_SWITCH_03) != 0;
            const bool on_0a = (status & OPTO_SWITCH_0A) != 0;
            if (is_optocom(dev) || (status & OPTO_REMOTE)) {
                // One command goes out per pass, in order of urgency: switch 03, switch 0A,
                // waiting DTMF, then a tone code. If both switches are wrong, 03 is corrected now
                // and 0A on the next pass.
                if (on_03 != (area.switch_03_wanted != 0))
                    optoscan_set_switch_b(dev, nullptr, area.switch_03_wanted != 0);
                else if (on_0a != (area.switch_0a_wanted != 0))
                    optoscan_set_switch_a(dev, nullptr, area.switch_0a_wanted != 0);
                else if (status & OPTO_DTMF_WAITS)
                    optoscan_send_sub(dev, nullptr, 0x08, kOptoscanCommand),
                        civ_clear_reply_bits(dev, OPTO_REPLY_DTMF);
                else if (status & (OPTO_CTCSS | OPTO_DCS))
                    optoscan_send_sub(dev, nullptr, (status & OPTO_DCS) ? 0x07 : 0x06, kOptoscanCommand);
            } else {
                optoscan_remote_on(dev, nullptr);
            }
            // Marks this status as used, so that the next pass acts on a new answer and not on the
            // same one twice.
            civ_clear_reply_bits(dev, OPTO_REPLY_STATUS);
        }
        return civ_next(dev, 200, d);
    default:
        dev->driver_state = 0;
        return -1;
    }
}

// Tunes the board, reads the frequency back, and turns on data mode and the trunk kind before the
// stream takes over the port. State 128 then merely waits for a stop request, as the data no
// longer comes through these steps.
long trunk_watch_states(device* dev, DWORD d) {
    scan_vfo_record& vfo = dev->current_vfo;
    switch (dev->driver_state) {
    case 120:
        optoscan_set_frequency(dev, nullptr, vfo);
        return civ_next(dev, 121, d + 200);
    case 121:
        RETRY_TO(120, d);
        optoscan_set_mode(dev, nullptr, vfo);
        return civ_next(dev, 122, d + 200);
    case 122:
        RETRY_TO(121, d);
        optoscan_read_frequency(dev, nullptr);
        return civ_next(dev, 123, d + 200);
    case 123:
        if (!civ_has_reply(dev, OPTO_REPLY_FREQUENCY)) return civ_next(dev, 122, 10);
        optoscan_set_switch_a(dev, nullptr, wanted_0a_on(vfo));
        return civ_next(dev, 124, d);
    case 124:
        RETRY_TO(123, d);
        optoscan_read_status(dev, nullptr);
        return civ_next(dev, 125, d);
    case 125:
        if (!civ_has_reply(dev, OPTO_REPLY_STATUS)) return civ_next(dev, 124, 10);
        // Last chance to stop before the board is put into data mode.
        if (dev->stop_request != 0) {
            dev->stop_request = 0;
            return optoscan_done(dev);
        }
        optoscan_set_data_mode(dev, nullptr, true);
        return civ_next(dev, 126, d);
    case 126:
        RETRY_TO(125, d);
        optoscan_set_trunk_kind(dev, nullptr, vfo);
        return civ_next(dev, 127, d + 200);
    case 127:
        RETRY_TO(126, d);
        if (dev->stop_request != 0) {
            dev->stop_request = 0;
            return optoscan_done(dev);
        }
        // The stream takes the port from the bus only once no frame is on its way (a repeat
        // still awaiting its answer, a stop queued behind it); until then nothing would read
        // the stream, so the watch waits here rather than in 128 with the board unheard.
        if (optoscan_stream_start(dev) != 0) return civ_next(dev, 127, 10);
        return civ_next(dev, 128, d + 200);
    case 128:
        if (dev->stop_request != 0) {
            dev->stop_request = 0;
            return optoscan_done(dev);
        }
        return civ_next(dev, 128, d + 200);
    default:
        dev->driver_state = 0;
        return -1;
    }
}

// Leaves the board usable on its own: switch A on, switch B off, then standalone restored on an
// OptoCom or remote control ended on the others. The OptoCom also gets a closing command and, if
// needed, a return to 9600.
long close_states(device* dev, DWORD d) {
    optoscan_area& area = optoscan(dev);
    const bool com = is_optocom(dev);
    switch (dev->driver_state) {
    case 220:
        if (dev->ConnectType == 0) set_dtr(dev, false);
        optoscan_set_switch_a(dev, nullptr, true);
        return civ_next(dev, 221, d);
    case 221:
        RETRY_TO(220, d);
        optoscan_set_switch_b(dev, nullptr, false);
        return civ_next(dev, 222, d);
    case 222:
        RETRY_TO(221, d);
        if (com)
            optoscan_set_standalone(dev, nullptr, area.standalone_wanted != 0);
        else
            optoscan_remote_off(dev, nullptr);
        return civ_next(dev, 223, d);
    case 223:
        RETRY_TO(222, d);
        if (!com) return optoscan_done(dev);
        // The closing command depends on whether the standalone setting now differs from the one
        // found at open.
        if (area.standalone_wanted == area.standalone_at_open)
            optoscan_close_unchanged(dev, nullptr);
        else
            optoscan_close_changed(dev, nullptr);
        return civ_next(dev, 224, d);
    case 224:
        RETRY_TO(223, d);
        // Back to 9600 only where the board was switched away from it.
        if (dev->Baud == 9600 || optoscan_send_baud(dev, 9600) != 0) return optoscan_done(dev);
        return civ_next(dev, 225, d);
    case 225:
        // As in the open, the PC port changes after the rate command has left. The status request
        // that follows repeats until the board answers at 9600.
        optoscan_set_baud(dev, 9600);
        return civ_next(dev, 226, 5);
    case 226:
        optoscan_read_status(dev, nullptr);
        return civ_next(dev, 227, d);
    case 227:
        if (!civ_has_reply(dev, OPTO_REPLY_STATUS)) return civ_next(dev, 226, d);
        return optoscan_done(dev);
    default:
        dev->driver_state = 0;
        return -1;
    }
}

// Hands the state to the function that owns its range. A number in no range, such as 30 or 90,
// resets the state to 0 and ends the run.
long optoscan_run_state(device* dev) {
    const DWORD d = short_delay(dev);
    const BYTE state = dev->driver_state;
    if (state >= 1 && state <= 23) return open_states(dev, d);
    if ((state >= 40 && state <= 51) || (state >= 60 && state <= 84)) return vfo_states(dev, d);
    if (state >= 100 && state <= 113) return sweep_states(dev, d);
    if (state >= 200 && state <= 214) return monitor_states(dev, d);
    if (state >= 120 && state <= 128) return trunk_watch_states(dev, d);
    if (state >= 220 && state <= 227) return close_states(dev, d);
    dev->driver_state = 0;
    return -1;
}

WORD optoscan_start(device* dev, BYTE state) {
    // An unused break from an earlier command must not end this one at its first check.
    dev->stop_request = 0;
    return driver_command_start(dev, state, optoscan_step);
}

// A switch command outside the steps needs an attached bus that the stream has not suspended and
// that has no exchange under way.
bool switch_possible(const device* dev) {
    const civ_bus_block* block = civ_bus_of(dev);
    return block != nullptr && !block->suspended && civ_bus_state(dev) == 0;
}

// Clears out the previous session, fills in settings, attaches to the bus and arms state 1. The
// board itself is contacted later by open_states, so SCAN_OK here does not mean that it has
// answered. `full` is false for a 456, which leaves the link fields alone.
WORD open_common(device* dev, bool full) {
    // The timer and the bus entry go first, since either could still run code that uses the area
    // cleared below.
    device_step_stop(dev);
    if (civ_bus_of(dev) != nullptr) civ_bus_detach(dev);
    std::memset(dev->driver_area, 0, sizeof(optoscan_area));
    // A setting of 0 means "not given" and takes a default. Values the caller did give are kept,
    // apart from those the OptoCom part below overrides.
    if (dev->Baud == 0) dev->Baud = 9600;
    if (dev->Dbits == 0) dev->Dbits = 3;
    if (dev->Signal == 0) dev->Signal = 1;
    if (dev->Address == 0) dev->Address = 0x80;
    if (dev->MinLockup == 0) dev->MinLockup = 20;
    if (dev->MaxLockup == 0) dev->MaxLockup = 20;
    if (dev->CmdDelay == 0) dev->CmdDelay = 1;
    if (dev->MinDwell == 0) dev->MinDwell = dev->Type == OPTOSCAN456_TYPE ? 20 : 1;
    if (dev->FalseAlarm == 0) dev->FalseAlarm = 5;
    if (dev->ObsReqd == 0) dev->ObsReqd = 2;
    if (dev->ToneWait == 0 && dev->Type == OPTOSCAN456_TYPE) dev->ToneWait = 750;
    dev->link_control_1 = 0;
    dev->link_control_2 = 0;
    dev->awaited_reply = 0;
    if (is_optocom(dev)) {
        dev->capability_word |= 0x0E;
        // Without the firmware's guard bytes the board is never told another rate.
        const WORD fast = optoscan_guard_known() ? kTargetFast : WORD(9600);
        // This connection has no squelch line to read: the mask is 0 and Option1 makes sweeps take
        // the squelch from status frames. Option2 keeps state 19 from raising the rate above 9600.
        if (dev->ConnectType == 1) {
            set_target_baud(dev, 9600);
            dev->Baud = 9600;
            dev->Signal = 26;
            dev->squelch_line_mask = 0;
            dev->Option1 = 0xFF;
            dev->Option2 = 0xFF;
        } else {
            set_target_baud(dev, dev->Option2 != 0 ? WORD(9600) : fast);
            dev->Signal = 25;
            dev->squelch_line_mask = 0x80;
            // First contact is made at 9600 whatever rate was configured. States 19 and 20 move to
            // the target rate later.
            optoscan_set_baud(dev, 9600);
        }
    }
    dev->control_byte_0 = 0;
    // This check comes before the attach, so a refusal leaves no bus entry behind.
    if (dev->Share == 0xFF && dev->Option1 == 0 && dev->Address != 0x80) return SCAN_E_SHARE_NEEDS_CIV;
    if (full) {
        optoscan_put32(dev->driver_block_2 + OPTO_LINK_KEY_AT, 0);
        optoscan(dev).link_selector = 0;
    }
    const WORD attached = civ_bus_attach(dev, optoscan_frame_handler);
    if (attached != SCAN_OK) return attached;
    std::memset(&dev->current_vfo, 0, sizeof dev->current_vfo);
    dev->driver_state = 1;
    device_step_arm(dev, 10, optoscan_step);
    dev->capability_word |= 0x30;
    optoscan(dev).preload_armed = 0;
    std::memset(&dev->current_id, 0, sizeof dev->current_id);
    dev->status_word = 1;
    if (full) {
        // 0xFF lies outside the 0 to 7 that a status frame can deliver, so it marks the decoder
        // mode as not yet known.
        optoscan(dev).decoder_mode = 0xFF;
        trace_write("OPTO", "OPEN", dev->driver_state);
    }
    return SCAN_OK;
}

// The ops before which a running stream stops: all but the trunk modes that use it.
bool stops_stream(int op) {
    if (op == DRV_CLOSE || op == DRV_EPILOG || op == DRV_STOP || op == DRV_BREAK) return true;
    // Operations outside this range of 50 scan modes, other than the four named above, leave a
    // running stream alone.
    if (op < DRV_SCAN_MODE_BASE || op > DRV_SCAN_MODE_BASE + 49) return false;
    switch (op - DRV_SCAN_MODE_BASE) {
    case 20:
    case 21:
    case 22:
    case 26:
    case 31:
    case 32:
    case 33:
        return false;
    default:
        return true;
    }
}

// Decides whether a channel's required system can be served. System 8 is refused on all boards,
// and 6 needs an OptoCom with suitable firmware and a channel of type 1. No channel means no
// objection.
WORD optoscan_check_channel(const device* dev, const scan_channel* channel) {
    if (channel == nullptr) return SCAN_OK;
    if (channel->required_system == 8) return SCAN_E_CHANNEL_UNUSABLE;
    if (channel->required_system == 6 &&
        !(is_optocom(dev) && optoscan_firmware_at_least(dev, 21, 17) && channel->chan_type == 1))
        return SCAN_E_CHANNEL_UNUSABLE;
    return SCAN_OK;
}

WORD channel_caps(const device* dev, const scan_channel* channel) {
    // The capability is offered only to an OptoCom with suitable firmware, a type 1 channel and
    // the control_byte_0 that open state 4 grants. Failing any of these, the answer is 0.
    if (channel == nullptr || !is_optocom(dev) || !optoscan_firmware_at_least(dev, 20, 17) ||
        channel->chan_type != 1 || dev->control_byte_0 == 0)
        return 0;
    if (channel->required_system == 1 || channel->required_system == 2) return 0x4000;
    if (channel->required_system == 6 && optoscan(dev).firmware_major >= 21) return 0x4000;
    return 0;
}

} // namespace

// ---- Encodings -------------------------------------------------------------------------------

DWORD optoscan_raster(DWORD hz) {
    // Rounds down to a multiple of 12500 or 5000, whichever lies closer below. 162563000 becomes
    // 162562500 on the 12500 raster, and 162562000 becomes 162560000 on the 5000 one.
    const DWORD r12 = hz % 12500;
    const DWORD r5 = hz % 5000;
    return r12 < r5 ? hz - r12 : hz - r5;
}

// Returns 0 for a usable frequency, 1 for one outside the bands and an error code for a foreign
// type. Upper limits are exclusive, so 520000000 gives 1. The two gaps below apply to one type
// alone: 870000000 gives 1 for OPTOSCAN535_TYPE and 0 for OPTOSCAN535_UNBLOCKED_TYPE.
WORD optoscan_check_frequency(BYTE type, DWORD hz) {
    if (type != OPTOSCAN456_TYPE && type != OPTOSCAN535_TYPE && type != OPTOSCAN535_UNBLOCKED_TYPE &&
        type != OPTOCOM_TYPE)
        return SCAN_E_NULL_BUFFER;
    const bool in_a = (hz >= 25000000 && hz < 520000000) || (hz >= 760000000 && hz < 1300000000);
    if (!in_a) return 1;
    if (type == OPTOSCAN535_TYPE &&
        ((hz >= 824000000 && hz < 849000000) || (hz >= 869000000 && hz < 894000000)))
        return 1;
    return 0;
}

bool optoscan_firmware_at_least(const device* dev, BYTE major, BYTE minor) {
    return optoscan(dev).firmware_major >= major && optoscan(dev).firmware_minor >= minor;
}

// Several modulations share a byte: both AM kinds send 0x02, and whatever is neither AM nor
// MOD_FM_W goes out as 0x05.
BYTE optoscan_mode_byte(BYTE modulation) {
    if (modulation == MOD_AM || modulation == MOD_AM_W) return 0x02;
    if (modulation == MOD_FM_W) return 0x06;
    return 0x05;
}

// The scale is turned round, so a higher level gives a smaller byte. Level 100 becomes 54 on a 456
// and 74 on the others. The clamps keep the results within 0 to 254 and 0 to 234.
BYTE optoscan_signal_byte(BYTE type, unsigned level) {
    if (type == OPTOSCAN456_TYPE) {
        if (level > 127) level = 127;
        return BYTE((127 - level) * 2);
    }
    if (level > 137) level = 137;
    if (level < 20) level = 20;
    return BYTE((137 - level) * 2);
}

// Translates the board's status bytes into the common status word. False means too few bytes or a
// forbidden bit, and `*status` is then left unwritten.
bool optoscan_status_word(const device* dev, const BYTE* bytes, int count, DWORD* status) {
    // Layout level: 0 an OptoScan456 below firmware 18, 1 a later 456, 2 the 535s, 3 the OptoCom.
    const int level = is_optocom(dev) ? 3 : dev->Type != OPTOSCAN456_TYPE ? 2 : old_456(dev) ? 0 : 1;
    const int read = level == 0 ? 1 : level == 1 ? 2 : level == 2 ? 3 : 4;
    if (count < read) return false;
    for (int i = 0; i < read; ++i)
        if (bytes[i] & 0x88) return false;
    // A row maps one bit of one status byte to a bit of the word for a range of layout levels. Bit
    // 0x01 of byte 0 shows why the range is needed: it becomes 0x01 on levels 0 to 2 but 0x4000 on
    // the OptoCom.
    struct status_bit {
        BYTE byte;
        BYTE mask;
        DWORD bit;
        BYTE from_level;
        BYTE to_level;
    };
    static constexpr status_bit rows[] = {
        {0, 0x01, 0x01, 0, 2},    {0, 0x01, 0x4000, 3, 3}, {0, 0x02, 0x02, 0, 3},   {0, 0x04, 0x04, 0, 3},
        {0, 0x10, 0x08, 0, 3},    {0, 0x20, 0x10, 0, 3},   {0, 0x40, 0x20, 0, 3},   {1, 0x01, 0x40, 1, 3},
        {1, 0x02, 0x80, 1, 3},    {1, 0x04, 0x100, 1, 3},  {1, 0x10, 0x200, 1, 3},  {1, 0x20, 0x400, 1, 3},
        {1, 0x40, 0x8000, 3, 3},  {2, 0x01, 0x800, 2, 3},  {2, 0x02, 0x1000, 2, 3}, {2, 0x04, 0x2000, 2, 3},
        {2, 0x10, 0x10000, 3, 3},
    };
    // Starting from the current word keeps the bits that no row covers at this level, such as
    // those the driver sets itself.
    DWORD word = dev->link_control_2;
    for (const status_bit& row : rows) {
        if (level < row.from_level || level > row.to_level) continue;
        if (bytes[row.byte] & row.mask)
            word |= row.bit;
        else
            word &= ~row.bit;
    }
    if (level == 3) {
        // No status bit decides remote control for the OptoCom, so it is set here. The decoder
        // mode goes into bits 28 to 30: a fourth byte of 0x05 gives 0x50000000.
        word |= OPTO_REMOTE;
        word = (word & ~DWORD(OPTO_DECODER_MASK)) | DWORD(bytes[3] & 0x07) << 28;
    }
    *status = word;
    return true;
}

// Code 5 is the answer for 9600 and also for any rate not listed.
BYTE optoscan_baud_code(WORD rate) {
    switch (rate) {
    case 300:
        return 0;
    case 600:
        return 1;
    case 1200:
        return 2;
    case 2400:
        return 3;
    case 4800:
        return 4;
    case 19200:
        return 6;
    case 38400:
        return 7;
    default:
        return 5;
    }
}

// ---- Frame builders --------------------------------------------------------------------------

int optoscan_set_frequency(device* dev, scan_engine* engine, const scan_vfo_record& vfo) {
    BYTE body[6] = {0x05};
    // The frequency is put on the raster first, so the board may be tuned slightly below the value
    // kept in the record.
    civ_encode_frequency(optoscan_raster(vfo.frequency), body + 1);
    return optoscan_send(dev, engine, body, 6, kOptoscanOk);
}

int optoscan_set_mode(device* dev, scan_engine* engine, const scan_vfo_record& vfo) {
    const BYTE body[] = {0x06, optoscan_mode_byte(vfo.modulation)};
    return optoscan_send(dev, engine, body, 2, kOptoscanOk);
}

int optoscan_read_frequency(device* dev, scan_engine* engine) {
    // The reply bit is cleared before the request goes out. Otherwise an older answer would
    // satisfy the step that waits for this one. The other read requests do the same.
    civ_clear_reply_bits(dev, OPTO_REPLY_FREQUENCY);
    const BYTE body[] = {0x03};
    return optoscan_send(dev, engine, body, 1, 0x03);
}

int optoscan_read_mode(device* dev, scan_engine* engine) {
    civ_clear_reply_bits(dev, OPTO_REPLY_MODE);
    const BYTE body[] = {0x04};
    return optoscan_send(dev, engine, body, 1, 0x04);
}

int optoscan_read_level(device* dev, scan_engine* engine) {
    civ_clear_reply_bits(dev, OPTO_REPLY_LEVEL);
    const BYTE body[] = {0x15, 0x02};
    return optoscan_send(dev, engine, body, 2, 0x15);
}

int optoscan_remote_on(device* dev, scan_engine* engine) {
    // Six preamble bytes wake a board that sleeps on the line.
    BYTE* area = civ_transmit_area(dev);
    const BYTE frame[] = {
        0xFE, 0xFE,   0xFE, 0xFE, 0xFE, 0xFE, dev->Address, CIV_CONTROLLER_ADDRESS, kOptoscanCommand,
        0x02, CIV_END};
    std::memcpy(area, frame, sizeof frame);
    const int sent = icom_civ_send(dev, engine, kOptoscanOk);
    // The bit is set without waiting for the acknowledgement. A refusal frame clears it again
    // through the frame handler.
    set_status_bits(dev, OPTO_REMOTE, true);
    return sent;
}

int optoscan_remote_off(device* dev, scan_engine* engine) {
    return optoscan_send_sub(dev, engine, 0x01, kOptoscanOk);
}

int optoscan_set_switch_a(device* dev, scan_engine* engine, bool on) {
    // The expected state is noted at once, so optoscan_control does not send the same switch
    // command twice before the next status arrives. That status then replaces the assumption.
    set_status_bits(dev, OPTO_SWITCH_0A, on);
    return optoscan_send_sub(dev, engine, on ? 0x0A : 0x0B, kOptoscanOk);
}

int optoscan_set_switch_b(device* dev, scan_engine* engine, bool on) {
    set_status_bits(dev, OPTO_SWITCH_03, on);
    return optoscan_send_sub(dev, engine, on ? 0x03 : 0x04, kOptoscanOk);
}

int optoscan_set_switch_c(device* dev, scan_engine* engine, bool on) {
    // Switches C and D leave no mark in the status copy, so the driver keeps no record of their
    // position.
    return optoscan_send_sub(dev, engine, on ? 0x0C : 0x0D, kOptoscanOk);
}

int optoscan_set_switch_d(device* dev, scan_engine* engine, bool on) {
    return optoscan_send_sub(dev, engine, on ? 0x0F : 0x10, kOptoscanOk);
}

int optoscan_read_status(device* dev, scan_engine* engine) {
    civ_clear_reply_bits(dev, OPTO_REPLY_STATUS);
    return optoscan_send_sub(dev, engine, 0x05, kOptoscanCommand);
}

int optoscan_read_version(device* dev, scan_engine* engine) {
    civ_clear_reply_bits(dev, OPTO_REPLY_VERSION);
    return optoscan_send_sub(dev, engine, 0x09, kOptoscanCommand);
}

int optoscan_set_standalone(device* dev, scan_engine* engine, bool on) {
    return send_sub_byte(dev, engine, 0x18, on ? 0x01 : 0x00, kOptoscanOk);
}

int optoscan_read_memory(device* dev, scan_engine* engine) {
    // The board numbers its memories with two BCD digits, so only the last two decimal digits
    // count: channel 42 and channel 142 both address memory 42.
    return send_sub_byte(dev, engine, 0x19, civ_bcd(dev->current_vfo.channel_number % 100), kOptoscanCommand);
}

int optoscan_write_memory(device* dev, scan_engine* engine) {
    const scan_vfo_record& vfo = dev->current_vfo;
    if (vfo.frequency == 0) return optoscan_clear_memory(dev, engine);
    // Body layout: command and sub, the channel at 2, five frequency bytes at 3 to 7, the mode at
    // 8, the code kind at 9 and the flags at 10.
    BYTE body[11] = {kOptoscanCommand, 0x1A, civ_bcd(vfo.channel_number % 100)};
    civ_encode_frequency(optoscan_raster(vfo.frequency), body + 3);
    body[8] = optoscan_mode_byte(vfo.modulation);
    body[9] = vfo.id.system == 3 ? 0x01 : 0x00;
    // 0x02 is set in all cases. A channel with its output off and a hang gives 0x02 + 0x01 + 0x10
    // = 0x13.
    body[10] = BYTE(0x02 | (vfo.output1_off != 0 ? 0x01 : 0) | (vfo.hang != 0 ? 0x10 : 0));
    return optoscan_send(dev, engine, body, 11, kOptoscanOk);
}

int optoscan_clear_memory(device* dev, scan_engine* engine) {
    return send_sub_byte(dev, engine, 0x1B, civ_bcd(dev->current_vfo.channel_number % 100), kOptoscanOk);
}

int optoscan_set_trunk_kind(device* dev, scan_engine* engine, const scan_vfo_record& vfo) {
    optoscan(dev).trunk_kind_sent = vfo.id.system;
    return send_sub_byte(dev, engine, 0x1C, vfo.id.system == 6 ? 0x01 : 0x00, kOptoscanOk);
}

int optoscan_set_data_mode(device* dev, scan_engine* engine, bool on) {
    return send_sub_byte(dev, engine, 0x1D, on ? 0x01 : 0x00, kOptoscanOk);
}

// The selector and index must be stored before the answer comes, because take_link derives the key
// from them. Until then the key field holds the value that optoscan_challenge returned.
int optoscan_send_challenge(device* dev, scan_engine* engine) {
    dev->link_control_1 = 0;
    BYTE challenge[2];
    optoscan_put32(dev->driver_block_2 + OPTO_LINK_KEY_AT, optoscan_challenge(engine_tick_now(), challenge));
    optoscan_area& area = optoscan(dev);
    area.link_selector = optoscan_link_selector(challenge);
    area.link_index = challenge[1];
    const BYTE body[] = {kOptoscanCommand, 0x37, challenge[0], challenge[1]};
    return optoscan_send(dev, engine, body, 4, kOptoscanCommand);
}

int optoscan_close_changed(device* dev, scan_engine* engine) {
    return optoscan_send_sub(dev, engine, 0xD3, kOptoscanOk);
}

int optoscan_close_unchanged(device* dev, scan_engine* engine) {
    return optoscan_send_sub(dev, engine, 0xD4, kOptoscanOk);
}

int optoscan_send_baud(device* dev, WORD rate) {
    // A result other than 0 tells the open and close steps that the board was not told, so they
    // must leave the PC port at its present rate.
    if (!optoscan_guard_known()) return -1;
    BYTE* area = civ_transmit_area(dev);
    int n = 0;
    for (BYTE b : {BYTE(0xFE), BYTE(0xFE), BYTE(0x00), CIV_CONTROLLER_ADDRESS, kOptoscanCommand, BYTE(0xD1)})
        area[n++] = b;
    for (int i = 0; i < 5; ++i)
        area[n++] = optoscan_guard_bytes()[i];
    area[n++] = optoscan_baud_code(rate);
    area[n++] = CIV_END;
    // No answer is awaited. The caller changes the PC rate afterwards and confirms the link with
    // status requests.
    return icom_civ_send(dev, nullptr, 0);
}

// Changes the PC side alone and must be paired with optoscan_send_baud when the board is to
// follow. dev->Baud is updated even with no port slot.
WORD optoscan_set_baud(device* dev, WORD rate) {
    if (port_slot* slot = device_port_slot(dev))
        port_configure_serial(slot, dev, rate, dev->Parity, dev->Dbits, dev->Sbits);
    dev->Baud = rate;
    return SCAN_OK;
}

// ---- Entry -----------------------------------------------------------------------------------

WORD optoscan456_open(device* dev) {
    return open_common(dev, false);
}

WORD optoscan_open(device* dev) {
    return open_common(dev, true);
}

void optoscan_frame_handler(device* dev, const BYTE* frame, int length) {
    if (length < 4 || frame[length - 1] != CIV_END) return;
    // A frame addressed to the board is the line's echo of one the driver sent. Of these, just the
    // preload command matters.
    if (frame[0] == dev->Address && length >= 5 && frame[2] == kOptoscanCommand && frame[3] == 0x0E) {
        // Only the echo of the preload now armed lets the next toggle switch to it. On a slow
        // line an earlier preload's echo comes in after the next preload went out: the board
        // then still holds the earlier channel, and a toggle would switch to that one.
        DWORD hz = 0;
        DWORD armed;
        std::memcpy(&armed, dev->driver_block_2 + OPTO_PRELOAD_FREQUENCY_AT, sizeof armed);
        if (length >= 10 && civ_decode_frequency(frame + 4, 5, &hz) == 0 && hz == optoscan_raster(armed))
            optoscan(dev).preload_echo = 0xFF;
        return;
    }
    if (frame[0] != CIV_CONTROLLER_ADDRESS) return;
    dev->last_frame_time = engine_tick_now();
    const BYTE command = frame[2];
    // The expected answer wakes the waiting step after CmdDelay instead of the full wait. Any
    // other command byte, a refusal included, leaves awaited_reply set, so the step sees its
    // request as unanswered.
    if (dev->awaited_reply != 0 && command == dev->awaited_reply) {
        dev->awaited_reply = 0;
        if (dev->driver_state != 0) device_step_arm(dev, dev->CmdDelay, optoscan_step);
    }
    switch (command) {
    // Frequency and mode come under two command bytes each. Either form updates the VFO, but only
    // the one that was awaited wakes the step.
    case 0x00:
    case 0x03:
        take_frequency(dev, frame, length);
        return;
    case 0x01:
    case 0x04:
        if (length >= 5 && take_mode_byte(dev, frame[3])) civ_set_reply_bits(dev, OPTO_REPLY_MODE);
        return;
    case 0x15:
        take_level_answer(dev, frame, length);
        return;
    case kOptoscanRefused:
        out_of_remote(dev);
        return;
    case kOptoscanCommand:
        break;
    default:
        return;
    }
    if (length < 5) return;
    switch (frame[3]) {
    case 0x05:
        optoscan_take_status(dev, frame, length);
        break;
    case 0x06:
        optoscan_take_tone(dev, frame, length);
        break;
    case 0x07:
        optoscan_take_dcs(dev, frame, length);
        break;
    case 0x08:
        optoscan_take_dtmf(dev, frame, length);
        break;
    case 0x09:
        take_version(dev, frame, length);
        break;
    case 0x19:
        take_memory(dev, frame, length);
        break;
    case 0x36:
        optoscan_take_trunk_id(dev, frame, length);
        break;
    case 0x37:
        take_link(dev, frame, length);
        break;
    default:
        break;
    }
}

// Timer entry for all command sequences. The node that fired is forgotten first, and without a bus
// or a port slot the sequence stops here, since no new timer is armed.
void optoscan_step(timer_node*, void* user_data) {
    auto* dev = static_cast<device*>(user_data);
    trace_write("OPTO", "STATE", dev->driver_state);
    dev->timer_node = 0;
    const civ_bus_block* block = civ_bus_of(dev);
    if (block == nullptr || device_port_slot(dev) == nullptr) return;
    driver_step_run(dev, optoscan_step, [](device* d, bool*) { return optoscan_run_state(d); });
}

// Sets the wanted switch states at once and sends a command if the bus allows it. When it does
// not, a running monitor loop makes up for it from the wanted flags.
WORD optoscan_control(device* dev, scan_engine* engine, DWORD value) {
    optoscan_area& area = optoscan(dev);
    const DWORD status = optoscan_board_status(dev);
    switch (value) {
    case 0:
        area.switch_0a_wanted = 0;
        area.switch_03_wanted = 0;
        // With both switches on, only 03 is turned off in this call, as one frame goes out at a
        // time.
        if (engine == nullptr && switch_possible(dev)) {
            if (status & OPTO_SWITCH_03)
                optoscan_set_switch_b(dev, nullptr, false);
            else if (status & OPTO_SWITCH_0A)
                optoscan_set_switch_a(dev, nullptr, false);
        }
        break;
    case 5:
    case 6:
        area.switch_0a_wanted = value == 5 ? 0xFF : 0;
        // Nothing is sent when the status copy already shows the requested position.
        if (((status & OPTO_SWITCH_0A) != 0) != (value == 5) && switch_possible(dev))
            optoscan_set_switch_a(dev, engine, value == 5);
        break;
    case 7:
    case 8:
        area.switch_03_wanted = value == 7 ? 0xFF : 0;
        if (((status & OPTO_SWITCH_03) != 0) != (value == 7) && switch_possible(dev))
            optoscan_set_switch_b(dev, engine, value == 7);
        break;
    default:
        break;
    }
    return SCAN_OK;
}

// Entry for all operations. Those that need several exchanges copy the caller's record, start a
// state sequence and return at once, so their result comes later. The others answer directly.
WORD optoscan_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    auto* engine = static_cast<scan_engine*>(engine_pointer);
    const bool com = is_optocom(dev);
    // The stream holds the port, so it has to give it back before an operation that needs the bus
    // can run.
    if (optoscan_stream_suspended(dev) && stops_stream(op)) optoscan_stream_stop(dev, engine);
    switch (op) {
    case DRV_OPEN:
        if (dev->Type == OPTOSCAN456_TYPE) return optoscan456_open(dev);
        if (dev->Type == OPTOSCAN535_TYPE || dev->Type == OPTOSCAN535_UNBLOCKED_TYPE || com)
            return optoscan_open(dev);
        return SCAN_E_NULL_BUFFER;
    case DRV_CLOSE:
        // Nothing may run on a record whose slot is being freed.
        device_step_stop(dev);
        civ_bus_detach(dev);
        return SCAN_OK;
    case DRV_EPILOG:
        // This sequence talks to the board and so must run before DRV_CLOSE, which just stops the
        // timer and leaves the bus.
        return optoscan_start(dev, 220);
    case DRV_MEM_READ:
    case DRV_MEM_TO_VFO:
        driver_copy_record(&dev->current_vfo, pointer);
        return com ? optoscan_start(dev, 40) : SCAN_E_NOT_SUPPORTED;
    case DRV_MEM_WRITE:
    case DRV_VFO_TO_MEM:
        driver_copy_record(&dev->current_vfo, pointer);
        return com ? optoscan_start(dev, 50) : SCAN_E_NOT_SUPPORTED;
    case DRV_VFO_READ:
        return optoscan_start(dev, 60);
    case DRV_VFO_WRITE:
        driver_copy_record(&dev->current_vfo, pointer);
        set_wanted_switches(dev);
        return optoscan_start(dev, 80);
    case DRV_SPECTRUM: {
        if (old_456(dev)) return SCAN_E_NOT_SUPPORTED;
        // A sweep that could never advance or end is refused before it replaces the VFO.
        const scan_vfo_record& sweep =
            pointer != nullptr ? *static_cast<const scan_vfo_record*>(pointer) : dev->current_vfo;
        if (sweep.step == 0 || sweep.low_limit >= sweep.high_limit) return SCAN_E_BAD_ARGUMENT;
        driver_copy_record(&dev->current_vfo, pointer);
        set_wanted_switches(dev);
        return optoscan_start(dev, 106);
    }
    case DRV_OP_8:
    case DRV_RAW_COMMAND:
        return SCAN_E_NOT_SUPPORTED;
    case DRV_CHECK_FREQ: {
        DWORD hz = 0;
        // Without a pointer the frequency stays 0, which lies outside the bands and returns 1.
        if (pointer != nullptr) std::memcpy(&hz, pointer, sizeof hz);
        return optoscan_check_frequency(dev->Type, hz);
    }
    case DRV_STOP:
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_MONITOR:
        // Without a record the present VFO is monitored with its outputs at their defaults: switch
        // 0A wanted on and 03 off.
        if (pointer != nullptr) {
            driver_copy_record(&dev->current_vfo, pointer);
        } else {
            dev->current_vfo.output1_off = 0;
            dev->current_vfo.output2_on = 0;
        }
        set_wanted_switches(dev);
        return optoscan_start(dev, 210);
    case DRV_BREAK: {
        const BYTE state = dev->driver_state;
        // Only the sweep, trunk watch and monitor ranges look at the request. The other sequences
        // come to an end by themselves.
        if ((state >= 100 && state <= 129) || (state >= 200 && state <= 219)) dev->stop_request = 0xFF;
        return SCAN_OK;
    }
    case DRV_CONTROL:
        // The pointer argument carries the control value itself and must not be dereferenced.
        return optoscan_control(dev, engine, DWORD(reinterpret_cast<std::uintptr_t>(pointer)));
    case DRV_PRE_DOWNLOAD:
        // The record's antenna field carries the standalone setting to leave in the board. Closing
        // state 222 sends it.
        if (com && pointer != nullptr)
            optoscan(dev).standalone_wanted = static_cast<const scan_vfo_record*>(pointer)->antenna;
        return SCAN_OK;
    case DRV_CHECK_CHANNEL:
        return optoscan_check_channel(dev, static_cast<const scan_channel*>(pointer));
    case DRV_TRUNK_WATCH:
        // The watch depends on the stream, so it needs the same firmware as the data mode and the
        // permission that open state 4 put in control_byte_0.
        if (!com || !optoscan_firmware_at_least(dev, 20, 17) || dev->control_byte_0 == 0)
            return SCAN_E_NOT_SUPPORTED;
        driver_copy_record(&dev->current_vfo, pointer);
        set_wanted_switches(dev);
        return optoscan_start(dev, 120);
    case DRV_CHANNEL_CAPS:
        return channel_caps(dev, static_cast<const scan_channel*>(pointer));
    case DRV_SECOND_MODE_BASE + SCAN_MODE_HIT:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_FOLLOW:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_TONE_WAIT:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_TONE_RECHECK:
        return WORD(optoscan_take_codes(dev, engine));
    case DRV_SECOND_MODE_BASE + SCAN_MODE_VOICE_HIT:
        return WORD(optoscan_take_trunk_codes(dev, engine));
    default:
        if (op > DRV_SCAN_MODE_BASE && op < DRV_SECOND_MODE_BASE)
            return optoscan_scan_hook(dev, engine, op - DRV_SCAN_MODE_BASE, pointer);
        return SCAN_OK;
    }
}
