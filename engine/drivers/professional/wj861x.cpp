// The WJ-8615/8618 driver: its reply parser, the encoder of tuning records, the settings
// queries, the command state machine and the scan hooks.
#include "drivers/professional/wj861x.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/port_slot.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/common/command_starts.h"
#include "drivers/common/open_sequence.h"
#include "drivers/common/reply_reader.h"
#include "drivers/professional/driver_ops.h"
#include "drivers/professional/scpi_helpers.h"
#include "drivers/professional/wj860x.h"
#include "drivers/professional/wj_states.h"
#include "win/clock.h"

#include <cstdint>
#include <cstring>

namespace {

// A step returns this as the delay before its next run. wj861x_parse_reply re-arms the step after
// 1 ms, so an answering receiver ends the wait early and only silence uses the full second.
constexpr long wj861x_reply_timeout_ms = 1000;
constexpr long memory_timeout_ms = 500;
// Byte offset of the antenna in scan_vfo_record. It is kept from 0 while the receiver counts from
// 1, hence the -1 in the parser and the +1 in wj861x_apply_vfo.
constexpr std::size_t at_antenna = 95;
constexpr BYTE bandwidth_probe_end = 6; // numbers 1..5 are tried

struct model_861x {
    BYTE type;
    // Searched for in the text of a version reply; a match sets reply bit 0x10.
    const char* ident;
    WORD timing_ms; // lockup and dwell defaults
    // Upper clamp of the "COR" value, applied in wj861x_send_squelch.
    int squelch_top;
    const char* const* queries;
    // Must equal the length of the array behind `queries`, because wj861x_next_query ends a pass
    // by it.
    std::size_t query_count;
    const char* open_line;
    const char* preset_line;
    const char* epilog_line;
};

constexpr const char* queries_8618[] = {"FRQ?", "DET?", "AFC?", "AGC?", "BW?",
                                        "BWC?", "RFG?", "ANT?", "AUD?", "BFO?"};
constexpr const char* queries_8615[] = {"FRQ?", "DET?", "AFC?", "AGC?", "BW?", "BWC?", "RFG?", "BFO?"};

// The row order is fixed: model_of picks row 1 for the 8615 and row 0 for the rest.
constexpr model_861x wj861x_models[] = {
    {WJ8618_TYPE, "8618", 25, 41, queries_8618, 10, "RMT;MAN;NRT/;STS1;DET?", "FRQ162.475;FM;BW1;RFG255;AGC",
     "FRQ162.475;FM;BW2;RFG255;AGC"},
    {WJ8615_TYPE, "8615", 50, 81, queries_8615, 8, "RMT;MAN;CFG1;VER?;OPT?",
     "FRQ162.450;FM;BW1;RFG255;AGC;BYP/", "FRQ162.450;FM;BW2;RFG255;AGC"},
};

const model_861x& model_of(const device* dev) {
    return dev->Type == WJ8615_TYPE ? wj861x_models[1] : wj861x_models[0];
}

// Same rule as model_of: a type that is not the 8615 counts as an 8618, so the row and the
// branches agree.
bool is_8618(const device* dev) {
    return dev->Type != WJ8615_TYPE;
}

// The second number of the "OPT" reply. wj861x_open zeroes the area, so until that reply arrives
// the options read as absent.
WORD wj861x_options(device* dev) {
    return wj_fields(dev).option_values[1];
}

// The reply mnemonics of the modes, and "DET" codes 1..7.
struct wj861x_mode_word {
    const char* text;
    BYTE modulation;
};
// "ISB" and "PLS" both become MOD_SSB, so the stored mode no longer tells which of the two was
// reported.
constexpr wj861x_mode_word wj861x_mode_words[] = {{"FM", MOD_FM},   {"AM", MOD_AM},   {"CW", MOD_CW},
                                                  {"USB", MOD_USB}, {"LSB", MOD_LSB}, {"ISB", MOD_SSB},
                                                  {"PLS", MOD_SSB}};
// Indexed directly by the reply code; entry 0 is a filler, since the parser accepts only 1 to 7.
constexpr BYTE wj861x_detection_modes[8] = {0xFF,    MOD_AM,  MOD_FM,  MOD_CW,
                                            MOD_USB, MOD_LSB, MOD_SSB, MOD_AM_SYN};

// The mode command of a modulation; null for a sideband mode without the option.
const char* mode_command(device* dev, BYTE modulation) {
    // On null, wj861x_apply_vfo appends no mode command.
    const bool sidebands = (wj861x_options(dev) & WJ861X_OPTION_SIDEBANDS) != 0;
    switch (modulation) {
    case 3:
        return sidebands ? "USB" : nullptr;
    case 4:
        return sidebands ? "LSB" : nullptr;
    case 10:
        return sidebands ? "ISB" : nullptr;
    case 5:
    case 6:
    case 15:
        return "CW";
    case 1:
    case 8:
    case 9:
    case 12:
    case 13:
    case 14:
        return "AM";
    default:
        return "FM";
    }
}

void wj861x_send_text(device* dev, const char* text) {
    scpi_cmd_begin(dev, text);
    scpi_cmd_send(dev);
}

// Compares raw bytes, which suits values reached by offset instead of by a named member. `at` plus
// `width` must stay inside the record.
bool wj861x_differs(const scan_vfo_record& a, const scan_vfo_record& b, std::size_t at, int width) {
    return std::memcmp(reinterpret_cast<const BYTE*>(&a) + at, reinterpret_cast<const BYTE*>(&b) + at,
                       std::size_t(width)) != 0;
}

// One item of this dialect; false for a tag it does not know.
bool wj861x_parse_item(device* dev, const char* tag, const char*& p, DWORD* bits) {
    // `p` stands just behind the tag. A branch that takes a value moves it on, and the caller
    // resumes its scan from there. `bits` tells the state machine which kind of reply came in.
    scan_vfo_record& vfo = dev->current_vfo;
    wj_area& wj = wj_fields(dev);
    const auto is = [tag](const char* text) { return std::strcmp(tag, text) == 0; };
    // The mode words carry no value: the bare mnemonic is the whole item, so `p` stays where it
    // is.
    for (const wj861x_mode_word& word : wj861x_mode_words)
        if (is(word.text)) {
            vfo.modulation = word.modulation;
            *bits |= 0x2;
            return true;
        }
    if (is("DET")) {
        const int code = reply_read_int(&p);
        // A code outside 1..7 keeps the old modulation, yet the reply still counts as a mode
        // answer. "DET3" gives MOD_CW.
        if (code >= 1 && code <= 7) vfo.modulation = wj861x_detection_modes[code];
        *bits |= 0x2;
    } else if (is("AFC") || is("AFC/")) {
        // The slash is the "off" form. It reaches this test because wj861x_parse_reply takes '/'
        // as part of the tag.
        wj_vfo_set(&vfo, WJ_VFO_AFC, 1, is("AFC") ? 1 : 0);
        *bits |= 0x4000000;
    } else if (is("AGC") || is("AGC/")) {
        // Inverted: 0 means AGC on. wj861x_apply_vfo uses the same sense when it sends the
        // command.
        vfo.agc = is("AGC") ? 0 : 1;
        *bits |= 0x2000;
    } else if (is("CST") || is("CST/")) {
        dev->squelch_open = is("CST") ? 255 : 0;
        *bits |= WJ861X_REPLY_SQUELCH_STATE;
    } else if (is("SS")) {
        // The number is the level below zero. The clamp to -140..115 makes dbm + 140 fit a byte
        // exactly: 95 is read as -95 dBm and stored as 45, while the ends give 0 and 255.
        int dbm = -reply_read_int(&p);
        if (dbm < -140) dbm = -140;
        if (dbm > 115) dbm = 115;
        wj.signal_dbm = std::int16_t(dbm);
        dev->signal = BYTE(dbm + 140);
        *bits |= 0x8;
    } else if (is("BW")) {
        const int n = reply_read_int(&p);
        // Filter numbers count from 1 and are stored from 0, so "BW3" stores 2. A value of 0 would
        // wrap to 255 and is ignored.
        if (n != 0) vfo.bandwidth = BYTE(n - 1);
        *bits |= 0x10000;
    } else if (is("BWC")) {
        // The reply is in kHz and is kept in Hz: on the WJ-8618 a 3 becomes 3000 and is then
        // corrected to 3200.
        DWORD hz = DWORD(scpi_scaled(reply_read_real(&p), 1e3));
        // The WJ-8618 reports its 3.2 and 6.4 kHz filters rounded.
        if (is_8618(dev) && (hz == 3000 || hz == 6000)) hz = hz == 3000 ? 3200 : 6400;
        wj_vfo_set(&vfo, WJ_VFO_BANDWIDTH_HZ, 4, std::int32_t(hz));
        *bits |= 0x10000;
    } else if (is("ANT")) {
        wj_vfo_set(&vfo, at_antenna, 1, reply_read_int(&p) - 1);
        *bits |= WJ861X_REPLY_ANTENNA;
    } else if (is("RFP")) {
        vfo.attenuation = BYTE(reply_read_int(&p) - 1);
        *bits |= 0x20;
    } else if (is("AUD")) {
        // Sets no bit of its own, but the caller still marks the line as answered through 0x80.
        vfo.volume = BYTE(reply_read_int(&p));
    } else if (is("BFO")) {
        wj_vfo_set(&vfo, WJ_VFO_BFO_HZ, 2, std::int32_t(scpi_scaled(reply_read_real(&p), 1e3)));
        *bits |= 0x400;
    } else if (is("SQL")) {
        vfo.squelch_level = BYTE(reply_read_int(&p));
        *bits |= 0x800;
    } else if (is("OPT")) {
        // Two numbers parted by a comma. The second one holds the option bits that wj861x_options
        // returns; without a comma it keeps its former value.
        wj.option_values[0] = WORD(reply_read_int(&p));
        if (*p == ',') {
            ++p;
            wj.option_values[1] = WORD(reply_read_int(&p));
        }
    } else if (is("VER") || is("*IDN")) {
        while (*p == ' ')
            ++p;
        // ident_text is a fixed-width field padded with zeros. A text that fills it is cut there
        // and has no terminating zero, so readers must go by its size.
        std::memset(wj.ident_text, 0, sizeof wj.ident_text);
        std::size_t length = 0;
        while (length < sizeof wj.ident_text && p[length] != 0)
            ++length;
        std::memcpy(wj.ident_text, p, length);
        // The search covers the rest of the line, not just the part that was copied.
        if (std::strstr(p, model_of(dev).ident) != nullptr) *bits |= 0x10;
        // Skips the version text up to the separator, as its capital letters would otherwise be
        // taken for tags.
        while (*p != 0 && *p != ';')
            ++p;
    } else if (is("FRQ") || is("FRA") || is("FRB") || is("INC") || is("SGV") || is("SGS") || is("FMO") ||
               is("SPK") || is("CTL") || is("MUT") || is("NFM") || is("NFR") || is("PBT") || is("BLK") ||
               is("RFG") || is("AGD") || is("DER") || is("LOR") || is("DPR") || is("DVR")) {
        // These tags are handed to the WJ-860x parser, which gets the same `p` and `bits`.
        return wj860x_parse_tag(dev, tag, &p, bits);
    } else {
        // The caller then leaves out 0x80 as well, so an unknown item does not count as an answer.
        return false;
    }
    return true;
}

// For a state that directly follows the one that sent the question: with no reply noted it steps
// back by one and asks for another run, which sends the question again. State 2 thus returns to 1.
// The caller must return 0 at once when this answers true.
bool wj861x_reply_missing(device* dev, BYTE& state, bool* again) {
    if (dev->reply_flag != 0) return false;
    dev->reply_flag = 255;
    state = BYTE(state - 1);
    *again = true;
    return true;
}

// A command's pass of settings queries (one a second) would take the wait's whole time-out
// before a silent receiver showed: once the pass's first queries went unanswered the command
// is given up. Answers -1 then, else 0 to go on.
long give_up_if_silent(device* dev) {
    BYTE& phase = wj_fields(dev).sweep_phase;
    // Cleared only at the start of a pass. wj861x_parse_item's caller sets 0x80 for any recognised
    // item, so later steps can tell whether anything was answered since the first query.
    if (phase == 0) dev->link_control_1 &= ~DWORD(0x80);
    // Fewer than DEVICE_ASK_TRIES queries sent is too early to judge, and one answer is enough to
    // let the pass go on.
    if (phase < DEVICE_ASK_TRIES || (dev->link_control_1 & 0x80)) return 0;
    phase = 0;
    device_command_failed(dev);
    return -1;
}

// Sends the next settings query; true once the sequence is complete.
bool send_next_query(device* dev) {
    const bool complete = wj861x_next_query(dev);
    scpi_cmd_send(dev);
    return complete;
}

// Adds the squelch and volume changes noted by the driver entry to the command being built;
// sending it is left to the caller.
void append_pending(device* dev) {
    wj_area& wj = wj_fields(dev);
    if (wj.squelch_dirty != 0) {
        wj861x_send_squelch(dev, wj.squelch_level);
        wj.squelch_dirty = 0;
    }
    if (wj.volume_dirty != 0) {
        // An 8615 gets no volume command, but its mark is still cleared below so the change does
        // not stay pending.
        if (is_8618(dev)) {
            scpi_cmd_int(dev, "AUD", wj.volume_level);
            // Recorded at once, so a later wj861x_apply_vfo with the same level finds no
            // difference and does not send it again.
            dev->current_vfo.volume = wj.volume_level;
        }
        wj.volume_dirty = 0;
    }
}

// The rotating poll of the monitor (five phases) and the scan hooks (four).
void append_poll(device* dev, BYTE phases) {
    BYTE& phase = wj_fields(dev).poll_phase;
    // The position is shared by polls of four and five phases. A 4 left over from the long
    // rotation is out of range in the short one and restarts at 0.
    const BYTE now = phase >= phases ? 0 : phase;
    // The last phase of a round asks one settings query, so slow-changing settings are refreshed
    // one at a time. With five phases a round is SS?, FMO?, SS?, CST? and then that query.
    if (now == phases - 1) {
        wj861x_next_query(dev);
        phase = 0;
        return;
    }
    static constexpr const char* monitor[] = {"SS?", "FMO?", "SS?", "CST?"};
    static constexpr const char* scan[] = {"SS?", "FMO?", "CST?"};
    // Each table must hold one entry fewer than its phase count, as the last phase does not use
    // it.
    scpi_cmd_begin(dev, phases == 5 ? monitor[now] : scan[now]);
    phase = BYTE(now + 1);
}

// Runs one step and returns the delay in ms before the next, or -1 when the command ends without
// success. Setting `again` with a 0 asks for another run. States 1 to 16 open the receiver, 20 to
// 23 recall a memory, 40 to 43 store one, 60 to 62 read the settings, 80 to 83 write them, 100 to
// 110 sweep, 150 to 152 monitor and 190 to 191 finish.
long wj861x_run(device* dev, bool* again) {
    BYTE& state = dev->driver_state;
    wj_area& wj = wj_fields(dev);
    const model_861x& model = model_of(dev);
    scan_vfo_record& request = dev->requested_vfo;
    switch (state) {
    case 1:
        dev->link_control_1 = 0;
        wj861x_send_text(dev, model.open_line);
        state = 2;
        return wj861x_reply_timeout_ms;
    case 2:
        if (wj861x_reply_missing(dev, state, again)) return 0;
        wj861x_send_text(dev, model.preset_line);
        // The settings pass of state 3 must begin at its first query.
        wj.sweep_phase = 0;
        state = 3;
        return 100;
    case 3:
    case 15:
    case 61:
        // Only the separate read gives up on silence here; the two passes inside the opening run
        // to their end and are checked in states 4 and 16.
        if (state == 61 && give_up_if_silent(dev) < 0) return -1;
        if (send_next_query(dev)) state = BYTE(state + 1);
        return wj861x_reply_timeout_ms;
    case 4:
        // wj861x_next_query has already reset the position to 0, so a step back to state 3 repeats
        // the whole pass.
        if (wj861x_reply_missing(dev, state, again)) return 0;
        wj861x_send_text(dev, "DET?");
        dev->sample_counter = 0;
        state = 5;
        return wj861x_reply_timeout_ms;
    case 5:
        return wj_round_trip_probe(dev, state, 9, 6, false, "DET?", wj861x_reply_timeout_ms);
    case 6:
        // During the probe sample_counter is the filter number being tried, beginning at 1.
        dev->sample_counter = 1;
        wj_device_byte(dev, WJ_BANDWIDTH_COUNT_AT) = 0;
        state = 7;
        return 1;
    case 7:
        // Marks "no answer": 255 + 1 is 256 in int arithmetic and cannot match a number of 1 to 5.
        // A reply to "BW?" overwrites it.
        dev->current_vfo.bandwidth = 0xFF;
        scpi_cmd_int(dev, "BW", dev->sample_counter);
        scpi_cmd_begin(dev, "BW?");
        scpi_cmd_send(dev);
        state = 8;
        return wj861x_reply_timeout_ms;
    case 8:
        // The receiver must report the number just set: trying 3, a reply of "BW3" stores 2 and 2
        // + 1 matches. The first number that is refused or unanswered ends the probe.
        if (dev->current_vfo.bandwidth + 1 == dev->sample_counter) {
            wj861x_send_text(dev, "BWC?");
            state = 9;
            return wj861x_reply_timeout_ms;
        }
        state = 10;
        return 1;
    case 9: {
        // Entries are four bytes wide and hold the width in Hz taken from the "BWC" reply. The
        // count moves on only while the list has room.
        BYTE& count = wj_device_byte(dev, WJ_BANDWIDTH_COUNT_AT);
        if (count < WJ_BANDWIDTH_LIST_SIZE)
            wj_set_device_word(dev, WJ_BANDWIDTH_LIST_AT + 4u * count++,
                               DWORD(wj_vfo_get(dev->current_vfo, WJ_VFO_BANDWIDTH_HZ, 4)));
        dev->sample_counter = WORD(dev->sample_counter + 1);
        // After number 5 the counter is 6, which moves on to the sideband tests.
        state = dev->sample_counter < bandwidth_probe_end ? 7 : 10;
        return 1;
    }
    case 10:
        wj861x_send_text(dev, "BW1;USB;DET?");
        state = 11;
        return wj861x_reply_timeout_ms;
    case 11:
        if (wj861x_reply_missing(dev, state, again)) return 0;
        // The option is found by trying it: if the receiver reports USB after being told to use
        // it, both USB and LSB are added to the detector mask.
        if (dev->current_vfo.modulation == MOD_USB)
            wj_set_detector_mask(dev, wj_detector_mask(dev) | (1u << MOD_USB) | (1u << MOD_LSB));
        state = 12;
        return 1;
    case 12:
        wj861x_send_text(dev, "BW1;ISB;DET?");
        state = 13;
        return wj861x_reply_timeout_ms;
    case 13:
        if (wj861x_reply_missing(dev, state, again)) return 0;
        // The same test for ISB, which the parser stores as MOD_SSB.
        if (dev->current_vfo.modulation == MOD_SSB)
            wj_set_detector_mask(dev, wj_detector_mask(dev) | (1u << MOD_SSB));
        state = 14;
        return 1;
    case 14:
        // The probes have changed mode and filter. This sets a known state, and the pass in state
        // 15 then reads the settings back into current_vfo.
        wj861x_send_text(dev, "FM;BW1");
        wj.sweep_phase = 0;
        state = 15;
        return wj861x_reply_timeout_ms;
    case 16:
        if (wj861x_reply_missing(dev, state, again)) return 0;
        wj_remote_enabled(dev) = 255;
        return wj_done(dev);
    case 20:
        // Recalling and storing memories is done on the 8618 only; for the 8615 the command ends
        // at once as done.
        if (!is_8618(dev)) return wj_done(dev);
        dev->link_control_1 = 0;
        scpi_cmd_begin(dev, "RCL;RCL?");
        device_cmd_int(dev, "", dev->current_vfo.channel_number);
        scpi_cmd_send(dev);
        state = 21;
        return 100;
    case 21:
        wj861x_send_text(dev, "EXC;STS?");
        wj.sweep_phase = 0;
        state = 22;
        return memory_timeout_ms;
    case 22:
        if (give_up_if_silent(dev) < 0) return -1;
        if (send_next_query(dev)) state = 23;
        return memory_timeout_ms;
    case 23:
    case 43:
    case 191:
        return wj_done(dev);
    case 40:
        if (!is_8618(dev)) return wj_done(dev);
        // Cleared before anything is sent, so the test in state 42 sees only replies to this
        // command.
        dev->link_control_1 = 0;
        wj861x_apply_vfo(dev, &request);
        wj.sweep_phase = 0;
        state = 41;
        return memory_timeout_ms;
    case 41:
        if (give_up_if_silent(dev) < 0) return -1;
        if (send_next_query(dev)) state = 42;
        return memory_timeout_ms;
    case 42:
        // The store goes out only once bit 0x1 shows a frequency reply from this pass. Otherwise
        // the command starts over from state 40, a limited number of times.
        if (!(dev->link_control_1 & 0x1)) return device_ask_again(dev, 40, DEVICE_ASK_TRIES, 0, again);
        scpi_cmd_int(dev, "STO", request.channel_number);
        scpi_cmd_send(dev);
        state = 43;
        return memory_timeout_ms;
    case 60:
        dev->link_control_1 = 0;
        wj.sweep_phase = 0;
        state = 61;
        return 1;
    case 62:
        // A frequency reply is what makes the read count as done; other answers alone lead to
        // another pass.
        if (dev->link_control_1 & 0x1) return wj_done(dev);
        return device_ask_again(dev, 61, DEVICE_ASK_TRIES, 0, again);
    case 80:
        wj861x_apply_vfo(dev, &request);
        state = 81;
        return 100;
    case 81:
        wj.sweep_phase = 0;
        state = 82;
        return 100;
    case 82:
        // Each query counts on its own: three in a row unanswered give the write up. Counting
        // whole passes of them would outlast the client's wait.
        if (wj.sweep_phase != 0) {
            // On the first visit nothing has been asked yet, so only later visits judge the
            // previous query. An unanswered one is not repeated, because the position has already
            // moved on.
            if (dev->link_control_1 & 0x80)
                device_ask_answered(dev);
            else if (device_ask_again(dev, 82, DEVICE_ASK_TRIES, 0) < 0)
                return -1;
        }
        // Cleared before each query so the next visit judges that query alone.
        dev->link_control_1 &= ~DWORD(0x80);
        if (send_next_query(dev)) state = 83;
        return wj861x_reply_timeout_ms;
    case 83:
        // Judges the last query of the pass. The position is back at 0 by now, so returning to
        // state 82 begins a new pass.
        if (dev->link_control_1 & 0x80) return wj_done(dev);
        return device_ask_again(dev, 82, DEVICE_ASK_TRIES, 0, again);
    case 110:
        scpi_cmd_begin(dev, "RMT;MAN;NRT/;STS1");
        wj861x_apply_vfo(dev, &request);
        // Enters at 101, not 100, so the first point is measured before the sweep advances.
        state = 101;
        return 100;
    case 100:
        if (!aor_sweep_next_point(dev, &request, 0)) return wj_done(dev);
        state = 101;
        *again = true;
        return 0;
    case 101: {
        dev->sample_counter = 0;
        scan_event_record& event = dev->event_being_built;
        std::memset(&event, 0, sizeof event);
        event.frequency = request.frequency;
        event.signal_min = 255;
        // A squelch or volume change made during a sweep goes out with the next tuning command.
        append_pending(dev);
        // Clears the old frequency bit, so state 102 can tell whether this "FRQ?" was answered.
        dev->link_control_1 = 0;
        scpi_cmd_mhz(dev, "FRQ", request.frequency);
        scpi_cmd_begin(dev, "FRQ?");
        scpi_cmd_send(dev);
        state = 102;
        return wj861x_reply_timeout_ms;
    }
    case 102:
        // Without a frequency reply the point is tuned again from state 101.
        if (!(dev->link_control_1 & 0x1)) {
            state = 101;
            *again = true;
            return 0;
        }
        state = 103;
        // Lets the receiver settle before the squelch is read: a lockup of 25 and a dwell of 25
        // wait 50 ms.
        return long(dev->MaxLockup) + dev->MinDwell;
    case 103:
        // Both bits are dropped so that the squelch and signal answers counted below are new ones.
        // Bit 0x1 stays set, which the way back through state 102 relies on.
        dev->link_control_1 &= ~DWORD(WJ861X_REPLY_SQUELCH_STATE | 0x8);
        wj861x_send_text(dev, "CST?");
        state = 104;
        return wj861x_reply_timeout_ms;
    case 104:
        if (!(dev->link_control_1 & WJ861X_REPLY_SQUELCH_STATE)) {
            state = 103;
            *again = true;
            return 0;
        }
        wj861x_send_text(dev, "SS?");
        state = 105;
        return wj861x_reply_timeout_ms;
    case 105:
        if (!(dev->link_control_1 & 0x8)) {
            // Dropping the squelch bit makes state 104 fall back to 103, so squelch and signal are
            // read again as a pair.
            dev->link_control_1 &= ~DWORD(WJ861X_REPLY_SQUELCH_STATE);
            state = 104;
            *again = true;
            return 0;
        }
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        // Until ObsReqd readings are in and the point is finished, this returns to state 102. Bit
        // 0x1 is still set there, so it waits out the dwell and reads again without retuning.
        if (dev->sample_counter < dev->ObsReqd || !aor_sweep_take_reading(dev, &request)) {
            state = 102;
            return request.hang;
        }
        state = 100;
        return 1;
    case 152:
        scpi_cmd_begin(dev, "RMT;MAN;NRT/;STS1");
        wj861x_apply_vfo(dev, &request);
        state = 150;
        return 100;
    case 150: {
        const DWORD now = engine_tick_now();
        // Keeps the unsigned subtraction below from wrapping to a huge interval when the stored
        // tick lies ahead of the clock.
        if (TickBefore(now, wj.last_poll_tick)) wj.last_poll_tick = now;
        // Polls are at least 100 ms apart; a step that comes too early looks again after 50.
        if (now - wj.last_poll_tick < 100) return 50;
        if (aor_take_stop_request(dev)) return wj_done(dev);
        append_pending(dev);
        append_poll(dev, 5);
        scpi_cmd_send(dev);
        wj.last_poll_tick = now;
        state = 151;
        return wj861x_reply_timeout_ms;
    }
    case 151:
        // Reached by a reply or by the time-out alike: a lost poll is not repeated, the rotation
        // just goes on.
        state = 150;
        return 50;
    case 190:
        wj861x_send_text(dev, model.epilog_line);
        state = 191;
        return 100;
    default:
        // An unknown state number ends in idle instead of being run again.
        state = WJ_STATE_IDLE;
        return -1;
    }
}

WORD wj861x_start(device* dev, BYTE state, scan_vfo_record* into, const void* record) {
    return driver_command_start(dev, state, wj861x_step, into, record);
}

// A squelch reply into the sample count; false when it said closed.
bool take_squelch_state(device* dev) {
    // No new squelch reply: the counters stay as they are and the caller carries on with the last
    // known state.
    if (!(dev->link_control_1 & WJ861X_REPLY_SQUELCH_STATE)) return true;
    dev->link_control_1 &= ~DWORD(WJ861X_REPLY_SQUELCH_STATE);
    // Counts each squelch reply, open or closed, while the second counter takes only the open
    // ones.
    dev->sample_counter = aor_counted_up(dev->sample_counter);
    if (dev->squelch_open == 0) return false;
    dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
    return true;
}

// The pending squelch or volume, else the rotating poll after 100 ms; `now` stamps a send.
void idle_poll(device* dev, DWORD now) {
    wj_area& wj = wj_fields(dev);
    // One thing per call: the squelch goes first and a waiting volume change is left for a later
    // call.
    if (wj.squelch_dirty != 0) {
        wj861x_send_squelch(dev, wj.squelch_level);
        wj.squelch_dirty = 0;
    } else if (wj.volume_dirty != 0 && is_8618(dev)) {
        append_pending(dev);
    } else if (now - wj.last_poll_tick > 99) {
        append_poll(dev, 4);
    }
    // Nothing was built, so last_poll_tick must stay put or the 100 ms would start over.
    if (dev->transmit_index == 0) return;
    scpi_cmd_send(dev);
    wj.last_poll_tick = now;
}

} // namespace

