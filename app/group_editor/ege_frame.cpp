/*
 * Runs the window in which one scan group is edited: the settings form above the object tree on
 * the left, and on the right tabs for the database browser, the files and the selected object. A
 * selection goes through ShowObject, which closes the last object's tab, changes the toolbar
 * buttons and opens a grid for kinds that have one. The document and group are picked up from the
 * tree on first need, so handlers that use them call TakeDocument first. Structure commands are
 * passed on to the tree, and are greyed out when the radio or the group's own flag fixes the
 * organization. The functions at the end supply the document template and the resources registered
 * under the same id.
 */
#include "mfc/precompiled.h"

#include "group_editor/ege_frame.h"

#include "group_editor/ege_object_view.h"
#include "group_editor/ege_settings_view.h"
#include "group_editor/ege_tree_view.h"

#include "profile_editor/file_tree_view.h"
#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/glyphs.h"
#include "shell/poly_group_doc.h"
#include "shell/shell_module.h"

#include "dravik/group_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/cmd_ui.h"
#include "mfc/doc_template.h"
#include "mfc/refusal.h"
#include "mfc/resources.h"
#include "toolkit/tool_bar.h"
#include "transfer/Load.h"
#include "win/dialogs.h"

#include <QApplication>
#include <QCursor>

#include <memory>
#include <string>

// Lets the framework create the frame from its runtime class, which is all the document template
// at the end of the file hands over.
IMPLEMENT_DYNCREATE(CEGEFrame, CObjectEditorFrame)

BEGIN_MESSAGE_MAP(CEGEFrame, CObjectEditorFrame)
ON_WM_SIZE()
ON_WM_DESTROY()
ON_COMMAND(ID_GROUP_RADIO_TO_PC, OnTransferRadioToPC)
ON_COMMAND(ID_GROUP_PC_TO_RADIO, OnTransferPCToRadio)
ON_COMMAND(ID_GROUP_FIXED_ARCHITECTURE, OnFixedArchitecture)
ON_UPDATE_COMMAND_UI(ID_GROUP_FIXED_ARCHITECTURE, OnUpdateFixedArchitecture)
ON_COMMAND(ID_GROUP_GLOBAL_SETTINGS, OnGlobalSettings)
ON_COMMAND(ID_GROUP_CHANGE_RADIO_TYPE, OnChangeRadioType)
ON_COMMAND(ID_GROUP_RESET_STATISTICS, OnResetStatistics)
ON_COMMAND(ID_GROUP_DELETE, OnDeleteObject)
ON_COMMAND(ID_GROUP_BANK_BEFORE, OnInsertBankBefore)
ON_UPDATE_COMMAND_UI(ID_GROUP_BANK_BEFORE, OnUpdateStructure)
ON_COMMAND(ID_GROUP_BANK_AFTER, OnInsertBankAfter)
ON_UPDATE_COMMAND_UI(ID_GROUP_BANK_AFTER, OnUpdateStructure)
ON_COMMAND(ID_GROUP_USER_BEFORE, OnInsertUserBefore)
ON_UPDATE_COMMAND_UI(ID_GROUP_USER_BEFORE, OnUpdateStructure)
ON_COMMAND(ID_GROUP_USER_AFTER, OnInsertUserAfter)
ON_UPDATE_COMMAND_UI(ID_GROUP_USER_AFTER, OnUpdateStructure)
ON_COMMAND(ID_GROUP_CHANNEL_BEFORE, OnInsertChannelBefore)
ON_UPDATE_COMMAND_UI(ID_GROUP_CHANNEL_BEFORE, OnUpdateStructure)
ON_COMMAND(ID_GROUP_CHANNEL_AFTER, OnInsertChannelAfter)
ON_UPDATE_COMMAND_UI(ID_GROUP_CHANNEL_AFTER, OnUpdateStructure)
ON_COMMAND(ID_GROUP_RANGE_BEFORE, OnInsertRangeBefore)
ON_UPDATE_COMMAND_UI(ID_GROUP_RANGE_BEFORE, OnUpdateStructure)
ON_COMMAND(ID_GROUP_RANGE_AFTER, OnInsertRangeAfter)
ON_UPDATE_COMMAND_UI(ID_GROUP_RANGE_AFTER, OnUpdateStructure)
ON_COMMAND(ID_GROUP_SORT_BY_FREQUENCY, OnSortByFrequency)
ON_COMMAND(ID_GROUP_SORT_BY_NAME, OnSortByName)
ON_COMMAND(ID_GROUP_REMOVE_EMPTY_CHANNELS, OnRemoveEmptyChannels)
ON_UPDATE_COMMAND_UI(ID_GROUP_REMOVE_EMPTY_CHANNELS, OnUpdateStructure)
ON_COMMAND(ID_GROUP_REMOVE_EMPTY_USERS, OnRemoveEmptyUsers)
ON_UPDATE_COMMAND_UI(ID_GROUP_REMOVE_EMPTY_USERS, OnUpdateStructure)
END_MESSAGE_MAP()

