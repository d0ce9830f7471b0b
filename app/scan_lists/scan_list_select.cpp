/*
 * Lets the operator pick a roster file from the documents folder and change the picture a roster
 * carries. OnInitDialog reads each roster into a row of name, info and relative path, with its
 * icon index as the item's data. A click sets m_selected, which the icon change works on, and
 * m_path, which the caller reads after DoModal returns IDOK. The icon dialog borrows this dialog's
 * image list and hands back an index into it.
 */
#include "mfc/precompiled.h"

#include "scan_lists/scan_list_select.h"

#include "shell/shell_module.h"

#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/controls.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/refusal.h"
#include "mfc/resources.h"
#include "win/dialogs.h"

#include <filesystem>
#include <memory>
#include <system_error>

IMPLEMENT_DYNAMIC(CScanListSelect, CDialog)
IMPLEMENT_DYNAMIC(CIconChange, CDialog)

BEGIN_MESSAGE_MAP(CScanListSelect, CDialog)
ON_NOTIFY(NM_CLICK, IDC_SCAN_LIST_FILES, OnClickList)
ON_NOTIFY(NM_DBLCLK, IDC_SCAN_LIST_FILES, OnDoubleClickList)
ON_COMMAND(ID_SCAN_LIST_CHANGE_ICON, OnChangeIcon)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CIconChange, CDialog)
ON_NOTIFY(UDN_DELTAPOS, IDC_ICON_SPIN, OnDeltaPos)
END_MESSAGE_MAP()

namespace {

// The application object has to exist before this dialog is used, since every path here is
// resolved through it.
CScanApp& App() {
    return *CScanApp::GetScanApp();
}

// The icon shown for icon number `number` (no icons: icon 0).
int IconIndex(uint32_t number, int count) {
    // Wraps a number beyond the pictures at hand: 14 with 12 pictures shows picture 2. The count
    // is tested first because a remainder by 0 is undefined, and the unsigned remainder keeps
    // large numbers from turning negative.
    return count > 0 ? int(number % uint32_t(count)) : 0;
}

} // namespace

CScanListSelect::CScanListSelect(CWnd* parent) : CDialog(IDD_SCAN_LIST_SELECT, parent) {}

void CScanListSelect::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SCAN_LIST_FILES, m_list);
}

BOOL CScanListSelect::OnInitDialog() {
    // The base call runs DoDataExchange, which ties m_list to its control; the list calls below
    // need that.
    CDialog::OnInitDialog();
    m_list.SetExtendedStyle(LVS_EX_GRIDLINES);
    m_list.InsertColumn(0, "Name", LVCFMT_LEFT, 100);
    m_list.InsertColumn(1, "Info", LVCFMT_LEFT, 100);
    m_list.InsertColumn(2, "Path", LVCFMT_LEFT, 100);
    m_images.Create(32, 32, ILC_COLOR32 | ILC_MASK, 10, 10);
    // Pictures are numbered in the order they load, so an icon that fails to load moves the later
    // ones down by one.
    for (UINT id = IDI_SCAN_LIST_FIRST; id <= IDI_SCAN_LIST_LAST; ++id)
        if (HICON icon = AfxLoadIcon(id)) m_images.Add(icon);
    m_list.SetImageList(&m_images, LVSIL_NORMAL);

    // The file name is a dummy; it is there to learn which folder documents resolve to.
    const std::filesystem::path folder = std::filesystem::path(App().MakeDocPath("x.qws")).parent_path();
    std::error_code error;
    // With the error code given, a folder that cannot be opened yields no items instead of an
    // exception.
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        // The extension is compared with its case, so a file ending in .QWS is not listed.
        if (item.is_directory(error) || item.path().extension() != ".qws") continue;
        const std::string path = item.path().string();
        auto file = std::make_unique<File>(path, 0);
        file->abandon(); // only looked at
        auto* roster = dynamic_cast<Roster*>(file->GetObject());
        if (!roster) continue;
        const std::string relative = App().RemoveDocPath(path);
        const int icon = IconIndex(roster->IconNumber(), m_images.GetImageCount());
        // A roster without a name is listed under its relative path. The texts below go to the
        // index InsertItem returns.
        const int index = m_list.InsertItem(
            m_list.GetItemCount(), roster->m_name.empty() ? relative.c_str() : roster->m_name.c_str(), icon);
        m_list.SetItemText(index, 1, roster->m_info.c_str());
        m_list.SetItemText(index, 2, relative.c_str());
        m_list.SetItemData(index, DWORD_PTR(icon));
    }
    return TRUE;
}

void CScanListSelect::OnClickList(NMHDR* header, LRESULT* result) {
    const auto* activate = reinterpret_cast<NMITEMACTIVATE*>(header);
    // iItem is -1 for a click beside the rows, which clears the selection and so disables the icon
    // change.
    const int item = activate ? activate->iItem : -1;
    if (item < 0 || item >= m_list.GetItemCount()) {
        m_selected = -1;
        ShowRefusal("No scan list there: click the line of a list to choose it");
    } else {
        m_selected = item;
        m_path = m_list.GetItemText(item, 2);
    }
    if (result) *result = 0;
}

