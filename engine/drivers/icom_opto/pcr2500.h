// The PCR-2500 (radio types 108 and 130): a main and a sub receiver in one box, each opened
// as its own device record on one shared port slot.
//
// The first receiver to open runs the PCR-1500's initialisation; the receive callback sorts
// the radio's lines to the receiver they belong to ("HD" and "I4".."I7" to the sub receiver,
// the rest to the main one). The main receiver also reports P25 calls ("JB6") and two status
// values ("JB7", "JB8"). Only the last receiver to leave the port powers the radio off.
#pragma once

#include "drivers/icom_opto/pcr_common.h"

inline constexpr BYTE PCR2500_TYPE = 108;
inline constexpr BYTE PCR2500_BASIC_TYPE = 130;

extern const pcr_receiver pcr2500_main_receiver;
extern const pcr_receiver pcr2500_sub_receiver;
const pcr_receiver& pcr2500_receiver_of(const device* dev);
bool pcr2500_is_sub(const device* dev);

WORD pcr2500_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD pcr2500_open(device* dev);
void pcr2500_close(device* dev);
void pcr2500_receive(void* user_data, device* dev);
void pcr2500_step(timer_node* node, void* user_data);
// Sends the owner's complete reply line to the receiver it belongs to.
void pcr2500_route_reply(device* owner);
// Parses a line for the receiver it belongs to; true when it was recognised.
bool pcr2500_parse_reply(device* target, const char* line, std::size_t length);
// 1 when the record's frequency is outside the receiver's range (the record is not changed).
WORD pcr2500_check_frequency(const device* dev, const scan_vfo_record* record);
// The other open PCR-2500 receiver on the same port slot, or null.
device* pcr2500_other_receiver(const device* dev);

// P25 flags of the decoded code (id_flags).
enum : WORD {
    PCR2500_P25_FLAG_0 = 0x0020,
    PCR2500_P25_FLAG_2 = 0x0001,
    PCR2500_P25_UNIT = 0x8000,
};
// Status flags (gd_flags) the radio's "GD", "JB7" and "JB8" replies set.
enum : DWORD {
    PCR2500_GD_J8 = 0x01,
    PCR2500_GD_P25 = 0x08,
    PCR2500_JB7_LOW = 0x10,
    PCR2500_JB7_BIT2 = 0x20,
    PCR2500_JB8_TWO = 0x40,
};
