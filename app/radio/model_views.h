// What the model views of the radio window share: the VFO record's model fields by byte
// position, the two mode mappings of a mode selector, the standard slider styling and the
// builder of a model form (the radio form with a row of the model's own controls below it).
#pragma once

#include "dravik/radio.h"
#include "dravik/ui/scan_colors.h"
#include "radio/vfo_fields.h"

#include "radio/radioview.h"

#include "mfc/dialog_template.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

class CResourceModule;

// Control ids of the model controls (a model gives each its own meaning).
enum ModelControlId : UINT {
    IDC_MV_MODE = 28030,
    IDC_MV_FILTER = 27544,
    IDC_MV_ATTENUATOR = 27556,
    IDC_MV_OPTION_92 = 28003,
    IDC_MV_OPTION_97 = 27555,
    IDC_MV_ROCKER_96 = 27553,
    IDC_MV_OPTION_95 = 28009,
    IDC_MV_NRD_97 = 28006,
    IDC_MV_LEVEL_KNOB = 27557,
    IDC_MV_LEVEL_BUTTON = 27588,
    IDC_MV_DECODER_DISPLAY = 27488,
    IDC_MV_TONE_LAMP = 27506,
    IDC_MV_CODE_LAMP = 27507,
    IDC_MV_DECODER_TEXT = 27593,
    IDC_MV_R75_OPTION_95 = 27594,
    IDC_MV_R75_OPTION_98 = 29554,
    IDC_MV_R75_LEVEL = 29556,
    IDC_MV_R75_OPTION_99 = 29562,
    IDC_MV_REMOTE_LOCAL = 29576,
};

namespace model_view {

// The VFO record fields the model views read and write are named in vfo_fields.h.
using namespace vfo_field;

inline BYTE& Byte(scan_vfo_record& record, std::size_t at) {
    return reinterpret_cast<BYTE*>(&record)[at];
}
inline BYTE Byte(const scan_vfo_record& record, std::size_t at) {
    return reinterpret_cast<const BYTE*>(&record)[at];
}
template <typename T> T Field(const scan_vfo_record& record, std::size_t at) {
    T value;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(&record) + at, sizeof value);
    return value;
}
template <typename T> void SetField(scan_vfo_record& record, std::size_t at, T value) {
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
    // The selector's captions: the core library's names of the first `count` modes,
    // comma-separated.
    std::string Captions(std::size_t count = SIZE_MAX) const {
        std::string captions;
        for (BYTE mode : modes.first(std::min(count, modes.size())))
            captions += (captions.empty() ? "" : ",") + std::string(ModulationName(mode));
        return captions;
    }
};

// The view's active VFO record: the one the model controls edit.
inline scan_vfo_record& ActiveRecord(CRadioView& view) {
    return view.m_vfo[view.m_activeVfo % CRadioView::kVfoCount];
}

// Fills a drop-down list or a mode combo with the comma-separated entries (values 0, 1, ...).
void FillList(CComboBox& list, const char* entries);
void FillList(CiModeComboBoxX& combo, const char* entries);

// The operator moved a mode selector: manual mode, then the mode at the selector's position
// into the active record (a position without a mode leaves it). Answers the active record, or
// null when manual mode was refused and the record is left as it was.
scan_vfo_record* StoreSelectedMode(CRadioView& view, const ModeTable& modes, const CiSwitchSliderX& selector);

// A two-state button flipped by its command; answers the new state.
bool Flip(CButton& button);
void ShowChecked(CButton& button, bool on);

// A decoder record's text (16 characters at most, trimmed) added to a rolling text that keeps
// its last 25 characters.
std::string RollDecoderText(const std::string& shown, const scan_dtmf_record& record);

// The styling a model view gives its switch sliders before the base loads its settings.
void StyleSlider(CiSwitchSliderX& slider);

// Binds `control` when the form has `id`; answers whether it is bound.
bool BindOptional(CDataExchange* dx, UINT id, CWnd& control);
// The same for a slider, which then takes its positions from the comma-separated captions.
bool BindSlider(CDataExchange* dx, UINT id, CiSwitchSliderX& slider, const char* captions);

// One of the model's own controls on its form, placed left to right below the radio form (in
// further rows when a row is full).
struct ModelControl {
    enum Kind { Slider, Button, Command, Rocker, Knob, Lamp, Display, Label, Spin, List, ModeCombo };
    Kind kind;
    UINT id;
    const char* caption; // the label above it (the text of a button)
    int positions = 0;   // sliders: the height follows the positions
    UINT captionId = 0;  // the label's own id, for a label the panel shows and hides
    bool hidden = false; // shown later, when the radio reports the option
};
// The radio form with a row of the model's controls below it (base-view knobs the plain form
// lacks may be among them).
DialogTemplate ModelForm(const std::vector<ModelControl>& controls);

} // namespace model_view
