/*
 * Fills the combo from the system's sites when the dialog opens, tying each line to its place in
 * the walk, and copies that place into m_selectedSite when the user picks a line.
 */
#include "mfc/precompiled.h"

#include "profile_editor/trunk_site_selector.h"

#include "dravik/profile_objects.h"
#include "mfc/controls.h"
#include "mfc/resources.h"

IMPLEMENT_DYNAMIC(CTrunkSiteSelector, CDialog)

BEGIN_MESSAGE_MAP(CTrunkSiteSelector, CDialog)
ON_CBN_SELCHANGE(IDC_TRUNK_SITE_LIST, OnSelChangeSite)
END_MESSAGE_MAP()

CTrunkSiteSelector::CTrunkSiteSelector(System* system, CWnd* parent)
    : CDialog(IDD_TRUNK_SITE_SELECTOR, parent), m_system(system) {}

BOOL CTrunkSiteSelector::OnInitDialog() {
    CDialog::OnInitDialog();
    if (auto* icon = static_cast<CStatic*>(GetDlgItem(int(IDC_TRUNK_SITE_ICON))))
        icon->SetIcon(AfxLoadIcon(IDI_TRUNK_SITE));
    auto* sites = static_cast<CComboBox*>(GetDlgItem(int(IDC_TRUNK_SITE_LIST)));
    if (sites && m_system) {
        DWORD_PTR index = 0;
        for (Site* site = m_system->GetFirstSite(); site; site = m_system->GetNextSite()) {
            CString text;
            text.Format("%s, %s", site->m_name.c_str(), site->m_info.c_str());
            // The index travels as item data, so it holds even if the combo sorts its lines.
            sites->SetItemData(sites->AddString(text), index++);
        }
    }
    m_selectedSite = -1;
    // SetCurSel sends no selection notice, so m_selectedSite stays -1 until the user changes the
    // choice.
    if (sites) sites->SetCurSel(0);
    return TRUE;
}

void CTrunkSiteSelector::OnSelChangeSite() {
    auto* sites = static_cast<CComboBox*>(GetDlgItem(int(IDC_TRUNK_SITE_LIST)));
    const int current = sites ? sites->GetCurSel() : -1;
    if (current >= 0) m_selectedSite = int(sites->GetItemData(current));
}
