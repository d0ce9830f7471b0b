// Model descriptions of the AOR receivers, from the makers' published specifications.
#include "dravik/radio_model_info.h"

#include "engine/scan_records.h"

namespace {

constexpr BYTE kAorModes[] = {MOD_FM, MOD_FM_W, MOD_AM, MOD_USB, MOD_LSB, MOD_CW};
constexpr DWORD kAorSteps[] = {50,    100,   500,   1000,  2500,  5000,  6250,   8330,   9000,
                               10000, 12500, 20000, 25000, 30000, 50000, 100000, 200000, 500000};

constexpr FrequencyBand kAr3000Bands[] = {{100000, 2036000000}};
constexpr FrequencyBand kAr8000Bands[] = {{500000, 1900000000}};
constexpr FrequencyBand kAr5000Bands[] = {{10000, 2600000000}};
constexpr FrequencyBand kAr5001dBands[] = {{40000, 3150000000}};

constexpr BYTE kAr5000Modes[] = {MOD_FM, MOD_FM_W, MOD_AM, MOD_USB, MOD_LSB, MOD_CW};
constexpr BYTE kAr5001dModes[] = {MOD_FM,  MOD_FM_W, MOD_FM_N, MOD_AM,   MOD_AM_W, MOD_AM_N, MOD_AM_SYN,
                                  MOD_USB, MOD_LSB,  MOD_CW,   MOD_CW_N, MOD_FAX,  MOD_SSB,  MOD_ECSS_U};

// The SR-2200 command set: the radio tunes in whole hundreds of hertz.
constexpr BYTE kSr2200Modes[] = {MOD_FM, MOD_FM_W, MOD_FM_N, MOD_AM, MOD_AM_W};
constexpr DWORD kSr2200Steps[] = {100,   500,   1000,  2500,  5000,   9000,   10000,  12500,
                                  20000, 25000, 30000, 50000, 100000, 200000, 500000, 1000000};
constexpr FrequencyBand kSr2200Bands[] = {{25000000, 3000000000}};

constexpr BYTE kArOneModes[] = {MOD_FM, MOD_FM_W, MOD_FM_N, MOD_AM, MOD_USB, MOD_LSB, MOD_CW};
constexpr DWORD kArOneSteps[] = {1,     10,    50,    100,    500,    1000,   2500,
                                 5000,  6250,  8330,  9000,   10000,  12500,  20000,
                                 25000, 30000, 50000, 100000, 200000, 500000, 1000000};
constexpr FrequencyBand kArOneBands[] = {{10000, 3300000000}};

constexpr DWORD kBasicControls =
    RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_SIGNAL_METER | RADIO_CONTROL_MEMORIES;
constexpr DWORD kAr5000Controls = kBasicControls | RADIO_CONTROL_AGC | RADIO_CONTROL_SQUELCH |
                                  RADIO_CONTROL_VOLUME | RADIO_CONTROL_IF_BANDWIDTH;
constexpr DWORD kAr5001dControls = kAr5000Controls | RADIO_CONTROL_NOISE_BLANKER | RADIO_CONTROL_IF_SHIFT |
                                   RADIO_CONTROL_TONE_SQUELCH | RADIO_CONTROL_BAND_SCOPE;
// The AR8200 family: wide, narrow and super-narrow FM, wide, normal and narrow AM, SSB and CW;
// 1000 memories in 20 banks of 50.
constexpr FrequencyBand kAr8200Bands[] = {{100000, 2040000000}};
constexpr FrequencyBand kAr8200LaterBands[] = {{100000, 3000000000}};
constexpr BYTE kAr8200Modes[] = {MOD_FM,   MOD_FM_N, MOD_FM_W, MOD_AM, MOD_AM_N,
                                 MOD_AM_W, MOD_USB,  MOD_LSB,  MOD_CW};

constexpr DWORD kAr8200Controls = kBasicControls | RADIO_CONTROL_SQUELCH | RADIO_CONTROL_TONE_SQUELCH |
                                  RADIO_CONTROL_NOISE_BLANKER | RADIO_CONTROL_BAND_SCOPE;

// clang-format off
constexpr RadioModelInfo kModels[] = {
    {14, kAr3000Bands, kAorModes, kAorSteps, 400, kBasicControls},
    {15, kAr3000Bands, kAorModes, kAorSteps, 400, kBasicControls},
    {18, kAr8000Bands, kAorModes, kAorSteps, 1000, kBasicControls},
    {30, kAr5000Bands, kAr5000Modes, kAorSteps, 1000, kAr5000Controls},
    {36, kAr8200Bands, kAr8200Modes, kAorSteps, 1000, kAr8200Controls},
    {47, kAr8200Bands, kAr8200Modes, kAorSteps, 1000, kAr8200Controls},
    {50, kAr8200Bands, kAr8200Modes, kAorSteps, 1000, kAr8200Controls},
    {78, kArOneBands, kArOneModes, kArOneSteps, 1000,
     kBasicControls | RADIO_CONTROL_SQUELCH | RADIO_CONTROL_VOLUME | RADIO_CONTROL_AGC | RADIO_CONTROL_IF_BANDWIDTH | RADIO_CONTROL_BFO},
    {82, kAr8200Bands, kAr8200Modes, kAorSteps, 1000, kAr8200Controls},
    {83, kAr8200LaterBands, kAr8200Modes, kAorSteps, 1000, kAr8200Controls},
    {95, kSr2200Bands, kSr2200Modes, kSr2200Steps, 1000,
     kBasicControls | RADIO_CONTROL_SQUELCH | RADIO_CONTROL_VOLUME | RADIO_CONTROL_AGC},
    {131, kAr8200Bands, kAr8200Modes, kAorSteps, 1000, kAr8200Controls},
    {133, kAr5001dBands, kAr5001dModes, kAorSteps, 2000, kAr5001dControls},
    {134, kAr5001dBands, kAr5001dModes, kAorSteps, 2000, kAr5001dControls},
};
// clang-format on

} // namespace

std::span<const RadioModelInfo> AorRadioModels() {
    return kModels;
}
