// GPS receivers sending NMEA-0183 sentences on a serial port (radio types 24 and 110). The
// driver sends nothing: it reads positions into the device's position block, the heading into
// bearing_tenths, and, on type 24, disciplines the engine's precise time with the receiver's
// one-pulse-per-second signal on the port's ring line.
//
// The sentence fields are read with the shared NMEA readers (drivers/aor_uniden/nmea.h).
// Everything runs under engine_mutex, on the port thread or in an API call.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstdint>

inline constexpr BYTE GPS_RECEIVER_TYPE = 24;
inline constexpr BYTE GPS_PLAIN_TYPE = 110;

// reply_flags bits.
enum : DWORD {
    GPS_REPLY_GGA = 0x2,
    GPS_REPLY_GLL = 0x4,
    GPS_REPLY_RMC = 0x100,
    GPS_REPLY_VTG = 0x200,
    GPS_REPLY_ZDA = 0x400,
    GPS_REPLY_HDM = 0x1000,
    GPS_REPLY_VDM = 0x2000,
    GPS_REPLY_CHECKED = 0x80000000,
};
inline constexpr WORD GPS_STATUS_HEADING = 0x10;

WORD gps_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD gps_open(device* dev);
void gps_receive(void* user_data, device* dev);
// One sentence without its '$', ended by CR and NUL.
void gps_parse_sentence(device* dev, const char* line);
// A ring-indicator event: the pulse that marks the start of the second after the fix's time.
void gps_pps_pulse(device* dev);

// Working fields beside the position block (which keeps the receive state in its byte 34).
std::uint64_t gps_last_pulse(const device* dev);
DWORD gps_fix_tick(const device* dev);
std::uint64_t gps_fix_time(const device* dev);
WORD gps_bearing_tenths(const device* dev);
// File time (100 ns since 1601) of a UTC date and time; false for a date that does not exist.
bool gps_file_time(int year, int month, int day, int hour, int minute, int second, std::uint64_t* out);
