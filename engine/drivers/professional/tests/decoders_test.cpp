// The LT-2 decoder, the audio matrix switcher, the settings-only device and the sound-card
// decoder on played ports or none: lines into words and digits, switcher messages both ways,
// and the decoder's hand-over of IDs to the engine and the client window.
#include "drivers/professional/audio_matrix.h"
#include "drivers/professional/lt2.h"
#include "drivers/professional/null_device.h"

#include "core/port_layer.h"
#include "testing/driver_ring_fixture.h"
#include "testing/message_sink.h"
#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

scan_engine NewEngine() {
    scan_engine engine;
    std::memset(&engine, 0, sizeof engine);
    engine.mode = SCAN_MODE_HIT;
    return engine;
}

class Lt2Device : public DriverRingTest {
protected:
    Lt2Device() : DriverRingTest(LT2_TYPE, lt2_driver_proc) {}
    void SetUp() override {
        DriverRingTest::SetUp();
        ASSERT_EQ(Op(DRV_OPEN), 0);
    }
    WORD Sample(scan_engine* engine) { return Op(DRV_SECOND_MODE_BASE + SCAN_MODE_HIT, nullptr, engine); }
};

TEST_F(Lt2Device, LtrLinesGiveAWordOnlyWhenWholeAndDigitsOnly) {
    struct Case {
        const char* line;
        bool word;
    } cases[] = {
        {"L1 05 12 201 07\n", true},   {"L1 05x12 201 07\n", false}, // a stray separator
        {"L1 05 12 20\n", false},                                    // short
        {"L1 05 1a 201 07\n", false},                                // not a digit
        {"L0 05 12 201 07\r\n", true},
    };
    scan_engine engine = NewEngine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Op(DRV_SECOND_MODE_BASE + SCAN_MODE_NEXT); // a new channel resets
        EXPECT_EQ(value_of(dev_.status_word), 1);
        Reply(c.line);
        EXPECT_EQ(lt2_field(&dev_, LT2_AREA_AT), c.line[1] == '1' ? 1 : 0);
        EXPECT_EQ(lt2_field(&dev_, LT2_GOTO_AT), 5);
        const WORD id = Sample(&engine);
        if (c.word) {
            const DWORD expected = (c.line[1] == '1' ? 0x2000u : 0u) | 12u << 8 | 201u;
            EXPECT_EQ(id, expected);
            EXPECT_EQ(value_of(dev_.current_id.system), 3);
            EXPECT_EQ(value_of(dev_.status_word), 1 | 0x02 | 0x08);
        } else {
            EXPECT_EQ(id, 0);
        }
    }
    EXPECT_EQ(value_of(dev_.capability_word), 8u);
    EXPECT_EQ(Op(DRV_VFO_READ), SCAN_E_NOT_SUPPORTED);
}

TEST_F(Lt2Device, DigitsFillTheEnginesBufferAndLongLinesWrap) {
    scan_engine engine = NewEngine();
    clock_.SetTick(500);
    for (int i = 0; i < 17; ++i) {
        Reply(std::string("D") + char('0' + i % 10) + "\n");
        Sample(&engine);
    }
    EXPECT_EQ(std::string(engine.dtmf_digits, 16), "0123456789012345") << "the 17th digit is lost";
    EXPECT_EQ(value_of(engine.dtmf_tick), 500u);
    EXPECT_NE(value_of(dev_.status_word) & 0x04, 0);
    // 511 characters fill the line; what follows reads as a line of its own.
    Reply(std::string(511, 'x') + "D#\n");
    EXPECT_EQ(lt2_field(&dev_, LT2_DTMF_DIGIT_AT), '#');
    Reply(std::string(5000, 'L') + "\n");
    Reply("L1 0", 0x0800);
    Reply("5 12 201 07\n");
    EXPECT_EQ(Sample(&engine), 0) << "a line error broke the line";
}

class MatrixDevice : public DriverRingTest {
protected:
    explicit MatrixDevice(BYTE type = AUDIO_MATRIX_TYPE) : DriverRingTest(type, audio_matrix_driver_proc) {}
    void SetUp() override {
        DriverRingTest::SetUp();
        ASSERT_EQ(Op(DRV_OPEN), 0);
    }
    std::vector<BYTE> Bytes() {
        std::vector<BYTE> out;
        for (WORD item : SentItems())
            out.push_back(BYTE(item));
        return out;
    }
    void Answer(std::vector<BYTE> message) { Reply(std::string(message.begin(), message.end())); }
    void Connect(BYTE input, BYTE output) {
        const BYTE command[3] = {MATRIX_CONNECT, input, output};
        ASSERT_EQ(Op(DRV_RAW_COMMAND, const_cast<BYTE*>(command)), 0);
    }
};

