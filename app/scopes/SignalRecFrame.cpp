// The signal data recorder's frame: the panel above the tabs, the engine it starts, pauses and
// triggers, the trigger timer and the recorder's log.
#include "mfc/precompiled.h"

#include "scopes/SignalRecFrame.h"

#include "dravik/blob_layouts.h"
#include "dravik/log_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "logs/hist_view.h"
#include "mfc/doc_template.h"
#include "mfc/resources.h"
#include "mfc/wnd_messages.h"
#include "radio/RadioFrame.h"
#include "radio/device_frame.h"
#include "radio/engine_view.h"
#include "radio/meas_engine.h"
#include "radio/radio_panes.h"
#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "shell/shell_module.h"
#include "shell/tab_view_container.h"
#include "win/dialogs.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>

// The frame ties one rig to a panel, its tabs and a measurement engine. OnCreateClient chooses the
// rig and builds the windows, OnStart opens the engine, and from then on the timer or the operator
// calls Trigger, which releases the engine for its next measurement. The settings are read from
// the panel each time they are needed, so a change counts from the next tick. OnDestroy saves the
// file and tab and gives the rig back.
IMPLEMENT_DYNCREATE(CSignalRecFrame, CDeviceFrame)

BEGIN_MESSAGE_MAP(CSignalRecFrame, CDeviceFrame)
ON_COMMAND(ID_SIGNAL_REC_START, OnStart)
ON_COMMAND(ID_SIGNAL_REC_PAUSE, OnPause)
ON_COMMAND(ID_SIGNAL_REC_TRIGGER, OnTriggerNow)
ON_COMMAND(ID_SIGNAL_REC_DIAGNOSTICS, OnDiagnostics)
ON_WM_TIMER()
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

constexpr int kEngineOpenLine = 413;
constexpr UINT_PTR kTriggerTimer = 1;
// The trigger is checked once a second, so an interval can run over by about that much.
constexpr UINT kTriggerPeriodMs = 1000;
constexpr int kRecorderRigOption = 1024;
constexpr int kMinimumPanelHeight = 100;
constexpr DWORD kHistoryColumns = kHistShowCycle | kHistHideId | kHistHideAirTime | kHistHideEvents;
constexpr BYTE kCommandSetCycles = ECMD_SET_MEAS_PER_SAMPLE;

// Finds the rig in order of certainty: one already chosen, then one named by the document being
// opened, then the operator's pick. The application's opening path goes before the context's
// document. Only a .QWS file names a rig, by its file name without the last suffix:
// "Base.West.qws" looks for "Base.West". The result may be null, which OnCreateClient takes as a
// reason to give up.
Rig* ChooseRecorderRig(CCreateContext* context) {
    if (Rig* rig = ChosenRigs()[0]) return rig;
    const auto* app = dynamic_cast<CVeltrimApp*>(CScanApp::GetScanApp());
    std::string path = app ? app->openingDocumentPath : std::string();
    if (path.empty() && context && context->m_pCurrentDoc)
        path = context->m_pCurrentDoc->GetPathName().c_str();
    const QFileInfo file(QString::fromStdString(path));
    if (file.suffix().compare("QWS", Qt::CaseInsensitive) == 0)
        if (Rig* rig = FindRigByName(file.completeBaseName().toStdString().c_str())) return rig;
    return SelectRig("Signal Data Recorder", kRecorderRigOption, 0);
}

} // namespace

// ---- Settings ----

Blob* SignalRecSettings::Fetch(Object* roster) {
    using namespace roster_options_layout;
    if (!roster) return nullptr;
    Blob* blob = scan_fetch_blob(roster, kKind, 0, 0);
    // The size must be checked before the second fetch, which asks for the full kSize: after it, a
    // short or newly made block could no longer be told from a whole one.
    const bool whole = blob && blob->Size() >= kSize;
    blob = scan_fetch_blob(roster, kKind, 255, kSize);
    // A block that was missing or cut short holds no settings of its own.
    if (blob && !whole) {
        std::fill(blob->m_data.begin(), blob->m_data.end(), 0);
        SignalRecSettings().Write(*blob);
    }
    return blob;
}

