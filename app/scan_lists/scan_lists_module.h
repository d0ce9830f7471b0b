// The scan lists module: the scan-list tabs of the radio window (the roster list and its entry
// grid), reached through the radio window's pane operations and command hooks.
#pragma once

// Names the module's views for creation by class name and installs the radio window's
// scan-list hooks. Calling it again only sets the hooks again.
void InstallScanListsWindows();
