/*
 * Checks the AR-3000 and AR-3000A driver from its command text up to whole scan steps. The
 * formatting and range functions are called directly; the rest goes through the driver's entry
 * procedure on a device bound to a real port slot. The test plays the radio: it drains the
 * transmit ring, puts answers in the receive ring and runs the receive callback, while a virtual
 * clock fires the driver's timers. A typical test opens the device, starts an operation, then
 * alternates expected bytes, a reply and some milliseconds until the driver returns to state 0 and
 * posts its message. Draining the ring and clearing the last message between steps keeps one
 * step's traffic from passing for the next one's.
 */
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/aor_uniden/ar3000.h"

#include "core/port_layer.h"
#include "core/port_slot.h"
#include "core/timer_queue.h"
#include "testing/driver_ring_fixture.h"
#include "testing/virtual_clock_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Packed record fields are read by value: the assertions would bind references to them.
template <typename T> T value_of(T value) {
    return value;
}

scan_vfo_record Vfo(DWORD frequency, BYTE modulation = MOD_FM, BYTE attenuation = 0, WORD channel = 0) {
    scan_vfo_record vfo;
    // The whole record is zeroed, padding included, because some tests compare records with memcmp
    // and because limits, step, dwell and flags must be zero unless a test sets them.
    std::memset(&vfo, 0, sizeof vfo);
    vfo.frequency = frequency;
    vfo.modulation = modulation;
    vfo.attenuation = attenuation;
    vfo.channel_number = channel;
    return vfo;
}

// ---- Formatting ----------------------------------------------------------------------------

TEST(AorCommon, MegahertzKeepTheirDigitsAndDropTheHertzBelowTheLast) {
    struct Case {
        DWORD hz;
        int whole, fraction;
        const char* text;
    } cases[] = {
        {145500000, 4, 5, "0145.50000"}, {1234567891, 4, 5, "1234.56789"},  {100000, 4, 5, "0000.10000"},
        {145500009, 4, 5, "0145.50000"}, {145500000, 5, 6, "00145.500000"}, {7050000, 2, 0, "07"},
    };
    // The digits are cut, not rounded: 1234567891 Hz gives 1234.56789 and loses its last 91 Hz. A
    // fraction of 0 digits drops the decimal point as well, so 7050000 with two whole digits is
    // just "07".
    for (const Case& c : cases) {
        char out[20];
        EXPECT_EQ(aor_format_mhz(out, sizeof out, c.hz, c.whole, c.fraction), std::strlen(c.text)) << c.text;
        EXPECT_STREQ(out, c.text);
    }
    char small[10] = "unchanged";
    // A refusal shows as length 0, and the buffer keeps its old text rather than part of a number.
    EXPECT_EQ(aor_format_mhz(small, sizeof small, 145500000, 4, 5), 0u) << "ten characters and a NUL need 11";
    EXPECT_STREQ(small, "unchanged");
}

TEST(AorCommon, ACommandLongerThanItsBufferIsRefusedAndTheBufferKept) {
    char buffer[8] = "old";
    EXPECT_EQ(aor_copy_command(buffer, sizeof buffer, "1234567"), SCAN_OK)
        << "seven characters and the NUL fit";
    EXPECT_STREQ(buffer, "1234567");
    EXPECT_EQ(aor_copy_command(buffer, sizeof buffer, "12345678"), SCAN_E_BAD_ARGUMENT);
    EXPECT_STREQ(buffer, "1234567");
    EXPECT_EQ(aor_copy_command(buffer, sizeof buffer, nullptr), SCAN_E_BAD_ARGUMENT);
    EXPECT_EQ(aor_copy_command(nullptr, 0, "x"), SCAN_E_BAD_ARGUMENT);
}

