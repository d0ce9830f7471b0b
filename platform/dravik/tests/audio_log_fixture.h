// A recorder on the null back end and virtual time, with an owner window on the test's thread
// that routes the wave-device messages, and callbacks recorded.
#pragma once

#include "dravik/audio_log.h"
#include "dravik/mixer.h"
#include "dravik/scan_app.h"
#include "testing/temporary_home.h"
#include "testing/virtual_clock_fixture.h"
#include "win/messages.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

class RecordingLog : public CAudioLog {
public:
    using CAudioLog::CAudioLog;
    struct Notice {
        std::string path;
        const wlseg* header; // as passed: a header, or the 0 / -1 values
        DWORD number;
    };
    std::vector<Notice> notices;
    std::vector<std::pair<int, int>> indicators;
    void UpdateSegment(const std::string& path, const wlseg* header, DWORD value) override {
        const bool real = header != kSegmentGivenUp && header != kSegmentReload;
        notices.push_back(
            {path, real ? nullptr : header, real ? GetField(*header, wlseg_field::Number) : value});
        CAudioLog::UpdateSegment(path, header, value);
    }
    void UpdateIndicators(int code, int value) override { indicators.push_back({code, value}); }
    int LastIndicator(int code) const {
        for (auto it = indicators.rbegin(); it != indicators.rend(); ++it)
            if (it->first == code) return it->second;
        return -1;
    }
};

// A dal with a frequency and a first text.
inline dal SegmentRecord(DWORD frequency, const std::string& text1, DWORD id = 0) {
    dal record{};
    SetField(record, dal_field::Kind, 2);
    SetField(record, dal_field::Frequency, frequency);
    SetField(record, dal_field::Id, id);
    SetText(record.bytes, dal_field::Text1, text1);
    return record;
}

inline int Request(CAudioLog& log, int code, const dal& record) {
    return log.ProcessRequest(code, &record, GetLongTimeNow());
}
inline int Request(CAudioLog& log, int code) {
    return log.ProcessRequest(code, nullptr, GetLongTimeNow());
}

class AudioLogFixture : public TemporaryHomeTest {
protected:
    void SetUp() override {
        auto backEnd = std::make_unique<NullAudioBackEnd>();
        backEnd_ = backEnd.get();
        SetAudioBackEnd(std::move(backEnd));
        CMixer::SetSoundFolder("");
        CMixer::BuildAudioDeviceList(1);
        window_ = RegisterMessageTarget([this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            LRESULT result = 0;
            if (log_) log_->RouteWaveMessage(message, wParam, lParam, &result);
            return result;
        });
        path_ = home_.DataPath("TEST_AUDIO.QWQ");
        app_->WriteProfileStringA(kSection, "RecordingFile", path_.c_str());
        app_->WriteProfileInt(kSection, "Mode", 1);
    }
    void TearDown() override {
        log_.reset();
        DestroyMessageTarget(window_);
        Drain();
        SetAudioBackEnd(nullptr);
        CMixer::BuildAudioDeviceList(1);
        CAudioLog::MasterMute(0);
    }
    // A recorder fed by a driver (direct digital audio), created and in record mode.
    // `driverTalking`: the driver has already sent audio, so its format is known.
    RecordingLog& MakeLog(int input = AUDIO_LINE_DIRECT_DIGITAL, bool driverTalking = true) {
        log_ = std::make_unique<RecordingLog>(kSection, "Test");
        log_->m_audioInput = input;
        log_->m_audioOutput = CMixer::MapInputToOutput(input);
        log_->m_hOwner = window_;
        EXPECT_TRUE(log_->Create(window_, 0));
        log_->SetRole(AUDIO_ROLE_RECORDER);
        EXPECT_EQ(log_->m_mode, AUDIO_MODE_RECORD);
        if (driverTalking && input == AUDIO_LINE_DIRECT_DIGITAL) Feed({0x80, 0x80});
        return *log_;
    }
    void Drain() {
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    // Audio as the simulated receivers hand it over: 8-bit unsigned at 8000 Hz.
    void Feed(const std::vector<BYTE>& bytes) {
        CAudioLog::DriverWaveInterface(log_.get(), bytes.data(), std::uint32_t(bytes.size()), 8000, 8, 0);
        Drain();
    }
    static std::vector<BYTE> Tone(std::size_t count, BYTE base) {
        std::vector<BYTE> bytes(count);
        for (std::size_t i = 0; i < count; ++i)
            bytes[i] = BYTE(base + (i % 7) * 9);
        return bytes;
    }
    // Lets virtual time run until playback stops (or a bound is reached).
    void PlayOut(int maxSteps = 2000) {
        for (int i = 0; i < maxSteps && log_->m_playState == AUDIO_PLAY_PLAYING; ++i) {
            clock_.Advance(50);
            backEnd_->Pump();
            Drain();
        }
    }
    // The segments of the recording file by the chain walk: (number, audio bytes, text 1).
    struct Walked {
        DWORD position, number, bytes;
        std::string text1;
    };
    std::vector<Walked> WalkFile() {
        std::vector<Walked> segments;
        const int fd = ::open(path_.c_str(), O_RDONLY);
        if (fd < 0) return segments;
        DWORD dataEnd = 0, chainBase = 0;
        if (ValidateAudioFile(fd, &dataEnd, &chainBase, nullptr) == AUDIO_FILE_OK) {
            const DWORD end =
                WalkSegmentChain(fd, chainBase + 32, dataEnd, [&](DWORD position, const wlseg& header) {
                    segments.push_back({position, GetField(header, wlseg_field::Number),
                                        GetField(header, wlseg_field::AudioBytes),
                                        GetText(header.bytes, wlseg_field::Text1)});
                    return true;
                });
            EXPECT_EQ(end, dataEnd) << "the chain runs exactly to the data end";
        }
        ::close(fd);
        return segments;
    }

    static constexpr const char* kSection = "Test_AudioRecorder";
    ScopedVirtualClock clock_;
    NullAudioBackEnd* backEnd_ = nullptr;
    CScanApp* app_ = CScanApp::GetScanApp();
    HWND window_ = 0;
    std::string path_;
    std::unique_ptr<RecordingLog> log_;
};
