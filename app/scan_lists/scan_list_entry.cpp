/*
 * Lets the operator pick one file for a roster entry, or none, and hands the choice back in m_path
 * and m_kind. List clicks, the browse buttons and Clear set both members and then call Show, which
 * copies them into the two text fields. Leaving with OK runs DoDataExchange, which reads the
 * fields back, so the fields and the members have to agree before then. AddScanListEntryResources
 * registers the dialog template under the id that the constructor passes to CDialog.
 */
#include "mfc/precompiled.h"

#include "scan_lists/scan_list_entry.h"

#include "shell/shell_module.h"

#include "dravik/scan_app.h"
#include "mfc/controls.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/file_dialog.h"
#include "mfc/resources.h"

#include <QListWidget>

IMPLEMENT_DYNAMIC(CScanListEntry, CDialog)

BEGIN_MESSAGE_MAP(CScanListEntry, CDialog)
ON_CONTROL(LBN_SELCHANGE, IDC_ENTRY_GROUPS, OnSelectGroup)
ON_CONTROL(LBN_SELCHANGE, IDC_ENTRY_RANGES, OnSelectRange)
ON_CONTROL(LBN_SELCHANGE, IDC_ENTRY_CHANNELS, OnSelectChannel)
ON_CONTROL(LBN_DBLCLK, IDC_ENTRY_GROUPS, OnDoubleClickList)
ON_CONTROL(LBN_DBLCLK, IDC_ENTRY_RANGES, OnDoubleClickList)
ON_CONTROL(LBN_DBLCLK, IDC_ENTRY_CHANNELS, OnDoubleClickList)
ON_EN_SETFOCUS(IDC_ENTRY_KIND, OnKindFocus)
ON_BN_CLICKED(IDC_ENTRY_CLEAR, OnClear)
ON_BN_CLICKED(IDC_ENTRY_BROWSE_CHANNEL, OnBrowseChannel)
ON_BN_CLICKED(IDC_ENTRY_BROWSE_GROUP, OnBrowseGroup)
ON_BN_CLICKED(IDC_ENTRY_BROWSE_RANGE, OnBrowseRange)
END_MESSAGE_MAP()

namespace {
// The three lists act as one choice: TakeSelection walks this table to clear the lists that were
// not clicked.
constexpr UINT kLists[] = {IDC_ENTRY_GROUPS, IDC_ENTRY_RANGES, IDC_ENTRY_CHANNELS};

// A name longer than its list is wide is cut at the list's edge: its tip shows it whole.
void TipWholeNames(CWnd* control) {
    // A missing control, or one that is not backed by a QListWidget, gives null and is passed
    // over.
    auto* list = control ? qobject_cast<QListWidget*>(control->GetWidget()) : nullptr;
    if (!list) return;
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setToolTip(list->item(i)->text());
}
} // namespace

CScanListEntry::CScanListEntry(CWnd* parent) : CDialog(IDD_SCAN_LIST_ENTRY_DIALOG, parent) {}

// The path field can be typed in, so on OK m_path may hold a name that came from no list. The kind
// field is read-only and comes back as Show last wrote it.
void CScanListEntry::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_ENTRY_PATH, m_path);
    DDX_Text(dx, IDC_ENTRY_KIND, m_kind);
}

BOOL CScanListEntry::OnInitDialog() {
    CDialog::OnInitDialog();
    DlgDirList(m_groupFolder, IDC_ENTRY_GROUPS, IDC_ENTRY_FOLDER, DDL_READWRITE);
    if (m_groupsOnly) {
        CWnd* groups = GetDlgItem(IDC_ENTRY_GROUPS);
        CWnd* folder = GetDlgItem(IDC_ENTRY_FOLDER);
        if (groups && folder) {
            // GetWindowRect answers in screen coordinates while MoveWindow wants the dialog's own,
            // so the list's rectangle is converted first. The folder line lends only its width,
            // which no conversion changes. In template units the group list grows from 130 to 406
            // wide and keeps its left edge.
            CRect list, wide;
            groups->GetWindowRect(&list);
            folder->GetWindowRect(&wide);
            ScreenToClient(&list);
            groups->MoveWindow(list.left, list.top, wide.Width(), list.Height());
        }
        for (UINT id : {IDC_ENTRY_RANGES, IDC_ENTRY_RANGES_LABEL, IDC_ENTRY_BROWSE_RANGE})
            if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
    } else {
        DlgDirList(m_rangeFolder, IDC_ENTRY_RANGES, IDC_ENTRY_FOLDER, DDL_READWRITE);
    }
    // The tips are set on the items present now, so this has to follow the DlgDirList calls that
    // fill the lists.
    for (UINT id : kLists)
        TipWholeNames(GetDlgItem(id));
    return TRUE;
}

