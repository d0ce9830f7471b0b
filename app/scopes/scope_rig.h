// Which rig a new RF scope window sweeps with, and whether that radio can sweep at all.
#pragma once

struct CCreateContext;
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
