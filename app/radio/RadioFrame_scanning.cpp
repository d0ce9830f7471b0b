// The radio window's scanning: starting, pausing and restarting its rig's engine, the
// lock-outs of the current hit, the scan-list commands, the tuning messages other windows
// send it, the redial wait after a lost link, and the frame timer (history log tick, stall
// watchdog, Compact View's input time-out).
#include "mfc/precompiled.h"

#include "radio/RadioFrame.h"

#include "dravik/ui/object_doc.h"
#include "engine/scan_api.h"
#include "mfc/refusal.h"
#include "radio/meas_engine.h"
#include "radio/mini_status.h"
#include "radio/radioview.h"
#include "radio/re_dial_wait.h"
#include "shell/Veltrim.h"
#include "shell/device_port_refusal.h"
#include "shell/rig.h"
#include "toolkit/tool_bar.h"
#include "win/clock.h"
#include "win/dialogs.h"

#include <QStatusBar>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Starting a radio's engine waits for the radio to answer, seconds for some models, before the
// window shows: meanwhile the cursor is busy and the main window's status line says what the
// program waits for.
class EngineStartWait {
public:
    explicit EngineStartWait(const Rig& rig) : main_(dynamic_cast<CFrameWnd*>(AfxGetMainWnd())) {
        if (!main_) return;
        main_->BeginWaitCursor();
        Say(("Opening " + rig.name + ": waiting for the radio to answer...").c_str());
    }
    ~EngineStartWait() {
        if (!main_ || !main_->GetSafeHwnd()) return;
        Say("");
        main_->EndWaitCursor();
    }
    EngineStartWait(const EngineStartWait&) = delete;
    EngineStartWait& operator=(const EngineStartWait&) = delete;

private:
    // Painted at once: the wait may let no paint through until it ends.
    void Say(const char* text) {
        main_->SetMessageText(text);
        if (QWidget* widget = main_->GetWidget())
            if (auto* status = widget->findChild<QStatusBar*>()) status->repaint();
    }

    CFrameWnd* main_;
};

constexpr BYTE kPausedMode = 7;
constexpr uint32_t kEmptyProgramStatus = 0xA500;
constexpr uint32_t kToneReaderTimeoutStatus = 0x9C00;
constexpr uint8_t kDevicePassThroughLockOut = 32;
constexpr DWORD kStallMs = 2000;
// Scan modes in which the watchdog restarts a stalled scan.
constexpr BYTE kRestartModes[] = {0, 1, 2, 3, 9, 13, 20, 21, 22, 34, 35, 36};
// "Scan" bar controls that Simple Mode hides.
constexpr UINT kSimpleModeHidden[] = {28033, 27041, 27187, 27025, 27024, 27023, 27022,
                                      27232, 27029, 27021, 27875, 27876, 27695, 26010};

bool IsError(uint32_t status) {
    return (status & 0x8000) != 0;
}

bool AttachedTo(const Rig& rig, const CWnd* window) {
    return std::find(rig.windows.begin(), rig.windows.end(), window) != rig.windows.end();
}

// The current channel index of the record is one of the running program's channels.
bool ChannelInProgram(const Rig& rig, const scan_engine& status) {
    const std::vector<uint8_t> program = rig.CopyEngineProgram();
    if (program.size() < sizeof(scan_program)) return false;
    return status.channel_index < reinterpret_cast<const scan_program*>(program.data())->channel_count;
}

// The lock-outs act on the channel the scan stopped on. With none they send nothing and make
// no sound, so the status bar says why the command did nothing.
void TellNothingToLockOut(const Rig& rig, const CRadioView* view) {
    ShowQuietRefusal(view && view->m_vfoMode
                         ? "Nothing to lock out: " + rig.name +
                               " is paused or tuned by hand, not stopped on a scan-list channel"
                         : std::string("Nothing to lock out: the scan has not stopped on a channel"));
}

} // namespace

CRosterDoc* CRadioFrame::RadioDocument() const {
    return m_pRadioView ? dynamic_cast<CRosterDoc*>(m_pRadioView->GetDocument()) : nullptr;
}

Roster* CRadioFrame::RadioRoster() const {
    CRosterDoc* doc = RadioDocument();
    return doc ? doc->GetRoster() : nullptr;
}

