// The traffic analyzer's frame, document and cycle wait: the rig, the window's panes, and the
// measurement engine started, reloaded, paused and resumed on the rig.
#include "mfc/precompiled.h"

#include "logs/TrafficView.h"

#include "logs/hist_view.h"
#include "logs/traffic_chart_view.h"

#include "dravik/blob_layouts.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "mfc/doc_template.h"
#include "mfc/refusal.h"
#include "radio/RadioFrame.h"
#include "radio/engine_view.h"
#include "radio/meas_engine.h"
#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "shell/tab_view_container.h"
#include "win/dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

IMPLEMENT_DYNCREATE(CTrafficDoc, CRosterDoc)
IMPLEMENT_DYNCREATE(CTrafficFrame, CDeviceFrame)

BEGIN_MESSAGE_MAP(CTrafficFrame, CDeviceFrame)
ON_COMMAND(ID_RESUME_SCANNING, OnResumeScanning)
ON_COMMAND(ID_PAUSE_SCANNING, OnPauseScanning)
ON_COMMAND(ID_TRAFFIC_DIAGNOSTICS, OnDiagnostics)
ON_COMMAND(ID_TRAFFIC_CLEAR_HISTORY, OnClearHistory)
ON_WM_TIMER()
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CCycleWait, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {

constexpr UINT_PTR kStartTimer = 1;
constexpr UINT kStartDelayMs = 1000;
constexpr UINT kTabControl = 27193;
constexpr int kScanListTab = 5;
constexpr uint32_t kEmptyProgramStatus = 0xA500;
constexpr uint32_t kToneReaderStatus = 0x9C00;
constexpr BYTE kHoldingMode = 7;
constexpr BYTE kScanningMode = 1;

bool IsError(uint32_t status) {
    return (status & 0x8000) != 0;
}

// What the engine sweeps while it measures: the 162 MHz weather band set-up the radio keeps.
scan_vfo_record MeasurementSweep() {
    scan_vfo_record record{};
    auto* bytes = reinterpret_cast<uint8_t*>(&record);
    const auto put32 = [bytes](int at, uint32_t value) { std::memcpy(bytes + at, &value, 4); };
    const auto put16 = [bytes](int at, uint16_t value) { std::memcpy(bytes + at, &value, 2); };
    put32(0, 162'975'000);
    put32(4, 25'000);
    put32(12, 162'000'000);
    put32(16, 162'975'000);
    put16(62, 1);
    put16(64, 50);
    put16(66, 50);
    bytes[88] = 255;
    bytes[89] = 0;
    bytes[108] = 255;
    return record;
}

std::unique_ptr<scan_engine> ReadEngine(Rig* rig) {
    auto status = std::make_unique<scan_engine>();
    if (!rig || rig->EngineStatus(status.get()) != 0) return nullptr;
    return status;
}

} // namespace

// ---- Document ----

CTrafficFrame* CTrafficDoc::Frame() const {
    const auto& views = GetViews();
    return views.empty() ? nullptr : dynamic_cast<CTrafficFrame*>(views.front()->GetParentFrame());
}

BOOL CTrafficDoc::SaveModified() {
    CTrafficFrame* frame = Frame();
    if (!frame || !frame->m_pRig) return TRUE;
    frame->PrepareToClose();
    // The view saved the statistics, so there is nothing to ask. When it could not (no path,
    // or the write failed and said why), closing would lose them: the question every document
    // asks, and a close called off goes on as it was.
    if (!IsModified() || CRosterDoc::SaveModified()) return TRUE;
    frame->CallOffClose();
    return FALSE;
}

namespace {

// The list's table of its channels' statistics (a blob of the list): one row per channel that
// has statistics, the channel told by its entry's position in the list, its place among that
// entry's channels and its frequency (a row whose channel moved or changed is not taken back).
constexpr uint32_t kTrafficChannelTableKind = 53420032;
constexpr std::size_t kTrafficTableRowSize = 8 + traffic_totals_layout::kSize;

void TrafficTablePut32(std::vector<uint8_t>& out, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = uint8_t(value >> (8 * i));
}

uint32_t TrafficTableGet32(const std::vector<uint8_t>& in, std::size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(in[at + std::size_t(i)]) << (8 * i);
    return value;
}

} // namespace

BOOL CTrafficDoc::OnOpenDocument(LPCSTR path) {
    if (!CRosterDoc::OnOpenDocument(path)) return FALSE;
    Roster* roster = GetRoster();
    Blob* table = roster ? scan_fetch_blob(roster, kTrafficChannelTableKind, 0, 0) : nullptr;
    if (!table) return TRUE; // a list of an earlier version: its entries' blocks stand
    const std::vector<uint8_t>& rows = table->m_data;
    std::size_t at = 0;
    ForEachTrafficChannelPlace(roster, [&](uint16_t entry, uint16_t place, Object* channel) {
        const uint32_t key = uint32_t(entry) << 16 | place;
        while (at + kTrafficTableRowSize <= rows.size() && TrafficTableGet32(rows, at) < key)
            at += kTrafficTableRowSize;
        if (at + kTrafficTableRowSize > rows.size() || TrafficTableGet32(rows, at) != key ||
            TrafficTableGet32(rows, at + 4) != TrafficFrequencyOf(channel))
            return;
        if (Blob* blob = TrafficStatsBlob(channel))
            std::copy_n(rows.begin() + std::ptrdiff_t(at + 8), traffic_totals_layout::kSize,
                        blob->m_data.begin());
    });
    return TRUE;
}

BOOL CTrafficDoc::OnSaveDocument(LPCSTR path) {
    Roster* roster = GetRoster();
    if (!roster) return CRosterDoc::OnSaveDocument(path);
    std::vector<uint8_t> rows;
    ForEachTrafficChannelPlace(roster, [&](uint16_t entry, uint16_t place, Object* channel) {
        const Blob* blob = scan_fetch_blob(channel, traffic_totals_layout::kKind, 0, 0);
        if (!blob || blob->m_data.size() < traffic_totals_layout::kSize) return;
        const std::size_t at = rows.size();
        rows.resize(at + kTrafficTableRowSize);
        TrafficTablePut32(rows, at, uint32_t(entry) << 16 | place);
        TrafficTablePut32(rows, at + 4, TrafficFrequencyOf(channel));
        std::copy_n(blob->m_data.begin(), traffic_totals_layout::kSize,
                    rows.begin() + std::ptrdiff_t(at + 8));
    });
    Blob* table = scan_fetch_blob(roster, kTrafficChannelTableKind, 255, 0);
    if (table) table->m_data = std::move(rows);
    // The list alone: what the analyzer counted is no change of the groups it scans.
    return CObjectDoc::OnSaveDocument(path);
}

void CTrafficDoc::OnCloseCalledOff() {
    if (CTrafficFrame* frame = Frame()) frame->CallOffClose();
}

// ---- Frame ----

CTrafficFrame::CTrafficFrame() = default;

CTrafficDoc* CTrafficFrame::TrafficDocument() const {
    return m_pTrafficView ? m_pTrafficView->TrafficDocument() : nullptr;
}

BOOL CTrafficFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
    Rig* rig = ChosenRigs()[0];
    const auto* app = dynamic_cast<CVeltrimApp*>(CScanApp::GetScanApp());
    if (!rig && app && !app->openingDocumentPath.empty()) {
        const std::filesystem::path opening(app->openingDocumentPath);
        std::string extension = opening.extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::toupper);
        if (extension == ".QWS") rig = FindRigByName(opening.stem().string().c_str());
    }
    if (!rig) rig = SelectRig("Traffic Analyzer", 0, 0);
    if (!rig) return FALSE;
    if (!rig->radio || !(rig->radio->capabilities & RADIO_CAP_MEASUREMENT)) {
        MessageBeep(MB_ICONINFORMATION);
        scan_message(0, 10);
        return FALSE;
    }
    m_pRig = rig;
    rig->templateId = ID_TRAFFIC_ANALYZER_TOOL;

    if (!m_splitter.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST)) return FALSE;
    if (!m_splitter.CreateView(0, 0, RUNTIME_CLASS(CTrafficView), CSize(100, 100), context)) return FALSE;
    m_pTrafficView = dynamic_cast<CTrafficView*>(m_splitter.GetPane(0, 0));
    if (!m_pTrafficView || !CreateTabs(context)) return FALSE;

    m_pTabs->SetActiveIndex(CScanApp::GetScanApp()->GetProfileIntA(kTrafficSection, "ActiveView", 0));
    SetActiveView(m_pTrafficView, FALSE);
    // The panel is wider than a small window: its scroll bar must not cover the last row.
    m_splitter.SetRowInfo(
        0, std::max(int(m_pTrafficView->GetTotalSize().cy) + GetSystemMetrics(SM_CYHSCROLL), 20), 20);
    m_splitter.RecalcLayout();
    SetTimer(kStartTimer, kStartDelayMs, nullptr);
    return TRUE;
}

