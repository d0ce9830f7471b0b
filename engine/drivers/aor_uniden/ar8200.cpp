// The AR8200 family driver: entry, command fields, the change sender, scan hooks and the
// command state machine. Replies and levels are in ar8200_replies.cpp.
#include "drivers/aor_uniden/ar8200.h"
#include "engine/device_fields.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/port_slot.h"
#include "core/timer_queue.h"
#include "core/trace.h"
#include "drivers/aor_uniden/aor_common.h"
#include "win/clock.h"

#include <cstdio>
#include <cstring>

// Clients read the reply block in their copy of the record at the public offsets.
static_assert(DEVICE_FIELD_DRIVER_AREA + AR8200_AREA_SEARCH_LOWER == AR8200_FIELD_SEARCH_LOWER);
static_assert(DEVICE_FIELD_DRIVER_AREA + AR8200_AREA_SEARCH_UPPER == AR8200_FIELD_SEARCH_UPPER);
static_assert(DEVICE_FIELD_DRIVER_AREA + AR8200_AREA_REJECTED == AR8200_FIELD_REJECTED);
static_assert(DEVICE_FIELD_DRIVER_AREA + AR8200_AREA_BANK == AR8200_FIELD_BANK_INDEX);
static_assert(DEVICE_FIELD_DRIVER_AREA + AR8200_AREA_MEMORY_PROTECT == AR8200_FIELD_PROTECT);
static_assert(DEVICE_FIELD_DRIVER_AREA + AR8200_AREA_SETTING_VALUE == AR8200_FIELD_VALUE);
static_assert(DEVICE_FIELD_DRIVER_AREA + AR8200_AREA_SECOND_SETTING_VALUE == AR8200_FIELD_SELECTOR);
static_assert(DEVICE_FIELD_DRIVER_AREA + AR8200_AREA_TEXT == AR8200_FIELD_TEXT);
static_assert(DEVICE_FIELD_CURRENT_VFO + offsetof(scan_vfo_record, dwell) == AR8200_FIELD_VFO_LEVEL_A);
static_assert(DEVICE_FIELD_CURRENT_VFO + offsetof(scan_vfo_record, lockup) == AR8200_FIELD_VFO_LEVEL_B);
static_assert(DEVICE_FIELD_CURRENT_VFO + offsetof(scan_vfo_record, hang) == AR8200_FIELD_VFO_LEVEL_D);
static_assert(DEVICE_FIELD_CURRENT_VFO + AR8200_VFO_SECOND_SETTING == AR8200_FIELD_VFO_LEVEL_P);
static_assert(DEVICE_FIELD_CURRENT_VFO + AR8200_VFO_STEP_FLAG == AR8200_FIELD_VFO_STEP_PLUS);
static_assert(DEVICE_FIELD_CURRENT_VFO + AR8200_VFO_AUTO_FLAG == AR8200_FIELD_VFO_AUTO);
// The public offset of the command echo is tied to the size of the receive line before it in the
// line buffers. Changing AOR_RECEIVE_LINE_SIZE moves the echo, and the build stops here.
static_assert(offsetof(device, line_buffers) + AOR_RECEIVE_LINE_SIZE == DEVICE_FIELD_COMMAND_TEXT);