CEzSearchPane* CRadioFrame::EzSearchRole() const {
    return dynamic_cast<CEzSearchPane*>(m_scanList);
}

CDmaProfilePane* CRadioFrame::DmaProfileRole() const {
    return dynamic_cast<CDmaProfilePane*>(m_scanList);
}

CMiniStatusPane* CRadioFrame::MiniStatusRole() const {
    return m_miniStatus;
}

CDecoderBarPane* CRadioFrame::DecoderBarRole() const {
    return dynamic_cast<CDecoderBarPane*>(m_decoderBar);
}

void CRadioFrame::MiniStatusClosed(const CWnd* window) {
    if (window && window == m_miniStatus) m_miniStatus = nullptr;
}

bool CRadioFrame::OpenForThisFrame() const {
    return m_pRig && m_pRig->IsEngineOpenFor(const_cast<CRadioFrame*>(this));
}

void CRadioFrame::UnloadEngineMaps(Roster& roster) {
    const std::vector<uint8_t> program = m_pRig->CopyEngineProgram();
    if (program.size() >= sizeof(scan_program))
        roster.UnloadMaps(reinterpret_cast<const scan_program*>(program.data()));
}

scan_program* CRadioFrame::CompileProgram(Roster& roster) {
    roster.AssignTag(nullptr, nullptr);
    scan_program* program = roster.Compile(uint32_t(m_hWnd), m_pRig->radio, m_pRig->toneReader,
                                           m_pRig->profileSection, IsBrowseOnly() ? 2 : 0);
    if (!program) {
        TraceStep(kTraceSource, __LINE__);
        return nullptr;
    }
    // The engine tells programs apart by the low byte of the tick they were handed over at.
    program->program_tag = uint8_t(scan_timer_read());
    return program;
}

bool CRadioFrame::TellListUnusable() {
    if (m_resumingAfterEdit || (m_firstUpdates && m_toldListUnusable)) return false;
    m_toldListUnusable = m_firstUpdates;
    return true;
}

// A DMA scanner's list is the profile its first entry names: an entry naming no file is a
// profile the operator was asked for and did not choose.
bool CRadioFrame::NoProfileChosen(CRosterDoc* doc) const {
    const Roster* roster = doc ? doc->GetRoster() : nullptr;
    if (!roster || !m_pRig || !m_pRig->radio || !(m_pRig->radio->flags & RADIO_FLAG_DMA_PROFILES))
        return false;
    const auto* first = roster->List().empty() ? nullptr : dynamic_cast<const Slot*>(roster->List().front());
    return first && first->m_path.empty();
}

void CRadioFrame::EmptyScanListMessage(CRosterDoc* doc) {
    if (TellListUnusable()) TellEmptyScanList(this, NoProfileChosen(doc));
    if (doc) doc->SetModifiedFlag(FALSE);
}

void CRadioFrame::ScanListNotCompiledMessage(CRosterDoc& doc, const Roster& roster) {
    if (roster.CompiledNothing() || roster.CompileError().empty()) {
        EmptyScanListMessage(&doc);
        return;
    }
    // After an edit the scan-list tab has named the entries it could not read.
    if (TellListUnusable()) TellScanListNotCompiled(this, roster);
}

// ---- Resume and pause ----

void CRadioFrame::OnResumeScanning() {
    if (m_resumeBusy) return;
    CRosterDoc* doc = nullptr;
    Roster* roster = nullptr;
    try {
        doc = RadioDocument();
        roster = doc ? doc->GetRoster() : nullptr;
    } catch (...) {
        return;
    }
    if (!m_pRig || !doc || !roster) {
        TraceStep(kTraceSource, __LINE__);
        return;
    }
    const bool returned = m_pRig->TakeReturn(this);
    // A radio that went while another window held it on this window's engine, and that window
    // did not hear of it: found as the window takes the radio back, and met as its own loss.
    if (!m_redialing && !m_busy && !m_closing && EnginePortLost()) {
        OnRedial(0, 0);
        return;
    }
    // A loss the holder told: the radio it gives back is tried again only when a window found it
    // answering since (its device open on a port that holds); otherwise the window goes on saying
    // so, and the operator's Resume tries it.
    if (m_lostUnderHolder) {
        if (returned && !m_pRig->IsOpen() && m_pRig->activeWindow == this) {
            m_activityPending = 0;
            if (m_pRadioView) m_pRadioView->ShowRadioGone("Not answering");
            return;
        }
        m_lostUnderHolder = false;
    }
    // A window already scanning goes on as it was: nothing changes to show the command was taken.
    const bool scanning = m_stallFlag == 0 && ScanStandNow() == ScanStand::Scanning;
    m_resumeBusy = 255;
    scan_program* program = nullptr;
    ResumeScanning(*doc, *roster, program);
    Roster::FreeProgram(program);
    m_resumeBusy = 0;
    if (scanning && ScanStandNow() == ScanStand::Scanning) ShowNotice(m_pRig->name + " is scanning");
}

