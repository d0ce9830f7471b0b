// The PCR-1500 computer receiver (radio types 102 and 105) at 38400 baud, on a serial port
// or the USB serial port that device open finds for type 102.
//
// Its initialisation ends with "J540140" and its power-off starts with "J540240"; there is
// no rate search and no device recovery. The PCR-2500 runs the same initialisation and
// power-off, which are exported for it.
#pragma once

#include "drivers/icom_opto/pcr_common.h"

inline constexpr BYTE PCR1500_TYPE = 102;
inline constexpr BYTE PCR1500_BASIC_TYPE = 105; // without "J50", "J45", "J43", "J8" and the scope

extern const pcr_receiver pcr1500_receiver;
extern const pcr_receiver pcr1500_basic_receiver;
const pcr_receiver& pcr1500_receiver_of(const device* dev);

WORD pcr1500_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD pcr1500_open(device* dev);
void pcr1500_receive(void* user_data, device* dev);
void pcr1500_step(timer_node* node, void* user_data);
// 0 when 10 kHz <= frequency < 3299999999 Hz; otherwise stores 400 MHz and answers 1.
WORD pcr1500_check_frequency(scan_vfo_record* record);

// The settings the PCR-1500 and PCR-2500 use whatever the configuration holds.
void pcr1500_force_settings(device* dev);
// Initialisation states 1..27; the next delay or -1.
long pcr1500_run_init(device* dev, const pcr_receiver& rx, bool* again);
// Power-off states 190..195 (the main receiver's sequence).
long pcr1500_run_power_off(device* dev, const pcr_receiver& rx);

enum : BYTE {
    PCR1500_STATE_INIT = 1,
    PCR1500_STATE_INIT_END = 27,
    PCR1500_STATE_SWEEP = 100,
    PCR1500_STATE_SWEEP_ENTRY = 105,
    PCR1500_STATE_MONITOR = 150,
    PCR1500_STATE_POWER_OFF = 190,
    PCR1500_STATE_POWER_OFF_END = 195,
    PCR1500_STATE_RAW = 200,
};
