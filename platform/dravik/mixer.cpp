/*
 * Keeps one process-wide picture of the audio devices and shares captures and card mixers among
 * callers through integer handles. BuildAudioDeviceList fills the device list, on which the
 * naming, listing and mapping methods rely. OpenSharedCapture opens one stream per line and fans
 * its data out to subscribers; the last CloseSharedCapture ends it. All of this state sits behind
 * one mutex that is not recursive, so no method may call another locking method while holding it.
 * Subscribers are called, and streams and mixers destroyed, with the mutex released.
 */
#include "dravik/mixer.h"

#include "dravik/trimmed_text.h"
#include "win/messages.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>

// Holds one entry per sound card, not per device; bit 0 of `flags` marks the card with the default
// output.
std::vector<MixerCardEntry> CMixer::m_mix_list;
int CMixer::m_wave_in_count = 0;
int CMixer::m_wave_out_count = 0;

namespace {

// One open capture stream and those who listen to it. `format` is what the first subscriber asked
// for; later ones have to accept it.
struct SharedCapture {
    WAVEFORMATEX format{};
    std::unique_ptr<AudioStream> stream;
    // Subscribers by id; the stream's callbacks copy the list under the lock.
    std::map<int, std::pair<std::function<void(const BYTE*, DWORD)>, std::function<void()>>> subscribers;
};

struct OpenCardMixer {
    std::unique_ptr<AudioCardMixer> mixer;
    HWND window = 0;
};

struct MixerState {
    std::mutex mutex;
    std::string folder; // empty: the back end's list
    bool built = false;
    std::vector<AudioDevice> devices;
    std::map<int, int> sourceClaims;
    // A null capture exists only inside OpenSharedCapture while the lock is held; other methods
    // use what they find without a check.
    std::map<int, std::shared_ptr<SharedCapture>> captures; // by line
    std::map<int, int> subscriptionLine;
    // Subscription and mixer handles start at 1, which leaves 0 to mean failure.
    int nextSubscription = 1;
    std::map<int, OpenCardMixer> mixers;
    int nextMixer = 1;
};

MixerState& State() {
    // Allocated once and never deleted, so the mutex still exists if an audio thread needs it
    // while the process shuts down.
    static MixerState* state = new MixerState;
    return *state;
}

// Upper case with every run of blanks made one blank, so names compare as people read them.
std::string Normalised(const std::string& text) {
    std::string out;
    bool blank = false;
    for (unsigned char c : TrimmedText(text)) {
        if (std::isspace(c)) {
            blank = true;
            continue;
        }
        // A blank is written only when another character follows, so none ends the text: "usb
        // Audio" becomes "USB AUDIO".
        if (blank && !out.empty()) out.push_back(' ');
        blank = false;
        out.push_back(char(std::toupper(c)));
    }
    return out;
}

// Falls back to numbers for missing names, as in "Card 1: Device 0".
std::string LineText(const AudioDevice& device) {
    return (device.cardName.empty() ? "Card " + std::to_string(device.card) : device.cardName) + ": " +
           (device.name.empty() ? "Device " + std::to_string(device.device) : device.name);
}

// Replaces the list's content. AudioDevices returns a copy, so the loop runs without the lock even
// if another thread rebuilds the list.
void Enumerate(std::vector<MixerListEntry>& list, bool capture) {
    CMixer::BuildAudioDeviceList(0);
    list.clear();
    for (const AudioDevice& device : CMixer::AudioDevices())
        if (capture ? device.capture : device.playback) list.push_back({LineText(device), device.Line()});
}

std::string Summarize(int code, bool capture) {
    // Fixed codes and all negative ones end here; only the remaining codes are looked up among the
    // devices.
    if (const char* name = CMixer::FixedLineName(code)) return name;
    CMixer::BuildAudioDeviceList(0);
    for (const AudioDevice& device : CMixer::AudioDevices())
        if (device.Line() == code && (capture ? device.capture : device.playback)) return LineText(device);
    return "(unavailable)";
}

} // namespace