// The timer's entry into the state machine. wj861x_service_request also calls it directly, with no
// timer node.
void wj861x_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), wj861x_step, wj861x_run);
}

WORD wj861x_open(device* dev) {
    wj_area& wj = wj_fields(dev);
    // Zeroing must come before the start levels are set and before the opening sequence starts, as
    // its replies are stored in this area.
    std::memset(&wj, 0, sizeof wj);
    wj.squelch_level = 20;
    wj.volume_level = 64;
    const WORD timing = model_of(dev).timing_ms;
    const driver_model_defaults defaults = {9600, 3, 1, timing, timing, 0, 0, timing, 0, 1, 10000000};
    driver_fill_defaults(dev, defaults);
    // These three modes are taken as present; the sideband bits are added by states 11 and 13
    // after a test.
    wj_set_detector_mask(dev, wj_detector_mask(dev) | (1u << MOD_FM) | (1u << MOD_AM) | (1u << MOD_CW));
    const WORD started = driver_open_sequence_start(dev, wj861x_receive, nullptr, 1, wj861x_step, 500);
    if (started == SCAN_OK) dev->Signal = 27;
    return started;
}

void wj861x_receive(void*, device* dev) {
    scpi_receive_lines(dev, wj861x_service_request, wj861x_parse_reply);
}

