// The roles of the panes and bars a radio window holds. The window finds a pane as it makes it
// (by run-time class for the tabs) and calls it through its role with dynamic_cast; a pane class
// the window names must implement its role, which the class check proves (radio_module.cpp).
#pragma once

#include "win/types.h"

class Rig;
struct device;
struct scan_dtmf_record;
struct scan_engine;

// The "Multi-Radio" tab (CSearchSlaveView).
class CSearchSlavePane {
public:
    virtual ~CSearchSlavePane() = default;
    // The engine's hit list changed: the queue is rebuilt at the pane's next tick.
    virtual void OnHitListChanged() = 0;
};

// The "VFO" tab (CVFOView).
class CVfoPane {
public:
    virtual ~CVfoPane() = default;
    // Manual tuning ends the pane's VFO scan.
    virtual void StopVfoScan() = 0;
};

// The mini status window (CMiniStatus).
class CMiniStatusPane {
public:
    virtual ~CMiniStatusPane() = default;
    virtual void ShowFrequency(DWORD hz) = 0;
    virtual void UpdateStatus(const char* text, scan_engine* engine, device* dev, Rig* rig,
                              BYTE activity) = 0;
    virtual void ShowAudioLevel(int level) = 0;
};

// The decoder bar under the radio view (CDecoderBar and its tone bars).
class CDecoderBarPane {
public:
    virtual ~CDecoderBarPane() = default;
    virtual void UpdateFromStatus(scan_engine* engine, device* dev) = 0;
    virtual void AddDecoderText(scan_dtmf_record* record) = 0;
};
