// How the program adapts a receiver's description as the core library makes it: the columns
// of its object grids (field layouts) and the system types it decodes.
#include "mfc/precompiled.h"

#include "shell/Veltrim.h"

#include "dravik/radio.h"
#include "win/ini.h"

namespace {

// Grid columns the program does not show.
constexpr DWORD kHiddenField = 1052;
constexpr DWORD kNoField = DWORD(-1);
// A system type the program does not offer, whatever the configuration says.
constexpr DWORD kWithdrawnSystemType = 0x800;
// The layout of a radio's channels, the second one.
constexpr int kChannelLayout = 1;

bool SameField(DWORD a, DWORD b) {
    return uint16_t(a) == uint16_t(b);
}

} // namespace

void CVeltrimApp::AdjustRadioLayout(Radio* radio) {
    if (!radio) return;
    for (int layout = 0; layout < int(radio->fieldLayouts.size()); ++layout) {
        const FieldLayout& fields = radio->fieldLayouts[std::size_t(layout)];
        for (int position = 0; position < fields.count;) {
            const DWORD field = fields.fields[std::size_t(position)];
            if (field == kHiddenField || field == kNoField) {
                RemoveLayoutField(radio, layout, position);
                position = 0;
            } else {
                ++position;
            }
        }
    }
    const std::string file = ConfigurationFile();
    radio->systemTypes |= DWORD(GetPrivateProfileIntA("Orvane", "SystemTypes", 0, file.c_str()));
    radio->systemTypes &= ~kWithdrawnSystemType;
    radio->UpdateLayouts();
    if (GetPrivateProfileIntA("Orvane", "ToneReadersInstalled", 0, file.c_str()) != 0) {
        InsertLayoutField(radio, kChannelLayout, FIELD_TONE_CODE, FIELD_FREQUENCY);
        InsertLayoutField(radio, kChannelLayout, FIELD_USER_ID, FIELD_TONE_CODE);
    }
}

void CVeltrimApp::InsertLayoutField(Radio* radio, int layout, DWORD field, DWORD anchor) {
    if (!radio || layout < 0 || layout >= int(radio->fieldLayouts.size())) return;
    const FieldLayout& fields = radio->fieldLayouts[std::size_t(layout)];
    int anchorAt = -1;
    for (int position = 0; position < fields.count; ++position) {
        const DWORD entry = fields.fields[std::size_t(position)];
        if (SameField(entry, field)) return;
        if (anchorAt < 0 && SameField(entry, anchor)) anchorAt = position;
    }
    // A full layout refuses the insertion: it has no room past its last entry.
    if (anchorAt >= 0) radio->InsertLayoutField(layout, anchorAt + 1, field);
}

void CVeltrimApp::RemoveLayoutField(Radio* radio, int layout, int position) {
    if (radio) radio->RemoveLayoutField(layout, position);
}
