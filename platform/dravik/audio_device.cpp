/*
 * Chooses the process's audio back end, reads ALSA's device lists, and implements two back ends
 * that need no sound card. The current back end is made on first use and can be replaced. One of
 * the two refuses every open; the other simulates devices by the clock: a thread calls Pump about
 * every 5 ms, which turns elapsed time into bytes, hands capture data to callbacks and moves
 * queued playback into a record. Its streams and mixers share one State, whose mutex guards their
 * data. Where both locks are needed, pumpMutex is taken before mutex.
 */
#include "dravik/audio_device.h"

#include "dravik/scan_app.h"
#include "dravik/trimmed_text.h"
#include "win/clock.h"
#include "win/file_kit.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

// The system's lists of cards and devices: a line each, a few hundred bytes.
constexpr uint64_t kAlsaListLimit = 1 << 20;
constexpr size_t kAlsaLineLimit = 4096;

// "cards": " 1 [CODEC          ]: USB-Audio - USB AUDIO  CODEC" and a second line of detail.
std::string CardName(const std::string& folder, int card) {
    FileReader in;
    if (!in.Open(folder + "/cards", kAlsaListLimit)) return {};
    for (std::string line; in.NextLine(&line, kAlsaLineLimit);) {
        int number = -1;
        // The second line of a card's entry starts with text, so no number is read and it is
        // skipped.
        if (std::sscanf(line.c_str(), " %d [", &number) != 1 || number != card) continue;
        // The spaces matter: in the sample line, the hyphen inside "USB-Audio" is passed over and
        // the name starts at "USB AUDIO".
        const auto dash = line.find(" - ");
        return dash == std::string::npos ? std::string() : TrimmedText(line.substr(dash + 3));
    }
    return {};
}

// Lets callers go on without audio: no devices, no default card, and a null pointer from each
// open.
class NoAudioBackEnd : public AudioBackEnd {
public:
    std::string Name() const override { return "none"; }
    std::vector<AudioDevice> Devices() override { return {}; }
    int DefaultOutputCard() override { return -1; }
    std::unique_ptr<AudioStream> OpenCapture(int, int, const WAVEFORMATEX&, DWORD,
                                             AudioStreamCallbacks) override {
        return nullptr;
    }
    std::unique_ptr<AudioStream> OpenPlayback(int, int, const WAVEFORMATEX&, AudioStreamCallbacks) override {
        return nullptr;
    }
    std::unique_ptr<AudioCardMixer> OpenMixer(int, std::function<void(int)>) override { return nullptr; }
};

// Allocated and never deleted, like the slot below, so both stay usable while other static objects
// are destroyed at exit.
std::mutex& BackEndMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}
std::unique_ptr<AudioBackEnd>& BackEndSlot() {
    static auto* slot = new std::unique_ptr<AudioBackEnd>;
    return *slot;
}

// VELTRIM_AUDIO, else the application's audio settings, else ALSA when a card is present.
std::unique_ptr<AudioBackEnd> BackEndFromEnvironment() {
    // The application's settings are read only when the variable is not set. A name that matches
    // none of the cases ends in the search for a card, and "alsa" is taken even when no device is
    // listed.
    const char* choice = std::getenv("VELTRIM_AUDIO");
    const std::string name = choice ? choice : CScanApp::GetScanApp()->ReadGlobalAudio().backEnd;
    if (name == "null") return std::make_unique<NullAudioBackEnd>();
    if (name == "none") return MakeNoAudioBackEnd();
    if (name == "alsa" || !ReadAlsaDevices("/proc/asound").empty()) return MakeAlsaAudioBackEnd();
    return MakeNoAudioBackEnd();
}

} // namespace

