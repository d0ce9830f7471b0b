// The radio window's creation, close and destruction. Its scanning commands and engine
// messages are in RadioFrame_scanning.cpp.
#include "mfc/precompiled.h"

#include "radio/RadioFrame.h"
#include "shell/app_classes.h"

#include "dravik/device_descriptor.h"
#include "dravik/scan_app_write_batch.h"
#include "dravik/ui/object_doc.h"
#include "engine/scan_api.h"
#include "mfc/doc_template.h"
#include "mfc/refusal.h"
#include "mfc/wnd_messages.h"
#include "radio/decoder_bar.h"
#include "radio/mini_status.h"
#include "radio/radioview.h"
#include "radio/re_dial_wait.h"
#include "radio/tool_view.h"
#include "shell/Veltrim.h"
#include "shell/audio_rec.h"
#include "shell/resource.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "toolkit/tool_bar.h"
#include "win/clock.h"
#include "win/dialogs.h"

#include <QFileInfo>
#include <QWidget>

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNCREATE(CRadioFrame, CDeviceFrame)

BEGIN_MESSAGE_MAP(CRadioFrame, CDeviceFrame)
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_COMMAND(ID_RESUME_SCANNING, OnResumeScanning)
ON_COMMAND(ID_PAUSE_SCANNING, OnPauseScanning)
ON_COMMAND(ID_RADIO_LOCK_OUT, OnLockOut)
ON_COMMAND(ID_RADIO_TEMP_LOCK_OUT, OnTempLockOut)
ON_COMMAND(ID_RADIO_SELECT_SCAN_LIST, OnSelectScanList)
ON_COMMAND(ID_RADIO_NEW_SCAN_LIST, OnNewScanList)
ON_COMMAND(ID_RADIO_CLEAR_SCAN_LIST, OnClearScanList)
ON_MESSAGE(WM_RADIO_ACTIVITY, OnRadioActivity)
ON_MESSAGE(WM_RADIO_SET_FREQUENCY, OnSetFrequency)
ON_MESSAGE(WM_RADIO_TUNE, OnTune)
ON_MESSAGE(WM_RADIO_GET_VFO, OnGetVfo)
ON_MESSAGE(WM_RADIO_TUNE_MODE, OnTuneMode)
ON_MESSAGE(WM_RADIO_TOOLBAR_STATE, OnToolBarState)
ON_MESSAGE(WM_RIG_STATUS_REFRESH, OnRigStatusRefresh)
ON_MESSAGE(WM_SCAN_LINK_LOST, OnRedial)
ON_MESSAGE(WM_REDIAL_WAIT_OVER, OnRedialWaitOver)
END_MESSAGE_MAP()

namespace {

constexpr DWORD kTabContainerStyle = 0x50008243;
// Tone reader types that get a tone bar, and those that get a wave tone bar on the recorder.
constexpr BYTE kToneBarReaders[] = {3, 12, 13, 25, 39, 40};
constexpr BYTE kWaveToneBarReaders[] = {72, 73};
constexpr UINT kToneBarId = 27386;
constexpr UINT kWaveToneBarId = 27252;
constexpr DWORD kDecoderBarStyle = 0x50402830;
constexpr UINT kAudioRecorderForm = 28497;
// Room around the control panel in a new window: frame and scroll bar across; title, tool bar
// and a few rows of the tab panes down.
constexpr int kPanelMarginX = 40;
constexpr int kPanelMarginY = 260;

// Buttons the "Scan" bar shows only for trunking radios, only with audio, only in the browsing view.
constexpr UINT kTrunkingButtons[] = {27031, 27039, 27033};
constexpr UINT kAudioButtons[] = {27036, 28442, 28730, 26010};

// Null when the running application is of another class, so callers test the result before using
// it.
CVeltrimApp* App() {
    return dynamic_cast<CVeltrimApp*>(CScanApp::GetScanApp());
}

bool CompactView() {
    const CVeltrimApp* app = App();
    return app && app->useCompactView;
}

bool AudioOff() {
    return CScanApp::GetScanApp()->m_audioOff != 0;
}

template <std::size_t N> bool OneOf(const BYTE (&table)[N], BYTE value) {
    return std::find(std::begin(table), std::end(table), value) != std::end(table);
}

// The template of the radio window: it remembers the path being opened, so a new frame can
// tell whether a scan list named after a radio is opening.
class CRadioDocTemplate : public CMultiDocTemplate {
public:
    using CMultiDocTemplate::CMultiDocTemplate;
    // The base call creates the frame, whose OnCreateClient reads openingPath and sets
    // shownInstead while this call is still running. Both are therefore set up before it and put
    // back after it.
    CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) override {
        // The window's panes and bars read and keep their settings as they are made: written
        // together once it is open.
        ScanAppWriteBatch settings;
        const std::string previous = openingPath;
        openingPath = path ? path : "";
        shownInstead = nullptr;
        CDocument* doc = CMultiDocTemplate::OpenDocumentFile(path, makeVisible);
        // Restoring the earlier path, rather than clearing it, keeps an outer open intact when one
        // open starts another.
        openingPath = previous;
        // The radio's own window, brought forward instead of a second one, answers the request.
        if (!doc && shownInstead && HasDocument(shownInstead)) doc = shownInstead;
        shownInstead = nullptr;
        return doc;
    }
    std::string openingPath;
    CDocument* shownInstead = nullptr;

private:
    // Compares addresses only and does not look inside the document, so a pointer to one that has
    // since closed can be tested.
    bool HasDocument(const CDocument* doc) const {
        return std::find(GetDocuments().begin(), GetDocuments().end(), doc) != GetDocuments().end();
    }
};

} // namespace

