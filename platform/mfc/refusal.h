// A refusal the operator can see as well as hear. A command that refuses with a beep alone
// tells nothing on a machine without sound (a desktop without speakers, a remote display), so
// the reason also shows for a few seconds where the operator is looking: the main frame's
// status bar, or a window's own status line.
//
//   if (busy) return ShowRefusal("SIMVHF-1 is in use by its radio window");
//   ShowRefusal(m_statusLine, "The database needs a user name and password.");
#pragma once

#include "mfc/wnd.h"

#include <string>

// How long the reason stays before what was there before comes back.
inline constexpr int kRefusalShownMs = 3000;

// Beeps (`beep` as MessageBeep takes it) and shows `reason` in the main frame's status bar;
// without a main frame the beep alone.
void ShowRefusal(const std::string& reason, UINT beep = MB_ICONINFORMATION);
// The same without the beep, for a command that by design makes no sound when it has nothing
// to act on: the status bar still says why.
void ShowQuietRefusal(const std::string& reason);
// Beeps and shows `reason` in `statusLine` (a window's own status line), then puts back the
// text it had, unless something else was shown there meanwhile.
void ShowRefusal(CWnd& statusLine, const std::string& reason, UINT beep = MB_ICONINFORMATION);
// A command that would have opened a window and opens nothing (the radio is held by another
// window): the operator is looking for the window, not at the status bar, so the reason comes
// in a box over the active window, titled `caption`, and stays until it is answered.
void ShowRefusalBox(const std::string& reason, const std::string& caption);
// Word that a command did what it was asked where nothing in sight shows it (a hit logged to a
// tab not shown, a note kept for the next hit): in the main frame's status bar for as long as
// a refusal stays. It is no refusal and is not counted as one.
void ShowNotice(const std::string& text);
// How many refusals were shown so far: a caller whose callee may refuse tells by it whether
// the callee already said why, and gives its own general reason only when not.
unsigned RefusalsShown();
// The reason of the last refusal shown (empty before the first): what the operator was last told
// was refused, after its few seconds on the screen as well.
std::string LastRefusal();