namespace {

// ---- Tables --------------------------------------------------------------------------------

// The MD digit sent for each modulation code.
constexpr aor_code ar8200_mode_digits[] = {
    {'1', MOD_FM},   {'2', MOD_AM},     {'0', MOD_FM_W},   {'3', MOD_USB},    {'4', MOD_LSB}, {'5', MOD_CW},
    {'3', MOD_RTTY}, {'3', MOD_FAX},    {'3', MOD_ECSS_U}, {'4', MOD_ECSS_L}, {'3', MOD_SSB}, {'6', MOD_FM_N},
    {'8', MOD_AM_N}, {'2', MOD_AM_SYN}, {'7', MOD_AM_W},   {'5', MOD_CW_N},
};

// The modulation of each MD digit the radio reports; any other digit is FM.
constexpr aor_code ar8200_reply_modes[] = {
    {'0', MOD_FM_W}, {'2', MOD_AM},   {'3', MOD_USB},  {'4', MOD_LSB},
    {'5', MOD_CW},   {'6', MOD_FM_N}, {'7', MOD_AM_W}, {'8', MOD_AM_N},
};

constexpr driver_model_defaults ar8200_defaults = {9600, 3, 1, 1, 1, 0, 5, 1, 100, 1, 10000000};
constexpr BYTE default_option2 = 112;

// The models that check frequencies, with the first they do not tune (the lowest is 100 kHz).
struct frequency_limit {
    BYTE type;
    DWORD highest_excluded;
};

// A model missing from this table is not range-checked at all: ar8200_check_frequency answers 0
// for it without looking at the record.
constexpr frequency_limit frequency_limits[] = {
    {AR8200_TYPE, 2040000000u},
    {AR8200_MK2_TYPE, 2040000000u},
    {AR8200_MK3_TYPE, 3000000000u},
};

// The open sequence's set-up commands, sent one per reply from state 5 on.
constexpr const char* open_setup[] = {"DA000\r", "DB000\r", "DP00\r", "MC0\r", "SI\r", "LS\r", "AF0\r"};
// The monitor's polls, one every other state from 150 on.
constexpr const char* monitor_polls[] = {"LM\r", "RX\r", "AF\r", "NL\r"};

constexpr DWORD reply_wait = 500;           // ms a command waits for its reply before a re-prompt
constexpr DWORD ar8200_poll_interval = 250; // ms between the sample hooks' polls outside a dwell
constexpr DWORD reply_timeout = 5000;       // ms after which an awaited reply is given up
constexpr DWORD min_sample_delay = 25;
constexpr BYTE polls_per_status = 8; // every eighth poll asks for the whole status
// Status reports a VFO write compares with its request before it counts as failed.
constexpr BYTE vfo_write_checks = 3;

// A field of the driver area for this file: set when the port refused a byte since the
// current command started.
constexpr std::size_t area_send_refused = AR8200_AREA_TRIES + 1;
// The byte after the try counter has to stay inside the working area, because the open clears
// exactly AR8200_AREA_SIZE bytes and this flag must start at zero.
static_assert(area_send_refused < AR8200_AREA_SIZE);

// ---- Small accessors -----------------------------------------------------------------------

BYTE& ar8200_area(device* dev, std::size_t at) {
    return dev->driver_area[at];
}

// Set by each CR that goes through ar8200_send_byte and by the raw send. While it is set, the
// change sender and the sample hooks' polls hold back, so one command is in flight at a time.
bool awaiting_reply(device* dev) {
    return ar8200_area(dev, AR8200_AREA_AWAITING_REPLY) != 0;
}

// This tick may lie in the future: ar8200_tune sets it to the first sample time. Readers should go
// through since_activity, which answers 0 in that case.
DWORD activity_tick(const device* dev) {
    return aor_area_dword(dev, AR8200_AREA_ACTIVITY_TICK);
}

void set_activity_tick(device* dev, DWORD tick) {
    aor_set_area_dword(dev, AR8200_AREA_ACTIVITY_TICK, tick);
}

// Milliseconds since the activity tick (0 while it lies ahead).
DWORD since_activity(const device* dev, DWORD now) {
    // The signed difference keeps the result right across the wrap of the 32-bit tick. With now at
    // 1000 and the activity tick at 1040 it is -40, which counts as 0 instead of a huge elapsed
    // time.
    const std::int32_t elapsed = TickDifference(now, activity_tick(dev));
    return elapsed > 0 ? DWORD(elapsed) : 0;
}

// True only when all the bits asked for are set, so a status that brought just some of its fields
// does not pass as complete.
bool has_reply_bits(const device* dev, DWORD bits) {
    return (dev->link_control_1 & bits) == bits;
}

// Drops the whole word, including a level bit no sample hook has consumed yet. The states call it
// just before they send, so that bits found afterwards came in after the request.
void ar8200_clear_reply_bits(device* dev) {
    dev->link_control_1 = 0;
}

// Tells that something was answered since the last CR, not what it was. States that need
// particular fields test the reply bits instead.
bool replied(const device* dev) {
    return dev->reply_flag != 0;
}

void ar8200_arm_step(device* dev, DWORD delay_ms) {
    device_step_arm(dev, delay_ms, ar8200_step);
}

// ---- Sending -------------------------------------------------------------------------------

// 0 queued, 1 refused (ring full or no port). A CR goes out with an LF, marks the reply as
// awaited and ends the command echo.
int ar8200_send_byte(device* dev, BYTE byte) {
    // Without a port slot the byte counts as refused, the same as with a full ring.
    port_slot* slot = device_port_slot(dev);
    int refused = 1;
    if (slot != nullptr) {
        // The LF is tried only when the CR was taken. If the ring has room for the CR alone, the
        // answer is still 1 although the CR is queued.
        refused = port_tx_put(&slot->snapshot, byte);
        if (refused == 0 && byte == '\r') refused = port_tx_put(&slot->snapshot, '\n');
    }
    // The flag is sticky: later bytes that are accepted do not clear it. It goes back to 0 when a
    // command starts and at each pass of the VFO write state.
    if (refused != 0) ar8200_area(dev, area_send_refused) = 255;
    char* echo = aor_command_line(dev);
    WORD index = dev->transmit_index;
    if (index >= AOR_COMMAND_LINE_SIZE) index = 0;
    // This branch does not look at the refusal, so a CR the port did not take still leaves the
    // driver awaiting. Without a reply, the waiting state or a time-out then moves things on.
    if (byte == '\r') {
        ar8200_area(dev, AR8200_AREA_AWAITING_REPLY) = 255;
        dev->reply_flag = 0;
        echo[index] = 0;
        // The next command's echo starts over at the front, while the text of the finished one
        // stays readable until then.
        dev->transmit_index = 0;
    } else if (refused == 0 && std::size_t(index) + 1 < AOR_COMMAND_LINE_SIZE) {
        // The size test keeps one place for the NUL, so the echo is terminated after each
        // character. Characters past the end of the line are sent but not echoed.
        echo[index] = char(byte);
        echo[index + 1] = 0;
        dev->transmit_index = WORD(index + 1);
    }
    return refused;
}

int ar8200_send_string(device* dev, const char* text, std::size_t length) {
    // Stops at the first refused byte. Bytes queued before it stay queued, and the command's CR
    // does not follow.
    for (std::size_t i = 0; i < length; ++i)
        if (ar8200_send_byte(dev, BYTE(text[i])) != 0) return 1;
    return 0;
}

int ar8200_send_string(device* dev, const char* text) {
    return ar8200_send_string(dev, text, std::strlen(text));
}

// A formatted field; a field that could not be formatted counts as refused.
int send_field(device* dev, const char* text, std::size_t length) {
    // The format routines answer 0 for a value they cannot express or a buffer that is too small.
    // Setting the flag lets the VFO write see that case just like a full ring.
    if (length == 0) {
        ar8200_area(dev, area_send_refused) = 255;
        return 1;
    }
    return ar8200_send_string(dev, text, length);
}

// A field and the CR that ends its command.
int send_command(device* dev, const char* text, std::size_t length) {
    // The CR is held back when the field did not go out whole, so a cut-off field is not ended as
    // a command here.
    if (send_field(dev, text, length) != 0) return 1;
    return ar8200_send_byte(dev, '\r');
}

int send_flag_command(device* dev, const char* name, bool on) {
    // The array has no NUL, so it must go out with its explicit length. For "AT" and true the
    // characters sent are AT1, then the CR.
    const char text[] = {name[0], name[1], on ? '1' : '0'};
    return send_command(dev, text, sizeof text);
}

int send_rf(device* dev, DWORD hz) {
    char text[16];
    return send_command(dev, text, ar8200_format_rf(hz, text, sizeof text));
}

int send_mode(device* dev, BYTE modulation) {
    const char text[] = {'M', 'D', ar8200_mode_digit(modulation)};
    return send_command(dev, text, sizeof text);
}

int send_three_digits(device* dev, const char* name, unsigned value) {
    char text[8];
    // The modulo keeps the number within three digits, so the text always fits: two letters, three
    // digits and the NUL take 6 of the 8 bytes. "LS" with 7 becomes LS007.
    const int length = std::snprintf(text, sizeof text, "%c%c%03u", name[0], name[1], value % 1000);
    return send_command(dev, text, std::size_t(length));
}

// Sends a bare CR and steps the machine back, so the earlier state repeats its work after the
// wait. The CR also clears reply_flag: if the earlier state itself requires a reply, it goes on
// only once this CR is answered and otherwise steps back further.
long ar8200_reprompt_to(device* dev, BYTE previous) {
    ar8200_send_byte(dev, '\r');
    dev->driver_state = previous;
    return long(reply_wait);
}

void ar8200_done(device* dev) {
    device_command_done(dev); // AR8200_STATE_IDLE
}

// ---- Scan hooks ----------------------------------------------------------------------------

void ar8200_send_poll(device* dev) {
    // Counting from 0, seven calls send LM and the eighth sends RX and starts the count again. A
    // successful VFO write also resets it, since the whole status has just been read.
    BYTE& counter = ar8200_area(dev, AR8200_AREA_POLL_COUNTER);
    if (++counter >= polls_per_status) {
        counter = 0;
        ar8200_send_string(dev, "RX\r");
    } else {
        ar8200_send_string(dev, "LM\r");
    }
}

// The sample hooks' polling while the device is idle, and the give-up on a silent radio.
// `just_completed`: the reading taken in this call was the last one the point needs, so a poll
// now would only hold the next tune up until its answer came.
void poll_and_time_out(device* dev, scan_engine* engine, bool just_completed = false) {
    // A running command owns the line and interprets the replies, so a poll in between would be
    // taken for its answer.
    if (dev->driver_state != AR8200_STATE_IDLE) return;
    const DWORD now = engine_tick_now();
    // After a tune the tick lies ahead at the planned sample time. Pulling it back to now makes
    // both the 250 ms spacing and the 5 s give-up count from the first hook call.
    if (TickBefore(now, activity_tick(dev))) set_activity_tick(dev, now);
    const BYTE mode = engine != nullptr ? engine->mode : 0;
    const bool dwelling = mode == SCAN_MODE_DWELL || mode == SCAN_MODE_CONFIRM ||
                          (engine != nullptr && engine->kind == ENGINE_KIND_MEAS);
    // In a dwell, a confirm or a measurement the next poll goes out as soon as the previous one is
    // answered. In other modes polls are also spaced by more than 250 ms.
    if (!awaiting_reply(dev) && !just_completed &&
        (dwelling || since_activity(dev, now) > ar8200_poll_interval)) {
        ar8200_send_poll(dev);
        set_activity_tick(dev, now);
    }
    // The activity tick is left old on purpose of the next call: with the wait dropped and far
    // more than 250 ms elapsed, that call may poll again at once.
    if (since_activity(dev, now) > reply_timeout) {
        ar8200_area(dev, AR8200_AREA_AWAITING_REPLY) = 0;
        trace_write("--", "TIMEOUT", dev->driver_state);
    }
}

// ---- Commands ------------------------------------------------------------------------------

WORD ar8200_start_command(device* dev, BYTE state, const void* request) {
    // The states work from requested_vfo long after the entry has returned, so the request has to
    // be copied before the step is started.
    driver_copy_record(&dev->requested_vfo, request);
    ar8200_area(dev, AR8200_AREA_TRIES) = 0;
    ar8200_area(dev, area_send_refused) = 0;
    return driver_command_start(dev, state, ar8200_step);
}

WORD ar8200_start_raw_command(device* dev, const char* text) {
    // Only an empty text is turned away here. A null pointer goes on to aor_raw_command_load,
    // whose status decides.
    if (text != nullptr && text[0] == 0) return SCAN_E_BAD_ARGUMENT; // nothing to send
    if (aor_raw_command_load(dev, text) != SCAN_OK) return SCAN_E_BAD_ARGUMENT;
    // The echo of the retry's CR ends at the text's end.
    dev->transmit_index = WORD(std::strlen(aor_command_line(dev)));
    dev->driver_state = AR8200_STATE_RAW_SEND;
    ar8200_arm_step(dev, 2);
    return SCAN_OK;
}

// Whether the status the radio reported carries what a VFO write asked for. The mode is left
// out while the radio picks it itself (auto-mode).
bool vfo_write_took(device* dev) {
    // Compares what the radio could report, not the raw record: each field is brought to the form
    // it has on the line before it is judged.
    const scan_vfo_record& wanted = dev->requested_vfo;
    const scan_vfo_record& reported = dev->current_vfo;
    // The RF command carries the frequency rounded to 50 Hz, so the report is compared with that.
    // A request for 145512530 Hz is sent, and expected back, as 145512550.
    if (reported.frequency != ar8200_round_hz(wanted.frequency, 50)) return false;
    // The attenuator is on or off on the line, so two different non-zero values count as equal.
    if ((reported.attenuation != 0) != (wanted.attenuation != 0)) return false;
    if (ar8200_vfo_flag(reported, AR8200_VFO_AUTO_FLAG) != 0) return true;
    // Several modulations share one digit. RTTY is sent as 3 and comes back as USB, also 3, so
    // comparing the codes themselves would fail a write that worked.
    return ar8200_mode_digit(reported.modulation) == ar8200_mode_digit(wanted.modulation);
}

// Moves a sweep point into the range; false when the sweep is over.
bool ar8200_next_sweep_point(device* dev) {
    return aor_sweep_next_point(dev, &dev->requested_vfo, 0);
}

void ar8200_begin_sweep_point(device* dev) {
    // The counter and the event record belong to one point. A tune that gets no reply comes
    // through here again, so a repeated point starts from nothing.
    dev->sample_counter = 0;
    scan_event_record& event = dev->event_being_built;
    std::memset(&event, 0, sizeof event);
    event.frequency = dev->requested_vfo.frequency;
    // The minimum starts at the top of the byte range so that it can only come down as readings
    // arrive.
    event.signal_min = 255;
    send_rf(dev, dev->requested_vfo.frequency);
}

// The sweep's set-up commands of states 111..116, each sent once the previous one was answered.
int send_sweep_setup(device* dev, BYTE state) {
    const scan_vfo_record& vfo = dev->requested_vfo;
    switch (state) {
    case 111:
        return ar8200_send_string(dev, "ST000050\r");
    case 112:
        return send_rf(dev, vfo.frequency);
    case 113:
        return send_mode(dev, vfo.modulation);
    case 114:
        return send_flag_command(dev, "AT", vfo.attenuation != 0);
    case 115:
        return ar8200_send_string(dev, "AF0\r");
    default:
        return ar8200_send_string(dev, "NL0\r");
    }
}

long fail(device* dev) {
    device_command_failed(dev);
    return -1;
}

long finish(device* dev) {
    ar8200_done(dev);
    return -1;
}

// The time-out of a command that waits on the change sender: after 5 s without the awaited
// reply, a bare CR and the wait is dropped.
void check_reply_timeout(device* dev) {
    const DWORD now = engine_tick_now();
    if (!awaiting_reply(dev) || since_activity(dev, now) <= reply_timeout) return;
    // This CR marks a reply as awaited again, so the flag must be cleared after it, as the last
    // line does. The other way round the change sender would stay blocked.
    ar8200_send_byte(dev, '\r');
    trace_write("--", "TIMEOUT", dev->driver_state);
    set_activity_tick(dev, now);
    ar8200_area(dev, AR8200_AREA_AWAITING_REPLY) = 0;
}

long run_open(device* dev, BYTE& state) {
    switch (state) {
    case AR8200_STATE_OPEN:
        dev->sample_counter = 0;
        state = AR8200_STATE_OPEN_VF;
        return 100;
    case AR8200_STATE_OPEN_VF:
        ar8200_clear_reply_bits(dev);
        ar8200_send_string(dev, "VF\r");
        state = AR8200_STATE_OPEN_VF_CHECK;
        return long(reply_wait);
    case AR8200_STATE_OPEN_VF_CHECK:
        // Silence leads back to the state that sends VF, so it goes out again after another 100
        // ms. There is no try counter: the open keeps asking until the radio answers or the step
        // is stopped.
        if (!replied(dev)) {
            ar8200_send_string(dev, "VF\r");
            state = AR8200_STATE_OPEN_VF;
            return 100;
        }
        ar8200_clear_reply_bits(dev);
        ar8200_send_string(dev, "RX\r");
        state = AR8200_STATE_OPEN_STATUS_CHECK;
        return long(reply_wait);
    case AR8200_STATE_OPEN_STATUS_CHECK:
        // A reply alone is not enough here: all fields of the status must have arrived, because
        // current_vfo is later saved as the settings to restore.
        if (has_reply_bits(dev, AR8200_REPLY_COMPLETE)) {
            ar8200_send_string(dev, "LC0\r");
            state = AR8200_STATE_OPEN_LC;
            return long(reply_wait);
        }
        ar8200_send_byte(dev, '\r');
        // Must come after the CR, which has just zeroed the flag. Left at 0, the next state would
        // take the radio for silent and fall back to VF.
        dev->reply_flag = 255; // the next state asks for the status again
        state = AR8200_STATE_OPEN_VF_CHECK;
        return 200;
    case AR8200_STATE_OPEN_DONE:
        if (!replied(dev)) return ar8200_reprompt_to(dev, BYTE(state - 1));
        // The snapshot is taken after the last set-up command was answered. The epilog later uses
        // it as the target of the change sender.
        std::memcpy(&dev->saved_vfo, &dev->current_vfo, sizeof dev->saved_vfo);
        return finish(dev);
    default: // 5..11: one set-up command per reply
        // A missing reply steps back one state, which repeats its command once the CR is answered.
        // If state 7 sees no answer to DB000, state 6 sends DB000 again.
        if (!replied(dev)) return ar8200_reprompt_to(dev, BYTE(state - 1));
        // States 5 to 11 map to entries 0 to 6, so the table must have as many entries as there
        // are states before AR8200_STATE_OPEN_DONE.
        ar8200_send_string(dev, open_setup[state - AR8200_STATE_OPEN_LC]);
        state = BYTE(state + 1);
        return long(reply_wait);
    }
}

long run_epilog(device* dev, BYTE& state) {
    if (state == AR8200_STATE_EPILOG_WAIT) {
        // Both outcomes return to the restoring state. After silence the reply is still awaited,
        // so the change sender answers 0xFFFF there and the machine comes back to this wait with
        // another CR.
        state = AR8200_STATE_EPILOG;
        if (replied(dev)) return 1;
        trace_write("--", "NO REPLY", int(engine_tick_now()));
        ar8200_send_byte(dev, '\r');
        return long(reply_wait);
    }
    // The radio goes back to the settings it had at open, one difference at a time.
    if (ar8200_apply_change(dev, &dev->saved_vfo) == 0) {
        // Reached only when nothing differs from the saved settings and no reply is outstanding.
        // The command then ends without waiting for an answer to this last line.
        ar8200_send_string(dev, dev->Option4 != 0 ? "QP\r" : "EX\r");
        return finish(dev);
    }
    // When a command is in flight its reply must come before the next difference may be sent. With
    // nothing awaited, the state simply runs again after the delay.
    if (awaiting_reply(dev)) state = AR8200_STATE_EPILOG_WAIT;
    return long(reply_wait);
}

long run_memory(device* dev, BYTE& state) {
    char text[80];
    switch (state) {
    case AR8200_STATE_MEM_READ:
        ar8200_clear_reply_bits(dev);
        // The memory formats already end in a CR, so they go through send_field. send_command
        // would add a second one.
        if (send_field(dev, text,
                       ar8200_format_memory_read(dev->requested_vfo.channel_number, text, sizeof text)) != 0)
            return fail(dev);
        state = AR8200_STATE_MEM_READ_CHECK;
        return long(reply_wait);
    case AR8200_STATE_MEM_READ_CHECK:
        // Only the channel's status (or the radio's empty-channel line) ends the read: silence
        // is never taken for an empty memory.
        if (ar8200_area(dev, AR8200_AREA_REJECTED) != 0) return fail(dev);
        // Needs the complete status, while the write below is content with any reply that is not a
        // rejection, as it has no fields to read back.
        if (has_reply_bits(dev, AR8200_REPLY_COMPLETE)) return finish(dev);
        return ar8200_reprompt_to(dev, AR8200_STATE_MEM_READ);
    case AR8200_STATE_MEM_WRITE:
        ar8200_clear_reply_bits(dev);
        if (send_field(dev, text, ar8200_format_memory_write(dev->requested_vfo, text, sizeof text)) != 0)
            return fail(dev);
        state = AR8200_STATE_MEM_WRITE_CHECK;
        return long(reply_wait);
    default: // AR8200_STATE_MEM_WRITE_CHECK
        if (!replied(dev)) return ar8200_reprompt_to(dev, AR8200_STATE_MEM_WRITE);
        if (ar8200_area(dev, AR8200_AREA_REJECTED) != 0) return fail(dev); // the radio did not store it
        return finish(dev);
    }
}

long run_vfo(device* dev, BYTE& state) {
    switch (state) {
    case AR8200_STATE_VFO_READ:
        ar8200_clear_reply_bits(dev);
        ar8200_send_string(dev, "RX\r");
        state = AR8200_STATE_VFO_READ_CHECK;
        return long(reply_wait);
    case AR8200_STATE_VFO_READ_CHECK:
        if (has_reply_bits(dev, AR8200_REPLY_COMPLETE)) return finish(dev);
        return ar8200_reprompt_to(dev, AR8200_STATE_VFO_READ);
    case AR8200_STATE_VFO_WRITE:
        // Cleared for each pass, so the test below speaks only of bytes sent in this one.
        ar8200_area(dev, area_send_refused) = 0;
        // Each pass sends at most one difference and answers 0xFFFF, so this state runs every 50
        // ms until nothing is left to send and the last reply is in.
        if (ar8200_apply_change(dev, &dev->requested_vfo) == 0) {
            state = AR8200_STATE_VFO_WRITE_STATUS;
            return 10;
        }
        // The change sender records a setting as sent even when the port refused it, so this flag
        // is the sign that the bytes did not go out.
        if (ar8200_area(dev, area_send_refused) != 0) return fail(dev); // the radio was not told
        check_reply_timeout(dev);
        return 50;
    case AR8200_STATE_VFO_WRITE_STATUS:
        ar8200_clear_reply_bits(dev);
        ar8200_send_string(dev, "RX\r");
        state = AR8200_STATE_VFO_WRITE_CHECK;
        return long(reply_wait);
    default: { // AR8200_STATE_VFO_WRITE_CHECK
        // Done only on the radio's own status, and only when it shows the request: a command
        // the radio never answered was recorded as sent, and the status puts that right.
        if (!has_reply_bits(dev, AR8200_REPLY_COMPLETE))
            return ar8200_reprompt_to(dev, AR8200_STATE_VFO_WRITE_STATUS);
        // The comparison uses current_vfo as the status just filled it in, not as the change
        // sender recorded it.
        if (vfo_write_took(dev)) {
            ar8200_area(dev, AR8200_AREA_POLL_COUNTER) = 0;
            return finish(dev);
        }
        BYTE& tries = ar8200_area(dev, AR8200_AREA_TRIES);
        // Mismatches one and two go back to the write state, where the differences the status
        // revealed are sent again. The third one fails the command.
        if (++tries >= vfo_write_checks) return fail(dev);
        state = AR8200_STATE_VFO_WRITE;
        return 1;
    }
    }
}

long run_sweep(device* dev, BYTE& state, bool* again) {
    switch (state) {
    case AR8200_STATE_SWEEP_NEXT:
        if (!ar8200_next_sweep_point(dev)) return finish(dev);
        // The next state needs no delay, so it is run in the same step.
        state = AR8200_STATE_SWEEP_TUNE;
        *again = true;
        return 0;
    case AR8200_STATE_SWEEP_TUNE:
        ar8200_begin_sweep_point(dev);
        state = AR8200_STATE_SWEEP_PROMPT;
        return long(reply_wait);
    case AR8200_STATE_SWEEP_PROMPT:
        // Going back to the tune state sends the frequency again and resets the point's counter
        // and event.
        if (!replied(dev)) return ar8200_reprompt_to(dev, AR8200_STATE_SWEEP_TUNE);
        state = AR8200_STATE_SWEEP_POLL;
        // The level is first asked for 60 ms after the tune was answered.
        return 60;
    case AR8200_STATE_SWEEP_POLL:
        ar8200_clear_reply_bits(dev);
        ar8200_send_string(dev, "LM\r");
        state = AR8200_STATE_SWEEP_READ;
        return long(reply_wait);
    case AR8200_STATE_SWEEP_READ:
        // The poll state clears the bits and asks again, so a missing level costs another round
        // but does not count as a reading.
        if (!has_reply_bits(dev, AR8200_REPLY_LEVEL)) return ar8200_reprompt_to(dev, AR8200_STATE_SWEEP_POLL);
        // With ObsReqd at 3, readings 1 and 2 are skipped, and from the third on
        // aor_sweep_take_reading is called. Polling goes on until it answers that the point is
        // done.
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        // The first readings settle the radio; the point counts those after them.
        if (dev->sample_counter < dev->ObsReqd || !aor_sweep_take_reading(dev, &dev->requested_vfo)) {
            state = AR8200_STATE_SWEEP_POLL;
            return 1;
        }
        state = AR8200_STATE_SWEEP_NEXT;
        return 1;
    case AR8200_STATE_SWEEP_SETUP:
        ar8200_send_string(dev, "AU0\r");
        state = BYTE(state + 1);
        return long(reply_wait);
    case AR8200_STATE_SWEEP_SETUP_DONE:
        if (!replied(dev)) return ar8200_reprompt_to(dev, BYTE(state - 1));
        // Goes straight to the tune, not to the next-point state: the first point is the frequency
        // in the request itself, which advancing would skip.
        state = AR8200_STATE_SWEEP_TUNE;
        return 1;
    default: // 111..116
        // A silent radio steps back one state, so the previous set-up command is sent again after
        // the CR is answered.
        if (!replied(dev)) return ar8200_reprompt_to(dev, BYTE(state - 1));
        send_sweep_setup(dev, state);
        state = BYTE(state + 1);
        return long(reply_wait);
    }
}

long run_monitor(device* dev, BYTE& state) {
    if (state == AR8200_STATE_MONITOR) {
        // A stop is taken here and before each poll, but not in the pauses, so after a break up to
        // one pause passes before the monitor ends.
        if (aor_take_stop_request(dev)) return finish(dev);
        // The requested settings are brought in first, one difference per pass. The poll cycle
        // later returns to its own first state and not to this one, so they are applied once per
        // monitor command.
        if (ar8200_apply_change(dev, &dev->requested_vfo) == 0) {
            state = AR8200_STATE_MONITOR_POLL;
            return 50;
        }
        check_reply_timeout(dev);
        return long(reply_wait);
    }
    const unsigned step = unsigned(state - AR8200_STATE_MONITOR_POLL);
    if (step % 2 == 1) { // the pause after a poll
        // Even steps poll and odd steps pause. Steps 0, 2, 4 and 6 send LM, RX, AF and NL, and the
        // pause after NL wraps to step 0.
        state = state == AR8200_STATE_MONITOR_POLL_LAST ? BYTE(AR8200_STATE_MONITOR_POLL) : BYTE(state + 1);
        return 50;
    }
    if (aor_take_stop_request(dev)) return finish(dev);
    // No reply is checked in this cycle: a radio that falls silent is still polled until a stop
    // arrives.
    ar8200_send_string(dev, monitor_polls[step / 2]);
    state = BYTE(state + 1);
    return long(reply_wait);
}

long run_raw(device* dev, BYTE& state) {
    port_slot* slot = device_port_slot(dev);
    char* raw = aor_command_line(dev);
    if (state == AR8200_STATE_RAW_SEND) {
        // The text goes out as it stands: no LF is added.
        for (std::size_t i = 0; i < AOR_COMMAND_LINE_SIZE && raw[i] != 0 && slot != nullptr; ++i)
            if (port_tx_put(&slot->snapshot, BYTE(raw[i])) != 0) break;
        // The text bypasses ar8200_send_byte, so the two marks that routine makes at a CR are set
        // by hand here. Otherwise an old reply could end the command at once.
        ar8200_area(dev, AR8200_AREA_AWAITING_REPLY) = 255;
        dev->reply_flag = 0;
        state = AR8200_STATE_RAW_CHECK;
        return long(reply_wait);
    }
    if (replied(dev)) {
        // The text stays for the caller, who shows it with the reply when it judges the
        // answer wrong; the driver's next command writes over it from the start.
        dev->transmit_index = 0;
        return finish(dev);
    }
    ar8200_send_byte(dev, '\r'); // ends the echo at the raw text's end: the text stays
    state = AR8200_STATE_RAW_SEND;
    return long(reply_wait);
}

// Runs the work of one state. Answers the delay before the step runs again, or -1 when it
// does not (done, failed, idle). *again asks for the next state at once.
long ar8200_run_state(device* dev, bool* again) {
    // A reference into the device record: what the handlers assign to it is the next state, with
    // no further step to store it.
    BYTE& state = dev->driver_state;
    if (state >= AR8200_STATE_OPEN && state <= AR8200_STATE_OPEN_DONE) return run_open(dev, state);
    if (state == AR8200_STATE_EPILOG || state == AR8200_STATE_EPILOG_WAIT) return run_epilog(dev, state);
    if (state == AR8200_STATE_MEM_READ || state == AR8200_STATE_MEM_READ_CHECK ||
        state == AR8200_STATE_MEM_WRITE || state == AR8200_STATE_MEM_WRITE_CHECK)
        return run_memory(dev, state);
    if ((state >= AR8200_STATE_VFO_READ && state <= AR8200_STATE_VFO_READ_CHECK) ||
        (state >= AR8200_STATE_VFO_WRITE && state <= AR8200_STATE_VFO_WRITE_CHECK))
        return run_vfo(dev, state);
    if ((state >= AR8200_STATE_SWEEP_NEXT && state <= AR8200_STATE_SWEEP_READ) ||
        (state >= AR8200_STATE_SWEEP_SETUP && state <= AR8200_STATE_SWEEP_SETUP_DONE))
        return run_sweep(dev, state, again);
    if (state >= AR8200_STATE_MONITOR_POLL && state <= AR8200_STATE_MONITOR) {
        if (state > AR8200_STATE_MONITOR_POLL_LAST && state != AR8200_STATE_MONITOR) {
            // Numbers between the last poll state and the monitor's start state have no work, and
            // the step index computed from them would run past the poll table.
            state = AR8200_STATE_IDLE;
            return -1;
        }
        return run_monitor(dev, state);
    }
    if (state == AR8200_STATE_RAW_SEND || state == AR8200_STATE_RAW_CHECK) return run_raw(dev, state);
    // Idle and unassigned state numbers end here, so a state without a handler stops the step
    // instead of repeating.
    state = AR8200_STATE_IDLE;
    return -1;
}

} // namespace

