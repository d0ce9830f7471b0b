// The Cubic receivers' driver on a played port: framing, reply items into fields, tuning lines,
// bandwidth snapping, squelch items, sweep blocks into the double buffer, and the command
// sequences' ends.
#include "drivers/professional/cubic_lcr.h"

#include "core/driver_step.h"
#include "core/port_layer.h"
#include "drivers/professional/command_line.h"
#include "testing/driver_ring_fixture.h"
#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

class CubicDevice : public DriverRingTest {
protected:
    explicit CubicDevice(BYTE type = CUBIC_LCR_TYPE)
        : DriverRingTest(type, type == CUBIC_LCR54_TYPE ? cubic_lcr54_driver_proc : cubic_lcr_driver_proc) {}
    void SetUp() override {
        DriverRingTest::SetUp();
        dev_.Address = 7;
    }
    void Open() {
        ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
        dev_.driver_state = 0; // the open sequence is tested on its own
        device_step_cancel(&dev_);
        Line();
    }
    void SetType(BYTE type) { dev_.Type = type; }
    // The line queued for the receiver, without its STX and address; every byte CTS-gated.
    std::string Line() {
        std::string bytes;
        for (WORD item : SentItems()) {
            EXPECT_EQ(item >> 8, PORT_ITEM_KIND_CTS) << std::hex << item;
            bytes += char(item & 0xFF);
        }
        if (bytes.size() >= 4 && bytes.compare(0, 4,
                                               "\x02"
                                               "007") == 0)
            return bytes.substr(4);
        return bytes;
    }
    void Items(const std::string& items, const char* address = "007") {
        Reply(std::string("\x02") + address + items + "\r");
    }
    cubic_area& Cubic() { return cubic_fields(&dev_); }
    DWORD BandwidthHz(const scan_vfo_record& vfo) {
        DWORD hz;
        std::memcpy(&hz, reinterpret_cast<const BYTE*>(&vfo) + CUBIC_VFO_BANDWIDTH_HZ, 4);
        return hz;
    }
    void SetBandwidthHz(scan_vfo_record* vfo, DWORD hz) {
        std::memcpy(reinterpret_cast<BYTE*>(vfo) + CUBIC_VFO_BANDWIDTH_HZ, &hz, 4);
    }
    // A tuning request equal to what the receiver has, with the squelch the device keeps.
    scan_vfo_record SameAsCurrent() {
        scan_vfo_record r = dev_.current_vfo;
        r.squelch_level = Cubic().squelch_level;
        return r;
    }
};

TEST_F(CubicDevice, CommandLinesCarryStxAndTheAddressAsCtsGatedItems) {
    Open();
    cubic_send(&dev_, "R?");
    const std::vector<WORD> items = SentItems();
    const std::string expected = std::string("\x02") + "007R?\r";
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i], WORD(0x300 | BYTE(expected[i]))) << i;
    EXPECT_EQ(value_of(Cubic().query_pending), 255);

    Items("F12345678", "008");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 0u) << "another address's line changes nothing";
    EXPECT_EQ(value_of(dev_.reply_flag), 0);
    Items("F12345678");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 12345678u);
    EXPECT_EQ(value_of(Cubic().query_pending), 0);
}

