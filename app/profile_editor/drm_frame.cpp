/*
 * Runs the scanner profile window: it fills new profiles, shows the chosen object in a tab, moves
 * the whole profile to and from the scanner, and converts between profiles and group files.
 * OnCreateClient builds the tree on the left and four fixed tabs on the right, which the other
 * methods then use through member pointers. An object to show goes through ShowObject, which lets
 * ChooseView decide on view class, buttons and caption and then opens the tab. The shown object is
 * recorded in the frame, the tree view and the document, and the three have to change together.
 * Merging and exporting build new objects and hand them over only once they are filled.
 */
#include "mfc/precompiled.h"

#include "profile_editor/drm_frame.h"

#include "profile_editor/drm_object_view.h"
#include "profile_editor/drm_quick_key_manager.h"
#include "profile_editor/drm_system_manager.h"
#include "profile_editor/drm_tree_view.h"
#include "profile_editor/file_tree_view.h"
#include "profile_editor/global_settings.h"

#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/glyphs.h"
#include "shell/resource.h"
#include "shell/rig.h"
#include "shell/shell_module.h"

#include "dravik/blob_layouts.h"
#include "dravik/device_descriptor.h"
#include "dravik/object_record.h"
#include "dravik/profile_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/doc_template.h"
#include "mfc/file_dialog.h"
#include "mfc/resources.h"
#include "toolkit/tool_bar.h"
#include "transfer/Load.h"
#include "win/dialogs.h"

#include <algorithm>

// Needed for creation through RUNTIME_CLASS: CreateDRMTemplate names the document and the frame
// that way, and ChooseView the placeholder.
IMPLEMENT_DYNCREATE(CDRMPlaceholderView, CView)
IMPLEMENT_DYNCREATE(CDRMFrame, CObjectEditorFrame)
IMPLEMENT_DYNCREATE(CDRMProfileDoc, CDRMDoc)

// ---- Document ----