// ---- Fields and formatting -----------------------------------------------------------------

BYTE& ar8200_vfo_byte(scan_vfo_record* vfo, std::size_t at) {
    // Reaches bytes of the record by offset, without a bounds check. The offset must lie within
    // scan_vfo_record.
    return reinterpret_cast<BYTE*>(vfo)[at];
}

BYTE ar8200_vfo_flag(const scan_vfo_record& vfo, std::size_t at) {
    return reinterpret_cast<const BYTE*>(&vfo)[at];
}

char ar8200_mode_digit(BYTE modulation) {
    // A modulation missing from the table is sent as 1, the digit of FM.
    return aor_letter_of_value(ar8200_mode_digits, modulation, '1');
}

BYTE ar8200_reply_modulation(char digit) {
    const int modulation = aor_value_of_letter(ar8200_reply_modes, digit);
    return modulation >= 0 ? BYTE(modulation) : BYTE(MOD_FM);
}

DWORD ar8200_round_hz(DWORD hz, DWORD unit) {
    // Rounds to the nearest multiple, halves upward. With unit 50, 145512524 gives 145512500 and
    // 145512525 gives 145512550. The unit must not be 0.
    const DWORD remainder = hz % unit;
    const DWORD down = hz - remainder;
    // Close to the top of the 32-bit range the value is rounded down, since adding the unit would
    // wrap to a tiny frequency.
    if (remainder < unit / 2 || down > 0xFFFFFFFFu - unit) return down;
    return down + unit;
}

