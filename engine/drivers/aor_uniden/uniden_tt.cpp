// The Uniden Trunk Tracker driver: entry, open, command encoders, the command state machine and
// the scan hooks. Replies are parsed in uniden_tt_replies.cpp, pass-through scanning lives in
// uniden_tt_passthrough.cpp.
#include "drivers/aor_uniden/uniden_tt.h"
#include "engine/device_fields.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_slot.h"
#include "drivers/aor_uniden/aor_common.h"
#include "win/clock.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// Clients read these in their copy of the record at the public offsets.
static_assert(DEVICE_FIELD_DRIVER_AREA + UNIDEN_TT_AREA_MODEL_KIND == UNIDEN_TT_FIELD_MODEL_INDEX);
static_assert(DEVICE_FIELD_DRIVER_AREA + UNIDEN_TT_AREA_U_MODEL == UNIDEN_TT_FIELD_MODEL_PREFIX);
static_assert(DEVICE_FIELD_DRIVER_AREA + UNIDEN_TT_AREA_TRUNK_SUB_KIND == UNIDEN_TT_FIELD_TRUNK_CODE);
static_assert(DEVICE_FIELD_DRIVER_AREA + UNIDEN_TT_AREA_LT == UNIDEN_TT_FIELD_LT_LETTER);
static_assert(offsetof(device, other_settings_2750) + UNIDEN_TT_LCD_AT == UNIDEN_TT_FIELD_DISPLAY_ROWS);
static_assert(UNIDEN_TT_LCD_ROW_SIZE == UNIDEN_TT_FIELD_DISPLAY_ROW_SIZE);
static_assert(UNIDEN_TT_LCD_ROWS == UNIDEN_TT_FIELD_DISPLAY_ROW_COUNT);
static_assert(DEVICE_FIELD_DRIVER_AREA + UNIDEN_TT_AREA_PRIORITY_CHANNEL == UNIDEN_TT_FIELD_PRIORITY_CHANNEL);
static_assert(offsetof(device, text_1) == UNIDEN_TT_FIELD_ALPHA_TAG);
// The reply line fills the first UNIDEN_TT_LINE_SIZE bytes of line_buffers and the sent line the
// next ones, so the public command text is exactly what uniden_tt_sent_line points to.
static_assert(offsetof(device, line_buffers) + UNIDEN_TT_LINE_SIZE == DEVICE_FIELD_COMMAND_TEXT);

// ---- Tables --------------------------------------------------------------------------------

const char* const uniden_tt_step_texts[8] = {"5K", "6.25K", "7.5K", "10K", "12.5K", "25K", "50K", "100K"};