// Made at the first call and shared by all radio windows. Its makeRecorder and makeScanLogger
// functions may be empty, and the frame then goes without that part.
RadioServices& TheRadioServices() {
    static RadioServices services;
    return services;
}

CMultiDocTemplate* CreateRadioControlTemplate() {
    return new CRadioDocTemplate(IDR_RADIO_CONTROL, RUNTIME_CLASS(CRosterDoc), RUNTIME_CLASS(CRadioFrame),
                                 RUNTIME_CLASS(CRadioView));
}

// The container object exists from here on, but its window is only made in BuildPanes. The token
// outlives the container and tells the destructor whether the pointer still leads to anything.
CRadioFrame::CRadioFrame() : m_pTabContainer(new CTabViewContainer) {
    m_tabContainerAlive = m_pTabContainer->LifeToken();
}

// The token has to be tested before the pointer is used, since a container that deleted itself
// leaves m_pTabContainer dangling.
CRadioFrame::~CRadioFrame() {
    TraceStep(kTraceSource, __LINE__);
    // A container whose window was never made did not delete itself.
    if (*m_tabContainerAlive && !m_pTabContainer->GetSafeHwnd()) delete m_pTabContainer;
}

// Also false while no rig is chosen.
bool CRadioFrame::IsBrowseOnly() const {
    return m_pRig && m_pRig->browseOnly;
}

// Takes WS_MAXIMIZE out of the style so that the frame is not created maximized; ActivateFrame
// leaves a maximized window at its size.
BOOL CRadioFrame::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent,
                         LPCSTR menuName, DWORD exStyle, CCreateContext* context) {
    return CDeviceFrame::Create(className, title, style & ~DWORD(WS_MAXIMIZE), rect, parent, menuName,
                                exStyle, context);
}

// ---- Creation ----

CWnd* CRadioFrame::CreateTab(const char* className, const char* caption, CCreateContext* context,
                             bool required, bool* failed) {
    // An unknown class leaves *failed alone even for a required tab, so callers must expect a null
    // pane without a failure.
    const CRuntimeClass* viewClass = ClassByName(className);
    if (!viewClass) {
        // The pane's window belongs to code this program does not have yet.
        TraceStep(kTraceSource, __LINE__);
        return nullptr;
    }
    if (!m_pTabContainer->CreateView(viewClass, context, caption, -1)) {
        TraceStep(kTraceSource, __LINE__);
        if (required) *failed = true;
        return nullptr;
    }
    // m_tabCounter has to equal the index of the tab just added. It moves on only after CreateView
    // succeeds, so a tab that could not be made does not shift the later ones.
    CWnd* pane = m_pTabContainer->GetView(m_tabCounter++);
    if (!pane && required) *failed = true;
    return pane;
}

