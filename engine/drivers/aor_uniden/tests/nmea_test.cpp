/*
 * Tests the parser of NMEA GGA and RMC sentences and the readers for numbers, digits, angles and
 * times. The fixture cases plant a marked fix in a device, pass a whole sentence to the parser and
 * read the position block back, so that written and untouched fields both show. The later tables
 * call the readers directly with a cursor into a text and check the result and what was stored. A
 * sentence must take effect whole or not at all, so the state a device carries from one parse to
 * the next is part of what is tested.
 */
#include "drivers/aor_uniden/nmea.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Packed record fields are read by value: the assertions would bind references to them.
template <typename T> T value_of(T value) {
    return value;
}

// "$" + body + "*hh" with the body's checksum, so that a case can break one field at a time.
std::string Sentence(const std::string& body) {
    unsigned checksum = 0;
    // The XOR runs over the body alone, without the '$' and the '*'. Reading the bytes as unsigned
    // char matters for the case with \xB0: a sign-extended char would set the upper bits, and %02X
    // would print eight digits instead of two.
    for (unsigned char c : body)
        checksum ^= c;
    char tail[8];
    // The upper case X is needed, since a checksum in lower case is refused. Star, two digits and
    // the NUL take four of the eight bytes.
    std::snprintf(tail, sizeof tail, "*%02X", checksum);
    return "$" + body + tail;
}

// Known sentences with the checksums receivers send for them.
constexpr const char* kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
constexpr const char* kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";

// 48 deg 07.038 min and 11 deg 31.000 min in units of 360/2^32 degree; 12:35:19 in ms.
constexpr std::int32_t kLatitude = 574061707;
// A degree counts 11930464 units and a minute 198841, so this is 11 * 11930464 + 31 * 198841.
// Fractions of a minute use a truncated weight for each digit: 7.038 gives 7 * 198841 + 3 * 1988 +
// 8 * 198 = 1399435, where one multiplication would give 1399442. The latitude is 48 * 11930464 +
// 1399435.
constexpr std::int32_t kLongitude = 137399175;
constexpr std::uint32_t kTime = 45319000;

// A fix that no test sentence produces, so that every field shows whether it was written.
gps_fix Seeded() {
    gps_fix fix;
    // The block is later compared as raw bytes, so the whole struct gets a defined value before
    // the fields are set.
    std::memset(&fix, 0, sizeof fix);
    fix.latitude = -1;
    fix.longitude = -2;
    fix.altitude = -3;
    fix.clock_offset = 4;
    fix.time_of_day = 5;
    fix.fix_time = 6;
    fix.speed = 7;
    fix.course = 8;
    fix.hdop = 9;
    fix.satellites = 10;
    fix.day = 11;
    fix.month = 12;
    fix.year = 13;
    fix.reserved = 14;
    // An accepted sentence stores 255 here, so 0 tells a refused one apart.
    fix.valid = 0;
    return fix;
}

// Gives each test a fresh device whose position block holds the seeded fix. Parse adds no line
// end, so a complete sentence stops right after its checksum digits. State stays between Parse
// calls within a test; a case that must not see earlier results has to call Reset.
class NmeaSentence : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void Reset() {
        dev_ = std::make_unique<device>();
        // The fill comes before the position is set, as it would wipe the seed otherwise. Bytes
        // past the block keep 0xA5, which lets a test notice a write beyond sizeof(gps_fix).
        std::memset(dev_.get(), 0xA5, sizeof(device));
        nmea_set_position(dev_.get(), Seeded());
    }
    void Parse(const std::string& sentence) { nmea_parse_sentence(dev_.get(), sentence.c_str()); }
    gps_fix Fix() const { return nmea_position(dev_.get()); }
    bool Unchanged() const {
        gps_fix seeded = Seeded();
        gps_fix now = Fix();
        // Comparing bytes rather than fields also covers reserved, without a list of members to
        // keep up to date.
        return std::memcmp(&seeded, &now, sizeof now) == 0;
    }
    std::unique_ptr<device> dev_;
};

// ---- Sentences -----------------------------------------------------------------------------