BOOL CDRMProfileDoc::OnNewDocument() {
    if (!CDRMDoc::OnNewDocument()) return FALSE;
    // The radio type the New command chose is used once; without one the operator picks it.
    auto* app = dynamic_cast<CVeltrimApp*>(CScanApp::GetScanApp());
    // 0 stands for no pending choice, both here and after the reset below; the reset comes before
    // the dialog, so a cancelled New leaves nothing behind for the next one.
    int type = app ? int(app->pendingGroupRadioType) : 0;
    if (app) app->pendingGroupRadioType = 0;
    if (type == 0) {
        std::unique_ptr<Radio> chosen(Radio::SelectRadio(nullptr, 0, 0));
        // FALSE after a cancelled dialog abandons the new document.
        if (!chosen) return FALSE;
        type = chosen->type;
    }
    // Only the scanners programmed through a profile have one.
    const std::unique_ptr<Radio> radio(Radio::CreateRadio(type));
    if (!radio || !(radio->flags & RADIO_FLAG_DMA_PROFILES)) {
        // A beep alone is lost on a machine without sound: the box says why no window opened.
        MessageBeep(MB_ICONINFORMATION);
        // An unknown type has no Radio object to ask for a name, so the message falls back to its
        // number.
        const std::string model = radio ? radio->modelName : "Radio type " + std::to_string(type);
        const std::string text =
            "The " + model +
            " is not programmed through a scanner profile: please choose a DMA scanner type.";
        MessageBoxA(HandleOf(AfxGetMainWnd()), text.c_str(), "Can't Make a Profile for this Radio",
                    MB_OK | MB_ICONERROR);
        return FALSE;
    }
    Root* root = NewDRM(type);
    // The scanner's settings are there to edit from the start, named as a read names them;
    // the BC246T keeps no tone-outs. The weather alerts, the custom search ranges and the
    // tone-outs start as a read of an empty scanner leaves them (zero), not as never-written
    // bytes that show as ranges up to 4294.9672 MHz, no alert mode and every box ticked; a
    // service entry of 0xFF is one the scanner lacks.
    const struct {
        // One row per settings node: its sub-kind, its size in bytes, the name shown in the tree
        // and the fill byte passed to FetchBlob.
        uint32_t subKind;
        uint32_t size;
        const char* name;
        uint8_t fill;
    } nodes[] = {{kGlobalSettingsKind, 816, "Global Scanner Settings", 0xFF},
                 {kWeatherSettingsKind, 684, "Weather & SAME Settings", 0},
                 {kServiceSettingsKind, 740, "Service Search Settings", 0xFF},
                 {kSearchSettingsKind, 870, "Custom Search Settings", 0},
                 {kToneOutSettingsKind, 920, "Tone-Out Settings", 0}};
    for (const auto& node : nodes) {
        if (node.subKind == kToneOutSettingsKind && TypeHasTraits(type, MODEL_FIRST_COMMAND_SET)) continue;
        DRMBlob* blob = root ? root->FetchBlob(node.subKind, node.fill, node.size) : nullptr;
        // Covers a missing root as well as a node that could not be fetched; the remaining nodes
        // are still tried.
        if (!blob) continue;
        blob->m_name = node.name;
        // The scanner-wide settings start from the defaults, not from bytes no scanner wrote.
        if (node.subKind == kGlobalSettingsKind) ResetGlobalSettings(*blob);
    }
    // Has to follow the loop: the nodes added above are part of a fresh profile, and the operator
    // should not be asked to save one that was not edited.
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDRMPlaceholderView::OnDraw(CDC* dc) {
    // ShowObject sets the note after the view has been created, so a paint before that finds it
    // empty.
    if (m_note.empty()) return;
    CRect client;
    GetClientRect(&client);
    // The margin is taken off before drawing because DT_WORDBREAK wraps the note at the width of
    // this rectangle.
    client.DeflateRect(12, 12);
    dc->DrawText(m_note.c_str(), &client, DT_LEFT | DT_TOP | DT_WORDBREAK);
}

BEGIN_MESSAGE_MAP(CDRMFrame, CObjectEditorFrame)
ON_WM_SIZE()
ON_WM_DESTROY()
ON_COMMAND(ID_TRANSFER_RADIO_TO_PC, OnTransferRadioToPC)
ON_COMMAND(ID_TRANSFER_PC_TO_RADIO, OnTransferPCToRadio)
ON_COMMAND(ID_DRM_MERGE_GROUP, OnMergeGroupFile)
ON_COMMAND(ID_DRM_EXPORT_GROUP, OnExportGroupFile)
ON_COMMAND(ID_DRM_DELETE_OBJECT, OnDeleteObject)
ON_COMMAND(ID_DRM_RESET_STATISTICS, OnResetStatistics)
ON_COMMAND(ID_DRM_NEW_SITE, OnNewSite)
ON_COMMAND(ID_DRM_NEW_POOL, OnNewPool)
ON_COMMAND(ID_DRM_NEW_FREQUENCY, OnNewFrequency)
ON_COMMAND(ID_DRM_NEW_TALK_GROUP, OnNewTalkGroup)
ON_COMMAND(ID_DRM_NEW_SYSTEM, OnNewSystem)
ON_COMMAND(ID_DRM_NEW_POINT_OF_INTEREST, OnNewPointOfInterest)
ON_COMMAND(ID_DRM_NEW_DANGEROUS_ROAD, OnNewDangerousRoad)
ON_COMMAND(ID_DRM_NEW_DANGEROUS_CROSSING, OnNewDangerousCrossing)
END_MESSAGE_MAP()

namespace {

constexpr const char* kToolBarTitle = "DMA Profile Tools";
// The section and value names under which OnDestroy stores the layout and OnCreateClient finds it
// again; renaming one loses the layouts users have saved.
constexpr const char* kViewerSection = "DRMViewer";
constexpr const char* kSplitterPosition = "SplitterPosition";
constexpr const char* kDockState = "DRMViewerDockState";
constexpr DWORD kTabContainerStyle = 0x50008243;

// The settings views by sub-kind; the global settings view by radio type.
// The global settings view of each scanner model; the first is every other model's.
struct GlobalSettingsView {
    int radioType;
    const char* viewClass;
};
constexpr GlobalSettingsView kGlobalSettingsViews[] = {
    {0, "CGlobalSettings996"},     {94, "CGlobalSettings246"},    {101, "CGlobalSettings396"},
    {106, "CGlobalSettings15"},    {107, "CGlobalSettings330"},   {128, "CGlobalSettings996XT"},
    {138, "CGlobalSettings996XT"}, {129, "CGlobalSettings396XT"},
};

// A radio type without a row gets the first row's view: type 95 matches nothing and yields
// CGlobalSettings996.
const char* GlobalSettingsClass(int radioType) {
    for (const GlobalSettingsView& view : kGlobalSettingsViews)
        if (view.radioType == radioType) return view.viewClass;
    return kGlobalSettingsViews[0].viewClass;
}

struct SettingsRow {
    uint32_t subKind;
    const char* caption;
    const char* viewClass; // null: by radio type
};
constexpr SettingsRow kSettingsRows[] = {
    {kGlobalSettingsKind, "Global Radio Settings", nullptr},
    {kWeatherSettingsKind, "Weather Settings", "CWeatherSettings"},
    {kServiceSettingsKind, "Service Settings", "CServiceView"},
    {kSearchSettingsKind, "Search Settings", "CSearchView"},
    {kToneOutSettingsKind, "Tone-out Settings", "CToneOutView"},
};

// Settings nodes without a view: the tab's caption when the node has no name, and the note
// the placeholder shows.
struct ViewlessNode {
    uint32_t subKind;
    const char* caption;
    const char* note;
};
// A node listed here still opens a tab, with the placeholder and this note. The caption applies
// only to a node without a name of its own.
constexpr ViewlessNode kViewlessNodes[] = {
    {lockout_list_layout::kKind, "Global Lock-Out List",
     "The scanner's global lock-out list is neither read nor written with the profile: each "
     "channel and talk group keeps its own lock-out."},
    {kQuickKeyNamesKind, "QuickKey Set Names",
     "The quick key set names are edited in the Quick Key Set Manager (Profile menu)."},
};

// A view class by name; the placeholder while that class is not in the program.
const CRuntimeClass* ViewClassNamed(const char* name) {
    // The class is found by its name at run time, so a misspelt name in the tables above does not
    // break the build but shows up as a placeholder tab.
    const CRuntimeClass* found = ClassByName(name);
    return found ? found : RUNTIME_CLASS(CDRMPlaceholderView);
}

// Tests the stored type number, while ChannelParm tests the C++ class; ConvertBankToSystem wants
// both to agree before it uses a channel.
bool IsChannelKind(const Object* object) {
    const uint32_t type = object->Type();
    return type == OBJECT_TYPE_CHAN || type == OBJECT_TYPE_CHAN_ALT || type == OBJECT_TYPE_RANGE;
}

// The pointer leads into the object itself and is valid as long as the object is. Other kinds of
// object give null.
const scan_vfo_record* ChannelParm(const Object* object) {
    if (const auto* chan = dynamic_cast<const Chan*>(object)) return &chan->parm;
    if (const auto* range = dynamic_cast<const Range*>(object)) return &range->parm;
    return nullptr;
}

constexpr uint16_t kTrunkFrequencyFlag = 0x80;
// A working mark in the channel object's own m_flags, not in its record: the first loop of
// ConvertBankToSystem sets or clears it and the second one sorts the channels by it.
constexpr uint32_t kTrunkFrequencyMark = 0x10000;

} // namespace

CDRMFrame::CDRMFrame() = default;
CDRMFrame::~CDRMFrame() = default;

// The tree's document is preferred once the tree exists; before that the frame's active document
// is asked, which needs the const_cast because GetActiveDocument is not const. The result can be
// null, and callers test it.
CDRMDoc* CDRMFrame::ProfileDocument() const {
    if (m_treeView) return m_treeView->ProfileDocument();
    return dynamic_cast<CDRMDoc*>(const_cast<CDRMFrame*>(this)->GetActiveDocument());
}

// 0 before the tree exists, a type for which GlobalSettingsClass answers its first row.
int CDRMFrame::RadioType() const {
    return m_treeView ? m_treeView->RadioType() : 0;
}

// ---- Client area ----

BOOL CDRMFrame::OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) {
    (void)cs;
    CreateToolBar(
        kToolBarTitle, kToolBarTitle, IDR_DMA_PROFILE,
        {ID_TRANSFER_RADIO_TO_PC, ID_TRANSFER_PC_TO_RADIO, ID_DRM_MERGE_GROUP, ID_DRM_EXPORT_GROUP});

    if (!m_splitter.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST)) return FALSE;
    // A static splitter needs a window in both of its panes: the tree goes into column 0 and the
    // tab container below into column 1.
    if (!m_splitter.CreateView(0, 0, RUNTIME_CLASS(CDRMTreeView), CSize(100, 100), context)) return FALSE;
    m_treeView = dynamic_cast<CDRMTreeView*>(m_splitter.GetPane(0, 0));
    if (!m_treeView) return FALSE;
    // The back pointer is set before the tabs are created, so the tree can reach its frame from
    // then on.
    m_treeView->m_frame = this;
    // The container becomes the second pane by being a child of the splitter with the window id of
    // cell (0, 1); with another parent or id the splitter would not lay it out.
    if (!m_tabs.Create(nullptr, "", kTabContainerStyle, CRect(0, 0, 0, 0), &m_splitter,
                       UINT(m_splitter.IdFromRowCol(0, 1)), context))
        return FALSE;

    const CRuntimeClass* builder = CVeltrimApp::GetSystemBuilderClass();
    // The order is fixed by the GetView(0) to GetView(3) calls below: a tab inserted in the middle
    // would make the casts fail and the window would not open.
    const std::pair<const CRuntimeClass*, const char*> fixedTabs[] = {
        {RUNTIME_CLASS(CDRMSystemManager), "Systems"},
        {builder, "RR Database"},
        {RUNTIME_CLASS(CDRMQuickKeyManager), "Quick Keys"},
        {RUNTIME_CLASS(CFileTreeView), "Files"},
    };
    // The builder class comes from a call and can be null, in which case the whole window is
    // refused rather than opened with a tab missing.
    for (const auto& [viewClass, caption] : fixedTabs)
        if (!viewClass || !m_tabs.CreateView(viewClass, context, caption, -1)) return FALSE;
    m_systemsView = dynamic_cast<CDRMSystemManager*>(m_tabs.GetView(0));
    m_databaseView = dynamic_cast<CView*>(m_tabs.GetView(1));
    m_quickKeysView = dynamic_cast<CDRMQuickKeyManager*>(m_tabs.GetView(2));
    m_filesView = dynamic_cast<CFileTreeView*>(m_tabs.GetView(3));
    if (!m_systemsView || !m_databaseView || !m_quickKeysView || !m_filesView) return FALSE;

    // A layout saved by another version that no longer applies is replaced by the default.
    if (!LoadCommandBars(kDockState)) SaveCommandBars(kDockState);

    // 200 is used when nothing is stored. A stored 20 would be raised to 100, while the 50 given
    // to SetColumnInfo is the column's minimum width.
    int width = CScanApp::GetScanApp()->GetProfileIntA(kViewerSection, kSplitterPosition, 200);
    if (width < 100) width = 100;
    m_splitter.SetColumnInfo(0, width, 50);
    m_splitter.RecalcLayout();
    // Set last, when the tabs, the command bars and the splitter are in place.
    m_filesView->m_frameReady = 1;
    return TRUE;
}

