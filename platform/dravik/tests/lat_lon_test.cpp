// Positions and the integer-to-text table: decimal texts read the same whatever the locale,
// and positions show as the data model shows them.
#include "dravik/lat_lon.h"
#include "dravik/string_map.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(LatLonTest, DecimalTextsReadAsAtofInTheCLocale) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"37.65", 37.65}, {" -121.91", -121.91}, {"+5", 5},   {"0.0", 0}, {"12abc", 12}, {"abc", 0}, {"", 0},
        {"1,5", 1},       {"1e2", 100.0},        {nullptr, 0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ParseDecimal(c.text), c.value) << (c.text ? c.text : "(null)");
    }
}

TEST(LatLonTest, ADecimalCommaLocaleChangesNothing) {
    // Only present on some machines; where it is, a reader that used the locale would fail.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C"}) {
        if (std::setlocale(LC_NUMERIC, name) == nullptr) continue;
        EXPECT_DOUBLE_EQ(ParseDecimal("37.65"), 37.65) << name;
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(LatLonTest, PositionsShowHemisphereDegreesAndMinutes) {
    const CLatLon position(37.65, -121.91);
    EXPECT_EQ(position.FormatLat(), "N 37 39.000");
    EXPECT_EQ(position.FormatLon(), "W 121 54.600");
    EXPECT_EQ(CLatLon(-33.5, 151.25).FormatLat(), "S 33 30.000");
    EXPECT_EQ(CLatLon(-33.5, 151.25).FormatLon(), "E 151 15.000");
}

TEST(StringMapTest, AMissingKeyReadsEmpty) {
    CStringMap names;
    names.SetAt(3, "Fire Dispatch");
    names.SetAt(3, "Fire");
    EXPECT_EQ(names.GetString(3), "Fire");
    EXPECT_EQ(names.GetString(4), "");
    std::string text;
    EXPECT_FALSE(names.Lookup(4, &text));
    EXPECT_TRUE(names.Lookup(3, &text));
    EXPECT_EQ(text, "Fire");
    EXPECT_EQ(names.GetCount(), 1);
    names.RemoveAll();
    EXPECT_EQ(names.GetString(3), "");
}

} // namespace
