// The WJ-860x family and the KZ-7398 on a played port: reply lines into fields and bits per
// model, tuning records into exact lines, status phases, the sweep-data reader, receive
// framing, the state machine's fixes, and the KZ-7398's audio stream.
#include "drivers/professional/wj860x.h"

#include "core/driver_step.h"
#include "core/port_layer.h"
#include "drivers/professional/scpi_helpers.h"
#include "testing/driver_ring_fixture.h"
#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Feeds receiver replies into the drivers and compares the stored fields, reply bits and outgoing
// lines, model by model. The first fixture starts as a KZ-7391, and its tests change dev_.Type to
// reach the other models behind the same driver procedure. The second serves the KZ-7398 and adds
// a block callback and a wave sink, because audio bytes arrive inside the reply stream. The tuned
// record, the reported lists and the poll state stay in the device between steps, so the rows of
// several tables build on each other. Longer operations alternate Run and Reply until the driver
// state returns to zero.
class Wj860xDevice : public DriverRingTest {
protected:
    Wj860xDevice() : DriverRingTest(KZ7391_TYPE, wj860x_driver_proc) {}
    void SetUp() override {
        DriverRingTest::SetUp();
        // Attaches the receive handler directly, as most of these tests play replies without going
        // through DRV_OPEN.
        port_set_receive_callbacks(slot_, wj860x_receive, nullptr, &dev_);
        wj_fields(&dev_).squelch_level = 100;
        wj_fields(&dev_).volume_level = 100;
    }
    // Takes the queued items and keeps their low bytes. The high byte tells the kind of item, so a
    // pause would show up here as a stray character.
    std::string Line() {
        std::string bytes;
        for (WORD item : SentItems())
            bytes += char(item & 0xFF);
        return bytes;
    }
    // Stands in for a "BWL" reply: entries of four bytes in Hz, then the count. The receiver
    // numbers these entries from 1, while the record's bandwidth index starts at 0.
    void SetBandwidths(std::initializer_list<DWORD> list) {
        std::size_t i = 0;
        for (DWORD hz : list)
            wj_set_device_word(&dev_, WJ_BANDWIDTH_LIST_AT + 4 * i++, hz);
        wj_device_byte(&dev_, WJ_BANDWIDTH_COUNT_AT) = BYTE(i);
    }
};

