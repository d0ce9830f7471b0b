// The RX400 driver on a played port: reply lines into fields and bits, one tuning change per
// call, the audio block callback, and the open, sweep and break paths of the state machine.
#include "drivers/professional/rx400.h"

#include "core/port_layer.h"
#include "drivers/professional/wj_fields.h"
#include "testing/driver_ring_fixture.h"
#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

class Rx400Device : public DriverRingTest {
protected:
    Rx400Device() : DriverRingTest(RX400_TYPE, rx400_driver_proc) {}
    void SetUp() override {
        DriverRingTest::SetUp();
        port_set_receive_callbacks(slot_, rx400_receive, rx400_audio_block, &dev_);
        rx400_fields(&dev_).squelch_level = 20;
        rx400_fields(&dev_).timer.reply_limit_ms = 2000;
    }
    // The lines sent since the last call, each without its CR.
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        std::string line;
        for (WORD item : SentItems()) {
            const char c = char(item & 0xFF);
            if (c == '\r') {
                lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        return lines;
    }

public:
    std::int32_t Field(std::size_t at, int width, bool is_signed = false) {
        return wj_vfo_get(dev_.current_vfo, at, width, is_signed);
    }

protected:
    static void Sink(void* context, const BYTE* data, DWORD length, DWORD value, DWORD bits, DWORD format) {
        auto* calls = static_cast<std::vector<std::vector<DWORD>>*>(context);
        calls->push_back({length, value, bits, format, data[0], data[length - 1]});
    }
};

TEST_F(Rx400Device, ReplyLinesSetTheirFieldsAndBits) {
    struct Case {
        const char* line;
        DWORD bits;
        std::function<void(Rx400Device&, device&)> check;
    };
    const Case cases[] = {
        {"S6-200", 0x30, [](Rx400Device&, device& d) { EXPECT_EQ(value_of(d.signal), 0); }},
        {"S6-30", 0x30, [](Rx400Device&, device& d) { EXPECT_EQ(value_of(d.signal), 97); }},
        {"S6+12", 0x30, [](Rx400Device&, device& d) { EXPECT_EQ(value_of(d.signal), 127); }},
        {"C30", 0x4020,
         [](Rx400Device& t, device& d) {
             EXPECT_EQ(t.Field(RX400_VFO_BANDWIDTH_HZ, 4), 300000);
             EXPECT_EQ(value_of(d.current_vfo.bandwidth), 17);
         }},
        {"C317", 0x4020,
         [](Rx400Device& t, device& d) {
             EXPECT_EQ(t.Field(RX400_VFO_BANDWIDTH_HZ, 4), 1000);
             EXPECT_EQ(value_of(d.current_vfo.bandwidth), 0);
         }},
        {"C3-3", 0x4020,
         [](Rx400Device& t, device&) { EXPECT_EQ(t.Field(RX400_VFO_BANDWIDTH_HZ, 4), 0) << "no filter"; }},
        {"VER 12-400", 0x800020,
         [](Rx400Device&, device& d) { EXPECT_EQ(value_of(rx400_fields(&d).firmware_version), 12); }},
        {"VER 12-340", 0x10000000,
         [](Rx400Device&, device& d) { EXPECT_EQ(value_of(rx400_fields(&d).firmware_version), 0); }},
        {"C2-1500", 0x420,
         [](Rx400Device& t, device&) { EXPECT_EQ(t.Field(RX400_VFO_BFO_HZ, 2, true), -1500); }},
        {"C7L", 0x22,
         [](Rx400Device&, device& d) { EXPECT_EQ(value_of(d.current_vfo.modulation), MOD_LSB); }},
        {"C5P", 0x8020, [](Rx400Device&, device& d) { EXPECT_EQ(value_of(d.current_vfo.agc), 3); }},
        {"C1 0350", 0x2020,
         [](Rx400Device&, device& d) { EXPECT_EQ(value_of(d.current_vfo.model_byte_93), 35); }},
        {"F1 0145500000", 0x21,
         [](Rx400Device&, device& d) { EXPECT_EQ(value_of(d.current_vfo.frequency), 145500000u); }},
        {"F2 1000000.2000000", 0x80020,
         [](Rx400Device&, device& d) {
             EXPECT_EQ(value_of(d.current_vfo.low_limit), 1000000u);
             EXPECT_EQ(value_of(d.current_vfo.high_limit), 2000000u);
         }},
        {"E2 1.2.3.4", 0x100020,
         [](Rx400Device&, device& d) { EXPECT_EQ(value_of(rx400_fields(&d).e2_value), 0x04030201u); }},
        {"S4 0129", 0x8000028, [](Rx400Device&, device& d) { EXPECT_EQ(value_of(d.squelch_open), 255); }},
        {"G2 0300", 0x20020, [](Rx400Device& t, device&) { EXPECT_EQ(t.Field(RX400_VFO_G2, 2), 300); }},
        {"I2", 0x800020, nullptr},
        {"ZZ9", 0x10000000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::memset(&dev_.current_vfo, 0, sizeof dev_.current_vfo);
        std::memset(&rx400_fields(&dev_), 0, sizeof(rx400_area));
        dev_.link_control_1 = 0;
        Reply(std::string(c.line) + "\r");
        EXPECT_EQ(value_of(dev_.link_control_1), c.bits);
        EXPECT_EQ(value_of(dev_.reply_flag), 255);
        if (c.check) c.check(*this, dev_);
    }
}

TEST_F(Rx400Device, S3OpensTheSquelchFromItsLevelUp) {
    dev_.current_vfo.squelch_level = 40;
    Reply("S3 40\r");
    EXPECT_EQ(value_of(dev_.squelch_open), 255);
    Reply("S3 39\r");
    EXPECT_EQ(value_of(dev_.squelch_open), 0);
}

TEST_F(Rx400Device, LineErrorsAndOverlongLinesAreDropped) {
    Reply("F1 01455");
    Reply("X", 0x400);
    Reply("00000\r");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 0u) << "the broken line is not read";
    Reply(std::string(600, '9') + "\rF1 7000000\r");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 7000000u);
}

