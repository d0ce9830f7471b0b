// The built-in band plan: broadcast, amateur, aviation, marine and land-mobile bands with the
// raster and modulation each is used with. Names fit a 16-character VFO text.
#include "dravik/band_select.h"

namespace {

// clang-format off
constexpr BandPlanEntry kPlan[] = {
    {148500, 283500, 9000, "LW Broadcast", MOD_AM, MOD_AM},
    {283500, 530000, 1000, "Beacons", MOD_CW, MOD_AM},
    {530000, 1710000, 10000, "MW Broadcast", MOD_AM, MOD_AM},
    {1800000, 2000000, 100, "160m Amateur", MOD_LSB, MOD_CW},
    {2000000, 2300000, 100, "MF Marine", MOD_USB, MOD_AM},
    {2300000, 2495000, 5000, "120m Broadcast", MOD_AM, MOD_AM},
    {3200000, 3400000, 5000, "90m Broadcast", MOD_AM, MOD_AM},
    {3500000, 4000000, 100, "80m Amateur", MOD_LSB, MOD_CW},
    {4750000, 5060000, 5000, "60m Broadcast", MOD_AM, MOD_AM},
    {5900000, 6200000, 5000, "49m Broadcast", MOD_AM, MOD_AM},
    {7000000, 7200000, 100, "40m Amateur", MOD_LSB, MOD_CW},
    {7200000, 7450000, 5000, "41m Broadcast", MOD_AM, MOD_AM},
    {9400000, 9900000, 5000, "31m Broadcast", MOD_AM, MOD_AM},
    {10100000, 10150000, 100, "30m Amateur", MOD_CW, MOD_USB},
    {11600000, 12100000, 5000, "25m Broadcast", MOD_AM, MOD_AM},
    {13570000, 13870000, 5000, "22m Broadcast", MOD_AM, MOD_AM},
    {14000000, 14350000, 100, "20m Amateur", MOD_USB, MOD_CW},
    {15100000, 15800000, 5000, "19m Broadcast", MOD_AM, MOD_AM},
    {17480000, 17900000, 5000, "16m Broadcast", MOD_AM, MOD_AM},
    {18068000, 18168000, 100, "17m Amateur", MOD_USB, MOD_CW},
    {21000000, 21450000, 100, "15m Amateur", MOD_USB, MOD_CW},
    {21450000, 21850000, 5000, "13m Broadcast", MOD_AM, MOD_AM},
    {24890000, 24990000, 100, "12m Amateur", MOD_USB, MOD_CW},
    {26965000, 27415000, 10000, "CB", MOD_AM, MOD_FM},
    {28000000, 29700000, 100, "10m Amateur", MOD_USB, MOD_FM},
    {29700000, 50000000, 5000, "VHF Low Band", MOD_FM, MOD_AM},
    {50000000, 54000000, 5000, "6m Amateur", MOD_USB, MOD_FM},
    {87500000, 108000000, 100000, "FM Broadcast", MOD_FM_W, MOD_FM},
    {108000000, 118000000, 50000, "Aero Navigation", MOD_AM, MOD_AM},
    {118000000, 137000000, 25000, "VHF Airband", MOD_AM, MOD_AM_N},
    {137000000, 138000000, 10000, "Weather Sat", MOD_FM_W, MOD_FM},
    {138000000, 144000000, 12500, "Military VHF", MOD_FM, MOD_AM},
    {144000000, 148000000, 5000, "2m Amateur", MOD_FM, MOD_USB},
    {148000000, 156000000, 12500, "VHF High Band", MOD_FM, MOD_FM_N},
    {156000000, 162400000, 25000, "Marine VHF", MOD_FM, MOD_FM_N},
    {162400000, 162575000, 25000, "NOAA Weather", MOD_FM, MOD_FM_N},
    {162575000, 174000000, 12500, "VHF High Band 2", MOD_FM, MOD_FM_N},
    {216000000, 225000000, 12500, "220 MHz", MOD_FM, MOD_FM_N},
    {225000000, 400000000, 25000, "UHF Airband", MOD_AM, MOD_FM},
    {400000000, 420000000, 12500, "Federal UHF", MOD_FM, MOD_FM_N},
    {420000000, 450000000, 25000, "70cm Amateur", MOD_FM, MOD_USB},
    {450000000, 470000000, 12500, "UHF Business", MOD_FM, MOD_FM_N},
    {470000000, 512000000, 12500, "UHF T Band", MOD_FM, MOD_FM_N},
    {806000000, 824000000, 12500, "800 MHz Mobile", MOD_FM, MOD_FM_N},
    {851000000, 869000000, 12500, "800 MHz Base", MOD_FM, MOD_FM_N},
    {896000000, 902000000, 12500, "900 MHz Mobile", MOD_FM, MOD_FM_N},
    {902000000, 928000000, 25000, "33cm Amateur", MOD_FM, MOD_USB},
    {929000000, 932000000, 12500, "Paging", MOD_FM, MOD_FM_N},
    {935000000, 941000000, 12500, "900 MHz Base", MOD_FM, MOD_FM_N},
    {1240000000, 1300000000, 25000, "23cm Amateur", MOD_FM, MOD_USB},
};
// clang-format on

} // namespace

std::span<const BandPlanEntry> BuiltInBandPlan() {
    return kPlan;
}
