// NMEA-0183 readers shared by the drivers whose devices relay GPS sentences.
//
// Two layers: the sentence layer checks a whole "$GPGGA" or "$GPRMC" sentence and applies it
// to the position block (the gps_fix at the start of a device's driver area); the field layer
// reads one comma-separated field at a text cursor. A cursor is a pointer to a character
// pointer into NUL-terminated text; every reader moves it forward, stops at the NUL at the
// latest, and never writes into the text.
//
// Readers answer 0, or -1 on a bad field. A number that does not fit in 32 signed bits is a
// bad field, so a garbled device line cannot wrap into a plausible value.
#pragma once

#include "engine/scan_records.h"

#include <cstdint>

// The device's position block: the first 36 bytes of its driver area.
gps_fix nmea_position(const device* dev);
void nmea_set_position(device* dev, const gps_fix& fix);

// Checks one sentence ("$..." with "*hh" at its end, no CR or LF) and hands "$GPGGA" and
// "$GPRMC" to their parsers. A bad checksum (upper-case hex only), a missing '*' or a character
// outside 0x20..0x7F drops it; other sentence types are ignored. Never reports anything.
void nmea_parse_sentence(device* dev, const char* sentence);
// `fields` points just behind the six-character identifier. A sentence is applied all or
// nothing: the position block and its valid flag change only when every field read parsed,
// and then the valid flag becomes 255. GGA keeps speed, course and date; RMC keeps altitude,
// HDOP and satellites. A GGA fix quality of 0 or an RMC status other than 'A' changes nothing.
void nmea_parse_gga(device* dev, const char* fields);
void nmea_parse_rmc(device* dev, const char* fields);

// Reads "ddmm.mmm,N" (which 0, latitude, degrees 0..89) or "dddmm.mmm,E" (any other which,
// longitude, degrees 0..179) into the block, south and west negative, in units of 360/2^32
// degree, and steps over the ',', '*' or CR behind the letter. Stores nothing on failure.
int nmea_read_latlon(const char** cursor, gps_fix* block, int which);
// Reads "hhmmss(.sss)" into the block's time of day (ms since midnight); seconds above 59.000
// fail. Stores nothing on failure. Steps over a comma behind the seconds.
int nmea_read_time(const char** cursor, gps_fix* block);
// n >= 0: exactly n digits, the cursor left right behind them; on -1 the cursor stays on the
// bad character and *out holds the digits read so far. n < 0: a signed number up to '.', CR,
// ',' or '*' (a '-' or '+' anywhere sets the sign, the last one wins), delimiter not consumed.
int nmea_read_digits(const char** cursor, std::int32_t* out, int n);
// Reads an optional sign, digits up to '.', CR, ',' or '*', and after a '.' fraction digits up
// to ',' or '*'; *out = number x scale, truncated (each fraction digit weighs the scale divided
// by 10 once more, integer division). Steps over one ',' behind the number; a '*' or CR stays.
// An empty field reads 0. On -1 the cursor stays on the bad character.
int nmea_read_number(const char** cursor, std::int32_t* out, std::int32_t scale);