// Ends the current wait and runs the next step at once. With no step armed the request is ignored.
void wj861x_service_request(device* dev, BYTE) {
    if (dev->timer_node == 0) return;
    device_step_cancel(dev);
    if (dev->driver_state != 0) wj861x_step(nullptr, dev);
}

void wj861x_parse_reply(device* dev, const char* line) {
    dev->reply_flag = 255;
    wj_fields(dev).reply_pending = 0;
    // A reply of any content ends the wait. The step is armed for 1 ms later instead of being
    // called here, so the whole line is parsed before it looks at the bits.
    device_step_cancel(dev);
    if (dev->driver_state != 0) device_step_arm(dev, 1, wj861x_step);
    const char* p = line;
    for (;;) {
        // Skips separators and any value that was not taken, up to the next capital letter or '*'.
        while (*p != 0 && *p != '*' && !(*p >= 'A' && *p <= 'Z'))
            ++p;
        if (*p == 0) return;
        const char* wj861x_start = p;
        while (*p == '*' || *p == '/' || (*p >= 'A' && *p <= 'Z'))
            ++p;
        // Only the run's last four characters name the tag.
        const std::size_t length = std::size_t(p - wj861x_start);
        char tag[5] = {};
        // The run is cut from the left: a run ending in "XAGC/" yields "AGC/". The zeroed fifth
        // byte ends the string.
        const std::size_t kept = length < 4 ? length : 4;
        std::memcpy(tag, p - kept, kept);
        DWORD bits = 0;
        // 0x80 means that something was understood. Bits only gather here; the states and hooks
        // that wait for one clear it themselves.
        if (wj861x_parse_item(dev, tag, p, &bits)) dev->link_control_1 |= bits | 0x80;
    }
}

