/*
 * Checks the direction finder link at two levels: the functions that encode tune frames and decode
 * result frames, and the whole driver on a port whose rings the test fills and empties. Going out,
 * Follow or a VFO write sets the state, Step offers the driver a channel, and Frames cuts the
 * queued bytes into tune frames. Coming in, Receive feeds bytes to the driver's frame search and
 * Posted collects the results sent to the registered window. Frames and Posted empty what they
 * read, so each check covers only what happened since the one before.
 */
#include "drivers/aor_uniden/dflink.h"
#include "drivers/aor_uniden/uniden_common.h"

#include "core/device_queues.h"
#include "testing/driver_ring_fixture.h"
#include "testing/message_sink.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// A result frame as a direction finder sends it, built byte by byte here rather than through
// the driver's own layout.
std::vector<BYTE> ResultFrame(double mhz, std::uint32_t value, const char* header = "BUMS") {
    // A result frame is 80 bytes: the header at 0, the frequency in megahertz as a double at 8 and
    // a 32-bit value at 16, both low byte first.
    std::vector<BYTE> frame(80, 0);
    std::memcpy(frame.data(), header, 4);
    frame[4] = 0x11; // not interpreted
    // Shifting the bit pattern out byte by byte gives the same frame whatever the byte order of
    // the host.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(mhz);
    for (int i = 0; i < 8; ++i)
        frame[std::size_t(8 + i)] = BYTE(bits >> (8 * i));
    for (int i = 0; i < 4; ++i)
        frame[std::size_t(16 + i)] = BYTE(value >> (8 * i));
    // Each of these bytes holds its own offset, so a stored copy that is shifted or cut short
    // fails the comparison.
    for (std::size_t i = 20; i < 80; ++i)
        frame[i] = BYTE(i); // kept with the frame
    return frame;
}

// Reads the double back from the top byte at 15 down to 8. Result frames keep their frequency at
// the same offset, so it serves for both kinds of frame.
double TuneMhz(const std::vector<BYTE>& frame) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | frame[std::size_t(8 + i)];
    return std::bit_cast<double>(bits);
}

// ---- Frames ----------------------------------------------------------------------------------

