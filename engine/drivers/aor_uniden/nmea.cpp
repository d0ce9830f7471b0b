/*
 * Turns checked GPS text sentences into a position block in the device's driver area. The sentence
 * layer verifies the checksum and characters, then passes the text behind the identifier to the
 * GGA or RMC parser. Each parser copies the current block, lets the field readers fill the copy
 * while one cursor moves along the text, and stores the copy as its last act, so an early return
 * leaves the device as it was. The field readers must run in the order of the fields, because each
 * leaves the cursor where the next one starts.
 */
#include "drivers/aor_uniden/nmea.h"

#include <cstdint>
#include <cstring>

// Both accessors below copy sizeof(gps_fix) bytes to or from driver_area, so a larger block would
// run past the array.
static_assert(sizeof(gps_fix) <= sizeof(device::driver_area));

namespace {

// Both factors are rounded down: 2^32 / 360 is 11930464.7 and 2^32 / 21600 is 198841.08. Sixty
// minutes therefore come to 11930460 units, four short of a degree.
constexpr std::int32_t UNITS_PER_DEGREE = 11930464;
constexpr std::int32_t UNITS_PER_MINUTE = 198841;

bool nmea_is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The largest magnitude a 32-bit signed value of that sign can hold.
constexpr std::int64_t magnitude_limit(bool negative) {
    // INT32_MIN is widened before the minus sign because its magnitude, 2147483648, does not exist
    // in 32 signed bits.
    return negative ? -std::int64_t{INT32_MIN} : std::int64_t{INT32_MAX};
}

bool fits_int32(std::int64_t value) {
    return value >= INT32_MIN && value <= INT32_MAX;
}

void skip_commas(const char*& p) {
    while (*p == ',')
        ++p;
}

} // namespace

gps_fix nmea_position(const device* dev) {
    gps_fix fix;
    std::memcpy(&fix, dev->driver_area, sizeof fix);
    return fix;
}

void nmea_set_position(device* dev, const gps_fix& fix) {
    std::memcpy(dev->driver_area, &fix, sizeof fix);
}

// ---- Field readers -------------------------------------------------------------------------

int nmea_read_digits(const char** cursor, std::int32_t* out, int n) {
    const char* p = *cursor;
    std::int64_t value = 0;
    if (n >= 0) {
        for (int i = 0; i < n; ++i, ++p) {
            // The bound is tested before the digit is taken, so value still fits 32 bits when it
            // is handed back on failure.
            if (!nmea_is_digit(*p) || value * 10 + (*p - '0') > INT32_MAX) {
                *out = static_cast<std::int32_t>(value);
                *cursor = p;
                return -1;
            }
            value = value * 10 + (*p - '0');
        }
        *out = static_cast<std::int32_t>(value);
        *cursor = p;
        return 0;
    }
    bool negative = false;
    // NUL is not among the stops; it fails the digit test below, which keeps an unterminated field
    // from running past the text.
    for (; *p != '.' && *p != '\r' && *p != ',' && *p != '*'; ++p) {
        if (*p == '-' || *p == '+') {
            negative = *p == '-';
            continue;
        }
        // The sign may still change after the digits, so the bound is the wider one here.
        if (!nmea_is_digit(*p) || value * 10 + (*p - '0') > magnitude_limit(true)) {
            *cursor = p;
            return -1;
        }
        value = value * 10 + (*p - '0');
    }
    // 2147483648 passes the loop's wider bound but stands only with a minus sign.
    if (value > magnitude_limit(negative)) {
        *cursor = p;
        return -1;
    }
    *out = static_cast<std::int32_t>(negative ? -value : value);
    *cursor = p;
    return 0;
}

int nmea_read_number(const char** cursor, std::int32_t* out, std::int32_t scale) {
    const char* p = *cursor;
    *out = 0;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    // An integer part past 32 bits cannot give a 32-bit value; capping it keeps the products
    // below within 64 bits.
    std::int64_t integer = 0;
    for (; *p != '.' && *p != '\r' && *p != ',' && *p != '*'; ++p) {
        if (!nmea_is_digit(*p) || integer * 10 + (*p - '0') > magnitude_limit(true)) {
            *cursor = p;
            return -1;
        }
        integer = integer * 10 + (*p - '0');
    }
    std::int64_t value = integer * scale;
    if (*p == '.') {
        ++p;
        std::int32_t weight = scale;
        for (; *p != ',' && *p != '*'; ++p) {
            if (!nmea_is_digit(*p)) {
                *cursor = p;
                return -1;
            }
            // With scale 1000, ".519" adds 500, 10 and 9. Once the weight reaches 0, further
            // digits add nothing: with scale 10, "0.95" gives 9.
            weight /= 10;
            value += std::int64_t{*p - '0'} * weight;
        }
    }
    if (negative) value = -value;
    if (!fits_int32(value)) {
        *cursor = p;
        return -1;
    }
    if (*p == ',') ++p;
    *out = static_cast<std::int32_t>(value);
    *cursor = p;
    return 0;
}

