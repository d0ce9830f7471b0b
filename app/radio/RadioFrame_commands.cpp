// The radio frame's menu and tool-bar commands that are not scanning commands.
#include "mfc/precompiled.h"

#include "radio/RadioFrame.h"

#include "mfc/refusal.h"
#include "radio/engine_view.h"
#include "radio/mini_status.h"
#include "radio/radioview.h"
#include "radio/search_slave_view.h"
#include "radio/vfo_view.h"

#include "dravik/device_descriptor.h"
#include "dravik/group_objects.h"
#include "dravik/id_store.h"
#include "dravik/log_objects.h"
#include "dravik/radio.h"
#include "dravik/radio_model_info.h"
#include "dravik/scan_app.h"
#include "dravik/ui/lock_map_edit.h"
#include "dravik/ui/object_doc.h"
#include "engine/scan_api.h"
#include "mfc/cmd_ui.h"
#include "mfc/doc_template.h"
#include "shell/Veltrim.h"
#include "shell/audio_rec.h"
#include "shell/device_port_refusal.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "shell/tab_view_container.h"
#include "toolkit/command_bars.h"
#include "toolkit/tool_bar.h"
#include "win/dialogs.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// One command of the frame: its handler (plain, or given the id for a range) and, when it has
// one, its update handler. Ranges run from `id` to `last`.
struct FrameCommand {
    UINT id;
    UINT last;
    void (CRadioFrame::*handler)();
    void (CRadioFrame::*rangeHandler)(UINT);
    void (CRadioFrame::*update)(CCmdUI*);
};
constexpr FrameCommand Plain(UINT id, void (CRadioFrame::*handler)(),
                             void (CRadioFrame::*update)(CCmdUI*) = nullptr) {
    return {id, id, handler, nullptr, update};
}
constexpr FrameCommand Range(UINT id, UINT last, void (CRadioFrame::*handler)(UINT),
                             void (CRadioFrame::*update)(CCmdUI*) = nullptr) {
    return {id, last, nullptr, handler, update};
}

constexpr FrameCommand kCommands[] = {
    Plain(ID_LOG_SETTINGS, &CRadioFrame::OnLogSettings),
    Range(ID_SPECTRUM_100_KHZ, ID_BAND_SCOPE_CURRENT_BAND, &CRadioFrame::OnSpectrumWindow),
    Plain(ID_APPLY_STORED_LOCK_OUTS, &CRadioFrame::OnApplyStoredLockOuts),
    Range(ID_STORE_ID_AND_LOCK_OUT, ID_STORE_ID_AND_LOCK_OUT, &CRadioFrame::OnStoreActiveId),
    Range(ID_STORE_ACTIVE_ID, ID_STORE_ACTIVE_ID, &CRadioFrame::OnStoreActiveId),
    Plain(ID_TOGGLE_REFRESH, &CRadioFrame::OnToggleRefresh, &CRadioFrame::OnUpdateToggleRefresh),
    Plain(ID_TOGGLE_ID_HOLD, &CRadioFrame::OnToggleIdHold),
    Range(ID_SCAN_LIST_INSERT_AFTER, ID_SCAN_LIST_INSERT_BEFORE, &CRadioFrame::OnScanListEdit),
    Range(ID_EDIT_COPY, ID_EDIT_CUT, &CRadioFrame::OnScanListEdit),
    Range(ID_EDIT_PASTE, ID_EDIT_PASTE, &CRadioFrame::OnScanListEdit),
    Plain(ID_RADIO_GLOBAL_SETTINGS, &CRadioFrame::OnRadioGlobalSettings),
    Plain(ID_RADIO_MINI_STATUS, &CRadioFrame::OnMiniStatusDisplay, &CRadioFrame::OnUpdateMiniStatusDisplay),
    Range(ID_RECORDER_SETTINGS, ID_RECORDER_SETTINGS, &CRadioFrame::OnRecorderCommand),
    Range(ID_RECORDER_AUTO_FILE, ID_RECORDER_AUTO_FILE, &CRadioFrame::OnRecorderCommand),
    Range(ID_RECORDER_MUTE, ID_RECORDER_MUTE, &CRadioFrame::OnRecorderCommand),
    Range(ID_RECORDER_ERASE_FILE, ID_RECORDER_ERASE_FILE, &CRadioFrame::OnRecorderCommand),
    Range(ID_RECORDER_MUTE_PEERS, ID_RECORDER_MUTE_PEERS, &CRadioFrame::OnRecorderCommand),
    Range(ID_RECORDER_SPECTRUM, ID_RECORDER_SPECTRUM, &CRadioFrame::OnRecorderCommand),
    Range(ID_RECORDER_ENGINE, ID_RECORDER_ENGINE, &CRadioFrame::OnRecorderCommand),
    Plain(ID_CLEAR_HISTORY_LIST, &CRadioFrame::OnClearHistoryList),
    Range(ID_ADD_VFO_AS_NEW_ENTRY, ID_UPDATE_ENTRY_FROM_VFO, &CRadioFrame::OnAddActiveVfo),
    Range(ID_UPDATE_ENTRY_AND_RESUME, ID_UPDATE_ENTRY_AND_RESUME, &CRadioFrame::OnAddActiveVfo),
    Range(ID_VIEW_SCANNING, ID_VIEW_BROWSING, &CRadioFrame::OnViewType, &CRadioFrame::OnUpdateViewType),
    Range(ID_VIEW_EASY_SEARCH, ID_VIEW_EASY_SEARCH, &CRadioFrame::OnViewType, &CRadioFrame::OnUpdateViewType),
    Plain(ID_RADIO_DIAGNOSTICS, &CRadioFrame::OnDiagnostics),
    Plain(ID_ARROW_KEY_STEPS, &CRadioFrame::OnArrowKeySteps),
    Plain(ID_RADIO_TOOLBAR_LOCK, &CRadioFrame::OnToolBarLock, &CRadioFrame::OnUpdateToolBarLock),
    Plain(ID_TRANSFER_MEMORY, &CRadioFrame::OnTransferMemory),
    Plain(ID_MEMORY_UPLOAD_BUTTON, &CRadioFrame::OnTransferMemory),
};

