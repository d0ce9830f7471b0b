// The digital-audio stream device beside an RX340 scanning engine: it learns its source from
// the engine and hands the receiver's audio packets to the client's wave sink.
#include "engine/scan_api.h"

#include "testing/ar5001d_emulator.h"
#include "testing/audio_source_emulator.h"
#include "testing/packed_value.h"
#include "testing/radio_e2e_fixture.h"
#include "testing/rx3x0_emulator.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Runs a scanning receiver and a networked audio source side by side and checks what the audio
// device hands to a client callback. Each fixture has a static callback that fills a mutex-guarded
// struct, which the test owns as a local and passes as the context pointer. The two streaming
// tests register that callback, start the source, and attach the audio device to the running
// engine, which is what lets the audio through. They finish by removing the callback, detaching,
// closing the audio device and destroying the engine, in that order. The remaining test opens the
// audio device with no engine at all and checks the status of a table of calls.
constexpr std::uint8_t kRx340 = 60;
constexpr std::uint8_t kAudioStream = 136;
constexpr std::uint8_t kAr5001d = 133;

// The record is zeroed first, so fields not set here are 0, and the name copy stops one byte short
// to keep its terminator. The address is converted to network byte order; the port is stored just
// as the caller gives it.
device AudioSourceRecord(std::uint16_t port) {
    device record;
    std::memset(&record, 0, sizeof record);
    record.Type = kAudioStream;
    record.ConnectType = 2; // Network
    record.ipv4_address = htonl(AudioSourceEmulator::kAddress);
    record.IPPort = port;
    std::strncpy(record.radio_name, "Audio", sizeof record.radio_name - 1);
    return record;
}

class AudioStreamBesideAnRx340 : public RadioTest<Rx3x0Emulator> {
protected:
    AudioStreamBesideAnRx340()
        : RadioTest({kRx340, 38400, "RX340"}, [] { return std::make_unique<Rx3x0Emulator>(1); }) {}
    // Address 1 matches the number the emulator is constructed with above.
    device Record(std::uint8_t type = 0) const override {
        device record = RadioTest::Record(type);
        record.Address = 1;
        return record;
    }
    device AudioRecord() const { return AudioSourceRecord(source_.Port()); }

    // Written by the callback while the test polls it, so the mutex guards every member. Each call
    // adds one stamp and one format, which makes the length of either vector the number of calls.
    struct Heard {
        std::mutex mutex;
        std::vector<std::uint32_t> stamps;
        std::vector<std::uint32_t> formats;
        std::size_t bytes = 0;
    };
    // Static, so that it can be passed as a plain function pointer; the Heard to fill comes back
    // through the context argument. The audio bytes themselves are not looked at, only their
    // length.
    static void Sink(void* context, const std::uint8_t*, std::uint32_t length, std::uint32_t value,
                     std::uint32_t, std::uint32_t format) {
        auto* heard = static_cast<Heard*>(context);
        std::lock_guard lock(heard->mutex);
        heard->stamps.push_back(value);
        heard->formats.push_back(format);
        heard->bytes += length;
    }
    // Takes the lock itself, so it must not be called with the mutex already held: std::mutex is
    // not recursive.
    std::size_t Count(Heard& heard) {
        std::lock_guard lock(heard.mutex);
        return heard.stamps.size();
    }

    AudioSourceEmulator source_;
};

