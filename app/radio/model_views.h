// What the model views of the radio window share: the VFO record's model fields by byte
// position, the two mode mappings of a mode selector, the standard slider styling and the
// builder of a model form (the radio form with a row of the model's own controls below it).
#pragma once

#include "radio/radioview.h"

#include "mfc/dialog_template.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <span>

class CResourceModule;

namespace model_view {

// Byte positions of the VFO record fields the model views read and write.
inline constexpr std::size_t kSourceTick = 4;  // 32-bit
inline constexpr std::size_t kBandwidth = 58;  // 32-bit filter bandwidth, Hz
inline constexpr std::size_t kLevel = 72;      // 16-bit signed
inline constexpr std::size_t kBfo = 84;        // 16-bit signed
inline constexpr std::size_t kIFShift = 86;    // 16-bit signed
inline constexpr std::size_t kModulation = 89; // MOD_* code
inline constexpr std::size_t kFilter = 91;
inline constexpr std::size_t kOption92 = 92;
inline constexpr std::size_t kOption95 = 95;
inline constexpr std::size_t kAttenuation = 96;
inline constexpr std::size_t kOption97 = 97;
inline constexpr std::size_t kOption98 = 98;
inline constexpr std::size_t kOption99 = 99;
static_assert(offsetof(scan_vfo_record, modulation) == kModulation);
static_assert(offsetof(scan_vfo_record, bandwidth) == kFilter);
static_assert(offsetof(scan_vfo_record, attenuation) == kAttenuation);

inline BYTE& Byte(scan_vfo_record& record, std::size_t at) {
    return reinterpret_cast<BYTE*>(&record)[at];
}
inline BYTE Byte(const scan_vfo_record& record, std::size_t at) {
    return reinterpret_cast<const BYTE*>(&record)[at];
}
template <typename T>
T Field(const scan_vfo_record& record, std::size_t at) {
    T value;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(&record) + at, sizeof value);
    return value;
}
template <typename T>
void SetField(scan_vfo_record& record, std::size_t at, T value) {
    std::memcpy(reinterpret_cast<BYTE*>(&record) + at, &value, sizeof value);
}

// A selector position reduced into 0..count-1 (a position is never trusted to be in range).
inline BYTE Reduce(long position, unsigned count) {
    return BYTE(static_cast<unsigned long>(position) % count);
}

// The two fixed mappings of a mode selector: position -> MOD_* code for the user's moves,
// MOD_* code (low four bits) -> position for showing a record.
struct ModeTable {
    std::span<const BYTE> modes;
    std::array<BYTE, 16> display;

    // The mode at `position`; false for a position the list does not reach.
    bool ModeAt(long position, BYTE& mode) const {
        if (position < 0 || std::size_t(position) >= modes.size()) return false;
        mode = modes[std::size_t(position)];
        return true;
    }
    long PositionOf(BYTE mode) const { return display[mode & 0x0F]; }
};

// A suite colour by its number in the colour table.
COLORREF SuiteColor(int index);
// The styling a model view gives its switch sliders before the base loads its settings.
void StyleSlider(CiSwitchSliderX& slider);

// Binds `control` when the form has `id`; answers whether it is bound.
bool BindOptional(CDataExchange* dx, UINT id, CWnd& control);
// The same for a slider, which then takes its positions from the comma-separated captions.
bool BindSlider(CDataExchange* dx, UINT id, CiSwitchSliderX& slider, const char* captions);

// One of the model's own controls on its form, placed left to right below the radio form.
struct ModelControl {
    enum Kind { Slider, Button, Command, Rocker, Knob, Lamp, Display, Label };
    Kind kind;
    UINT id;
    const char* caption; // the label above it (the text of a button)
    int positions = 0;   // sliders: the height follows the positions
};
// The radio form with a row of the model's controls below it (base-view knobs the plain form
// lacks may be among them).
DialogTemplate ModelForm(std::initializer_list<ModelControl> controls);

} // namespace model_view