TEST(DfLinkFrames, TuneFramesCarryMegahertzAndTheChangeBitAndNothingElse) {
    struct Case {
        DWORD hz;
        // The antenna and follow bits do not reach the frame: byte 24 is 1 only when the
        // frequency-changed bit is among the flags.
        BYTE frame_flags;
        double mhz;
        BYTE flag_byte;
    } cases[] = {
        {145500000, DFLINK_FRAME_FREQUENCY_CHANGED, 145.5, 1},
        {0, 0, 0.0, 0},
        {4294967295u, DFLINK_FRAME_FREQUENCY_CHANGED | DFLINK_FRAME_FOLLOW, 4294.967295, 1},
        {1234567891, DFLINK_FRAME_ANTENNA, 1234.567891, 0}, // an antenna change alone
        {1, DFLINK_FRAME_FOLLOW, 0.000001, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        BYTE out[DFLINK_TUNE_FRAME_SIZE];
        // Filled with 0xAA so that the zeros checked below must have been written by the encoder.
        std::memset(out, 0xAA, sizeof out);
        dflink_encode_tune(c.hz, c.frame_flags, out);
        const std::vector<BYTE> frame(out, out + sizeof out);
        EXPECT_EQ(std::string(frame.begin(), frame.begin() + 4), "BUMS");
        // Compared exactly: the encoder has to produce the double nearest to the hertz divided by
        // a million, even for the largest DWORD.
        EXPECT_EQ(TuneMhz(frame), c.mhz);
        EXPECT_EQ(frame[24], c.flag_byte);
        for (std::size_t i = 4; i < frame.size(); ++i) {
            if (i >= 8 && i < 16) continue; // the frequency
            if (i == 24) continue;
            EXPECT_EQ(frame[i], 0) << "byte " << i; // the second double is +0.0: all zero bits
        }
    }
    // The exact bytes of one frequency: 145.5 is 0x4062300000000000, low byte first.
    BYTE out[DFLINK_TUNE_FRAME_SIZE];
    dflink_encode_tune(145500000, 0, out);
    const BYTE expected[8] = {0, 0, 0, 0, 0, 0x30, 0x62, 0x40};
    EXPECT_EQ(std::memcmp(out + 8, expected, 8), 0);
}

TEST(DfLinkFrames, ResultFramesDecodeOnlyWithAHeaderAndAFrequencyThatFits) {
    // NaN compares false with everything, so a range test that only looks for values too low or
    // too high would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<BYTE> frame;
        bool ok;
        // Hertz are cut toward zero and not rounded: 145.0000019 MHz is 145000001.9 Hz and gives
        // 145000001. The largest frequency accepted is 4294967295 Hz, the top of a DWORD.
        DWORD hz;
        DWORD value;
    } cases[] = {
        {ResultFrame(145.5, 2710), true, 145500000, 2710},
        {ResultFrame(145.0000019, 0xDEADBEEF), true, 145000001, 0xDEADBEEF}, // truncated
        {ResultFrame(0.0, 1), true, 0, 1},
        {ResultFrame(-0.0000005, 1), true, 0, 1}, // half a hertz below 0 truncates to 0
        {ResultFrame(4294.967295, 7), true, 4294967295u, 7},
        {ResultFrame(4294.967296, 7), false, 0, 0}, // 2^32 Hz
        {ResultFrame(-0.000001, 7), false, 0, 0},   // -1 Hz
        {ResultFrame(1e300, 7), false, 0, 0},
        {ResultFrame(nan, 7), false, 0, 0},
        {ResultFrame(inf, 7), false, 0, 0},
        {ResultFrame(-inf, 7), false, 0, 0},
        {ResultFrame(145.5, 7, "BUMT"), false, 0, 0},
        {ResultFrame(145.5, 7, "XUMS"), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TuneMhz(c.frame));
        // Starts from 0x55 in both fields, so that an expected 0 or 1 has to come from the
        // decoder.
        dflink_result result{0x55, 0x55};
        EXPECT_EQ(dflink_decode_result(c.frame.data(), c.frame.size(), &result), c.ok);
        // For a refused frame only the return value is checked; the last two columns of its row
        // are not used.
        if (!c.ok) continue;
        EXPECT_EQ(result.frequency_hz, c.hz);
        EXPECT_EQ(result.value, c.value);
    }
    const std::vector<BYTE> good = ResultFrame(145.5, 1);
    dflink_result result{};
    // One byte short is enough for a refusal, even though the header, frequency and value are all
    // present.
    EXPECT_FALSE(dflink_decode_result(good.data(), good.size() - 1, &result)) << "a short frame";
    EXPECT_FALSE(dflink_decode_result(nullptr, 80, &result));
}

// ---- A link on a port slot whose rings the test plays ------------------------------------------

class DfLinkDevice : public DriverRingTest {
protected:
    DfLinkDevice() : DriverRingTest(DFLINK_TYPE, dflink_driver_proc, 4) {}

    void SetUp() override {
        DriverRingTest::SetUp();
        clock_.Advance(5000);
        // Cleared before the open because Op passes this engine to the driver on each call.
        std::memset(&engine_, 0, sizeof engine_);
        ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    }

    // Registers the sink's window and sets the follow flag and frequency without a frame.
    void Follow(DWORD hz, bool follow = true) {
        scan_vfo_record vfo{};
        // The driver takes two things from fields with other names: the window handle from
        // channel_tag and the frame flags from lockout_counter.
        vfo.channel_tag = int32_t(sink_.Hwnd());
        vfo.lockout_counter = follow ? DFLINK_FRAME_FOLLOW : 0;
        ASSERT_EQ(Op(DRV_VFO_WRITE, &vfo), SCAN_OK);
        // Set directly because a VFO write without the frequency-changed bit leaves the frequency
        // alone, and with that bit it would queue a frame.
        dev_.current_vfo.frequency = hz;
    }

