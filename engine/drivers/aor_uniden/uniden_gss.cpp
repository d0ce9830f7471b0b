// The Uniden GSS scanner driver: entry, open, receive, sending, the command state machine,
// the sweep, the pass-through poll cycle and the scan hooks.
#include "drivers/aor_uniden/uniden_gss.h"
#include "engine/device_fields.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_table.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_layer.h"
#include "core/port_slot.h"
#include "core/scan_commands.h"
#include "core/scan_core.h"
#include "core/scan_history.h"
#include "core/timer_queue.h"
#include "core/trace.h"
#include "drivers/aor_uniden/aor_common.h"
#include "win/clock.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// ---- State kept beside the record --------------------------------------------------------------

struct gss_side_state {
    // Null marks a free place; uniden_gss_side claims it by writing the device here.
    const device* owner = nullptr;
    // True from a successful uniden_gss_allocate_systems until the list is freed or the device
    // released. Without it uniden_gss_systems hands out no pointer.
    bool has_systems = false;
    std::vector<gss_system_entry> systems;
    char display[GSS_DISPLAY_LINES][32] = {};
    WORD qsl[2][GSS_QSL_WORDS] = {};
};

namespace {

// Ten devices at most are open; the rest serve records that tests drive without a slot.
gss_side_state sides[2 * SCAN_MAX_DEVICES];

constexpr DWORD reply_wait_ms = 1500;
constexpr DWORD network_reply_wait_ms = 15000;
constexpr DWORD retry_ms = 500;
constexpr DWORD raw_first_wait_ms = 30000;
constexpr DWORD uniden_gss_sweep_min_sample_delay = 40;
constexpr BYTE default_volume = 11;
constexpr BYTE uniden_gss_default_squelch = 2;
constexpr DWORD engine_step_ms = 50;
constexpr BYTE unknown_model_tries = 3;

constexpr driver_model_defaults uniden_gss_defaults = {57600, 3, 1, 40, 60, 0, 5, 50, 100, 2, 10000000};

DWORD link_flags(const device* dev) {
    return dev->link_control_1;
}

void clear_flags(device* dev, DWORD bits) {
    dev->link_control_1 &= ~bits;
}

DWORD uniden_gss_reply_wait(const device* dev) {
    return dev->ConnectType == 2 ? network_reply_wait_ms : reply_wait_ms;
}

void uniden_gss_done(device* dev) {
    device_command_done(dev);
}

// Saturating count of a packed counter field.
WORD counted(WORD value) {
    // The helper writes through a pointer, so it gets the address of this local copy and not that
    // of a packed field, which may be misaligned.
    aor_count_up(&value);
    return value;
}

DWORD firmware(const device* dev) {
    return driver_area_dword(dev, GSS_AREA_FIRMWARE);
}

// Sends `format` with one number.
void send_number(device* dev, const char* format, unsigned long value) {
    char text[48];
    // A result longer than 47 characters would be cut and lose the closing CR, without which
    // uniden_gss_putc never ends the command. A new format has to leave room for its number.
    std::snprintf(text, sizeof text, format, value);
    uniden_gss_send(dev, text);
}

// ---- The "QSC" tune --------------------------------------------------------------------------

const char* qsc_mode(BYTE modulation) {
    // Each text brings its own comma because send_qsc_tune puts the attenuation digit right behind
    // it. A modulation not listed here goes out as FM.
    switch (modulation) {
    case MOD_AM:
    case MOD_USB:
    case MOD_LSB:
    case MOD_SSB:
    case MOD_AM_N:
    case MOD_AM_SYN:
    case MOD_AM_W:
        return "AM,";
    case MOD_FM_W:
        return "WFM,";
    case MOD_FM_N:
        return "NFM,";
    default:
        return "FM,";
    }
}

void send_qsc_tune(device* dev, const scan_vfo_record& vfo, DWORD frequency) {
    char text[64];
    // The scanner gets units of 100 Hz, padded to eight digits: 162550000 becomes 01625500, and a
    // remainder below 100 Hz is dropped. In FM without attenuation the command starts with
    // QSC,01625500,AUTO,FM,0.
    std::snprintf(text, sizeof text, "QSC,%08lu,AUTO,%s%s", static_cast<unsigned long>(frequency / 100),
                  qsc_mode(vfo.modulation), vfo.attenuation != 0 ? "1,,,,,,\r" : "0,,,,,,\r");
    uniden_gss_send(dev, text);
}

void send_qsc_point(device* dev, DWORD frequency) {
    // The fields behind the frequency stay blank. The sweep uses this form for its points, after
    // GSS_STATE_SWEEP_START has sent mode and attenuation once.
    send_number(dev, "QSC,%08lu,,,,,,,,,\r", frequency / 100);
}

void send_volume(device* dev) {
    // The mark is cleared and the level copied to current_vfo before any answer is known, so a
    // lost reply does not make the level go out again.
    driver_area_byte(dev, GSS_AREA_VOLUME_PENDING) = 0;
    dev->current_vfo.volume = driver_area_byte(dev, GSS_AREA_VOLUME);
    send_number(dev, "VOL,%lu\r", driver_area_byte(dev, GSS_AREA_VOLUME));
}

void send_squelch(device* dev) {
    driver_area_byte(dev, GSS_AREA_SQUELCH_PENDING) = 0;
    dev->current_vfo.squelch_level = driver_area_byte(dev, GSS_AREA_SQUELCH);
    send_number(dev, "SQL,%lu\r", driver_area_byte(dev, GSS_AREA_SQUELCH));
}

// ---- Identification ----------------------------------------------------------------------------

// A scanner that names another model than the one configured: identification ends at once with
// the reason in the done message, so the open does not run into its time-out.
void end_identification_wrong_model(device* dev) {
    trace_write("GSS MODEL", "wrong model", driver_area_byte(dev, GSS_AREA_MODEL));
    device_command_failed(dev, SCAN_E_WRONG_TYPE);
}

// ---- Sweep -------------------------------------------------------------------------------------

// State 100: the next point, or the end of the sweep (answers false).
bool uniden_gss_begin_sweep_point(device* dev) {
    // The request is cleared as it is obeyed. Left set, it would end the next command that looks
    // at it.
    if (dev->stop_request != 0) {
        dev->stop_request = 0;
        return false;
    }
    scan_vfo_record& vfo = dev->current_vfo;
    if (vfo.frequency < vfo.low_limit) vfo.frequency = vfo.low_limit;
    // high_limit itself is not swept. A frequency that reaches it goes back to low_limit in either
    // case; lockout_counter then decides whether the sweep ends here or starts another pass from
    // that frequency.
    if (vfo.frequency >= vfo.high_limit) {
        vfo.frequency = vfo.low_limit;
        if (vfo.lockout_counter == 0) return false; // sweep repeat
    }
    // The hang is the delay before a point is read again, so a shorter one is raised to 40 ms, in
    // the record itself.
    if (vfo.hang < uniden_gss_sweep_min_sample_delay) vfo.hang = WORD(uniden_gss_sweep_min_sample_delay);
    dev->sample_counter = 0;
    clear_flags(dev, GSS_FLAG_RECEPTION | GSS_FLAG_NEW_SIGNAL);
    std::memset(&dev->event_being_built, 0, sizeof dev->event_being_built);
    dev->event_being_built.frequency = vfo.frequency;
    // After the memset the minimum would be 0, and no reading could go below that; it has to start
    // at the top.
    dev->event_being_built.signal_min = 255;
    send_qsc_point(dev, vfo.frequency);
    return true;
}

// State 101. Answers the delay, or -1 when the step is to run state 100 at once.
long uniden_gss_sweep_reading(device* dev) {
    BYTE& state = dev->driver_state;
    const DWORD frequency = dev->event_being_built.frequency;
    // No new signal since the last question: the same point is asked for again. Nothing limits
    // these repeats but a break, which the caller checks before each reading.
    if ((link_flags(dev) & GSS_FLAG_NEW_SIGNAL) == 0) {
        send_qsc_point(dev, frequency);
        return long(uniden_gss_reply_wait(dev));
    }
    clear_flags(dev, GSS_FLAG_NEW_SIGNAL);
    dev->sample_counter = counted(dev->sample_counter);
    // With ObsReqd at 2 the first reading raises the counter to 1 and asks again; the second
    // raises it to 2 and goes on to aor_sweep_take_reading.
    if (dev->sample_counter < dev->ObsReqd) {
        send_qsc_point(dev, frequency);
        return long(uniden_gss_reply_wait(dev));
    }
    if (!aor_sweep_take_reading(dev)) {
        // The reading was not final. Both flags are cleared so that the next one must come from a
        // new reply, and after the hang GSS_STATE_SWEEP_AGAIN asks for the frequency in
        // event_being_built once more.
        clear_flags(dev, GSS_FLAG_RECEPTION | GSS_FLAG_NEW_SIGNAL);
        state = GSS_STATE_SWEEP_AGAIN;
        return dev->current_vfo.hang;
    }
    state = GSS_STATE_SWEEP_POINT;
    // A level set during the sweep goes out here, between two points, and its reply is waited for
    // before the next point is tuned.
    if (uniden_gss_send_pending_level(dev)) return long(uniden_gss_reply_wait(dev));
    return -1;
}

// ---- The step machine --------------------------------------------------------------------------

// Runs one state; answers the delay to the next step, or -1 when the machine stops.
// *again asks for the (new) state to run at once.
long uniden_gss_run_state(device* dev, bool* again) {
    // A reference into the record: an assignment below already names the state of the next step,
    // and the returned delay only says when that step runs. The states judge the previous command
    // by what its reply left in the link flags, reply_flag and the driver area.
    BYTE& state = dev->driver_state;
    const DWORD wait = uniden_gss_reply_wait(dev);
    // Sampled before a case sends anything, because uniden_gss_putc clears the OK flag at the CR
    // of each command. It therefore speaks for the command of the previous state.
    const bool ok_seen = (link_flags(dev) & GSS_FLAG_OK) != 0;
    switch (state) {
    case 1:
        uniden_gss_send(dev, "KEY,H,P\r");
        state = 2;
        return long(wait);
    case 2:
        if (!ok_seen) {
            state = 1;
            return retry_ms;
        }
        uniden_gss_send(dev, "EPG\r");
        state = 3;
        return long(wait);
    case 3:
        // A missing OK to EPG leads back in two steps: state 2 runs after 500 ms, finds the flag
        // still clear and goes to state 1, which sends KEY,H,P again 500 ms later. If the OK comes
        // late, in between, state 2 repeats only EPG.
        if (!ok_seen) {
            state = 2;
            return retry_ms;
        }
        driver_area_byte(dev, GSS_AREA_MODEL) = 0; // only this answer counts
        uniden_gss_send(dev, "MDL\r");
        state = 4;
        return long(wait);
    case 4: {
        const BYTE reported = driver_area_byte(dev, GSS_AREA_MODEL);
        if (reported != driver_area_byte(dev, GSS_AREA_EXPECTED_MODEL)) {
            // Another model of the family ends it at once; a name none of them has may be a
            // garbled reply, so it is asked for again a few times first.
            BYTE& unknown = driver_area_byte(dev, GSS_AREA_UNKNOWN_MODELS);
            // The first two unknown names raise the counter to 1 and 2 and start again at state 1;
            // the third makes it 3 and ends the identification. A reported 0 means that no model
            // was taken from a reply, and it starts again without being counted.
            if (reported == GSS_MODEL_UNKNOWN && unknown < unknown_model_tries) ++unknown;
            if (reported != 0 && (reported != GSS_MODEL_UNKNOWN || unknown >= unknown_model_tries)) {
                end_identification_wrong_model(dev);
                return -1;
            }
            state = 1;
            return 1;
        }
        uniden_gss_send(dev, "VER\r");
        state = 5;
        return long(wait);
    }
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10: {
        // Indexed by state - 5: state 5 sends ESN, state 10 sends SQL. Texts and state numbers
        // have to stay in step, and the state behind the last text must be the number that
        // follows. None of these states looks for an OK, so a missing answer only costs the wait.
        static const char* const texts[] = {"ESN\r", "STS\r", "GLG\r", "GID\r", "VOL\r", "SQL\r"};
        uniden_gss_send(dev, texts[state - 5]);
        ++state;
        return long(wait);
    }
    case GSS_STATE_IDENTIFY_DONE:
        uniden_gss_done(dev);
        return -1;

    case 40:
        // ext_data copies the list out only while this flag is set, so it is cleared before the
        // first command that rebuilds the list.
        dev->status_flags &= ~DWORD(GSS_STATUS_LIST_READ);
        uniden_gss_send(dev, "PRG\r");
        state = 41;
        return long(wait);
    case 41:
    case 42:
    case 43:
    case 44: {
        // Indexed by state - 41, in the same way as the identification texts: QSL in state 41, SIH
        // in state 44, then the state that allocates the table.
        static const char* const texts[] = {"QSL\r", "CSG\r", "SCT\r", "SIH\r"};
        uniden_gss_send(dev, texts[state - 41]);
        ++state;
        return long(wait);
    }
    case GSS_STATE_LIST_ALLOCATE: {
        // The old list goes first, so a refused allocation leaves no list at all and not an
        // outdated one. A count of 0 or a refusal skips to GSS_STATE_LIST_EPG, and
        // GSS_STATUS_LIST_READ stays clear.
        uniden_gss_free_systems(dev);
        driver_area_set_dword(dev, GSS_AREA_READ_INDEX, 0);
        driver_area_set_dword(dev, GSS_AREA_NEXT_INDEX, driver_area_dword(dev, GSS_AREA_HEAD_INDEX));
        const DWORD count = driver_area_dword(dev, GSS_AREA_SYSTEM_COUNT);
        state =
            count != 0 && uniden_gss_allocate_systems(dev, count) ? GSS_STATE_LIST_NEXT : GSS_STATE_LIST_EPG;
        return 1;
    }
    case GSS_STATE_LIST_NEXT: {
        DWORD count = 0;
        const bool exists = uniden_gss_systems(dev, &count) != nullptr;
        const DWORD next = driver_area_dword(dev, GSS_AREA_NEXT_INDEX);
        // Ends when the table is gone or full, or when the chain of systems reaches index 0.
        // Neither index is moved in this state or in GSS_STATE_LIST_SIN; while both stand still,
        // the same system is asked for again.
        if (exists && driver_area_dword(dev, GSS_AREA_READ_INDEX) < count && next > 0) {
            send_number(dev, "TRN,%lu\r", next);
            state = GSS_STATE_LIST_SIN;
            return long(wait);
        }
        dev->status_flags |= GSS_STATUS_LIST_READ;
        state = GSS_STATE_LIST_EPG;
        return 1;
    }
    case GSS_STATE_LIST_SIN:
        send_number(dev, "SIN,%lu\r", driver_area_dword(dev, GSS_AREA_NEXT_INDEX));
        state = GSS_STATE_LIST_NEXT;
        return long(wait);
    case GSS_STATE_LIST_EPG:
        // All ways through the list reading pass here, the one without systems too, because the
        // PRG of state 40 has to be undone before KEY,S,P resumes the scan.
        uniden_gss_send(dev, "EPG\r");
        state = GSS_STATE_LIST_DONE;
        return long(wait);
    case GSS_STATE_LIST_DONE:
        state = GSS_STATE_RESUME_SCAN;
        return 1;

    case 80:
        // Counts how many of the three commands QSC, VOL and SQL get a reply. One is enough for
        // success; with none, state 83 reports a failure.
        driver_area_byte(dev, GSS_AREA_ANSWERS) = 0;
        send_qsc_tune(dev, dev->current_vfo, dev->current_vfo.frequency);
        state = 81;
        return retry_ms;
    case 81:
    case 82:
        // Sending a command sets reply_flag to 0, so here it tells about the command before: state
        // 81 counts the reply to QSC, state 82 the one to VOL and state 83 the one to SQL. The
        // check has to come before the next command is sent.
        if (dev->reply_flag != 0) ++driver_area_byte(dev, GSS_AREA_ANSWERS);
        if (state == 81)
            send_volume(dev);
        else
            send_squelch(dev);
        ++state;
        return retry_ms;
    case 83:
        if (dev->reply_flag != 0) ++driver_area_byte(dev, GSS_AREA_ANSWERS);
        if (driver_area_byte(dev, GSS_AREA_ANSWERS) == 0) {
            // Not one of the three commands was answered: the scanner was not told.
            device_command_failed(dev);
            return -1;
        }
        uniden_gss_done(dev);
        return -1;

    case GSS_STATE_SWEEP:
        // Two readings for each point; uniden_gss_sweep_reading compares sample_counter with this
        // field.
        dev->ObsReqd = 2;
        send_squelch(dev);
        state = GSS_STATE_SWEEP_START;
        return long(wait);
    case GSS_STATE_SWEEP_START:
        // Sends the full form once, at the low limit, since the later points carry no mode or
        // attenuation.
        send_qsc_tune(dev, dev->current_vfo, dev->current_vfo.low_limit);
        state = GSS_STATE_SWEEP_POINT;
        return long(wait);
    case GSS_STATE_SWEEP_POINT:
        if (!uniden_gss_begin_sweep_point(dev)) {
            uniden_gss_done(dev);
            return -1;
        }
        state = GSS_STATE_SWEEP_READ;
        return long(wait);
    case GSS_STATE_SWEEP_READ:
    case GSS_STATE_SWEEP_AGAIN: {
        // A scanner that stops answering must not hold the sweep against a break.
        if (dev->stop_request != 0) {
            dev->stop_request = 0;
            uniden_gss_done(dev);
            return -1;
        }
        if (state == GSS_STATE_SWEEP_AGAIN) {
            send_qsc_point(dev, dev->event_being_built.frequency);
            state = GSS_STATE_SWEEP_READ;
            return long(wait);
        }
        const long delay = uniden_gss_sweep_reading(dev);
        // A negative delay means that the state is already GSS_STATE_SWEEP_POINT and is to run
        // without waiting. The 0 returned with it is not used: uniden_gss_step loops before it
        // looks at the delay.
        if (delay < 0) *again = true;
        return delay < 0 ? 0 : delay;
    }

    case GSS_STATE_RESUME_SCAN:
        uniden_gss_send(dev, "KEY,S,P\r");
        state = GSS_STATE_POLL;
        return retry_ms;
    case GSS_STATE_POLL: {
        scan_engine* engine = uniden_gss_engine(dev);
        // A break has to wait while a command is queued: polling goes on until the first deferred
        // entry is empty, and only then is the request obeyed and the command finished.
        if ((engine != nullptr && engine->deferred[0].op != 0) || dev->stop_request == 0)
            return long(uniden_gss_poll(dev));
        dev->stop_request = 0;
        uniden_gss_done(dev);
        return -1;
    }

    case 140:
    case 141:
    case 142:
    case 143:
        if (dev->stop_request != 0) {
            dev->stop_request = 0;
            uniden_gss_done(dev);
            return -1;
        }
        // One round is PWR, a 100 ms pause, STS, another 100 ms pause: states 140, 141, 142, 143
        // and back to 140. If all delays run out in full it takes 500 + 100 + 500 + 100 = 1200 ms.
        if (state == 140) {
            uniden_gss_send(dev, "PWR\r");
            state = 141;
            return retry_ms;
        }
        if (state == 141 || state == 143) {
            state = state == 141 ? 142 : 140;
            return 100;
        }
        // A waiting volume or squelch change takes the place of STS in this round, so that one
        // command at a time awaits its reply.
        if (!uniden_gss_send_pending_level(dev)) uniden_gss_send(dev, "STS\r");
        state = 143;
        return retry_ms;

    case 200: {
        // An earlier command still awaits its reply. The raw text is held back, looking every 10
        // ms, so that the earlier reply is not taken for its own.
        if (driver_area_byte(dev, GSS_AREA_REPLY_PENDING) != 0) return 10;
        char* echo = uniden_gss_echo(dev);
        // While a raw text goes out, transmit_index is the position of the next character to send;
        // raw_command sets it to 0.
        WORD sent = dev->transmit_index;
        if (echo[0] == 0) {
            state = 201;
            return 10;
        }
        // The transmit ring is smaller than a long text: what does not fit goes on later.
        port_slot* slot = device_port_slot(dev);
        while (slot != nullptr && sent < GSS_LINE_SIZE && echo[sent] != 0) {
            // Goes to the port directly and not through uniden_gss_putc, which would empty the
            // echo and reset transmit_index at the first CR, while the rest of the text is still
            // to be read from there.
            if (port_tx_put(&slot->snapshot, port_item((PORT_ITEM_KIND_DATA << 8) | BYTE(echo[sent]))) != 0)
                break;
            ++sent;
        }
        // Kept in the record so that the next run goes on with the first unsent character: if the
        // ring takes 200 of 300 characters, it starts at index 200 ten milliseconds later.
        dev->transmit_index = sent;
        if (slot != nullptr && sent < GSS_LINE_SIZE && echo[sent] != 0) return 10;
        // Does by hand what uniden_gss_putc does at a CR: forget the old reply and mark a new one
        // as awaited.
        dev->reply_flag = 0;
        driver_area_byte(dev, GSS_AREA_REPLY_PENDING) = 255;
        driver_area_set_dword(dev, GSS_AREA_RAW_TICK, engine_tick_now());
        state = 201;
        return raw_first_wait_ms;
    }
    case 201:
        // The scanner gets a millisecond after its reply line before the command ends, and the
        // next one can go.
        if (dev->reply_flag != 0) {
            state = 202;
            return 1;
        }
        // This state has no limit of its own; it looks at reply_flag again after each wait.
        return long(wait);
    case 202:
        uniden_gss_done(dev);
        return -1;

    default:
        // The idle state and any number without a case end here, and no further step is armed.
        state = GSS_STATE_IDLE;
        return -1;
    }
}

// ---- Entry helpers -----------------------------------------------------------------------------

WORD start_state(device* dev, BYTE state) {
    return uniden_start_state(dev, state, uniden_gss_step);
}

void copy_record(device* dev, const void* pointer) {
    // With a null pointer the record keeps its settings and the command runs with those.
    if (pointer != nullptr) std::memcpy(&dev->current_vfo, pointer, sizeof dev->current_vfo);
}

// Setters carry the new level in the pointer position itself (a 16-bit value; negative asks
// for the default), as every setter of the interface does.
WORD uniden_gss_set_level(device* dev, const void* pointer, std::size_t level_at, std::size_t pending_at,
                          BYTE fallback) {
    // Only the low 16 bits of the pointer count, read as signed: 7 gives level 7, while 0xFFFF is
    // -1 and gives the fallback.
    const auto value = std::int16_t(WORD(reinterpret_cast<std::uintptr_t>(pointer)));
    driver_area_byte(dev, level_at) = value < 0 ? fallback : BYTE(value);
    // Nothing is sent here. The level waits until a running state sends pending levels, or until
    // states 81 and 82 send both anyway.
    driver_area_byte(dev, pending_at) = 255;
    return SCAN_OK;
}

WORD queue_engine_command(device* dev, scan_engine* engine, engine_command_block* block) {
    // uniden_queue_raw_text expects a function that takes a block without const, which
    // uniden_gss_engine_command is not; this one only passes the call on.
    return uniden_gss_engine_command(dev, engine, block);
}

WORD raw_command(device* dev, scan_engine* engine, const char* text) {
    if (text == nullptr) return SCAN_E_NULL_BUFFER;
    scan_engine* own = uniden_gss_engine(dev);
    // While an engine runs the scanner, a text sent directly would break into its poll cycle, so
    // it is queued for that engine and the state machine is left alone. A held engine, or another
    // engine named by the caller, leads to the direct way below.
    if (uniden_raw_for_engine(own, engine))
        return uniden_queue_raw_text(dev, own, text, {GSS_MAX_RAW_LINE, GSS_MAX_RAW_TEXT},
                                     queue_engine_command);
    // A text the echo buffer cannot hold is refused whole: a cut command could do something else.
    char copy[GSS_LINE_SIZE];
    const WORD status = aor_copy_command(copy, sizeof copy, text);
    if (status != SCAN_OK) return status;
    // The caller reads the reply in this buffer, so the previous one is wiped before the command
    // starts.
    std::memset(uniden_gss_receive_line(dev), 0, GSS_LINE_SIZE);
    dev->receive_index = 0;
    clear_flags(dev, GSS_FLAG_RAW);
    std::memcpy(uniden_gss_echo(dev), copy, sizeof copy);
    // State 200 sends the echo from this position on.
    dev->transmit_index = 0;
    return start_state(dev, GSS_STATE_RAW);
}

WORD ext_data(device* dev, void* pointer) {
    if (pointer == nullptr) return SCAN_OK;
    // Works on a copy that is written back only at the end, so a refused request leaves the
    // caller's block as it was.
    gss_ext_data_block block;
    std::memcpy(&block, pointer, sizeof block);
    DWORD count = 0;
    const gss_system_entry* systems = uniden_gss_systems(dev, &count);
    // Made for two calls: the first, without a buffer, answers count and length; the second brings
    // a buffer with exactly those values. While the list is not completely read, a buffer is left
    // untouched and only the sizes are answered.
    if (block.buffer != nullptr && (dev->status_flags & GSS_STATUS_LIST_READ) != 0) {
        if (block.count != count || block.length != count * sizeof(gss_system_entry))
            return SCAN_E_BAD_ARGUMENT;
        if (systems != nullptr && count != 0)
            std::memcpy(block.buffer, systems, count * sizeof(gss_system_entry));
        // Set only where the buffer was accepted.
        block.count_echo = count;
    }
    block.length = count * DWORD(sizeof(gss_system_entry));
    block.count = count;
    block.csg_word = driver_area_word(dev, GSS_AREA_CSG_WORD);
    std::memcpy(pointer, &block, sizeof block);
    return SCAN_OK;
}

void zero_channel_id(scan_engine* engine) {
    std::memset(&engine->current.id, 0, sizeof engine->current.id);
}

// Counts a reception-status sample (flag bit 1).
void count_reception(device* dev) {
    dev->sample_counter = counted(dev->sample_counter);
    if (dev->squelch_open != 0) dev->squelch_sample_counter = counted(dev->squelch_sample_counter);
}

// Step 3 of the hooks: the probes a hook sends while the machine is idle.
void probe(device* dev, scan_engine* engine) {
    // A running state sends commands of its own, and a probe in between would mix up the replies.
    if (dev->driver_state != GSS_STATE_IDLE) return;
    const DWORD now = engine_tick_now();
    DWORD last = driver_area_dword(dev, GSS_AREA_LAST_POLL_TICK);
    // A stored tick that lies ahead of the clock is pulled back to now. Otherwise the unsigned
    // difference would be huge: with last 5 ms ahead it is 4294967291, which passes the time
    // limits below at once.
    if (TickBefore(now, last)) {
        last = now;
        driver_area_set_dword(dev, GSS_AREA_LAST_POLL_TICK, now);
    }
    if (driver_area_byte(dev, GSS_AREA_REPLY_PENDING) != 0) {
        // A reply is still awaited, so nothing new is asked; after more than 250 ms it counts as
        // lost and SQ goes out to get the exchange moving again.
        if (now - last > 250) {
            uniden_gss_send(dev, "SQ\r");
            driver_area_set_dword(dev, GSS_AREA_LAST_POLL_TICK, now);
        }
        return;
    }
    const BYTE mode = engine != nullptr ? engine->mode : BYTE(SCAN_MODE_IDLE);
    // These modes need a number of squelch samples, so only SQ is sent, and nothing more once
    // ObsReqd is reached. The other modes take turns with SQ, WI and SG, one command after more
    // than 200 ms.
    if (mode <= SCAN_MODE_CONFIRM || mode == SCAN_MODE_LEVEL_WINDOW) {
        if (dev->sample_counter < dev->ObsReqd) uniden_gss_send(dev, "SQ\r");
        return;
    }
    if (now - last > 200) {
        static const char* const probes[] = {"SQ\r", "WI\r", "SG\r"};
        BYTE& rotation = driver_area_byte(dev, GSS_AREA_PROBE_ROTATION);
        uniden_gss_send(dev, probes[rotation % 3]);
        rotation = BYTE((rotation + 1) % 3);
        driver_area_set_dword(dev, GSS_AREA_LAST_POLL_TICK, now);
    }
}

// Modes 5, 6 and 26: the air time of the running hit so far.
DWORD air_time_so_far(const scan_engine* engine, DWORD now) {
    const DWORD seen = engine->last_seen_tick;
    // A tick of 0 means nothing was seen yet. With air_time 3000, last seen at 10000 and now
    // 10400, the answer is 3400.
    if (seen == 0 || !TickBefore(seen, now)) return 0;
    return engine->air_time + (now - seen);
}

bool uniden_gss_same_id(const scan_id_record& a, const scan_id_record& b) {
    // Compares each byte, padding included, so id records have to be cleared and copied whole, as
    // uniden_gss_engine_step does.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// ---- Side state --------------------------------------------------------------------------------

gss_side_state* uniden_gss_side(const device* dev) {
    // The first free place is only remembered during the search, because the device's own place
    // may lie behind it. Taking it at once would give the device two. Any lookup may claim a
    // place, even one that only wants to read, so after uniden_gss_release nothing should ask for
    // the device again until it is opened. Null means that all places are taken.
    gss_side_state* free_place = nullptr;
    for (gss_side_state& side : sides) {
        if (side.owner == dev) return &side;
        if (side.owner == nullptr && free_place == nullptr) free_place = &side;
    }
    if (free_place != nullptr) free_place->owner = dev;
    return free_place;
}

void uniden_gss_release(const device* dev) {
    for (gss_side_state& side : sides)
        if (side.owner == dev) side = gss_side_state{};
    uniden_raw_texts_release(dev);
}

// The pointer is good only until the list is allocated again or freed, or the device is released.
gss_system_entry* uniden_gss_systems(const device* dev, DWORD* count) {
    gss_side_state* side = uniden_gss_side(dev);
    if (side == nullptr || !side->has_systems) {
        if (count != nullptr) *count = 0;
        return nullptr;
    }
    if (count != nullptr) *count = DWORD(side->systems.size());
    return side->systems.data();
}

void uniden_gss_free_systems(const device* dev) {
    if (gss_side_state* side = uniden_gss_side(dev)) {
        side->systems = {};
        side->has_systems = false;
    }
}

bool uniden_gss_allocate_systems(const device* dev, DWORD count) {
    gss_side_state* side = uniden_gss_side(dev);
    // A count above GSS_MAX_SYSTEMS is refused and not cut down; the state machine then skips the
    // reading of the list.
    if (side == nullptr || count == 0 || count > GSS_MAX_SYSTEMS) return false;
    try {
        side->systems.assign(count, gss_system_entry{});
    } catch (const std::bad_alloc&) {
        // Caught here because the caller is a timer step, which has no use for an exception; it
        // sees the same refusal as for a bad count.
        return false;
    }
    side->has_systems = true;
    return true;
}

const char* uniden_gss_display_line(const device* dev, int line) {
    return uniden_gss_display_line_buffer(dev, line);
}

char* uniden_gss_display_line_buffer(const device* dev, int line) {
    gss_side_state* side = uniden_gss_side(dev);
    // A line outside the range and a device without a side state both answer null, so callers have
    // to check.
    if (side == nullptr || line < 0 || line >= GSS_DISPLAY_LINES) return nullptr;
    return side->display[line];
}

WORD* uniden_gss_qsl_table(const device* dev, int table) {
    gss_side_state* side = uniden_gss_side(dev);
    if (side == nullptr || table < 0 || table > 1) return nullptr;
    return side->qsl[table];
}

void uniden_gss_publish_qsl(device* dev) {
    gss_side_state* side = uniden_gss_side(dev);
    if (side == nullptr) return;
    static_assert(sizeof side->qsl == sizeof dev->status_words);
    // Both tables go over in one copy, which holds only while the two sizes agree; the assert
    // above stops the build if one changes.
    std::memcpy(reinterpret_cast<BYTE*>(dev) + offsetof(device, status_words), side->qsl, sizeof side->qsl);
}

// ---- Small accessors ---------------------------------------------------------------------------

// Clients read the reply line and the command text in their copy at the public offsets.
static_assert(offsetof(device, line_buffers) == DEVICE_FIELD_REPLY_TEXT &&
              GSS_LINE_SIZE == DEVICE_FIELD_REPLY_TEXT_SIZE);
// line_buffers holds two lines one behind the other: the received reply first, the echo of the
// sent command after it.
static_assert(offsetof(device, line_buffers) + GSS_LINE_SIZE == DEVICE_FIELD_COMMAND_TEXT);

char* uniden_gss_receive_line(device* dev) {
    // The last byte is forced to 0 at each access, so whoever reads the line as a string stops
    // inside the buffer even when it is full.
    dev->line_buffers[GSS_LINE_SIZE - 1] = 0;
    return reinterpret_cast<char*>(dev->line_buffers);
}

char* uniden_gss_echo(device* dev) {
    dev->line_buffers[2 * GSS_LINE_SIZE - 1] = 0;
    return reinterpret_cast<char*>(dev->line_buffers) + GSS_LINE_SIZE;
}

// Answers 0 for a type outside the family, which uniden_gss_open takes as the sign to leave the
// speed and the expected model alone.
BYTE uniden_gss_expected_model(BYTE radio_type) {
    for (const gss_model& model : GSS_MODELS)
        if (model.type == radio_type) return model.code;
    return 0;
}

scan_engine* uniden_gss_engine(device* dev) {
    // Only a one-byte handle is kept, and it is looked up again on each call. A handle left over
    // from an engine that no longer runs this device therefore gives null and not an old pointer.
    return uniden_bound_engine(dev, driver_area_byte(dev, GSS_AREA_ENGINE));
}

void uniden_gss_arm(device* dev, DWORD delay_ms) {
    device_step_arm(dev, delay_ms, uniden_gss_step);
}

bool uniden_gss_send_pending_level(device* dev) {
    // At most one level goes out in a call, since its reply has to come before the next command.
    // With both pending the volume goes first and the squelch at the next call; true tells the
    // caller that its turn to send is used up.
    if (driver_area_byte(dev, GSS_AREA_VOLUME_PENDING) != 0) {
        send_volume(dev);
        return true;
    }
    if (driver_area_byte(dev, GSS_AREA_SQUELCH_PENDING) != 0) {
        send_squelch(dev);
        return true;
    }
    return false;
}

void uniden_gss_take_signal(device* dev, scan_engine* engine) {
    // A closed squelch gives 0 and an open one at least 1, even when the signal reads 0, so the
    // kept value also tells whether the squelch is open.
    const BYTE value = dev->squelch_open != 0 ? (dev->signal != 0 ? dev->signal : 1) : 0;
    driver_area_byte(dev, GSS_AREA_KEPT_SIGNAL) = value;
    if (engine != nullptr) aor_fold_reading(engine, value);
}

// ---- Shared routines ---------------------------------------------------------------------------

WORD driver_op_none(...) {
    return 0;
}

// ---- Open, receive, send -----------------------------------------------------------------------

WORD uniden_gss_open(device* dev) {
    // Clears the fields from GSS_AREA_REPLY_PENDING to the end of the area; those before it
    // survive a new open. The default levels are written after this, or they would be wiped.
    std::memset(dev->driver_area + GSS_AREA_REPLY_PENDING, 0, GSS_AREA_SIZE - GSS_AREA_REPLY_PENDING);
    driver_area_byte(dev, GSS_AREA_SQUELCH) = uniden_gss_default_squelch;
    driver_area_byte(dev, GSS_AREA_VOLUME) = default_volume;
    const BYTE expected = uniden_gss_expected_model(dev->Type);
    // A type outside the family keeps its speed: only the family's own models default to it.
    driver_model_defaults fill = uniden_gss_defaults;
    if (expected != 0)
        driver_area_byte(dev, GSS_AREA_EXPECTED_MODEL) = expected;
    else
        fill.baud = 0;
    driver_fill_defaults(dev, fill);
    dev->driver_bytes[0] = '\n';
    dev->driver_bytes[1] = '\r';
    port_slot* slot = device_port_slot(dev);
    // At this point the record has its defaults, but no callback is set and no step is armed.
    if (slot == nullptr) return SCAN_E_NO_PORT;
    // Claims the side state early. A full table does not fail the open; the accessors then answer
    // null.
    uniden_gss_side(dev);
    port_set_receive_callbacks(slot, uniden_gss_receive, nullptr, dev);
    // The scanner serves ID systems 1 to 6.
    dev->capability_word |= 0x02 | 0x04 | 0x08 | 0x10 | 0x20 | 0x40;
    std::memset(&dev->current_id, 0, sizeof dev->current_id);
    dev->status_word = 1;
    dev->sample_counter = 0;
    dev->receive_index = 0;
    dev->driver_state = GSS_STATE_IDENTIFY;
    // The identification starts from the timer 10 ms later and not inside this call. SCAN_OK
    // therefore says only that it was set going, not that a scanner answered.
    uniden_gss_arm(dev, 10);
    return SCAN_OK;
}

void uniden_gss_receive(void* user_data, device* dev) {
    // The port passes the device in user_data, and the direct argument may be null.
    if (dev == nullptr) dev = static_cast<device*>(user_data);
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    // Only the index goes back to 0: the last reply stays readable in the record (a raw
    // command's caller reads it there) until the next one overwrites it.
    BYTE byte = 0;
    while (uniden_next_byte(dev, slot, &byte)) {
        // An LF starts the line again but leaves the overlong mark alone; only a CR ends a line
        // that was too long.
        if (byte == '\n') {
            dev->receive_index = 0;
        } else if (byte == '\r') {
            const bool overlong = driver_area_byte(dev, GSS_AREA_OVERLONG) != 0;
            driver_area_byte(dev, GSS_AREA_OVERLONG) = 0;
            // Empty lines and lines that were too long are skipped. For "\nSQL,2\r" the LF sets
            // the index to 0, five characters are stored, and the CR hands them to
            // uniden_gss_parse_reply.
            if (dev->receive_index != 0 && !overlong) {
                aor_line_terminate(dev, 0);
                uniden_gss_parse_reply(dev);
            }
            dev->receive_index = 0;
        } else {
            aor_line_store(dev, byte);
            // Past 511 characters: the rest of the line up to its CR is not a reply either.
            if (aor_line_advance(dev)) driver_area_byte(dev, GSS_AREA_OVERLONG) = 255;
        }
    }
}

void uniden_gss_send(device* dev, const char* text) {
    if (driver_area_byte(dev, GSS_AREA_PROGRAMMING_ENTERED) != 0)
        trace_write("TX CMD", text, driver_area_byte(dev, GSS_AREA_COMMAND_STEP));
    for (; *text != 0; ++text)
        uniden_gss_putc(dev, *text);
}

int uniden_gss_putc(device* dev, char character) {
    port_slot* slot = device_port_slot(dev);
    if (slot != nullptr)
        port_tx_put(&slot->snapshot, port_item((PORT_ITEM_KIND_DATA << 8) | BYTE(character)));
    char* echo = uniden_gss_echo(dev);
    if (character == '\r') {
        // The pause is queued behind the CR, so it holds back the command that comes next and not
        // this one. Only the low byte of CmdDelay is used.
        if (slot != nullptr && dev->CmdDelay != 0)
            port_tx_put(&slot->snapshot, port_item(PORT_ITEM_PAUSE + (dev->CmdDelay & 0xFF)));
        // The CR turns the characters into a command: a reply is awaited from now on, and the
        // marks of the previous reply are cleared so that they cannot be taken for an answer to
        // this one.
        driver_area_byte(dev, GSS_AREA_REPLY_PENDING) = 255;
        dev->reply_flag = 0;
        clear_flags(dev, GSS_FLAG_OK);
        dev->transmit_index = 0;
        echo[0] = 0;
        return 0;
    }
    // The echo keeps what fits; a longer command is still sent whole.
    const WORD index = dev->transmit_index;
    // Leaves room for the closing 0 behind the character.
    if (index + 1u < GSS_LINE_SIZE) {
        echo[index] = character;
        echo[index + 1] = 0;
        dev->transmit_index = WORD(index + 1);
    }
    return 0;
}

void uniden_gss_step(timer_node*, void* user_data) {
    device* dev = static_cast<device*>(user_data);
    // The timer that led here has run, so its node is forgotten before the state can arm a new one
    // or cancel.
    dev->timer_node = 0;
    // A state that asks to run on at once gets at most eight turns in one call. After that the
    // machine goes on from the timer 1 ms later, so that a chain of such states cannot keep the
    // other timers waiting.
    for (int runs = 0; runs < 8; ++runs) {
        bool again = false;
        const long delay = uniden_gss_run_state(dev, &again);
        if (again) continue;
        if (delay >= 0) uniden_gss_arm(dev, DWORD(delay));
        return;
    }
    uniden_gss_arm(dev, 1);
}

// ---- Pass-through ------------------------------------------------------------------------------

WORD uniden_gss_engine_command(device* dev, scan_engine* engine, const engine_command_block* block) {
    // Commands for an engine that does not run this scanner are answered with 0 and change
    // nothing.
    if (engine == nullptr || block == nullptr || engine != uniden_gss_engine(dev)) return 0;
    const BYTE op = block->op;
    // These operations are carried out between the polls of the scanner, so they are only put in
    // the engine's queue here. ECMD_SET_MODE joins them with argument 7 alone.
    const bool queued = op == 1 || op == 2 || op == 9 || op == 10 || op == 11 || op == 14 || op == 24 ||
                        op == 31 || op == 32 || (op >= 35 && op <= 42) || op == 44 || op == 45 || op == 46 ||
                        (op == ECMD_SET_MODE && block->arg == 7);
    if (queued) {
        if (engine_deferred_push(engine, block) < 0) return SCAN_E_FULL;
        // After a break the poll cycle stands still and the queued command would never be taken
        // up, so the mark is cleared and polling starts again.
        if (driver_area_byte(dev, GSS_AREA_INTERRUPTED) != 0) {
            driver_area_byte(dev, GSS_AREA_INTERRUPTED) = 0;
            start_state(dev, GSS_STATE_POLL);
        }
        return SCAN_OK;
    }
    // Stops the machine for the pause but still answers DRV_NOT_HANDLED, as for the other
    // operations not queued, so the caller learns that its own handling is still due.
    if (op == ECMD_PAUSE) {
        dev->driver_state = GSS_STATE_IDLE;
        device_step_cancel(dev);
        engine->meas_stop = 255;
    }
    return DRV_NOT_HANDLED;
}

WORD uniden_gss_engine_step(device* dev, scan_engine* engine, void* pointer) {
    if (engine == nullptr) return SCAN_OK;
    // The pointer position carries a slot number, not an address; it is passed on to
    // scan_history_post.
    const int slot_index = int(reinterpret_cast<std::intptr_t>(pointer));
    // Comes before the binding below, or a stopping engine would be bound again in its last step.
    if (engine->mode == SCAN_MODE_STOP) {
        // The stopping engine's queued commands never run: their texts go with it.
        uniden_raw_texts_release(dev);
        driver_area_byte(dev, GSS_AREA_ENGINE) = 0;
        device_step_cancel(dev);
        dev->driver_state = GSS_STATE_IDLE;
        return SCAN_OK;
    }
    if (uniden_gss_engine(dev) == nullptr) {
        // The first step binds the engine. The handle has to be stored before the resume command,
        // because uniden_gss_engine_command refuses an engine that is not bound. Notice 6 then
        // leads this same step into SCAN_MODE_NEXT.
        driver_area_byte(dev, GSS_AREA_ENGINE) = BYTE(engine->engine_handle);
        engine_command_block resume{};
        resume.op = ECMD_RESUME;
        uniden_gss_engine_command(dev, engine, &resume);
        driver_area_byte(dev, GSS_AREA_ENGINE_NOTICE) = 6;
    }
    engine->next_delay = engine_step_ms;
    if (engine->hold != 0) return SCAN_OK;
    // Starts an idle machine: with a list of systems it goes straight to scanning, without one it
    // reads the list first. After a break the interrupted mark prevents this, or the scanner would
    // start again within one engine step.
    if (dev->driver_state == GSS_STATE_IDLE && driver_area_byte(dev, GSS_AREA_INTERRUPTED) == 0)
        start_state(dev, uniden_gss_systems(dev, nullptr) != nullptr ? GSS_STATE_RESUME_SCAN
                                                                     : GSS_STATE_LIST_READ);

    engine->mode_notice = 0;
    const BYTE mode = engine->mode;
    const DWORD now = engine_tick_now();
    bool hit_running = false;
    DWORD air = 0;
    if (mode == SCAN_MODE_HIT || mode == SCAN_MODE_HANG || mode == SCAN_MODE_VOICE_HIT) {
        // Worked out before the fields of the running hit are changed below; the history entry
        // needs the old values.
        air = air_time_so_far(engine, now);
        hit_running = air != 0 || engine->hit_flags != 0;
    }

    BYTE new_mode = mode;
    // The notice is left by the other routines and used up once. 1 and 4 lead to a hit, 2 and 6 to
    // the next channel, 5 and 7 to a voice hit. Any other value except 0 keeps the mode but still
    // raises mode_notice.
    switch (driver_area_byte(dev, GSS_AREA_ENGINE_NOTICE)) {
    case 1:
    case 4:
        new_mode = SCAN_MODE_HIT;
        break;
    case 2:
    case 6:
        new_mode = SCAN_MODE_NEXT;
        break;
    case 5:
    case 7:
        new_mode = SCAN_MODE_VOICE_HIT;
        break;
    default:
        break;
    }
    if (driver_area_byte(dev, GSS_AREA_ENGINE_NOTICE) != 0) {
        driver_area_byte(dev, GSS_AREA_ENGINE_NOTICE) = 0;
        engine->mode_notice = SCAN_FLAG_ON;
    }
    // Paused by its window, the scanner is held on what it receives until a resume: what it
    // reports is shown, but the engine stays paused and logs no hit.
    if (mode == SCAN_MODE_FOLLOW) new_mode = mode;

    bool new_hit;
    // In SCAN_MODE_HIT a changed frequency makes a new hit; in the other modes a changed id does.
    // A voice hit may thus move to another frequency and remain the same hit.
    if (new_mode == SCAN_MODE_HIT)
        new_hit = dev->current_vfo.frequency != engine->current.frequency;
    else
        new_hit = !uniden_gss_same_id(dev->current_id, engine->current_id);
    // Going on to the next channel always counts as a change, so that a running hit is posted and
    // its counters start again.
    if (new_mode == SCAN_MODE_NEXT && mode != SCAN_MODE_NEXT) new_hit = true;
    // The frequency is the same but the id has changed, for instance because it arrived later than
    // the hit. The engine takes over the id and raises the notice, and the hit goes on without a
    // second history entry.
    if (mode == SCAN_MODE_HIT && new_mode == SCAN_MODE_HIT && !new_hit &&
        !uniden_gss_same_id(dev->current_id, engine->current_id)) {
        std::memcpy(&engine->current_id, &dev->current_id, sizeof engine->current_id);
        engine->mode_notice = SCAN_FLAG_ON;
    }
    if ((new_mode == SCAN_MODE_HIT || new_mode == SCAN_MODE_VOICE_HIT) &&
        engine->avg_signal != engine->shown_signal) {
        engine->shown_signal = engine->avg_signal;
        engine->mode_notice = SCAN_FLAG_ON;
    }
    // What follows runs only for a new hit or a new mode.
    if (!new_hit && new_mode == mode) return SCAN_OK;

    // Has to come before the copies below: engine->current and current_id still describe the hit
    // that ends here.
    if (new_hit && hit_running) {
        engine->air_time = air;
        scan_history_post(engine, nullptr, slot_index);
    }
    // Forgets the finished hit on the device side too. The frequency becomes 0 and is copied to
    // the engine below, so when the scanner stops on 460500000 a second time it is compared with 0
    // and counts as a new hit.
    if (new_mode == SCAN_MODE_NEXT && mode != SCAN_MODE_NEXT) {
        dev->current_vfo.frequency = 0;
        std::memset(&engine->current_id, 0, sizeof engine->current_id);
        std::memset(&dev->current_id, 0, sizeof dev->current_id);
        std::memset(&dev->current_vfo.id, 0, sizeof dev->current_vfo.id);
        std::memset(engine->info_text, 0, sizeof engine->info_text);
        std::memset(engine->extra_text_1, 0, sizeof engine->extra_text_1);
        std::memset(engine->extra_text_2, 0, sizeof engine->extra_text_2);
    } else if (mode == SCAN_MODE_VOICE_HIT && new_mode != SCAN_MODE_VOICE_HIT) {
        // A frequency hit that follows a voice hit must not inherit its id.
        std::memset(&dev->current_id, 0, sizeof dev->current_id);
        std::memset(&dev->current_vfo.id, 0, sizeof dev->current_vfo.id);
    }
    std::memcpy(&engine->current, &dev->current_vfo, sizeof engine->current);
    std::memcpy(&engine->current_id, &dev->current_id, sizeof engine->current_id);
    std::memcpy(engine->info_text, dev->text_1, sizeof engine->info_text);
    std::memcpy(engine->extra_text_1, dev->text_2, sizeof engine->extra_text_1);
    std::memcpy(engine->extra_text_2, dev->text_3, sizeof engine->extra_text_2);
    engine->current.channel_tag = std::int32_t(now);
    // Called after the copies, so that the mode change goes out with the new data in the engine.
    if (new_mode != mode) scan_step_complete(engine, nullptr, new_mode);
    // The counters are reset last, since the history entry above still needed those of the old
    // hit.
    if (new_hit) {
        engine->hit_flags = 0;
        engine->air_time = 0;
        engine->hit_start_tick = now;
        engine->hit_start_precise = engine->acquire_precise;
        engine->acquire_time = engine_time_seconds(nullptr);
    }
    return SCAN_OK;
}

DWORD uniden_gss_poll(device* dev) {
    scan_engine* engine = uniden_gss_engine(dev);
    // Without a bound engine nothing is sent; the cycle just looks again every 100 ms.
    if (engine == nullptr) return 100;
    if (engine->deferred[0].op != 0) {
        // Queued commands go before the polling. A delay other than 0 means that they need this
        // step for themselves; with 0 the cycle goes on at once.
        const DWORD delay = uniden_gss_passthrough(engine, dev);
        if (delay != 0) return delay;
    }
    BYTE& slot = driver_area_byte(dev, GSS_AREA_POLL_SLOT);
    const BYTE counter = slot;
    // Advanced before the switch, so a case only has to write the slot to break the order. A full
    // cycle sends GLG, STS, GID, and PWR or WIN in slots 0, 2, 4 and 6. Slot 7 decides about the
    // position data, which slots 8 to 11 fetch with GGA and RMC.
    slot = BYTE(counter + 1);
    switch (counter) {
    case 0:
        // A pending level takes the place of GLG and sets the slot back to 0, so GLG follows in
        // the next step unless another level is waiting.
        if (uniden_gss_send_pending_level(dev))
            slot = 0;
        else
            uniden_gss_send(dev, "GLG\r");
        return 100;
    case 1:
    case 5:
        return 100;
    case 2:
        uniden_gss_send(dev, "STS\r");
        return 100;
    case 3:
        // Without reception there is no id to ask for, and the cycle starts again. It then
        // consists of slots 0 to 3 and takes about 400 ms.
        if (driver_area_byte(dev, GSS_AREA_RECEPTION) == GSS_RECEPTION_NONE) slot = 0;
        return 100;
    case 4:
        uniden_gss_send(dev, "GID\r");
        return 100;
    case 6:
        uniden_gss_send(dev, firmware(dev) >= GSS_FIRMWARE_SWEEP ? "PWR\r" : "WIN\r");
        return 100;
    case 8:
        driver_area_set_dword(dev, GSS_AREA_LAST_GPS_TICK, engine_tick_now());
        uniden_gss_send(dev, "GGA\r");
        return 10;
    case 9:
        return 10;
    case 10:
        uniden_gss_send(dev, "RMC\r");
        return 10;
    case 11:
        slot = 0;
        return 10;
    default: { // 7 and beyond 11
        const DWORD since = engine_tick_now() - driver_area_dword(dev, GSS_AREA_LAST_GPS_TICK);
        // The slot already stands at 8 here, so returning without touching it leads on to GGA.
        // Without GPS, or when the last GGA is no more than 1000 ms old, the cycle goes back to
        // GLG.
        if ((dev->status_flags & GSS_STATUS_HAS_GPS) != 0 && since > 1000) return 10;
        slot = 0;
        return 100;
    }
    }
}

// ---- Scan hooks --------------------------------------------------------------------------------

WORD uniden_gss_signal_hook(device* dev, scan_engine* engine) {
    // Another engine, or none, gets the level kept last. It must not use up the flags, which are
    // meant for the engine that runs the scanner.
    if (engine == nullptr || engine != uniden_gss_engine(dev))
        return driver_area_byte(dev, GSS_AREA_KEPT_SIGNAL);
    BYTE& kept = driver_area_byte(dev, GSS_AREA_KEPT_SIGNAL);
    if (link_flags(dev) & GSS_FLAG_RECEPTION) {
        // The flag is cleared as it is taken, so one reply counts as one sample however often the
        // hook runs.
        clear_flags(dev, GSS_FLAG_RECEPTION);
        count_reception(dev);
        if (dev->squelch_open == 0) {
            kept = 0;
            return 0;
        }
        // The squelch is open but no level has arrived yet; 1 keeps this apart from a closed
        // squelch until a signal reply brings the real value.
        if (kept == 0) kept = 1;
    }
    if (link_flags(dev) & GSS_FLAG_NEW_SIGNAL) {
        clear_flags(dev, GSS_FLAG_NEW_SIGNAL);
        uniden_gss_take_signal(dev, engine);
    }
    probe(dev, engine);
    return kept;
}

WORD uniden_gss_signal_count_hook(device* dev, scan_engine* engine) {
    uniden_gss_signal_hook(dev, engine);
    // The level from the signal hook is ignored; the call is made for its counting and probing.
    // The answer is 1 while samples are missing: with ObsReqd 3, a counter of 2 gives 1 and a
    // counter of 3 gives 0.
    return dev->sample_counter < dev->ObsReqd ? 1 : 0;
}

WORD uniden_gss_trunk_signal_hook(device* dev, scan_engine* engine) {
    if (engine == nullptr) return 0;
    BYTE& kept = driver_area_byte(dev, GSS_AREA_KEPT_SIGNAL);
    WORD answer = 0;
    if (link_flags(dev) & GSS_FLAG_RECEPTION) {
        clear_flags(dev, GSS_FLAG_RECEPTION);
        count_reception(dev);
        // A closed squelch settles the measurement at once: all values become 0 and signal_obs is
        // set to the required number, so no further samples are waited for.
        if (dev->squelch_open == 0) {
            kept = 0;
            engine->avg_signal = 0;
            engine->signal_sum = 0;
            engine->signal_min = 0;
            engine->signal_max = 0;
            engine->signal_obs = dev->ObsReqd;
            return 0;
        }
        kept = dev->signal != 0 ? dev->signal : 1;
        const BYTE value = kept;
        aor_measure_reading(engine, value);
        // The answer stays 0 until enough readings are in, so a caller does not act on a level
        // from too few samples.
        if (engine->signal_obs >= dev->ObsReqd) answer = value;
    }
    if (dev->driver_state == GSS_STATE_IDLE) {
        const DWORD now = engine_tick_now();
        const DWORD last = driver_area_dword(dev, GSS_AREA_LAST_POLL_TICK);
        const bool pending = driver_area_byte(dev, GSS_AREA_REPLY_PENDING) != 0;
        // SQ goes out while samples are missing and no reply is awaited, or again when a reply has
        // been awaited for more than 250 ms.
        if ((!pending && dev->sample_counter < dev->ObsReqd) || (pending && now - last > 250)) {
            uniden_gss_send(dev, "SQ\r");
            driver_area_set_dword(dev, GSS_AREA_LAST_POLL_TICK, now);
        }
    }
    return answer;
}

// ---- Entry -------------------------------------------------------------------------------------

WORD uniden_gss_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    // Found out once for all operations: while an engine runs the scanner, DRV_VFO_WRITE and
    // DRV_STOP are answered with success but do nothing, as they would disturb its scan.
    const bool under_engine = uniden_gss_engine(dev) != nullptr;
    switch (op) {
    case DRV_OPEN:
        return uniden_gss_open(dev);
    case DRV_CLOSE:
        // Nothing may run on a record whose slot is being freed.
        device_step_cancel(dev);
        dev->driver_state = GSS_STATE_IDLE;
        uniden_gss_release(dev);
        return SCAN_OK;
    case DRV_EPILOG:
        // The idle state has no case in the machine, so this one step cancels the timer and stops.
        return start_state(dev, GSS_STATE_IDLE);
    case DRV_VFO_WRITE:
        if (under_engine) return SCAN_OK;
        copy_record(dev, pointer);
        return start_state(dev, GSS_STATE_VFO_WRITE);
    case DRV_SPECTRUM:
        // Checked before the record is copied, so a refused sweep leaves current_vfo unchanged.
        if (firmware(dev) < GSS_FIRMWARE_SWEEP) return SCAN_E_NOT_SUPPORTED;
        copy_record(dev, pointer);
        return start_state(dev, GSS_STATE_SWEEP);
    case DRV_CHECK_FREQ:
        return uniden_check_frequency(dev, engine, static_cast<scan_vfo_record*>(pointer));
    case DRV_STOP:
        if (under_engine) return SCAN_OK;
        dev->driver_state = GSS_STATE_IDLE;
        device_step_cancel(dev);
        return SCAN_OK;
    case DRV_MONITOR:
        copy_record(dev, pointer);
        return start_state(dev, GSS_STATE_MONITOR);
    case DRV_RAW_COMMAND:
        return raw_command(dev, engine, static_cast<const char*>(pointer));
    case DRV_BREAK: {
        const BYTE state = dev->driver_state;
        // Only leaves a request, which the running state obeys in its next step. States 120 to 138
        // also set the interrupted mark, which keeps the engine step from starting the poll cycle
        // again. In states outside the three ranges, such as 80 or 200, a break has no effect.
        if (state >= 120 && state <= 138) driver_area_byte(dev, GSS_AREA_INTERRUPTED) = 255;
        if ((state >= 100 && state <= 118) || (state >= 120 && state <= 138) ||
            (state >= 140 && state <= 149))
            dev->stop_request = 255;
        return SCAN_OK;
    }
    case DRV_CONTROL:
        return driver_op_none();
    case DRV_GET_VOLUME:
        return driver_area_byte(dev, GSS_AREA_VOLUME);
    case DRV_GET_SQUELCH:
        return driver_area_byte(dev, GSS_AREA_SQUELCH);
    case DRV_SET_VOLUME:
        return uniden_gss_set_level(dev, pointer, GSS_AREA_VOLUME, GSS_AREA_VOLUME_PENDING, default_volume);
    case DRV_SET_SQUELCH:
        return uniden_gss_set_level(dev, pointer, GSS_AREA_SQUELCH, GSS_AREA_SQUELCH_PENDING,
                                    uniden_gss_default_squelch);
    case DRV_ENGINE_STEP:
        return uniden_gss_engine_step(dev, engine, pointer);
    case DRV_ENGINE_COMMAND:
        return uniden_gss_engine_command(dev, engine, static_cast<const engine_command_block*>(pointer));
    case DRV_EXT_DATA:
        return ext_data(dev, pointer);
    case DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_SETTLE:
        return driver_op_none();
    case DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_CONFIRM:
        // Clears the id in the engine's record before a channel is judged, so that an id from the
        // channel before is not shown with it.
        if (engine != nullptr) zero_channel_id(engine);
        return uniden_gss_signal_count_hook(dev, engine);
    case DRV_SCAN_MODE_BASE + SCAN_MODE_HIT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_HANG:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_FOLLOW:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_TONE_WAIT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_TONE_RECHECK:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_QUALIFY:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_LEVEL_WINDOW:
        // A measuring engine needs averages and a settled number of readings, which the other hook
        // does not keep.
        if (engine != nullptr && engine->kind == ENGINE_KIND_MEAS)
            return uniden_gss_trunk_signal_hook(dev, engine);
        return uniden_gss_signal_hook(dev, engine);
    case DRV_SECOND_MODE_BASE + SCAN_MODE_HIT:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_FOLLOW:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_TONE_WAIT:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_TONE_RECHECK:
        return WORD(dev->current_id.value);
    default:
        return SCAN_OK;
    }
}