// Looks for the radio in three places in turn: the rigs already chosen, the radio the opened file
// is named after, and the selection box. On false the frame must not be built; *shownInstead is
// then set only if another window's document answers the request.
bool CRadioFrame::ChooseRigs(CDocument** shownInstead) {
    std::array<Rig*, 10>& chosen = ChosenRigs();
    m_pRig = chosen[0];
    m_pRig2 = chosen[1];
    // A chosen radio that is already open or has a radio window is passed over together with its
    // second radio, and the search goes on below.
    if (m_pRig && (m_pRig->IsOpen() || m_pRig->AttachedWindow(int(IDR_RADIO_CONTROL))))
        m_pRig = m_pRig2 = nullptr;
    if (!m_pRig && !m_openingPath.empty()) {
        const QFileInfo file(QString::fromStdString(m_openingPath));
        if (file.suffix().compare("QWS", Qt::CaseInsensitive) == 0) {
            // The whole name up to the last dot counts: Car.1.QWS looks for the radio Car.1. If
            // none has that name, the pointer stays null and the selection box follows.
            m_pRig = FindRigByName(file.completeBaseName().toStdString().c_str());
            m_pRig2 = nullptr;
        }
    }
    if (!m_pRig) {
        if (!SelectRig("Radio Control", 0, 0)) return false;
        // `chosen` is a reference, so it shows what the selection has just stored.
        m_pRig = chosen[0];
        m_pRig2 = chosen[1];
    }
    if (!m_pRig) return false;
    // One radio window per radio: a second one would hold nothing and share the first one's
    // recorder and settings.
    for (Rig* rig : {m_pRig, m_pRig2}) {
        if (!rig) continue;
        CWnd* existing = rig->AttachedWindow(int(IDR_RADIO_CONTROL));
        if (!rig->ShowRadioWindowOrHolder("Radio Control")) continue;
        // Clearing both members keeps this frame's own teardown away from a rig that another
        // window is using. The loop runs over copies of the pointers, so `rig` can still be used
        // below.
        m_pRig = m_pRig2 = nullptr;
        auto* frame = dynamic_cast<CFrameWnd*>(existing);
        CDocument* doc = frame ? frame->GetActiveDocument() : nullptr;
        // Without a document there is nothing to hand back, and the open request simply fails.
        if (!doc) return false;
        // Another list asked for with the radio: the operator is told why it did not open.
        if (!m_openingPath.empty() && !SameDocumentPath(std::string(doc->GetPathName()), m_openingPath))
            ShowRefusalBox(rig->RefusalReason(int(IDR_RADIO_CONTROL), this), "Radio Control");
        *shownInstead = doc;
        return false;
    }
    return true;
}

// m_firstUpdates is true just while the views get their first update. The token is taken before
// the base call because the frame may be deleted during it, and then no member may be written.
void CRadioFrame::InitialUpdateFrame(CDocument* doc, BOOL makeVisible) {
    m_firstUpdates = true;
    m_toldListUnusable = false;
    const auto alive = LifeToken();
    CXTPFrameWndBase<CDeviceFrame>::InitialUpdateFrame(doc, makeVisible);
    // A box may have waited for the operator, who can close the window meanwhile.
    if (*alive) m_firstUpdates = false;
}

