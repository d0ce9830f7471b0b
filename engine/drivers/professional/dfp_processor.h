// The DFP-1000 and DFP-1010 direction-finding processors (radio type 109) on a serial line.
// Commands are "NAME=value" lines ended by CR LF; the processor answers "OK", "CLS", its model,
// a status line ('S'), its antenna list ('C') and, once started, a stream of bearing records
// ('B'), each queued as a bearing record and announced with WM_SCAN_BEARING. While an engine
// scans, the scan hooks hand the channel being scanned to the driver, so that bearings carry
// its frequency and tag.
//
// Everything runs under engine_mutex.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstdint>

struct timer_node;

inline constexpr BYTE DFP_TYPE = 109;

// reply_flags bits.
enum : DWORD {
    DFP_REPLY_BEARING = 0x1,
    DFP_REPLY_STATUS = 0x2,
    DFP_REPLY_MODEL = 0x4,
    DFP_REPLY_ANTENNAS = 0x8,
    DFP_REPLY_CLS = 0x10,
    DFP_REPLY_OK = 0x20,
    DFP_REPLY_STARTED = 0x40, // "START" sent, no bearing since
};

inline constexpr std::size_t DFP_ANTENNA_LIMIT = 16;

#pragma pack(push, 1)
struct dfp_state {
    float bearing_deg;
    float quality_pct;
    DWORD bearing_tick;
    WORD s_value;
    WORD t_value;
    WORD antenna_low[DFP_ANTENNA_LIMIT];
    WORD antenna_high[DFP_ANTENNA_LIMIT];
    std::int16_t antenna_extra[DFP_ANTENNA_LIMIT];
    BYTE antenna_count;
    BYTE model_format;
};
#pragma pack(pop)
static_assert(sizeof(dfp_state) <= sizeof(device{}.driver_area));

inline dfp_state& dfp_fields(device* dev) {
    return *reinterpret_cast<dfp_state*>(dev->driver_area);
}

// The processor's settings in a tuning record.
enum : std::size_t {
    DFP_VFO_FINE_TUNE = 86, // signed 16-bit, "FT"
    DFP_VFO_MODE = 89,      // "MODE"
    DFP_VFO_IF_BANDWIDTH = 91,
    DFP_VFO_GAIN = 93,
    DFP_VFO_BAND = 95,
    DFP_VFO_ATTENUATOR = 96,
};

WORD dfp_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD dfp_open(device* dev);
void dfp_receive(void* user_data, device* dev);
void dfp_step(timer_node* node, void* user_data);
// One line without its CR.
void dfp_parse_reply(device* dev, const char* line);
WORD dfp_channel_hook(device* dev, scan_engine* engine, const scan_vfo_record* channel);
void dfp_send(device* dev, const char* text);

// A bearing record's numbers: P and Q (0..4095, 2048 the centre) to degrees (0 <= b < 360) and
// the vector length in percent of 2896.31; `out` when a component or the length is beyond
// what the processor measures.
struct dfp_bearing {
    float degrees;
    float quality;
    bool out;
};
dfp_bearing dfp_bearing_of(int p, int q);