TEST_F(MatrixDevice, ConnectIsResentUntilTheSwitcherReportsTheCrosspointAndDoneIsPostedOnce) {
    Run(11);
    EXPECT_EQ(Bytes(), (std::vector<BYTE>{0x3D, 0x81, 0x80, 0x81}));
    Answer({0x7D, 0x82, 0x85, 0x81});
    Run(2);
    EXPECT_EQ(audio_matrix_version(&dev_), 205);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));

    dev_.last_message = 0;
    Connect(3, 5);
    Run(3);
    EXPECT_EQ(Bytes(), (std::vector<BYTE>{0x01, 0x83, 0x85, 0x81}));
    Answer({0x41, 0x84, 0x85, 0x81}); // output 5 on input 4: not yet
    Answer({0x41, 0x83, 0x85, 0x82}); // another address
    Answer({0x41, 0x03, 0x85, 0x81}); // a data byte without bit 7
    Run(2);
    EXPECT_EQ(value_of(dev_.last_message), 0u);
    EXPECT_EQ(audio_matrix_route(&dev_, 5), 4);
    Run(1000); // the wrong crosspoint sent it back a state: sent again a second later
    EXPECT_EQ(Bytes(), (std::vector<BYTE>{0x01, 0x83, 0x85, 0x81})) << "sent again";
    Answer({0x41, 0x83, 0x85, 0x81});
    Run(2);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    dev_.last_message = 0;
    Answer({0x41, 0x83, 0x85, 0x81});
    Run(2);
    EXPECT_EQ(value_of(dev_.last_message), 0u) << "one done per command";

    const BYTE wide[3] = {MATRIX_CONNECT, 200, 5};
    EXPECT_EQ(Op(DRV_RAW_COMMAND, const_cast<BYTE*>(wide)), SCAN_E_BAD_ARGUMENT);
    const BYTE wide_output[3] = {MATRIX_DISCONNECT, 1, 128};
    EXPECT_EQ(Op(DRV_RAW_COMMAND, const_cast<BYTE*>(wide_output)), SCAN_E_BAD_ARGUMENT);
    EXPECT_EQ(Op(DRV_RAW_COMMAND, nullptr), SCAN_E_NULL_BUFFER);
}

class MatrixBDevice : public MatrixDevice {
protected:
    MatrixBDevice() : MatrixDevice(AUDIO_MATRIX_B_TYPE) {}
};

TEST_F(MatrixBDevice, UsesItsOwnOpcodeAndDisconnects) {
    Run(11);
    Bytes();
    Connect(3, 5);
    Run(3);
    EXPECT_EQ(Bytes(), (std::vector<BYTE>{0x02, 0x83, 0x85, 0x81}));
    const BYTE disconnect[3] = {MATRIX_DISCONNECT, 0, 5};
    ASSERT_EQ(Op(DRV_RAW_COMMAND, const_cast<BYTE*>(disconnect)), 0);
    Run(3);
    EXPECT_EQ(Bytes(), (std::vector<BYTE>{0x02, 0x80, 0x85, 0x81}));
    Answer({0x42, 0x80, 0x85, 0x81});
    Run(2);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    EXPECT_EQ(Op(DRV_STOP), 0);
    EXPECT_EQ(dev_.driver_state, 0);
}

TEST(NullDevice, KeepsWhatTheClientWrites) {
    device dev;
    std::memset(&dev, 0, sizeof dev);
    scan_vfo_record record = Vfo(145500000);
    reinterpret_cast<BYTE*>(&record)[NULL_VFO_SQUELCH] = 255;
    reinterpret_cast<BYTE*>(&record)[NULL_VFO_SIGNAL] = 120;
    EXPECT_EQ(null_driver_proc(DRV_VFO_WRITE, &dev, nullptr, &record), 0);
    EXPECT_EQ(value_of(dev.squelch_open), 255);
    EXPECT_EQ(value_of(dev.signal), 120);
    EXPECT_EQ(value_of(dev.current_vfo.frequency), 145500000u);
    scan_vfo_record untouched = Vfo(1);
    EXPECT_EQ(null_driver_proc(DRV_VFO_READ, &dev, nullptr, &untouched), 0);
    EXPECT_EQ(value_of(untouched.frequency), 1u);
    for (const auto& [value, open] : {std::pair{32u, 255}, {33u, 0}, {34u, 0}}) {
        null_driver_proc(DRV_CONTROL, &dev, nullptr, reinterpret_cast<void*>(std::uintptr_t(value)));
        EXPECT_EQ(value_of(dev.squelch_open), open) << value;
    }
    null_driver_proc(DRV_SET_SQUELCH, &dev, nullptr, reinterpret_cast<void*>(std::uintptr_t(0x1234)));
    EXPECT_EQ(null_driver_proc(DRV_GET_SQUELCH, &dev, nullptr, nullptr), 0x34);
    BYTE data[12] = {0, 0, 0, 0, 0, 0, 0, 0, 77};
    null_driver_proc(DRV_EXT_COMMAND, &dev, nullptr, data);
    EXPECT_EQ(value_of(dev.signal), 77);
    EXPECT_EQ(null_driver_proc(DRV_VFO_WRITE, &dev, nullptr, nullptr), SCAN_E_NULL_BUFFER);
    EXPECT_EQ(null_driver_proc(DRV_SPECTRUM, &dev, nullptr, nullptr), SCAN_E_NOT_SUPPORTED);
}

