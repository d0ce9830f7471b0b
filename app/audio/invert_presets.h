// Voice inversion: the preset frequencies kept in the recorder's profile section, and the rules
// the recorder windows apply to the inversion controls.
#pragma once

#include <string>
#include <vector>

namespace invert_presets {

// The presets a section offers, in ascending order: its InvertPreset%d keys, or the 14 default
// frequencies when it has none.
std::vector<int> Load(const std::string& section);
// Writes every non-zero preset as InvertPreset0.. in the order given, then InvertPresetCount.
void Save(const std::string& section, const std::vector<int>& presets);
// A preset's caption: "%04d Hz".
std::string Caption(int hz);
// The spin control's step from `index` among `count` items: a negative delta goes to the next
// item, any other to the previous one, wrapping round.
int Step(int index, int count, int delta);
// The inversion mode the switch position gives in a role: the live role (2) refuses position 1
// and takes 2; `refused` tells the caller to beep and move the switch.
int ModeFor(int role, int position, bool* refused);

} // namespace invert_presets