namespace {

// Ties a radio type to the command dialect the driver speaks (kind) and to the number of memories
// in a bank. Several types share one kind, so the code tests the kind except where a single type
// differs.
struct type_model {
    BYTE type;
    BYTE kind;
    BYTE bank_size;
};

// A type with no row here makes uniden_tt_kind_of_type leave its outputs alone, and uniden_tt_open
// then keeps the unknown kind with 30 memories per bank.
constexpr type_model type_models[] = {
    {17, UNIDEN_TT_KIND_BC895, 30},  {35, UNIDEN_TT_KIND_BC245, 30},  {43, UNIDEN_TT_KIND_PRO2052, 50},
    {45, UNIDEN_TT_KIND_BC780, 50},  {51, UNIDEN_TT_KIND_BC780, 50},  {63, UNIDEN_TT_KIND_BC785, 100},
    {64, UNIDEN_TT_KIND_BC785, 100}, {70, UNIDEN_TT_KIND_BC785, 100}, {71, UNIDEN_TT_KIND_BC785, 100},
    {89, UNIDEN_TT_KIND_BC796, 100}, {91, UNIDEN_TT_KIND_BC796, 100}, {92, UNIDEN_TT_KIND_BC796, 100},
    {99, UNIDEN_TT_KIND_BCT8, 50},
};

// Translates the mode value a scanner reports into the driver's own mode code, per kind. `length`
// counts the entries in use and must match the initializer: a larger one would reach the
// zero-filled rest, and code 0 means scanning.
struct mode_table {
    BYTE length;
    BYTE codes[26];
};

// Value 6 gives code 13 here, one of the two codes state 41 takes for programming mode. Of these
// tables only this one and the BC245's contain 13 or 14.
constexpr mode_table mode_kind0 = {18, {0, 2, 3, 4, 5, 6, 13, 15, 16, 17, 18, 8, 8, 8, 8, 8, 8, 7}};
constexpr mode_table mode_kind1 = {
    22, {0, 2, 3, 4, 5, 6, 13, 14, 8, 15, 16, 17, 18, 8, 8, 19, 20, 21, 22, 8, 8, 7}};
constexpr mode_table mode_kind2 = {
    21, {0, 2, 3, 4, 5, 6, 8, 8, 7, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26}};
constexpr mode_table mode_kind3 = {
    22, {0, 2, 3, 4, 5, 6, 8, 8, 8, 15, 16, 17, 18, 8, 8, 19, 20, 21, 22, 8, 8, 7}};
constexpr mode_table mode_kind47 = {
    22, {0, 1, 3, 4, 5, 6, 8, 8, 8, 7, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26}};
constexpr mode_table mode_bct8 = {
    26, {0, 2, 3, 4, 5, 6, 9, 10, 11, 12, 8, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 7, 8, 8}};

// Null for a kind without a table; uniden_tt_mode_code_of then keeps the mode code it was given.
const mode_table* mode_table_of(BYTE kind) {
    switch (kind) {
    case UNIDEN_TT_KIND_BC895:
        return &mode_kind0;
    case UNIDEN_TT_KIND_BC245:
        return &mode_kind1;
    case UNIDEN_TT_KIND_BC780:
        return &mode_kind2;
    case UNIDEN_TT_KIND_PRO2052:
        return &mode_kind3;
    case UNIDEN_TT_KIND_BC250:
    case UNIDEN_TT_KIND_BC785:
    case UNIDEN_TT_KIND_BC796:
    case UNIDEN_TT_KIND_BC296:
        return &mode_kind47;
    case UNIDEN_TT_KIND_BCT8:
        return &mode_bct8;
    default:
        return nullptr;
    }
}

// The "RF" step suffixes, in the order they are tried; `kinds67` marks 6.25K, which only the
// BC796 and BC296 take.
struct step_suffix {
    DWORD hz;
    // Index into uniden_tt_step_texts, so 4 selects "12.5K".
    BYTE text;
    bool kinds67_only;
};

// Ordered from the largest step down, because the first that divides the frequency wins. 146520000
// Hz is no multiple of 25000 or 12500 but is one of 10000, so it gets "10K" although 5000 divides
// it too.
constexpr step_suffix step_suffixes[] = {
    {25000, 5, false}, {12500, 4, false}, {10000, 3, false},
    {7500, 2, false},  {6250, 1, true},   {5000, 0, false},
};
// When no step divides the frequency: the one with the smallest remainder, ties to the first.
constexpr step_suffix nearest_suffixes[] = {{5000, 0, false}, {6250, 1, true}, {7500, 2, false}};

struct sweep_step {
    DWORD hz;
    const char* command;
};

// Largest first for the same reason as the suffixes: a 50000 Hz step must find "ST 50" before the
// smaller sizes that also divide it.
constexpr sweep_step sweep_steps[] = {
    {100000, "ST 100\r"}, {50000, "ST 50\r"}, {25000, "ST 25\r"},  {12500, "ST 12.5\r"},
    {10000, "ST 10\r"},   {7500, "ST 7.5\r"}, {6250, "ST 6.25\r"}, {5000, "ST 5\r"},
};
// A step that is no multiple of those: the first whose size it does not exceed.
constexpr sweep_step sweep_sizes[] = {
    {5000, "ST 5\r"},   {6250, "ST 6.25\r"},  {7500, "ST 7.5\r"},
    {10000, "ST 10\r"}, {12500, "ST 12.5\r"}, {25000, "ST 25\r"},
};

constexpr driver_model_defaults uniden_tt_defaults = {9600, 3, 1, 40, 60, 0, 5, 50, 100, 1, 10000000};

// Bit n stands for kind n: 0x7E has bits 1 to 6 set and bit 0 clear. Open ORs it into the
// capability word, so bits already there stay.
constexpr DWORD supported_systems = 0x7E; // trunking system kinds 1-6
constexpr DWORD open_first_step_ms = 10;
// Spacing of the rotating polls in hook_poll. The polls that collect squelch observations don't
// wait for it; they follow each other as soon as the answer is in.
constexpr DWORD poll_interval_ms = 200;
// Age of an unanswered poll after which hook_poll stops waiting and sends "SQ" again.
constexpr DWORD poll_reply_overdue_ms = 250;
// Lower bound in milliseconds for the pause between two readings of a sweep point.
constexpr WORD uniden_tt_sweep_min_sample_delay = 40;
constexpr DWORD raw_retry_ms = 10;
constexpr DWORD memory_clear_settle_ms = 5000;
constexpr DWORD key_wait_ms = 500;

// The kinds that take a step suffix after "RF" and a three-digit "CS" index. The range test relies
// on the kinds from BC250 to BC296 having consecutive numbers.
bool kinds_2_4_to_7(BYTE kind) {
    return kind == UNIDEN_TT_KIND_BC780 || (kind >= UNIDEN_TT_KIND_BC250 && kind <= UNIDEN_TT_KIND_BC296);
}

// snprintf answers a negative number on an error and the full length when it had to cut the text.
// Both become 0 here, so callers send either a complete command or none. An 11-character command
// needs a capacity of at least 12 because of the terminator.
std::size_t uniden_tt_checked(int length, std::size_t capacity) {
    return length > 0 && std::size_t(length) < capacity ? std::size_t(length) : 0;
}

void uniden_tt_arm(device* dev, DWORD delay_ms) {
    device_step_arm(dev, delay_ms, uniden_tt_step);
}

// uniden_tt_send_char and raw_send set this mark when a command goes out. While it stands, the
// scan hooks and raw_send hold back their next command.
bool awaiting(const device* dev) {
    return driver_area_byte(dev, UNIDEN_TT_AREA_AWAITING_REPLY) != 0;
}

// With a mask of several bits all of them must be set, not just one.
bool has_bits(const device* dev, DWORD bits) {
    return (dev->link_control_1 & bits) == bits;
}

const char* key_resume(const device* dev) {
    return dev->Type == UNIDEN_TT_TYPE_BCT8 ? "KEY00\r" : "KEY01\r";
}

void send_frequency_command(device* dev, DWORD hz) {
    char text[24];
    if (uniden_tt_format_frequency_command(hz, text, sizeof text) != 0) uniden_tt_send_text(dev, text);
}

void send_tune(device* dev, DWORD hz) {
    char text[32];
    if (uniden_tt_format_tune(uniden_tt_kind(dev), hz, text, sizeof text) != 0)
        uniden_tt_send_text(dev, text);
}

void send_memory_number(device* dev, const char* command, DWORD number) {
    char text[16];
    // The number is cut to three digits, so memory 1000 goes out as "000".
    std::snprintf(text, sizeof text, "%s%03u\r", command, unsigned(number % 1000));
    uniden_tt_send_text(dev, text);
}

// A memory write of a trunked channel on a model whose trunk flag does not fit the system kind
// programs it as a conventional channel.
void drop_unsupported_trunk_flag(device* dev) {
    // Works on the driver's own current_vfo, so the caller's record keeps its flag. Bit 0x80 marks
    // a trunked channel, and state 41 chooses its path by it.
    scan_vfo_record& vfo = dev->current_vfo;
    if (!(vfo.flags & 0x80)) return;
    const BYTE system = vfo.id.system;
    const BYTE kind = uniden_tt_kind(dev);
    // A BC895 keeps the flag for system kinds 1 and 2, a BC245 or PRO2052 also for 6, the other
    // kinds for every system. A system 6 channel thus loses the flag on a BC895 and keeps it on a
    // BC245.
    const bool kept = kind == UNIDEN_TT_KIND_BC895 ? (system == 1 || system == 2)
                      : (kind == UNIDEN_TT_KIND_BC245 || kind == UNIDEN_TT_KIND_PRO2052)
                          ? (system == 1 || system == 2 || system == 6)
                          : true;
    if (!kept) vfo.flags = WORD(vfo.flags & ~0x80u);
}

// The "End" of the monitor and the sweep: the break request is taken back and the command ends.
long end_on_break(device* dev) {
    // Left set, the request would still be there for the next state that tests it and would end
    // that command too.
    dev->stop_request = 0;
    device_command_done(dev);
    return -1;
}

long uniden_tt_done(device* dev) {
    // The -1 returned here tells uniden_tt_step to arm no timer, so the state machine rests until
    // something starts it again.
    device_command_done(dev);
    return -1;
}

// ---- The sweep -----------------------------------------------------------------------------

long sweep_begin_point(device* dev) {
    scan_vfo_record& current = dev->current_vfo;
    scan_vfo_record& request = dev->requested_vfo;
    // States 101 to 105 don't test the request, so a point that has been tuned is measured to its
    // end before a break takes effect.
    if (dev->stop_request != 0) return end_on_break(dev);
    if (current.frequency < request.low_limit) current.frequency = request.low_limit;
    // The upper limit itself is not measured. From 150000000 to 150050000 Hz in 25000 Hz steps the
    // points are 150000000 and 150025000; the next one equals the limit and wraps to the start.
    if (current.frequency >= request.high_limit) {
        current.frequency = request.low_limit;
        // lockout_counter serves as the repeat switch here: 0 ends the command after one pass, and
        // current_vfo is then already back at the low limit.
        if (request.lockout_counter == 0) return uniden_tt_done(dev); // no sweep repeat
    }
    // `hang` is the delay uniden_tt_sweep_reading returns between readings. The raised value is
    // stored in the request, so it holds for the whole sweep.
    if (request.hang < uniden_tt_sweep_min_sample_delay) request.hang = uniden_tt_sweep_min_sample_delay;
    dev->driver_state = UNIDEN_TT_STATE_SWEEP + 1;
    return 1;
}

void sweep_tune_point(device* dev) {
    // Everything the last point left behind must go before tuning: the observation count, the
    // sample count, the event and the two reply bits. An old squelch or signal bit would otherwise
    // pass as an answer for the new frequency.
    dev->sample_counter = 0;
    dev->link_control_1 &= ~(UNIDEN_TT_REPLY_SQUELCH | UNIDEN_TT_REPLY_SIGNAL);
    std::memset(&dev->event_being_built, 0, sizeof dev->event_being_built);
    dev->event_being_built.frequency = dev->current_vfo.frequency;
    // Starts at the top of the byte range so that the first reading replaces it; signal_max starts
    // at 0 from the memset for the same reason.
    dev->event_being_built.signal_min = 255;
    driver_area_set_word(dev, UNIDEN_TT_AREA_EVENT_SAMPLES, 0);
    send_tune(dev, dev->current_vfo.frequency);
}

// A signal reading of the sweep point; answers the delay and sets the next state.
long uniden_tt_sweep_reading(device* dev) {
    scan_vfo_record& request = dev->requested_vfo;
    WORD observations = dev->sample_counter;
    aor_count_up(&observations);
    dev->sample_counter = observations;
    BYTE& state = dev->driver_state;
    // The readings before number ObsReqd only let the receiver settle and are not stored. With
    // ObsReqd 3 the first two go back to state 104, where the squelch bit is still set, so only
    // "SG" is asked again; the third is the first one recorded.
    if (observations < dev->ObsReqd) {
        state = UNIDEN_TT_STATE_SWEEP + 4;
        return request.hang;
    }
    scan_event_record& event = dev->event_being_built;
    WORD samples = driver_area_word(dev, UNIDEN_TT_AREA_EVENT_SAMPLES);
    aor_count_up(&samples);
    driver_area_set_word(dev, UNIDEN_TT_AREA_EVENT_SAMPLES, samples);
    // With hit_limit set, a reading taken while the squelch is closed counts as 0, whatever level
    // the scanner reported.
    const BYTE signal = (request.hit_limit != 0 && dev->squelch_open == 0) ? 0 : dev->signal;
    if (signal < event.signal_min) event.signal_min = signal;
    if (signal > event.signal_max) event.signal_max = signal;
    // With sum_squelch set, the sum adds up the squelch byte instead of the level; the minimum and
    // maximum still follow the level.
    event.signal_sum += request.sum_squelch != 0 ? dev->squelch_open : signal;
    event.sample_count = samples;
    // Further samples begin at state 103 with both reply bits cleared, so each one has its own
    // squelch and signal answer. A dwell of 0 or 1 gives one sample per point.
    if (samples < request.dwell) {
        dev->link_control_1 &= ~(UNIDEN_TT_REPLY_SQUELCH | UNIDEN_TT_REPLY_SIGNAL);
        state = UNIDEN_TT_STATE_SWEEP + 3;
        return request.hang;
    }
    std::uint64_t now = 0;
    event.flags = 0;
    // Flag 0x2 says the precise clock supplied the time stamp, flag 0x1 that the squelch was open
    // at the last reading.
    if (engine_precise_time(&now)) event.flags |= 0x2;
    event.time_stamp = now;
    if (dev->squelch_open != 0) event.flags |= 0x1;
    device_event_push(dev, &event, 100); // a full queue drops the event; the sweep goes on
    device_notify(dev, WM_SCAN_DEVICE_EVENT, dev->device_number, 0);
    // Counts on from the frequency stored in the event when the point was tuned, so a change to
    // current_vfo during the measurement can't shift the sweep's raster. The limits are tested in
    // the next state.
    dev->current_vfo.frequency = event.frequency + request.step;
    state = UNIDEN_TT_STATE_SWEEP;
    return dev->CmdDelay;
}

// ---- Raw commands --------------------------------------------------------------------------

bool is_memory_clear(const char* text) {
    // The carriage return is part of the comparison, so a longer command that merely begins with
    // "AC" does not match.
    return std::strncmp(text, "AC\r", 3) == 0;
}

long raw_send(device* dev) {
    // A command sent earlier is still unanswered. The state stays as it is and looks again after
    // 10 ms, so the two commands and their answers don't mix.
    if (awaiting(dev)) return raw_retry_ms;
    const char* text = uniden_tt_sent_line(dev);
    // An empty line sends nothing but still goes through raw_check, which ends the command in the
    // usual way.
    if (text[0] == 0) {
        dev->driver_state = UNIDEN_TT_STATE_RAW + 1;
        return raw_retry_ms;
    }
    const DWORD wait =
        is_memory_clear(text) ? UNIDEN_TT_MEMORY_CLEAR_TIMEOUT_MS : uniden_tt_reply_timeout(dev);
    // The characters go straight to the port queue. uniden_tt_send_char would write into the same
    // line and replace its carriage return with a terminator, and raw_check needs that return to
    // recognise a memory clear.
    if (port_slot* slot = device_port_slot(dev))
        for (std::size_t i = 0; i < UNIDEN_TT_LINE_SIZE && text[i] != 0; ++i)
            port_tx_put(&slot->snapshot, port_item((PORT_ITEM_KIND_DATA << 8) | BYTE(text[i])));
    // The same bookkeeping uniden_tt_send_char does at a carriage return, needed here because that
    // function was bypassed.
    driver_area_byte(dev, UNIDEN_TT_AREA_AWAITING_REPLY) = 255;
    dev->reply_flag = 0;
    driver_area_set_dword(dev, UNIDEN_TT_AREA_RAW_SEND_TICK, engine_tick_now());
    dev->driver_state = UNIDEN_TT_STATE_RAW + 1;
    return long(wait);
}

long raw_check(device* dev) {
    const DWORD wait = uniden_tt_reply_timeout(dev);
    // Unsigned subtraction stays right when the tick counter wraps: sent at 0xFFFFFFF0 and checked
    // at 0x10 gives 32 ms.
    const DWORD waited = engine_tick_now() - driver_area_dword(dev, UNIDEN_TT_AREA_RAW_SEND_TICK);
    // A step that runs early without an answer only waits for the rest: 120 ms into a 500 ms
    // time-out it returns 380.
    if (dev->reply_flag == 0 && waited < wait) return long(wait - waited);
    // An answer that never came is given up, or the next raw command would wait for it forever.
    driver_area_byte(dev, UNIDEN_TT_AREA_AWAITING_REPLY) = 0;
    // After a memory clear the command stays open for another 5 seconds in state 202, so its end
    // is not reported while that pause runs.
    if (is_memory_clear(uniden_tt_sent_line(dev))) {
        dev->driver_state = UNIDEN_TT_STATE_RAW + 2;
        return memory_clear_settle_ms;
    }
    return uniden_tt_done(dev);
}

// ---- The pass-through start sequence -------------------------------------------------------

long pass_start(device* dev, BYTE state) {
    constexpr DWORD wait = 1000;
    // Tested before each query, so a break stops the sequence between two commands.
    if (dev->stop_request != 0) return end_on_break(dev);
    const BYTE kind = uniden_tt_kind(dev);
    static const char* const fixed[] = {"MD\r", "IDN\r", "MU\r", "QUN\r", "RIN\r", "IS\r", "QUN\r"};
    const BYTE step = BYTE(state - UNIDEN_TT_STATE_PASS_START);
    BYTE& next = dev->driver_state;
    // The step number indexes the fixed queries, so steps 0 to 6 are the same for every kind. No
    // answer is checked on the way: a query that gets none costs its one-second wait and the
    // sequence moves on.
    if (step < std::size(fixed)) {
        uniden_tt_send_text(dev, fixed[step]);
        next = BYTE(state + 1);
        return wait;
    }
    // Step 7 depends on the kind, and step 8 exists only for the BCT8. The others fall through to
    // the key state at step 8, the BCT8 at step 9.
    if (step == 7) {
        const char* command = "SG\r";
        if (kind >= UNIDEN_TT_KIND_BC250 && kind <= UNIDEN_TT_KIND_BC296)
            command = "DMN\r";
        else if (kind == UNIDEN_TT_KIND_BCT8)
            command = "HAN\r";
        uniden_tt_send_text(dev, command);
        next = BYTE(state + 1);
        return wait;
    }
    if (step == 8 && kind == UNIDEN_TT_KIND_BCT8) {
        uniden_tt_send_text(dev, "HPN\r");
        next = BYTE(state + 1);
        return wait;
    }
    next = UNIDEN_TT_STATE_PASS_KEY;
    return 1;
}

// ---- The state machine ---------------------------------------------------------------------

// "Retry": without a reply to the last command, go back to the state that sent it.
bool uniden_tt_retry(device* dev, BYTE previous) {
    if (dev->reply_flag != 0) return false;
    // The state gone back to usually begins with this same check. If state 5 finds no reply and
    // returns to 4, a flag still at 0 would send 4 back to 3 and so on to the start. The 255 lets
    // state 4 pass and repeat its own command, whose carriage return clears the flag again.
    // Attempts are not counted.
    dev->reply_flag = 255;
    dev->driver_state = previous;
    return true;
}

// Sends a command and moves on to `next`, which runs on the reply or after the reply time-out.
long command(device* dev, const char* text, BYTE next) {
    // The next state can't tell from being run whether an answer came or the time ran out; it has
    // to test reply_flag or the reply bits itself.
    uniden_tt_send_text(dev, text);
    dev->driver_state = next;
    return long(uniden_tt_reply_timeout(dev));
}

// Runs one state; answers the delay before the step runs again, -1 for none, or -2 to run the
// (new) state at once.
long uniden_tt_run_state(device* dev) {
    constexpr long again = -2;
    // A reference to driver_state: assigning to it selects the state of the next run, also when
    // `command` or uniden_tt_retry writes the field directly.
    BYTE& state = dev->driver_state;
    const DWORD d = uniden_tt_reply_timeout(dev);
    const BYTE kind = uniden_tt_kind(dev);
    scan_vfo_record& vfo = dev->current_vfo;
    const BYTE channel_bank = uniden_tt_bank_of_memory(dev, vfo.channel_number);
    const BYTE mode_code = uniden_tt_mode_code(dev);
    // The numbers form one group per command: 1 to 8 the handshake after open, 20 to 22 memory
    // read, 40 to 51 memory write, 80 to 82 VFO write, 90 to 94 sweep setup, which runs on into
    // the sweep at 100 to 105, 140 to 145 the monitor and 200 to 202 raw commands. The
    // pass-through start sequence is picked out in the default branch.
    switch (state) {
    case 1:
        return command(dev, "MD\r", 2);
    case 2:
        // Only a real mode answer lets the handshake go on. Anything else sends the resume key and
        // asks again from state 1, for as long as the scanner stays silent.
        if (has_bits(dev, UNIDEN_TT_REPLY_MODE)) {
            uniden_tt_send_text(dev, "SI\r");
            // Set when "SI" goes out, not when it is answered. uniden_tt_hook_channel sends tones
            // to a BC895 only after this.
            driver_area_byte(dev, UNIDEN_TT_AREA_MODEL_ASKED) = 255;
            state = 3;
        } else {
            uniden_tt_send_text(dev, key_resume(dev));
            state = 1;
        }
        return d;
    case 3:
        return command(dev, "MUA\r", 4);
    case 4:
        if (uniden_tt_retry(dev, 3)) return again;
        return command(dev, "MD\r", 5);
    case 5:
        if (uniden_tt_retry(dev, 4)) return again;
        return command(dev, "RIF\r", 6);
    case 6:
        if (uniden_tt_retry(dev, 5)) return again;
        return command(dev, "QUF\r", 7);
    case 7:
        if (uniden_tt_retry(dev, 6)) return again;
        return command(dev, dev->Type == UNIDEN_TT_TYPE_BC780 ? "LCD TRUNK\r" : "MD\r", 8);
    // The last handshake query is not retried, so a missing answer to it can't hold up the end of
    // the command.
    case 8:
    case UNIDEN_TT_STATE_VFO_READ:
    case 51: // the tone of a programmed memory went out
        return uniden_tt_done(dev);

    case 20:
        // Drops all older reply bits, so state 21 accepts only a frequency that was reported after
        // the "MA" command.
        dev->link_control_1 = 0;
        send_memory_number(dev, "MA", vfo.channel_number);
        state = 21;
        return d;
    case 21:
        // No frequency came, so the memory is selected again.
        if (!has_bits(dev, UNIDEN_TT_REPLY_FREQUENCY)) {
            state = 20;
            return again;
        }
        dev->link_control_1 = 0;
        return command(dev, "RM\r", 22);
    case 22:
        // Without an answer to "RM" the read goes back to 21. The frequency bit was cleared before
        // "RM" was sent, so unless a frequency has arrived since, 21 leads on to 20 and the memory
        // is selected anew.
        if (dev->reply_flag != 0) return uniden_tt_done(dev);
        state = 21;
        return again;

    case 40:
        drop_unsupported_trunk_flag(dev);
        return command(dev, "MD\r", 41);
    case 41: {
        const bool programming = mode_code == 13 || mode_code == 14;
        // A conventional channel skips bank selection. "KEY13" is sent first only if the mode code
        // says programming mode is on; otherwise the write starts right away.
        if (!(vfo.flags & 0x80)) {
            state = 49;
            if (!programming) return 1;
            uniden_tt_send_text(dev, "KEY13\r");
            return d;
        }
        // The scanner is already in programming mode, so only the bank remains to be checked, from
        // state 46 on.
        if (programming) {
            state = 46;
            return 1;
        }
        return command(dev, "KEY13H\r", 42);
    }
    case 42:
    case 44:
        state = BYTE(state + 1);
        // Banks 0 to 9 need no shift key. From bank 10 on "KEY14" goes out both before and after
        // the digit: with 50 memories per bank, memory 551 lies in bank 550 / 50 = 11 and takes
        // this path.
        if (channel_bank < 10) {
            dev->reply_flag = 255;
            return 1;
        }
        uniden_tt_send_text(dev, "KEY14\r");
        return d;
    case 43: {
        char text[16];
        // The digit runs from 1 to 9 and then 0: bank 0 gives "KEY02 1", bank 9 gives "KEY02 0",
        // and bank 11 gives "KEY02 2".
        std::snprintf(text, sizeof text, "KEY02 %u\r", unsigned((channel_bank % 10 + 1) % 10));
        return command(dev, text, 44);
    }
    case 45:
        return command(dev, "KEY04\r", 46);
    case 46:
        // The BC895 is not asked for its bank; the write follows directly.
        if (kind == UNIDEN_TT_KIND_BC895) {
            state = 49;
            return 1;
        }
        return command(dev, "TB\r", 47);
    case 47:
        // Compares the bank last stored by uniden_tt_set_current_bank with the one the memory
        // needs. On a mismatch "KEY14" and "KEY13" go out and the selection starts over at state
        // 40, which asks for the mode again.
        if (uniden_tt_current_bank(dev) == channel_bank) {
            state = 49;
            return 1;
        }
        return command(dev, "KEY14\r", 48);
    case 48:
        return command(dev, "KEY13\r", 40);
    case 49: {
        dev->link_control_1 = 0;
        driver_area_byte(dev, UNIDEN_TT_AREA_MEMORY_PROGRAMMED) = 255;
        char text[32];
        if (uniden_tt_format_memory_program(vfo.channel_number, vfo.frequency, text, sizeof text) == 0)
            text[0] = 0;
        return command(dev, text, 50);
    }
    case 50:
        // The program command is repeated until it is answered; only then does the tone follow.
        if (dev->reply_flag == 0) {
            state = 49;
            return again;
        }
        dev->link_control_1 = 0;
        state = 51;
        // A kind without a tone command gets nothing sent, so there is no answer to wait for and
        // the command ends after 1 ms.
        return uniden_tt_send_tone(dev, &vfo) != 0 ? 1 : long(d);

    case 80:
        send_frequency_command(dev, vfo.frequency);
        state = 81;
        return d;
    case 81:
        if (uniden_tt_retry(dev, 80)) return again;
        return command(dev, "MUA\r", 82);
    case 82:
        if (uniden_tt_retry(dev, 81)) return again;
        return uniden_tt_done(dev);

    case 90:
        return command(dev, "MA000\r", 91);
    case 91: {
        if (uniden_tt_retry(dev, 90)) return again;
        char text[16];
        if (uniden_tt_format_step(dev->requested_vfo.step, text, sizeof text) != 0)
            return command(dev, text, 92);
        // The reply flag is still set from "MA000", so the check at the start of state 92 passes
        // although no step command went out.
        state = 92; // a step the scanner has no key for: the sweep goes on with its own
        return 1;
    }
    case 92: {
        if (uniden_tt_retry(dev, 91)) return again;
        const BYTE modulation = dev->requested_vfo.modulation;
        // Any modulation other than AM, wide FM and narrow FM is sent as plain FM.
        const char* text = modulation == MOD_AM     ? "RM AM\r"
                           : modulation == MOD_FM_W ? "RM WFM\r"
                           : modulation == MOD_FM_N ? "RM NFM\r"
                                                    : "RM FM\r";
        return command(dev, text, 93);
    }
    case 93:
        if (uniden_tt_retry(dev, 92)) return again;
        return command(dev, "MUN\r", 94);
    case 94:
        if (uniden_tt_retry(dev, 93)) return again;
        // Set last, after the setup commands, so that the sweep starts at the requested frequency;
        // state 100 then brings it inside the limits.
        vfo.frequency = dev->requested_vfo.frequency;
        state = UNIDEN_TT_STATE_SWEEP;
        return again;
    case 100:
        return sweep_begin_point(dev);
    case 101:
        sweep_tune_point(dev);
        state = 102;
        return d;
    case 102:
        // The lock-up time begins only after the tune command was answered or timed out, so the
        // squelch is not read while the receiver is still settling.
        state = 103;
        return dev->MinLockup;
    case 103:
        // Cleared before asking, so that state 104 sees only an answer to this "SQ"; without one
        // it comes back here and asks again.
        dev->link_control_1 &= ~UNIDEN_TT_REPLY_SQUELCH;
        return command(dev, "SQ\r", 104);
    case 104:
        if (!has_bits(dev, UNIDEN_TT_REPLY_SQUELCH)) {
            state = 103;
            return again;
        }
        dev->link_control_1 &= ~UNIDEN_TT_REPLY_SIGNAL;
        return command(dev, "SG\r", 105);
    case 105:
        // Goes back one state only. The squelch bit is still set there, so just the signal query
        // is repeated.
        if (!has_bits(dev, UNIDEN_TT_REPLY_SIGNAL)) {
            state = 104;
            return again;
        }
        return uniden_tt_sweep_reading(dev);

    case UNIDEN_TT_STATE_PASS_KEY:
        state = UNIDEN_TT_STATE_PASS_POLL;
        // The pass-through starts again after every transfer and reload: a scanner the
        // transfer left scanning keeps the call it may already have stopped on.
        if (uniden_tt_scanner_scanning(dev)) return 1;
        uniden_tt_send_text(dev, key_resume(dev));
        return key_wait_ms;
    case UNIDEN_TT_STATE_PASS_POLL: {
        // A break ends the pass-through only once no queued command waits for the scanner.
        const scan_engine* engine = uniden_tt_passthrough_engine(dev);
        if ((engine == nullptr || engine->deferred[0].op == 0) && dev->stop_request != 0)
            return end_on_break(dev);
        return long(uniden_tt_poll(dev));
    }

    case 140:
        send_frequency_command(dev, vfo.frequency);
        state = 141;
        return d;
    case 141:
        return command(dev, "MUA\r", 142);
    case 142:
    case 143:
    case 144:
    case 145: {
        if (dev->stop_request != 0) return end_on_break(dev);
        static const char* const polls[] = {"SQ\r", "SG\r", "WI\r", "MD\r"};
        // The four queries take turns in states 142 to 145 until a break. Answers are not checked,
        // so a lost one costs only its time-out and the next query follows.
        uniden_tt_send_text(dev, polls[state - 142]);
        state = state == 145 ? 142 : BYTE(state + 1);
        return d;
    }

    case 200:
        return raw_send(dev);
    case 201:
        return raw_check(dev);
    case 202:
        return uniden_tt_done(dev);

    default:
        // The upper bound of 9 covers the step the BCT8 reaches after its extra query.
        if (state >= UNIDEN_TT_STATE_PASS_START && state <= UNIDEN_TT_STATE_PASS_START + 9)
            return pass_start(dev, state);
        // A state nobody handles stops the machine instead of being run again.
        state = UNIDEN_TT_STATE_IDLE;
        return -1;
    }
}

WORD uniden_tt_start_command(device* dev, BYTE state) {
    return uniden_start_state(dev, state, uniden_tt_step);
}

void uniden_tt_copy_record(scan_vfo_record* to, const void* from) {
    // A null source leaves the record as it is, and the command then works with the values already
    // there. Any other source must hold a complete scan_vfo_record.
    if (from != nullptr) std::memcpy(to, from, sizeof *to);
}

WORD uniden_tt_start_raw_command(device* dev, scan_engine* engine, const char* text) {
    if (text == nullptr) return SCAN_E_BAD_ARGUMENT;
    scan_engine* bound = uniden_tt_passthrough_engine(dev);
    // During pass-through the text is queued behind the scanning for the bound engine; starting
    // the raw state here would replace the running pass-through state.
    if (uniden_raw_for_engine(bound, engine)) return uniden_tt_queue_raw_text(dev, bound, text);
    // A text the sent line cannot hold is refused whole: a cut command could do something else.
    char copy[UNIDEN_TT_LINE_SIZE];
    // Copied to a local buffer first, so a refused text leaves the lines and reply bits untouched.
    const WORD status = aor_copy_command(copy, sizeof copy, text);
    if (status != SCAN_OK) return status;
    // Empties the reply line, so an answer left from an earlier command can't be taken for the
    // answer to this one.
    std::memset(dev->line_buffers, 0, UNIDEN_TT_LINE_SIZE);
    dev->link_control_1 &= ~UNIDEN_TT_REPLY_ANY;
    std::memcpy(uniden_tt_sent_line(dev), copy, sizeof copy);
    dev->transmit_index = 0;
    return uniden_tt_start_command(dev, UNIDEN_TT_STATE_RAW);
}

WORD on_break(device* dev) {
    const BYTE s = dev->driver_state;
    // Only the sweep, monitor and pass-through ranges take a break. In states below 90, for
    // example in the middle of a memory write, and in raw states 200 to 202 nothing is set and the
    // command runs to its end. The range 120 to 138 also records that it was interrupted.
    if (s >= 120 && s <= 138) {
        driver_area_byte(dev, UNIDEN_TT_AREA_INTERRUPTED) = 255;
        dev->stop_request = 255;
    } else if ((s >= 90 && s <= 109) || (s >= 110 && s <= 198) || (s >= 210 && s <= 249)) {
        dev->stop_request = 255;
    }
    return SCAN_OK;
}

WORD hook_sample_with_cleared_id(device* dev, scan_engine* engine) {
    if (engine != nullptr) std::memset(&engine->current.id, 0, sizeof engine->current.id);
    return WORD(uniden_tt_hook_sample(dev, engine));
}

} // namespace

