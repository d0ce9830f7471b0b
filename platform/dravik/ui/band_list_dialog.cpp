#include "dravik/ui/band_list_dialog.h"

#include "dravik/band_select.h"
#include "dravik/frequency_format.h"
#include "mfc/ddx.h"
#include "win/dialogs.h"

#include <string>

namespace {

const DialogTemplate& BandListTemplate() {
    static const DialogTemplate dialog = [] {
        DialogTemplate t{"Select Band", 0, 0, 250, 206};
        t.Add(dlg::LText("Choose a band:", IDC_STATIC, 7, 7, 236, 9))
            .Add(dlg::ListBox(IDC_BAND_LIST, 7, 18, 236, 162,
                              LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP))
            .Add(dlg::DefPushButton("OK", IDOK, 68, 186, 50, 14))
            .Add(dlg::PushButton("Cancel", IDCANCEL, 132, 186, 50, 14));
        return t;
    }();
    return dialog;
}

std::string Trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(CBandListDialog, CDialog)
ON_LBN_DBLCLK(IDC_BAND_LIST, OnListDoubleClick)
END_MESSAGE_MAP()

CBandListDialog::CBandListDialog(CWnd* parent, DWORD frequency)
    : CDialog(&BandListTemplate(), parent), frequency_(frequency) {}

void CBandListDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_BAND_LIST, list_);
}

BOOL CBandListDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!list_.m_hWnd) return TRUE;
    const auto plan = BuiltInBandPlan();
    int highlighted = 0;
    for (size_t i = 0; i < plan.size(); ++i) {
        const BandPlanEntry& entry = plan[i];
        const std::string line = std::string(entry.name) + "  (" + Trimmed(format_frequency(entry.lower)) +
                                 " - " + Trimmed(format_frequency(entry.upper)) + ")";
        const int index = list_.AddString(line.c_str());
        list_.SetItemData(index, i);
        if (frequency_ >= entry.lower && frequency_ < entry.upper) highlighted = index;
    }
    if (list_.GetCount() > 0) list_.SetCurSel(highlighted);
    return TRUE;
}

void CBandListDialog::OnOK() {
    const int index = list_.m_hWnd ? list_.GetCurSel() : -1;
    if (index < 0) {
        MessageBeep(MB_ICONASTERISK);
        return;
    }
    selected_ = static_cast<int>(list_.GetItemData(index));
    EndDialog(IDOK);
}

void CBandListDialog::OnListDoubleClick() {
    OnOK();
}

int CBandSelect::SelectBand(scan_vfo_record& record) {
    CBandListDialog chooser(parent_, record.frequency);
    if (chooser.DoModal() != IDOK) return 0;
    const auto plan = BuiltInBandPlan();
    if (chooser.SelectedBand() < 0 || chooser.SelectedBand() >= int(plan.size())) return 0;
    const BandPlanEntry& entry = plan[chooser.SelectedBand()];
    record.frequency = entry.lower;
    record.low_limit = entry.lower;
    record.high_limit = entry.upper - 1;
    record.step = entry.step;
    record.modulation = entry.preferred;
    return 1;
}