// Scans the devices on the first call, after SetSoundFolder, or when `flag` is not 0; otherwise it
// only answers the cached count. The back end is queried with the mutex held.
int CMixer::BuildAudioDeviceList(int flag) {
    MixerState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.built || flag != 0) {
        state.devices =
            state.folder.empty() ? CurrentAudioBackEnd().Devices() : ReadAlsaDevices(state.folder);
        state.built = true;
        // -1 means no known default card; the first device that can play then marks its card as
        // the default.
        const int defaultCard = state.folder.empty() ? CurrentAudioBackEnd().DefaultOutputCard() : -1;
        m_mix_list.clear();
        m_wave_in_count = m_wave_out_count = 0;
        bool flagged = false;
        for (const AudioDevice& device : state.devices) {
            // A device that both records and plays adds to both counts.
            m_wave_in_count += device.capture ? 1 : 0;
            m_wave_out_count += device.playback ? 1 : 0;
            const bool isDefault =
                !flagged && device.playback && (defaultCard < 0 || device.card == defaultCard);
            auto known = std::find_if(m_mix_list.begin(), m_mix_list.end(), [&](const MixerCardEntry& entry) {
                return entry.mixerId == device.card;
            });
            // Devices of one card share an entry: devices on cards 0, 0 and 1 give two entries,
            // each named after its card's first device.
            if (known == m_mix_list.end()) {
                m_mix_list.push_back({device.cardName, device.card, 0});
                known = std::prev(m_mix_list.end());
            }
            if (isDefault) {
                known->flags |= 1;
                flagged = true;
            }
        }
    }
    return int(state.devices.size());
}

std::vector<AudioDevice> CMixer::AudioDevices() {
    MixerState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.devices;
}

// Finds the first device whose card or device name contains `name`, ignoring case and runs of
// blanks. Source types in the MIXER_SOURCE range look among capture devices, all others among
// playback devices. Answers -1 without a match.
int CMixer::LocateLine(int mixer, DWORD sourceType, const char* name) {
    (void)mixer;
    if (!name || !*name) return -1;
    BuildAudioDeviceList(0);
    const bool source = sourceType >= MIXER_SOURCE_FIRST && sourceType <= MIXER_SOURCE_LAST;
    const std::string wanted = Normalised(name);
    for (const AudioDevice& device : AudioDevices()) {
        if (source ? !device.capture : !device.playback) continue;
        if (Normalised(device.cardName).find(wanted) != std::string::npos ||
            Normalised(device.name).find(wanted) != std::string::npos)
            return device.Line();
    }
    return -1;
}

void CMixer::SetSoundFolder(const std::string& folder) {
    MixerState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.folder = folder;
    // Only marks the list as outdated; the next BuildAudioDeviceList reads the folder, or asks the
    // back end again if `folder` is empty.
    state.built = false;
    state.devices.clear();
}

void CMixer::EnumerateInputs(std::vector<MixerListEntry>& list, const char* file) {
    (void)file;
    Enumerate(list, true);
}

void CMixer::EnumerateOutputs(std::vector<MixerListEntry>& list, const char* file) {
    (void)file;
    Enumerate(list, false);
    list.push_back({FixedLineName(AUDIO_LINE_DEFAULT_OUTPUT), AUDIO_LINE_DEFAULT_OUTPUT});
}

// Prefers the same line if it can also play, then the first playback device on the same card, and
// finally the default output. An input on card 1 that only records thus maps to card 1's first
// playback line.
int CMixer::MapInputToOutput(int input) {
    if (input < 0) return AUDIO_LINE_DEFAULT_OUTPUT;
    BuildAudioDeviceList(0);
    const auto devices = AudioDevices();
    for (const AudioDevice& device : devices)
        if (device.Line() == input && device.playback) return device.Line();
    for (const AudioDevice& device : devices)
        if (device.card == LineCard(input) && device.playback) return device.Line();
    return AUDIO_LINE_DEFAULT_OUTPUT;
}