// ---- Field accessors -----------------------------------------------------------------------

DWORD uniden_tt_options(const device* dev) {
    return driver_area_dword(dev, UNIDEN_TT_AREA_OPTION_BITS);
}

void uniden_tt_set_options(device* dev, DWORD options) {
    driver_area_set_dword(dev, UNIDEN_TT_AREA_OPTION_BITS, options);
}

BYTE uniden_tt_kind(const device* dev) {
    return driver_area_byte(dev, UNIDEN_TT_AREA_MODEL_KIND);
}

BYTE uniden_tt_current_bank(const device* dev) {
    return dev->live_byte_5;
}

void uniden_tt_set_current_bank(device* dev, BYTE bank) {
    dev->live_byte_5 = bank;
}

BYTE uniden_tt_mode_code(const device* dev) {
    return dev->live_byte_6;
}

bool uniden_tt_scanner_scanning(const device* dev) {
    // Each mode table maps the reported value 0 to code 0, so this test holds for every kind that
    // has a table.
    return uniden_tt_mode_code(dev) == 0;
}

char* uniden_tt_lcd_row(device* dev, std::size_t row) {
    // The row number wraps, so a row past the last one comes out at the top again and the pointer
    // stays inside the display area.
    return reinterpret_cast<char*>(dev->other_settings_2750 + UNIDEN_TT_LCD_AT +
                                   (row % UNIDEN_TT_LCD_ROWS) * UNIDEN_TT_LCD_ROW_SIZE);
}

