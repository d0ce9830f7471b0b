// The per-device command line of the text-command drivers and the small readers their reply
// parsers share. A command is built in the line character by character and handed to the
// port's transmit ring in one go, so a line never goes out in pieces.
//
// The line lives in the second half of the device's line buffers with its length in the
// transmit index; the reply line a family's receive routine assembles lives in the first half
// with its length in the receive index. Each half is 512 bytes: a line holds at most 511
// characters and its NUL, so nothing written to a line reaches the index behind it.
//
// Everything runs inside a driver, under engine_mutex.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t DEVICE_LINE_SIZE = 512;
inline constexpr WORD DEVICE_LINE_LIMIT = DEVICE_LINE_SIZE - 1; // characters a line holds

char* device_reply_line(device* dev); // reply_line, its length in receive_index (reply_len)
char* device_cmd_line(device* dev);   // cmd_line, its length in transmit_index (cmd_len)

// Appends one character and keeps the line NUL-terminated; a line already full starts over,
// so the 512th character is then the only one. 0.
WORD device_cmd_putc(device* dev, char c);
// Appends every character of `text` (null appends nothing). 0.
WORD device_cmd_puts(device* dev, const char* text);
// `text`, then `value` in decimal ("%d"). 0.
WORD device_cmd_int(device* dev, const char* text, std::int32_t value);

// Queues the command line and `terminator` on the port's transmit ring: plain bytes, or with
// `end_kind` (a PORT_ITEM_KIND_*) on the terminator. The line is emptied either way. A line
// the ring cannot take whole is not sent at all: SCAN_E_FULL (SCAN_E_NO_PORT without a port);
// nothing partial goes out. SCAN_OK for an empty line (nothing queued).
WORD device_line_transmit(device* dev, char terminator, BYTE end_kind);

// The reply timing of a CR-terminated command sender (zeroed at open).
#pragma pack(push, 1)
struct reply_timer {
    DWORD sent_tick;      // engine tick the last line was handed to the port
    DWORD reply_limit_ms; // how long a reply may take
    DWORD bandwidth_tick; // tick a "*C3" line went out; 0 = none outstanding
    BYTE query_pending;   // 255 while a line holding '?' awaits its reply
};
#pragma pack(pop)

// Sends the line ended by CR (which closes the write): reply_seen and query_pending 0, then
// query_pending 255 for a '?', bandwidth_tick for "*C3"; bit 0x20 of reply_flags cleared,
// sent_tick now. An empty line changes nothing. SCAN_OK, or SCAN_E_FULL as above (then the
// timer and flags stay as they were).
WORD device_cmd_send(device* dev, reply_timer* timer);
// 1 when the awaited reply is overdue (500 ms after a bandwidth command, else reply_limit_ms);
// it then traces, restarts both ticks and stops waiting. A tick behind the stored ones pulls
// them back.
int device_reply_overdue(device* dev, reply_timer* timer);

// A time on the wire measured at 9600 baud, scaled to `baud` in whole steps (an unset rate of
// 0 counts as 9600, so a record without one never divides by it).
DWORD wire_time_at_baud(DWORD us_at_9600, WORD baud);

// Decimal readers that advance *cursor; none skips blanks. reply_parse_int takes an optional
// '+' then an optional '-'; arithmetic wraps (u16: modulo 65536). The device is not read.
std::int32_t reply_parse_int(device* dev, const char** cursor);
std::uint32_t reply_parse_uint(device* dev, const char** cursor);
WORD reply_parse_u16(device* dev, const char** cursor);
