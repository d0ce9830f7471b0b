// What a radio panel shows, control by control, and the state of its window that a refused
// control must leave as it was: for the tests that use a panel's controls while its radio does
// not run.
#pragma once

#include "instruments/instrument_ctrl.h"
#include "mfc/controls.h"
#include "mfc/dialog_template.h"
#include "mfc/resources.h"
#include "radio/radioview.h"

#include <cstring>
#include <string>
#include <vector>

// The controls of the panel's form, each with its window class.
inline std::vector<DialogControlTemplate> FormControls(const CRadioView& view) {
    const DialogTemplate* form = AfxFindDialogTemplate(view.GetTemplateId());
    return form ? form->controls : std::vector<DialogControlTemplate>{};
}

// What one control shows, by its kind; empty for a control that shows nothing it is given. The
// tuning knob is left out: while the view follows the scan it shows no frequency.
inline std::string Shown(CRadioView& view, const DialogControlTemplate& item) {
    CWnd* control = item.id == IDC_STATIC ? nullptr : view.GetDlgItem(int(item.id));
    if (!control || item.id == IDC_RV_TUNING_KNOB) return {};
    const std::string& kind = item.className;
    if (auto* instrument = dynamic_cast<CInstrumentCtrl*>(control)) {
        const struct {
            const char* kind;
            int property;
        } values[] = {{"TiSwitchSlider", switch_slider::kPosition},
                      {"TiSwitchRocker", switch_toggle::kActive},
                      {"TiSwitchToggle", switch_toggle::kActive},
                      {"TiModeComboBox", mode_combo::kSelectedValue},
                      {"TiKnob", knob::kPosition},
                      {"TiLedRectangle", led_rectangle::kActive},
                      {"TiSevenSegmentAnalog", seven_segment_analog::kValue}};
        for (const auto& value : values)
            if (kind == value.kind) return std::to_string(instrument->GetDoubleProperty(value.property));
        if (auto* matrix = dynamic_cast<CiLedMatrixX*>(control)) {
            std::string cells;
            const long rows = matrix->GetLongProperty(led_matrix::kRowCount);
            const long columns = matrix->GetLongProperty(led_matrix::kColumnCount);
            for (long row = 0; row < rows; ++row)
                for (long column = 0; column < columns; ++column)
                    cells += matrix->GetIndicatorActive(row, column) ? '1' : '0';
            return cells;
        }
        return kind == "TiLabel" ? std::string(instrument->GetCaption()) : std::string();
    }
    if (auto* list = dynamic_cast<CComboBox*>(control)) return std::to_string(list->GetCurSel());
    if (auto* button = dynamic_cast<CButton*>(control)) return std::to_string(button->GetCheck());
    if (kind == "Edit") return std::string(control->GetWindowText());
    return {};
}

// The whole panel as the operator sees it: "id: value" for each control that shows something.
inline std::vector<std::string> PanelShows(CRadioView& view) {
    std::vector<std::string> shown;
    for (const DialogControlTemplate& item : FormControls(view))
        if (std::string value = Shown(view, item); !value.empty())
            shown.push_back(std::to_string(item.id) + ": " + value);
    return shown;
}

// Everything a refused control must leave as it was: the window's VFOs and which one it tunes,
// whether it tunes by hand, and the panel.
struct WindowState {
    std::vector<scan_vfo_record> vfos;
    BYTE active = 0;
    BYTE vfoMode = 0;
    std::vector<std::string> panel;
    explicit WindowState(CRadioView& view)
        : vfos(view.m_vfo.begin(), view.m_vfo.end()), active(view.m_activeVfo), vfoMode(view.m_vfoMode),
          panel(PanelShows(view)) {}
};

// What the operator is told of a control refused while the radio does not run: a radio the
// window says is not answering is told so, with the way out; any other is not running there.
inline std::string NotAnswering(const std::string& rigName) {
    return rigName + " is not answering: Resume Scanning tries it again";
}
inline std::string NotRunning(const std::string& rigName) {
    return "Refused: " + rigName + " is not running in this window";
}

// What changed between two states of the window ("" when nothing did).
inline std::string ChangedBetween(const WindowState& before, const WindowState& after) {
    std::string changed;
    if (after.active != before.active) changed += " [the active VFO]";
    if (after.vfoMode != before.vfoMode) changed += " [the window took the radio over]";
    for (std::size_t i = 0; i < before.vfos.size() && i < after.vfos.size(); ++i)
        if (std::memcmp(&after.vfos[i], &before.vfos[i], sizeof before.vfos[i]) != 0)
            changed += " [VFO " + std::to_string(i) + "]";
    if (after.panel.size() != before.panel.size()) changed += " [the panel's controls]";
    for (std::size_t i = 0; i < before.panel.size() && i < after.panel.size(); ++i)
        if (after.panel[i] != before.panel[i])
            changed += " [" + before.panel[i] + " -> " + after.panel[i] + "]";
    return changed;
}
