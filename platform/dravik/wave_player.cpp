#include "dravik/wave_player.h"

#include "dravik/audio_device.h"
#include "win/dialogs.h"
#include "win/file_kit.h"

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Alarm sounds are short; a longer file is played up to this many frames.
constexpr sf_count_t kMaxFrames = 48000 * 120;
// As much as a RIFF file can address: only the first kMaxFrames are read.
constexpr uint64_t kMaxWaveFileSize = uint64_t(4) << 30;

struct WavePlayback {
    std::mutex mutex;
    std::unique_ptr<AudioStream> stream;
    std::vector<BYTE> sound; // 16-bit samples, interleaved
    DWORD chunk = 0;         // bytes per buffer
    std::size_t next = 0;    // next byte to queue
    std::uint32_t lastTag = 0;
    std::uint32_t generation = 0; // tags of a stopped sound are ignored
    bool loop = false;
    bool playing = false;
};

WavePlayback& Player() {
    static auto* player = new WavePlayback;
    return *player;
}

// Queues the next buffer; under the player's lock.
void QueueNext(WavePlayback& player) {
    if (!player.stream) return;
    if (player.next >= player.sound.size()) {
        if (!player.loop) return;
        player.next = 0;
    }
    const std::size_t length = std::min<std::size_t>(player.chunk, player.sound.size() - player.next);
    player.lastTag = (player.generation << 16) | ((player.lastTag + 1) & 0xFFFF);
    player.stream->Write(player.sound.data() + player.next, DWORD(length), player.lastTag);
    player.next += length;
}

void BufferPlayed(std::uint32_t tag) {
    WavePlayback& player = Player();
    std::lock_guard<std::mutex> lock(player.mutex);
    if ((tag >> 16) != (player.generation & 0xFFFF) || !player.playing) return;
    if (player.next >= player.sound.size() && !player.loop) {
        if (tag == player.lastTag) player.playing = false;
        return;
    }
    QueueNext(player);
}

} // namespace

BOOL PlayWaveFile(const std::string& path, bool loop) {
    StopWaveFile();
    SF_INFO info{};
    FileReader source;
    if (!source.Open(path, kMaxWaveFileSize)) return FALSE;
    SNDFILE* file = sf_open_fd(source.Descriptor(), SFM_READ, &info, SF_FALSE);
    if (file == nullptr) return FALSE;
    // What the output cannot play is refused from the header, before the samples' buffer is
    // sized by it: a file of hundreds of channels would take gigabytes first.
    if (info.channels < 1 || info.channels > 2 || info.samplerate < 1000 || info.frames <= 0) {
        sf_close(file);
        return FALSE;
    }
    const sf_count_t frames = std::min(info.frames, kMaxFrames);
    std::vector<short> samples(std::size_t(frames) * std::size_t(info.channels));
    const sf_count_t read = sf_readf_short(file, samples.data(), frames);
    sf_close(file);
    if (read <= 0) return FALSE;
    samples.resize(std::size_t(read) * std::size_t(info.channels));

    WAVEFORMATEX format = PcmFormat(DWORD(info.samplerate), 16);
    format.nChannels = WORD(info.channels);
    format.nBlockAlign = WORD(2 * info.channels);
    format.nAvgBytesPerSec = DWORD(info.samplerate) * format.nBlockAlign;
    AudioStreamCallbacks callbacks;
    callbacks.done = &BufferPlayed;
    auto stream = CurrentAudioBackEnd().OpenPlayback(-1, 0, format, callbacks);
    if (!stream) return FALSE;

    WavePlayback& player = Player();
    std::lock_guard<std::mutex> lock(player.mutex);
    player.sound.resize(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        player.sound[2 * i] = BYTE(samples[i] & 0xFF);
        player.sound[2 * i + 1] = BYTE((samples[i] >> 8) & 0xFF);
    }
    // Buffers of a tenth of a second, two queued at a time.
    player.chunk = std::max<DWORD>(format.nBlockAlign,
                                   format.nAvgBytesPerSec / 10 / format.nBlockAlign * format.nBlockAlign);
    player.next = 0;
    player.loop = loop;
    player.playing = true;
    ++player.generation;
    player.stream = std::move(stream);
    QueueNext(player);
    QueueNext(player);
    return TRUE;
}

void StopWaveFile() {
    WavePlayback& player = Player();
    std::unique_ptr<AudioStream> stopping;
    {
        std::lock_guard<std::mutex> lock(player.mutex);
        player.playing = false;
        ++player.generation;
        stopping = std::move(player.stream);
        player.sound.clear();
    }
    // Closed outside the lock: its thread may be reporting a buffer.
    stopping.reset();
}

BOOL IsWaveFilePlaying() {
    WavePlayback& player = Player();
    std::lock_guard<std::mutex> lock(player.mutex);
    return player.playing ? TRUE : FALSE;
}

BOOL PlayTone(DWORD frequencyHz, DWORD durationMs) {
    constexpr DWORD rate = 8000;
    const WAVEFORMATEX format = PcmFormat(rate, 16);
    struct Done {
        std::mutex mutex;
        std::condition_variable played;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    const auto finish = [done] {
        std::lock_guard<std::mutex> lock(done->mutex);
        done->done = true;
        done->played.notify_all();
    };
    AudioStreamCallbacks callbacks;
    callbacks.done = [finish](std::uint32_t) { finish(); };
    callbacks.closed = finish;
    auto stream = CurrentAudioBackEnd().OpenPlayback(-1, 0, format, callbacks);
    if (!stream) return FALSE;
    const DWORD count = rate * durationMs / 1000;
    std::vector<BYTE> tone(std::size_t(count) * 2);
    for (DWORD i = 0; i < count; ++i) {
        // A short fade at both ends keeps the tone from clicking.
        const double edge = std::min({1.0, i / 80.0, (count - i) / 80.0});
        const auto sample =
            std::int16_t(std::sin(2 * 3.14159265358979 * frequencyHz * i / rate) * 12000 * edge);
        tone[2 * i] = BYTE(sample & 0xFF);
        tone[2 * i + 1] = BYTE((sample >> 8) & 0xFF);
    }
    if (tone.empty() || !stream->Write(tone.data(), DWORD(tone.size()), 1)) return FALSE;
    std::unique_lock<std::mutex> lock(done->mutex);
    // Bounded: a stalled output must not hang the caller past the tone plus a second.
    done->played.wait_for(lock, std::chrono::milliseconds(durationMs + 1000), [&] { return done->done; });
    return done->done ? TRUE : FALSE;
}

void InstallToneBeepHook() {
    SetBeepHook([](DWORD frequencyHz, DWORD durationMs) { PlayTone(frequencyHz, durationMs); });
}
