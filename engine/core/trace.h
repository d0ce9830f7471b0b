// The trace file: a plain-text log of engine and driver activity, one line per event with the
// engine tick, for troubleshooting device communication. The client turns it on and off; the
// core and every driver write lines through trace_write. One trace file per process.
//
// A line reads "<tick> (<delta>): <tag> <text> <number>.", the delta being the milliseconds
// since the previous line (99999 when 100000 or more), for example
//   "10250 (00120): VFO_READ FA; 3."
// Lines from different threads never interleave, and a line the disk cannot take whole is
// taken out again, so the file only ever holds whole lines.
//
// Exports: scan_trace_control -> trace_control, scan_trace_write -> trace_write,
// scan_stop_trace_server -> trace_close; scan_start_trace_server does nothing.
#pragma once

#include "win/types.h"

inline constexpr BYTE TRACE_OPEN = 255;
inline constexpr BYTE TRACE_CLOSE = 0;

// 255 opens `path` for appending (created when missing) unless a trace is open already; 0
// closes; anything else only asks. Answers 1 when the trace is open afterwards, 0 when it is
// closed, -1 when the open failed (the trace stays closed).
int trace_control(BYTE command, const char* path);
// Appends one line; tag and text are cut at their first carriage return or line feed, and
// the text also at its first byte outside 32..127. A closed trace drops the line but still
// takes its tick as the previous one. Write errors are ignored. Null tag or text count as "".
void trace_write(const char* tag, const char* text, int number);
// Closes the trace if it is open.
void trace_close();
