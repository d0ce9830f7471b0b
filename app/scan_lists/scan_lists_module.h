// The scan lists module: the scan-list tabs of the radio window (the roster list and its entry
// grid), which the radio window calls through their role (radio/radio_panes.h).
#pragma once

// Names the module's views for creation by class name and adds their resources.
void InstallScanListsWindows();
