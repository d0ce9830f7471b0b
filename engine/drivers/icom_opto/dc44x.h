// The DC440/DC442 family of tone and DTMF decoder boards on a receiver's CI-V bus (radio types
// 12, 13, 39 and 40). A board is an engine's second device (its "Tone reader"): the scan modes
// call it with the second-device hooks, and it hands decoded codes to the engine through the
// device's code block (current_id) and status word. The board's identification answer, not the
// radio type, says which board it is ('0', '2', '4' or '6') and so how its status reads.
//
// All state lives in the device record (dc44x_area from +211), so several boards can be open.
#pragma once

#include "drivers/icom_opto/civ_frames.h"

#include <cstddef>

struct timer_node;

inline constexpr BYTE DC44X_DEFAULT_ADDRESS = 0xA0;

#pragma pack(push, 1)
struct dc44x_area {
    BYTE dtmf_digit;     // +211: the last DTMF digit as a character
    BYTE code_asked;     // +212: the code was asked for once since the last status question
    BYTE board_id;       // +213: '0', '2', '4' or '6'
    BYTE board_mode;     // +214
    BYTE ltr[5];         // +215..+219: LTR fields of the last trunk answer
    BYTE pending_kind;   // +220
    BYTE answer_counter; // +221: sequence number of the next scrambled answer
    BYTE challenge[2];   // +222, +223 (+223 also the scramble table position)
    BYTE pass_pending;   // +224: the dependent device has bytes to send through the board
};
#pragma pack(pop)

static_assert(CIV_AREA_AT + offsetof(dc44x_area, board_id) == 213);
static_assert(CIV_AREA_AT + offsetof(dc44x_area, pending_kind) == 220);
static_assert(CIV_AREA_AT + offsetof(dc44x_area, pass_pending) == 224);

inline dc44x_area& dc44x(device* dev) {
    return *reinterpret_cast<dc44x_area*>(dev->driver_area);
}

// reply_flags of the boards.
enum : DWORD {
    DC44X_REPLY_STATUS = 0x01,
    DC44X_REPLY_CODE = 0x02,
    DC44X_REPLY_DTMF = 0x04,
    DC44X_REPLY_ID = 0x08,
};

// board_status bits (link_control_2).
enum : DWORD {
    DC44X_REMOTE = 0x8000,
    DC44X_BACKLIGHT = 0x0100,
    DC44X_PASS_DATA = 0x0010,
    DC44X_TRUNK_WAITS = 0x0008,
    DC44X_DTMF_WAITS = 0x0004,
    DC44X_DCS_WAITS = 0x0002,
    DC44X_CTCSS_WAITS = 0x0001,
    DC44X_CODE_WAITS = DC44X_CTCSS_WAITS | DC44X_DCS_WAITS | DC44X_TRUNK_WAITS,
};

// Status word bits (device status_word).
enum : WORD {
    DC44X_NO_CODE = 0x0001,
    DC44X_NEW_CODE = 0x0002,
    DC44X_DTMF_HANDED = 0x0004,
    DC44X_HIT_MODE_SEEN = 0x0008,
};

WORD dc44x_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD dc44x_open(device* dev);
void dc44x_receive(device* dev, const BYTE* frame, int length);
void dc44x_step(timer_node* node, void* user_data);
// The second-device hooks: 0 ready for the channel, 0xFFFF still working / the code value.
WORD dc44x_channel_step(device* dev, scan_engine* engine, int scan_mode);
DWORD dc44x_take_codes(device* dev, scan_engine* engine);

// The board_status word of a status answer's bytes A and B for a board id; false when the
// answer carries rejected bits.
bool dc44x_status_word(BYTE board_id, BYTE a, BYTE b, DWORD* status, BYTE* mode);
// FE FE Address E0 `body` FD queued on the bus awaiting `awaited`: 0, or -1 when refused.
int dc44x_send(device* dev, scan_engine* engine, const BYTE* body, int count, BYTE awaited);
// The code the board answered last and the hooks have not handed over yet (0 none).
DWORD dc44x_pending_code(const device* dev);

// ---- Pass-through (dc44x_pass.cpp) ----------------------------------------------------------
// The open device that runs through the board, or null.
device* dc44x_dependent(const device* board);
// Marks the board's pass-through pending (+224) when the dependent's transmit ring holds items.
void dc44x_pass_note_waiting(device* board, const device* dependent);
// Sends what waits in the dependent's transmit ring, up to 20 bytes: 7F A4 with the
// dependent's marker byte when that is all, else 7F A2 with 20. Pauses are skipped; FD, FE and
// FC, which no frame can carry, are dropped, counted in the dependent slot's drop counter and
// traced. Clears the pending mark once the ring is empty. 0 queued, -1 nothing to send (or the
// bus refused).
int dc44x_pass_send(device* board, device* dependent, scan_engine* engine);
// Asks the board for the dependent's bytes (7F A3).
int dc44x_pass_read(device* board, scan_engine* engine);
// A 7F A3 / A4 answer's bytes (before its FD) into the dependent's receive ring, then its
// receive callback.
void dc44x_pass_take(device* board, device* dependent, const BYTE* data, int count);