// Builds the window's contents in a fixed order: rigs, panes, recorder and decoder bar, scan log
// and timer, then the saved tab, tool bar and pane sizes. Returning FALSE makes the creation of
// the frame fail, so the checks that can refuse come before the log and the timer are started.
BOOL CRadioFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
    TraceStep(kTraceSource, __LINE__);
    auto* docTemplate = context ? dynamic_cast<CRadioDocTemplate*>(context->m_pNewDocTemplate) : nullptr;
    // Copied into the frame because the template puts its own path back once the open is over.
    if (docTemplate) m_openingPath = docTemplate->openingPath;
    CDocument* shownInstead = nullptr;
    const bool chosen = ChooseRigs(&shownInstead);
    // Passed on before the check below: the template needs it precisely when this frame refuses to
    // be created.
    if (docTemplate) docTemplate->shownInstead = shownInstead;
    if (!chosen) {
        TraceStep(kTraceSource, __LINE__);
        return FALSE;
    }
    Radio* radio = m_pRig->radio;
    if (!radio || !(radio->capabilities & RADIO_CAP_RADIO_WINDOW)) {
        MessageBeep(MB_ICONASTERISK);
        scan_message(0, 10);
        TraceStep(kTraceSource, __LINE__);
        // With the members null, teardown writes no settings for this radio and leaves its
        // recorder alone.
        m_pRig = m_pRig2 = nullptr;
        return FALSE;
    }
    m_pRig->templateId = kRadioRigTemplateId;
    if (m_pRig2) m_pRig2->templateId = kRadioRigTemplateId;

    CScanApp* app = CScanApp::GetScanApp();
    m_viewType = m_pRig->ViewType;
    // The setting only turns type 0 into 1; a type 2 radio stays at 2. The browse-only flag on the
    // next line forces 1 whatever came before.
    if (app->GetProfileIntA("Settings", "DisableScanMode", 0) != 0 && m_viewType == 0) m_viewType = 1;
    if (radio->flags & RADIO_FLAG_BROWSE_ONLY) m_viewType = 1;

    EnableDocking(CBRS_ALIGN_ANY);
    const CRuntimeClass* viewClass = SelectRadioViewClass(m_pRig);
    if (!BuildPanes(viewClass, context)) {
        // No window was attached to the rigs yet: they stay as they were.
        m_pRig = m_pRig2 = nullptr;
        return FALSE;
    }

    // Has to follow BuildPanes, where the recorder is made and bound to the rig.
    if (CAudioRec* recorder = m_pRig->GetAudioLog()) recorder->DSPRole(m_pRig->AudioDSPRole);
    // Type 3 gets the plain tone bar with no recorder. Type 72 gets the wave tone bar, but only if
    // the rig has a recorder to feed it. Other types get no bar.
    if (!AudioOff() && m_pRig->toneReader) {
        const BYTE type = m_pRig->toneReader->type;
        if (OneOf(kToneBarReaders, type))
            m_decoderBar = CreateDecoderBar(*this, kToneBarId, kDecoderBarStyle, nullptr);
        else if (OneOf(kWaveToneBarReaders, type) && m_pRig->GetAudioLog()) {
            m_decoderBar = CreateDecoderBar(*this, kWaveToneBarId, kDecoderBarStyle, m_pRig->GetAudioLog());
            // The recorder's sound now feeds the decoder.
            if (m_decoderBar) m_pRig->GetAudioLog()->DSPRole(2);
        }
    }

    StartScanLog();
    SetTimer(kRadioFrameTimer, kRadioFrameTimerMs, nullptr);

    const int activeView = app->GetProfileIntA(m_pRig->profileSection.c_str(), "ActiveView", 0);
    try {
        // The unsigned comparison also catches negative values: -1 becomes a huge number. A saved
        // index of 6 with five tabs falls back to tab 0 as well.
        if (unsigned(activeView) < unsigned(m_pTabContainer->GetViewCount()))
            m_pTabContainer->SetActiveIndex(activeView);
        else
            m_pTabContainer->SetActiveIndex(0);
    } catch (...) {
        TraceStep(kTraceSource, __LINE__); // restoring the tab never stops the window
    }

    if (!IsBrowseOnly() && !CompactView()) SetUpCommandBars();

    if (CompactView()) {
        auto* tools = dynamic_cast<CScrollView*>(m_splitter.GetPane(0, 0));
        // The tool column takes the full width of its view, or 100 if that pane is not a scroll
        // view.
        m_splitter.SetColumnInfo(0, tools ? tools->GetTotalSize().cx : 100, 10);
    } else {
        // The upper row is made as high as the whole control panel, and the tabs get what is left.
        m_splitter.SetRowInfo(0, m_pRadioView->GetTotalSize().cy, 100);
    }
    // The sizes set above do not show until the splitter lays itself out again.
    m_splitter.RecalcLayout();
    // The rig's own icon and name from the start, not the toolkit's until the document names it.
    if (m_pRig->icon) SetIcon(m_pRig->icon, TRUE);
    SetWindowText(m_pRig->name.c_str());
    return TRUE;
}