void uniden_tt_clear_lcd(device* dev) {
    std::memset(uniden_tt_lcd_row(dev, 0), 0, UNIDEN_TT_LCD_ROWS * UNIDEN_TT_LCD_ROW_SIZE);
}

static_assert(UNIDEN_TT_LCD_AT + UNIDEN_TT_LCD_ROWS * UNIDEN_TT_LCD_ROW_SIZE <=
              sizeof(device::other_settings_2750));
static_assert(UNIDEN_TT_AREA_SIZE <= sizeof(device::driver_area));
// These fields have fixed places in the record. A layout change that moves them stops the build
// here.
static_assert(offsetof(device, driver_area) + UNIDEN_TT_AREA_US_NUMBER == 216);
static_assert(offsetof(device, driver_area) + UNIDEN_TT_AREA_HA_FLAG == 251);
static_assert(offsetof(device, driver_area) + UNIDEN_TT_AREA_HW_VALUE == 253);
static_assert(offsetof(device, driver_area) + UNIDEN_TT_AREA_HP_ALERT == 254);
static_assert(offsetof(device, live_byte_5) == 4185 && offsetof(device, live_byte_6) == 4186);

char* uniden_tt_reply_line(device* dev) {
    return reinterpret_cast<char*>(dev->line_buffers);
}

