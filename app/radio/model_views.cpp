// The model views' shared helpers: colours, slider styling, optional binding and the model form.
#include "mfc/precompiled.h"

#include "radio/model_views.h"

#include "dravik/ui/scan_colors.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace model_view {

// Builds the dialog form for a list of model controls, then binds, fills and styles those controls
// and turns their state into settings. ModelForm lays out the template, and once its window exists
// BindOptional attaches the control objects whose ids the form holds. Binding has to come first:
// StyleSlider and both FillList forms return without effect on a control that has no window, so a
// view can call them for controls its form lacks. The functions keep no state between calls;
// everything they work on is passed in.
void StyleSlider(CiSwitchSliderX& slider) {
    if (!slider.m_hWnd) return;
    slider.SetColorProperty(59, ScanColor(scan_color::kIndicatorSpot));
    slider.SetColorProperty(60, ScanColor(scan_color::kIndicatorLabels));
    slider.SetColorProperty(11, ScanColor(scan_color::k3DEffects));
    slider.SetBoolProperty(33, FALSE);
}

namespace {

// Cuts at each comma and keeps empty pieces: "AM,FM" gives "AM" and "FM", "AM," gives "AM" and an
// empty entry. Null or empty input still yields one empty entry.
std::vector<std::string> SplitEntries(const char* entries) {
    std::vector<std::string> out;
    const std::string all(entries ? entries : "");
    for (std::size_t start = 0;;) {
        const std::size_t comma = all.find(',', start);
        // For the last piece comma is npos; the huge count that results is clamped by substr to
        // the rest of the text.
        out.push_back(all.substr(start, comma - start));
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

} // namespace

void FillList(CComboBox& list, const char* entries) {
    if (!list.m_hWnd) return;
    for (const std::string& entry : SplitEntries(entries))
        list.AddString(entry.c_str());
}

// Each entry's value is its place in the list, counted from 0, so reordering the entries changes
// the value that goes with a caption.
void FillList(CiModeComboBoxX& combo, const char* entries) {
    if (!combo.m_hWnd) return;
    long value = 0;
    for (const std::string& entry : SplitEntries(entries))
        combo.AddItem(entry.c_str(), value++);
}

// Returns null, with nothing written, when the view can't enter manual mode, so callers must test
// the result. A slider position the table doesn't know leaves the record's modulation as it was
// but still returns the record.
scan_vfo_record* StoreSelectedMode(CRadioView& view, const ModeTable& modes,
                                   const CiSwitchSliderX& selector) {
    if (!view.EnterManualMode()) return nullptr;
    scan_vfo_record& record = ActiveRecord(view);
    BYTE mode = 0;
    if (modes.ModeAt(selector.GetPosition(), mode)) record.modulation = mode;
    return &record;
}

// Returns the new state. ModelForm's two-state buttons are BS_CHECKBOX, which Windows doesn't
// toggle on a click, so the check mark changes only when code sets it.
bool Flip(CButton& button) {
    const bool checked = button.GetCheck() != BST_CHECKED;
    button.SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
    return checked;
}

void ShowChecked(CButton& button, bool on) {
    button.SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
}

std::string RollDecoderText(const std::string& shown, const scan_dtmf_record& record) {
    constexpr std::size_t kKept = 25;
    char digits[17];
    // The precision stops reading after 16 characters, so digits needs no terminator when full;
    // the padding to 16 is trimmed off below.
    std::snprintf(digits, sizeof digits, "%-16.16s", record.digits);
    std::string added(digits);
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    added.erase(added.begin(), std::find_if_not(added.begin(), added.end(), blank));
    added.erase(std::find_if_not(added.rbegin(), added.rend(), blank).base(), added.end());
    std::string text = shown + added;
    // Drops the oldest characters from the front: 20 shown plus 8 added makes 28, so the first 3
    // go.
    if (text.size() > kKept) text.erase(0, text.size() - kKept);
    return text;
}

bool BindOptional(CDataExchange* dx, UINT id, CWnd& control) {
    // DoDataExchange can run again on the same window, and subclassing an attached control a
    // second time would assert.
    if (control.m_hWnd) return true; // a second exchange
    if (!dx->m_pDlgWnd || !dx->m_pDlgWnd->GetDlgItem(int(id))) return false;
    DDX_Control(dx, int(id), control);
    return control.m_hWnd != 0;
}

bool BindSlider(CDataExchange* dx, UINT id, CiSwitchSliderX& slider, const char* captions) {
    if (!BindOptional(dx, id, slider)) return false;
    // One more position than there are commas: "Off,Low,High" gives 3. The captions must not be
    // null.
    const long count = long(std::count(captions, captions + std::strlen(captions), ',')) + 1;
    slider.SetPositionCount(count);
    slider.SetPositionCaptions(captions);
    return true;
}

namespace {

constexpr int kRowTop = 154; // below the radio form's controls
constexpr int kLabelHeight = 9;
constexpr int kPositionHeight = 8;

const char* WindowClass(ModelControl::Kind kind) {
    switch (kind) {
    case ModelControl::Slider:
        return "TiSwitchSlider";
    case ModelControl::Rocker:
        return "TiSwitchRocker";
    case ModelControl::Knob:
        return "TiKnob";
    case ModelControl::Lamp:
        return "TiLedRectangle";
    case ModelControl::Display:
        return "TiSevenSegmentAnalog";
    case ModelControl::Label:
        return "TiLabel";
    case ModelControl::Spin:
        return "msctls_updown32";
    case ModelControl::ModeCombo:
        return "TiModeComboBox";
    case ModelControl::List:
    case ModelControl::Button:
    case ModelControl::Command:
        break;
    }
    // Reached by the kinds that break out of the switch; ModelForm creates those without asking
    // for a class here.
    return "Button";
}

} // namespace

// Places the controls left to right in rows under the radio form's own, each below a 9-unit strip
// for its label. The first row starts at 154; later ones start at the lowest bottom so far.
DialogTemplate ModelForm(const std::vector<ModelControl>& controls) {
    DialogTemplate form = RadioViewFormTemplate();
    int x = 7;
    int rowTop = kRowTop;
    int bottom = form.cy;
    for (const ModelControl& control : controls) {
        int cx = 40, cy = 30;
        switch (control.kind) {
        case ModelControl::Slider:
            // Height follows the number of positions, with two as the minimum: 3 positions give 24
            // units, 1 gives 16.
            cy = std::max(2, control.positions) * kPositionHeight;
            break;
        case ModelControl::Button:
            cx = 44, cy = 14;
            break;
        case ModelControl::Command:
            cx = 60, cy = 14;
            break;
        case ModelControl::Rocker:
            cx = 28, cy = 24;
            break;
        case ModelControl::Knob:
            cx = 44, cy = 44;
            break;
        case ModelControl::Lamp:
            cx = 30, cy = 10;
            break;
        case ModelControl::Display:
            cx = 60, cy = 20;
            break;
        case ModelControl::Label:
            cx = 110, cy = 12;
            break;
        case ModelControl::Spin:
            cx = 12, cy = 20;
            break;
        case ModelControl::List:
        case ModelControl::ModeCombo:
            cx = 50, cy = 14;
            break;
        }
        // Testing x > 7 keeps a control wider than the form from wrapping out of an empty row.
        if (x > 7 && x + cx > form.cx) { // the row is full
            x = 7;
            rowTop = bottom;
        }
        const int top = rowTop + kLabelHeight;
        if (control.kind == ModelControl::Button) {
            // A two-state push button: its checked state is the model's setting.
            form.Add(dlg::Control(control.caption, control.id, "Button",
                                  BS_CHECKBOX | BS_PUSHLIKE | WS_TABSTOP, x, top, cx, cy));
        } else if (control.kind == ModelControl::List) {
            form.Add(dlg::LText(control.caption, control.captionId ? control.captionId : IDC_STATIC, x,
                                rowTop, cx, 8));
            // The 80 units include the dropped-down list; the row reserves only the 14 of the
            // closed box.
            form.Add(dlg::ComboBox(control.id, x, top, cx, 80));
        } else if (control.kind == ModelControl::Spin) {
            form.Add(dlg::Control("", control.id, WindowClass(control.kind), UDS_ARROWKEYS, x, top, cx, cy));
        } else if (control.kind == ModelControl::Command) {
            form.Add(dlg::PushButton(control.caption, control.id, x, top, cx, cy));
        } else {
            DialogControlTemplate label = dlg::LText(
                control.caption, control.captionId ? control.captionId : IDC_STATIC, x, rowTop, cx, 8);
            DialogControlTemplate item =
                dlg::Control("", control.id, WindowClass(control.kind), 0, x, top, cx, cy);
            // Hidden controls are still created and keep their space in the row, so their ids can
            // be bound.
            form.Add(control.hidden ? dlg::Hidden(label) : label);
            form.Add(control.hidden ? dlg::Hidden(item) : item);
        }
        x += cx + 6;
        bottom = std::max(bottom, top + cy + 6);
    }
    // The form can only grow, since bottom started at its original height.
    form.cy = bottom;
    return form;
}

} // namespace model_view