// Reads the block over the default settings. A stored 0 in an interval or the cycle count means
// "not set" and keeps the default. Beep and mode are taken as they are, since 0 is a real choice
// there.
SignalRecSettings SignalRecSettings::Read(const Blob& blob) {
    using namespace roster_options_layout;
    SignalRecSettings settings;
    const auto take = [&](BlobField field, auto& value) {
        // The "+ 0" makes decltype yield a plain number type; decltype(value) alone would be a
        // reference, which cannot be used for this conversion.
        if (const uint32_t stored = BlobNumber(blob, field)) value = decltype(value + 0)(stored);
    };
    take(kIntervalSeconds, settings.seconds);
    take(kIntervalMinutes, settings.minutes);
    take(kIntervalHours, settings.hours);
    take(kCyclesPerTrigger, settings.cycles);
    settings.beep = BYTE(BlobNumber(blob, kBeepOnTrigger));
    settings.mode = BYTE(BlobNumber(blob, kTriggerMode));
    return settings;
}

void SignalRecSettings::Write(Blob& blob) const {
    using namespace roster_options_layout;
    SetBlobNumber(blob, kIntervalSeconds, seconds);
    SetBlobNumber(blob, kIntervalMinutes, minutes);
    SetBlobNumber(blob, kIntervalHours, hours);
    SetBlobNumber(blob, kCyclesPerTrigger, cycles);
    SetBlobNumber(blob, kBeepOnTrigger, beep);
    SetBlobNumber(blob, kTriggerMode, mode);
}

// Gives the trigger interval in seconds for the three timed modes; 2 hours give 7200. The other
// modes have no interval and give 0.
uint32_t SignalRecSettings::IntervalSeconds() const {
    switch (mode) {
    case kSeconds:
        return seconds;
    case kMinutes:
        return uint32_t(minutes) * 60;
    case kHours:
        return uint32_t(hours) * 3600;
    default:
        return 0;
    }
}

// Decides whether a new trigger is due. The clock is compared first, so the unsigned subtraction
// at the end cannot wrap. Manual mode must be ruled out before that subtraction, because its
// interval of 0 would be due at once. With an interval of 1 minute and a last trigger at 940, 999
// is too early and 1000 is due.
bool SignalRecTriggerDue(const SignalRecSettings& settings, uint32_t now, uint32_t lastTrigger) {
    if (now < lastTrigger) return true;
    if (settings.mode == SignalRecSettings::kContinuous) return true;
    if (settings.mode == SignalRecSettings::kManual) return false;
    return now - lastTrigger >= settings.IntervalSeconds();
}

// ---- Frame ----

CSignalRecFrame::CSignalRecFrame() : m_log(IDD_LOG_SETTINGS, nullptr) {}

CSignalRecFrame::~CSignalRecFrame() = default;

CRosterDoc* CSignalRecFrame::RosterDocument() const {
    return m_pPanel ? dynamic_cast<CRosterDoc*>(m_pPanel->GetDocument()) : nullptr;
}

// Looks for the stored view among the tabs before using it. A view that is no longer there may
// have been destroyed, and a dynamic_cast on its pointer would touch freed memory.
CScanListPane* CSignalRecFrame::ScanListRole() const {
    if (!m_pTabs || !m_pScanListView) return nullptr;
    for (int i = 0; i < m_pTabs->GetViewCount(); ++i)
        if (m_pTabs->GetView(i) == m_pScanListView) return dynamic_cast<CScanListPane*>(m_pScanListView);
    return nullptr;
}

bool CSignalRecFrame::OwnsEngine() const {
    return m_pRig && m_pRig->IsEngineOpenFor(const_cast<CSignalRecFrame*>(this));
}

