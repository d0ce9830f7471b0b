// The ALSA back end: one poll loop per stream over the PCM's descriptors and an eventfd that
// wakes it for new buffers, pauses and the close.
#include "dravik/audio_device.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace {

// The eventfd's counter adds up, so several wakes before the loop gets round to them merge into
// one. The result can be ignored: the write lacks room only when the counter is already far above
// zero, and then the loop is due to wake anyway.
void Wake(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

// One read takes the whole count and sets it back to zero. Without it the descriptor would stay
// readable and each later poll would return at once.
void Drain(int fd) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd, &count, sizeof count);
}

// Separates the errors that end a stream from those the next pass may retry. Values are negative
// errno codes, as ALSA returns them.
bool Gone(long error) {
    return error == -ENODEV || error == -EBADFD || error == -ENXIO || error == -EIO;
}

// Owns the PCM and a thread that does the reading and writing; the other methods leave their
// requests in atomics or queue_ and wake it. mutex_ guards queue_ and the playback calls made on
// the PCM from several threads. Apart from done during Reset, callbacks run on the stream's own
// thread, so they must not destroy the stream: the destructor joins that thread.
class AlsaStream : public AudioStream {
public:
    // A block align of 0 counts as 1 to keep the divisions by frame_bytes_ defined. The period is
    // raised to at least one frame; playback passes 0 here, as only ReadPeriod uses the period.
    AlsaStream(snd_pcm_t* pcm, bool capture, const WAVEFORMATEX& format, DWORD periodBytes,
               AudioStreamCallbacks callbacks)
        : pcm_(pcm), capture_(capture), frame_bytes_(std::max<DWORD>(1, format.nBlockAlign)),
          period_bytes_(std::max(periodBytes, frame_bytes_)), callbacks_(std::move(callbacks)),
          wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        // Started in the body, when all members are set up, including those declared after wake_.
        // Callbacks may arrive before the opener has received the stream.
        thread_ = std::thread([this] { Run(); });
    }
    ~AlsaStream() override {
        // The flag is set before the wake so that the loop sees it when poll returns. The PCM and
        // the eventfd are closed only after the join, because Run uses both until it ends.
        stopping_ = true;
        Wake(wake_);
        thread_.join();
        snd_pcm_close(pcm_);
        ::close(wake_);
    }
    void Pause(bool pause) override {
        // Only the serving stops; the PCM itself is not paused. Playback data already handed to
        // ALSA can still sound.
        paused_ = pause;
        Wake(wake_);
    }
    bool IsPaused() const override { return paused_; }
    std::uint64_t Bytes() const override {
        if (capture_) return bytes_;
        std::lock_guard<std::mutex> lock(mutex_);
        snd_pcm_sframes_t delay = 0;
        // ALSA's delay is what was written but not yet heard. With 48000 bytes written, 4-byte
        // frames and a delay of 1000 frames, the position is 48000 - 4000 = 44000. A failed or
        // negative delay counts as 0.
        if (snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) delay = 0;
        const std::uint64_t queued = std::uint64_t(delay) * frame_bytes_;
        return bytes_ > queued ? bytes_ - queued : 0;
    }
    // Copies the data, so the caller may reuse its memory at once. True means queued, not played;
    // after false, no done call follows for the tag.
    bool Write(const BYTE* data, DWORD length, std::uint32_t tag) override {
        if (capture_ || closed_) return false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(Buffer{std::vector<BYTE>(data, data + length), 0, tag});
        }
        Wake(wake_);
        return true;
    }
    void Reset() override {
        std::deque<Buffer> dropped;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The swap empties the queue under the lock, and done runs after its release, so a
            // callback may call Write. Dropping discards what the PCM still holds; preparing makes
            // it accept new data.
            dropped.swap(queue_);
            snd_pcm_drop(pcm_);
            snd_pcm_prepare(pcm_);
        }
        if (callbacks_.done)
            for (const Buffer& buffer : dropped)
                callbacks_.done(buffer.tag);
    }