// Accepted and ignored, so they never reach the main window while a radio window is active
// (the unnamed ones no window of this program answers). Those that keep their item enabled have
// their update answered by the frame too.
struct IgnoredCommand {
    UINT id;
    bool keepsEnabled;
};
constexpr IgnoredCommand kIgnored[] = {
    {ID_TACTICAL_DISPLAY, true},
    {27187, false},
    {27208, false},
    {27210, false},
    {ID_RECORDER_ZEROIZE_FILE, false},
    {28297, true},
    {28794, true},
    {28795, true},
    {28796, true},
    {28797, true},
    {28798, true},
    {28881, true},
    {29364, true},
    {29397, false},
    {29398, false},
    {29806, true},
    {30093, true},
    {ID_INFORMATION_BEEP, false},
};

// What the frame answers for an id: an ignored command, else the first command whose range holds
// it, else nothing. Every idle pass asks it for each shown button, so the tables are read into
// one map once.
struct FrameAnswer {
    const IgnoredCommand* ignored = nullptr;
    const FrameCommand* command = nullptr;
};

FrameAnswer FrameAnswerOf(UINT id) {
    static const std::unordered_map<UINT, FrameAnswer> answers = [] {
        std::unordered_map<UINT, FrameAnswer> made;
        for (const IgnoredCommand& ignored : kIgnored)
            made.emplace(ignored.id, FrameAnswer{&ignored, nullptr});
        for (const FrameCommand& command : kCommands)
            for (UINT each = command.id; each <= command.last; ++each)
                made.emplace(each, FrameAnswer{nullptr, &command});
        return made;
    }();
    const auto found = answers.find(id);
    return found == answers.end() ? FrameAnswer{} : found->second;
}

// Object kinds of a scan list.
bool ChannelLike(uint32_t type) {
    return type == OBJECT_TYPE_CHAN_ALT || type == OBJECT_TYPE_CHAN || type == OBJECT_TYPE_RANGE;
}
uint32_t FrequencyOf(const Object& object) {
    if (const auto* channel = dynamic_cast<const Chan*>(&object)) return channel->parm.frequency;
    if (const auto* range = dynamic_cast<const ::Range*>(&object)) return range->parm.frequency;
    return 0;
}

constexpr uint32_t kStoredLockOut = 0x10;
constexpr uint32_t kLockChanged = 0x400;
constexpr uint32_t kThirdStateStays = 0x10000;
constexpr LPARAM kHintObjectChanged = 1018;
constexpr LPARAM kHintIdStored = 1003;

} // namespace