TEST_F(Wj860xDevice, ReplyLinesSetTheirFieldsAndBitsPerModel) {
    struct Case {
        BYTE type;
        const char* line;
        DWORD bits;
        std::function<void(device&)> check;
    };
    // Bit 0x80 is set in each row whose line is accepted; the other bits depend on the tags. A
    // short identification and lower-case tags give 0. "SQL 40" is stored as 140 - 40 = 100, and
    // 150 is held at 0.
    const Case cases[] = {
        {KZ7391_TYPE, "FRQ 162.550000;DET 2", 0x83,
         [](device& d) {
             // Frequencies arrive in MHz and are stored in Hz, so 162.550000 becomes 162550000.
             EXPECT_EQ(value_of(d.current_vfo.frequency), 162550000u);
             EXPECT_EQ(value_of(d.current_vfo.modulation), MOD_FM);
         }},
        {KZ7391_TYPE, "SGV 0,1,-73,12", 0x800088,
         [](device& d) {
             EXPECT_EQ(value_of(d.squelch_open), 255);
             EXPECT_EQ(value_of(wj_fields(&d).signal_dbm), -73);
             // The signal counts up from -140 dBm: -73 + 140 = 67.
             EXPECT_EQ(value_of(d.signal), 67);
             EXPECT_EQ(value_of(d.live_value_d), 12u);
         }},
        {KZ7391_TYPE, "SGV 0,0,*****,*****", 0x8000080,
         [](device& d) {
             // Asterisks in place of numbers are read as the floor of -140 dBm, which makes the
             // signal 0.
             EXPECT_EQ(value_of(wj_fields(&d).signal_dbm), -140);
             EXPECT_EQ(value_of(d.signal), 0);
             EXPECT_EQ(value_of(d.live_value_d), 0u);
         }},
        {KZ7391_TYPE, "SQL 150", 0x880,
         [](device& d) { EXPECT_EQ(value_of(wj_fields(&d).squelch_reply), 0); }},
        {KZ7391_TYPE, "SQL 40", 0x880,
         [](device& d) { EXPECT_EQ(value_of(wj_fields(&d).squelch_reply), 100); }},
        {WJ8604_TYPE, "*IDN WJ,WJ-860X,1234,2.1", 0x90,
         [](device& d) {
             // The serial number is the third field. The next row plays the same text to a
             // KZ-7391, where bit 0x10 stays clear.
             EXPECT_EQ(value_of(wj_fields(&d).serial_number), 1234u);
             EXPECT_STREQ(wj_fields(&d).ident_text, "WJ,WJ-860X,1234,2.1");
         }},
        {KZ7391_TYPE, "*IDN WJ,WJ-860X,1234,2.1", 0x80, [](device&) {}},
        {KZ7391_TYPE, "*IDN WJ,KZ7391", 0,
         [](device& d) { EXPECT_STREQ(wj_fields(&d).ident_text, "WJ,KZ7391"); }},
        {KZ7391_TYPE, "frq10;det2", 0, [](device& d) { EXPECT_EQ(value_of(d.current_vfo.frequency), 0u); }},
        {KZ7391_TYPE, "FRG 0.5,3000;BWL 0.0003,0.003,0.015;VBL 0.001", 0x80,
         [](device& d) {
             EXPECT_EQ(wj_device_word(&d, WJ_FREQ_MIN_AT), 500000u);
             // 3000 MHz is 3000000000 Hz, which fits an unsigned 32-bit word but not a signed one.
             EXPECT_EQ(wj_device_word(&d, WJ_FREQ_MAX_AT), 3000000000u);
             EXPECT_EQ(wj_device_byte(&d, WJ_BANDWIDTH_COUNT_AT), 3);
             EXPECT_EQ(wj_device_word(&d, WJ_BANDWIDTH_LIST_AT + 8), 15000u);
             EXPECT_EQ(wj_device_byte(&d, WJ_VIDEO_COUNT_AT), 1);
             EXPECT_EQ(wj_device_word(&d, WJ_VIDEO_LIST_AT), 1000u);
         }},
        {KZ7393_TYPE, "AGC0;FLT2;ANL5;RFS1;DEC3;FSM4,1,2,3;BDR0.02", 0x2080,
         [](device& d) {
             const BYTE* r = reinterpret_cast<const BYTE*>(&d.current_vfo);
             EXPECT_EQ(value_of(d.current_vfo.agc), 2) << "type 86's own AGC codes";
             EXPECT_EQ(r[102], 0x85);
             EXPECT_EQ(r[103], 0x43);
             EXPECT_EQ(r[98], 2);
             EXPECT_EQ(r[101], 3);
             EXPECT_EQ(wj_vfo_get(d.current_vfo, 104, 2), 20000);
         }},
        {WJ8654_TYPE, "AGC0;VBS3;VBM2;SAO0;SPK3", 0x2280,
         [](device& d) {
             // The same "AGC0" gives 1 here and 2 on the KZ-7393 above, because the code table
             // depends on the model.
             EXPECT_EQ(value_of(d.current_vfo.agc), 1);
             EXPECT_EQ(reinterpret_cast<const BYTE*>(&d.current_vfo)[97], 0x22);
             EXPECT_EQ(wj_vfo_get(d.current_vfo, 76, 2), 1);
             EXPECT_EQ(wj_vfo_get(d.current_vfo, WJ_VFO_SPEAKER_BITS, 2), 0x400);
         }},
        {KZ7391_TYPE, "CTL0;MUT1;INC 25.000;BFO -1.5", 0x220484,
         [](device& d) {
             EXPECT_EQ(value_of(wj_fields(&d).control_mode_a), 0);
             EXPECT_EQ(value_of(wj_fields(&d).mute_state), 255);
             // Step and BFO offset come in kHz, unlike the frequency: 25.000 is 25000 Hz and -1.5
             // is -1500 Hz. The offset must be read back as signed.
             EXPECT_EQ(value_of(d.current_vfo.step), 25000u);
             EXPECT_EQ(wj_vfo_get(d.current_vfo, WJ_VFO_BFO_HZ, 2, true), -1500);
         }},
        {KZ7391_TYPE, "RCL 12,0,7.100000,1,5,48,90,2,700,30", 0x412DA3,
         [](device& d) {
             // A recalled memory lands in requested_vfo, whereas "FRQ" writes to current_vfo.
             const scan_vfo_record& r = d.requested_vfo;
             EXPECT_EQ(value_of(r.channel_number), 12);
             EXPECT_EQ(value_of(r.frequency), 7100000u);
             EXPECT_EQ(value_of(r.modulation), MOD_LSB);
             EXPECT_EQ(wj_vfo_get(r, WJ_VFO_BANDWIDTH_HZ, 4), 3200);
         }},
        {KZ7391_TYPE, "*OPT 3,4;#CSN 99;*RSR 2", 0x1000080,
         [](device& d) {
             EXPECT_EQ(value_of(wj_fields(&d).option_values[1]), 4);
             EXPECT_EQ(value_of(wj_fields(&d).serial_number), 99u);
             EXPECT_EQ(value_of(wj_fields(&d).rsr_value), 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Clears the tuned record and, below, the reply bits, so a row cannot pass on values from
        // the row before. The driver's own fields and the reported lists are kept.
        std::memset(&dev_.current_vfo, 0, sizeof dev_.current_vfo);
        dev_.Type = c.type;
        dev_.link_control_1 = 0;
        wj860x_parse_reply(&dev_, c.line);
        EXPECT_EQ(value_of(dev_.link_control_1), c.bits);
        c.check(dev_);
    }
}

// A bandwidth number naming no reported entry, and lists longer than the record holds, leave
// what is stored alone and read nothing past their end.
TEST_F(Wj860xDevice, BandwidthNumbersAndListsStayInsideTheReportedList) {
    SetBandwidths({300, 3000, 15000});
    // A known bandwidth to start from, so that a number wrongly looked up would show as a change.
    wj_vfo_set(&dev_.current_vfo, WJ_VFO_BANDWIDTH_HZ, 4, 3000);
    // Entries count from 1 and three are reported, so 4 and 0 lie just outside either end; 200 and
    // -1 lie further out.
    for (const char* line : {"BWS 4", "BWA 0", "BWS 200", "BWA -1"}) {
        SCOPED_TRACE(line);
        wj860x_parse_reply(&dev_, line);
        EXPECT_EQ(wj_vfo_get(dev_.current_vfo, WJ_VFO_BANDWIDTH_HZ, 4), 3000);
    }
    wj860x_parse_reply(&dev_, "BWS 3");
    EXPECT_EQ(wj_vfo_get(dev_.current_vfo, WJ_VFO_BANDWIDTH_HZ, 4), 15000);
    // Number 3 is the third entry, stored as index 2.
    EXPECT_EQ(value_of(dev_.current_vfo.bandwidth), 2);
    wj860x_parse_reply(&dev_, "BWC 0.0003");
    EXPECT_EQ(value_of(dev_.current_vfo.bandwidth), 0);
    wj860x_parse_reply(&dev_, "BWC 0.0004");
    EXPECT_EQ(value_of(dev_.current_vfo.bandwidth), 3) << "absent: the count";

    std::string list = "VBL ";
    // Twenty values, four more than the list holds, with a further tag behind them to show that
    // the surplus is read past and not taken for the end of the line.
    for (int i = 1; i <= 20; ++i)
        list += std::to_string(i) + (i < 20 ? "," : ";FRQ 7");
    wj860x_parse_reply(&dev_, list.c_str());
    EXPECT_EQ(wj_device_byte(&dev_, WJ_VIDEO_COUNT_AT), 16);
    // Entry 16 sits at offset 15 * 4 = 60 and holds 16 MHz in Hz.
    EXPECT_EQ(wj_device_word(&dev_, WJ_VIDEO_LIST_AT + 60), 16000000u);
    // An overrun would show here: 17 MHz is 0x01036640 in Hz, whose low byte 0x40 is not zero.
    EXPECT_EQ(wj_device_byte(&dev_, WJ_FREQ_MIN_AT), 0) << "the seventeenth value is not stored";
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 7000000u) << "the next tag is still read";
}

TEST_F(Wj860xDevice, TuningRecordsBecomeExactLinesPerModel) {
    // Volume 45 is held at 30, and the WJ-8604 gets no volume command. Index 1 is sent as "BWS2".
    // Index 7 is past the three entries and falls back to index 0, which the cleared record
    // already holds, so that row has no "BWS".
    struct Case {
        BYTE type;
        BYTE volume;
        BYTE index;
        const char* line;
    } cases[] = {
        {KZ7391_TYPE, 45, 1, "VOL30;BWS2;FRQ14.2;SAO1;SGV?\n"},
        {WJ8604_TYPE, 45, 1, "BWS2;FRQ14.2;SAO1;SGV?\n"},
        {KZ7393_TYPE, 20, 7, "VOL20;FRQ14.2;SGV?\n"},
        {WJ8654_TYPE, 20, 2, "VOL20;BWS3;FRQ14.2;SAO1;SGV?\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        dev_.Type = c.type;
        SetBandwidths({300, 3000, 15000});
        // An empty record makes the first call send its differences; without this, values left by
        // the previous model would suppress commands.
        std::memset(&dev_.current_vfo, 0, sizeof dev_.current_vfo);
        dev_.current_vfo.squelch_level = 100;
        wj_vfo_set(&dev_.current_vfo, 76, 2, 1);
        scan_vfo_record r = Vfo(14200000, MOD_FM);
        r.volume = c.volume;
        r.flags = 0x200;
        r.bandwidth = c.index;
        wj860x_apply_vfo(&dev_, &r);
        EXPECT_EQ(Line(), c.line);
        scan_vfo_record again = r;
        // The first call stored what it sent in current_vfo, so the comparison finds no
        // difference, although the receiver has not answered.
        wj860x_apply_vfo(&dev_, &again);
        EXPECT_EQ(Line(), "") << "an equal record sends nothing";
        EXPECT_EQ(value_of(wj_fields(&dev_).command_size_mark), 1);
    }
    // An index past the reported list goes out as the first entry.
    dev_.current_vfo.bandwidth = 1;
    scan_vfo_record past = dev_.current_vfo;
    past.bandwidth = 9;
    wj860x_apply_vfo(&dev_, &past);
    EXPECT_EQ(Line(), "BWS1;SGV?\n");
    // The corrected index is stored, not the 9 that was asked for, so the record agrees with the
    // "BWS1" that was sent.
    EXPECT_EQ(value_of(dev_.current_vfo.bandwidth), 0);
    // CW carries its BFO offset in kHz; the range the receiver reported limits the frequency.
    dev_.Type = KZ7393_TYPE;
    wj_set_device_word(&dev_, WJ_FREQ_MIN_AT, 500000);
    wj_set_device_word(&dev_, WJ_FREQ_MAX_AT, 30000000);
    // The copy differs from the tuned record in mode, frequency and offset, and just these appear
    // in the line. 40 MHz is cut to the reported maximum, giving "FRQ30".
    scan_vfo_record cw = dev_.current_vfo;
    cw.modulation = MOD_CW;
    cw.frequency = 40000000;
    wj_vfo_set(&cw, WJ_VFO_BFO_HZ, 2, -1500);
    wj860x_apply_vfo(&dev_, &cw);
    EXPECT_EQ(Line(), "BFO-1.5;DET3;FRQ30;SGV?\n");
}

TEST_F(Wj860xDevice, StatusPhasesAskWhatEachModelHas) {
    // Each phase asks for one group and returns the phase to use next; 5 leads back to 0. Phase
    // 255 asks for the full status in one line and returns itself. A phase without a group, such
    // as 9, writes nothing and comes back unchanged.
    struct Case {
        BYTE type;
        BYTE phase;
        const char* line;
        BYTE next;
    } cases[] = {
        {KZ7391_TYPE, 0, "SGV?", 1},
        {KZ7391_TYPE, 1, "FRQ?;DET?;AFC?;AGC?;REF?;SQL?", 2},
        {WJ8604_TYPE, 1, "FRQ?;DET?;AFC?;AGC?", 2},
        {KZ7393_TYPE, 3, "ATN?;BFO?;BWA?;COR?;ANL?;BDR?;RFS?", 4},
        {WJ8654_TYPE, 3, "ATN?;BFO?;BWA?;COR?", 4},
        {KZ7391_TYPE, 5, "BWC?;SQL?;VOL?;SAO?;VBS?;VBM?", 0},
        {WJ8604_TYPE, 5, "BWC?;SAO?;VBS?;VBM?", 0},
        {KZ7393_TYPE, 5, "BWC?;SQL?;FLT?;FSM?;DEC?;VOL?", 0},
        {WJ8604_TYPE, 255, "FRQ?;DET?;AFC?;AGC?;ATN?;BFO?;BWS?;COR?;SAO?;VBS?;VBM?", 255},
        {KZ7393_TYPE, 255,
         "FRQ?;DET?;AFC?;AGC?;ATN?;BFO?;BWS?;COR?;REF?;SQL?;ANL?;BDR?;FLT?;FSM?;DEC?;RFS?;VOL?", 255},
        {KZ7391_TYPE, 9, "", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        dev_.Type = c.type;
        // The query is written to the command line buffer and transmit_index gives its length, so
        // it must start at zero for each row.
        dev_.transmit_index = 0;
        EXPECT_EQ(wj860x_status_query(&dev_, c.phase), c.next);
        EXPECT_EQ(std::string(device_cmd_line(&dev_), dev_.transmit_index), c.line);
    }
}

TEST_F(Wj860xDevice, FrequencyChecksFollowTheModel) {
    // A result of 1 means the frequency was out of range and replaced by 400 MHz. The upper limit
    // itself is still accepted, as the two WJ-8654 rows show. 500 kHz passes on the KZ-7393 but
    // not on the KZ-7391.
    struct Case {
        BYTE type;
        DWORD frequency;
        WORD result;
        DWORD after;
    } cases[] = {
        {WJ8654_TYPE, 2400000001u, 1, 400000000u}, {WJ8654_TYPE, 2400000000u, 0, 2400000000u},
        {KZ7393_TYPE, 500000, 0, 500000},          {KZ7391_TYPE, 500000, 1, 400000000u},
        {WJ8604_TYPE, 20000000, 0, 20000000},      {KZ7398_TYPE, 3000000001u, 1, 400000000u},
    };
    for (const Case& c : cases) {
        dev_.Type = c.type;
        DWORD frequency = c.frequency;
        EXPECT_EQ(wj860x_check_frequency(&dev_, nullptr, &frequency), c.result) << c.frequency;
        EXPECT_EQ(frequency, c.after);
    }
}

TEST_F(Wj860xDevice, SweepDataStepsThroughTheRangeAndAdaptsThePoll) {
    scan_vfo_record& request = dev_.requested_vfo;
    // The span of 100 kHz in steps of 25 kHz makes four points, the number a poll is expected to
    // bring.
    request.low_limit = 100000000;
    request.high_limit = 100100000;
    request.step = 25000;
    wj_fields(&dev_).poll_interval_ms = 150;
    // Position and interval carry over from row to row. Four points move the position by 4 * 25000
    // to the upper limit. One point out of four stretches the poll to 100 * 4 / 1 = 400 ms, and an
    // answer without points adds a tenth, giving 440.
    struct Case {
        const char* line;
        int points;
        DWORD position_after;
        DWORD interval_after;
    } cases[] = {
        // The restart flag without a position yet stores nothing.
        {"SSD 1,60,70", 0, 0, 100},
        // 'R' puts the position at the start: four points, the poll aims at four.
        {"SSD 0,R0,60,70,80,90", 4, 100100000, 100},
        // Fewer points than wanted lengthen the poll; the next tag ends the list.
        {"SSD 0,R0,60;FRQ 100", 1, 100025000, 400},
        {"SSD 0", 0, 100025000, 440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        wj860x_parse_reply(&dev_, c.line);
        // The sweep position is kept in the four bytes at offset 8 of the requested record.
        EXPECT_EQ(DWORD(wj_vfo_get(request, 8, 4)), c.position_after);
        EXPECT_EQ(value_of(wj_fields(&dev_).poll_interval_ms), c.interval_after);
    }
    const char* cursor = "0,R0,20,200";
    // Called directly, the reader returns the number of points it took, or -1 when the leading
    // restart flag is 1, even if a position and a value follow.
    EXPECT_EQ(wj_parse_sweep_data(&dev_, &cursor), 2);
    cursor = "1,R0,5";
    EXPECT_EQ(wj_parse_sweep_data(&dev_, &cursor), -1);
    // A monitor's record has no step: the poll stays as it was, nothing divides by it.
    request.step = 0;
    // An unusual number, so that a recalculated interval could not be mistaken for it.
    wj_fields(&dev_).poll_interval_ms = 777;
    cursor = "0,R0,20";
    EXPECT_EQ(wj_parse_sweep_data(&dev_, &cursor), 1);
    EXPECT_EQ(value_of(wj_fields(&dev_).poll_interval_ms), 777u);
}

// Damaged and overlong lines are dropped whole; ESC and a status byte ask the registers.
TEST_F(Wj860xDevice, FramingDropsDamagedLinesAndAnswersServiceRequests) {
    Reply("FRQ 7.0");
    // The line error hits one character in the middle, yet the whole line must go. Keeping the
    // rest would tune the record to a wrong 7.0 or 7.05 MHz.
    Reply("5", 0x200);
    Reply("\n");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 0u);
    // Longer than a line may be. The line after it must still be read, so the overflow state has
    // to end at the line feed.
    Reply(std::string(600, 'X') + "\n");
    // The control bytes 0x06 and 0x15 are skipped inside a line and do not damage the number
    // before them.
    Reply("FRQ 7.0\x06\x15\n");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 7000000u);
    // ESC and the byte behind it form a service request outside the line text, so no line feed is
    // needed to set off the query.
    Reply("\x1b\x21");
    EXPECT_EQ(Line(), "*ESR?;*RSR?\n");
    // The value 8 in this register makes the driver ask for the four detail registers.
    Reply("*ESR 8\n");
    EXPECT_EQ(Line(), "DER?;LOR?;DPR?;DVR?\n");
    Reply("DER 5;LOR 1\n");
    EXPECT_EQ(value_of(wj_fields(&dev_).der_value), 5);
    // Clears the stored register values, so an old result is not reported again.
    EXPECT_EQ(Op(DRV_CLEAR_BITE), 0);
    EXPECT_EQ(value_of(wj_fields(&dev_).der_value), 0);
    EXPECT_EQ(value_of(wj_fields(&dev_).lor_value), 0);
}

// A receiver whose identification has too few fields is asked again, and never opens.
TEST_F(Wj860xDevice, AShortIdentificationStartsTheOpenAgain) {
    ASSERT_EQ(Op(DRV_OPEN), 0);
    ASSERT_TRUE(RunUntilSent("*RST;*CLS;*ESE0;OPR1;*IDN?", 20));
    // Two fields are too few, as the serial number would be the third. The driver goes back to its
    // first line instead of on to "FRG?".
    Reply("*IDN WJ,KZ7391\n");
    EXPECT_TRUE(RunUntilSent("*RST;*CLS;*ESE0;OPR1;*IDN?", 20));
    Reply("*IDN WJ,KZ7391,77,1.0\n");
    EXPECT_TRUE(RunUntilSent("FRG?", 20));
    EXPECT_EQ(value_of(wj_fields(&dev_).serial_number), 77u);
}

// Mute sends 0 and unmuting the level; a model without volume refuses it.
TEST_F(Wj860xDevice, MuteTurnsTheReceiverDownAndUpWhereItHasAVolume) {
    // The level to return to and the tuned volume start out equal. Muting must leave the level
    // alone, since unmuting sends it again.
    wj_fields(&dev_).volume_level = 25;
    dev_.current_vfo.volume = 25;
    EXPECT_EQ(OpValue(DRV_SET_MUTE, 1), 0);
    EXPECT_EQ(Op(DRV_GET_VOLUME), 0);
    // The line is checked after a scan poll has run, and it holds the volume command alone,
    // without a status query.
    wj860x_scan_poll(&dev_, nullptr);
    EXPECT_EQ(Line(), "VOL0\n");
    EXPECT_EQ(OpValue(DRV_SET_MUTE, 0), 0);
    wj860x_scan_poll(&dev_, nullptr);
    EXPECT_EQ(Line(), "VOL25\n");
    dev_.Type = WJ8604_TYPE;
    EXPECT_EQ(OpValue(DRV_SET_MUTE, 1), SCAN_E_NOT_SUPPORTED);
}

// A memory read on a model whose status query asks no squelch ends on the frequency.
TEST_F(Wj860xDevice, MemoryReadsEndOnEveryModel) {
    for (BYTE type : {KZ7391_TYPE, WJ8604_TYPE, KZ7393_TYPE, WJ8654_TYPE}) {
        SCOPED_TRACE(int(type));
        dev_.Type = type;
        scan_vfo_record read = Vfo(0);
        read.channel_number = 5;
        ASSERT_EQ(Op(DRV_MEM_READ, &read), 0);
        // A search from the back limited to position 0 tests whether the line starts with this
        // text; more may follow it.
        EXPECT_EQ(Line().rfind("RCE5;*OPC?\n", 0), 0u);
        // The recall must be reported complete before the driver reads the status; otherwise it
        // could take the settings from before the recall.
        Reply("*OPC 1\n");
        Run(2);
        // Discards the status query, whose text differs by model and is checked in the phase test.
        Line();
        // Models that ask for the squelch in their status end the read on "SQL"; the others would
        // wait for it in vain, so they end on "FRQ".
        Reply(wj860x_model_of(&dev_).ref_sql_status ? "FRQ 7.0;SQL 40\n" : "FRQ 7.0;DET 1\n");
        EXPECT_TRUE(RunUntilIdle(10));
        EXPECT_EQ(value_of(dev_.current_vfo.frequency), 7000000u);
    }
}

TEST_F(Wj860xDevice, ControlCommandsFollowTheModel) {
    // Values 11 to 13 choose a reference, sent as the value minus 10: 13 gives "REF3". A control
    // the model does not have still returns 0 and sends nothing.
    struct Case {
        BYTE type;
        DWORD value;
        const char* line;
    } cases[] = {
        {KZ7391_TYPE, 13, "REF3\n"}, {KZ7393_TYPE, 12, "REF2\n"}, {KZ7393_TYPE, 13, ""},
        {WJ8604_TYPE, 11, ""},       {WJ8654_TYPE, 20, "ATD\n"},  {KZ7393_TYPE, 21, ""},
        {WJ8604_TYPE, 9, "CTL2\n"},
    };
    for (const Case& c : cases) {
        dev_.Type = c.type;
        EXPECT_EQ(OpValue(DRV_CONTROL, c.value), 0);
        EXPECT_EQ(Line(), c.line) << int(c.type) << " " << c.value;
    }
    // Control 22 turns remote operation off and sets flag 0x800; 28 turns it on again.
    EXPECT_EQ(OpValue(DRV_CONTROL, 22), 0);
    EXPECT_EQ(wj_remote_enabled(&dev_), 0);
    EXPECT_NE(value_of(dev_.Flags) & 0x800u, 0u);
    EXPECT_EQ(OpValue(DRV_CONTROL, 28), 0);
    EXPECT_EQ(wj_remote_enabled(&dev_), 255);
}

// ---- KZ-7398 --------------------------------------------------------------------------------

class Kz7398Device : public DriverRingTest {
protected:
    Kz7398Device() : DriverRingTest(KZ7398_TYPE, kz7398_driver_proc) {}
    void SetUp() override {
        DriverRingTest::SetUp();
        // Two ways in for received data: the block callback takes announced audio out of a read,
        // and the receive handler works through the bytes that reach the ring.
        port_set_receive_callbacks(slot_, kz7398_receive, kz7398_stream_block, &dev_);
        port_set_wave_callback(slot_, &Kz7398Device::Sink, this);
    }
    // The callback has no object of its own, so the fixture comes in as the context. Data is
    // appended, because one announced block may arrive in several pieces.
    static void Sink(void* context, const BYTE* data, DWORD length, DWORD rate, DWORD bits, DWORD) {
        auto* self = static_cast<Kz7398Device*>(context);
        self->audio_.append(reinterpret_cast<const char*>(data), length);
        self->rate_ = rate;
        self->bits_ = bits;
    }
    std::string Line() {
        std::string bytes;
        for (WORD item : SentItems())
            bytes += char(item & 0xFF);
        return bytes;
    }
    std::string audio_;
    DWORD rate_ = 0;
    DWORD bits_ = 0;
};

TEST_F(Kz7398Device, AnnouncedAudioReachesTheSinkAndNeverTheLine) {
    std::string block;
    // Two of three bytes are a line feed or ESC, which would end a line or start a service request
    // if they slipped into the line code. Zero bytes occur too, as at i = 512, so lengths must be
    // used and not terminators.
    for (int i = 0; i < 800; ++i)
        block += char(i % 3 == 0 ? 10 : i % 3 == 1 ? 27 : i & 0xFF);
    // The audio starts right behind the comma and ends by count, not by a line feed. The text
    // after the 800 bytes continues the same line.
    Reply("\rAUD 0,0800," + block + "FRQ 7.0\n");
    EXPECT_EQ(audio_, block);
    EXPECT_EQ(rate_, 8000u);
    EXPECT_EQ(bits_, 8u);
    EXPECT_EQ(value_of(wj_fields(&dev_).esc_pending), 0);
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 7000000u);
    EXPECT_EQ(Line(), "") << "no audio byte was taken for a service request";

    // The block callback takes a read's audio before it reaches the ring.
    audio_.clear();
    // Just the announcement: four audio bytes are now outstanding for the block callback.
    Reply("AUD 1,0004,");
    const BYTE bytes[] = {1, 2, 3, 4, 'F', 'R'};
    // Six bytes are offered and four taken. The return value tells the port how many to keep from
    // the ring, so 'F' and 'R' stay line text.
    EXPECT_EQ(kz7398_stream_block(nullptr, &dev_, bytes, sizeof bytes), 4u);
    EXPECT_EQ(audio_, std::string("\x01\x02\x03\x04"));
    // With the count used up, the same bytes are ordinary text and none are taken.
    EXPECT_EQ(kz7398_stream_block(nullptr, &dev_, bytes, sizeof bytes), 0u);
}

// A whole "AUD" line with text behind its count still announces that many audio bytes.
TEST_F(Kz7398Device, AnAudioReplyWithTrailingTextKeepsItsCount) {
    Reply("AUD 1,3,junk\n");
    // The count of 3 starts after the line feed of the announcement, so "junk" is not audio. These
    // three bytes are, although they begin with a line feed and an ESC.
    Reply(std::string("\n\x1b\x01", 3) + "FRQ 9.0\n");
    EXPECT_EQ(audio_, std::string("\n\x1b\x01", 3));
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 9000000u);
    EXPECT_EQ(value_of(wj_fields(&dev_).esc_pending), 0);
}

TEST_F(Kz7398Device, AnEmptyAudioReplyLetsTheLineGoOn) {
    // With a count of zero there is nothing to wait for, and the tags behind the comma belong to
    // the line.
    Reply("AUD 0,0000,;FRQ 8.0;AGC0\n");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 8000000u);
    EXPECT_EQ(value_of(dev_.current_vfo.agc), 2);
    EXPECT_TRUE(audio_.empty());
}

