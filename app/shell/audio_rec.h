// CAudioRec: the recorder of a radio window, the core library's CAudioLog with the program's
// status hand-over added. The rig hands it the radio's status whenever the window logs
// activity; CAudioRec turns each report into the recorder's segment requests, so that every
// transmission becomes one segment of the recording file.
#pragma once

#include "dravik/audio_log.h"
#include "engine/scan_records.h"

#include <string>

class Rig;
class CAudioRec;

// The window that shows a recorder's displays: the radio window (CRadioFrame) takes this role, as
// its panes take theirs (radio/radio_panes.h); it is declared here because the recorder is the
// shell's. A recorder reaches it through its rig's active window, so that any other window
// shows nothing.
class CRecorderDisplay {
public:
    virtual ~CRecorderDisplay() = default;
    virtual void ShowRecorderStatus(CAudioRec* recorder) = 0;
    virtual void ShowRecorderSegment(CAudioRec* recorder, const std::string& path, const wlseg* header) = 0;
    virtual void ShowRecorderPosition(CAudioRec* recorder) = 0;
    virtual void ShowRecorderTime(CAudioRec* recorder, DWORD time, int value) = 0;
    virtual void ShowRecorderInfo(CAudioRec* recorder, const dal* record, const char* text) = 0;
    virtual void ShowRecorderIndicator(CAudioRec* recorder, int code, int value) = 0;
    virtual void ShowRecorderAnnotation(CAudioRec* recorder, const wlseg* header) = 0;
    virtual void ShowRecorderLevel(CAudioRec* recorder, double level, double second) = 0;
    // True while the window is tuned by hand (its resume timer runs).
    virtual bool TunedByHand() = 0;
};

class CAudioRec : public CAudioLog {
public:
    CAudioRec(std::string section, std::string deviceName);
    // Lets go of the rig that holds it.
    ~CAudioRec() override;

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
    // The bound rig's window when it shows a recorder's displays.
    CRecorderDisplay* Display() const;
    void Close(std::uint64_t time);
    void Update(std::uint64_t time);
    void Open(const dal* record, BYTE request, std::uint64_t time);
    bool Changed(const dal* record) const;
    bool SameId(const BYTE* id) const;
    void TakeDescription(const dal* record);
    void SetRadioName(Rig* rig);
    void FillFrequencyText(dal& record) const;
};
