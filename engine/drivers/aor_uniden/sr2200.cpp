// The SR-2200 command-set driver, and the machinery the AR-One driver shares with it: sending,
// receiving, the reply tokens, the tune loop, the state machine and the entry.
#include "drivers/aor_uniden/sr2200.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_slot.h"
#include "core/trace.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// ---- Small accessors -----------------------------------------------------------------------

bool reply_ok(const device* dev) {
    // Judges the answer to the latest command, since sr2200_putc clears both the flag and the
    // unknown-token bit whenever it ends a command with CR. A state that calls this must therefore
    // do so before it sends anything itself.
    return dev->reply_flag != 0 && (dev->link_control_1 & SR2200_TOKEN_UNKNOWN) == 0;
}

// A range test, so the raw states must keep consecutive numbers with no other state among them.
bool raw_command_running(const device* dev) {
    return dev->driver_state >= SR2200_STATE_RAW_SEND && dev->driver_state <= SR2200_STATE_RAW_RETRY;
}

void count_sample(device* dev) {
    dev->sample_counter = aor_counted_up(dev->sample_counter);
}

// The larger value is put first because DWORD subtraction would wrap instead of going negative.
DWORD distance(DWORD a, DWORD b) {
    return a > b ? a - b : b - a;
}

// ---- Tables --------------------------------------------------------------------------------

constexpr aor_code sr2200_reply_modes[] = {
    {'0', MOD_FM}, {'1', MOD_FM_W}, {'2', MOD_AM}, {'3', MOD_FM_N}, {'4', MOD_AM_W}, {'5', MOD_FM},
};

// The radio counts its codes from another origin than the engine: the character sent for code
// n is the n-th of these.
constexpr char attenuation_characters[] = "3012";
constexpr char am_characters[] = "201";
constexpr char ac_characters[] = "1230";

} // namespace

// ---- Code characters -----------------------------------------------------------------------

char sr2200_attenuation_character(BYTE code) {
    // The mask keeps the index within the four characters, so code 4 sends the same as code 0.
    // Code 0 sends '3' and code 1 sends '0'.
    return attenuation_characters[code & 3];
}

char sr2200_am_character(BYTE code) {
    // There are three characters here, so the index is a remainder and not a mask: codes 0, 1, 2
    // send '2', '0', '1', and 3 starts over with '2'.
    return am_characters[code % 3];
}

char sr2200_ac_character(BYTE code) {
    return ac_characters[code & 3];
}

// ---- Sending -------------------------------------------------------------------------------

int sr2200_putc(device* dev, char c) {
    // Without a port slot nothing is queued, but the echo and the reply bookkeeping below still
    // run, so the callers need no check of their own.
    port_slot* slot = device_port_slot(dev);
    // A raw command's text is the command line itself: it is read from there, not echoed.
    const bool echo = !raw_command_running(dev);
    char* line = aor_command_line(dev);
    WORD index = dev->transmit_index;
    if (c != '\r') {
        // The cast to BYTE stops a character above 0x7F from being sign-extended into the kind
        // bits of the item.
        if (slot != nullptr) port_tx_put(&slot->snapshot, port_item((PORT_ITEM_KIND_DATA << 8) | BYTE(c)));
        // Room is kept for the terminator. Text beyond the line's size is still transmitted; just
        // its echo is cut off.
        if (echo && std::size_t(index) + 1 < AOR_COMMAND_LINE_SIZE) {
            line[index] = c;
            line[index + 1] = 0;
            dev->transmit_index = WORD(index + 1);
        }
        return 0;
    }
    if (slot != nullptr) {
        port_tx_put(&slot->snapshot, port_item((PORT_ITEM_KIND_DATA << 8) | '\r'));
        port_tx_put(&slot->snapshot, port_item((PORT_ITEM_KIND_DATA << 8) | '\n'));
    }
    // CR ends a command, and from here a reply is owed. The awaiting byte holds back the scan
    // hooks, while clearing the flag and the unknown bit makes reply_ok fail until a new answer
    // comes in. Code that wants the flag set after a send must set it after this point.
    sr2200_area(dev, SR2200_AREA_AWAITING_REPLY) = 255;
    dev->reply_flag = 0;
    dev->link_control_1 &= ~DWORD(SR2200_TOKEN_UNKNOWN);
    if (echo) {
        // The index is clamped so that the terminator stays inside the line. Resetting
        // transmit_index lets the next command overwrite the echo from the start.
        line[index < AOR_COMMAND_LINE_SIZE ? index : AOR_COMMAND_LINE_SIZE - 1] = 0;
        dev->transmit_index = 0;
    }
    return 0;
}

void sr2200_send(device* dev, const char* text) {
    for (; *text != 0; ++text)
        sr2200_putc(dev, *text);
}

// Sends exactly three digits, with leading zeros and anything above the hundreds dropped: 7 goes
// out as "007" and 1234 as "234".
void sr2200_send_digits(device* dev, unsigned value) {
    sr2200_putc(dev, char('0' + value / 100 % 10));
    sr2200_putc(dev, char('0' + value % 100 / 10));
    sr2200_putc(dev, char('0' + value % 10));
}

void sr2200_send_code(device* dev, const char* letters, char code) {
    sr2200_send(dev, letters);
    sr2200_putc(dev, code);
    sr2200_putc(dev, '\r');
}

void sr2200_send_value(device* dev, const char* letters, unsigned value) {
    sr2200_send(dev, letters);
    sr2200_send_digits(dev, value);
    sr2200_putc(dev, '\r');
}

namespace {

void send_format(device* dev, const char* format, unsigned long value) {
    // The longest text built here is " RF%010lu AU0" with 17 characters, as a DWORD has at most
    // ten digits. A longer format would be cut by snprintf and so lose its CR.
    char text[24];
    std::snprintf(text, sizeof text, format, value);
    sr2200_send(dev, text);
}

// A bare CR: the radio answers it, which moves the state machine on.
void send_bare_cr(device* dev) {
    sr2200_putc(dev, '\r');
}

} // namespace

// Sends the level held in the current VFO, under the command that fits the squelch kind now in
// force. Clearing the changed flag afterwards keeps the sweep, the monitor loop and the poll hook
// from sending it again on their next turn.
void sr2200_send_squelch_level(device* dev) {
    const bool level = (dev->current_vfo.squelch_kind & SR2200_FLAG_LEVEL_SQUELCH) != 0;
    sr2200_send_value(dev, level ? "DB" : "RQ", dev->current_vfo.squelch_level);
    sr2200_area(dev, SR2200_AREA_SQUELCH_CHANGED) = 0;
}

void sr2200_send_volume(device* dev) {
    sr2200_send_value(dev, "AG", dev->current_vfo.volume);
    sr2200_area(dev, SR2200_AREA_VOLUME_CHANGED) = 0;
}

// ---- Tuning --------------------------------------------------------------------------------

bool sr2200_tune_vfo_letter(device* dev, scan_vfo_record*) {
    // The byte is nonzero once the letter has been sent, so this rule acts once, until the open or
    // a failed read clears the byte.
    if (sr2200_area(dev, SR2200_AREA_VFO_LETTER) != 0) return false;
    sr2200_send(dev, "VJ\r");
    sr2200_area(dev, SR2200_AREA_VFO_LETTER) = 'J';
    return true;
}

