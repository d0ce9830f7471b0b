// Model descriptions of the Uniden scanners, from the makers' published specifications.
#include "dravik/radio_model_info.h"

#include "engine/scan_records.h"

namespace {

// ---- GSS scanners ------------------------------------------------------------------------------

constexpr BYTE kGssModes[] = {MOD_FM, MOD_AM, MOD_FM_W, MOD_FM_N};
constexpr BYTE kGssHandheldModes[] = {MOD_FM, MOD_AM, MOD_FM_N};
constexpr DWORD kGssSteps[] = {5000, 6250, 7500, 8330, 10000, 12500, 15000, 20000, 25000, 50000, 100000};

constexpr FrequencyBand kBc246tBands[] = {{25000000, 512000000},
                                          {806000000, 823987500},
                                          {849012500, 868987500},
                                          {894012500, 956000000},
                                          {1240000000, 1300000000}};
constexpr FrequencyBand kBcd396tBands[] = {{25000000, 512000000},  {764000000, 775987500},
                                           {794000000, 823987500}, {849012500, 868987500},
                                           {894012500, 956000000}, {1240000000, 1300000000}};
constexpr FrequencyBand kBct15Bands[] = {{25000000, 512000000},
                                         {758000000, 823987500},
                                         {849012500, 868987500},
                                         {894012500, 956000000},
                                         {1240000000, 1300000000}};
constexpr FrequencyBand kXtBands[] = {{25000000, 512000000},
                                      {758000000, 823987500},
                                      {849012500, 868987500},
                                      {894012500, 960000000},
                                      {1240000000, 1300000000}};

constexpr DWORD kGssControls = RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_SQUELCH | RADIO_CONTROL_VOLUME |
                               RADIO_CONTROL_TONE_SQUELCH | RADIO_CONTROL_SIGNAL_METER |
                               RADIO_CONTROL_MEMORIES | RADIO_CONTROL_KEYPAD | RADIO_CONTROL_TRUNKING;

// clang-format off
constexpr RadioModelInfo kGssModels[] = {
    {94, kBc246tBands, kGssHandheldModes, kGssSteps, 2500, kGssControls},
    {101, kBcd396tBands, kGssModes, kGssSteps, 6000, kGssControls},
    {104, kBcd396tBands, kGssModes, kGssSteps, 6000, kGssControls},
    {106, kBct15Bands, kGssModes, kGssSteps, 9000, kGssControls},
    {107, kBc246tBands, kGssHandheldModes, kGssSteps, 6000, kGssControls},
    {128, kXtBands, kGssModes, kGssSteps, 25000, kGssControls},
    {129, kXtBands, kGssModes, kGssSteps, 25000, kGssControls},
    {138, kXtBands, kGssModes, kGssSteps, 9000, kGssControls},
};
// clang-format on

} // namespace

std::span<const RadioModelInfo> UnidenRadioModels() {
    return kGssModels;
}
