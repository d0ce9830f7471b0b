// Reading the tagged reply items that the WJ and KZ receivers send: where a tag starts, the
// comma between fields, asterisks standing for a reading the receiver has not got, numbers.
#pragma once

#include "drivers/common/reply_reader.h"

namespace wj_tag_reader {

inline bool is_tag_start(char c) {
    return c == 0 || c == '*' || c == '#' || (c >= 'A' && c <= 'Z');
}

inline void skip_comma(const char*& p) {
    if (*p == ',') ++p;
}

// Asterisks in place of a reading: consumed, true.
inline bool take_asterisks(const char*& p) {
    while (*p == ' ')
        ++p;
    if (*p != '*') return false;
    while (*p == '*')
        ++p;
    return true;
}

inline int read_int(const char*& p) {
    return reply_read_int(&p);
}

} // namespace wj_tag_reader