namespace {

std::size_t ar8200_checked(int length, std::size_t capacity) {
    // snprintf answers a negative number on error and the full wanted length when it had to cut.
    // Both become 0, so a truncated command is not mistaken for a whole one.
    return length > 0 && std::size_t(length) < capacity ? std::size_t(length) : 0;
}

// The largest step the six digits carry.
constexpr DWORD highest_step = 999950;

} // namespace

std::size_t ar8200_format_rf(DWORD hz, char* out, std::size_t capacity) {
    if (out == nullptr) return 0;
    // Ten digits of Hz with leading zeros: 145500000 becomes RF0145500000.
    return ar8200_checked(
        std::snprintf(out, capacity, "RF%010lu", static_cast<unsigned long>(ar8200_round_hz(hz, 50))),
        capacity);
}

DWORD ar8200_step_sent(const scan_vfo_record& vfo) {
    // The one place that turns a stored step into the value on the line. The change sender
    // compares with it too, so a stored 0 and a reported 100 do not cause a command.
    const DWORD step = vfo.step == 0 ? 100 : ar8200_round_hz(vfo.step, 50);
    // 999950 is the last multiple of 50 with six digits. A step of 1000000 would need a seventh
    // and break the field's width.
    return step > highest_step ? highest_step : step;
}

