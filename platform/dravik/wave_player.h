// Sounds the program plays on the default output: wave files for the alarms (once or in a
// loop until stopped) and the tone of a beep. Wave files are read with libsndfile; a file that
// cannot be read plays nothing.
#pragma once

#include "win/types.h"

#include <string>

// Stops any wave file playing, then plays `path`; looped until StopWaveFile when `loop`.
// FALSE when the file cannot be read or there is no output.
BOOL PlayWaveFile(const std::string& path, bool loop);
void StopWaveFile();
BOOL IsWaveFilePlaying();

// Plays a sine tone and returns once it has been played (as a beep does); FALSE without an
// output.
BOOL PlayTone(DWORD frequencyHz, DWORD durationMs);
// Makes Beep() sound its tone on the default output (the desktop program's choice).
void InstallToneBeepHook();
