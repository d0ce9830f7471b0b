// The AR5001D (radio type 133) and AR2300 (radio type 134) receivers, over a serial port or a
// network connection with a user-name and password login. Built on the AR5000 skeleton
// (ar5000.h); this family adds its own command dialect per type, the reply tokens, the login,
// the band-scope block that follows an "FD" reply, the stream set-up and tone and code squelch.
#pragma once

#include "drivers/aor_uniden/ar5000.h"

inline constexpr BYTE AR5001D_TYPE = 133;
inline constexpr BYTE AR2300_TYPE = 134;

WORD ar5001d_driver_proc(int op, device* dev, void* engine, void* pointer);
// Defaults as the AR5000, then the timing this family needs; the receive callback and the level
// query of the type; the login when the device reaches the radio's network server. A user name
// or password holding a carriage return or line feed is refused (SCAN_E_BAD_ARGUMENT): sent,
// it would end the login line early and smuggle a command to the server.
WORD ar5001d_open(device* dev);
void ar5001d_receive(void* user_data, device* dev);
void ar5001d_step(timer_node* node, void* user_data);
void ar5001d_parse_line(device* dev);
// 0 when 40 kHz <= frequency < 3150 MHz; otherwise stores 162.55 MHz and answers 1.
WORD ar5001d_check_frequency(device* dev, scan_engine* engine, scan_vfo_record* record);
WORD ar5001d_apply_vfo(device* dev, scan_engine* engine, scan_vfo_record* record);
int ar5001d_poll_next(device* dev);

// Driver states of this family beyond the shared ones.
enum : BYTE {
    AR5001D_STATE_TONE_RESET = 20,
    AR5001D_STATE_STREAM_FIRST = 28,
    AR5001D_STATE_OPEN_DONE = 35,
    AR5001D_STATE_MEM_READ = 50,
    AR5001D_STATE_LOGIN_USER = 120,
    AR5001D_STATE_LOGIN_PASS = 121,
    AR5001D_STATE_LOGIN_DONE = 122,
};

// DRV_CONTROL values.
inline constexpr DWORD AR5001D_BAND_SCOPE_ON = 34;
inline constexpr DWORD AR5001D_BAND_SCOPE_OFF = 35;

// Option bits of scan_vfo_record offset 76.
enum : WORD {
    AR5001D_OPTION_SQUELCH_V = 0x01,
    AR5001D_OPTION_SQUELCH_A = 0x02,
    AR5001D_OPTION_SQUELCH_E = 0x04,
    AR5001D_OPTION_HN = 0x08,
    AR5001D_OPTION_WR = 0x10,
    AR5001D_OPTION_NE_OFF = 0x20,
    AR5001D_OPTION_SCAN_GROUP = 0x40,
};

// Code tables.
// The two-digit mode sent for a modulation code at `frequency`.
const char* ar5001d_mode_code(BYTE modulation, DWORD frequency);
// A reply's two-digit mode: modulation, and for the wide codes filter width and bandwidth code
// (width 0 when the reply sets none). False when the code is unknown.
struct ar5001d_reply_mode {
    BYTE modulation;
    DWORD filter_width;
    BYTE bandwidth;
};
bool ar5001d_read_mode(const char* digits, ar5001d_reply_mode* out);
char ar5001d_bandwidth_digit(BYTE code);
// The tone table index of a CTCSS tone in 0.1 Hz, 0 when none.
int ar5001d_tone_index(DWORD tone);
std::size_t ar5001d_format_memory_write(const device* dev, const scan_vfo_record& record, char* out,
                                        std::size_t capacity);
