// The scanner profile editor's windows join the program: its resources (the site selector's
// template and icon) and the classes created by name (the Files pane).
#pragma once

// Adds the folder's resources to the program's module and names the Files pane's class.
// Running it again changes nothing.
void InstallProfileEditorWindows();