// The frame's own commands come after the view's and the document's, as in a message map.
BOOL CRadioFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CDeviceFrame::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI) return FALSE;
    const FrameAnswer answer = FrameAnswerOf(nID);
    if (const IgnoredCommand* ignored = answer.ignored) {
        if (nCode == CN_UPDATE_COMMAND_UI) return ignored->keepsEnabled ? TRUE : FALSE;
        if (pHandlerInfo) pHandlerInfo->pTarget = this;
        return TRUE;
    }
    const FrameCommand* command = answer.command;
    if (!command) return FALSE;
    if (nCode == CN_UPDATE_COMMAND_UI) {
        if (!command->update) return FALSE;
        if (pExtra) (this->*command->update)(static_cast<CCmdUI*>(pExtra));
        return TRUE;
    }
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        return TRUE;
    }
    if (command->handler)
        (this->*command->handler)();
    else
        (this->*command->rangeHandler)(nID);
    return TRUE;
}

bool CRadioFrame::HasOwnCommandHandler(UINT nID) const {
    if (CDeviceFrame::HasOwnCommandHandler(nID)) return true;
    const FrameAnswer answer = FrameAnswerOf(nID);
    return answer.ignored != nullptr || answer.command != nullptr;
}

// Commands that need the engine: without one running for this frame, a refusal and nothing else.
static bool EngineHere(const CRadioFrame& frame) {
    if (frame.m_pRig && frame.m_pRig->IsEngineOpenFor(const_cast<CRadioFrame*>(&frame))) return true;
    frame.RefuseRadioDown();
    return false;
}

// Commands that take the radio over from the window's engine and open it themselves (a memory
// transfer, a scope): refused, before anything is stopped or asked, while the radio is known not
// to answer or another window holds it. A window whose engine never started (a list with nothing
// to scan) lets the command try the radio.
static bool RadioReachable(const CRadioFrame& frame) {
    const Rig* rig = frame.m_pRig;
    if (rig && !frame.m_notAnswering &&
        (!rig->IsEngineOpen() || rig->IsEngineOpenFor(const_cast<CRadioFrame*>(&frame))))
        return true;
    frame.RefuseRadioDown();
    return false;
}

// A memory transfer in a window whose engine never started (a list with nothing to scan): no
// window knows whether the radio is there, so the gate opens its device through Engine, with
// Engine's own time-outs, before anything is asked or opened. A radio that does not answer is
// refused in the gate's words and known not to answer from then on; one that answers is closed
// again, and the transfer opens it as it would after a window's engine stopped.
static bool RadioAnswersTransfer(CRadioFrame& frame) {
    Rig* rig = frame.m_pRig;
    if (!rig || rig->IsEngineOpen() || rig->IsOpen()) return true;
    const HWND self = frame.m_hWnd;
    const auto alive = frame.LifeToken();
    const uint32_t status = rig->OpenDevice(&frame);
    // The open serves the program's messages while it waits: the window may be closed meanwhile.
    if (!*alive || !::IsWindow(self)) {
        if (!(status & 0x8000)) rig->CloseDevice();
        return false;
    }
    if (!(status & 0x8000)) {
        rig->CloseDevice();
        return true;
    }
    if (!RadioNotAnswering(status)) {
        CScanApp::GetScanApp()->ErrorMessage(rig->name.c_str(), "Device Open", CRadioFrame::kTraceSource,
                                             __LINE__, int(status), MB_ICONERROR, frame.m_hWnd);
        return false;
    }
    frame.m_notAnswering = true;
    if (frame.m_pRadioView) {
        const std::string refused = DevicePortRefusal(rig->name);
        frame.m_pRadioView->ShowRadioGone(refused.empty() ? "Not answering"
                                                          : refused.substr(0, refused.find('\n')).c_str());
    }
    frame.RefuseRadioDown();
    return false;
}

// Whether the radio can send its memory to the program, as the memory transfer judges it.
static bool RadioUploads(const Radio& radio) {
    if (FamilyOfType(radio.type) == ModelFamily::SelfTransferring) return true;
    return (radio.transfer & MEMORY_TRANSFER_UPLOAD) != 0 && (radio.flags & RADIO_FLAG_DMA_PROFILES) == 0;
}

void CRadioFrame::OnLogSettings() {
    if (TheRadioServices().makeScanLogger) {
        if (CScanLogger* logger = ScanLogger()) logger->OpenSettings();
        return;
    }
    // The history log's settings belong to the logging windows, which this version lacks.
    TraceStep(kTraceSource, __LINE__);
    MessageBeep(MB_ICONINFORMATION);
    MessageBoxA(m_hWnd, "The history log and its settings are not available in this version.", "Log Settings",
                MB_OK | MB_ICONINFORMATION);
}

// The radio view's dialog, whichever pane has the focus.
void CRadioFrame::OnArrowKeySteps() {
    if (m_pRadioView) m_pRadioView->SendMessage(WM_COMMAND, MAKEWPARAM(ID_ARROW_KEY_STEPS, 0), 0);
}