// Chooses the rig and builds the window: the panel above, the tabs below. Returning FALSE makes
// MFC abandon the frame, so the rig and its ability to measure are checked before anything is
// created. m_pRig is set only for a rig that passes. A missing scan list is reported but does not
// stop the window from opening.
BOOL CSignalRecFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
    Rig* rig = ChooseRecorderRig(context);
    if (!rig) return FALSE;
    if (!rig->radio || !(rig->radio->capabilities & RADIO_CAP_MEASUREMENT)) {
        MessageBeep(MB_ICONASTERISK);
        scan_message(0, 10);
        return FALSE;
    }
    m_pRig = rig;
    rig->templateId = kSignalRecWindowKind;

    // A static splitter needs a view in each of its panes before it is shown, so a failure in
    // either one ends the creation.
    if (!m_splitter.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST)) return FALSE;
    if (!m_splitter.CreateView(0, 0, RUNTIME_CLASS(CSignalRecView), CSize(100, 100), context)) return FALSE;
    m_pPanel = dynamic_cast<CSignalRecView*>(m_splitter.GetPane(0, 0));
    if (!m_splitter.CreateView(1, 0, RUNTIME_CLASS(CTabViewContainer), CSize(100, 100), context))
        return FALSE;
    m_pTabs = dynamic_cast<CTabViewContainer*>(m_splitter.GetPane(1, 0));
    if (!m_pPanel || !m_pTabs) return FALSE;

    // A new tab is added at the end, so the view just made is fetched at GetViewCount() - 1.
    if (m_pTabs->CreateView(RUNTIME_CLASS(CSignalChartView), context, "Activity"))
        m_pChart = dynamic_cast<CSignalChartView*>(m_pTabs->GetView(m_pTabs->GetViewCount() - 1));
    if (m_pChart) m_pChart->m_pFrame = this;
    if (m_pTabs->CreateView(RUNTIME_CLASS(CHistView), context, "History"))
        m_pHistory = dynamic_cast<CHistView*>(m_pTabs->GetView(m_pTabs->GetViewCount() - 1));
    if (m_pHistory) {
        m_pHistory->SetDlgCtrlID(int(IDC_SR_HISTORY_LIST));
        m_pHistory->m_profileName = kSignalRecSection;
        m_pHistory->m_columnFlags = kHistoryColumns;
    }
    // The scan-list tab is another module's view, found by its name.
    if (const CRuntimeClass* scanList = ClassByName(pane_class::kScanListRoster.name);
        scanList && m_pTabs->CreateView(scanList, context, "Scan List")) {
        m_pScanListView = m_pTabs->GetView(m_pTabs->GetViewCount() - 1);
    }
    if (CScanListPane* scanList = ScanListRole()) {
        scanList->LearnRig(rig, rig->radio);
    } else {
        MessageBeep(MB_ICONASTERISK);
        MessageBoxA(m_hWnd, "Could not create scan list.", "Unable to Create Scan List",
                    MB_OK | MB_ICONERROR);
    }
    SetActiveView(m_pPanel, FALSE);

    const int active = CScanApp::GetScanApp()->GetProfileIntA(kSignalRecSection, "ActiveView", 0);
    // Compared as unsigned, a negative saved index becomes a huge number and fails the same test
    // as one that is too large. If the window was closed on a Diagnostics tab, which is not opened
    // here, its index is past the end and the first tab is shown.
    m_pTabs->SetActiveIndex(unsigned(active) < unsigned(m_pTabs->GetViewCount()) ? active : 0);
    m_splitter.SetRowInfo(0, std::max(int(m_pPanel->GetTotalSize().cy), kMinimumPanelHeight), 20);
    m_splitter.RecalcLayout();

    m_log.Start(rig->name.c_str());
    m_log.m_title = rig->name + " Signal Data Recorder Logging";
    // Started after m_log.Start, since each tick calls m_log.OnTimer.
    SetTimer(kTriggerTimer, kTriggerPeriodMs, nullptr);
    if (rig->icon) SetIcon(rig->icon, TRUE);
    return TRUE;
}

