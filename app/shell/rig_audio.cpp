// The rig's audio recorder: binding it to the radio's sound-card lines, and handing it the
// radio's status so it can cut its recordings at the radio's hits.
#include "mfc/precompiled.h"

#include "shell/audio_rec.h"
#include "shell/rig.h"

#include "dravik/mixer.h"
#include "engine/scan_api.h"

#include <cstdio>

namespace {
constexpr std::size_t kTagOffset = 53;
constexpr BYTE kDriverFed = 255;
constexpr int kDirectDigitalAudio = -5;
constexpr BYTE kToneReaderWithDriverAudio = 136;
constexpr int kProcessStepping = 6;
constexpr int kProcessSettled = 1;
} // namespace

CAudioRec::~CAudioRec() {
    UnbindAudioLog(this);
}

CAudioRec* Rig::BindAudioLog(CWnd*, CAudioRec* recorder) {
    if (audioLog) return audioLog;
    AudioOutput = CMixer::MapInputToOutput(AudioInput);
    audioLog = recorder;
    if (!recorder) return nullptr;
    recorder->m_audioInput = AudioInput;
    recorder->m_audioOutput = AudioOutput;
    recorder->m_audioMonitor = AudioMonitor;
    recorder->DSPRole(AudioDSPRole);
    recorder->SetRole(AUDIO_ROLE_RECORDER);
    return recorder;
}

void UnbindAudioLog(CAudioRec* recorder) {
    if (!recorder) return;
    for (Rig* rig : RigList()) {
        if (rig->audioLog != recorder) continue;
        rig->audioLog = nullptr;
        // The driver hands its audio to the recorder by address on the engine's thread: it lets
        // go of it before the recorder goes, or it would write into a freed recorder.
        if (recorder->m_driverFed) {
            if (rig->device) scan_device_wave_interface(rig->device, nullptr, nullptr);
            if (rig->toneDevice) scan_device_wave_interface(rig->toneDevice, nullptr, nullptr);
            recorder->m_driverFed = 0;
        }
        if (rig->AudioInput != 0) CMixer::SetSourceInUse(rig->AudioInput, 0);
        return;
    }
}

BYTE Rig::AudioLogQuery() {
    return audioLog ? audioLog->LastRequest() : 1;
}

void Rig::LogStatusTagged(const char* tag, BYTE flag) {
    dal record{};
    // "%-16.16s" and its terminating zero fill 17 bytes of the 50-byte text field.
    std::snprintf(reinterpret_cast<char*>(record.bytes) + kTagOffset, 17, "%-16.16s", tag ? tag : "");
    LogStatus(&record, flag);
}

void Rig::LogStatus(const dal* record, BYTE flag, const scan_engine* fresh) {
    if (!audioLog) return;
    // A closed rig always reports that nothing runs.
    const BYTE passed = IsOpen() ? flag : 1;
    if (IsEngineOpen()) {
        if (!fresh) {
            EngineStatus(&engineStatus);
            fresh = &engineStatus;
        }
        audioLog->LogEngineStatus(this, record, fresh, passed);
    } else if (device) {
        DeviceStatus(&deviceStatus);
        audioLog->LogDeviceStatus(this, record, &deviceStatus, passed);
    } else {
        audioLog->LogDeviceStatus(this, nullptr, nullptr, passed);
    }
}

void Rig::SetAudioLogMode(int, int flag) {
    if (audioLog) audioLog->ProcessSpecial(flag ? kProcessStepping : kProcessSettled);
}

void Rig::HandDriverAudio() {
    if (!radio || !(radio->flags & RADIO_FLAG_DIRECT_AUDIO) || AudioInput != kDirectDigitalAudio || !audioLog)
        return;
    if (scan_device_wave_interface(device, &CAudioLog::DriverWaveInterface, audioLog) != SCAN_OK) return;
    audioLog->m_driverFormat = {radio->driverAudioRate, radio->driverAudioBits};
    audioLog->m_driverFed = kDriverFed;
}

// A tone reader that hands over its own audio feeds the recorder in place of a sound card.
void Rig::HandToneReaderAudio() {
    if (!toneReader || toneReader->type != kToneReaderWithDriverAudio || !audioLog) return;
    if (scan_device_wave_interface(toneDevice, &CAudioLog::DriverWaveInterface, audioLog) != SCAN_OK) return;
    audioLog->m_driverFormat = {toneReader->driverAudioRate, toneReader->driverAudioBits};
    audioLog->m_driverFed = kDriverFed;
    audioLog->m_audioInput = kDirectDigitalAudio;
    audioLog->SetRole(AUDIO_ROLE_RECORDER);
}
