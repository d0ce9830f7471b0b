// Direction finders on a serial port (radio types 74, 111, 112, 113 and 115). A finder reports
// each bearing as three digits and a carriage return; the driver queues it as a bearing record
// (device_bearing_push, read by bearing_get_data) and posts WM_SCAN_BEARING. Type 111 is first
// identified and configured with numbered commands, type 113 is sent a command number from the
// tuning record, the others only listen. Beside a receiver in an engine, the driver notes when
// the receiver's squelch opens, so that the first bearing of each transmission is marked.
//
// Everything runs under engine_mutex.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstdint>

struct timer_node;

// reply_flags bits.
enum : DWORD {
    DFINDER_REPLY_BEARING = 0x1,
    DFINDER_REPLY_DIGIT = 0x80,
    DFINDER_REPLY_OK = 0x100,
};

// Bearing record flags.
enum : DWORD {
    BEARING_FLAG_VALID = 0x1,
    BEARING_FLAG_OUT_OF_RANGE = 0x2,
    BEARING_FLAG_GPS_TIME = 0x4,
    BEARING_FLAG_NEW_START = 0x8,
};

// The working fields, where a GPS device keeps its position.
#pragma pack(push, 1)
struct dfinder_area {
    float df_bearing;
    float df_weight;
    DWORD df_bearing_tick;
    WORD df_digit;
    WORD df_spare;
    BYTE df_squelch_copy;
    BYTE df_new_start;
    BYTE df_model; // 1 "5911", 2 "5931", 0 not identified
};
#pragma pack(pop)
static_assert(sizeof(dfinder_area) <= sizeof(device{}.driver_area));

inline dfinder_area& dfinder_fields(device* dev) {
    return *reinterpret_cast<dfinder_area*>(dev->driver_area);
}

WORD dfinder_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD dfinder_open(device* dev);
void dfinder_receive(void* user_data, device* dev);
void dfinder_step(timer_node* node, void* user_data);
// The line without its CR, by radio type.
void dfinder_parse_bearing(device* dev, const char* line);
void dfinder_parse_reversed(device* dev, const char* line);
void dfinder_parse_reply(device* dev, const char* line);
void dfinder_report_bearing(device* dev, WORD bearing);
void dfinder_send_number(device* dev, WORD n);

// What both bearing drivers share: the bearing in tenths of a degree (bearing_tenths), and the
// record stamped with the precise time (flag 0x4 when GPS-corrected) and the current VFO's
// frequency and channel tag, queued and announced with WM_SCAN_BEARING.
WORD df_bearing_tenths(const device* dev);
void df_set_bearing_tenths(device* dev, WORD tenths);
void df_queue_bearing(device* dev, scan_bearing_record record);