std::vector<AudioDevice> ReadAlsaDevices(const std::string& folder) {
    // "pcm": "01-00: USB Audio : USB Audio : playback 1 : capture 1".
    std::vector<AudioDevice> devices;
    FileReader in;
    if (!in.Open(folder + "/pcm", kAlsaListLimit)) return devices;
    for (std::string line; in.NextLine(&line, kAlsaLineLimit);) {
        AudioDevice device;
        // For the sample line this gives card 1, device 0. Lines that do not start with two such
        // numbers are skipped.
        if (std::sscanf(line.c_str(), "%d-%d:", &device.card, &device.device) != 2) continue;
        if (device.card < 0 || device.card > 127 || device.device < 0 || device.device > 0xFFFF) continue;
        std::vector<std::string> fields;
        // Splitting starts after the first colon, so the sample gives "USB Audio", "USB Audio",
        // "playback 1" and "capture 1"; the second field becomes the device name.
        std::istringstream parts(line.substr(line.find(':') + 1));
        for (std::string field; std::getline(parts, field, ':');)
            fields.push_back(TrimmedText(field));
        if (fields.size() >= 2) device.name = fields[1];
        for (const std::string& field : fields) {
            // Searching backwards from position 0 tests the start of the field only, so the number
            // after the word does not matter.
            if (field.rfind("playback", 0) == 0) device.playback = true;
            if (field.rfind("capture", 0) == 0) device.capture = true;
        }
        device.cardName = CardName(folder, device.card);
        devices.push_back(device);
    }
    return devices;
}

AudioBackEnd& CurrentAudioBackEnd() {
    // The lock covers the making and the lookup, not the use of the returned reference. That
    // reference is good only until SetAudioBackEnd replaces the object.
    std::lock_guard<std::mutex> lock(BackEndMutex());
    auto& slot = BackEndSlot();
    if (!slot) slot = BackEndFromEnvironment();
    return *slot;
}

void SetAudioBackEnd(std::unique_ptr<AudioBackEnd> backEnd) {
    std::lock_guard<std::mutex> lock(BackEndMutex());
    // The old back end is destroyed here with the lock held. For the null back end that means
    // joining its thread, so a callback still running there must not ask for the current back end.
    // Setting null makes the next lookup choose afresh.
    BackEndSlot() = std::move(backEnd);
}

std::unique_ptr<AudioBackEnd> MakeNoAudioBackEnd() {
    return std::make_unique<NoAudioBackEnd>();
}

// ---- Null back end ----

struct NullAudioBackEnd::State {
    struct Stream;
    std::mutex pumpMutex; // one pump at a time; a stream goes only between pumps
    // Guards the fields below and the changing fields of the streams.
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::vector<AudioDevice> devices;
    // Called by Pump with mutex held, so it must not call back into the back end or its streams.
    Generator generator;
    std::vector<BYTE> played;
    // Not owned: the opener holds each stream, and the stream's destructor takes it off this list.
    std::vector<Stream*> streams;
    // Kept per card apart from the mixers, so a mixer opened later finds the values set earlier.
    std::map<int, std::array<DWORD, AUDIO_CONTROL_KINDS>> controls;
    std::thread thread;
};

namespace {

std::uint64_t NowMs() {
    return MonotonicMillisecondsNow();
}

} // namespace

// Shares ownership of the state, so it may outlive the back end; with no pump left, nothing moves
// any more.
struct NullAudioBackEnd::State::Stream : AudioStream {
    std::shared_ptr<NullAudioBackEnd::State> state;
    bool capture = false;
    int card = 0;
    WAVEFORMATEX format{};
    DWORD periodBytes = 0;
    AudioStreamCallbacks callbacks;
    bool paused = false;
    bool closed = false;
    std::uint64_t bytes = 0;  // delivered or played
    std::uint64_t due = 0;    // bytes the clock allows so far
    std::uint64_t lastMs = 0; // clock reading of the last pump
    // Thousandths of a byte left over by Advance.
    std::uint64_t fraction = 0;
    struct Buffer {
        std::vector<BYTE> data;
        std::size_t used = 0;
        std::uint32_t tag = 0;
    };
    std::deque<Buffer> queue;