bool CTrafficFrame::CreateTabs(CCreateContext* context) {
    m_pTabs = new CTabViewContainer;
    const CRect none(0, 0, 0, 0);
    if (!m_pTabs->Create(nullptr, "", WS_CHILD | WS_VISIBLE, none, &m_splitter,
                         UINT(m_splitter.IdFromRowCol(1, 0)), context))
        return false;
    int tab = 0;
    const auto add = [&](const CRuntimeClass* viewClass, const char* caption) -> CWnd* {
        if (!viewClass || !m_pTabs->CreateView(viewClass, context, caption, -1)) return nullptr;
        CWnd* view = m_pTabs->GetView(tab++);
        if (view) view->SetDlgCtrlID(int(kTabControl));
        return view;
    };
    m_pChartView = dynamic_cast<CTrafficChartView*>(add(RUNTIME_CLASS(CTrafficChartView), "Chart"));
    m_pHistView = dynamic_cast<CHistView*>(add(RUNTIME_CLASS(CHistView), "History"));
    m_pTotalsList = dynamic_cast<CTrafficSummaryView*>(add(RUNTIME_CLASS(CTrafficSummaryView), "Summary"));
    m_pPeakList = dynamic_cast<CTrafficSummaryView*>(add(RUNTIME_CLASS(CTrafficSummaryView), "Peak Hour"));
    m_pCurrentList =
        dynamic_cast<CTrafficSummaryView*>(add(RUNTIME_CLASS(CTrafficSummaryView), "Current Hour"));
    if (!m_pChartView || !m_pHistView || !m_pTotalsList || !m_pPeakList || !m_pCurrentList) return false;
    m_pChartView->m_pFrame = this;
    m_pHistView->m_profileName = "TrafficAnalyzer";
    m_pHistView->m_columnFlags = kHistHideId | kHistHideEvents;
    m_pTotalsList->m_listName = "TrafficTotal";
    m_pPeakList->m_listName = "TrafficPeak";
    m_pCurrentList->m_listName = "TrafficCurrent";
    // The scan-list tab is another module's view, found by its name.
    m_pScanListView = add(ClassByName(pane_class::kScanListRoster.name), "Scan List");
    auto* scanList = dynamic_cast<CScanListPane*>(m_pScanListView);
    if (scanList && m_pTabs->GetView(kScanListTab) == m_pScanListView) {
        scanList->LearnRig(m_pRig, m_pRig->radio);
        // The analyzer measures channels: its list holds group files only.
        scanList->OfferGroupsOnly();
    }
    return true;
}

