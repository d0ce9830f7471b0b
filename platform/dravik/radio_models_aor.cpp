// Model descriptions of the AOR receivers, from the makers' published specifications.
#include "dravik/radio_model_info.h"

#include "engine/scan_records.h"

namespace {

constexpr BYTE kAorModes[] = {MOD_FM, MOD_FM_W, MOD_AM, MOD_USB, MOD_LSB, MOD_CW};
constexpr DWORD kAorSteps[] = {50,    100,   500,   1000,  2500,  5000,  6250,   8330,   9000,
                               10000, 12500, 20000, 25000, 30000, 50000, 100000, 200000, 500000};

constexpr FrequencyBand kAr3000Bands[] = {{100000, 2036000000}};
constexpr FrequencyBand kAr8000Bands[] = {{500000, 1900000000}};

constexpr DWORD kBasicControls =
    RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_SIGNAL_METER | RADIO_CONTROL_MEMORIES;

// clang-format off
constexpr RadioModelInfo kModels[] = {
    {14, kAr3000Bands, kAorModes, kAorSteps, 400, kBasicControls},
    {15, kAr3000Bands, kAorModes, kAorSteps, 400, kBasicControls},
    {18, kAr8000Bands, kAorModes, kAorSteps, 1000, kBasicControls},
};
// clang-format on

} // namespace

std::span<const RadioModelInfo> AorRadioModels() {
    return kModels;
}