// Opens the engine for the panel's roster, or picks up one already running. A fresh start also
// refreshes the channel count and chart, saves a modified document and sends the squelch and cycle
// settings.
void CSignalRecFrame::OnStart() {
    CRosterDoc* doc = RosterDocument();
    Roster* roster = doc ? doc->GetRoster() : nullptr;
    if (!m_pRig || !roster || !m_pPanel) return;
    MeasEngineRun run;
    run.rig = m_pRig;
    run.frame = this;
    run.tag = int(IDR_SIGNAL_DATA_RECORDER);
    run.roster = roster;
    run.notifyWindow = m_pPanel;
    run.source = kTraceSource;
    run.line = kEngineOpenLine;
    // Marks the time in which StartMeasEngine serves messages, so that OnClose puts off a close
    // given meanwhile.
    m_starting = true;
    const MeasStartResult started = StartMeasEngine(run, m_reload != 0);
    // No member may be touched from here on, not even m_starting.
    if (started.outcome == MeasStart::Closed) return; // this frame is gone
    m_starting = false;
    if (m_closeAfterStart) {
        m_closeAfterStart = false;
        // Posted and not called directly, so that OnStart is finished before the frame is
        // destroyed.
        PostMessage(WM_CLOSE);
    }
    if (started.outcome == MeasStart::Refused) {
        if (doc) doc->SetModifiedFlag(FALSE);
        return;
    }
    // Cleared only once the start was accepted; after a refusal the next attempt still reloads.
    m_reload = 0;
    if (auto* engineView = dynamic_cast<CEngineView*>(m_pDiagnostics)) engineView->SetRig(m_pRig);

    auto status = std::make_unique<scan_engine>();
    m_pRig->EngineStatus(status.get());
    m_pRig->SetDeviceWindow(m_pPanel);
    // An engine that was already running keeps its state: the count, the save and the settings
    // below are for a fresh start.
    if (started.outcome == MeasStart::Running) {
        if (status->mode == 7) m_pRig->EngineCommand(ECMD_RESUME);
        return;
    }
    m_channelCount = started.channelCount;
    // A recorder holding for its trigger hears no mode change that would show the count.
    if (m_pPanel->m_channels.m_hWnd) m_pPanel->m_channels.SetValue(long(m_channelCount));
    if (m_pChart && m_pChart->GetSafeHwnd()) {
        m_pChart->OnChartResize();
        m_pChart->Invalidate(TRUE);
    }
    if (doc->IsModified()) {
        // A save that fails says so in a box, and the frame may be closed under it.
        const HWND self = m_hWnd;
        const auto alive = LifeToken();
        doc->OnSaveDocument(doc->GetPathName().c_str());
        if (!*alive || !::IsWindow(self)) return;
    }
    m_pPanel->ApplySquelch(false);
    const SignalRecSettings settings = m_pPanel->Settings();
    m_pRig->EngineCommand(kCommandSetCycles, 255, 0, 0, settings.cycles);
    // Only continuous mode is set going here. The other modes wait for Trigger.
    if (settings.mode == SignalRecSettings::kContinuous) m_pRig->EngineCommand(ECMD_UNPAUSE);
}

void CSignalRecFrame::OnPause() {
    PauseMeasEngine(m_pRig, this);
}

// Both callers check OwnsEngine first, which also proves that m_pRig is not null; a new caller
// must do the same.
void CSignalRecFrame::Trigger(uint32_t now) {
    const SignalRecSettings settings = m_pPanel ? m_pPanel->Settings() : SignalRecSettings();
    m_pRig->EngineCommand(settings.mode == SignalRecSettings::kContinuous ? ECMD_UNPAUSE
                                                                          : ECMD_UNPAUSE_MEAS_STOP);
    if (settings.beep) MessageBeep(MB_ICONASTERISK);
    // A trigger by hand moves the interval as well: with 1 minute set, pressing at 12:00:30 puts
    // the next timed trigger at 12:01:30.
    m_lastTrigger = now;
    if (m_firstTrigger == 0) m_firstTrigger = now;
}

void CSignalRecFrame::OnTriggerNow() {
    // A recorder that is not recording has nothing to trigger: the operator is told why.
    if (!OwnsEngine()) return RefuseWithoutEngine(m_pRig);
    Trigger(scan_get_time(nullptr));
    if (m_pPanel && m_pPanel->m_manualLed.m_hWnd) m_pPanel->m_manualLed.SetActive(FALSE);
}