TEST_F(AudioStreamBesideAnRx340, HandsTheReceiversPacketsToTheSinkOnceTheEngineNamesIt) {
    std::vector<std::uint32_t> channels;
    const std::uint32_t engine = StartScanOfTenChannels(Record(), 90, &channels, 10100000);
    ASSERT_FALSE(scan_status_is_error(engine));

    device audio_record = AudioRecord();
    const std::uint32_t audio = scan_open_device_ex(&audio_record, sink_.Hwnd(), 0);
    Settle();
    ASSERT_FALSE(scan_status_is_error(audio)) << std::hex << audio;
    Heard heard;
    // The sink is registered before the source starts, so the zero count below cannot be put down
    // to a missing sink.
    ASSERT_EQ(scan_device_wave_interface(std::uint16_t(audio), &AudioStreamBesideAnRx340::Sink, &heard), 0u);
    source_.Start(AudioSourceEmulator::Kind::tentec_packets);
    // Waiting for five sent packets gives the zero check its meaning; without it the check could
    // pass simply because nothing had been sent yet.
    ASSERT_TRUE(WaitUntil([&] { return source_.Sent() >= 5; }, 3000));
    EXPECT_EQ(Count(heard), 0u) << "no source known before the engine names it";

    ASSERT_EQ(scan_engine_attach_auxiliary_dev(std::uint16_t(engine), std::uint16_t(audio)), 0u);
    ASSERT_TRUE(WaitUntil([&] { return Count(heard) >= 20; }, 5000));
    {
        // The vectors are read directly here because Count would lock the same mutex again. The
        // scope ends before the sink is removed, so a callback waiting for the lock can finish.
        std::lock_guard lock(heard.mutex);
        // Every call has to carry 128 bytes on average: 20 calls must add up to 2560.
        EXPECT_EQ(heard.bytes, heard.stamps.size() * 128);
        EXPECT_EQ(heard.formats.front(), 3u);
        // Stamps must rise strictly, so a repeated or reordered packet fails, while a gap such as
        // 5 then 7 passes.
        for (std::size_t i = 1; i < heard.stamps.size(); ++i)
            ASSERT_GT(heard.stamps[i], heard.stamps[i - 1]);
    }
    EXPECT_EQ(source_.Received(), "") << "an RX340 source wants no keep-alive";
    // The callback writes into a local of this test, so it is taken away before that local goes
    // out of scope.
    ASSERT_EQ(scan_device_wave_interface(std::uint16_t(audio), nullptr, nullptr), 0u);
    EXPECT_EQ(scan_engine_detach_auxiliary_dev(std::uint16_t(engine), std::uint16_t(audio)), 0u);
    EXPECT_EQ(scan_close_device(std::uint16_t(audio)), 0u);
    EXPECT_EQ(scan_destroy_engine(std::uint16_t(engine)), 0u);
}

// Beside an AR5001D the stream is plain 16-bit PCM in blocks of odd length: the sink gets
// whole samples with no byte lost or shifted, and the source gets its keep-alive.
class AudioStreamBesideAnAr5001d : public RadioTest<Ar5001dEmulator> {
protected:
    AudioStreamBesideAnAr5001d()
        : RadioTest({kAr5001d, 9600, "AR5001D"}, [] { return std::make_unique<Ar5001dEmulator>(); }) {}

    // The two flags are sticky: a single bad call among many still shows when the test looks at
    // the end. The bytes of all calls are joined in order, so the seams between blocks can be
    // checked too.
    struct Pcm {
        std::mutex mutex;
        std::vector<std::uint8_t> bytes;
        bool odd_call = false;
        bool wrong_rate = false;
    };
    // Here the value argument is expected to be 16000 on every call, where the other fixture's
    // sink receives a rising stamp in the same place. A length of 641, for example, would set
    // odd_call.
    static void Sink(void* context, const std::uint8_t* data, std::uint32_t length, std::uint32_t value,
                     std::uint32_t bits, std::uint32_t format) {
        auto* pcm = static_cast<Pcm*>(context);
        std::lock_guard lock(pcm->mutex);
        pcm->bytes.insert(pcm->bytes.end(), data, data + length);
        pcm->odd_call = pcm->odd_call || (length & 1) != 0;
        pcm->wrong_rate = pcm->wrong_rate || value != 16000 || bits != 16 || format != 1;
    }
    std::size_t Bytes(Pcm& pcm) {
        std::lock_guard lock(pcm.mutex);
        return pcm.bytes.size();
    }

    AudioSourceEmulator source_;
};

TEST_F(AudioStreamBesideAnAr5001d, GetsWholeSamplesAcrossOddBlocksAndSendsTheKeepAlive) {
    std::vector<std::uint32_t> channels;
    const std::uint32_t engine = StartScanOfTenChannels(Record(), 90, &channels, 145000000);
    ASSERT_FALSE(scan_status_is_error(engine));
    device audio_record = AudioSourceRecord(source_.Port());
    const std::uint32_t audio = scan_open_device_ex(&audio_record, sink_.Hwnd(), 0);
    Settle();
    ASSERT_FALSE(scan_status_is_error(audio)) << std::hex << audio;
    Pcm pcm;
    ASSERT_EQ(scan_device_wave_interface(std::uint16_t(audio), &AudioStreamBesideAnAr5001d::Sink, &pcm), 0u);
    source_.Start(AudioSourceEmulator::Kind::pcm);
    ASSERT_EQ(scan_engine_attach_auxiliary_dev(std::uint16_t(engine), std::uint16_t(audio)), 0u);
    ASSERT_TRUE(WaitUntil([&] { return source_.Received() == "@p_1"; }, 5000)) << "the keep-alive, at once";
    // 8000 bytes are 4000 samples and let the source's byte counter wrap about 31 times, so many
    // block ends fall inside the checked data.
    ASSERT_TRUE(WaitUntil([&] { return Bytes(pcm) >= 8000; }, 5000));
    // The sink is removed before the checks, since the captured bytes live in a local.
    ASSERT_EQ(scan_device_wave_interface(std::uint16_t(audio), nullptr, nullptr), 0u);
    {
        std::lock_guard lock(pcm.mutex);
        EXPECT_FALSE(pcm.odd_call) << "whole 16-bit samples only";
        EXPECT_FALSE(pcm.wrong_rate);
        // The source numbers its bytes; consecutive bytes differ by one wherever the blocks end.
        std::size_t breaks = 0;
        // Only neighbours are compared, so the capture may begin at any count. The cast wraps the
        // sum: after 255 comes 0, whereas the uncast sum of 256 would be counted as a break at
        // every wrap.
        for (std::size_t i = 1; i < pcm.bytes.size(); ++i)
            if (std::uint8_t(pcm.bytes[i - 1] + 1) != pcm.bytes[i]) ++breaks;
        EXPECT_EQ(breaks, 0u);
    }
    EXPECT_EQ(scan_engine_detach_auxiliary_dev(std::uint16_t(engine), std::uint16_t(audio)), 0u);
    EXPECT_EQ(scan_close_device(std::uint16_t(audio)), 0u);
    EXPECT_EQ(scan_destroy_engine(std::uint16_t(engine)), 0u);
}