TEST_F(NmeaSentence, GgaSetsPositionTimeAndQualityAndKeepsSpeedCourseAndDate) {
    Parse(kGga);
    gps_fix fix = Fix();
    EXPECT_EQ(value_of(fix.latitude), kLatitude);
    EXPECT_EQ(value_of(fix.longitude), kLongitude);
    // Altitude is held in tenths of a metre, so 545.4 becomes 5454.
    EXPECT_EQ(value_of(fix.altitude), 5454);
    EXPECT_EQ(value_of(fix.time_of_day), kTime);
    EXPECT_EQ(value_of(fix.satellites), 8);
    EXPECT_EQ(value_of(fix.hdop), 9);
    EXPECT_EQ(value_of(fix.valid), 255);
    EXPECT_EQ(value_of(fix.speed), 7);
    EXPECT_EQ(value_of(fix.course), 8);
    EXPECT_EQ(value_of(fix.day), 11);
    EXPECT_EQ(value_of(fix.month), 12);
    EXPECT_EQ(value_of(fix.year), 13);
    EXPECT_EQ(value_of(fix.clock_offset), 4);
    EXPECT_EQ(value_of(fix.fix_time), 6u);
    // The rest of the driver area is not the readers' to touch.
    EXPECT_EQ(dev_->driver_area[sizeof(gps_fix)], 0xA5);
}

TEST_F(NmeaSentence, RmcSetsPositionSpeedCourseAndDateAndKeepsAltitudeHdopAndSatellites) {
    // 22.4 knots are 41.4848 km/h, and the tenths are cut to 414 where rounding would give 415.
    // The date 230394 splits into day, month and a two-digit year.
    Parse(kRmc);
    gps_fix fix = Fix();
    EXPECT_EQ(value_of(fix.latitude), kLatitude);
    EXPECT_EQ(value_of(fix.longitude), kLongitude);
    EXPECT_EQ(value_of(fix.time_of_day), kTime);
    EXPECT_EQ(value_of(fix.speed), 414); // 22.4 knots in tenths of km/h
    EXPECT_EQ(value_of(fix.course), 844);
    EXPECT_EQ(value_of(fix.day), 23);
    EXPECT_EQ(value_of(fix.month), 3);
    EXPECT_EQ(value_of(fix.year), 94);
    EXPECT_EQ(value_of(fix.valid), 255);
    EXPECT_EQ(value_of(fix.altitude), -3);
    EXPECT_EQ(value_of(fix.hdop), 9);
    EXPECT_EQ(value_of(fix.satellites), 10);
}

