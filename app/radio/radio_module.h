// The radio folder's install step.
#pragma once

// Adds the radio window's resources (its forms, "Scan" bar, tool pane icons and redial wait),
// registers the Radio Control template and the pane operations of the decoder bar, the mini
// status window and the VFO pane, and names the classes the radio window makes by name.
// Running it again changes nothing.
void InstallRadioWindows();
