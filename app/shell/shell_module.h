// The shell's install step, and the program's own resource module that every app folder's
// install step fills.
#pragma once

class CResourceModule;
struct MenuItemResource;
struct MenuResource;

// The program's resources, searched before Engine's and the framework's; joins the resource
// chain on first use.
CResourceModule& VeltrimResources();
// The shell's resources (resources.cpp).
void AddShellResources(CResourceModule& m);
// The main menu's popup with that title, for a window's own menu bar to keep (an empty popup
// when the main menu has none).
MenuItemResource MainMenuPopup(const char* title);
// The main menu's File popup with Save and Save As, for the windows that edit a document: a
// save that failed can go elsewhere.
MenuItemResource DocumentFilePopup();
// The main menu with that File popup, for a document window that has no menu of its own.
MenuResource DocumentMainMenu();
// Adds the shell's resources, registers the Help window's template and names the shell's
// classes that others create by name. Running it again changes nothing.
void InstallShellWindows();