void CDRMFrame::OnSize(UINT type, int cx, int cy) {
    CGenericFrame::OnSize(type, cx, cy);
}

void CDRMFrame::OnDestroy() {
    // The layout is saved before the base class handles the destruction, while the splitter can
    // still be asked for its position.
    SaveLayout(m_splitter, kViewerSection, kSplitterPosition, kDockState);
    CGenericFrame::OnDestroy();
}

// ---- Showing an object ----

CDRMFrame::ObjectChoice CDRMFrame::ChooseView(Object* object, int radioType) {
    // Only decides: no window, button or current object is touched here, and ShowObject carries
    // the choice out. A new object type needs a case below, or it gets the placeholder.
    ObjectChoice choice;
    if (!object) {
        choice.viewClass = RUNTIME_CLASS(CDRMPlaceholderView);
        return choice;
    }
    // The scanners that are not hand-helds offer new location alerts.
    if (FamilyOfType(radioType) == ModelFamily::TrunkTrackerIV && !TypeHasTraits(radioType, MODEL_HANDHELD))
        choice.buttons = {ID_DRM_NEW_POINT_OF_INTEREST, ID_DRM_NEW_DANGEROUS_ROAD,
                          ID_DRM_NEW_DANGEROUS_CROSSING};
    // Offered for whatever object is shown. The buttons appear in the order in which they are
    // appended.
    choice.buttons.push_back(ID_DRM_NEW_SYSTEM);
    choice.caption = object->m_name;
    auto add = [&choice](std::initializer_list<UINT> ids) {
        choice.buttons.insert(choice.buttons.end(), ids);
    };
    const CRuntimeClass* grid = RUNTIME_CLASS(CDRMObjectView);
    switch (object->Type()) {
    case OBJECT_TYPE_ROOT:
        // The root leaves without a view class. That is allowed because ShowObject activates a
        // fixed tab for it and returns before it would open an object tab.
        return choice;
    case OBJECT_TYPE_SYSTEM:
        add({ID_DRM_NEW_SITE, ID_DRM_NEW_POOL, ID_DRM_DELETE_OBJECT});
        choice.viewClass = grid;
        break;
    case OBJECT_TYPE_SITE:
    // A site and a frequency share their buttons, so that further channels can be added while one
    // of them is selected.
    case OBJECT_TYPE_FREQ:
        add({ID_DRM_NEW_SITE, ID_DRM_NEW_POOL, ID_DRM_NEW_FREQUENCY, ID_DRM_DELETE_OBJECT});
        choice.viewClass = grid;
        break;
    case OBJECT_TYPE_POOL:
        add({ID_DRM_NEW_SITE, ID_DRM_NEW_POOL, ID_DRM_NEW_TALK_GROUP, ID_DRM_DELETE_OBJECT});
        // The list of locked-out talk groups is an ordinary pool told apart by its picture number,
        // so changing a pool's picture also changes the view it opens in.
        choice.viewClass =
            object->m_selectedImage == kLockedOutPoolPicture ? RUNTIME_CLASS(CLockListView) : grid;
        break;
    case OBJECT_TYPE_TALK:
        add({ID_DRM_NEW_SITE, ID_DRM_NEW_POOL, ID_DRM_NEW_TALK_GROUP, ID_DRM_DELETE_OBJECT});
        choice.viewClass = grid;
        break;
    case OBJECT_TYPE_LOC_ALERT:
        add({ID_DRM_DELETE_OBJECT});
        choice.viewClass = grid;
        break;
    case OBJECT_TYPE_DTMF:
    case OBJECT_TYPE_LOG:
    case OBJECT_TYPE_GPS:
    case OBJECT_TYPE_NOTE:
        choice.viewClass = grid;
        break;
    case OBJECT_TYPE_DRM_BLOB: {
        // A failed cast leaves sub-kind 0.
        const auto* node = dynamic_cast<const Blob*>(object);
        const uint32_t subKind = node ? node->m_kind : 0;
        // These are the values for an unlisted node; the two table searches below overwrite them
        // where a row matches.
        choice.viewClass = RUNTIME_CLASS(CDRMPlaceholderView);
        choice.clearsCurrent = true;
        // A node without a view still names its tab and says why nothing is there.
        choice.note = "This part of the profile is not edited here.";
        for (const ViewlessNode& viewless : kViewlessNodes)
            if (viewless.subKind == subKind) {
                // A name the node already has wins over the table's caption, unlike in the
                // settings rows below, where the table's caption replaces it.
                if (choice.caption.empty()) choice.caption = viewless.caption;
                choice.note = viewless.note;
            }
        for (const SettingsRow& row : kSettingsRows)
            if (row.subKind == subKind) {
                choice.caption = row.caption;
                // A null class in the row means that the scanner model decides: type 101 gives
                // CGlobalSettings396.
                choice.viewClass =
                    ViewClassNamed(row.viewClass ? row.viewClass : GlobalSettingsClass(radioType));
                // The settings node stays the current object, because its view has something to
                // edit.
                choice.clearsCurrent = false;
            }
        break;
    }
    default:
        choice.viewClass = RUNTIME_CLASS(CDRMPlaceholderView);
        break;
    }
    return choice;
}

