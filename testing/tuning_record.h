// A tuning record with the fields the tests set, the others 0.
#pragma once

#include "engine/scan_records.h"

#include <cstdint>
#include <cstring>

inline scan_vfo_record Vfo(std::uint32_t frequency, std::uint8_t modulation = MOD_FM,
                           std::uint8_t attenuation = 0, std::uint32_t step = 0, std::uint16_t channel = 0) {
    scan_vfo_record vfo;
    std::memset(&vfo, 0, sizeof vfo);
    vfo.frequency = frequency;
    vfo.modulation = modulation;
    vfo.attenuation = attenuation;
    vfo.step = step;
    vfo.channel_number = channel;
    return vfo;
}