void CRadioFrame::OnSpectrumWindow(UINT id) {
    if (!RadioReachable(*this)) return;
    const UINT templateId =
        id <= ID_SPECTRUM_CURRENT_BAND ? ID_OPEN_SPECTRUM_ANALYZER_FILES : ID_OPEN_BAND_SCOPE_FILES;
    const auto* app = dynamic_cast<CVeltrimApp*>(CScanApp::GetScanApp());
    CMultiDocTemplate* docTemplate = app ? app->DocTemplate(templateId) : nullptr;
    if (!docTemplate) {
        TraceStep(kTraceSource, __LINE__); // the scopes are not in this program
        TellWindowNotAvailable(m_hWnd, templateId == ID_OPEN_SPECTRUM_ANALYZER_FILES ? "Spectrum Analysis"
                                                                                     : "Band Scope");
        return;
    }
    m_activityPending = 255;
    ChosenRigs()[0] = m_pRig;
    // The new window reads the id to choose between "+/- 100 kHz" and "Current Band".
    m_pRig->templateId = id;
    docTemplate->OpenDocumentFile(nullptr);
}

// Brings one object's lock state to what its stored flag wants; true when it changed.
static bool ApplyStoredLockOut(Rig& rig, Object& object) {
    const uint32_t type = object.Type();
    const uint32_t frequency = FrequencyOf(object);
    // A channel without a frequency can only be locked out.
    const BYTE wanted = ((object.m_flags & kStoredLockOut) || frequency == 0) ? 255 : 0;
    const bool channel = type == OBJECT_TYPE_CHAN_ALT || type == OBJECT_TYPE_CHAN;
    if (channel && (object.m_flags & kThirdStateStays) && object.m_lockout != 0 && object.m_lockout != 255)
        return false;
    if (object.m_lockout == wanted) return false;
    object.m_lockout = wanted;
    object.m_flags &= ~kLockChanged;
    const BYTE op =
        channel ? (wanted ? ECMD_LOCKOUT : ECMD_UNLOCK) : (wanted ? ECMD_FLAG_CLEAR : ECMD_FLAG_SET);
    rig.EngineCommand(op, 0, int32_t(object.m_id), int32_t(frequency), 0xFFFF);
    return true;
}

static void ObjectChanged(CObjectDoc* document, Object* object) {
    if (!document) return;
    document->ShareUpdate(object, nullptr, kHintObjectChanged);
    document->UpdateAllViews(nullptr, kHintObjectChanged, nullptr);
    document->SetModifiedFlag(TRUE);
}

void CRadioFrame::OnApplyStoredLockOuts() {
    if (!EngineHere(*this)) return;
    Roster* roster = RadioRoster();
    auto* scanListView = dynamic_cast<CView*>(m_scanList);
    auto* document = scanListView ? dynamic_cast<CObjectDoc*>(scanListView->GetDocument()) : nullptr;
    const auto applyChildren = [&](Object& parent, bool channelsOnly) {
        for (Object* child : parent.List())
            if (child && (!channelsOnly || ChannelLike(child->Type()))) ApplyStoredLockOut(*m_pRig, *child);
    };
    if (roster) {
        for (Object* entry : roster->List()) {
            auto* slot = dynamic_cast<Slot*>(entry);
            if (!slot || !slot->m_enabled || !slot->m_object) continue;
            Object& object = *slot->m_object;
            if (object.Type() == OBJECT_TYPE_GROUP) {
                for (Object* bank : object.List()) {
                    if (!bank || bank->Type() != OBJECT_TYPE_BANK) continue;
                    applyChildren(*bank, true);
                    ObjectChanged(document, bank);
                }
                ObjectChanged(document, &object);
            } else if (object.Type() == OBJECT_TYPE_BANK) {
                applyChildren(object, true);
                ObjectChanged(document, &object);
            } else if (ChannelLike(object.Type())) {
                ApplyStoredLockOut(*m_pRig, object);
            }
        }
    }
    OnResumeScanning();
}