namespace {

constexpr const char* kToolBarName = "DMA Profile Tools";
constexpr const char* kToolBarTitle = "Group Profile Tools";
// The constructor and OnCreateClient read these keys and OnDestroy writes them, so a renamed key
// loses the operator's saved layout.
constexpr const char* kViewerSection = "EGEViewer";
constexpr const char* kSplitterPosition = "SplitterPosition";
constexpr const char* kSavedTab = "SavedTab";
constexpr const char* kDockState = "EGEViewerDockState";
constexpr DWORD kTabContainerStyle = 0x50008243;
// The group's own fixed-architecture flag in its flags word.
constexpr uint32_t kGroupFixedFlag = 0x1;

// The prompts and tips of the editor's commands. The profile window shares some of the ids with
// texts of its own, so these stay the frame's rather than the program's strings.
constexpr std::pair<UINT, const char*> kCommandTexts[] = {
    {ID_GROUP_RADIO_TO_PC, "Read the radio's memory into the group\nTransfer Radio to PC"},
    {ID_GROUP_PC_TO_RADIO, "Write the group into the radio's memory\nTransfer PC to Radio"},
    {ID_GROUP_DELETE, "Delete the selected item\nDelete"},
    {ID_GROUP_BANK_BEFORE, "Insert a bank before the selected bank\nInsert Bank Before"},
    {ID_GROUP_BANK_AFTER, "Insert a bank after the selected bank\nInsert Bank After"},
    {ID_GROUP_USER_BEFORE, "Insert a user ID before the selected one\nInsert User ID Before"},
    {ID_GROUP_USER_AFTER, "Insert a user ID after the selected one\nInsert User ID After"},
    {ID_GROUP_CHANNEL_BEFORE, "Insert a channel before the selected channel\nInsert Channel Before"},
    {ID_GROUP_CHANNEL_AFTER, "Insert a channel after the selected channel\nInsert Channel After"},
    {ID_GROUP_RANGE_BEFORE, "Insert a search range before the selected one\nInsert Range Before"},
    {ID_GROUP_RANGE_AFTER, "Insert a search range after the selected one\nInsert Range After"},
    {ID_GROUP_SORT_BY_FREQUENCY, "Sort the bank's channels by frequency\nSort by Frequency"},
    {ID_GROUP_SORT_BY_NAME, "Sort the bank's channels by name\nSort by Name"},
    {ID_GROUP_REMOVE_EMPTY_CHANNELS, "Remove the bank's empty channels\nRemove Empty Channels"},
    {ID_GROUP_REMOVE_EMPTY_USERS, "Remove the bank's empty user IDs\nRemove Empty User IDs"},
    {ID_GROUP_FIXED_ARCHITECTURE, "Keep the group's banks and channels as they are\nFixed Architecture"},
    {ID_GROUP_GLOBAL_SETTINGS, "The radio's settings for this group\nRadio Settings"},
};

// Finds the editor's own text for a command, or null when it has none, as for Reset Statistics;
// callers then keep the program's text. The part before the newline is the prompt, the part after
// it the tip.
const char* CommandText(UINT id) {
    for (const auto& [command, text] : kCommandTexts)
        if (command == id) return text;
    return nullptr;
}

// The kinds whose grid the object tab shows.
bool HasGrid(uint32_t type) {
    // A kind missing here can still be selected and become the current object, but ShowObject
    // opens no tab for it.
    switch (type) {
    case OBJECT_TYPE_GROUP:
    case OBJECT_TYPE_BANK:
    case OBJECT_TYPE_CHAN_ALT:
    case OBJECT_TYPE_CHAN:
    case OBJECT_TYPE_DTMF:
    case OBJECT_TYPE_RANGE:
    case OBJECT_TYPE_LOG:
    case OBJECT_TYPE_GPS:
    case OBJECT_TYPE_USER:
    case OBJECT_TYPE_NOTE:
        return true;
    default:
        return false;
    }
}

} // namespace

