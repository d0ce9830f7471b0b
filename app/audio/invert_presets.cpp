/*
 * Keeps a recorder's voice inversion presets in its profile section and answers small questions
 * about the inversion controls. Load and Save share the key names InvertPreset0, InvertPreset1 and
 * so on plus InvertPresetCount, so the two must change together.
 */
#include "mfc/precompiled.h"

#include "audio/invert_presets.h"

#include "dravik/scan_app.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace invert_presets {

namespace {
constexpr int kDefaults[] = {2632, 2718, 2729, 2868, 3023, 3107, 3196,
                             3300, 3333, 3339, 3496, 3500, 3729, 3750};
// A damaged count must not make the list read thousands of keys.
constexpr int kMostPresets = 256;
constexpr int kLiveRole = 2;
} // namespace

std::vector<int> Load(const std::string& section) {
    CScanApp* app = CScanApp::GetScanApp();
    const int count = std::min(app->GetProfileIntA(section.c_str(), "InvertPresetCount", 0), kMostPresets);
    if (count <= 0) return {std::begin(kDefaults), std::end(kDefaults)};
    std::vector<int> presets;
    for (int i = 0; i < count; ++i) {
        int value = app->GetProfileIntA(section.c_str(), ("InvertPreset" + std::to_string(i)).c_str(), 0);
        // Insert in ascending order: each smaller value already there changes places with it.
        for (int& kept : presets)
            if (value < kept) std::swap(value, kept);
        presets.push_back(value);
    }
    return presets;
}

// Zeros are dropped and the rest renumbered, so the keys stay consecutive: 2632, 0, 3300 becomes
// InvertPreset0 = 2632, InvertPreset1 = 3300, count 2. With nothing but zeros the count is 0, and
// the next Load gives the defaults.
void Save(const std::string& section, const std::vector<int>& presets) {
    CScanApp* app = CScanApp::GetScanApp();
    int n = 0;
    for (int value : presets) {
        if (value == 0) continue;
        app->WriteProfileInt(section.c_str(), ("InvertPreset" + std::to_string(n)).c_str(), value);
        ++n;
    }
    app->WriteProfileInt(section.c_str(), "InvertPresetCount", n);
}

std::string Caption(int hz) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d Hz", hz);
    return text;
}

// Among 14 items, a negative delta takes 13 to 0 and any other takes 0 to 13. An index of -1
// (nothing chosen) goes to the first or the last item; an empty list gives -1.
int Step(int index, int count, int delta) {
    if (count <= 0) return -1;
    if (delta < 0) return index + 1 >= count ? 0 : index + 1;
    return index <= 0 ? count - 1 : index - 1;
}

int ModeFor(int role, int position, bool* refused) {
    const bool refuse = role == kLiveRole && position == 1;
    if (refused) *refused = refuse;
    return refuse ? 2 : position;
}

} // namespace invert_presets
