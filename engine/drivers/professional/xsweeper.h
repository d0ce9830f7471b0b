// The X-Sweeper (radio type 84): a serial sweeping receiver of two-letter commands ended by CR,
// answering CR-ended lines that begin with a two-letter tag. Frequencies travel as MHz with a
// fraction ("VF0145.500000"), read with the RX331/RX340's fixed-point reader.
//
// Its readings live where position devices keep their fix (the start of the driver area).
// Every routine runs under engine_mutex.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstdint>

struct timer_node;

inline constexpr BYTE XSWEEPER_TYPE = 84;
inline constexpr WORD XSWEEPER_LAST_MEMORY_READ = 1918;
inline constexpr WORD XSWEEPER_LAST_MEMORY_WRITE = 99;

#pragma pack(push, 1)
struct xsweeper_readings {
    DWORD center_frequency;
    DWORD query_tick;
    std::int16_t lat_minutes; // x 100, negative for south
    std::int16_t lon_minutes; // x 100, negative for west
    WORD lt_value6;
    BYTE lat_degrees;
    BYTE lon_degrees;
    BYTE lt_value4, lt_value5;
    BYTE lt_value1, lt_value2, lt_value3;
    BYTE sample_reading;
    BYTE fs_value;
    BYTE ah_value, as_value;
    BYTE bk_value;
    BYTE db_value, dc_value, dp_value;
    BYTE fd_value;
    BYTE hd_value;
    BYTE idxsw[3];
    BYTE sh_value, sp_value;
};
#pragma pack(pop)
static_assert(sizeof(xsweeper_readings) <= sizeof(device{}.driver_area));
static_assert(offsetof(device, driver_area) == 211, "where position devices keep their fix");

inline xsweeper_readings& xsweeper_fields(device* dev) {
    return *reinterpret_cast<xsweeper_readings*>(dev->driver_area);
}

// reply_flags bits.
enum : DWORD {
    XSWEEPER_REPLY_FREQUENCY = 0x1,
    XSWEEPER_REPLY_SQUELCH = 0x8,
    XSWEEPER_REPLY_SIGNAL = 0x10,
    XSWEEPER_REPLY_ANY = 0x20,
    XSWEEPER_REPLY_OK = 0x80000,
};

WORD xsweeper_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD xsweeper_open(device* dev);
void xsweeper_receive(void* user_data, device* dev);
void xsweeper_parse(device* dev, const char* line);
void xsweeper_step(timer_node* node, void* user_data);

// The command line: a CR sends it.
void xsweeper_putc(device* dev, char c);
void xsweeper_flush(device* dev);
void xsweeper_send_text(device* dev, const char* text);
void xsweeper_send_int(device* dev, const char* text, int value, int width);
void xsweeper_send_freq_khz(device* dev, const char* text, DWORD hertz);
void xsweeper_send_freq_hz(device* dev, const char* text, DWORD hertz);
void xsweeper_query_memory(device* dev, const char* tag, unsigned number);
// Tunes to `record` ("VF" with kHz resolution when the frequency differs); the record becomes
// the current one.
void xsweeper_tune(device* dev, scan_vfo_record* record);
// The channel's settle time in ms at the device's baud rate.
DWORD xsweeper_settle_ms(const device* dev);
