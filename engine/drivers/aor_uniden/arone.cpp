// The AR-One driver: its tables, its tune order, its open and its hooks, on the SR-2200
// command-set machinery.
#include "drivers/aor_uniden/arone.h"

#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/trace.h"

#include <cstdio>
#include <cstring>

namespace {

// Gives the shared SR-2200 machinery what is particular to this radio, all handed over in the
// table that arone_model_table returns. The tune rules below share one pattern: compare the
// requested record with dev->current_vfo, send a command on a difference, note the sent value
// there and return true. That makes current_vfo the picture of what the radio was last told, and
// opening fills it with 0xFF so that settings count as unknown. The poll and measure hooks turn
// squelch reports into the open-signal byte and answer it as the channel's level, 0 meaning
// closed; the channel hook clears it for the next channel.
constexpr aor_code arone_reply_modes[] = {
    {'0', MOD_FM},  {'1', MOD_AM},   {'2', MOD_CW},   {'3', MOD_USB},
    {'4', MOD_LSB}, {'5', MOD_FM_W}, {'6', MOD_FM_N},
};

// Indexed by the low four bits of a modulation, so it must keep sixteen characters. The three
// tables after it hold 9, 5 and 6, which are the moduli their lookup functions use; a changed
// length needs the modulus changed with it.
constexpr char arone_mode_characters[] = "0153423311361112";
constexpr char arone_bandwidth_characters[] = "456780123";
constexpr char arone_filter_characters[] = "F0123";
constexpr char arone_en_characters[] = "501234";

// Returns a reference, so the same call reads a byte of the driver area or assigns to it.
BYTE& arone_area(device* dev, std::size_t at) {
    return sr2200_area(dev, at);
}

// CW counts as a sideband mode here, so tune_bfo sends its offset for CW as it does for USB and
// LSB.
bool is_sideband(BYTE modulation) {
    return modulation == MOD_CW || modulation == MOD_USB || modulation == MOD_LSB;
}

// ---- Tune rules ----------------------------------------------------------------------------

bool tune_step(device* dev, scan_vfo_record* record) {
    const DWORD step = record->step;
    if (step == dev->current_vfo.step) return false;
    char text[16];
    // The remainder keeps the number to the six digits the command has: a step of 12500 goes out
    // as "ST012500".
    std::snprintf(text, sizeof text, "ST%06lu\r", static_cast<unsigned long>(step % 1000000));
    sr2200_send(dev, text);
    // The whole step is noted, not the reduced one, so the same request compares equal next time
    // and is not sent again.
    dev->current_vfo.step = step;
    return true;
}

// A new mode resets the radio's bandwidth: the current one is marked unknown so that the
// bandwidth goes out again.
bool tune_mode(device* dev, scan_vfo_record* record) {
    if (record->modulation == dev->current_vfo.modulation) return false;
    sr2200_send_code(dev, "MD", arone_mode_character(record->modulation));
    dev->current_vfo.modulation = record->modulation;
    // tune_bandwidth only notes values from 0 to 8, so 255 cannot be mistaken for a bandwidth that
    // was sent.
    dev->current_vfo.bandwidth = 255;
    return true;
}

// Brings the code into 0 to 8 in the caller's record as well as in the current one, so a second
// tune with that record finds them equal. A requested 10 becomes 1 and goes out as "5".
bool tune_bandwidth(device* dev, scan_vfo_record* record) {
    if (record->bandwidth == dev->current_vfo.bandwidth) return false;
    record->bandwidth = BYTE(record->bandwidth % 9);
    sr2200_send_code(dev, "BW", arone_bandwidth_character(record->bandwidth));
    dev->current_vfo.bandwidth = record->bandwidth;
    return true;
}

// LP is the low byte of the filter word, HP the high byte.
bool tune_filter(device* dev, scan_vfo_record* record, bool high) {
    // Both filters share one word, and the shift picks the half to compare. With 0x0201 current
    // and 0x0203 wanted, the LP pass sends code 3 as "2", while the HP pass finds 2 in both high
    // bytes and sends nothing.
    const int shift = high ? 8 : 0;
    const WORD wanted = aor_vfo_word(*record, SR2200_VFO_HP_LP);
    const WORD now = aor_vfo_word(dev->current_vfo, SR2200_VFO_HP_LP);
    const BYTE code = BYTE(wanted >> shift);
    if (code == BYTE(now >> shift)) return false;
    sr2200_send_code(dev, high ? "HP" : "LP", arone_filter_character(code));
    // Only the half just sent is replaced. Storing the whole wanted word would hide a pending HP
    // change from the high pass that follows.
    const WORD mask = WORD(0xFF << shift);
    aor_set_vfo_word(&dev->current_vfo, SR2200_VFO_HP_LP, WORD((now & ~mask) | (WORD(code) << shift)));
    return true;
}

bool tune_low_pass(device* dev, scan_vfo_record* record) {
    return tune_filter(dev, record, false);
}

bool tune_high_pass(device* dev, scan_vfo_record* record) {
    return tune_filter(dev, record, true);
}

// Compares and notes the whole word, while arone_en_character reduces it for sending: code 0 goes
// out as "5" and code 1 as "0".
bool tune_en(device* dev, scan_vfo_record* record) {
    const WORD code = aor_vfo_word(*record, SR2200_VFO_EN);
    if (code == aor_vfo_word(dev->current_vfo, SR2200_VFO_EN)) return false;
    sr2200_send_code(dev, "EN", arone_en_character(code));
    aor_set_vfo_word(&dev->current_vfo, SR2200_VFO_EN, code);
    return true;
}

// The beat frequency matters only in the sideband modes; elsewhere a difference is not sent.
bool tune_bfo(device* dev, scan_vfo_record* record) {
    const WORD offset = aor_vfo_word(*record, SR2200_VFO_BF);
    // An offset skipped because of the mode is not noted as current, so a later tune to CW, USB or
    // LSB still sees the difference and sends it.
    if (offset == aor_vfo_word(dev->current_vfo, SR2200_VFO_BF) || !is_sideband(record->modulation))
        return false;
    // The word holds a signed offset: 0xFF38 reads as -200 and goes out as "BF-0200". Sign and
    // magnitude are printed apart so that the number always has four digits, and the remainder
    // limits it to 3000.
    const int value = std::int16_t(offset);
    char text[16];
    std::snprintf(text, sizeof text, "BF%c%04d\r", value < 0 ? '-' : '+',
                  (value < 0 ? -value : value) % 3001);
    sr2200_send(dev, text);
    aor_set_vfo_word(&dev->current_vfo, SR2200_VFO_BF, offset);
    return true;
}

// tune_mode has to stay ahead of tune_bandwidth. It sets the current bandwidth to 255, and the
// bandwidth rule must run after that to find the difference and send the setting again in the same
// tune.
constexpr sr2200_tune_rule arone_tune_rules[] = {
    sr2200_tune_vfo_letter,
    sr2200_tune_volume,
    sr2200_tune_squelch_kind,
    sr2200_tune_squelch_level,
    tune_step,
    sr2200_tune_frequency,
    tune_mode,
    sr2200_tune_attenuation,
    sr2200_tune_am,
    tune_bandwidth,
    tune_low_pass,
    tune_high_pass,
    tune_en,
    sr2200_tune_ac,
    tune_bfo,
    sr2200_tune_mg,
};

// ---- Open ----------------------------------------------------------------------------------

using step_kind = sr2200_open_action;
using check = sr2200_open_check;
using failure = sr2200_open_failure;

// States 1 to 19.
constexpr sr2200_open_step arone_open_steps[] = {
    {step_kind::address, nullptr, check::none, failure::back, 100},
    {step_kind::send, "LC0\r", check::none, failure::back, 500},
    {step_kind::send, "VJ\r", check::reply, failure::retry, 500},
    {step_kind::send, "AU0\r", check::reply, failure::retry, 500},
    {step_kind::send, "ST000001\r", check::reply, failure::back, 500},
    {step_kind::send, "LA\r", check::reply, failure::back, 500},
    {step_kind::send, "LD\r", check::reply, failure::back, 500},
    {step_kind::send, "LV\r", check::reply, failure::back, 500},
    {step_kind::send, "ID\r", check::reply, failure::back, 500},
    {step_kind::send, "SO\r", check::reply, failure::back, 500},
    {step_kind::send, "PO\r", check::reply, failure::back, 500},
    {step_kind::send, "DD\r", check::reply, failure::back, 500},
    {step_kind::send, "SP\r", check::reply, failure::back, 500},
    {step_kind::send, "LM\r", check::reply, failure::back, 500},
    {step_kind::send, "SF\r", check::reply, failure::back, 500},
    {step_kind::init_vfos, nullptr, check::reply, failure::back, 1},
    {step_kind::tune, nullptr, check::none, failure::back, 500},
    {step_kind::probe, nullptr, check::none, failure::back, 500},
    {step_kind::finish, nullptr, check::reply, failure::back, 0},
};

// 9600 baud, 8 data bits, one stop bit; the slew 10000000 unless configured.
constexpr driver_model_defaults arone_defaults = {9600, 3, 1, 0, 0, 0, 0, 0, 5, 1, 10000000};

// CmdDelay is also the settling time that arone_channel_hook gives a channel when the one before
// it was closed.
void arone_fixed_timing(device* dev) {
    dev->MinLockup = 1;
    dev->MaxLockup = 1;
    dev->AmAddLock = 0;
    dev->CmdDelay = 1;
}

// The requested VFO keeps flags 0, so the tune takes squelch and volume from the device.
void arone_init_vfos(device* dev) {
    scan_vfo_record& requested = dev->requested_vfo;
    std::memset(&requested, 0, sizeof requested);
    requested.frequency = AOR_FALLBACK_FREQUENCY;
    scan_vfo_record& current = dev->current_vfo;
    // All bits set makes the fields differ from the zeroed request, so the first tune sends them
    // even where the wanted value is 0: a step of 0 against 0xFFFFFFFF still goes out. Flags,
    // squelch level and volume are then given real values, since those are known from the device.
    std::memset(&current, 0xFF, sizeof current);
    current.flags = 0;
    current.squelch_level = arone_area(dev, SR2200_AREA_DEVICE_SQUELCH);
    current.volume = arone_area(dev, SR2200_AREA_DEVICE_VOLUME);
}

// The round trip is only traced: the AR-One keeps its configured command delay.
void arone_finish_open(device* dev) {
    // arone_poll_hook sends nothing until the state is idle; before that it only answers the
    // stored level.
    dev->driver_state = SR2200_STATE_IDLE;
    trace_write("AR-ONE", "Round trip:", int(dev->round_trip));
    device_command_done(dev);
}

using when = sr2200_query_condition;
constexpr sr2200_query arone_status_queries[] = {
    {"RX\r", nullptr, when::always},       {"HP\r", nullptr, when::always},  {"LP\r", nullptr, when::always},
    {"AC\r", nullptr, when::always},       {"EN\r", nullptr, when::always},  {"RG\r", nullptr, when::always},
    {"DB\r", "RQ\r", when::level_squelch}, {"DB\r", nullptr, when::always},  {"AG\r", nullptr, when::always},
    {"MG\r", nullptr, when::always},       {"BF\r", "LM\r", when::sideband},
};

// ---- Hook pieces ---------------------------------------------------------------------------

BYTE open_signal(device* dev) {
    // Holds the level of the last report that found the squelch open, and 0 after a closed report
    // or once a new channel is tuned.
    return arone_area(dev, SR2200_AREA_OPEN_SIGNAL);
}

} // namespace

