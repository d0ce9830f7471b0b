// The Icom CI-V receiver driver: model table, entry, open, frame handler, the settings update
// and the command state machine. The scan hooks are in civ_hooks.cpp, the R10's memory image
// transfer in icom_civ_clone.cpp.
#include "drivers/icom_opto/icom_civ.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_layer.h"
#include "core/port_slot.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/common/setter_value.h"
#include "drivers/icom_opto/civ_hooks.h"
#include "drivers/icom_opto/r75.h"

#include <cstdint>
#include <cstring>

namespace {

// Startup keeps the radio's mode and frequency in saved_vfo, and the epilog below sends them back,
// so most rows carry both flags together. The R20 row has startup alone and the R10 row neither;
// for those DRV_EPILOG answers SCAN_OK without starting a step.
constexpr DWORD kStartupFeatures = CIV_HAS_STARTUP | CIV_HAS_EPILOG;
constexpr DWORD kMemorySelect = CIV_HAS_MEMORY_SELECT;

// clang-format off
constexpr icom_civ_model models[] = {
    {ICOM_R7000_TYPE, 0x08, 10, 50, 0, 5, CIV_SQUELCH_LINE, CIV_MODES_R7000,
     25000000, 999999999, 25000000, 0, 0, kStartupFeatures | kMemorySelect, -1},
    {ICOM_R7100_TYPE, 0x34, 10, 50, 25, 1, CIV_SQUELCH_POLL, CIV_MODES_R7100,
     25000000, 1999999999, 25000000, 0, 0,
     kStartupFeatures | kMemorySelect | CIV_HAS_ATTENUATOR | CIV_ATTENUATOR_ON_OFF | CIV_SENDS_VOLUME, -1},
    {ICOM_R7100A_TYPE, 0x34, 10, 50, 25, 1, CIV_SQUELCH_LINE_OR_POLL, CIV_MODES_R7100,
     25000000, 1999999999, 25000000, 0, 0,
     kStartupFeatures | kMemorySelect | CIV_HAS_ATTENUATOR | CIV_ATTENUATOR_ON_OFF | CIV_SENDS_VOLUME, -1},
    {ICOM_R9000_TYPE, 0x2A, 100, 200, 0, 5, CIV_SQUELCH_POLL, CIV_MODES_R9000,
     100000, 999999999, 100000, 0, 0,
     kStartupFeatures | kMemorySelect | CIV_HAS_ATTENUATOR | CIV_SENDS_VOLUME | CIV_SENDS_SQUELCH | CIV_HAS_RF_GAIN, -1},
    {ICOM_IC706_TYPE, 0x58, 10, 50, 0, 5, CIV_SQUELCH_POLL, CIV_MODES_IC706,
     30000, 199999999, 144000000, 400000000, 469999999,
     kStartupFeatures | kMemorySelect | CIV_HAS_ATTENUATOR | CIV_ATTENUATOR_BARE, -1},
    {ICOM_R8500_TYPE, 0x4A, 10, 50, 25, 1, CIV_SQUELCH_POLL, CIV_MODES_R8500,
     100000, 1999999999, 100000, 0, 0,
     kStartupFeatures | CIV_HAS_ATTENUATOR | CIV_HAS_MEMORY_CONTENT | CIV_SENDS_VOLUME | CIV_SENDS_SQUELCH |
         CIV_HAS_SWITCHES | CIV_HAS_POWER | CIV_VERSION_GAPS, 0x4A},
    {ICOM_R10_TYPE, 0x52, 10, 50, 25, 1, CIV_SQUELCH_POLL, CIV_MODES_R10,
     500000, 1299999999, 162550000, 0, 0, CIV_HAS_CLONE | CIV_VERSION_GAPS, -1},
    {ICOM_R20_TYPE, 0x52, 10, 50, 25, 1, CIV_SQUELCH_POLL, CIV_MODES_R10,
     500000, 1299999999, 162550000, 0, 0, CIV_HAS_STARTUP | CIV_VERSION_GAPS, -1},
    {ICOM_R75_TYPE, 0x5A, 10, 50, 25, 1, CIV_SQUELCH_POLL, CIV_MODES_R75,
     100000, 29999999, 100000, 0, 0,
     kStartupFeatures | CIV_HAS_ATTENUATOR | CIV_ATTENUATOR_ON_OFF | CIV_HAS_MEMORY_CONTENT | CIV_SENDS_VOLUME |
         CIV_SENDS_SQUELCH | CIV_HAS_POWER | CIV_IS_R75, -1},
};
// clang-format on

// Another model answers the identification with this byte.
constexpr int kForeignId = 0x72;

// The frequencies each radio version cannot tune, and what it tunes instead.
struct version_gap {
    // Compared with the device's Locale. A Locale that matches no row, such as 1, leaves the whole
    // tuning range open.
    BYTE version;
    // Both ends belong to the gap, and the replacement is the first hertz above it. With version
    // 0, 830000000 falls in 824000000..849000999 and becomes 849001000.
    DWORD lowest, highest, replacement;
};
constexpr version_gap version_gaps[] = {
    {0, 824000000, 849000999, 849001000},
    {0, 869000000, 894000999, 894001000},
    {2, 87500000, 107999999, 108000000},
};

// icom_civ_open works on a copy of these and puts the model row's min_lockup, max_lockup,
// am_add_lock and cmd_delay over them, so changing those four here has no effect on an opened
// radio.
constexpr driver_model_defaults serial_defaults = {9600, 3, 0, 0, 0, 0, 0, 20, 100, 1, 10000000};
constexpr BYTE kDefaultSquelch = 64;
constexpr BYTE kDefaultVolume = 100;
// The delay a state hands back after sending a frame. The following state starts by testing
// whether the reply came, so a shorter value would make it repeat commands to a slow radio.
constexpr DWORD kIcomCivReply = 500;
constexpr DWORD kIcomCivRetry = 100;
constexpr DWORD kStartupRetry = 10;
constexpr DWORD kIcomCivMonitorPeriod = 250;
constexpr DWORD kLineMonitorPeriod = 101;
constexpr WORD kSweepLeast = 40;

// An unknown type falls back to the first row, so callers get a valid reference without a null
// test. icom_civ_open looks the type up itself and refuses an unknown one before the bus is
// attached.
const icom_civ_model& civ_model_of_device(const device* dev) {
    const icom_civ_model* found = icom_civ_model_of(dev->Type);
    return found != nullptr ? *found : models[0];
}

bool has(const device* dev, DWORD feature) {
    return (civ_model_of_device(dev).features & feature) != 0;
}

bool is_r7000(const device* dev) {
    return dev->Type == ICOM_R7000_TYPE;
}

bool is_r8500(const device* dev) {
    return dev->Type == ICOM_R8500_TYPE;
}

bool is_r75(const device* dev) {
    return dev->Type == ICOM_R75_TYPE;
}

bool unanswered(const device* dev) {
    return dev->awaited_reply != 0;
}

// Goes back to `state` to send its command again.
long back_to(device* dev, BYTE state, DWORD delay) {
    // Many states begin by testing the reply of the state before them. If the mark stayed set,
    // going back would fail that test too and slide further back. Startup state 3 returning to 2,
    // for example, would drop to 1 instead of sending the mode read again. No tries are counted
    // here.
    dev->awaited_reply = 0;
    dev->driver_state = state;
    return long(delay);
}

// Leaves awaited_reply alone, since the state entered next needs it to judge the frame just sent.
// A delay of 1 is used where a state had nothing to send for this model.
long next(device* dev, BYTE state, DWORD delay) {
    dev->driver_state = state;
    return long(delay);
}

// The -1 takes the place of a delay and says that no further step follows. device_command_done
// comes first so that the command is closed before the step function returns.
long icom_civ_done(device* dev) {
    device_command_done(dev);
    return -1;
}

// The command cannot go on (the bus refused a frame): idle again, and the caller's wait ends
// on the error rather than its time-out.
long icom_civ_give_up(device* dev, WORD status) {
    dev->driver_state = ICOM_STATE_IDLE;
    device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, status);
    return -1;
}

