// Alarm sounds on the null back end: a wave file once, looped until stopped, an unreadable
// file, and the beep's tone.
#include "dravik/audio_device.h"
#include "dravik/wave_player.h"

#include "testing/temporary_home.h"
#include "testing/virtual_clock_fixture.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include <sys/resource.h>
#include <unistd.h>

namespace {

void PutLe(std::string& out, DWORD value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(char(BYTE(value >> (8 * i))));
}

// The header of a 16-bit RIFF/WAVE file of `channels` whose samples take `dataBytes`.
std::string WaveHeader(WORD channels, DWORD rate, DWORD dataBytes) {
    std::string out = "RIFF";
    PutLe(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);
    PutLe(out, channels, 2);
    PutLe(out, rate, 4);
    PutLe(out, rate * 2 * channels, 4);
    PutLe(out, 2 * channels, 2);
    PutLe(out, 16, 2);
    out += "data";
    PutLe(out, dataBytes, 4);
    return out;
}

// A mono 16-bit RIFF/WAVE file of the given samples.
std::string WaveFile(const std::vector<std::int16_t>& samples, DWORD rate) {
    std::string out = WaveHeader(1, rate, DWORD(samples.size() * 2));
    for (std::int16_t sample : samples)
        PutLe(out, DWORD(std::uint16_t(sample)), 2);
    return out;
}

class WavePlayerTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        auto backEnd = std::make_unique<NullAudioBackEnd>();
        null_ = backEnd.get();
        SetAudioBackEnd(std::move(backEnd));
        for (int i = 0; i < 1000; ++i)
            samples_.push_back(std::int16_t(i * 31 - 15000));
        path_ = home_.DataPath("alarm.wav");
        std::ofstream(path_, std::ios::binary) << WaveFile(samples_, 8000);
        for (std::int16_t sample : samples_) {
            bytes_.push_back(BYTE(sample & 0xFF));
            bytes_.push_back(BYTE((sample >> 8) & 0xFF));
        }
    }
    void TearDown() override {
        StopWaveFile();
        SetAudioBackEnd(nullptr);
    }
    void Run(int milliseconds) {
        for (int t = 0; t < milliseconds; t += 25) {
            clock_.Advance(25);
            null_->Pump();
        }
    }
    ScopedVirtualClock clock_;
    NullAudioBackEnd* null_ = nullptr;
    std::vector<std::int16_t> samples_;
    std::vector<BYTE> bytes_;
    std::string path_;
};

TEST_F(WavePlayerTest, AFilePlaysOnceOrLoopsUntilStopped) {
    ASSERT_TRUE(PlayWaveFile(path_, false));
    Run(1000);
    EXPECT_EQ(null_->PlayedBytes(), bytes_) << "the file's samples, once";
    EXPECT_FALSE(IsWaveFilePlaying());

    null_->ClearPlayed();
    ASSERT_TRUE(PlayWaveFile(path_, true));
    Run(1000); // eight times the file's length
    const auto looped = null_->PlayedBytes();
    ASSERT_GE(looped.size(), 3 * bytes_.size());
    EXPECT_TRUE(std::equal(bytes_.begin(), bytes_.end(), looped.begin() + std::ptrdiff_t(bytes_.size())))
        << "the second pass is the file again";
    EXPECT_TRUE(IsWaveFilePlaying());
    StopWaveFile();
    const std::size_t stopped = null_->PlayedBytes().size();
    Run(500);
    EXPECT_EQ(null_->PlayedBytes().size(), stopped) << "silent once stopped";
}

TEST_F(WavePlayerTest, AnUnreadableFilePlaysNothing) {
    const std::string garbage = home_.DataPath("garbage.wav");
    std::ofstream(garbage, std::ios::binary) << "RIFF\x10\0\0\0WAVEnot a wave";
    for (const std::string& path : {garbage, home_.DataPath("missing.wav")}) {
        EXPECT_FALSE(PlayWaveFile(path, true)) << path;
        Run(200);
        EXPECT_TRUE(null_->PlayedBytes().empty()) << path;
    }
}

// A file of more channels than the output plays is refused from its header, before a buffer
// is sized by it: 256 channels of a file near the size bound would take about 3 GB. The file
// is sparse, and the player runs in a process whose address space is held to half a gigabyte
// more than it has, where sizing that buffer throws.
TEST_F(WavePlayerTest, AFileOfManyChannelsIsRefusedBeforeItsSamplesTakeMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's reserved memory does not fit a held address space";
#endif
    const std::string path = home_.DataPath("surround.wav");
    const DWORD dataBytes = DWORD(3900) << 20;
    std::ofstream(path, std::ios::binary) << WaveHeader(256, 8000, dataBytes);
    ASSERT_EQ(truncate(path.c_str(), off_t(44) + off_t(dataBytes)), 0);
    const auto playHeld = [&path] {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t held = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(512) << 20);
        const rlimit limit{held, held};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
        _exit(PlayWaveFile(path, false) ? 1 : 0);
    };
    EXPECT_EXIT(playHeld(), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(IsWaveFilePlaying());
}

TEST_F(WavePlayerTest, TheBeepHookSoundsItsToneOnTheOutput) {
    const BeepHook previous = SetBeepHook(nullptr);
    InstallToneBeepHook();
    auto beep = std::async(std::launch::async, [] { return Beep(1000, 100); });
    // Virtual time moves until the tone has been played.
    while (beep.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        clock_.Advance(10);
        null_->Pump();
    }
    EXPECT_TRUE(beep.get());
    EXPECT_EQ(null_->PlayedBytes().size(), 1600u) << "100 ms of 16-bit audio at 8 kHz";
    SetBeepHook(previous);
}

} // namespace
