// The device-record layout that the WJ and KZ receiver families share: their working fields in
// the driver area, laid out once here, and the model positions of their tuning records.
//
// Fields the engine core names elsewhere keep the core's names in the record header:
//   cmd_state = driver_state, reply_seen = reply_flag, break_request = stop_request,
//   reply_flags = link_control_1, reply_flags_2 = link_control_2, offset_reading =
//   live_value_d, round_trip_ms = round_trip, obs_count = sample_counter, open_count =
//   squelch_sample_counter, vfo_current = current_vfo, vfo_request = requested_vfo,
//   event_pending = event_being_built, local_control = live_byte_7 (4187).
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct wj_area {
    DWORD last_poll_tick;   // tick of the last status or signal query
    DWORD serial_number;    // KZ families
    DWORD poll_interval_ms; // KZ families
    std::int16_t signal_dbm;
    WORD option_values[2];  // "*OPT"
    WORD self_test_result;  // "*TST"
    BYTE command_size_mark; // length of the last tuning line + 1; feeds the dwell estimate
    BYTE reply_pending;     // 255 while a line holding '?' is unanswered
    BYTE open_signal;       // signal of the last open-squelch reading, 0 when closed
    BYTE squelch_dirty;
    BYTE squelch_level;
    BYTE volume_dirty;
    BYTE volume_level;
    BYTE volume_saved;
    BYTE muted;
    BYTE control_mode_a;
    BYTE control_mode_b;
    BYTE poll_phase;
    BYTE sweep_phase; // the WJ 8611's next status-sweep query
    BYTE mute_state;
    BYTE nfm_value;
    BYTE esc_pending; // 255: the next byte is a service-request status byte
    BYTE rsr_value;
    BYTE esr_value; // esr_value to dvr_value: the six bytes a BITE clear empties
    WORD der_value;
    BYTE lor_value;
    BYTE dpr_value;
    BYTE dvr_value;
    BYTE squelch_reply;
    char ident_text[32];
    DWORD sgv_sent_tick; // tick the round-trip probe's "SGV?" went out
};
#pragma pack(pop)
static_assert(sizeof(wj_area) <= sizeof(device{}.driver_area));
static_assert(offsetof(wj_area, dvr_value) - offsetof(wj_area, esr_value) == 5, "six error bytes");

inline wj_area& wj_fields(device* dev) {
    return *reinterpret_cast<wj_area*>(dev->driver_area);
}

// The receiver is under front-panel control (the radio view shows "LOCAL").
inline BYTE& wj_local_control(device* dev) {
    return dev->live_byte_7;
}
static_assert(offsetof(device, live_byte_7) == 4187);

// Bit n: a detection mode mapping to modulation code n was accepted.
inline constexpr std::size_t WJ_DETECTOR_MASK_AT = 4123;
DWORD wj_detector_mask(const device* dev);
void wj_set_detector_mask(device* dev, DWORD mask);

// Model positions of scan_vfo_record in this layout.
enum : std::size_t {
    WJ_VFO_SPEAKER_BITS = 24, // 16-bit: 0x400, 0x800 ("SPK")
    WJ_VFO_NFR = 56,          // 16-bit notch frequency
    WJ_VFO_BANDWIDTH_HZ = 58, // 32-bit
    WJ_VFO_AGD = 82,          // 16-bit
    WJ_VFO_BFO_HZ = 84,       // signed 16-bit
    WJ_VFO_PBT = 86,          // signed 16-bit
    WJ_VFO_RF_GAIN = 93,      // byte ("RFG"/"ATN")
    WJ_VFO_AFC = 94,          // byte
    WJ_VFO_BLANKER = 97,      // byte
};
static_assert(offsetof(scan_vfo_record, dwell) == 62 && offsetof(scan_vfo_record, hang) == 66 &&
              offsetof(scan_vfo_record, hit_limit) == 88 && offsetof(scan_vfo_record, bandwidth) == 91 &&
              offsetof(scan_vfo_record, agc) == 92 && offsetof(scan_vfo_record, sum_squelch) == 109 &&
              offsetof(scan_vfo_record, lockout_counter) == 111);

// Record flags bits.
enum : WORD {
    WJ_FLAG_OWN_SQUELCH = 0x100, // use the record's own squelch
    WJ_FLAG_SET_SQUELCH = 0x400, // the record's squelch becomes the device's squelch level
};

// Little-endian fields at unaligned positions of a tuning record.
std::int32_t wj_vfo_get(const scan_vfo_record& vfo, std::size_t at, int width, bool is_signed = false);
void wj_vfo_set(scan_vfo_record* vfo, std::size_t at, int width, std::int32_t value);