void CScanListEntry::Show() {
    SetDlgItemText(IDC_ENTRY_PATH, m_path.c_str());
    SetDlgItemText(IDC_ENTRY_KIND, m_kind.c_str());
}

void CScanListEntry::TakeSelection(UINT listId, const char* kind) {
    auto* list = dynamic_cast<CListBox*>(GetDlgItem(listId));
    // No selection is reported as a negative index. Returning here keeps the earlier choice, and
    // also ends the call should clearing another list below raise a selection change.
    if (!list || list->GetCurSel() < 0) return;
    // The name keeps its case: file names on this system are case-sensitive.
    m_path = list->GetText(list->GetCurSel());
    m_kind = kind;
    Show();
    for (UINT other : kLists)
        if (other != listId)
            if (auto* box = dynamic_cast<CListBox*>(GetDlgItem(other))) box->SetCurSel(-1);
}

// The empty path is what makes the grid empty the entry. "Empty" is also the text the grid shows
// for an entry without an object, so clearing an entry that is already empty compares as unchanged
// there.
void CScanListEntry::OnClear() {
    m_path.clear();
    m_kind = "Empty";
    Show();
}

void CScanListEntry::Browse(const char* pattern, const char* filter, const char* title, const char* kind) {
    const std::string start = CScanApp::GetScanApp() ? CScanApp::GetScanApp()->MakeDocPath(pattern) : pattern;
    CFileDialog dialog(TRUE, nullptr, start.c_str(),
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT, filter, this);
    dialog.m_ofn.lpstrTitle = title;
    // Cancelling leaves m_path, m_kind and the fields as they were.
    if (dialog.DoModal() != IDOK) return;
    m_path = dialog.GetPathName();
    m_kind = kind;
    Show();
}

void CScanListEntry::OnBrowseChannel() {
    Browse("*.qwc", "Channels (*.qwc)|*.qwc||", "Select Channel", "Channel");
}

void CScanListEntry::OnBrowseGroup() {
    Browse("*.qwg", "Scan groups (*.qwg)|*.qwg||", "Select Group", "Group");
}

void CScanListEntry::OnBrowseRange() {
    Browse("*.qwr", "Search ranges (*.qwr)|*.qwr||", "Select Search Range", "Search Range");
}

void AddScanListEntryResources() {
    // Each list is as wide as the names the program gives the files it makes for a radio
    // ("<radio>_<sample>.qwg").
    DialogTemplate dialog{"Scan List Entry", 0, 0, 420, 186};
    // Three columns of 130 units with gaps of 8 start at 7, 145 and 283 (7 + 130 + 8 = 145), and
    // the last ends at 413, which leaves the same margin of 7 in a width of 420. A wider list has
    // to move the columns after it, with their labels and buttons.
    dialog.Add(dlg::LText("", IDC_ENTRY_FOLDER, 7, 7, 406, 8))
        .Add(dlg::LText("Groups:", 27642, 7, 20, 130, 8))
        .Add(dlg::ListBox(IDC_ENTRY_GROUPS, 7, 30, 130, 90, LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER))
        .Add(dlg::LText("Search ranges:", IDC_ENTRY_RANGES_LABEL, 145, 20, 130, 8))
        .Add(dlg::ListBox(IDC_ENTRY_RANGES, 145, 30, 130, 90, LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER))
        .Add(dlg::LText("Channels:", 27644, 283, 20, 130, 8))
        .Add(dlg::ListBox(IDC_ENTRY_CHANNELS, 283, 30, 130, 90,
                          LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER))
        .Add(dlg::PushButton("Group...", IDC_ENTRY_BROWSE_GROUP, 7, 124, 130, 14))
        .Add(dlg::PushButton("Search Range...", IDC_ENTRY_BROWSE_RANGE, 145, 124, 130, 14))
        .Add(dlg::PushButton("Channel...", IDC_ENTRY_BROWSE_CHANNEL, 283, 124, 130, 14))
        .Add(dlg::LText("File:", 27643, 7, 146, 30, 8))
        .Add(dlg::EditText(IDC_ENTRY_PATH, 40, 144, 235, 12))
        .Add(dlg::EditText(IDC_ENTRY_KIND, 283, 144, 130, 12, ES_READONLY))
        .Add(dlg::PushButton("Clear", IDC_ENTRY_CLEAR, 7, 165, 50, 14))
        .Add(dlg::DefPushButton("OK", IDOK, 306, 165, 50, 14))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 363, 165, 50, 14));
    VeltrimResources().AddDialog(IDD_SCAN_LIST_ENTRY_DIALOG, dialog);
}