// Appends one query and leaves the sending to the caller. It answers true together with the last
// query, not after it, and resets the position: on the 8615 the eighth call does so.
bool wj861x_next_query(device* dev) {
    const model_861x& model = model_of(dev);
    BYTE& phase = wj_fields(dev).sweep_phase; // the settings query's position
    // Guards the table when the stored position is past this model's list; the pass then ends with
    // nothing appended.
    if (phase >= model.query_count) {
        phase = 0;
        return true;
    }
    scpi_cmd_begin(dev, model.queries[phase]);
    if (++phase < model.query_count) return false;
    phase = 0;
    return true;
}

void wj861x_send_squelch(device* dev, int value) {
    const int top = model_of(dev).squelch_top;
    // The entry point may store up to 255, or 100 for a flagged value; a level of 100 goes out as
    // 41 on the 8618 and 81 on the 8615.
    scpi_cmd_int(dev, "COR", value > top ? top : value);
}

// Answers 0 for a usable frequency and 1 when it is null or had to be replaced.
WORD wj861x_check_frequency(device* dev, DWORD* frequency) {
    if (frequency == nullptr) return 1;
    // An out-of-range 8618 frequency becomes 400 MHz, whichever end it missed.
    if (is_8618(dev)) {
        if (*frequency >= 20000000 && *frequency <= 1100000000) return 0;
        *frequency = 400000000;
        return 1;
    }
    const WORD bits = wj861x_options(dev);
    // The 8615 range depends on its option bits and values are moved to the nearer limit: with
    // neither bit set, 1200 MHz becomes 1100 MHz and 5 MHz becomes 20 MHz.
    const DWORD lowest = (bits & WJ861X_OPTION_LOW_FREQUENCY) ? 2000000 : 20000000;
    const DWORD highest = (bits & WJ861X_OPTION_LOW_TOP) ? 500000000 : 1100000000;
    if (*frequency < lowest) {
        *frequency = lowest;
        return 1;
    }
    if (*frequency > highest) {
        *frequency = highest;
        return 1;
    }
    return 0;
}