TEST(Ar3000Commands, AreFormattedByteForBytePerModel) {
    struct Case {
        BYTE type;
        scan_vfo_record vfo;
        std::string tune, store;
    } cases[] = {
        {14, Vfo(145500000, MOD_USB, 1), "R 0145.50000 U", "00M R 0145.50000 U"},
        {15, Vfo(145500000, MOD_USB, 1), " R 0145.50000U\r", "00M  R 0145.50000U\r"},
        {14, Vfo(145500000, MOD_FM, 0, 205), "T 0145.50000 N", "05M T 0145.50000 N"},
        {15, Vfo(145500000, MOD_FM, 0, 205), " T 0145.50000N\r", "05M  T 0145.50000N\r"},
        {15, Vfo(1234567891, MOD_AM), " T 1234.56789A\r", "00M  T 1234.56789A\r"},
        {14, Vfo(7000000, MOD_FM_W), "T 0007.00000 W", "00M T 0007.00000 W"},
        {14, Vfo(7000000, MOD_LSB), "T 0007.00000 L", "00M T 0007.00000 L"},
        {14, Vfo(7000000, MOD_CW), "T 0007.00000 C", "00M T 0007.00000 C"},
        {14, Vfo(7000000, MOD_RTTY), "T 0007.00000 N", "00M T 0007.00000 N"}, // no letter of its own
        {14, Vfo(0), "", ""},                                                 // nothing to send
    };
    // Attenuation picks the leading letter, R when on and T when off. Type 15 puts a space in
    // front, none before the mode letter, and ends with a CR. A store is the last two digits of
    // the channel, "M " and then the tune text, so channel 205 gives 05M; the two spaces after M
    // on type 15 are the separator and the tune's own.
    for (const Case& c : cases) {
        char out[40] = {};
        const std::size_t length = ar3000_format_tune(c.type, c.vfo, out, sizeof out);
        // The string is built from the returned length, not up to a NUL, so a wrong length fails
        // even when the text is right. Frequency 0 must return length 0.
        EXPECT_EQ(std::string(out, length), c.tune);
        const std::size_t stored = ar3000_format_store(c.type, c.vfo, out, sizeof out);
        EXPECT_EQ(std::string(out, stored), c.store);
    }
    char out[8];
    // The format call is an argument of the string's constructor, so it has filled the buffer
    // before the constructor reads it. Channel 205 splits into bank 2 and memory 05: type 15 names
    // the bank in its select, type 14 sends a bare X.
    EXPECT_EQ(std::string(out, ar3000_format_bank_select(15, 205, out, sizeof out)), "2X\r");
    EXPECT_EQ(std::string(out, ar3000_format_bank_select(14, 205, out, sizeof out)), "X");
    EXPECT_EQ(std::string(out, ar3000_format_recall(15, 205, out, sizeof out)), "05Z\r");
    EXPECT_EQ(std::string(out, ar3000_format_recall(14, 7, out, sizeof out)), "07Z");
    // This tune is 15 characters long and the buffer holds 8.
    EXPECT_EQ(ar3000_format_tune(15, Vfo(145500000), out, sizeof out), 0u)
        << "too small a buffer sends nothing";
}

TEST(Ar3000Commands, CheckFrequencyKeepsTheModelRange) {
    struct Case {
        DWORD in;
        WORD answer;
        DWORD out;
    } cases[] = {
        {99999, 1, 400000000},      {100000, 0, 100000},        {2035999999, 0, 2035999999},
        {2036000000, 1, 400000000}, {0xFFFFFFFF, 1, 400000000},
    };
    for (const Case& c : cases) {
        scan_vfo_record vfo = Vfo(c.in);
        // The check corrects the record in place. Both ends of the range are accepted, 100000 and
        // 2035999999 Hz; a value outside answers 1 and is replaced by 400000000.
        EXPECT_EQ(ar3000_check_frequency(nullptr, nullptr, &vfo), c.answer) << c.in;
        EXPECT_EQ(value_of(vfo.frequency), c.out);
    }
}

// ---- A device on a port slot whose rings the test plays ------------------------------------

class Ar3000Device : public VirtualClockTest {
protected:
    void SetUp() override {
        engine_timer_pool_init();
        slot_ = port_slot_at(SCAN_MAX_PORTS - 1);
        port_reset_rings(slot_);
        std::memset(&dev_, 0, sizeof dev_);
        // Any nonzero number will do, as long as it can be told apart from a zeroed field: it
        // comes back as last_wparam of the message that ends an operation.
        dev_.device_number = 3;
        dev_.port_slot = port_slot_handle(slot_);
    }
    void TearDown() override {
        // Closing comes first, while the slot and the timer pool are still as the driver left
        // them; only then are the rings and timers reset for the next test.
        ar3000_driver_proc(DRV_CLOSE, &dev_, nullptr, nullptr);
        port_reset_rings(slot_);
        engine_timer_pool_init();
    }

