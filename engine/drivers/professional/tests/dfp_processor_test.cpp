// The DFP-1000/1010 driver on a played port: bearing records into degrees, quality and limits,
// antenna lists, the open sequence, settings writes and the ends of its sequences.
#include "drivers/professional/dfp_processor.h"

#include "drivers/professional/dfinder_driver.h"
#include "drivers/professional/tests/dfinder_bearing_fixture.h"
#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class DfpDevice : public BearingDeviceTest {
protected:
    DfpDevice() : BearingDeviceTest(DFP_TYPE, dfp_driver_proc, dfp_receive) {}
    static std::string Record(int p, int q, char marker = 'S', int v = 42) {
        char line[32];
        std::snprintf(line, sizeof line, "B%04d%04d%c%02dXXXX\r\n", p, q, marker, v);
        return line;
    }
    // Answers the open sequence's commands as a processor with `antennas` would, until done.
    std::vector<std::string> RunOpen(const std::string& antennas) {
        std::vector<std::string> commands;
        std::string pending;
        for (int ms = 0; ms < 120000 && Dev().driver_state != 0; ++ms) {
            Run(1);
            pending += Wire();
            std::size_t end;
            while ((end = pending.find("\r\n")) != std::string::npos) {
                const std::string command = pending.substr(0, end);
                pending.erase(0, end + 2);
                commands.push_back(command);
                if (command == "MRESET")
                    Reply("CLS\r\nOK\r\n");
                else if (command == "MODEL")
                    Reply("DFP-1000B\r\n");
                else if (command == "STATUS")
                    Reply("S 0 0\r\n");
                else if (command == "BAND=00")
                    Reply(antennas);
                else if (command == "START")
                    Reply(Record(2048, 3048));
                else
                    Reply("OK\r\n");
            }
        }
        return commands;
    }
};

TEST(DfpBearing, PointsOfTheCircleInSinglePrecision) {
    struct Case {
        int p, q;
        float degrees;
        int tenths;
        bool out;
    } cases[] = {
        {2048, 3048, 0.0f, 0, false},
        {1048, 2048, 270.0f, 2700, false},
        {2048, 1048, 180.0f, 1800, false},
        {3048, 2048, 89.99999f, 899, false},
        {2548, 2548, 44.99999f, 449, false},
        {2048, 2048, 0.0f, 0, false},
        // A component at a limit is also a vector longer than 2040, so the length decides.
        {4094, 2048, -1, -1, true},
        {2, 2048, -1, -1, true},
        {2048, 4094, -1, -1, true},
        {3490, 3490, -1, -1, false},
        {3496, 3496, -1, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.p) + "," + std::to_string(c.q));
        const dfp_bearing b = dfp_bearing_of(c.p, c.q);
        EXPECT_EQ(b.out, c.out);
        if (c.tenths < 0) continue;
        EXPECT_NEAR(b.degrees, c.degrees, 0.00001f);
        EXPECT_EQ(int(b.degrees * 10.0f), c.tenths);
    }
    EXPECT_NEAR(dfp_bearing_of(2048, 3048).quality, 34.53f, 0.01f);
    EXPECT_NEAR(dfp_bearing_of(3496, 3496).quality, 70.7f, 0.05f);
    EXPECT_LT(dfp_bearing_of(2048, 2048).quality, 0.001f);
}

TEST_F(DfpDevice, BearingRecordsAreQueuedWithTheChannelTheyBelongTo) {
    scan_vfo_record channel{};
    channel.frequency = 151625000;
    channel.channel_tag = 77;
    Op(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, &channel);
    Reply(Record(3048, 2048, 'T', 17));
    Reply(Record(4094, 2048));
    std::vector<scan_bearing_record> bearings = Bearings();
    ASSERT_EQ(bearings.size(), 2u);
    EXPECT_NEAR(value_of(bearings[0].bearing), 89.99999f, 0.00001f);
    EXPECT_EQ(value_of(bearings[0].reading_3), 17.0f);
    EXPECT_EQ(value_of(bearings[0].frequency), 151625000u);
    EXPECT_EQ(value_of(bearings[0].channel_tag), 77u);
    EXPECT_EQ(value_of(bearings[0].flags), 0x1u);
    EXPECT_EQ(value_of(bearings[1].flags), 0x3u) << "out of range, still queued";
    EXPECT_EQ(value_of(bearings[1].reading_2), 42.0f);
    EXPECT_EQ(value_of(Dev().last_message), DWORD(WM_SCAN_BEARING));

    for (const std::string& line :
         {std::string("B204830481S42XXX\r\n"), std::string("B204830481S42XXXXX\r\n"),
          std::string("B20483048X42XXXX\r\n"), std::string("B2048304AS42XXXX\r\n")})
        Reply(line);
    EXPECT_TRUE(Bearings().empty()) << "15 or 17 characters, a bad marker or digit: nothing";
}