TEST_F(NmeaSentence, SouthAndWestAreNegative) {
    struct Case {
        const char* body;
        std::int32_t latitude, longitude;
    } cases[] = {
        {"GPGGA,123519,4807.038,S,01131.000,W,1,08,0.9,545.4,M,,,,", -kLatitude, -kLongitude},
        {"GPGGA,123519,4807.038,N,01131.000,W,1,08,0.9,545.4,M,,,,", kLatitude, -kLongitude},
        {"GPRMC,123519,A,4807.038,S,01131.000,E,022.4,084.4,230394,,", -kLatitude, kLongitude},
        {"GPRMC,000000,A,0000.000,S,00000.000,W,0,0,010100,,", 0, 0},
        {"GPRMC,000000,A,8959.999,S,17959.999,W,0,0,010100,,", -(89 * 11930464 + 11930249),
         -(179 * 11930464 + 11930249)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Without the reset, valid would still be 255 from the case before, and a refused sentence
        // would pass that check.
        Reset();
        Parse(Sentence(c.body));
        gps_fix fix = Fix();
        EXPECT_EQ(value_of(fix.valid), 255);
        EXPECT_EQ(value_of(fix.latitude), c.latitude);
        EXPECT_EQ(value_of(fix.longitude), c.longitude);
    }
}

TEST_F(NmeaSentence, UnitsAreConvertedAndEmptyOptionalFieldsReadZero) {
    Parse(Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,,,1000,F,,,,"));
    gps_fix fix = Fix();
    EXPECT_EQ(value_of(fix.valid), 255);
    EXPECT_EQ(value_of(fix.altitude), 3048); // 1000 feet in tenths of metres
    // The seed was 10, so the zero proves that an empty field is written and not skipped.
    EXPECT_EQ(value_of(fix.satellites), 0);
    EXPECT_EQ(value_of(fix.hdop), 0);

    // The parses share one device, so each has to overwrite the values of the last. Quality 2 is
    // accepted like 1, and an hdop of 1.25 is cut to 12 tenths.
    Parse(Sentence("GPGGA,123519,4807.038,N,01131.000,E,2,12,1.25,-12.5,M,,,,"));
    fix = Fix();
    EXPECT_EQ(value_of(fix.altitude), -125);
    EXPECT_EQ(value_of(fix.hdop), 12);
    EXPECT_EQ(value_of(fix.satellites), 12);

    Parse(Sentence("GPRMC,235959.000,A,4807.038,N,01131.000,E,5.5,,311279,,"));
    fix = Fix();
    // 5.5 * 1.852 = 10.186 km/h, which leaves 101 tenths.
    EXPECT_EQ(value_of(fix.speed), 101); // 5.5 knots, truncated
    EXPECT_EQ(value_of(fix.course), 0);
    EXPECT_EQ(value_of(fix.time_of_day), 86399000u);
    EXPECT_EQ(value_of(fix.year), 79);
}

// Sentence() supplies a correct checksum for the broken bodies, so they are refused for the reason
// named and not for their checksum. Some faults come late, such as a short date behind a good
// position, and show that no partial result stays in the block. Two rows rest on the 32-bit range:
// 300000000 m are 3000000000 tenths, and 179 degrees with 99 minutes are 2155238315 units, both
// above 2147483647.
TEST_F(NmeaSentence, AnyFailureLeavesThePositionBlockAsItWas) {
    const std::string gga = kGga;
    const std::string rmc = kRmc;
    struct Case {
        const char* why;
        std::string sentence;
    } cases[] = {
        {"checksum off by one", gga.substr(0, gga.size() - 1) + "8"},
        {"checksum in lower case", rmc.substr(0, rmc.size() - 1) + "a"},
        {"no checksum", gga.substr(0, gga.size() - 3)},
        {"'*' without digits", gga.substr(0, gga.size() - 2)},
        {"one checksum digit", gga.substr(0, gga.size() - 1)},
        {"cut inside a field", Sentence("GPGGA,123519,4807.0")},
        {"cut after the position", Sentence("GPRMC,123519,A,4807.038,N,01131.000,E")},
        {"date cut short", Sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,2303")},
        {"fix quality 0", Sentence("GPGGA,123519,4807.038,N,01131.000,E,0,08,0.9,545.4,M,,,,")},
        {"empty position", Sentence("GPGGA,123519,,,,,1,08,0.9,545.4,M,,,,")},
        {"void fix", Sentence("GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,,")},
        {"empty status", Sentence("GPRMC,123519,,4807.038,N,01131.000,E,022.4,084.4,230394,,")},
        {"seconds above 59", Sentence("GPGGA,123559.5,4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,,")},
        {"hour 24", Sentence("GPGGA,240000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,,")},
        {"latitude 90", Sentence("GPGGA,123519,9000.000,N,01131.000,E,1,08,0.9,545.4,M,,,,")},
        {"longitude 180", Sentence("GPGGA,123519,4807.038,N,18000.000,E,1,08,0.9,545.4,M,,,,")},
        {"longitude letter on a latitude", Sentence("GPGGA,123519,4807.038,E,01131.000,E,1,08,,,M,,,,")},
        {"letter in a number", Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,0x8,0.9,545.4,M,,,,")},
        {"altitude past 32 bits", Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,300000000,M,,,,")},
        {"minutes past 32 bits", Sentence("GPGGA,123519,4807.038,N,17999.000,E,1,08,0.9,545.4,M,,,,")},
        {"control character", Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,,\t")},
        {"byte with bit 7", Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,,\xB0")},
        {"other talker", Sentence("GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,,")},
        {"satellites in view", Sentence("GPGSV,1,1,01,07,79,048,42")},
        {"identifier only", Sentence("GPGGA")},
        {"no '$'", gga.substr(1)},
        {"'$' only", "$"},
        {"empty", ""},
    };
    // There is no Reset between the rows, so a row that changes the block can make later rows fail
    // as well; the first failure reported is the one to look at.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Parse(c.sentence);
        EXPECT_TRUE(Unchanged());
    }
    // The same fixture does take the good sentences.
    Parse(kGga);
    EXPECT_EQ(value_of(Fix().valid), 255);
}

// The first bad sentence breaks only at the last character of its date, the second only in its
// status letter. Both carry a new time and position, so a partial store would change the bytes
// compared here.
TEST_F(NmeaSentence, AFailedSentenceKeepsTheFixOfTheLastGoodOne) {
    Parse(kRmc);
    gps_fix good = Fix();
    Parse(Sentence("GPRMC,130000,A,5000.000,S,00100.000,W,1.0,1.0,24039x,,"));
    Parse(Sentence("GPRMC,130000,V,5000.000,S,00100.000,W,1.0,1.0,240394,,"));
    gps_fix now = Fix();
    EXPECT_EQ(std::memcmp(&good, &now, sizeof now), 0);
}

TEST(NmeaSentenceArguments, NullDeviceOrTextIsIgnored) {
    nmea_parse_sentence(nullptr, kGga);
    auto dev = std::make_unique<device>();
    nmea_parse_sentence(dev.get(), nullptr);
    // make_unique value-initialises the device, so valid starts at 0 and has to stay there.
    EXPECT_EQ(value_of(nmea_position(dev.get()).valid), 0);
}

// ---- Field readers -------------------------------------------------------------------------

TEST(NmeaReadNumber, ScalesTruncatesAndStepsOverOneComma) {
    struct Case {
        const char* text;
        std::int32_t scale;
        int result;
        std::int32_t value; // when the result is 0
        const char* rest;
    } cases[] = {
        {"12.5,x", 10, 0, 125, "x"},
        {"12\r", 1000, 0, 12000, "\r"},
        {"12.5\r", 10, -1, 0, "\r"}, // CR ends only an integer
        {",,x", 7, 0, 0, ",x"},      // an empty field is 0; one comma consumed
        {"*47", 7, 0, 0, "*47"},
        {"-3.25*", 100, 0, -325, "*"},
        {"+7,", 1, 0, 7, ""},
        {"-,", 10, 0, 0, ""},
        {"1.23456,", 10, 0, 12, ""}, // digits past the scale's precision add nothing
        {"07.038,N", 198841, 0, 1399435, "N"},
        {".5,", 10, 0, 5, ""},
        {"12a,", 1, -1, 0, "a,"},
        {"1.2a,", 10, -1, 0, "a,"},
        {"12", 1, -1, 0, ""}, // the end of the text is no delimiter
        {"1.2", 10, -1, 0, ""},
        {"2147483647,", 1, 0, INT32_MAX, ""},
        {"-2147483648,", 1, 0, INT32_MIN, ""},
        {"2147483648,", 1, -1, 0, ","},
        {"214748364.8,", 10, -1, 0, ","},
        {"99999999999999999999,", 1, -1, 0, "99999999999,"},
        {"300000,", 10000, -1, 0, ","},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        const char* cursor = c.text;
        // No row expects 99, so a success that stores nothing shows up, above all for empty
        // fields, where 0 must be written.
        std::int32_t value = 99;
        EXPECT_EQ(nmea_read_number(&cursor, &value, c.scale), c.result);
        // After a failure the value is left open, but the cursor is still checked: it stays where
        // reading stopped and is not put back.
        if (c.result == 0) {
            EXPECT_EQ(value, c.value);
        }
        EXPECT_STREQ(cursor, c.rest);
    }
}

// With n >= 0 the width alone ends the read, and no delimiter is needed or consumed. With -1 the
// read runs to a delimiter and leaves the cursor on it, where nmea_read_number steps over a comma.
// Ten nines stop before the last digit, as 999999999 is the longest run of nines that fits in 32
// bits.
TEST(NmeaReadDigits, ReadsExactlyNDigitsOrASignedNumberUpToADelimiter) {
    struct Case {
        const char* text;
        int n;
        int result;
        std::int32_t value; // with -1 and n >= 0: the digits read so far
        const char* rest;
    } cases[] = {
        {"230394", 2, 0, 23, "0394"},
        {"007,", 3, 0, 7, ","},
        {"1,2", 0, 0, 0, "1,2"},
        {"2,", 2, -1, 2, ","},
        {"4a", 2, -1, 4, "a"},
        {"1", 2, -1, 1, ""}, // stops on the end of the text
        {"2147483647", 10, 0, INT32_MAX, ""},
        {"9999999999", 10, -1, 999999999, "9"},
        {"-42,", -1, 0, -42, ","},
        {"4-2.", -1, 0, -42, "."}, // a sign anywhere counts
        {"-4+2*", -1, 0, 42, "*"}, // the last sign wins
        {"17\r", -1, 0, 17, "\r"},
        {",", -1, 0, 0, ","},
        {"12x,", -1, -1, 0, "x,"},
        {"12", -1, -1, 0, ""},
        {"-2147483648,", -1, 0, INT32_MIN, ","},
        {"2147483648,", -1, -1, 0, ","},
        {"99999999999999999999,", -1, -1, 0, "99999999999,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\" n " + std::to_string(c.n));
        const char* cursor = c.text;
        std::int32_t value = 99;
        EXPECT_EQ(nmea_read_digits(&cursor, &value, c.n), c.result);
        // A fixed-width read hands over its partial digits even when it fails, such as 4 for "4a".
        if (c.result == 0 || c.n >= 0) {
            EXPECT_EQ(value, c.value);
        }
        EXPECT_STREQ(cursor, c.rest);
    }
}

TEST(NmeaReadLatlon, ReadsDegreesMinutesAndHemisphereOrStoresNothing) {
    struct Case {
        const char* text;
        // 0 selects the latitude, with two degree digits and N or S. The rows with 1 and 255 both
        // select the longitude, with three degree digits and E or W.
        int which;
        int result;
        std::int32_t angle;
        const char* rest; // when the result is 0
    } cases[] = {
        {"4807.038,N,01131", 0, 0, kLatitude, "01131"},
        {"4807.038,S*4", 0, 0, -kLatitude, "4"},
        {"01131.000,E,1", 255, 0, kLongitude, "1"},
        {"01131.000,W\r", 1, 0, -kLongitude, ""},
        {"0000,N,", 0, 0, 0, ""},
        {"8960.000,N,", 0, 0, 89 * 11930464 + 60 * 198841, ""}, // minutes have no limit
        {"9000.000,N,", 0, -1, 0, ""},
        {"18000.000,E,", 1, -1, 0, ""},
        {"17961.000,E,", 1, -1, 0, ""}, // past 32 bits
        {",N,", 0, -1, 0, ""},
        {"4807.038,E,", 0, -1, 0, ""},
        {"01131.000,N,", 1, -1, 0, ""},
        {"4807.038,N", 0, -1, 0, ""},
        {"4807.038,NX", 0, -1, 0, ""},
        {"4807.038", 0, -1, 0, ""},
        {"48", 0, -1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        gps_fix block = Seeded();
        const char* cursor = c.text;
        EXPECT_EQ(nmea_read_latlon(&cursor, &block, c.which), c.result);
        const bool latitude = c.which == 0;
        if (c.result == 0) {
            EXPECT_EQ(latitude ? value_of(block.latitude) : value_of(block.longitude), c.angle);
            EXPECT_STREQ(cursor, c.rest);
        } else {
            EXPECT_EQ(value_of(block.latitude), -1);
            EXPECT_EQ(value_of(block.longitude), -2);
            // Unlike the number and digit readers, a failed angle puts the cursor back to the
            // start of the text.
            EXPECT_STREQ(cursor, c.text);
        }
        // The coordinate that was not asked for keeps its seed, whatever the result.
        EXPECT_EQ(latitude ? value_of(block.longitude) : value_of(block.latitude), latitude ? -2 : -1);
    }
}

// Hours stop at 23 and minutes at 59. For 235959 the sum is 86399 seconds, stored as 86399000 ms.
TEST(NmeaReadTime, ReadsMillisecondsSinceMidnightUpToFiftyNineSeconds) {
    struct Case {
        const char* text;
        int result;
        std::uint32_t time;
    } cases[] = {
        {"123519,", 0, kTime},        {"000000.001,", 0, 1}, {"235959,", 0, 86399000},
        {"235959.000*", 0, 86399000}, {"123559.5,", -1, 0}, // the limit is 59.000 s, not 59.999
        {"123560,", -1, 0},           {"240000,", -1, 0},    {"126000,", -1, 0},
        {"12:35:19,", -1, 0},         {"1235", -1, 0},       {",", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        gps_fix block = Seeded();
        const char* cursor = c.text;
        EXPECT_EQ(nmea_read_time(&cursor, &block), c.result);
        // 5 is the seeded time, so a failed read must not have stored anything.
        EXPECT_EQ(value_of(block.time_of_day), c.result == 0 ? c.time : 5u);
    }
}

} // namespace
