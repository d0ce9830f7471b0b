// The integer reader shared by the drivers whose replies carry comma-separated decimal fields.
#pragma once

#include <cstdint>

// Reads a signed decimal integer at *cursor: blanks, an optional '-' (which a '+' may follow
// to make the sign positive again), decimal digits, blanks. The cursor is left on the first
// other character, so a ',' between fields stays for the caller to skip. No digits give 0;
// a value beyond 32 bits is clamped to INT32_MAX or INT32_MIN, all its digits consumed.
std::int32_t reply_read_int(const char** cursor);
