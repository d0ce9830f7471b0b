// A GPS receiver opened through the engine's interface on the fake serial port: its sentences
// arrive on the port and its pulse per second on the ring line, and the engine's precise time
// follows the pulses: corrected to the second after the fix while they come 1.000 s apart, the
// local clock again after one that comes 1.2 s after the last.
#include "engine/scan_api.h"

#include "core/fake_port.h"
#include "core/port_slot.h"
#include "testing/fd_io.h"
#include "testing/nmea_talker.h"
#include "testing/packed_value.h"
#include "testing/radio_e2e_fixture.h"
#include "win/clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr std::uint64_t kSecond = 10000000;

class GpsOnAFakePort : public RadioSession {
protected:
    GpsOnAFakePort() : RadioSession({24, 9600, "GPS"}) {}
    void SetUp() override {
        RadioSession::SetUp();
        MapPort(fake_.DevicePath());
    }
    // The fixture's reset, named here as well: this test links the engine statically, and the
    // fixture's library comes after it on the link line.
    void TearDown() override {
        scan_system_reset();
        RadioSession::TearDown();
    }
    std::uint64_t LastPulse(std::uint16_t handle) {
        const device status = Status(handle);
        std::uint64_t pulse;
        std::memcpy(&pulse, status.driver_area + sizeof(gps_fix), sizeof pulse);
        return pulse;
    }
    // One ring edge; waits until the driver has taken it.
    void Pulse(std::uint16_t handle) {
        const std::uint64_t before = LastPulse(handle);
        fake_.SetLines(PORT_LINE_CTS_ON | PORT_LINE_DSR_ON | PORT_LINE_RING_ON);
        ASSERT_TRUE(WaitUntil([&] { return LastPulse(handle) != before; }, 3000));
        fake_.SetLines(PORT_LINE_CTS_ON | PORT_LINE_DSR_ON);
        // The port sees levels: the next pulse is an edge only once it has looked at the drop.
        ASSERT_TRUE(WaitUntil([&] { return fake_.LinesReadSinceChange(); }, 3000));
        ++heading_;
        WriteBytes(fake_.PeerFd(), NmeaTalker::Sentence("HCHDM," + std::to_string(heading_) + ".0,M"), 1000);
        ASSERT_TRUE(WaitUntil(
            [&] {
                const device status = Status(handle);
                return status.reserved_191[0] + 256 * status.reserved_191[1] == heading_ * 10;
            },
            3000));
    }

    int heading_ = 0;
    fake_port fake_{"gps"};
};

TEST_F(GpsOnAFakePort, PulsesInRhythmCorrectTheEnginesTime) {
    device record = Record();
    record.Option1 = 20; // pulse width, ms
    const uint32_t opened = scan_open_device_ex(&record, sink_.Hwnd(), 0);
    ASSERT_FALSE(scan_status_is_error(opened));
    const auto handle = std::uint16_t(opened);
    ASSERT_TRUE(WaitUntil([&] { return fake_.PeerFd() >= 0; }, 3000));
    WriteBytes(fake_.PeerFd(), NmeaTalker::Sentence("GPRMC,120000,A,4807.038,N,01131.000,E,0.0,0.0,150624,,"),
               1000);
    ASSERT_TRUE(WaitUntil([&] { return value_of(Status(handle).driver_area[35]) == 255; }, 3000));

    Pulse(handle);
    clock_.Skip(1000);
    Pulse(handle);
    std::uint64_t stamp = 0;
    EXPECT_EQ(scan_time_stamp(&stamp), 1);
    // 12:00:01 on 15 June 2024 as a file time, less the pulse width, plus what passed since.
    const std::uint64_t mark = 133629264010000000ull;
    EXPECT_GE(stamp + 200000, mark);
    EXPECT_LT(stamp + 200000, mark + kSecond / 2) << stamp;

    clock_.Skip(1200);
    Pulse(handle);
    EXPECT_EQ(scan_time_stamp(&stamp), 1);
    const std::uint64_t now = GetLongTimeNow();
    EXPECT_LT(stamp > now ? stamp - now : now - stamp, kSecond / 2) << "out of rhythm: the local clock";
    EXPECT_EQ(scan_close_device(handle), 0u);
}

} // namespace
