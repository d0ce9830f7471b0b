// The traffic analyzer's panel: the engine's history records folded into the statistics, the
// call log and the dBASE tables; the analyzer's state, pace and disk; the figures of the
// channel under the chart's pointer; and the operator's buttons, chart mode and squelch.
#include "mfc/precompiled.h"

#include "logs/TrafficView.h"

#include "logs/hist_log.h"
#include "logs/hist_view.h"
#include "logs/traffic_chart_view.h"

#include "dravik/group_objects.h"
#include "dravik/id_store.h"
#include "dravik/log_objects.h"
#include "dravik/position_time_format.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "engine/scan_api.h"
#include "mfc/common_controls.h"
#include "mfc/ddx.h"
#include "mfc/file_dialog.h"
#include "radio/RadioFrame.h"
#include "shell/rig.h"
#include "win/dialogs.h"
#include "win/file_kit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>

// Folds queued engine records into per-channel statistics that live in blobs of the scan list, so
// saving the document saves the counts. OnInitialUpdate must run first: it readies the document,
// settings, log and tables, then turns recording on. From there a history message drains the rig's
// queue through UpdateStatistics and CountRecord, while a timer drives RefreshStatus for the
// displays and the periodic save. m_settings is a working copy that SaveSettings writes back to
// its blob; SaveStatistics takes it on to disk. StopRecording and ResumeRecording bracket a close
// that may be called off, and ResetAll takes the engine down before it zeroes anything.
IMPLEMENT_DYNCREATE(CTrafficView, CEnhancedFormView)

BEGIN_MESSAGE_MAP(CTrafficView, CEnhancedFormView)
ON_WM_TIMER()
ON_COMMAND(IDC_TA_PAUSE, OnPauseButton)
ON_COMMAND(IDC_TA_RESUME, OnResumeButton)
ON_COMMAND(IDC_TA_LOG_SETTINGS, OnLogSettings)
ON_COMMAND(IDC_TA_RESET, ResetAll)
ON_COMMAND(IDC_TA_DETAIL_FILE, OnSelectDetailFile)
ON_NOTIFY_EX(TTN_NEEDTEXTA, 0, OnToolTipNotify)
ON_COMMAND(IDC_TA_SUMMARY_FILE, OnSelectSummaryFile)
ON_CBN_SELCHANGE(IDC_TA_CHART_MODE, OnChartModeChange)
ON_MESSAGE(WM_SCAN_HISTORY, UpdateStatistics)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CTrafficView, CEnhancedFormView)
ON_EVENT(CTrafficView, IDC_TA_SQUELCH, knob::kEventPositionChangeUser, OnSquelchChanging, VTS_NONE)
ON_EVENT(CTrafficView, IDC_TA_SQUELCH, knob::kEventMouseUp, OnSquelchRelease, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CTrafficView, IDC_TA_SQUELCH, knob::kEventReset, OnSquelchDefault, VTS_NONE)
END_EVENTSINK_MAP()

std::function<std::string(const std::string&, const std::string&)> CTrafficView::s_chooseFile;

namespace {

constexpr UINT_PTR kStatusTimer = 1;
// Twice a second is the pace of the displays, the log's own timer and the check whether a flush is
// due, since RefreshStatus does all three.
constexpr UINT kStatusPeriodMs = 500;
// The same engine mode as kHoldingMode in the frame's source; the two values have to stay equal,
// or the panel and the frame would disagree on when the engine holds.
constexpr BYTE kTrafficViewHoldingMode = 7;

bool IsChannelType(uint32_t type) {
    return type == OBJECT_TYPE_CHAN || type == OBJECT_TYPE_CHAN_ALT;
}

// The dialog structure keeps bare pointers to the folder and title texts, so both strings must
// live until DoModal returns. An empty result means the operator cancelled.
std::string ChooseWithDialog(const std::string& title, const std::string& current) {
    CFileDialog dialog(TRUE, ".DBF", current.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "DBase log files (*.dbf)|*.dbf|Database log files (*.dbf)|*.dbf||");
    const std::string folder = CScanApp::GetScanApp()->MakeDocPath("");
    dialog.m_ofn.lpstrInitialDir = folder.c_str();
    dialog.m_ofn.lpstrTitle = title.c_str();
    if (dialog.DoModal() != IDOK) return {};
    return dialog.GetPathName().c_str();
}

} // namespace

// ---- Channels of the scan list ----

uint32_t TrafficFrequencyOf(const Object* channel) {
    // A null channel fails both casts and gives 0, as does an object of another type. 0 therefore
    // means "no frequency" to ForEachTrafficChannel, and the saved table uses this same value to
    // tell whether a row still belongs to its channel.
    if (const auto* chan = dynamic_cast<const Chan*>(channel)) return chan->Frequency();
    if (const auto* range = dynamic_cast<const Range*>(channel)) return range->parm.frequency;
    return 0;
}

// The 255 asks for the block to be made when the channel has none, where OnSaveDocument passes 0
// to look without making one. Callers still test for null. The blob stays with the channel; nobody
// here frees it.
Blob* TrafficStatsBlob(Object* channel) {
    if (!channel) return nullptr;
    return scan_fetch_blob(channel, traffic_totals_layout::kKind, 255, traffic_totals_layout::kSize);
}

