// The audio module: the radio's recorder as the radio window shows it. Installing it lets the
// recorder's display callbacks reach the radio window's current view and frame.
#pragma once

// Installs the recorder's forwards to the radio window. Calling it again changes nothing.
void InstallAudioWindows();
