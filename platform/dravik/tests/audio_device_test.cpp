// The sound back ends: the choice by VELTRIM_AUDIO, the null back end's shared capture and its
// card mixer with the change message, and ALSA's streams against its built-in "null" PCM.
#include "dravik/audio_device.h"
#include "dravik/mixer.h"
#include "dravik/scan_app.h"

#include "testing/message_sink.h"
#include "testing/temporary_home.h"
#include "testing/virtual_clock_fixture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace {

// Waits (real time, bounded) for callbacks that arrive on an audio thread.
class Arrivals {
public:
    // Runs on the audio thread while the test thread waits, so both counters change under the
    // mutex that WaitFor's predicate reads them under.
    void Add(std::size_t bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        count_ += 1;
        bytes_ += bytes;
        changed_.notify_all();
    }
    // The predicate is checked before the first wait, so arrivals from before the call count too,
    // and a spurious wake-up does not end the wait. False means the time ran out.
    bool WaitFor(std::size_t count, int timeoutMs = 5000) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return count_ >= count; });
    }
    // Sums whatever was handed to Add: byte lengths for capture, buffer tags for playback.
    std::size_t Bytes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return bytes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t count_ = 0, bytes_ = 0;
};

class AudioBackEndTest : public TemporaryHomeTest {
protected:
    // The variable, the back end and the device list outlive a single test. The variable goes
    // first, so that a back end chosen afterwards does not follow it, and the list is built last,
    // from the back end then in force.
    void TearDown() override {
        unsetenv("VELTRIM_AUDIO");
        SetAudioBackEnd(nullptr);
        CMixer::BuildAudioDeviceList(1);
    }
};

TEST_F(AudioBackEndTest, TheEnvironmentChoosesTheBackEnd) {
    for (const char* name : {"null", "none", "alsa"}) {
        setenv("VELTRIM_AUDIO", name, 1);
        // Passing null drops the back end in use, so the next CurrentAudioBackEnd() reads the
        // variable again.
        SetAudioBackEnd(nullptr);
        EXPECT_EQ(CurrentAudioBackEnd().Name(), name);
    }
    unsetenv("VELTRIM_AUDIO");
    GlobalAudio settings;
    settings.backEnd = "null";
    CScanApp::GetScanApp()->WriteGlobalAudio(settings);
    SetAudioBackEnd(nullptr);
    EXPECT_EQ(CurrentAudioBackEnd().Name(), "null") << "the audio settings choose without the variable";
    setenv("VELTRIM_AUDIO", "none", 1);
    SetAudioBackEnd(nullptr);
    EXPECT_EQ(CurrentAudioBackEnd().Name(), "none") << "the variable wins";
    EXPECT_EQ(CMixer::BuildAudioDeviceList(1), 0) << "no lines";
    // With no lines to open, the result is a null pointer and not a stream that stays silent, so
    // callers have to check it.
    EXPECT_EQ(CurrentAudioBackEnd().OpenCapture(0, 0, PcmFormat(8000, 16), 800, {}), nullptr);
}

TEST_F(AudioBackEndTest, RecordersOnOneLineShareOneCaptureStream) {
    ScopedVirtualClock clock;
    auto backEnd = std::make_unique<NullAudioBackEnd>();
    // SetAudioBackEnd takes the unique_ptr over; this raw pointer keeps SetGenerator and Pump
    // within reach and is valid as long as that back end stays installed.
    NullAudioBackEnd* null = backEnd.get();
    SetAudioBackEnd(std::move(backEnd));
    // Each byte is the low eight bits of its position in the stream, so a lost or repeated block
    // would show. Position 300 gives 300 - 256 = 44.
    null->SetGenerator([](std::uint64_t first, BYTE* data, DWORD length) {
        for (DWORD i = 0; i < length; ++i)
            data[i] = BYTE(first + i);
    });
    CMixer::BuildAudioDeviceList(1);
    std::vector<BYTE> a, b;
    WAVEFORMATEX format{};
    const int first = CMixer::OpenSharedCapture(
        0, PcmFormat(8000, 8), [&](const BYTE* d, DWORD n) { a.insert(a.end(), d, d + n); }, nullptr,
        &format);
    // Asks for another rate and width but joins the running stream. The call fills format again,
    // so the check for 8000 below sees what the second subscriber really gets.
    const int second = CMixer::OpenSharedCapture(
        0, PcmFormat(16000, 16), [&](const BYTE* d, DWORD n) { b.insert(b.end(), d, d + n); }, nullptr,
        &format);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_EQ(format.nSamplesPerSec, 8000u) << "the first subscriber chose the format";
    EXPECT_EQ(CMixer::SharedCaptureCount(0), 2);
    EXPECT_EQ(CMixer::OpenSharedCapture(5 << 24, PcmFormat(8000, 8), nullptr, nullptr, nullptr), 0)
        << "no such card";
    // Advance moves the virtual time and Pump then delivers what has fallen due: 1000 ms at 8000
    // bytes per second is 8000 bytes, with no real waiting.
    clock.Advance(1000);
    null->Pump();
    EXPECT_EQ(a.size(), 8000u) << "one second at the format's pace";
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[300], BYTE(300)) << "the generator's samples";
    CMixer::CloseSharedCapture(first);
    EXPECT_EQ(CMixer::SharedCaptureCount(0), 1);
    CMixer::CloseSharedCapture(second);
    EXPECT_EQ(CMixer::SharedCaptureCount(0), 0);
    clock.Advance(1000);
    null->Pump();
    EXPECT_EQ(a.size(), 8000u) << "closed with the last";
}