void CDRMFrame::ShowObject(Object* object, UINT command) {
    if (!object) {
        // Nothing to show (a read about to replace the profile's objects, systems deleted): the
        // object tab goes and the profile itself is shown, on its Systems tab.
        CDRMDoc* profileDocument = ProfileDocument();
        // The profile's root takes the place of the missing object and follows the root path
        // below, which ends in a fixed tab.
        object = profileDocument ? profileDocument->GetProfile() : nullptr;
        if (command == 0) command = ID_DRM_SYSTEM_MANAGER;
    }
    // The root is not stopped here, since its path resets m_shownObject to null: choosing Quick
    // Keys after System Manager still switches tabs.
    if (object && object == m_shownObject) return;
    // With no object tab open, selecting the root without a command leaves the fixed tab the
    // operator is on alone.
    if (!m_shownObject && object && object->Type() == OBJECT_TYPE_ROOT && command == 0) return;
    // The fixed views are passed as the ones to keep. The pointer to the object view is dropped
    // right after, as its window is gone.
    CloseObjectTabs({m_systemsView, m_databaseView, m_quickKeysView, m_filesView});
    m_objectView = nullptr;
    // Cuts the button list back to the fixed buttons, so that those of the previous object do not
    // pile up in front of the new ones.
    m_buttonCount = m_baseButtonCount;
    CDRMDoc* document = ProfileDocument();
    CTreeCtrl* tree = m_treeView ? &m_treeView->GetTreeCtrl() : nullptr;

    // Forgets the current object in the frame, the tree view and the document together; leaving
    // one behind would keep a pointer to an object that is no longer shown.
    auto clearCurrent = [&](bool withFlags) {
        m_shownObject = nullptr;
        if (m_treeView) m_treeView->m_currentObject = nullptr;
        if (document) {
            document->m_currentObject = nullptr;
            if (withFlags) document->m_flags = 0;
        }
        // Without a selection, a later click on the same tree item is a selection change again.
        if (tree) tree->SelectItem(nullptr);
    };

    ObjectChoice choice = ChooseView(object, RadioType());
    if (object) {
        // The current object is recorded before OpenObjectTab, so a view created there can already
        // find it in the document.
        m_shownObject = object;
        if (m_treeView) m_treeView->m_currentObject = object;
        if (document) {
            document->m_currentObject = object;
            document->m_flags = 0;
        }
        AddButtons(choice.buttons);
        if (object->Type() == OBJECT_TYPE_ROOT) {
            // The flags were set to 0 a few lines above, hence the false.
            clearCurrent(false);
            // A command other than System Builder or Quick Keys, 0 included, leads to the Systems
            // tab.
            CWnd* fixed = command == ID_DRM_SYSTEM_BUILDER ? static_cast<CWnd*>(m_databaseView)
                          : command == ID_DRM_QUICK_KEYS   ? static_cast<CWnd*>(m_quickKeysView)
                                                           : static_cast<CWnd*>(m_systemsView);
            if (fixed) m_tabs.SetActiveView(fixed);
            // This path opens no object tab and returns early, so the buttons gathered above are
            // applied here.
            SetButtons(m_buttonIds, m_buttonCount);
            return;
        }
        // A node without an editor does not remain current, although its tab is still opened with
        // the note.
        if (choice.clearsCurrent) clearCurrent(true);
    } else {
        clearCurrent(true);
    }

    m_objectView = OpenObjectTab(choice.viewClass, document, choice.caption.c_str());
    if (!m_objectView) return;
    if (auto* placeholder = dynamic_cast<CDRMPlaceholderView*>(m_objectView)) {
        placeholder->m_note = choice.note;
        // Disabled, the placeholder takes no mouse or keyboard input; it still draws its note.
        placeholder->EnableWindow(FALSE);
    }
    // Opening a tab can move the focus; giving it back lets the operator go on through the tree
    // with the arrow keys.
    if (m_treeView) m_treeView->SetFocus();
}

// ---- Forwarded commands ----

void CDRMFrame::OnDeleteObject() {
    // The tree holds the selection and does the work, as for the commands that follow; without a
    // tree the command does nothing.
    if (m_treeView) m_treeView->OnDeleteCurrent();
}
// The menu's command reaches the tree whichever tab is active.
void CDRMFrame::OnResetStatistics() {
    if (m_treeView) m_treeView->OnResetStatistics();
}
void CDRMFrame::OnNewSite() {
    if (m_treeView) m_treeView->OnNewSite();
}
void CDRMFrame::OnNewPool() {
    if (m_treeView) m_treeView->OnNewPool();
}
void CDRMFrame::OnNewFrequency() {
    if (m_treeView) m_treeView->OnNewFrequency();
}
void CDRMFrame::OnNewTalkGroup() {
    if (m_treeView) m_treeView->OnNewTalkGroup();
}
void CDRMFrame::OnNewSystem() {
    if (m_treeView) m_treeView->OnNewSystem();
}
void CDRMFrame::OnNewPointOfInterest() {
    if (m_treeView) m_treeView->OnNewPointOfInterest();
}
void CDRMFrame::OnNewDangerousRoad() {
    if (m_treeView) m_treeView->OnNewDangerousRoad();
}
void CDRMFrame::OnNewDangerousCrossing() {
    if (m_treeView) m_treeView->OnNewDangerousCrossing();
}

// ---- The whole profile on the scanner ----

void CDRMFrame::RebuildProfileTree() {
    if (!m_treeView) return;
    m_treeView->RebuildTree();
}

void CDRMFrame::OnTransferRadioToPC() {
    CMemoryLoader loader;
    // Has to come before the read: an open object tab would go on pointing at objects that the
    // read is about to replace.
    ShowObject(nullptr, 0);
    CDRMDoc* document = ProfileDocument();
    Root* root = document ? document->GetProfile() : nullptr;
    if (!root) return;
    const int radioType = RadioType();
    CTransfer* dialog = loader.BeginReadSession(radioType, nullptr, document, this);
    // No session was begun, so there is none to end and the profile is left as it was.
    if (!dialog) return;
    loader.ReadObject(root, radioType, dialog);
    // Set without looking at the outcome of the read, because one that stops halfway can already
    // have changed objects.
    document->SetModifiedFlag(TRUE);
    loader.EndProgramSession(dialog);
    // The tree and the lists still show the state before the read, so both are rebuilt from the
    // profile once the session has ended.
    RebuildProfileTree();
    RefreshProfileLists();
}

