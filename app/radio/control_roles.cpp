/*
 * Keeps one program-wide table that tells for a control id whether the control acts on the radio,
 * sets something in the window or only shows. AddRadioControlRoles describes its rows as id ranges
 * and hands them to AddControlRoles, which spreads them into one entry per id and notes any id
 * entered with conflicting roles. ControlRoleOf and RoleOfControl answer lookups from that table.
 * ControlRoleFaults compares it with the dialog templates of the radio panels and the mini status
 * window and returns the conflicts and gaps as text. The rows have to be added before any lookup
 * or check, because an id not yet entered counts as reaching the radio and is reported as having
 * no role.
 */
#include "mfc/precompiled.h"

#include "radio/control_roles.h"

#include "radio/RadioFrame.h"
#include "radio/aor_views.h"
#include "radio/mini_status.h"
#include "radio/model_views.h"
#include "radio/opto_pcr_views.h"
#include "radio/pcr2500_views.h"
#include "radio/radioview.h"
#include "shell/rig.h"

#include "mfc/dialog_template.h"
#include "mfc/object.h"
#include "mfc/resources.h"

#include <map>
#include <memory>

namespace {

// The map is built on the first call, so rows can be added even while other files' static objects
// are still being initialised. Callers get a reference to the one shared map, not a copy.
std::map<UINT, ControlRoleRow>& Rows() {
    static std::map<UINT, ControlRoleRow> rows;
    return rows;
}

// Conflicts have to be written down as the rows come in: the map holds one row per id, so once a
// later row has replaced an earlier one the clash can no longer be seen there.
std::vector<std::string>& Disagreements() {
    static std::vector<std::string> disagreements;
    return disagreements;
}

// The wording goes into the conflict messages, after "entered as" and "and as".
const char* RoleName(ControlRole role) {
    switch (role) {
    case ControlRole::ReachesDevice:
        return "reaches the radio";
    case ControlRole::WindowSetting:
        return "a setting of the window";
    case ControlRole::DisplayOnly:
        return "display only";
    }
    // Reached only by a value that is none of the cases above. A new role needs its own case, or
    // the messages show a question mark for it.
    return "?";
}

// ControlRoleFaults finds the radio panels' forms through their view classes but takes these from
// this list. A further mini status form is checked only if it is added here.
constexpr UINT kMiniStatusForms[] = {IDD_MINI_STATUS_VHF, IDD_MINI_STATUS_HF, IDD_MINI_STATUS_TRUNKING,
                                     IDD_MINI_STATUS_TRUNKING_BROWSE};

} // namespace