    ~Stream() override {
        // Waits for a running pump to finish its callbacks, so none reaches a stream that is gone.
        // For the same reason a callback made by Pump must not destroy its stream: it would wait
        // for itself.
        std::lock_guard<std::mutex> pump(state->pumpMutex);
        std::lock_guard<std::mutex> lock(state->mutex);
        auto& list = state->streams;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    void Pause(bool pause) override {
        std::lock_guard<std::mutex> lock(state->mutex);
        paused = pause;
        // Restarts the clock, so that time spent paused is not made up for on resuming.
        lastMs = NowMs();
    }
    bool IsPaused() const override {
        std::lock_guard<std::mutex> lock(state->mutex);
        return paused;
    }
    std::uint64_t Bytes() const override {
        std::lock_guard<std::mutex> lock(state->mutex);
        return bytes;
    }
    bool Write(const BYTE* data, DWORD length, std::uint32_t tag) override {
        if (capture) return false;
        std::lock_guard<std::mutex> lock(state->mutex);
        if (closed) return false;
        queue.push_back(Buffer{std::vector<BYTE>(data, data + length), 0, tag});
        // Ends the thread's wait early, so the next pump follows at once.
        state->wake.notify_all();
        return true;
    }
    void Reset() override {
        std::deque<Buffer> dropped;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            dropped.swap(queue);
        }
        // Runs on the caller's thread with no lock held, so done may call Write. A partly played
        // buffer is reported too. As buffers leave the queue under the lock, each is reported
        // either here or by Pump, not by both.
        if (callbacks.done)
            for (const Buffer& buffer : dropped)
                callbacks.done(buffer.tag);
    }

    // Bytes the clock has made due since the last pump; called under the state's lock.
    std::uint64_t Advance() {
        const std::uint64_t now = NowMs();
        // While paused or closed the clock reading still moves on, so no time piles up. It never
        // moves back.
        if (now <= lastMs || paused || closed) {
            lastMs = std::max(lastMs, now);
            return 0;
        }
        // Milliseconds times bytes per second gives thousandths of a byte. At 11025 bytes per
        // second, 5 ms gives 55125: 55 bytes and a remainder of 125. The remainders add up until
        // the eighth such step yields 56, so 40 ms make exactly 441 bytes.
        const std::uint64_t scaled = (now - lastMs) * format.nAvgBytesPerSec + fraction;
        lastMs = now;
        fraction = scaled % 1000;
        return scaled / 1000;
    }
};

namespace {

using NullStream = NullAudioBackEnd::State::Stream;

struct NullMixer : AudioCardMixer {
    std::shared_ptr<NullAudioBackEnd::State> state;
    int card;
    std::function<void(int)> changed;
    bool HasControl(int kind) const override { return kind >= 0 && kind < AUDIO_CONTROL_KINDS; }
    DWORD Get(int kind) const override {
        if (!HasControl(kind)) return 0;
        std::lock_guard<std::mutex> lock(state->mutex);
        return state->controls[card][kind];
    }
    bool Set(int kind, DWORD value) override {
        if (!HasControl(kind)) return false;
        const bool mute = kind == AUDIO_CONTROL_SPEAKER_MUTE || kind == AUDIO_CONTROL_WAVE_MUTE;
        // Brought to its stored form before the comparison: any non-zero mute becomes 1, and a
        // volume is capped.
        value = mute ? (value ? 1 : 0) : std::min(value, AUDIO_VOLUME_MAX);
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            DWORD& slot = state->controls[card][kind];
            // An unchanged value counts as success but gives no notice.
            if (slot == value) return true;
            slot = value;
        }
        // Called without the lock, so the callback may call Get. Only this mixer's callback is
        // told, not those of other mixers on the same card.
        if (changed) changed(kind);
        return true;
    }
};

} // namespace

