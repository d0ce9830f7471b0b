// The radio folder's install step.
#pragma once

#include "mfc/object.h"
#include "shell/app_classes.h"

#include <memory>
#include <string>

// Adds the radio window's resources (its forms, "Scan" bar, tool pane icons and redial wait),
// registers the Radio Control template, adds the seams of its panes and services to the class
// check and names the classes the radio window makes by name. Running it again changes nothing.
void InstallRadioWindows();

// The seam of a tab class the radio window makes by name and calls through `Role`: filled when
// the class is in the program and implements the role.
template <class Role> ServiceSlot PaneRole(const std::string& className, const std::string& role) {
    return ServiceSlot{className + " as " + role, "a tab of the radio window", [className] {
                           const CRuntimeClass* made = CRuntimeClass::FromName(className.c_str());
                           std::unique_ptr<CObject> pane(made ? made->CreateObject() : nullptr);
                           return dynamic_cast<Role*>(pane.get()) != nullptr;
                       }};
}
