// What a use of each control of the radio panels and the mini status window reaches, in one
// table keyed by the control's id: the radio the window drives, a setting the window keeps for
// itself, or nothing (the control only shows). Panels of different models share ids, and a
// control has one role whichever panel shows it. The gate, the mini status window's keys, the
// put-back of a refused control and the tests' walks read it; each folder enters the rows of the
// ids it brings from its install step, and the class check fails on a control of a panel's form
// that no row names.
#pragma once

#include "win/types.h"

#include <string>
#include <vector>

enum class ControlRole : BYTE { ReachesDevice, WindowSetting, DisplayOnly };

struct ControlRoleRow {
    UINT first;
    UINT last; // a run of ids of one kind (a bank's buttons); `first` for one control
    ControlRole role;
    // A press of its right button sets only the window, whatever its click reaches (a VFO
    // button's right click stores the tuning shown into its VFO).
    bool rightButtonSetsWindow = false;
};

// Enters the rows; a row for an id already entered replaces it, so an install step may run again.
// An id entered by two rows of different roles is a fault of the class check.
void AddControlRoles(const std::vector<ControlRoleRow>& rows);
// The row of the control `id`; null for an id no row names.
const ControlRoleRow* ControlRoleOf(UINT id);
// The role of the control `id`: an id no row names reaches the device (the class check has
// already failed on it).
ControlRole RoleOfControl(UINT id);

// The radio folder's rows: the radio form, the model panels' own controls, the mini status
// window's.
void AddRadioControlRoles();

// The faults, one line each: a control of a radio panel's form, or of the mini status window's,
// without a row, and an id whose rows disagree. Run after the modules are installed.
std::vector<std::string> ControlRoleFaults();
// The controls of the form `formId` (named `owner` in a fault) that no row names.
std::vector<std::string> ControlsWithoutRole(UINT formId, const std::string& owner);