void CDRMFrame::OnTransferPCToRadio() {
    CMemoryLoader loader;
    CDRMDoc* document = ProfileDocument();
    Root* root = document ? document->GetProfile() : nullptr;
    if (!root) return;
    const int radioType = RadioType();
    CTransfer* dialog = loader.BeginWriteSession(radioType, nullptr, document, this);
    if (!dialog) return;
    // Without the Systems view there is no option to ask for, and 1 is used.
    const BYTE option = m_systemsView ? BYTE(m_systemsView->m_writeOption) : 1;
    // A write changes the profile only where it gives it something: the indexes of what the
    // scanner holds anew and the Record flags the write option turns on. A saved profile keeps
    // them in its file at once, so that the file stays what the scanner holds and the operator
    // is not asked to save a profile just saved; one with unsaved changes is left changed.
    const std::string path = document->GetPathName();
    // Taken before the write, since SetModifiedFlag below would hide whether the file matched the
    // profile. A profile that has not been given a file yet does not count as saved.
    const bool saved = !document->IsModified() && !path.empty();
    std::string before;
    // The whole profile is encoded before and after the write and the two strings are compared,
    // which finds a change in whatever field is encoded without the loader having to report it.
    EncodeRecord(*root, &before);
    const int failed = loader.WriteObject(root, nullptr, radioType, dialog, option);
    const bool stopped = loader.EndProgramSession(dialog) != 0;
    std::string after;
    EncodeRecord(*root, &after);
    if (after != before) {
        document->SetModifiedFlag(TRUE);
        // A file that cannot be written says why; the profile stays changed.
        if (saved) document->OnSaveDocument(path.c_str());
    }
    // The completion message is for a full success. What the write changed has been marked or
    // saved above in either case, since a partial write can change the profile too.
    if (failed != 0 || stopped || loader.m_failureReported != 0) return;
    int systems = 0;
    // Other children of the root, such as settings nodes, are left out of the number in the
    // message.
    for (Object* child : root->List())
        if (child->Type() == OBJECT_TYPE_SYSTEM) ++systems;
    std::string rigName;
    if (loader.m_rig != nullptr) loader.m_rig->GetName(rigName);
    const std::string text = "PC to Radio to " + rigName + " is complete: the profile's " +
                             std::to_string(systems) + (systems == 1 ? " system was" : " systems were") +
                             " written.";
    MessageBoxA(m_hWnd, text.c_str(), "Transfer Complete", MB_OK | MB_ICONINFORMATION);
}

// ---- Merging a group file ----

void CDRMFrame::RefreshProfileLists() {
    if (m_systemsView) m_systemsView->RefreshProfileList();
    if (m_quickKeysView) m_quickKeysView->RefreshTree();
}

void CDRMFrame::OnMergeGroupFile() {
    CDRMDoc* document = ProfileDocument();
    if (!document || !document->GetProfile()) return;
    CScanApp* app = CScanApp::GetScanApp();
    const std::string pattern = app->MakeDocPath("*.qwg");
    // Held in a local because m_ofn keeps the bare pointer: the string has to live until DoModal
    // has returned. The export does the same.
    const std::string folder = app->MakeDocPath("");
    CFileDialog chooser(TRUE, "QWG", pattern.c_str(),
                        OFN_CREATEPROMPT | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                        "Group files (*.qwg)|*.qwg||", this);
    chooser.m_ofn.lpstrInitialDir = folder.c_str();
    chooser.m_ofn.lpstrTitle = "Select Group";
    if (chooser.DoModal() != IDOK) return;
    // Names keep their case here: the chosen path is opened as it is.
    MergeGroupFile(chooser.GetPathName().GetString());
}

int CDRMFrame::MergeGroupFile(const std::string& path) {
    CDRMDoc* document = ProfileDocument();
    Root* root = document ? document->GetProfile() : nullptr;
    if (!root) return 0;
    File file(path, FILE_MODE_READ, OBJECT_TYPE_GROUP);
    file.abandon();
    auto* group = dynamic_cast<Group*>(file.GetObject());
    // A file that gave no object and one that holds another kind of object both end here, with the
    // profile unchanged.
    if (!group) return 0;
    const int merged = MergeGroup(group, root);
    if (merged) {
        // The children are sorted once after the merge, not at each insertion, and only if the
        // tree shows the root at all.
        if (m_treeView && m_treeView->ShowsObject(root))
            m_treeView->SortChildren(static_cast<HTREEITEM>(root->m_treeItem));
        document->SetModifiedFlag(TRUE);
        RefreshProfileLists();
    }
    return merged;
}

int CDRMFrame::MergeGroup(Group* group, Root* root) {
    int result = 0;
    // The system joins the profile first and the tree second. Without a tree showing the root the
    // merge still succeeds, and only the tree item is missing.
    auto addSystem = [&](System* system) {
        root->AddObject(system, 1);
        if (m_treeView && m_treeView->ShowsObject(root)) {
            system->TreeInsert(m_treeView->Adapter(), root->m_treeItem, nullptr, 0);
            m_treeView->UpdateItem(system, 0);
            if (system->m_treeItem)
                m_treeView->GetTreeCtrl().Expand(static_cast<HTREEITEM>(system->m_treeItem), TVE_EXPAND);
        }
        result = 1;
    };
    // One bank can become two systems: a bank with 5 ordinary channels and 3 trunk frequencies
    // gives a conventional system with 5 frequencies and a trunked one with 3.
    for (Object* entry : group->Banks()) {
        auto* bank = dynamic_cast<Bank*>(entry);
        if (!bank) continue;
        auto* conventional = new System;
        // The owner is set for the time of the conversion, although the system joins the root's
        // list only in addSystem.
        conventional->m_owner = root;
        if (ConvertBankToSystem(bank, conventional, 0)) {
            addSystem(conventional);
        } else {
            // The system was not added to the root, so the link is cut before the delete.
            conventional->m_owner = nullptr;
            delete conventional;
        }
        // Read after the conventional conversion on purpose: that call sets the bank's type to 0
        // when the radio's systemKinds lacks bit 0, and the trunked conversion is then skipped.
        if (bank->m_trunkType == 0) continue;
        auto* trunked = new System;
        trunked->m_owner = root;
        // Set before addSystem, so the tree item is created with the right picture.
        trunked->m_image = trunked->m_selectedImage = kMergedTrunkedPicture;
        if (ConvertBankToSystem(bank, trunked, 1)) {
            addSystem(trunked);
        } else {
            trunked->m_owner = nullptr;
            delete trunked;
        }
    }
    return result;
}