void CRadioFrame::OnStoreActiveId(UINT id) {
    if (!EngineHere(*this)) return;
    auto engine = std::make_unique<scan_engine>(); // zeroed
    if (m_pRig->EngineStatus(engine.get()) != 0) return;
    if (engine->mode != 26 && engine->mode != 5) {
        ShowRefusal("No active ID to store: " + m_pRig->name + " is not holding on a call", MB_ICONASTERISK);
        return;
    }
    Roster* roster = RadioRoster();
    Object* object = roster ? roster->TagToObject(uint32_t(engine->current.channel_tag)) : nullptr;
    if (!object) return; // an unknown channel: nothing to store, and no beep
    const bool lock = id == ID_STORE_ID_AND_LOCK_OUT;
    const int stored = scan_store_active_id(object, &engine->current_id, roster, 0, lock ? 255 : 0);
    if (stored < 0) {
        ShowRefusal("The active ID could not be stored in " + object->m_name, MB_ICONASTERISK);
        return;
    }
    if (CRosterDoc* document = RadioDocument())
        document->ShareUpdate(object, nullptr, lock ? kHintObjectChanged : kHintIdStored);
    if (lock || stored > 0) m_pRig->EngineCommand(ECMD_OR_FLAGS, 0, 0, lock ? 0x60000 : 0x20000);
    m_stallFlag = 255;
    OnResumeScanning();
}

void CRadioFrame::OnToggleRefresh() {
    if (!EngineHere(*this)) return;
    if (!m_pRadioView) return;
    m_pRadioView->ToggleRefreshFlag();
    // The panel looks the same until the next hit: the word says what changed.
    ShowNotice(m_pRadioView->m_force
                   ? "The panel of " + m_pRig->name + " refreshes with every hit"
                   : "The panel of " + m_pRig->name + " no longer refreshes with every hit");
}

void CRadioFrame::OnUpdateToggleRefresh(CCmdUI* cmdUI) {
    cmdUI->SetCheck(m_pRadioView && m_pRadioView->m_force ? 1 : 0);
}

void CRadioFrame::OnToggleIdHold() {
    if (!EngineHere(*this)) return;
    auto engine = std::make_unique<scan_engine>();
    if (m_pRig->EngineStatus(engine.get()) != 0) return;
    const bool hold = engine->id_hold == 0;
    m_pRig->EngineCommand(ECMD_ID_HOLD, hold ? 255 : 0);
    ShowNotice(hold ? m_pRig->name + " holds on the current ID"
                    : m_pRig->name + " no longer holds on the current ID");
}

void CRadioFrame::OnRadioGlobalSettings() {
    if (!m_pRig || !m_pRig->radio)
        return ShowRefusal("Radio Global Settings refused: this window has no radio");
    const Radio& radio = *m_pRig->radio;
    if (!radio.HasGlobalSettings())
        return ShowRefusal("Radio Global Settings: the " + radio.modelName +
                           " has no radio-wide settings to edit here");
    Roster* roster = RadioRoster();
    auto* slot = roster && !roster->List().empty() ? dynamic_cast<Slot*>(roster->List().front()) : nullptr;
    if (!slot || !slot->m_object || slot->m_object->Type() != OBJECT_TYPE_GROUP)
        return ShowRefusal("Radio Global Settings refused: the scan list of " + m_pRig->name +
                           " holds no radio memory group whose settings they are");
    if (m_pRig->radio->GlobalSettings(slot->m_object) == 1)
        if (CRosterDoc* document = RadioDocument()) document->SetModifiedFlag(TRUE);
}

// The recorder's commands: the frame hands them to the rig's recorder.
void CRadioFrame::OnRecorderCommand(UINT id) {
    CAudioRec* recorder = m_pRig ? m_pRig->GetAudioLog() : nullptr;
    // The recorder's tab is often not the one shown: a command that changes only what it shows
    // says what it did, and one without a recorder says why it did nothing.
    if (!recorder && id != ID_RECORDER_ENGINE)
        return ShowRefusal(m_pRig ? m_pRig->name + " has no audio recorder" : "This window has no radio");
    switch (id) {
    case ID_RECORDER_SETTINGS:
        recorder->Settings();
        break;
    case ID_RECORDER_AUTO_FILE:
        recorder->OnAutoFileButton();
        ShowNotice(m_pRig->name + "'s recorder records to an automatically named file");
        break;
    case ID_RECORDER_ERASE_FILE:
        recorder->OnFileErase();
        break;
    case ID_RECORDER_MUTE:
    case ID_RECORDER_MUTE_PEERS:
        if (auto* pane = dynamic_cast<CRecorderPane*>(recorder)) pane->OnRecorderCommand(id);
        break;
    case ID_RECORDER_SPECTRUM:
        // The recorder's view takes the command and has nothing to show for it.
        ShowRefusal("The audio recorder of " + m_pRig->name + " has no spectrum display in this version");
        break;
    case ID_RECORDER_ENGINE:
        if (!EngineHere(*this)) break;
        if (!recorder) return ShowRefusal(m_pRig->name + " has no audio recorder");
        if (auto* pane = dynamic_cast<CRecorderPane*>(recorder)) pane->OnRecorderCommand(id);
        ShowNotice("The current hit of " + m_pRig->name + " went to its audio recorder");
        break;
    default:
        break;
    }
}