TEST_F(AudioBackEndTest, ANullCardsMixerPostsEachChangeToItsWindow) {
    SetAudioBackEnd(std::make_unique<NullAudioBackEnd>());
    MessageSink sink;
    const int mixer = CMixer::OpenMixer(0, sink.Hwnd());
    ASSERT_NE(mixer, 0);
    EXPECT_EQ(CMixer::OpenMixer(9, sink.Hwnd()), 0) << "no such card";
    struct Case {
        int kind;
        DWORD value, stored;
    };
    // A volume is kept as given up to AUDIO_VOLUME_MAX and clamped above it (900000), and a mute
    // is stored as 0 or 1, so 7 reads back as 1.
    for (const Case c :
         {Case{AUDIO_CONTROL_SPEAKER_VOLUME, 1000, 1000}, Case{AUDIO_CONTROL_SPEAKER_MUTE, 7, 1},
          Case{AUDIO_CONTROL_WAVE_VOLUME, 900000, AUDIO_VOLUME_MAX}, Case{AUDIO_CONTROL_WAVE_MUTE, 1, 1}}) {
        const DWORD id = CMixer::GetControlId(mixer, c.kind);
        ASSERT_NE(id, 0u) << c.kind;
        ASSERT_TRUE(CMixer::SetControlValue(mixer, id, c.value));
        DWORD value = 0;
        ASSERT_TRUE(CMixer::GetControlValue(mixer, id, &value));
        EXPECT_EQ(value, c.stored) << c.kind;
        const auto notice = sink.WaitFor(MM_MIXM_CONTROL_CHANGE, 2000);
        ASSERT_TRUE(notice) << c.kind;
        EXPECT_EQ(notice->wParam, WPARAM(mixer));
        EXPECT_EQ(notice->lParam, LPARAM(id));
    }
    const DWORD volume = CMixer::GetControlId(mixer, AUDIO_CONTROL_SPEAKER_VOLUME);
    // The first case left this volume at 1000. Pump runs before the count so that a notice wrongly
    // posted would be seen.
    CMixer::SetControlValue(mixer, volume, 1000);
    sink.Pump();
    EXPECT_EQ(sink.Count(MM_MIXM_CONTROL_CHANGE), 4u) << "an unchanged value is no change";
    CMixer::CloseMixer(mixer);
    DWORD value = 0;
    EXPECT_FALSE(CMixer::GetControlValue(mixer, volume, &value));
}

TEST_F(AudioBackEndTest, AlsaStreamsRunAgainstTheBuiltInNullPcm) {
    auto alsa = MakeAlsaAudioBackEnd("null");
    // Declared before the streams and so destroyed after them: the callbacks hold these by
    // reference and may run until their stream is gone.
    Arrivals captured, played;
    AudioStreamCallbacks capture;
    capture.data = [&](const BYTE*, DWORD length) { captured.Add(length); };
    auto input = alsa->OpenCapture(0, 0, PcmFormat(8000, 16), 800, capture);
    if (!input) GTEST_SKIP() << "ALSA's configuration has no \"null\" PCM here";
    EXPECT_TRUE(captured.WaitFor(3)) << "periods arrive on the audio thread";
    // Three arrivals of the 800 bytes asked for make 2400; more may have come in since the wait
    // ended.
    EXPECT_GE(input->Bytes(), 2400u);
    input.reset();

    AudioStreamCallbacks playback;
    // Add receives the buffer's tag in place of a length, so the sum 5 + 6 = 11 shows that both
    // tags came back.
    playback.done = [&](std::uint32_t tag) { played.Add(tag); };
    auto output = alsa->OpenPlayback(0, 0, PcmFormat(8000, 8), playback);
    ASSERT_NE(output, nullptr);
    const std::vector<BYTE> tone(800, 0x90);
    ASSERT_TRUE(output->Write(tone.data(), DWORD(tone.size()), 5));
    ASSERT_TRUE(output->Write(tone.data(), DWORD(tone.size()), 6));
    EXPECT_TRUE(played.WaitFor(2)) << "both buffers are reported played";
    EXPECT_EQ(played.Bytes(), 11u) << "with their tags";
}

TEST_F(AudioBackEndTest, AlsaCardMixer) {
    if (ReadAlsaDevices("/proc/asound").empty())
        GTEST_SKIP() << "no sound card on this machine (CI has none)";
    auto alsa = MakeAlsaAudioBackEnd();
    const int card = ReadAlsaDevices("/proc/asound").front().card;
    auto mixer = alsa->OpenMixer(card, nullptr);
    if (!mixer) GTEST_SKIP() << "card " << card << " has no simple mixer";
    if (!mixer->HasControl(AUDIO_CONTROL_SPEAKER_VOLUME)) GTEST_SKIP() << "no Master or Speaker volume";
    const DWORD before = mixer->Get(AUDIO_CONTROL_SPEAKER_VOLUME);
    // Writes back the value just read, so the machine's volume stays about where it was. A card
    // has its own volume steps, hence the tolerance of a fiftieth of the range.
    EXPECT_TRUE(mixer->Set(AUDIO_CONTROL_SPEAKER_VOLUME, before));
    EXPECT_NEAR(double(mixer->Get(AUDIO_CONTROL_SPEAKER_VOLUME)), double(before), AUDIO_VOLUME_MAX / 50.0);
}

} // namespace