char* uniden_tt_sent_line(device* dev) {
    return reinterpret_cast<char*>(dev->line_buffers) + UNIDEN_TT_LINE_SIZE;
}

BYTE uniden_tt_bank_of_memory(const device* dev, DWORD number) {
    // Memories count from 1: with 100 per bank, 100 is in bank 0 and 101 in bank 1. Number 0 goes
    // to bank 9, which is also where 1000 falls, and both are sent as "000". A bank size of 0
    // takes the same exit and so avoids a division by zero.
    const BYTE per_bank = driver_area_byte(dev, UNIDEN_TT_AREA_BANK_SIZE);
    if (number == 0 || per_bank == 0) return 9;
    return BYTE((number - 1) / per_bank);
}

bool uniden_tt_kind_of_type(BYTE radio_type, BYTE* kind, BYTE* bank_size) {
    // `kind` and `bank_size` are written only on a match; uniden_tt_open relies on that for its
    // preset values and ignores the result.
    for (const type_model& model : type_models)
        if (model.type == radio_type) {
            *kind = model.kind;
            *bank_size = model.bank_size;
            return true;
        }
    return false;
}

BYTE uniden_tt_mode_code_of(BYTE kind, unsigned value, BYTE current) {
    const mode_table* table = mode_table_of(kind);
    // The modulo keeps any reported number inside the table: 24 on a BC895 is read as entry 24 %
    // 18 = 6.
    return table != nullptr ? table->codes[value % table->length] : current;
}