void CRadioFrame::ResumeAfterEdit() {
    m_resumingAfterEdit = true;
    OnResumeScanning();
    m_resumingAfterEdit = false;
}

void CRadioFrame::ResumeScanning(CRosterDoc& doc, Roster& roster, scan_program*& program) {
    TraceStep(kTraceSource, __LINE__);
    bool pauseAtEnd = (m_viewType == 1 || m_viewType == 255) && !IsBrowseOnly();
    if (m_pRig->IsEngineOpen() && m_stallFlag == 255) pauseAtEnd = false;
    // The pause is meant for the window just opened to browse. Every later resume (the
    // operator's Resume, an engine started again after a lost link or for a radio that did not
    // answer, a list chosen) scans, as asked: pausing again there left the window stopped.
    const bool opening = !std::exchange(m_openingResumeDone, true);
    if (!opening) pauseAtEnd = false;

    const bool attachedBefore = AttachedTo(*m_pRig, this);
    if (m_pRig->AttachWindow(int(IDR_RADIO_CONTROL), this) != 0) return;
    if (m_pRig2 && m_pRig2->AttachWindow(int(IDR_RADIO_CONTROL), this) != 0) {
        // Give the first rig back, so its previous owner resumes instead of staying paused
        // under a window that runs no engine on it.
        if (!attachedBefore) m_pRig->DetachWindow(this, 0);
        TraceStep(kTraceSource, __LINE__);
        return;
    }

    Rig* const rigs[] = {m_pRig, m_pRig2};
    for (Rig* rig : rigs) {
        if (!rig) continue;
        if (!rig->IsEngineOpen() && rig->device) rig->CloseDevice();
        if (rig->IsOpen()) {
            device status{};
            if (rig->DeviceStatus(&status) == 0 && status.driver_state != 0) rig->DeviceStop();
        }
    }

    if (!m_pRig->IsEngineOpen()) {
        program = CompileProgram(roster);
        // The operator is told that the list is empty, or why it could not be compiled (a
        // damaged entry's file is not an empty list).
        if (!program) {
            ScanListNotCompiledMessage(doc, roster);
            return;
        }
        if (program->channel_count == 0) {
            EmptyScanListMessage(&doc);
            return;
        }
        for (Rig* rig : rigs) {
            if (!rig) continue;
            const bool toneEngine = rig->toneReader || (rig->radio && rig->radio->deviceKind == 2);
            uint32_t status = 0;
            {
                const EngineStartWait waiting(*rig);
                status = toneEngine ? rig->CreateToneEngine(program, m_pRadioView)
                                    : rig->CreateEngine(program, m_pRadioView);
            }
            if (!IsError(status)) continue;
            if (status == kEmptyProgramStatus) {
                EmptyScanListMessage(&doc);
            } else {
                // A port refused before a byte went out (its path is no serial device, or the
                // port map is not trusted) is told with the port's name and path: the operator
                // has a mistake to mend, not a radio to switch on.
                const std::string refused =
                    RadioNotAnswering(status) ? DevicePortRefusal(rig->name) : std::string();
                if (RadioNotAnswering(status)) {
                    m_notAnswering = true;
                    if (m_pRadioView)
                        m_pRadioView->ShowRadioGone(refused.empty()
                                                        ? "Not answering"
                                                        : refused.substr(0, refused.find('\n')).c_str());
                }
                // Named, and over this window: radios lost together each tell of their own
                // failed start where it is seen.
                std::string what = rig->name + ": Engine Open";
                if (!refused.empty()) what += "\n\n" + refused;
                CScanApp::GetScanApp()->ErrorMessage(status == kToneReaderTimeoutStatus ? "Decoder" : "Radio",
                                                     what.c_str(), kTraceSource, __LINE__, int(status),
                                                     MB_ICONERROR, m_hWnd);
            }
            return;
        }
        m_stallFlag = 0;
        m_stallTick = 0;
        // The radio answers again: the window stops saying it does not, although the status
        // refresh leaves the caption alone until the resume's hold-off ends.
        if (m_notAnswering && m_pRadioView) m_pRadioView->SetCaptionText("", nullptr, 0);
        m_notAnswering = false;
    } else if (m_stallFlag == 255) {
        // A stalled scan: take its lock-outs back, then rebuild and reload the program.
        scan_engine status{};
        if (m_pRig->EngineStatus(&status) != 0) return;
        UnloadEngineMaps(roster);
        StopEngine();
        program = CompileProgram(roster);
        if (!program || program->channel_count == 0) {
            // The list holds nothing to scan any more (an upload read an empty memory, an edit
            // emptied it): the engine stops rather than stay held over the old program, which
            // the window would show as scanning its last channel. The mark stays for the next
            // resume, but the watchdog has nothing to restart.
            for (Rig* rig : rigs) {
                if (!rig) continue;
                rig->EngineCommand(ECMD_SET_MODE, SCAN_MODE_IDLE);
                rig->EngineCommand(ECMD_UNPAUSE);
            }
            m_stallTick = 0;
            if (m_pRadioView) m_pRadioView->ShowEngineStopped();
            if (program)
                EmptyScanListMessage(&doc);
            else
                ScanListNotCompiledMessage(doc, roster);
            return;
        }
        for (Rig* rig : rigs)
            if (rig) rig->ReloadEngine(program);
        m_stallFlag = 0;
        m_stallTick = 0;
    }

    // A new program starts the engine scanning; otherwise it is told to go on.
    const bool scans = program || m_activityPending == 0;
    if (!program && m_activityPending == 0) {
        m_pRig->EngineCommand(ECMD_UNPAUSE);
        for (Rig* rig : rigs)
            if (rig) rig->EngineCommand(ECMD_RESUME);
    }
    m_activityPending = 0;
    if (CTrunkAnalyzerPane* analyzer = TrunkAnalyzerRole()) analyzer->SetChannelState(m_pRig, nullptr);

    scan_engine status{};
    m_pRig->EngineStatus(&status);
    m_pRig->SetDeviceWindow(m_pRadioView);
    if (m_pRig2) {
        m_pRig->JoinEngine(m_pRig2);
        m_pRig2->EngineStatus(&status);
        m_pRig2->SetDeviceWindow(m_pRadioView);
    }
    if (doc.IsModified()) doc.OnSaveDocument(doc.GetPathName().c_str());
    if (pauseAtEnd)
        OnPauseScanning();
    else if (scans && m_pRadioView)
        m_pRadioView->FollowEngine();
}

