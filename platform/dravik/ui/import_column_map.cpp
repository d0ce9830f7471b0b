#include "mfc/precompiled.h"

#include "dravik/ui/import_column_map.h"

#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/resources.h"

BEGIN_MESSAGE_MAP(CImportColumnMap, CDialog)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_IMPORT_COLUMNS, OnLineChanged)
ON_CBN_SELCHANGE(IDC_IMPORT_TARGET, OnTargetChanged)
END_MESSAGE_MAP()

namespace {

void FillImportColumnMapResources(CResourceModule& module) {
    DialogTemplate dialog{"Import Column Mapping", 0, 0, 300, 196};
    dialog
        .Add(dlg::LText("Each column of the clipboard goes to the grid column shown beside it.", IDC_STATIC,
                        7, 7, 286, 9))
        .Add(dlg::Control("", IDC_IMPORT_COLUMNS, "SysListView32",
                          LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 7, 19, 286,
                          120))
        .Add(dlg::LText("Grid column for the selected clipboard column:", IDC_STATIC, 7, 147, 170, 9))
        .Add(dlg::ComboBox(IDC_IMPORT_TARGET, 180, 145, 113, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP))
        .Add(dlg::DefPushButton("OK", IDOK, 186, 175, 50, 14))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 243, 175, 50, 14));
    module.AddDialog(IDD_IMPORT_COLUMN_MAP, std::move(dialog));
}
ResourceModuleRegistration importColumnMapResources("Dravik import column map",
                                                    &FillImportColumnMapResources);

} // namespace

CImportColumnMap::CImportColumnMap(CWnd* parent) : CDialog(IDD_IMPORT_COLUMN_MAP, parent) {
    m_map.fill(-1);
}

CString CImportColumnMap::TargetText(int32_t fieldType) const {
    // The last grid column of that field type is the one the paste fills.
    for (size_t col = m_gridFieldTypes.size(); col-- > 0;)
        if (m_gridFieldTypes[col] == fieldType && fieldType >= 0)
            return col < m_gridHeadings.size() ? m_gridHeadings[col].c_str() : "";
    return "(none)";
}

void CImportColumnMap::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    if (GetDlgItem(int(IDC_IMPORT_COLUMNS)) && !lines_.m_hWnd)
        DDX_Control(dx, int(IDC_IMPORT_COLUMNS), lines_);
    if (GetDlgItem(int(IDC_IMPORT_TARGET)) && !target_.m_hWnd)
        DDX_Control(dx, int(IDC_IMPORT_TARGET), target_);
}

BOOL CImportColumnMap::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_caption.IsEmpty()) SetWindowText(m_caption);
    if (lines_.m_hWnd) {
        lines_.InsertColumn(0, "Column", LVCFMT_LEFT, 60);
        lines_.InsertColumn(1, "First line", LVCFMT_LEFT, 180);
        lines_.InsertColumn(2, "Goes to", LVCFMT_LEFT, 150);
        for (size_t col = 0; col < m_firstLine.size() && col < size_t(kImportColumnMapSize); ++col) {
            const int item = lines_.InsertItem(int(col), std::to_string(col + 1).c_str());
            lines_.SetItemText(item, 1, m_firstLine[col].c_str());
            lines_.SetItemText(item, 2, TargetText(m_map[col]));
        }
    }
    if (target_.m_hWnd) {
        target_.AddString("(none)");
        for (const std::string& heading : m_gridHeadings)
            target_.AddString(heading.c_str());
        target_.SetCurSel(0);
    }
    if (lines_.m_hWnd && lines_.GetItemCount() > 0)
        lines_.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return TRUE;
}

void CImportColumnMap::ChooseTarget(int line, int choice) {
    if (line < 0 || line >= int(m_firstLine.size()) || line >= kImportColumnMapSize) return;
    const int col = choice - 1;
    m_map[size_t(line)] = col >= 0 && col < int(m_gridFieldTypes.size()) ? m_gridFieldTypes[size_t(col)] : -1;
    if (lines_.m_hWnd) lines_.SetItemText(line, 2, TargetText(m_map[size_t(line)]));
}

void CImportColumnMap::OnLineChanged(NMHDR* header, LRESULT* result) {
    (void)header;
    *result = 0;
    if (!lines_.m_hWnd || !target_.m_hWnd) return;
    const int line = lines_.GetNextItem(-1, LVNI_SELECTED);
    if (line < 0 || line >= kImportColumnMapSize) return;
    int choice = 0;
    for (size_t col = m_gridFieldTypes.size(); col-- > 0 && choice == 0;)
        if (m_gridFieldTypes[col] == m_map[size_t(line)]) choice = int(col) + 1;
    target_.SetCurSel(choice);
}

void CImportColumnMap::OnTargetChanged() {
    if (!lines_.m_hWnd || !target_.m_hWnd) return;
    ChooseTarget(lines_.GetNextItem(-1, LVNI_SELECTED), target_.GetCurSel());
}