// The identification byte expected comes from the model row, except on the R75, where it follows
// the address in use. An R75 set to another address therefore still matches, while the R8500 row
// expects 0x4A whatever its address is.
civ_answer_rules answer_rules(const device* dev) {
    const icom_civ_model& m = civ_model_of_device(dev);
    // The R75 answers the identification with its own address.
    return {m.modes, dev->Type == ICOM_R7100_TYPE || dev->Type == ICOM_R7100A_TYPE,
            is_r75(dev) ? int(dev->Address) : m.expected_id, kForeignId, icom_civ_step};
}

// One setting, three forms. The bare form passes -1 for both data arguments, so the wanted value
// does not travel. The on/off form sends 0x20 for any non-zero value and 0x00 for zero. Otherwise
// the value moves to the high digit: 2 becomes 0x20. Only values 0 to 15 survive that shift into a
// byte.
int send_attenuator(device* dev, const scan_vfo_record& vfo) {
    if (has(dev, CIV_ATTENUATOR_BARE)) return civ_set_switch(dev, nullptr, 0x11, -1, -1);
    if (has(dev, CIV_ATTENUATOR_ON_OFF))
        return civ_set_switch(dev, nullptr, 0x11, vfo.attenuation != 0 ? 0x20 : 0x00, -1);
    return civ_set_switch(dev, nullptr, 0x11, BYTE(vfo.attenuation << 4), -1);
}

bool by_poll_flag(const device* dev) {
    return dev->Type == ICOM_R7100_TYPE || dev->Type == ICOM_R7100A_TYPE;
}

// The volume (0x800 / 0x200 / volume_pending) or squelch (0x400 / 0x100 / squelch_pending)
// step of the settings update.
int update_level(device* dev, scan_engine* engine, scan_vfo_record* target, bool volume) {
    civ_area& area = civ(dev);
    const WORD takes = volume ? 0x800 : 0x400;
    const WORD brings = volume ? 0x200 : 0x100;
    BYTE& setting = volume ? area.volume_setting : area.squelch_setting;
    BYTE& pending = volume ? area.volume_pending : area.squelch_pending;
    BYTE& wanted = volume ? target->volume : target->squelch_level;
    BYTE& current = volume ? dev->current_vfo.volume : dev->current_vfo.squelch_level;
    // The "takes" flag makes the record's level the lasting setting, and is cleared so that later
    // calls for the same record do not take it again. With volume 80 and 0x800 set, volume_setting
    // becomes 80.
    if (target->flags & takes) {
        setting = wanted;
        target->flags = WORD(target->flags & ~takes);
    }
    // Without the "brings" flag the record's own level is overwritten by the lasting setting. With
    // it, the record's level is used for this update while the setting stays as it was. `wanted`
    // refers into the target, so the record itself changes, and a settings write later copies it
    // to current_vfo.
    if (!(target->flags & brings)) wanted = setting;
    // A pending mark forces a send even when the levels agree. Setting volume 100 while
    // current_vfo already holds 100 still sends one frame.
    if (pending == 0 && wanted == current) return 0;
    pending = 0;
    current = wanted;
    const int icom_civ_sent =
        volume ? civ_set_af_level(dev, engine, wanted) : civ_set_squelch_level(dev, engine, wanted);
    return icom_civ_sent < 0 ? -1 : 1;
}

int icom_civ_sent(device* dev, int result) {
    if (result < 0) return -1;
    civ(dev).step_progress = 1;
    return 1;
}

// The R8500's switches and levels, one per call: 1 sent, 0 none differs, -1 refused.
int update_switches(device* dev, scan_engine* engine, scan_vfo_record* target) {
    // Each branch records the new value in current_vfo or switch_30_on before it sends and then
    // returns. The next call therefore finds that item equal and moves on to the following one;
    // without the early record the same frame would be sent for ever.
    scan_vfo_record& current = dev->current_vfo;
    civ_area& area = civ(dev);
    const BYTE switch_97 = civ_vfo_byte(*target, CIV_VFO_SWITCH_97);
    if (switch_97 != civ_vfo_byte(current, CIV_VFO_SWITCH_97)) {
        civ_vfo_byte(&current, CIV_VFO_SWITCH_97) = switch_97;
        return icom_civ_sent(dev, civ_set_switch(dev, engine, 0x16, switch_97 != 0 ? 0x21 : 0x20, -1));
    }
    const BYTE switch_93 = civ_vfo_byte(*target, CIV_VFO_SWITCH_93);
    if (switch_93 != civ_vfo_byte(current, CIV_VFO_SWITCH_93)) {
        civ_vfo_byte(&current, CIV_VFO_SWITCH_93) = switch_93;
        return icom_civ_sent(dev, civ_set_switch(dev, engine, 0x16, switch_93 != 0 ? 0x11 : 0x10, -1));
    }
    const BYTE level_86 = civ_vfo_byte(*target, CIV_VFO_LEVEL_86);
    if (level_86 != civ_vfo_byte(current, CIV_VFO_LEVEL_86)) {
        civ_vfo_byte(&current, CIV_VFO_LEVEL_86) = level_86;
        // The byte is read as signed, so a stored 0xFB goes out as -5.
        return icom_civ_sent(dev, civ_set_signed_level(dev, engine, 0x04, std::int8_t(level_86)));
    }
    // This level needs a switch as well as a value. Going from 0 to 5 takes two sending calls:
    // 0x31 turns the switch on, then the level 5 is sent. Going back to 0 sends 0x30 first and
    // then the level 0, because current_vfo still holds 5. switch_30_on remembers which of the two
    // was sent last.
    const auto level_72 = std::int16_t(civ_vfo_word(*target, CIV_VFO_LEVEL_72));
    const bool switch_on = area.switch_30_on != 0;
    if (level_72 == 0 && switch_on) {
        area.switch_30_on = 0;
        return icom_civ_sent(dev, civ_set_switch(dev, engine, 0x16, 0x30, -1));
    }
    if (level_72 != 0 && !switch_on) {
        area.switch_30_on = 0xFF;
        return icom_civ_sent(dev, civ_set_switch(dev, engine, 0x16, 0x31, -1));
    }
    if (level_72 != std::int16_t(civ_vfo_word(current, CIV_VFO_LEVEL_72))) {
        civ_set_vfo_word(&current, CIV_VFO_LEVEL_72, WORD(level_72));
        return icom_civ_sent(dev, civ_set_signed_level(dev, engine, 0x05, level_72));
    }
    return 0;
}