void CTrafficFrame::OnTimer(UINT_PTR id) {
    CDeviceFrame::OnTimer(id);
    if (id != kStartTimer || !m_pRig || !m_pTrafficView || !m_pTrafficView->Settings()) return;
    KillTimer(kStartTimer);
    OnResumeScanning();
}

scan_program* CTrafficFrame::BuildProgram() {
    CTrafficDoc* doc = TrafficDocument();
    Roster* roster = doc ? doc->GetRoster() : nullptr;
    scan_program* program = nullptr;
    if (roster) {
        roster->AssignTag(nullptr, nullptr);
        program = roster->CompileMeas(uint32_t(m_hWnd), m_pRig->radio, m_pRig->toneReader, m_pRig->name, 0);
    }
    if (!program || program->channel_count == 0) {
        // The box waits for the operator, who may close the window meanwhile.
        const HWND self = m_hWnd;
        const auto alive = LifeToken();
        if (!program && roster)
            TellScanListNotCompiled(CWnd::GetActiveWindow(), *roster);
        else
            TellEmptyScanList(CWnd::GetActiveWindow());
        if (*alive && ::IsWindow(self)) m_pRig->DetachWindow(this, 255);
        if (program) Roster::FreeProgram(program);
        return nullptr;
    }
    program->engine_kind = ENGINE_KIND_MEAS;
    program->program_tag = uint8_t(scan_timer_read());
    return program;
}