TEST_F(Kz7398Device, OddPhasesSwitchTheRoutingAndAskForAudio) {
    // The steps depend on each other. Control 23 turns the audio on: the next odd phase sends the
    // routing "AUS1,8,8" once, and the one after that asks "AUD?". Control 24 takes it back in the
    // same way, after which phase 7 asks for ordinary settings again. Even phases keep their
    // queries throughout.
    struct Step {
        DWORD control; // 0: none
        BYTE phase;
        const char* line;
    } steps[] = {
        {0, 1, "SGV?"},
        {23, 1, "AUS1,8,8"},
        {0, 3, "AUD?"},
        {0, 2, "FRQ?;DET?;AFC?;AGC?;SQL?"},
        {24, 5, "AUS0,8,8"},
        {0, 7, "ATN?;BFO?;BWA?;ANL?;RFS?"},
        {0, 10, "BWC?;FLT?;FSM?;DEC?;SQL?"},
        {0, 255, "FRQ?;DET?;AFC?;AGC?;ATN?;BFO?;BWS?;ANL?;FLT?;FSM?;DEC?;RFS?;SQL?;VOL?"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.line);
        if (s.control != 0) {
            EXPECT_EQ(OpValue(DRV_CONTROL, s.control), 0);
        }
        dev_.transmit_index = 0;
        kz7398_status_query(&dev_, s.phase);
        EXPECT_EQ(std::string(device_cmd_line(&dev_), dev_.transmit_index), s.line);
    }
    // Over GPIB the stream is refused.
    dev_.ConnectType = 4;
    EXPECT_EQ(OpValue(DRV_CONTROL, 23), SCAN_E_NOT_SUPPORTED);
    // Control 24 had cleared this flag in the steps above, and the refused request must leave it
    // clear.
    EXPECT_EQ(value_of(dev_.Flags) & KZ7398_FLAG_AUDIO, 0u);
}

