// Positions and times as the data model's labels and logs show them.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// An angle in units of 360/2^32 degree (the GPS fix's and the profile's unit) as hemisphere,
// degrees and minutes: "N 38 53.123" for a latitude (`longitude` 0), "W 077 02.190" for a
// longitude (`longitude` non-zero), right-aligned in `width` characters (callers strip the
// leading blanks).
std::string format_latlong(int32_t angle, int longitude, int width);

// The local time of `t` (seconds since 1970), or null when it has none (negative, or beyond
// what the C library converts). The result lives until the calling thread's next call.
const std::tm* SafeLocalTime(std::time_t t);
// The same in UTC.
const std::tm* SafeGMTime(std::time_t t);

// An engine time stamp (100 ns units since 1601, as engine_precise_time gives it) as local
// date and time to the millisecond: "01/02/2025 03:04:05.678"; "00/00/0000 00:00:00.000" for
// one before 1970 or beyond what the C library converts.
std::string scan_timestamp_to_string(uint64_t stamp);
