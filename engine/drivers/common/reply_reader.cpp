#include "drivers/common/reply_reader.h"

#include <cstdint>

namespace {

void skip_blanks(const char*& p) {
    while (*p == ' ')
        ++p;
}

bool reply_reader_is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The sign and the whole part: the cursor ends behind the digits, before any blank. The
// magnitude stops growing at one past INT32_MAX, which is INT32_MIN's magnitude: a device that
// sends more digits than 32 bits hold gets the nearest value, not a wrapped one.
constexpr std::int64_t limit = std::int64_t{INT32_MAX} + 1;

std::int64_t read_whole(const char*& p, bool* negative) {
    skip_blanks(p);
    *negative = false;
    if (*p == '-') {
        *negative = true;
        ++p;
    }
    if (*p == '+') {
        *negative = false;
        ++p;
    }
    std::int64_t magnitude = 0;
    while (reply_reader_is_digit(*p)) {
        if (magnitude < limit) magnitude = magnitude * 10 + (*p - '0');
        ++p;
    }
    return magnitude > limit ? limit : magnitude;
}

} // namespace

std::int32_t reply_read_int(const char** cursor) {
    const char* p = *cursor;
    bool negative = false;
    const std::int64_t magnitude = read_whole(p, &negative);
    skip_blanks(p);
    *cursor = p;
    if (negative) return static_cast<std::int32_t>(-magnitude);
    return static_cast<std::int32_t>(magnitude < limit ? magnitude : INT32_MAX);
}

double reply_read_real(const char** cursor) {
    const char* p = *cursor;
    bool negative = false;
    double value = double(read_whole(p, &negative));
    if (*p == '.') {
        ++p;
        // Nine digits keep the fraction exact in 32 bits; a longer one only adds noise.
        std::uint32_t fraction = 0;
        std::uint32_t scale = 1;
        for (; reply_reader_is_digit(*p); ++p)
            if (scale < 1000000000u) {
                fraction = fraction * 10 + std::uint32_t(*p - '0');
                scale *= 10;
            }
        value += double(fraction) / double(scale);
    }
    skip_blanks(p);
    *cursor = p;
    return negative ? -value : value;
}