const char* CMixer::FixedLineName(int code) {
    switch (code) {
    case AUDIO_LINE_NONE:
        return "None";
    case AUDIO_LINE_NETWORK:
        return "Network";
    case AUDIO_LINE_MATRIX_SWITCH:
        return "Matrix Switch";
    case AUDIO_LINE_DEFAULT_OUTPUT:
        return "Default Output";
    case AUDIO_LINE_DIRECT_DIGITAL:
        return "Direct Digital Audio";
    case AUDIO_LINE_AUTOMATIC:
        return "Automatic";
    default:
        // Null tells the caller that the code may be a device line; any other negative code reads
        // as "None".
        return code < 0 ? "None" : nullptr;
    }
}

std::string CMixer::SummarizeInput(int code, const char* file) {
    (void)file;
    return Summarize(code, true);
}

std::string CMixer::SummarizeMonitor(int code, const char* file) {
    (void)file;
    return Summarize(code, false);
}

// Counts claims, so two users of a line must both release it: claim, claim, release leaves 1. A
// surplus release stays at 0. Answers the new count.
int CMixer::SetSourceInUse(int line, int inUse) {
    MixerState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    int& claims = state.sourceClaims[line];
    claims = inUse ? claims + 1 : std::max(0, claims - 1);
    return claims;
}

int CMixer::SourceInUse(int line) {
    MixerState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Uses find rather than the index operator, so that asking about a line does not add an entry
    // for it.
    const auto it = state.sourceClaims.find(line);
    return it == state.sourceClaims.end() ? 0 : it->second;
}

// Joins the line's running capture or opens one, and answers a subscription id for
// CloseSharedCapture, or 0 on failure. `wanted` counts only for the caller that opens the stream;
// the others must read `actual` to learn the format of the data they get.
int CMixer::OpenSharedCapture(int line, const WAVEFORMATEX& wanted,
                              std::function<void(const BYTE*, DWORD)> data, std::function<void()> closed,
                              WAVEFORMATEX* actual) {
    if (line < 0) return 0;
    MixerState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Adds a null entry for a new line, so the failure path below has to erase it again.
    auto& capture = state.captures[line];
    if (!capture) {
        auto shared = std::make_shared<SharedCapture>();
        shared->format = wanted;
        // The stream keeps the callbacks and the capture owns the stream; a shared pointer in the
        // callbacks would close that circle and the capture would never be freed.
        std::weak_ptr<SharedCapture> weak = shared;
        AudioStreamCallbacks callbacks;
        // The audio thread takes the list under the mixer's lock, then calls outside it.
        callbacks.data = [weak](const BYTE* bytes, DWORD length) {
            auto self = weak.lock();
            if (!self) return;
            std::vector<std::function<void(const BYTE*, DWORD)>> sinks;
            {
                std::lock_guard<std::mutex> guard(State().mutex);
                for (auto& entry : self->subscribers)
                    sinks.push_back(entry.second.first);
            }
            for (auto& sink : sinks)
                if (sink) sink(bytes, length);
        };
        callbacks.closed = [weak] {
            auto self = weak.lock();
            if (!self) return;
            std::vector<std::function<void()>> notices;
            {
                std::lock_guard<std::mutex> guard(State().mutex);
                for (auto& entry : self->subscribers)
                    notices.push_back(entry.second.second);
            }
            for (auto& notice : notices)
                if (notice) notice();
        };
        // Periods of 50 ms: the recorder's level and cut decisions follow at that pace.
        const DWORD period = std::max<DWORD>(wanted.nBlockAlign, wanted.nAvgBytesPerSec / 20);
        // At 32000 bytes a second the period is 32000 / 20 = 1600 bytes, and never less than one
        // sample block. The mutex is held until the subscriber is listed below, so a callback on
        // the audio thread that comes early waits and then finds it.
        shared->stream =
            CurrentAudioBackEnd().OpenCapture(LineCard(line), LineDevice(line), wanted, period, callbacks);
        if (!shared->stream) {
            state.captures.erase(line);
            return 0;
        }
        // `capture` refers to the map's own entry, so this assignment is what publishes the stream
        // for later subscribers.
        capture = shared;
    }
    const int id = state.nextSubscription++;
    capture->subscribers[id] = {std::move(data), std::move(closed)};
    state.subscriptionLine[id] = line;
    if (actual) *actual = capture->format;
    return id;
}

