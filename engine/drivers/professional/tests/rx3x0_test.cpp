// The RX331/RX340 driver on a played port: bus framing, one tuning line of every difference,
// the item parser, the fixed-point helpers and the transmit estimate.
#include "drivers/professional/rx3x0.h"

#include "core/port_layer.h"
#include "drivers/professional/wj_fields.h"
#include "testing/driver_ring_fixture.h"
#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

class Rx3x0Device : public DriverRingTest {
protected:
    Rx3x0Device() : DriverRingTest(RX340_TYPE, rx3x0_driver_proc) {}
    void SetUp() override {
        DriverRingTest::SetUp();
        port_set_receive_callbacks(slot_, rx3x0_receive, nullptr, &dev_);
        dev_.Address = 1;
        rx3x0_fields(&dev_).squelch_level = 20;
    }

public:
    // Every byte queued, terminators included.
    std::string Wire() {
        std::string bytes;
        for (WORD item : SentItems())
            bytes += char(item & 0xFF);
        return bytes;
    }
    std::int32_t Field(std::size_t at, int width, bool is_signed = false) {
        return wj_vfo_get(dev_.current_vfo, at, width, is_signed);
    }
};

TEST_F(Rx3x0Device, TuningSendsOneFramedLineOfEveryDifference) {
    struct Case {
        const char* name;
        std::function<void(scan_vfo_record&)> change;
        const char* wire;
    };
    const Case cases[] = {
        {"FM to USB at 10 MHz",
         [](scan_vfo_record& r) {
             r.modulation = MOD_USB;
             r.frequency = 10000000;
         },
         "$1D7F10.000000\r"},
        {"negative bfo", [](scan_vfo_record& r) { wj_vfo_set(&r, RX3X0_VFO_BFO_HZ, 2, -1500); },
         "$1B-1.500\r"},
        {"CW re-sends the bfo", [](scan_vfo_record& r) { r.modulation = MOD_CW; }, "$1D3B0.000\r"},
        {"bandwidth in kHz", [](scan_vfo_record& r) { wj_vfo_set(&r, RX3X0_VFO_BANDWIDTH_HZ, 4, 6000); },
         "$1I6.000\r"},
        {"levels in hundredths",
         [](scan_vfo_record& r) {
             wj_vfo_set(&r, RX3X0_VFO_G1, 2, 150);
             wj_vfo_set(&r, RX3X0_VFO_G2, 2, 5);
         },
         "$1MA1.50MD0.05\r"},
        {"agc, attenuator, sideband",
         [](scan_vfo_record& r) {
             r.agc = 2;
             r.attenuation = 1;
             wj_vfo_set(&r, RX3X0_VFO_SIDEBAND, 2, 0x800);
         },
         "$1EUK2M3\r"},
        {"own squelch", [](scan_vfo_record& r) { r.flags = 0x100, r.squelch_level = 33; }, "$1Q33\r"},
        {"nothing", [](scan_vfo_record&) {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(&dev_.current_vfo, 0, sizeof dev_.current_vfo);
        dev_.current_vfo.modulation = MOD_FM;
        dev_.current_vfo.squelch_level = 20;
        scan_vfo_record request = dev_.current_vfo;
        c.change(request);
        EXPECT_EQ(rx3x0_apply_vfo(&dev_, &request), 0u);
        EXPECT_EQ(Wire(), c.wire);
        EXPECT_EQ(value_of(rx3x0_fields(&dev_).line_length),
                  std::strlen(c.wire) > 3 ? std::strlen(c.wire) - 3 : 0);
        EXPECT_EQ(std::memcmp(&dev_.current_vfo, &request, sizeof request), 0) << "the request is current";
    }
}

TEST_F(Rx3x0Device, ReplyItemsSetTheirFieldsAndBits) {
    struct Case {
        const char* line;
        DWORD bits;
        std::function<void(Rx3x0Device&, device&)> check;
    };
    const Case cases[] = {
        {"$001F10.000000D7", 0x23,
         [](Rx3x0Device&, device& d) {
             EXPECT_EQ(value_of(d.current_vfo.frequency), 10000000u);
             EXPECT_EQ(value_of(d.current_vfo.modulation), MOD_USB);
         }},
        {"B-1.500", 0x420,
         [](Rx3x0Device& t, device&) { EXPECT_EQ(t.Field(RX3X0_VFO_BFO_HZ, 2, true), -1500); }},
        {"D4", 0x422,
         [](Rx3x0Device& t, device& d) {
             EXPECT_EQ(value_of(d.current_vfo.modulation), MOD_CW);
             EXPECT_EQ(t.Field(RX3X0_VFO_BFO_HZ, 2, true), 0);
         }},
        {"I6.000M2MA1.50", 0xC80020,
         [](Rx3x0Device& t, device& d) {
             EXPECT_EQ(t.Field(RX3X0_VFO_BANDWIDTH_HZ, 4), 6000);
             EXPECT_EQ(value_of(d.current_vfo.agc), 1);
             EXPECT_EQ(t.Field(RX3X0_VFO_G1, 2), 150);
         }},
        {"V1.23F5.000000", 0x20,
         [](Rx3x0Device&, device& d) {
             EXPECT_EQ(value_of(rx3x0_fields(&d).v_value), 123u);
             EXPECT_EQ(value_of(d.current_vfo.frequency), 0u) << "nothing after V is read";
         }},
        {"*TS4", 0x28, [](Rx3x0Device&, device& d) { EXPECT_EQ(value_of(d.squelch_open), 255); }},
        {"*TS3", 0x28, [](Rx3x0Device&, device& d) { EXPECT_EQ(value_of(d.squelch_open), 0); }},
        {"S0Q44", 0x820,
         [](Rx3x0Device&, device& d) {
             EXPECT_EQ(value_of(d.live_byte_7), 255) << "local control";
             EXPECT_EQ(value_of(rx3x0_fields(&d).squelch_level), 44) << "its squelch is adopted";
         }},
        {"EUEM", 0x60,
         [](Rx3x0Device& t, device& d) {
             EXPECT_EQ(t.Field(RX3X0_VFO_SIDEBAND, 2), 0x800);
             EXPECT_EQ(value_of(d.current_vfo.output1_off), 255);
         }},
        {"K3A15", 0x20A0,
         [](Rx3x0Device&, device& d) {
             EXPECT_EQ(value_of(d.current_vfo.attenuation), 2);
             EXPECT_EQ(value_of(d.current_vfo.model_byte_93), 15);
         }},
        {"F", 0x21, nullptr},   // cut short: reads nothing past the line
        {"zz?9", 0x0, nullptr}, // no item letters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::memset(&dev_.current_vfo, 0, sizeof dev_.current_vfo);
        dev_.link_control_1 = 0;
        dev_.live_byte_7 = 0;
        Reply(std::string(c.line) + "\r");
        EXPECT_EQ(value_of(dev_.link_control_1), c.bits);
        if (c.check) c.check(*this, dev_);
    }
}

TEST_F(Rx3x0Device, XOpensTheSquelchAtItsLevel) {
    dev_.current_vfo.squelch_level = 40;
    Reply("X40\r");
    EXPECT_EQ(value_of(dev_.squelch_open), 255);
    Reply("X39\r");
    EXPECT_EQ(value_of(dev_.squelch_open), 0);
    EXPECT_EQ(value_of(dev_.signal), 39);
}

TEST_F(Rx3x0Device, FixedPointReadsAndLineTimes) {
    struct Case {
        const char* text;
        int decimals;
        std::int32_t value;
        std::size_t consumed;
    };
    for (const Case& c : {Case{"10.000000", 6, 10000000, 9}, Case{"-1.5", 3, -1500, 4}, Case{"+7", 2, 700, 2},
                          Case{"1.23456", 2, 123, 7}, Case{"x", 3, 0, 0}}) {
        const char* p = c.text;
        EXPECT_EQ(rx3x0_read_fixed(&dev_, &p, c.decimals), c.value) << c.text;
        EXPECT_EQ(std::size_t(p - c.text), c.consumed) << c.text;
    }
    EXPECT_EQ(rx3x0_line_time_us(0, 9600), 2292u);
    EXPECT_EQ(rx3x0_line_time_us(0, 19200), 1146u);
    EXPECT_EQ(rx3x0_line_time_us(0, 0), 2292u) << "an unset rate is not divided by";
    EXPECT_EQ(rx3x0_line_time_us(11, 4800), 22920u);
}

TEST_F(Rx3x0Device, OpenRetriesUntilAnsweredAndSavesTheVfo) {
    dev_.Baud = 38400;
    ASSERT_EQ(Op(DRV_OPEN), 0u);
    Run(10);
    EXPECT_EQ(Wire(), "$1H0U5V\r");
    Run(1000);
    EXPECT_EQ(Wire(), "$1H0U5V\r") << "asked again after two waits of 500 ms";
    Reply("V1.23\r");
    Run(2);
    EXPECT_EQ(Wire(), "$1JTM\r");
    Reply("F7.100000D6Q30\r");
    Run(2);
    EXPECT_EQ(Wire(), "$1X\r");
    Reply("X12\r");
    ASSERT_TRUE(RunUntilIdle(100));
    EXPECT_EQ(value_of(dev_.saved_vfo.frequency), 7100000u);
    EXPECT_EQ(value_of(dev_.saved_vfo.modulation), MOD_LSB);
}

TEST_F(Rx3x0Device, FrequencyCheckByModel) {
    scan_vfo_record record{};
    record.frequency = 40000;
    EXPECT_EQ(Op(DRV_CHECK_FREQ, &record), 1u);
    EXPECT_EQ(value_of(record.frequency), 15000000u);
    dev_.Type = RX331_TYPE;
    record.frequency = 30000000;
    EXPECT_EQ(Op(DRV_CHECK_FREQ, &record), 1u);
    EXPECT_EQ(value_of(record.frequency), 10000000u);
    record.frequency = 50000;
    EXPECT_EQ(Op(DRV_CHECK_FREQ, &record), 0u);
}

} // namespace