private:
    struct Buffer {
        std::vector<BYTE> data;
        std::size_t used = 0;
        std::uint32_t tag = 0;
    };

    void Run() {
        // A capture PCM delivers nothing until it runs, so it is started before the first poll.
        // Playback is started by WriteQueued once there is data.
        if (capture_) snd_pcm_start(pcm_);
        std::vector<BYTE> period(period_bytes_);
        while (!stopping_) {
            bool wantPcm;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // An output with nothing queued leaves the PCM out of the poll. With room in its
                // buffer it would be reported writable again and again, and the loop would spin.
                wantPcm = !paused_ && (capture_ || !queue_.empty());
            }
            const int count = wantPcm ? snd_pcm_poll_descriptors_count(pcm_) : 0;
            std::vector<pollfd> fds(std::size_t(std::max(count, 0)) + 1);
            fds[0] = pollfd{wake_, POLLIN, 0};
            if (count > 0) snd_pcm_poll_descriptors(pcm_, fds.data() + 1, unsigned(count));
            // The PCM's own events are not examined: after any return, time-out included, the read
            // or write is simply tried, and -EAGAIN tells that it was not ready.
            if (::poll(fds.data(), nfds_t(fds.size()), 200) < 0 && errno != EINTR) break;
            if (fds[0].revents & POLLIN) Drain(wake_);
            if (stopping_ || !wantPcm) continue;
            const long result = capture_ ? ReadPeriod(period) : WriteQueued();
            if (result < 0 && Gone(result)) {
                // Set before the callback, so a Write made from it is already refused. The thread
                // ends here, but the destructor still has to join it.
                closed_ = true;
                if (callbacks_.closed) callbacks_.closed();
                return;
            }
        }
    }

    long ReadPeriod(std::vector<BYTE>& period) {
        const snd_pcm_sframes_t frames = snd_pcm_readi(pcm_, period.data(), period_bytes_ / frame_bytes_);
        if (frames == -EAGAIN) return 0;
        // Recovery from an overrun leaves the PCM prepared but not running, hence the new start.
        // If recovery fails, the first error goes back to Run, which decides whether the stream is
        // over.
        if (frames < 0) return snd_pcm_recover(pcm_, int(frames), 1) < 0 ? frames : (snd_pcm_start(pcm_), 0);
        const DWORD length = DWORD(frames) * frame_bytes_;
        bytes_ += length;
        if (!paused_ && callbacks_.data) callbacks_.data(period.data(), length);
        return 0;
    }

    long WriteQueued() {
        std::vector<std::uint32_t> finished;
        long result = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            while (!queue_.empty()) {
                Buffer& buffer = queue_.front();
                // Only whole frames are written. With 4-byte frames, a 10-byte buffer gives 2
                // frames, then (10 - 8) / 4 = 0, so it counts as finished and its last two bytes
                // are dropped. An empty buffer finishes at once.
                const snd_pcm_uframes_t frames = (buffer.data.size() - buffer.used) / frame_bytes_;
                if (frames == 0) {
                    finished.push_back(buffer.tag);
                    queue_.pop_front();
                    continue;
                }
                const snd_pcm_sframes_t written =
                    snd_pcm_writei(pcm_, buffer.data.data() + buffer.used, frames);
                if (written == -EAGAIN) break;
                // used has not moved, so after a successful recovery the next pass offers the same
                // bytes again.
                if (written < 0) {
                    if (snd_pcm_recover(pcm_, int(written), 1) < 0) result = written;
                    break;
                }
                buffer.used += std::size_t(written) * frame_bytes_;
                bytes_ += std::uint64_t(written) * frame_bytes_;
                // A sound too short to reach ALSA's start threshold would otherwise wait in the
                // prepared PCM unheard.
                if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
            }
        }
        // The lock is released by now, so done may queue the next buffer. It reports that the data
        // was handed to ALSA, not that it has been heard.
        if (callbacks_.done)
            for (std::uint32_t tag : finished)
                callbacks_.done(tag);
        return result;
    }

    snd_pcm_t* pcm_;
    bool capture_;
    DWORD frame_bytes_;
    DWORD period_bytes_;
    AudioStreamCallbacks callbacks_;
    int wake_;
    mutable std::mutex mutex_;
    std::deque<Buffer> queue_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> closed_{false};
    std::atomic<std::uint64_t> bytes_{0};
    std::thread thread_;
};