// Sizes the window to its panel once, on the first activation after the radio view exists.
void CRadioFrame::ActivateFrame(int cmdShow) {
    CDeviceFrame::ActivateFrame(cmdShow);
    if (m_sizedToPanel || !m_pRadioView) return;
    // Set before the checks below, so a window that was maximized the first time is not resized at
    // a later activation, and a size the operator chose is kept.
    m_sizedToPanel = true;
    QWidget* window = GetWidget();
    QWidget* area = window ? window->parentWidget() : nullptr;
    if (!window || !area || window->isMaximized()) return;
    // The whole control panel, the tool bar above it and a few rows of the tabs below, as far
    // as the main window's client area allows.
    const CSize panel = m_pRadioView->GetTotalSize();
    const QSize wanted(panel.cx + kPanelMarginX, panel.cy + kPanelMarginY);
    // The window can grow but not shrink. A 600 by 400 panel wants 640 by 660; in an area of 1000
    // by 600 that becomes 640 by 600, and a window already 700 wide stays 700 wide.
    const QSize fitted = wanted.boundedTo(area->size()).expandedTo(window->size());
    if (fitted != window->size()) window->resize(fitted);
}

// Makes the splitter, the radio view and the tabs, in one of two layouts. The compact one has
// tools on the left and tabs on the right, with the radio view as the first tab; the other has the
// radio view above the tabs. FALSE means that a pane the window needs could not be made.
BOOL CRadioFrame::BuildPanes(const CRuntimeClass* viewClass, CCreateContext* context) {
    const CRect none(0, 0, 0, 0);
    if (CompactView()) {
        if (!m_splitter.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST) ||
            !m_splitter.CreateView(0, 0, RUNTIME_CLASS(CToolView), CSize(100, 100), context)) {
            TraceStep(kTraceSource, __LINE__);
            return FALSE;
        }
        if (!m_pTabContainer->Create(nullptr, "", kTabContainerStyle, none, &m_splitter,
                                     UINT(m_splitter.IdFromRowCol(0, 1)), context)) {
            TraceStep(kTraceSource, __LINE__);
            return FALSE;
        }
        if (viewClass && m_pTabContainer->CreateView(viewClass, context, "Radio", -1))
            m_pRadioView = dynamic_cast<CRadioView*>(m_pTabContainer->GetView(0));
        // The radio view already holds tab 0, so the next tab made by CreateTab is number 1.
        m_tabCounter = 1;
    } else {
        if (!m_splitter.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST)) {
            TraceStep(kTraceSource, __LINE__);
            return FALSE;
        }
        if (viewClass && m_splitter.CreateView(0, 0, viewClass, CSize(100, 100), context))
            m_pRadioView = dynamic_cast<CRadioView*>(m_splitter.GetPane(0, 0));
        if (!m_pTabContainer->Create(nullptr, "", kTabContainerStyle, none, &m_splitter,
                                     UINT(m_splitter.IdFromRowCol(1, 0)), context)) {
            TraceStep(kTraceSource, __LINE__);
            return FALSE;
        }
        // Here the radio view sits in the splitter itself, and the first tab is number 0.
        m_tabCounter = 0;
    }
    // Catches an unknown view class, a view that could not be made and a view of another type, in
    // both layouts.
    if (!m_pRadioView) {
        TraceStep(kTraceSource, __LINE__);
        return FALSE;
    }
    m_pRadioView->rig = m_pRig;

    Radio* radio = m_pRig->radio;
    bool failed = false;
    const char* scanListClass = pane_class::kScanListRoster;
    const char* scanListCaption = "Scan List";
    // The DMA flag is tested first and wins over the view type: a DMA radio with type 2 gets the
    // DMA list, not EZ Search. Types not named here keep the roster list.
    if (radio->flags & RADIO_FLAG_DMA_PROFILES)
        scanListClass = pane_class::kScanListDma;
    else if (m_viewType == 1 || m_viewType == 255)
        scanListClass = pane_class::kScanListGroup;
    else if (m_viewType == 2)
        scanListClass = pane_class::kEzSearch, scanListCaption = "EZ Search";
    m_scanList =
        dynamic_cast<CScanListPane*>(CreateTab(scanListClass, scanListCaption, context, true, &failed));
    if (failed) return FALSE;
    // The pane is null without a failure when its class is unknown or is not a scan list pane.
    if (m_scanList) m_scanList->LearnRig(m_pRig, radio);

    m_history = PaneAs<CHistoryPane>(pane_class::kHistory,
                                     CreateTab(pane_class::kHistory, "History", context, true, &failed));
    if (failed) return FALSE;
    // A radio whose section is Base keeps its journal settings under Base_EnhancedLog.
    if (m_history) m_history->LearnJournal(m_pRig->name, m_pRig->profileSection + "_EnhancedLog");

    CreateTab(pane_class::kLogging, "Logging", context, true, &failed);
    if (failed) return FALSE;

    if (!(radio->flags & RADIO_FLAG_BROWSE_ONLY)) {
        m_vfo =
            PaneAs<CVfoPane>(pane_class::kVfo, CreateTab(pane_class::kVfo, "VFO", context, true, &failed));
        if (failed) return FALSE;
    }

    // A dual receiver's band scope is its main receiver's.
    if (TypeHasTraits(radio->type, MODEL_BAND_SCOPE) ||
        (TypeHasTraits(radio->type, MODEL_DUAL_RECEIVER) && !(m_pRig->Option3 & 1)))
        CreateTab(pane_class::kBandScope, "Band Scope", context, false, &failed);
    // Not a required tab: if it cannot be made, the window opens without it.
    if (m_pRig2)
        m_multiRadio = PaneAs<CSearchSlavePane>(
            pane_class::kMultiRadio,
            CreateTab(pane_class::kMultiRadio, "Multi-Radio", context, false, &failed));

    // Only made for a radio attached locally, but there it is required and its failure stops the
    // window.
    if (TypeHasTraits(radio->type, MODEL_TRUNK_ANALYZER) && !m_pRig->IsRemote()) {
        m_trunkAnalyzer = PaneAs<CTrunkAnalyzerPane>(
            pane_class::kTrunkAnalyzer,
            CreateTab(pane_class::kTrunkAnalyzer, "Trunking Data Analyzer", context, true, &failed));
        if (failed) return FALSE;
    }

    if (!AudioOff()) {
        if (const auto& makeRecorder = TheRadioServices().makeRecorder) {
            const std::string section = m_pRig->profileSection + "_" + "AudioRecorder";
            // GetTitle hands over a string that this code must delete; the unique_ptr does so at
            // the end of the block.
            std::unique_ptr<std::string> title(m_pRig->GetTitle());
            if (CRecorderPane* pane = makeRecorder(*this, section, *title, kAudioRecorderForm, context)) {
                m_pTabContainer->AddView(pane->PaneWindow(), "Audio Recorder", -1);
                // AddView bypasses CreateTab, so the count is moved on by hand. Without this,
                // CreateTab would take the recorder's pane for the Audio Index pane.
                ++m_tabCounter;
                if (CAudioRec* recorder = pane->Recorder()) m_pRig->BindAudioLog(this, recorder);
            }
        } else {
            TraceStep(kTraceSource, __LINE__); // no audio recorder pane in this program
        }
        // Asked only after the binding above, since the index tab is of use only with a recorder
        // to list.
        if (CAudioRec* recorder = m_pRig->GetAudioLog()) {
            CWnd* index = CreateTab(pane_class::kAudioIndex, "Audio Index", context, true, &failed);
            if (failed) return FALSE;
            if (auto* audioIndex = PaneAs<CAudioIndexPane>(pane_class::kAudioIndex, index))
                audioIndex->Bind(recorder, m_pTabContainer);
        }
    }
    return TRUE;
}