// Insert a row after or before, cut, copy and paste: the scan list pane's.
void CRadioFrame::OnScanListEdit(UINT id) {
    if (CScanListPane* scanList = ScanListRole()) scanList->EditRows(id);
}

void CRadioFrame::OnClearHistoryList() {
    CHistoryPane* history = HistoryRole();
    if (!history) return ShowRefusal("This window has no history list");
    history->ClearHistory();
    // The History tab is often not the one shown.
    ShowNotice("The history list of " + (m_pRig ? m_pRig->name : std::string("this window")) + " is cleared");
}

void CRadioFrame::OnAddActiveVfo(UINT id) {
    if (!m_pRadioView || !m_pRadioView->m_vfoMode) {
        ShowRefusal("Add to scan list refused: the radio is not in manual mode", MB_ICONASTERISK);
        return;
    }
    scan_vfo_record& vfo = m_pRadioView->m_vfo[m_pRadioView->m_activeVfo];
    if (CAudioRec* recorder = m_pRig ? m_pRig->GetAudioLog() : nullptr) {
        // The recorder's voice inversion frequency goes with the channel when inversion is on.
        const uint16_t word = recorder->m_invertMode == 2 ? uint16_t(recorder->m_invertFrequency) : 0;
        std::memcpy(reinterpret_cast<BYTE*>(&vfo) + 70, &word, sizeof word);
    }
    const BYTE flag = id == ID_ADD_VFO_AS_NEW_ENTRY ? 255 : 0;
    if (CScanListPane* scanList = ScanListRole())
        scanList->StoreTunedChannel(&vfo, m_pRadioView->m_vfoText[m_pRadioView->m_activeVfo].c_str(), flag);
    else
        TraceStep(kTraceSource, __LINE__);
    if (id == ID_UPDATE_ENTRY_AND_RESUME) OnResumeScanning();
}

void CRadioFrame::OnViewType(UINT id) {
    if (!m_pRig) return;
    if (id == ID_VIEW_SCANNING && IsBrowseOnly()) {
        ShowRefusal(m_pRig->name + " can only browse: the Scan view is not available", MB_ICONASTERISK);
        return;
    }
    const BYTE type = id == ID_VIEW_SCANNING ? 0 : id == ID_VIEW_BROWSING ? 1 : 2;
    static constexpr const char* kTitles[] = {"View Type Changed to Scan", "View Type Changed to Browse",
                                              "View Type Changed to Easy Search"};
    m_pRig->ViewType = type;
    CScanApp::GetScanApp()->WriteProfileInt(m_pRig->profileSection.c_str(), "ViewType", type);
    MessageBeep(MB_ICONASTERISK);
    MessageBoxA(
        m_hWnd,
        "The view type for this radio has been changed, but will not take effect until this window is "
        "closed and re-opened.",
        kTitles[type], MB_OK | MB_ICONINFORMATION);
}

void CRadioFrame::OnUpdateViewType(CCmdUI* cmdUI) {
    const BYTE shown = cmdUI->m_nID == ID_VIEW_SCANNING ? 0 : cmdUI->m_nID == ID_VIEW_BROWSING ? 1 : 2;
    cmdUI->SetCheck(m_viewType == shown ? 1 : 0);
}

// A diagnostics tab shows its rig's engine.
static void LearnRig(CWnd* diagnostics, Rig* rig) {
    if (auto* engineView = dynamic_cast<CEngineView*>(diagnostics)) engineView->SetRig(rig);
}

void CRadioFrame::OnDiagnostics() {
    // Open already: the command brings the tab to the front.
    if (m_engineView && (!m_pRig2 || m_engineView2)) {
        if (m_pTabContainer && !m_pTabContainer->SetActiveView(m_engineView))
            TraceStep(kTraceSource, __LINE__);
        ShowNotice("The diagnostics of " + (m_pRig ? m_pRig->name : std::string("this window")) +
                   " are shown");
        return;
    }
    bool failed = false;
    if (!m_engineView) {
        m_engineView =
            CreateTab(pane_class::kDiagnostics, m_pRig2 ? "Monitor Diagnostics" : "Search Diagnostics",
                      nullptr, false, &failed);
        LearnRig(m_engineView, m_pRig);
    }
    if (m_pRig2 && !m_engineView2) {
        m_engineView2 = CreateTab(pane_class::kDiagnostics, "Search Diagnostics", nullptr, false, &failed);
        LearnRig(m_engineView2, m_pRig2);
    }
    if (m_pRadioView)
        if (CWnd* lamp = m_pRadioView->GetDlgItem(IDC_RV_STATUS_LAMP5)) lamp->ShowWindow(SW_SHOW);
}