// Visits channels in list order with a position that can be worked out again after loading. Entry
// and place rise steadily, and OnOpenDocument relies on that: it walks the saved rows forward
// once, matching keys of entry * 65536 + place, so entry 2, place 3 is 131075. A change of order
// or counting here would make saved statistics miss their channels.
void ForEachTrafficChannelPlace(Roster* roster,
                                const std::function<void(uint16_t entry, uint16_t place, Object*)>& visit) {
    if (!roster) return;
    uint16_t entryIndex = 0, place = 0;
    // The place goes up only for an object that is visited, so skipped objects leave no gaps in
    // the numbering.
    const auto take = [&](Object* object, bool single) {
        if (!object) return;
        const uint32_t type = object->Type();
        // A range counts as a channel only when it is itself the list's entry; one found inside a
        // bank is passed over.
        if (!IsChannelType(type) && !(single && type == OBJECT_TYPE_RANGE)) return;
        visit(entryIndex, place++, object);
    };
    const auto bank = [&](Object* bankObject) {
        for (Object* channel : bankObject->List())
            take(channel, false);
    };
    for (Object* entry : roster->List()) {
        auto* slot = dynamic_cast<Slot*>(entry);
        // Places restart with each entry but run on through all banks of a group: two banks of 10
        // channels give places 0 to 19.
        place = 0;
        // An enabled entry may not have its object yet, so the walk loads it. If there is still
        // none afterwards, the entry is skipped below without an error.
        if (slot && slot->m_enabled == 255 && !slot->m_object) slot->Load(0);
        if (Object* object = slot && slot->m_enabled == 255 ? slot->m_object : nullptr) {
            if (object->Type() == OBJECT_TYPE_GROUP) {
                for (Object* child : object->List())
                    if (child->Type() == OBJECT_TYPE_BANK) bank(child);
            } else if (object->Type() == OBJECT_TYPE_BANK) {
                bank(object);
            } else {
                take(object, true);
            }
        }
        // Counted for disabled and empty entries too, so the index is the position in the list and
        // switching one entry off does not renumber those after it.
        ++entryIndex;
    }
}

// With withFrequency set, channels whose frequency is 0 are left out, as the summary lists want;
// ResetAll passes false so that their statistics are cleared as well.
void ForEachTrafficChannel(Roster* roster, bool withFrequency, const std::function<void(Object*)>& visit) {
    ForEachTrafficChannelPlace(roster, [&](uint16_t, uint16_t, Object* channel) {
        if (!withFrequency || TrafficFrequencyOf(channel) != 0) visit(channel);
    });
}

// ---- Panel ----

CTrafficView::CTrafficView() : CEnhancedFormView(IDD_TRAFFIC_PANEL) {
    // The flush interval is measured from here, so it runs from the panel's creation rather than
    // from time zero.
    m_lastFlush = scan_get_time(nullptr);
}

CTrafficView::~CTrafficView() = default;

// The controls are bound straight after the window exists, because OnInitialUpdate already writes
// to them.
BOOL CTrafficView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                          UINT id, CCreateContext* context) {
    if (!CEnhancedFormView::Create(className, windowName, style, rect, parent, id, context)) return FALSE;
    CDataExchange dx(this, FALSE);
    DoDataExchange(&dx);
    return TRUE;
}

void CTrafficView::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    // Safe to run repeatedly: a control that has its window is not attached a second time, and one
    // missing from the dialog is left unbound. That is why the rest of the panel asks GetSafeHwnd
    // before using many of its controls.
    const auto bind = [&](UINT id, CWnd& control) {
        if (!control.m_hWnd && GetDlgItem(int(id))) DDX_Control(dx, int(id), control);
    };
    bind(IDC_TA_RIG_NAME, m_rigName);
    bind(IDC_TA_STATE, m_state);
    bind(IDC_TA_SUMMARY_LAMP, m_summaryLamp);
    bind(IDC_TA_DETAIL_LAMP, m_detailLamp);
    bind(IDC_TA_LOGGING_LAMP, m_loggingLamp);
    bind(IDC_TA_TOTALS_LAMP, m_totalsLamp);
    bind(IDC_TA_PEAK_LAMP, m_peakLamp);
    bind(IDC_TA_CURRENT_LAMP, m_currentLamp);
    bind(IDC_TA_CYCLE_CLOCK, m_cycleClock);
    bind(IDC_TA_CHANNELS_PER_SECOND, m_channelsPerSecond);
    bind(IDC_TA_CYCLE_SECONDS, m_cycleSeconds);
    bind(IDC_TA_CHANNELS, m_channels);
    bind(IDC_TA_CYCLES, m_cycles);
    bind(IDC_TA_HOURS, m_hours);
    bind(IDC_TA_FREQUENCY, m_frequency);
    bind(IDC_TA_SIGNAL, m_signal);
    bind(IDC_TA_AIR_TIME, m_airTime);
    bind(IDC_TA_OCCUPANCY, m_occupancy);
    bind(IDC_TA_CALLS, m_calls);
    bind(IDC_TA_YEAR, m_year);
    bind(IDC_TA_MONTH, m_month);
    bind(IDC_TA_DAY, m_day);
    bind(IDC_TA_HOUR, m_hour);
    bind(IDC_TA_DISK, m_disk);
    bind(IDC_TA_CHART_MODE, m_chartMode);
    bind(IDC_TA_SQUELCH, m_squelch);
    // Buttons and kTrafficButtons are matched by index, here for the control and in
    // OnInitialUpdate for the icon, so the table needs an entry for each element of m_buttons.
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        bind(kTrafficButtons[i].control, m_buttons[i]);
}

