// The occupancy study's export: the quiet channels of the swept range, those busy less than a
// threshold share of the time, as a scan group of one bank and a roster that lists it.
#include "mfc/precompiled.h"

#include "scopes/AirTimeFrame.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/ddx.h"
#include "shell/rig.h"
#include "win/dialogs.h"

#include <algorithm>
#include <filesystem>
#include <memory>

// Turns the bins of an occupancy study into two files: a scan group whose single bank holds one
// channel for each quiet bin, and a scan list whose one slot names that group. OnExport fills in
// the file names from the study's title and runs the dialog; slider events keep the shown count
// current, and OnOK closes the dialog only when ExportGroup reports success. The dialog reads the
// view's bins and record in place, so the view must outlive it. The count and the export apply the
// same test to a bin.
BEGIN_EVENTSINK_MAP(CAirTimeExport, CDialog)
ON_EVENT(CAirTimeExport, IDC_ATX_THRESHOLD, slider::kEventPositionChange, OnThresholdChanged, VTS_NONE)
END_EVENTSINK_MAP()

namespace {

constexpr const char* kCreatedBy = "Created by Band Occupancy Scope";
// Checked against the shown count: 100 channels pass, 101 are refused.
constexpr unsigned kMostChannels = 100;
constexpr double kInitialThreshold = 10.0;
constexpr uint32_t kGroupObjectType = 53530002;

// The threshold is a share, not a percentage, and the comparison is strict: 5 busy of 100 events
// passes 0.1, 10 of 100 does not. A bin without events is left out, since nothing was measured
// there; this also keeps the division from meeting zero.
bool Qualifies(const PlotBin& bin, double threshold) {
    const double events = double(bin.busy) + bin.idle;
    return events > 0 && bin.busy / events < threshold;
}

// A replace question for an existing file; false unless the operator answered OK.
bool MayWrite(const std::string& path) {
    // The error_code overload reports a failed check as "not there" instead of throwing, so no
    // question is asked then and any trouble shows up when the file is saved.
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return true;
    MessageBeep(MB_ICONEXCLAMATION);
    return MessageBoxA(0, "This file exists, do you want to replace it?", path.c_str(),
                       MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK;
}

// Writes the object (the file record takes it) through its file record; false (after telling
// the operator) when it could not be written.
bool WriteFile(const std::string& path, Object* object) {
    File file;
    file.m_path = path;
    file.SetObject(object);
    const int status = file.Save();
    file.abandon();
    if (status == FILE_OK) return true;
    MessageBeep(MB_ICONASTERISK);
    MessageBoxA(0, ("The file " + path + " could not be written: " + FileStatusText(status) + ".").c_str(),
                "Export Failed", MB_OK | MB_ICONERROR);
    return false;
}

} // namespace

// Without a view the bins pointer is null; the count then shows 0 and ExportGroup refuses.
CAirTimeExport::CAirTimeExport(CAirTimeView* view, CAirTimeFrame* frame, CWnd* parent)
    : CDialog(IDD_AIR_TIME_EXPORT, parent), m_pView(view), m_pFrame(frame),
      m_pBins(view ? &view->m_bins : nullptr) {}

void CAirTimeExport::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // Controls are attached once, while the three texts below are moved on every exchange;
    // ExportGroup relies on that to fetch what was typed.
    const auto bind = [&](UINT id, CWnd& control) {
        if (!control.m_hWnd && GetDlgItem(int(id))) DDX_Control(dx, int(id), control);
    };
    bind(IDC_ATX_THRESHOLD, m_threshold);
    bind(IDC_ATX_CHANNEL_TOTAL, m_channelTotal);
    bind(IDC_ATX_CHANNEL_COUNT, m_channelCount);
    DDX_Text(dx, IDC_ATX_GROUP_FILE, m_groupFile);
    DDX_Text(dx, IDC_ATX_ROSTER_FILE, m_rosterFile);
    DDX_Text(dx, IDC_ATX_OBJECT_NAME, m_objectName);
}

