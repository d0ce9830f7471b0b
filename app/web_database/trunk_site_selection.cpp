/*
 * Fills the site list as the dialog opens: walks the system's sites, labels each from its tree
 * item, then shows the first without recording a choice.
 */
#include "mfc/precompiled.h"

#include "web_database/trunk_site_selection.h"

#include "dravik/profile_objects.h"
#include "mfc/controls.h"
#include "mfc/resources.h"
#include "mfc/tree_ctrl.h"

IMPLEMENT_DYNAMIC(CTrunkSiteSelection, CTrunkSiteSelector)

BOOL CTrunkSiteSelection::OnInitDialog() {
    CDialog::OnInitDialog();
    if (auto* icon = static_cast<CStatic*>(GetDlgItem(int(IDC_TRUNK_SITE_ICON))))
        icon->SetIcon(AfxLoadIcon(IDI_TRUNK_SITE));
    auto* sites = static_cast<CComboBox*>(GetDlgItem(int(IDC_TRUNK_SITE_LIST)));
    if (sites && m_system) {
        DWORD_PTR position = 0;
        for (Site* site = m_system->GetFirstSite(); site; site = m_system->GetNextSite()) {
            // A site without a tree item is labelled empty.
            const HTREEITEM item = static_cast<HTREEITEM>(site->m_treeItem);
            const CString label = m_tree && item ? m_tree->GetItemText(item) : CString();
            // AddString returns where the entry landed, so the position stays right even in a
            // sorted list.
            sites->SetItemData(sites->AddString(label), position++);
        }
    }
    m_selectedSite = -1;
    // Selecting from code sends no CBN_SELCHANGE, so m_selectedSite stays -1.
    if (sites) sites->SetCurSel(0);
    return TRUE;
}