// The radio form's controls, the model panels' own and the mini status window's. A lamp of the
// mini status window that a click answers (SCAN, HOLD) shares its id with the panel's lamp, which
// only shows: the click is the frame's command, which the frame refuses itself.
void AddRadioControlRoles() {
    constexpr ControlRole device = ControlRole::ReachesDevice;
    constexpr ControlRole window = ControlRole::WindowSetting;
    constexpr ControlRole shows = ControlRole::DisplayOnly;
    // A row gives the first id, the last id and the role, and both ends count: {28543, 28544,
    // device} enters two ids. A range covers every number between its ends, so the ids from
    // IDC_RV_VFO1 to IDC_RV_VFO5, and from IDC_MS_LINE1 to IDC_MS_LINE3, must stay consecutive
    // with nothing else numbered among them. The VFO row alone sets the fourth field,
    // rightButtonSetsWindow, since a right click there does something different from a left click.
    AddControlRoles({
        // Frequency and tuning.
        {IDC_RV_MAIN_DISPLAY, IDC_RV_MAIN_DISPLAY, shows},
        {IDC_RV_CAPTION_LABEL, IDC_RV_CAPTION_LABEL, shows},
        {IDC_RV_RADIO_NAME, IDC_RV_RADIO_NAME, shows},
        {IDC_RV_BANDWIDTH_LABEL, IDC_RV_BANDWIDTH_LABEL, shows},
        {IDC_RV_TUNING_KNOB, IDC_RV_TUNING_KNOB, device},
        {IDC_RV_STEP_UP, IDC_RV_STEP_UP, device},
        {IDC_RV_STEP_DOWN, IDC_RV_STEP_DOWN, device},
        {IDC_RV_FREQUENCY_ENTRY, IDC_RV_FREQUENCY_ENTRY, device},
        {IDC_RV_MHZ_LAMP, IDC_RV_MHZ_LAMP, shows},
        {IDC_RV_KHZ_LAMP, IDC_RV_KHZ_LAMP, shows},
        {IDC_RV_ENTER_MHZ, IDC_RV_ENTER_MHZ, device},
        {IDC_RV_ENTER_KHZ, IDC_RV_ENTER_KHZ, device},
        // The step is the window's: the next tune takes it.
        {IDC_RV_STEP_ENTRY, IDC_RV_STEP_ENTRY, window},
        {IDC_RV_STEP_SPIN, IDC_RV_STEP_SPIN, window},
        {IDC_RV_MEMORY_DISPLAY, IDC_RV_MEMORY_DISPLAY, shows},
        {IDC_RV_MEMORY_SPIN, IDC_RV_MEMORY_SPIN, window},
        {IDC_RV_MEMORY_WRITE, IDC_RV_MEMORY_WRITE, device},
        {IDC_RV_MEMORY_READ, IDC_RV_MEMORY_READ, device},
        // Signal.
        {IDC_RV_SIGNAL_METER, IDC_RV_SIGNAL_METER, shows},
        {IDC_RV_SIGNAL_DISPLAY, IDC_RV_SIGNAL_DISPLAY, shows},
        {IDC_RV_SIGNAL_BAR, IDC_RV_SIGNAL_BAR, shows},
        // A VFO button tunes the radio to its VFO; its right click stores the tuning shown into it.
        {IDC_RV_VFO1, IDC_RV_VFO5, device, true},
        // Tuning aids: the snaps tune; the check boxes and the band choice are the window's.
        {IDC_RV_SNAP_BAND_STEP, IDC_RV_SNAP_BAND_STEP, device},
        {IDC_RV_SNAP_TUNING_STEP, IDC_RV_SNAP_TUNING_STEP, device},
        {IDC_RV_BAND_STEP_SNAP, IDC_RV_BAND_STEP_SNAP, window},
        {IDC_RV_TUNING_STEP_SNAP, IDC_RV_TUNING_STEP_SNAP, window},
        {IDC_RV_FREQUENCY_FOLLOWING, IDC_RV_FREQUENCY_FOLLOWING, window},
        {IDC_RV_SELECT_BAND, IDC_RV_SELECT_BAND, device},
        {IDC_RV_MARK_RECORDING, IDC_RV_MARK_RECORDING, window},
        {IDC_RV_SHOW_CHANNEL, IDC_RV_SHOW_CHANNEL, window},
        // Status lamps.
        {IDC_RV_STATUS_LAMP1, IDC_RV_STATUS_LAMP1, shows},
        {IDC_RV_STATUS_LAMP2, IDC_RV_STATUS_LAMP2, shows},
        {IDC_RV_STATUS_LAMP3, IDC_RV_STATUS_LAMP3, shows},
        {IDC_RV_STATUS_LAMP4, IDC_RV_STATUS_LAMP4, shows},
        {IDC_RV_STATUS_LAMP5, IDC_RV_STATUS_LAMP5, shows},
        {IDC_RV_STATUS_LAMP6, IDC_RV_STATUS_LAMP6, shows},
        // Audio and activity: the recorder's controls are the window's, not the radio's.
        {IDC_RV_LIVE_LAMP, IDC_RV_LIVE_LAMP, shows},
        {IDC_RV_PLAYBACK_LAMP, IDC_RV_PLAYBACK_LAMP, shows},
        {IDC_RV_LIVE_INDICATOR, IDC_RV_LIVE_INDICATOR, shows},
        {IDC_RV_RECORDER_INDICATOR, IDC_RV_RECORDER_INDICATOR, shows},
        {IDC_RV_RX_LAMP, IDC_RV_RX_LAMP, shows},
        {IDC_RV_TX_LAMP, IDC_RV_TX_LAMP, shows},
        {IDC_RV_RECOVERY_LAMP, IDC_RV_RECOVERY_LAMP, window},
        // The caption edit writes the VFO's text, which the next tune sends.
        {IDC_RV_CAPTION_EDIT, IDC_RV_CAPTION_EDIT, device},
        {IDC_RV_PLAYBACK_SWITCH, IDC_RV_PLAYBACK_SWITCH, window},
        {IDC_RV_LEVEL_KNOB, IDC_RV_LEVEL_KNOB, window},
        {IDC_RV_PHONE_PAD, IDC_RV_PHONE_PAD, window},
        // The receiver's knobs.
        {IDC_RV_SQUELCH_KNOB, IDC_RV_SQUELCH_KNOB, device},
        {IDC_RV_VOLUME_KNOB, IDC_RV_VOLUME_KNOB, device},
        {IDC_RV_GAIN_KNOB, IDC_RV_GAIN_KNOB, device},
        {IDC_RV_BFO_KNOB, IDC_RV_BFO_KNOB, device},
        {IDC_RV_IF_SHIFT_KNOB, IDC_RV_IF_SHIFT_KNOB, device},
        {IDC_RV_VSC_KNOB, IDC_RV_VSC_KNOB, device},
        {IDC_RV_VOICE_INVERSION_KNOB, IDC_RV_VOICE_INVERSION_KNOB, device},
        {IDC_RV_NOTCH_KNOB, IDC_RV_NOTCH_KNOB, device},
        {IDC_RV_FILTER_KNOB, IDC_RV_FILTER_KNOB, device},
        // The model panels' own: switches and lists set the radio, lamps and texts show.
        {IDC_MV_MODE, IDC_MV_MODE, device},
        {IDC_MV_FILTER, IDC_MV_FILTER, device},
        {IDC_MV_ATTENUATOR, IDC_MV_ATTENUATOR, device},
        {IDC_MV_ROCKER_96, IDC_MV_ROCKER_96, device},
        {IDC_MV_OPTION_97, IDC_MV_OPTION_97, device},
        {IDC_MV_OPTION_92, IDC_MV_OPTION_92, device},
        {IDC_MV_OPTION_95, IDC_MV_OPTION_95, device},
        {IDC_MV_NRD_97, IDC_MV_NRD_97, device},
        {IDC_MV_LEVEL_KNOB, IDC_MV_LEVEL_KNOB, device},
        {IDC_MV_LEVEL_BUTTON, IDC_MV_LEVEL_BUTTON, device},
        {IDC_MV_R75_OPTION_95, IDC_MV_R75_OPTION_95, device},
        {IDC_MV_R75_OPTION_98, IDC_MV_R75_OPTION_98, device},
        {IDC_MV_R75_OPTION_99, IDC_MV_R75_OPTION_99, device},
        {IDC_MV_R75_LEVEL, IDC_MV_R75_LEVEL, device},
        {IDC_MV_REMOTE_LOCAL, IDC_MV_REMOTE_LOCAL, device},
        {IDC_MV_DECODER_DISPLAY, IDC_MV_DECODER_DISPLAY, shows},
        {IDC_MV_DECODER_TEXT, IDC_MV_DECODER_TEXT, shows},
        {IDC_MV_TONE_LAMP, IDC_MV_TONE_LAMP, shows},
        {IDC_MV_CODE_LAMP, IDC_MV_CODE_LAMP, shows},
        {IDC_OC_DECODER_SWITCH, IDC_OC_DECODER_SWITCH, device},
        {IDC_OC_LTR_LAMP, IDC_OC_LTR_LAMP, shows},
        {IDC_OC_EDACS_LAMP, IDC_OC_EDACS_LAMP, shows},
        {IDC_OC_TYPE1_LAMP, IDC_OC_TYPE1_LAMP, shows},
        {IDC_OC_TYPE2_LAMP, IDC_OC_TYPE2_LAMP, shows},
        {IDC_OC_SCAN_MODE_LAMP, IDC_OC_SCAN_MODE_LAMP, shows},
        {IDC_OC_ID_HOLD_LAMP, IDC_OC_ID_HOLD_LAMP, shows},
        {IDC_PCR_DSP, IDC_PCR_DSP, device},
        {IDC_PCR_DSP_KNOB, IDC_PCR_DSP_KNOB, device},
        {IDC_PCR_AUTO_NOTCH, IDC_PCR_AUTO_NOTCH, device},
        {IDC_PCR_TONE, IDC_PCR_TONE, device},
        {IDC_PCR_TONE_STEP, IDC_PCR_TONE_STEP, device},
        {IDC_PCR_TONE_LABEL, IDC_PCR_TONE_LABEL, shows},
        {IDC_PCR_CENTRE_LOW, IDC_PCR_CENTRE_LOW, shows},
        {IDC_PCR_CENTRE, IDC_PCR_CENTRE, shows},
        {IDC_PCR_CENTRE_HIGH, IDC_PCR_CENTRE_HIGH, shows},
        {IDC_PCR_P25_LAMP, IDC_PCR_P25_LAMP, shows},
        {IDC_AOR_AGC, IDC_AOR_AGC, device},
        {IDC_AOR_ANTENNA, IDC_AOR_ANTENNA, device},
        {IDC_AOR_LP, IDC_AOR_LP, device},
        {IDC_AOR_HP, IDC_AOR_HP, device},
        {IDC_AOR_EN, IDC_AOR_EN, device},
        {IDC_AOR_CW, IDC_AOR_CW, device},
        {IDC_AOR_SQUELCH_TYPE, IDC_AOR_SQUELCH_TYPE, device},
        {IDC_AOR_NOTCH_CAPTION, IDC_AOR_NOTCH_CAPTION, shows},
        {IDC_AOR_VOICE_INVERSION_CAPTION, IDC_AOR_VOICE_INVERSION_CAPTION, shows},
        // The mini status window: its keys and frame buttons reach the radio, its recorder's
        // controls are the window's.
        {IDC_MS_SCAN_KEY, IDC_MS_SCAN_KEY, device},
        {IDC_MS_HOLD_KEY, IDC_MS_HOLD_KEY, device},
        {IDC_MS_KEY_PASS4, IDC_MS_KEY_PASS4, device},
        {IDC_MS_LOCK_OUT_TOGGLE, IDC_MS_LOCK_OUT_TOGGLE, device},
        {28543, 28544, device}, // the keys whose meaning is the scanner model's
        {ID_APPLY_STORED_LOCK_OUTS, ID_APPLY_STORED_LOCK_OUTS, device},
        {ID_RESUME_SCANNING, ID_RESUME_SCANNING, device},
        {ID_PAUSE_SCANNING, ID_PAUSE_SCANNING, device},
        {ID_RADIO_LOCK_OUT, ID_RADIO_LOCK_OUT, device},
        {ID_RADIO_TEMP_LOCK_OUT, ID_RADIO_TEMP_LOCK_OUT, device},
        {ID_STORE_ID_AND_LOCK_OUT, ID_STORE_ID_AND_LOCK_OUT, device},
        {IDC_MS_ID_HOLD_BUTTON, IDC_MS_ID_HOLD_BUTTON, device},
        {IDC_MS_QUICK_TUNE, IDC_MS_QUICK_TUNE, device},
        {IDC_MS_RECORDER, IDC_MS_RECORDER, window},
        {IDC_MS_MUTE, IDC_MS_MUTE, window},
        {IDC_MS_MONITOR, IDC_MS_MONITOR, window},
        {IDC_MS_ID, IDC_MS_ID, shows},
        {IDC_MS_LINE1, IDC_MS_LINE3, shows},
        {IDC_MS_STATUS_LINE, IDC_MS_STATUS_LINE, shows},
        // The window's keys the trunk trackers' panels carry.
        {ID_RADIO_MINI_STATUS, ID_RADIO_MINI_STATUS, window},
        {ID_RADIO_SELECT_SCAN_LIST, ID_RADIO_SELECT_SCAN_LIST, window},
        {ID_TOGGLE_REFRESH, ID_TOGGLE_REFRESH, window},
    });
}

