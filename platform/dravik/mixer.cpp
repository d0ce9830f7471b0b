#include "dravik/mixer.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

namespace {

struct MixerState {
    std::mutex mutex;
    std::string folder = "/proc/asound";
    bool built = false;
    std::vector<AudioDevice> devices;
};

MixerState& State() {
    static MixerState* state = new MixerState;
    return *state;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Upper case with every run of blanks made one blank, so names compare as people read them.
std::string Normalised(const std::string& text) {
    std::string out;
    bool blank = false;
    for (unsigned char c : Trim(text)) {
        if (std::isspace(c)) {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out.push_back(' ');
        blank = false;
        out.push_back(char(std::toupper(c)));
    }
    return out;
}

// "cards": " 1 [CODEC          ]: USB-Audio - USB AUDIO  CODEC" and a second line of detail.
std::string CardName(const std::string& folder, int card) {
    std::ifstream in(folder + "/cards");
    for (std::string line; std::getline(in, line);) {
        int number = -1;
        if (std::sscanf(line.c_str(), " %d [", &number) != 1 || number != card) continue;
        const auto dash = line.find(" - ");
        return dash == std::string::npos ? std::string() : Trim(line.substr(dash + 3));
    }
    return {};
}

// "pcm": "01-00: USB Audio : USB Audio : playback 1 : capture 1".
std::vector<AudioDevice> ReadDevices(const std::string& folder) {
    std::vector<AudioDevice> devices;
    std::ifstream in(folder + "/pcm");
    for (std::string line; std::getline(in, line);) {
        AudioDevice device;
        if (std::sscanf(line.c_str(), "%d-%d:", &device.card, &device.device) != 2) continue;
        if (device.card < 0 || device.device < 0 || device.device > 15) continue;
        std::vector<std::string> fields;
        std::istringstream parts(line.substr(line.find(':') + 1));
        for (std::string field; std::getline(parts, field, ':');)
            fields.push_back(Trim(field));
        if (fields.size() >= 2) device.name = fields[1];
        for (const std::string& field : fields) {
            if (field.rfind("playback", 0) == 0) device.playback = true;
            if (field.rfind("capture", 0) == 0) device.capture = true;
        }
        device.cardName = CardName(folder, device.card);
        devices.push_back(device);
    }
    return devices;
}

} // namespace

int CMixer::BuildAudioDeviceList(int flag) {
    MixerState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.built || flag != 0) {
        state.devices = ReadDevices(state.folder);
        state.built = true;
    }
    return int(state.devices.size());
}

std::vector<AudioDevice> CMixer::AudioDevices() {
    MixerState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.devices;
}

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
    state.built = false;
    state.devices.clear();
}