CTrafficFrame* CTrafficView::Frame() const {
    return dynamic_cast<CTrafficFrame*>(const_cast<CTrafficView*>(this)->GetParentFrame());
}

// Asked anew by each user rather than stored; null when the view has no traffic frame or the frame
// has no rig yet.
Rig* CTrafficView::TheRig() const {
    CTrafficFrame* frame = Frame();
    return frame ? frame->m_pRig : nullptr;
}

CTrafficDoc* CTrafficView::TrafficDocument() const {
    return dynamic_cast<CTrafficDoc*>(const_cast<CTrafficView*>(this)->GetDocument());
}

Roster* CTrafficView::TheRoster() const {
    CTrafficDoc* doc = TrafficDocument();
    return doc ? doc->GetRoster() : nullptr;
}

// Reaches the blob in memory only. The file is written by SaveStatistics, so a change that must
// survive also needs the document marked modified or saved.
void CTrafficView::SaveSettings() {
    if (m_pSettings) WriteTrafficSettings(*m_pSettings, m_settings);
}

// The level function holds the bare rig pointer, so a scale is meant to be used at once and not
// kept beyond the rig.
TrafficSignalScale CTrafficView::SignalScale() const {
    Rig* rig = TheRig();
    TrafficSignalScale scale;
    if (!rig) return scale;
    scale.level = [rig](uint32_t sum, uint32_t count) {
        // The mean of the raw readings, with a count of 0 taking the sum as it is. The limit comes
        // before the cast to a byte: a sum of 2000 over 4 readings gives 500, which is held at 255
        // where the bare cast would wrap to 244.
        return int(rig->CalibratedSignal(BYTE(std::min<uint32_t>(count ? sum / count : sum, 255)), 1));
    };
    if (rig->radio) {
        scale.lowest = rig->radio->signalMinimum;
        scale.highest = rig->radio->signalMaximum;
    }
    return scale;
}

// The steps depend on each other: the document needs a list before settings can be fetched from
// it, the settings name the tables to open, and recording starts last. An early return leaves
// m_recording as it was, and with it off UpdateStatistics takes no records.
void CTrafficView::OnInitialUpdate() {
    CEnhancedFormView::OnInitialUpdate();
    Rig* rig = TheRig();
    CTrafficDoc* doc = TrafficDocument();
    if (!rig || !doc) return;
    CScanApp* app = CScanApp::GetScanApp();
    if (m_rigName.GetSafeHwnd()) m_rigName.SetWindowText(rig->name.c_str());
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].GetSafeHwnd()) m_buttons[i].SetIcon(CSize(32, 32), kTrafficButtons[i].icon);
    // The icon buttons say what they do only through their tips.
    EnableToolTips(TRUE);
    if (CWnd* frame = GetParentFrame()) frame->ShowWindow(SW_SHOW);

    if (m_squelch.GetSafeHwnd() && rig->radio) {
        const Radio& radio = *rig->radio;
        if (!(radio.controls & RADIO_CONTROL_SQUELCH)) {
            // A radio without a squelch control loses the knob and its caption. Later code finds
            // no window and skips the squelch, including the frame when it resumes scanning.
            m_squelch.DestroyWindow();
            if (CWnd* caption = GetDlgItem(int(IDC_TA_SQUELCH_CAPTION))) caption->DestroyWindow();
        } else {
            m_squelch.SetPositionMin(radio.receiverControls[CONTROL_SQUELCH].minimum);
            m_squelch.SetPositionMax(radio.receiverControls[CONTROL_SQUELCH].maximum);
            // Set without an event, so restoring the stored position is not taken for the operator
            // turning the knob. The radio gets the value when the frame starts the engine.
            m_squelch.SetPositionNoEvent(
                app->GetProfileIntA(rig->profileSection.c_str(), "Squelch", int(radio.squelchDefault)));
        }
    }

    if (!TheRoster()) {
        doc->OnNewDocument();
        // The scan-list tab showed the list before it existed: it shows the first entry now,
        // which the operator fills.
        CTrafficFrame* frame = Frame();
        if (auto* scanList = frame ? dynamic_cast<CScanListPane*>(frame->m_pScanListView) : nullptr)
            scanList->ShowListAgain();
    }
    if (doc->GetPathName().empty()) {
        // The rig's name names the file; a separator in it never reaches another folder.
        doc->SetPathName(app->MakeDocPath(SafeFileName(rig->name) + ".qwm").c_str(), FALSE);
        // Naming the document writes nothing. The flag makes the frame's first start, which saves
        // a modified document, put the file on disk.
        doc->SetModifiedFlag();
    }
    // After the path: naming the file titles the document after it.
    // The calibration mark is shown with the name, not part of it.
    doc->SetTitle(("Traffic Analyzer - " + rig->name).c_str());
    doc->SetTitleNote(rig->calibrated ? " [Calibrated]" : " [Uncalibrated]");
    // Asked again, since OnNewDocument above may just have created the list.
    Roster* roster = TheRoster();
    if (!roster) return;
    // Looked up with 0 first, so that a block which has to be made can be told from a stored one
    // and zeroed before it is read.
    m_pSettings = scan_fetch_blob(roster, traffic_state_layout::kKind, 0, traffic_state_layout::kSize);
    if (!m_pSettings) {
        // A fresh block starts at zero: no full scales, chart mode 0, recording off.
        m_pSettings = scan_fetch_blob(roster, traffic_state_layout::kKind, 255, traffic_state_layout::kSize);
        if (!m_pSettings) return;
        m_pSettings->m_data.assign(traffic_state_layout::kSize, 0);
    }
    m_settings = ReadTrafficSettings(*m_pSettings);
    if (m_chartMode.GetSafeHwnd()) {
        m_chartMode.ResetContent();
        // Items are added in mode order, so an item's index is the mode number; OnChartModeChange
        // relies on this when it casts the selection back.
        for (int mode = 0; mode < kTrafficChartModes; ++mode)
            m_chartMode.AddString(TrafficChartTitle(uint8_t(mode)).c_str());
        m_chartMode.SetCurSel(m_settings.chartMode);
    }
    app->WriteProfileStringA(rig->profileSection.c_str(), kTrafficDocumentKey, doc->GetPathName().c_str());

    m_pLog = std::make_unique<CHistLog>(IDD_LOG_SETTINGS, nullptr);
    m_pLog->Start(rig->name.c_str());
    m_pLog->m_title = rig->name + " Traffic Analyzer Call Logging";
    for (CiLedRectangleX* lamp : {&m_totalsLamp, &m_peakLamp, &m_currentLamp})
        SetLamp(*lamp, false);
    m_summaryLamp.SetLedCaption("Summary");
    m_detailLamp.SetLedCaption("Detail");
    m_loggingLamp.SetLedCaption("Calls");
    m_totalsLamp.SetLedCaption("Total");
    m_peakLamp.SetLedCaption("Peak");
    m_currentLamp.SetLedCaption("Hour");
    OpenDetailDatabase();
    OpenSummaryDatabase();
    // Set only after the log and both tables are opened: records that came earlier wait in the
    // rig's history and are not counted without being logged.
    m_recording = true;
    SetTimer(kStatusTimer, kStatusPeriodMs, nullptr);
}