BOOL CAirTimeExport::OnInitDialog() {
    // Must come first: the base class runs the data exchange that attaches the controls used
    // below.
    CDialog::OnInitDialog();
    if (m_pView) m_channelTotal.SetValue(long(m_pView->m_binCount));
    m_threshold.SetPositionMin(0);
    m_threshold.SetPositionMax(100);
    // Set after the limits and without raising an event, so the explicit count that follows is
    // what fills the read-outs.
    m_threshold.SetPositionNoEvent(kInitialThreshold);
    CountBelowThreshold();
    return TRUE;
}

unsigned CAirTimeExport::CountBelow(const std::vector<PlotBin>& bins, double percent) {
    const double threshold = percent / 100;
    return unsigned(
        std::count_if(bins.begin(), bins.end(), [&](const PlotBin& b) { return Qualifies(b, threshold); }));
}

void CAirTimeExport::OnThresholdChanged() {
    CountBelowThreshold();
}

void CAirTimeExport::CountBelowThreshold() {
    // The label drops the fraction while the count uses the full value: at 12.9 it reads "12 %"
    // but bins up to 12.9 percent are counted.
    const double percent = m_threshold.GetPosition();
    char text[32];
    std::snprintf(text, sizeof text, "%u %%", unsigned(percent));
    if (CWnd* label = GetDlgItem(int(IDC_ATX_THRESHOLD_TEXT))) label->SetWindowText(text);
    m_channelCount.SetValue(long(m_pBins ? CountBelow(*m_pBins, percent) : 0));
}

void CAirTimeExport::OnOK() {
    // A refused or failed export leaves the dialog open, so the operator can change the threshold
    // or the names and try again.
    if (ExportGroup() == 1) CDialog::OnOK();
}

