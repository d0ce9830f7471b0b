// The WJ 87xx and 8611 drivers on a played port: reply lines into fields and bits, tuning
// records into exact lines, receive framing and service requests, the dwell estimate.
#include "drivers/professional/wj_receiver.h"

#include "core/port_layer.h"
#include "drivers/professional/scpi_helpers.h"
#include "testing/driver_ring_fixture.h"
#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// The squelch level of 100 set here is why the expected tuning lines start with SQL100. Reply()
// plays raw bytes through wj87xx_receive, while other tests hand a finished line to the parser.
class WjDevice : public DriverRingTest {
protected:
    WjDevice() : DriverRingTest(WJ8711_TYPE, wj87xx_driver_proc) {}
    void SetUp() override {
        DriverRingTest::SetUp();
        port_set_receive_callbacks(slot_, wj87xx_receive, nullptr, &dev_);
        wj_fields(&dev_).squelch_level = 100;
    }
    std::string Line() {
        std::string bytes;
        for (WORD item : SentItems())
            bytes += char(item & 0xFF);
        return bytes;
    }
    std::int32_t Field(const scan_vfo_record& vfo, std::size_t at, int width, bool is_signed = false) {
        return wj_vfo_get(vfo, at, width, is_signed);
    }
};

// Bit 0x80 stands for a recognised line, the others for the items found. Results depend on the
// model: the identity of an 8711 sets 0x10 on a WJ8711 but not on a WJ_HF1000.
TEST_F(WjDevice, ReplyLinesSetTheirFieldsAndBits) {
    struct Case {
        BYTE type;
        const char* line;
        DWORD bits;
        std::function<void(WjDevice&, device&)> check;
    };
    const Case cases[] = {
        {WJ8711_TYPE, "FRQ 14.200000", 0x81,
         [](WjDevice&, device& d) { EXPECT_EQ(value_of(d.current_vfo.frequency), 14200000u); }},
        {WJ8711_TYPE, "INC 1.000;DET4", 0x86,
         [](WjDevice&, device& d) {
             // INC is in kHz where FRQ is in MHz, so 1.000 is stored as 1000 Hz.
             EXPECT_EQ(value_of(d.current_vfo.step), 1000u);
             EXPECT_EQ(value_of(d.current_vfo.modulation), MOD_USB);
         }},
        {WJ8711_TYPE, "BWN67", 0x10080,
         [](WjDevice&, device& d) { EXPECT_EQ(wj_vfo_get(d.current_vfo, WJ_VFO_BANDWIDTH_HZ, 4), 56); }},
        {WJ8711_TYPE, "SGV*****,1", 0x8000080,
         [](WjDevice&, device& d) {
             // Asterisks in place of a level give the floor of -135 dBm, and bit 0x8000000 instead
             // of 0x08. The second field is the squelch, where 1 means open.
             EXPECT_EQ(value_of(wj_fields(&d).signal_dbm), -135);
             EXPECT_EQ(value_of(d.signal), 0);
             EXPECT_EQ(value_of(d.squelch_open), 255);
         }},
        {WJ8711_TYPE, "SGV -60,0", 0x88,
         [](WjDevice&, device& d) {
             // The level counts up from the -135 dBm floor: -60 + 135 = 75.
             EXPECT_EQ(value_of(d.signal), 75);
             EXPECT_EQ(value_of(d.squelch_open), 0);
         }},
        {WJ8711_TYPE, "SGV6666666666", 0x88,
         [](WjDevice&, device& d) {
             // Ten digits overflow a 32-bit integer, yet the reading must stop at 120 dBm, the top
             // of the one-byte level, and not wrap round.
             EXPECT_EQ(value_of(wj_fields(&d).signal_dbm), -135 + 255) << "held at full scale";
             EXPECT_EQ(value_of(d.signal), 255);
         }},
        {WJ8611_TYPE, "SGV 0,1,6666666666,3", 0x800088,
         [](WjDevice&, device& d) { EXPECT_EQ(value_of(d.signal), 255); }},
        {WJ8711_TYPE, "SGS-200", 0x88,
         [](WjDevice&, device& d) { EXPECT_EQ(value_of(wj_fields(&d).signal_dbm), -135); }},
        {WJ8711_TYPE, "AGC0;AGT1", 0x2080,
         [](WjDevice&, device& d) { EXPECT_EQ(value_of(d.current_vfo.agc), 7); }},
        {WJ8711_TYPE, "CTL0", 0x20080,
         [](WjDevice&, device& d) {
             EXPECT_EQ(wj_local_control(&d), 255);
             EXPECT_EQ(value_of(wj_fields(&d).control_mode_a), 0);
             EXPECT_EQ(value_of(wj_fields(&d).control_mode_b), 255);
         }},
        {WJ8711_TYPE, "RCL 12,0,7.100000,1,5,48,90,2,700,30", 0x412DA3,
         [](WjDevice&, device& d) {
             // A recalled channel is found in requested_vfo, not current_vfo, with several fields
             // translated: bandwidth number 48 becomes 3200 Hz, as index 47 does when tuning, and
             // attenuation 2 is stored as 1.
             const scan_vfo_record& r = d.requested_vfo;
             EXPECT_EQ(value_of(r.channel_number), 12);
             EXPECT_EQ(value_of(r.lockout_counter), 255) << "sweep repeat";
             EXPECT_EQ(value_of(r.frequency), 7100000u);
             EXPECT_EQ(value_of(r.agc), 2);
             EXPECT_EQ(value_of(r.modulation), MOD_LSB);
             EXPECT_EQ(wj_vfo_get(r, WJ_VFO_BANDWIDTH_HZ, 4), 3200);
             EXPECT_EQ(value_of(r.squelch_level), 90);
             EXPECT_EQ(value_of(r.attenuation), 1);
             EXPECT_EQ(wj_vfo_get(r, WJ_VFO_BFO_HZ, 2, true), 700);
             EXPECT_EQ(wj_vfo_get(r, WJ_VFO_RF_GAIN, 1), 30);
         }},
        {WJ8711_TYPE, "*IDN WJ,8711,0042,1.0", 0x90,
         [](WjDevice&, device& d) { EXPECT_STREQ(wj_fields(&d).ident_text, "WJ,8711,0042,1.0"); }},
        {WJ_HF1000_TYPE, "*IDN WJ,8711,0042,1.0", 0x80, [](WjDevice&, device&) {}},
        {WJ8711_TYPE, "FMO-5", 0x800080,
         [](WjDevice&, device& d) { EXPECT_EQ(std::int32_t(d.live_value_d), -5); }},
        {WJ8711_TYPE, "frq10;det2", 0,
         [](WjDevice&, device& d) { EXPECT_EQ(value_of(d.current_vfo.frequency), 0u); }},
        {WJ8711_TYPE, "*TST 3", 0x40000080,
         [](WjDevice&, device& d) { EXPECT_EQ(value_of(wj_fields(&d).self_test_result), 3); }},
        {WJ8611_TYPE, "BWC 0.0032;BFO 1.5", 0x10480,
         [](WjDevice&, device& d) {
             // The WJ8611 gives bandwidth in MHz and BFO in kHz: 0.0032 is 3200 Hz and 1.5 is 1500
             // Hz.
             EXPECT_EQ(wj_vfo_get(d.current_vfo, WJ_VFO_BANDWIDTH_HZ, 4), 3200);
             EXPECT_EQ(wj_vfo_get(d.current_vfo, WJ_VFO_BFO_HZ, 2, true), 1500);
         }},
        {WJ8611_TYPE, "AGC0", 0x2080,
         [](WjDevice&, device& d) { EXPECT_EQ(value_of(d.current_vfo.agc), 2); }},
        {WJ8611_TYPE, "SGV 0,1,-150,3", 0x800088,
         [](WjDevice&, device& d) {
             EXPECT_EQ(value_of(d.signal), 0) << "below -140 counts as -140";
             EXPECT_EQ(value_of(d.squelch_open), 255);
             // The fourth field shares live_value_d and bit 0x800000 with the WJ8711's FMO.
             EXPECT_EQ(value_of(d.live_value_d), 3u);
         }},
        {WJ8611_TYPE, "SGV 0,1,*****,*****", 0x8000080, [](WjDevice&, device&) {}},
        {WJ8611_TYPE, "*TST 3", 0, [](WjDevice&, device&) {}},
        {WJ8611_TYPE, "*IDN WJ,8611,1,1", 0x90, [](WjDevice&, device&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::memset(&dev_.current_vfo, 0, sizeof dev_.current_vfo);
        dev_.Type = c.type;
        dev_.link_control_1 = 0;
        wj87xx_parse_reply(&dev_, c.line);
        EXPECT_EQ(value_of(dev_.link_control_1), c.bits);
        EXPECT_EQ(value_of(dev_.reply_flag), 255);
        c.check(*this, dev_);
    }
}

// The reply's 0 would otherwise mean closed. 136 is the highest level a WJ8711 is sent, and with
// it in the current VFO the squelch is reported open all the same.
TEST_F(WjDevice, WithTheSquelchAtItsTopEveryReadingCountsAsOpen) {
    dev_.current_vfo.squelch_level = 136;
    wj87xx_parse_reply(&dev_, "SGV -90,0");
    EXPECT_EQ(value_of(dev_.squelch_open), 255);
}

// Tuning sends only what differs from the current VFO, in one line ending with a reading.
TEST_F(WjDevice, TuningRecordsBecomeExactLines) {
    // The order is fixed: squelch, BFO, mode, bandwidth, frequency, with SGV? closing the WJ8711
    // lines alone. A width is brought into the mode's range: 6000 Hz in USB becomes 3200, 1000 in
    // SSB becomes 1800. With width 0 the index picks it: 47 on the WJ8711 and 20 on the WJ8611
    // both give 3200 Hz.
    struct Case {
        BYTE type;
        BYTE modulation;
        DWORD bandwidth;
        BYTE index;
        std::int16_t bfo;
        const char* line;
    } cases[] = {
        {WJ8711_TYPE, MOD_USB, 6000, 0, 0, "SQL100;DET4;BWC3200;FRQ14.2;SGV?\n"},
        {WJ8711_TYPE, MOD_SSB, 1000, 0, 0, "SQL100;DET6;BWC1800;FRQ14.2;SGV?\n"},
        {WJ8711_TYPE, MOD_AM, 0, 47, 0, "SQL100;DET1;BWC3200;FRQ14.2;SGV?\n"},
        {WJ8711_TYPE, MOD_CW, 500, 0, 700, "SQL100;BFO700;DET3;BWC500;FRQ14.2;SGV?\n"},
        {WJ8611_TYPE, MOD_FM, 0, 20, 0, "SQL100;BWC0.0032;FRQ14.2\n"},
        {WJ8611_TYPE, MOD_FM, 100, 0, 0, "SQL100;BWC0.0002;FRQ14.2\n"},
        {WJ8611_TYPE, MOD_CW, 500, 0, 1500, "SQL100;BFO1.5;DET3;BWC0.0005;FRQ14.2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        dev_.Type = c.type;
        // Against a zeroed VFO a zero setting counts as unchanged, so BFO appears just in the rows
        // that ask for 700 or 1500.
        std::memset(&dev_.current_vfo, 0, sizeof dev_.current_vfo);
        scan_vfo_record r = Vfo(14200000, c.modulation);
        wj_vfo_set(&r, WJ_VFO_BANDWIDTH_HZ, 4, std::int32_t(c.bandwidth));
        wj_vfo_set(&r, WJ_VFO_BFO_HZ, 2, c.bfo);
        r.bandwidth = c.index;
        wj87xx_apply_vfo(&dev_, &r);
        EXPECT_EQ(Line(), c.line);
        // The same record again sends nothing.
        scan_vfo_record again = r;
        wj87xx_apply_vfo(&dev_, &again);
        EXPECT_EQ(Line(), "");
        // Even an empty update leaves the mark at 1, not 0. The dwell estimate takes this mark as
        // the line length.
        EXPECT_EQ(value_of(wj_fields(&dev_).command_size_mark), 1);
    }
}

// Levels are pulled to the nearest limit, not refused: 29 to 131 on the WJ8611, at most 136 on the
// WJ8711.
TEST_F(WjDevice, SquelchLevelsAreLimitedByModel) {
    struct Case {
        BYTE type;
        int level;
        const char* line;
    } cases[] = {
        {WJ8611_TYPE, 10, "SQL29\n"}, {WJ8611_TYPE, 200, "SQL131\n"}, {WJ8711_TYPE, 200, "SQL136\n"}};
    for (const Case& c : cases) {
        dev_.Type = c.type;
        (c.type == WJ8611_TYPE ? wj8611_send_squelch : wj87xx_send_squelch)(&dev_, c.level);
        scpi_cmd_send(&dev_);
        EXPECT_EQ(Line(), c.line);
    }
}

// An answer of 1 means the record's frequency was replaced, with 10 MHz by the WJ87xx entry and
// 400 MHz by the WJ8611 entry.
TEST_F(WjDevice, FrequenciesOutsideTheModelsRangeAreReplaced) {
    struct Case {
        DriverEntry entry;
        DWORD hz;
        WORD answer;
        DWORD after;
    } cases[] = {
        {wj87xx_driver_proc, 5000, 0, 5000},
        {wj87xx_driver_proc, 4999, 1, 10000000},
        {wj87xx_driver_proc, 30000001, 1, 10000000},
        {wj8611_driver_proc, 19999999, 1, 400000000},
        {wj8611_driver_proc, 1000000000, 0, 1000000000},
    };
    for (const Case& c : cases) {
        scan_vfo_record r = Vfo(c.hz);
        // dev_.Type is not switched for the WJ8611 rows, so the limits have to follow the entry
        // called.
        EXPECT_EQ(c.entry(DRV_CHECK_FREQ, &dev_, nullptr, &r), c.answer) << c.hz;
        EXPECT_EQ(value_of(r.frequency), c.after) << c.hz;
    }
}

TEST_F(WjDevice, ReceivingDropsDamagedAndOverLongLinesAndAnswersServiceRequests) {
    // Joined up, these three pieces would read FRQ 5.0000000 and set 5 MHz. The error flag on the
    // middle one must drop everything up to the newline, so the frequency stays 0.
    Reply("FRQ 5.0");
    Reply("0", 0x0200); // a framing error drops the line
    Reply("00000\n");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 0u);
    Reply(std::string(600, '7') + "\n");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 0u);
    // The literal is split because a hex escape takes in every hex digit that follows it, so the 6
    // would become part of the ACK. The 6.5 MHz also shows that reception recovers after two
    // dropped lines.
    Reply("FRQ \x06"
          "6.5\x15\n"); // ACK and NAK are no part of a line
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 6500000u);

    // ESC and the status byte: the event register (0x20) and the receiver status (0x01).
    Reply(std::string("\x1B\x21", 2));
    // 0x21 has both bits set, so both registers are asked for in one line; 0x40 below has neither
    // and asks nothing.
    EXPECT_EQ(Line(), "*ESR?;*RSR?\n");
    Reply(std::string("\x1B\x40", 2));
    EXPECT_EQ(Line(), "");
    Reply("\x1B"); // a read that ends with the ESC: its status byte comes with the next
    EXPECT_EQ(Line(), "");
    // On its own 0x20 is a blank; it counts as a status byte because the ESC from the read before
    // is remembered.
    Reply("\x20");
    EXPECT_EQ(Line(), "*ESR?\n");
    Reply("*ESR 8\n"); // a device-dependent error: the error registers are read
    EXPECT_EQ(Line(), "DER?;LOR?;DPR?;DVR?\n");
}

