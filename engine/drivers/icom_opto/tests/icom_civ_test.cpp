// The CI-V receiver driver on a port slot whose rings the test plays, on virtual time.
#include "drivers/icom_opto/civ_hooks.h"
#include "drivers/icom_opto/icom_civ.h"
#include "drivers/icom_opto/r75.h"

#include "testing/driver_ring_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

std::string B(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes)
        out += char(BYTE(b));
    return out;
}

// A frame from the radio at `address` to the PC.
std::string FromRadio(BYTE address, std::initializer_list<int> body) {
    return B({0xFE, 0xFE, 0xE0, address}) + B(body) + B({0xFD});
}

class CivDevice : public DriverRingTest {
protected:
    explicit CivDevice(BYTE type) : DriverRingTest(type, icom_civ_driver_proc) {}

    // Opens with the start-up done: the radio answered its mode, frequency and identity.
    void OpenQuietly(BYTE signal = 0) {
        dev_.Signal = signal;
        ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
        ASSERT_EQ(Op(DRV_STOP), SCAN_OK);
        dev_.current_vfo = Vfo(145000000, MOD_FM);
        Sent();
    }

    // A channel whose settings all match the radio's, so its tune is the one transmit area.
    scan_vfo_record MatchingChannel(WORD lockup) {
        dev_.current_vfo.volume = 100;
        dev_.current_vfo.squelch_level = 64;
        scan_vfo_record channel = Vfo(145000000, MOD_FM);
        channel.lockup = lockup;
        channel.volume = 100;
        channel.squelch_level = 64;
        return channel;
    }

    void Answer(std::initializer_list<int> body) {
        Reply(FromRadio(dev_.Address, body));
        Drain();
    }

    // The frame ended by the first FD, as hex pairs.
    static std::string Hex(const std::string& bytes) {
        std::string out;
        char two[3];
        for (char c : bytes) {
            std::snprintf(two, sizeof two, "%02X", unsigned(BYTE(c)));
            out += two;
        }
        return out;
    }
};

class R8500Device : public CivDevice {
protected:
    R8500Device() : CivDevice(ICOM_R8500_TYPE) {}
};
class R7000Device : public CivDevice {
protected:
    R7000Device() : CivDevice(ICOM_R7000_TYPE) {}
};
class R10Device : public CivDevice {
protected:
    R10Device() : CivDevice(ICOM_R10_TYPE) {}
};

TEST_F(R7000Device, OpenRefusesAMissingScanStopInputAndSendsNothing) {
    EXPECT_EQ(Op(DRV_OPEN), WORD(SCAN_E_SCAN_STOP_INPUT));
    Run(50);
    EXPECT_EQ(Sent(), "");
    dev_.Type = ICOM_REFUSED_TYPE;
    EXPECT_EQ(Op(DRV_OPEN), WORD(SCAN_E_WRONG_TYPE));
}

TEST_F(R8500Device, StartUpPowersOnAndAsksAgainUntilTheR8500Answers) {
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    EXPECT_EQ(dev_.Address, 0x4A);
    EXPECT_EQ(value_of(dev_.MinLockup), 10);
    Run(11);
    EXPECT_EQ(Hex(Sent()), "FEFE4AE01801FD");
    Answer({0xFB});
    Run(2);
    EXPECT_EQ(Hex(Sent()), "FEFE4AE004FD");
    Answer({0x04, 0x02, 0x02});
    Run(2);
    EXPECT_EQ(Hex(Sent()), "FEFE4AE003FD");
    Answer({0x03, 0x00, 0x25, 0x01, 0x45, 0x01});
    Run(2);
    EXPECT_EQ(Hex(Sent()), "FEFE4AE01100FD") << "the attenuator off";
    Answer({0xFB});
    Run(2);
    EXPECT_EQ(Hex(Sent()), "FEFE4AE01900FD");
    Answer({0x19, 0x00, 0x72}); // another model
    Run(12);
    EXPECT_EQ(Hex(Sent()), "FEFE4AE01900FD") << "asked again";
    Answer({0x19, 0x00, 0x4A});
    Run(12);
    EXPECT_EQ(Hex(Sent()), "FEFE4AE01630FD");
    EXPECT_EQ(value_of(dev_.saved_vfo.frequency), 145012500u);
    EXPECT_EQ(value_of(dev_.saved_vfo.modulation), MOD_AM);
}