void CScanListSelect::OnDoubleClickList(NMHDR*, LRESULT* result) {
    // Relies on the first click of the pair having set m_path through OnClickList. OnOK refuses
    // when there is none.
    OnOK();
    if (result) *result = 0;
}

void CScanListSelect::OnOK() {
    // An empty path would open nothing and leave the radio without its list.
    if (m_path.empty()) {
        ShowRefusal("Choose a scan list first, or press Cancel");
        return;
    }
    CDialog::OnOK();
}

// Returns the chosen index, or -1 when cancelled; indexes start at 0, so the two cannot be
// confused.
int CScanListSelect::ChooseIcon(int icon) {
    CIconChange dialog(this);
    dialog.m_pImages = &m_images;
    dialog.m_icon = icon;
    return dialog.DoModal() == IDOK ? dialog.m_icon : -1;
}

void CScanListSelect::OnChangeIcon() {
    if (m_selected < 0 || m_selected >= m_list.GetItemCount()) return;
    const int icon = ChooseIcon(int(m_list.GetItemData(m_selected)));
    if (icon < 0) return;
    // The row holds the path relative to the documents folder, so it is made full again before
    // opening.
    const std::string path = App().MakeDocPath(std::string(m_list.GetItemText(m_selected, 2)));
    File file(path, 0);
    auto* roster = dynamic_cast<Roster*>(file.GetObject());
    if (!roster) {
        file.abandon();
        // A file can open without error and still hold no roster. Its status is FILE_OK then, so
        // the wrong kind is reported in its place.
        ReportFileFailure("Cannot open", path, file.Status() == FILE_OK ? FILE_WRONG_KIND : file.Status());
        return;
    }
    // The index is stored as the icon number. IconIndex gives the same index back as long as the
    // number of pictures does not shrink to it or below.
    roster->SetIconNumber(uint32_t(icon));
    file.SetModified();
    // The list keeps showing the icon the file holds.
    if (SaveAndReport(file) != FILE_OK) return;
    m_list.SetItemImage(m_selected, icon);
    m_list.SetItemData(m_selected, DWORD_PTR(icon));
}

// ---- Icon change ----

CIconChange::CIconChange(CWnd* parent) : CDialog(IDD_ICON_CHANGE, parent) {}

BOOL CIconChange::OnInitDialog() {
    ShowIcon();
    return CDialog::OnInitDialog();
}

void CIconChange::ShowIcon() {
    auto* shown = dynamic_cast<CStatic*>(GetDlgItem(IDC_ICON_SHOWN));
    // m_pImages belongs to the calling dialog, which sets it and a valid m_icon before DoModal.
    // Without pictures the template's own icon stays.
    if (shown && m_pImages && m_pImages->GetImageCount() > 0) shown->SetIcon(m_pImages->ExtractIcon(m_icon));
}

void CIconChange::OnDeltaPos(NMHDR* header, LRESULT* result) {
    const auto* step = reinterpret_cast<NMUPDOWN*>(header);
    const int count = m_pImages ? m_pImages->GetImageCount() : 0;
    if (count > 0 && step) {
        // A positive step goes back one picture, a negative one forward, whatever its size. The
        // ends join: with 12 pictures, back from 0 gives 11 and forward from 11 gives 0.
        m_icon += step->iDelta >= 0 ? -1 : 1;
        if (m_icon < 0) m_icon = count - 1;
        if (m_icon >= count) m_icon = 0;
        ShowIcon();
    }
    if (result) *result = 0; // the spin keeps its own position
}

// ---- Resources ----

void AddScanListSelectResources() {
    // The scan-list pictures are the program's shared ones (other windows show some of them).
    CResourceModule& m = VeltrimResources();
    // The control ids here have to match those in DoDataExchange and the message maps, or the list
    // is not bound and its clicks go unhandled.
    DialogTemplate select{"Select Scan List", 0, 0, 320, 180};
    select
        .Add(dlg::Control("", IDC_SCAN_LIST_FILES, "SysListView32",
                          LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 7, 7, 306,
                          146))
        .Add(dlg::PushButton("Change &Icon...", ID_SCAN_LIST_CHANGE_ICON, 7, 159, 70, 14))
        .Add(dlg::DefPushButton("OK", IDOK, 206, 159, 50, 14))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 263, 159, 50, 14));
    m.AddDialog(IDD_SCAN_LIST_SELECT, select);
    DialogTemplate change{"Change Icon", 0, 0, 130, 62};
    change.Add(dlg::Icon(IDI_SCAN_LIST_FIRST, IDC_ICON_SHOWN, 20, 10, 21, 20))
        .Add(dlg::Control("", IDC_ICON_SPIN, "msctls_updown32", UDS_ARROWKEYS, 50, 12, 12, 18))
        .Add(dlg::DefPushButton("OK", IDOK, 7, 41, 50, 14))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 73, 41, 50, 14));
    m.AddDialog(IDD_ICON_CHANGE, change);
}
