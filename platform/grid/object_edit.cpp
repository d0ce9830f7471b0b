/*
 * Shows one object as a single-row grid inside a modal box. OnInitDialog lays the grid over a
 * hidden placeholder and loads the object into it; the grid then writes accepted edits straight to
 * the object, so OnOK has nothing to copy and only ends an open edit.
 */
#include "mfc/precompiled.h"

#include "grid/object_edit.h"

#include "dravik/object.h"
#include "mfc/dialog_template.h"

IMPLEMENT_DYNAMIC(CObjectEdit, CDialog)

namespace {

DialogTemplate ObjectEditTemplate() {
    DialogTemplate dialog("Properties", 0, 0, 372, 80);
    dialog.Add(dlg::LText("", IDC_OBJECT_EDIT_GRID, 7, 7, 358, 46));
    dialog.Add(dlg::DefPushButton("Close", IDOK, 315, 59, 50, 14));
    return dialog;
}

} // namespace

CObjectEdit::CObjectEdit(Object* object, const Radio* radio, CObjectDoc* document, CWnd* parent)
    : CDialog(&Template(), parent), object_(object), radio_(radio), document_(document) {}

CObjectEdit::~CObjectEdit() = default;

const DialogTemplate& CObjectEdit::Template() {
    static const DialogTemplate dialog = ObjectEditTemplate();
    return dialog;
}

BOOL CObjectEdit::OnInitDialog() {
    CDialog::OnInitDialog();
    if (object_) {
        const std::string kind = object_->descr();
        SetWindowText(
            (kind + " Properties" + (object_->m_name.empty() ? "" : " - " + object_->m_name)).c_str());
    }
    // The grid takes the place the template keeps for it.
    CRect place(0, 0, 300, 80);
    if (CWnd* placeholder = GetDlgItem(IDC_OBJECT_EDIT_GRID)) {
        placeholder->GetWindowRect(&place);
        // GetWindowRect answers in screen coordinates, while a child window is placed in its
        // parent's client coordinates.
        ScreenToClient(&place);
        placeholder->ShowWindow(SW_HIDE);
    }
    // The hidden placeholder keeps its own ID, so the grid takes the next one.
    if (m_grid.CreateGrid(WS_CHILD | WS_VISIBLE, place, this, IDC_OBJECT_EDIT_GRID + 1))
        m_grid.LoadObjectItself(object_, radio_, document_);
    return TRUE;
}

void CObjectEdit::OnOK() {
    // A text the grid refuses keeps the box open: closing would drop what the operator typed.
    if (!m_grid.FinishEdit()) return;
    CDialog::OnOK();
}
