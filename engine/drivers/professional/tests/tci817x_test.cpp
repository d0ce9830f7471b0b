// The TCI 8173/8174 receiver and pan display drivers on a played port: framing, replies,
// one-command tuning, the status poll, the open sequences, pan frames, pacing and the store.
#include "drivers/professional/tci817x.h"

#include "core/port_layer.h"
#include "drivers/aor_uniden/aor_common.h"
#include "testing/driver_ring_fixture.h"
#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Plays receiver and pan display traffic through the two driver procedures and compares fields,
// return codes and outgoing bytes. Two fixtures open a device on the shared port ring: a receiver
// at address 1 and a pan display set to rate 10. Replies are fed in as text and leave their
// results in the device record, with link_control_1 gathering the reply bits. Tuning and polling
// are checked as exact command strings. The open and BITE tests go step by step, because the
// driver sends its next command after the previous one is answered.
class TciDevice : public DriverRingTest {
protected:
    explicit TciDevice(BYTE type = TCI8174_TYPE) : DriverRingTest(type, tci817x_driver_proc) {}
    void SetUp() override {
        DriverRingTest::SetUp();
        dev_.Address = 1;
        ASSERT_EQ(Op(DRV_OPEN), 0);
        Op(DRV_STOP); // the open sequence is played where a test wants it
        // Takes whatever the open has put out so far, so that a test's first Sent() holds just its
        // own commands.
        Sent();
    }
    tci817x_area& Tci() { return tci817x_fields(&dev_); }
};

TEST_F(TciDevice, CommandsAreFramedWithTheAddressLetter) {
    tci817x_command(&dev_, "qr");
    // The address becomes a letter counted from 'A': 1 gives 'A' and 3 gives 'C'. Two blanks stand
    // before the closing brace.
    EXPECT_EQ(Sent(), "{Aqr  }");
    EXPECT_EQ(Tci().awaiting_reply, 255);
    dev_.Address = 3;
    tci817x_command(&dev_, "f10000000");
    EXPECT_EQ(Sent(), "{Cf10000000  }");
}

TEST_F(TciDevice, RepliesOfThisAddressSetTheirFieldsOthersAreIgnored) {
    struct Case {
        const char* line;
        DWORD bits;
    } cases[] = {
        {"{!Bsf14200000}", 0}, // another address
        {"{?Asf14200000}", 0}, // not a reply
        {"{!Asf14200000}", TCI_REPLY_FREQUENCY},
        {"{!Asr82}", TCI_REPLY_SIGNAL | TCI_REPLY_READING},
        {"{!Asp", 0},           // too short for a line
        {"{!Asp3<024a10}", 0},  // 'p' item one character short
        {"{!Asp3<0244a1Z}", 0}, // not hex
        {"{!Asi-0150}", TCI_REPLY_BFO},
        {"{!AsV123}", TCI_REPLY_VOLUME},
        {"{!Ast045}", TCI_REPLY_THRESHOLD},
        {"{!Asx012}", TCI_REPLY_ATTENUATION},
        {"{!Asb0!!}", TCI_REPLY_BITE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Cleared for each line, since the bits would otherwise pile up. The fields are left
        // alone, which lets the checks after the loop see what the accepted lines stored.
        dev_.link_control_1 = 0;
        Reply(c.line);
        EXPECT_EQ(value_of(dev_.link_control_1), c.bits);
    }
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 14200000u);
    EXPECT_EQ(std::int16_t(aor_vfo_word(dev_.current_vfo, TCI_VFO_BFO_HZ)), -150);
    EXPECT_EQ(value_of(dev_.current_vfo.volume), 123);
    // The stored level runs against the reported threshold: 045 becomes 127 - 45 = 82.
    EXPECT_EQ(value_of(dev_.current_vfo.squelch_level), 127 - 45);
    EXPECT_NE(value_of(dev_.Flags) & TCI_DEVICE_FLAG_NEW_BITE, 0u);

    // A full 'p': USB, 2400 Hz, m code 2, AGC 1, attenuation 0x4a, threshold 0x10.
    Reply("{!Asp3;0234a10}");
    EXPECT_EQ(value_of(dev_.current_vfo.modulation), MOD_USB);
    // The two characters ";0" name the bandwidth, here index 4 in USB, which is 2400 Hz. Tuning
    // sends the same pair for that index and mode.
    EXPECT_EQ(value_of(dev_.current_vfo.bandwidth), 4);
    EXPECT_EQ(aor_vfo_dword(dev_.current_vfo, TCI_VFO_BANDWIDTH_HZ), 2400u);
    EXPECT_EQ(value_of(dev_.current_vfo.agc), 1);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&dev_.current_vfo)[TCI_VFO_RF_ATTENUATION], 0x4a);
    // The last two hex digits are dB below zero, so 0x10 = 16 is kept as -16.
    EXPECT_EQ(value_of(Tci().squelch_threshold), -16);
    // An unknown bandwidth character leaves the bandwidth as it was.
    Reply("{!Asp3X024A10}");
    EXPECT_EQ(value_of(dev_.current_vfo.bandwidth), 4);

    // Acknowledgements match the last command's letter.
    tci817x_command(&dev_, "f01000000");
    Reply("{!Aaf01000000}"); // the receiver echoes the command it took
    EXPECT_NE(value_of(dev_.link_control_1) & TCI_REPLY_ACK, 0u);
    Reply("{!Aag  }");
    // The last command was 'f', so an acknowledgement for 'g' counts as refused. It also has to
    // take back the ACK bit set just before, as link_control_1 is not cleared in between.
    EXPECT_EQ(value_of(dev_.link_control_1) & (TCI_REPLY_ACK | TCI_REPLY_REFUSED), TCI_REPLY_REFUSED);
}