    // Opens the device and answers its open sequence.
    void Open(BYTE type) {
        dev_.Type = type;
        // ASSERT macros need a function returning void, and a failure here leaves this helper
        // only: the calling test carries on after its Open call.
        ASSERT_EQ(ar3000_driver_proc(DRV_OPEN, &dev_, nullptr, nullptr), SCAN_OK);
        Run(10);
        if (type == AR3000A_TYPE) {
            // The AR-3000A sequence is Y, D and G, each sent only after the prompt '>' has
            // answered the one before, hence a reply and a millisecond between them.
            EXPECT_EQ(Sent(), "Y\r");
            Reply("%\r\n>");
            Run(1);
            EXPECT_EQ(Sent(), "D\r");
            Reply("\r\n>");
            Run(1);
            EXPECT_EQ(Sent(), "G\r");
            Reply("\r\n>");
            Run(1);
        } else {
            // The AR-3000 has no prompt to wait for: one status line is enough and the rest of its
            // sequence runs on time.
            Reply("Y 14550000 Q X Z 500 %\n");
            Run(500);
        }
        ASSERT_EQ(value_of(dev_.driver_state), 0);
        ASSERT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
        // Cleared so that a later WM_SCAN_DEVICE_DONE can only come from the operation under test.
        dev_.last_message = 0;
    }

    // Moves the engine tick on and runs the timers due, a millisecond at a time.
    void Run(DWORD ms) {
        // Stepping by single milliseconds lets a timer that is armed by another timer fire at its
        // own time. One jump of the full length would run the chain late.
        for (DWORD i = 0; i < ms; ++i) {
            clock_.Advance(1);
            engine_timer_run_due();
        }
    }

    // Takes every byte queued for the radio since the last call.
    std::string Sent() {
        std::string bytes;
        port_snapshot& ring = slot_->snapshot;
        while (ring.tx_count > 0) {
            // An item carries its kind in the high byte and the character in the low byte. Taking
            // it out of the ring means a second call returns only what was queued since, so tests
            // also call this just to discard bytes.
            const WORD item = ring.tx_ring[ring.tx_read];
            EXPECT_EQ(item >> 8, PORT_ITEM_KIND_CTS) << "every byte waits for the radio's CTS";
            bytes += char(item & 0xFF);
            ring.tx_read = (ring.tx_read + 1) % ring.tx_size;
            ring.tx_count = ring.tx_count - 1;
        }
        return bytes;
    }

    // Bytes from the radio, handed to the receive callback as the port thread would.
    void Reply(const std::string& bytes) {
        port_snapshot& ring = slot_->snapshot;
        // The whole string is queued before the callback runs, without a check for a full ring, so
        // a caller must keep each piece shorter than the ring.
        for (char c : bytes) {
            ring.rx_ring[ring.rx_write] = BYTE(c);
            ring.rx_write = (ring.rx_write + 1) % ring.rx_size;
            ring.rx_count = ring.rx_count + 1;
        }
        // The callback has to take bytes out, or this loop would not end. One must be installed
        // first, by an open or by port_set_receive_callbacks.
        while (ring.rx_count > 0)
            slot_->byte_callback(slot_->user_data, &dev_);
    }

    WORD Op(int op, void* pointer = nullptr, void* engine = nullptr) {
        // The engine goes before the pointer in the driver procedure but after it in this helper,
        // since most calls here need only the pointer.
        return ar3000_driver_proc(op, &dev_, engine, pointer);
    }

    port_slot* slot_ = nullptr;
    device dev_;
};

// ---- Open ----------------------------------------------------------------------------------

TEST_F(Ar3000Device, OpenRefusesOtherTypesWithoutTouchingTheRecord) {
    dev_.Type = 16;
    device before;
    // A byte copy, so that the comparison below covers every field and the padding too.
    std::memcpy(&before, &dev_, sizeof before);
    EXPECT_EQ(Op(DRV_OPEN), SCAN_E_WRONG_TYPE);
    EXPECT_EQ(std::memcmp(&before, &dev_, sizeof before), 0);
}

