/*
 * Checks the board driver mostly without a serial line: a test builds a zeroed device record,
 * hands answer frames straight to the frame handler or calls one driver function, and reads the
 * result back from the record. The handler leaves values, reply bits and link flags there, and the
 * poll, measure and hand-over steps work from what it left. The Motorola and EDACS stream decoders
 * need no device and are fed byte by byte into blocks of their own. Scrambled trunk answers need
 * the link key agreed first, because the simulated board copies its key and index from the record.
 * The last test attaches a record to a real port slot and the CI-V bus.
 */
#include "drivers/icom_opto/optoscan.h"

#include "drivers/icom_opto/civ_frames.h"
#include "testing/level_sequences.h"
#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// The zeroed record is what the tests count on: port slot 0 makes an attach fail, and driver
// state, reply bits and stored codes start at nothing. Address 0x80 matches the sender byte that
// Receive puts in its frames. The default firmware 21.17 is recent enough for the
// version-dependent features tested here, so a case about an older board passes its own numbers.
std::unique_ptr<device> Board(BYTE type, BYTE major = 21, BYTE minor = 17) {
    auto dev = std::make_unique<device>();
    std::memset(dev.get(), 0, sizeof(device));
    dev->Type = type;
    dev->Address = 0x80;
    optoscan(dev.get()).firmware_major = major;
    optoscan(dev.get()).firmware_minor = minor;
    return dev;
}

// Hands the handler E0 80 `body` FD (the preamble removed, as the bus does).
void Receive(device* dev, Bytes body) {
    // E0 is the receiver and 80 the sender, so this is the direction from board to PC. A frame
    // going the other way, such as an echo, starts 80 E0 and has to be given to the handler
    // directly.
    Bytes frame = {0xE0, 0x80};
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(0xFD);
    optoscan_frame_handler(dev, frame.data(), int(frame.size()));
}

TEST(OptoscanEncodings, RasterRangesLevelsAndFirmware) {
    // The raster rounds down, not to the nearest step: 145012000 becomes 145010000 although
    // 145012500 is closer. The grid is not a plain 2.5 kHz one either, since 851003000 drops to
    // 851000000 and not to 851002500, while 145012500 is on the grid and stays as it is.
    const struct {
        DWORD in, out;
    } raster[] = {
        {145012000, 145010000}, {145012500, 145012500}, {460126000, 460125000}, {851003000, 851000000}};
    for (const auto& r : raster)
        EXPECT_EQ(optoscan_raster(r.in), r.out) << r.in;

    // A 1 marks a frequency the model does not take, a 0 one it does. The lower limit is
    // inclusive: 25000000 passes and 24999999 does not. 835 and 880 MHz tell the blocked model
    // from the unblocked one, and the OptoCom is held to the unblocked model's column.
    const struct {
        DWORD hz;
        WORD type19, type20;
    } ranges[] = {{835000000, 1, 0}, {880000000, 1, 0}, {600000000, 1, 1}, {1300000000, 1, 1},
                  {25000000, 0, 0},  {24999999, 1, 1},  {849000000, 0, 0}, {519999999, 0, 0}};
    for (const auto& r : ranges) {
        EXPECT_EQ(optoscan_check_frequency(OPTOSCAN535_TYPE, r.hz), r.type19) << r.hz;
        EXPECT_EQ(optoscan_check_frequency(OPTOSCAN535_UNBLOCKED_TYPE, r.hz), r.type20) << r.hz;
        EXPECT_EQ(optoscan_check_frequency(OPTOCOM_TYPE, r.hz), r.type20) << r.hz;
    }
    // A type that is none of these boards gets an error code, so a caller that tests only for 0 or
    // 1 would miss it.
    EXPECT_EQ(optoscan_check_frequency(5, 145000000), SCAN_E_NULL_BUFFER);

    // The byte falls as the level rises: on the 535 a level of 10 gives 234 and 150 is already
    // down at 0. The 456 is asked separately because the conversion takes the model as an
    // argument.
    EXPECT_EQ(optoscan_signal_byte(OPTOSCAN535_TYPE, 150), 0);
    EXPECT_EQ(optoscan_signal_byte(OPTOSCAN535_TYPE, 10), 234);
    EXPECT_EQ(optoscan_signal_byte(OPTOSCAN456_TYPE, 100), 54);

    // Major and minor are each held against their own minimum, not joined into one version number.
    // That is why 21.05 fails a demand for 20.17 although its major number is higher.
    EXPECT_FALSE(optoscan_firmware_at_least(Board(OPTOCOM_TYPE, 21, 5).get(), 20, 17)) << "minor 05 < 17";
    EXPECT_TRUE(optoscan_firmware_at_least(Board(OPTOCOM_TYPE, 20, 17).get(), 20, 17));

    EXPECT_EQ(optoscan_mode_byte(MOD_AM), 0x02);
    EXPECT_EQ(optoscan_mode_byte(MOD_AM_W), 0x02);
    EXPECT_EQ(optoscan_mode_byte(MOD_FM_W), 0x06);
    EXPECT_EQ(optoscan_mode_byte(MOD_FM), 0x05);
    // A rate without a code of its own, here 300, gives 0 instead of an error.
    EXPECT_EQ(optoscan_baud_code(38400), 7);
    EXPECT_EQ(optoscan_baud_code(9600), 5);
    EXPECT_EQ(optoscan_baud_code(300), 0);
}

