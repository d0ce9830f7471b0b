// The radio window's tabs as the operator sees them, for tests that look into a pane the
// window reaches through no role (or reaches only through its role).
#pragma once

#include "radio/RadioFrame.h"
#include "shell/tab_view_container.h"

#include <vector>

// The window's tabs of class `Pane`, left to right.
template <class Pane> std::vector<Pane*> TabsOf(CRadioFrame& frame) {
    std::vector<Pane*> found;
    CTabViewContainer& tabs = frame.GetTabContainer();
    for (int i = 0; i < tabs.GetViewCount(); ++i)
        if (auto* pane = dynamic_cast<Pane*>(tabs.GetView(i))) found.push_back(pane);
    return found;
}

// The first of them (null: none).
template <class Pane> Pane* TabOf(CRadioFrame& frame) {
    const std::vector<Pane*> found = TabsOf<Pane>(frame);
    return found.empty() ? nullptr : found.front();
}
