// The pictures on the scopes' buttons: the icons the scope windows share by id, and putting an
// icon on each button of a form that has one.
#pragma once

#include "mfc/win_defs.h"

#include <cstddef>

class CResourceModule;
class CWnd;

// The scopes' button icons, by the id the windows load them with.
inline constexpr UINT IDI_SCOPE_START = 27420;
inline constexpr UINT IDI_SCOPE_PAUSE = 27421;
inline constexpr UINT IDI_SCOPE_ERASE = 27423;
inline constexpr UINT IDI_SCOPE_SELECT_BAND = 27585;
inline constexpr UINT IDI_SCOPE_ZOOM_NORMAL = 27029;
inline constexpr UINT IDI_SCOPE_LOG_SETTINGS = 27021;

// Adds the icons no module installed before has brought: the erase and band pictures are the
// scopes' own; zoom normal and log settings share their ids with other windows' pictures,
// which win where those windows are in the program. Start and pause are the audio module's.
void AddScopeIcons(CResourceModule& module);

// A button of a form and the icon it shows.
struct ButtonIcon {
    UINT button;
    UINT icon;
};

// Each button the form has gets its icon beside its caption; a missing button or icon is
// left alone.
void SetButtonIcons(CWnd& form, const ButtonIcon* icons, std::size_t count);
