// Model descriptions of the receivers that belong to no maker family of their own: the
// simulated receivers, and the link to direction-finding software.
#include "dravik/radio_model_info.h"

#include "engine/scan_records.h"

namespace {

constexpr BYTE kSimulatedModes[] = {MOD_FM, MOD_FM_N, MOD_FM_W, MOD_AM, MOD_USB, MOD_LSB, MOD_CW};
constexpr DWORD kVhfSteps[] = {5000, 6250, 10000, 12500, 25000, 100000};
constexpr DWORD kHfSteps[] = {10, 100, 1000, 5000, 9000, 10000};

constexpr FrequencyBand kVhfBands[] = {{25000000, 1499999999}};
constexpr FrequencyBand kHfBands[] = {{100000, 29999999}};

// The DF Data Link tunes nothing itself: it hands the direction finder whatever frequency the
// receiver it follows is on, in any mode.
constexpr FrequencyBand kDfLinkBands[] = {{0, 4294967295u}};
constexpr BYTE kDfLinkModes[] = {MOD_FM,   MOD_AM,     MOD_FM_W,   MOD_USB,    MOD_LSB, MOD_CW,
                                 MOD_RTTY, MOD_FAX,    MOD_ECSS_U, MOD_ECSS_L, MOD_SSB, MOD_FM_N,
                                 MOD_AM_N, MOD_AM_SYN, MOD_AM_W,   MOD_CW_N};

constexpr DWORD kSimulatedControls = RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_SQUELCH |
                                     RADIO_CONTROL_SIGNAL_METER | RADIO_CONTROL_TONE_SQUELCH |
                                     RADIO_CONTROL_MEMORIES;

// clang-format off
constexpr RadioModelInfo kModels[] = {
    {1, kVhfBands, kSimulatedModes, kVhfSteps, 100, kSimulatedControls},
    {2, kHfBands, kSimulatedModes, kHfSteps, 100, kSimulatedControls},
    {3, kVhfBands, kSimulatedModes, kVhfSteps, 100, kSimulatedControls},
    {33, kDfLinkBands, kDfLinkModes, {}, 0, RADIO_CONTROL_DIRECTION_FINDING},
};
// clang-format on

} // namespace

std::span<const RadioModelInfo> OtherRadioModels() {
    return kModels;
}