// ---- Command sequences ---------------------------------------------------------------------

long run_startup(device* dev, BYTE& state) {
    const bool r8500 = is_r8500(dev);
    // These two are opened only once they name themselves.
    const bool needs_match = r8500 || is_r75(dev);
    // Each state first judges the reply to the frame sent before it, then sends its own. A missing
    // reply goes back one state, and back_to keeps no count, so an absent radio is asked again for
    // as long as the steps run.
    switch (state) {
    case 1:
        if (has(dev, CIV_HAS_POWER)) {
            civ_set_power(dev, nullptr, true);
            return next(dev, 2, kIcomCivReply);
        }
        return next(dev, 2, 1);
    case 2:
        if (unanswered(dev)) return back_to(dev, 1, kStartupRetry);
        dev->link_control_1 = 0;
        // The fields not read below stay zero. States 3 and 4 copy the mode, bandwidth and
        // frequency into it one at a time, each only after its reply has arrived, so the epilog
        // does not send back stale values.
        std::memset(&dev->saved_vfo, 0, sizeof dev->saved_vfo);
        civ_read_mode(dev, nullptr);
        return next(dev, 3, kIcomCivReply);
    case 3:
        if (!civ_has_reply(dev, CIV_REPLY_MODE)) return back_to(dev, 2, kStartupRetry);
        dev->saved_vfo.modulation = dev->current_vfo.modulation;
        dev->saved_vfo.bandwidth = dev->current_vfo.bandwidth;
        civ_read_frequency(dev, nullptr);
        return next(dev, 4, kIcomCivReply);
    case 4:
        if (!civ_has_reply(dev, CIV_REPLY_FREQUENCY)) return back_to(dev, 3, kStartupRetry);
        dev->saved_vfo.frequency = dev->current_vfo.frequency;
        // The attenuation is not read from the radio. Startup sets it to 0 and notes 0 as the
        // saved value, so the epilog also leaves the attenuator at 0.
        dev->saved_vfo.attenuation = 0;
        dev->current_vfo.attenuation = 0;
        if (!has(dev, CIV_HAS_ATTENUATOR)) return next(dev, 5, 1);
        send_attenuator(dev, dev->current_vfo);
        return next(dev, 5, kIcomCivReply);
    case 5:
        if (unanswered(dev)) return back_to(dev, 4, kStartupRetry);
        // The bits of an earlier identification must go first, or state 6 would judge that old
        // answer instead of the one asked for here.
        dev->link_control_2 &= ~DWORD(CIV_ID_MATCHED | CIV_ID_OTHER_MODEL);
        civ_read_id(dev, nullptr);
        return next(dev, 6, kIcomCivReply);
    case 6:
        // The R8500 and R75 need an answer that matches. The others are turned back only when
        // another model names itself, so a silent R7100 goes on to state 7 while a silent R8500 is
        // asked again.
        if (needs_match ? unanswered(dev) || !(civ_id_flags(dev) & CIV_ID_MATCHED)
                        : (civ_id_flags(dev) & CIV_ID_OTHER_MODEL) != 0)
            return back_to(dev, 5, kStartupRetry);
        dev->awaited_reply = 0; // another model's silence is no answer to wait for
        if (!r8500) return next(dev, 7, 1);
        // The note is reset together with the radio's own switch so that update_switches starts
        // from the true position. A note left on would keep it from sending 0x31 when a level is
        // next wanted.
        civ(dev).switch_30_on = 0;
        civ_set_switch(dev, nullptr, 0x16, 0x30, -1);
        return next(dev, 7, kIcomCivReply);
    case 7:
        // Going back to 6 does not ask for the identification again. CIV_ID_MATCHED is still set
        // and back_to clears awaited_reply, so state 6 passes its test and sends the 0x30 switch
        // once more.
        if (unanswered(dev)) return back_to(dev, 6, kStartupRetry);
        if (!r8500) return next(dev, 8, 1);
        civ_set_signed_level(dev, nullptr, 0x05, 0);
        return next(dev, 8, kIcomCivReply);
    case 8:
        if (unanswered(dev)) return back_to(dev, 7, kStartupRetry);
        if (!r8500) return next(dev, 9, 1);
        civ_set_signed_level(dev, nullptr, 0x04, 0);
        return next(dev, 9, kIcomCivReply);
    case 9:
        if (unanswered(dev)) return back_to(dev, 8, kStartupRetry);
        if (!has(dev, CIV_HAS_RF_GAIN)) return next(dev, 10, 1);
        civ_set_rf_gain(dev, nullptr, 255);
        return next(dev, 10, kIcomCivReply);
    default: // 10
        if (unanswered(dev)) return back_to(dev, 9, kStartupRetry);
        return icom_civ_done(dev);
    }
}