// Shows the contract of the tune rules: compare one setting with the current VFO, send at most one
// command, note the new value there and answer true. The value is noted when it is sent, not when
// the radio confirms it; otherwise the next pass would send the same command again.
bool sr2200_tune_frequency(device* dev, scan_vfo_record* record) {
    const DWORD frequency = record->frequency;
    if (frequency == dev->current_vfo.frequency) return false;
    send_format(dev, "RF%010lu\r", frequency);
    dev->current_vfo.frequency = frequency;
    return true;
}

bool sr2200_tune_attenuation(device* dev, scan_vfo_record* record) {
    if (record->attenuation == dev->current_vfo.attenuation) return false;
    sr2200_send_code(dev, "AT", sr2200_attenuation_character(record->attenuation));
    dev->current_vfo.attenuation = record->attenuation;
    return true;
}

bool sr2200_tune_am(device* dev, scan_vfo_record* record) {
    if (record->antenna == dev->current_vfo.antenna) return false;
    sr2200_send_code(dev, "AM", sr2200_am_character(record->antenna));
    dev->current_vfo.antenna = record->antenna;
    return true;
}

bool sr2200_tune_ac(device* dev, scan_vfo_record* record) {
    if (record->agc == dev->current_vfo.agc) return false;
    sr2200_send_code(dev, "AC", sr2200_ac_character(record->agc));
    dev->current_vfo.agc = record->agc;
    return true;
}

bool sr2200_tune_mg(device* dev, scan_vfo_record* record) {
    if (record->model_byte_93 == dev->current_vfo.model_byte_93) return false;
    sr2200_send_value(dev, "MG", record->model_byte_93);
    dev->current_vfo.model_byte_93 = record->model_byte_93;
    return true;
}

bool sr2200_tune_volume(device* dev, scan_vfo_record* record) {
    WORD flags = record->flags;
    // The record's volume becomes the device's own. The flag is then cleared in the record because
    // the tune loop calls this rule again with the same record, and a later pass must not
    // overwrite a volume the user has set in the meantime.
    if (flags & SR2200_TAKE_VOLUME) {
        sr2200_area(dev, SR2200_AREA_DEVICE_VOLUME) = record->volume;
        flags = WORD(flags & ~SR2200_TAKE_VOLUME);
        record->flags = flags;
    }
    // Without the use flag the record's own volume is replaced by the device's, so channels share
    // the user's setting.
    if ((flags & SR2200_USE_VOLUME) == 0) record->volume = sr2200_area(dev, SR2200_AREA_DEVICE_VOLUME);
    if (record->volume != dev->current_vfo.volume) {
        dev->current_vfo.volume = record->volume;
        sr2200_area(dev, SR2200_AREA_VOLUME_CHANGED) = 255;
    }
    // The flag is tested apart from the comparison because DRV_SET_VOLUME writes the current VFO
    // directly. After setting 20, record and current VFO both hold 20, and just the flag causes
    // "AG020" to be sent.
    if (sr2200_area(dev, SR2200_AREA_VOLUME_CHANGED) == 0) return false;
    sr2200_send_volume(dev);
    return true;
}

bool sr2200_tune_squelch_kind(device* dev, scan_vfo_record* record) {
    // The comparison covers the level-squelch bit alone. Other bits of the kind cause no command
    // and reach the current VFO through the final copy in sr2200_family_tune.
    const WORD wanted = record->squelch_kind & SR2200_FLAG_LEVEL_SQUELCH;
    const WORD kind = dev->current_vfo.squelch_kind;
    if ((kind & SR2200_FLAG_LEVEL_SQUELCH) == wanted) return false;
    sr2200_send(dev, wanted != 0 ? "SQ1\r" : "SQ0\r");
    dev->current_vfo.squelch_kind = WORD((kind & ~SR2200_FLAG_LEVEL_SQUELCH) | wanted);
    return true;
}

bool sr2200_tune_squelch_level(device* dev, scan_vfo_record* record) {
    WORD flags = record->flags;
    if (flags & SR2200_TAKE_SQUELCH) {
        sr2200_area(dev, SR2200_AREA_DEVICE_SQUELCH) = record->squelch_level;
        flags = WORD(flags & ~SR2200_TAKE_SQUELCH);
        record->flags = flags;
    }
    if ((flags & SR2200_USE_SQUELCH) == 0)
        record->squelch_level = sr2200_area(dev, SR2200_AREA_DEVICE_SQUELCH);
    if (record->squelch_level == dev->current_vfo.squelch_level) return false;
    // The command is chosen by the record's squelch kind. The SR-2200's rule table has the
    // squelch-kind rule run first, so the radio has been told of that kind before the level
    // follows.
    const bool level = (record->squelch_kind & SR2200_FLAG_LEVEL_SQUELCH) != 0;
    sr2200_send_value(dev, level ? "DB" : "RQ", record->squelch_level);
    dev->current_vfo.squelch_level = record->squelch_level;
    return true;
}

// Runs the rules in table order and stops at the first one that sends, so one call puts at most
// one command on the line. -1 means call again later with the same record; 0 means no setting
// differed. Three changed settings thus take four calls, the fourth of which answers 0.
int sr2200_family_tune(const sr2200_model& model, device* dev, scan_vfo_record* record) {
    for (std::size_t i = 0; i < model.tune_rule_count; ++i)
        if (model.tune_rules[i](dev, record)) return -1;
    // Fields that no rule compares are carried over here. The test avoids a memcpy of a record
    // onto itself, which is undefined for overlapping memory.
    if (record != &dev->current_vfo) std::memcpy(&dev->current_vfo, record, sizeof dev->current_vfo);
    return 0;
}

// ---- Memory write line ---------------------------------------------------------------------

bool sr2200_memory_write_head(const sr2200_model& model, device* dev, scan_vfo_record* record) {
    record->flags = WORD(record->flags & ~1u);
    sr2200_send(dev, "MX");
    sr2200_send_digits(dev, record->channel_number);
    const DWORD frequency = record->frequency;
    // Frequency 0 gives a short line such as "MX012 RF0" with no further settings.
    if (frequency == 0) {
        sr2200_send(dev, " RF0\r");
        std::memcpy(&dev->current_vfo, record, sizeof dev->current_vfo);
        return false;
    }
    const DWORD step = record->step;
    // A step that does not divide the frequency is sent as 0: 145012500 Hz with a step of 25000
    // leaves 12500, so the line carries ST000000. Testing for 0 first also avoids dividing by
    // zero.
    if (step != 0 && frequency % step != 0) record->step = 0;
    send_format(dev, " RF%010lu AU0", frequency);
    // The remainder keeps the number within the six digits of the field.
    send_format(dev, " ST%06lu MD", record->step % 1000000);
    // The mask limits the index to 0..15, so a model's mode_characters needs sixteen entries.
    sr2200_putc(dev, model.mode_characters[record->modulation & 0x0F]);
    return true;
}

void sr2200_memory_write_tail(device* dev, scan_vfo_record* record) {
    char codes[24];
    // The GA digit comes from the current VFO and not from the record, so it has to be read before
    // the copy at the end replaces that VFO.
    std::snprintf(codes, sizeof codes, " AT%c AM%c AC%c GA%c",
                  sr2200_attenuation_character(record->attenuation), sr2200_am_character(record->antenna),
                  sr2200_ac_character(record->agc),
                  (dev->current_vfo.squelch_kind & SR2200_FLAG_GA) != 0 ? '1' : '0');
    sr2200_send(dev, codes);
    if (record->info_text[0] != 0) {
        sr2200_send(dev, " TM");
        // The text ends at eight characters or at a NUL, whichever comes first, so info_text may
        // fill those eight without a terminator.
        for (std::size_t i = 0; i < 8 && record->info_text[i] != 0; ++i)
            sr2200_putc(dev, record->info_text[i]);
    }
    sr2200_putc(dev, '\r');
    // From here the tune rules compare against the values written to the memory.
    std::memcpy(&dev->current_vfo, record, sizeof dev->current_vfo);
}

