// What the drivers of the SCPI-style receivers share (the WJ 87xx, WJ 8611, WJ-860x, WJ-861x
// and KZ families): the writers that join three-letter commands with ';' in the command line
// and send it ended by LF, the signal sampler of their measuring scan hooks, and the handler of
// the radio window's Local/Remote switch. They keep no state of their own: everything is in
// the device record (wj_fields.h) and, for the sampler, the engine record.
#pragma once

#include "drivers/professional/command_line.h"
#include "drivers/professional/wj_fields.h"
#include "engine/scan_records.h"
#include "win/types.h"

#include <cstdint>

// reply_flags bits the SCPI senders and parsers share.
enum : DWORD {
    SCPI_REPLY_SIGNAL = 0x08, // a signal reading arrived
    SCPI_REPLY_ANY = 0x80,    // a reply was parsed since the last line went out
    SCPI_REPLY_ASTERISKS = 0x8000000,
};

// Starts one command: ';' when the line holds one already, then `text`. 0.
WORD scpi_cmd_begin(device* dev, const char* text);
// The command and a signed value ("%d"). 0.
WORD scpi_cmd_int(device* dev, const char* text, std::int32_t value);
// The command and `hz` in MHz, trailing zeros and then a bare point removed: 162550000 is
// "162.55", 10000000 "10", 15000 "0.015", 0 "0". 0.
WORD scpi_cmd_mhz(device* dev, const char* text, DWORD hz);
// The command and `ms` / 1000 with three decimals trimmed the same way: 1500 "1.5", -250
// "-0.25", 2000 "2" (BFO offsets in Hz go to the receiver in kHz this way). 0.
WORD scpi_cmd_seconds(device* dev, const char* text, std::int32_t ms);
// Sends the line ended by LF (which closes the write: one GPIB message for a line of up to 100
// bytes); reply_pending 255 when it holds '?'; clears SCPI_REPLY_ANY. Nothing for an empty line.
// SCAN_OK, or SCAN_E_FULL when the transmit ring cannot take the whole line (nothing sent).
WORD scpi_cmd_send(device* dev);

// The measuring scan hook (engine kind ENGINE_KIND_MEAS): folds a new reading into the
// engine's smoothed statistics, asks for the next one while the driver is idle and the channel
// wants more, and answers the open signal.
BYTE scpi_signal_sample(device* dev, scan_engine* engine);

// DRV_CONTROL of the WJ 87xx and 8611: 9 sends "CTL2" (local), 10 "CTL1" (remote). 0.
WORD wj_control_mode(device* dev, scan_engine* engine, DWORD value);

// A reply value scaled to Hz and truncated toward zero (10.000000 MHz x 1e6 is 10000000).
std::int64_t scpi_scaled(double value, double scale);