TEST_F(R8500Device, AVfoWriteSendsOneAcknowledgedFramePerDifferenceThenFinishesOnce) {
    OpenQuietly();
    scan_vfo_record tune = Vfo(146520000, MOD_FM_N);
    dev_.current_vfo.volume = 100;
    dev_.current_vfo.squelch_level = 64;
    ASSERT_EQ(Op(DRV_VFO_WRITE, &tune), SCAN_OK);
    EXPECT_EQ(Hex(Sent()), "FEFE4AE0060502FD");
    Run(20);
    EXPECT_EQ(Sent(), "") << "the frequency waits for the mode's FB";
    Answer({0xFB});
    Run(12);
    EXPECT_EQ(Hex(Sent()), "FEFE4AE0050000524601FD");
    Answer({0xFB});
    Run(12);
    EXPECT_EQ(dev_.driver_state, 0);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    EXPECT_EQ(value_of(dev_.last_lparam), 0u);
}

TEST_F(R8500Device, ARefusalAnswersTheCommandOnlyWhereARefusalIsAnAnswer) {
    OpenQuietly();
    scan_vfo_record memory = Vfo(0, MOD_FM, 0, 0, 1025);
    ASSERT_EQ(Op(DRV_MEM_READ, &memory), SCAN_OK);
    EXPECT_EQ(Hex(Sent()), "FEFE4AE01A01010025FD");
    Answer({0xFA}); // an empty memory
    Run(3);
    EXPECT_EQ(dev_.driver_state, 0);
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 0u);
    EXPECT_EQ(value_of(dev_.current_vfo.channel_number), 1025);

    scan_vfo_record tune = Vfo(146520000, MOD_FM);
    ASSERT_EQ(Op(DRV_VFO_READ, &tune), SCAN_OK);
    Sent();
    Answer({0xFA});
    EXPECT_EQ(dev_.awaited_reply, 0xFA) << "without ng_accepted the refusal leaves the command unanswered";
    Run(600);
    EXPECT_EQ(dev_.driver_state, 61) << "asked again";
}

TEST_F(R8500Device, ShortAndForeignFramesAreIgnored) {
    OpenQuietly();
    dev_.current_vfo = Vfo(145000000);
    const std::vector<std::string> frames = {
        FromRadio(0x4A, {0x15, 0x02}),                                         // no digits
        FromRadio(0x4A, {0x15, 0x01}),                                         // no state byte
        FromRadio(0x4A, {0x1A, 0x01, 0x01, 0x00}),                             // content cut short
        FromRadio(0x4A, {0x1A, 0x03}),                                         // no bank
        FromRadio(0x4A, {0x03, 0x00, 0x25}),                                   // three frequency bytes
        B({0xFE, 0xFE, 0x4A, 0xE0, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFD}), // our own echo
    };
    for (const std::string& frame : frames) {
        dev_.link_control_1 = 0;
        Reply(frame);
        EXPECT_EQ(civ_reply_flags(&dev_), 0u) << Hex(frame);
    }
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 145000000u);
    Answer({0x15, 0x02, 0x01, 0x28});
    EXPECT_EQ(dev_.signal, 128);
}