// ---- Hook pieces ---------------------------------------------------------------------------

bool sr2200_take_squelch_report(device* dev) {
    // The bit is consumed, so one report from the radio is counted once however often the hooks
    // run. The open counter advances just for reports that found the squelch open, which makes it
    // a part of sample_counter.
    if ((dev->link_control_1 & SR2200_TOKEN_SQUELCH) == 0) return false;
    dev->link_control_1 &= ~DWORD(SR2200_TOKEN_SQUELCH);
    count_sample(dev);
    if (dev->squelch_open != 0) dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
    return true;
}

DWORD sr2200_poll_now(device* dev) {
    const DWORD now = engine_tick_now();
    // sr2200_settle_for puts the last poll tick into the future. Callers subtract it from now as
    // unsigned, so with last 1050 and now 1000 the difference would wrap to about 4.29 billion and
    // look like a long silence. Pulling the tick back to now makes it 0.
    if (now < aor_area_dword(dev, SR2200_AREA_LAST_POLL_TICK))
        aor_set_area_dword(dev, SR2200_AREA_LAST_POLL_TICK, now);
    return now;
}

// Moves the radio one command closer to the channel and answers true once nothing is left to send.
// False covers a running state machine, a reply still owed and a command just sent, and the caller
// simply asks again.
bool sr2200_channel_tuned(const sr2200_model& model, device* dev, scan_vfo_record* block) {
    if (dev->driver_state != SR2200_STATE_IDLE || sr2200_area(dev, SR2200_AREA_AWAITING_REPLY) != 0)
        return false;
    if (sr2200_family_tune(model, dev, block) != 0) return false;
    // Results of the former channel are dropped when the new one is in place, so a late report
    // cannot count for it.
    dev->squelch_open = 0;
    dev->signal = 0;
    dev->link_control_1 = 0;
    return true;
}

// Schedules the engine's first sample for the end of the settling time and dates the last poll to
// the same tick. A hook that comes earlier has that tick pulled back by sr2200_poll_now.
void sr2200_settle_for(device* dev, scan_engine* engine, DWORD settle_ms) {
    const DWORD until = engine_tick_now() + settle_ms;
    if (engine != nullptr) engine->next_sample_tick = until;
    aor_set_area_dword(dev, SR2200_AREA_LAST_POLL_TICK, until);
}

void sr2200_measure_next_poll(device* dev) {
    if (dev->driver_state != SR2200_STATE_IDLE) return;
    const DWORD now = sr2200_poll_now(dev);
    if (sr2200_area(dev, SR2200_AREA_AWAITING_REPLY) != 0) {
        // A lost reply would block the measurement for good, so after more than 250 ms "LM" is
        // sent again. At exactly 250 ms it still waits.
        if (now - aor_area_dword(dev, SR2200_AREA_LAST_POLL_TICK) <= 250) return;
        sr2200_send(dev, "LM\r");
    } else {
        // Once enough samples are in, nothing more is sent and the poll tick stays untouched.
        if (dev->sample_counter >= dev->ObsReqd) return;
        sr2200_measure_poll(dev);
    }
    aor_set_area_dword(dev, SR2200_AREA_LAST_POLL_TICK, now);
}

// Alternates "LM" and "LB". The phase byte is shared with sr2200_poll_rotation, which also uses
// the value 2; here 2 counts as nonzero, sends "LB" and returns to 0.
void sr2200_measure_poll(device* dev) {
    BYTE& phase = sr2200_area(dev, SR2200_AREA_POLL_PHASE);
    sr2200_send(dev, phase == 0 ? "LM\r" : "LB\r");
    phase = phase == 0 ? 1 : 0;
}

// Makes every third poll a status query, so the squelch and level readings keep two thirds of the
// line. With the SR-2200's eight queries a full round takes 24 polls.
void sr2200_poll_rotation(const sr2200_model& model, device* dev) {
    BYTE& phase = sr2200_area(dev, SR2200_AREA_POLL_PHASE);
    if (phase == 0)
        sr2200_send(dev, "LM\r");
    else if (phase == 1)
        sr2200_send(dev, "LB\r");
    else
        sr2200_send_status_query(model, dev);
    phase = BYTE(phase >= 2 ? 0 : phase + 1);
}

void sr2200_send_status_query(const sr2200_model& model, device* dev) {
    BYTE& phase = sr2200_area(dev, SR2200_AREA_QUERY_PHASE);
    // Guards the table index should the stored phase lie beyond this model's query list.
    if (phase >= model.status_query_count) phase = 0;
    const sr2200_query& query = model.status_queries[phase];
    const scan_vfo_record& vfo = dev->current_vfo;
    // The condition stays true for entries marked always, so their otherwise text is not used and
    // may be null. An entry with another condition needs both texts.
    bool condition = true;
    if (query.when == sr2200_query_condition::level_squelch)
        condition = (vfo.squelch_kind & SR2200_FLAG_LEVEL_SQUELCH) != 0;
    else if (query.when == sr2200_query_condition::sideband)
        condition = vfo.modulation == MOD_CW || vfo.modulation == MOD_USB || vfo.modulation == MOD_LSB;
    sr2200_send(dev, condition ? query.text : query.otherwise);
    phase = BYTE(std::size_t(phase) + 1 >= model.status_query_count ? 0 : phase + 1);
}

// Runs the poll hook for its effect on the counters and ignores its squelch answer. 1 means that
// more samples are needed, 0 that ObsReqd has been reached.
WORD sr2200_family_observe_hook(const sr2200_model& model, device* dev, scan_engine* engine) {
    model.poll_hook(dev, engine);
    return dev->sample_counter < dev->ObsReqd ? 1 : 0;
}

// ---- State machine -------------------------------------------------------------------------