// Makes the "Scan" bar, restores its saved layout, then hides the buttons this radio has no use
// for. If no bar can be made, m_pScanToolBar stays null and the window opens without one.
void CRadioFrame::SetUpCommandBars() {
    if (!InitCommandBars() || !GetCommandBars()) return;
    CXTPCommandBars* bars = GetCommandBars();
    m_pScanToolBar = bars->Add("Scan", BarPosition::Top);
    if (!m_pScanToolBar) {
        // The toolkit places bars only in frames that have a main window of their own.
        TraceStep(kTraceSource, __LINE__);
        return;
    }
    m_pScanToolBar->LoadToolBar(IDR_RADIO_SCAN_BAR, TRUE);
    m_pScanToolBar->SetTitle("Radio Controls");
    m_pScanToolBar->EnableCustomizeEntry(FALSE);
    // The bar layout is kept under the radio's name, not under profileSection like the other
    // settings. OnClose and OnDestroy save under the same name, so the three must change together.
    const char* section = m_pRig->name.c_str();
    LoadCommandBars(section);

    CScanApp* app = CScanApp::GetScanApp();
    const bool simple = SimpleMode();
    const int previous = app->GetProfileIntA(m_pRig->profileSection.c_str(), "PrevSimpleMode", -1);
    // A radio with no saved value reads -1, which counts as not simple: a first opening in normal
    // mode changes nothing, while one in simple mode updates the bar and saves 1.
    if (simple != (previous == 1)) {
        OnToolBarState();
        app->WriteProfileInt(m_pRig->profileSection.c_str(), "PrevSimpleMode", simple ? 1 : 0);
    }
    // The current value serves as the default, so a radio without this setting keeps the lock
    // state it has.
    m_toolBarLock =
        uint32_t(app->GetProfileIntA(m_pRig->profileSection.c_str(), "ToolBarLock", int(m_toolBarLock)));
    bars->SetAllowRearrange(!m_toolBarLock);
    if (m_pRig->wizardRun) OnToolBarState();

    const Radio* radio = m_pRig->radio;
    // One matching bit is enough: system types 0x0040 count as trunking, 0x0001 do not.
    const bool trunking = radio && ((radio->systemTypes & 0x1146) != 0);
    // Done after the saved layout is loaded, so that the radio at hand decides what is hidden. A
    // button the layout lacks is skipped.
    for (UINT id : kTrunkingButtons)
        if (CXTPControl* control = m_pScanToolBar->FindControl(id))
            control->SetHideFlag(kControlHideByRequest, !trunking);
    for (UINT id : kAudioButtons)
        if (CXTPControl* control = m_pScanToolBar->FindControl(id))
            control->SetHideFlag(kControlHideByRequest, AudioOff());
    // This button is offered only in view type 1.
    if (CXTPControl* control = m_pScanToolBar->FindControl(ID_RADIO_NEW_SCAN_LIST))
        control->SetHideFlag(kControlHideByRequest, m_viewType != 1);
    m_pScanToolBar->OnInitialUpdate();
    m_pScanToolBar->Refresh();
}