std::size_t ar8200_format_step(const scan_vfo_record& vfo, char* out, std::size_t capacity) {
    if (out == nullptr) return 0;
    // A step of 12500 becomes ST012500, or ST+012500 when the record's step flag is set.
    const DWORD step = ar8200_step_sent(vfo);
    const bool flag = ar8200_vfo_flag(vfo, AR8200_VFO_STEP_FLAG) != 0;
    return ar8200_checked(
        std::snprintf(out, capacity, "ST%s%06lu", flag ? "+" : "", static_cast<unsigned long>(step)),
        capacity);
}

std::size_t ar8200_format_number(DWORD number, char* out, std::size_t capacity) {
    // The bank goes as one character from '0' on; a number past what a character holds has none.
    if (out == nullptr || capacity < 4 || number / 100 > DWORD('z' - '0')) return 0;
    // The hundreds are one character counted up from '0', past the digits if need be: 105 gives
    // 105, while 1234 has bank 12 and gives <34. The check above allows banks up to 74, which is
    // 'z'.
    out[0] = char('0' + number / 100);
    out[1] = char('0' + number / 10 % 10);
    out[2] = char('0' + number % 10);
    out[3] = 0;
    return 3;
}

std::size_t ar8200_format_memory_read(DWORD memory_number, char* out, std::size_t capacity) {
    char number[4];
    if (out == nullptr || ar8200_format_number(memory_number, number, sizeof number) == 0) return 0;
    return ar8200_checked(std::snprintf(out, capacity, "MA%s\r", number), capacity);
}

