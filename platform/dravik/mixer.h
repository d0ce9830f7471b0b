// CMixer: the sound devices of this computer as the program's audio settings name them, the
// lookup of a radio's audio line by device name, the capture streams that recorders share,
// and each card's simple mixer. The devices come from the audio back end (ALSA's process
// files, the null back end's virtual cards); a computer without a sound card has none, and
// every lookup then answers "no line", so the program runs without one.
//
//   CMixer::BuildAudioDeviceList(1);
//   int line = CMixer::LocateLine(0, MIXER_SOURCE_MICROPHONE, "USB AUDIO CODEC");  // -1: none
#pragma once

#include "dravik/audio_device.h"
#include "win/types.h"

#include <functional>
#include <string>
#include <vector>

// Source types of a line, as the mixer of the audio settings numbers them. Sources (inputs)
// lie in 0x1000..0x10FF; anything below is an output.
inline constexpr DWORD MIXER_SOURCE_FIRST = 0x1000;
inline constexpr DWORD MIXER_SOURCE_LINE = 0x1002;
inline constexpr DWORD MIXER_SOURCE_MICROPHONE = 0x1003;
inline constexpr DWORD MIXER_SOURCE_LAST = 0x10FF;

// Line codes below 0 that stand for no sound card line.
inline constexpr int AUDIO_LINE_NONE = -1;
inline constexpr int AUDIO_LINE_NETWORK = -2;
inline constexpr int AUDIO_LINE_MATRIX_SWITCH = -3;
inline constexpr int AUDIO_LINE_DEFAULT_OUTPUT = -4;
inline constexpr int AUDIO_LINE_DIRECT_DIGITAL = -5;
inline constexpr int AUDIO_LINE_AUTOMATIC = -6;

// One entry of a list the settings dialogs show: its text and its line code.
struct MixerListEntry {
    std::string text;
    int data = AUDIO_LINE_NONE;
};

// One card of m_mix_list.
struct MixerCardEntry {
    std::string name;
    int mixerId = 0; // the card number
    int flags = 0;   // 1 on the default output's card
};

class CMixer {
public:
    // Reads the devices present into the list; flag 0 keeps a list already read. Answers the
    // number of devices (0 without a sound card).
    static int BuildAudioDeviceList(int flag);
    static std::vector<AudioDevice> AudioDevices();
    // The line of the first device that can serve `sourceType` (a source: capture; else
    // playback) and whose card or device name holds `name` (case and runs of blanks
    // ignored); -1 when none does. `mixer` is accepted for the settings' numbering and ignored:
    // every card is searched.
    static int LocateLine(int mixer, DWORD sourceType, const char* name);

    // The folder read for the devices instead of the back end's own list (a test's fixture).
    // An empty folder returns to the back end. The list is read again on the next build.
    static void SetSoundFolder(const std::string& folder);

    // The settings lists: "<card>: <device>" with the line as data. Outputs end with the
    // default output (-4). `file` (the configuration file) is accepted and not read.
    static void EnumerateInputs(std::vector<MixerListEntry>& list, const char* file);
    static void EnumerateOutputs(std::vector<MixerListEntry>& list, const char* file);
    // The output that plays what an input records: a playback device of the input's card (the
    // same device number first); the default output for the fixed codes and cards without one.
    static int MapInputToOutput(int input);
    // Display texts of a line code: the fixed codes by name, a line as "<card>: <device>",
    // "(unavailable)" for a line no longer present.
    static std::string SummarizeInput(int code, const char* file);
    static std::string SummarizeMonitor(int code, const char* file);
    static const char* FixedLineName(int code);

    // Marks a source line as claimed by a radio (inUse non-zero) or released; answers how
    // many claims remain.
    static int SetSourceInUse(int line, int inUse);
    static int SourceInUse(int line);

    // A capture stream per line, shared by every recorder on it and closed with the last.
    // Answers a subscription id (0 when the line cannot be opened); `actual` gets the
    // stream's format, which the first subscriber chose.
    static int OpenSharedCapture(int line, const WAVEFORMATEX& wanted,
                                 std::function<void(const BYTE*, DWORD)> data, std::function<void()> closed,
                                 WAVEFORMATEX* actual);
    static void CloseSharedCapture(int subscription);
    static int SharedCaptureCount(int line);

    // Cards with their default-output flag, filled by BuildAudioDeviceList; wave-in and
    // wave-out device counts with it.
    static std::vector<MixerCardEntry> m_mix_list;
    static int m_wave_in_count;
    static int m_wave_out_count;

    // A card's simple mixer. MM_MIXM_CONTROL_CHANGE (handle, control id) is posted to
    // `window` whenever a control changes. Answers a handle, 0 when the card has no mixer.
    static int OpenMixer(int card, HWND window);
    // The control id of a kind (AudioControlKind); 0 when the card lacks it.
    static DWORD GetControlId(int handle, int kind);
    static BOOL GetControlValue(int handle, DWORD controlId, DWORD* value);
    static BOOL SetControlValue(int handle, DWORD controlId, DWORD value);
    static void CloseMixer(int handle);
};