namespace {

void arm(const sr2200_model& model, device* dev, DWORD delay_ms) {
    device_step_arm(dev, delay_ms, model.step);
}

// A stop request ends the command as done.
bool sr2200_stop_requested(device* dev) {
    if (!aor_take_stop_request(dev)) return false;
    device_command_done(dev);
    return true;
}

// The open's failure rules: a bare CR, then the previous state or the first.
long open_failure(device* dev, sr2200_open_failure sr2200_failure) {
    // The CR clears reply_flag, so the rules that set the flag to 255 have to do it after this.
    // The flag lets the state stepped back to pass its reply check and send its command again. If
    // state 7 finds no good answer to "ST000100", it returns to state 6, which repeats that
    // command. The retry rule leaves the flag clear, so the earlier state first needs a real
    // answer.
    send_bare_cr(dev);
    BYTE& state = dev->driver_state;
    switch (sr2200_failure) {
    case sr2200_open_failure::back:
        dev->reply_flag = 255;
        state = BYTE(state - 1);
        break;
    case sr2200_open_failure::retry:
        state = BYTE(state - 1);
        break;
    case sr2200_open_failure::restart:
        dev->reply_flag = 255;
        state = SR2200_STATE_OPEN;
        break;
    }
    return 500;
}

bool open_check_passes(const device* dev, sr2200_open_check sr2200_check) {
    switch (sr2200_check) {
    case sr2200_open_check::none:
        return true;
    case sr2200_open_check::reply:
        return reply_ok(dev);
    case sr2200_open_check::status:
        // Needs all bits of the mask, since a reply that carries just some of the status fields is
        // not enough. The unknown-token bit is not looked at here.
        return dev->reply_flag != 0 &&
               (dev->link_control_1 & SR2200_TOKENS_OPEN_STATUS) == SR2200_TOKENS_OPEN_STATUS;
    }
    return false;
}

// Ten replies to "ID": the first starts the clock, the other nine are measured.
long open_probe(device* dev) {
    // Each pass first books the reply to the previous query, then sends the next one. Without a
    // reply the count stays where it is and the query is repeated with a fresh send time, so a
    // lost answer does not enter the sum.
    const DWORD now = engine_tick_now();
    if (dev->reply_flag != 0) {
        count_sample(dev);
        const WORD count = dev->sample_counter;
        if (count > 1) {
            DWORD sent = 0;
            // driver_block_2 serves as scratch space for the send tick; memcpy avoids assuming
            // that its bytes are aligned for a DWORD.
            std::memcpy(&sent, dev->driver_block_2, sizeof sent);
            dev->round_trip = dev->round_trip + (now - sent);
        }
        if (count >= 10) {
            dev->round_trip = dev->round_trip / count;
            dev->driver_state = BYTE(dev->driver_state + 1);
            return 10;
        }
    }
    std::memcpy(dev->driver_block_2, &now, sizeof now);
    sr2200_send(dev, "ID\r");
    return 500;
}

long run_open_step(const sr2200_model& model, device* dev) {
    BYTE& state = dev->driver_state;
    // States count from 1 and the table from 0. The check in a row judges the answer to the row
    // before it, as this row's command has not been sent yet.
    const sr2200_open_step& step = model.open_steps[state - 1];
    if (!open_check_passes(dev, step.check)) return open_failure(dev, step.failure);
    switch (step.action) {
    case sr2200_open_action::send:
        sr2200_send(dev, step.command);
        break;
    case sr2200_open_action::address: {
        dev->sample_counter = 0;
        // The unknown bit and tokens of earlier traffic are cleared so that the status check
        // further on sees what arrives from here.
        dev->link_control_1 = 0;
        const BYTE address = dev->Address;
        // A 0x01 byte and two digits address the radio: address 7 goes out as "07".
        // sr2200_family_open has already replaced an address above 99.
        sr2200_putc(dev, 0x01);
        sr2200_putc(dev, char('0' + address / 10 % 10));
        sr2200_putc(dev, char('0' + address % 10));
        sr2200_putc(dev, '\r');
        break;
    }
    case sr2200_open_action::init_vfos:
        model.init_vfos(dev);
        break;
    case sr2200_open_action::tune:
        // The state does not advance while a rule still sends, so this row repeats until the radio
        // is in line. The two counters are then zeroed for the probe that follows.
        if (sr2200_family_tune(model, dev, &dev->requested_vfo) != 0) return step.delay_ms;
        dev->sample_counter = 0;
        dev->round_trip = 0;
        break;
    case sr2200_open_action::probe:
        return open_probe(dev);
    // finish_open ends the command itself, so the state is not advanced behind it.
    case sr2200_open_action::finish:
        model.finish_open(dev);
        return -1;
    }
    state = BYTE(state + 1);
    return step.delay_ms;
}

// A read ends with the radio's status in the current VFO. Without a good one nothing is taken
// for an answer: the current VFO is cleared, which a caller reads as "nothing read", and the
// VFO letter too, because the radio may have heard a recall whose answer was lost: the next
// tune selects the VFO again.
void finish_read(device* dev) {
    // The states that send "RX" zero link_control_1 first, so the status bits tested here were set
    // after that and not by earlier traffic.
    if (!reply_ok(dev) || (dev->link_control_1 & SR2200_TOKENS_READ_STATUS) != SR2200_TOKENS_READ_STATUS) {
        std::memset(&dev->current_vfo, 0, sizeof dev->current_vfo);
        sr2200_area(dev, SR2200_AREA_VFO_LETTER) = 0;
    }
    // The read is over, answered or not: a reply still awaited would hold the scan's channel
    // hook busy until the radio next spoke, and nothing would make it speak.
    sr2200_area(dev, SR2200_AREA_AWAITING_REPLY) = 0;
    device_command_done(dev);
}

// Starts a sweep point (state 101): pending level changes first, then the point's tune.
long sweep_point(const sr2200_model& model, device* dev) {
    scan_vfo_record& requested = dev->requested_vfo;
    const DWORD frequency = requested.frequency;
    // Taken before the frequency is noted below; afterwards the distance would be 0 and the
    // settling time too short.
    if (model.settles_by_distance)
        aor_set_area_dword(dev, SR2200_AREA_TUNE_DISTANCE, distance(frequency, dev->current_vfo.frequency));
    // One command goes out per pass. The state stays the same, so the point begins again after the
    // reply, and its tune command follows when no change is pending.
    if (sr2200_area(dev, SR2200_AREA_VOLUME_CHANGED) != 0) {
        sr2200_send_volume(dev);
        return 500;
    }
    if (sr2200_area(dev, SR2200_AREA_SQUELCH_CHANGED) != 0) {
        sr2200_send_squelch_level(dev);
        return 500;
    }
    dev->sample_counter = 0;
    std::memset(&dev->event_being_built, 0, sizeof dev->event_being_built);
    dev->event_being_built.frequency = frequency;
    // Starts at the largest BYTE so that the first reading can lower it.
    dev->event_being_built.signal_min = 255;
    send_format(dev, "RF%010lu\r", frequency);
    if (model.settles_by_distance) dev->current_vfo.frequency = frequency;
    dev->driver_state = SR2200_STATE_SWEEP_SETTLE;
    return 500;
}

// The level reply of a sweep point (state 105).
long sweep_sample(device* dev) {
    count_sample(dev);
    scan_vfo_record& requested = dev->requested_vfo;
    // More readings are due, so the loop goes back to ask for another level. With ObsReqd 3, "LB"
    // is sent three times before the reading is evaluated.
    if (dev->sample_counter < dev->ObsReqd) {
        dev->driver_state = SR2200_STATE_SWEEP_LEVEL;
        return requested.hang;
    }
    if (!aor_sweep_take_reading(dev, &requested)) {
        dev->driver_state = SR2200_STATE_SWEEP_SQUELCH;
        return requested.hang;
    }
    dev->driver_state = SR2200_STATE_SWEEP_NEXT;
    return dev->CmdDelay;
}

// The tune before a sweep or a monitor loop: `next` once the radio is in line.
long tune_before(const sr2200_model& model, device* dev, BYTE next) {
    if (sr2200_stop_requested(dev)) return -1;
    if (sr2200_family_tune(model, dev, &dev->requested_vfo) == 0) dev->driver_state = next;
    return 500;
}

// After that tune: the loop's first state; the AR-One sets its step first.
long tuned(const sr2200_model& model, device* dev, BYTE loop_state) {
    if (sr2200_stop_requested(dev)) return -1;
    // Checks the last tune command. On failure it steps back to the tune state, which must
    // therefore be numbered directly before the tuned state.
    if (!reply_ok(dev)) {
        send_bare_cr(dev);
        dev->driver_state = BYTE(dev->driver_state - 1);
        return 500;
    }
    dev->driver_state = loop_state;
    if (model.after_tune_command == nullptr) return 1;
    sr2200_send(dev, model.after_tune_command);
    return 100;
}

// Retry: a bare CR and the previous state again.
long retry(device* dev) {
    send_bare_cr(dev);
    dev->driver_state = BYTE(dev->driver_state - 1);
    return 500;
}

long sr2200_run_state(const sr2200_model& model, device* dev, bool* again) {
    BYTE& state = dev->driver_state;
    // The open's length and the first memory-read state depend on the model, so they cannot be
    // case labels and are tested ahead of the switch.
    if (state >= SR2200_STATE_OPEN && state <= model.open_step_count) return run_open_step(model, dev);
    const BYTE memory_read = model.memory_read_state;
    if (state == memory_read) {
        // Cleared so that tokens from earlier replies cannot pass for the answer to this read.
        dev->link_control_1 = 0;
        sr2200_send(dev, "MR");
        sr2200_send_digits(dev, dev->requested_vfo.channel_number);
        sr2200_putc(dev, '\r');
        state = BYTE(memory_read + 1);
        return 1000;
    }
    if (state == memory_read + 1) {
        dev->link_control_1 = 0;
        sr2200_send(dev, "RX\r");
        state = BYTE(memory_read + 2);
        return 1000;
    }
    if (state == memory_read + 2) {
        finish_read(dev);
        return -1;
    }
    switch (state) {
    case SR2200_STATE_MEM_WRITE:
        dev->link_control_1 = 0;
        model.write_memory(dev, &dev->requested_vfo);
        state = SR2200_STATE_MEM_WRITE_DONE;
        return 500;
    case SR2200_STATE_MEM_WRITE_DONE:
        device_command_done(dev);
        return -1;
    case SR2200_STATE_VFO_READ:
        dev->link_control_1 = 0;
        sr2200_send(dev, "RX\r");
        state = SR2200_STATE_VFO_READ_DONE;
        return 500;
    case SR2200_STATE_VFO_READ_DONE:
        finish_read(dev);
        return -1;
    case SR2200_STATE_VFO_WRITE:
        state = SR2200_STATE_VFO_WRITE_TUNE;
        // A reply still owed to earlier traffic gets up to 500 ms before the first tune command,
        // which would otherwise clear the flags that reply is to set.
        return sr2200_area(dev, SR2200_AREA_AWAITING_REPLY) != 0 ? 500 : 10;
    case SR2200_STATE_VFO_WRITE_TUNE:
        if (sr2200_family_tune(model, dev, &dev->requested_vfo) == 0) {
            // The write goes by what was sent, not by replies: a port lost on the way means
            // the radio may never have heard it.
            if (device_port_lost(dev)) {
                device_command_failed(dev);
                return -1;
            }
            device_command_done(dev);
            return -1;
        }
        // Each command sent by the tune is followed by the pace state, which waits CmdDelay before
        // the next rule may send.
        state = SR2200_STATE_VFO_WRITE_PACE;
        return 500;
    case SR2200_STATE_VFO_WRITE_PACE:
        state = SR2200_STATE_VFO_WRITE_TUNE;
        return dev->CmdDelay;
    case SR2200_STATE_SWEEP_NEXT:
        if (!aor_sweep_next_point(dev, &dev->requested_vfo, 0)) {
            device_command_done(dev);
            return -1;
        }
        state = SR2200_STATE_SWEEP_POINT;
        *again = true;
        return 0;
    case SR2200_STATE_SWEEP_POINT:
        if (sr2200_stop_requested(dev)) return -1;
        return sweep_point(model, dev);
    case SR2200_STATE_SWEEP_SETTLE: {
        if (sr2200_stop_requested(dev)) return -1;
        if (!reply_ok(dev)) return retry(dev);
        const scan_vfo_record& requested = dev->requested_vfo;
        // The extra "LM" is asked just when the sweep uses the squelch; otherwise the point goes
        // straight to its level reading and saves one exchange.
        const bool squelch_matters = requested.hit_limit != 0 || requested.sum_squelch != 0;
        state = squelch_matters ? SR2200_STATE_SWEEP_SQUELCH : SR2200_STATE_SWEEP_LEVEL;
        // Models that settle by distance wait longer after a long jump; the others wait the fixed
        // command delay.
        if (!model.settles_by_distance) return dev->CmdDelay;
        return long(sr2200_settle_time(dev, aor_area_dword(dev, SR2200_AREA_TUNE_DISTANCE)));
    }
    case SR2200_STATE_SWEEP_SQUELCH:
        if (sr2200_stop_requested(dev)) return -1;
        // Cleared before the query so that the following states judge this answer alone.
        dev->link_control_1 = 0;
        sr2200_send(dev, "LM\r");
        state = SR2200_STATE_SWEEP_LEVEL;
        return 500;
    case SR2200_STATE_SWEEP_LEVEL:
        if (sr2200_stop_requested(dev)) return -1;
        if (!reply_ok(dev)) return retry(dev);
        dev->link_control_1 = 0;
        sr2200_send(dev, "LB\r");
        state = SR2200_STATE_SWEEP_SAMPLE;
        return 500;
    case SR2200_STATE_SWEEP_SAMPLE:
        if (sr2200_stop_requested(dev)) return -1;
        if (!reply_ok(dev)) return retry(dev);
        return sweep_sample(dev);
    case SR2200_STATE_SWEEP_TUNE:
        return tune_before(model, dev, SR2200_STATE_SWEEP_TUNED);
    case SR2200_STATE_SWEEP_TUNED:
        return tuned(model, dev, SR2200_STATE_SWEEP_POINT);
    // The monitor loop asks for squelch, level and one status query in turn, with 50 ms pauses
    // between them, and repeats until a stop request. The pause states move on by adding 1, so the
    // level state must lie two above MONITOR and the query state two above that.
    case SR2200_STATE_MONITOR:
        if (sr2200_stop_requested(dev)) return -1;
        sr2200_send(dev, "LM\r");
        state = SR2200_STATE_MONITOR + 1;
        return 500;
    case SR2200_STATE_MONITOR + 1:
    case SR2200_STATE_MONITOR_LEVEL + 1:
        state = BYTE(state + 1);
        return 50;
    case SR2200_STATE_MONITOR_LEVEL:
        if (sr2200_stop_requested(dev)) return -1;
        // A pending volume or squelch change takes the place of the level query in this round,
        // volume first. That keeps it to one command per state; a second change waits for the next
        // round.
        if (sr2200_area(dev, SR2200_AREA_VOLUME_CHANGED) != 0)
            sr2200_send_volume(dev);
        else if (sr2200_area(dev, SR2200_AREA_SQUELCH_CHANGED) != 0)
            sr2200_send_squelch_level(dev);
        else
            sr2200_send(dev, "LB\r");
        state = SR2200_STATE_MONITOR_LEVEL + 1;
        return 500;
    case SR2200_STATE_MONITOR_QUERY:
        if (sr2200_stop_requested(dev)) return -1;
        sr2200_send_status_query(model, dev);
        state = SR2200_STATE_MONITOR_LOOP;
        return 500;
    case SR2200_STATE_MONITOR_LOOP:
        state = SR2200_STATE_MONITOR;
        return 50;
    case SR2200_STATE_MONITOR_TUNE:
        return tune_before(model, dev, SR2200_STATE_MONITOR_TUNED);
    case SR2200_STATE_MONITOR_TUNED:
        return tuned(model, dev, SR2200_STATE_MONITOR);
    case SR2200_STATE_EPILOG:
        state = SR2200_STATE_EPILOG_SEND;
        return 500;
    case SR2200_STATE_EPILOG_SEND:
        // Option4 ("Power off after use?") switches the radio off instead of leaving remote mode.
        sr2200_send(dev, dev->Option4 != 0 ? "QP\r" : "EX\r");
        state = SR2200_STATE_EPILOG_DONE;
        return 100;
    case SR2200_STATE_EPILOG_DONE:
        // The epilog reports with its own message and the model's value instead of
        // device_command_done, and the state is already idle when the message goes out.
        state = SR2200_STATE_IDLE;
        device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, model.epilog_lparam);
        return -1;
    case SR2200_STATE_RAW_SEND: {
        long wait_ms = 0;
        // While the pace asks for more time the state is kept, so this case comes back until the
        // whole text has been sent.
        if (aor_raw_send_due(dev, SR2200_AREA_RAW_DUE_TICK, sr2200_putc, nullptr, &wait_ms) ==
            aor_raw_pace::waiting)
            return wait_ms;
        state = SR2200_STATE_RAW_CHECK;
        return 500;
    }
    case SR2200_STATE_RAW_CHECK:
        if (reply_ok(dev)) {
            device_command_done(dev);
            return -1;
        }
        send_bare_cr(dev);
        // sr2200_putc leaves the command line and its index alone while a raw state runs. That
        // preserves the text for a second try, but the index has to be rewound here or the repeat
        // would not start at the first character.
        dev->transmit_index = 0;
        state = SR2200_STATE_RAW_WAIT;
        return 500;
    case SR2200_STATE_RAW_WAIT:
        state = SR2200_STATE_RAW_RETRY;
        return 250;
    case SR2200_STATE_RAW_RETRY:
        dev->link_control_1 = 0;
        // Starts the pacing anew for the repeat. The cycle of send, check, wait and retry goes on
        // until a good reply arrives or the command is stopped.
        aor_raw_send_from(dev, SR2200_AREA_RAW_DUE_TICK, AOR_RAW_RETRY_MS);
        state = SR2200_STATE_RAW_SEND;
        return AOR_RAW_RETRY_MS;
    default:
        state = SR2200_STATE_IDLE;
        return -1;
    }
}

} // namespace

