// A frame's dock state: which of its control bars show and at which edge, kept in the
// application profile under a name, as MFC's CDockState keeps it. A state that names a bar
// the frame no longer has does not apply; the frame then clears it and starts from none.
#pragma once

#include "mfc/frame.h"

// Saves the state of every control bar of `frame` (by control id) under `name`.
BOOL SaveDockState(const CFrameWnd& frame, LPCSTR name);
// Applies what is saved under `name`: TRUE when it applied (nothing saved applies too),
// FALSE when it names a bar that `frame` lacks or cannot be read; nothing changes then.
BOOL LoadDockState(CFrameWnd& frame, LPCSTR name);
// Forgets what is saved under `name`.
void ClearDockState(LPCSTR name);