NullAudioBackEnd::NullAudioBackEnd() : state_(std::make_shared<State>()) {
    AudioDevice device;
    device.card = 0;
    device.device = 0;
    device.cardName = "Null Audio";
    device.name = "Null PCM";
    device.capture = device.playback = true;
    state_->devices.push_back(device);
    // Started last, when the device list is in place, since the thread uses the state at once.
    state_->thread = std::thread([this] {
        std::unique_lock<std::mutex> lock(state_->mutex);
        while (!state_->stopping) {
            // Pump takes mutex itself, after pumpMutex; holding it here would block the thread on
            // its own lock.
            lock.unlock();
            Pump();
            lock.lock();
            // A notification that comes during Pump is missed, but costs at most this wait.
            // Streams keep their rate when a wake-up is late, because Pump goes by elapsed time
            // and not by the number of passes.
            state_->wake.wait_for(lock, std::chrono::milliseconds(5));
        }
    });
}

NullAudioBackEnd::~NullAudioBackEnd() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    // Joined before the members go, because the thread calls Pump on this object. Streams still
    // open keep the state itself alive.
    state_->thread.join();
}

std::vector<AudioDevice> NullAudioBackEnd::Devices() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->devices;
}

int NullAudioBackEnd::DefaultOutputCard() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    for (const AudioDevice& device : state_->devices)
        if (device.playback) return device.card;
    return -1;
}

std::unique_ptr<AudioStream> NullAudioBackEnd::OpenCapture(int card, int device, const WAVEFORMATEX& format,
                                                           DWORD periodBytes,
                                                           AudioStreamCallbacks callbacks) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    const bool present =
        std::any_of(state_->devices.begin(), state_->devices.end(),
                    [&](const AudioDevice& d) { return d.card == card && d.device == device && d.capture; });
    // A period of 0 would keep Pump's capture loop from ever ending, and at a rate of 0 no data
    // would ever fall due.
    if (!present || format.nAvgBytesPerSec == 0 || periodBytes == 0) return nullptr;
    auto stream = std::make_unique<NullStream>();
    stream->state = state_;
    stream->capture = true;
    stream->card = card;
    stream->format = format;
    stream->periodBytes = periodBytes;
    stream->callbacks = std::move(callbacks);
    stream->lastMs = NowMs();
    // Pump needs the same lock, so it sees the stream only when all its fields are filled in.
    state_->streams.push_back(stream.get());
    return stream;
}

std::unique_ptr<AudioStream> NullAudioBackEnd::OpenPlayback(int card, int device, const WAVEFORMATEX& format,
                                                            AudioStreamCallbacks callbacks) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // A negative card means the first device that can play. If there is none, card stays negative
    // and the check below normally finds no match.
    if (card < 0) {
        for (const AudioDevice& d : state_->devices)
            if (d.playback) {
                card = d.card;
                device = d.device;
                break;
            }
    }
    const bool present =
        std::any_of(state_->devices.begin(), state_->devices.end(),
                    [&](const AudioDevice& d) { return d.card == card && d.device == device && d.playback; });
    if (!present || format.nAvgBytesPerSec == 0) return nullptr;
    auto stream = std::make_unique<NullStream>();
    stream->state = state_;
    stream->card = card;
    stream->format = format;
    stream->callbacks = std::move(callbacks);
    stream->lastMs = NowMs();
    state_->streams.push_back(stream.get());
    return stream;
}

std::unique_ptr<AudioCardMixer> NullAudioBackEnd::OpenMixer(int card, std::function<void(int kind)> changed) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    const bool present = std::any_of(state_->devices.begin(), state_->devices.end(),
                                     [&](const AudioDevice& d) { return d.card == card; });
    if (!present) return nullptr;
    // The first mixer opened for a card sets both volumes to half and both mutes off; later ones
    // leave the values alone.
    if (!state_->controls.count(card))
        state_->controls[card] = {AUDIO_VOLUME_MAX / 2, 0, AUDIO_VOLUME_MAX / 2, 0};
    auto mixer = std::make_unique<NullMixer>();
    mixer->state = state_;
    mixer->card = card;
    mixer->changed = std::move(changed);
    return mixer;
}

// Replaces the list only. Streams already open go on, unlike in RemoveCard.
void NullAudioBackEnd::SetDevices(std::vector<AudioDevice> devices) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->devices = std::move(devices);
}