// The program object may be absent here, in which case the defaults hold: sheet tab 0 and HF
// frequencies in MHz.
CEGEFrame::CEGEFrame() {
    CScanApp* app = CScanApp::GetScanApp();
    m_savedTab = app ? app->GetProfileIntA(kViewerSection, kSavedTab, 0) : 0;
    m_hfInMHz = app ? app->GetProfileIntA("Settings", "HFFreqDisplayMHz", 1) : 1;
}

CEGEFrame::~CEGEFrame() = default;

// ---- Client area ----

BOOL CEGEFrame::OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) {
    (void)cs;
    // Only the commands that do not depend on the kind of object go on the bar here. ShowObject
    // adds the others for each selection.
    CreateToolBar(kToolBarName, kToolBarTitle, IDR_GROUP_EDITOR,
                  {ID_GROUP_RADIO_TO_PC, ID_GROUP_PC_TO_RADIO, ID_GROUP_DELETE});
    // The bar took the program's texts for its ids; the editor's own replace them.
    for (int i = 0; m_toolBar && i < m_toolBar->GetControlCount(); ++i) {
        CXTPControl* control = m_toolBar->GetControl(i);
        const char* text = CommandText(control->GetID());
        if (!text) continue;
        const CString own = text;
        // "Delete the selected item\nDelete" gives the first part as description and "Delete" as
        // both caption and tooltip. The split counts on a newline in every entry of kCommandTexts.
        const int newline = own.Find('\n');
        control->SetDescription(own.Left(newline).c_str());
        control->SetCaption(own.Mid(newline + 1).c_str());
        control->SetTooltip(own.Mid(newline + 1).c_str());
    }

    // The outer splitter has two columns, and the inner one sits in its left column with two rows.
    // Each child takes its window id from IdFromRowCol, since that id is how a splitter finds the
    // pane of a cell.
    if (!m_outerSplitter.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST)) return FALSE;
    if (!m_innerSplitter.CreateStatic(&m_outerSplitter, 2, 1, WS_CHILD | WS_VISIBLE,
                                      UINT(m_outerSplitter.IdFromRowCol(0, 0))))
        return FALSE;
    // The tree is made before the settings view above it, because that view's starting switches
    // are copied from the tree below.
    if (!m_innerSplitter.CreateView(1, 0, RUNTIME_CLASS(CEGETreeView), CSize(100, 100), context))
        return FALSE;
    m_treeView = dynamic_cast<CEGETreeView*>(m_innerSplitter.GetPane(1, 0));
    if (!m_treeView) return FALSE;
    m_treeView->m_frame = this;
    if (!m_innerSplitter.CreateView(0, 0, RUNTIME_CLASS(CEGESettingsView), CSize(100, 100), context))
        return FALSE;
    m_settingsView = dynamic_cast<CEGESettingsView*>(m_innerSplitter.GetPane(0, 0));
    if (!m_settingsView) return FALSE;
    m_settingsView->m_frame = this;
    m_settingsView->m_showEmptyItems = m_treeView->m_showEmptyItems;
    m_settingsView->m_showActiveAssistance = m_treeView->m_showActiveAssistance;

    // The empty rectangle does no harm: the outer splitter sizes the tabs when its layout is
    // recalculated below.
    if (!m_tabs.Create(nullptr, "", kTabContainerStyle, CRect(0, 0, 0, 0), &m_outerSplitter,
                       UINT(m_outerSplitter.IdFromRowCol(0, 1)), context))
        return FALSE;
    // The database browser's class comes from the program object at run time. Without one the
    // client area fails, and with it the creation of the window.
    const CRuntimeClass* builder = CVeltrimApp::GetSystemBuilderClass();
    if (!builder || !m_tabs.CreateView(builder, context, "RR Database", -1)) return FALSE;
    // The views are fetched by index, so the database tab must be created first and the Files tab
    // second.
    m_databaseView = dynamic_cast<CView*>(m_tabs.GetView(0));
    if (!m_databaseView) return FALSE;
    if (!m_tabs.CreateView(RUNTIME_CLASS(CFileTreeView), context, "Files", -1)) return FALSE;
    m_filesView = dynamic_cast<CFileTreeView*>(m_tabs.GetView(1));
    if (!m_filesView) return FALSE;

    // A layout saved by another version that no longer applies is replaced by an empty one.
    if (!LoadCommandBars(kDockState)) SaveCommandBars(kDockState);

    const CSize form = m_settingsView->FormSize();
    int position = CScanApp::GetScanApp()->GetProfileIntA(kViewerSection, kSplitterPosition, form.cx);
    // The column may not be narrower than the settings form. With a form 300 wide, a saved 250
    // becomes 300 while a saved 420 stays. The same width is the column's minimum below.
    if (position < form.cx) position = form.cx;
    m_outerSplitter.SetColumnInfo(0, position, form.cx);
    // The form's height serves as both ideal and minimum height of the upper row.
    m_innerSplitter.SetRowInfo(0, form.cy, form.cy);
    m_outerSplitter.EnableNoSize(TRUE);
    m_innerSplitter.EnableNoSize(TRUE);
    m_outerSplitter.RecalcLayout();
    m_innerSplitter.RecalcLayout();
    // Set last, when all panes exist and the layout is done. A failed creation returns earlier and
    // leaves it unset.
    m_filesView->m_frameReady = 1;
    return TRUE;
}

