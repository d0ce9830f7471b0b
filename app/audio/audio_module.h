// The audio module: the radio's recorder as the radio window shows it, the Audio Player window,
// the Audio Index tab and the main frame's Volume pane.
#pragma once

// Installs the folder's resources, window kinds and pane, and the recorder's place in the radio
// window. Calling it again changes nothing.
void InstallAudioWindows();
