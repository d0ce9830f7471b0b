// What the simulated receivers' units share: the driver's private block in the device record,
// the device and tuning-record positions this family uses, and the routines one unit calls in
// another (simulated.cpp: commands, replies, state machine and ops; simulated_hooks.cpp: the
// scan hooks; simulated_trunking.cpp: the tones, IDs and DTMF digits the receiver hears).
// Everything runs under engine_mutex.
#pragma once

#include "drivers/professional/simulated.h"

#include <cstddef>
#include <cstdint>

namespace simulated_internal {

// ---- Private fields ---------------------------------------------------------------------------
// The driver keeps its reply block in the driver area at device offset 211 (where GPS devices
// keep their position).
#pragma pack(push, 1)
struct simulated_state {
    DWORD sim_reply_timer;  // timer handle of the pending simulated reply, 0 none
    DWORD sim_request_kind; // what the pending reply answers (REQUEST_*)
    DWORD sim_request_tick; // tick of the last tune, probe or simulated ID
    DWORD sim_id_delay;     // ms after a tune before the tone reader reveals a tone or ID
    DWORD audio_sample_count;
    DWORD audio_tick;  // tick up to which audio was produced, 0 = not started
    int32_t wave_file; // descriptor + 1 of the open recording, 0 none
    DWORD wave_data_size;
    DWORD wave_data_pos;
    DWORD wave_data_start;
    WORD tone_current;
    WORD tone_pending;
    BYTE tune_phase;
    BYTE sim_squelch;
    BYTE signal_result;
    BYTE signal_level;
    BYTE sample_phase;
    BYTE dtmf_pending;
    BYTE tone_kind_pending;
    BYTE tone_kind_current;
    BYTE scan_mode;
    BYTE squelch_change;
    BYTE volume_change;
    BYTE vsc_change;
    BYTE squelch_level;
    BYTE volume;
    BYTE vsc_request;
    BYTE vsc;
    BYTE probe_count; // probes counted by the open sequence
};
#pragma pack(pop)
static_assert(sizeof(simulated_state) <= sizeof(device::driver_area));

inline simulated_state& state_of(device* dev) {
    return *reinterpret_cast<simulated_state*>(dev->driver_area);
}

// Shared device fields under this family's names.
constexpr size_t CHANNEL_SYSTEM_TYPE_AT = 2751 - 2750;
constexpr size_t CHANNEL_FLEET_MAP_AT = 2752 - 2750;
constexpr size_t WAVE_PATH_AT = 2760 - 2750;
constexpr size_t WAVE_PATH_SIZE = 256;
static_assert(WAVE_PATH_AT + WAVE_PATH_SIZE <= sizeof(device::other_settings_2750));

inline BYTE* channel_fleet_map(device* dev) {
    return dev->other_settings_2750 + CHANNEL_FLEET_MAP_AT;
}

// vfo record positions this family uses beyond the named ones.
constexpr size_t VFO_FLAG_WORD_AT = 24; // bit 0 set by a recording
constexpr size_t VFO_IF_AT = 8;         // IF of a recording
constexpr size_t VFO_VSC_AT = 58;       // VSC byte; a recording writes the bandwidth there
constexpr size_t VFO_RECORDING_BYTE_AT = 90;
constexpr size_t VFO_OFFSET_TUNE_AT = 97;   // bit 0: type-2 offset tune
constexpr size_t VFO_OCCUPANCY_AT = 109;    // occupancy sweep
constexpr size_t VFO_SQUELCH_GATED_AT = 88; // squelch-gated sweep
constexpr size_t VFO_SWEEP_REPEAT_AT = 111;

inline BYTE* vfo_bytes(scan_vfo_record* vfo) {
    return reinterpret_cast<BYTE*>(vfo);
}

inline WORD tone_code_of(const scan_vfo_record* vfo) {
    return WORD(vfo->id.value & 0xFFFF);
}

// vfo_flags bits the tuning hook reads.
constexpr WORD VFO_TUNED = 0x1;
constexpr WORD VFO_SQUELCH_KEEP = 0x100;
constexpr WORD VFO_VOLUME_WINS = 0x200;
constexpr WORD VFO_SQUELCH_SETS = 0x400;
constexpr WORD VFO_VOLUME_CLEAR = 0x800;
constexpr WORD VFO_VSC_SETS = 0x1000;
constexpr WORD VFO_VSC_EXACT = 0x2000;

// Request kinds, ORed into reply_flags by the reply.
constexpr DWORD REQUEST_VFO = 1;
constexpr DWORD REQUEST_STATUS = 2;
constexpr DWORD REQUEST_SQUELCH = 4;
constexpr DWORD REQUEST_SIGNAL = 8;

constexpr BYTE ON = 255;
constexpr WORD NO_TONE = 0xFFFF;
constexpr WORD ANY_CTCSS = 0xFFFE;
constexpr BYTE KIND_TYPE_I = 1;
constexpr BYTE KIND_CTCSS = 4;
constexpr BYTE KIND_DCS = 5;
constexpr BYTE KIND_EDACS = 6;
constexpr WORD STATUS_TUNED = 0x1;
constexpr WORD STATUS_NEW_ID = 0x2;
constexpr WORD STATUS_DTMF = 0x4;
constexpr DWORD FLAG_WAVE_SINK = 0x200;
constexpr WORD COUNTER_MAX = 0x7FFF;
constexpr DWORD FEATURE_BITS = 0x7E;
constexpr const char* TRACE_TAG_WIDE = "WIDE BAND";
constexpr DWORD WAVE_READ_BLOCK = 8192;
constexpr DWORD AUDIO_BLOCK = 1024;

// ---- simulated.cpp -----------------------------------------------------------------------------

WORD r16();
bool is_measuring(const scan_engine* engine);
scan_channel* current_channel(scan_engine* engine);
DWORD id_from_lists(scan_engine* engine, const scan_channel* channel);
bool answered(const device* dev);
void request_squelch(device* dev);
void request_signal(device* dev);
void set_attenuation(device* dev, const scan_vfo_record* record);
void simulated_tune(device* dev, scan_engine* engine, scan_vfo_record* record, BYTE reply_seen);
// Produces the next block of the wave sink's tone; false once it has caught up with the tick.
bool simulated_audio(device* dev);

// ---- simulated_hooks.cpp ---------------------------------------------------------------------

WORD count_up(WORD counter);
// The common sampling step of every hook that listens; answers the last signal result.
WORD simulated_sample_hook(device* dev, scan_engine* engine);
// The hook of scan mode `mode` on the engine's main device (record: the engine's current
// record, for the tuning modes), and on its second device (the tone and channel readers).
WORD main_hook(device* dev, scan_engine* engine, int mode, scan_vfo_record* record);
WORD second_hook(device* dev, scan_engine* engine, int mode);

// ---- simulated_trunking.cpp ------------------------------------------------------------------

void id_hook(device* dev, scan_engine* engine);
void channel_id_hook(device* dev, scan_engine* engine);
WORD tone_reader_hook(device* dev, scan_engine* engine);
WORD channel_reader_hook(device* dev, scan_engine* engine);

} // namespace simulated_internal