TEST_F(Rx400Device, TuningSendsOneChangeAndItsQueryPerCall) {
    dev_.current_vfo.modulation = MOD_FM;
    dev_.current_vfo.squelch_level = 20;
    dev_.current_vfo.frequency = 10000000;
    scan_vfo_record request = dev_.current_vfo;
    request.modulation = MOD_USB;
    request.frequency = 14200000;

    EXPECT_EQ(rx400_apply_vfo(&dev_, &request), 2000u);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"*C7U", "?C7"}));
    EXPECT_EQ(rx400_apply_vfo(&dev_, &request), 0u);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"*F10014200000", "?F1"}));
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 14200000u);
    EXPECT_EQ(rx400_apply_vfo(&dev_, &request), 0u);
    EXPECT_TRUE(Lines().empty()) << "nothing left to change";
}

TEST_F(Rx400Device, TuningLinesByField) {
    struct Case {
        const char* name;
        std::function<void(scan_vfo_record&)> change;
        std::vector<std::string> lines;
        DWORD wait;
    };
    const Case cases[] = {
        {"negative bfo",
         [](scan_vfo_record& r) { wj_vfo_set(&r, RX400_VFO_BFO_HZ, 2, -1500); },
         {"*C2-1500", "?C2"},
         2000},
        {"bfo",
         [](scan_vfo_record& r) { wj_vfo_set(&r, RX400_VFO_BFO_HZ, 2, 700); },
         {"*C20700", "?C2"},
         2000},
        {"bandwidth", [](scan_vfo_record& r) { r.bandwidth = 6; }, {"*C311", "?C3"}, 2460},
        {"rf attenuation", [](scan_vfo_record& r) { r.model_byte_93 = 125; }, {"*C10040", "?C1"}, 2000},
        {"level above 9999",
         [](scan_vfo_record& r) { wj_vfo_set(&r, RX400_VFO_G1, 2, 20000); },
         {"*G19999", "?G1"},
         2000},
        {"agc", [](scan_vfo_record& r) { r.agc = 2; }, {"*C5S", "?C5"}, 2000},
        {"own squelch",
         [](scan_vfo_record& r) {
             r.flags = 0x100;
             r.squelch_level = 55;
         },
         {"*S155", "?S1"},
         2000},
        {"attenuator", [](scan_vfo_record& r) { r.attenuation = 1; }, {"*A01", "?A0"}, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(&dev_.current_vfo, 0, sizeof dev_.current_vfo);
        dev_.current_vfo.squelch_level = 20;
        scan_vfo_record request = dev_.current_vfo;
        c.change(request);
        EXPECT_EQ(rx400_apply_vfo(&dev_, &request), c.wait);
        EXPECT_EQ(Lines(), c.lines);
    }
}

TEST_F(Rx400Device, AudioPacketsReachTheSinkAndNothingElseIsTaken) {
    std::vector<std::vector<DWORD>> calls;
    port_set_wave_callback(slot_, &Rx400Device::Sink, &calls);
    std::vector<BYTE> packet(144, 0x11);
    packet[0] = 0x80;
    packet[1] = 0x50;
    packet[12] = 0x01, packet[13] = 0x02, packet[14] = 0x03, packet[15] = 0x04;
    packet[16] = 0x7F;
    EXPECT_EQ(rx400_audio_block(nullptr, &dev_, packet.data(), 144), 144u);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<DWORD>{128, 0x01020304, 16, 3, 0x7F, 0x11}));
    EXPECT_EQ(value_of(rx400_fields(&dev_).audio_packets), 1u);

    std::vector<BYTE> longer(145, 0x11);
    longer[0] = 0x80, longer[1] = 0x50;
    EXPECT_EQ(rx400_audio_block(nullptr, &dev_, longer.data(), 143), 0u);
    EXPECT_EQ(rx400_audio_block(nullptr, &dev_, longer.data(), 145), 0u);
    packet[1] = 0x51;
    EXPECT_EQ(rx400_audio_block(nullptr, &dev_, packet.data(), 144), 0u);
    EXPECT_EQ(calls.size(), 1u);

    port_set_wave_callback(slot_, nullptr, nullptr);
    packet[1] = 0x50;
    EXPECT_EQ(rx400_audio_block(nullptr, &dev_, packet.data(), 144), 144u) << "taken without a sink";
}