void CRadioFrame::OnPauseScanning() {
    if (!OpenForThisFrame()) {
        // A window taking the radio from one that runs nothing on it pauses nothing: the operator
        // asked that window, not this one.
        if (!m_pRig || !m_pRig->BeingTaken()) RefuseRadioDown();
        return;
    }
    scan_engine status{};
    m_pRig->EngineStatus(&status);
    if (status.mode == kPausedMode) return;
    m_pRig->EngineCommand(ECMD_SET_MODE, kPausedMode);
    m_pRig->EngineStatus(&status);
    CTrunkAnalyzerPane* analyzer = TrunkAnalyzerRole();
    if (m_pRadioView && !m_pRadioView->m_vfoMode && analyzer)
        analyzer->SetChannelState(m_pRig, &status.current);
}

void CRadioFrame::RefuseRadioDown() const {
    if (m_pRig && m_notAnswering) return RefuseNotAnswering(*m_pRig);
    RefuseWithoutEngine(m_pRig);
}

// ---- Lock-outs of the current hit ----

void CRadioFrame::OnLockOut() {
    if (!OpenForThisFrame()) {
        RefuseRadioDown();
        return;
    }
    scan_engine status{};
    if (m_pRig->EngineStatus(&status) != 0) return;
    const bool channelMode = status.mode == 5 || status.mode == 6;
    const bool idMode = status.mode == 26 || status.mode == 27;
    if ((!channelMode && !idMode) || !ChannelInProgram(*m_pRig, status))
        return TellNothingToLockOut(*m_pRig, m_pRadioView);
    if (channelMode)
        m_pRig->EngineCommand(ECMD_LOCKOUT, 0, status.current.channel_tag, int32_t(status.current.frequency),
                              status.channel_index);
    else
        m_pRig->EngineCommand(kDevicePassThroughLockOut, 0, status.current.channel_tag,
                              int32_t(status.current_id.value), status.channel_index);
}