// Answers 1 when the system was given a site with frequencies or a pool with talk groups, and 0
// when the caller should delete it. The bank is changed on the way: its trunk type may become 0
// and its channels are marked.
int CDRMFrame::ConvertBankToSystem(Bank* bank, System* system, int trunked) {
    system->SetAlphaTag(bank->m_name, 1);
    system->m_systemKind = trunked ? bank->m_trunkType : 0;
    system->m_info = bank->m_info;
    // Without a tree or a radio no kind counts as supported, and a trunked conversion answers 0.
    const DWORD kinds = m_treeView && m_treeView->m_radio ? m_treeView->m_radio->systemKinds : 0;
    // Bit n of systemKinds stands for kind n: a mask of 0x0E admits kinds 1, 2 and 3. The & 31
    // keeps the shift count below the width of the type, beyond which the shift is undefined.
    if (!(kinds & (1u << (system->m_systemKind & 31)))) {
        system->m_systemKind = 0;
        bank->m_trunkType = 0;
        if (trunked) return 0;
    }
    for (Object* channel : bank->Channels()) {
        const scan_vfo_record* parm = IsChannelKind(channel) ? ChannelParm(channel) : nullptr;
        if (!parm) continue;
        // A channel is a trunk frequency if it has the flag and belongs to the bank's own kind. In
        // a bank of type 2 a flagged channel with system 2 is marked, while one with system 4
        // stays conventional.
        if ((parm->flags & kTrunkFrequencyFlag) && parm->id.system == bank->m_trunkType)
            channel->m_flags |= kTrunkFrequencyMark;
        else
            channel->m_flags &= ~kTrunkFrequencyMark;
    }
    auto* site = new Site;
    site->m_owner = system;
    site->SetAlphaTag(system->GetAlphaTag(), 1);
    site->m_info = system->m_info;
    // The site type follows from the system kind; kinds not listed, conventional 0 among them, get
    // 0.
    switch (system->m_systemKind) {
    case 1:
        site->m_siteType = 7;
        break;
    case 2:
        site->m_siteType = 1;
        break;
    case 3:
        site->m_siteType = 11;
        break;
    case 6:
    case 9:
        site->m_siteType = 10;
        break;
    case 8:
        site->m_siteType = 9;
        // Kind 8 is stored as kind 6, and site type 9 instead of 10 keeps the two apart. This has
        // to follow the systemKinds test above, which is made with the bank's own kind.
        system->m_systemKind = 6;
        break;
    default:
        site->m_siteType = 0;
        break;
    }
    const bool wantTrunk = trunked != 0;
    for (Object* channel : bank->Channels()) {
        const scan_vfo_record* parm = IsChannelKind(channel) ? ChannelParm(channel) : nullptr;
        // A frequency of 0 marks an unused channel.
        if (!parm || parm->frequency == 0) continue;
        // The mark has to equal the wanted side, so a channel goes into one of the bank's two
        // systems and not into both.
        if (((channel->m_flags & kTrunkFrequencyMark) != 0) != wantTrunk) continue;
        auto* freq = new Freq;
        freq->m_owner = site;
        ConvertChannelToFreq(channel, freq);
        site->AddObject(freq, 1);
    }
    int result = 0;
    // An empty site is not added but deleted, as the system has no list entry for it yet.
    if (site->GetFirstFreq()) {
        system->AddObject(site, 1);
        result = 1;
    } else {
        site->m_owner = nullptr;
        delete site;
    }
    // Talk groups belong to trunked systems, so a conventional one is finished here.
    if (!trunked || system->m_systemKind == 0) return result;
    auto* pool = new Pool;
    pool->m_owner = system;
    pool->SetAlphaTag(system->GetAlphaTag(), 1);
    pool->m_info = system->m_info;
    for (Object* entry : bank->Users()) {
        auto* user = dynamic_cast<User*>(entry);
        // Entries that are not users and users with id 0 give no talk group.
        if (!user || user->m_id.value == 0) continue;
        auto* talk = new Talk;
        talk->m_owner = pool;
        ConvertIdToTalk(user, talk);
        pool->AddObject(talk, 1);
    }
    // As with the site, an empty pool is dropped. A trunked bank with talk groups but no
    // frequencies still yields a system.
    if (pool->GetFirstTalk()) {
        system->AddObject(pool, 1);
        result = 1;
    } else {
        pool->m_owner = nullptr;
        delete pool;
    }
    return result;
}

void CDRMFrame::ConvertChannelToFreq(Object* channel, Freq* freq) {
    const scan_vfo_record* parm = ChannelParm(channel);
    freq->SetAlphaTag(channel->m_name, 1);
    // The name is already copied at this point; an object without a channel record keeps the other
    // defaults of a new frequency.
    if (!parm) return;
    freq->m_frequency = parm->frequency;
    // For these two systems the id holds a tone, which is copied with its flags and kind. For
    // other systems the tone fields keep their initial values.
    if (parm->id.system == 4 || parm->id.system == 5) {
        freq->m_toneCode = parm->id.value;
        freq->m_toneFlags = parm->id.id_flags;
        freq->m_toneKind = parm->id.system;
    }
    // The profile stores switches as 0xFF or 0, so a non-zero value such as 1 becomes 0xFF; a
    // plain copy would not.
    freq->m_attenuation = parm->attenuation ? 0xFF : 0;
    freq->m_lockedOut = parm->lockout_counter ? 0xFF : 0;
    freq->m_priority = parm->priority ? 0xFF : 0;
    freq->m_info = channel->m_info;
}

void CDRMFrame::ConvertIdToTalk(User* user, Talk* talk) {
    talk->SetAlphaTag(user->m_name, 1);
    talk->m_id = user->m_id;
    // Bit 1 of the id's flags is the lock-out: flags 3 give 0xFF and flags 1 give 0.
    talk->m_lockedOut = (user->m_id.flags & 2) ? 0xFF : 0;
    talk->m_optionFlag = user->m_idOption ? 0xFF : 0;
    talk->m_info = user->m_info;
}

// ---- Exporting a group file ----