// Works on its own cursor and writes to the block last. For "4807.038,N" the degrees give 48 x
// 11930464 = 572662272 and the minutes 1391887 + 5964 + 1584 = 1399435, together 574061707.
int nmea_read_latlon(const char** cursor, gps_fix* block, int which) {
    const bool latitude = which == 0;
    const char* p = *cursor;
    std::int32_t degrees = 0;
    if (nmea_read_digits(&p, &degrees, latitude ? 2 : 3) != 0 || degrees > (latitude ? 89 : 179)) return -1;
    std::int32_t minutes = 0;
    if (nmea_read_number(&p, &minutes, UNITS_PER_MINUTE) != 0) return -1;
    // Minutes have no range limit, but an angle past 32 bits is refused rather than wrapped.
    std::int64_t angle = std::int64_t{degrees} * UNITS_PER_DEGREE + minutes;
    const char positive = latitude ? 'N' : 'E';
    const char negative = latitude ? 'S' : 'W';
    // The number reader has already stepped over the comma behind the minutes, so the cursor
    // stands on the hemisphere letter.
    if (*p == negative)
        angle = -angle;
    else if (*p != positive)
        return -1;
    ++p;
    if (*p != ',' && *p != '*' && *p != '\r') return -1;
    ++p;
    if (!fits_int32(angle)) return -1;
    if (latitude)
        block->latitude = static_cast<std::int32_t>(angle);
    else
        block->longitude = static_cast<std::int32_t>(angle);
    *cursor = p;
    return 0;
}

int nmea_read_time(const char** cursor, gps_fix* block) {
    const char* p = *cursor;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t seconds_ms = 0;
    if (nmea_read_digits(&p, &hour, 2) != 0 || hour > 23) return -1;
    if (nmea_read_digits(&p, &minute, 2) != 0 || minute > 59) return -1;
    if (nmea_read_number(&p, &seconds_ms, 1000) != 0 || seconds_ms < 0 || seconds_ms > 59000) return -1;
    // "123519" gives 43200000 + 2100000 + 19000 = 45319000 ms.
    block->time_of_day = static_cast<std::uint32_t>(hour * 3600000 + minute * 60000 + seconds_ms);
    *cursor = p;
    return 0;
}

// ---- Sentences -----------------------------------------------------------------------------

namespace {

void apply(device* dev, gps_fix& work) {
    work.valid = 255;
    nmea_set_position(dev, work);
}

} // namespace

void nmea_parse_gga(device* dev, const char* fields) {
    gps_fix work = nmea_position(dev);
    const char* p = fields;
    skip_commas(p);
    if (nmea_read_time(&p, &work) != 0 || nmea_read_latlon(&p, &work, 0) != 0 ||
        nmea_read_latlon(&p, &work, 255) != 0)
        return;
    std::int32_t quality = 0;
    // An empty quality field reads as 0 and so drops the sentence too.
    if (nmea_read_number(&p, &quality, 1) != 0 || quality == 0) return;
    std::int32_t satellites = 0;
    std::int32_t hdop = 0;
    std::int32_t altitude = 0;
    if (nmea_read_number(&p, &satellites, 1) != 0 || nmea_read_number(&p, &hdop, 10) != 0 ||
        nmea_read_number(&p, &altitude, 10) != 0)
        return;
    // The altitude reader consumed its comma, leaving the cursor on the unit letter. Feet become
    // metres at 3280 ft to 1000 m: 10000 tenths of a foot give 3048 tenths of a metre. The product
    // is taken in 64 bits because a large altitude times 1000 would overflow 32.
    if (*p == 'F') altitude = static_cast<std::int32_t>(std::int64_t{altitude} * 1000 / 3280);
    work.satellites = static_cast<std::uint8_t>(satellites);
    work.hdop = static_cast<std::uint16_t>(hdop);
    work.altitude = altitude;
    apply(dev, work);
}

void nmea_parse_rmc(device* dev, const char* fields) {
    gps_fix work = nmea_position(dev);
    const char* p = fields;
    skip_commas(p);
    if (nmea_read_time(&p, &work) != 0) return;
    if (*p != 'A') return;
    ++p;
    skip_commas(p);
    if (nmea_read_latlon(&p, &work, 0) != 0 || nmea_read_latlon(&p, &work, 255) != 0) return;
    std::int32_t knots = 0;
    std::int32_t course = 0;
    if (nmea_read_number(&p, &knots, 10) != 0 || nmea_read_number(&p, &course, 10) != 0) return;
    std::int32_t day = 0;
    std::int32_t month = 0;
    std::int32_t year = 0;
    // The date has no separators, so three reads of exactly two digits split "230394" into 23, 3
    // and 94.
    if (nmea_read_digits(&p, &day, 2) != 0 || nmea_read_digits(&p, &month, 2) != 0 ||
        nmea_read_digits(&p, &year, 2) != 0)
        return;
    // Tenths of a knot to tenths of km/h (1 knot = 1.852 km/h).
    work.speed = static_cast<std::uint16_t>(std::int64_t{knots} * 185200 / 100000);
    work.course = static_cast<std::uint16_t>(course);
    work.day = static_cast<std::uint8_t>(day);
    work.month = static_cast<std::uint8_t>(month);
    work.year = static_cast<std::uint8_t>(year);
    apply(dev, work);
}

void nmea_parse_sentence(device* dev, const char* sentence) {
    if (dev == nullptr || sentence == nullptr || sentence[0] == '\0') return;
    // The checksum is the XOR of the characters between the first one and '*', both excluded.
    const char* p = sentence + 1;
    unsigned char checksum = 0;
    for (; *p != '*'; ++p) {
        if (*p == '\0') return;
        checksum ^= static_cast<unsigned char>(*p);
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    // If the text ends right behind '*', the first comparison fails on the NUL and p[2] is not
    // read.
    if (p[1] != hex[checksum >> 4] || p[2] != hex[checksum & 0xF]) return;
    for (const char* c = sentence; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte > 0x7F) return;
    }
    if (std::strncmp(sentence, "$GPGGA", 6) == 0)
        nmea_parse_gga(dev, sentence + 6);
    else if (std::strncmp(sentence, "$GPRMC", 6) == 0)
        nmea_parse_rmc(dev, sentence + 6);
}
