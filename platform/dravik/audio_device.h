// The sound back ends behind the recorders, the players and the mixer: cards with capture and
// playback devices, 8- and 16-bit PCM streams whose periods arrive on an audio thread, and
// each card's simple mixer.
//
//   VELTRIM_AUDIO=alsa   ALSA (libasound): "plughw:c,d" streams, the simple mixer of "hw:c"
//   VELTRIM_AUDIO=null   virtual cards on platform/win's clock, for tests and demonstrations
//   VELTRIM_AUDIO=none   no cards at all
// Without the variable: the application's audio settings (CScanApp::ReadGlobalAudio), and
// when they leave it open, ALSA when a card is present, else none.
//
// Callbacks run on the back end's audio thread. They must only copy and post: the recorder
// does its real work when the posted MM_* message reaches its window on the UI thread.
#pragma once

#include "dravik/audio_file.h"
#include "win/types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The wave-device and mixer notifications, with their Windows numbers.
inline constexpr UINT MM_WOM_CLOSE = 0x3BC;
inline constexpr UINT MM_WOM_DONE = 0x3BD;
inline constexpr UINT MM_WIM_CLOSE = 0x3BF;
inline constexpr UINT MM_WIM_DATA = 0x3C0;
inline constexpr UINT MM_MIXM_CONTROL_CHANGE = 0x3D1;

// One PCM device of a card.
struct AudioDevice {
    int card = 0;
    int device = 0;
    std::string cardName; // the card's long name ("USB AUDIO  CODEC")
    std::string name;     // the device's own name
    bool capture = false;
    bool playback = false;
    // A line id: the card in bits 24-30, the device below, so the second device of a card is
    // the first one's line with bit 0 set.
    int Line() const { return (card << 24) | device; }
};
inline int LineCard(int line) {
    return (line >> 24) & 0x7F;
}
inline int LineDevice(int line) {
    return line & 0xFFFFFF;
}

// What a stream tells its owner, on the audio thread.
struct AudioStreamCallbacks {
    std::function<void(const BYTE* data, DWORD length)> data; // capture: one period
    std::function<void(std::uint32_t tag)> done;              // playback: a buffer was played
    std::function<void()> closed;                             // the device went away
};

class AudioStream {
public:
    virtual ~AudioStream() = default;
    virtual void Pause(bool pause) = 0;
    virtual bool IsPaused() const = 0;
    // Capture: bytes delivered. Playback: bytes played so far.
    virtual std::uint64_t Bytes() const = 0;
    // Playback: queues a copy of the buffer; `done(tag)` follows once it has been played.
    virtual bool Write(const BYTE* data, DWORD length, std::uint32_t tag) = 0;
    // Playback: drops every queued buffer (each still reported done).
    virtual void Reset() = 0;
};

// The controls of a card's simple mixer.
enum AudioControlKind : int {
    AUDIO_CONTROL_SPEAKER_VOLUME = 0, // "Master", else "Speaker"
    AUDIO_CONTROL_SPEAKER_MUTE = 1,
    AUDIO_CONTROL_WAVE_VOLUME = 2, // "PCM"
    AUDIO_CONTROL_WAVE_MUTE = 3,
    AUDIO_CONTROL_KINDS = 4,
};
inline constexpr DWORD AUDIO_VOLUME_MAX = 65535;

class AudioCardMixer {
public:
    virtual ~AudioCardMixer() = default;
    virtual bool HasControl(int kind) const = 0;
    // Volumes 0..AUDIO_VOLUME_MAX; mutes 0 or 1.
    virtual DWORD Get(int kind) const = 0;
    virtual bool Set(int kind, DWORD value) = 0;
};

class AudioBackEnd {
public:
    virtual ~AudioBackEnd() = default;
    virtual std::string Name() const = 0;
    virtual std::vector<AudioDevice> Devices() = 0;
    // The card that plays when the default output is chosen; -1 without one.
    virtual int DefaultOutputCard() = 0;
    // Null when the device cannot be opened in that format. `periodBytes` is the capture
    // period's size.
    virtual std::unique_ptr<AudioStream> OpenCapture(int card, int device, const WAVEFORMATEX& format,
                                                     DWORD periodBytes, AudioStreamCallbacks callbacks) = 0;
    // card -1: the default output.
    virtual std::unique_ptr<AudioStream> OpenPlayback(int card, int device, const WAVEFORMATEX& format,
                                                      AudioStreamCallbacks callbacks) = 0;
    // `changed(kind)` runs on a back-end thread whenever a control changes.
    virtual std::unique_ptr<AudioCardMixer> OpenMixer(int card, std::function<void(int kind)> changed) = 0;
};

// The back end in use: chosen from VELTRIM_AUDIO on first use; never null.
AudioBackEnd& CurrentAudioBackEnd();
// Replaces it (tests); null returns to the environment's choice on next use.
void SetAudioBackEnd(std::unique_ptr<AudioBackEnd> backEnd);

std::unique_ptr<AudioBackEnd> MakeNoAudioBackEnd();
// ALSA; `pcmName`, when given, is opened for every stream instead of "plughw:c,d" (ALSA's
// built-in "null" PCM opens without a card). `soundFolder` lists the cards.
std::unique_ptr<AudioBackEnd> MakeAlsaAudioBackEnd(const std::string& pcmName = "",
                                                   const std::string& soundFolder = "/proc/asound");
// Reads the PCM devices listed in an ALSA process folder ("cards" and "pcm").
std::vector<AudioDevice> ReadAlsaDevices(const std::string& soundFolder);

// Virtual cards on the injectable clock. Capture delivers silence, or the samples of a
// generator, at the format's pace; playback consumes bytes at that pace and keeps them.
class NullAudioBackEnd : public AudioBackEnd {
public:
    using Generator = std::function<void(std::uint64_t firstByte, BYTE* data, DWORD length)>;
    // One card "Null Audio" with a device that captures and plays.
    NullAudioBackEnd();
    ~NullAudioBackEnd() override;

    std::string Name() const override { return "null"; }
    std::vector<AudioDevice> Devices() override;
    int DefaultOutputCard() override;
    std::unique_ptr<AudioStream> OpenCapture(int card, int device, const WAVEFORMATEX& format,
                                             DWORD periodBytes, AudioStreamCallbacks callbacks) override;
    std::unique_ptr<AudioStream> OpenPlayback(int card, int device, const WAVEFORMATEX& format,
                                              AudioStreamCallbacks callbacks) override;
    std::unique_ptr<AudioCardMixer> OpenMixer(int card, std::function<void(int kind)> changed) override;

    // ---- Test controls ----
    void SetDevices(std::vector<AudioDevice> devices);
    // Removes a card: its open streams report `closed`.
    void RemoveCard(int card);
    void SetGenerator(Generator generator);
    // Every byte the playback streams consumed, in order.
    std::vector<BYTE> PlayedBytes();
    void ClearPlayed();
    // Runs the audio thread's work now (the thread also runs it every few milliseconds).
    void Pump();

    struct State;

private:
    std::shared_ptr<State> state_;
};