void NullAudioBackEnd::RemoveCard(int card) {
    std::vector<std::function<void()>> notices;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        auto& devices = state_->devices;
        devices.erase(std::remove_if(devices.begin(), devices.end(),
                                     [&](const AudioDevice& d) { return d.card == card; }),
                      devices.end());
        for (NullStream* stream : state_->streams)
            if (stream->card == card && !stream->closed) {
                // Makes the closed notice a one-time event. From now on Write refuses data and
                // Advance gives no bytes; buffers still queued stay there until Reset or the end
                // of the stream.
                stream->closed = true;
                if (stream->callbacks.closed) notices.push_back(stream->callbacks.closed);
            }
    }
    // Called without the lock, so a notice may use its stream's methods.
    for (auto& notice : notices)
        notice();
}

void NullAudioBackEnd::SetGenerator(Generator generator) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->generator = std::move(generator);
}

std::vector<BYTE> NullAudioBackEnd::PlayedBytes() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->played;
}

void NullAudioBackEnd::ClearPlayed() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->played.clear();
}

void NullAudioBackEnd::Pump() {
    // Work is gathered under the lock and the callbacks run outside it, so a callback may
    // call back into its stream.
    struct Delivery {
        std::function<void(const BYTE*, DWORD)> data;
        std::vector<BYTE> bytes;
        std::function<void(std::uint32_t)> done;
        std::uint32_t tag = 0;
    };
    std::vector<Delivery> deliveries;
    // Held until the last callback has returned. This keeps deliveries in order when Pump is
    // called from several threads, and a callback must not call Pump itself.
    std::lock_guard<std::mutex> pump(state_->pumpMutex);
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        for (NullStream* stream : state_->streams) {
            stream->due += stream->Advance();
            if (stream->capture) {
                // Delivers whole periods and keeps the rest: with 1000 bytes due and periods of
                // 320, three go out and 40 stay due.
                while (stream->due >= stream->periodBytes) {
                    Delivery delivery;
                    delivery.data = stream->callbacks.data;
                    // Silence when there is no generator: 8-bit samples are unsigned with their
                    // middle at 0x80, wider ones are signed around 0.
                    delivery.bytes.assign(stream->periodBytes, stream->format.wBitsPerSample == 8 ? 0x80 : 0);
                    if (state_->generator)
                        state_->generator(stream->bytes, delivery.bytes.data(), stream->periodBytes);
                    stream->bytes += stream->periodBytes;
                    stream->due -= stream->periodBytes;
                    deliveries.push_back(std::move(delivery));
                }
                continue;
            }
            // With 150 bytes due and buffers of 100 and 80 queued, the first is finished, the
            // second gives 50 and keeps 30 for the next pump. An empty buffer takes nothing and is
            // reported as done once any byte is due.
            while (stream->due > 0 && !stream->queue.empty()) {
                auto& buffer = stream->queue.front();
                const std::size_t take =
                    std::size_t(std::min<std::uint64_t>(stream->due, buffer.data.size() - buffer.used));
                state_->played.insert(state_->played.end(), buffer.data.begin() + std::ptrdiff_t(buffer.used),
                                      buffer.data.begin() + std::ptrdiff_t(buffer.used + take));
                buffer.used += take;
                stream->due -= take;
                stream->bytes += take;
                if (buffer.used == buffer.data.size()) {
                    deliveries.push_back(Delivery{nullptr, {}, stream->callbacks.done, buffer.tag});
                    stream->queue.pop_front();
                }
            }
            // An idle output does not bank time for later.
            if (stream->queue.empty()) stream->due = 0;
        }
    }
    // An entry carries either data or a done notice. The callbacks were copied under the lock, and
    // a stream without one leaves an empty function here, hence the tests.
    for (Delivery& delivery : deliveries) {
        if (delivery.data) delivery.data(delivery.bytes.data(), DWORD(delivery.bytes.size()));
        if (delivery.done) delivery.done(delivery.tag);
    }
}
