// The simulated receivers through the exported interface, on the sample configuration a new
// user starts with: scanning a program until hits arrive (with audio for a wave sink), a VFO
// write and read, a memory write and read, a sweep, and the replay of the sample recording into
// the wide-band stream. Real time, with every wait bounded and ending on the awaited message.
#include "engine/scan_api.h"
#include "engine/scan_config.h"
#include "testing/checkout_paths.h"
#include "testing/message_sink.h"
#include "testing/scan_program_builder.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

template <typename T> T value_of(T value) {
    return value;
}

bool is_error(uint32_t status) {
    return (status & SCAN_ERROR_BIT) != 0;
}

std::string SamplesPath(const std::string& name) {
    return SamplesFolder() + "/" + name;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr DWORD kWaitMs = 20000;

class SimulatedReceiver : public ::testing::Test {
protected:
    void SetUp() override {
        // The sample configuration, as a first run copies it into the user's folder.
        config_ = home_.ConfigPath("Veltrim.ini");
        const std::vector<uint8_t> sample = ReadFile(SamplesPath("Veltrim.ini"));
        ASSERT_FALSE(sample.empty());
        std::ofstream(config_, std::ios::binary)
            .write(reinterpret_cast<const char*>(sample.data()), std::streamsize(sample.size()));
        ASSERT_EQ(scan_config_check(config_.c_str()), 0) << "the sample configuration is usable as it stands";
    }
    void TearDown() override { scan_shutdown(); }

    TemporaryVeltrimHome home_;
    MessageSink sink_;
    std::string config_;
};

std::atomic<uint32_t> audio_bytes{0};
std::atomic<uint32_t> audio_rate{0};
std::atomic<uint32_t> audio_bits{0};

void CountAudio(void*, const uint8_t*, uint32_t length, uint32_t value, uint32_t bits, uint32_t) {
    audio_bytes += length;
    audio_rate = value;
    audio_bits = bits;
}

TEST_F(SimulatedReceiver, ScanningTheSampleReceiverBringsStepsModeChangesAndHits) {
    // Twenty channels: NOAA weather and FM broadcast always carry something, 150 and 400 MHz
    // never do, the rest now and then. The FM channels expect any CTCSS tone, which the receiver
    // reads itself; a one-second hit limit keeps the scan moving.
    const DWORD frequencies[20] = {162400000, 162425000, 162450000, 162475000, 162500000,
                                   162525000, 162550000, 100100000, 150000000, 400000000,
                                   146520000, 155340000, 155475000, 460025000, 462562500,
                                   453100000, 151625000, 154570000, 121500000, 243000000};
    ScanProgramBuilder builder;
    for (DWORD frequency : frequencies) {
        const bool airband = frequency > 108000000 && frequency < 137000000;
        const int channel = builder.AddSingle(frequency, airband ? MOD_AM : MOD_FM);
        scan_vfo_record& tuning = builder.Channel(channel).template_record;
        tuning.hit_limit = 1;
        tuning.id = airband ? ScanId(0xFFFFFFFF, 0) : ScanId(0xFFFFFFFE, 4);
    }
    const ScanProgramImage image = builder.Build();

    const uint32_t engine = scan_create_single_tone("SIMVHF-1", image.Program(), sink_.Hwnd(), 0);
    ASSERT_FALSE(is_error(engine)) << std::hex << engine;
    scan_engine status;
    ASSERT_EQ(scan_engine_status(uint16_t(engine), &status), 0u);
    EXPECT_STREQ(status.radio_name, "SIMVHF-1");
    EXPECT_EQ(value_of(status.second_handle), value_of(status.main_handle))
        << "the radio reads its own tones";
    const uint16_t radio = value_of(status.main_handle);
    audio_bytes = 0;
    ASSERT_EQ(scan_device_wave_interface(radio, &CountAudio, nullptr), 0u);

    const auto step = sink_.WaitFor(WM_SCAN_STEP, kWaitMs);
    ASSERT_EQ(scan_engine_status(uint16_t(engine), &status), 0u);
    ASSERT_TRUE(step) << "the engine steps; messages " << sink_.Messages().size() << ", mode "
                      << int(value_of(status.mode)) << ", channel " << value_of(status.channel_index);
    EXPECT_EQ(step->wParam, engine);
    const auto mode = sink_.WaitFor(WM_SCAN_MODE_CHANGED, kWaitMs);
    ASSERT_TRUE(mode) << "the scan changes mode";
    EXPECT_EQ(mode->wParam, engine);
    const auto history = sink_.WaitFor(WM_SCAN_HISTORY, kWaitMs);
    ASSERT_TRUE(history) << "a hit is logged";
    EXPECT_EQ(history->wParam, engine);

    // The records the messages announce are hits on the program's channels that can carry
    // something.
    const std::set<DWORD> program(std::begin(frequencies), std::end(frequencies));
    int records = 0;
    scan_history_record record;
    while (scan_get_history(uint16_t(engine), &record) == 0) {
        const DWORD frequency = value_of(record.frequency);
        if (frequency == 0) continue;
        ++records;
        EXPECT_EQ(program.count(frequency), 1u) << frequency;
        EXPECT_NE(frequency, 150000000u) << "the squelch never opens there";
        EXPECT_NE(frequency, 400000000u) << "the squelch never opens there";
    }
    EXPECT_GE(records, 1);
    EXPECT_GT(audio_bytes.load(), 0u) << "the open squelch is heard by the wave sink";
    EXPECT_EQ(audio_rate.load(), 8000u);
    EXPECT_EQ(audio_bits.load(), 8u);

    EXPECT_EQ(scan_device_wave_interface(radio, nullptr, nullptr), 0u);
    EXPECT_EQ(scan_destroy_engine(uint16_t(engine)), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u) << "the radio closed with its engine";
}

TEST_F(SimulatedReceiver, VfoAndMemoryAreWrittenAndReadBackAndASweepMeasuresEachStep) {
    const uint32_t handle = scan_open_device("SIMVHF-1", sink_.Hwnd(), 0);
    ASSERT_FALSE(is_error(handle)) << std::hex << handle;
    const uint16_t radio = uint16_t(handle);
    device status;
    ASSERT_EQ(scan_device_status(radio, &status), 0u);
    EXPECT_EQ(value_of(status.Type), 1);
    EXPECT_EQ(value_of(status.driver_state), 0) << "ready once open";
    EXPECT_EQ(value_of(status.ObsReqd), 1);

    scan_vfo_record vfo{};
    vfo.frequency = 145500000;
    vfo.modulation = MOD_FM_N;
    vfo.attenuation = 1;
    ASSERT_EQ(scan_device_vfo_write(radio, &vfo), 0u);
    // A wait may end on the idle state before the done message is taken off this thread's
    // queue; taking it off here keeps it from ending the next command's wait early.
    sink_.Pump();
    scan_vfo_record read{};
    ASSERT_EQ(scan_device_vfo_read(radio, &read), 0u);
    sink_.Pump();
    EXPECT_EQ(value_of(read.frequency), 145500000u);
    EXPECT_EQ(value_of(read.modulation), MOD_FM_N);
    EXPECT_EQ(value_of(read.attenuation), 1);

    scan_vfo_record memory{};
    memory.frequency = 433920000;
    memory.modulation = MOD_AM;
    memory.channel_number = 12;
    ASSERT_EQ(scan_device_vfo_to_mem(radio, &memory), 0u);
    sink_.Pump();
    ASSERT_EQ(scan_device_vfo_write(radio, &vfo), 0u);
    sink_.Pump();
    scan_vfo_record recalled{};
    recalled.channel_number = 12;
    ASSERT_EQ(scan_device_mem_to_vfo(radio, &recalled), 0u);
    sink_.Pump();
    EXPECT_EQ(value_of(recalled.frequency), 433920000u);
    EXPECT_EQ(value_of(recalled.modulation), MOD_AM);
    EXPECT_EQ(value_of(recalled.channel_number), 12);

    // Four points, two readings each; every point is one measurement event.
    sink_.Clear();
    scan_vfo_record sweep{};
    sweep.frequency = 144000000;
    sweep.low_limit = 144000000;
    sweep.high_limit = 144100000;
    sweep.step = 25000;
    sweep.dwell = 2;
    sweep.hang = 10;
    ASSERT_EQ(scan_spectrum(radio, &sweep), 0u);
    for (int point = 0; point < 4; ++point)
        ASSERT_TRUE(sink_.WaitFor(
            [radio](const PostedMessage& m) {
                return m.message == WM_SCAN_DEVICE_EVENT && m.wParam == radio;
            },
            kWaitMs))
            << "point " << point;
    EXPECT_EQ(scan_device_wait(radio), 0u) << "the sweep ends at the top of its range";
    ASSERT_EQ(scan_device_status(radio, &status), 0u);
    EXPECT_EQ(value_of(status.driver_state), 0);
    sink_.Pump();
    EXPECT_EQ(sink_.Count(WM_SCAN_DEVICE_EVENT), 4u);
    std::vector<DWORD> points;
    scan_event_record event;
    while (span_get_data(radio, &event) == 0) {
        points.push_back(value_of(event.frequency));
        EXPECT_EQ(value_of(event.sample_count), 2);
        EXPECT_LE(value_of(event.signal_min), value_of(event.signal_max));
        EXPECT_NE(value_of(event.time_stamp), 0u);
    }
    EXPECT_EQ(points, (std::vector<DWORD>{144000000, 144025000, 144050000, 144075000}));

    EXPECT_EQ(scan_close_device(radio), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

TEST_F(SimulatedReceiver, TheSampleRecordingIsReplayedIntoTheWideBandStream) {
    const std::string recording = SamplesPath("Recordings/Simulated.wav");
    const std::vector<uint8_t> file = ReadFile(recording);
    ASSERT_GT(file.size(), 120u + 4096u);

    device record;
    ASSERT_EQ(scan_setup_device(&record, "SIMVHF-1"), 0);
    // The recording's path lives in the device record (offset 2760).
    char* path = reinterpret_cast<char*>(&record) + 2760;
    std::memset(path, 0, 256);
    std::strncpy(path, recording.c_str(), 255);
    const uint32_t handle = scan_open_device_ex(&record, sink_.Hwnd(), 0);
    ASSERT_FALSE(is_error(handle)) << std::hex << handle;
    const uint16_t radio = uint16_t(handle);

    ASSERT_EQ(scan_wide_open(radio, 1024, 8), 0u);
    device status;
    ASSERT_EQ(scan_device_status(radio, &status), 0u);
    EXPECT_EQ(value_of(status.current_vfo.frequency), 162550000u) << "the recording's centre frequency";

    // The samples follow the "fmt " and "auxi" chunks: 12 + 24 + 76 + 8 bytes in.
    std::vector<uint8_t> out(4096);
    uint32_t length = uint32_t(out.size());
    ASSERT_EQ(scan_wide_next(radio, out.data(), &length), 0u);
    ASSERT_EQ(length, 4096u);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), file.begin() + 120)) << "the recording's first samples";
    EXPECT_EQ(scan_wide_close(radio), 0u);
    EXPECT_EQ(scan_close_device(radio), 0u);
}

} // namespace
