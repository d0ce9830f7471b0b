// Model descriptions of the professional receivers: the WJ 87xx family, the WJ 8611, the 95S
// and the TCI 8173/8174. Bands are the ranges their drivers tune; the modes those their
// detection codes carry.
#include "dravik/radio_model_info.h"

#include "engine/scan_records.h"

namespace {

// Upper edges are the first frequency outside the band; these receivers tune in 1 Hz steps.
constexpr FrequencyBand kWj87xxBands[] = {{5000, 30000001, 1}};
constexpr FrequencyBand kWj8611Bands[] = {{20000000, 1000000001, 1}};
constexpr FrequencyBand k95sBands[] = {{5000, 2000000001, 1}};
constexpr FrequencyBand kTci817xBands[] = {{500000, 30000001, 1}};

constexpr BYTE kWj87xxModes[] = {MOD_FM, MOD_AM, MOD_USB, MOD_LSB, MOD_CW, MOD_SSB, MOD_AM_SYN};
constexpr BYTE kWj8611Modes[] = {MOD_FM, MOD_AM, MOD_USB, MOD_LSB, MOD_CW, MOD_SSB};
constexpr BYTE k95sModes[] = {MOD_FM, MOD_AM, MOD_USB, MOD_LSB, MOD_CW, MOD_SSB};
constexpr BYTE kTci817xModes[] = {MOD_AM, MOD_USB, MOD_LSB, MOD_CW};

constexpr DWORD kHfSteps[] = {1, 10, 100, 1000, 5000, 9000, 10000};
constexpr DWORD kVuhfSteps[] = {100, 1000, 5000, 6250, 10000, 12500, 25000, 100000};

constexpr DWORD kWjControls = RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_AGC | RADIO_CONTROL_SQUELCH |
                              RADIO_CONTROL_IF_BANDWIDTH | RADIO_CONTROL_NOISE_BLANKER | RADIO_CONTROL_IF_SHIFT |
                              RADIO_CONTROL_SIGNAL_METER | RADIO_CONTROL_MEMORIES | RADIO_CONTROL_BFO |
                              RADIO_CONTROL_AFC | RADIO_CONTROL_BAND_SCOPE;
constexpr DWORD kWj8611Controls = RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_AGC | RADIO_CONTROL_SQUELCH |
                                  RADIO_CONTROL_IF_BANDWIDTH | RADIO_CONTROL_NOISE_BLANKER |
                                  RADIO_CONTROL_SIGNAL_METER | RADIO_CONTROL_MEMORIES | RADIO_CONTROL_BFO |
                                  RADIO_CONTROL_AFC | RADIO_CONTROL_BAND_SCOPE;
constexpr DWORD k95sControls = RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_AGC | RADIO_CONTROL_SQUELCH |
                               RADIO_CONTROL_VOLUME | RADIO_CONTROL_IF_BANDWIDTH | RADIO_CONTROL_SIGNAL_METER |
                               RADIO_CONTROL_MEMORIES | RADIO_CONTROL_BFO | RADIO_CONTROL_AFC |
                               RADIO_CONTROL_BAND_SCOPE;
constexpr DWORD kTci817xControls = RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_AGC | RADIO_CONTROL_SQUELCH |
                                   RADIO_CONTROL_VOLUME | RADIO_CONTROL_IF_BANDWIDTH | RADIO_CONTROL_SIGNAL_METER |
                                   RADIO_CONTROL_BFO;

// clang-format off
constexpr RadioModelInfo kModels[] = {
    {67, kWj87xxBands, kWj87xxModes, kHfSteps, 100, kWjControls},     // WJ 8711
    {69, kWj87xxBands, kWj87xxModes, kHfSteps, 100, kWjControls},     // WJ HF-1000
    {76, k95sBands, k95sModes, kVuhfSteps, 100, k95sControls},        // 95S
    {77, kWj87xxBands, kWj87xxModes, kHfSteps, 100, kWjControls},     // WJ 8712
    {79, kWj8611Bands, kWj8611Modes, kVuhfSteps, 100, kWj8611Controls}, // WJ 8611
    {80, kWj87xxBands, kWj87xxModes, kHfSteps, 100, kWjControls},     // WJ 8723
    {87, kWj87xxBands, kWj87xxModes, kHfSteps, 100, kWjControls},     // WJ 8710
    {120, kTci817xBands, kTci817xModes, kHfSteps, 0, kTci817xControls}, // TCI 8173
    {126, kTci817xBands, kTci817xModes, kHfSteps, 0, kTci817xControls}, // TCI 8174
};
// clang-format on

} // namespace

std::span<const RadioModelInfo> ProfessionalRadioModels() {
    return kModels;
}