// May be called several times, and an id may be entered again. An equal entry passes silently; a
// different one is recorded as a conflict, and the later row wins. A row whose last id is below
// its first enters nothing.
void AddControlRoles(const std::vector<ControlRoleRow>& rows) {
    for (const ControlRoleRow& row : rows)
        for (UINT id = row.first; id <= row.last; ++id) {
            // emplace leaves an existing entry alone and returns it with added set to false, so
            // held still shows the earlier row for the comparison below.
            const auto [held, added] = Rows().emplace(id, row);
            // Only the role and the right-button flag are compared, not the range, so the same id
            // may come from rows of different extent. If 28543 is entered as device and later as
            // window, the text reads "control 28543: entered as reaches the radio and as a setting
            // of the window". When only the flag differs, the same role is named twice.
            if (!added && (held->second.role != row.role ||
                           held->second.rightButtonSetsWindow != row.rightButtonSetsWindow))
                Disagreements().push_back("control " + std::to_string(id) + ": entered as " +
                                          RoleName(held->second.role) + " and as " + RoleName(row.role));
            // Must follow the comparison, which needs the earlier row. Because the newest row is
            // kept, each entry is compared with the one just before it: device, window, window
            // gives one conflict, while device, window, device gives two.
            held->second = row;
        }
}