TEST(OptoscanAnswers, StatusBitsAreMappedPerModel) {
    // Byte 4: remote, DTMF, squelch, CTCSS. Byte 5: switch 03, 0A, 0x10 (flag), 0x40 (stand-alone).
    // Byte 6: 0x01, 0x10. Byte 7: decoder mode 5.
    const Bytes status = {0x7F, 0x05, 0x33, 0x53, 0x11, 0x05};
    // All rows get the same frame, so the differences come from model and firmware alone. A 456
    // with major 17 takes only four of the bits, and major 18 adds 0x40, 0x80 and 0x200. Only the
    // OptoCom reads the seventh byte: decoder mode 5 shifted up 28 bits is the 0x50000000.
    const struct {
        BYTE type, major;
        DWORD expected;
    } cases[] = {
        {OPTOSCAN456_TYPE, 17, 0x01 | 0x02 | 0x08 | 0x10},
        {OPTOSCAN456_TYPE, 18, 0x01 | 0x02 | 0x08 | 0x10 | 0x40 | 0x80 | 0x200},
        {OPTOSCAN535_TYPE, 21, 0x01 | 0x02 | 0x08 | 0x10 | 0x40 | 0x80 | 0x200 | 0x800},
        {OPTOCOM_TYPE, 21,
         0x01 | 0x4000 | 0x02 | 0x08 | 0x10 | 0x40 | 0x80 | 0x200 | 0x800 | 0x8000 | 0x10000 | 0x50000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type) * 100 + c.major);
        auto dev = Board(c.type, c.major);
        Receive(dev.get(), status);
        // The two SEEN bits are masked out because they only record that a status and a squelch
        // value have arrived; the table lists what the frame's own bits map to.
        EXPECT_EQ(value_of(dev->link_control_2) & ~DWORD(OPTO_STATUS_SEEN | OPTO_SQUELCH_SEEN), c.expected);
        EXPECT_EQ(value_of(dev->squelch_open), 0xFF);
        EXPECT_EQ(value_of(dev->driver_byte), c.expected & 0x200 ? 0xFF : 0);
        // One status frame counts as the answer to two questions, because it carries the squelch
        // state as well. A step waiting for either reply can go on.
        EXPECT_EQ(value_of(dev->link_control_1), DWORD(OPTO_REPLY_STATUS | OPTO_REPLY_SQUELCH));
    }
    // A status that clears a bit clears it; unmapped bits stay.
    auto dev = Board(OPTOSCAN535_TYPE);
    // 0x08 was set before and is not in the new frame, so it has to go. The preload flag has no
    // counterpart in a status frame and must survive it.
    dev->link_control_2 = 0x08 | OPTO_PRELOAD_NO_TRUNK;
    Receive(dev.get(), {0x7F, 0x05, 0x01, 0x00, 0x00});
    EXPECT_EQ(value_of(dev->link_control_2) & 0x1FFFFF,
              DWORD(0x01 | OPTO_PRELOAD_NO_TRUNK | OPTO_STATUS_SEEN | OPTO_SQUELCH_SEEN));
}