// Four sequences share this function: 20 and 21 read by selecting the channel, 30 and 31 read the
// memory's content directly, 40 to 48 write by way of the VFO, and 50 and 51 write the content in
// one frame. The driver entry picks the content pair for models with CIV_HAS_MEMORY_CONTENT.
long icom_civ_run_memory(device* dev, BYTE& state) {
    scan_vfo_record& current = dev->current_vfo;
    switch (state) {
    case 20:
    case 40:
        dev->link_control_1 = 0;
        civ_select_memory(dev, nullptr, current.channel_number);
        return next(dev, BYTE(state + 1), kIcomCivReply);
    case 21:
        if (unanswered(dev)) return civ_ask_again(dev, 20, kIcomCivRetry);
        return next(dev, ICOM_STATE_VFO_READ, 40); // the VFO read reads the channel's settings
    case 30:
        // Cleared before the read so that a 0xFA found in state 31 belongs to this channel and not
        // to an earlier empty one.
        civ(dev).reply_marker = 0;
        civ_read_memory(dev, nullptr, current);
        return next(dev, 31, kIcomCivReply);
    case 31:
        if (unanswered(dev)) return civ_ask_again(dev, 30, kIcomCivRetry);
        if (civ(dev).reply_marker == 0xFA) civ_blank_channel(dev); // an empty memory
        return icom_civ_done(dev);
    case 41:
        if (unanswered(dev)) return civ_ask_again(dev, 40, kIcomCivRetry);
        return next(dev, 42, 40);
    case 42:
        // A frequency of 0 asks for the channel to be cleared: 42, 43, then 48. Any other
        // frequency goes through mode, frequency and attenuator in 44 to 46 before 47 writes the
        // memory from what the radio then holds.
        if (current.frequency != 0) return next(dev, 44, 1);
        dev->link_control_1 = 0;
        civ_clear_memory(dev, nullptr);
        return next(dev, 43, kIcomCivReply);
    case 43:
        if (unanswered(dev)) return civ_ask_again(dev, 42, kIcomCivRetry);
        return next(dev, 48, 10);
    case 44:
        dev->awaited_reply = 0;
        civ_set_mode(dev, nullptr, civ_model_of_device(dev).modes, current);
        return next(dev, 45, kIcomCivReply);
    case 45:
        if (unanswered(dev)) return civ_ask_again(dev, 44, kIcomCivRetry);
        civ_set_frequency(dev, nullptr, current);
        return next(dev, 46, kIcomCivReply);
    case 46:
        if (unanswered(dev)) return civ_ask_again(dev, 45, kIcomCivRetry);
        // Of the models that write by selecting a memory, the R7000 is the one without an
        // attenuator, so it goes straight on to the memory write.
        if (is_r7000(dev)) return next(dev, 47, 1);
        send_attenuator(dev, current);
        return next(dev, 47, kIcomCivRetry);
    case 47:
        if (unanswered(dev)) return civ_ask_again(dev, 46, kIcomCivRetry);
        civ_write_memory(dev, nullptr);
        return next(dev, 48, kIcomCivReply);
    case 48:
        // Reached from 47 after a write and from 43 after a clear. On the clear path the reply has
        // already been checked and nothing was sent since, so the way back to 47, which would
        // write the memory, belongs to the write path.
        if (unanswered(dev)) return civ_ask_again(dev, 47, kIcomCivRetry);
        return icom_civ_done(dev);
    case 50:
        civ_write_memory_content(dev, nullptr, civ_model_of_device(dev).modes, current);
        return next(dev, 51, kIcomCivReply);
    default: // 51
        if (unanswered(dev)) return civ_ask_again(dev, 50, kIcomCivRetry);
        return icom_civ_done(dev);
    }
}

long icom_civ_run_vfo(device* dev, BYTE& state) {
    switch (state) {
    case 60:
        dev->link_control_1 = 0;
        civ_read_mode(dev, nullptr);
        return next(dev, 61, kIcomCivReply);
    case 61:
        if (!civ_has_reply(dev, CIV_REPLY_MODE)) return civ_ask_again(dev, 60, kIcomCivRetry);
        civ_read_frequency(dev, nullptr);
        return next(dev, 62, kIcomCivReply);
    case 62:
        if (civ_has_reply(dev, CIV_REPLY_FREQUENCY)) return icom_civ_done(dev);
        return civ_ask_again(dev, 61, kIcomCivRetry);
    default:
        break;
    }
    // 80, 81: the settings update, one acknowledged frame per difference.
    if (state == 80) {
        // A fresh write starts with no reply awaited, so a mark left by an earlier command cannot
        // be taken for a refused setting. State 81 skips this because it has to judge the frame
        // sent just before.
        dev->link_control_1 = 0;
        dev->awaited_reply = 0;
    } else if (civ_bus_state(dev) != 0) {
        // State 81 stays where it is until the bus state returns to 0, and only then tests the
        // reply. Testing sooner could count a frame still on its way as refused.
        return 10;
    } else if (unanswered(dev)) {
        // The radio did not take the last setting: what it holds is no longer known, so the
        // write starts over from the mode.
        dev->current_vfo.modulation = 0xFF;
        // icom_civ_update sends what differs from current_vfo, so these impossible values bring
        // the mode and then the frequency out again on the next pass. The state remains 81.
        dev->current_vfo.frequency = 0xFFFFFFFF;
        dev->awaited_reply = 0;
        return kIcomCivRetry;
    }
    const int update = icom_civ_update(dev, nullptr, &dev->requested_vfo);
    if (update < 0) return icom_civ_give_up(dev, SCAN_E_CIV_NO_PORT);
    if (update == 0) {
        // Runs once the update finds no difference left. It also carries over the fields that the
        // update does not compare, such as texts and limits. A write that changes just the
        // frequency thus takes two passes: state 80 sends it, state 81 finds nothing more and
        // copies.
        std::memcpy(&dev->current_vfo, &dev->requested_vfo, sizeof dev->current_vfo);
        return icom_civ_done(dev);
    }
    return next(dev, 81, state == 80 ? kIcomCivReply : 10);
}

long icom_civ_run_sweep(device* dev, BYTE& state) {
    scan_vfo_record& current = dev->current_vfo;
    switch (state) {
    case ICOM_STATE_SWEEP_SETUP: {
        scan_vfo_record& requested = dev->requested_vfo;
        // A shorter wait is raised to 40, so a sweep asked for with hang 10 runs with 40. The
        // change is made in requested_vfo, which is copied to current_vfo before the first point.
        if (requested.hang < kSweepLeast) requested.hang = kSweepLeast;
        if (requested.lockup < kSweepLeast) requested.lockup = kSweepLeast;
        dev->link_control_1 = 0;
        dev->awaited_reply = 0;
        [[fallthrough]];
    }
    case 107: {
        // State 107 repeats as long as the update sends something, one frame per pass. The sweep's
        // record becomes current only after that, since the update works out its frames from the
        // difference between the two records.
        const int update = icom_civ_update(dev, nullptr, &dev->requested_vfo);
        if (update < 0) return icom_civ_give_up(dev, SCAN_E_CIV_NO_PORT);
        if (update > 0) return next(dev, 107, kIcomCivReply);
        std::memcpy(&current, &dev->requested_vfo, sizeof current);
        return next(dev, ICOM_STATE_SWEEP, state == 107 ? 1 : 100);
    }
    case 100:
        if (!aor_sweep_next_point(dev, &current, 0)) return icom_civ_done(dev);
        return next(dev, 101, 1);
    case 101: {
        // A volume or squelch level set while the sweep runs goes out here, at most one per pass,
        // ahead of the tuning.
        icom_civ_send_pending(dev, nullptr);
        civ_set_frequency(dev, nullptr, current);
        scan_event_record& event = dev->event_being_built;
        std::memset(&event, 0, sizeof event);
        event.frequency = current.frequency;
        // The lowest signal starts at the top of the byte's range so that a real reading can
        // replace it; starting from the zero of the memset would hide the true minimum.
        event.signal_min = 255;
        return next(dev, 102, kIcomCivReply);
    }
    case 102:
        // Going back to 101 tunes the same point again and rebuilds its event. The move to a new
        // point happens in state 100 alone, so a missed reply does not skip a frequency.
        if (unanswered(dev)) return back_to(dev, 101, kIcomCivRetry);
        return next(dev, 103, current.lockup);
    case 103:
        civ_ask_signal(dev, nullptr, by_poll_flag(dev));
        return next(dev, 104, kIcomCivReply);
    case 104:
        if (!civ_has_reply(dev, CIV_REPLY_SIGNAL)) return back_to(dev, 103, kIcomCivRetry);
        civ_ask_squelch(dev, nullptr, by_poll_flag(dev));
        return next(dev, 105, kIcomCivReply);
    default: // 105
        if (!civ_has_reply(dev, CIV_REPLY_SQUELCH)) return back_to(dev, 104, kIcomCivRetry);
        // A false result asks for another reading at this point: after the hang time the signal
        // and squelch are asked again without retuning. A true result ends the point and moves to
        // the next one after CmdDelay.
        if (!aor_sweep_take_reading(dev, &current)) return next(dev, 103, current.hang);
        return next(dev, 100, dev->CmdDelay);
    }
}

