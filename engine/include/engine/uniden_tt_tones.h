// The tone table of the Uniden trunk-tracking scanners: the scanner names a channel's tone by
// its index here ("CS" + index). One copy serves the driver and the memory transfer.
#ifndef ENGINE_UNIDEN_TT_TONES_H
#define ENGINE_UNIDEN_TT_TONES_H

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t UNIDEN_TT_TONE_COUNT = 143;
// The first DCS entry; the CTCSS entries run from 1 up to it.
inline constexpr std::size_t UNIDEN_TT_FIRST_DCS_TONE = 39;

// Entry 0 no tone, 1-38 the CTCSS tones in 0.1 Hz, 39-142 the DCS codes as octal values; an
// end mark 65535 follows.
inline constexpr std::uint16_t uniden_tt_tone_table[UNIDEN_TT_TONE_COUNT + 1] = {
    0,
    // CTCSS, 0.1 Hz
    670, 719, 744, 770, 797, 825, 854, 885, 915, 948, 974, 1000, 1035, 1072, 1109, 1148, 1188, 1230, 1273,
    1318, 1365, 1413, 1462, 1514, 1567, 1622, 1679, 1738, 1799, 1862, 1928, 2035, 2107, 2181, 2257, 2336,
    2418, 2503,
    // DCS codes, their octal digits read as octal
    023, 025, 026, 031, 032, 036, 043, 047, 051, 053, 054, 065, 071, 072, 073, 074, 0114, 0115, 0116, 0122,
    0125, 0131, 0132, 0134, 0143, 0145, 0152, 0155, 0156, 0162, 0165, 0172, 0174, 0205, 0212, 0223, 0225,
    0226, 0243, 0244, 0245, 0246, 0251, 0252, 0255, 0261, 0263, 0265, 0266, 0271, 0274, 0306, 0311, 0315,
    0325, 0331, 0332, 0343, 0346, 0351, 0356, 0364, 0365, 0371, 0411, 0412, 0413, 0423, 0431, 0432, 0445,
    0446, 0452, 0454, 0455, 0462, 0464, 0465, 0466, 0503, 0506, 0516, 0523, 0526, 0532, 0546, 0565, 0606,
    0612, 0624, 0627, 0631, 0632, 0654, 0662, 0664, 0703, 0712, 0723, 0731, 0732, 0734, 0743, 0754,
    // end mark
    65535};

// The index of `code` searched from `first` (UNIDEN_TT_FIRST_DCS_TONE for a DCS code); 0 = none.
constexpr unsigned uniden_tt_tone_index(unsigned code, std::size_t first = 0) {
    for (std::size_t i = first; i < UNIDEN_TT_TONE_COUNT; ++i)
        if (uniden_tt_tone_table[i] == code) return unsigned(i);
    return 0;
}

static_assert(uniden_tt_tone_table[UNIDEN_TT_FIRST_DCS_TONE] == 023);
static_assert(uniden_tt_tone_table[UNIDEN_TT_TONE_COUNT - 1] == 0754);

#endif