TEST_F(TciDevice, SignalReadingsAndTheSquelchThreshold) {
    // A reading is two hex digits of dB below 0 dBm, and the signal is 130 minus that number: "50"
    // is 80, so 130 - 80 = 50. The squelch opens when the negated reading is at or above the
    // threshold, equality included.
    struct Case {
        std::int16_t threshold;
        const char* reading;
        BYTE signal;
        BYTE open;
    } cases[] = {
        {-127, "82", 0, 255},   // -130 dBm: squelch off opens on anything
        {-127, "00", 130, 255}, // 0 dBm
        {-127, "ff", 0, 255},   // beyond -130 is held there
        {-60, "50", 50, 0},     // -80 dBm below a -60 dBm threshold
        {-60, "3C", 70, 255},   // at the threshold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reading);
        Tci().squelch_threshold = c.threshold;
        Reply(std::string("{!Asr") + c.reading + "}");
        EXPECT_EQ(value_of(dev_.signal), c.signal);
        EXPECT_EQ(value_of(dev_.squelch_open), c.open);
    }
}

TEST_F(TciDevice, TuningSendsOneCommandPerCallUntilTheReceiverMatches) {
    scan_vfo_record request = Vfo(14200000, MOD_USB);
    request.bandwidth = 4;
    request.agc = 7; // no such code: held at 4
    reinterpret_cast<BYTE*>(&request)[TCI_VFO_M_CODE] = 9;
    // The offset is a signed value kept in an unsigned word. It goes out with its sign and four
    // digits, so -250 becomes "i-0250".
    aor_set_vfo_word(&request, TCI_VFO_BFO_HZ, WORD(-250));
    request.flags = 0x800 | 0x200;
    request.volume = 90;
    // The order is fixed: volume, the combined 'p' command, BFO, then frequency. In the 'p'
    // command the m code 9 and the AGC held at 4 both appear as '1'.
    const char* expected[] = {"{An1090  }", "{Ap3;011007f  }", "{Ai-0250  }", "{Af14200000  }"};
    for (const char* command : expected) {
        SCOPED_TRACE(command);
        EXPECT_EQ(tci817x_apply_vfo(&dev_, &request), 1);
        EXPECT_EQ(Sent(), command);
    }
    // No reply was played during the loop, yet nothing is left to send: a value counts as set once
    // its command has gone out.
    EXPECT_EQ(tci817x_apply_vfo(&dev_, &request), 0);
    EXPECT_EQ(Sent(), "");
    // Bandwidth characters by index and mode.
    char bw[2];
    const struct {
        BYTE index, mode;
        const char* chars;
    } rows[] = {
        {0, MOD_USB, "50"}, {2, MOD_AM, "90"}, {3, MOD_AM, "<2"}, {8, MOD_CW, ">0"}, {12, MOD_AM, "12"}};
    for (const auto& row : rows) {
        tci817x_bandwidth_chars(row.index, row.mode, bw);
        // The array holds two characters and no terminator, so the length must be given.
        EXPECT_EQ(std::string(bw, 2), row.chars) << int(row.index);
    }
    scan_vfo_record low = Vfo(100000);
    // A result of 1 says the frequency was replaced: 100 kHz is not accepted and becomes 15 MHz.
    EXPECT_EQ(Op(DRV_CHECK_FREQ, &low), 1);
    EXPECT_EQ(value_of(low.frequency), 15000000u);
}

