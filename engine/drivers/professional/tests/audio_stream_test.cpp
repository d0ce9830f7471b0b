// The digital-audio stream device on a played port: blocks by source kind to the wave sink,
// PCM kept in whole samples across blocks, the keep-alive of the PCM sources.
#include "drivers/professional/audio_stream.h"

#include "core/port_layer.h"
#include "testing/driver_ring_fixture.h"
#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class AudioStreamDevice : public DriverRingTest {
protected:
    AudioStreamDevice() : DriverRingTest(AUDIO_STREAM_TYPE, audio_stream_driver_proc) {}
    void SetUp() override {
        DriverRingTest::SetUp();
        ASSERT_EQ(Op(DRV_OPEN), 0u);
        port_set_wave_callback(slot_, &AudioStreamDevice::Sink, &calls_);
    }
    void Source(DWORD type) {
        audio_stream_fields(&dev_).source_type = type;
        audio_stream_fields(&dev_).keepalive_ms = (type == 133 || type == 134) ? 15000 : 0;
    }
    DWORD Block(const std::vector<BYTE>& bytes) {
        return audio_stream_block(nullptr, &dev_, bytes.data(), DWORD(bytes.size()));
    }
    std::string Wire() {
        std::string bytes;
        for (WORD item : SentItems())
            bytes += char(item & 0xFF);
        return bytes;
    }

    struct Call {
        std::vector<BYTE> bytes;
        DWORD value, bits, format;
    };
    static void Sink(void* context, const BYTE* data, DWORD length, DWORD value, DWORD bits, DWORD format) {
        static_cast<std::vector<Call>*>(context)->push_back(
            {std::vector<BYTE>(data, data + length), value, bits, format});
    }
    std::vector<Call> calls_;
};

std::vector<BYTE> Packet() {
    std::vector<BYTE> packet(144, 0x22);
    packet[0] = 0x80, packet[1] = 0x50;
    packet[12] = 0, packet[13] = 0, packet[14] = 1, packet[15] = 2;
    return packet;
}

TEST_F(AudioStreamDevice, OpensDoneAndAnswersTheScopeControlWithItsNumber) {
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    dev_.last_message = 0;
    EXPECT_EQ(Op(DRV_SCOPE_CONTROL), 3u);
    EXPECT_EQ(value_of(dev_.driver_state), 1);
    Run(10);
    EXPECT_EQ(value_of(dev_.driver_state), 0);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
}

TEST_F(AudioStreamDevice, AudioBeforeTheSourceIsKnownIsDropped) {
    EXPECT_EQ(Block(Packet()), 144u);
    EXPECT_EQ(Block(std::vector<BYTE>(1001, 1)), 1001u);
    EXPECT_TRUE(calls_.empty());
    Source(76); // a receiver without an audio stream
    EXPECT_EQ(Block(Packet()), 144u);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(AudioStreamDevice, TenTecPacketsGoWholeAndOtherBlocksToTheRing) {
    Source(60);
    EXPECT_EQ(Block(Packet()), 144u);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].bytes, std::vector<BYTE>(128, 0x22));
    EXPECT_EQ(calls_[0].value, 0x0102u);
    EXPECT_EQ(calls_[0].format, 3u);
    EXPECT_EQ(value_of(audio_stream_fields(&dev_).audio_packets), 1u);
    std::vector<BYTE> longer = Packet();
    longer.push_back(0);
    EXPECT_EQ(Block(longer), 0u) << "a 145-byte block goes on to the ring";
    port_set_wave_callback(slot_, nullptr, nullptr);
    EXPECT_EQ(Block(Packet()), 144u) << "consumed without a sink";
    EXPECT_EQ(value_of(audio_stream_fields(&dev_).audio_packets), 1u);
}

TEST_F(AudioStreamDevice, PcmKeepsWholeSamplesAcrossBlocks) {
    Source(133);
    std::vector<BYTE> first(1001);
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = BYTE(i);
    EXPECT_EQ(Block(first), 1001u);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].bytes.size(), 1000u);
    EXPECT_EQ(calls_[0].value, 16000u);
    EXPECT_EQ(calls_[0].format, 1u);
    // The odd byte leads the next block: the sample it starts is whole, none shifts.
    EXPECT_EQ(Block({0xAA, 0xBB, 0xCC}), 3u);
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[1].bytes, (std::vector<BYTE>{BYTE(1000 & 0xFF), 0xAA, 0xBB, 0xCC}));
}

TEST_F(AudioStreamDevice, PcmSourcesGetAKeepAliveEvery15Seconds) {
    Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL);
    EXPECT_EQ(Wire(), "") << "no source known yet, no engine to ask";
    Source(134);
    Run(1);
    Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL);
    EXPECT_EQ(Wire(), "@p_1") << "at once";
    Run(14999);
    Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL);
    EXPECT_EQ(Wire(), "");
    Run(1);
    Op(DRV_SECOND_MODE_BASE + SCAN_MODE_HIT);
    EXPECT_EQ(Wire(), "@p_1");
    Source(59);
    Run(20000);
    Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL);
    EXPECT_EQ(Wire(), "") << "a Ten-Tec source wants none";
}

// Only the scan core's hooks carry an engine record: every other op is refused and never
// takes what sits in the engine position for one.
TEST_F(AudioStreamDevice, RefusesEveryOpItHasNoUseForWithoutReadingTheEnginePosition) {
    void* not_an_engine = reinterpret_cast<void*>(std::uintptr_t(4096));
    for (int op : {DRV_VFO_READ, DRV_CONTROL, DRV_SET_VOLUME, DRV_SET_SQUELCH, DRV_SET_MUTE, DRV_GET_BITE,
                   DRV_GET_PAN_BLOCK, DRV_RAW_COMMAND, DRV_TRUNK_WATCH, DRV_RING}) {
        SCOPED_TRACE(op);
        EXPECT_EQ(audio_stream_driver_proc(op, &dev_, not_an_engine, nullptr), SCAN_E_NOT_SUPPORTED);
    }
    EXPECT_EQ(value_of(audio_stream_fields(&dev_).source_type), 0u);
    EXPECT_EQ(Wire(), "");
}

} // namespace