void CDRMFrame::OnExportGroupFile() {
    CDRMDoc* document = ProfileDocument();
    Root* root = document ? document->GetProfile() : nullptr;
    if (!root) return;
    std::unique_ptr<Radio> radio;
    // Repeats until a radio that does not use profiles is chosen; cancelling either the selection
    // or the message ends the export with nothing written.
    for (;;) {
        radio.reset(Radio::SelectRadio(nullptr, 0, 0));
        if (!radio) return;
        if (!(radio->flags & RADIO_FLAG_DMA_PROFILES)) break;
        MessageBeep(MB_ICONINFORMATION);
        if (MessageBox("Please choose a conventional radio type.", "Can't Export to this Radio",
                       MB_ICONERROR | MB_OKCANCEL) != IDOK)
            return;
    }
    CScanApp* app = CScanApp::GetScanApp();
    const std::string folder = app->MakeDocPath("");
    CFileDialog chooser(TRUE, "QWG", "", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                        "Group files (*.qwg)|*.qwg||", AfxGetMainWnd());
    chooser.m_ofn.lpstrInitialDir = folder.c_str();
    chooser.m_ofn.lpstrTitle = "Select Group File for Export";
    if (chooser.DoModal() != IDOK) return;
    const std::string path = app->MakeDocPath(chooser.GetPathName().GetString());
    struct stat info {};
    // The chooser above is an Open dialog, which does not ask before replacing a file, so the
    // question is put here.
    if (::stat(path.c_str(), &info) == 0) {
        MessageBeep(MB_ICONINFORMATION);
        if (MessageBox("This file exists, do you want to replace it?", path.c_str(),
                       MB_ICONWARNING | MB_OKCANCEL) != IDOK)
            return;
    }
    const ExportCount count = ExportGroupFile(*radio, path);
    // Without a written file there is nothing to announce or open.
    if (!count.written) return;
    const std::string relative = app->RemoveDocPath(path);
    CString text;
    // Format takes C-style variable arguments, so the strings are passed through c_str(); a
    // std::string object would not work there.
    text.Format(
        "New group file %s exported with total of %u channels were created in %u banks, radio type %s.",
        relative.c_str(), count.channels, count.banks, radio->modelName.c_str());
    MessageBox(text, "New Group Created", MB_ICONINFORMATION);
    // The radio's name has been copied into the text by now, so it can be released before the new
    // file opens in its own window.
    radio.reset();
    if (auto* veltrim = dynamic_cast<CVeltrimApp*>(AfxGetApp()))
        veltrim->OpenDocumentFile(app->MakeDocPath(relative).c_str());
}

CDRMFrame::ExportCount CDRMFrame::ExportGroupFile(const Radio& radio, const std::string& path) {
    ExportCount count;
    CDRMDoc* document = ProfileDocument();
    Root* root = document ? document->GetProfile() : nullptr;
    if (!root) return count;
    auto* group = new Group;
    group->m_radioType = radio.type;
    group->m_name = root->m_name;
    group->m_info = "Converted from DMA profile.";
    // A site becomes a bank and a frequency a channel. Talk groups are not visited, so a trunked
    // system passes on its frequencies alone.
    for (Object* child : root->List()) {
        auto* system = dynamic_cast<System*>(child);
        if (!system) continue;
        // GetNextSite takes no position, so the system itself remembers where the walk is: a
        // second walk over the same system inside this loop would disturb it. The same goes for
        // the frequencies of a site.
        for (Site* site = system->GetFirstSite(); site; site = system->GetNextSite()) {
            auto* bank = new Bank;
            // Banks are numbered through all systems: with firstBank 1, the third site of the
            // profile becomes bank 3 whichever system it belongs to.
            bank->m_bankNumber = uint16_t(radio.firstBank + count.banks);
            // The bank takes the system's name, and the site's name is kept in the info text, so
            // the banks of one system share a name.
            bank->m_name = system->m_name;
            bank->m_info = site->m_name;
            group->AddObject(bank, 1);
            for (Freq* freq = site->GetFirstFreq(); freq; freq = site->GetNextFreq()) {
                auto* chan = new Chan;
                chan->m_name = freq->m_name;
                chan->m_info = freq->m_info;
                chan->parm.frequency = freq->m_frequency;
                chan->parm.lockout_counter = freq->m_lockedOut ? 0xFF : 0;
                // Channel numbers run on from bank to bank: after a first bank of 10 channels, the
                // second starts at firstChannel + 10.
                chan->parm.channel_number = uint16_t(radio.firstChannel + count.channels);
                // Runs after the assignments above, so a field it sets wins over the value copied
                // from the profile.
                radio.ChannelDefault(chan);
                bank->AddObject(chan, 1);
                ++count.channels;
            }
            ++count.banks;
        }
    }
    File file;
    file.m_path = path;
    file.SetObject(group);
    // Only a complete save counts as written; the bank and channel numbers are filled in either
    // way.
    count.written = SaveAndReport(file) == FILE_OK;
    return count;
}

// ---- Template and resources ----

CMultiDocTemplate* CreateDRMTemplate() {
    // The view class is required by the template, but OnCreateClient creates the tree pane itself
    // and passes the same class to the splitter.
    return new CMultiDocTemplate(IDR_DMA_PROFILE, RUNTIME_CLASS(CDRMProfileDoc), RUNTIME_CLASS(CDRMFrame),
                                 RUNTIME_CLASS(CDRMTreeView));
}

