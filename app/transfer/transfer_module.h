// The memory transfer module: its dialog templates, icons and texts, and the radio window's
// upload command.
#pragma once

// Joins the module's resources to the chain and installs the radio window's upload hook.
// Calling it again changes nothing.
void InstallTransferWindows();
// The radio window's upload hook as the module installs it (a test that replaced it puts it back).
void InstallTransferUploadHook();