// Builds one command from the differences between the record and current_vfo, sends it, then makes
// the record the current one. The caller's record is changed too: flags, volume, squelch,
// bandwidth and frequency may come back adjusted.
WORD wj861x_apply_vfo(device* dev, scan_vfo_record* record) {
    scan_vfo_record& r = *record;
    scan_vfo_record& c = dev->current_vfo;
    wj_area& wj = wj_fields(dev);
    const bool wj8618 = is_8618(dev);
    r.flags = WORD(r.flags & ~1u);
    // Flag 0x800 makes the record's volume the new working level and is used up here. Below,
    // without flag 0x200, the working level replaces the record's own.
    if (r.flags & 0x800) {
        wj.volume_level = r.volume;
        r.flags = WORD(r.flags & ~0x800u);
    }
    if (!(r.flags & 0x200)) r.volume = wj.volume_level;
    if (r.volume != c.volume && wj8618) scpi_cmd_int(dev, "AUD", r.volume);
    wj.volume_dirty = 0;
    // The squelch follows the same scheme, with 0x400 to adopt the record's level and 0x100 to
    // keep it.
    if (r.flags & 0x400) {
        wj.squelch_level = r.squelch_level;
        r.flags = WORD(r.flags & ~0x400u);
    }
    if (!(r.flags & 0x100)) r.squelch_level = wj.squelch_level;
    if (r.squelch_level != c.squelch_level) wj861x_send_squelch(dev, r.squelch_level);
    wj.squelch_dirty = 0;
    if (wj8618 && wj861x_differs(r, c, at_antenna, 1))
        scpi_cmd_int(dev, "ANT", wj_vfo_get(r, at_antenna, 1) + 1);
    if (wj861x_differs(r, c, WJ_VFO_AFC, 1))
        scpi_cmd_begin(dev, wj_vfo_get(r, WJ_VFO_AFC, 1) == 0 ? "AFC/" : "AFC");
    if (r.agc != c.agc) scpi_cmd_begin(dev, r.agc == 0 ? "AGC" : "AGC/");
    if (wj861x_differs(r, c, WJ_VFO_RF_GAIN, 1)) scpi_cmd_int(dev, "RFG", wj_vfo_get(r, WJ_VFO_RF_GAIN, 1));
    const bool bfo_allowed = wj8618 || (wj861x_options(dev) & WJ861X_OPTION_BFO) != 0;
    // The BFO offset is sent only for CW and MOD_SSB, and on an 8615 only with its option.
    if ((r.modulation == MOD_CW || r.modulation == MOD_SSB) && bfo_allowed &&
        wj861x_differs(r, c, WJ_VFO_BFO_HZ, 2))
        scpi_cmd_seconds(dev, "BFO", wj_vfo_get(r, WJ_VFO_BFO_HZ, 2, true));
    if (r.modulation != c.modulation) {
        if (const char* command = mode_command(dev, r.modulation)) scpi_cmd_begin(dev, command);
    }
    // Folds the index into the five filters: 7 becomes 2 and is sent as "BW3".
    r.bandwidth = BYTE(r.bandwidth % 5);
    if (r.bandwidth != c.bandwidth) scpi_cmd_int(dev, "BW", r.bandwidth + 1);
    DWORD frequency = r.frequency;
    // The answer is ignored because the corrected frequency is used either way.
    wj861x_check_frequency(dev, &frequency);
    r.frequency = frequency;
    if (r.frequency != c.frequency) scpi_cmd_mhz(dev, "FRQ", r.frequency);
    const WORD length = dev->transmit_index;
    // Length of this command plus one, held to a byte. wj861x_tune_channel reckons the
    // transmission time from it, so it is taken before the send.
    wj.command_size_mark = BYTE(length + 1 > 255 ? 255 : length + 1);
    scpi_cmd_send(dev);
    // Taken as accepted without waiting for a reply, so the next call sends only what differs from
    // this record.
    std::memcpy(&c, &r, sizeof r);
    return 0;
}

