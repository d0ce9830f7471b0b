// The band plan and the look-ups of a record's band.
#include "dravik/band_select.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

scan_vfo_record At(DWORD hz) {
    scan_vfo_record record{};
    record.frequency = hz;
    return record;
}

TEST(BandPlan, IsAscendingWithoutOverlapsAndNamesFitAVfoText) {
    const auto plan = BuiltInBandPlan();
    ASSERT_FALSE(plan.empty());
    for (size_t i = 0; i < plan.size(); ++i) {
        SCOPED_TRACE(plan[i].name);
        EXPECT_LT(plan[i].lower, plan[i].upper);
        EXPECT_LE(std::strlen(plan[i].name), 16u);
        EXPECT_LT(plan[i].preferred, 16);
        EXPECT_LT(plan[i].alternate, 16);
        if (i > 0) {
            EXPECT_GE(plan[i].lower, plan[i - 1].upper);
        }
    }
}

TEST(CBandSelect, LocateBandIncludesTheLowerEdgeAndExcludesTheUpper) {
    CBandSelect bands;
    struct Case {
        DWORD hz;
        int found;
        const char* name;
        DWORD lower;
        DWORD step;
    } cases[] = {
        {118000000, 1, "VHF Airband", 118000000, 25000},
        {136999999, 1, "VHF Airband", 118000000, 25000},
        {137000000, 1, "Weather Sat", 137000000, 10000},
        {148500, 1, "LW Broadcast", 148500, 9000},
        {148499, 0, "", 0, 0},
        {512000000, 0, "", 0, 0}, // a gap
        {4294967295u, 0, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        band found{};
        EXPECT_EQ(bands.LocateBand(At(c.hz), found), c.found);
        EXPECT_STREQ(CBandSelect::BandName(found.name), c.name);
        EXPECT_EQ(found.lower, c.lower);
        EXPECT_EQ(found.step, c.step);
    }
    // Two frequencies of one band give the same record, byte for byte; another band differs.
    band a{}, b{}, c{};
    bands.LocateBand(At(118100000), a);
    bands.LocateBand(At(136000000), b);
    bands.LocateBand(At(137500000), c);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_NE(std::memcmp(&a, &c, sizeof a), 0);
    EXPECT_EQ(a.preferred, MOD_AM);

    // The one-argument form leaves the band's step in the record (the memory transfer's
    // step look-up).
    scan_vfo_record record = At(162550000);
    EXPECT_EQ(bands.LocateBand(record), 1);
    EXPECT_EQ(record.step, 25000u);
    scan_vfo_record gap = At(600000000);
    gap.step = 7;
    EXPECT_EQ(bands.LocateBand(gap), 0);
    EXPECT_EQ(gap.step, 7u);
    EXPECT_STREQ(CBandSelect::BandName(9999), "");
}

TEST(CBandSelect, SnapBandPutsTheFrequencyOnTheBandsRaster) {
    CBandSelect bands;
    struct Case {
        DWORD in;
        int found;
        DWORD out;
    } cases[] = {
        {118012499, 1, 118000000}, {118012500, 1, 118025000}, // halves round up
        {118025000, 1, 118025000}, {136999999, 1, 136975000}, // never past the band's top
        {600000000, 0, 600000000},
    };
    for (const Case& c : cases) {
        scan_vfo_record record = At(c.in);
        band found{};
        EXPECT_EQ(bands.SnapBand(record, found), c.found) << c.in;
        EXPECT_EQ(record.frequency, c.out) << c.in;
    }
}

} // namespace