// Ends one subscription and closes the stream when it was the line's last. Unknown or already
// closed ids are ignored.
void CMixer::CloseSharedCapture(int subscription) {
    MixerState& state = State();
    std::unique_ptr<AudioStream> last;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        const auto it = state.subscriptionLine.find(subscription);
        if (it == state.subscriptionLine.end()) return;
        const int line = it->second;
        state.subscriptionLine.erase(it);
        const auto capture = state.captures.find(line);
        if (capture == state.captures.end()) return;
        capture->second->subscribers.erase(subscription);
        if (capture->second->subscribers.empty()) {
            // The stream is moved out before the entry is erased; otherwise it could be destroyed
            // right here, under the lock.
            last = std::move(capture->second->stream);
            state.captures.erase(capture);
        }
    }
    // Closed outside the lock: the stream's thread may be waiting for it.
    last.reset();
}

int CMixer::SharedCaptureCount(int line) {
    MixerState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto it = state.captures.find(line);
    return it == state.captures.end() ? 0 : int(it->second->subscribers.size());
}

int CMixer::OpenMixer(int card, HWND window) {
    MixerState& state = State();
    int handle;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // The handle is drawn before the card is opened because the change notice below carries
        // it. A failed open uses up its number.
        handle = state.nextMixer++;
    }
    // Changes in the mixer reach the window as posted messages, with the handle in WPARAM and the
    // control id in LPARAM.
    auto mixer = CurrentAudioBackEnd().OpenMixer(card, [handle, window](int kind) {
        PostMessage(window, MM_MIXM_CONTROL_CHANGE, WPARAM(handle), LPARAM(kind + 1));
    });
    if (!mixer) return 0;
    std::lock_guard<std::mutex> lock(state.mutex);
    state.mixers[handle] = OpenCardMixer{std::move(mixer), window};
    return handle;
}

DWORD CMixer::GetControlId(int handle, int kind) {
    MixerState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto it = state.mixers.find(handle);
    if (it == state.mixers.end() || !it->second.mixer->HasControl(kind)) return 0;
    // Control ids are the kind plus 1, so kind 0 gets id 1 and 0 can mean "no such control". The
    // value methods subtract the 1 again.
    return DWORD(kind + 1);
}

// Leaves `value` untouched and answers FALSE for an unknown handle, id 0, a null pointer or a
// control the card lacks.
BOOL CMixer::GetControlValue(int handle, DWORD controlId, DWORD* value) {
    MixerState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto it = state.mixers.find(handle);
    if (it == state.mixers.end() || controlId == 0 || !value ||
        !it->second.mixer->HasControl(int(controlId) - 1))
        return FALSE;
    *value = it->second.mixer->Get(int(controlId) - 1);
    return TRUE;
}

BOOL CMixer::SetControlValue(int handle, DWORD controlId, DWORD value) {
    MixerState& state = State();
    AudioCardMixer* mixer = nullptr;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        const auto it = state.mixers.find(handle);
        if (it == state.mixers.end() || controlId == 0) return FALSE;
        mixer = it->second.mixer.get();
    }
    // Outside the lock: the change notice may run on this thread.
    return mixer->Set(int(controlId) - 1, value) ? TRUE : FALSE;
}

void CMixer::CloseMixer(int handle) {
    MixerState& state = State();
    // Declared outside the locked block, so the mixer is destroyed on return, after the mutex has
    // been released.
    std::unique_ptr<AudioCardMixer> closing;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        const auto it = state.mixers.find(handle);
        if (it == state.mixers.end()) return;
        closing = std::move(it->second.mixer);
        state.mixers.erase(it);
    }
}