void CEGEFrame::OnSize(UINT type, int cx, int cy) {
    CGenericFrame::OnSize(type, cx, cy);
}

// Remembers which sheet tab a bank's grid shows, so that the next bank opens on the same one. It
// reads the live grid of the current object, so it must run before that tab is closed or
// m_currentObject changes.
void CEGEFrame::KeepBankTab() {
    if (!m_currentObject || m_currentObject->Type() != OBJECT_TYPE_BANK || !m_objectView ||
        !m_objectView->m_hWnd)
        return;
    // A bank with one kind of entry has no sheet tabs: it leaves the kept one alone.
    const long tab = m_objectView->m_grid.GetCurrentTab();
    if (tab >= 0) m_savedTab = int(tab);
}

// The layout and the sheet tab are read from child windows, so both are saved before the base
// class handles the destruction. KeepBankTab comes before the write because a bank still open may
// have a newer tab than m_savedTab.
void CEGEFrame::OnDestroy() {
    SaveLayout(m_outerSplitter, kViewerSection, kSplitterPosition, kDockState);
    KeepBankTab();
    CScanApp::GetScanApp()->WriteProfileInt(kViewerSection, kSavedTab, m_savedTab);
    CGenericFrame::OnDestroy();
}

// Every pane shows the one group file: while a pane without it is active (the database browser,
// the Files tab, or none once the object tab went), the window is still named after the file.
CDocument* CEGEFrame::GetActiveDocument() {
    CDocument* document = CGenericFrame::GetActiveDocument();
    if (!document && m_treeView) document = m_treeView->GetDocument();
    return document;
}

// Gives the status line the prompt half of the editor's text. Ids without an entry in
// kCommandTexts go to the base class.
void CEGEFrame::GetMessageString(UINT id, CString& message) const {
    const char* text = CommandText(id);
    if (!text) return CGenericFrame::GetMessageString(id, message);
    const CString own = text;
    const int newline = own.Find('\n');
    message = newline < 0 ? own : own.Left(newline);
}

// The grid's commands reach the object tab whichever pane has the focus.
BOOL CEGEFrame::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
    // The object tab is asked first, and a command it handles never reaches the frame's own map.
    // The window handle is tested because the view may outlive its window.
    if (m_objectView && m_objectView->m_hWnd && m_objectView->OnCmdMsg(id, code, extra, info)) return TRUE;
    return CGenericFrame::OnCmdMsg(id, code, extra, info);
}

// ---- Showing an object ----

std::vector<UINT> CEGEFrame::ButtonsFor(uint32_t type) {
    // Lists the toolbar buttons for a kind of object; kinds not named get none. An id added here
    // also needs a glyph in AddGroupEditorResources.
    switch (type) {
    case OBJECT_TYPE_GROUP:
        return {ID_GROUP_BANK_BEFORE, ID_GROUP_BANK_AFTER, ID_GROUP_RANGE_BEFORE, ID_GROUP_RANGE_AFTER};
    case OBJECT_TYPE_BANK:
        return {ID_GROUP_BANK_BEFORE,           ID_GROUP_BANK_AFTER,
                ID_GROUP_CHANNEL_AFTER,         ID_GROUP_USER_AFTER,
                ID_GROUP_SORT_BY_FREQUENCY,     ID_GROUP_SORT_BY_NAME,
                ID_GROUP_REMOVE_EMPTY_CHANNELS, ID_GROUP_REMOVE_EMPTY_USERS};
    case OBJECT_TYPE_CHAN:
        return {ID_GROUP_CHANNEL_BEFORE, ID_GROUP_CHANNEL_AFTER};
    case OBJECT_TYPE_USER:
        return {ID_GROUP_USER_BEFORE, ID_GROUP_USER_AFTER};
    default:
        return {};
    }
}

