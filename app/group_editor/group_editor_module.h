// The group editor module: the group file's editor window (template 30136) with its panes.
#pragma once

// Adds the editor's resources, registers its window kind and names its panes' classes.
void InstallGroupEditorWindows();
