// CAudioRec: the recorder of a radio window, the core library's CAudioLog with the program's
// status hand-over added. The rig hands it the radio's status whenever the window logs
// activity; the audio logging windows refine what it does with it.
#pragma once

#include "dravik/audio_log.h"
#include "engine/scan_records.h"

class Rig;

class CAudioRec : public CAudioLog {
public:
    CAudioRec(std::string section, std::string deviceName);
    // Lets go of the rig that holds it.
    ~CAudioRec() override;

    // The flag byte of the recorder's current activity.
    virtual BYTE GetActivity() { return m_activity; }
    // The device's status (null records: the radio stopped, the current segment ends).
    virtual void OnDeviceStatus(Rig* rig, const dal* record, const device* status, BYTE flag);
    // The engine's status.
    virtual void OnEngineStatus(Rig* rig, const dal* record, const scan_engine* status, BYTE flag);
};