// Picks up the document and its group from the tree once. While there is no tree or no group
// document the members stay null, so the next call tries again; after that the call costs nothing.
void CEGEFrame::TakeDocument() {
    if (m_document || !m_treeView) return;
    m_document = dynamic_cast<CGroupDoc*>(m_treeView->GetDocument());
    m_group = m_document ? m_document->GetGroup() : nullptr;
}

// The radio's capability outranks the group's flag. With a flexible radio only bit 0 of the flags
// counts: 0x5 is fixed, 0x4 is not. Being const it cannot call TakeDocument, so callers do that
// first, or the group's flag is not seen.
BOOL CEGEFrame::IsFixedArchitecture() const {
    const Radio* radio = m_treeView ? m_treeView->m_radio.get() : nullptr;
    if (radio && (radio->capabilities & RADIO_CAP_FIXED_ORGANIZATION)) return TRUE;
    return m_group && (m_group->m_flags & kGroupFixedFlag) ? TRUE : FALSE;
}

// Makes an object the current one, or none when it is null. The force argument matters only for
// the group before anything has been shown.
void CEGEFrame::ShowObject(Object* object, int force) {
    TakeDocument();
    // Showing the current object again changes nothing, forced or not, so its open grid is kept.
    if (object && object == m_currentObject) return;
    // The tree's first selection of the group opens no tab; its forced show does.
    if (!shownOnce_ && object && object == m_group && !force) return;
    // Has to come before the tabs close: the grid is still open and m_currentObject is still the
    // object being left.
    KeepBankTab();
    // The two views named are the ones to keep; the last object's tab goes. The pointer is cleared
    // right after, so that OnCmdMsg does not send commands to a closed view.
    CloseObjectTabs({m_databaseView, m_filesView});
    m_objectView = nullptr;
    // Back to the permanent buttons, before AddButtons puts on the set for the new object.
    m_buttonCount = m_baseButtonCount;
    if (!object) {
        // Nothing is shown now: the next selection, whichever, shows its object.
        m_currentObject = nullptr;
        return;
    }
    shownOnce_ = true;
    m_currentObject = object;
    // The tree and the document hold their own note of the current object, which is kept in step
    // with the frame's here.
    if (m_treeView) m_treeView->m_currentObject = object;
    if (m_document) m_document->m_currentObject = object;
    const Radio* radio = m_treeView ? m_treeView->m_radio.get() : nullptr;
    // This asks about the radio alone. A group fixed only by its own flag still gets the buttons,
    // and OnUpdateStructure greys out those that insert or remove.
    if (!radio || !(radio->capabilities & RADIO_CAP_FIXED_ORGANIZATION))
        AddButtons(ButtonsFor(object->Type()));
    std::string caption = object->m_name;
    // An object without a name still needs a readable tab, so its kind is used, with "Empty "
    // before it.
    if (caption.empty()) caption = "Empty " + object->descr();
    // By now the object is current and its buttons are on the bar; only the grid tab is left out.
    if (!HasGrid(object->Type())) return;

    m_objectView = dynamic_cast<CEGEObjectView*>(
        OpenObjectTab(RUNTIME_CLASS(CEGEObjectView), m_document, caption.c_str()));
    // Only a bank takes up the remembered sheet tab, the one KeepBankTab saved from the last bank
    // shown.
    if (m_objectView && object->Type() == OBJECT_TYPE_BANK) m_objectView->m_grid.SetCurrentTab(m_savedTab);
    // The focus goes to the tree once the tab is open, so that the operator can go on through the
    // tree by keyboard.
    if (m_treeView) m_treeView->SetFocus();
}

// ---- Transfers ----