TEST_F(Ar3000Device, OpenFillsOnlyZeroSettingsWithTheModelDefaults) {
    struct Case {
        BYTE type;
        WORD baud, min_lockup, max_lockup, am_add_lock, cmd_delay, min_dwell, false_alarm, obs_reqd;
        DWORD slew;
    } cases[] = {
        {14, 4800, 10, 50, 0, 5, 1, 1, 2, 0},
        {15, 9600, 50, 300, 25, 1, 50, 50, 3, 600000},
    };
    for (const Case& c : cases) {
        // Each round needs zeroed settings, as the open fills only those that are 0; the wipe also
        // clears the port handle, which is set again. Baud is preset for type 15 to show that a
        // nonzero value survives.
        std::memset(&dev_, 0, sizeof dev_);
        dev_.port_slot = port_slot_handle(slot_);
        dev_.Type = c.type;
        if (c.type == AR3000A_TYPE) dev_.Baud = 9600; // kept
        ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
        EXPECT_EQ(value_of(dev_.Baud), c.baud);
        EXPECT_EQ(value_of(dev_.Dbits), 3);
        EXPECT_EQ(value_of(dev_.Sbits), 1);
        EXPECT_EQ(value_of(dev_.Parity), 0);
        EXPECT_EQ(value_of(dev_.MinLockup), c.min_lockup);
        EXPECT_EQ(value_of(dev_.MaxLockup), c.max_lockup);
        EXPECT_EQ(value_of(dev_.AmAddLock), c.am_add_lock);
        EXPECT_EQ(value_of(dev_.CmdDelay), c.cmd_delay);
        EXPECT_EQ(value_of(dev_.MinDwell), c.min_dwell);
        EXPECT_EQ(value_of(dev_.FalseAlarm), c.false_alarm);
        EXPECT_EQ(value_of(dev_.ObsReqd), c.obs_reqd);
        EXPECT_EQ(value_of(dev_.Slew), c.slew);
        EXPECT_EQ(value_of(dev_.driver_bytes[0]), c.type == 15 ? '>' : 0);
        EXPECT_EQ(value_of(dev_.driver_state), c.type == 15 ? 5 : 1);
        // Ends the open sequence just started, before the next round wipes the record under it.
        Op(DRV_STOP);
    }
    // Type is still 15 from the last round, whose ObsReqd default is 3. Finding 3 after a failed
    // open shows that the settings are written before the port is looked up.
    dev_.port_slot = 0;
    dev_.ObsReqd = 0;
    EXPECT_EQ(Op(DRV_OPEN), SCAN_E_NO_PORT);
    EXPECT_EQ(value_of(dev_.ObsReqd), 3) << "the defaults come first";
}

TEST_F(Ar3000Device, ASilentRadioKeepsTheOpenSequenceCyclingUntilAStop) {
    dev_.Type = AR3000A_TYPE;
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    // The first Y goes out after 10 ms and a silent round lasts 510 ms, so 1540 ms hold the first
    // Y and three repeats.
    Run(10 + 510 * 3);
    EXPECT_EQ(Sent(), "Y\rY\rY\rY\r");
    EXPECT_EQ(value_of(dev_.last_message), 0u);
    Op(DRV_STOP);
    Run(2000);
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(value_of(dev_.driver_state), 0);
}

// ---- Replies -------------------------------------------------------------------------------

TEST_F(Ar3000Device, RepliesAreParsedIntoTheRecord) {
    struct Case {
        BYTE type;
        const char* reply;
        DWORD frequency;
        BYTE modulation, attenuation;
        WORD channel;
        BYTE level;
        DWORD bits;
    } cases[] = {
        {14, "Y 14550000 Q X #05 K\n", 145500000, MOD_FM, 0, 5, 80, 0x2F},
        {14, "Y14550000RW\n", 145500000, MOD_FM_W, 1, 0, 0, 0x07},
        {14, "12X S %\n", 0, MOD_AM, 0, 12, 0, 0x2E},       // two digits before X name the memory
        {14, "Z 0000500 T\r\n", 0, MOD_LSB, 0, 0, 0, 0x12}, // the CR is overwritten
        {14, "junk ? * & A\n", 0, 0, 0, 0, 2, 0x20},        // unknown characters are skipped
        {15, "K\r\n>", 0, 0, 0, 0, 80, 0x20},
        {15, "AB\r>", 0, 0, 0, 0, 0, 0x00}, // A then B: neither is a level; B is eaten with A
        {15, "#07 Y 014550000 U W Z 500 P\r\n>", 145500000, MOD_USB, 1, 7, 180, 0x3F},
        {15, "12X>", 0, 0, 0, 0, 0, 0x04}, // the AR-3000A names memories only with #
    };
    for (const Case& c : cases) {
        std::memset(&dev_, 0, sizeof dev_);
        dev_.port_slot = port_slot_handle(slot_);
        dev_.Type = c.type;
        // Installing the callback by hand skips the open sequence, so only the parser changes the
        // record. Frequencies arrive in units of 10 Hz: "Y 14550000" becomes 145500000.
        port_set_receive_callbacks(slot_, ar3000_receive, nullptr, &dev_);
        Reply(c.reply);
        EXPECT_EQ(value_of(dev_.current_vfo.frequency), c.frequency) << c.reply;
        EXPECT_EQ(value_of(dev_.current_vfo.modulation), c.modulation) << c.reply;
        EXPECT_EQ(value_of(dev_.current_vfo.attenuation), c.attenuation) << c.reply;
        EXPECT_EQ(value_of(dev_.current_vfo.channel_number), c.channel) << c.reply;
        EXPECT_EQ(value_of(dev_.squelch_open), c.level) << c.reply;
        EXPECT_EQ(value_of(dev_.signal), c.level) << c.reply;
        // The bits tell which items the line brought: 0x01 frequency, 0x02 modulation, 0x04
        // attenuation, 0x08 channel, 0x10 the Z value, 0x20 a level. They separate a level of 0
        // from no level: "12X S %" gives 0x2E, with 0x20 set, while "Z 0000500 T" gives 0x12
        // without it.
        EXPECT_EQ(value_of(dev_.link_control_1), c.bits) << c.reply;
        EXPECT_EQ(value_of(dev_.reply_flag), 255) << c.reply;
        // The line is used up, so the next one starts at the front of the buffer.
        EXPECT_EQ(value_of(dev_.receive_index), 0) << c.reply;
    }
}