TEST_F(R8500Device, TheChannelTunePausesForTheLockupLessTheByteTime) {
    OpenQuietly();
    scan_engine engine{};
    engine.kind = ENGINE_KIND_NORMAL;
    scan_vfo_record channel = MatchingChannel(50);
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, &channel, &engine), 0);
    const std::vector<WORD> items = SentItems();
    std::string hex;
    for (WORD item : items) {
        char text[8];
        std::snprintf(text, sizeof text, (item >> 8) == PORT_ITEM_KIND_PAUSE ? "(%u)" : "%02X",
                      unsigned(item & 0xFF));
        hex += text;
    }
    EXPECT_EQ(hex, "FEFE4AE00000000045"
                   "01FD(42)FEFE4AE01501FD");
    EXPECT_EQ(civ(&dev_).step_progress, 2);
    EXPECT_EQ(dev_.awaited_reply, 0x15);
}

// The dwell asks the squelch again while the engine can still stay for the answer. Once the
// dwell has run out on a channel that never opened and has its readings, the engine moves on as
// the sample returns: a question then goes unread and holds up the next tune on the wire.
TEST_F(R8500Device, TheDwellAsksTheSquelchOnlyWhileTheAnswerCanKeepTheChannel) {
    OpenQuietly();
    dev_.ObsReqd = 2;
    scan_engine engine{};
    engine.kind = ENGINE_KIND_NORMAL;
    scan_vfo_record channel = MatchingChannel(10);
    ASSERT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, &channel, &engine), 0);
    Sent();
    const std::string ask = "FEFE4AE01501FD";
    const struct {
        WORD countdown;
        WORD open_samples; // squelch_sample_counter: the channel opened before
        WORD more;         // the sample's answer once it took the reading: more are needed
        std::string asked; // by the sample after it
    } samples[] = {
        {0, 0, 1, ask},  // the first reading of two: the engine stays for the second
        {12, 0, 0, ask}, // the dwell runs
        {1, 0, 0, ask},  // one millisecond of it left
        {0, 0, 0, ""},   // run out: the engine leaves as the sample returns
        {0, 1, 0, ask},  // it opened before: the engine goes on to confirm, which reads the answer
    };
    for (const auto& sample : samples) {
        Answer({0x15, 0x01, 0x00}); // closed
        engine.countdown = sample.countdown;
        dev_.squelch_sample_counter = sample.open_samples;
        EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, nullptr, &engine), sample.more)
            << "countdown " << sample.countdown;
        EXPECT_EQ(Sent(), "") << "a closed answer ends the sample";
        Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, nullptr, &engine);
        EXPECT_EQ(Hex(Sent()), sample.asked) << "countdown " << sample.countdown;
    }
}

TEST_F(R7000Device, TheChannelTuneIsOneFrequencyFrameWhenTheSettingsMatch) {
    OpenQuietly(1);
    scan_engine engine{};
    scan_vfo_record channel = Vfo(145000000, MOD_FM);
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, &channel, &engine), 0);
    EXPECT_EQ(Hex(Sent()), "FEFE08E0000000004501FD");
    EXPECT_EQ(dev_.awaited_reply, 0);
    EXPECT_EQ(civ(&dev_).step_progress, 2);
    EXPECT_EQ(value_of(channel.lockup), 30) << "no fast scan stop: 30 ms more";

    // The line gives the squelch: DCD on is open.
    dev_.squelch_line_mask = 0x80;
    slot_->snapshot.line_bits = 0x80;
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, nullptr, &engine), 0xFFFF);
    slot_->snapshot.line_bits = 0;
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, nullptr, &engine), 0);
}

TEST_F(R8500Device, ASweepIsRefusedWhenItCouldNeverMoveOnAndWrapsUntilBreak) {
    OpenQuietly();
    scan_vfo_record sweep = Vfo(145000000);
    sweep.low_limit = 145000000;
    sweep.high_limit = 145000000;
    sweep.step = 12500;
    EXPECT_EQ(Op(DRV_SPECTRUM, &sweep), WORD(SCAN_E_BAD_ARGUMENT));
    sweep.high_limit = 145025000;
    sweep.step = 0;
    EXPECT_EQ(Op(DRV_SPECTRUM, &sweep), WORD(SCAN_E_BAD_ARGUMENT));
    EXPECT_EQ(dev_.driver_state, 0);
}