long run_bank(device* dev, BYTE& state) {
    scan_vfo_record& current = dev->current_vfo;
    switch (state) {
    case 120:
        civ_write_bank_name(dev, nullptr, current);
        return next(dev, 121, kIcomCivReply);
    case 121:
        if (unanswered(dev)) return civ_ask_again(dev, 120, kIcomCivRetry);
        return icom_civ_done(dev);
    case 130:
        civ_read_bank_name(dev, nullptr, current);
        return next(dev, 131, kIcomCivReply);
    default: // 131
        if (!civ_has_reply(dev, CIV_REPLY_BANK_NAME)) return civ_ask_again(dev, 130, kIcomCivRetry);
        // The radio's name has five characters. Clearing the rest of info_text keeps the tail of a
        // longer earlier text from showing behind it.
        std::memset(current.info_text + 5, 0, sizeof current.info_text - 5);
        std::memcpy(current.info_text, civ(dev).bank_name, 5);
        return icom_civ_done(dev);
    }
}

// Two endless loops. States 200 to 206 ask the radio for the signal three times per round, with
// squelch, mode and frequency once each in between. States 220 to 223 sample the signal line
// instead. A missing reply does not hold either loop up; the next round asks again.
long icom_civ_run_monitor(device* dev, BYTE& state) {
    const bool flag = by_poll_flag(dev);
    switch (state) {
    case 200:
        // The stop request is looked at here only, so it takes effect when the round is complete.
        // Six waits of 250 and one of 10 make that up to 1510 delay units, more if levels are
        // pending.
        if (aor_take_stop_request(dev)) return icom_civ_done(dev);
        civ_ask_signal(dev, nullptr, flag);
        return next(dev, 201, kIcomCivMonitorPeriod);
    case 201:
        civ_ask_squelch(dev, nullptr, flag);
        return next(dev, 202, kIcomCivMonitorPeriod);
    case 202:
    case 204:
        civ_ask_signal(dev, nullptr, flag);
        return next(dev, BYTE(state + 1), kIcomCivMonitorPeriod);
    case 203:
        civ_read_mode(dev, nullptr);
        return next(dev, 204, kIcomCivMonitorPeriod);
    case 205:
        civ_read_frequency(dev, nullptr);
        return next(dev, 206, kIcomCivMonitorPeriod);
    case 206:
        // Stays in this state while there is a level to send, so a pending volume and squelch go
        // out in separate passes, 250 apart.
        if (icom_civ_send_pending(dev, nullptr) != 0) return kIcomCivMonitorPeriod;
        return next(dev, 200, 10);
    case 220:
        if (aor_take_stop_request(dev)) return icom_civ_done(dev);
        civ_line_sample(dev, nullptr);
        civ_read_mode(dev, nullptr);
        return next(dev, 221, kLineMonitorPeriod);
    case 221:
        // Sends nothing: the mode answer gets a second period before the line is sampled again.
        // The line is thus read every 202 units, with mode and frequency reads taking turns.
        return next(dev, 222, kLineMonitorPeriod);
    case 222:
        civ_line_sample(dev, nullptr);
        civ_read_frequency(dev, nullptr);
        return next(dev, 223, kLineMonitorPeriod);
    default: // 223
        return next(dev, 220, kLineMonitorPeriod);
    }
}

long icom_civ_run_epilog(device* dev, BYTE& state) {
    if (is_r75(dev)) return r75_epilog(dev, state);
    const scan_vfo_record& saved = dev->saved_vfo;
    switch (state) {
    case 240:
        dev->link_control_1 = 0;
        civ_set_mode(dev, nullptr, civ_model_of_device(dev).modes, saved);
        return next(dev, 241, kIcomCivReply);
    case 241:
        if (unanswered(dev)) return back_to(dev, 240, kStartupRetry);
        civ_set_frequency(dev, nullptr, saved);
        return next(dev, 242, kIcomCivReply);
    case 242:
        if (unanswered(dev)) return back_to(dev, 241, kStartupRetry);
        if (is_r7000(dev)) return icom_civ_done(dev);
        send_attenuator(dev, saved);
        return next(dev, 243, kIcomCivReply);
    case 243:
        if (unanswered(dev)) return back_to(dev, 242, kStartupRetry);
        // Option4 decides whether the radio is switched off, and only on models with a power
        // command. It comes last because the mode, frequency and attenuator must be restored while
        // the radio is still on.
        if (!has(dev, CIV_HAS_POWER) || dev->Option4 == 0) return next(dev, 244, 1);
        civ_set_power(dev, nullptr, false);
        return next(dev, 244, kIcomCivReply);
    default: // 244
        if (unanswered(dev)) return back_to(dev, 243, kStartupRetry);
        return icom_civ_done(dev);
    }
}

long icom_civ_run_state(device* dev, bool*) {
    BYTE& state = dev->driver_state;
    if (state >= ICOM_STATE_STARTUP && state <= ICOM_STATE_STARTUP_LAST) return run_startup(dev, state);
    if (state == 20 || state == 21 || state == 30 || state == 31 || (state >= 40 && state <= 48) ||
        state == 50 || state == 51)
        return icom_civ_run_memory(dev, state);
    if ((state >= 60 && state <= 62) || state == 80 || state == 81) return icom_civ_run_vfo(dev, state);
    if (state >= 100 && state <= 107) return icom_civ_run_sweep(dev, state);
    if (state == 120 || state == 121 || state == 130 || state == 131) return run_bank(dev, state);
    if (state >= 160 && state <= 183) return icom_clone_run(dev, state);
    if ((state >= 200 && state <= 206) || (state >= 220 && state <= 223))
        return icom_civ_run_monitor(dev, state);
    if (state >= 240 && state <= 244) return icom_civ_run_epilog(dev, state);
    // A state number outside the ranges above ends up idle, so a wrong value stops the stepping
    // instead of repeating.
    state = ICOM_STATE_IDLE;
    return -1;
}