TEST_F(Ar3000Device, ALineLongerThanTheBufferWrapsAndLosesItsStart) {
    dev_.Type = AR3000_TYPE;
    port_set_receive_callbacks(slot_, ar3000_receive, nullptr, &dev_);
    std::string flood(700, 'K'); // level tokens that would count if the start survived
    // Twenty characters are replaced by twelve, leaving 692, which go in as four pieces of 150 and
    // one of 92. Had the start survived, the frequency would read 999999990.
    flood.replace(0, 20, "Y 99999999 Q");
    for (std::size_t at = 0; at < flood.size(); at += 150)
        Reply(flood.substr(at, 150));
    Reply(" S\n");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 0u) << "the frequency went with the wrapped start";
    EXPECT_EQ(value_of(dev_.current_vfo.modulation), MOD_AM);
    EXPECT_EQ(value_of(dev_.signal), 80);
}

// ---- Commands ------------------------------------------------------------------------------

TEST_F(Ar3000Device, AMemoryReadSelectsTheBankRecallsAndEndsWithDone) {
    Open(AR3000A_TYPE);
    scan_vfo_record request = Vfo(0, 0, 0, 205);
    ASSERT_EQ(Op(DRV_MEM_READ, &request), SCAN_OK);
    EXPECT_EQ(Sent(), "2X\r");
    Reply("\r\n>");
    // The recall follows the bank select only after its prompt and a short wait; the clock has to
    // move before it appears.
    Run(50);
    EXPECT_EQ(Sent(), "05Z\r");
    Reply("#05 Y 014550000 Q X Z 500 %\r\n>");
    Run(1);
    EXPECT_EQ(value_of(dev_.driver_state), 0);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    EXPECT_EQ(value_of(dev_.last_wparam), 3u);
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 145500000u);

    dev_.last_message = 0;
    request = Vfo(0, 0, 0, 207); // same bank: no bank select
    ASSERT_EQ(Op(DRV_MEM_READ, &request), SCAN_OK);
    EXPECT_EQ(Sent(), "07Z\r");
    // 203600000 in units of 10 Hz is 2036000000, one hertz above the highest frequency the range
    // check accepts. The driver takes it as an empty memory and clears the whole VFO, channel
    // number included.
    Reply("#07 Y 203600000 Q X Z 500 %\r\n>"); // the radio's empty memory
    Run(1);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    scan_vfo_record zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&dev_.current_vfo, &zero, sizeof zero), 0) << "an empty channel";
}