// A VFO write ends only once the full status is in; without "AFC" it asks again, and a status
// that stays incomplete ends the write as given up after its tries.
TEST_F(Kz7398Device, AVfoWriteEndsOnTheCompletionMask) {
    scan_vfo_record w = Vfo(14200000, MOD_USB);
    ASSERT_EQ(Op(DRV_VFO_WRITE, &w), 0);
    // Lets the write send its commands and its first status query, which the next line discards.
    Run(101);
    Line();
    // Stops one short of the limit, so that the complete status below still arrives in time to end
    // the write normally.
    for (int i = 0; i < DEVICE_ASK_TRIES - 1; ++i) {
        Reply("FRQ 14.2;DET 5;ATN 0;BFO 0;BWS 1;AGC 1\n");
        Run(1);
        // Six of the seven replies are in, but the write waits in this state until "AFC" is there
        // as well.
        EXPECT_EQ(value_of(dev_.driver_state), 82) << "no AFC yet";
        Run(1);
        EXPECT_NE(Line().find("FRQ?;DET?;AFC?"), std::string::npos) << "asked again";
    }
    Reply("FRQ 14.2;DET 5;ATN 0;BFO 0;BWS 1;AGC 1;AFC 0\n");
    EXPECT_TRUE(RunUntilIdle(5));

    ASSERT_EQ(Op(DRV_VFO_WRITE, &w), 0);
    Run(101);
    Line();
    // The same incomplete status for the full number of tries; the last one ends the write without
    // a further query.
    for (int i = 0; i < DEVICE_ASK_TRIES; ++i) {
        Reply("FRQ 14.2;DET 5;ATN 0;BFO 0;BWS 1;AGC 1\n");
        Run(1);
        Run(1);
        Line();
    }
    EXPECT_EQ(value_of(dev_.driver_state), 0) << "given up";

    ASSERT_EQ(Op(DRV_VFO_WRITE, &w), 0);
    // A stop must also end a write that is still waiting for its status.
    EXPECT_EQ(Op(DRV_STOP), 0);
    EXPECT_EQ(value_of(dev_.driver_state), 0);
}