TEST_F(Rx400Device, FrequencyCheckReplacesWhatTheReceiverCannotTune) {
    struct Case {
        DWORD frequency;
        WORD answer;
        DWORD after;
    };
    for (const Case& c : {Case{1999999, 1, 162550000}, Case{2000000, 0, 2000000},
                          Case{2999999999u, 0, 2999999999u}, Case{3000000000u, 1, 162550000}}) {
        scan_vfo_record record{};
        record.frequency = c.frequency;
        EXPECT_EQ(Op(DRV_CHECK_FREQ, &record), c.answer) << c.frequency;
        EXPECT_EQ(value_of(record.frequency), c.after);
    }
}

TEST_F(Rx400Device, MemoryChannelsAbove99AreRefused) {
    scan_vfo_record record{};
    record.channel_number = 100;
    EXPECT_EQ(Op(DRV_MEM_READ, &record), SCAN_E_BAD_ARGUMENT);
    EXPECT_EQ(value_of(dev_.driver_state), 0);
    EXPECT_TRUE(Sent().empty());
}

// A receiver that answers each query from its own settings.
class Rx400Answering : public Rx400Device {
protected:
    void AfterEachMillisecond() override {
        for (const std::string& line : Lines()) {
            sent_.push_back(line);
            if (line.size() < 3) continue;
            const std::string tag = line.substr(1, 2);
            if (line[0] == '*') {
                settings_[tag] = line.substr(3);
                continue;
            }
            if (tag == "I2")
                Reply("I2\r");
            else if (tag == "S4")
                Reply("S4 128\r");
            else if (tag == "S6")
                Reply("S6-27\r");
            else if (tag == "S3")
                Reply("S3 100\r");
            else
                Reply(tag + (settings_.count(tag) ? settings_[tag] : "0") + "\r");
        }
    }
    std::map<std::string, std::string> settings_;
    std::vector<std::string> sent_;
};

TEST_F(Rx400Answering, OpensMeasuresTheRoundTripAndSkipsTheNetworkOnlyLines) {
    ASSERT_EQ(Op(DRV_OPEN), 0u);
    ASSERT_TRUE(RunUntilIdle(20000)) << int(dev_.driver_state) << " " << sent_.size() << " "
                                     << (sent_.empty() ? "" : sent_.back());
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    EXPECT_EQ(value_of(rx400_fields(&dev_).timer.reply_limit_ms), value_of(dev_.round_trip) + 50);
    const std::vector<std::string> tail(sent_.end() - 2, sent_.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"?S1", "?S1"})) << "a serial line sends no \"*E7\"/\"*E1\"";
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 162550000u);
}

TEST_F(Rx400Answering, SweepsEachPointAndBreaksAtTheNextStep) {
    dev_.ObsReqd = 1;
    scan_vfo_record sweep{};
    sweep.squelch_level = 20;
    sweep.frequency = 10000000;
    sweep.low_limit = 10000000;
    sweep.high_limit = 10030000;
    sweep.step = 10000;
    sweep.dwell = 1;
    sweep.hang = 5;
    dev_.current_vfo = sweep;
    ASSERT_EQ(Op(DRV_SPECTRUM, &sweep), 0u);
    ASSERT_TRUE(RunUntilIdle(20000));
    std::vector<std::string> tunes;
    for (const std::string& line : sent_)
        if (line.rfind("*F1", 0) == 0) tunes.push_back(line);
    EXPECT_EQ(tunes, (std::vector<std::string>{"*F10010000000", "*F10010010000", "*F10010020000"}));
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));

    sweep.high_limit = sweep.low_limit; // nothing to sweep
    ASSERT_EQ(Op(DRV_SPECTRUM, &sweep), 0u);
    ASSERT_TRUE(RunUntilIdle(1000));
}

TEST_F(Rx400Answering, BreakEndsAMonitorButNotAVfoWrite) {
    scan_vfo_record record{};
    record.squelch_level = 20;
    ASSERT_EQ(Op(DRV_MONITOR, &record), 0u);
    Run(300);
    EXPECT_NE(value_of(dev_.driver_state), 0);
    EXPECT_EQ(Op(DRV_BREAK), 0u);
    ASSERT_TRUE(RunUntilIdle(500));
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));

    record.frequency = 7000000;
    ASSERT_EQ(Op(DRV_VFO_WRITE, &record), 0u);
    EXPECT_EQ(Op(DRV_BREAK), 0u);
    EXPECT_EQ(value_of(dev_.stop_request), 0) << "a VFO write takes no break";
    ASSERT_TRUE(RunUntilIdle(5000));
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 7000000u);
}

} // namespace
