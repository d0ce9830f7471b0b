#include "drivers/aor_uniden/reply_reader.h"

#include <cstdint>

namespace {

void skip_blanks(const char*& p) {
    while (*p == ' ')
        ++p;
}

} // namespace

std::int32_t reply_read_int(const char** cursor) {
    const char* p = *cursor;
    skip_blanks(p);
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    if (*p == '+') {
        negative = false;
        ++p;
    }
    // The magnitude stops growing at one past INT32_MAX, which is INT32_MIN's magnitude: a
    // device that sends more digits than 32 bits hold gets the nearest value, not a wrapped one.
    constexpr std::int64_t limit = std::int64_t{INT32_MAX} + 1;
    std::int64_t magnitude = 0;
    while (*p >= '0' && *p <= '9') {
        if (magnitude < limit) magnitude = magnitude * 10 + (*p - '0');
        ++p;
    }
    if (magnitude > limit) magnitude = limit;
    skip_blanks(p);
    *cursor = p;
    if (negative) return static_cast<std::int32_t>(-magnitude);
    return static_cast<std::int32_t>(magnitude < limit ? magnitude : INT32_MAX);
}