// During a scan a query unanswered for a second is given up and the polling goes on; a
// command arriving behind an unanswered query waits for it at most half a second.
TEST_F(Kz7398Device, UnansweredQueriesAreGivenUp) {
    scan_engine engine;
    std::memset(&engine, 0, sizeof engine);
    engine.mode = 5;
    dev_.ObsReqd = 1;
    Run(100);
    kz7398_scan_poll(&dev_, &engine);
    EXPECT_EQ(Line(), "SGV?\n");
    // Far less than the second after which an unanswered query is dropped, so the poll has to hold
    // back.
    Run(60);
    kz7398_scan_poll(&dev_, &engine);
    EXPECT_EQ(Line(), "") << "the reading is still awaited";
    Run(1000);
    kz7398_scan_poll(&dev_, &engine);
    EXPECT_EQ(Line(), "SGV?\n") << "given up, the next phase";

    // The rest of the test needs a query still open; with none, the read would go out at once.
    ASSERT_NE(value_of(wj_fields(&dev_).reply_pending), 0);
    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(Op(DRV_VFO_READ, &read), 0);
    EXPECT_EQ(Line(), "") << "waits for the pending answer";
    // 400 ms is inside the half second the command waits, and the 200 ms below take it past that
    // limit.
    Run(400);
    EXPECT_EQ(Line(), "");
    Run(200);
    EXPECT_NE(Line().find("FRQ?;DET?;AFC?"), std::string::npos) << "no longer than 500 ms";
    EXPECT_EQ(Op(DRV_STOP), 0);
}

// The wake-up goes out as DC4, a pause and LF before the identification.
TEST_F(Kz7398Device, OpenWakesTheReceiverFirst) {
    ASSERT_EQ(Op(DRV_OPEN), 0);
    Run(10);
    const std::vector<WORD> items = SentItems();
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0], 0x14);
    EXPECT_EQ(items[1], WORD(PORT_ITEM_KIND_PAUSE << 8 | 10));
    // An item carries its kind in the high byte and its value in the low one, so this is a pause
    // of 10. The item after it is masked to compare the data byte alone.
    EXPECT_EQ(items[2] & 0xFF, 10);
    Reply("*IDN WJ,KZ7398,5,1\n");
    // The identification is accepted with four fields. The setup line also switches the audio
    // routing off, so the receiver starts without a stream.
    EXPECT_TRUE(RunUntilSent("*RST;*CLS;*ESE0;OPR1;AUS0,8,8;FRG?", 5));
}

} // namespace