std::size_t ar8200_format_memory_write(const scan_vfo_record& vfo, char* out, std::size_t capacity) {
    char number[4];
    char rf[16];
    char step[16];
    if (out == nullptr || ar8200_format_number(vfo.channel_number, number, sizeof number) == 0 ||
        ar8200_format_rf(vfo.frequency, rf, sizeof rf) == 0 ||
        ar8200_format_step(vfo, step, sizeof step) == 0)
        return 0;
    // The info text need not be terminated within its 16 bytes.
    char text[AR8200_MEMORY_TEXT_LENGTH + 1] = {};
    // The copy is bounded and the buffer zeroed, so the text is terminated even when the record's
    // bytes are not.
    std::memcpy(text, vfo.info_text, strnlen(vfo.info_text, AR8200_MEMORY_TEXT_LENGTH));
    // Channel 105 at 145.5 MHz with a 12500 Hz step in FM begins MX105 RF0145500000 AU0 ST012500
    // MD1 AT0. The text is padded or cut to exactly 12 characters, so the line's length does not
    // depend on it.
    return ar8200_checked(std::snprintf(out, capacity, "MX%s %s AU%c %s MD%c AT%c TM%-12.12s\r", number, rf,
                                        ar8200_vfo_flag(vfo, AR8200_VFO_AUTO_FLAG) != 0 ? '1' : '0', step,
                                        ar8200_mode_digit(vfo.modulation), vfo.attenuation != 0 ? '1' : '0',
                                        text),
                          capacity);
}