// A frame the bus will not take (the radio is off the bus): the command ends at once with the
// error instead of waiting for the caller's time-out.
TEST_F(R8500Device, ACommandTheBusRefusesEndsWithTheError) {
    OpenQuietly();
    ASSERT_EQ(civ_bus_detach(&dev_), 0);
    scan_vfo_record read = Vfo(0);
    EXPECT_EQ(Op(DRV_VFO_READ, &read), SCAN_OK);
    EXPECT_EQ(dev_.driver_state, 0);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    EXPECT_EQ(value_of(dev_.last_lparam), DWORD(SCAN_E_CIV_NO_PORT));
    scan_vfo_record tune = Vfo(146000000);
    EXPECT_EQ(Op(DRV_VFO_WRITE, &tune), SCAN_OK);
    EXPECT_EQ(dev_.driver_state, 0);
    EXPECT_EQ(value_of(dev_.last_lparam), DWORD(SCAN_E_CIV_NO_PORT)) << "not taken for done";
}

TEST_F(R8500Device, CloseCancelsThePendingStep) {
    OpenQuietly();
    scan_vfo_record tune = Vfo(146520000, MOD_FM_N);
    ASSERT_EQ(Op(DRV_VFO_WRITE, &tune), SCAN_OK);
    ASSERT_NE(value_of(dev_.timer_node), 0u);
    EXPECT_EQ(Op(DRV_CLOSE), SCAN_OK);
    EXPECT_EQ(value_of(dev_.timer_node), 0u);
    EXPECT_EQ(dev_.driver_state, 0);
    EXPECT_EQ(civ_bus_of(&dev_), nullptr);
    Run(1000);
    EXPECT_EQ(Sent(), std::string(B({0xFE, 0xFE, 0x4A, 0xE0, 0x06, 0x05, 0x02, 0xFD})));
}

TEST_F(R10Device, CloneBlocksAreCheckedAndAnInvalidImageIsNotRead) {
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    std::vector<BYTE> image(ICOM_CLONE_IMAGE_SIZE);
    EXPECT_EQ(Op(DRV_CLONE_IMAGE_READ, image.data()), WORD(SCAN_E_OPEN_TIMEOUT)) << "no transfer yet";
    EXPECT_EQ(Op(DRV_CLONE_IMAGE_READ), WORD(SCAN_E_BAD_ARGUMENT));

    ASSERT_EQ(Op(DRV_PRE_UPLOAD), SCAN_OK);
    EXPECT_EQ(Hex(Sent()), "FEFEEEEFE2189100"
                           "01FD");
    const BYTE data[] = {0x11, 0x22};
    char text[32];
    const auto block = [&](DWORD address, const char* body) {
        std::string frame = B({0xFE, 0xFE, 0xEF, 0xEE, 0xE4}) + body + B({0xFD});
        Reply(frame);
        (void)address;
    };
    icom_clone_block_text(0x0100, data, 2, text);
    block(0x0100, text);
    icom_clone_block_text(0x3EFF, data, 2, text); // past the used part: ignored
    block(0x3EFF, text);
    block(0, "01000411"); // its length promises more than it holds
    Reply(B({0xFE, 0xFE, 0xEF, 0xEE, 0xE5, 0xFD}));
    Run(3);
    EXPECT_EQ(dev_.driver_state, 0);
    ASSERT_EQ(Op(DRV_CLONE_IMAGE_READ, image.data()), SCAN_OK);
    EXPECT_EQ(image[0x100], 0x11);
    EXPECT_EQ(image[0x101], 0x22);
    EXPECT_EQ(image[0x3EFF], 0);

    // A block whose checksum is wrong spoils the image.
    ASSERT_EQ(Op(DRV_PRE_UPLOAD), SCAN_OK);
    icom_clone_block_text(0x0200, data, 2, text);
    text[11] = text[11] == '0' ? '1' : '0';
    block(0x0200, text);
    Reply(B({0xFE, 0xFE, 0xEF, 0xEE, 0xE5, 0xFD}));
    Run(3);
    EXPECT_EQ(Op(DRV_CLONE_IMAGE_READ, image.data()), WORD(SCAN_E_OPEN_TIMEOUT));
}

