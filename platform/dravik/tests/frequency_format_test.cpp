// Typed frequencies to hertz and frequencies and bandwidths to text.
#include "dravik/frequency_format.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ConvertFrequency, ReadsEachUnitAndRefusesWhatIsNotAFrequency) {
    struct Case {
        const char* text;
        int unit;
        int result;
        DWORD hz;
    } cases[] = {
        {"145.0125", 'M', 0, 145012500}, // exact: no binary fraction creeps in
        {"145.0125", 'K', 0, 145012},    // digits below a hertz are dropped
        {"7055", 'K', 0, 7055000},
        {"12.5", 'K', 0, 12500},
        {"12500", 'H', 0, 12500},
        {"1.2", 'G', 0, 1200000000},
        {" 145.5 MHz ", 'K', 0, 145500000}, // a typed unit wins
        {"145.5m", 'H', 0, 145500000},
        {"7055 kHz", 'M', 0, 7055000},
        {"600hz", 'M', 0, 600},
        {"5.", 'M', 0, 5000000},
        {".5", 'M', 0, 500000},
        {"4294.967295", 'M', 0, 4294967295u},
        {"145.5", 255, 0, 145500000},               // a decimal point: MHz
        {"162", 255, 0, 162000000},                 // a small whole number: MHz
        {"145500000", 255, 0, 145500000},           // a large one: Hz
        {"4294.967296", 'M', kFrequencyTooHigh, 0}, // one hertz too many
        {"9999", 'M', kFrequencyTooHigh, 0},
        {"99999999999999999999", 'H', kFrequencyTooHigh, 0},
        {"99999999999 GHz", 'M', kFrequencyTooHigh, 0}, // no wrap to a small value
        {"99999999999999999999x", 'H', 1, 0},           // bad text stays bad text
        {"-5", 'M', 1, 0},
        {"+5", 'M', 1, 0},
        {"", 'M', 1, 0},
        {"   ", 'M', 1, 0},
        {".", 'M', 1, 0},
        {"145.0125x", 'M', 1, 0},
        {"12abc", 'K', 1, 0},
        {"1e6", 'H', 1, 0},
        {"145.5 MHz extra", 'M', 1, 0},
        {"145", 0, 1, 0}, // no unit to read a bare number in
    };
    for (const Case& c : cases) {
        DWORD hz = 77;
        EXPECT_EQ(convert_frequency(c.text, &hz, c.unit), c.result) << '"' << c.text << '"';
        EXPECT_EQ(hz, c.result == 0 ? c.hz : 77u) << '"' << c.text << '"';
    }
    DWORD hz = 0;
    EXPECT_NE(convert_frequency(nullptr, &hz, 'M'), 0);
    EXPECT_NE(convert_frequency("1", nullptr, 'M'), 0);
}

TEST(ScaledToHertz, ShownNumbersComeBackToTheNearestHertz) {
    struct Case {
        double value, scale;
        bool ok;
        DWORD hz;
    } cases[] = {
        {14.35, 1e6, true, 14350000}, // 14349999.99... in binary
        {145.0125, 1e6, true, 145012500},
        {0.1, 1e6, true, 100000}, // 99999.99...
        {12.5, 1e3, true, 12500},
        {0.0000004, 1e6, true, 0}, // under half a hertz
        {0.0000005, 1e6, true, 1}, // half a hertz rounds up
        {4294.967295, 1e6, true, 4294967295u},
        {4294.9673, 1e6, false, 0}, // beyond what 32 bits hold
        {-0.5, 1e6, false, 0},
        {std::nan(""), 1e6, false, 0},
        {INFINITY, 1e6, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        DWORD hz = 77;
        EXPECT_EQ(scaled_to_hertz(c.value, c.scale, &hz), c.ok);
        EXPECT_EQ(hz, c.ok ? c.hz : 77u);
    }
}

TEST(FormatFrequency, EachFormWritesItsUnitAndDecimalsWithLeadingBlanks) {
    struct Case {
        std::string text;
        const char* expected;
    } cases[] = {
        {format_freq_vhf(145012500), "  145.0125"},     {format_frequency_vhf(162550000), "  162.5500"},
        {format_freq_vhf(4294967295u), " 4294.9672"},   {format_freq_hf(7055000), "   7055.000"},
        {format_frequency_hf(29999999), "  29999.999"}, {format_freq_lhf(7055000), "   7.055000"},
        {format_frequency_lhf(100), "   0.000100"},     {format_frequency(145012500), "  145.0125 MHz"},
        {format_frequency(7055), "  7.055 kHz"},        {format_frequency(600), "600 Hz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

TEST(FormatBandwidth, UsesAsFewDigitsAsTheBandwidthNeeds) {
    struct Case {
        DWORD hz;
        const char* text;
    } cases[] = {
        {0, ""},
        {500, "500 Hz"},
        {999, "999 Hz"},
        {6000, "6 kHz"},
        {2400, "2.4 kHz"},
        {2450, "2.45 kHz"},
        {230000, "230 kHz"},
        {12500000, "12.5 MHz"},
        {10710000, "10.71 MHz"},
        {10712000, "10.712 MHz"},
        {1000000, "1 MHz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_bandwidth(c.hz), c.text) << c.hz;
}

} // namespace