// ---- Entry and routines --------------------------------------------------------------------

WORD ar8200_check_frequency(device* dev, scan_engine*, scan_vfo_record* record) {
    if (record == nullptr) return 1;
    // A null device gets type 0, so whether a limit applies depends on the table, as with any
    // other type.
    const BYTE type = dev != nullptr ? dev->Type : 0;
    for (const frequency_limit& limit : frequency_limits)
        if (limit.type == type)
            return aor_check_frequency(record, AR8200_LOWEST_FREQUENCY, limit.highest_excluded);
    return 0;
}

WORD ar8200_apply_change(device* dev, scan_vfo_record* record) {
    // 0xFFFF means not finished yet, and 0 means the radio was told everything and nothing is
    // outstanding. Callers repeat the call: for a new frequency and mode, one call sends RF, one
    // after the reply sends MD, and the next answers 0.
    if (awaiting_reply(dev)) return 0xFFFF;
    record->flags = WORD(record->flags & ~1u);
    scan_vfo_record& current = dev->current_vfo;
    // Compared and recorded to 100 Hz, although the command itself carries 50 Hz steps. Two
    // requests that round to the same 100 Hz therefore count as one frequency.
    const DWORD frequency = ar8200_round_hz(record->frequency, 100);
    const WORD ls = aor_vfo_word(*record, AR8200_VFO_LS_VALUE);
    const WORD sc = aor_vfo_word(*record, AR8200_VFO_SC_VALUE);
    const BYTE nl = ar8200_vfo_byte(record, AR8200_VFO_NL_FLAG);
    const BYTE sc_si = ar8200_area(dev, AR8200_AREA_SC_SI_STATE);
    char text[16];
    // Compared as sent: a step of 0 goes out as 100, which is what the radio then reports.
    if (ar8200_step_sent(*record) != ar8200_step_sent(current)) {
        send_command(dev, text, ar8200_format_step(*record, text, sizeof text));
        // Recorded when sent, not when answered, as in the branches below. Otherwise the next call
        // would find the same difference and send the command again without reaching the later
        // fields.
        current.step = record->step;
    } else if (frequency != current.frequency) {
        send_rf(dev, record->frequency);
        current.frequency = frequency;
    } else if (record->modulation != current.modulation) {
        send_mode(dev, record->modulation);
        current.modulation = record->modulation;
    } else if (record->attenuation != current.attenuation) {
        send_flag_command(dev, "AT", record->attenuation != 0);
        current.attenuation = record->attenuation;
    } else if (nl != ar8200_vfo_byte(&current, AR8200_VFO_NL_FLAG)) {
        send_flag_command(dev, "NL", nl != 0);
        ar8200_vfo_byte(&current, AR8200_VFO_NL_FLAG) = nl;
    } else if ((ar8200_area(dev, AR8200_AREA_LS_STATE) & 1) != 0 &&
               ls != aor_vfo_word(current, AR8200_VFO_LS_VALUE)) {
        send_three_digits(dev, "LS", ls & 0xFF);
        aor_set_vfo_word(&current, AR8200_VFO_LS_VALUE, ls);
    } else if ((sc_si & 1) != 0 && sc != aor_vfo_word(current, AR8200_VFO_SC_VALUE)) {
        // Bit 0 of the state byte lets this setting be sent at all, and bit 1 remembers whether SI
        // is on.
        const bool si_on = (sc_si & 2) != 0;
        // The switch goes first and the recorded value is left alone, so the next call returns
        // here for the number. From off, a value of 5 sends SI1 and then SC005. Back to 0 sends
        // SI0 and then SC000.
        if (sc != 0 && !si_on) {
            ar8200_send_string(dev, "SI1\r");
            ar8200_area(dev, AR8200_AREA_SC_SI_STATE) = BYTE(sc_si | 2);
            dev->status_flags |= AR8200_FLAG_SI_ON;
        } else if (sc == 0 && si_on) {
            ar8200_send_string(dev, "SI0\r");
            ar8200_area(dev, AR8200_AREA_SC_SI_STATE) = BYTE(sc_si & ~2);
            dev->status_flags &= ~DWORD(AR8200_FLAG_SI_ON);
        } else {
            send_three_digits(dev, "SC", sc % 157u);
            aor_set_vfo_word(&current, AR8200_VFO_SC_VALUE, sc);
        }
    } else {
        // The frequency stays as recorded, to 100 Hz, so that the same record sends nothing.
        std::memcpy(&current, record, sizeof current);
        current.frequency = frequency;
        return 0;
    }
    // Restarts the time-out, so the 5 s are counted from this command and not from an earlier one.
    set_activity_tick(dev, engine_tick_now());
    return 0xFFFF;
}

WORD ar8200_tune(device* dev, scan_engine* engine, scan_vfo_record* block, BYTE mode) {
    // While a command runs, the tune is put off with the same answer as one in progress, and the
    // engine has to call again.
    if (dev->driver_state != AR8200_STATE_IDLE) return 0xFFFF;
    const DWORD now = engine_tick_now();
    if (mode == SCAN_MODE_NEXT) set_activity_tick(dev, now);
    // In the settle mode, a reply overdue by more than 250 ms is prompted for with a CR. The wait
    // stays on, and the fresh tick spaces the prompts.
    if (mode == SCAN_MODE_SETTLE && awaiting_reply(dev) && since_activity(dev, now) > ar8200_poll_interval) {
        ar8200_send_byte(dev, '\r');
        set_activity_tick(dev, now);
        return 0xFFFF;
    }
    if (awaiting_reply(dev) || ar8200_apply_change(dev, block) != 0) return 0xFFFF;
    // From here on the radio is on the new channel. Level, squelch, signal and reply bits of the
    // one before are wiped, so that the first sample cannot count them.
    ar8200_area(dev, AR8200_AREA_LAST_LEVEL) = 0;
    dev->squelch_open = 0;
    dev->signal = 0;
    ar8200_clear_reply_bits(dev);
    dev->link_control_2 = 0;
    // The first sample is due after lockup plus dwell, less the round trip when that fits, but
    // after no less than 25 ms. 60 + 20 with a round trip of 30 gives 50, and 30 + 10 with 25
    // gives 15, raised to 25.
    DWORD delay = DWORD(dev->MaxLockup) + dev->MinDwell;
    if (delay >= dev->round_trip) delay -= dev->round_trip;
    if (delay < min_sample_delay) delay = min_sample_delay;
    if (engine != nullptr) engine->next_sample_tick = now + delay;
    // Set ahead to the sample time, so waiting for the lockup does not count as silence from the
    // radio.
    set_activity_tick(dev, now + delay);
    return 0;
}

