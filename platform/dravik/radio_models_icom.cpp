// Model descriptions of the Icom CI-V receivers, as their driver tunes them: the ranges and
// stand-ins of its frequency check, the modulations its mode bytes carry, the tuning steps of
// the CI-V step codes.
#include "dravik/radio_model_info.h"

#include "engine/scan_records.h"

namespace {

// The CI-V step codes 00..12 (a programmable step is sent as any of them).
constexpr DWORD kCivSteps[] = {10,    50,    100,   1000,  2500,   5000,   9000,
                               10000, 12500, 20000, 25000, 100000, 1000000};

constexpr FrequencyBand kR7000Bands[] = {{25000000, 999999999}};
constexpr FrequencyBand kR7100Bands[] = {{25000000, 1999999999}};
constexpr FrequencyBand kR9000Bands[] = {{100000, 999999999}};
constexpr FrequencyBand kIc706Bands[] = {{30000, 199999999}, {400000000, 469999999}};
constexpr FrequencyBand kR8500Bands[] = {{100000, 1999999999}};
constexpr FrequencyBand kR10Bands[] = {{500000, 1299999999}};
constexpr FrequencyBand kR75Bands[] = {{100000, 29999999}};

constexpr BYTE kR7000Modes[] = {MOD_FM, MOD_FM_W, MOD_AM, MOD_SSB};
constexpr BYTE kR7100Modes[] = {MOD_FM, MOD_FM_N, MOD_FM_W, MOD_AM, MOD_AM_W, MOD_USB, MOD_LSB};
constexpr BYTE kR9000Modes[] = {MOD_FM, MOD_FM_W, MOD_AM, MOD_USB, MOD_LSB, MOD_CW, MOD_RTTY};
constexpr BYTE kR8500Modes[] = {MOD_FM,   MOD_FM_N, MOD_FM_W, MOD_AM, MOD_AM_N,
                                MOD_AM_W, MOD_USB,  MOD_LSB,  MOD_CW, MOD_CW_N};
constexpr BYTE kR10Modes[] = {MOD_FM, MOD_FM_W, MOD_AM, MOD_USB, MOD_LSB, MOD_CW};
constexpr BYTE kR75Modes[] = {MOD_AM, MOD_AM_SYN, MOD_USB, MOD_LSB, MOD_CW, MOD_RTTY, MOD_FM};

constexpr DWORD kPolled = RADIO_CONTROL_SIGNAL_METER | RADIO_CONTROL_MEMORIES;
constexpr DWORD kLevels = RADIO_CONTROL_SQUELCH | RADIO_CONTROL_VOLUME;

// clang-format off
constexpr RadioModelInfo kModels[] = {
    {5, kR7000Bands, kR7000Modes, kCivSteps, 99, RADIO_CONTROL_MEMORIES},
    {6, kR7100Bands, kR7100Modes, kCivSteps, 900, kPolled | RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_VOLUME},
    {7, kR7100Bands, kR7100Modes, kCivSteps, 900, kPolled | RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_VOLUME},
    {8, kR9000Bands, kR9000Modes, kCivSteps, 1000, kPolled | RADIO_CONTROL_ATTENUATOR | kLevels | RADIO_CONTROL_IF_BANDWIDTH},
    {21, kIc706Bands, kR9000Modes, kCivSteps, 105, kPolled | RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_IF_BANDWIDTH},
    {28, kR8500Bands, kR8500Modes, kCivSteps, 1000, kPolled | RADIO_CONTROL_ATTENUATOR | kLevels},
    {37, kR10Bands, kR10Modes, kCivSteps, 1000, RADIO_CONTROL_SIGNAL_METER},
    {97, kR10Bands, kR10Modes, kCivSteps, 1250, RADIO_CONTROL_SIGNAL_METER},
    {98, kR75Bands, kR75Modes, kCivSteps, 101,
     kPolled | RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_PREAMP | RADIO_CONTROL_AGC | RADIO_CONTROL_NOISE_BLANKER |
         RADIO_CONTROL_IF_BANDWIDTH | kLevels},
};
// clang-format on

} // namespace

std::span<const RadioModelInfo> IcomRadioModels() {
    return kModels;
}