void CRadioFrame::OnToolBarLock() {
    m_toolBarLock = m_toolBarLock ? 0 : 1;
    if (CXTPCommandBars* bars = GetCommandBars()) bars->SetAllowRearrange(!m_toolBarLock);
    if (m_pRig)
        CScanApp::GetScanApp()->WriteProfileInt(m_pRig->profileSection.c_str(), "ToolBarLock",
                                                int(m_toolBarLock));
    if (m_pScanToolBar) m_pScanToolBar->Refresh();
    if (m_toolBarLock && m_pRig) SaveCommandBars(m_pRig->profileSection.c_str());
}

void CRadioFrame::OnUpdateToolBarLock(CCmdUI* cmdUI) {
    cmdUI->SetCheck(m_toolBarLock ? 1 : 0);
}

void CRadioFrame::OnMiniStatusDisplay() {
    TraceStep(kTraceSource, __LINE__);
    if (m_miniStatus) {
        m_miniStatus->DestroyWindow(); // clears the pointer
        m_miniStatus = nullptr;
        return;
    }
    if (!m_pRig) return;
    auto* mini = new CMiniStatus(this, m_pRig->profileSection);
    if (!mini->m_hWnd) {
        delete mini;
        TraceStep(kTraceSource, __LINE__);
        return;
    }
    m_miniStatus = mini;
    CScanApp::GetScanApp()->WriteProfileInt(m_pRig->profileSection.c_str(), "MiniStatus", 1);
    // The mini window's S-meter reads like the panel's, or from the radio's signal range.
    CMiniStatusBar& bar = mini->Bar();
    if (m_pRadioView && m_pRadioView->m_hWnd && m_pRadioView->m_signalMeter.m_hWnd && bar.m_sMeter.m_hWnd) {
        using namespace angular_gauge;
        const int scale[] = {kMinimum,           kMaximum,           kSectionCount,     kSectionEnd1,
                             kSectionEnd1 + 1,   kSectionEnd1 + 2,   kSectionEnd1 + 3,  kSectionColor1,
                             kSectionColor1 + 1, kSectionColor1 + 2, kSectionColor1 + 3};
        for (int dispid : scale)
            bar.m_sMeter.SetProperty(dispid, m_pRadioView->m_signalMeter.GetProperty(dispid));
    } else {
        bar.SetUpScale();
    }
    if (m_pRadioView && m_pRadioView->m_hWnd) m_pRadioView->SendMessage(WM_SCAN_MODE_CHANGED, 0, 0);
    // The frequency is the panel's; a radio that does not run gives no status to show: the window
    // says why, as the panel does.
    if (m_pRadioView && m_pRadioView->m_hWnd) {
        mini->ShowFrequency(m_pRadioView->m_shownFrequency);
        if (!m_pRadioView->RadioRuns())
            mini->ShowRadioGone(m_pRig,
                                m_pRadioView->m_statusText.empty() ? "Not running"
                                                                   : m_pRadioView->m_statusText.c_str(),
                                m_pRadioView->m_shownFrequency);
    }
}

void CRadioFrame::OnUpdateMiniStatusDisplay(CCmdUI* cmdUI) {
    cmdUI->SetCheck(m_miniStatus ? 1 : 0);
}

