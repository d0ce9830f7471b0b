// CTrunkSiteSelector: which one site of a trunked system a drop onto a bank keeps. The combo
// lists the system's sites ("name, information"); the first shows as current, yet OK without
// a change of choice answers -1: every site stays. The radio database's site selection uses
// the same template and icon.
#pragma once

#include "mfc/dialog.h"

class System;

inline constexpr UINT IDD_TRUNK_SITE_SELECTOR = 30142;
inline constexpr UINT IDI_TRUNK_SITE = 28362;
inline constexpr UINT IDC_TRUNK_SITE_LIST = 28253;
inline constexpr UINT IDC_TRUNK_SITE_ICON = 27552;

class CTrunkSiteSelector : public CDialog {
    DECLARE_DYNAMIC(CTrunkSiteSelector)
public:
    CTrunkSiteSelector(System* system, CWnd* parent);

    System* m_system;
    // The index (in site order) of the chosen site; -1 when the choice was not changed.
    int m_selectedSite = -1;

protected:
    BOOL OnInitDialog() override;
    void OnSelChangeSite();
    DECLARE_MESSAGE_MAP()
};
