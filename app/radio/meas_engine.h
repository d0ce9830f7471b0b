// Starting and reloading a measuring engine (the signal data recorder's, and the traffic
// analyzer's after it): the window takes the rig, the rig's radio is freed of a running
// command, and the window's scan list becomes the engine's measuring program, either for a new
// engine or as a reload of the one running.
#pragma once

#include <cstdint>

class CDeviceFrame;
class CWnd;
class Rig;
class Roster;

struct MeasEngineRun {
    Rig* rig = nullptr;
    CDeviceFrame* frame = nullptr; // takes the rig under `tag`
    int tag = 0;
    Roster* roster = nullptr;
    CWnd* notifyWindow = nullptr; // receives the engine's messages
    const char* source = "";      // error report's source and line
    int line = 0;
};

enum class MeasStart {
    Refused,  // the rig would not take the window, or there is nothing to run
    Created,  // a new engine runs the program
    Reloaded, // the running engine took the program again
    Running,  // the engine ran already and was left as it was
    Closed,   // the frame was closed while the radio was readied or a box was up: it is gone
};

struct MeasStartResult {
    MeasStart outcome = MeasStart::Refused;
    uint16_t channelCount = 0; // of the new program (Created, Reloaded)
};

// `reload`: the running engine takes the program anew (its lock-outs handed back to the
// roster first). A scan list with nothing to scan tells the operator "Empty Scan List"; every
// refusal after the rig took the window gives the rig back. An engine whose status cannot be
// read while reloading closes the frame. After Closed the caller touches nothing of its frame.
MeasStartResult StartMeasEngine(const MeasEngineRun& run, bool reload);
// "Empty Scan List", over `over`: the information beep and box, in the text of string 42240
// when the program has it. `noProfileChosen` (a DMA scanner whose operator was asked for its profile
// and chose none) says so instead.
void TellEmptyScanList(CWnd* over, bool noProfileChosen = false);
// After a compile of `roster` gave no program: "Empty Scan List" when it holds nothing to scan,
// otherwise why it could not be compiled (an entry's file that cannot be read is named, with
// the reason), so a damaged file is not mistaken for an empty list.
void TellScanListNotCompiled(CWnd* over, const Roster& roster);
// Pauses the frame's engine (scan mode 7); false (and the information beep) when the frame
// does not own the rig's engine.
bool PauseMeasEngine(Rig* rig, CDeviceFrame* frame);
