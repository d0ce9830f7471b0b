/*
 * Turns binary angles and 100 ns stamps into fixed-layout text, splitting one whole number into
 * fields so that they agree. A null from the local-time helper selects the stamp's all-zero text.
 */
#include "dravik/position_time_format.h"

#include <cmath>
#include <cstdio>

std::string format_latlong(int32_t angle, int longitude, int width) {
    // The signed angle covers -180 to just under 180 degrees: 1073741824 gives 90.
    const double degrees = double(angle) * 360.0 / 4294967296.0;
    const char hemisphere = longitude ? (degrees < 0 ? 'W' : 'E') : (degrees < 0 ? 'S' : 'N');
    // Thousandths of a minute, rounded once so 59.9996' never shows as 60.000'.
    const long long milli = std::llround(std::fabs(degrees) * 60000.0);
    char text[32];
    // For example, 2333123 splits into 38 degrees, 53 minutes and 123 thousandths.
    std::snprintf(text, sizeof text, longitude ? "%c %03lld %02lld.%03lld" : "%c %02lld %02lld.%03lld",
                  hemisphere, milli / 60000, milli / 1000 % 60, milli % 1000);
    std::string result = text;
    // Longer text is never cut, and a width of 256 or more adds no padding.
    if (width > int(result.size()) && width < 256) result.insert(0, size_t(width) - result.size(), ' ');
    return result;
}

const std::tm* SafeLocalTime(std::time_t t) {
    thread_local std::tm local;
    if (t < 0 || !localtime_r(&t, &local)) return nullptr;
    return &local;
}

const std::tm* SafeGMTime(std::time_t t) {
    // Separate from the local-time buffer, so neither helper overwrites the other's result.
    thread_local std::tm utc;
    if (t < 0 || !gmtime_r(&t, &utc)) return nullptr;
    return &utc;
}

std::string scan_timestamp_to_string(uint64_t stamp) {
    constexpr uint64_t k1601To1970 = 116444736000000000ull;
    // Compared first, since the unsigned subtraction would wrap for an earlier stamp.
    const std::tm* local =
        stamp >= k1601To1970 ? SafeLocalTime(std::time_t((stamp - k1601To1970) / 10000000ull)) : nullptr;
    if (!local) return "00/00/0000 00:00:00.000";
    char text[40];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d.%03u", local->tm_mon + 1, local->tm_mday,
                  local->tm_year + 1900, local->tm_hour, local->tm_min, local->tm_sec,
                  unsigned((stamp - k1601To1970) / 10000ull % 1000ull));
    return text;
}