DWORD uniden_tt_reply_timeout(const device* dev) {
    return dev->ConnectType == 2 ? UNIDEN_TT_NETWORK_REPLY_TIMEOUT_MS : UNIDEN_TT_REPLY_TIMEOUT_MS;
}

// ---- Command texts -------------------------------------------------------------------------

DWORD uniden_tt_round_frequency(DWORD hz) {
    // The 12.5 kHz raster applies from 108 up to but not including 137 MHz and from 225 MHz up;
    // everything else uses 5 kHz.
    const bool raster_12k5 = (hz >= 108000000u && hz < 137000000u) || hz >= 225000000u;
    if (!raster_12k5) {
        const DWORD r = hz % 5000;
        // Rounds to the nearest 5 kHz with the middle going up: 146522400 becomes 146520000 and
        // 146522500 becomes 146525000.
        return r < 2500 ? hz - r : hz - r + 5000;
    }
    // The scanners' 12.5 kHz raster has a point half-way (6125 Hz, not 6250 Hz), as they take it.
    const DWORD r = hz % 12500;
    // The result does not exceed the input here: 460018750 leaves a remainder of 6250 and becomes
    // 460012500 + 6125 = 460018625.
    return r < 6125 ? hz - r : hz - r + 6125;
}

std::size_t uniden_tt_format_tune(BYTE kind, DWORD hz, char* out, std::size_t capacity) {
    if (out == nullptr) return 0;
    // Whole megahertz and hundreds of hertz are printed as two four-digit fields; anything below
    // 100 Hz is dropped and nothing is rounded. 146520000 Hz gives "RF01465200", with " 10K" added
    // on a kind that takes suffixes.
    const unsigned mhz = unsigned(hz / 1000000);
    const unsigned hundreds = unsigned((hz % 1000000) / 100);
    const bool suffix = kinds_2_4_to_7(kind);
    if (!suffix)
        return uniden_tt_checked(std::snprintf(out, capacity, "RF%04u%04u\r", mhz, hundreds), capacity);
    const bool kinds67 = kind == UNIDEN_TT_KIND_BC796 || kind == UNIDEN_TT_KIND_BC296;
    int text = -1;
    for (const step_suffix& step : step_suffixes)
        if ((kinds67 || !step.kinds67_only) && hz % step.hz == 0) {
            text = step.text;
            break;
        }
    // For 146521000 Hz on a BC780 both 5000 and 7500 leave 1000, and the strict comparison keeps
    // the first, "5K". The 5000 entry is open to every kind, so an index is found before the text
    // is looked up.
    if (text < 0) {
        DWORD best = 0xFFFFFFFF;
        for (const step_suffix& step : nearest_suffixes)
            if ((kinds67 || !step.kinds67_only) && hz % step.hz < best) {
                best = hz % step.hz;
                text = step.text;
            }
    }
    return uniden_tt_checked(
        std::snprintf(out, capacity, "RF%04u%04u %s\r", mhz, hundreds, uniden_tt_step_texts[text]), capacity);
}

std::size_t uniden_tt_format_frequency_command(DWORD hz, char* out, std::size_t capacity) {
    if (out == nullptr) return 0;
    // In units of 100 Hz the largest DWORD is 42949672, eight digits, so the modulo below doesn't
    // change the value. 146522600 Hz is first rounded and comes out as "RF01465250".
    const unsigned units = unsigned(uniden_tt_round_frequency(hz) / 100);
    return uniden_tt_checked(std::snprintf(out, capacity, "RF%08u\r", units % 100000000u), capacity);
}

std::size_t uniden_tt_format_tone(BYTE kind, DWORD id_value, char* out, std::size_t capacity) {
    // These kinds have no tone command. The 0 means there is nothing to send, and
    // uniden_tt_send_tone passes that on as 1.
    if (out == nullptr || kind == UNIDEN_TT_KIND_BC245 || kind == UNIDEN_TT_KIND_PRO2052 ||
        kind == UNIDEN_TT_KIND_BCT8)
        return 0;
    const unsigned index = uniden_tt_tone_index(id_value);
    // Index 7 is sent as "CS007" or "CS07". The two-digit form keeps only the last two digits.
    const int length = kinds_2_4_to_7(kind)
                           ? std::snprintf(out, capacity, "CS%03u\r", index)
                           : std::snprintf(out, capacity, "CS%u%u\r", (index / 10) % 10, index % 10);
    return uniden_tt_checked(length, capacity);
}

std::size_t uniden_tt_format_memory_program(DWORD channel, DWORD hz, char* out, std::size_t capacity) {
    if (out == nullptr) return 0;
    // The frequency is rounded as for a direct tune, and the memory number keeps its last three
    // digits: memory 12 at 146520000 Hz gives "PM012 01465200".
    const unsigned units = unsigned(uniden_tt_round_frequency(hz) / 100);
    return uniden_tt_checked(
        std::snprintf(out, capacity, "PM%03u %08u\r", unsigned(channel % 1000), units % 100000000u),
        capacity);
}

std::size_t uniden_tt_format_step(DWORD step, char* out, std::size_t capacity) {
    if (out == nullptr) return 0;
    const char* command = nullptr;
    // 15000 Hz is a multiple of 7500 and gives "ST 7.5"; 8000 Hz has no divisor in the table and
    // takes the next larger size, "ST 10". 26000 Hz has neither a divisor nor a size large enough,
    // so the answer is 0 and the sweep setup sends no step.
    for (const sweep_step& candidate : sweep_steps)
        if (step % candidate.hz == 0) {
            command = candidate.command;
            break;
        }
    if (command == nullptr)
        for (const sweep_step& candidate : sweep_sizes)
            if (step <= candidate.hz) {
                command = candidate.command;
                break;
            }
    if (command == nullptr) return 0;
    return uniden_tt_checked(std::snprintf(out, capacity, "%s", command), capacity);
}

// ---- Sending -------------------------------------------------------------------------------

int uniden_tt_send_char(device* dev, BYTE byte) {
    // Queues one byte for the port and mirrors it in the sent line. The carriage return closes the
    // command: it adds the pause and starts the wait for an answer. Answers nonzero when the port
    // refused the byte or there is no port.
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return 1;
    const int refused = port_tx_put(&slot->snapshot, port_item((PORT_ITEM_KIND_DATA << 8) | byte));
    char* sent = uniden_tt_sent_line(dev);
    WORD index = dev->transmit_index;
    if (index >= UNIDEN_TT_LINE_SIZE) index = UNIDEN_TT_LINE_SIZE - 1;
    if (byte == '\r') {
        // The pause item carries its milliseconds in the low byte.
        if (dev->CmdDelay != 0)
            port_tx_put(&slot->snapshot,
                        port_item(PORT_ITEM_PAUSE + (dev->CmdDelay > 255 ? 255 : dev->CmdDelay)));
        // From here on a reply is owed, and reply_flag at 0 is what uniden_tt_retry and raw_check
        // look at. The return itself is not kept, so after "SQ\r" the line holds "SQ" until the
        // next command overwrites it from index 0.
        driver_area_byte(dev, UNIDEN_TT_AREA_AWAITING_REPLY) = 255;
        dev->reply_flag = 0;
        sent[index] = 0;
        dev->transmit_index = 0;
        return refused;
    }
    // The last place is kept for the terminator. Bytes beyond it still go to the port but are
    // missing from the mirrored line.
    if (index < UNIDEN_TT_LINE_SIZE - 1) {
        sent[index] = char(byte);
        ++index;
    }
    sent[index] = 0;
    dev->transmit_index = index;
    return refused;
}

int uniden_tt_send_text(device* dev, const char* text) {
    int refused = 0;
    // A refused byte doesn't stop the rest; the result tells whether any was refused. An empty
    // text sends nothing and leaves the reply flags as they were.
    for (std::size_t i = 0; text[i] != 0 && i < UNIDEN_TT_LINE_SIZE; ++i)
        refused |= uniden_tt_send_char(dev, BYTE(text[i]));
    return refused;
}