void CRadioFrame::OnTempLockOut() {
    if (!OpenForThisFrame()) {
        RefuseRadioDown();
        return;
    }
    scan_engine status{};
    if (m_pRig->EngineStatus(&status) != 0) return;
    if ((status.mode != 5 && status.mode != 6) || !ChannelInProgram(*m_pRig, status))
        return TellNothingToLockOut(*m_pRig, m_pRadioView);
    m_pRig->EngineCommand(ECMD_TEMP_LOCKOUT, 0, status.current.channel_tag, int32_t(status.current.frequency),
                          status.channel_index);
}

// ---- Scan lists ----

CRadioFrame::ScanStand CRadioFrame::ScanStandNow() {
    if (!OpenForThisFrame()) return ScanStand::Other;
    auto status = std::make_unique<scan_engine>();
    if (m_pRig->EngineStatus(status.get()) != 0 || status->hold != 0) return ScanStand::Other;
    // A scanner that takes its commands in turn is where its last queued pause or resume puts it.
    bool paused = status->mode == kPausedMode;
    for (const engine_command_block& queued : status->deferred) {
        if (queued.op == 0) break;
        if (queued.op == ECMD_SET_MODE) paused = queued.arg == kPausedMode;
        if (queued.op == ECMD_RESUME) paused = false;
    }
    // A window tuning its VFO by hand has paused its scan, though the engine may not show it yet;
    // one whose engine scanned again during the tuning hold-off takes up the scan when it ends.
    const bool tuningByHand = m_pRadioView && m_pRadioView->m_vfoMode && !m_pRadioView->m_scanHeldOff;
    if (paused || tuningByHand) return ScanStand::Paused;
    return ScanStand::Scanning;
}

void CRadioFrame::RestoreScanStand(ScanStand stand) {
    if (stand == ScanStand::Other || !OpenForThisFrame()) return;
    // StopEngine left the engine held where it was: a paused one is paused again (after its
    // resume, which a scanner that takes its commands in turn has still to run), a scanning one
    // scans on over the program it had.
    if (stand == ScanStand::Paused) {
        m_pRig->EngineCommand(ECMD_SET_MODE, kPausedMode);
        m_pRig->EngineCommand(ECMD_UNPAUSE);
        return;
    }
    m_pRig->EngineCommand(ECMD_UNPAUSE);
    for (Rig* rig : {m_pRig, m_pRig2})
        if (rig) rig->EngineCommand(ECMD_RESUME);
}

void CRadioFrame::ScanListCommand(bool newFile) {
    CScanListPane* scanList = ScanListRole();
    // Refused before the engine is stopped: the window goes on as it was.
    if (!scanList)
        return ShowRefusal((m_pRig ? "The window of " + m_pRig->name : std::string("This window")) +
                           " has no scan list pane to choose a scan list in");
    const ScanStand before = ScanStandNow();
    StopEngine();
    const int chosen = scanList->ChooseListFile(newFile);
    if (!chosen) {
        // Cancelled (or nothing usable chosen): the window goes on as it was, scanning, paused
        // or not running.
        RestoreScanStand(before);
        return;
    }
    m_stallFlag = 255;
    if (m_pRadioView) m_pRadioView->RefreshTitles();
    if (CRosterDoc* doc = RadioDocument(); doc && m_pRig)
        CScanApp::GetScanApp()->WriteProfileStringA(m_pRig->profileSection.c_str(), "ScanListFile",
                                                    doc->GetPathName().c_str());
    OnResumeScanning();
}