    // The tune frames queued since the last call.
    std::vector<std::vector<BYTE>> Frames() {
        std::vector<BYTE> bytes;
        for (WORD item : SentItems()) {
            // The high byte of a ring item is its kind and the low byte is the data, so line
            // settings or other items among the frames would fail here.
            EXPECT_EQ(item >> 8, PORT_ITEM_KIND_DATA);
            bytes.push_back(BYTE(item & 0xFF));
        }
        EXPECT_EQ(bytes.size() % DFLINK_TUNE_FRAME_SIZE, 0u) << "whole frames only";
        std::vector<std::vector<BYTE>> frames;
        // Stops before an incomplete tail, which the check above has already reported, so no frame
        // reads past the end.
        for (std::size_t at = 0; at + DFLINK_TUNE_FRAME_SIZE <= bytes.size(); at += DFLINK_TUNE_FRAME_SIZE)
            frames.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + DFLINK_TUNE_FRAME_SIZE));
        return frames;
    }

    void Receive(const std::vector<BYTE>& bytes, WORD extra_bits = 0) {
        // Built from a range and not from a C string, since frames are full of zero bytes that
        // would end the text early.
        Reply(std::string(bytes.begin(), bytes.end()), extra_bits);
    }

    // The results posted to the registered window: (wParam, lParam as unsigned hertz).
    std::vector<std::pair<DWORD, DWORD>> Posted() {
        sink_.Pump();
        std::vector<std::pair<DWORD, DWORD>> posted;
        // Other messages in the sink are ignored, and the clear below keeps results from turning
        // up again in the next call.
        for (const PostedMessage& m : sink_.Messages())
            if (m.message == WM_SCAN_MODE_CHANGED) posted.emplace_back(DWORD(m.wParam), DWORD(m.lParam));
        sink_.Clear();
        return posted;
    }

    // Hides the base class version so that the driver gets this fixture's engine in all calls made
    // here.
    WORD Op(int op, void* pointer = nullptr) { return DriverRingTest::Op(op, pointer, &engine_); }

    // Offers the driver a channel through the second-device hook, as a scan does. The answer is 0
    // when the scan may go on and 0xFFFF while the link holds it.
    WORD Step(int mode, DWORD channel_hz) {
        engine_.current.frequency = channel_hz;
        // The text fills all 16 bytes, so no terminating zero is copied; readers of the field have
        // to bring their own length.
        std::memcpy(engine_.current.info_text, "Channel text 16c", 16);
        return Op(DRV_SECOND_MODE_BASE + mode, &engine_.current);
    }

    DWORD Area32(std::size_t at) const { return driver_area_dword(&dev_, at); }

    scan_engine engine_;
    MessageSink sink_;
};

TEST_F(DfLinkDevice, OpenAnnouncesItsCapabilitiesAndNeedsAPort) {
    EXPECT_EQ(value_of(dev_.capability_word), 0x3Cu);
    EXPECT_EQ(value_of(dev_.status_word), 1);
    EXPECT_EQ(value_of(dev_.ToneWait), 1000);

    // Clearing the device also takes its port away. The open then fails, but only after it has
    // added its capability bits, 1 | 0x3C = 0x3D, and cleared the current id.
    std::memset(&dev_, 0, sizeof dev_);
    dev_.capability_word = 1;
    dev_.current_id.value = 1234;
    EXPECT_EQ(Op(DRV_OPEN), SCAN_E_NO_PORT);
    EXPECT_EQ(value_of(dev_.capability_word), 0x3Du);
    EXPECT_EQ(value_of(dev_.current_id.value), 0u);
}

