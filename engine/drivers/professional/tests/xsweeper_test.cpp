// The X-Sweeper driver on a played port: reply lines into readings, the command formats, the
// memory write's single line, the settle time and raw text bounds.
#include "drivers/professional/xsweeper.h"

#include "core/port_layer.h"
#include "testing/driver_ring_fixture.h"
#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

class XsweeperDevice : public DriverRingTest {
protected:
    XsweeperDevice() : DriverRingTest(XSWEEPER_TYPE, xsweeper_driver_proc) {}
    void SetUp() override {
        DriverRingTest::SetUp();
        port_set_receive_callbacks(slot_, xsweeper_receive, nullptr, &dev_);
    }
    std::string Wire() {
        std::string bytes;
        for (WORD item : SentItems())
            bytes += char(item & 0xFF);
        return bytes;
    }
};

TEST_F(XsweeperDevice, RepliesSetTheirReadingsAndBits) {
    struct Case {
        const char* line;
        DWORD bits;
        std::function<void(device&)> check;
    };
    const Case cases[] = {
        {"VF0145.500", 0x21, [](device& d) { EXPECT_EQ(value_of(d.current_vfo.frequency), 145500000u); }},
        {"VF0145.500000", 0x21, [](device& d) { EXPECT_EQ(value_of(d.current_vfo.frequency), 145500000u); }},
        {"CF0162.550000", 0x21,
         [](device& d) { EXPECT_EQ(value_of(xsweeper_fields(&d).center_frequency), 162550000u); }},
        {"SG45", 0x30, [](device& d) { EXPECT_EQ(value_of(d.signal), 180); }},
        {"SQ1", 0x28, [](device& d) { EXPECT_EQ(value_of(d.squelch_open), 255); }},
        {"MD3", 0x22, [](device& d) { EXPECT_EQ(value_of(xsweeper_fields(&d).hd_value), 3); }},
        {"IDXSW010203", 0x4020,
         [](device& d) {
             const xsweeper_readings& x = xsweeper_fields(&d);
             EXPECT_EQ(value_of(x.idxsw[0]), 1);
             EXPECT_EQ(value_of(x.idxsw[2]), 3);
         }},
        {"IDXSW0", 0x4020,
         [](device& d) { EXPECT_EQ(value_of(xsweeper_fields(&d).idxsw[1]), 0) << "read within the line"; }},
        {"LC51 30.25S000 07.50W", 0x200020,
         [](device& d) {
             const xsweeper_readings& x = xsweeper_fields(&d);
             EXPECT_EQ(value_of(x.lat_degrees), 51);
             EXPECT_EQ(value_of(x.lat_minutes), -3025);
             EXPECT_EQ(value_of(x.lon_minutes), -750);
         }},
        {"LC51", 0x200020, [](device& d) { EXPECT_EQ(value_of(xsweeper_fields(&d).lon_minutes), 0); }},
        {"LT14/12/26 - 17:11:05", 0x100020,
         [](device& d) {
             const xsweeper_readings& x = xsweeper_fields(&d);
             EXPECT_EQ(value_of(x.lt_value3), 26);
             EXPECT_EQ(value_of(x.lt_value4), 17);
             EXPECT_EQ(value_of(x.lt_value6), 5);
         }},
        {"LT14", 0x100020, nullptr},
        {"OK", 0x80020, nullptr},
        {"ZZ9", 0, nullptr},
        {"AX9", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::memset(&xsweeper_fields(&dev_), 0, sizeof(xsweeper_readings));
        dev_.link_control_1 = 0;
        dev_.reply_flag = 0;
        Reply(std::string(c.line) + "\r");
        EXPECT_EQ(value_of(dev_.link_control_1), c.bits);
        EXPECT_EQ(value_of(dev_.reply_flag), 255);
        if (c.check) c.check(dev_);
    }
}

TEST_F(XsweeperDevice, ChannelStepAndVfoWriteWriteTheFrequencyToTheirResolutions) {
    scan_vfo_record channel{};
    channel.frequency = 145500000;
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, &channel), 0u);
    EXPECT_EQ(Wire(), "VF0145.500\r");
    dev_.current_vfo.frequency = 0;
    ASSERT_EQ(Op(DRV_VFO_WRITE, &channel), 0u);
    EXPECT_EQ(Wire(), "MD3\r");
    Reply("OK\r");
    Run(2);
    EXPECT_EQ(Wire(), "VF0145.500000\r");
    Reply("OK\r");
    EXPECT_TRUE(RunUntilIdle(10));
}

TEST_F(XsweeperDevice, AMemoryWriteOfAnUnchangedFrequencyIsOneLineEvenAfterRetries) {
    dev_.current_vfo.frequency = 145500000;
    scan_vfo_record store = dev_.current_vfo;
    store.channel_number = 12;
    ASSERT_EQ(Op(DRV_MEM_WRITE, &store), 0u);
    EXPECT_EQ(Wire(), "");
    Run(50 + 500 + 500 + 500); // no reply: state 42 goes back to 41 twice
    EXPECT_EQ(Wire(), "");
    Reply("OK\r");
    Run(600);
    EXPECT_EQ(Wire(), "JTMW00012\r");
    EXPECT_TRUE(RunUntilIdle(100));
    store.channel_number = 100;
    EXPECT_EQ(Op(DRV_MEM_WRITE, &store), SCAN_E_BAD_ARGUMENT);
    store.channel_number = 1919;
    EXPECT_EQ(Op(DRV_MEM_READ, &store), SCAN_E_BAD_ARGUMENT);
}

TEST_F(XsweeperDevice, SettleTimeByBaudRate) {
    dev_.MinDwell = 4;
    dev_.MaxLockup = 10;
    struct Case {
        WORD baud;
        DWORD ms;
    };
    for (const Case& c : {Case{19200, 17}, Case{0, 19}, Case{9600, 19}, Case{4800, 24}}) {
        dev_.Baud = c.baud;
        EXPECT_EQ(xsweeper_settle_ms(&dev_), c.ms) << c.baud;
    }
}

TEST_F(XsweeperDevice, RawTextsPastTheLineAreRefusedAndFrequenciesChecked) {
    const std::string too_long(600, 'A');
    EXPECT_EQ(Op(DRV_RAW_COMMAND, const_cast<char*>(too_long.c_str())), SCAN_E_BAD_ARGUMENT);
    EXPECT_EQ(Wire(), "");
    char raw[] = "FD?\r";
    EXPECT_EQ(Op(DRV_RAW_COMMAND, raw), 0u);
    EXPECT_EQ(Wire(), "FD?\r");
    Reply("FD1\r");
    EXPECT_TRUE(RunUntilIdle(10));

    struct Case {
        DWORD frequency;
        WORD answer;
    };
    for (const Case& c : {Case{29999999, 1}, Case{30000000, 0}, Case{2999999999u, 0}, Case{3000000000u, 1}}) {
        scan_vfo_record record{};
        record.frequency = c.frequency;
        EXPECT_EQ(Op(DRV_CHECK_FREQ, &record), c.answer) << c.frequency;
        EXPECT_EQ(value_of(record.frequency), c.answer ? 10000000u : c.frequency);
    }
}

} // namespace