// At 9600 baud a length of 16 costs 10 units of 1146 microseconds; doubling the rate halves that.
// Time does not shrink in proportion to length: 3 still costs 5 units.
TEST(WjDwell, TheTransmitTimeScalesWithTheRateAndAnUnsetRateCountsAsTheDefault) {
    EXPECT_EQ(wj_transmit_time_us(16, 9600), 10u * 1146u);
    EXPECT_EQ(wj_transmit_time_us(16, 0), 10u * 1146u);
    EXPECT_EQ(wj_transmit_time_us(16, 19200), 5u * 1146u);
    EXPECT_EQ(wj_transmit_time_us(16, 4800), 20u * 1146u);
    EXPECT_EQ(wj_transmit_time_us(3, 9600), 5u * 1146u);
}

TEST_F(WjDevice, TheChannelHookSetsTheSampleTickFromTheDwellEstimate) {
    dev_.MinDwell = 100;
    dev_.MaxLockup = 100;
    dev_.Baud = 0;
    scan_engine engine;
    std::memset(&engine, 0, sizeof engine);
    scan_vfo_record r = Vfo(14200000, MOD_AM);
    clock_.Advance(1000);
    EXPECT_EQ(wj87xx_tune_channel(&dev_, &engine, &r, SCAN_MODE_NEXT), 0);
    // Read after the call, because tuning sets the mark that the estimate rests on.
    const DWORD size_mark = wj_fields(&dev_).command_size_mark;
    // The 200000 is MinDwell plus MaxLockup, 200 ms in microseconds. The division drops the
    // fraction and the added 1 makes up for it: a mark of 16 would give 11460 + 200000 = 211460,
    // so 211 + 1 on top of 1000, tick 1212.
    EXPECT_EQ(value_of(engine.next_sample_tick),
              1000 + (wj_transmit_time_us(int(size_mark), 9600) + 200000) / 1000 + 1);
    dev_.driver_state = WJ_STATE_VFO_WRITE;
    EXPECT_EQ(wj87xx_tune_channel(&dev_, &engine, &r, SCAN_MODE_NEXT), 0xFFFF) << "busy";
}

} // namespace