void sr2200_family_step(const sr2200_model& model, device* dev) {
    driver_step_run(dev, model.step, [&model](device* stepped, bool* again) {
        return sr2200_run_state(model, stepped, again);
    });
}

// ---- Open and entry ------------------------------------------------------------------------

WORD sr2200_family_open(const sr2200_model& model, device* dev) {
    driver_fill_defaults(dev, model.defaults);
    // Runs after the defaults so that the model's fixed values win over them.
    model.fixed_timing(dev);
    // The address is sent as two digits, so a larger number cannot be expressed.
    if (dev->Address > 99) dev->Address = 0;
    dev->driver_bytes[0] = '\n';
    dev->driver_bytes[1] = '\r';
    // Zeroing the area also marks the VFO letter as not sent and no reply as awaited. The volume
    // and squelch defaults must be written after it.
    std::memset(dev->driver_area, 0, SR2200_AREA_SIZE);
    sr2200_area(dev, SR2200_AREA_DEVICE_VOLUME) = 15;
    sr2200_area(dev, SR2200_AREA_DEVICE_SQUELCH) = model.device_squelch;
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    // The callback is installed before the state machine is armed, so the answer to the first
    // command finds a receiver.
    port_set_receive_callbacks(slot, model.receive, nullptr, dev);
    aor_line_reset(dev);
    dev->transmit_index = 0;
    dev->capability_word |= 0x10;
    dev->driver_state = SR2200_STATE_OPEN;
    dev->sample_counter = 0;
    arm(model, dev, 10);
    return SCAN_OK;
}