WORD wj861x_control(device* dev, scan_engine*, DWORD value) {
    switch (value) {
    case 9:
        wj861x_send_text(dev, "RMT");
        break;
    case 10:
        wj861x_send_text(dev, "RMT/");
        break;
    default:
        wj_remote_switch(dev, value);
        break;
    }
    return 0;
}

WORD wj861x_tune_channel(device* dev, scan_engine* engine, scan_vfo_record* record) {
    wj_area& wj = wj_fields(dev);
    // Done ahead of the refusal below, so the mark is dropped even when the tuning is turned down.
    if (engine != nullptr && engine->countdown < 2 &&
        (engine->mode == 9 || engine->mode == 29 || engine->mode == 35))
        wj.reply_pending = 0;
    // A running command owns the link, so tuning is refused with 0xFFFF.
    if (dev->driver_state != 0 || record == nullptr) return 0xFFFF;
    wj861x_apply_vfo(dev, record);
    // The old channel's squelch, signal and reply bits must not count for the new one.
    dev->squelch_open = 0;
    dev->signal = 0;
    dev->link_control_1 = 0;
    dev->link_control_2 = 0;
    // A 20-character command has mark 21, giving 23 and then 15, so 15 * 1146 = 17190 goes into
    // the wire time. Results below 8 are not reduced, which keeps the count from going negative.
    int characters = wj.command_size_mark + 2;
    if (characters >= 8) characters -= 8;
    wj.last_poll_tick =
        device_channel_deadline(dev, engine, wire_time_at_baud(DWORD(characters) * 1146u, dev->Baud));
    dev->sample_counter = 0;
    return 0;
}