// True if either the general setting or the forced one is on.
bool CRadioFrame::SimpleMode() {
    const CVeltrimApp* app = App();
    return CScanApp::GetScanApp()->m_simpleMode || (app && app->forcedSimpleMode);
}

// ---- Close and destroy ----

void CRadioFrame::OnClose() {
    // The window's panes, bars and rig each keep their settings as they go: written together.
    ScanAppWriteBatch settings;
    if (!m_toolBarLock && m_pRig) SaveCommandBars(m_pRig->name.c_str());
    CDeviceFrame::OnClose(); // the window may be gone from here on: no member is used
}

// Takes the window apart in an order that matters: settings are saved and the recorder stopped
// while the tabs exist, then the tabs, log and bars go, and the rigs are let go last. Most steps
// test their pointer, because a frame that refused creation also comes through here without a rig.
void CRadioFrame::OnDestroy() {
    // Set before anything else so that code reached during the teardown can tell the window is
    // closing.
    m_closing = 255;
    ScanAppWriteBatch settings;
    // A hit still heard is logged while the window's logs are there to take it.
    LogHeldHits();
    BeginWaitCursor();
    // Stopped early, so no tick arrives while the panes are being removed.
    KillTimer(kRadioFrameTimer);
    CScanApp* app = CScanApp::GetScanApp();
    if (m_pRig) {
        // Has to be read before the tabs are removed below. OnCreateClient opens the window on
        // this tab next time.
        app->WriteProfileInt(m_pRig->profileSection.c_str(), "ActiveView", m_pTabContainer->GetActiveIndex());
        app->WriteProfileInt(m_pRig->profileSection.c_str(), "MiniStatus", m_miniStatus ? 1 : 0);
        if (CAudioRec* recorder = m_pRig->GetAudioLog()) {
            // The recorder is stopped here because the tabs removed below include its pane.
            recorder->Reset();
            recorder->Disable();
        }
    }
    if (Roster* roster = RadioRoster()) {
        scan_engine status{};
        // The engine's maps are unloaded only if this frame holds the engine open and the engine
        // answers with 0. The roster itself is unloaded in any case.
        if (m_pRig && m_pRig->IsEngineOpenFor(this) && m_pRig->EngineStatus(&status) == 0)
            UnloadEngineMaps(*roster);
        roster->Unload();
    }
    // Goes from the last tab to the first and asks for the count each time, so the index stays
    // valid as tabs disappear.
    while (m_pTabContainer->GetViewCount() > 0)
        m_pTabContainer->RemoveViewAt(m_pTabContainer->GetViewCount() - 1, TRUE);
    // The tabs are gone with their windows.
    m_scanList = nullptr;
    m_history = nullptr;
    m_vfo = nullptr;
    m_multiRadio = nullptr;
    m_trunkAnalyzer = nullptr;
    m_engineView = m_engineView2 = nullptr;
    // Comes after LogHeldHits, which still needs the logger.
    StopScanLog();
    if (m_pRig) SaveCommandBars(m_pRig->name.c_str());
    if (m_miniStatus) {
        m_miniStatus->DestroyWindow();
        m_miniStatus = nullptr;
    }
    // The frame owns this bar and deletes it after its window is gone. The mini status above only
    // has its window destroyed.
    if (m_decoderBar) {
        m_decoderBar->DestroyWindow();
        delete m_decoderBar;
        m_decoderBar = nullptr;
    }
    m_pScanToolBar = nullptr;
    m_pRadioView = nullptr;
    // The steps above still use the rig's settings section, recorder and engine, so this has to
    // stay behind them.
    DetachRigs();
    EndWaitCursor();
}

