#include "mfc/precompiled.h"

#include "dravik/ui/lock_map_edit.h"

#include "dravik/blob_layouts.h"
#include "dravik/group_objects.h"
#include "dravik/radio.h"
#include "dravik/roster_compile.h"
#include "dravik/ui/object_doc.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"

#include <algorithm>
#include <string>

namespace {

const DialogTemplate& LockMapTemplate() {
    static const DialogTemplate dialog = [] {
        DialogTemplate form{
            "Lock Out Map", 0, 0, 200, 220, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME};
        form.Add(dlg::LText("Checked frequencies are locked out:", IDC_STATIC, 7, 7, 186, 8))
            .Add(dlg::Control("", IDC_LOCK_MAP_LIST, "SysListView32", LVS_REPORT | WS_BORDER | WS_TABSTOP, 7,
                              18, 186, 172))
            .Add(dlg::DefPushButton("OK", IDOK, 88, 197, 50, 14))
            .Add(dlg::PushButton("Cancel", IDCANCEL, 143, 197, 50, 14));
        return form;
    }();
    return dialog;
}

uint32_t StepsOf(const Range& range) {
    const uint32_t steps =
        scan_maps::RangeSteps(range.parm.low_limit, range.parm.high_limit, range.parm.step);
    return scan_maps::MapSize(steps) ? steps : 0;
}

} // namespace

CLockMapEdit::CLockMapEdit(Range* range, const Radio* radio, CObjectDoc* document, CWnd* parent)
    : CDialog(&LockMapTemplate(), parent), range_(range), radio_(radio), document_(document) {}

std::vector<bool> CLockMapEdit::ReadMap(const Range& range) {
    const uint32_t steps = StepsOf(range);
    std::vector<bool> locked(steps, false);
    // The blob is read only: a missing map leaves every step open.
    const Blob* blob = scan_fetch_blob(const_cast<Range*>(&range), range_lockout_layout::kKind, 0, 0);
    if (!blob) return locked;
    for (uint32_t k = 0; k < steps; ++k)
        locked[k] = scan_maps::TestBit(blob->Data(), blob->Size(), k);
    return locked;
}

bool CLockMapEdit::WriteMap(Range& range, const std::vector<bool>& locked) {
    const uint32_t steps = StepsOf(range);
    if (steps == 0 || locked.size() != steps) return false;
    const uint32_t size = scan_maps::MapSize(steps);
    Blob* blob = scan_fetch_blob(&range, range_lockout_layout::kKind, 255, size);
    if (!blob) return false;
    std::fill(blob->m_data.begin(), blob->m_data.end(), uint8_t(0));
    for (uint32_t k = 0; k < steps; ++k)
        if (locked[k]) scan_maps::SetBit(blob->Data(), blob->Size(), k, true);
    return true;
}

BOOL CLockMapEdit::OnInitDialog() {
    CDialog::OnInitDialog();
    if (CWnd* list = GetDlgItem(IDC_LOCK_MAP_LIST)) m_list.SubclassWindow(list->m_hWnd);
    if (!m_list.m_hWnd || !range_) return TRUE;
    m_list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES);
    m_list.InsertColumn(0, "Frequency", LVCFMT_LEFT, 160);
    const std::vector<bool> locked = ReadMap(*range_);
    for (uint32_t k = 0; k < locked.size(); ++k) {
        const uint32_t hz = range_->parm.low_limit + k * range_->parm.step;
        std::string text = radio_ ? radio_->FormatFreq(hz, 1) : std::to_string(hz);
        text.erase(0, text.find_first_not_of(' '));
        const int item = m_list.InsertItem(int(k), text.c_str());
        m_list.SetCheck(item, locked[k] ? TRUE : FALSE);
    }
    return TRUE;
}

void CLockMapEdit::OnOK() {
    if (range_ && m_list.m_hWnd) {
        std::vector<bool> locked(size_t(m_list.GetItemCount()));
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            locked[size_t(i)] = m_list.GetCheck(i) != FALSE;
        if (WriteMap(*range_, locked) && document_) {
            document_->ShareUpdate(range_, nullptr, 0);
            document_->SetModifiedFlag(TRUE);
        }
    }
    CDialog::OnOK();
}
