#include "mfc/precompiled.h"

#include "dravik/ui/band_list_dialog.h"

#include "dravik/band_select.h"
#include "dravik/frequency_format.h"

#include <string>

namespace {

const DialogTemplate& BandListTemplate() {
    static const DialogTemplate dialog =
        ListChooserTemplate("Select Band", "Choose a band:", IDC_BAND_LIST, 250, 206);
    return dialog;
}

std::string Trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

} // namespace

CBandListDialog::CBandListDialog(CWnd* parent, DWORD frequency)
    : CListChooser(&BandListTemplate(), parent, IDC_BAND_LIST), frequency_(frequency) {}

int CBandListDialog::FillList() {
    const auto plan = BuiltInBandPlan();
    int highlighted = 0;
    for (size_t i = 0; i < plan.size(); ++i) {
        const BandPlanEntry& entry = plan[i];
        const std::string line = std::string(entry.name) + "  (" + Trimmed(format_frequency(entry.lower)) +
                                 " - " + Trimmed(format_frequency(entry.upper)) + ")";
        const int index = AddLine(line.c_str(), i);
        if (frequency_ >= entry.lower && frequency_ < entry.upper) highlighted = index;
    }
    return highlighted;
}

int CBandSelect::SelectBand(scan_vfo_record& record) {
    CBandListDialog chooser(parent_, record.frequency);
    if (chooser.DoModal() != IDOK) return 0;
    const auto plan = BuiltInBandPlan();
    if (chooser.SelectedBand() < 0 || chooser.SelectedBand() >= int(plan.size())) return 0;
    const BandPlanEntry& entry = plan[chooser.SelectedBand()];
    record.frequency = entry.lower;
    // The band's edges, so a sweep spans the band itself: a hertz short made its span odd, and
    // every half-span shift of a scope then slipped a hertz.
    record.low_limit = entry.lower;
    record.high_limit = entry.upper;
    record.step = entry.step;
    record.modulation = entry.preferred;
    return 1;
}