// `into` says where the caller's record goes. Commands that work on current_vfo pass null for
// both, having copied the record there already. The settings write and the sweep name
// requested_vfo, because the update must still see the old current_vfo to find the differences.
WORD icom_civ_start(device* dev, BYTE state, const void* record, scan_vfo_record* into) {
    return driver_command_start(dev, state, icom_civ_step, into, record);
}

bool sweep_is_sound(const void* record) {
    if (record == nullptr) return true;
    scan_vfo_record sweep;
    std::memcpy(&sweep, record, sizeof sweep);
    // Equal limits are refused as well as reversed ones, and so is a step of 0. A null record
    // passes, as it brings no limits to judge.
    return sweep.step != 0 && sweep.low_limit < sweep.high_limit;
}

WORD set_level_op(device* dev, const void* pointer, bool volume) {
    WORD value = driver_setter_value(pointer);
    civ_area& area = civ(dev);
    // A value with the top bit set asks for the default: 0x8000 gives volume 100 or squelch 64.
    // Otherwise only the low byte is kept, so 300 is stored as 44. Nothing is sent here; the
    // pending mark makes the running monitor, sweep, scan hooks or next settings write send it.
    if (value & 0x8000) value = volume ? kDefaultVolume : kDefaultSquelch;
    if (volume) {
        area.volume_setting = BYTE(value);
        area.volume_pending = 0xFF;
    } else {
        area.squelch_setting = BYTE(value);
        area.squelch_pending = 0xFF;
    }
    return SCAN_OK;
}

WORD control(device* dev, const void* pointer) {
    if (dev->Signal != 19 && dev->Signal != 20) return SCAN_OK;
    // The pointer argument is itself the number and is not read through. 7 raises DTR, 0 and 8
    // drop it, and other values change nothing. Without a port, or with a Signal other than 19 or
    // 20, the answer is still SCAN_OK.
    const auto value = DWORD(reinterpret_cast<std::uintptr_t>(pointer));
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_OK;
    if (value == 7) port_set_control_line(slot, PORT_DTR_ON);
    if (value == 0 || value == 8) port_set_control_line(slot, PORT_DTR_OFF);
    return SCAN_OK;
}

// The sampling hooks of scan modes 3..14.
WORD icom_civ_sample(device* dev, scan_engine* engine, int scan_mode);

} // namespace

// ---- Model table ---------------------------------------------------------------------------

const icom_civ_model* icom_civ_model_of(BYTE type) {
    for (const icom_civ_model& m : models)
        if (m.type == type) return &m;
    return nullptr;
}

WORD icom_civ_check_frequency(const device* dev, scan_vfo_record* record) {
    // The answer is 1 when the frequency was replaced or there is no record, and 0 when it can be
    // tuned as it stands.
    if (record == nullptr) return 1;
    const icom_civ_model& m = civ_model_of_device(dev);
    const DWORD hz = record->frequency;
    // The second range counts only when its upper end is non-zero. On the IC-706, 435000000 passes
    // by the second range, while 300000000 lies between the two and becomes the fallback
    // 144000000.
    const bool in_range =
        (hz >= m.lowest && hz <= m.highest) || (m.highest_2 != 0 && hz >= m.lowest_2 && hz <= m.highest_2);
    if (!in_range) {
        record->frequency = m.fallback;
        return 1;
    }
    if (m.features & CIV_VERSION_GAPS)
        for (const version_gap& gap : version_gaps)
            if (gap.version == dev->Locale && hz >= gap.lowest && hz <= gap.highest) {
                record->frequency = gap.replacement;
                return 1;
            }
    return 0;
}

// ---- Settings update -----------------------------------------------------------------------

int icom_civ_send_pending(device* dev, scan_engine* engine) {
    // Sends at most one level per call, volume before squelch, and returns at once, so callers
    // call again until it answers 0. The mark is cleared and current_vfo updated before the send,
    // which keeps the next settings update from sending the same level twice.
    civ_area& area = civ(dev);
    if (has(dev, CIV_SENDS_VOLUME) && area.volume_pending != 0) {
        area.volume_pending = 0;
        dev->current_vfo.volume = area.volume_setting;
        return civ_set_af_level(dev, engine, area.volume_setting) < 0 ? -1 : 1;
    }
    if (has(dev, CIV_SENDS_SQUELCH) && area.squelch_pending != 0) {
        area.squelch_pending = 0;
        dev->current_vfo.squelch_level = area.squelch_setting;
        return civ_set_squelch_level(dev, engine, area.squelch_setting) < 0 ? -1 : 1;
    }
    return 0;
}

int icom_civ_update(device* dev, scan_engine* engine, scan_vfo_record* target) {
    if (is_r75(dev)) return r75_update(dev, engine, target);
    scan_vfo_record& current = dev->current_vfo;
    target->flags = WORD(target->flags & ~(is_r7000(dev) ? 0x3u : 0x1u));
    // One difference goes out per call, in a fixed order: mode, frequency, attenuator, switches,
    // levels. A target that differs in mode, frequency and attenuation needs three calls that
    // return 1 before one can return 0. The bandwidth travels with the mode.
    if (target->modulation != current.modulation) {
        current.modulation = target->modulation;
        current.bandwidth = target->bandwidth;
        return icom_civ_sent(dev, civ_set_mode(dev, engine, civ_model_of_device(dev).modes, *target));
    }
    if (target->frequency != current.frequency) {
        current.frequency = target->frequency;
        return icom_civ_sent(dev, civ_set_frequency(dev, engine, *target));
    }
    if (has(dev, CIV_HAS_ATTENUATOR) && target->attenuation != current.attenuation) {
        current.attenuation = target->attenuation;
        return icom_civ_sent(dev, send_attenuator(dev, *target));
    }
    if (has(dev, CIV_HAS_SWITCHES)) {
        const int switched = update_switches(dev, engine, target);
        if (switched != 0) return switched;
    }
    return icom_civ_levels(dev, engine, target);
}

int icom_civ_levels(device* dev, scan_engine* engine, scan_vfo_record* target) {
    if (has(dev, CIV_SENDS_VOLUME)) {
        const int level = update_level(dev, engine, target, true);
        // update_level has already queued the frame. Passing 0 to icom_civ_sent sends nothing
        // more; it only notes the progress and turns the result into 1.
        if (level != 0) return level < 0 ? -1 : icom_civ_sent(dev, 0);
    }
    if (has(dev, CIV_SENDS_SQUELCH)) {
        const int level = update_level(dev, engine, target, false);
        if (level != 0) return level < 0 ? -1 : icom_civ_sent(dev, 0);
    }
    return 0;
}

// ---- Entry and routines --------------------------------------------------------------------

