// The memory transfer module: its dialog templates, icons and texts, and the radio window's
// upload command.
#pragma once

// Adds the module's resources to the program's and installs the radio window's upload hook.
void InstallTransferWindows();
// The radio window's upload hook as the module installs it (a test that replaced it puts it back).
void InstallTransferUploadHook();
