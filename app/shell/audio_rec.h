// CAudioRec: the recorder of a radio window, the core library's CAudioLog with the program's
// status hand-over added. The rig hands it the radio's status whenever the window logs
// activity; CAudioRec turns each report into the recorder's segment requests, so that every
// transmission becomes one segment of the recording file.
#pragma once

#include "dravik/audio_log.h"
#include "engine/scan_records.h"

#include <functional>
#include <string>

class Rig;
class CAudioRec;

// Where the recorder's display callbacks reach the radio window. The audio windows' module
// fills these as it installs; each answers quietly when the rig's active window is not a radio
// frame with an active view.
struct AudioRecForwards {
    std::function<void(Rig*, CAudioRec*)> updateStatus;
    std::function<void(Rig*, CAudioRec*, const std::string& path, const wlseg* header)> updateSegment;
    std::function<void(Rig*, CAudioRec*)> updatePosition;
    std::function<void(Rig*, CAudioRec*, DWORD time, int value)> updateTime;
    std::function<void(Rig*, CAudioRec*, const dal* record, const char* text)> updateInfo;
    std::function<void(Rig*, CAudioRec*, int code, int value)> updateIndicators;
    std::function<void(Rig*, CAudioRec*, const wlseg* header)> updateAnnotation;
    std::function<void(Rig*, CAudioRec*, double level, double second)> updateVUMeter;
    // TRUE while the rig's radio window is tuned by hand (its resume timer runs).
    std::function<bool(Rig*)> manualTuning;
};

class CAudioRec : public CAudioLog {
public:
    CAudioRec(std::string section, std::string deviceName);
    // Lets go of the rig that holds it.
    ~CAudioRec() override;

    static AudioRecForwards s_forwards;

    // The recording file a section records into when its RecordingFile is empty.
    static std::string DefaultRecordingFile(const std::string& section);
    // A frequency as a segment's label: MHz above 30 MHz, else HF in MHz or kHz; no leading blanks.
    static std::string FrequencyText(DWORD hz, bool hfInMHz);

    void UpdateStatus() override;
    void UpdateSegment(const std::string& path, const wlseg* header, DWORD value) override;
    void UpdatePosition() override;
    void UpdateTime(DWORD time, int value) override;
    void UpdateInfo(const dal* record, const char* text) override;
    void UpdateIndicators(int code, int value) override;
    void UpdateAnnotation(const wlseg* header) override;
    void UpdateVUMeter(double level, double second) override;
    void Reset() override;
    void SetupRecordSettings() override;
    void ChangeMonitorOutputLine(int line) override;

    // Whether the recorder found a sound card when it was made: without one it takes no mode.
    bool HasSoundCard() const { return m_created != FALSE; }
    // The last request sent to the recorder: 1 while no segment is open.
    virtual BYTE LastRequest() { return m_lastRequest; }
    // The windows destroy themselves here.
    void CloseOwner() override {}
    // A device status report (null records: the radio stopped, the open segment ends).
    virtual int LogDeviceStatus(Rig* rig, const dal* record, const device* status, BYTE request);
    // An engine status report.
    virtual int LogEngineStatus(Rig* rig, const dal* record, const scan_engine* status, BYTE request);

    Rig* m_pRig = nullptr;        // set by the creating window; not owned
    Rig* m_pSegmentRig = nullptr; // the rig whose status opened the current segment
    dal m_dal{};
    DWORD m_lastFrequency = 0;
    DWORD m_minAirTime = 1000;
    DWORD m_lastChannel = 0;
    BYTE m_lastSignal = 0;
    BYTE m_lastRequest = 1;
    BYTE m_hfInMHz = 255;

private:
    // The radio window's forwards apply only while bound.
    template <typename Hook, typename... Args> void Forward(const Hook& forward, Args&&... args) {
        if (m_pRig && forward) forward(m_pRig, this, std::forward<Args>(args)...);
    }
    void Close(std::uint64_t time);
    void Update(std::uint64_t time);
    void Open(const dal* record, BYTE request, std::uint64_t time);
    bool Changed(const dal* record) const;
    bool SameId(const BYTE* id) const;
    void TakeDescription(const dal* record);
    void SetRadioName(Rig* rig);
    void FillFrequencyText(dal& record) const;
};