TEST_F(Ar3000Device, AReadThatGetsNoAnswerGivesUpInsteadOfReportingAnEmptyChannel) {
    for (int op : {int(DRV_MEM_READ), int(DRV_VFO_READ)}) {
        Open(AR3000A_TYPE);
        // Channel 105 lies in bank 1, which is selected after an open, so the three tries hold
        // recalls only and no bank select.
        scan_vfo_record request = Vfo(145500000, MOD_AM, 0, 105);
        ASSERT_EQ(Op(op, &request), SCAN_OK);
        Run(3000);
        const std::string sent = Sent();
        EXPECT_EQ(sent, op == DRV_MEM_READ ? "05Z\r05Z\r05Z\r" : "Z\rZ\rZ\r") << "three tries";
        EXPECT_TRUE(DriverGaveUp(dev_)) << "the wait answers the failure at once";
        EXPECT_EQ(value_of(dev_.current_vfo.frequency), 0u) << "the VFO is cleared";
        // The tune hook answers 0xFFFF while it waits for a prompt. A 0 here shows that the
        // unanswered read does not leave the scan waiting for one.
        EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, &request), 0) << "the scan's next tune goes out";
        // Takes the tune out of the ring; otherwise the next round's Open would find it in front
        // of its Y.
        Sent();
        dev_.last_message = 0;
    }
}

TEST_F(Ar3000Device, AVfoWriteIsDoneOnlyWhenTheRadioAnswers) {
    Open(AR3000A_TYPE);
    scan_vfo_record request = Vfo(145500000, MOD_FM);
    ASSERT_EQ(Op(DRV_VFO_WRITE, &request), SCAN_OK);
    EXPECT_EQ(Sent(), " T 0145.50000N\r");
    Reply("\r\n>");
    Run(1);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));

    dev_.last_message = 0;
    ASSERT_EQ(Op(DRV_VFO_WRITE, &request), SCAN_OK);
    // Silence gets one repeat, then the write gives up, where a read makes three tries.
    Run(1000);
    EXPECT_EQ(Sent(), " T 0145.50000N\r T 0145.50000N\r") << "sent twice";
    EXPECT_TRUE(DriverGaveUp(dev_));
}

TEST_F(Ar3000Device, AMemoryWriteStoresInTheRequestedMemory) {
    Open(AR3000A_TYPE);
    scan_vfo_record request = Vfo(145500000, MOD_USB, 1, 112);
    ASSERT_EQ(Op(DRV_MEM_WRITE, &request), SCAN_OK);
    EXPECT_EQ(Sent(), "12M  R 0145.50000U\r") << "bank 1 is selected after open";
    // No reply is played: unlike a VFO write, a memory write reports done once its time has
    // passed.
    Run(600);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    EXPECT_EQ(value_of(dev_.saved_vfo.frequency), 145500000u);
}

// A status line already on its way when a write begins (the AR-3000 reports until RTS drops)
// is parsed into the current VFO; the write still stores the request, in the requested memory.
TEST_F(Ar3000Device, AStatusLineArrivingDuringAMemoryWriteDoesNotChangeWhatIsStored) {
    struct Case {
        BYTE type;
        const char* bank_select;
        const char* report;
        const char* store;
    };
    const Case cases[] = {
        {AR3000_TYPE, "X", "#00 Y 000000000 Q X Z 500 %\n", "05M T 0145.50000 N"},
        {AR3000_TYPE, "X", "#07 Y 016255000 S W Z 500 %\n", "05M T 0145.50000 N"},
        {AR3000A_TYPE, "0X\r", "#00 Y 000000000 Q X Z 500 %\r\n>", "05M  T 0145.50000N\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        Open(c.type);
        scan_vfo_record request = Vfo(145500000, MOD_FM, 0, 5); // bank 0: the radio is on bank 1
        ASSERT_EQ(Op(DRV_MEM_WRITE, &request), SCAN_OK);
        Run(10);
        EXPECT_EQ(Sent(), c.bank_select);
        // The report lands between the bank select and the store and overwrites the current VFO. A
        // store built from that VFO would carry the report's frequency or memory 07 instead of
        // 145.5 MHz and memory 05.
        Reply(c.report);
        Run(1000);
        EXPECT_EQ(Sent(), c.store);
        EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
        // Done by hand so that each row starts with a closed device, empty rings and bank 1
        // selected by its own Open; a second row on the same device would find bank 0 selected and
        // send no bank select.
        TearDown();
        SetUp();
    }
}

// The same on a read: the recall asks for the requested memory, and its answer is the channel.
TEST_F(Ar3000Device, AStatusLineArrivingDuringAMemoryReadDoesNotChangeWhatIsRecalled) {
    Open(AR3000_TYPE);
    scan_vfo_record request = Vfo(0, 0, 0, 5);
    ASSERT_EQ(Op(DRV_MEM_READ, &request), SCAN_OK);
    Run(10);
    EXPECT_EQ(Sent(), "X");
    // The stray report names memory 07, yet the recall must still ask for 05, the memory of the
    // request.
    Reply("#07 Y 016255000 Q X Z 500 %\n");
    Run(50);
    EXPECT_EQ(Sent(), "05Z");
    Reply("#05 Y 014550000 Q X Z 500 %\n");
    Run(300);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 145500000u);
    EXPECT_EQ(value_of(dev_.current_vfo.channel_number), 5u);
}

