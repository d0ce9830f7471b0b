// The scanner profile editor's windows join the program: its resources (the site selector's
// template and icon) and the classes created by name (the Files pane).
#pragma once

void InstallProfileEditorWindows();
