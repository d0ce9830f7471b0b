// CTrunkSiteSelection: which one site of a trunked system built from the radio database's
// result tree a drop onto a bank keeps. It lists the sites under the labels their items have
// in the tree; the entries carry the sites' positions. It shares the template, the icon and
// the choice handling of the profile editor's site selector, and like it answers -1 until the
// user picks an entry.
#pragma once

#include "profile_editor/trunk_site_selector.h"

class CTreeCtrl;

class CTrunkSiteSelection : public CTrunkSiteSelector {
    DECLARE_DYNAMIC(CTrunkSiteSelection)
public:
    explicit CTrunkSiteSelection(CWnd* parent = nullptr) : CTrunkSiteSelector(nullptr, parent) {}

    // Set by the caller before DoModal; neither is owned.
    CTreeCtrl* m_tree = nullptr;

protected:
    BOOL OnInitDialog() override;
};