class DecoderDevice : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&dev_, 0, sizeof dev_);
        dev_.Type = DECODER_TYPE;
        dev_.device_number = 4;
        ASSERT_EQ(Hook(DRV_OPEN, nullptr), 0);
    }
    WORD Hook(int op, void* pointer) { return decoder_driver_proc(op, &dev_, nullptr, pointer); }
    // The client writes decoded ID `id` with its window (0: none).
    void Write(DWORD id, HWND window) {
        scan_vfo_record record = Vfo(0);
        std::memcpy(reinterpret_cast<BYTE*>(&record) + DECODER_VFO_WINDOW, &window, sizeof window);
        record.id.value = id;
        record.id.system = 4;
        ASSERT_EQ(Hook(DRV_VFO_WRITE, &record), 0);
    }
    scan_vfo_record Channel(DWORD expected_id) {
        scan_vfo_record channel = Vfo(460000000);
        channel.id.value = expected_id;
        channel.id.system = 4;
        return channel;
    }
    device dev_;
    MessageSink sink_;
};

TEST_F(DecoderDevice, TheDecodedIdGoesToTheEngineAndTheNextChannelIsAnnouncedOnce) {
    EXPECT_EQ(value_of(dev_.ToneWait), 1000);
    EXPECT_EQ(value_of(dev_.capability_word) & 0x3C, 0x3Cu);
    Write(1000, sink_.Hwnd());
    EXPECT_EQ(value_of(dev_.status_word), 2);
    EXPECT_EQ(Hook(DRV_SECOND_MODE_BASE + SCAN_MODE_LOOKAHEAD, nullptr), 1000) << "mode 2 does not arm";
    scan_vfo_record channel = Channel(1230);
    Hook(DRV_SECOND_MODE_BASE + SCAN_MODE_NEXT, &channel);
    sink_.Pump();
    EXPECT_EQ(sink_.Count(WM_SCAN_DECODE), 0u);

    Write(1000, sink_.Hwnd());
    EXPECT_EQ(Hook(DRV_SECOND_MODE_BASE + SCAN_MODE_HIT, nullptr), 1000);
    Hook(DRV_SECOND_MODE_BASE + SCAN_MODE_NEXT, &channel);
    Hook(DRV_SECOND_MODE_BASE + SCAN_MODE_NEXT, &channel);
    sink_.Pump();
    ASSERT_EQ(sink_.Count(WM_SCAN_DECODE), 1u);
    const PostedMessage posted = sink_.Messages().back();
    EXPECT_EQ(DWORD(posted.wParam), (4u << 16) | 4u);
    EXPECT_EQ(DWORD(posted.lParam), 1230u);
    EXPECT_EQ(value_of(dev_.status_word), 1);
    EXPECT_EQ(value_of(dev_.current_id.value), 0u);

    scan_vfo_record read = Vfo(1);
    EXPECT_EQ(Hook(DRV_VFO_READ, &read), 0);
    EXPECT_EQ(value_of(read.frequency), 460000000u);
    EXPECT_EQ(Hook(DRV_VFO_WRITE, nullptr), SCAN_E_NULL_BUFFER);
    EXPECT_EQ(Hook(DRV_RAW_COMMAND, nullptr), SCAN_E_NOT_SUPPORTED);
}

TEST_F(DecoderDevice, WithoutALiveWindowNothingIsPostedAndTheIdStaysPending) {
    for (HWND window : {HWND(0), HWND(0x7FFFFF01)}) {
        SCOPED_TRACE(window);
        Write(1000, window);
        Hook(DRV_SECOND_MODE_BASE + SCAN_MODE_HIT, nullptr);
        scan_vfo_record channel = Channel(1230);
        Hook(DRV_SECOND_MODE_BASE + SCAN_MODE_NEXT, &channel);
        sink_.Pump();
        EXPECT_EQ(sink_.Count(WM_SCAN_DECODE), 0u);
        EXPECT_EQ(reinterpret_cast<BYTE*>(&dev_)[DECODER_PENDING_AT], 255);
    }
}

} // namespace
