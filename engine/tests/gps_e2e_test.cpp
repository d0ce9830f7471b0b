// A GPS receiver (types 24 and 110) driven through the exported interface against an NMEA talker
// on a pseudo-terminal: its fix in the device status, bad sentences and garbage ignored.
#include "engine/scan_api.h"

#include "testing/nmea_talker.h"
#include "testing/packed_value.h"
#include "testing/radio_e2e_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

class GpsRadio : public RadioTest<NmeaTalker> {
protected:
    GpsRadio()
        : RadioTest({24, 4800, "GPS"}, [] {
              auto talker = std::make_unique<NmeaTalker>();
              talker->SetWireBaud(4800);
              return talker;
          }) {}
    gps_fix Fix(std::uint16_t handle) {
        const device status = Status(handle);
        gps_fix fix;
        std::memcpy(&fix, status.driver_area, sizeof fix);
        return fix;
    }
};

TEST_F(GpsRadio, TheFixAppearsInTheDeviceStatusAndBadSentencesLeaveIt) {
    const uint16_t handle = Open();
    ASSERT_NE(handle, 0);
    radio_->SetBodies({"GPGGA,120000.000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                       "GPRMC,120000,A,4807.038,N,01131.000,E,10.0,084.4,010203,003.1,W", "HCHDM,123.4,M"});
    ASSERT_TRUE(WaitUntil([&] { return Fix(handle).valid == 255 && Fix(handle).speed == 185; }, 5000));
    gps_fix fix = Fix(handle);
    EXPECT_EQ(fix.latitude, 574061707);
    EXPECT_EQ(fix.altitude, 5454);
    EXPECT_EQ(fix.day, 1);
    EXPECT_TRUE(WaitUntil([&] { return (value_of(Status(handle).status_word) & 0x10) != 0; }, 5000));
    EXPECT_EQ(value_of(Status(handle).reserved_191[0]) | (value_of(Status(handle).reserved_191[1]) << 8),
              1234);

    // Sentences that fail their checks, and noise, leave the last good fix.
    radio_->SetBodies({"GPGGA,250000.000,4807.038,N,01131.000,E,1,08,0.9,1.0,M,,,,",
                       "GPRMC,130000,V,4807.038,N,01131.000,E,10.0,084.4,010203,003.1,W"});
    radio_->SetFault(RadioEmulator::Fault::garbage);
    EXPECT_FALSE(WaitUntil([&] { return Fix(handle).time_of_day != 43200000u; }, 700));
    radio_->SetFault(RadioEmulator::Fault::none);
    EXPECT_FALSE(WaitUntil([&] { return Fix(handle).time_of_day != 43200000u; }, 700));
    EXPECT_EQ(Fix(handle).latitude, 574061707);

    scan_vfo_record vfo = Vfo(0);
    EXPECT_EQ(scan_device_vfo_write(handle, &vfo), std::uint32_t(SCAN_E_NOT_SUPPORTED));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

} // namespace