// Null once OnDestroy has cleared the view.
CView* CRadioFrame::EngineView() {
    return m_pRadioView;
}

// Without a maker function m_scanLogger stays empty and the window works without a scan log.
void CRadioFrame::StartScanLog() {
    if (const auto& make = TheRadioServices().makeScanLogger) m_scanLogger = make(m_pRig);
}

// Does nothing if no logger was made.
void CRadioFrame::StopScanLog() {
    m_scanLogger.reset();
}

// Passes a segment on to the radio view only if it belongs to the file the recorder has now.
// Reports about another file are dropped, as are those that come without a recorder or after the
// view is gone.
void CRadioFrame::OnRecorderSegment(CAudioLog* recorder, CString path, const wlseg* segment) {
    if (!recorder || !m_pRadioView) return;
    const QString current = QString::fromStdString(recorder->File()->Path());
    // Case is ignored, so C:\Rec\A.wav and c:\rec\a.wav count as the same file.
    if (current.compare(QString::fromLocal8Bit(path.c_str()), Qt::CaseInsensitive) != 0) return;
    m_pRadioView->OnRecorderSegment(dynamic_cast<CAudioRec*>(recorder), path.c_str(), segment);
}

// ---- The recorder's displays ----
// The rig's recorder reaches the window through its role; the radio view shows what it reports.

void CRadioFrame::ShowRecorderStatus(CAudioRec* recorder) {
    // The recorder can still report after OnDestroy has cleared the view, so this and the displays
    // below test the pointer and drop such reports.
    if (m_pRadioView) m_pRadioView->UpdateStatusToggle(recorder);
}

// Goes through OnRecorderSegment so that the check on the recorder's current file applies here
// too.
void CRadioFrame::ShowRecorderSegment(CAudioRec* recorder, const std::string& path, const wlseg* header) {
    OnRecorderSegment(recorder, path.c_str(), header);
}

void CRadioFrame::ShowRecorderPosition(CAudioRec* recorder) {
    if (m_pRadioView) m_pRadioView->RefreshAudioState(recorder);
}

void CRadioFrame::ShowRecorderTime(CAudioRec* recorder, DWORD time, int value) {
    if (m_pRadioView) m_pRadioView->ShowTimeStamp(recorder, time, value);
}

void CRadioFrame::ShowRecorderInfo(CAudioRec* recorder, const dal* record, const char* text) {
    if (m_pRadioView) m_pRadioView->ShowChannelInfo(recorder, record, text);
}

void CRadioFrame::ShowRecorderIndicator(CAudioRec* recorder, int code, int value) {
    if (m_pRadioView) m_pRadioView->OnRecorderIndicator(recorder, code, value);
}

void CRadioFrame::ShowRecorderAnnotation(CAudioRec* recorder, const wlseg* header) {
    if (m_pRadioView) m_pRadioView->ShowAnnotation(recorder, header);
}

void CRadioFrame::ShowRecorderLevel(CAudioRec* recorder, double level, double second) {
    if (m_pRadioView) m_pRadioView->SetSignalBar(recorder, level, second);
}

// Reads the view's pending-resume mark; without a view the answer is false.
bool CRadioFrame::TunedByHand() {
    return m_pRadioView && m_pRadioView->m_resumePending != 0;
}
