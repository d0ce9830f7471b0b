// The Cubic LCR-2000 (radio types 53 and 54) and CDR-3100 (type 55) receivers on an addressed
// serial bus. Every line in either direction is STX, the three-digit bus address, blank-separated
// items and a carriage return; a reply line may carry a binary "TB" block of sweep samples
// instead. Commands go out as CTS-gated transmit items.
//
// Type 54 is the VHF/UHF variant: frequency and step in 10 Hz units, its own bandwidth table
// with a noise floor per entry, and a squelch state taken only from "CD". One code runs all
// three, the variant chosen by radio type.
//
// State lives in the device record (cubic_area). Every routine runs under engine_mutex.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <array>
#include <cstddef>
#include <cstdint>

struct timer_node;

inline constexpr BYTE CUBIC_LCR_TYPE = 53;
inline constexpr BYTE CUBIC_LCR54_TYPE = 54;
inline constexpr BYTE CUBIC_CDR_TYPE = 55;

// reply_flags bits of the item parser; 0x20 comes with every understood item.
enum : DWORD {
    CUBIC_REPLY_FREQUENCY = 0x1,
    CUBIC_REPLY_MODE = 0x2,
    CUBIC_REPLY_STEP = 0x4,
    CUBIC_REPLY_SQUELCH_STATE = 0x8,
    CUBIC_REPLY_SIGNAL = 0x10,
    CUBIC_REPLY_ANY = 0x20,
    CUBIC_REPLY_CHANNEL = 0x40,
    CUBIC_REPLY_Q = 0x80,
    CUBIC_REPLY_GAIN = 0x100,
    CUBIC_REPLY_SA = 0x200,
    CUBIC_REPLY_BFO = 0x400,
    CUBIC_REPLY_SQUELCH_LEVEL = 0x800,
    CUBIC_REPLY_BT = 0x1000,
    CUBIC_REPLY_AGC = 0x2000,
    CUBIC_REPLY_D = 0x4000,
    CUBIC_REPLY_DE = 0x8000,
    CUBIC_REPLY_SF = 0x10000,
    CUBIC_REPLY_SN = 0x20000,
    CUBIC_REPLY_SK = 0x40000,
    CUBIC_REPLY_BANDWIDTH = 0x80000,
    CUBIC_REPLY_TEST_REPORT = 0x100000,
    CUBIC_REPLY_SR = 0x200000,
    CUBIC_REPLY_X = 0x400000,
    CUBIC_REPLY_AT_H = 0x800000,
    CUBIC_REPLY_AGC_TIME = 0x2000000,
    CUBIC_REPLY_AV = 0x4000000,
    CUBIC_REPLY_OFFSET_I = 0x8000000,
    CUBIC_REPLY_O = 0x10000000,
    CUBIC_REPLY_VG = 0x20000000,
    CUBIC_REPLY_VL = 0x40000000,
    CUBIC_REPLY_VH = 0x80000000,
};

// The driver's working fields in the device's driver area. DRV_OPEN zeroes them all.
#pragma pack(push, 1)
struct cubic_area {
    DWORD last_poll_tick;
    DWORD sample_buffer; // 0 = none, else the device number whose engine-owned storage holds it
    std::int16_t ss_dbm;
    std::int16_t o_value;
    std::int16_t vg_value;
    std::int16_t vl_value;
    std::int16_t vh_value;
    std::int16_t sr_value;
    WORD fa_bits;
    WORD fc_bits;
    WORD bite_bits;
    WORD sample_buffer_bytes;
    WORD sample_write_index;
    WORD block_bytes_left;
    WORD block_samples;
    WORD block_header_value;
    BYTE rx_mode; // 0 text, 1 block header, 2 block samples
    BYTE line_bytes;
    BYTE query_pending;
    BYTE fs_flag;
    BYTE po_bits;
    BYTE last_signal;
    BYTE squelch_set_pending;
    BYTE squelch_level;
    BYTE av_flag;
    BYTE x_flags[2];
    BYTE poll_index;
    BYTE report_mode; // 0 none, 1 automatic reporting, 2 receiver sweep
    char report_class;
    char report_code[4];
    char sn_chars[2];
    DWORD probe_sent_tick;
    std::int16_t noise_floor_dbm; // type 54
};
#pragma pack(pop)
static_assert(sizeof(cubic_area) <= sizeof(device{}.driver_area));

inline cubic_area& cubic_fields(device* dev) {
    return *reinterpret_cast<cubic_area*>(dev->driver_area);
}
// The last "SA" reading, kept outside the driver area.
inline std::uint16_t& cubic_sa_reading(device* dev) {
    return dev->live_value_b;
}
static_assert(offsetof(device, live_value_b) == 142);