BYTE wj861x_scan_poll(device* dev, scan_engine* engine) {
    wj_area& wj = wj_fields(dev);
    // A closed squelch ends the call at once; a signal reply that came with it stays marked for a
    // later call.
    if (!take_squelch_state(dev)) return 0;
    if (dev->link_control_1 & 0x8) {
        dev->link_control_1 &= ~DWORD(0x8);
        if (dev->squelch_open == 0) {
            wj.open_signal = 0;
        } else {
            wj.open_signal = dev->signal;
            if (engine != nullptr) aor_add_reading(engine, dev->signal);
        }
    }
    // While a command runs the hook only reports and sends nothing of its own.
    if (dev->driver_state != 0) return dev->squelch_open;
    const DWORD now = engine_tick_now();
    if (TickBefore(now, wj.last_poll_tick)) wj.last_poll_tick = now;
    const BYTE mode = engine != nullptr ? engine->mode : 3;
    // These modes ask until ObsReqd squelch replies have been counted, and then stay quiet. The
    // other modes keep the ordinary poll going.
    if (mode < 5 || mode == 14) {
        if (dev->sample_counter < dev->ObsReqd) {
            wj861x_send_text(dev, mode == 14 ? "SS?;CST?" : "CST?");
            wj.last_poll_tick = now;
        }
    } else {
        idle_poll(dev, now);
    }
    return dev->squelch_open;
}