void CRadioFrame::OnTransferMemory() {
    if (!m_pRig) {
        ShowRefusal("Upload Memory refused: this window has no radio");
        return;
    }
    // Refused before the scan is paused or a held hit ended: nothing changes for a refusal.
    if (m_pRig->radio && !RadioUploads(*m_pRig->radio)) {
        ShowRefusal("Upload Memory refused: the " + m_pRig->radio->modelName +
                    " cannot send its memory to the PC");
        return;
    }
    if (!RadioReachable(*this)) return;
    if (m_pRig->IsRemote()) {
        MessageBeep(MB_ICONASTERISK);
        if (MessageBoxA(m_hWnd, "This is a remotely connected radio. This transfer could take a long time.",
                        "Warning - Remote Radio", MB_OKCANCEL | MB_ICONERROR) != IDOK)
            return;
    }
    // The channels are read into the radio's own memory group, the list's first entry: an EZ
    // Search list or a list of ranges has none to receive them.
    Roster* roster = RadioRoster();
    auto* slot = roster && !roster->List().empty() ? dynamic_cast<Slot*>(roster->List().front()) : nullptr;
    if (!slot || slot->m_typeCode != OBJECT_TYPE_GROUP || !slot->m_object ||
        slot->m_object->Type() != OBJECT_TYPE_GROUP) {
        ShowRefusal("Upload Memory refused: the scan list of " + m_pRig->name +
                    (m_viewType == 2 ? " (EZ Search view)" : "") +
                    " holds no radio memory group to read the channels into; select a scan list "
                    "whose first entry is one");
        return;
    }
    const auto& uploadMemory = TheRadioServices().uploadMemory;
    if (!uploadMemory) {
        TraceStep(kTraceSource, __LINE__);
        ShowRefusal("Upload Memory is not available: this program has no memory transfer");
        return;
    }
    if (!RadioAnswersTransfer(*this)) return;
    // A window that was scanning goes on scanning afterwards: left paused, it would follow its
    // radio no more until it was closed. One that was paused stays paused.
    const ScanStand before = ScanStandNow();
    OnPauseScanning();
    StopEngine();
    // The transfer holds the radio: meanwhile the panel reads it as paused rather than scanning
    // its last channel, and the engine takes up its own mode again afterwards.
    auto held = std::make_unique<scan_engine>();
    const bool holding = m_pRig->IsEngineOpenFor(this) && m_pRig->EngineStatus(held.get()) == 0;
    // Busy from here, so that the panel's refresh below reads the radio as the transfer's.
    m_busy = 255;
    if (holding) {
        m_pRig->EngineCommand(ECMD_SET_MODE, SCAN_MODE_FOLLOW);
        if (m_pRadioView) m_pRadioView->SendMessage(WM_SCAN_MODE_CHANGED, 0, 0);
    }
    m_linkLostInTransfer = false;
    BeginWaitCursor();
    CRosterDoc* document = RadioDocument();
    const bool read = uploadMemory(slot->m_object, m_pRig, document, *this);
    EndWaitCursor();
    // Put back only where no new program follows: the engine queues the mode, and a new
    // program's stop (a memory with nothing in it) must not be undone by it afterwards.
    const auto takeUpOwnMode = [&] {
        if (holding && m_pRig->IsEngineOpenFor(this)) m_pRig->EngineCommand(ECMD_SET_MODE, held->mode);
    };
    if (!read) {
        // Cancelled, stopped or not saved: the list is as it was, and so is the scan, unless the
        // radio was lost meanwhile: then the window tells the loss and waits for it.
        m_busy = 0;
        takeUpOwnMode();
        if (!LinkLostInTransfer()) RestoreScanStand(before);
        return;
    }
    if (document) document->ShareUpdate(nullptr, nullptr, 0);
    if (CScanListPane* scanList = ScanListRole()) scanList->OpenListFile(slot->m_path);
    m_busy = 0;
    m_stallTick = scan_timer_read();
    if (LinkLostInTransfer()) return;
    if (!m_pRig->IsEngineOpenFor(this) || before == ScanStand::Other) {
        takeUpOwnMode();
        return;
    }
    // The engine's program is compiled again from the list the upload read: now for a window
    // that was scanning, at its next resume for one that was paused.
    m_stallFlag = 255;
    if (before == ScanStand::Paused) {
        RestoreScanStand(before);
        return;
    }
    OnResumeScanning();
    // No program came of the list (a memory with nothing in it was read): the resume stopped the
    // engine and told the operator why.
    if (m_stallFlag != 0) return;
    auto after = std::make_unique<scan_engine>();
    if (m_pRig->IsEngineOpenFor(this) && m_pRig->EngineStatus(after.get()) == 0 && after->hold != 0) {
        m_pRig->EngineCommand(ECMD_UNPAUSE);
        m_pRig->EngineCommand(ECMD_RESUME);
    }
}

void CRadioFrame::EditLockOutMap(::Range* range) {
    if (!range || !m_pRig) return;
    auto engine = std::make_unique<scan_engine>();
    if (m_pRig->EngineStatus(engine.get()) != 0) return;
    Roster* roster = RadioRoster();
    std::vector<uint8_t> program = m_pRig->CopyEngineProgram();
    auto* image =
        program.size() >= sizeof(scan_program) ? reinterpret_cast<scan_program*>(program.data()) : nullptr;
    if (roster && image) roster->UnloadMaps(image);
    const ScanStand before = ScanStandNow();
    OnPauseScanning();
    CLockMapEdit editor(range, m_pRig->radio, RadioDocument(), this);
    const bool changed = editor.DoModal() == IDOK;
    if (roster && image) {
        roster->LoadMaps(image);
        m_pRig->ReloadEngine(image);
    }
    if (changed)
        OnResumeScanning();
    else
        RestoreScanStand(before); // cancelled: the scan goes on as it was
}
