// The program's look: how the style operations of the application object write the colour
// table into the instrument controls. Every property write passes the hook below, so tests can
// see what was set and in what order.
#pragma once

#include "instruments/instrument_widget.h"
#include "mfc/win_defs.h"

#include <functional>

class CInstrumentCtrl;
class CWnd;

using StyleWriteHook =
    std::function<void(CInstrumentCtrl* control, int dispid, const InstrumentValue& value)>;
// Installs (or, with an empty hook, removes) the observer of style writes.
void SetStyleWriteHook(StyleWriteHook hook);

// The visual theme commands, in order: (style, theme) = (0,0), (0,1), (1,2), (1,3).
inline constexpr UINT ID_VISUAL_THEME_FIRST = 29793;
inline constexpr UINT ID_VISUAL_THEME_LAST = 29796;
// The colour commands: 27083 + n adjusts colour n (27115 resets them all, resource.h).
inline constexpr UINT ID_COLOR_VALUE_FIRST = 27083;
inline constexpr UINT ID_COLOR_VALUE_LAST = 27114;
// The index AdjustColors receives after a visual theme command.
inline constexpr int kThemeDefaultsIndex = 32;