void CTrafficView::SetLamp(CiLedRectangleX& lamp, bool on) {
    if (lamp.GetSafeHwnd()) lamp.SetActive(on ? TRUE : FALSE);
}

// ---- The history drain ----

LRESULT CTrafficView::UpdateStatistics(WPARAM, LPARAM) {
    Rig* rig = TheRig();
    // Stopped, the statistics were saved: what comes now waits in the rig's history for
    // recording to take up again, rather than change what was saved or reopen the tables.
    if (!rig || !m_recording) return 0;
    scan_history_record record{};
    // One message may stand for many records, so the queue is emptied until GetHistory returns
    // something other than 0. Without settings the records are still taken out, but not counted.
    while (rig->GetHistory(&record) == 0)
        if (Settings()) CountRecord(record);
    // CountRecord raises the full scales in the working copy only; one write after the drain
    // covers all its records.
    SaveSettings();
    return 0;
}

// Takes one record through all its destinations. The order matters: the statistics are folded
// first, then the full scales raised from the new totals, then the lists, the summary table and
// the chart shown from the same updated figures.
void CTrafficView::CountRecord(const scan_history_record& record) {
    Roster* roster = TheRoster();
    CTrafficFrame* frame = Frame();
    Rig* rig = TheRig();
    if (!roster || !frame || !rig) return;
    // The tag leads back to the object in the list. A record whose tag finds nothing there is
    // dropped without a trace in the statistics.
    Object* channel = roster->TagToObject(uint32_t(record.tag));
    if (!channel) return;
    Object* user = scan_format_user_details(channel, roster, &record.id, nullptr, nullptr);
    // From here on only channels count; a record of another object ends before the document is
    // marked modified or anything is logged.
    if (!IsChannelType(channel->Type())) return;
    if (CTrafficDoc* doc = TrafficDocument()) doc->SetModifiedFlag();
    Blob* blob = TrafficStatsBlob(channel);
    if (!blob) return;
    TrafficChannelStats stats = ReadTrafficStats(*blob);

    if (m_pLog) {
        scan_history_record entry = record; // the binary writer marks its copy
        m_pLog->LogEntry(CScanApp::GetScanApp()->ApplicationLabel(), rig, entry, channel->m_name);
    }
    // The detail table gets this record before the test for an empty one below, whereas the
    // summary table is written only after it.
    WriteDetailRecord(channel, record);
    FoldTrafficRecord(stats, record);
    // Tells which full scale the new totals pushed up. If the current chart mode is drawn against
    // it, all bars change height, so the whole chart is repainted and not just this channel's bar.
    const FullScaleRaise raise = RaiseFullScales(m_settings, stats.totals);
    WriteTrafficStats(*blob, stats);
    CTrafficChartView* chart = frame->m_pChartView;
    if (chart && chart->GetSafeHwnd() && ChartModeRepaintsFor(m_settings.chartMode, raise))
        chart->Invalidate(TRUE);

    // Both must be 0 to stop here: a record with no air time but 3 observations still updates the
    // lists, history and summary. A record that stops has already been folded, logged and offered
    // to the detail table.
    if (record.air_ms == 0 && record.obs_count == 0) return;
    if (frame->m_pTotalsList) frame->m_pTotalsList->UpdateRow(rig, channel, stats.totals);
    if (frame->m_pPeakList) frame->m_pPeakList->UpdateRow(rig, channel, stats.peak);
    if (frame->m_pCurrentList) frame->m_pCurrentList->UpdateRow(rig, channel, stats.current);
    if (frame->m_pHistView && frame->m_pHistView->GetSafeHwnd())
        frame->m_pHistView->AddEntry(record, channel, user, rig);
    WriteSummaryRecord(channel, stats);
    if (chart && chart->GetSafeHwnd()) {
        if (const int x = chart->BarLeftOf(channel)) {
            // The bar's place is in chart coordinates and the rectangle in window ones: a bar at
            // 500 with the chart scrolled by 200 is repainted from 300. A place of 0 counts as not
            // found and repaints everything.
            const int left = x - chart->GetScrollPosition().x;
            CRect bar(left, 0, left + chart->m_row.barWidth, chart->m_plotHeight);
            chart->InvalidateRect(&bar, FALSE);
        } else {
            chart->Invalidate(TRUE);
        }
    }
    // Keeps the figures on the panel live while the pointer rests on this channel.
    if (channel == m_pShownChannel) ShowChannelStatistics(channel, &stats);
}