TEST_F(DfLinkDevice, OpsTheLinkLacksAreRefusedAndTheRestDoNothing) {
    struct Case {
        int op;
        WORD answer;
    } cases[] = {
        {DRV_SPECTRUM, SCAN_E_NOT_SUPPORTED},
        {DRV_OP_8, SCAN_E_NOT_SUPPORTED},
        {DRV_RAW_COMMAND, SCAN_E_NOT_SUPPORTED},
        {DRV_CLOSE, SCAN_OK},
        {DRV_STOP, SCAN_OK},
        {DRV_EPILOG, SCAN_OK},
        {DRV_VFO_READ, SCAN_OK},
        {DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, SCAN_OK}, // not a main device
        {DRV_SECOND_MODE_BASE + SCAN_MODE_DWELL, SCAN_OK},
    };
    // Following is on and the engine stands on another frequency, so an operation that wrongly
    // followed the channel would leave a frame behind.
    Follow(100000000);
    engine_.current.frequency = 450000000;
    for (const Case& c : cases)
        EXPECT_EQ(Op(c.op, &engine_.current), c.answer) << c.op;
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(value_of(dev_.driver_state), 0);
}

TEST_F(DfLinkDevice, AVfoWriteRegistersTheWindowAndSendsAFrameForFrequencyOrAntenna) {
    struct Case {
        // Bit 0x01 turns following on, 0x02 takes over the frequency and 0x04 the antenna. With
        // 0x04 alone the frame still goes out, but it carries the old 100 MHz and a change byte of
        // 0.
        BYTE flags;
        bool follow;
        DWORD hz_after;
        BYTE antenna_after;
        int frames;
        BYTE flag_byte;
    } cases[] = {
        {0x00, false, 100000000, 0, 0, 0}, {0x01, true, 100000000, 0, 0, 0},
        {0x02, false, 145500000, 0, 1, 1}, {0x03, true, 145500000, 0, 1, 1},
        {0x04, false, 100000000, 2, 1, 0}, {0x07, true, 145500000, 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.flags));
        // Each row starts from 100 MHz and antenna 0, so a field the flags do not name must still
        // show these values.
        dev_.current_vfo.frequency = 100000000;
        dev_.current_vfo.antenna = 0;
        // Zeroed so that the 1 checked below has to come from this write and not from the open.
        dev_.status_word = 0;
        scan_vfo_record vfo{};
        vfo.frequency = 145500000;
        vfo.antenna = 2;
        vfo.channel_tag = int32_t(sink_.Hwnd());
        vfo.lockout_counter = c.flags;
        std::memcpy(vfo.info_text, "Tower", 6);
        EXPECT_EQ(Op(DRV_VFO_WRITE, &vfo), SCAN_OK);
        // The window is registered even when no flag is set.
        EXPECT_EQ(Area32(DFLINK_AREA_WINDOW), sink_.Hwnd());
        EXPECT_EQ(value_of(dev_.driver_area[DFLINK_AREA_FOLLOW]), c.follow ? 0xFF : 0);
        EXPECT_EQ(value_of(dev_.current_vfo.frequency), c.hz_after);
        EXPECT_EQ(value_of(dev_.current_vfo.antenna), c.antenna_after);
        EXPECT_EQ(value_of(dev_.status_word), 1);
        const auto frames = Frames();
        ASSERT_EQ(frames.size(), std::size_t(c.frames));
        if (c.frames == 1) {
            EXPECT_EQ(TuneMhz(frames[0]), c.hz_after / 1e6);
            EXPECT_EQ(frames[0][24], c.flag_byte);
        }
        if (c.flags & DFLINK_FRAME_FREQUENCY_CHANGED) {
            EXPECT_STREQ(dev_.current_vfo.info_text, "Tower");
        }
        EXPECT_EQ(value_of(dev_.driver_area[DFLINK_AREA_FRAME_FLAGS]), 0) << "cleared by the frame";
    }
    // The counter runs over the whole table: the rows with 0x02, 0x03, 0x04 and 0x07 send one
    // frame each.
    EXPECT_EQ(Area32(DFLINK_AREA_FRAMES_SENT), 4u);
}