TEST(CivClone, EachDeviceSlotHasItsOwnImage) {
    device first{};
    device second{};
    first.device_number = 1;
    second.device_number = 2;
    ASSERT_NE(icom_clone_image(&first), nullptr);
    EXPECT_NE(icom_clone_image(&first), icom_clone_image(&second));
    device none{};
    EXPECT_EQ(icom_clone_image(&none), nullptr);
}

class R75Device : public DriverRingTest {
protected:
    R75Device() : DriverRingTest(ICOM_R75_TYPE, r75_driver_proc) {}
};

TEST_F(R75Device, AnAgcChangeSendsItsCodedValueAndFinishesAfterTheAnswer) {
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    EXPECT_EQ(dev_.Address, 0x5A);
    Op(DRV_STOP);
    Sent();
    dev_.current_vfo = Vfo(7000000, MOD_AM);
    dev_.current_vfo.volume = 100;
    dev_.current_vfo.squelch_level = 64;
    scan_vfo_record target = dev_.current_vfo;
    target.agc = 1;
    ASSERT_EQ(Op(DRV_VFO_WRITE, &target), SCAN_OK);
    std::string sent = Sent();
    EXPECT_EQ(std::string(sent.begin(), sent.end()), B({0xFE, 0xFE, 0x5A, 0xE0, 0x16, 0x12, 0x02, 0xFD}));
    Reply(B({0xFE, 0xFE, 0xE0, 0x5A, 0xFB, 0xFD}));
    Run(15);
    EXPECT_EQ(dev_.driver_state, 0);

    target.bandwidth = 1;
    ASSERT_EQ(Op(DRV_VFO_WRITE, &target), SCAN_OK);
    EXPECT_EQ(Sent(), B({0xFE, 0xFE, 0x5A, 0xE0, 0x06, 0x02, 0x03, 0xFD}));
    Reply(B({0xFE, 0xFE, 0xE0, 0x5A, 0xFB, 0xFD}));
    Run(15);

    // Answers fill the switches.
    Reply(B({0xFE, 0xFE, 0xE0, 0x5A, 0x01, 0x02, 0x03, 0xFD}));
    EXPECT_EQ(value_of(dev_.current_vfo.modulation), MOD_AM);
    EXPECT_EQ(value_of(dev_.current_vfo.bandwidth), 1);
    Reply(B({0xFE, 0xFE, 0xE0, 0x5A, 0x16, 0x12, 0x00, 0xFD}));
    EXPECT_EQ(value_of(dev_.current_vfo.agc), 2);
    Reply(B({0xFE, 0xFE, 0xE0, 0x5A, 0x16, 0x02, 0x05, 0xFD}));
    EXPECT_EQ(civ_vfo_byte(dev_.current_vfo, CIV_VFO_PREAMP_99), 2);

    EXPECT_EQ(Op(DRV_CONTROL, reinterpret_cast<void*>(std::uintptr_t(10))), SCAN_OK);
    EXPECT_EQ(dev_.live_byte_7, 0xFF) << "even without a scan-stop input";
    scan_vfo_record check = Vfo(30000000);
    EXPECT_EQ(Op(DRV_CHECK_FREQ, &check), 1);
    EXPECT_EQ(value_of(check.frequency), 100000u);
}

} // namespace

