// The trunking folder's install step.
#pragma once

// Adds the trunk-tracker panels' forms, key icons and tips, and names the panel classes the
// radio window's chooser makes by name. Running it again changes nothing.
void InstallTrunkingWindows();

// Enters the trunk trackers' and DMA scanners' panel controls in the table of control roles
// (radio/control_roles.h); part of the install step.
void AddTrunkingControlRoles();