void CRadioFrame::OnSelectScanList() {
    ScanListCommand(false);
}

void CRadioFrame::OnNewScanList() {
    ScanListCommand(m_viewType == 1 || m_viewType == 255);
}

void CRadioFrame::OnClearScanList() {
    if (m_viewType == 1 || m_viewType == 255) {
        OnSelectScanList();
        return;
    }
    OnPauseScanning();
    StopEngine();
    m_busy = 255;
    CRosterDoc* doc = RadioDocument();
    if (Roster* roster = doc ? doc->GetRoster() : nullptr) {
        roster->Unload();
        roster->reset();
        doc->SetModifiedFlag(TRUE);
        doc->ShareUpdate(nullptr, nullptr, 0);
    }
    if (CScanListPane* scanList = ScanListRole()) scanList->ShowListAgain();
    m_busy = 0;
    m_stallTick = GetTickCount();
}

// ---- Engine and tuning messages ----

LRESULT CRadioFrame::OnRadioActivity(WPARAM, LPARAM) {
    if (m_pRig && m_pRig->radio && !(m_pRig->radio->flags & RADIO_FLAG_BROWSE_ONLY)) {
        m_stallFlag = 255;
        m_stallTick = GetTickCount();
    }
    return 0;
}

LRESULT CRadioFrame::OnSetFrequency(WPARAM wParam, LPARAM lParam) {
    if (m_closing || !wParam || !m_pRadioView || !m_pRadioView->m_vfoMode) return 0;
    m_pRadioView->TuneFrequency(DWORD(wParam), 0);
    if (lParam) m_pRadioView->TuneFrequency(DWORD(wParam), 1);
    return 0;
}

LRESULT CRadioFrame::OnTune(WPARAM wParam, LPARAM lParam) {
    if (m_closing || !wParam || !m_pRadioView) return 0;
    if (lParam)
        m_pRadioView->LoadVfoRecord(reinterpret_cast<scan_vfo_record*>(lParam), 1);
    else
        m_pRadioView->TuneFrequency(DWORD(wParam), 1);
    return 0;
}

LRESULT CRadioFrame::OnGetVfo(WPARAM, LPARAM lParam) {
    if (!lParam || !m_pRadioView || !m_pRig) return 0;
    device status{};
    m_pRig->DeviceStatus(&status);
    std::memcpy(reinterpret_cast<void*>(lParam), &status.current_vfo, sizeof(scan_vfo_record));
    return 0;
}

LRESULT CRadioFrame::OnTuneMode(WPARAM wParam, LPARAM lParam) {
    if (m_closing || !wParam || !m_pRadioView) return 0;
    m_pRadioView->TuneFrequencyMode(DWORD(wParam), BYTE(lParam));
    return 0;
}

LRESULT CRadioFrame::OnToolBarState(WPARAM, LPARAM) {
    const bool hidden = SimpleMode();
    if (m_pScanToolBar) {
        for (UINT id : kSimpleModeHidden)
            if (CXTPControl* control = m_pScanToolBar->FindControl(id))
                control->SetHideFlag(kControlHideByRequest, hidden);
        m_pScanToolBar->OnInitialUpdate();
        m_pScanToolBar->Refresh();
    }
    if (m_pRig) m_pRig->wizardRun = 0;
    return 0;
}

LRESULT CRadioFrame::OnRigStatusRefresh(WPARAM wParam, LPARAM lParam) {
    if (m_pRadioView && m_pRadioView->m_hWnd)
        m_pRadioView->SendMessage(WM_RIG_STATUS_REFRESH, wParam, lParam);
    return 0;
}

