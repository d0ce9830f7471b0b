// The memory transfer module: its dialog templates, icons and texts, and the radio window's
// upload command.
#pragma once

// Adds the module's resources to the program's and installs the radio window's upload.
// Calling it again changes nothing.
void InstallTransferWindows();