// ---- Tables --------------------------------------------------------------------------------

char arone_mode_character(BYTE modulation) {
    // The mask keeps any modulation inside the sixteen characters: 0x12 uses index 2 and gives
    // "5".
    return arone_mode_characters[modulation & 0x0F];
}

char arone_bandwidth_character(BYTE code) {
    // The characters are rotated against the codes: 0 gives "4", 5 gives "0", and 13 wraps to 4
    // and gives "8".
    return arone_bandwidth_characters[code % 9];
}

char arone_filter_character(BYTE code) {
    // Code 0 gives "F" and codes 1 to 4 give "0" to "3"; 5 wraps round to "F".
    return arone_filter_characters[code % 5];
}

char arone_en_character(WORD code) {
    return arone_en_characters[code % 6];
}

const sr2200_model& arone_model_table() {
    // Built on the first call and shared by later ones. The values are matched to the members of
    // sr2200_model by position alone, so neighbours of the same type, such as the three flags, can
    // be swapped without an error.
    static const sr2200_model model = {
        ARONE_TYPE,
        "AR-ONE unknown msg:",
        arone_mode_characters,
        arone_reply_modes,
        std::size(arone_reply_modes),
        false,
        true,
        false,
        0,
        64,
        arone_open_steps,
        std::size(arone_open_steps),
        arone_defaults,
        arone_fixed_timing,
        arone_init_vfos,
        arone_finish_open,
        arone_status_queries,
        std::size(arone_status_queries),
        arone_tune_rules,
        std::size(arone_tune_rules),
        ARONE_STATE_MEM_READ,
        false,
        "ST000001\r",
        0,
        arone_memory_write,
        arone_step,
        arone_receive,
        arone_channel_hook,
        arone_poll_hook,
        arone_measure_hook,
    };
    return model;
}