// Returns null for an id that was never entered. The row is the one given to AddControlRoles, so
// looking up 28544 yields a row whose first id is 28543. The pointer stays valid while other ids
// are added, because map entries do not move, but entering the same id again changes the row it
// points to.
const ControlRoleRow* ControlRoleOf(UINT id) {
    const auto row = Rows().find(id);
    return row != Rows().end() ? &row->second : nullptr;
}

// An id without a row is answered as if it acts on the radio. Callers that must tell a missing
// entry from a real one should use ControlRoleOf.
ControlRole RoleOfControl(UINT id) {
    const ControlRoleRow* row = ControlRoleOf(id);
    return row ? row->role : ControlRole::ReachesDevice;
}

// Returns one message for each control of the form that has no entry, with owner used only as the
// name in the text. A missing list box of the AR5000 panel would read like "CAR5000View's ComboBox
// 27910 has no role in the table of control roles"; a control with a caption has it quoted after
// the id.
std::vector<std::string> ControlsWithoutRole(UINT formId, const std::string& owner) {
    std::vector<std::string> faults;
    const DialogTemplate* form = AfxFindDialogTemplate(formId);
    // A form that is not found gives an empty list, the same answer as a form whose controls all
    // have roles.
    if (!form) return faults;
    // Controls with IDC_STATIC are passed over: labels share that id, so it cannot identify one of
    // them in a table keyed by id.
    for (const DialogControlTemplate& control : form->controls)
        if (control.id != UINT(IDC_STATIC) && !ControlRoleOf(control.id))
            faults.push_back(owner + "'s " + control.className + " " + std::to_string(control.id) +
                             (control.text.empty() ? "" : " \"" + control.text + "\"") +
                             " has no role in the table of control roles");
    return faults;
}

