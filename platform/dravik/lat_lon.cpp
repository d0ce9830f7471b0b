/*
 * Converts positions between decimal degrees, decimal texts and the data model's 32-bit angle,
 * with AngleUnits as the one place that scales, rounds and limits.
 */
#include "dravik/lat_lon.h"

#include "dravik/position_time_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Degrees in the profile's angle unit, 360/2^32 degree.
int32_t AngleUnits(double degrees) {
    if (!std::isfinite(degrees)) {
        return 0;
    }
    // 90 degrees gives 1073741824. 180 would give 2147483648, one more than int32_t holds, so the
    // limits must be applied before the cast.
    const double units = std::round(degrees * 4294967296.0 / 360.0);
    return int32_t(std::fmax(std::fmin(units, 2147483647.0), -2147483648.0));
}

std::string WithoutLeadingSpaces(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

} // namespace

std::string CLatLon::FormatLat() const {
    return WithoutLeadingSpaces(format_latlong(AngleUnits(latitude_), 0, 12));
}

std::string CLatLon::FormatLon() const {
    return WithoutLeadingSpaces(format_latlong(AngleUnits(longitude_), 1, 13));
}

int32_t CLatLon::ConvertLatScale(const char* text) {
    return AngleUnits(ParseDecimal(text));
}

int32_t CLatLon::ConvertLonScale(const char* text) {
    return AngleUnits(ParseDecimal(text));
}

double ParseDecimal(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    const char* end = text + std::strlen(text);
    // from_chars takes no leading plus sign, so it is skipped here. Text after the number is
    // ignored, and a number out of double's range reads as 0.
    const char* start = *text == '+' ? text + 1 : text;
    double value = 0;
    const auto result = std::from_chars(start, end, value, std::chars_format::general);
    return result.ec == std::errc() ? value : 0;
}