void CEGEFrame::OnTransferRadioToPC() {
    TakeDocument();
    if (!m_group || !m_document) return;
    CMemoryLoader loader;
    // Closes the object's tab before the transfer fills the group, so no grid stays open on
    // objects the transfer may replace. It also clears the current object, so any later selection
    // is shown afresh.
    ShowObject(nullptr, 0);
    // The loader's names are seen from the radio: upload brings its memory into the group,
    // download sends the group to it.
    loader.UploadMemory(m_group, nullptr, m_document, this);
    m_document->SetModifiedFlag(TRUE);
    // The tree is built again from the group's new contents.
    if (m_treeView) m_treeView->RebuildTree();
    // The transfer's dialogs leave another window active; the operator goes on here.
    MDIActivate();
}

void CEGEFrame::OnTransferPCToRadio() {
    TakeDocument();
    if (!m_group || !m_document) return;
    CMemoryLoader loader;
    // The group is the source here, so the object tab stays open and the tree is not rebuilt,
    // unlike in the other direction.
    loader.DownloadMemory(m_group, nullptr, m_document, this);
    m_document->SetModifiedFlag(TRUE);
    MDIActivate();
}

// ---- The group's radio and organization ----

void CEGEFrame::OnFixedArchitecture() {
    TakeDocument();
    const Radio* radio = m_treeView ? m_treeView->m_radio.get() : nullptr;
    if (!m_group) return;
    // A radio with a fixed organization leaves nothing to switch, so the operator is told why and
    // the group's flag is not touched.
    if (radio && (radio->capabilities & RADIO_CAP_FIXED_ORGANIZATION)) {
        ShowRefusal("The " + radio->modelName +
                    " keeps its banks and channels fixed: the group cannot be made "
                    "flexible");
        return;
    }
    // Flips bit 0 and keeps the other flags: 0x5 becomes 0x4, and 0x5 again the next time.
    m_group->m_flags ^= kGroupFixedFlag;
    if (m_document) m_document->SetModifiedFlag(TRUE);
}

// For a radio with a fixed organization the item is greyed out but still ticked, since
// IsFixedArchitecture answers TRUE for it.
void CEGEFrame::OnUpdateFixedArchitecture(CCmdUI* ui) {
    TakeDocument();
    const Radio* radio = m_treeView ? m_treeView->m_radio.get() : nullptr;
    const bool fixedRadio = radio && (radio->capabilities & RADIO_CAP_FIXED_ORGANIZATION);
    ui->Enable(fixedRadio ? FALSE : TRUE);
    ui->SetCheck(IsFixedArchitecture() ? 1 : 0);
}

// Shared by the insert and remove commands in the message map, so one rule enables them all.
void CEGEFrame::OnUpdateStructure(CCmdUI* ui) {
    TakeDocument();
    ui->Enable(IsFixedArchitecture() ? FALSE : TRUE);
}

void CEGEFrame::OnGlobalSettings() {
    TakeDocument();
    // The radio is taken from the document here, not from the tree. A document of another class
    // gives no radio, and the command then does nothing.
    auto* document = dynamic_cast<CPolyGroupDoc*>(m_document);
    Radio* radio = document ? document->GetRadio() : nullptr;
    if (radio && !radio->HasGlobalSettings())
        return ShowRefusal("Global Settings: the " + radio->modelName +
                           " has no radio-wide settings to edit here");
    // Only a result of 1 marks the file as changed. A radio can come only from a document, so
    // m_document is not null here.
    if (radio && m_group && radio->GlobalSettings(m_group) == 1) m_document->SetModifiedFlag(TRUE);
}

