// The pictures of the recorder windows' buttons: the transport's small icons and the large
// icons of the file, mute, settings, mixer and folder buttons, each under its button's icon id.
#pragma once

#include "mfc/geometry.h"

class CResourceModule;

void AddRecorderIcons(CResourceModule& module);

// A button's icon: its id and size (16 or 32 pixels).
struct RecorderButtonIcon {
    unsigned button;
    unsigned icon;
    int size;
    unsigned hotIcon;
};
// The full-size panel's buttons and the icons they show.
inline constexpr RecorderButtonIcon kRecorderButtonIcons[] = {
    {26001, 26001, 16, 0}, {26002, 26002, 16, 0}, {26003, 26003, 16, 0},     {26005, 26005, 16, 0},
    {26006, 26006, 16, 0}, {26007, 26007, 16, 0}, {26018, 26018, 16, 0},     {26008, 26008, 16, 0},
    {26009, 26009, 32, 0}, {26010, 26010, 32, 0}, {26015, 26015, 32, 0},     {26046, 28145, 32, 0},
    {26047, 27017, 32, 0}, {26048, 28343, 32, 0}, {26049, 26049, 32, 26049}, {26051, 27362, 32, 0},
    {28730, 28730, 32, 0},
};
