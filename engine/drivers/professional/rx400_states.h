// What the RX400's entry and its state machine share (internal to the family's files).
#pragma once

#include "drivers/professional/rx400.h"

enum : BYTE {
    RX400_STATE_OPEN = 1,          // 1..14
    RX400_STATE_MEM_READ = 20,     // 20..24
    RX400_STATE_MEM_WRITE = 40,    // 40..43
    RX400_STATE_VFO_READ = 60,     // 60..63
    RX400_STATE_VFO_WRITE = 80,    // 80..82
    RX400_STATE_SWEEP_POINT = 100, // 100..104
    RX400_STATE_SWEEP = 110,       // 110..112
    RX400_STATE_MONITOR_POLL = 150,
    RX400_STATE_MONITOR = 152,   // 150..155
    RX400_STATE_EPILOG = 190,    // 190..192
    RX400_STATE_AUDIO_ON = 200,  // 200..202
    RX400_STATE_AUDIO_OFF = 210, // 210..212
};

// "?S3" on firmware before version 8; else "?S6", or with `alternate` "?S6" and "?S4" in turn.
void rx400_send_signal_query(device* dev, bool alternate);
