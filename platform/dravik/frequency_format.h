// Frequencies and bandwidths as text, and typed frequencies back to hertz. The format_freq_*
// texts are right-aligned with leading blanks (callers that want them bare strip them).
//
//   DWORD hz;
//   if (convert_frequency("145.0125", &hz, 'M') == 0) label = format_freq_vhf(hz);
#pragma once

#include "win/types.h"

#include <string>

// Units of a bare number for convert_frequency: 'M' (77) MHz, 'K' (75) kHz, 'H' (72) Hz,
// 'G' GHz; 255 lets the number decide: one with a decimal point, or below 100000, is MHz,
// a larger whole number is Hz. A unit typed after the number ("kHz", "M", "hz") wins.
inline constexpr int kFrequencyUnitAuto = 255;

// 0 and *hz set when `text` is a frequency from 0 to 4294967295 Hz; kFrequencyTooHigh (and *hz
// left) for a well-formed number above that, so that a caller can say it lies beyond the
// radio's coverage; another non-zero value (and *hz left) for an empty text, a sign, or text
// after the number or unit. Digits below 1 Hz are dropped.
inline constexpr int kFrequencyTooHigh = 2;
int convert_frequency(const char* text, DWORD* hz, int unit);

// A number a control shows in units of `scale` hertz (1000000 for MHz, 1000 for kHz) back to
// whole hertz, rounded to the nearest: 14.35 MHz is 14349999.99... in binary, and cutting the
// fraction off would store and show 14.3499. False (and *hz left) for a value that is not
// finite, below 0, or above 4294967295 Hz once rounded.
bool scaled_to_hertz(double value, double scale, DWORD* hz);

// MHz with 4 decimals, "%5u.%04u".
std::string format_freq_vhf(DWORD hz);
std::string format_frequency_vhf(DWORD hz);
// kHz with 3 decimals, "%7u.%03u".
std::string format_freq_hf(DWORD hz);
std::string format_frequency_hf(DWORD hz);
// MHz with 6 decimals, "%4u.%06u".
std::string format_freq_lhf(DWORD hz);
std::string format_frequency_lhf(DWORD hz);
// The logs' frequency: MHz with all six decimals, "%5u.%06u".
std::string format_freq(DWORD hz);
// A frequency with its unit: MHz with 4 decimals from 1 MHz, kHz with 3 decimals from 1 kHz,
// else Hz.
std::string format_frequency(DWORD hz);
// A filter bandwidth with as few digits as it needs ("6 kHz", "2.45 kHz", "10.712 MHz"); ""
// for 0.
std::string format_bandwidth(DWORD hz);
