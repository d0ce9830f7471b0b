// The rules both recorder windows (the logger form and the logger rack) present the recorder
// by: the status lamp, the file-status texts, the segment's message text and the trunking ID.
// Pure functions, so the two windows show the same thing for the same state.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

class CAudioRec;

#include <string>

namespace recorder_panel {

struct Colour {
    BYTE red, green, blue;
    bool operator==(const Colour&) const = default;
};

// The status lamp's look for a recorder state; `known` is false for states the lamp does not
// show (it keeps its caption and colours and is only switched on).
struct Lamp {
    bool known;
    std::string caption;
    Colour lamp;
    Colour text;
};
Lamp StatusLamp(BYTE state, BYTE recordHold);

// What indicator 4 shows: the file-name label (when `setsLabel`) and the message text.
struct FileStatus {
    bool setsLabel;
    std::string label;
    std::string message;
};
// `path`: the recording file; the label shows its name without folder and extension.
FileStatus FileStatusFor(int value, const std::string& path);

// A trunking ID or tone as the ID lamp and the number display show it.
struct IdView {
    std::string caption;
    std::string text;
    double number;
    int decimals;
};
// `motorolaStyle` and `edacsStyle`: the program's ID display styles (only 2 changes anything).
IdView PresentId(const dal& record, int motorolaStyle, int edacsStyle);

// The message text of a segment description (empty when there is none or its frequency is 0);
// `noDiskSpace` replaces it with the recording-stopped warning.
std::string MessageText(const dal* record, const char* text, bool hfInMHz, bool noDiskSpace);

// The mode switch moved to `position`. `refused`: the recorder kept its mode (beep and put the
// switch back), and `reason` says why for the operator to read; `noInputLine`: recording
// without an audio input line (tell the operator).
struct ModeChange {
    bool refused;
    bool noInputLine;
    const char* reason = nullptr;
};
inline constexpr const char* kNoSoundCard = "No sound card was detected: the recorder cannot record or play.";
inline constexpr const char* kNothingToPlay = "Choose a recording file to play first.";
inline constexpr const char* kModeRefused = "The recorder cannot take that mode.";
inline constexpr const char* kNotInPlayMode = "Switch the recorder to Play first.";
inline constexpr const char* kNothingToStop = "Nothing is playing.";
inline constexpr const char* kNothingToPause = "Nothing is playing to pause.";
inline constexpr const char* kNoPeers = "No other recorder is open.";
// Why Play would do nothing now (no sound card, no file, not in Play mode); null when it can play.
const char* PlayRefusal(CAudioRec& recorder);
ModeChange ChangeMode(CAudioRec& recorder, int position);

// The position slider moved to `percent` (0-100): steps the recording file segment by segment
// towards that share of its length. Only while playing and when the operator moved it.
void Seek(CAudioRec& recorder, double percent);
// The mouse holds the position slider (playback held for positioning), and lets it go.
void HoldForPositioning(CAudioRec& recorder);
void ReleasePositioning(CAudioRec& recorder);

} // namespace recorder_panel