TEST_F(DfpDevice, AntennaListsAreReadUpToSixteenEntries) {
    Reply("C LOOP,30-300/5 DIPOLE,300-1000/-3\r\n");
    dfp_state& dfp = dfp_fields(&Dev());
    ASSERT_EQ(value_of(dfp.antenna_count), 2);
    EXPECT_EQ(value_of(dfp.antenna_low[1]), 300);
    EXPECT_EQ(value_of(dfp.antenna_high[1]), 1000);
    EXPECT_EQ(value_of(dfp.antenna_extra[1]), -3);
    EXPECT_EQ(value_of(dfp.antenna_extra[0]), 5);
    Reply("CANT UNKNOWN\r\n");
    EXPECT_EQ(value_of(dfp.antenna_count), 2) << "the list stays";
    Reply("C A,3660048304-3660048305/-3660048306\r\n");
    ASSERT_EQ(value_of(dfp.antenna_count), 1) << "numbers too long for the list are held, not overflowed";
    EXPECT_EQ(value_of(dfp.antenna_low[0]), 0xFFFF);
    EXPECT_EQ(value_of(dfp.antenna_high[0]), 0xFFFF);
    Reply("C,3660048304\r\n");
    EXPECT_EQ(value_of(dfp.antenna_count), 0);
    Reply("C A,10 B,20-30\r\n");
    EXPECT_EQ(value_of(dfp.antenna_count), 0) << "a first number without '-' ends the list";
    std::string many = "C";
    for (int i = 0; i < 20; ++i)
        many += " A" + std::to_string(i) + "," + std::to_string(i) + "-" + std::to_string(i + 1);
    Reply(many + "\r\n");
    EXPECT_EQ(value_of(dfp.antenna_count), 16);
    EXPECT_EQ(value_of(dfp.antenna_low[15]), 15);
    EXPECT_NE(value_of(Dev().link_control_1) & DFP_REPLY_ANTENNAS, 0u);
}

TEST_F(DfpDevice, OpenInitialisesAndStartsTheProcessor) {
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    EXPECT_EQ(value_of(Dev().Baud), 2400);
    const std::vector<std::string> commands = RunOpen("C LOOP,30-300/5\r\n");
    const std::vector<std::string> expected = {"MRESET",  "STOP",    "MODEL",   "STATUS",
                                               "BAND=00", "MODE=12", "IFBW=01", "VATN=00",
                                               "GAIN=08", "BAND=01", "START"};
    EXPECT_EQ(commands, expected);
    EXPECT_EQ(value_of(Dev().last_message), DWORD(WM_SCAN_DEVICE_DONE));
    EXPECT_EQ(value_of(Dev().current_vfo.modulation), 12);
}

TEST_F(DfpDevice, SettingsWritesSendOnlyWhatDiffers) {
    scan_vfo_record same = Dev().current_vfo;
    ASSERT_EQ(Op(DRV_VFO_WRITE, &same), SCAN_OK);
    std::string wire;
    for (int ms = 0; ms < 20000 && Dev().driver_state != 0; ++ms) {
        Run(1);
        const std::string bytes = Wire();
        wire += bytes;
        if (bytes.find("START") != std::string::npos)
            Reply(Record(2048, 3048));
        else if (!bytes.empty())
            Reply("OK\r\n");
    }
    EXPECT_EQ(wire, "STOP\r\nSTART\r\n");
    EXPECT_EQ(value_of(Dev().last_message), DWORD(WM_SCAN_DEVICE_DONE));

    scan_vfo_record gain = Dev().current_vfo;
    gain.model_byte_93 = 20;
    ASSERT_EQ(Op(DRV_VFO_WRITE, &gain), SCAN_OK);
    wire.clear();
    for (int ms = 0; ms < 20000 && Dev().driver_state != 0; ++ms) {
        Run(1);
        const std::string bytes = Wire();
        wire += bytes;
        if (bytes.find("START") != std::string::npos)
            Reply(Record(2048, 3048));
        else if (!bytes.empty())
            Reply("OK\r\n");
    }
    EXPECT_EQ(wire, "STOP\r\nGAIN=03\r\nSTART\r\n");
}

TEST_F(DfpDevice, StopAndCloseEndTheSequenceSilently) {
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    Run(20);
    Dev().last_message = 0;
    EXPECT_EQ(Op(DRV_STOP), SCAN_OK);
    EXPECT_EQ(value_of(Dev().driver_state), 0);
    EXPECT_EQ(value_of(Dev().timer_node), 0u);
    Run(20000);
    EXPECT_EQ(Wire(), "MRESET\r\n") << "nothing after the stop";
    EXPECT_EQ(value_of(Dev().last_message), 0u);

    scan_vfo_record r{};
    Op(DRV_VFO_WRITE, &r);
    Op(DRV_CLOSE);
    EXPECT_EQ(value_of(Dev().timer_node), 0u);
}

} // namespace
