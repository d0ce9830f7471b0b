// The spectrum scopes: the RF spectrum analyzer (window kind 27299) and the pieces the
// band scope and the occupancy scopes share (the sweep record's fields, the scope rig rule,
// the sweep arithmetic).
#pragma once

// Adds the scopes' forms, registers their window kinds and names their classes. Calling it
// again changes nothing.
void InstallScopesWindows();