TEST_F(Ar3000Device, BreakEndsASweepAtItsNextPointButNotAMemoryRead) {
    Open(AR3000A_TYPE);
    scan_vfo_record read = Vfo(0, 0, 0, 105);
    Op(DRV_MEM_READ, &read);
    Op(DRV_BREAK);
    // A read has a fixed end, so the break leaves no request behind that could stop a later sweep.
    EXPECT_EQ(value_of(dev_.stop_request), 0);
    EXPECT_EQ(value_of(dev_.driver_state), AR3000_STATE_MEM_READ_CHECK);

    scan_vfo_record sweep = Vfo(145000000);
    sweep.low_limit = 145000000;
    sweep.high_limit = 146000000;
    sweep.step = 12500;
    sweep.dwell = 1;
    ASSERT_EQ(Op(DRV_SPECTRUM, &sweep), SCAN_OK);
    Op(DRV_BREAK);
    EXPECT_EQ(value_of(dev_.stop_request), 255);
    // The sweep has 80 steps of 12.5 kHz, more than 20 rounds of one reply can carry it through,
    // so reaching state 0 here is the work of the break. The round limit keeps a sweep that
    // ignores it from looping on.
    for (int i = 0; i < 20 && dev_.driver_state != 0; ++i) {
        Reply("K\r\n>");
        Run(200);
    }
    EXPECT_EQ(value_of(dev_.driver_state), 0);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    // The request is used up with the sweep; left set, it would end the next one early.
    EXPECT_EQ(value_of(dev_.stop_request), 0);
}

TEST_F(Ar3000Device, ASweepPointDiscardsTheSettlingReadingsAndCountsTheRest) {
    Open(AR3000A_TYPE); // ObsReqd 3
    scan_vfo_record sweep = Vfo(145000000);
    sweep.low_limit = 145000000;
    // The next point would be 145012500, above the limit, so the sweep ends after one.
    sweep.high_limit = 145010000; // one point
    sweep.step = 12500;
    sweep.dwell = 2; // readings per event
    sweep.hang = 40;
    ASSERT_EQ(Op(DRV_SPECTRUM, &sweep), SCAN_OK);
    EXPECT_EQ(Sent(), " T 0145.00000N\r");
    Reply("\r\n>");
    Run(1 + 50); // the prompt, then MinLockup
    // With ObsReqd 3 the first two readings, 180 each, are dropped as settling. The dwell of 2
    // then counts K as 80 and A as 2: sum 82, lowest 2, highest 80. A 180 in the maximum would
    // mean a settling reading got in.
    const char* readings[] = {"P\r\n>", "P\r\n>", "K\r\n>", "A\r\n>"};
    for (const char* reading : readings) {
        EXPECT_EQ(Sent(), "Y\r");
        Reply(reading);
        Run(1 + 40);
    }
    // Copied before the clock moves on, as the next step ends the sweep.
    const scan_event_record event = dev_.event_being_built;
    EXPECT_EQ(value_of(event.sample_count), 2);
    EXPECT_EQ(value_of(event.signal_sum), 82u) << "readings 3 and 4 only";
    EXPECT_EQ(value_of(event.signal_min), 2);
    EXPECT_EQ(value_of(event.signal_max), 80);
    EXPECT_EQ(value_of(event.frequency), 145000000u);
    EXPECT_EQ(value_of(event.flags) & 1, 1) << "squelch open at the end";
    Run(10);
    EXPECT_EQ(value_of(dev_.driver_state), 0) << "the high limit ends the sweep";
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
}

// ---- Scan hooks ----------------------------------------------------------------------------