TEST_F(TciDevice, TheStatusPollReadsTheSignalEveryOtherTime) {
    std::string polls;
    for (int i = 0; i < 12; ++i) {
        tci817x_poll_next(&dev_);
        std::string sent = Sent();
        // Cuts the two command letters out of a line such as "{Aqr  }", behind the brace and the
        // address letter.
        polls += sent.substr(2, 2) + " ";
    }
    // Between the signal readings the other queries take turns: p, f, V, i, b. After these five
    // the turn starts over, which is why the twelfth poll is "qp" again.
    EXPECT_EQ(polls, "qr qp qr qf qr qV qr qi qr qb qr qp ");
}

TEST_F(TciDevice, TheOpenSequencesDifferInTheirNinthCommand) {
    for (BYTE type : {TCI8174_TYPE, TCI8173_TYPE}) {
        SCOPED_TRACE(int(type));
        // The type is switched on the same device, since one driver procedure serves both
        // receivers and picks the ninth command by type.
        dev_.Type = type;
        ASSERT_EQ(Op(DRV_OPEN), 0);
        const char* sequence[] = {"g",         "r0rRrR",     "r1rRrR",
                                  "f10000000", "p112227b7f", "n1100",
                                  "qr",        "qf",         type == TCI8174_TYPE ? "o !02" : "jP",
                                  "qp"};
        for (const char* command : sequence) {
            ASSERT_TRUE(RunUntilSent(std::string("{A") + command + "  }", 600)) << command;
            Reply(std::string("{!Aa") + command + "  }"); // the echo, blanks and all
        }
        // Behind the ten commands come nine signal queries that measure the answer time.
        for (int probe = 0; probe < 9; ++probe) {
            ASSERT_TRUE(RunUntilSent("{Aqr  }", 600));
            // Holding the answer back for four steps gives the measured round trip a known lower
            // bound, checked below.
            Run(4);
            Reply("{!Asr40}");
        }
        ASSERT_TRUE(RunUntilIdle(100));
        EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
        EXPECT_GE(value_of(dev_.round_trip), 4u);
    }
}

TEST_F(TciDevice, BiteRunsUntilTheResultIsIn) {
    scan_vfo_record record = Vfo(0);
    ASSERT_EQ(Op(DRV_EXEC_BITE, &record), 0);
    ASSERT_TRUE(RunUntilSent("{Abt0  }", 50));
    // "0!!" is not yet a result, so the driver has to ask again with "qb" until digits such as
    // "012" arrive.
    Reply("{!Asb0!!}");
    ASSERT_TRUE(RunUntilSent("{Aqb  }", 50));
    Reply("{!Asb012}");
    ASSERT_TRUE(RunUntilIdle(100));
    char bite[3] = {};
    // Returns the number of characters copied, without a terminator, and clears the flag that
    // announced a new result.
    EXPECT_EQ(Op(DRV_GET_BITE, bite), 3);
    EXPECT_EQ(std::string(bite, 3), "012");
    EXPECT_EQ(value_of(dev_.Flags) & TCI_DEVICE_FLAG_NEW_BITE, 0u);
}

class TciPanDevice : public DriverRingTest {
protected:
    TciPanDevice() : DriverRingTest(TCI8174_PAN_TYPE, tci817x_pan_driver_proc) {}
    void SetUp() override {
        DriverRingTest::SetUp();
        dev_.Option1 = 10;
        ASSERT_EQ(Op(DRV_OPEN), 0);
        SentItems();
    }
    // A frame is the start byte and TCI_PAN_SAMPLES equal samples, with no end mark. The level
    // must not be 251 or 253, as these values break a frame.
    static std::string Frame(BYTE level) {
        std::string frame(1, char(TCI_PAN_START));
        frame.append(TCI_PAN_SAMPLES, char(level));
        return frame;
    }
};