// ---- dBASE files ----

void CTrafficView::OpenDetailDatabase() {
    // A copy, not a reference, because opening can change the path it is given. The settings are
    // written back only when it did.
    const std::string before = m_settings.detailPath;
    m_detail.Open(m_settings.detailPath);
    if (m_settings.detailPath != before) SaveSettings();
}

void CTrafficView::OpenSummaryDatabase() {
    const std::string before = m_settings.summaryPath;
    m_summary.Open(m_settings.summaryPath);
    if (m_settings.summaryPath != before) SaveSettings();
}

void CTrafficView::WriteDetailRecord(Object* channel, const scan_history_record& record) {
    Rig* rig = TheRig();
    if (!channel || !rig) return;
    m_detail.WriteDetail(m_settings.detailPath, rig->name, channel->m_name, record, SignalScale());
}

void CTrafficView::WriteSummaryRecord(Object* channel, const TrafficChannelStats& stats) {
    Rig* rig = TheRig();
    if (!channel || !rig) return;
    m_summary.WriteSummary(m_settings.summaryPath, rig->name, channel->m_name, TrafficFrequencyOf(channel),
                           stats, SignalScale());
}

void CTrafficView::OnSelectDetailFile() {
    SelectFile(true);
}

void CTrafficView::OnSelectSummaryFile() {
    SelectFile(false);
}

// Asks until the operator gives an acceptable name or cancels. Cancelling changes nothing, so the
// present table stays in use.
void CTrafficView::SelectFile(bool detail) {
    if (!Settings()) return;
    const std::string title =
        detail ? "Select Traffic Detail Database File" : "Select Traffic Summary Database File";
    // A chooser put into s_chooseFile replaces the dialog; left empty, the dialog is used.
    const auto choose = s_chooseFile ? s_chooseFile : ChooseWithDialog;
    for (;;) {
        const std::string path = choose(title, detail ? m_settings.detailPath : m_settings.summaryPath);
        if (path.empty()) return;
        if (IsTrafficFileName83(path)) {
            (detail ? m_settings.detailPath : m_settings.summaryPath) = path;
            // The new path is in the settings before the old table is closed and the next opened,
            // as opening takes its path from there. The settings are part of the document, hence
            // the modified flag.
            SaveSettings();
            if (CTrafficDoc* doc = TrafficDocument()) doc->SetModifiedFlag();
            if (detail) {
                CloseDetailDatabase();
                OpenDetailDatabase();
            } else {
                CloseSummaryDatabase();
                OpenSummaryDatabase();
            }
            return;
        }
        MessageBeep(MB_ICONINFORMATION);
        MessageBoxA(m_hWnd, "Database file names are restricted to 8.3 style for compatibility reasons.",
                    "Invalid File Name", MB_OK | MB_ICONERROR);
    }
}

// Writes without asking. False means there is no path or the write failed;
// CTrafficDoc::SaveModified then finds the document still modified and puts the usual question.
bool CTrafficView::SaveStatistics() {
    CTrafficDoc* doc = TrafficDocument();
    if (!doc || doc->GetPathName().empty()) return false;
    // The settings blob belongs to the list that is about to be written, so it has to be brought
    // up to date first.
    SaveSettings();
    return doc->OnSaveDocument(doc->GetPathName().c_str()) != FALSE;
}

void CTrafficView::StopRecording() {
    if (!m_recording) return;
    // Cleared before anything is closed, so a history message handled from here on is turned away
    // by UpdateStatistics. A second call does nothing.
    m_recording = false;
    if (m_pLog) m_pLog->Stop();
    CloseDetailDatabase();
    CloseSummaryDatabase();
}

// The reverse of StopRecording, with the flag set last, once log and tables are open again.
// Records held back meanwhile are counted when the next history message drains the queue.
void CTrafficView::ResumeRecording() {
    if (m_recording) return;
    if (Rig* rig = TheRig(); rig && m_pLog) m_pLog->Start(rig->name.c_str());
    OpenDetailDatabase();
    OpenSummaryDatabase();
    m_recording = true;
}

// ---- Reset ----