void CSignalRecFrame::OnTriggerTimer() {
    // Runs before the engine check, so the log is served even while nothing is recorded.
    m_log.OnTimer();
    if (!OwnsEngine() || !m_pPanel) return;
    const uint32_t now = scan_get_time(nullptr);
    if (now < m_lastTrigger)
        m_lastTrigger = now; // the clock went back: trigger at once
    else if (!SignalRecTriggerDue(m_pPanel->Settings(), now, m_lastTrigger))
        return;
    Trigger(now);
}

void CSignalRecFrame::OnTimer(UINT_PTR id) {
    if (id == kTriggerTimer) OnTriggerTimer();
}

void CSignalRecFrame::OnDiagnostics() {
    // Only one Diagnostics tab is made. It gets the rig here, and again from OnStart.
    if (m_pDiagnostics || !m_pTabs) return;
    CCreateContext context;
    context.m_pCurrentDoc = RosterDocument();
    context.m_pCurrentFrame = this;
    if (!m_pTabs->CreateView(RUNTIME_CLASS(CEngineView), &context, "Diagnostics")) return;
    m_pDiagnostics = dynamic_cast<CView*>(m_pTabs->GetView(m_pTabs->GetViewCount() - 1));
    if (auto* engineView = dynamic_cast<CEngineView*>(m_pDiagnostics)) engineView->SetRig(m_pRig);
}

void CSignalRecFrame::OnClose() {
    // Readying the radio waits on it while serving the program's messages, and may show a box:
    // a close given meanwhile comes once that is over, so the radio goes back whole to the
    // window this one took it from.
    if (m_starting) {
        m_closeAfterStart = true;
        return;
    }
    CDeviceFrame::OnClose();
}

void CSignalRecFrame::OnDestroy() {
    CScanApp* app = CScanApp::GetScanApp();
    // The document is reached through the panel, so its path is saved before the window is
    // detached. Clearing m_pRig afterwards makes OwnsEngine false for anything that still asks.
    if (m_pRig && m_pPanel) {
        if (CRosterDoc* doc = RosterDocument())
            app->WriteProfileStringA(m_pRig->profileSection.c_str(), kSignalRecFileKey,
                                     doc->GetPathName().c_str());
        m_pRig->DetachWindow(this, 255);
        m_pRig = nullptr;
    }
    // Windows sends WM_DESTROY to a parent before its children are destroyed, so the tabs can
    // still tell which one is active.
    if (m_pTabs) app->WriteProfileInt(kSignalRecSection, "ActiveView", m_pTabs->GetActiveIndex());
    m_log.Stop();
    DetachRigs();
}

// The recorder's menu: its Action popup names the radio window's list commands.
void AddSignalRecorderMenu(CResourceModule& m) {
    using menu::Item;
    using menu::Popup;
    MenuResource recorder;
    recorder.items = {
        MainMenuPopup("&File"),
        Popup("&Action", {Item("&Clear Scan List", 27185), Item("Clear &History List", 27212)}),
        MainMenuPopup("&Tools"),
        MainMenuPopup("&Window"),
        MainMenuPopup("&Help"),
    };
    m.AddMenu(IDR_SIGNAL_DATA_RECORDER, std::move(recorder));
    // Ctrl+Shift+D sends the command that the message map routes to OnDiagnostics.
    m.AddAccelerators(IDR_SIGNAL_DATA_RECORDER,
                      {{FVIRTKEY | FCONTROL | FSHIFT, 'D', WORD(ID_SIGNAL_REC_DIAGNOSTICS)}});
}

CMultiDocTemplate* CreateSignalRecorderTemplate() {
    // MFC loads the frame's menu and accelerators by the template's resource ID, so it must be the
    // one AddSignalRecorderMenu registers them under.
    return new CMultiDocTemplate(IDR_SIGNAL_DATA_RECORDER, RUNTIME_CLASS(CRosterDoc),
                                 RUNTIME_CLASS(CSignalRecFrame), RUNTIME_CLASS(CSignalRecView));
}