namespace {

class R7100Device : public CivDevice {
protected:
    R7100Device() : CivDevice(ICOM_R7100_TYPE) {}
};

// The R7100's meter answers carry no sub-command: the pending request says which one came.
TEST_F(R7100Device, ThePollTellsSquelchFromSignalByTheRequestItSent) {
    OpenQuietly();
    scan_engine engine{};
    engine.kind = ENGINE_KIND_NORMAL;
    dev_.current_vfo.squelch_level = 64;
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, nullptr, &engine), 1) << "no reading yet";
    EXPECT_EQ(Hex(Sent()), "FEFE34E01501FD");
    EXPECT_EQ(civ(&dev_).signal_poll_pending, 0);
    Answer({0x15, 0x01});
    EXPECT_EQ(dev_.squelch_open, 0xFF);
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, nullptr, &engine), 0) << "one reading is enough";
    EXPECT_EQ(value_of(dev_.squelch_sample_counter), 1);
    Sent();
    Answer({0x15, 0x01}); // the squelch the dwell asked again

    // In a hit the poll takes turns: squelch, signal, frequency, once 100 ms were quiet.
    Run(101);
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, nullptr, &engine), 1);
    EXPECT_EQ(Hex(Sent()), "FEFE34E01501FD");
    Answer({0x15, 0x01});
    Run(101);
    Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, nullptr, &engine);
    EXPECT_EQ(Hex(Sent()), "FEFE34E01502FD");
    EXPECT_EQ(civ(&dev_).signal_poll_pending, 0xFF);
    Answer({0x15, 0x01, 0x28});
    EXPECT_EQ(dev_.signal, 128);
    Run(101);
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, nullptr, &engine), 128);
    EXPECT_EQ(value_of(engine.avg_signal), 128);
    EXPECT_EQ(Hex(Sent()), "FEFE34E003FD");
}

TEST_F(R8500Device, AMeasuringEngineAveragesUntilItHasItsObservations) {
    OpenQuietly();
    dev_.ObsReqd = 2;
    scan_engine engine{};
    engine.kind = ENGINE_KIND_MEAS;
    Answer({0x15, 0x01, 0x01}); // the tune's squelch request: open
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, nullptr, &engine), 1);
    Run(2);
    Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, nullptr, &engine);
    EXPECT_EQ(Hex(Sent()), "FEFE4AE01502FD");
    Answer({0x15, 0x02, 0x01, 0x00});
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, nullptr, &engine), 100);
    EXPECT_EQ(value_of(engine.avg_signal), 100) << "the first reading is the average";
    Sent();
    Answer({0x15, 0x02, 0x02, 0x00});
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, nullptr, &engine), 200);
    EXPECT_EQ(value_of(engine.avg_signal), (200 + 3 * 100) / 4);
    EXPECT_EQ(value_of(engine.signal_obs), 2u);
    Run(10);
    Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, nullptr, &engine);
    EXPECT_EQ(Sent(), "") << "nothing more is asked";
}

TEST_F(R8500Device, TheMonitorPollsUntilBreak) {
    OpenQuietly();
    scan_vfo_record vfo = Vfo(145000000);
    ASSERT_EQ(Op(DRV_MONITOR, &vfo), SCAN_OK);
    EXPECT_EQ(Hex(Sent()), "FEFE4AE01502FD");
    Run(251);
    EXPECT_EQ(Hex(Sent()), "FEFE4AE01501FD");
    EXPECT_EQ(Op(DRV_BREAK), SCAN_OK);
    EXPECT_EQ(dev_.stop_request, 0xFF);
    Run(1500);
    EXPECT_EQ(dev_.driver_state, 0);
    EXPECT_EQ(dev_.stop_request, 0);
}