void CTrafficView::ResetAll() {
    MessageBeep(MB_ICONINFORMATION);
    if (MessageBoxA(
            m_hWnd,
            "Warning, this function will erase all recorded data files. Use this function to start the "
            "Traffic Analyzer from a zero baseline. The summary, detail and log files will be erase. "
            "Press OK to proceed, CANCEL to abort.",
            "Reset all Data?", MB_OKCANCEL | MB_ICONERROR) != IDOK)
        return;
    CTrafficFrame* frame = Frame();
    if (!frame || !Settings()) return;
    frame->SendMessage(WM_COMMAND, ID_PAUSE_SCANNING, 0);
    // The engine is gone before any figure is cleared; otherwise records could still arrive and be
    // folded into half-reset statistics. Both calls return only when their work is done, as
    // SendMessage waits for the handler.
    frame->DestroyEngineAndWait();
    // The paths come from the document: only a file that is one of the analyzer's tables goes.
    CloseDetailDatabase();
    // Closed first, because Windows does not normally delete a file that is held open. The path
    // setting stays, so recording goes on under the same name.
    if (!m_settings.detailPath.empty() && IsTrafficTable(m_settings.detailPath, TrafficTableKind::Detail))
        RemoveFile(m_settings.detailPath);
    CloseSummaryDatabase();
    if (!m_settings.summaryPath.empty() && IsTrafficTable(m_settings.summaryPath, TrafficTableKind::Summary))
        RemoveFile(m_settings.summaryPath);
    if (m_pLog) m_pLog->Erase();
    if (frame->m_pHistView && frame->m_pHistView->GetSafeHwnd()) frame->m_pHistView->DeleteAllItems();
    ForEachTrafficChannel(TheRoster(), false, [](Object* channel) {
        if (Blob* blob = TrafficStatsBlob(channel)) blob->m_data.assign(traffic_totals_layout::kSize, 0);
    });
    // Full scales only ever rise while counting, so without this the fresh, small counts would be
    // drawn against the old maximum.
    m_settings.mostCalls = 0;
    m_settings.mostAirTime = 0;
    SaveSettings();
    RefreshSummaryLists();
    frame->SendMessage(WM_COMMAND, ID_RESUME_SCANNING, 0);
    // Marked after the resume, which may itself save the document and so clear an earlier mark.
    if (CTrafficDoc* doc = TrafficDocument()) doc->SetModifiedFlag();
}

// ---- Panel figures ----

void CTrafficView::ShowChannelStatistics(Object* channel, const TrafficChannelStats* stats) {
    // No channel under the pointer: the lamps go dark, but the numeric displays keep their last
    // values.
    if (!channel || !stats) {
        m_pShownChannel = nullptr;
        for (CiLedRectangleX* lamp : {&m_totalsLamp, &m_peakLamp, &m_currentLamp})
            SetLamp(*lamp, false);
        return;
    }
    m_pShownChannel = channel;
    const TrafficPeriodKind kind = PeriodOfChartMode(m_settings.chartMode);
    const TrafficPeriod& period = PeriodOf(*stats, kind);
    SetLamp(m_totalsLamp, kind == TrafficPeriodKind::Totals);
    SetLamp(m_peakLamp, kind == TrafficPeriodKind::Peak);
    SetLamp(m_currentLamp, kind == TrafficPeriodKind::Current);
    const TrafficSignalScale scale = SignalScale();
    if (m_signal.GetSafeHwnd()) m_signal.SetValue(TrafficLevel(scale, period.signalSum, period.observations));
    // Milliseconds to seconds: 12500 shows as 12.5.
    if (m_airTime.GetSafeHwnd()) m_airTime.SetValue(period.airTime / 1000.0);
    if (m_calls.GetSafeHwnd()) m_calls.SetValue(long(period.calls));
    // Totals span all hours and have no single starting hour, so in that mode occupancy and date
    // are left as they were.
    if (kind != TrafficPeriodKind::Totals) {
        if (m_occupancy.GetSafeHwnd()) m_occupancy.SetValue(OccupancyMilli(period) / 1000.0);
        const std::tm* local = SafeLocalTime(std::time_t(period.start));
        // A start time that cannot be converted falls back to zeros, shown as year 0, month 1, day
        // 0, hour 0.
        const std::tm start = local ? *local : std::tm{};
        if (m_day.GetSafeHwnd()) m_day.SetValue(start.tm_mday);
        if (m_hour.GetSafeHwnd()) m_hour.SetValue(start.tm_hour);
        // Two digits: a tm_year of 124 is 2024 and shows as 24.
        if (m_year.GetSafeHwnd()) m_year.SetValue((start.tm_year + 1900) % 100);
        if (m_month.GetSafeHwnd()) m_month.SetValue(start.tm_mon + 1);
    }
    // Hertz to megahertz: 162550000 shows as 162.55.
    if (m_frequency.GetSafeHwnd()) m_frequency.SetValue(TrafficFrequencyOf(channel) / 1'000'000.0);
}