TEST_F(CubicDevice, ReplyItemsSetTheirFields) {
    Open();
    Items("F12345678 MA W0100 L120 SS-080");
    const device& d = dev_;
    EXPECT_EQ(value_of(d.current_vfo.frequency), 12345678u);
    EXPECT_EQ(value_of(d.current_vfo.modulation), MOD_AM);
    EXPECT_EQ(BandwidthHz(d.current_vfo), 1000u);
    EXPECT_EQ(value_of(d.current_vfo.bandwidth), 15);
    EXPECT_EQ(value_of(d.current_vfo.squelch_level), 120);
    EXPECT_EQ(value_of(Cubic().ss_dbm), -80);
    EXPECT_EQ(value_of(d.signal), 36);
    EXPECT_EQ(value_of(d.squelch_open), 0) << "120 < 160";
    EXPECT_EQ(value_of(d.link_control_1), DWORD(0x1 | 0x2 | 0x80000 | 0x800 | 0x10 | 0x8 | 0x20));
    Items("L225 SS-080");
    EXPECT_EQ(value_of(dev_.squelch_open), 255) << "the fully open squelch";

    struct Case {
        const char* items;
        std::function<void(device&, cubic_area&)> check;
    };
    const Case cases[] = {
        {"SS<120", []([[maybe_unused]] device& d,
                      [[maybe_unused]] cubic_area& c) { EXPECT_EQ(value_of(c.ss_dbm), -121); }},
        {"SS-200",
         []([[maybe_unused]] device& d, [[maybe_unused]] cubic_area& c) {
             EXPECT_EQ(value_of(c.ss_dbm), -121) << "first digit 0 or 1 only";
         }},
        {"FSK1",
         []([[maybe_unused]] device& d, [[maybe_unused]] cubic_area& c) {
             EXPECT_EQ(value_of(d.current_vfo.model_bytes_97[1]) & 0x4, 0x4);
         }},
        {"FSK0",
         []([[maybe_unused]] device& d, [[maybe_unused]] cubic_area& c) {
             EXPECT_EQ(value_of(d.current_vfo.model_bytes_97[1]) & 0x4, 0);
         }},
        {"FS1", []([[maybe_unused]] device& d,
                   [[maybe_unused]] cubic_area& c) { EXPECT_EQ(value_of(c.fs_flag), 255); }},
        {"FS0", []([[maybe_unused]] device& d,
                   [[maybe_unused]] cubic_area& c) { EXPECT_EQ(value_of(c.fs_flag), 0); }},
        {"MN",
         []([[maybe_unused]] device& d, [[maybe_unused]] cubic_area& c) {
             EXPECT_EQ(value_of(d.current_vfo.modulation), MOD_RTTY);
             EXPECT_EQ(value_of(d.current_vfo.model_bytes_97[1]) & 0x3, 1);
         }},
        {"TE:01P0",
         []([[maybe_unused]] device& d, [[maybe_unused]] cubic_area& c) {
             EXPECT_EQ(value_of(c.report_class), 'T');
             EXPECT_EQ(value_of(c.bite_bits), 0x1);
         }},
        {"LE:00K1 RE:00Z1",
         []([[maybe_unused]] device& d, [[maybe_unused]] cubic_area& c) {
             EXPECT_EQ(value_of(c.report_class), 'R');
             EXPECT_EQ(value_of(c.bite_bits), 0x81) << "Z sets no bit";
         }},
        {"OK", []([[maybe_unused]] device& d,
                  [[maybe_unused]] cubic_area& c) { EXPECT_EQ(value_of(c.report_class), 'O'); }},
        {"X11", []([[maybe_unused]] device& d,
                   [[maybe_unused]] cubic_area& c) { EXPECT_EQ(value_of(c.x_flags[1]), 255); }},
        {"CN-",
         []([[maybe_unused]] device& d, [[maybe_unused]] cubic_area& c) {
             EXPECT_EQ(value_of(d.current_vfo.channel_number), 0xFFFF);
         }},
        {"SF-00120 VH005",
         []([[maybe_unused]] device& d, [[maybe_unused]] cubic_area& c) {
             EXPECT_EQ(std::int32_t(value_of(d.live_value_d)), -120);
             EXPECT_EQ(value_of(c.vh_value), 100);
         }},
        {"F123 P00001000",
         []([[maybe_unused]] device& d, [[maybe_unused]] cubic_area& c) {
             EXPECT_EQ(value_of(d.current_vfo.frequency), 123u) << "a short F keeps its digits";
             EXPECT_EQ(value_of(d.current_vfo.step), 1000u) << "and parsing goes on";
         }},
        {"Z9 G12",
         []([[maybe_unused]] device& d, [[maybe_unused]] cubic_area& c) {
             EXPECT_EQ(value_of(d.link_control_1) & 0x100, 0u) << "short G";
         }},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.items);
        dev_.link_control_1 = 0;
        Items(item.items);
        item.check(dev_, Cubic());
    }
    Op(DRV_CLEAR_BITE);
    EXPECT_EQ(value_of(Cubic().bite_bits), 0);
    EXPECT_EQ(value_of(Cubic().report_class), 'O');
}