void CTrafficFrame::ReportEngineError(uint32_t status) {
    if (status == kEmptyProgramStatus) {
        TellEmptyScanList(CWnd::GetActiveWindow());
        return;
    }
    CScanApp::GetScanApp()->ErrorMessage(status == kToneReaderStatus ? "Decoder" : "Radio", "Engine Open",
                                         kTraceSource, __LINE__, int(status), MB_ICONERROR);
}

void CTrafficFrame::OnResumeScanning() {
    Rig* rig = m_pRig;
    if (!rig || rig->AttachWindow(int(IDR_TRAFFIC_ANALYZER), this) != 0) return;
    // The program's exit asks every document before it closes any: one called off by another
    // window left this one prepared to close, its recording stopped. Scanning records again.
    if (m_closing) {
        m_closing = false;
        m_resumeIfCalledOff = false;
        if (m_pTrafficView) m_pTrafficView->ResumeRecording();
    }
    // Letting go of the radio another window had open, and opening the engine, wait on the radio
    // while serving the program's messages, and a box waits for the operator: the window may be
    // closed meanwhile, and then nothing of it is touched.
    const HWND self = m_hWnd;
    const auto alive = LifeToken();
    const auto gone = [&] { return !*alive || !::IsWindow(self); };
    if (!rig->IsEngineOpen() && rig->device) rig->CloseDevice();
    if (rig->IsOpen()) {
        auto status = std::make_unique<::device>();
        if (rig->DeviceStatus(status.get()) == 0 && status->driver_state != 0) rig->DeviceBreak();
    }
    if (gone()) return;
    scan_program* program = nullptr;
    if (!rig->IsEngineOpen()) {
        program = BuildProgram();
        if (!program) return;
        const uint32_t status = rig->CreateEngine(program, m_pTrafficView);
        if (gone()) {
            // Opened for a window that is gone: nobody would ever close it.
            if (!IsError(status)) rig->DestroyEngine();
            Roster::FreeProgram(program);
            return;
        }
        if (IsError(status)) {
            ReportEngineError(status);
            if (!gone()) rig->DetachWindow(this, 255);
            Roster::FreeProgram(program);
            return;
        }
        m_stallFlag = 0;
        if (auto* diagnostics = dynamic_cast<CEngineView*>(m_pDiagnostics)) diagnostics->SetRig(rig);
        m_startTime = scan_get_time(nullptr);
    } else if (m_stallFlag == 255) {
        // The scan-list tab replaced the list: the engine takes a program built from it.
        if (!ReadEngine(rig)) {
            SendMessage(WM_CLOSE);
            return;
        }
        if (CTrafficDoc* doc = TrafficDocument(); doc && doc->GetRoster()) {
            const std::vector<uint8_t> running = rig->CopyEngineProgram();
            if (!running.empty())
                doc->GetRoster()->UnloadMaps(reinterpret_cast<const scan_program*>(running.data()));
        }
        StopEngine();
        program = BuildProgram();
        if (!program) return;
        rig->ReloadEngine(program);
        m_stallFlag = 0;
        m_startTime = scan_get_time(nullptr);
    }
    if (program && rig->RejectsScanMode(program->program_tag)) {
        rig->DetachWindow(this, 255);
        Roster::FreeProgram(program);
        return;
    }
    const std::unique_ptr<scan_engine> engine = ReadEngine(rig);
    rig->SetDeviceWindow(m_pTrafficView);
    if (!program) {
        // The measurement engine holds on selecting the pass's last channel and measures that
        // one still: a held engine is resumed whatever mode it is in at the moment.
        if (engine && engine->mode == kHoldingMode)
            rig->EngineCommand(ECMD_RESUME);
        else if (engine && (engine->mode == kScanningMode || engine->hold != 0))
            rig->EngineCommand(ECMD_UNPAUSE);
        return;
    }
    for (CTrafficSummaryView* list : {m_pTotalsList, m_pPeakList, m_pCurrentList})
        if (list && list->GetSafeHwnd()) list->GetListCtrl().DeleteAllItems();
    if (m_pHistView && m_pHistView->GetSafeHwnd()) m_pHistView->DeleteAllItems();
    if (program->channel_count != m_channelCount) {
        m_channelCount = program->channel_count;
        if (m_pChartView) m_pChartView->LayoutBars();
    }
    if (CTrafficDoc* doc = TrafficDocument(); doc && doc->IsModified() && m_pTrafficView)
        m_pTrafficView->SaveStatistics();
    scan_vfo_record sweep = MeasurementSweep();
    rig->Spectrum(&sweep);
    if (m_pTrafficView && m_pTrafficView->m_squelch.GetSafeHwnd() && rig->radio)
        rig->SetSquelch(
            rig->radio->SquelchRadioToRaw(std::floor(m_pTrafficView->m_squelch.GetPosition() + 0.5)));
    const TrafficSettings* settings = m_pTrafficView ? m_pTrafficView->Settings() : nullptr;
    rig->EngineCommand(ECMD_SET_MEAS_PER_SAMPLE, 0, 0, 0, settings ? settings->engineOption : 0);
    rig->EngineCommand(ECMD_UNPAUSE);
    Roster::FreeProgram(program);
}