// Rebuilds the three lists from the stored statistics, leaving out channels without a frequency.
// CountRecord afterwards keeps single rows current, so this is needed only for the first filling
// and after a reset.
void CTrafficView::RefreshSummaryLists() {
    CTrafficFrame* frame = Frame();
    if (!frame) return;
    CTrafficSummaryView* lists[] = {frame->m_pTotalsList, frame->m_pPeakList, frame->m_pCurrentList};
    for (CTrafficSummaryView* list : lists)
        if (list && list->GetSafeHwnd()) list->GetListCtrl().DeleteAllItems();
    Rig* rig = TheRig();
    ForEachTrafficChannel(TheRoster(), true, [&](Object* channel) {
        Blob* blob = TrafficStatsBlob(channel);
        if (!blob) return;
        const TrafficChannelStats stats = ReadTrafficStats(*blob);
        if (lists[0]) lists[0]->UpdateRow(rig, channel, stats.totals);
        if (lists[1]) lists[1]->UpdateRow(rig, channel, stats.peak);
        if (lists[2]) lists[2]->UpdateRow(rig, channel, stats.current);
    });
    m_listsFilled = 255;
}

void CTrafficView::OnTimer(UINT_PTR id) {
    CEnhancedFormView::OnTimer(id);
    if (id == kStatusTimer) RefreshStatus();
}

void CTrafficView::RefreshStatus() {
    if (!m_state.GetSafeHwnd()) return;
    // Ahead of the engine check, so the log gets its timer even when no status can be read. The
    // displays and the flush below do need a status and are skipped without one.
    if (m_pLog) m_pLog->OnTimer();
    Rig* rig = TheRig();
    CTrafficFrame* frame = Frame();
    auto engine = std::make_unique<scan_engine>();
    if (!rig || !frame || rig->EngineStatus(engine.get()) != 0) return;

    const uint32_t now = scan_get_time(nullptr);
    // At intervals the tables are closed and the document saved, so a crash loses only what was
    // counted since the last time.
    if (TrafficFlushDue(now, m_lastFlush)) {
        CloseDetailDatabase();
        CloseSummaryDatabase();
        SaveStatistics();
    }

    const TrafficStateLamp lamp = StateLampOf(engine->hold, engine->mode);
    m_state.SetActiveColor(lamp.color);
    m_state.SetLedCaption(lamp.caption);
    if (engine->hold == 0 && engine->mode != kTrafficViewHoldingMode) {
        // The clock shows when the pass count last changed, so it stands still while the engine is
        // paused or holding.
        if (engine->period_passes != m_lastCycles) {
            if (const std::tm* local = SafeLocalTime(std::time_t(now)); local && m_cycleClock.GetSafeHwnd())
                m_cycleClock.SetTime(local->tm_hour, local->tm_min, local->tm_sec);
            m_lastCycles = engine->period_passes;
        }
        // Happens once, at the first tick that finds the engine running; RefreshSummaryLists sets
        // the flag.
        if (!m_listsFilled) RefreshSummaryLists();
    }
    m_state.SetActive(TRUE);

    SetLamp(m_detailLamp, m_detail.IsOpen());
    SetLamp(m_summaryLamp, m_summary.IsOpen());
    bool logging = false;
    if (m_pLog)
        for (const LogOutput& output : m_pLog->m_outputs)
            logging = logging || output.on;
    SetLamp(m_loggingLamp, logging);

    if (m_cycles.GetSafeHwnd()) m_cycles.SetValue(long(engine->period_passes));
    if (m_channels.GetSafeHwnd()) m_channels.SetValue(long(frame->m_channelCount));
    // Less than a millisecond per step would divide by zero: the display keeps its value.
    if (const uint32_t rate = ChannelsPerSecond(engine->step_time_sum, engine->step_count);
        rate && m_channelsPerSecond.GetSafeHwnd())
        m_channelsPerSecond.SetValue(rate);
    if (m_cycleSeconds.GetSafeHwnd()) m_cycleSeconds.SetValue(engine->last_pass_ms / 1000.0);
    // Whole hours since the engine was started: 7300 seconds show as 2. The comparison keeps a
    // clock set back from wrapping the unsigned difference into a huge number.
    if (frame->m_startTime && m_hours.GetSafeHwnd() && now >= frame->m_startTime)
        m_hours.SetValue(long((now - frame->m_startTime) / 3600));
    if (m_disk.GetSafeHwnd()) {
        std::error_code error;
        // With the error argument an unreachable folder does not throw; the display then shows 0.
        const auto space = std::filesystem::space(CScanApp::GetScanApp()->MakeDocPath(""), error);
        uint64_t percent = 0;
        // Multiplied before dividing, as whole-number division would otherwise give 0 for any disk
        // not completely full. 500 units with 125 free give 37500 / 500 = 75.
        if (!error && space.capacity != 0) percent = (space.capacity - space.free) * 100 / space.capacity;
        m_disk.SetValue(double(percent));
    }
}

void CTrafficView::SetChartMode(uint8_t mode) {
    if (!Settings()) return;
    m_settings.chartMode = mode;
    SaveSettings();
    if (CTrafficDoc* doc = TrafficDocument()) doc->SetModifiedFlag();
    if (CTrafficFrame* frame = Frame(); frame && frame->m_pChartView && frame->m_pChartView->GetSafeHwnd())
        frame->m_pChartView->Invalidate(TRUE);
}

// ---- Buttons, chart mode and squelch ----

void CTrafficView::OnPauseButton() {
    // Sent, not posted, so the frame has finished pausing, its wait for the cycle included, before
    // the focus moves to Resume.
    if (CTrafficFrame* frame = Frame()) frame->SendMessage(WM_COMMAND, ID_PAUSE_SCANNING, 0);
    if (CWnd* resume = GetDlgItem(int(IDC_TA_RESUME))) resume->SetFocus();
}