void CEGEFrame::OnChangeRadioType() {
    TakeDocument();
    if (!m_document || !m_group || m_document->m_blocking) return;
    // The chosen radio belongs to this function and is freed on every way out. Nothing chosen, or
    // the type the group already has, ends the command without a message.
    const std::unique_ptr<Radio> chosen(Radio::SelectRadio(nullptr, 0, 0));
    if (!chosen || chosen->type == m_group->m_radioType) return;
    // Refused before any question is asked, and with the group unchanged.
    if (chosen->flags & RADIO_FLAG_DMA_PROFILES) {
        ShowRefusal("A group cannot be for the " + std::string(chosen->modelName) +
                    ": that scanner is programmed through a DMA profile (File > New > DMA Scanner Profile).");
        return;
    }
    const std::string name = chosen->modelName;
    MessageBeep(MB_ICONINFORMATION);
    CString text, caption;
    text.Format("Press OK to change the associated radio to %s. If you press OK, the file will be saved. The "
                "radio type will be changed the next time you open this file.",
                name.c_str());
    caption.Format("Change Radio Type - %s to %s", m_document->GetTitle().GetString(), name.c_str());
    // Nothing in the group is altered until this question, and for a fixed radio the next one too,
    // has been answered with OK. Cancel at either leaves the file as it was.
    if (MessageBox(text, caption, MB_ICONQUESTION | MB_OKCANCEL) != IDOK) return;
    const bool fixed = (chosen->capabilities & RADIO_CAP_FIXED_ORGANIZATION) != 0;
    if (fixed) {
        text.Format(
            "The %s radio requires a fixed channel and bank organization. If you press OK, the number of "
            "channels and banks will be changed to match the requirements of the new radio type. This "
            "may result in data loss. Please make a back-up copy of this group before proceeding!",
            name.c_str());
        if (MessageBox(text, "Warning: Possible Data Loss", MB_ICONERROR | MB_OKCANCEL) != IDOK) return;
    }
    // The type is set first, then the new radio reshapes the group's banks and channels if it
    // needs a fixed organization.
    m_group->m_radioType = chosen->type;
    if (fixed) chosen->NormalizeGroup(m_group);
    m_document->SetModifiedFlag(TRUE);
    // Posted rather than sent, so this handler finishes before the window starts to close. The new
    // type is taken up when the file is next opened, as the first question says.
    PostMessage(WM_CLOSE);
}

// ---- Commands for the tree ----

void CEGEFrame::OnResetStatistics() {
    if (m_treeView) m_treeView->OnResetStatistics();
}
void CEGEFrame::OnDeleteObject() {
    // Null names no particular item; the command's text promises the selected one.
    if (m_treeView) m_treeView->DeleteItem(nullptr);
}
void CEGEFrame::OnInsertBankBefore() {
    // This and the handlers below only pass the command on. Which object it applies to is left to
    // the tree, and without a tree nothing happens.
    if (m_treeView) m_treeView->InsertBankBefore();
}
void CEGEFrame::OnInsertBankAfter() {
    if (m_treeView) m_treeView->InsertBankAfter();
}
void CEGEFrame::OnInsertUserBefore() {
    if (m_treeView) m_treeView->InsertUserBefore();
}
void CEGEFrame::OnInsertUserAfter() {
    if (m_treeView) m_treeView->InsertUserAfter();
}
void CEGEFrame::OnInsertChannelBefore() {
    if (m_treeView) m_treeView->InsertChannelBefore();
}
void CEGEFrame::OnInsertChannelAfter() {
    if (m_treeView) m_treeView->InsertChannelAfter();
}
void CEGEFrame::OnInsertRangeBefore() {
    if (m_treeView) m_treeView->InsertRangeBefore();
}
void CEGEFrame::OnInsertRangeAfter() {
    if (m_treeView) m_treeView->InsertRangeAfter();
}
void CEGEFrame::OnSortByFrequency() {
    // The message map gives the two sort commands no update handler, so a fixed architecture does
    // not grey them out as it does inserting and removing.
    if (m_treeView) m_treeView->SortChannelsByFrequency();
}
void CEGEFrame::OnSortByName() {
    if (m_treeView) m_treeView->SortChannelsByName();
}
void CEGEFrame::OnRemoveEmptyChannels() {
    if (m_treeView) m_treeView->RemoveEmptyChannels();
}
void CEGEFrame::OnRemoveEmptyUsers() {
    if (m_treeView) m_treeView->RemoveEmptyUsers();
}

// ---- Template and resources ----

CMultiDocTemplate* CreateGroupEditorTemplate() {
    // The id ties the template to the string, icon, menu and accelerators registered below. The
    // caller receives the new template and has to hand it on or free it.
    return new CMultiDocTemplate(IDR_GROUP_EDITOR, RUNTIME_CLASS(CPolyGroupDoc), RUNTIME_CLASS(CEGEFrame),
                                 RUNTIME_CLASS(CEGETreeView));
}