// Starts from a copy of the recorded conflicts, so the call changes nothing in the table and can
// be repeated. Conflicts come first, then the gaps in the radio panels, then those in the mini
// status forms. An empty result means that none were found.
std::vector<std::string> ControlRoleFaults() {
    std::vector<std::string> faults = Disagreements();
    for (const std::string& name : RadioViewClassNames()) {
        const CRuntimeClass* cls = CRuntimeClass::FromName(name.c_str());
        // The panel is constructed only to ask for its template id, and no window is created for
        // it. Constructors of radio views must therefore work without one. The object is deleted
        // at the end of each pass.
        std::unique_ptr<CObject> made(cls ? cls->CreateObject() : nullptr);
        // An unknown class name leaves made empty, and dynamic_cast turns null into null, so the
        // test below covers both that case and a class that is not a radio view.
        const auto* view = dynamic_cast<const CRadioView*>(made.get());
        if (!view) continue; // the class check names a view that is not in the program
        // The returned vector is a temporary that lives until the loop ends, so its strings can be
        // moved out instead of copied.
        for (std::string& fault : ControlsWithoutRole(view->GetTemplateId(), name))
            faults.push_back(std::move(fault));
    }
    // These forms are checked directly by id, without creating an object, so the form's number
    // stands in the message where a panel's class name would.
    for (UINT form : kMiniStatusForms)
        for (std::string& fault : ControlsWithoutRole(form, "mini status form " + std::to_string(form)))
            faults.push_back(std::move(fault));
    return faults;
}