void AddDRMFrameResources(CResourceModule& m) {
    using menu::Item;
    using menu::Popup;
    using menu::Separator;
    // The parts are separated by line feeds and found by position: window title, document name,
    // type name, filter text and file extension. Leaving one out shifts those after it.
    m.AddString(IDR_DMA_PROFILE, "Profile\nProfile\nDMA Scanner Profile\nDMA scanner profiles (*.qxr)\n.qxr");
    m.AddIcon(IDR_DMA_PROFILE, GlyphImage(Glyph::Cascade, QColor(40, 110, 200), 32, 32));
    // The part before the line feed is the status bar text, the part after it the tooltip.
    m.AddString(ID_TRANSFER_RADIO_TO_PC, "Read the whole profile from the scanner\nTransfer Radio to PC");
    m.AddString(ID_TRANSFER_PC_TO_RADIO, "Write the whole profile to the scanner\nTransfer PC to Radio");
    m.AddString(ID_DRM_MERGE_GROUP, "Merge a group file into the profile\nMerge Group File");
    m.AddString(ID_DRM_EXPORT_GROUP, "Export the profile's systems as a group file\nExport Group File");
    m.AddString(ID_DRM_NEW_POINT_OF_INTEREST, "Add a point of interest\nNew Point of Interest");
    m.AddString(ID_DRM_NEW_DANGEROUS_ROAD, "Add a dangerous road\nNew Dangerous Road");
    m.AddString(ID_DRM_NEW_DANGEROUS_CROSSING, "Add a dangerous crossing\nNew Dangerous Crossing");
    m.AddString(ID_DRM_NEW_SYSTEM, "Add a system to the profile\nNew System");
    m.AddString(ID_DRM_NEW_SITE, "Add a site or channel group to the system\nNew Site");
    m.AddString(ID_DRM_NEW_POOL, "Add a talk group list to the system\nNew Talk Group List");
    m.AddString(ID_DRM_NEW_FREQUENCY, "Add a channel to the site\nNew Channel");
    m.AddString(ID_DRM_NEW_TALK_GROUP, "Add a talk group to the list\nNew Talk Group");
    m.AddString(ID_DRM_DELETE_OBJECT, "Delete the selected item\nDelete");
    m.AddString(ID_DRM_READ_OBJECT, "Read this item from the scanner\nRead from Scanner");
    m.AddString(ID_DRM_WRITE_OBJECT, "Write this item to the scanner\nWrite to Scanner");
    // Gives pictures to the four fixed buttons of OnCreateClient and to those ChooseView adds, so
    // a new button needs a row here as well.
    AddGlyphToolBar(m, IDR_DMA_PROFILE,
                    {{ID_TRANSFER_RADIO_TO_PC, Glyph::Radio, QColor(40, 110, 200)},
                     {ID_TRANSFER_PC_TO_RADIO, Glyph::Radio, QColor(200, 90, 30)},
                     {ID_DRM_MERGE_GROUP, Glyph::Cascade, QColor(30, 140, 70)},
                     {ID_DRM_EXPORT_GROUP, Glyph::Document, QColor(30, 140, 70)},
                     {ID_DRM_NEW_POINT_OF_INTEREST, Glyph::Target, QColor(40, 110, 200)},
                     {ID_DRM_NEW_DANGEROUS_ROAD, Glyph::Target, QColor(200, 120, 20)},
                     {ID_DRM_NEW_DANGEROUS_CROSSING, Glyph::Target, QColor(190, 40, 40)},
                     {ID_DRM_NEW_SYSTEM, Glyph::Folder, QColor(40, 110, 200)},
                     {ID_DRM_NEW_SITE, Glyph::Satellite, QColor(40, 110, 200)},
                     {ID_DRM_NEW_POOL, Glyph::Tabs, QColor(40, 110, 200)},
                     {ID_DRM_NEW_FREQUENCY, Glyph::Bars, QColor(40, 110, 200)},
                     {ID_DRM_NEW_TALK_GROUP, Glyph::Speaker, QColor(40, 110, 200)},
                     {ID_DRM_DELETE_OBJECT, Glyph::Wand, QColor(190, 40, 40)}});

    MenuResource frameMenu;
    frameMenu.items = {
        DocumentFilePopup(),
        Popup("&Profile",
              {Item("&System Manager", ID_DRM_SYSTEM_MANAGER), Item("&Update Manager", ID_DRM_UPDATE_MANAGER),
               Item("System &Builder", ID_DRM_SYSTEM_BUILDER),
               Item("&Quick Key Set Manager", ID_DRM_QUICK_KEYS), Separator(),
               Item("Transfer Radio to PC", ID_TRANSFER_RADIO_TO_PC),
               Item("Transfer PC to Radio", ID_TRANSFER_PC_TO_RADIO), Separator(),
               Item("&Merge Group File (QWG) Into Profile", ID_DRM_MERGE_GROUP),
               Item("&Reset statistics.", ID_DRM_RESET_STATISTICS)}),
        MainMenuPopup("&Window"),
        MainMenuPopup("&Help"),
    };
    m.AddMenu(IDR_DMA_PROFILE, std::move(frameMenu));

    // The tree's context menu: one popup per kind, at the positions the tree picks.
    const auto transfer = [] {
        // The items are built anew for each popup, because popup moves them out of the vector.
        return std::vector<MenuItemResource>{Separator(), Item("&Read From Scanner", ID_DRM_READ_OBJECT),
                                             Item("&Write To Scanner", ID_DRM_WRITE_OBJECT)};
    };
    const auto popup = [&](std::vector<MenuItemResource> items, bool withTransfer) {
        if (withTransfer)
            for (MenuItemResource& item : transfer())
                items.push_back(std::move(item));
        return Popup("", std::move(items));
    };
    MenuResource treeMenu;
    // The popups have empty captions and are told apart by position alone: one inserted in the
    // middle would make the tree show the wrong menus without an error, so new ones belong at the
    // end.
    treeMenu.items = {
        popup({Item("New &System", ID_DRM_NEW_SYSTEM),
               Item("New &Point of Interest", ID_DRM_NEW_POINT_OF_INTEREST),
               Item("New Dangerous &Road", ID_DRM_NEW_DANGEROUS_ROAD),
               Item("New Dangerous &Crossing", ID_DRM_NEW_DANGEROUS_CROSSING), Separator(),
               Item("&Reset statistics.", ID_DRM_RESET_STATISTICS)},
              false),
        popup({Item("New &Site", ID_DRM_NEW_SITE), Item("New &Talk Group List", ID_DRM_NEW_POOL),
               Item("&Delete System", ID_DRM_DELETE_OBJECT)},
              true),
        popup({Item("New &Channel", ID_DRM_NEW_FREQUENCY), Item("&Delete Site", ID_DRM_DELETE_OBJECT)}, true),
        popup(
            {Item("New &Channel", ID_DRM_NEW_FREQUENCY), Item("&Delete Channel Group", ID_DRM_DELETE_OBJECT)},
            true),
        popup({Item("New &Talk Group", ID_DRM_NEW_TALK_GROUP),
               Item("&Delete Talk Group List", ID_DRM_DELETE_OBJECT)},
              true),
        popup({Item("&Delete Channel", ID_DRM_DELETE_OBJECT)}, true),
        popup({Item("&Delete Talk Group", ID_DRM_DELETE_OBJECT)}, true),
        popup({Item("&Delete Location Alert", ID_DRM_DELETE_OBJECT)}, true),
        popup({Item("New &Channel Group", ID_DRM_NEW_SITE), Item("&Delete System", ID_DRM_DELETE_OBJECT)},
              true),
        popup(
            {Item("&Read From Scanner", ID_DRM_READ_OBJECT), Item("&Write To Scanner", ID_DRM_WRITE_OBJECT)},
            false),
        popup({Item("New &Talk Group List", ID_DRM_NEW_POOL), Item("&Delete System", ID_DRM_DELETE_OBJECT)},
              true),
    };
    m.AddMenu(IDR_DRM_TREE_MENU, std::move(treeMenu));
}

std::vector<std::string> DRMSettingsViewClassNames() {
    std::vector<std::string> names;
    // Skips the null class of the global settings row and names already listed:
    // CGlobalSettings996XT stands in the rows for types 128 and 138 but is returned once. With the
    // present tables the result has 11 names.
    const auto add = [&names](const char* name) {
        if (name && std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
    };
    for (const GlobalSettingsView& view : kGlobalSettingsViews)
        add(view.viewClass);
    for (const SettingsRow& row : kSettingsRows)
        add(row.viewClass);
    return names;
}