// Answers 1 when this kind has no tone command and 0 when one was sent, so the caller knows
// whether an answer is due.
int uniden_tt_send_tone(device* dev, const scan_vfo_record* record) {
    char text[16];
    if (uniden_tt_format_tone(uniden_tt_kind(dev), record->id.value, text, sizeof text) == 0) return 1;
    uniden_tt_send_text(dev, text);
    return 0;
}

// ---- Open, step, entry ---------------------------------------------------------------------

WORD uniden_tt_open(device* dev) {
    BYTE kind = UNIDEN_TT_KIND_UNKNOWN;
    BYTE bank_size = 30;
    uniden_tt_kind_of_type(dev->Type, &kind, &bank_size);
    driver_fill_defaults(dev, uniden_tt_defaults);
    dev->driver_bytes[0] = '\n';
    dev->driver_bytes[1] = '\r';
    port_slot* slot = device_port_slot(dev);
    // Without a port the open ends here, before the driver area is cleared or any step is armed.
    if (slot == nullptr) return SCAN_E_NO_PORT;
    // A reopened record starts afresh: nothing of the last connection counts as a reply.
    std::memset(dev->driver_area, 0, UNIDEN_TT_AREA_SIZE);
    // Has to follow the memset, which would wipe the kind and bank size again.
    driver_area_byte(dev, UNIDEN_TT_AREA_MODEL_KIND) = kind;
    driver_area_byte(dev, UNIDEN_TT_AREA_BANK_SIZE) = bank_size;
    dev->link_control_1 = 0;
    dev->receive_index = 0;
    dev->transmit_index = 0;
    port_set_receive_callbacks(slot, uniden_tt_receive, nullptr, dev);
    dev->capability_word |= supported_systems;
    std::memset(&dev->current_id, 0, sizeof dev->current_id);
    dev->status_word = 1;
    dev->driver_state = UNIDEN_TT_STATE_HANDSHAKE;
    dev->sample_counter = 0;
    // A step still pending from an earlier use of the record is dropped before the handshake is
    // armed. SCAN_OK means only that the handshake was scheduled, not that the scanner has
    // answered.
    device_step_cancel(dev);
    uniden_tt_arm(dev, open_first_step_ms);
    return SCAN_OK;
}

void uniden_tt_step(timer_node*, void* user_data) {
    device* dev = static_cast<device*>(user_data);
    // The timer that called this has fired, so its handle is forgotten before a state runs and a
    // new timer is armed.
    dev->timer_node = 0;
    // A handful of immediate state changes at most; the bound keeps a malformed state from
    // spinning the port thread.
    for (int turn = 0; turn < 8; ++turn) {
        const long delay = uniden_tt_run_state(dev);
        if (delay == -2) continue;
        if (delay >= 0) uniden_tt_arm(dev, DWORD(delay));
        return;
    }
    // After eight immediate changes in a row the thread gets a millisecond for other work, and the
    // machine then carries on from its current state.
    uniden_tt_arm(dev, 1);
}

WORD uniden_tt_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    // What `pointer` means depends on the operation: a VFO record, a command text, an engine
    // command block or a plain number.
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    switch (op) {
    case DRV_OPEN:
        return uniden_tt_open(dev);
    case DRV_CLOSE:
        // Nothing may run on a record whose slot is being freed.
        dev->driver_state = UNIDEN_TT_STATE_IDLE;
        // The idle state and the cancelled timer come first, so no step can run while the queued
        // raw texts are released and the engine is detached.
        device_step_cancel(dev);
        uniden_raw_texts_release(dev);
        driver_area_set_word(dev, UNIDEN_TT_AREA_ENGINE_HANDLE, 0);
        return SCAN_OK;
    case DRV_EPILOG:
        return uniden_tt_start_command(dev, UNIDEN_TT_STATE_IDLE);
    case DRV_MEM_READ:
    case DRV_MEM_TO_VFO:
        uniden_tt_copy_record(&dev->current_vfo, pointer);
        return uniden_tt_start_command(dev, UNIDEN_TT_STATE_MEM_READ);
    case DRV_MEM_WRITE:
    case DRV_VFO_TO_MEM:
        uniden_tt_copy_record(&dev->current_vfo, pointer);
        return uniden_tt_start_command(dev, UNIDEN_TT_STATE_MEM_WRITE);
    case DRV_VFO_READ:
        // The record is what the replies keep up to date; the caller's buffer is only filled from
        // it (a copy the other way would hand the caller back its own buffer).
        return uniden_tt_start_command(dev, UNIDEN_TT_STATE_VFO_READ);
    case DRV_VFO_WRITE:
        // During pass-through the scanner is not tuned directly. The record becomes the request,
        // and the engine is told to change to follow mode; the answer is SCAN_OK whatever that
        // command returns.
        if (scan_engine* bound = uniden_tt_passthrough_engine(dev)) {
            uniden_tt_copy_record(&dev->requested_vfo, pointer);
            engine_command_block command{};
            command.op = BYTE(ECMD_SET_MODE);
            command.arg = SCAN_MODE_FOLLOW;
            uniden_tt_engine_command(dev, bound, &command);
            return SCAN_OK;
        }
        uniden_tt_copy_record(&dev->current_vfo, pointer);
        return uniden_tt_start_command(dev, UNIDEN_TT_STATE_VFO_WRITE);
    case DRV_SPECTRUM:
        // The sweep reads its limits, step and counts from requested_vfo throughout, because
        // current_vfo moves along with the measured point.
        uniden_tt_copy_record(&dev->requested_vfo, pointer);
        return uniden_tt_start_command(dev, UNIDEN_TT_STATE_SWEEP_SETUP);
    case DRV_OP_8:
        return SCAN_E_NOT_SUPPORTED;
    case DRV_CHECK_FREQ:
        return uniden_check_frequency(dev, engine, static_cast<scan_vfo_record*>(pointer));
    case DRV_STOP:
        // A stop leaves a bound pass-through running; that one is ended by a break, which its poll
        // state tests.
        if (uniden_tt_passthrough_engine(dev) == nullptr) {
            dev->driver_state = UNIDEN_TT_STATE_IDLE;
            device_step_cancel(dev);
        }
        return SCAN_OK;
    case DRV_MONITOR:
        uniden_tt_copy_record(&dev->current_vfo, pointer);
        return uniden_tt_start_command(dev, UNIDEN_TT_STATE_MONITOR);
    case DRV_RAW_COMMAND:
        return uniden_tt_start_raw_command(dev, engine, static_cast<const char*>(pointer));
    case DRV_BREAK:
        return on_break(dev);
    case DRV_CONTROL:
        return SCAN_OK;
    case DRV_TRUNK_WATCH:
        // The pointer carries a number here and is not dereferenced.
        uniden_tt_trunk_watch(dev, DWORD(reinterpret_cast<std::uintptr_t>(pointer)));
        return SCAN_OK;
    case DRV_ENGINE_STEP:
        return uniden_tt_engine_step(dev, engine, pointer);
    case DRV_ENGINE_COMMAND:
        return uniden_tt_engine_command(dev, engine, static_cast<engine_command_block*>(pointer));
    case DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_SETTLE:
        // 0xFFFF is also what the hook's busy answer becomes when cut to a WORD, so a missing
        // record reads as not ready.
        if (pointer == nullptr) return 0xFFFF;
        return WORD(uniden_tt_hook_channel(dev, engine, static_cast<scan_vfo_record*>(pointer)));
    case DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_CONFIRM:
        return hook_sample_with_cleared_id(dev, engine);
    case DRV_SCAN_MODE_BASE + SCAN_MODE_HIT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_HANG:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_FOLLOW:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_TONE_WAIT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_TONE_RECHECK:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_QUALIFY:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_LEVEL_WINDOW:
        if (engine != nullptr && engine->kind == ENGINE_KIND_MEAS)
            return WORD(uniden_tt_hook_measure_meas(dev, engine));
        return WORD(uniden_tt_hook_measure(dev, engine));
    case DRV_SECOND_MODE_BASE + SCAN_MODE_HIT:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_FOLLOW:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_TONE_WAIT:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_TONE_RECHECK:
        return WORD(uniden_tt_hook_second(dev));
    default:
        return SCAN_OK;
    }
}

