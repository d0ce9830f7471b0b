/*
 * Builds two small dialog templates in code and runs the dialogs opened on them, which hand their
 * answers back in public members. The caller sets the prompt and hint before the dialog opens and
 * reads the name after OK. The system dialog reads its controls by hand when OK is pressed, while
 * the item dialog lets data exchange move its text. The templates have to be added to the resource
 * module before either dialog can be opened by its id.
 */
#include "mfc/precompiled.h"

#include "profile_editor/new_object_dialogs.h"

#include "mfc/controls.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/resources.h"
#include "profile_editor/object_tree_view.h"

IMPLEMENT_DYNAMIC(CNewSystem, CDialog)
IMPLEMENT_DYNAMIC(CNewItemName, CDialog)

namespace {

// The combo's item n stands for system kind n; the codes without a kind keep a line so the
// index still is the code.
constexpr int kSystemKindItems = 13;

DialogTemplate NewSystemTemplate() {
    DialogTemplate dialog{"New System", 0, 0, 220, 82};
    dialog.Add(dlg::LText("System type:", IDC_STATIC, 7, 9, 60, 8))
        .Add(dlg::ComboBox(IDC_NEW_SYSTEM_KIND, 70, 7, 143, 120, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP))
        .Add(dlg::LText("System name:", IDC_STATIC, 7, 29, 60, 8))
        .Add(dlg::EditText(IDC_NEW_OBJECT_NAME, 70, 27, 143, 14, ES_AUTOHSCROLL | WS_TABSTOP))
        .Add(dlg::LText("Each system in a profile must have a unique name.", IDC_STATIC, 7, 46, 206, 8))
        .Add(dlg::DefPushButton("OK", IDOK, 106, 61, 50, 14))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 163, 61, 50, 14));
    return dialog;
}

DialogTemplate NewItemNameTemplate() {
    DialogTemplate dialog{"New Item", 0, 0, 220, 82};
    dialog.Add(dlg::LText("", IDC_NEW_ITEM_PROMPT, 7, 7, 206, 10))
        .Add(dlg::EditText(IDC_NEW_OBJECT_NAME, 7, 20, 206, 14, ES_AUTOHSCROLL | WS_TABSTOP))
        .Add(dlg::LText("", IDC_NEW_ITEM_HINT, 7, 39, 206, 16))
        .Add(dlg::DefPushButton("OK", IDOK, 106, 61, 50, 14))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 163, 61, 50, 14));
    return dialog;
}

} // namespace

// ---- New system ----

CNewSystem::CNewSystem(CWnd* parent) : CDialog(IDD_NEW_SYSTEM, parent) {}

void CNewSystem::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
}

BOOL CNewSystem::OnInitDialog() {
    CDialog::OnInitDialog();
    if (auto* kinds = static_cast<CComboBox*>(GetDlgItem(int(IDC_NEW_SYSTEM_KIND)))) {
        // The combo is created without CBS_SORT, so AddString appends and the index matches the
        // kind: item 6 reads "EDACS", item 12 "P25". Kind 0 is "None" in the name table, hence the
        // separate text.
        for (int kind = 0; kind < kSystemKindItems; ++kind)
            kinds->AddString(kind == 0 ? "Conventional" : SystemKindName(unsigned(kind)));
        kinds->SetCurSel(0);
    }
    return TRUE;
}

void CNewSystem::OnOK() {
    auto* kinds = static_cast<CComboBox*>(GetDlgItem(int(IDC_NEW_SYSTEM_KIND)));
    const int selected = kinds ? kinds->GetCurSel() : 0;
    // GetCurSel gives -1 when nothing is selected; that, like a missing combo, becomes kind 0.
    m_systemKind = BYTE(selected < 0 ? 0 : selected);
    // Read before the base call, which ends the dialog.
    if (CWnd* name = GetDlgItem(int(IDC_NEW_OBJECT_NAME))) name->GetWindowText(m_name);
    CDialog::OnOK();
}

// ---- New item ----

CNewItemName::CNewItemName(CWnd* parent) : CDialog(IDD_NEW_ITEM_NAME, parent) {}

void CNewItemName::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // Runs towards the controls in OnInitDialog and back on OK. The prompt takes no part in it, so
    // OnInitDialog sets it separately.
    DDX_Text(dx, int(IDC_NEW_ITEM_HINT), m_hint);
    DDX_Text(dx, int(IDC_NEW_OBJECT_NAME), m_name);
}

BOOL CNewItemName::OnInitDialog() {
    CDialog::OnInitDialog();
    if (CWnd* prompt = GetDlgItem(int(IDC_NEW_ITEM_PROMPT))) prompt->SetWindowText(m_prompt);
    return TRUE;
}

void AddNewObjectDialogResources(CResourceModule& module) {
    module.AddDialog(IDD_NEW_SYSTEM, NewSystemTemplate());
    module.AddDialog(IDD_NEW_ITEM_NAME, NewItemNameTemplate());
}
