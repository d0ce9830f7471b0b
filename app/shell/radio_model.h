// The description of one configured radio model that the rig layer reads: type number,
// flag, capability and system-type words. Built from the core library's per-type table
// until the full per-model classes join it.
#pragma once

#include "win/types.h"

struct device;

// Capability word bits the shell tests.
inline constexpr DWORD RADIO_CAP_HF = 0x100;
inline constexpr DWORD RADIO_CAP_CONTROLLABLE = 0x1C00; // any of these: a radio window may drive it
inline constexpr DWORD RADIO_CAP_CALIBRATION_TABLE = 0x2000;
inline constexpr DWORD RADIO_CAP_SELF_CALIBRATING = 0x2000000;

// Flags word bits.
inline constexpr DWORD RADIO_FLAG_BROWSE_ONLY = 0x80;
inline constexpr DWORD RADIO_FLAG_BROWSE_ONLY_2 = 0x100;
inline constexpr DWORD RADIO_FLAG_DMA_PROFILES = 0x200;
inline constexpr DWORD RADIO_FLAG_DIRECT_AUDIO = 0x1000;
inline constexpr DWORD RADIO_FLAG_STATUS_REFRESH = 0x2000;

class Radio {
public:
    virtual ~Radio() = default;

    // A description of radio type `type` (its low 8 bits), or null when the number names no
    // model.
    static Radio* CreateRadio(int type);

    // Takes the device's current settings after a status read. The plain description keeps none.
    virtual void DynamicConfig(const device& status) { (void)status; }

    BYTE type = 0;
    DWORD flags = 0;
    DWORD capabilities = 0;
    DWORD systemTypes = 0;
    // Set to 255 by the application when a rig takes the description.
    BYTE inUse = 0;
};