snd_pcm_t* OpenPcm(const std::string& name, bool capture, const WAVEFORMATEX& format, DWORD periodBytes) {
    snd_pcm_t* pcm = nullptr;
    // Non-blocking mode makes reads and writes return -EAGAIN instead of holding up the stream's
    // thread, which must stay able to notice a close.
    if (snd_pcm_open(&pcm, name.c_str(), capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                     SND_PCM_NONBLOCK) < 0)
        return nullptr;
    const snd_pcm_format_t sample = format.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    const unsigned frameBytes = std::max<unsigned>(1, format.nBlockAlign);
    // At 48000 Hz with 4-byte frames, playback asks for 19200 bytes, which is 4800 frames; the
    // latency is then 4800 * 4 * 1000000 / 48000 = 400000 microseconds. The product exceeds 32
    // bits, hence the 64-bit arithmetic.
    const unsigned periodFrames = std::max<unsigned>(64, periodBytes / frameBytes);
    // Latency of four periods: enough to ride out a busy UI thread, short enough to follow it.
    const unsigned latency =
        unsigned(std::uint64_t(periodFrames) * 4 * 1000000 / std::max<DWORD>(1, format.nSamplesPerSec));
    if (snd_pcm_set_params(pcm, sample, SND_PCM_ACCESS_RW_INTERLEAVED,
                           std::max<unsigned>(1, format.nChannels), format.nSamplesPerSec, 1, latency) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

// The card's simple mixer, watched by a poll loop that reports changed elements.
class AlsaMixer : public AudioCardMixer {
public:
    AlsaMixer(snd_mixer_t* mixer, std::function<void(int)> changed)
        : mixer_(mixer), changed_(std::move(changed)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        elements_[0] = Find("Master");
        if (!elements_[0]) elements_[0] = Find("Speaker");
        elements_[1] = Find("PCM");
        for (snd_mixer_elem_t* element : elements_)
            if (element) {
                // The private pointer leads the static callback back to this object. Both are set
                // before the thread starts handling events.
                snd_mixer_elem_set_callback_private(element, this);
                snd_mixer_elem_set_callback(element, &AlsaMixer::ElementChanged);
            }
        thread_ = std::thread([this] { Run(); });
    }
    ~AlsaMixer() override {
        stopping_ = true;
        Wake(wake_);
        thread_.join();
        snd_mixer_close(mixer_);
        ::close(wake_);
    }
    bool HasControl(int kind) const override {
        snd_mixer_elem_t* element = Element(kind);
        if (!element) return false;
        return IsMute(kind) ? snd_mixer_selem_has_playback_switch(element)
                            : snd_mixer_selem_has_playback_volume(element);
    }
    DWORD Get(int kind) const override {
        if (!HasControl(kind)) return 0;
        std::lock_guard<std::mutex> lock(mutex_);
        snd_mixer_elem_t* element = Element(kind);
        if (IsMute(kind)) {
            // ALSA's switch is on when sound passes, the reverse of mute, so Get and Set both
            // invert it.
            int on = 1;
            snd_mixer_selem_get_playback_switch(element, SND_MIXER_SCHN_FRONT_LEFT, &on);
            return on ? 0 : 1;
        }
        long low = 0, high = 0, value = 0;
        snd_mixer_selem_get_playback_volume_range(element, &low, &high);
        snd_mixer_selem_get_playback_volume(element, SND_MIXER_SCHN_FRONT_LEFT, &value);
        // Scales the card's range to 0..AUDIO_VOLUME_MAX: in a range of 0 to 64, level 16 gives a
        // quarter of the maximum. An empty range gives 0 rather than a division by zero. Only the
        // front left channel is read, while Set writes all channels.
        return high > low ? DWORD((value - low) * std::int64_t(AUDIO_VOLUME_MAX) / (high - low)) : 0;
    }
    bool Set(int kind, DWORD value) override {
        if (!HasControl(kind)) return false;
        std::lock_guard<std::mutex> lock(mutex_);
        snd_mixer_elem_t* element = Element(kind);
        if (IsMute(kind)) return snd_mixer_selem_set_playback_switch_all(element, value ? 0 : 1) == 0;
        long low = 0, high = 0;
        snd_mixer_selem_get_playback_volume_range(element, &low, &high);
        const long level =
            low + long(std::int64_t(std::min(value, AUDIO_VOLUME_MAX)) * (high - low) / AUDIO_VOLUME_MAX);
        return snd_mixer_selem_set_playback_volume_all(element, level) == 0;
    }

private:
    static bool IsMute(int kind) {
        return kind == AUDIO_CONTROL_SPEAKER_MUTE || kind == AUDIO_CONTROL_WAVE_MUTE;
    }
    // Kinds come in pairs of volume and mute, so halving gives the element: 0 and 1 the first, 2
    // and 3 the second. The result is null for a kind out of range or an element the card lacks.
    snd_mixer_elem_t* Element(int kind) const {
        if (kind < 0 || kind >= AUDIO_CONTROL_KINDS) return nullptr;
        return elements_[kind / 2];
    }
    snd_mixer_elem_t* Find(const char* name) {
        snd_mixer_selem_id_t* id = nullptr;
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_name(id, name);
        return snd_mixer_find_selem(mixer_, id);
    }
    // Called from snd_mixer_handle_events in Run, with mutex_ held; changed_ must therefore not
    // call Get or Set directly. The event does not tell volume from switch, so both kinds are
    // reported.
    static int ElementChanged(snd_mixer_elem_t* element, unsigned mask) {
        auto* self = static_cast<AlsaMixer*>(snd_mixer_elem_get_callback_private(element));
        if (self && (mask & SND_CTL_EVENT_MASK_VALUE) && self->changed_) {
            const int base = element == self->elements_[0] ? 0 : 2;
            self->changed_(base + AUDIO_CONTROL_SPEAKER_VOLUME);
            self->changed_(base + AUDIO_CONTROL_SPEAKER_MUTE);
        }
        return 0;
    }
    void Run() {
        while (!stopping_) {
            std::vector<pollfd> fds;
            {
                // The lock covers the mixer calls but not the poll, so Get and Set need not wait
                // out its 500 ms.
                std::lock_guard<std::mutex> lock(mutex_);
                const int count = snd_mixer_poll_descriptors_count(mixer_);
                fds.resize(std::size_t(std::max(count, 0)) + 1);
                if (count > 0) snd_mixer_poll_descriptors(mixer_, fds.data() + 1, unsigned(count));
            }
            fds[0] = pollfd{wake_, POLLIN, 0};
            if (::poll(fds.data(), nfds_t(fds.size()), 500) < 0 && errno != EINTR) return;
            if (fds[0].revents & POLLIN) Drain(wake_);
            if (stopping_) return;
            std::lock_guard<std::mutex> lock(mutex_);
            snd_mixer_handle_events(mixer_);
        }
    }

    snd_mixer_t* mixer_;
    std::function<void(int)> changed_;
    snd_mixer_elem_t* elements_[2] = {};
    int wake_;
    mutable std::mutex mutex_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

class AlsaBackEnd : public AudioBackEnd {
public:
    AlsaBackEnd(std::string pcmName, std::string folder)
        : pcm_name_(std::move(pcmName)), folder_(std::move(folder)) {}
    std::string Name() const override { return "alsa"; }
    std::vector<AudioDevice> Devices() override { return ReadAlsaDevices(folder_); }
    int DefaultOutputCard() override {
        for (const AudioDevice& device : Devices())
            if (device.playback) return device.card;
        return -1;
    }
    std::unique_ptr<AudioStream> OpenCapture(int card, int device, const WAVEFORMATEX& format,
                                             DWORD periodBytes, AudioStreamCallbacks callbacks) override {
        snd_pcm_t* pcm = OpenPcm(PcmName(card, device), true, format, periodBytes);
        if (!pcm) return nullptr;
        return std::make_unique<AlsaStream>(pcm, true, format, periodBytes, std::move(callbacks));
    }
    std::unique_ptr<AudioStream> OpenPlayback(int card, int device, const WAVEFORMATEX& format,
                                              AudioStreamCallbacks callbacks) override {
        // A configured PCM name wins over the requested card; a negative card means ALSA's default
        // output.
        const std::string name = !pcm_name_.empty() ? pcm_name_
                                 : card < 0         ? "default"
                                                    : PcmName(card, device);
        // A tenth of a second per period, which OpenPcm turns into a latency of about 0.4 seconds.
        snd_pcm_t* pcm = OpenPcm(name, false, format, format.nAvgBytesPerSec / 10);
        if (!pcm) return nullptr;
        return std::make_unique<AlsaStream>(pcm, false, format, 0, std::move(callbacks));
    }
    std::unique_ptr<AudioCardMixer> OpenMixer(int card, std::function<void(int kind)> changed) override {
        snd_mixer_t* mixer = nullptr;
        if (snd_mixer_open(&mixer, 0) < 0) return nullptr;
        const std::string name = "hw:" + std::to_string(card);
        if (snd_mixer_attach(mixer, name.c_str()) < 0 ||
            snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 || snd_mixer_load(mixer) < 0) {
            snd_mixer_close(mixer);
            return nullptr;
        }
        return std::make_unique<AlsaMixer>(mixer, std::move(changed));
    }

private:
    std::string PcmName(int card, int device) const {
        if (!pcm_name_.empty()) return pcm_name_;
        // The plughw layer converts formats and rates that the hardware itself does not support.
        return "plughw:" + std::to_string(card) + "," + std::to_string(device);
    }
    std::string pcm_name_;
    std::string folder_;
};

} // namespace

std::unique_ptr<AudioBackEnd> MakeAlsaAudioBackEnd(const std::string& pcmName,
                                                   const std::string& soundFolder) {
    return std::make_unique<AlsaBackEnd>(pcmName, soundFolder);
}
