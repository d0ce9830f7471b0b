// The radio database client's part of the program: the System Builder window and its
// dialogs.
#pragma once

// Adds the folder's forms (29217, 29818, 29832) to the program's resources, registers the
// System Builder's template (29217) and names its view among the classes created by name.
// Running it again changes nothing.
void InstallWebDatabaseWindows();
