// The GPS receiver driver on a played port and a virtual clock: sentences into the position
// block (all fields good or nothing), the heading, the checks, and the pulse-per-second time
// reference.
#include "drivers/professional/gps_receiver.h"

#include "core/engine_time.h"
#include "drivers/aor_uniden/nmea.h"
#include "testing/driver_ring_fixture.h"
#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

constexpr std::uint64_t second = 10000000;

std::string WithChecksum(const std::string& body) {
    unsigned char sum = 0;
    for (char c : body)
        sum = static_cast<unsigned char>(sum ^ static_cast<unsigned char>(c));
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

class GpsDevice : public DriverRingTest {
protected:
    GpsDevice() : DriverRingTest(GPS_RECEIVER_TYPE, gps_driver_proc) {}
    void SetUp() override {
        DriverRingTest::SetUp();
        engine_gps_set_reference(gps_reference{});
        ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    }
    void TearDown() override {
        engine_gps_set_reference(gps_reference{});
        DriverRingTest::TearDown();
    }
    void Say(const std::string& body) { Reply(WithChecksum(body)); }
    gps_fix Fix() { return nmea_position(&dev_); }
};

TEST_F(GpsDevice, SentencesFillThePositionOnlyWhenEveryFieldIsGood) {
    struct Case {
        const char* sentence;
        bool stored;
        std::function<void(const gps_fix&)> check;
    };
    const Case cases[] = {
        {"GPGGA,120000.000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", true,
         [](const gps_fix& f) {
             EXPECT_EQ(f.latitude, 574061707);
             EXPECT_EQ(f.time_of_day, 43200000u);
             EXPECT_EQ(f.altitude, 5454);
             EXPECT_EQ(f.satellites, 8);
             EXPECT_EQ(f.hdop, 9);
         }},
        {"GPGGA,120000,4807.038,S,01131.000,W,1,08,0.9,1000.0,F,46.9,M,,", true,
         [](const gps_fix& f) {
             EXPECT_EQ(f.latitude, -574061707);
             EXPECT_LT(f.longitude, 0);
             EXPECT_EQ(f.altitude, 3048) << "feet";
         }},
        {"GPGGA,235959.000,4807.038,N,01131.000,E,0,08,0.9,1.0,M,,,,", false, nullptr},
        {"GPGGA,240000.000,4807.038,N,01131.000,E,1,08,0.9,1.0,M,,,,", false, nullptr},
        {"GPGGA,126000.000,4807.038,N,01131.000,E,1,08,0.9,1.0,M,,,,", false, nullptr},
        {"GPGGA,235959.000,4807.038,N,01131.000,E,1,08,0.9,1.0,M,,,,", true,
         [](const gps_fix& f) { EXPECT_EQ(f.time_of_day, 86399000u); }},
        {"GPGGA,120000,48x7.038,N,01131.000,E,1,08,0.9,1.0,M,,,,", false, nullptr},
        {"GPRMC,120000,A,4807.038,N,01131.000,E,10.0,084.4,010203,003.1,W", true,
         [](const gps_fix& f) {
             EXPECT_EQ(f.speed, 185);
             EXPECT_EQ(f.course, 844);
             EXPECT_EQ(f.day, 1);
             EXPECT_EQ(f.month, 2);
             EXPECT_EQ(f.year, 3);
         }},
        {"GPRMC,120000,V,4807.038,N,01131.000,E,10.0,084.4,010203,003.1,W", false, nullptr},
        {"GPGLL,4916.45,N,12311.12,W,225444,A", true,
         [](const gps_fix& f) { EXPECT_EQ(f.time_of_day, 82484000u); }},
        {"GPGLL,4916.45,N,12311.12,W,225444,V", false, nullptr},
        {"GPVTG,054.7,T,034.4,M,005.5,N,010.2,K", true,
         [](const gps_fix& f) {
             EXPECT_EQ(f.course, 547);
             EXPECT_EQ(f.speed, 102);
         }},
        {"GPZDA,201530.00,04,07,2002,00,00", true,
         [](const gps_fix& f) { EXPECT_EQ(f.time_of_day, 72930000u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        const gps_fix before = Fix();
        const DWORD tick_before = gps_fix_tick(&dev_);
        clock_.Advance(10);
        Say(c.sentence);
        const gps_fix after = Fix();
        if (!c.stored) {
            EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "the last good fix stays";
            EXPECT_EQ(gps_fix_tick(&dev_), tick_before);
            continue;
        }
        EXPECT_EQ(after.valid, 255);
        EXPECT_NE(gps_fix_tick(&dev_), tick_before);
        c.check(after);
    }
}

TEST_F(GpsDevice, HeadingAndAisSentencesLeaveThePosition) {
    Say("GPGGA,120000,4807.038,N,01131.000,E,1,08,0.9,1.0,M,,,,");
    const gps_fix before = Fix();
    Say("HCHDM,123.4,M");
    EXPECT_EQ(gps_bearing_tenths(&dev_), 1234);
    EXPECT_EQ(value_of(dev_.status_word) & GPS_STATUS_HEADING, GPS_STATUS_HEADING);
    EXPECT_EQ(value_of(dev_.link_control_1) & GPS_REPLY_HDM, GPS_REPLY_HDM);
    Say("AIVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0");
    EXPECT_EQ(value_of(dev_.link_control_1) & GPS_REPLY_VDM, GPS_REPLY_VDM);
    const gps_fix after = Fix();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(GpsDevice, ChecksumsNonPrintablesAndLineErrorsDropSentences) {
    const std::string good = "GPZDA,101010.00,04,07,2002,00,00";
    Reply("$" + good + "*00\r");
    EXPECT_EQ(Fix().time_of_day, 36610000u) << "a wrong checksum passes while none is required";

    dev_.Option2 = 1;
    Reply("$GPZDA,111111.00,04,07,2002,00,00*00\r");
    Reply("$GPZDA,111111.00,04,07,2002,00,00\r");
    EXPECT_EQ(Fix().time_of_day, 36610000u) << "wrong or missing checksum";
    Say("GPZDA,121212.00,04,07,2002,00,00");
    EXPECT_EQ(Fix().time_of_day, 43932000u);

    dev_.Option2 = 0;
    Reply("$GPZDA,131313.00,04\x01,07,2002,00,00\r");
    EXPECT_EQ(Fix().time_of_day, 43932000u) << "a control character";
    Reply("$GPZDA,141414");
    Reply(".00,04,07,2002,00,00\r", 0x800);
    EXPECT_EQ(Fix().time_of_day, 43932000u) << "a receive error drops the sentence";
    Reply(std::string(600, 'x') + "\r");
    Say("GPZDA,151515.00,04,07,2002,00,00");
    EXPECT_EQ(Fix().time_of_day, 54915000u) << "an over-long line is forgotten";
}

TEST_F(GpsDevice, PulsesMarkTheSecondAfterTheFixAndConvergeOnTheirPosition) {
    dev_.Option1 = 20; // pulse width, ms
    Say("GPRMC,120000,A,4807.038,N,01131.000,E,0.0,0.0,150624,,");
    // Pulses at 0.3 s into the local second.
    clock_.Advance(300);
    Op(DRV_RING);
    std::uint64_t fix_second = 0;
    ASSERT_TRUE(gps_file_time(2024, 6, 15, 12, 0, 0, &fix_second));
    const std::uint64_t position = GetLongTimeNow() % second;
    EXPECT_EQ(engine_gps_get_reference().phase, position) << "the first pulse sets the phase";
    clock_.Advance(1000);
    Op(DRV_RING);
    gps_reference reference = engine_gps_get_reference();
    EXPECT_EQ(reference.time, fix_second + second) << "12:00:01 of the fix's date";
    EXPECT_EQ(reference.offset, 200000u);
    for (int i = 0; i < 200; ++i) {
        clock_.Advance(1000);
        Op(DRV_RING);
    }
    EXPECT_EQ(engine_gps_get_reference().phase, position) << "steady pulses keep the phase where they are";

    clock_.Advance(250);
    std::uint64_t stamp = 0;
    EXPECT_EQ(engine_precise_time(&stamp), 1);
    EXPECT_EQ(stamp, fix_second + second + 250 * 10000 - 200000)
        << "a quarter second after the mark, less the width";

    clock_.Advance(950); // 1.2 s after the last pulse
    Op(DRV_RING);
    reference = engine_gps_get_reference();
    EXPECT_EQ(reference.time, GetLongTimeNow()) << "out of rhythm: the local clock";
}

TEST_F(GpsDevice, ThePhaseMovesTheShortWayAcrossTheSecondsWrap) {
    dev_.Option1 = 1;
    Say("GPRMC,120000,A,4807.038,N,01131.000,E,0.0,0.0,150624,,");
    clock_.Advance(999);
    Op(DRV_RING); // at 0.999 s
    for (int i = 0; i < 50; ++i) {
        clock_.Advance(1002); // each pulse 2 ms later: across the wrap after the first
        Op(DRV_RING);
    }
    const std::uint64_t phase = engine_gps_get_reference().phase;
    EXPECT_TRUE(phase > 9000000 || phase < 1000000) << phase << ": never half a second away";
}

TEST_F(GpsDevice, PulsesDoNothingWithoutAWidthOrOnTheOtherType) {
    Say("GPRMC,120000,A,4807.038,N,01131.000,E,0.0,0.0,150624,,");
    for (BYTE type : {GPS_RECEIVER_TYPE, GPS_PLAIN_TYPE}) {
        dev_.Type = type;
        dev_.Option1 = type == GPS_RECEIVER_TYPE ? 0 : 20;
        clock_.Advance(1000);
        Op(DRV_RING);
        EXPECT_EQ(engine_gps_get_reference().time, 0u) << int(type);
    }
    EXPECT_EQ(Op(DRV_VFO_WRITE), SCAN_E_NOT_SUPPORTED);
}

TEST(GpsFileTime, TwoDigitYearsAndImpossibleDates) {
    std::uint64_t t = 0;
    ASSERT_TRUE(gps_file_time(1601, 1, 1, 0, 0, 0, &t));
    EXPECT_EQ(t, 0u);
    ASSERT_TRUE(gps_file_time(1970, 1, 1, 0, 0, 1, &t));
    EXPECT_EQ(t, 116444736000000000ull + 10000000ull);
    EXPECT_FALSE(gps_file_time(2003, 2, 29, 0, 0, 0, &t));
    EXPECT_TRUE(gps_file_time(2004, 2, 29, 0, 0, 0, &t));
    EXPECT_FALSE(gps_file_time(2000, 0, 1, 0, 0, 0, &t)) << "no fix yet";
}

} // namespace