void CTrafficFrame::OnPauseScanning() {
    PauseScanning();
}

bool CTrafficFrame::PauseScanning() {
    if (!m_pRig) {
        ShowRefusal("Pause refused: the traffic analyzer has no radio");
        return false;
    }
    if (!m_pRig->IsEngineOpenFor(this)) {
        ShowRefusal(m_pRig->IsOpenFor(this) ? m_pRig->name + " is not scanning" : m_pRig->BusyReason());
        return false;
    }
    const std::unique_ptr<scan_engine> engine = ReadEngine(m_pRig);
    if (engine && engine->mode == kHoldingMode) return false;
    m_pRig->EngineCommand(ECMD_PAUSE);
    WaitForCycle();
    return true;
}

void CTrafficFrame::PrepareToClose() {
    if (m_closing || !m_pRig) return;
    m_closing = true;
    m_resumeIfCalledOff = false;
    if (m_pRig->IsEngineOpenFor(this)) {
        const std::unique_ptr<scan_engine> engine = ReadEngine(m_pRig);
        if (engine && engine->hold == 0) m_resumeIfCalledOff = PauseScanning();
    }
    if (m_pTrafficView) {
        m_pTrafficView->StopRecording();
        m_pTrafficView->SaveStatistics();
    }
}

void CTrafficFrame::CallOffClose() {
    if (!m_closing) return;
    m_closing = false;
    if (m_pTrafficView) m_pTrafficView->ResumeRecording();
    if (std::exchange(m_resumeIfCalledOff, false)) OnResumeScanning();
}