namespace {

WORD start(const sr2200_model& model, device* dev, BYTE state) {
    return driver_command_start(dev, state, model.step);
}

// A memory number the radio's three digits cannot carry is refused before anything changes.
bool memory_number_fits(const void* pointer) {
    // Without a record there is no number to judge, so the test passes.
    if (pointer == nullptr) return true;
    return static_cast<const scan_vfo_record*>(pointer)->channel_number <= SR2200_HIGHEST_MEMORY;
}

WORD sr2200_start_raw_command(const sr2200_model& model, device* dev, const char* text) {
    const WORD status = aor_raw_command_load(dev, text);
    // On a refused text the state and the timer are left as they were.
    if (status != SCAN_OK) return status;
    dev->driver_state = SR2200_STATE_RAW_SEND;
    aor_raw_send_from(dev, SR2200_AREA_RAW_DUE_TICK, AOR_RAW_FIRST_CHAR_MS);
    arm(model, dev, AOR_RAW_FIRST_CHAR_MS);
    return SCAN_OK;
}

// The volume and squelch calls pass a number in place of the pointer; its low 16 bits are kept.
WORD value_of_pointer(const void* pointer) {
    return WORD(reinterpret_cast<std::uintptr_t>(pointer));
}

} // namespace

WORD sr2200_family_entry(const sr2200_model& model, int op, device* dev, void* engine_pointer,
                         void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    scan_vfo_record* record = static_cast<scan_vfo_record*>(pointer);
    switch (op) {
    case DRV_OPEN:
        return sr2200_family_open(model, dev);
    case DRV_CLOSE:
    case DRV_STOP:
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_EPILOG:
        return start(model, dev, SR2200_STATE_EPILOG);
    case DRV_MEM_READ:
    case DRV_MEM_TO_VFO:
        // Tested before the copy, so a refused request leaves requested_vfo unchanged.
        if (!memory_number_fits(pointer)) return SCAN_E_BAD_ARGUMENT;
        driver_copy_record(&dev->requested_vfo, pointer);
        return start(model, dev, model.memory_read_state);
    case DRV_MEM_WRITE:
    case DRV_VFO_TO_MEM:
        if (!memory_number_fits(pointer)) return SCAN_E_BAD_ARGUMENT;
        driver_copy_record(&dev->requested_vfo, pointer);
        return start(model, dev, SR2200_STATE_MEM_WRITE);
    case DRV_VFO_READ:
        driver_copy_record(&dev->current_vfo, pointer);
        return start(model, dev, SR2200_STATE_VFO_READ);
    case DRV_VFO_WRITE:
        driver_copy_record(&dev->requested_vfo, pointer);
        return start(model, dev, SR2200_STATE_VFO_WRITE);
    case DRV_SPECTRUM:
        driver_copy_record(&dev->requested_vfo, pointer);
        return start(model, dev, SR2200_STATE_SWEEP_TUNE);
    case DRV_MONITOR:
        driver_copy_record(&dev->requested_vfo, pointer);
        return start(model, dev, SR2200_STATE_MONITOR_TUNE);
    case DRV_RAW_COMMAND:
        return sr2200_start_raw_command(model, dev, static_cast<const char*>(pointer));
    case DRV_BREAK: {
        const BYTE state = dev->driver_state;
        // The request is noted just in the sweep and monitor ranges, whose states look for it
        // before they send. Elsewhere it would stay set and could end a later sweep at its first
        // state.
        if ((state >= 100 && state <= 109) || (state >= 150 && state <= 159)) dev->stop_request = 255;
        return SCAN_OK;
    }
    case DRV_CHECK_FREQ:
        return sr2200_check_frequency(dev, engine, record, dev->Type);
    case DRV_GET_VOLUME:
        return dev->current_vfo.volume;
    case DRV_SET_VOLUME: {
        WORD value = value_of_pointer(pointer);
        // A negative number, such as -1 arriving as 0xFFFF, selects 15, the volume the open also
        // starts with.
        if (value & 0x8000) value = 15;
        sr2200_area(dev, SR2200_AREA_DEVICE_VOLUME) = BYTE(value);
        // The current VFO is changed at once, so the tune rule no longer sees a difference; the
        // changed flag is what gets the value to the radio, at the next free turn of a tune,
        // sweep, monitor or poll.
        dev->current_vfo.volume = BYTE(value);
        sr2200_area(dev, SR2200_AREA_VOLUME_CHANGED) = 255;
        return SCAN_OK;
    }
    case DRV_GET_SQUELCH:
        return sr2200_area(dev, SR2200_AREA_DEVICE_SQUELCH);
    case DRV_SET_SQUELCH: {
        WORD value = value_of_pointer(pointer);
        // A negative number selects 64, in the same way as for the volume.
        if (value & 0x8000) value = 64;
        sr2200_area(dev, SR2200_AREA_DEVICE_SQUELCH) = BYTE(value);
        dev->current_vfo.squelch_level = BYTE(value);
        sr2200_area(dev, SR2200_AREA_SQUELCH_CHANGED) = 255;
        return SCAN_OK;
    }
    case DRV_OP_8:
    case DRV_CHECK_CHANNEL:
    case DRV_GET_DSP:
        return SCAN_E_NOT_SUPPORTED;
    case DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_SETTLE:
        // The channel hook reads the record without a check, so a missing one is answered here
        // with the hook's own not-ready value.
        if (record == nullptr) return 0xFFFF;
        return model.channel_hook(dev, engine, record, BYTE(op - DRV_SCAN_MODE_BASE));
    case DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_CONFIRM:
        return sr2200_family_observe_hook(model, dev, engine);
    case DRV_SCAN_MODE_BASE + SCAN_MODE_HIT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_HANG:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_FOLLOW:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_TONE_WAIT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_TONE_RECHECK:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_QUALIFY:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_LEVEL_WINDOW:
        // The measure hook uses the engine without a null test and relies on this condition.
        if (engine != nullptr && engine->kind == ENGINE_KIND_MEAS) return model.measure_hook(dev, engine);
        return model.poll_hook(dev, engine);
    default: // DRV_CONTROL, DRV_GET_VSC, DRV_SET_VSC, DRV_SET_DSP, second-device hooks and the rest
        return SCAN_OK;
    }
}