WORD ar8200_sample(device* dev, scan_engine* engine) {
    bool completed = false;
    if (dev->link_control_1 & AR8200_REPLY_SQUELCH_LEVEL) {
        // The bit is consumed, so one report counts as one observation however often the hook is
        // called before the next.
        dev->link_control_1 &= ~DWORD(AR8200_REPLY_SQUELCH_LEVEL);
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        // Equality, not "at least": only the reading that reaches the target holds the poll back,
        // and polling resumes if the engine goes on sampling.
        completed = dev->sample_counter == dev->ObsReqd;
        // A closed squelch still counts as an observation, but adds no reading to the engine and
        // makes the level 0.
        if (dev->squelch_open != 0) {
            const BYTE level = dev->signal;
            ar8200_area(dev, AR8200_AREA_LAST_LEVEL) = level;
            if (engine != nullptr) aor_add_reading(engine, level);
            dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
        } else {
            ar8200_area(dev, AR8200_AREA_LAST_LEVEL) = 0;
        }
    }
    poll_and_time_out(dev, engine, completed);
    // Without a new report this is the previous level again, so a caller cannot tell a fresh
    // reading by the answer.
    return ar8200_area(dev, AR8200_AREA_LAST_LEVEL);
}

WORD ar8200_sample_meas(device* dev, scan_engine* engine) {
    if (engine != nullptr && (dev->link_control_1 & AR8200_REPLY_SQUELCH_LEVEL)) {
        dev->link_control_1 &= ~DWORD(AR8200_REPLY_SQUELCH_LEVEL);
        BYTE level = dev->signal;
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        if (dev->squelch_open == 0) {
            ar8200_area(dev, AR8200_AREA_LAST_LEVEL) = 0;
            aor_measure_closed(dev, engine);
            return 0;
        }
        dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
        // The squelch is open here, and 0 is the answer for a closed one, so the lowest open level
        // is raised to 1.
        if (level == 0) level = 1;
        ar8200_area(dev, AR8200_AREA_LAST_LEVEL) = level;
        aor_measure_reading(engine, level);
        // Enough readings: returns before the poll, so no answer is outstanding when the next tune
        // comes.
        if (engine->signal_obs >= dev->ObsReqd) return level;
    }
    poll_and_time_out(dev, engine);
    return ar8200_area(dev, AR8200_AREA_LAST_LEVEL);
}

WORD ar8200_sample_more(device* dev, scan_engine* engine) {
    ar8200_sample(dev, engine);
    // Answers 1 while the point needs more observations. Those with a closed squelch count as
    // well, so a quiet channel ends its dwell too.
    return dev->sample_counter < dev->ObsReqd ? 1 : 0;
}

WORD ar8200_open(device* dev) {
    driver_fill_defaults(dev, ar8200_defaults);
    if (dev->Option2 == 0) dev->Option2 = default_option2;
    if (dev->PassThru != 0) dev->Option1 = 1;
    dev->driver_bytes[0] = '\r';
    dev->driver_bytes[1] = '\r';
    // Clears the awaited-reply mark, the counters and the refusal flag together, so nothing of an
    // earlier session holds up the first command.
    std::memset(dev->driver_area, 0, AR8200_AREA_SIZE);
    dev->status_flags &=
        ~DWORD(AR8200_FLAG_SC_REPORTED | AR8200_FLAG_SI_ON | AR8200_FLAG_LS_REPORTED | AR8200_FLAG_LS_ZERO);
    dev->sample_counter = 0;
    port_slot* slot = device_port_slot(dev);
    // Checked only now, so the defaults are filled in and the working area is cleared even when
    // the open fails for want of a port.
    if (slot == nullptr) return SCAN_E_NO_PORT;
    port_set_receive_callbacks(slot, ar8200_receive, nullptr, dev);
    aor_line_reset(dev);
    dev->transmit_index = 0;
    dev->driver_state = AR8200_STATE_OPEN;
    // The open returns at once. The set-up runs in the step afterwards, so SCAN_OK means started,
    // not that the radio answered.
    ar8200_arm_step(dev, 10);
    return SCAN_OK;
}

void ar8200_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), ar8200_step, ar8200_run_state);
}

WORD ar8200_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    scan_vfo_record* record = static_cast<scan_vfo_record*>(pointer);
    switch (op) {
    case DRV_OPEN:
        return ar8200_open(dev);
    case DRV_CLOSE:
    case DRV_STOP:
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_EPILOG:
        // No request is passed, because the epilog works towards saved_vfo.
        return ar8200_start_command(dev, AR8200_STATE_EPILOG, nullptr);
    case DRV_MEM_READ:
    case DRV_MEM_TO_VFO:
        return ar8200_start_command(dev, AR8200_STATE_MEM_READ, pointer);
    case DRV_MEM_WRITE:
    case DRV_VFO_TO_MEM:
        return ar8200_start_command(dev, AR8200_STATE_MEM_WRITE, pointer);
    case DRV_VFO_READ:
        return ar8200_start_command(dev, AR8200_STATE_VFO_READ, pointer);
    case DRV_VFO_WRITE:
        return ar8200_start_command(dev, AR8200_STATE_VFO_WRITE, pointer);
    case DRV_SPECTRUM:
        return ar8200_start_command(dev, AR8200_STATE_SWEEP_SETUP, pointer);
    case DRV_OP_8:
    case DRV_CHECK_CHANNEL:
        return SCAN_E_NOT_SUPPORTED;
    case DRV_CHECK_FREQ:
        return ar8200_check_frequency(dev, engine, record);
    case DRV_MONITOR:
        return ar8200_start_command(dev, AR8200_STATE_MONITOR, pointer);
    case DRV_RAW_COMMAND:
        return ar8200_start_raw_command(dev, static_cast<const char*>(pointer));
    case DRV_BREAK: {
        const BYTE state = dev->driver_state;
        // Only the sweep and monitor ranges get a stop request. Other commands run to their end,
        // and the answer is SCAN_OK either way.
        if ((state >= 100 && state <= 119) || (state >= 150 && state <= 169)) dev->stop_request = 255;
        return SCAN_OK;
    }
    case DRV_CONTROL:
        return SCAN_OK;
    case DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_SETTLE:
        // Without a record there is nothing to tune to, and 0xFFFF keeps the tune unfinished
        // instead of letting the engine sample the old channel.
        if (record == nullptr) return 0xFFFF;
        return ar8200_tune(dev, engine, record, BYTE(op - DRV_SCAN_MODE_BASE));
    case DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_CONFIRM:
        return ar8200_sample_more(dev, engine);
    case DRV_SCAN_MODE_BASE + SCAN_MODE_HIT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_HANG:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_FOLLOW:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_TONE_WAIT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_TONE_RECHECK:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_QUALIFY:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_LEVEL_WINDOW:
        // A measuring engine takes its own path, which keeps its readings in the engine's
        // measurement and tells a closed squelch from a weak signal. A null engine gets the plain
        // sample.
        if (engine != nullptr && engine->kind == ENGINE_KIND_MEAS) return ar8200_sample_meas(dev, engine);
        return ar8200_sample(dev, engine);
    default:
        return SCAN_OK;
    }
}
