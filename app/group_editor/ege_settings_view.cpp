/*
 * Shows the radio's name, an architecture text and two check boxes, and passes the boxes on to the
 * object trees of the frame. The tree view stores both texts with SetTexts() before it calls
 * OnInitialUpdate(), which captions the label. A click reads the boxes through DoDataExchange()
 * and copies the value into the group tree and the files view, which keep flags of their own.
 */
#include "mfc/precompiled.h"

#include "group_editor/ege_settings_view.h"

#include "group_editor/ege_frame.h"
#include "group_editor/ege_tree_view.h"

#include "instruments/instrument_ctrl.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/resources.h"
#include "profile_editor/file_tree_view.h"

IMPLEMENT_DYNCREATE(CEGESettingsView, CEnhancedFormView)

BEGIN_MESSAGE_MAP(CEGESettingsView, CEnhancedFormView)
ON_WM_SIZE()
ON_BN_CLICKED(IDC_GROUP_SHOW_EMPTY, OnShowEmptyItems)
ON_BN_CLICKED(IDC_GROUP_SHOW_ASSISTANCE, OnShowActiveAssistance)
END_MESSAGE_MAP()

namespace {

constexpr int kRightMargin = 4;
constexpr int kPaneFrame = 16;

} // namespace

void AddGroupSettingsForm(CResourceModule& module) {
    DialogTemplate form{"", 0, 0, 140, 60};
    form.Add(dlg::Control("", IDC_GROUP_RADIO_LABEL, "TiLabel", 0, 4, 4, 132, 12))
        .Add(dlg::LText("", IDC_GROUP_ARCHITECTURE, 4, 19, 132, 9))
        .Add(dlg::CheckBox("Show empty items", IDC_GROUP_SHOW_EMPTY, 4, 32, 132, 10,
                           BS_AUTOCHECKBOX | WS_TABSTOP))
        .Add(dlg::CheckBox("Show active assistance", IDC_GROUP_SHOW_ASSISTANCE, 4, 45, 132, 10,
                           BS_AUTOCHECKBOX | WS_TABSTOP));
    module.AddDialog(IDD_GROUP_SETTINGS, std::move(form));
}

CEGESettingsView::CEGESettingsView() : CEnhancedFormView(IDD_GROUP_SETTINGS) {}
CEGESettingsView::~CEGESettingsView() = default;

void CEGESettingsView::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    // An MFC exchange raises an exception for a control the form lacks, so each one is tried only
    // after a lookup.
    if (GetDlgItem(int(IDC_GROUP_SHOW_ASSISTANCE)))
        DDX_Check(dx, int(IDC_GROUP_SHOW_ASSISTANCE), m_showActiveAssistance);
    if (GetDlgItem(int(IDC_GROUP_SHOW_EMPTY))) DDX_Check(dx, int(IDC_GROUP_SHOW_EMPTY), m_showEmptyItems);
    m_radioLabel = dynamic_cast<CiLabelX*>(GetDlgItem(int(IDC_GROUP_RADIO_LABEL)));
    if (GetDlgItem(int(IDC_GROUP_ARCHITECTURE))) DDX_Text(dx, int(IDC_GROUP_ARCHITECTURE), m_architecture);
}

// The pane's frame comes on top of the form, or the pane would scroll.
CSize CEGESettingsView::FormSize() {
    const CSize form = GetTotalSize();
    return CSize(form.cx + kPaneFrame, form.cy + kPaneFrame);
}

void CEGESettingsView::SetTexts(const char* architecture, const char* radioName) {
    m_architecture = architecture;
    m_radioName = radioName;
}

void CEGESettingsView::OnInitialUpdate() {
    CEnhancedFormView::OnInitialUpdate();
    if (m_radioLabel) m_radioLabel->SetCaption(m_radioName);
    CRect client;
    GetClientRect(&client);
    StretchTexts(client.Width());
}

void CEGESettingsView::OnSize(UINT type, int cx, int cy) {
    CEnhancedFormView::OnSize(type, cx, cy);
    StretchTexts(cx);
}

void CEGESettingsView::StretchTexts(int width) {
    // A size message can arrive before the first data exchange has found the label; there is
    // nothing to place then.
    if (!m_radioLabel || !m_radioLabel->m_hWnd) return;
    for (CWnd* control : {static_cast<CWnd*>(m_radioLabel), GetDlgItem(int(IDC_GROUP_ARCHITECTURE))}) {
        if (!control) continue;
        const CRect rect = ChildRect(control);
        const int right = width - kRightMargin;
        // With a width of 200 and a control at left 6, right is 196 and the control becomes 190
        // wide. A pane too narrow for a positive width leaves the control as it was.
        if (right > rect.left)
            control->MoveWindow(rect.left, rect.top, right - rect.left, rect.Height(), TRUE);
    }
}

void CEGESettingsView::OnShowEmptyItems() {
    UpdateData(TRUE);
    if (!m_frame) return;
    // Both flags are set before the rebuild, which reads the group tree's one. The files view gets
    // its flag but is not rebuilt here.
    if (m_frame->m_treeView) m_frame->m_treeView->m_showEmptyItems = m_showEmptyItems;
    if (m_frame->m_filesView) m_frame->m_filesView->m_showEmptyItems = m_showEmptyItems;
    if (m_frame->m_treeView) m_frame->m_treeView->RebuildTree();
}

void CEGESettingsView::OnShowActiveAssistance() {
    UpdateData(TRUE);
    if (!m_frame) return;
    if (m_frame->m_treeView) m_frame->m_treeView->m_showActiveAssistance = m_showActiveAssistance;
    if (m_frame->m_filesView) m_frame->m_filesView->m_showActiveAssistance = m_showActiveAssistance;
}