WORD sr2200_check_frequency(device*, scan_engine*, scan_vfo_record* record, BYTE) {
    return aor_check_frequency(record, SR2200_LOWEST_FREQUENCY, SR2200_HIGHEST_FREQUENCY);
}

// ---- The SR-2200 ---------------------------------------------------------------------------

DWORD sr2200_settle_time(const device* dev, DWORD distance_hz) {
    // The fixed lock-up time, the time to cover the distance and one round trip, in milliseconds.
    // With 18 ms, a slew of 57000000 Hz per ms, a jump of 114 MHz and a round trip of 10 ms this
    // gives 18 + 2 + 10 = 30. The division rounds down, so jumps below 57 MHz add nothing. A slew
    // of 0 takes MaxLockup in place of the quotient, which also avoids dividing by zero.
    const DWORD slew = dev->Slew;
    return DWORD(dev->MinLockup) + (slew != 0 ? distance_hz / slew : DWORD(dev->MaxLockup)) + dev->round_trip;
}

namespace {

// The radio tunes in steps of 100 Hz at the least.
bool tune_step_rounded(device* dev, scan_vfo_record* record) {
    if (record->step < 100) record->step = 100;
    if (record->step == dev->current_vfo.step) return false;
    // The rounded value is written back to the record. If 8330 stayed there while the current VFO
    // held 8300, the comparison above would differ on each pass and the tune loop would never
    // finish.
    record->step = record->step / 100 * 100;
    send_format(dev, "ST%06lu\r", record->step % 1000000);
    dev->current_vfo.step = record->step;
    return true;
}

bool sr2200_tune_mode(device* dev, scan_vfo_record* record) {
    if (record->modulation == dev->current_vfo.modulation) return false;
    sr2200_send_code(dev, "MD", sr2200_model_table().mode_characters[record->modulation & 0x0F]);
    dev->current_vfo.modulation = record->modulation;
    return true;
}

// The order matters: the VFO is selected before any setting is sent to it, and the squelch kind
// goes ahead of the level because the level's command depends on the kind.
constexpr sr2200_tune_rule sr2200_tune_rules[] = {
    sr2200_tune_vfo_letter,
    tune_step_rounded,
    sr2200_tune_frequency,
    sr2200_tune_mode,
    sr2200_tune_attenuation,
    sr2200_tune_am,
    sr2200_tune_ac,
    sr2200_tune_mg,
    sr2200_tune_volume,
    sr2200_tune_squelch_kind,
    sr2200_tune_squelch_level,
};

using sr2200_when = sr2200_query_condition;
constexpr sr2200_query sr2200_status_queries[] = {
    {"RX\r", nullptr, sr2200_when::always},       {"AC\r", nullptr, sr2200_when::always},
    {"RG\r", nullptr, sr2200_when::always},       {"LM\r", nullptr, sr2200_when::always},
    {"DB\r", "RQ\r", sr2200_when::level_squelch}, {"AG\r", nullptr, sr2200_when::always},
    {"MG\r", nullptr, sr2200_when::always},       {"LM\r", nullptr, sr2200_when::always},
};

using sr2200_step_kind = sr2200_open_action;
using sr2200_check = sr2200_open_check;
using sr2200_failure = sr2200_open_failure;

// States 1 to 22.
constexpr sr2200_open_step sr2200_open_steps[] = {
    {sr2200_step_kind::address, nullptr, sr2200_check::none, sr2200_failure::back, 500},
    {sr2200_step_kind::send, "VJ\r", sr2200_check::none, sr2200_failure::back, 500},
    {sr2200_step_kind::send, "LC0\r", sr2200_check::reply, sr2200_failure::restart, 500},
    {sr2200_step_kind::send, "RX\r", sr2200_check::reply, sr2200_failure::restart, 500},
    {sr2200_step_kind::send, "AU0\r", sr2200_check::status, sr2200_failure::restart, 500},
    {sr2200_step_kind::send, "ST000100\r", sr2200_check::reply, sr2200_failure::back, 500},
    {sr2200_step_kind::send, "LA\r", sr2200_check::reply, sr2200_failure::back, 500},
    {sr2200_step_kind::send, "LD\r", sr2200_check::reply, sr2200_failure::back, 500},
    {sr2200_step_kind::send, "LV\r", sr2200_check::reply, sr2200_failure::back, 500},
    {sr2200_step_kind::send, "SO\r", sr2200_check::reply, sr2200_failure::back, 500},
    {sr2200_step_kind::send, "PO\r", sr2200_check::reply, sr2200_failure::back, 500},
    {sr2200_step_kind::send, "DD\r", sr2200_check::reply, sr2200_failure::back, 500},
    {sr2200_step_kind::send, "SP\r", sr2200_check::reply, sr2200_failure::back, 500},
    {sr2200_step_kind::send, "LM\r", sr2200_check::reply, sr2200_failure::back, 500},
    {sr2200_step_kind::send, "SF\r", sr2200_check::reply, sr2200_failure::back, 500},
    {sr2200_step_kind::init_vfos, nullptr, sr2200_check::reply, sr2200_failure::back, 1},
    {sr2200_step_kind::tune, nullptr, sr2200_check::none, sr2200_failure::back, 500},
    {sr2200_step_kind::probe, nullptr, sr2200_check::none, sr2200_failure::back, 500},
    {sr2200_step_kind::send, "SW\r", sr2200_check::reply, sr2200_failure::back, 500},
    {sr2200_step_kind::send, "LT\r", sr2200_check::reply, sr2200_failure::back, 500},
    {sr2200_step_kind::send, "LW\r", sr2200_check::reply, sr2200_failure::back, 500},
    {sr2200_step_kind::finish, nullptr, sr2200_check::reply, sr2200_failure::back, 0},
};

// 9600 baud, 8 data bits, one stop bit; a command delay of 2 ms unless configured.
constexpr driver_model_defaults sr2200_defaults = {9600, 3, 1, 0, 0, 0, 2, 0, 5, 1, 0};

// Values for sr2200_settle_time: at least 18 ms, plus 1 ms for each full 57 MHz of the jump.
// MaxLockup would count just with a slew of 0.
void sr2200_fixed_timing(device* dev) {
    dev->MinLockup = 18;
    dev->MaxLockup = 50;
    dev->Slew = 57000000;
}

void sr2200_init_vfos(device* dev) {
    // All bits set makes the current VFO differ from the zeroed request, so the open's tune sends
    // the settings instead of taking them as already in place.
    std::memset(&dev->current_vfo, 0xFF, sizeof dev->current_vfo);
    scan_vfo_record& requested = dev->requested_vfo;
    std::memset(&requested, 0, sizeof requested);
    requested.frequency = AOR_FALLBACK_FREQUENCY;
    requested.flags = 0x0F00;
    // Both come from the driver area, which sr2200_family_open must have filled before this step
    // runs.
    requested.squelch_level = sr2200_area(dev, SR2200_AREA_DEVICE_SQUELCH);
    requested.volume = sr2200_area(dev, SR2200_AREA_DEVICE_VOLUME);
}

void sr2200_finish_open(device* dev) {
    dev->AmAddLock = 0;
    // The round trip measured by the probe replaces the configured command delay from here on.
    dev->CmdDelay = WORD(dev->round_trip);
    device_command_done(dev);
}

void sr2200_memory_write_model(device* dev, scan_vfo_record* record) {
    sr2200_memory_write(dev, record);
}

void sr2200_receive_model(void* user_data, device* dev) {
    sr2200_receive(user_data, dev);
}

} // namespace