TEST_F(TciPanDevice, PacingAndStoreSizeFollowTheRate) {
    // The pauses in the table fit 1000 / rate - 28 in whole milliseconds: 100 - 28 = 72 for 10,
    // and 38 - 28 = 10 for 26. Options 0 and 27 both stand for the full rate, without a pause.
    struct Case {
        BYTE option1;
        DWORD pause;
        DWORD rate;
    } cases[] = {{10, 72, 10}, {0, 0, 27}, {27, 0, 27}, {1, 972, 1}, {26, 10, 26}};
    for (const Case& c : cases) {
        EXPECT_EQ(tci817x_pan_pause_ms(c.option1), c.pause) << int(c.option1);
        EXPECT_EQ(tci817x_pan_rate(c.option1), c.rate) << int(c.option1);
    }
    Reply(Frame(7));
    const std::vector<WORD> items = SentItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], WORD(PORT_ITEM_PAUSE + 72));
    EXPECT_EQ(items[1], WORD('?'));
    // A 12-byte header and 20 slots of 144 bytes, 2892 bytes together.
    EXPECT_EQ(tci817x_pan_store_size(&dev_), 12u + 144u * 20u);
    // A long pause is split into items that each fit a byte.
    dev_.Option1 = 1;
    Reply(Frame(7));
    const std::vector<WORD> split = SentItems();
    // The 972 ms for rate 1 become four pauses of 243, followed by the '?'.
    ASSERT_EQ(split.size(), 5u);
    EXPECT_EQ(split[0], WORD(PORT_ITEM_PAUSE + 243));
}

TEST_F(TciPanDevice, FramesGoIntoTheStoreAndBrokenOnesAreDropped) {
    EXPECT_EQ(Op(DRV_GET_PAN_BLOCK), SCAN_E_ALREADY) << "no store yet";
    dev_.current_vfo.frequency = 14200000;
    Reply("\x01\x02" + Frame(9));                      // bytes before a start are skipped
    // The 40 samples before the break are lost, but the whole frame behind it must still be found.
    Reply(Frame(5).substr(0, 40) + "\xFB" + Frame(5)); // 251 breaks a frame
    Reply(Frame(5).substr(0, 40) + "\xFD");            // so does 253
    Reply(Frame(5).substr(0, 10), 0x0200);             // and a line error
    const DWORD length = 12 + 144 * 20;
    EXPECT_EQ(Op(DRV_GET_PAN_BLOCK), WORD(length)) << "no buffer: the length";
    std::vector<BYTE> small(100);
    EXPECT_EQ(Op(DRV_GET_PAN_BLOCK, small.data(), reinterpret_cast<void*>(std::uintptr_t(small.size()))),
              SCAN_E_BAD_ARGUMENT);
    std::vector<BYTE> block(length);
    ASSERT_EQ(Op(DRV_GET_PAN_BLOCK, block.data(), reinterpret_cast<void*>(std::uintptr_t(block.size()))),
              WORD(length));
    // The header holds the slot count at 4, the stored frames at 6 and the samples per frame at
    // 10, low byte first.
    EXPECT_EQ(block[4] | block[5] << 8, 20);
    EXPECT_EQ(block[6] | block[7] << 8, 2) << "two whole frames";
    EXPECT_EQ(block[10], 128);
    DWORD sequence = 9, frequency = 0;
    // A slot is 16 bytes of its own header and 128 samples. The second slot starts at 12 + 144,
    // with its sequence number, counted from 0, in front of the frequency.
    std::memcpy(&sequence, &block[12 + 144], 4);
    std::memcpy(&frequency, &block[12 + 144 + 4], 4);
    EXPECT_EQ(sequence, 1u);
    EXPECT_EQ(frequency, 14200000u);
    EXPECT_EQ(block[12 + 16], 9);
    EXPECT_EQ(block[12 + 144 + 16 + 127], 5);
    EXPECT_EQ(Op(DRV_GET_PAN_BLOCK, block.data(), reinterpret_cast<void*>(std::uintptr_t(block.size()))),
              SCAN_E_ALREADY)
        << "read once";
    EXPECT_EQ(Op(DRV_CLOSE), 0);
    EXPECT_EQ(tci817x_pan_store_size(&dev_), 0u);
}

TEST_F(TciPanDevice, TheOpenPollsUntilAFrameArrivesAndOtherCallsKeepItAlive) {
    ASSERT_TRUE(RunUntilSent("?", 20));
    ASSERT_TRUE(RunUntilSent("?", 1600)) << "polled again without a frame";
    Reply(Frame(1));
    Run(2);
    EXPECT_EQ(dev_.driver_state, 0);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    SentItems();
    // Lets more than 500 ms pass without a frame, so that the next call finds the display due for
    // another '?'.
    Run(600);
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT), 0);
    EXPECT_EQ(Sent(), "?");
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT), 0);
    EXPECT_EQ(Sent(), "") << "not again within 500 ms";
    EXPECT_EQ(Op(DRV_SCOPE_CONTROL), 3);
}

} // namespace