// ---- Routines ------------------------------------------------------------------------------

void arone_memory_write(device* dev, scan_vfo_record* record) {
    if (!sr2200_memory_write_head(arone_model_table(), dev, record)) return;
    char codes[16];
    // This piece starts with a space and has no closing carriage return, so it belongs between the
    // head and the tail. Bandwidth 0 and EN 0 give " BW4 EN5".
    std::snprintf(codes, sizeof codes, " BW%c EN%c", arone_bandwidth_character(record->bandwidth),
                  arone_en_character(aor_vfo_word(*record, SR2200_VFO_EN)));
    sr2200_send(dev, codes);
    sr2200_memory_write_tail(dev, record);
}

// ---- Hooks ---------------------------------------------------------------------------------

// The next channel settles longer after one that was open: the radio's squelch needs the time
// to close again.
WORD arone_channel_hook(device* dev, scan_engine* engine, scan_vfo_record* block, BYTE) {
    // 0xFFFF tells the caller that the channel was not tuned; no settling time is started and the
    // old level stays.
    if (!sr2200_channel_tuned(arone_model_table(), dev, block)) return 0xFFFF;
    // The level of the previous channel is read here before the next line clears it; in the other
    // order CmdDelay would be chosen every time.
    sr2200_settle_for(dev, engine, open_signal(dev) != 0 ? dev->MinDwell : dev->CmdDelay);
    arone_area(dev, SR2200_AREA_OPEN_SIGNAL) = 0;
    return 0;
}

