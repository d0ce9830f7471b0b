// The number readers shared by the drivers whose replies carry blank- or comma-separated
// decimal fields (the Uniden GSS scanners, the WJ/KZ receivers, the 95S).
#pragma once

#include <cstdint>

// Reads a signed decimal integer at *cursor: blanks, an optional '-' (which a '+' may follow
// to make the sign positive again), decimal digits, blanks. The cursor is left on the first
// other character, so a ',' between fields stays for the caller to skip. No digits give 0;
// a value beyond 32 bits is clamped to INT32_MAX or INT32_MIN, all its digits consumed.
std::int32_t reply_read_int(const char** cursor);

// The same with a fraction: after the whole part, a '.' and the digits behind it (up to nine
// count, more are consumed and dropped), then blanks. "10.000000" gives 10, "-0.5" -0.5,
// "5." 5. Callers scale to Hz and truncate toward zero.
double reply_read_real(const char** cursor);