TEST_F(CubicDevice, BandwidthsSnapToTheTableOfTheMode) {
    struct Case {
        BYTE modulation;
        DWORD hz;
        DWORD snapped;
        BYTE index;
    } cases[] = {
        // The value is clamped into the table; the index names the nearest entry.
        {MOD_USB, 7000, 6000, 43}, {MOD_AM, 7000, 7000, 44},   {MOD_FM, 125, 125, 0},
        {MOD_CW, 50, 100, 0},      {MOD_FM, 99999, 16000, 50}, {MOD_USB, 2950, 2950, 34},
    };
    for (const Case& c : cases) {
        scan_vfo_record r{};
        r.modulation = c.modulation;
        SetBandwidthHz(&r, c.hz);
        cubic_bandwidth_snap(&r);
        EXPECT_EQ(BandwidthHz(r), c.snapped) << c.hz;
        EXPECT_EQ(value_of(r.bandwidth), c.index) << c.hz;
    }
}

TEST_F(CubicDevice, SquelchItemsFollowTheModel) {
    struct Case {
        BYTE type;
        WORD value;
        const char* item;
        BYTE stored;
    } cases[] = {
        {CUBIC_LCR_TYPE, 100, "L156\r", 100},  {CUBIC_CDR_TYPE, 100, "L156\r", 100},
        {CUBIC_LCR54_TYPE, 100, "N99\r", 100}, {CUBIC_LCR_TYPE, 10, "L225\r", 10},
        {CUBIC_CDR_TYPE, 10, "L231\r", 10},    {CUBIC_LCR_TYPE, 0xFFFF, "L225\r", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type) * 1000 + c.value);
        SetType(c.type);
        Open();
        OpValue(DRV_SET_SQUELCH, c.value);
        EXPECT_EQ(Op(DRV_GET_SQUELCH), c.stored);
        cubic_put_squelch(&dev_, Cubic().squelch_level);
        cubic_cmd_send(&dev_);
        EXPECT_EQ(Line(), c.item);
    }
}

TEST_F(CubicDevice, TuningSendsOnlyWhatDiffers) {
    Open();
    scan_vfo_record first = SameAsCurrent();
    cubic_lcr_tune(&dev_, &first);
    EXPECT_EQ(Line().rfind("K T0 ", 0), 0u) << "the first tuning after the open leaves reporting";

    scan_vfo_record same = SameAsCurrent();
    cubic_lcr_tune(&dev_, &same);
    EXPECT_EQ(Line(), "") << "nothing differs: nothing, not even \":?\"";
    EXPECT_EQ(value_of(Cubic().line_bytes), 5);

    scan_vfo_record r = SameAsCurrent();
    r.frequency = 14200000;
    r.modulation = MOD_USB;
    SetBandwidthHz(&r, 2800);
    cubic_lcr_tune(&dev_, &r);
    EXPECT_EQ(Line(), "MU G000 A1 Y6 W0280 F14200000 :?\r");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 14200000u);

    scan_vfo_record cw = SameAsCurrent();
    cw.modulation = MOD_CW;
    cw.frequency = 7000000;
    const std::int16_t bfo = -800;
    std::memcpy(reinterpret_cast<BYTE*>(&cw) + CUBIC_VFO_BFO_HZ, &bfo, 2);
    cubic_lcr_tune(&dev_, &cw);
    EXPECT_EQ(Line(), "MC G000 A1 Y6 B-0800 F07000000 :?\r");
}

TEST_F(CubicDevice, FrequencyChecksReplaceOutOfRangeFrequencies) {
    struct Case {
        BYTE type;
        DWORD hz;
        WORD answer;
        DWORD after;
    } cases[] = {
        {CUBIC_LCR_TYPE, 10000, 0, 10000},
        {CUBIC_LCR_TYPE, 9999, 1, 10000000},
        {CUBIC_CDR_TYPE, 49999, 1, 10000000},
        {CUBIC_LCR_TYPE, 30000000, 1, 10000000},
        {CUBIC_LCR_TYPE, 29999999, 0, 29999999},
        {CUBIC_LCR54_TYPE, 19999999, 1, 400000000},
        {CUBIC_LCR54_TYPE, 20000000, 0, 20000000},
        {CUBIC_LCR54_TYPE, 2999999999u, 0, 2999999999u},
        {CUBIC_LCR54_TYPE, 3000000000u, 1, 400000000},
    };
    for (const Case& c : cases) {
        SetType(c.type);
        scan_vfo_record r{};
        r.frequency = c.hz;
        EXPECT_EQ(Op(DRV_CHECK_FREQ, &r), c.answer) << c.hz;
        EXPECT_EQ(value_of(r.frequency), c.after) << c.hz;
    }
}