TEST_F(DfLinkDevice, ChannelChangesAreFollowedWithAHoldOnBandChangesWhenAsked) {
    struct Case {
        const char* what;
        // Option1 turns on the hold after a band change. It works apart from following, so a link
        // that does not follow can still hold.
        BYTE option1;
        bool follow;
        DWORD from, to;
        int mode;
        WORD answer;
        // The hold and the follow each send a frame of their own, which is why a band change with
        // both gives the same frequency twice. With only one of them active there is one frame.
        std::vector<double> frames_mhz; // every frame has its change bit set
        bool hold_after;
    } cases[] = {
        {"band change, hold and follow",
         1,
         true,
         150000000,
         450000000,
         SCAN_MODE_NEXT,
         0xFFFF,
         {450, 450},
         true},
        {"band change, hold only", 1, false, 150000000, 450000000, SCAN_MODE_SETTLE, 0xFFFF, {450}, true},
        {"band change down", 1, true, 450000000, 200000000, SCAN_MODE_CC_TUNE, 0xFFFF, {200, 200}, true},
        {"band change without the option", 0, true, 150000000, 450000000, SCAN_MODE_NEXT, 0, {450}, false},
        {"same band", 1, true, 150000000, 160000000, SCAN_MODE_VOICE_TUNE, 0, {160}, false},
        {"not following", 0, false, 150000000, 160000000, SCAN_MODE_NEXT, 0, {}, false},
        {"no change", 1, true, 150000000, 150000000, SCAN_MODE_NEXT, 0, {}, false},
        {"a hit never holds", 1, true, 150000000, 450000000, SCAN_MODE_HIT, 0, {450}, false},
        {"a voice hit never holds", 1, true, 150000000, 450000000, SCAN_MODE_VOICE_HIT, 0, {450}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the link on the starting frequency without a frame, so what Frames returns later
        // comes from the step alone.
        Follow(c.from, c.follow);
        dev_.Option1 = c.option1;
        EXPECT_EQ(Step(c.mode, c.to), c.answer);
        // The new frequency is stored even when the link is not following and sends nothing.
        EXPECT_EQ(value_of(dev_.current_vfo.frequency), c.to);
        // Limited to 16 characters because the copied channel text has no terminating zero.
        EXPECT_STREQ(std::string(dev_.current_vfo.info_text, 16).c_str(), "Channel text 16c");
        const auto frames = Frames();
        ASSERT_EQ(frames.size(), c.frames_mhz.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(TuneMhz(frames[i]), c.frames_mhz[i]);
            EXPECT_EQ(frames[i][24], 1);
        }
        EXPECT_EQ(Area32(DFLINK_AREA_HOLD_START) != 0, c.hold_after);
        Op(DRV_SECOND_MODE_BASE + SCAN_MODE_HIT, &engine_.current); // ends any hold
    }
}

TEST_F(DfLinkDevice, TheBandChangeHoldLastsOneSecondAndANoHoldModeEndsIt) {
    Follow(150000000);
    dev_.Option1 = 1;
    EXPECT_EQ(Step(SCAN_MODE_NEXT, 450000000), 0xFFFF);
    EXPECT_EQ(Frames().size(), 2u);
    // The hold is still on at 999 ticks and over at 1000; its start is then set back to 0, which
    // stands for no hold.
    clock_.Advance(999);
    EXPECT_EQ(Step(SCAN_MODE_SETTLE, 450000000), 0xFFFF);
    clock_.Advance(1);
    EXPECT_EQ(Step(SCAN_MODE_SETTLE, 450000000), 0);
    EXPECT_EQ(Area32(DFLINK_AREA_HOLD_START), 0u);
    EXPECT_TRUE(Frames().empty()) << "holding sends nothing more";

    // A channel change while the hold runs, within the band: still held, and followed.
    EXPECT_EQ(Step(SCAN_MODE_NEXT, 150000000), 0xFFFF);
    // Drops the frames of the band change, so the count below is that of the step to 160 MHz only.
    Frames();
    clock_.Advance(10);
    // 150 to 160 MHz is within one band and would give 0 by itself; the 0xFFFF comes from the hold
    // already running. The single frame is the follow.
    EXPECT_EQ(Step(SCAN_MODE_NEXT, 160000000), 0xFFFF);
    EXPECT_EQ(Frames().size(), 1u);
    EXPECT_EQ(Step(SCAN_MODE_FOLLOW, 160000000), 0);
    EXPECT_EQ(Area32(DFLINK_AREA_HOLD_START), 0u);
    // The same channel again is no change, so the ended hold does not start anew.
    EXPECT_EQ(Step(SCAN_MODE_NEXT, 160000000), 0);

    // A hold begun on tick 0 still counts as a hold.
    clock_.SetTick(0xFFFFFFFFu);
    // Wraps the 32-bit tick round to 0. A hold that stored this start as it is would look like no
    // hold at all.
    clock_.Advance(1);
    ASSERT_EQ(clock_.Tick(), 0u);
    EXPECT_EQ(Step(SCAN_MODE_NEXT, 450000000), 0xFFFF);
    clock_.Advance(500);
    // 500 ticks on, well inside the second, the link must still answer that it is holding.
    EXPECT_EQ(Step(SCAN_MODE_NEXT, 450000000), 0xFFFF);
}

TEST_F(DfLinkDevice, AResultFrameIsStoredAndPostedToTheRegisteredWindow) {
    Follow(100000000);
    const std::vector<BYTE> frame = ResultFrame(145.5, 0x00120ABC);
    Receive(frame);
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 145500000u);
    // Only 0x0ABC is kept here and the upper 0x0012 is dropped, while the message below carries
    // the full value.
    EXPECT_EQ(value_of(dev_.live_value_a), 0x0ABC);
    EXPECT_EQ(Area32(DFLINK_AREA_FRAMES_RECEIVED), 1u);
    // All 80 bytes are kept as received, including those the decoder does not use.
    EXPECT_EQ(std::memcmp(dev_.driver_area + DFLINK_AREA_FRAME_COPY, frame.data(), frame.size()), 0);
    EXPECT_EQ(Posted(), (std::vector<std::pair<DWORD, DWORD>>{{0x00120ABCu, 145500000u}}));

    // Above 2^31 Hz the frequency still arrives whole.
    Receive(ResultFrame(3000.0, 1));
    // 3000000000 is negative as a signed 32-bit lParam; Posted casts it back to unsigned before
    // the comparison.
    EXPECT_EQ(Posted(), (std::vector<std::pair<DWORD, DWORD>>{{1u, 3000000000u}}));

    // Without a registered window the result is stored only.
    scan_vfo_record vfo{};
    // A record of zeros has no window handle, which ends the registration made by Follow.
    ASSERT_EQ(Op(DRV_VFO_WRITE, &vfo), SCAN_OK);
    Receive(ResultFrame(150.0, 9));
    EXPECT_EQ(value_of(dev_.live_value_a), 9);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(DfLinkDevice, TheFrameSearchSkipsNoiseBrokenHeadersLineErrorsAndUnusableFrequencies) {
    Follow(100000000);
    auto join = [](std::initializer_list<std::vector<BYTE>> parts) {
        std::vector<BYTE> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const std::vector<BYTE> good = ResultFrame(145.5, 77);
    struct Case {
        // A byte that breaks the header has to be tried again as a possible first byte. After "BU"
        // the next 'B' is a mismatch but already belongs to the good frame, and skipping it would
        // lose that frame. A complete frame with an unusable frequency is passed over without a
        // result, and the search goes on behind it.
        const char* what;
        std::vector<BYTE> bytes;
        int results;
    } cases[] = {
        {"noise first", join({{'x', 0, 'S', 'M'}, good}), 1},
        {"header broken after two bytes", join({{'B', 'U', 'x'}, good}), 1},
        {"header broken by its own start", join({{'B', 'U'}, good}), 1},
        {"a repeated first byte", join({{'B'}, good}), 1},
        {"not a frequency", join({ResultFrame(std::numeric_limits<double>::quiet_NaN(), 1), good}), 1},
        {"out of range", join({ResultFrame(5000.0, 1), good}), 1},
        {"two frames", join({good, good}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DWORD before = Area32(DFLINK_AREA_FRAMES_RECEIVED);
        Receive(c.bytes);
        // Compared as a difference because the counter keeps running from row to row; the refused
        // frames are not counted.
        EXPECT_EQ(Area32(DFLINK_AREA_FRAMES_RECEIVED) - before, DWORD(c.results));
        const auto posted = Posted();
        ASSERT_EQ(posted.size(), std::size_t(c.results));
        for (const auto& result : posted)
            EXPECT_EQ(result, (std::pair<DWORD, DWORD>{77u, 145500000u}));
    }

    // A line error in the middle restarts the search; the frame after it is whole.
    Receive(std::vector<BYTE>(good.begin(), good.begin() + 30));
    // The 0x0200 marks this item as a line error. The 30 bytes before it are given up, and the 50
    // after it contain no header, so neither part yields a result.
    Receive({0x41}, 0x0200);
    Receive(std::vector<BYTE>(good.begin() + 30, good.end()));
    EXPECT_TRUE(Posted().empty());
    // A complete frame straight after shows that the leftover bytes have not put the search out of
    // step.
    Receive(good);
    EXPECT_EQ(Posted().size(), 1u);

    // A frame that comes in pieces is taken once it is whole.
    Receive(std::vector<BYTE>(good.begin(), good.begin() + 41));
    // 41 of the 80 bytes are in; the driver has to keep them between calls until the other 39
    // arrive.
    EXPECT_TRUE(Posted().empty());
    Receive(std::vector<BYTE>(good.begin() + 41, good.end()));
    EXPECT_EQ(Posted().size(), 1u);
}

TEST_F(DfLinkDevice, AFullTransmitRingGetsNoPartFrameAndTheChangeGoesWithTheNextOne) {
    Follow(150000000);
    port_snapshot& ring = slot_->snapshot;
    for (int i = 0; i < 130; ++i) // 70 items of room: not enough for a frame
        port_tx_put(&ring, port_item((PORT_ITEM_KIND_DATA << 8) | 'z'));
    // The step answers 0 although its frame did not fit: a full ring does not hold up the scan.
    EXPECT_EQ(Step(SCAN_MODE_NEXT, 160000000), 0);
    // Still exactly 130 items. Part of a frame in the ring would leave the receiver out of step
    // with the frames after it.
    EXPECT_EQ(value_of(ring.tx_count), 130u);
    EXPECT_EQ(Area32(DFLINK_AREA_FRAMES_SENT), 0u);
    // Empties the ring as if the port had sent everything; the count and the read position have to
    // change together.
    ring.tx_count = 0;
    ring.tx_read = ring.tx_write;

    // With following off, the next frame can only come from the antenna write below.
    dev_.driver_area[DFLINK_AREA_FOLLOW] = 0;
    scan_vfo_record vfo{};
    vfo.channel_tag = int32_t(sink_.Hwnd());
    vfo.lockout_counter = DFLINK_FRAME_ANTENNA;
    ASSERT_EQ(Op(DRV_VFO_WRITE, &vfo), SCAN_OK);
    const auto frames = Frames();
    ASSERT_EQ(frames.size(), 1u);
    // The write asks only for an antenna change, yet the frame carries the 160 MHz stored by the
    // step that could not send.
    EXPECT_EQ(TuneMhz(frames[0]), 160.0);
    EXPECT_EQ(frames[0][24], 1) << "the change the full ring kept back";
}

} // namespace