// ---- Scan hooks ----------------------------------------------------------------------------

DWORD uniden_tt_hook_channel(device* dev, scan_engine* engine, scan_vfo_record* block) {
    constexpr DWORD busy = 0xFFFFFFFF;
    // The channel change takes several calls, each sending at most one command and answering busy.
    // First the frequency goes out, then the tone, and once both match and no answer is due the
    // last call resets the readings and returns 0.
    if (dev->driver_state != UNIDEN_TT_STATE_IDLE || awaiting(dev)) return busy;
    scan_vfo_record& current = dev->current_vfo;
    if (block->frequency != current.frequency) {
        send_tune(dev, block->frequency);
        // Stored as soon as the command is sent, so the next call finds the frequencies equal and
        // moves on to the tone.
        current.frequency = block->frequency;
        return busy;
    }
    const BYTE kind = uniden_tt_kind(dev);
    // A BC245 is not compared at all, and a BC895 only once the handshake has sent "SI". On the
    // other kinds a different tone value or system leads to the tone step.
    const bool checks_tone =
        kind != UNIDEN_TT_KIND_BC245 &&
        (kind != UNIDEN_TT_KIND_BC895 || driver_area_byte(dev, UNIDEN_TT_AREA_MODEL_ASKED) != 0);
    if (checks_tone && (current.id.value != block->id.value || current.id.system != block->id.system)) {
        uniden_tt_send_tone(dev, block);
        // Copied even when uniden_tt_send_tone had nothing to send; otherwise a kind without a
        // tone command would find the same difference on each call and stay busy.
        std::memcpy(&current.id, &block->id, sizeof current.id);
        return busy;
    }
    std::memcpy(&current, block, sizeof current);
    const DWORD now = engine_tick_now();
    // Readings, reply bits and the poll turn belong to the old channel and are cleared, so the
    // first sample can't report its signal.
    driver_area_byte(dev, UNIDEN_TT_AREA_SAMPLE) = 0;
    dev->squelch_open = 0;
    dev->signal = 0;
    dev->link_control_1 = 0;
    dev->link_control_2 = 0;
    driver_area_byte(dev, UNIDEN_TT_AREA_POLL_TURN) = 0;
    driver_area_set_dword(dev, UNIDEN_TT_AREA_LAST_POLL_TICK, now);
    std::memset(&dev->current_id, 0, sizeof dev->current_id);
    dev->status_word = 1;
    // The engine's first sample waits for the channel's lock-up time.
    if (engine != nullptr) engine->next_sample_tick = now + block->lockup;
    return 0;
}

namespace {

void uniden_tt_send_poll(device* dev, const char* command, DWORD now) {
    uniden_tt_send_text(dev, command);
    driver_area_set_dword(dev, UNIDEN_TT_AREA_LAST_POLL_TICK, now);
}

// The idle poll of the sample hooks. `squelch_only` keeps to "SQ" (measurement engines).
void hook_poll(device* dev, scan_engine* engine, bool squelch_only) {
    // Outside the idle state a command sequence is using the line, and a poll in between would
    // disturb its replies.
    if (dev->driver_state != UNIDEN_TT_STATE_IDLE) return;
    const DWORD now = engine_tick_now();
    DWORD last = driver_area_dword(dev, UNIDEN_TT_AREA_LAST_POLL_TICK);
    // A stored tick that lies ahead of now would make the unsigned difference huge and the poll
    // look overdue at once; starting again from now avoids that.
    if (TickBefore(now, last)) {
        last = now;
        driver_area_set_dword(dev, UNIDEN_TT_AREA_LAST_POLL_TICK, now);
    }
    if (awaiting(dev)) {
        // Whichever poll went unanswered, "SQ" is what gets sent again. At exactly 250 ms it still
        // waits.
        if (now - last > poll_reply_overdue_ms) uniden_tt_send_poll(dev, "SQ\r", now);
        return;
    }
    const BYTE mode = engine != nullptr ? engine->mode : 0;
    // While observations are being counted only the squelch matters, so "SQ" follows each answer
    // without a pause until ObsReqd is reached. In the other modes "SQ", "WI" and "SG" take turns,
    // more than 200 ms apart.
    const bool counting = squelch_only || mode < SCAN_MODE_HIT || mode == SCAN_MODE_LEVEL_WINDOW;
    if (counting) {
        if (dev->sample_counter < dev->ObsReqd) uniden_tt_send_poll(dev, "SQ\r", now);
        return;
    }
    if (now - last <= poll_interval_ms) return;
    static const char* const turns[] = {"SQ\r", "WI\r", "SG\r"};
    BYTE& turn = driver_area_byte(dev, UNIDEN_TT_AREA_POLL_TURN);
    uniden_tt_send_poll(dev, turns[turn % 3], now);
    turn = BYTE((turn + 1) % 3);
}

// A squelch reply taken by a sample hook: one observation more, and one with the squelch open
// when it is. False for a closed squelch.
bool count_squelch_reply(device* dev) {
    // Taking the bit away uses up the reply, so one answer counts as one observation however often
    // the hook is called.
    dev->link_control_1 &= ~UNIDEN_TT_REPLY_SQUELCH;
    WORD observations = dev->sample_counter;
    aor_count_up(&observations);
    dev->sample_counter = observations;
    if (dev->squelch_open == 0) return false;
    WORD open = dev->squelch_sample_counter;
    aor_count_up(&open);
    dev->squelch_sample_counter = open;
    return true;
}

} // namespace

DWORD uniden_tt_hook_measure(device* dev, scan_engine* engine) {
    // The sample lives in the driver area between calls, so a call without a new reply returns the
    // last value.
    BYTE& sample = driver_area_byte(dev, UNIDEN_TT_AREA_SAMPLE);
    if (has_bits(dev, UNIDEN_TT_REPLY_SQUELCH)) {
        // A closed squelch answers 0 immediately; the next poll waits for the following call.
        if (!count_squelch_reply(dev)) {
            sample = 0;
            return 0;
        }
        // The squelch is open but no level has come in yet; 1 stands in so that the result is not
        // taken for a closed squelch.
        if (sample == 0) sample = 1;
    }
    if (has_bits(dev, UNIDEN_TT_REPLY_SIGNAL)) {
        dev->link_control_1 &= ~UNIDEN_TT_REPLY_SIGNAL;
        // An open squelch with a level of 0 still gives 1, so 0 always means closed.
        sample = dev->squelch_open != 0 ? (dev->signal != 0 ? dev->signal : 1) : 0;
        if (engine != nullptr) aor_fold_reading(engine, sample);
    }
    hook_poll(dev, engine, false);
    return sample;
}

DWORD uniden_tt_hook_sample(device* dev, scan_engine* engine) {
    uniden_tt_hook_measure(dev, engine);
    // Answers 1 while more squelch observations are needed and 0 once ObsReqd is reached; the
    // sample itself is left in the driver area.
    return dev->sample_counter < dev->ObsReqd ? 1 : 0;
}

DWORD uniden_tt_hook_measure_meas(device* dev, scan_engine* engine) {
    BYTE& sample = driver_area_byte(dev, UNIDEN_TT_AREA_SAMPLE);
    const WORD wanted = dev->ObsReqd;
    // With enough observations the result stands and no further poll goes out.
    if (dev->sample_counter >= wanted) return sample;
    if (has_bits(dev, UNIDEN_TT_REPLY_SQUELCH)) {
        if (!count_squelch_reply(dev)) {
            sample = 0;
            // A closed squelch is not averaged in. The engine gets zero for all its levels and the
            // full observation count.
            if (engine != nullptr) {
                engine->avg_signal = 0;
                engine->signal_sum = 0;
                engine->signal_min = 0;
                engine->signal_max = 0;
                engine->signal_obs = wanted;
            }
            return 0;
        }
        // This hook polls only "SQ", so the level is whatever dev->signal holds at that moment,
        // with 1 in place of 0.
        sample = dev->signal != 0 ? dev->signal : 1;
        if (engine != nullptr) aor_measure_reading(engine, sample);
        // The last reading needed has just been taken, so no poll follows whose answer nobody
        // would use.
        if (dev->sample_counter >= wanted) return sample;
    }
    hook_poll(dev, engine, true);
    return sample;
}

DWORD uniden_tt_hook_second(device* dev) {
    return dev->current_id.value;
}