LRESULT CRadioFrame::OnRedial(WPARAM, LPARAM) {
    // Each of the frame's radios reports its loss; one wait serves them all. A memory transfer
    // (busy) tells of a lost radio itself, and its device is not taken from under it: the loss
    // is told once the transfer is over.
    if (m_busy) m_linkLostInTransfer = true;
    if (m_closing || !m_pRig || m_redialing || m_busy) return 0;
    m_redialing = true;
    // The hit heard when the link went is logged before its engine goes; the wait's resume
    // starts a new engine.
    LogHeldHits();
    if (OpenForThisFrame()) OnPauseScanning();
    m_stallFlag = 255;
    m_stallTick = 0;
    for (Rig* rig : {m_pRig, m_pRig2})
        if (rig && rig->IsEngineOpen()) rig->DestroyEngine();
    if (m_pRadioView) m_pRadioView->ShowRadioGone("Link lost");
    const auto alive = LifeToken();
    CReDialWait wait(m_pRig->name, this);
    const bool waited = wait.DoModal() == IDOK;
    if (!*alive) return 0;
    // A full wait resumed the window already when its end was posted here (OnRedialWaitOver),
    // unless the loop returned first.
    if (waited) {
        OnRedialWaitOver(0, 0);
    } else {
        // Given up waiting: the radio is known not to answer until a resume finds it again, so
        // the commands that would reach it are refused before they ask it anything.
        m_redialing = false;
        m_notAnswering = true;
    }
    return 0;
}

bool CRadioFrame::LinkLostInTransfer() {
    // The port layer tells a loss once, and the transfer may have taken that message; the
    // device's record keeps it as long as the line stays lost.
    bool lost = std::exchange(m_linkLostInTransfer, false);
    for (Rig* rig : {m_pRig, m_pRig2})
        if (rig && rig->PortLost()) lost = true;
    if (!lost) return false;
    // The transfer told the loss in its one box: the window shows the radio gone at once, without
    // the redial wait and the failed start's box that told it again. Resume tries it anew.
    ShowLossToldElsewhere();
    return true;
}

void CRadioFrame::ShowLossToldElsewhere() {
    LogHeldHits();
    m_stallFlag = 255;
    m_stallTick = 0;
    for (Rig* rig : {m_pRig, m_pRig2})
        if (rig && rig->IsEngineOpen()) rig->DestroyEngine();
    m_notAnswering = true;
    if (m_pRadioView) m_pRadioView->ShowRadioGone("Not answering");
}

void CRadioFrame::RadioLostUnderHolder() {
    if (m_closing || !m_pRig || m_redialing) return;
    // A transfer keeps its device, and tells the loss itself once it is over.
    if (m_busy) {
        m_linkLostInTransfer = true;
        return;
    }
    ShowLossToldElsewhere();
    m_lostUnderHolder = true;
}

bool CRadioFrame::EnginePortLost() {
    for (Rig* rig : {m_pRig, m_pRig2})
        if (rig && rig->IsEngineOpen() && rig->PortLost()) return true;
    return false;
}

LRESULT CRadioFrame::OnRedialWaitOver(WPARAM, LPARAM) {
    if (!m_redialing) return 0;
    m_redialing = false;
    if (!m_closing) OnResumeScanning();
    return 0;
}

// ---- Timer and input ----

void CRadioFrame::OnTimer(UINT_PTR id) {
    if (id == kCompactInputTimer) {
        KillTimer(kCompactInputTimer);
        m_pTabContainer->SetActiveIndex(0);
    }
    if (m_scanLogger) m_scanLogger->Tick();
    if (!m_busy && m_stallFlag == 255 && m_stallTick != 0 && GetTickCount() - m_stallTick >= kStallMs &&
        OpenForThisFrame()) {
        scan_engine status{};
        if (m_pRig->EngineStatus(&status) == 0) {
            if (std::find(std::begin(kRestartModes), std::end(kRestartModes), status.mode) !=
                std::end(kRestartModes)) {
                TraceStep(kTraceSource, __LINE__);
                OnPauseScanning();
                OnResumeScanning();
            } else if (status.mode == kPausedMode) {
                m_stallTick = 0;
            }
        }
    }
    CDeviceFrame::OnTimer(id);
}

BOOL CRadioFrame::PreTranslateMessage(MSG* msg) {
    const CVeltrimApp* app = dynamic_cast<CVeltrimApp*>(CScanApp::GetScanApp());
    if (app && app->useCompactView && msg &&
        (msg->message == WM_KEYDOWN || (msg->message >= 0x200 && msg->message <= 0x20D))) {
        KillTimer(kCompactInputTimer);
        SetTimer(kCompactInputTimer, kCompactInputTimeoutMs, nullptr);
    }
    return CMDIChildWnd::PreTranslateMessage(msg);
}