WORD arone_poll_hook(device* dev, scan_engine* engine) {
    if (sr2200_take_squelch_report(dev)) {
        if (dev->squelch_open != 0) {
            // An open channel never answers 0, which the scan core takes for a closed squelch:
            // the level comes from a later "LB" than the report, and is 0 until then.
            arone_area(dev, SR2200_AREA_OPEN_SIGNAL) = dev->signal != 0 ? dev->signal : 1;
            // The engine gets the level as received, which may be 0, while the hook answers at
            // least 1.
            if (engine != nullptr) aor_add_reading(engine, dev->signal);
        } else {
            arone_area(dev, SR2200_AREA_OPEN_SIGNAL) = 0;
        }
    }
    if (dev->driver_state != SR2200_STATE_IDLE) return open_signal(dev);
    const DWORD now = sr2200_poll_now(dev);
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ticks.
    const DWORD since = now - aor_area_dword(dev, SR2200_AREA_LAST_POLL_TICK);
    // Without an engine the hook polls as it does on a hit.
    const BYTE mode = engine != nullptr ? engine->mode : BYTE(SCAN_MODE_HIT);
    if (arone_area(dev, SR2200_AREA_AWAITING_REPLY) != 0) {
        // While a reply is due nothing else is sent; after more than 250 ticks the wait is given
        // up and "LM" goes out.
        if (since <= 250) return open_signal(dev);
        sr2200_send(dev, "LM\r");
    } else if (mode <= SCAN_MODE_CONFIRM || mode == SCAN_MODE_LEVEL_WINDOW) {
        // Once enough samples are in, these modes ask for no more levels.
        if (dev->sample_counter >= dev->ObsReqd) return open_signal(dev);
        sr2200_send(dev, "LM\r");
    } else if (arone_area(dev, SR2200_AREA_VOLUME_CHANGED) != 0) {
        // One pass sends at most one of these, with a changed volume ahead of a changed squelch
        // level and both ahead of the rotation.
        sr2200_send_volume(dev);
    } else if (arone_area(dev, SR2200_AREA_SQUELCH_CHANGED) != 0) {
        sr2200_send_squelch_level(dev);
    } else if (since >= 100) {
        sr2200_poll_rotation(arone_model_table(), dev);
    } else {
        return open_signal(dev);
    }
    // Reached only by the branches that polled or sent. The early returns leave the tick alone, so
    // the time since the last poll keeps growing.
    aor_set_area_dword(dev, SR2200_AREA_LAST_POLL_TICK, now);
    return open_signal(dev);
}

WORD arone_measure_hook(device* dev, scan_engine* engine) {
    if (sr2200_take_squelch_report(dev)) {
        arone_area(dev, SR2200_AREA_OPEN_SIGNAL) = dev->signal;
        if (dev->squelch_open == 0) {
            // A closed report ends the pass at once: the level is cleared, the engine is told, and
            // no further poll is asked for.
            arone_area(dev, SR2200_AREA_OPEN_SIGNAL) = 0;
            aor_measure_closed(dev, engine);
            return 0;
        }
        // An open channel never reads 0: the scan core takes 0 for a closed squelch.
        if (open_signal(dev) == 0) arone_area(dev, SR2200_AREA_OPEN_SIGNAL) = 1;
        // Unlike in the poll hook, the engine is given the raised value, so an open channel with
        // level 0 counts as 1. The engine pointer must be valid here.
        const BYTE value = open_signal(dev);
        aor_measure_reading(engine, value);
        if (engine->signal_obs >= dev->ObsReqd) return value;
    }
    // Reached with no new report, or while the observations are still fewer than ObsReqd.
    sr2200_measure_next_poll(dev);
    return open_signal(dev);
}