const sr2200_model& sr2200_model_table() {
    static const sr2200_model model = {
        SR2200_TYPE,
        "SR-2200 unknown msg:",
        "0210000022032240",
        sr2200_reply_modes,
        std::size(sr2200_reply_modes),
        true,
        false,
        true,
        SR2200_TOKEN_AU,
        10,
        sr2200_open_steps,
        std::size(sr2200_open_steps),
        sr2200_defaults,
        sr2200_fixed_timing,
        sr2200_init_vfos,
        sr2200_finish_open,
        sr2200_status_queries,
        std::size(sr2200_status_queries),
        sr2200_tune_rules,
        std::size(sr2200_tune_rules),
        SR2200_STATE_MEM_READ,
        true,
        nullptr,
        0xBABE,
        sr2200_memory_write_model,
        sr2200_step,
        sr2200_receive_model,
        sr2200_channel_hook,
        sr2200_poll_hook,
        sr2200_measure_hook,
    };
    return model;
}

void sr2200_memory_write(device* dev, scan_vfo_record* record) {
    // The tail follows just when the head left its line open; for frequency 0 the head has already
    // sent the CR.
    if (sr2200_memory_write_head(sr2200_model_table(), dev, record)) sr2200_memory_write_tail(dev, record);
}

// ---- SR-2200 hooks -------------------------------------------------------------------------

WORD sr2200_channel_hook(device* dev, scan_engine* engine, scan_vfo_record* block, BYTE mode) {
    // The distance is stored just when the channel is new. Tuning takes several calls and
    // overwrites the current frequency on the way, so a later call in settle mode would compute 0;
    // it uses the stored value instead.
    if (mode == SCAN_MODE_NEXT)
        aor_set_area_dword(dev, SR2200_AREA_TUNE_DISTANCE,
                           distance(block->frequency, dev->current_vfo.frequency));
    if (!sr2200_channel_tuned(sr2200_model_table(), dev, block)) return 0xFFFF;
    sr2200_settle_for(dev, engine, sr2200_settle_time(dev, aor_area_dword(dev, SR2200_AREA_TUNE_DISTANCE)));
    return 0;
}

WORD sr2200_poll_hook(device* dev, scan_engine* engine) {
    // The report is consumed in any case, but its signal enters the engine's readings just when
    // the squelch is open.
    if (sr2200_take_squelch_report(dev) && dev->squelch_open != 0 && engine != nullptr)
        aor_add_reading(engine, dev->signal);
    // While a command runs, the state machine owns the line, and a poll in between would clear its
    // reply flag.
    if (dev->driver_state != SR2200_STATE_IDLE) return dev->squelch_open;
    const DWORD now = sr2200_poll_now(dev);
    const DWORD since = now - aor_area_dword(dev, SR2200_AREA_LAST_POLL_TICK);
    if (sr2200_area(dev, SR2200_AREA_AWAITING_REPLY) != 0) {
        // Repeats the query when a reply is overdue, so one lost answer does not stop the polling.
        if (since > 250) {
            sr2200_send(dev, "LM\r");
            aor_set_area_dword(dev, SR2200_AREA_LAST_POLL_TICK, now);
        }
        return dev->squelch_open;
    }
    // Without an engine the hook acts as on a hit, which allows volume changes and the slow
    // rotation.
    const BYTE mode = engine != nullptr ? engine->mode : BYTE(SCAN_MODE_HIT);
    // One command is sent per call, by priority. A squelch change goes first in each mode because
    // it affects the readings. The sampling modes then ask for nothing but "LM" until ObsReqd is
    // met, and a volume change waits until they are over. Otherwise the rotation runs at most once
    // in 100 ms.
    if (sr2200_area(dev, SR2200_AREA_SQUELCH_CHANGED) != 0) {
        sr2200_send_squelch_level(dev);
    } else if (mode <= SCAN_MODE_CONFIRM || mode == SCAN_MODE_LEVEL_WINDOW) {
        if (dev->sample_counter >= dev->ObsReqd) return dev->squelch_open;
        sr2200_send(dev, "LM\r");
    } else if (sr2200_area(dev, SR2200_AREA_VOLUME_CHANGED) != 0) {
        sr2200_send_volume(dev);
    } else if (since >= 100) {
        sr2200_poll_rotation(sr2200_model_table(), dev);
    } else {
        // Returns without storing the tick, so the time since the last poll keeps growing towards
        // 100 ms.
        return dev->squelch_open;
    }
    aor_set_area_dword(dev, SR2200_AREA_LAST_POLL_TICK, now);
    return dev->squelch_open;
}

WORD sr2200_measure_hook(device* dev, scan_engine* engine) {
    if (sr2200_take_squelch_report(dev)) {
        // A closed squelch is handed on as such and ends this call without a new query.
        if (dev->squelch_open == 0) {
            aor_measure_closed(dev, engine);
            return 0;
        }
        const BYTE signal = dev->signal;
        aor_measure_reading(engine, signal);
        // With enough readings taken, no further query is sent; until then each call goes on to
        // the next poll.
        if (engine->signal_obs >= dev->ObsReqd) return dev->squelch_open;
    }
    sr2200_measure_next_poll(dev);
    return dev->squelch_open;
}
