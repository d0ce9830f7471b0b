// The PCR-1000 (radio type 38) and PCR-100 (44) computer receivers, on a serial line at 9600,
// 19200 or 38400 baud, through a dial-up modem link or a network port.
//
// The open searches the radio's rate (9600, 19200, 38400 in turn, 3 s each) unless the link
// is fixed, runs the set-up commands and switches the radio to 38400 baud. A radio that
// reports itself switched off while scanning is set up again (device recovery) and gets its
// settings back.
#pragma once

#include "drivers/icom_opto/pcr_common.h"

inline constexpr BYTE PCR1000_TYPE = 38;
inline constexpr BYTE PCR100_TYPE = 44;

// The receivers' command sets.
extern const pcr_receiver pcr1000_receiver;
extern const pcr_receiver pcr100_receiver;
const pcr_receiver& pcr1000_receiver_of(const device* dev);

WORD pcr1000_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD pcr1000_open(device* dev);
void pcr1000_receive(void* user_data, device* dev);
void pcr1000_step(timer_node* node, void* user_data);
// Sets the rate search going from 9600 baud (or keeps 9600 on a fixed link) and starts the
// initialisation at state 1.
void pcr1000_start_init(device* dev);
// Moves the port to `baud` unless it is there already or the link is fixed. Answers 0.
WORD pcr1000_set_baud(device* dev, WORD baud);
// A dial-up link, the "Keep Baud rate at 9600 BPS" box or a network address.
bool pcr1000_link_fixed(const device* dev);

// Driver states.
enum : BYTE {
    PCR1000_STATE_INIT = 1,
    PCR1000_STATE_INIT_END = 28,
    PCR1000_STATE_SWEEP = 100,
    PCR1000_STATE_SWEEP_ENTRY = 105,
    PCR1000_STATE_MONITOR = 150,
    PCR1000_STATE_POWER_OFF = 190,
    PCR1000_STATE_RAW = 200,
};