int CAirTimeExport::ExportGroup() {
    UpdateData(TRUE);
    // Taken from the read-out, which CountBelowThreshold refreshes at the start and on each slider
    // event.
    const long count = m_channelCount.GetValue();
    if (count == 0) {
        MessageBeep(MB_ICONASTERISK);
        MessageBoxA(GetSafeHwnd(),
                    "There are no channels in this band that are below the selected occupancy threshold. "
                    "Increase the threshold or select another frequency range.",
                    "No Channels", MB_OK | MB_ICONERROR);
        return 0;
    }
    if (count > long(kMostChannels)) {
        MessageBeep(MB_ICONASTERISK);
        MessageBoxA(
            GetSafeHwnd(),
            "There are too many channels in this band that are below the selected occupancy threshold. "
            "Decrease the threshold or narrow the frequency range.",
            "Too Many Channels", MB_OK | MB_ICONERROR);
        return 0;
    }
    if (!m_pView || !m_pView->m_pRig || !m_pBins) return 0;
    Radio* radio = m_pView->TheRadio();
    if (!radio) return 0;
    // Without a name the files would be nameless hidden ones.
    const struct {
        UINT id;
        const CString* name;
        const char* what;
    } names[] = {{IDC_ATX_GROUP_FILE, &m_groupFile, "scan group"},
                 {IDC_ATX_ROSTER_FILE, &m_rosterFile, "scan list"}};
    for (const auto& field : names) {
        if (!SafeFileName(field.name->c_str()).empty()) continue;
        MessageBeep(MB_ICONASTERISK);
        MessageBoxA(GetSafeHwnd(), (std::string("Enter a file name for the ") + field.what + ".").c_str(),
                    "No File Name", MB_OK | MB_ICONERROR);
        if (CWnd* edit = GetDlgItem(int(field.id))) edit->SetFocus();
        return 0;
    }
    CScanApp* app = CScanApp::GetScanApp();
    // Typed names stay in the documents folder.
    const std::string groupPath = app->MakeDocPath(SafeFileName(m_groupFile.c_str()) + ".qwg");
    const std::string rosterPath = app->MakeDocPath(SafeFileName(m_rosterFile.c_str()) + ".qwm");
    // Both questions come before either file is written, so declining the second leaves the first
    // file untouched.
    if (!MayWrite(groupPath) || !MayWrite(rosterPath)) return 0;

    const std::string name = m_objectName.c_str();
    auto group = std::make_unique<Group>();
    group->m_radioType = m_pView->m_pRig->radio->type;
    group->m_name = name;
    group->m_info = kCreatedBy;
    auto* bank = new Bank;
    bank->m_bankNumber = radio->firstBank;
    bank->m_name = name;
    bank->m_info = kCreatedBy;
    group->AddObject(bank, 1);

    const double threshold = m_threshold.GetPosition() / 100;
    const scan_vfo_record& record = m_pView->Record();
    const std::vector<PlotBin>& bins = *m_pBins;
    for (unsigned i = 0; i < bins.size(); ++i) {
        if (!Qualifies(bins[i], threshold)) continue;
        auto* channel = new Chan;
        // The record supplies the common settings, so the channel's own number, frequency and
        // counters have to be set after it.
        channel->SetParm(&record);
        // Numbered by bin and not by how many were written: if only bins 2 and 5 qualify, they
        // become firstChannel + 2 and firstChannel + 5.
        channel->parm.channel_number = uint16_t(radio->firstChannel + i);
        // Bin i lies i steps above the lower edge: with an edge of 145000000 and a step of 12500,
        // bin 4 gives 145050000.
        channel->parm.frequency = record.low_limit + i * record.step;
        channel->parm.hit_limit = 0;
        channel->parm.lockout_counter = 0;
        const double events = double(bins[i].busy) + bins[i].idle;
        char label[48];
        // The percentage is cut, not rounded: 7 busy of 120 events is 5.83 and reads "Est. 5%
        // occupied". Qualifies has already ruled out zero events.
        std::snprintf(label, sizeof label, "Est. %u%% occupied", unsigned(bins[i].busy / events * 100));
        channel->m_name = label;
        channel->m_info = name;
        bank->AddObject(channel, 1);
    }
    // The group goes first because the roster refers to it; if this fails no roster is written. If
    // the roster fails later, the group file stays.
    if (!WriteFile(groupPath, group.release())) return 0;

    auto roster = std::make_unique<Roster>();
    roster->m_name = name;
    roster->m_info = kCreatedBy;
    auto* slot = new Slot;
    slot->m_enabled = 255;
    slot->m_typeCode = kGroupObjectType;
    slot->m_path = groupPath;
    roster->AddObject(slot, 1);
    if (!WriteFile(rosterPath, roster.release())) return 0;
    MessageBoxA(GetSafeHwnd(),
                ("The quiet channels were written to the scan group\n" + groupPath + "\nand the scan list\n" +
                 rosterPath)
                    .c_str(),
                "Export Complete", MB_OK | MB_ICONINFORMATION);
    return 1;
}

void CAirTimeBar::OnExport() {
    if (!m_pView || !m_pView->GetDocument()) return;
    CAirTimeExport dialog(m_pView, m_pFrame, this);
    std::string title;
    if (CSweepDoc* doc = m_pView->SweepDocument(); doc && doc->GetRange()) title = doc->GetRange()->m_name;
    // A study whose range was never edited has no name yet: it is the study of its edges.
    if (Radio* radio = m_pView->TheRadio(); title.empty() && radio) {
        const scan_vfo_record& record = m_pView->Record();
        title = CAirTimeView::RangeTitle(radio->FormatFreq(record.low_limit, m_pView->m_hfInMHz),
                                         radio->FormatFreq(record.high_limit, m_pView->m_hfInMHz));
    }
    // "145.0 to 146.0" becomes "145_0 to 146_0", so the only point left in the file name is the
    // one before the extension. Both files share this name and differ in ".qwg" and ".qwm".
    std::replace(title.begin(), title.end(), '.', '_');
    dialog.m_groupFile = title.c_str();
    dialog.m_rosterFile = title.c_str();
    dialog.DoModal();
}