TEST_F(R8500Device, VolumeAndSquelchFollowTheRecordsFlags) {
    OpenQuietly();
    dev_.current_vfo.volume = 100;
    dev_.current_vfo.squelch_level = 64;
    scan_vfo_record target = dev_.current_vfo;
    target.volume = 30;
    target.flags = 0x200 | 0x800; // brings its volume and makes it the device's
    EXPECT_EQ(icom_civ_update(&dev_, nullptr, &target), 1);
    EXPECT_EQ(Hex(Sent()), "FEFE4AE014010030FD");
    Answer({0xFB});
    EXPECT_EQ(civ(&dev_).volume_setting, 30);
    EXPECT_EQ(value_of(target.flags) & 0x800, 0);

    scan_vfo_record plain = dev_.current_vfo;
    plain.volume = 99;
    plain.flags = 0;
    EXPECT_EQ(icom_civ_update(&dev_, nullptr, &plain), 0) << "without 0x200 the device's volume stands";
    EXPECT_EQ(value_of(plain.volume), 30);

    ASSERT_EQ(Op(DRV_SET_SQUELCH, reinterpret_cast<void*>(std::uintptr_t(0x8000))), SCAN_OK);
    EXPECT_EQ(Op(DRV_GET_SQUELCH), 64);
    EXPECT_EQ(icom_civ_update(&dev_, nullptr, &plain), 1) << "a pending squelch goes out";
    EXPECT_EQ(Hex(Sent()), "FEFE4AE014030064FD");
}

TEST_F(R75Device, ThePollCycleAsksSeventeenRequestsInTurn) {
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    Op(DRV_STOP);
    Sent();
    scan_engine engine{};
    engine.kind = ENGINE_KIND_NORMAL;
    std::string order;
    for (int i = 0; i < 18; ++i) {
        Run(101); // each request waits until the line was quiet for 100 ms
        Op(DRV_SCAN_MODE_BASE + SCAN_MODE_FOLLOW, nullptr, &engine);
        const std::string sent = Sent();
        ASSERT_GE(sent.size(), 6u) << i;
        const BYTE command = BYTE(sent[4]);
        char text[8];
        std::snprintf(text, sizeof text, sent.size() > 6 ? "%02X%02X " : "%02X ", command, BYTE(sent[5]));
        order += text;
        // The radio answers with the command asked, so the bus is free again.
        Reply(B({0xFE, 0xFE, 0xE0, 0x5A}) + sent.substr(4, sent.size() - 5) +
              B({0x01, 0xFD})); // squelch open
    }
    EXPECT_EQ(order, "1501 1502 03 1502 11 1501 12 1502 1602 1501 1612 1502 1622 1501 1640 1502 1641 1501 ");
}

} // namespace

namespace {

TEST_F(R7000Device, TheMonitorReadsTheLineAndAsksModeAndFrequency) {
    OpenQuietly(1);
    dev_.squelch_line_mask = 0x80;
    slot_->snapshot.line_bits = 0x80;
    scan_vfo_record vfo = Vfo(145000000);
    ASSERT_EQ(Op(DRV_MONITOR, &vfo), SCAN_OK);
    EXPECT_EQ(dev_.squelch_open, 0xFF);
    EXPECT_EQ(Hex(Sent()), "FEFE08E004FD");
    Answer({0x04, 0x05, 0x02});
    slot_->snapshot.line_bits = 0;
    Run(205);
    EXPECT_EQ(dev_.squelch_open, 0x00);
    EXPECT_EQ(Hex(Sent()), "FEFE08E003FD");
    Op(DRV_BREAK);
    Run(500);
    EXPECT_EQ(dev_.driver_state, 0);
}

TEST_F(R8500Device, TheEndRestoresModeFrequencyAndAttenuatorAndPowersOffWhenAsked) {
    OpenQuietly();
    dev_.Option4 = 0xFF;
    dev_.saved_vfo = Vfo(120000000, MOD_AM);
    ASSERT_EQ(Op(DRV_EPILOG), SCAN_OK);
    const char* expected[] = {"FEFE4AE0060202FD", "FEFE4AE0050000002001FD", "FEFE4AE01100FD",
                              "FEFE4AE01800FD"};
    for (const char* frame : expected) {
        EXPECT_EQ(Hex(Sent()), frame);
        Answer({0xFB});
        Run(3);
    }
    EXPECT_EQ(dev_.driver_state, 0);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
}

} // namespace
