// The pictures on the scopes' buttons: the icons the scope windows share by id, and putting an
// icon on each button of a form that has one.
#pragma once

#include "shell/resource.h"

#include <cstddef>

class CResourceModule;
class CWnd;

// The scopes' button icons, by the id the windows load them with: all but the band picture
// are the program's shared pictures.
inline constexpr UINT IDI_SCOPE_START = IDI_RESUME;
inline constexpr UINT IDI_SCOPE_PAUSE = IDI_PAUSE;
inline constexpr UINT IDI_SCOPE_ERASE = IDI_ERASE;
inline constexpr UINT IDI_SCOPE_SELECT_BAND = 27585;
inline constexpr UINT IDI_SCOPE_ZOOM_NORMAL = IDI_RESET;
inline constexpr UINT IDI_SCOPE_LOG_SETTINGS = IDI_LOG_SETTINGS;

// Adds the scopes' own icons.
void AddScopeIcons(CResourceModule& module);

// A button of a form and the icon it shows.
struct ButtonIcon {
    UINT button;
    UINT icon;
};

// Each button the form has gets its icon beside its caption; a missing button or icon is
// left alone.
void SetButtonIcons(CWnd& form, const ButtonIcon* icons, std::size_t count);