std::string Block(WORD samples, BYTE level) {
    std::string bytes = std::string("\x02") + "007TB";
    bytes += char(0x12);
    bytes += char(0x34);
    bytes += char(samples >> 8);
    bytes += char(samples & 0xFF);
    bytes += std::string(samples, char(level));
    return bytes + "\r";
}

TEST_F(CubicDevice, SweepBlocksFillAlternateHalvesOfEngineStorage) {
    Open();
    Cubic().report_mode = 2;
    dev_.current_vfo.squelch_level = 225; // fully open
    BYTE* storage = cubic_sample_storage(dev_.device_number);
    ASSERT_NE(storage, nullptr);
    ASSERT_LE(std::uintptr_t(storage) + 65534, std::uintptr_t(0xFFFFFFFFu))
        << "a message parameter carries it";

    Reply(Block(200, BYTE(-80)));
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DATA));
    EXPECT_EQ(value_of(dev_.last_wparam), 200u);
    EXPECT_EQ(value_of(dev_.last_lparam), DWORD(std::uintptr_t(storage)));
    EXPECT_EQ(storage[0], 36) << "-80 dBm + 116";
    EXPECT_EQ(value_of(Cubic().block_header_value), 0x1234);

    Reply(Block(200, BYTE(-90)));
    EXPECT_EQ(value_of(dev_.last_lparam), DWORD(std::uintptr_t(storage + 200)));
    EXPECT_EQ(storage[200], 26);

    Reply(Block(300, BYTE(-70)));
    EXPECT_EQ(value_of(Cubic().sample_buffer_bytes), 600);
    EXPECT_EQ(value_of(dev_.last_wparam), 300u);
    EXPECT_EQ(value_of(dev_.last_lparam), DWORD(std::uintptr_t(storage)));

    // A header of no samples, and text after it, are read as text.
    dev_.last_message = 0;
    Reply(std::string("\x02") + "007TB" + std::string(4, '\0') + "\r");
    Items("F00100000");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 100000u);

    // A block whose double buffer would pass the storage is read past and not stored.
    dev_.last_message = 0;
    Reply(Block(32768, 0));
    EXPECT_EQ(value_of(dev_.last_message), 0u);
    Items("F00200000");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 200000u) << "the line after it is read";
}

TEST_F(CubicDevice, OpenEndsAfterBothXFlagsAndTenProbes) {
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    EXPECT_EQ(value_of(dev_.Baud), 19200);
    EXPECT_EQ(value_of(dev_.Signal), 26);
    int probes = 0;
    int x_asked = 0;
    for (int ms = 0; ms < 60000 && dev_.driver_state != 0; ++ms) {
        Run(1);
        const std::string line = Line();
        if (line.empty()) continue;
        if (line == "SS?\r") ++probes;
        if (line == "X?\r") {
            ++x_asked;
            Items(x_asked < 3 ? "X10" : "X11");
        } else {
            Items("SS-080");
        }
    }
    EXPECT_EQ(value_of(dev_.driver_state), 0);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    EXPECT_EQ(x_asked, 3) << "X? until both flags are 1";
    EXPECT_EQ(probes, 9) << "the reply to \"SP\" counts as the first pass";
}

TEST_F(CubicDevice, CloseStopAndBreakEndSequences) {
    Open();
    scan_vfo_record r = SameAsCurrent();
    Op(DRV_MONITOR, &r);
    Run(5);
    Op(DRV_CLOSE);
    EXPECT_EQ(value_of(dev_.timer_node), 0u) << "nothing left to run on a closed device";
    EXPECT_EQ(value_of(dev_.driver_state), 0);

    Open();
    Op(DRV_MEM_WRITE, &r);
    Run(150);
    EXPECT_EQ(value_of(dev_.driver_state), 42);
    Op(DRV_BREAK);
    EXPECT_EQ(value_of(dev_.stop_request), 0) << "a memory write is not broken";

    Op(DRV_MONITOR, &r);
    Run(1100);
    dev_.last_message = 0;
    Op(DRV_BREAK);
    Run(1100);
    EXPECT_EQ(value_of(dev_.driver_state), 0);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
}