void CTrafficFrame::WaitForCycle() {
    CCycleWait wait;
    wait.m_pRig = m_pRig;
    wait.DoModal();
}

void CTrafficFrame::DestroyEngineAndWait() {
    if (!m_pRig) return;
    m_pRig->DestroyEngine();
    WaitForCycle();
}

void CTrafficFrame::OnClose() {
    if (!m_pRig) {
        CDeviceFrame::OnClose();
        return;
    }
    PrepareToClose();
    if (m_pTabs)
        CScanApp::GetScanApp()->WriteProfileInt(kTrafficSection, "ActiveView", m_pTabs->GetActiveIndex());
    const auto alive = LifeToken();
    CDeviceFrame::OnClose();
    // Still here: the close was called off, and the window goes on as it was.
    if (*alive) CallOffClose();
}

void CTrafficFrame::OnDestroy() {
    if (m_pRig)
        if (CTrafficDoc* doc = TrafficDocument(); doc && !doc->GetPathName().empty())
            CScanApp::GetScanApp()->WriteProfileStringA(m_pRig->profileSection.c_str(), kTrafficDocumentKey,
                                                        doc->GetPathName().c_str());
    // Detaching ends with the frame's own destroy handling.
    DetachRigs();
}

void CTrafficFrame::OnDiagnostics() {
    if (m_pDiagnostics || !m_pTabs) return;
    if (!m_pTabs->CreateView(RUNTIME_CLASS(CEngineView), nullptr, "Diagnostics", -1)) return;
    m_pDiagnostics = m_pTabs->GetView(m_pTabs->GetViewCount() - 1);
    if (auto* diagnostics = dynamic_cast<CEngineView*>(m_pDiagnostics)) diagnostics->SetRig(m_pRig);
}

void CTrafficFrame::OnClearHistory() {
    if (!m_pHistView || !m_pHistView->GetSafeHwnd()) return ShowRefusal("This window has no history list");
    const std::string whose = m_pRig ? m_pRig->name : std::string("this window");
    // Until the first hit comes in there is nothing to clear, and nothing in sight would change.
    if (m_pHistView->GetListCtrl().GetItemCount() == 0)
        return ShowQuietRefusal("The history list of " + whose + " is already empty");
    m_pHistView->DeleteAllItems();
    // The History tab is often not the one shown.
    ShowNotice("The history list of " + whose + " is cleared");
}

// ---- Cycle wait ----

CCycleWait::CCycleWait() : CDialog(IDD_CYCLE_WAIT, nullptr) {}

BOOL CCycleWait::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_pRig) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    SetDlgItemText(IDC_TA_RIG_NAME, m_pRig->name.c_str());
    m_polls = 0;
    SetTimer(1, 250, nullptr);
    return TRUE;
}

bool CCycleWait::Tick() {
    std::unique_ptr<scan_engine> engine = ReadEngine(m_pRig);
    if (!engine) return ++m_polls > 10;
    if (engine->hold == 255) ++m_polls;
    engine = ReadEngine(m_pRig);
    return engine && engine->hold == 255 && m_polls > 10;
}

void CCycleWait::OnTimer(UINT_PTR id) {
    CDialog::OnTimer(id);
    if (Tick()) EndDialog(IDOK);
}

CMultiDocTemplate* CreateTrafficAnalyzerTemplate() {
    return new CMultiDocTemplate(IDR_TRAFFIC_ANALYZER, RUNTIME_CLASS(CTrafficDoc),
                                 RUNTIME_CLASS(CTrafficFrame), RUNTIME_CLASS(CTrafficView));
}
