#include "mfc/precompiled.h"

#include "dravik/ui/list_chooser.h"

#include "mfc/ddx.h"
#include "mfc/refusal.h"
#include "win/dialogs.h"

DialogTemplate ListChooserTemplate(const char* caption, const char* prompt, UINT listId, int width,
                                   int height) {
    DialogTemplate t{caption, 0, 0, width, height};
    const int inner = width - 14;
    const int buttons = height - 20;
    t.Add(dlg::LText(prompt, IDC_STATIC, 7, 7, inner, 9))
        .Add(dlg::ListBox(listId, 7, 18, inner, buttons - 24,
                          LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP))
        .Add(dlg::DefPushButton("OK", IDOK, width / 2 - 57, buttons, 50, 14))
        .Add(dlg::PushButton("Cancel", IDCANCEL, width / 2 + 7, buttons, 50, 14));
    return t;
}

BEGIN_MESSAGE_MAP(CListChooser, CDialog)
ON_CONTROL_RANGE(LBN_DBLCLK, 0, 0xFFFF, OnListDoubleClick)
END_MESSAGE_MAP()

CListChooser::CListChooser(const DialogTemplate* dialogTemplate, CWnd* parent, UINT listId)
    : CDialog(dialogTemplate, parent), listId_(listId) {}

int CListChooser::AddLine(const char* text, DWORD_PTR value) {
    const int index = list_.AddString(text);
    list_.SetItemData(index, value);
    return index;
}

void CListChooser::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, listId_, list_);
}

BOOL CListChooser::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!list_.m_hWnd) return TRUE;
    const int highlighted = FillList();
    if (list_.GetCount() > 0)
        list_.SetCurSel(highlighted >= 0 && highlighted < list_.GetCount() ? highlighted : 0);
    return TRUE;
}

void CListChooser::OnOK() {
    const int index = list_.m_hWnd ? list_.GetCurSel() : -1;
    if (index < 0) {
        ShowRefusal("Nothing is chosen: pick a line of the list first", MB_ICONASTERISK);
        return;
    }
    chosen_ = list_.GetItemData(index);
    hasChoice_ = true;
    EndDialog(IDOK);
}

void CListChooser::OnListDoubleClick(UINT id) {
    if (id == listId_) OnOK();
}