TEST_F(CubicDevice, ReceiverSweepWithoutAStepWaitsTheDefaultDelay) {
    Open();
    dev_.requested_vfo.step = 0;
    dev_.requested_vfo.low_limit = 100000;
    dev_.requested_vfo.high_limit = 200000;
    dev_.driver_state = 129;
    cubic_lcr_step(nullptr, &dev_);
    EXPECT_EQ(value_of(dev_.driver_state), 130);
    Run(999);
    EXPECT_EQ(Line(), "");
    Run(1);
    EXPECT_EQ(Line(), "TB?\r");
}

TEST_F(CubicDevice, RawCommandIsFramedAndDoneAtOnce) {
    Open();
    EXPECT_EQ(OpValue(DRV_RAW_COMMAND, 0), SCAN_E_BAD_ARGUMENT);
    char text[] = "R?";
    EXPECT_EQ(Op(DRV_RAW_COMMAND, text), SCAN_OK);
    EXPECT_EQ(Line(), "R?\r");
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
}

class Cubic54Device : public CubicDevice {
protected:
    Cubic54Device() : CubicDevice(CUBIC_LCR54_TYPE) {}
};

TEST_F(Cubic54Device, UnitsTableAndSquelchOfTheVariant) {
    Open();
    Items("F016255000 W0150 Y025 A1");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 162550000u);
    EXPECT_EQ(BandwidthHz(dev_.current_vfo), 15000u);
    EXPECT_EQ(value_of(dev_.current_vfo.agc), 1);
    std::uint16_t agc_time;
    std::memcpy(&agc_time, reinterpret_cast<const BYTE*>(&dev_.current_vfo) + CUBIC_VFO_AGC_TIME, 2);
    EXPECT_EQ(agc_time, 250);
    dev_.squelch_open = 0;
    Items("SS-050");
    EXPECT_EQ(value_of(dev_.signal), 84);
    EXPECT_EQ(value_of(dev_.squelch_open), 0) << "only CD gives the squelch";
    Items("CD1");
    EXPECT_EQ(value_of(dev_.squelch_open), 255);

    scan_vfo_record r = SameAsCurrent();
    r.frequency = 162550005;
    r.frequency = 162550005;
    dev_.current_vfo.frequency = 0;
    cubic_lcr54_tune(&dev_, &r);
    EXPECT_NE(Line().find("F016255000"), std::string::npos) << "the last 5 Hz are dropped";

    struct Case {
        BYTE modulation;
        DWORD hz;
        DWORD snapped;
        BYTE index;
        std::int16_t floor;
    } cases[] = {
        {MOD_FM, 12000, 12000, 5, -124}, {MOD_USB, 50000, 15000, 6, -122}, {MOD_AM, 1, 1000, 0, -134}};
    for (const Case& c : cases) {
        scan_vfo_record b{};
        b.modulation = c.modulation;
        SetBandwidthHz(&b, c.hz);
        cubic_lcr54_bandwidth_snap(&dev_, &b);
        EXPECT_EQ(BandwidthHz(b), c.snapped) << c.hz;
        EXPECT_EQ(value_of(b.bandwidth), c.index) << c.hz;
        EXPECT_EQ(value_of(Cubic().noise_floor_dbm), c.floor) << c.hz;
    }
}

TEST_F(Cubic54Device, SweepSamplesOpenAtTheNoiseFloorPlusSquelch) {
    Open();
    Cubic().report_mode = 2;
    Cubic().noise_floor_dbm = -124;
    dev_.current_vfo.squelch_level = 10;
    dev_.requested_vfo.sum_squelch = 255; // store the squelch state
    std::string bytes = std::string("\x02") + "007TB" + std::string(2, '\0') + std::string(1, '\0') + char(2);
    bytes += char(BYTE(-115));
    bytes += char(BYTE(-114));
    Reply(bytes + "\r");
    const BYTE* storage = cubic_sample_storage(dev_.device_number);
    EXPECT_EQ(storage[0], 0);
    EXPECT_EQ(storage[1], 1);
}

} // namespace