TEST_F(Ar3000Device, TheAr3000ATuneHookWaitsForThePromptAndTimesTheLockupBySlew) {
    Open(AR3000A_TYPE);
    scan_vfo_record block = Vfo(100000000);
    // Stands for a tune whose prompt has not come yet; the hook must ask to be called again and
    // send nothing.
    dev_.reply_flag = 0;
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, &block), 0xFFFF);
    EXPECT_EQ(Sent(), "") << "nothing queued before the prompt";

    struct Case {
        DWORD from, to;
        WORD lockup;
    } cases[] = {{100000000, 160000000, 100}, {100000000, 101000000, 50}, {400000000, 100000000, 300}};
    // The lockup is the distance divided by Slew, 600000 Hz per millisecond, held between
    // MinLockup 50 and MaxLockup 300. 60 MHz gives 100; 1 MHz gives 1 and is raised to 50; 300 MHz
    // gives 500 and is cut to 300. The last case goes down in frequency, so the distance must be
    // taken without sign from unsigned values. The mode is FM, so the extra AM lockup does not
    // come in.
    for (const Case& c : cases) {
        dev_.reply_flag = 255;
        dev_.current_vfo.frequency = c.from;
        block = Vfo(c.to);
        EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_SETTLE, &block), 0);
        EXPECT_EQ(value_of(dev_.current_vfo.lockup), c.lockup) << c.to;
        EXPECT_EQ(value_of(dev_.current_vfo.frequency), c.to);
        EXPECT_EQ(value_of(dev_.current_vfo.dwell), 2);
        Sent();
    }
}

TEST_F(Ar3000Device, SampleHooksFoldReadingsIntoTheEnginesStatistics) {
    Open(AR3000A_TYPE);
    static scan_engine engine; // large: kept off the stack
    std::memset(&engine, 0, sizeof engine);
    // Starts at the top of the byte range so that the first reading can lower it.
    engine.signal_min = 255;
    scan_vfo_record block = Vfo(145000000);
    ASSERT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, &block, &engine), 0);
    Sent();
    // Answers the tune, so that the prompts that follow belong to readings.
    Reply("\r\n>");
    dev_.sample_counter = 0;
    const char* readings[] = {"K\r\n>", "%\r\n>", "P\r\n>"};
    const WORD more[] = {1, 1, 0};
    for (int i = 0; i < 3; ++i) {
        Reply(readings[i]);
        EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, &block, &engine), more[i]) << i;
        EXPECT_EQ(Sent(), "Y\r") << "the next reading is asked for";
    }
    EXPECT_EQ(value_of(dev_.sample_counter), 3);
    // The middle reading is 0 and does not count as open squelch, though it does count as a
    // sample.
    EXPECT_EQ(value_of(dev_.squelch_sample_counter), 2);
    EXPECT_EQ(value_of(engine.signal_obs), 3u);
    EXPECT_EQ(value_of(engine.signal_sum), 260u);
    // The first reading sets the average to 80 instead of being mixed with the initial 0; then
    // (240 + 0) / 4 is 60 and (180 + 180) / 4 is 90.
    EXPECT_EQ(value_of(engine.avg_signal), (3 * ((3 * 80 + 0) / 4) + 180) / 4);
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, &block, &engine), 180);
}

TEST_F(Ar3000Device, TheAr3000TuneHookCopiesTheBlockAndKeepsAStalledRadioFromHoldingTheScan) {
    Open(AR3000_TYPE);
    static scan_engine engine;
    std::memset(&engine, 0, sizeof engine);
    scan_vfo_record block = Vfo(145500000, MOD_USB, 1);
    block.flags = 3;
    ASSERT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, &block, &engine), 0);
    EXPECT_EQ(Sent(), "R 0145.50000 U");
    // The flag is cleared in the caller's block, not just in the device's copy, which is why the
    // two records still match byte for byte below.
    EXPECT_EQ(value_of(block.flags), 2) << "bit 0 cleared in the block";
    EXPECT_EQ(std::memcmp(&dev_.current_vfo, &block, sizeof block), 0);
    dev_.sample_counter = 0;
    WORD answer = 1;
    int calls = 0;
    // The clock stands still here, so the hook must give up by counting calls: 501 ask for more
    // and the next one answers 0. The limit of 1000 makes a hook that keeps waiting fail the test
    // instead of hanging it.
    while (answer != 0 && calls < 1000) {
        answer = Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, &block, &engine);
        ++calls;
    }
    EXPECT_EQ(answer, 0) << "a silent radio lets the dwell end";
    EXPECT_EQ(calls, 501 + 1);
}

} // namespace