// Model positions of scan_vfo_record for these receivers.
enum : std::size_t {
    CUBIC_VFO_OPTIONS = 24,      // 16-bit: bit 0 "AV", bit 1 "DE", bits 10-11 "VA"/"VN"
    CUBIC_VFO_BANDWIDTH_HZ = 58, // 32-bit
    CUBIC_VFO_AT_VALUE = 78,     // 16-bit
    CUBIC_VFO_H_VALUE = 80,      // 16-bit
    CUBIC_VFO_AGC_TIME = 82,     // 16-bit
    CUBIC_VFO_BFO_HZ = 84,       // signed 16-bit
    CUBIC_VFO_PBT = 86,          // signed 16-bit
    CUBIC_VFO_GAIN = 93,         // byte
    CUBIC_VFO_Q_FLAG = 94,       // byte
    CUBIC_VFO_FSK_MODE = 98,     // byte
};
// The record's named fields: step (step_hz), low_limit/high_limit (sweep start and stop),
// squelch_level (squelch), dwell (samples per event), hang (sample interval), hit_limit
// (squelch gate), bandwidth (index), agc (mode), sum_squelch (measure squelch),
// lockout_counter (sweep repeat).
enum : WORD {
    CUBIC_FLAG_AV = 0x1,
    CUBIC_FLAG_OWN_SQUELCH = 0x100,
    CUBIC_FLAG_SET_SQUELCH = 0x400,
};

// The largest sweep block: N samples take 2 x N bytes of the double buffer.
inline constexpr WORD CUBIC_MAX_BLOCK_SAMPLES = 32767;

// ---- Tables --------------------------------------------------------------------------------
inline constexpr std::size_t CUBIC_BANDWIDTH_COUNT = 51;
extern const std::array<DWORD, CUBIC_BANDWIDTH_COUNT> cubic_bandwidth_table;
struct cubic54_bandwidth {
    DWORD hz;
    std::int16_t noise_floor_dbm;
};
inline constexpr std::size_t CUBIC54_BANDWIDTH_COUNT = 17;
extern const cubic54_bandwidth cubic_lcr54_bandwidth_table[CUBIC54_BANDWIDTH_COUNT];

// ---- Entries -------------------------------------------------------------------------------
WORD cubic_lcr_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD cubic_lcr54_driver_proc(int op, device* dev, void* engine, void* pointer);

WORD cubic_lcr_open(device* dev);
WORD cubic_lcr54_open(device* dev);
void cubic_lcr_receive(void* user_data, device* dev);
void cubic_lcr_step(timer_node* node, void* user_data);
void cubic_lcr54_step(timer_node* node, void* user_data);
// One complete reply line (STX, address, items; NUL-terminated, the CR removed).
void cubic_lcr_parse_reply(device* dev, const char* line);
// One sweep sample of a binary block into the double buffer.
void cubic_store_sample(device* dev, BYTE byte);

// DRV_CHECK_FREQ: 0 in range; else the substitute frequency goes into the record, answer 1.
WORD cubic_lcr_check_frequency(device* dev, scan_vfo_record* record);
WORD cubic_lcr54_check_frequency(scan_vfo_record* record);

// ---- Command line --------------------------------------------------------------------------
WORD cubic_cmd_word(device* dev, const char* text);
WORD cubic_put_3digits(device* dev, WORD n);
WORD cubic_cmd_word_3digits(device* dev, const char* text, WORD n);
WORD cubic_put_squelch(device* dev, BYTE squelch);
WORD cubic_put_freq8(device* dev, DWORD n);
WORD cubic_put_freq9(device* dev, DWORD n);
// Frames the command line (STX, address, items, CR) as CTS-gated items and empties it.
WORD cubic_cmd_send(device* dev);
// Items of `text` (blank-separated) as one line, sent.
void cubic_send(device* dev, const char* text);

// ---- Tuning --------------------------------------------------------------------------------
void cubic_bandwidth_snap(scan_vfo_record* record);
void cubic_lcr54_bandwidth_snap(device* dev, scan_vfo_record* record);
// One line of what differs between `request` and vfo_current, sent; then `request` is current.
void cubic_lcr_tune(device* dev, scan_vfo_record* request);
void cubic_lcr54_tune(device* dev, scan_vfo_record* request);

// ---- Scan hooks ----------------------------------------------------------------------------
WORD cubic_lcr_tune_channel(device* dev, scan_engine* engine, scan_vfo_record* record);
BYTE cubic_lcr_sample(device* dev, scan_engine* engine);
BYTE cubic_lcr_sample_meas(device* dev, scan_engine* engine);

// ---- The sweep blocks' storage ------------------------------------------------------------
// Engine-owned storage for one device number's double buffer (CUBIC_MAX_BLOCK_SAMPLES x 2
// bytes), mapped once below 4 GB so that a 32-bit message parameter can carry its address, and
// kept until the engine unloads: a client may still read a block after the device closed.
// Null for a device number outside 1..10 or when no such mapping can be had.
BYTE* cubic_sample_storage(WORD device_number);