TEST(OptoscanAnswers, MalformedAndShortAnswersTakeTheBoardOutOfRemoteControl) {
    const struct {
        const char* name;
        Bytes body;
    } cases[] = {
        {"level 00 00", {0x15, 0x02, 0x00, 0x00}},
        {"level hundreds 2", {0x15, 0x02, 0x02, 0x00}},
        {"level without its bytes", {0x15, 0x02}},
        {"squelch without its byte", {0x15, 0x01}},
        {"short frequency", {0x03, 0x00, 0x50, 0x14}},
        {"status with bit 0x80", {0x7F, 0x05, 0x81, 0x00, 0x00}},
        {"status short for the model", {0x7F, 0x05, 0x01}},
        {"refused", {0xFA}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dev = Board(OPTOSCAN535_TYPE);
        // Remote control and a signal of 77 are set beforehand so that both effects show: the
        // remote flag is dropped, while the old level stays. No reply bit may be raised either, or
        // a waiting step would take the bad frame for its answer.
        dev->link_control_2 = OPTO_REMOTE;
        dev->signal = 77;
        Receive(dev.get(), c.body);
        EXPECT_EQ(value_of(dev->link_control_2) & OPTO_REMOTE, 0u);
        EXPECT_EQ(value_of(dev->signal), 77);
        EXPECT_EQ(value_of(dev->link_control_1), 0u);
    }
}

TEST(OptoscanAnswers, FrequencyModeVersionAndPreloadEcho) {
    auto dev = Board(OPTOSCAN456_TYPE, 0, 0);
    // Frequencies travel as five BCD bytes, lowest digits first. All zeros is a well-formed answer
    // and is stored as 162.55 MHz, not as 0.
    Receive(dev.get(), {0x03, 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(value_of(dev->current_vfo.frequency), 162550000u) << "ten zero digits";
    Receive(dev.get(), {0x04, 0x06});
    EXPECT_EQ(value_of(dev->current_vfo.modulation), MOD_FM_W);
    Receive(dev.get(), {0x04, 0x03});
    EXPECT_EQ(value_of(dev->current_vfo.modulation), MOD_FM_W) << "an unknown mode byte is ignored";

    Receive(dev.get(), {0x7F, 0x09, '5', '3', '5', 18, 2});
    EXPECT_EQ(optoscan(dev.get()).firmware_major, 0) << "another model's identification";
    // 0x92 is 18 with bit 7 added. The version is rejected outright rather than masked down to 18,
    // and the following frame shows that a plain 18 is taken.
    Receive(dev.get(), {0x7F, 0x09, '4', '5', '6', 0x92, 2});
    EXPECT_EQ(optoscan(dev.get()).firmware_major, 0) << "bit 7 set";
    Receive(dev.get(), {0x7F, 0x09, '4', '5', '6', 18, 2});
    EXPECT_EQ(optoscan(dev.get()).firmware_major, 18);
    EXPECT_EQ(optoscan(dev.get()).firmware_minor, 2);

    // The bus hands back the PC's own preload frame (to the board): only the echo of the
    // preload now armed (460.075 MHz) lets a toggle switch to it. The echo of the one before,
    // late on a slow line, comes while the board still holds that earlier channel.
    const DWORD armed = 460075000;
    std::memcpy(dev->driver_block_2 + OPTO_PRELOAD_FREQUENCY_AT, &armed, sizeof armed);
    // Read from the last BCD byte back, 04 60 05 50 00 is 460.055 MHz, which differs from the
    // armed 460.075 MHz in one digit. The whole frequency has to be compared, not just the kind of
    // frame.
    const Bytes earlier = {0x80, 0xE0, 0x7F, 0x0E, 0x00, 0x50, 0x05, 0x60, 0x04, 0x05, 0xFD};
    optoscan_frame_handler(dev.get(), earlier.data(), int(earlier.size()));
    EXPECT_EQ(optoscan(dev.get()).preload_echo, 0) << "the echo of the preload before";
    const Bytes echo = {0x80, 0xE0, 0x7F, 0x0E, 0x00, 0x50, 0x07, 0x60, 0x04, 0x05, 0xFD};
    optoscan_frame_handler(dev.get(), echo.data(), int(echo.size()));
    EXPECT_EQ(optoscan(dev.get()).preload_echo, 0xFF);
}

TEST(OptoscanOpen, TheOptoComFollowsItsConnectionKind) {
    // The second and third rows differ only in Option2 and expect the same settings, so that
    // option does not change how a local board is opened. The connection type decides the signal
    // source, the line mask and Option1.
    const struct {
        BYTE connect_type;
        BYTE option2;
        WORD target;
        BYTE signal, mask, option1;
    } cases[] = {
        // Dial-up: CI-V mode at 9600; a local board stays at 9600 too while the baud command's
        // guard bytes are not known.
        {1, 0, 9600, 26, 0x00, 0xFF},
        {0, 0, 9600, 25, 0x80, 0x00},
        {0, 0xFF, 9600, 25, 0x80, 0x00},
    };
    for (const auto& c : cases) {
        auto dev = Board(OPTOCOM_TYPE);
        dev->ConnectType = c.connect_type;
        dev->Option2 = c.option2;
        // A rate other than the expected one, so that the 9600 found later must have been written
        // by the open call.
        dev->Baud = 19200;
        // No port: the attach fails after the settings were made.
        EXPECT_EQ(optoscan_open(dev.get()), SCAN_E_CIV_NO_PORT);
        EXPECT_EQ(value_of(dev->Baud), 9600);
        WORD target;
        std::memcpy(&target, dev->driver_block_1 + OPTO_TARGET_BAUD_AT, sizeof target);
        EXPECT_EQ(target, c.target);
        EXPECT_EQ(value_of(dev->Signal), c.signal);
        EXPECT_EQ(value_of(dev->squelch_line_mask), c.mask);
        EXPECT_EQ(value_of(dev->Option1), c.option1);
        EXPECT_EQ(value_of(dev->capability_word) & 0x0E, 0x0Eu);
    }
    // The share check comes before the attach: this board has no port either, yet the error is the
    // one about sharing. MinDwell is already filled in by then, so a refused open still leaves its
    // defaults in the record.
    auto shared = Board(OPTOSCAN535_TYPE);
    shared->Share = 0xFF;
    shared->Address = 0x81;
    EXPECT_EQ(optoscan_open(shared.get()), SCAN_E_SHARE_NEEDS_CIV);
    EXPECT_EQ(value_of(shared->MinDwell), 1);
    auto old = Board(OPTOSCAN456_TYPE);
    EXPECT_EQ(optoscan456_open(old.get()), SCAN_E_CIV_NO_PORT);
    EXPECT_EQ(value_of(old->MinDwell), 20);
    EXPECT_EQ(value_of(old->ToneWait), 750);
    EXPECT_EQ(optoscan_send_baud(old.get(), 38400), -1) << "no baud command without the guard bytes";
}

TEST(OptoscanEntry, ClosingStopsThePendingStepAndBadSweepsAreRefused) {
    auto dev = Board(OPTOSCAN535_TYPE);
    // Each refusal breaks one condition at a time. First the limits are equal with a good step,
    // then the limits are good with a step of 0. The driver state must still be 0 afterwards,
    // because a refused sweep may not leave a step pending.
    scan_vfo_record sweep{};
    sweep.low_limit = 150000000;
    sweep.high_limit = 150000000;
    sweep.step = 12500;
    EXPECT_EQ(optoscan_driver_proc(DRV_SPECTRUM, dev.get(), nullptr, &sweep), SCAN_E_BAD_ARGUMENT);
    sweep.high_limit = 151000000;
    sweep.step = 0;
    EXPECT_EQ(optoscan_driver_proc(DRV_SPECTRUM, dev.get(), nullptr, &sweep), SCAN_E_BAD_ARGUMENT);
    EXPECT_EQ(value_of(dev->driver_state), 0);
    EXPECT_EQ(optoscan_driver_proc(DRV_SPECTRUM, dev.get(), nullptr, nullptr), SCAN_E_BAD_ARGUMENT)
        << "without a record the current VFO's sweep is checked";

    // Any state other than 0 means a step is in progress. Closing has to clear both the state and
    // the timer node, or the timer would go on calling into a closed device.
    dev->driver_state = 60;
    EXPECT_EQ(optoscan_driver_proc(DRV_CLOSE, dev.get(), nullptr, nullptr), SCAN_OK);
    EXPECT_EQ(value_of(dev->driver_state), 0);
    EXPECT_EQ(value_of(dev->timer_node), 0u);

    auto old = Board(OPTOSCAN456_TYPE, 17, 0);
    // The step is made valid again, so the sweep itself is now in order and the refusal can only
    // come from the 456's old firmware.
    sweep.step = 12500;
    EXPECT_EQ(optoscan_driver_proc(DRV_SPECTRUM, old.get(), nullptr, &sweep), SCAN_E_NOT_SUPPORTED);
    DWORD hz = 880000000;
    EXPECT_EQ(optoscan_driver_proc(DRV_CHECK_FREQ, dev.get(), nullptr, &hz), 1);
}

} // namespace

namespace {

TEST(OptoscanHooks, SampleTimeComesFromTheBytesOnTheLine) {
    // Part of the time does not depend on the line: four times the rate takes only 9 ms off the
    // 34, and half the rate adds 13 ms instead of doubling it. A longer frame adds its own wire
    // time, 21 ms for 18 more bytes at 9600.
    const struct {
        WORD baud;
        int bytes;
        DWORD ms;
    } cases[] = {
        {9600, 11, 34},  // a lone frequency frame
        {9600, 29, 55},  // an OptoCom in its native mode
        {38400, 11, 25}, // four times the rate
        {4800, 11, 47},  // half the rate: twice the wire time
    };
    for (const auto& c : cases)
        EXPECT_EQ(optoscan_sample_ms(c.baud, c.bytes, 1, 20), c.ms) << c.baud << " " << c.bytes;
}

TEST(OptoscanHooks, TheSquelchLineIsReadOnlyWhereTheBoardHasIt) {
    auto fresh = Board(OPTOSCAN456_TYPE, 17, 0);
    EXPECT_FALSE(optoscan_dcd_squelch(fresh.get()));
    auto later = Board(OPTOSCAN456_TYPE, 18, 0);
    EXPECT_TRUE(optoscan_dcd_squelch(later.get()));
    // Option1 set to 1 chooses the squelch from status frames, which overrules the line even on
    // firmware that has it.
    later->Option1 = 1;
    EXPECT_FALSE(optoscan_dcd_squelch(later.get()));
}

TEST(OptoscanHooks, AClosedSquelchAnswerCountsTwiceAndEndsTheHit) {
    auto dev = Board(OPTOSCAN535_TYPE);
    dev->Option1 = 1; // status-frame squelch
    // A hit count well above zero shows that one closed answer resets it entirely instead of
    // counting it down. The open answer below then starts again from 1.
    optoscan(dev.get()).hit = 90;
    Receive(dev.get(), {0x15, 0x01, 0x00});
    EXPECT_EQ(optoscan_poll_step(dev.get(), nullptr, SCAN_MODE_HIT), 0);
    EXPECT_EQ(value_of(dev->sample_counter), 2);
    EXPECT_EQ(optoscan(dev.get()).hit, 0);
    Receive(dev.get(), {0x15, 0x01, 0x01});
    optoscan_poll_step(dev.get(), nullptr, SCAN_MODE_HIT);
    EXPECT_EQ(value_of(dev->squelch_sample_counter), 1);
    EXPECT_EQ(optoscan(dev.get()).hit, 1);
}

TEST(OptoscanHooks, AMeasuredSamplesExtremesAreThoseOfItsReadings) {
    auto dev = Board(OPTOSCAN535_TYPE);
    dev->squelch_open = 255; // the board is on no bus here: the step takes readings, asks nothing
    auto engine = std::make_unique<scan_engine>();
    std::memset(engine.get(), 0, sizeof(scan_engine));
    engine->kind = ENGINE_KIND_MEAS;
    for (const LevelSequence& sequence : RecordedLevelSequences()) {
        SCOPED_TRACE(sequence.what);
        StartLevelSequence(engine.get(), sequence);
        // The number of readings asked for is the length of the sequence, so the measurement ends
        // exactly on the last level and the statistics cover all of them.
        dev->ObsReqd = WORD(sequence.levels.size());
        for (BYTE level : sequence.levels) {
            dev->signal = level;
            // Writing the level and raising its reply bit by hand replaces a level frame, so the
            // recorded values go in directly without being put into BCD digits first.
            civ_set_reply_bits(dev.get(), OPTO_REPLY_LEVEL);
            optoscan_measure_step(dev.get(), engine.get(), SCAN_MODE_DWELL);
        }
        ExpectStatisticsOfTheReadings(*engine, sequence);
    }
}

} // namespace

#include "drivers/icom_opto/optoscan_decode.h"
#include "testing/optoscan_stream_encoder.h"

namespace {

TEST(OptoscanDecode, ToneDcsAndDtmfAnswers) {
    // CTCSS arrives as four BCD digits in tenths of a hertz: 10 00 is 1000, or 100.0 Hz. DCS
    // digits are octal, so 243 is 2 x 64 + 4 x 8 + 3 = 163, or 0x0A3, and the 8 in 248 is refused.
    // An accepted code is written to both decoded fields, and a refused one leaves both at 0.
    const struct {
        const char* name;
        Bytes body;
        WORD code; // 0: refused (out of remote)
        BYTE kind;
    } cases[] = {
        {"CTCSS 100.0 Hz", {0x7F, 0x06, 0x10, 0x00}, 1000, 4},
        {"CTCSS 260.1 Hz", {0x7F, 0x06, 0x26, 0x01}, 0, 0},
        {"CTCSS zero", {0x7F, 0x06, 0x00, 0x00}, 0, 0},
        {"CTCSS short", {0x7F, 0x06, 0x10}, 0, 0},
        {"DCS 243", {0x7F, 0x07, 0x02, 0x43}, 0x0A3, 5},
        {"DCS bad digit", {0x7F, 0x07, 0x02, 0x48}, 0, 0},
        {"DCS short", {0x7F, 0x07, 0x02}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dev = Board(OPTOCOM_TYPE);
        dev->link_control_2 = OPTO_REMOTE;
        Receive(dev.get(), c.body);
        WORD code = 0, second = 0;
        std::memcpy(&code, dev->driver_block_1 + OPTO_DECODED_AT, 2);
        std::memcpy(&second, dev->driver_block_1 + OPTO_SECOND_DECODED_AT, 2);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(second, c.code);
        EXPECT_EQ((value_of(dev->link_control_2) & OPTO_REMOTE) != 0, c.code != 0);
        if (c.code != 0) {
            EXPECT_EQ(optoscan(dev.get()).last_code_kind, c.kind);
            EXPECT_EQ(value_of(dev->link_control_2) & (OPTO_CTCSS | OPTO_DCS),
                      c.kind == 4 ? OPTO_CTCSS : OPTO_DCS);
        }
    }
    // Codes 22 and 31 are accepted without giving a digit, and 32 is the first one refused. Only
    // the refused code costs the board its remote flag; an accepted one also clears the waiting
    // bit, digit or not.
    const struct {
        BYTE code;
        BYTE digit;
        bool remote;
    } dtmf[] = {{0x14, '*', true}, {0x00, '0', true}, {21, '#', true},
                {22, 0, true},     {31, 0, true},     {32, 0, false}};
    for (const auto& d : dtmf) {
        SCOPED_TRACE(int(d.code));
        auto dev = Board(OPTOSCAN535_TYPE);
        dev->link_control_2 = OPTO_REMOTE | OPTO_DTMF_WAITS;
        Receive(dev.get(), {0x7F, 0x08, d.code});
        EXPECT_EQ(optoscan(dev.get()).dtmf_digit, d.digit);
        EXPECT_EQ((value_of(dev->link_control_2) & OPTO_REMOTE) != 0, d.remote);
        if (d.remote) {
            EXPECT_EQ(value_of(dev->link_control_2) & OPTO_DTMF_WAITS, 0u) << "the waiting bit goes";
        }
    }
}

TEST(OptoscanDecode, TheMotorolaBandPlan) {
    scan_channel standard{};
    // Channel 100 is 851.0125 MHz plus 100 steps of 25 kHz. The plan is not one straight line:
    // that sum would put channel 730 at 869.2625 MHz, but it lies at 866.25. A number without a
    // channel gives 0, which callers must not tune to.
    EXPECT_EQ(optoscan_motorola_channel_frequency(100, 0, &standard), 853512500u);
    EXPECT_EQ(optoscan_motorola_channel_frequency(958, 0, &standard), 868975000u);
    EXPECT_EQ(optoscan_motorola_channel_frequency(800, 0, &standard), 0u);
    EXPECT_EQ(optoscan_motorola_channel_frequency(1023, 0, &standard), 0u);
    EXPECT_EQ(optoscan_motorola_channel_frequency(730, 0, &standard), 866250000u);
    scan_channel band900{};
    band900.chan_flags = 0x20000;
    EXPECT_EQ(optoscan_motorola_channel_frequency(2, 0, &band900), 935037500u);
    EXPECT_EQ(optoscan_motorola_channel_frequency(479, 0, &band900), 0u);
    scan_channel own{};
    own.chan_flags = 0x8000;
    const DWORD base = 450000000, spacing = 12500;
    const WORD first = 10;
    // The channel's own plan is base, spacing and first number, so channel 12 is 450 MHz + (12 -
    // 10) x 12.5 kHz = 450.025 MHz, and 9 lies below the first number. The fields sit at odd byte
    // offsets, so they are copied in rather than written through a typed pointer.
    std::memcpy(reinterpret_cast<BYTE*>(&own) + 77, &base, 4);
    std::memcpy(reinterpret_cast<BYTE*>(&own) + 81, &spacing, 4);
    std::memcpy(reinterpret_cast<BYTE*>(&own) + 85, &first, 2);
    EXPECT_EQ(optoscan_motorola_channel_frequency(12, 0, &own), 450025000u);
    EXPECT_EQ(optoscan_motorola_channel_frequency(9, 0, &own), 0u);
}

TEST(OptoscanDecode, MotorolaOswWithNoneOneAndTwoWrongBits) {
    const struct {
        std::initializer_list<int> wrong;
        WORD corrected;
    } cases[] = {{{}, 0}, {{5}, 1}, {{3, 20}, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.corrected);
        motorola_block block{};
        int ready_at = -1;
        const std::vector<std::uint8_t> stream = optoscan_stream::MotorolaStream(0x2345, 0x30F, c.wrong);
        // The whole stream is fed even after the message is ready, since the feed call comes first
        // in the condition. Address and command must therefore still be in the block once the
        // bytes after the message have gone through.
        for (std::size_t i = 0; i < stream.size(); ++i)
            if (motorola_osw_feed(stream[i], &block) && ready_at < 0) ready_at = int(i);
        ASSERT_GE(ready_at, 0);
        EXPECT_EQ(block.address, 0x2345);
        EXPECT_EQ(block.command, 0x30F);
        EXPECT_EQ(block.corrected, c.corrected);
    }
    // A check that fails gives no message: two adjacent wrong data bits defeat the code.
    motorola_block block{};
    for (std::uint8_t byte : optoscan_stream::MotorolaStream(0x2345, 0x30F, {7, 8}))
        motorola_osw_feed(byte, &block);
    EXPECT_EQ(block.ready, 0);
    EXPECT_EQ(block.address, 0);
    EXPECT_EQ(motorola_check_entry(0), 0x1B7);
}

TEST(OptoscanDecode, EdacsFramesWithNoneOneAndTwoWrongBits) {
    // A message is 28 bits wide, which leaves the top bit free for the EDACS_GOOD mark. The value
    // and the mark are compared together.
    const DWORD first = 0x0EC12345 & 0x0FFFFFFF;
    const DWORD second = 0x0FD0A000;
    const struct {
        bool inverted;
        std::initializer_list<int> wrong;
        DWORD expected_first;
    } cases[] = {
        {false, {}, EDACS_GOOD | first},        {true, {}, EDACS_GOOD | first},
        {false, {30}, EDACS_GOOD | first}, // one data bit corrected by its syndrome
        {false, {5}, EDACS_GOOD | first},  // a check bit
        {false, {30, 20}, EDACS_BEYOND_REPAIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inverted << " " << c.wrong.size());
        edacs_block block{};
        int events = 0;
        for (std::uint8_t byte : optoscan_stream::EdacsStream(first, second, c.inverted, c.wrong)) {
            edacs_feed(byte, &block);
            // The event is asked for after each byte, because two messages come from one frame and
            // a single check at the end could not count them. A first message that is beyond
            // repair still gives its event, and the second stays readable.
            if (edacs_take_event(&block)) ++events;
        }
        EXPECT_EQ(events, 2) << "one per message";
        EXPECT_EQ(block.first, c.expected_first);
        EXPECT_EQ(block.second, EDACS_GOOD | second);
        EXPECT_EQ(block.disagreed, WORD(c.wrong.size())) << "the majority outvoted the inverted copy";
    }
    EXPECT_EQ(edacs_syndrome_entry(0), 0x7D7);
    EXPECT_EQ(edacs_syndrome_entry(28), 0x800);
}

TEST(OptoscanDecode, ADottingRunGivesOneEventAndNoiseNeverOverrunsTheArea) {
    edacs_block block{};
    int events = 0;
    for (int i = 0; i < 64; ++i) {
        // 0x55 alternates its bits and joins on to the next 0x55, so 64 bytes make one unbroken
        // run of 512 bits and 16 events.
        edacs_feed(0x55, &block);
        if (edacs_take_event(&block)) ++events;
    }
    EXPECT_EQ(events, 64 * 8 / 32)
        << "dotting is reported once per 32 bits of it, not once per byte after it";

    // Bytes of every value in a long run: the decoders stay inside their blocks.
    BYTE area[512] = {};
    auto* motorola = reinterpret_cast<motorola_block*>(area);
    std::uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The byte is taken from bits 16 to 23 because the low bits of such a generator repeat
        // after a short cycle: the lowest byte comes round again after 256 steps.
        motorola_osw_feed(BYTE(seed >> 16), motorola);
        EXPECT_LE(motorola->bits, 76);
    }
    // The same memory serves the second decoder, so the Motorola state has to be wiped before it
    // is read as an EDACS block. The seed runs on, which gives this decoder different noise.
    std::memset(area, 0, sizeof area);
    auto* edacs = reinterpret_cast<edacs_block*>(area);
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        edacs_feed(BYTE(seed >> 16), edacs);
        EXPECT_LE(edacs->counter, 240);
        edacs_take_event(edacs);
    }
}

} // namespace

#include "drivers/icom_opto/optoscan_link.h"

namespace {

// A 7F 36 answer scrambled as the board sends it, with the board's copy of the link.
struct OptoComLink {
    DWORD key;
    BYTE index;
    BYTE selector;
    BYTE sequence = 0;

    // Build this only after the link answer has been received: the key is read from the record
    // once, and a later change there would leave the two sides apart.
    explicit OptoComLink(device* dev) {
        std::memcpy(&key, dev->driver_block_2 + OPTO_LINK_KEY_AT, sizeof key);
        index = optoscan(dev).link_index;
        selector = optoscan(dev).link_selector;
    }
    Bytes Answer(Bytes payload) {
        // The sequence number is appended before scrambling, so it travels scrambled with the
        // payload. It has seven bits and goes from 127 back to 0.
        payload.push_back(BYTE(sequence++ & 0x7F));
        // The driver's descrambler also does the scrambling, as the same operation undoes itself.
        // Key and index are passed by address and belong to this copy, so answers should reach the
        // device in the order they were made.
        optoscan_descramble(payload.data(), int(payload.size()), &key, &index, selector);
        Bytes body = {0x7F, 0x36};
        body.insert(body.end(), payload.begin(), payload.end());
        return body;
    }
};

std::unique_ptr<device> LinkedOptoCom(BYTE decoder_mode) {
    auto dev = Board(OPTOCOM_TYPE);
    optoscan(dev.get()).link_selector = 2;
    optoscan(dev.get()).link_index = 9;
    // The 7F 37 answer sets the link key, with selector and index already in place. Decoder mode
    // and the link flags are written afterwards, so that the tests start from known values
    // whatever the answer did to them.
    Receive(dev.get(), {0x7F, 0x37, 0x11, 0x22, 0x33});
    optoscan(dev.get()).decoder_mode = decoder_mode;
    dev->link_control_2 = OPTO_REMOTE;
    return dev;
}

WORD Decoded(device* dev, std::size_t at) {
    WORD v;
    std::memcpy(&v, dev->driver_block_1 + at, sizeof v);
    return v;
}

TEST(OptoscanTrunkIds, ScrambledMotorolaAndLtrPayloads) {
    {
        auto dev = LinkedOptoCom(5);
        OptoComLink board(dev.get());
        // Each ID is three bytes of one hex digit, set above an empty low digit: 05 06 07 gives
        // 0x5670. In the first group 0x12 is 18 and no digit, so that ID becomes 0x1FFF without
        // spoiling the second.
        Receive(dev.get(), board.Answer({0x00, 0x12, 0x03, 0x04, 0x00, 0x05, 0x06, 0x07}));
        EXPECT_EQ(Decoded(dev.get(), OPTO_DECODED_AT), 0x1FFF) << "first byte above 15: no ID";
        EXPECT_EQ(Decoded(dev.get(), OPTO_SECOND_DECODED_AT), 0x5670) << "the second ID on its own";
        EXPECT_EQ(optoscan(dev.get()).last_code_kind, 2);
        Receive(dev.get(), board.Answer({0x00, 0x02, 0x03, 0x04}));
        EXPECT_EQ(Decoded(dev.get(), OPTO_DECODED_AT), 0x2340);
    }
    {
        // Decoder mode 4 has the same kind of frame read as LTR and recorded as code kind 3, where
        // mode 5 gave kind 2.
        auto dev = LinkedOptoCom(4);
        OptoComLink board(dev.get());
        Receive(dev.get(), board.Answer({0x01, 0x02, 0x12, 0x10, 0x34}));
        EXPECT_EQ(Decoded(dev.get(), OPTO_DECODED_AT), 0x2C22);
        EXPECT_EQ(optoscan(dev.get()).ltr[3], 0x80 | 12);
        EXPECT_EQ(optoscan(dev.get()).last_code_kind, 3);
    }
    {
        // A frame out of sequence is dropped and the decoder mode reset.
        auto dev = LinkedOptoCom(5);
        OptoComLink board(dev.get());
        // The payload is the one that gave 0x2340 above, so only the sequence number, 5 where the
        // first frame should carry 0, can be the reason it is dropped.
        board.sequence = 5;
        Receive(dev.get(), board.Answer({0x00, 0x02, 0x03, 0x04}));
        EXPECT_EQ(Decoded(dev.get(), OPTO_DECODED_AT), 0);
        EXPECT_EQ(optoscan(dev.get()).decoder_mode, 0);
        EXPECT_NE(value_of(dev->link_control_2) & OPTO_REMOTE, 0u) << "dropped, not refused";
    }
}

TEST(OptoscanTrunkIds, TheHandOverSplitsTypeOneIdsByTheFleetMap) {
    auto dev = Board(OPTOCOM_TYPE);
    const WORD id = 0x2345;
    std::memcpy(dev->driver_block_1 + OPTO_DECODED_AT, &id, 2);
    optoscan(dev.get()).last_code_kind = 2;
    dev->other_settings_2750[1] = 1;     // a Type I channel
    // The top three bits of 0x2345 pick block 1 and so this entry. Size code 5 splits the rest
    // into 6 from bit 7 up, 2 in bits 5 and 6, and five low bits for the single radio. Those five
    // are set to ones in the result, which makes 0x2345 into 0x235F.
    dev->other_settings_2750[2 + 1] = 5; // block 1: size code 5
    EXPECT_EQ(optoscan_take_codes(dev.get(), nullptr), 0x235Fu);
    EXPECT_EQ(value_of(dev->current_id.part1), 1);
    EXPECT_EQ(value_of(dev->current_id.part2), 6);
    EXPECT_EQ(value_of(dev->current_id.part3), 2);
    EXPECT_EQ(value_of(dev->current_id.system), 1);
    EXPECT_EQ(value_of(dev->status_word) & 0x2, 0x2);
    // Handing the code over empties its field, so the same ID is not reported again until the
    // board sends another.
    EXPECT_EQ(Decoded(dev.get(), OPTO_DECODED_AT), 0);
}

} // namespace

#include "core/civ_bus.h"
#include "core/port_layer.h"
#include "core/port_slot.h"
#include "core/timer_queue.h"

namespace {

// A watch whose last set-up answer came while another frame still held the bus (a repeat sent
// when an answer was slow): the stream may only start once that frame is done, and a watch
// that went on regardless read nothing while the board streamed.
TEST(OptoscanTrunkWatch, TheStreamStartsOnlyOnceTheBusIsFreeAndABreakStillEndsTheWait) {
    constexpr int kSlotIndex = 8;
    engine_timer_pool_init();
    port_slot* slot = port_slot_at(kSlotIndex);
    port_reset_rings(slot);
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "broken off while waiting" : "the bus frees");
        auto dev = Board(OPTOCOM_TYPE);
        // The record counts port slots from 1, which leaves 0 to mean no port.
        dev->port_slot = kSlotIndex + 1;
        dev->CmdDelay = 60;
        ASSERT_EQ(civ_bus_attach(dev.get(), optoscan_frame_handler), SCAN_OK);
        // A repeated trunk-kind frame on its way, awaiting its answer; the first one's answer
        // has come.
        const BYTE repeat[] = {CIV_PREAMBLE, CIV_PREAMBLE, 0x80, 0xE0, 0x7F, 0x1C, 0x01, CIV_END};
        std::memcpy(civ_transmit_area(dev.get()), repeat, sizeof repeat);
        ASSERT_EQ(civ_bus_queue(dev.get(), nullptr, 0x7F), 0);
        ASSERT_EQ(civ_bus_state(dev.get()), 1);
        // This makes the state under test: no answer is awaited any more, yet the bus is still
        // busy with the repeat. A step that looked only at the awaited reply would start the
        // stream here.
        dev->awaited_reply = 0;
        dev->driver_state = 127;

        optoscan_step(nullptr, dev.get());
        EXPECT_EQ(value_of(dev->driver_state), 127) << "the watch waits for the bus";
        EXPECT_EQ(dev->link_control_2 & DWORD(OPTO_STREAM_RUNNING), 0u);

        if (broken) {
            // The bus is still held in this pass, so the break has to be noticed in the waiting
            // state itself and not only after the bus has come free.
            dev->stop_request = 0xFF;
            optoscan_step(nullptr, dev.get());
            EXPECT_EQ(value_of(dev->driver_state), 0) << "a break ends the waiting watch";
        } else {
            ASSERT_EQ(civ_bus_abandon_wait(dev.get()), 0);
            optoscan_step(nullptr, dev.get());
            EXPECT_EQ(value_of(dev->driver_state), 128);
            EXPECT_NE(dev->link_control_2 & DWORD(OPTO_STREAM_RUNNING), 0u) << "the stream is read";
            optoscan_stream_stop(dev.get(), nullptr);
        }
        // The step timer is stopped and the record taken off the bus before the pass ends, because
        // the device is freed there and neither may keep a pointer to it.
        device_step_stop(dev.get());
        civ_bus_detach(dev.get());
        port_reset_rings(slot);
    }
    engine_timer_pool_init();
}

} // namespace