WORD icom_civ_open(device* dev) {
    // A re-open (a new port) finds the radio still on its old bus.
    device_step_stop(dev);
    // The old bus is left before the driver area is wiped and before the new attach below, so the
    // device is not listed on two buses.
    if (civ_bus_of(dev) != nullptr) civ_bus_detach(dev);
    civ_area& area = civ(dev);
    std::memset(dev->driver_area, 0, sizeof(civ_area));
    // The defaults must follow the memset, which clears the whole area including these two bytes.
    area.squelch_setting = kDefaultSquelch;
    area.volume_setting = kDefaultVolume;
    dev->link_control_1 = 0;
    dev->link_control_2 = 0;
    dev->awaited_reply = 0;
    const icom_civ_model* found = icom_civ_model_of(dev->Type);
    if (found == nullptr) return SCAN_E_WRONG_TYPE;
    driver_model_defaults defaults = serial_defaults;
    defaults.min_lockup = found->min_lockup;
    defaults.max_lockup = found->max_lockup;
    defaults.am_add_lock = found->am_add_lock;
    defaults.cmd_delay = found->cmd_delay;
    driver_fill_defaults(dev, defaults);
    // An address of 0 means none was chosen, and the model's usual one is taken. A non-zero
    // address is kept, which lets a radio with a changed address be opened.
    if (dev->Address == 0) dev->Address = found->address;
    // Models that can read their squelch from a line need to know which line. The test stands
    // before the attach so that a refused open does not leave the device on the bus.
    if (found->squelch != CIV_SQUELCH_POLL && dev->Signal == 0) return SCAN_E_SCAN_STOP_INPUT;
    const WORD attached = civ_bus_attach(dev, is_r75(dev) ? r75_receive : icom_civ_receive);
    if (attached != SCAN_OK) return attached;
    // The R10 has no startup, so its open is complete here without a word to the radio. For the
    // others SCAN_OK means only that startup was armed; it runs on in icom_civ_step.
    if (!(found->features & CIV_HAS_STARTUP)) return SCAN_OK;
    dev->driver_state = ICOM_STATE_STARTUP;
    device_step_arm(dev, 10, icom_civ_step);
    return SCAN_OK;
}

civ_answer_rules icom_civ_answer_rules(const device* dev) {
    return answer_rules(dev);
}

void icom_civ_receive(device* dev, const BYTE* frame, int length) {
    if (!civ_answer(dev, frame, length, answer_rules(dev))) return;
    const BYTE command = frame[2];
    if (command == 0xE4) {
        // The data begins after the three leading bytes, and the frame's last byte is not data
        // either, hence length - 4: a frame of 20 bytes hands over 16.
        icom_clone_take_block(dev, frame + 3, length - 4);
    } else if (command == 0xE5 && dev->driver_state == ICOM_STATE_CLONE_READ + 1) {
        // The end mark counts only while the image read is waiting for it. The step is armed with
        // 1 so that the transfer goes on at once instead of sitting out its wait.
        dev->driver_state = ICOM_STATE_CLONE_READ + 2;
        device_step_arm(dev, 1, icom_civ_step);
    }
}

void icom_civ_step(timer_node*, void* user_data) {
    auto* dev = static_cast<device*>(user_data);
    civ_pump(dev);
    // Cleared after the pump and before the state runs, so a refusal seen afterwards comes from
    // this step's own sends.
    civ(dev).send_refused = 0;
    driver_step_run(dev, icom_civ_step, [](device* d, bool* again) {
        const long delay = icom_civ_run_state(d, again);
        // A frame the bus would not take: the command cannot go on.
        if (civ(d).send_refused != 0 && d->driver_state != ICOM_STATE_IDLE) {
            // The state has usually picked its next state and delay by now. Both are dropped: the
            // armed step is cancelled and the command ends with an error. The test for idle keeps
            // a command that has just finished from being reported a second time.
            device_step_cancel(d);
            return icom_civ_give_up(d, SCAN_E_CIV_NO_PORT);
        }
        return delay;
    });
}

namespace {

void next_poll(device* dev, scan_engine* engine) {
    civ_area& area = civ(dev);
    const bool flag = by_poll_flag(dev);
    // Each call asks one question, in the order squelch, signal, frequency, so three calls make a
    // full round. The remainder keeps the phase in 0 to 2.
    switch (area.poll_phase % 3) {
    case 0:
        civ_ask_squelch(dev, engine, flag);
        break;
    case 1:
        civ_ask_signal(dev, engine, flag);
        break;
    default:
        civ_read_frequency(dev, engine);
        break;
    }
    area.poll_phase = BYTE((area.poll_phase + 1) % 3);
}

constexpr civ_hook_rules rules_r7000 = {
    CIV_MODES_R7000, icom_civ_update, icom_civ_send_pending, next_poll, true, true, false, true};

civ_hook_rules rules_for(const device* dev) {
    const icom_civ_model& m = civ_model_of_device(dev);
    if (is_r7000(dev)) return rules_r7000;
    if (is_r75(dev))
        return {m.modes, icom_civ_update, icom_civ_send_pending, r75_next_poll, false, false, false, false};
    return {m.modes, icom_civ_update, icom_civ_send_pending, next_poll, false, true, by_poll_flag(dev),
            false};
}

WORD icom_civ_sample(device* dev, scan_engine* engine, int scan_mode) {
    const civ_hook_rules rules = rules_for(dev);
    const civ_squelch_source source = civ_model_of_device(dev).squelch;
    // A hook may be called without an engine, which then counts as not measuring.
    const bool meas = engine != nullptr && engine->kind == ENGINE_KIND_MEAS;
    if (source == CIV_SQUELCH_LINE) return civ_line_sample(dev, engine);
    // The comparison relies on the numeric order of the scan modes: the hit mode and those
    // numbered above it are averaged on a measuring engine. A line-only radio has already left by
    // the line above.
    if (scan_mode >= SCAN_MODE_HIT && meas) return civ_average_poll(dev, engine, rules);
    // The R7100A uses its line for speed of sampling in the other modes, but in the confirm and
    // hit modes it falls through to the poll, so a signal level comes from the radio itself.
    if (source == CIV_SQUELCH_LINE_OR_POLL && scan_mode != SCAN_MODE_CONFIRM && scan_mode != SCAN_MODE_HIT)
        return civ_line_sample(dev, engine);
    return civ_poll(dev, engine, scan_mode, rules);
}

} // namespace