void AddGroupEditorResources(CResourceModule& m) {
    using menu::Item;
    using menu::Popup;
    using menu::Separator;
    // The framework reads these fields by position: the fourth is the file filter and the fifth
    // the extension. A field left empty must keep its newline, or the later ones shift.
    m.AddString(IDR_GROUP_EDITOR, "Group\nGroup\nScan Group\nGroup files (*.qwg)\n.qwg");
    m.AddIcon(IDR_GROUP_EDITOR, GlyphImage(Glyph::Folder, QColor(30, 140, 70), 32, 32));
    // The colours carry meaning on the bar: blue inserts before, green inserts after, and red
    // deletes or removes. The two transfers share a glyph and differ by colour alone, blue for
    // reading and orange for writing.
    const QColor blue(40, 110, 200), orange(200, 90, 30), green(30, 140, 70), red(190, 40, 40);
    // Covers the three permanent buttons and every id that ButtonsFor can return.
    AddGlyphToolBar(m, IDR_GROUP_EDITOR,
                    {{ID_GROUP_RADIO_TO_PC, Glyph::Radio, blue},
                     {ID_GROUP_PC_TO_RADIO, Glyph::Radio, orange},
                     {ID_GROUP_DELETE, Glyph::Wand, red},
                     {ID_GROUP_BANK_BEFORE, Glyph::Folder, blue},
                     {ID_GROUP_BANK_AFTER, Glyph::Folder, green},
                     {ID_GROUP_CHANNEL_BEFORE, Glyph::Bars, blue},
                     {ID_GROUP_CHANNEL_AFTER, Glyph::Bars, green},
                     {ID_GROUP_USER_BEFORE, Glyph::Speaker, blue},
                     {ID_GROUP_USER_AFTER, Glyph::Speaker, green},
                     {ID_GROUP_SORT_BY_FREQUENCY, Glyph::TileDown, blue},
                     {ID_GROUP_SORT_BY_NAME, Glyph::TileAcross, blue},
                     {ID_GROUP_REMOVE_EMPTY_CHANNELS, Glyph::Bars, red},
                     {ID_GROUP_REMOVE_EMPTY_USERS, Glyph::Speaker, red},
                     {ID_GROUP_RANGE_BEFORE, Glyph::Spectrum, blue},
                     {ID_GROUP_RANGE_AFTER, Glyph::Spectrum, green}});

    MenuResource frameMenu;
    // The "Insert new row" items send the channel commands. Banks, users and ranges have no insert
    // items in this menu; their buttons come from ButtonsFor.
    frameMenu.items = {
        DocumentFilePopup(),
        Popup("&Group", {Item("Transfer Radio to PC", ID_GROUP_RADIO_TO_PC),
                         Item("Transfer PC to Radio", ID_GROUP_PC_TO_RADIO), Separator(),
                         Item("Insert new row &before", ID_GROUP_CHANNEL_BEFORE),
                         Item("Insert new row &after", ID_GROUP_CHANNEL_AFTER), Separator(),
                         Item("&Fixed Architecture", ID_GROUP_FIXED_ARCHITECTURE),
                         Item("&Change radio type", ID_GROUP_CHANGE_RADIO_TYPE),
                         Item("&Reset statistics.", ID_GROUP_RESET_STATISTICS)}),
        Popup("&Edit",
              {Item("&Copy selection\t^C", 57634), Item("Cu&t selection\t^X", 57635),
               Item("&Paste selection\t^V", 57637), Item("C&lear selection", 57632),
               Item("C&lear all", 57633), Separator(), Item("Select &all", 57642),
               Item("&Deselect all", 27148), Separator(), Item("&Find", 27142), Item("&Replace", 57641),
               Separator(),
               Popup("C&olour", {Item("Black", 27051), Item("Red", 27052), Item("Green", 27053),
                                 Item("Blue", 27054), Item("Cyan", 27055), Item("Yellow", 27056),
                                 Item("Magenta", 27057), Item("Orange", 27058)}),
               Separator(), Item("&Print", ID_FILE_PRINT), Item("Print pre&view", ID_FILE_PRINT_PREVIEW)}),
        MainMenuPopup("&Window"),
        MainMenuPopup("&Help"),
    };
    m.AddMenu(IDR_GROUP_EDITOR, std::move(frameMenu));
    // The "^C" after the tab in a menu text is only a label. These entries make the keys work, and
    // must carry the same ids as the Edit menu's copy, cut and paste items.
    m.AddAccelerators(IDR_GROUP_EDITOR, {{FVIRTKEY | FCONTROL, 'C', 57634},
                                         {FVIRTKEY | FCONTROL, 'X', 57635},
                                         {FVIRTKEY | FCONTROL, 'V', 57637}});
    AddGroupSettingsForm(m);
}
