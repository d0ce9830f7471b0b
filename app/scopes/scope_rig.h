// Which rig a new RF scope window sweeps with, and whether that radio can sweep at all.
#pragma once

#include <cstdint>
#include <string>

struct CCreateContext;
class CWnd;
class Rig;

// The rig picked for the new window (the first chosen rig); else the rig named by the base
// name of the document being opened; else the operator's pick (SelectRig with the template's
// file-type name as title and the scopes' option 0x800). Null when none.
Rig* FindScopeRig(CCreateContext* context);
// True when the rig's radio sweeps spans. Otherwise the operator hears the information beep
// and reads "This radio does not support this feature. ..." titled "Unsupported Radio
// Function".
bool ScopeRigSweeps(Rig* rig);
// For a scope window that went while the rig's device was being opened for it (the opening
// waits on the radio while serving the program's messages, the close among them): the device
// is closed again when no window holds the rig any more, as the window's going would have done.
void ReleaseDeviceOfClosedScope(Rig* rig);
// A range as the refusals name it: "1.0000 MHz to 29.0000 MHz".
std::string ScopeRangeText(uint32_t start, uint32_t stop);
// Why a range of more points than a scope shows is refused: "<start> to <stop> holds more
// points than the scope can show: choose a narrower range or a coarser step".
std::string TooManyPointsReason(uint32_t start, uint32_t stop);
// A scope's Pause while its rig is not held for its frame (another window took it, or it is
// closed): the beep, and the reason where the operator reads it.
void RefuseScopePause(const Rig* rig);
// What a scope reads while its radio does not answer (its cable pulled under a sweep, or its
// device would not open): "<name> is not answering: Start tries it again", and its run lamp's
// caption.
std::string ScopeNotAnsweringReason(const Rig* rig);
inline constexpr const char* kScopeNotAnsweringLamp = "Not answering";
// A scope whose radio went under it (Engine told the device's port lost): the device's command
// is broken off; a radio window whose engine holds the device lets go of its engine and reads
// the radio gone; then the device is closed, unless an engine of another window keeps it, so
// that the next Start opens it anew and says why when it fails.
void LetGoOfLostRadio(Rig* rig);
// Before a start on a rig already open: a device whose port went is let go of as above. True
// when it stays open on the lost port (an engine of a window other than a radio window keeps
// it); the start is then refused in a box, in the words above.
bool RefuseStartOnLostPort(Rig* rig);
// What Start says on a sweep that runs already.
inline constexpr const char* kSweepAlreadyRunning = "The sweep is already running: Pause stops it";
// What a scope window shows while it cannot sweep because another window holds its radio:
// the reason the rig gives a window of kind `tag` attaching for `frame` when it would refuse
// it, else the window that owns the rig ("SIMVHF-1 is in use by the RF Band Scope"). Empty
// while `frame` owns the rig, or nobody does and nothing refuses it.
std::string HeldElsewhereNotice(const Rig* rig, const CWnd* frame, int tag);