BYTE wj861x_measure_poll(device* dev, scan_engine* engine) {
    wj_area& wj = wj_fields(dev);
    if (!take_squelch_state(dev)) return 0;
    if (dev->link_control_1 & 0x8) {
        dev->link_control_1 &= ~DWORD(0x8);
        if (engine != nullptr) {
            // Unlike wj861x_scan_poll, this takes the reading even when the last known squelch
            // state is closed.
            aor_fold_reading(engine, dev->signal);
            // Enough readings are in, so no further query is sent.
            if (engine->signal_obs >= dev->ObsReqd) return dev->squelch_open;
        }
    }
    if (dev->driver_state != 0) return dev->squelch_open;
    const DWORD now = engine_tick_now();
    if (TickBefore(now, wj.last_poll_tick)) wj.last_poll_tick = now;
    if (engine != nullptr && engine->mode == 14) {
        if (dev->sample_counter < dev->ObsReqd) {
            wj861x_send_text(dev, "SS?;CST?");
            wj.last_poll_tick = now;
        }
    } else if (wj.squelch_dirty != 0 || (wj.volume_dirty != 0 && is_8618(dev))) {
        // A pending change goes out without waiting for the 100 ms between polls. The 8615 volume
        // mark is left out, as it would lead to no command there.
        idle_poll(dev, now);
    } else if (now - wj.last_poll_tick >= 100) {
        append_poll(dev, 5);
        scpi_cmd_send(dev);
        wj.last_poll_tick = now;
    }
    return dev->squelch_open;
}

WORD wj861x_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    wj_area& wj = wj_fields(dev);
    // For the control, volume and squelch operations the pointer argument carries a plain number.
    const DWORD value = DWORD(reinterpret_cast<std::uintptr_t>(pointer));
    bool started = false;
    const WORD start_answer =
        driver_start_command(common_command_starts, op, dev, pointer, wj861x_step, &started);
    // Operations found in the shared table are answered here and do not reach the switch.
    if (started) return start_answer;
    switch (op) {
    case DRV_OPEN:
        return wj861x_open(dev);
    case DRV_CLOSE:
        device_step_stop(dev); // nothing may run on a record whose slot goes
        return SCAN_OK;
    case DRV_SPECTRUM:
        return wj861x_start(dev, 110, &dev->requested_vfo, pointer);
    case DRV_MONITOR:
        return wj861x_start(dev, 152, &dev->requested_vfo, pointer);
    case DRV_OP_8:
    case DRV_CHECK_CHANNEL:
    case DRV_GET_VSC:
    case DRV_SET_VSC:
    case DRV_GET_DSP:
        return SCAN_E_NOT_SUPPORTED;
    case DRV_CHECK_FREQ:
        return wj861x_check_frequency(dev, static_cast<DWORD*>(pointer));
    case DRV_STOP:
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_RAW_COMMAND:
        return device_raw_command(dev, static_cast<const char*>(pointer), scpi_cmd_send);
    case DRV_BREAK:
        device_break_request(dev);
        return SCAN_OK;
    case DRV_CONTROL:
        return wj861x_control(dev, engine, value);
    case DRV_GET_VOLUME:
        return dev->current_vfo.volume;
    case DRV_SET_VOLUME:
        // Bit 0x8000 selects 100, otherwise the low byte counts: 0x0140 gives 64. The level is
        // only noted here; append_pending sends it from a poll or a sweep step.
        wj.volume_level = (value & 0x8000) ? 100 : BYTE(value);
        wj.volume_dirty = 255;
        return SCAN_OK;
    case DRV_GET_SQUELCH:
        // Returns the working level, whereas the volume query above returns the one in
        // current_vfo.
        return wj.squelch_level;
    case DRV_SET_SQUELCH:
        wj.squelch_level = (value & 0x8000) ? 100 : BYTE(value);
        wj.squelch_dirty = 255;
        return SCAN_OK;
    case DRV_CLEAR_BITE:
        // Clears six bytes from the start of esr_value, so it depends on how wj_area is laid out
        // there.
        std::memset(&wj.esr_value, 0, 6);
        return SCAN_OK;
    default:
        break;
    }
    // Adapters to the hook signatures. Operations the switch does not handle end here, and the
    // BYTE argument of the first two hooks is dropped.
    static constexpr scan_hook_table hooks = {
        [](device* d, scan_engine* e, scan_vfo_record* r, BYTE) -> WORD {
            return wj861x_tune_channel(d, e, r);
        },
        [](device* d, scan_engine* e, BYTE) -> WORD { return wj861x_scan_poll(d, e); },
        [](device* d, scan_engine* e) -> WORD { return wj861x_measure_poll(d, e); },
    };
    return scan_hook_run(hooks, op, dev, engine, pointer);
}
