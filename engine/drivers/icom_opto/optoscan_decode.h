// What the OptoScan boards decode: tone, DCS and DTMF answers, the Motorola band plan, and the
// bit decoders of the OptoCom's raw control-channel streams (Motorola OSW and EDACS), which
// keep their state in the device's 512-byte stream area and never allocate.
#pragma once

#include "drivers/icom_opto/optoscan.h"

#include <cstddef>

#pragma pack(push, 1)
struct motorola_block {
    WORD address;      // +0
    WORD command;      // +2: bit 10 a flag, bits 0..9 the command
    WORD check;        // +4
    WORD corrected;    // +6
    BYTE collecting;   // +8
    BYTE input;        // +9
    BYTE ready;        // +10
    BYTE bits;         // +11: 0..76
    BYTE received[12]; // +12: bit k at position k; +12 also the sync register while hunting
    BYTE data[8];      // +24: 38 data bits
};
struct edacs_block {
    DWORD first;     // +0
    DWORD second;    // +4
    WORD disagreed;  // +8
    BYTE collecting; // +10
    BYTE inverted;   // +11
    BYTE bit;        // +12
    BYTE counter;    // +13
    BYTE input;      // +14
    BYTE ready;      // +15
    BYTE dotting;    // +16
    BYTE shift[12];  // +17: 96 bits, the newest at bit 0
};
#pragma pack(pop)

static_assert(offsetof(motorola_block, received) == 12);
static_assert(offsetof(motorola_block, data) == 24);
static_assert(offsetof(edacs_block, shift) == 17);
static_assert(sizeof(motorola_block) <= 512 && sizeof(edacs_block) <= 512);

inline constexpr DWORD EDACS_GOOD = 0x80000000;
inline constexpr DWORD EDACS_BEYOND_REPAIR = 0xC0000000;

// Takes the 7F 06, 7F 07 and 7F 08 answers (the frame from its receiver address through FD).
void optoscan_take_tone(device* dev, const BYTE* frame, int length);
void optoscan_take_dcs(device* dev, const BYTE* frame, int length);
void optoscan_take_dtmf(device* dev, const BYTE* frame, int length);

// Takes a scrambled 7F 36 trunk-ID answer: a frame out of sequence is dropped and the decoder
// mode reset; a malformed payload takes the board out of remote control.
void optoscan_take_trunk_id(device* dev, const BYTE* frame, int length);
// The second-device hooks: hand the decoded code (and a DTMF digit) to the engine; the code
// block's ID. The trunk variant serves scan mode 26.
DWORD optoscan_take_codes(device* dev, scan_engine* engine);
DWORD optoscan_take_trunk_codes(device* dev, scan_engine* engine);

// The raw streams (optoscan_streams.cpp). Start: 0 started or already running, -1 bus busy.
// Stop: -1 when no stream runs, else the result of queueing the status request.
int optoscan_stream_start(device* dev);
int optoscan_stream_stop(device* dev, scan_engine* engine);
bool optoscan_stream_suspended(const device* dev);
void optoscan_motorola_receive(void* user_data, device* unused);
void optoscan_edacs_receive(void* user_data, device* unused);
void optoscan_motorola_parse(device* dev, scan_engine* engine);
void optoscan_edacs_parse(device* dev, scan_engine* engine);
// The trunk hooks of scan modes 22/33, 21/32, 20/31 and 26: the hit byte.
WORD optoscan_sample_squelch(device* dev, scan_engine* engine);
WORD optoscan_trunk_parse(device* dev, scan_engine* engine);
WORD optoscan_trunk_step(device* dev, scan_engine* engine);
WORD optoscan_trunk_follow_step(device* dev, scan_engine* engine);

// The frequency of Motorola channel number `c` by the program channel's band plan; 0 when the
// number names no voice channel.
DWORD optoscan_motorola_channel_frequency(WORD c, DWORD frequency, const scan_channel* channel);

// One stream byte, most significant bit first; the block's ready flag.
BYTE motorola_osw_feed(BYTE byte, motorola_block* block);
BYTE edacs_feed(BYTE byte, edacs_block* block);
// The 27-entry check table of the Motorola decoder and the 40-entry syndrome table of EDACS.
WORD motorola_check_entry(int i);
WORD edacs_syndrome_entry(int i);
// Whether the EDACS block has an event to queue: true once per completed message and once per
// dotting run (both flags are cleared here).
bool edacs_take_event(edacs_block* block);