// An audio device that no engine has named its source: every exported call that reaches its
// driver is refused, whatever the call puts where an engine record would go (a read length, a
// pan value, a buffer length, a setter's value), and the device stays open and usable.
TEST_F(AudioStreamBesideAnRx340, AnUnboundDeviceRefusesEveryCallItHasNoOperationFor) {
    device audio_record = AudioRecord();
    const std::uint32_t opened = scan_open_device_ex(&audio_record, sink_.Hwnd(), 0);
    Settle();
    ASSERT_FALSE(scan_status_is_error(opened)) << std::hex << opened;
    const std::uint16_t audio = std::uint16_t(opened);
    // The first row of the table reads wide data and expects success, so wide mode is opened
    // beforehand; it is closed again before the device.
    ASSERT_EQ(scan_wide_open(audio, 4096, 2), 0u);

    std::uint8_t buffer[4096] = {};
    scan_vfo_record vfo = Vfo(145000000);
    const std::uint32_t refused = SCAN_E_NOT_SUPPORTED;
    struct Call {
        const char* name;
        std::function<std::uint32_t()> call;
        std::uint32_t expected;
    };
    // The lambdas capture the handle, buffer and record by reference and run later, in the order
    // listed. Two rows expect 0, the wide read and the break; the others expect the refusal.
    const Call calls[] = {
        {"wide next",
         [&] {
             // The length is passed by address, so it needs a variable of its own that starts at
             // the full buffer size.
             std::uint32_t length = sizeof buffer;
             return scan_wide_next(audio, buffer, &length);
         },
         0},
        {"pan block", [&] { return scan_device_get_pan_block(audio, 0x12345678, buffer); }, refused},
        {"get bite", [&] { return scan_device_get_bite(audio, buffer, sizeof buffer); }, refused},
        {"control", [&] { return scan_device_control(audio, 23); }, refused},
        {"set volume", [&] { return scan_device_set_volume(audio, 40); }, refused},
        {"set squelch", [&] { return scan_device_set_squelch(audio, 40); }, refused},
        {"set mute", [&] { return scan_device_set_mute(audio, 1); }, refused},
        {"set tape", [&] { return scan_device_set_tape(audio, 1); }, refused},
        {"set dsp", [&] { return scan_device_set_dsp(audio, 1); }, refused},
        {"set vsc", [&] { return scan_device_set_vsc(audio, 1); }, refused},
        {"get volume", [&] { return scan_device_get_volume(audio); }, refused},
        {"get squelch", [&] { return scan_device_get_squelch(audio); }, refused},
        {"vfo read", [&] { return scan_device_vfo_read(audio, &vfo); }, refused},
        {"vfo write", [&] { return scan_device_vfo_write(audio, &vfo); }, refused},
        {"memory read", [&] { return scan_device_mem_read(audio, buffer); }, refused},
        {"spectrum", [&] { return scan_spectrum(audio, &vfo); }, refused},
        {"raw command", [&] { return scan_device_raw_command(audio, const_cast<char*>("X")); }, refused},
        {"ext command", [&] { return scan_device_ext_command(audio, buffer); }, refused},
        {"exec bite", [&] { return scan_device_exec_bite(audio); }, refused},
        {"clear bite", [&] { return scan_device_clear_bite(audio); }, refused},
        {"break (its wait answers)", [&] { return scan_device_break(audio); }, 0},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the trace tells
    // which row it was.
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.expected);
    }
    Settle();
    device status;
    ASSERT_EQ(scan_device_status(audio, &status), 0u) << "the device outlived every call";
    EXPECT_EQ(scan_wide_close(audio), 0u);
    EXPECT_EQ(scan_close_device(audio), 0u);
}

} // namespace