void CTrafficView::OnResumeButton() {
    if (CTrafficFrame* frame = Frame()) frame->SendMessage(WM_COMMAND, ID_RESUME_SCANNING, 0);
    if (CWnd* resume = GetDlgItem(int(IDC_TA_RESUME))) resume->SetFocus();
}

void CTrafficView::OnLogSettings() {
    if (m_pLog) m_pLog->Settings();
    if (CWnd* resume = GetDlgItem(int(IDC_TA_RESUME))) resume->SetFocus();
}

void CTrafficView::OnChartModeChange() {
    // No selection is -1, which the cast would turn into mode 255.
    if (m_chartMode.GetSafeHwnd() && m_chartMode.GetCurSel() >= 0)
        SetChartMode(uint8_t(m_chartMode.GetCurSel()));
}

// Sends the knob's position to the radio and, with store set, remembers it. The position is kept
// in the knob's own units, not the raw ones, because OnInitialUpdate puts it straight back on the
// knob.
void CTrafficView::ApplySquelch(bool store) {
    Rig* rig = TheRig();
    if (!rig || !rig->radio || !m_squelch.GetSafeHwnd()) return;
    // Rounds to the nearest whole step: 4.4 becomes 4 and 4.5 becomes 5.
    const double position = std::floor(m_squelch.GetPosition() + 0.5);
    const WORD raw = rig->radio->SquelchRadioToRaw(position);
    rig->SetSquelch(raw & 0xFF);
    if (store) CScanApp::GetScanApp()->WriteProfileInt(rig->profileSection.c_str(), "Squelch", int(position));
}

void CTrafficView::OnSquelchChanging() {
    // While the knob is turning the radio follows, but the profile is written only on release.
    ApplySquelch(false);
}

void CTrafficView::OnSquelchRelease(short, short, long, long) {
    ApplySquelch(true);
}

void CTrafficView::OnSquelchDefault() {
    Rig* rig = TheRig();
    if (rig && rig->radio && m_squelch.GetSafeHwnd())
        m_squelch.SetPositionNoEvent(rig->radio->squelchDefault);
    ApplySquelch(true);
}

// ---- Tool tips ----

std::string CTrafficView::ToolTipText(UINT id) const {
    switch (id) {
    case IDC_TA_TOTALS_LAMP:
        return "Indicates data is total over all hours.";
    case IDC_TA_PEAK_LAMP:
        return "Indicates data corresponds to the peak hour.";
    case IDC_TA_CURRENT_LAMP:
        return "Indicates data corresponds to the current hour.";
    case IDC_TA_CALLS:
        return "Call count of channel under mouse cursor.";
    case IDC_TA_FREQUENCY:
        return "Frequency of channel under mouse cursor.";
    case IDC_TA_YEAR:
    case IDC_TA_HOUR:
    case IDC_TA_DAY:
    case IDC_TA_MONTH:
        return "Selected hour of channel under mouse cursor (YY/MM/DD/HH).";
    case IDC_TA_SUMMARY_LAMP:
        return m_settings.summaryPath.empty() ? "Summary data recording is off." : m_settings.summaryPath;
    case IDC_TA_DETAIL_LAMP:
        return m_settings.detailPath.empty() ? "Detail data recording is off." : m_settings.detailPath;
    case IDC_TA_LOG_SETTINGS:
        return "Select call logging files.";
    case IDC_TA_LOGGING_LAMP:
        // The tip buffer holds 80 characters with its terminator.
        return ("Call " + (m_pLog ? m_pLog->StatusText() : std::string())).substr(0, 79);
    case IDC_TA_CHART_MODE:
        return "Selects chart display mode.";
    case IDC_TA_DISK: {
        const std::string folder = CScanApp::GetScanApp()->MakeDocPath("");
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char above 127 can be.
        const char drive = char(std::toupper(folder.empty() ? '/' : static_cast<unsigned char>(folder[0])));
        char text[64];
        std::snprintf(text, sizeof text, "Disk %c: %u%% full.", drive,
                      m_disk.GetSafeHwnd() ? unsigned(m_disk.GetValue()) : 0u);
        return text;
    }
    case IDC_TA_OCCUPANCY:
        return "Calculated occupancy of channel under mouse cursor in Erlangs.";
    case IDC_TA_STATE:
        return "Indicates analyzer operating state.";
    case IDC_TA_AIR_TIME:
        return "Air time of channel under mouse cursor.";
    case IDC_TA_SIGNAL:
        return "Signal strength of channel under mouse cursor.";
    case IDC_TA_RESUME:
        return "Resume scanning.";
    case IDC_TA_PAUSE:
        return "Pause scanning.";
    case IDC_TA_RESET:
        return "Reset all data.";
    case IDC_TA_DETAIL_FILE:
        return "Select traffic detail database file.";
    case IDC_TA_SUMMARY_FILE:
        return "Select traffic summary database file.";
    default:
        break;
    }
    // Controls without a text of their own take the string resource that has the control's number.
    CString text;
    text.LoadString(id);
    return text.c_str();
}

BOOL CTrafficView::OnToolTipNotify(UINT, NMHDR* header, LRESULT* result) {
    return AnswerToolTipRequest(header, result, [this](UINT control) { return ToolTipText(control); });
}
