// CMixer: the sound devices of this computer as the program's audio settings name them, and
// the lookup of a radio's audio line by device name. The devices are ALSA's PCM devices, read
// from its process files (/proc/asound); a computer without a sound card has none there, and
// every lookup then answers "no line" (the null back end), so the program runs without one.
//
//   CMixer::BuildAudioDeviceList(1);
//   int line = CMixer::LocateLine(0, MIXER_SOURCE_MICROPHONE, "USB AUDIO CODEC");  // -1: none
#pragma once

#include "win/types.h"

#include <string>
#include <vector>

// Source types of a line, as the mixer of the audio settings numbers them. Sources (inputs)
// lie in 0x1000..0x10FF; anything below is an output.
inline constexpr DWORD MIXER_SOURCE_FIRST = 0x1000;
inline constexpr DWORD MIXER_SOURCE_LINE = 0x1002;
inline constexpr DWORD MIXER_SOURCE_MICROPHONE = 0x1003;
inline constexpr DWORD MIXER_SOURCE_LAST = 0x10FF;

// One PCM device of a sound card. Its line number is card × 16 + device, so the second
// device of a card is the first one's line with bit 0 set.
struct AudioDevice {
    int card = 0;
    int device = 0;
    std::string cardName; // the card's long name ("USB AUDIO  CODEC")
    std::string name;     // the device's own name
    bool capture = false;
    bool playback = false;
    int Line() const { return card * 16 + device; }
};

class CMixer {
public:
    // Reads the devices present into the list; flag 0 keeps a list already read. Answers the
    // number of devices (0 with the null back end).
    static int BuildAudioDeviceList(int flag);
    static std::vector<AudioDevice> AudioDevices();
    // The line of the first device that can serve `sourceType` (a source: capture; else
    // playback) and whose card or device name holds `name` (case and runs of blanks
    // ignored); -1 when none does. `mixer` is accepted for the settings' numbering and ignored:
    // every card is searched.
    static int LocateLine(int mixer, DWORD sourceType, const char* name);

    // The folder read for the devices, "/proc/asound" unless a test names another. The list
    // is read again on the next BuildAudioDeviceList.
    static void SetSoundFolder(const std::string& folder);
};
