// A sample simulated receiver scanning through the engine's exported interface, its wave sink
// feeding a recorder (direct digital audio): the audio lands in the recording's segments.
// Real time, every wait bounded and ending on the awaited message.
#include "dravik/audio_log.h"
#include "dravik/device_descriptor.h"
#include "dravik/mixer.h"
#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "engine/scan_config.h"
#include "testing/message_sink.h"
#include "testing/scan_program_builder.h"
#include "testing/temporary_home.h"
#include "win/clock.h"
#include "win/ini.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr DWORD kWaitMs = 20000;

template <typename T> T value_of(T value) {
    return value;
}

class RecorderOnSimulatedReceiver : public ::testing::Test {
protected:
    void SetUp() override {
        config_ = home_.ConfigPath("Veltrim.ini");
        ASSERT_TRUE(WriteSampleConfiguration(config_));
        ASSERT_EQ(scan_config_check(config_.c_str()), 0);
        SetAudioBackEnd(std::make_unique<NullAudioBackEnd>());
        CMixer::BuildAudioDeviceList(1);
        recorderWindow_ =
            RegisterMessageTarget([this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                LRESULT result = 0;
                if (log_) log_->RouteWaveMessage(message, wParam, lParam, &result);
                return result;
            });
    }
    void TearDown() override {
        scan_shutdown();
        log_.reset();
        DestroyMessageTarget(recorderWindow_);
        SetAudioBackEnd(nullptr);
        CMixer::BuildAudioDeviceList(1);
    }
    // Dispatches the recorder's messages until its open segment holds `bytes` of audio.
    bool WaitForAudio(DWORD bytes) {
        const DWORD deadline = GetTickCount() + kWaitMs;
        while (GetField(log_->File()->CurrentHeader(), wlseg_field::AudioBytes) < bytes) {
            const DWORD now = GetTickCount();
            if (TickAtOrAfter(now, deadline)) return false;
            MSG msg;
            if (GetMessage(&msg, recorderWindow_, 0, 0, deadline - now) > 0) DispatchMessage(&msg);
        }
        return true;
    }

    TemporaryVeltrimHome home_;
    MessageSink sink_;
    std::string config_;
    HWND recorderWindow_ = 0;
    std::unique_ptr<CAudioLog> log_;
};

TEST_F(RecorderOnSimulatedReceiver, TheSampleReceiversAudioReachesItsRecorder) {
    // The sample radios are set up to feed their recorders.
    char input[16] = {};
    GetPrivateProfileStringA("SIMVHF-1", "AudioInput", "", input, sizeof input, config_.c_str());
    EXPECT_STREQ(input, "-5");
    Device description(1);
    EXPECT_NE(description.Capabilities() & DEVICE_CAP_DIGITAL_AUDIO, 0u) << "direct digital audio is offered";

    // Channels that always carry something: the squelch opens and the receiver is heard.
    ScanProgramBuilder builder;
    for (DWORD frequency : {162400000u, 162550000u, 100100000u}) {
        const int channel = builder.AddSingle(frequency, MOD_FM);
        builder.Channel(channel).template_record.hit_limit = 1;
    }
    const ScanProgramImage image = builder.Build();
    const uint32_t engine = scan_create_single_tone("SIMVHF-1", image.Program(), sink_.Hwnd(), 0);
    ASSERT_EQ(engine & SCAN_ERROR_BIT, 0u) << std::hex << engine;
    scan_engine status;
    ASSERT_EQ(scan_engine_status(uint16_t(engine), &status), 0u);

    CScanApp::GetScanApp()->WriteProfileStringA("SIMVHF-1_AudioRecorder", "RecordingFile",
                                                home_.DataPath("SIMVHF-1_AUDIO.QWQ").c_str());
    CScanApp::GetScanApp()->WriteProfileInt("SIMVHF-1_AudioRecorder", "Mode", 1);
    log_ = std::make_unique<CAudioLog>("SIMVHF-1_AudioRecorder", "SIMVHF-1");
    log_->m_audioInput = -5;
    log_->m_hOwner = recorderWindow_;
    ASSERT_TRUE(log_->Create(recorderWindow_, 0));
    log_->SetRole(AUDIO_ROLE_RECORDER);
    ASSERT_EQ(
        scan_device_wave_interface(value_of(status.main_handle), &CAudioLog::DriverWaveInterface, log_.get()),
        0u);

    ASSERT_TRUE(sink_.WaitFor(WM_SCAN_HISTORY, kWaitMs)) << "a hit";
    for (int segment = 0; segment < 2; ++segment) {
        dal record{};
        SetField(record, dal_field::Kind, 2);
        SetField(record, dal_field::Frequency, 162400000);
        SetText(record.bytes, dal_field::Text1, "NOAA " + std::to_string(segment + 1));
        ASSERT_EQ(log_->ProcessRequest(2, &record, GetLongTimeNow()), 0);
        ASSERT_TRUE(WaitForAudio(800)) << "a tenth of a second of the receiver's audio";
        log_->ProcessRequest(1, nullptr, GetLongTimeNow());
    }
    EXPECT_EQ(scan_device_wave_interface(value_of(status.main_handle), nullptr, nullptr), 0u);
    EXPECT_EQ(scan_destroy_engine(uint16_t(engine)), 0u);

    // Read back as every reader does.
    EXPECT_EQ(log_->File()->Format().nSamplesPerSec, 8000u) << "the file took its source's format";
    EXPECT_EQ(log_->File()->Format().wBitsPerSample, 8u);
    const int fd = ::open(log_->File()->Path().c_str(), O_RDONLY);
    DWORD dataEnd = 0, chainBase = 0;
    ASSERT_EQ(ValidateAudioFile(fd, &dataEnd, &chainBase, nullptr), AUDIO_FILE_OK);
    std::vector<std::pair<DWORD, DWORD>> segments;
    EXPECT_EQ(WalkSegmentChain(fd, chainBase + 32, dataEnd,
                               [&](DWORD, const wlseg& header) {
                                   segments.push_back({GetField(header, wlseg_field::Number),
                                                       GetField(header, wlseg_field::AudioBytes)});
                                   return true;
                               }),
              dataEnd);
    ::close(fd);
    ASSERT_EQ(segments.size(), 2u);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        EXPECT_EQ(segments[i].first, i + 1);
        EXPECT_GE(segments[i].second, 800u);
    }
}

} // namespace