WORD icom_civ_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    auto* engine = static_cast<scan_engine*>(engine_pointer);
    auto* record = static_cast<scan_vfo_record*>(pointer);
    const bool r10_family = dev->Type == ICOM_R10_TYPE || dev->Type == ICOM_R20_TYPE;
    switch (op) {
    case DRV_OPEN:
        return icom_civ_open(dev);
    case DRV_CLOSE:
        // No step may run on a record whose slot is being freed.
        device_step_stop(dev);
        civ_bus_detach(dev);
        return SCAN_OK;
    case DRV_EPILOG:
        if (!has(dev, CIV_HAS_EPILOG)) return SCAN_OK;
        return icom_civ_start(dev, ICOM_STATE_EPILOG, nullptr, nullptr);
    case DRV_MEM_READ:
    case DRV_MEM_TO_VFO:
        // The record is copied even when the R10 and R20 then refuse the command, so current_vfo
        // has changed although the answer is SCAN_E_NOT_SUPPORTED.
        driver_copy_record(&dev->current_vfo, pointer);
        if (r10_family) return SCAN_E_NOT_SUPPORTED;
        return icom_civ_start(
            dev, has(dev, CIV_HAS_MEMORY_CONTENT) ? ICOM_STATE_MEM_CONTENT_READ : ICOM_STATE_MEM_READ,
            nullptr, nullptr);
    case DRV_MEM_WRITE:
    case DRV_VFO_TO_MEM:
        driver_copy_record(&dev->current_vfo, pointer);
        if (r10_family) return SCAN_E_NOT_SUPPORTED;
        return icom_civ_start(
            dev, has(dev, CIV_HAS_MEMORY_CONTENT) ? ICOM_STATE_MEM_CONTENT_WRITE : ICOM_STATE_MEM_WRITE,
            nullptr, nullptr);
    case DRV_VFO_READ:
        return icom_civ_start(dev, ICOM_STATE_VFO_READ, nullptr, nullptr);
    case DRV_VFO_WRITE:
        return icom_civ_start(dev, ICOM_STATE_VFO_WRITE, pointer, &dev->requested_vfo);
    case DRV_SPECTRUM:
        // A sweep that could never move on would tune one frequency for ever.
        if (!sweep_is_sound(pointer)) return SCAN_E_BAD_ARGUMENT;
        return icom_civ_start(dev, ICOM_STATE_SWEEP_SETUP, pointer, &dev->requested_vfo);
    case DRV_CHECK_FREQ:
        return icom_civ_check_frequency(dev, record);
    case DRV_STOP:
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_MONITOR:
        driver_copy_record(&dev->current_vfo, pointer);
        return icom_civ_start(dev, is_r7000(dev) ? ICOM_STATE_LINE_MONITOR : ICOM_STATE_MONITOR, nullptr,
                              nullptr);
    case DRV_BREAK: {
        const BYTE state = dev->driver_state;
        // Only a monitor or a sweep can be broken off; the request is a flag that those sequences
        // pick up at their own stopping point. In other states it is not set, so it cannot linger
        // and end a later monitor at its start.
        if ((state >= 200 && state <= 239) || (state >= 100 && state <= 109)) dev->stop_request = 0xFF;
        return SCAN_OK;
    }
    case DRV_CONTROL:
        return control(dev, pointer);
    case DRV_SET_BANK_NAME:
    case DRV_GET_BANK_NAME:
        if (!is_r8500(dev)) return SCAN_E_NOT_SUPPORTED;
        driver_copy_record(&dev->current_vfo, pointer);
        return icom_civ_start(dev, op == DRV_SET_BANK_NAME ? ICOM_STATE_BANK_WRITE : ICOM_STATE_BANK_READ,
                              nullptr, nullptr);
    case DRV_PRE_UPLOAD:
    case DRV_PRE_DOWNLOAD:
        if (!has(dev, CIV_HAS_CLONE)) return SCAN_OK;
        // The image is emptied before either kind of transfer, and the radio's memory is then read
        // into it. A download therefore starts from what the radio holds, and DRV_POST_DOWNLOAD
        // writes the image back.
        if (BYTE* image = icom_clone_image(dev)) std::memset(image, 0, ICOM_CLONE_IMAGE_SIZE);
        return icom_civ_start(dev, ICOM_STATE_CLONE_READ, nullptr, nullptr);
    case DRV_POST_DOWNLOAD:
        if (!has(dev, CIV_HAS_CLONE)) return SCAN_OK;
        return icom_civ_start(dev, ICOM_STATE_CLONE_WRITE, nullptr, nullptr);
    case DRV_CLONE_IMAGE_READ:
    case DRV_CLONE_IMAGE_WRITE: {
        if (pointer == nullptr) return SCAN_E_BAD_ARGUMENT;
        if (!has(dev, CIV_HAS_CLONE)) return SCAN_E_NOT_SUPPORTED;
        BYTE* image = icom_clone_image(dev);
        if (image == nullptr) return SCAN_E_BAD_ARGUMENT;
        BYTE& valid = dev->other_settings_2750[0]; // ICOM_CLONE_VALID_AT
        if (op == DRV_CLONE_IMAGE_WRITE) {
            std::memcpy(image, pointer, ICOM_CLONE_IMAGE_SIZE);
            valid = 0xFF;
            return SCAN_OK;
        }
        // The image is handed out only when its mark is 0xFF, as set by an image write above. The
        // caller's buffer must hold ICOM_CLONE_IMAGE_SIZE bytes in both directions.
        if (valid != 0xFF) return SCAN_E_OPEN_TIMEOUT;
        std::memcpy(pointer, image, ICOM_CLONE_IMAGE_SIZE);
        return SCAN_OK;
    }
    case DRV_GET_VOLUME:
        // The volume comes from current_vfo, so a volume just set shows here only once it has been
        // sent. The squelch below answers from the setting and shows a new value at once.
        return dev->current_vfo.volume;
    case DRV_SET_VOLUME:
        return set_level_op(dev, pointer, true);
    case DRV_GET_SQUELCH:
        return civ(dev).squelch_setting;
    case DRV_SET_SQUELCH:
        return set_level_op(dev, pointer, false);
    case DRV_OP_8:
    case DRV_RAW_COMMAND:
    case DRV_CHECK_CHANNEL:
    case DRV_GET_DSP:
        return SCAN_E_NOT_SUPPORTED;
    case DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_SETTLE:
        if (record == nullptr) return 0xFFFF;
        return civ_tune(dev, engine, record, op - DRV_SCAN_MODE_BASE, rules_for(dev));
    case DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_CONFIRM:
        // The engine holds these modes while the hook answers non-zero: it hears whether more
        // readings are needed, not the hit level.
        icom_civ_sample(dev, engine, op - DRV_SCAN_MODE_BASE);
        return civ_more_readings(dev);
    case DRV_SCAN_MODE_BASE + SCAN_MODE_HIT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_HANG:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_FOLLOW:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_TONE_WAIT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_TONE_RECHECK:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_QUALIFY:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_LEVEL_WINDOW:
        return icom_civ_sample(dev, engine, op - DRV_SCAN_MODE_BASE);
    // Operations not named above count as done, so the caller can go on. Those the radio family
    // cannot do at all are listed earlier with SCAN_E_NOT_SUPPORTED.
    default:
        return SCAN_OK;
    }
}
