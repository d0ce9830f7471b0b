/*
 * Moves systems between three places, each with its own list: the open profile, the system files
 * on the PC and the scanner. The handlers take the chosen rows of one list, copy or delete the
 * systems behind them, and then bring the affected lists, the profile tree and the quick key tab
 * up to date. Work with the scanner runs through a CMemoryLoader session that must be begun before
 * the first command and ended afterwards. What was last read from the scanner is kept in one
 * ScannerSystemState shared by all these views, so a list can be shown without a new session.
 */
#include "mfc/precompiled.h"

#include "profile_editor/drm_system_manager.h"

#include "profile_editor/drm_frame.h"
#include "profile_editor/drm_quick_key_manager.h"
#include "profile_editor/drm_tree_view.h"

#include "shell/Veltrim.h"
#include "shell/glyphs.h"

#include "dravik/device_descriptor.h"
#include "dravik/object_file.h"
#include "dravik/profile_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/refusal.h"
#include "mfc/resources.h"
#include "transfer/Load.h"
#include "transfer/transfer_dialogs.h"
#include "win/dialogs.h"
#include "win/file_kit.h"

#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <strings.h>

IMPLEMENT_DYNCREATE(CDRMSystemManager, CEnhancedFormView)

BEGIN_MESSAGE_MAP(CDRMSystemManager, CEnhancedFormView)
ON_BN_CLICKED(IDC_SM_ALL_PROFILE, SelectAllProfile)
ON_BN_CLICKED(IDC_SM_NONE_PROFILE, SelectNoneProfile)
ON_BN_CLICKED(IDC_SM_ALL_FILES, SelectAllFiles)
ON_BN_CLICKED(IDC_SM_NONE_FILES, SelectNoneFiles)
ON_BN_CLICKED(IDC_SM_ALL_SCANNER, SelectAllScanner)
ON_BN_CLICKED(IDC_SM_NONE_SCANNER, SelectNoneScanner)
ON_BN_CLICKED(IDC_SM_REFRESH_PROFILE, OnRefreshProfileButton)
ON_BN_CLICKED(IDC_SM_REFRESH_FILES, OnRefreshFilesButton)
ON_BN_CLICKED(IDC_SM_REFRESH_SCANNER, OnRefreshScannerButton)
ON_BN_CLICKED(IDC_SM_PROFILE_TO_FILES, OnCopyProfileToFiles)
ON_BN_CLICKED(IDC_SM_PROFILE_TO_SCANNER, OnCopyProfileToScanner)
ON_BN_CLICKED(IDC_SM_FILES_TO_PROFILE, OnCopyFilesToProfile)
ON_BN_CLICKED(IDC_SM_SCANNER_TO_FILES, OnCopyScannerToFiles)
ON_BN_CLICKED(IDC_SM_SCANNER_TO_PROFILE, OnCopyScannerToProfile)
ON_BN_CLICKED(IDC_SM_FILES_TO_SCANNER, OnCopyFilesToScanner)
ON_BN_CLICKED(IDC_SM_DELETE_PROFILE, OnDeleteFromProfile)
ON_BN_CLICKED(IDC_SM_DELETE_FILES, OnDeleteFiles)
ON_BN_CLICKED(IDC_SM_DELETE_SCANNER, OnDeleteFromScanner)
ON_BN_CLICKED(IDC_SM_ERASE, OnEraseScanner)
ON_CBN_SELCHANGE(IDC_SM_DEVICE_TYPE, OnDeviceTypeChanged)
ON_EN_KILLFOCUS(IDC_SM_NAME, OnProfileNameChanged)
ON_EN_KILLFOCUS(IDC_SM_COMMENT, OnProfileCommentChanged)
END_MESSAGE_MAP()

namespace {

// Parts the name from the scanner index in a stored list entry: a name, this character, then the
// index in decimal digits. ShowScannerList takes the entry apart again.
constexpr char kIndexSeparator = '\x01';

// The copy and delete buttons with their icons, then the erase button.
struct ButtonRow {
    UINT id;
    UINT icon;
};
// The order counts: m_buttons[i] is tied to kButtons[i], and OnInitialUpdate gives the first nine
// the copy button style. The erase button therefore has to stay last.
constexpr ButtonRow kButtons[10] = {
    {IDC_SM_SCANNER_TO_PROFILE, 27419}, {IDC_SM_FILES_TO_PROFILE, 27419},
    {IDC_SM_SCANNER_TO_FILES, 27877},   {IDC_SM_PROFILE_TO_FILES, 27877},
    {IDC_SM_PROFILE_TO_SCANNER, 28140}, {IDC_SM_FILES_TO_SCANNER, 28140},
    {IDC_SM_DELETE_SCANNER, 29216},     {IDC_SM_DELETE_PROFILE, 29216},
    {IDC_SM_DELETE_FILES, 29216},       {IDC_SM_ERASE, 27361},
};
constexpr DWORD kCopyButtonStyle = 0x1020;
constexpr int kCopyButtonGap = 12;

// Ignores case, so "Metro" and "METRO" count as one system throughout this view.
bool SameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Ends the wait cursor in its destructor, so the many early returns in the handlers need no
// clean-up of their own.
class WaitCursor {
public:
    WaitCursor() { AfxGetApp()->BeginWaitCursor(); }
    ~WaitCursor() { AfxGetApp()->EndWaitCursor(); }
};

// The selected entries of a list, with their texts and item data.
struct Entry {
    // The row at the time of the snapshot; it holds only as long as no row is added above it or
    // removed.
    int index;
    std::string text;
    DWORD_PTR data;
};
// Takes a copy of the selection, so callers may refill or edit the list while they work through
// the result. Rows with an empty text are left out, which means the result can be empty although a
// row is chosen.
std::vector<Entry> SelectedEntries(const CListBox& list) {
    std::vector<Entry> entries;
    for (int i = 0; i < list.GetCount(); ++i) {
        // Zero means not selected and a negative value an error; both are passed over.
        if (list.GetSel(i) <= 0) continue;
        const std::string text = list.GetText(i).GetString();
        if (!text.empty()) entries.push_back({i, text, list.GetItemData(i)});
    }
    return entries;
}

// Where several systems share a name, the first in the profile's order is returned; null means
// none has it.
System* FirstSystemNamed(Root* root, const std::string& name) {
    for (Object* child : root->List())
        if (child->Type() == OBJECT_TYPE_SYSTEM && SameName(child->m_name, name))
            return static_cast<System*>(child);
    return nullptr;
}

// Builds the three list columns from one table, so that they differ only in captions, ids and left
// edge. The three large buttons of a column stand 45 units apart: for the Profile column at x = 7
// they start at 11, 56 and 101.
DialogTemplate SystemManagerTemplate() {
    DialogTemplate form{"", 0, 0, 444, 300};
    const struct {
        const char* caption;
        UINT list, all, none, refresh;
        UINT buttons[3];
        const char* texts[3];
        int x;
    } columns[] = {
        {"Profile",
         IDC_SM_PROFILE_LIST,
         IDC_SM_ALL_PROFILE,
         IDC_SM_NONE_PROFILE,
         IDC_SM_REFRESH_PROFILE,
         {IDC_SM_PROFILE_TO_FILES, IDC_SM_PROFILE_TO_SCANNER, IDC_SM_DELETE_PROFILE},
         {"PC", "Radio", "Delete"},
         7},
        {"PC Files",
         IDC_SM_FILE_LIST,
         IDC_SM_ALL_FILES,
         IDC_SM_NONE_FILES,
         IDC_SM_REFRESH_FILES,
         {IDC_SM_FILES_TO_PROFILE, IDC_SM_FILES_TO_SCANNER, IDC_SM_DELETE_FILES},
         {"Profile", "Radio", "Delete"},
         152},
        {"Scanner",
         IDC_SM_SCANNER_LIST,
         IDC_SM_ALL_SCANNER,
         IDC_SM_NONE_SCANNER,
         IDC_SM_REFRESH_SCANNER,
         {IDC_SM_SCANNER_TO_PROFILE, IDC_SM_SCANNER_TO_FILES, IDC_SM_DELETE_SCANNER},
         {"Profile", "PC", "Delete"},
         297},
    };
    for (const auto& column : columns) {
        const int x = column.x;
        form.Add(dlg::GroupBox(column.caption, IDC_STATIC, x, 4, 140, 198))
            .Add(dlg::ListBox(column.list, x + 6, 16, 128, 106,
                              LBS_MULTIPLESEL | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP))
            .Add(dlg::PushButton("All", column.all, x + 6, 126, 40, 13))
            .Add(dlg::PushButton("None", column.none, x + 50, 126, 40, 13))
            .Add(dlg::PushButton("Refresh", column.refresh, x + 94, 126, 40, 13));
        for (int b = 0; b < 3; ++b)
            form.Add(dlg::PushButton(column.texts[b], column.buttons[b], x + 4 + b * 45, 144, 44, 52));
    }
    form.Add(dlg::LText("Device type:", IDC_STATIC, 7, 210, 50, 8))
        .Add(dlg::ComboBox(IDC_SM_DEVICE_TYPE, 60, 208, 140, 120, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP))
        .Add(dlg::LText("Profile name:", IDC_STATIC, 7, 228, 50, 8))
        .Add(dlg::EditText(IDC_SM_NAME, 60, 226, 140, 13, ES_AUTOHSCROLL | WS_TABSTOP))
        .Add(dlg::LText("Comment:", IDC_STATIC, 7, 246, 50, 8))
        .Add(dlg::EditText(IDC_SM_COMMENT, 60, 244, 140, 13, ES_AUTOHSCROLL | WS_TABSTOP))
        .Add(dlg::CheckBox("Replace systems in the scanner", IDC_SM_REPLACE, 7, 264, 150, 10))
        .Add(dlg::CheckBox("Turn Record on for everything written", IDC_SM_WRITE_OPTION, 7, 278, 150, 10))
        .Add(dlg::PushButton("Erase Scanner", IDC_SM_ERASE, 360, 208, 63, 40))
        .Add(dlg::GroupBox("Scanner memory", IDC_STATIC, 212, 204, 140, 90));
    const char* labels[5] = {"Memory used:", "Systems:", "Sites:", "Channels:", "Talk groups:"};
    // The first five ids from IDC_SM_MEMORY_FIRST hold the values and the next five the captions,
    // so row 2 uses offsets 2 and 7. All ten start hidden, and OnInitialUpdate shows them for the
    // models that have the report.
    for (int i = 0; i < 5; ++i) {
        form.Add(dlg::Hidden(
                     dlg::LText(labels[i], IDC_SM_MEMORY_FIRST + 5 + UINT(i), 218, 216 + i * 12, 60, 8)))
            .Add(dlg::Hidden(dlg::LText("", IDC_SM_MEMORY_FIRST + UINT(i), 282, 216 + i * 12, 60, 8)));
    }
    form.Add(dlg::LText("Free banks:", IDC_STATIC, 360, 256, 40, 8))
        .Add(dlg::LText("", IDC_SM_FREE_BANKS, 402, 256, 21, 8));
    return form;
}

// The lines a list shows, in order: what a refresh may change.
std::vector<std::string> SystemManagerLines(const CListBox& list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.GetCount(); ++i) {
        CString text;
        list.GetText(i, text);
        lines.emplace_back(text.GetString());
    }
    return lines;
}

// A command on the systems chosen in a list with none chosen: the operator reads which list to
// choose them in. True when refused.
bool SystemManagerNoneChosen(const CListBox& list, const char* verb, const char* listName) {
    if (list.GetSelCount() > 0) return false;
    ShowRefusal(std::string("Nothing to ") + verb + ": choose systems in the " + listName + " list first");
    return true;
}

} // namespace

// Turns a system name into the name of its file: at most 16 characters, with those unsuited to a
// file name replaced. "Metro/Fire: East" becomes "Metro-Fire  East.qxs", with two spaces, as the
// colon turns into one. Different names can end up the same, for instance when they differ only
// after the 16th character, so callers must be ready for a file that already exists.
std::string SystemFileName(const std::string& name) {
    std::string file = name.substr(0, 16);
    for (char& c : file) {
        // Compared as unsigned, since a plain char may be negative and would then make every byte
        // above 127 look like a control code.
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || code == 127 || c == '.' || c == ':' || c == ',') c = ' ';
        if (c == '/' || c == '\\') c = '-';
    }
    // Trailing spaces go, including those just made from other characters: "Metro." gives
    // "Metro.qxs".
    while (!file.empty() && file.back() == ' ')
        file.pop_back();
    return file + ".qxs";
}

// One state for the whole program, made on first use. Every system manager view reads and writes
// it, so a list read in one profile window is what the next one shows when it opens.
ScannerSystemState& ScannerSystems() {
    static ScannerSystemState state;
    return state;
}

CDRMSystemManager::CDRMSystemManager() : CEnhancedFormView(IDD_DRM_SYSTEM_MANAGER) {
    if (auto* app = dynamic_cast<CVeltrimApp*>(AfxGetApp())) {
        LOGFONTA font{};
        app->GetDefaultLogFont(&font);
        font.lfWeight = 700;
        // Tested before the font is given to the buttons, which otherwise keep their own.
        boldFont_ = m_boldFont.CreateFontIndirect(&font) != FALSE;
    }
}

CDRMSystemManager::~CDRMSystemManager() = default;

// Attaches the controls the first time and moves the plain values on each UpdateData: TRUE brings
// form to members, FALSE brings members to form. All values travel together, so a member must be
// current before a call with FALSE or it overwrites what the form shows.
void CDRMSystemManager::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    if (GetDlgItem(int(IDC_SM_DEVICE_TYPE)) && !m_deviceTypeCombo.m_hWnd)
        DDX_Control(dx, int(IDC_SM_DEVICE_TYPE), m_deviceTypeCombo);
    const std::pair<UINT, CListBox*> lists[] = {{IDC_SM_SCANNER_LIST, &m_scannerList},
                                                {IDC_SM_PROFILE_LIST, &m_profileList},
                                                {IDC_SM_FILE_LIST, &m_fileList}};
    for (const auto& [id, list] : lists)
        if (GetDlgItem(int(id)) && !list->m_hWnd) DDX_Control(dx, int(id), *list);
    // Goes through kButtons, so that each button member ends up at the same index as its id and
    // icon.
    for (int i = 0; i < 10; ++i)
        if (GetDlgItem(int(kButtons[i].id)) && !m_buttons[i].m_hWnd)
            DDX_Control(dx, int(kButtons[i].id), m_buttons[i]);
    if (GetDlgItem(int(IDC_SM_REPLACE))) DDX_Check(dx, int(IDC_SM_REPLACE), m_replaceInScanner);
    if (GetDlgItem(int(IDC_SM_WRITE_OPTION))) DDX_Check(dx, int(IDC_SM_WRITE_OPTION), m_writeOption);
    for (int i = 0; i < 5; ++i)
        if (GetDlgItem(int(IDC_SM_MEMORY_FIRST) + i))
            DDX_Text(dx, int(IDC_SM_MEMORY_FIRST) + i, m_memoryReport[i]);
    if (GetDlgItem(int(IDC_SM_FREE_BANKS))) DDX_Text(dx, int(IDC_SM_FREE_BANKS), m_freeBanks);
    if (GetDlgItem(int(IDC_SM_NAME))) DDX_Text(dx, int(IDC_SM_NAME), m_profileName);
    if (GetDlgItem(int(IDC_SM_COMMENT))) DDX_Text(dx, int(IDC_SM_COMMENT), m_profileComment);
}

Root* CDRMSystemManager::Profile() const {
    auto* document = dynamic_cast<CObjectDoc*>(GetDocument());
    return document ? dynamic_cast<Root*>(document->GetRoot()) : nullptr;
}

// Null when the view sits in another kind of frame; callers check for it before they reach for the
// tree or the quick key tab.
CDRMFrame* CDRMSystemManager::Frame() const {
    return dynamic_cast<CDRMFrame*>(GetParentFrame());
}

std::string CDRMSystemManager::DocPath(const std::string& name) const {
    return CScanApp::GetScanApp()->MakeDocPath(name);
}

void CDRMSystemManager::OnInitialUpdate() {
    CEnhancedFormView::OnInitialUpdate();
    Root* root = Profile();
    if (!root) return;
    // The memory report of the scanners that are not hand-helds.
    const int type = root->m_radioType;
    // Shows all ten controls of the report, values and captions alike, which the template created
    // hidden.
    if (FamilyOfType(type) == ModelFamily::TrunkTrackerIV && !TypeHasTraits(type, MODEL_HANDHELD))
        for (UINT id = IDC_SM_MEMORY_FIRST; id < IDC_SM_MEMORY_FIRST + 10; ++id)
            if (CWnd* control = GetDlgItem(int(id))) control->ShowWindow(SW_SHOW);
    for (int i = 0; i < 10; ++i) {
        CXTPButton& button = m_buttons[i];
        if (!button.m_hWnd) continue;
        button.SetIcon(CSize(32, 32), kButtons[i].icon);
        button.SetTextImageRelation(xtpButtonImageAboveText);
        // Leaves out index 9, the erase button, which gets an icon and a font but not the copy
        // button style.
        if (i < 9) {
            button.SetXButtonStyle(kCopyButtonStyle);
            button.SetBorderGap(kCopyButtonGap);
        }
        if (boldFont_) button.SetFont(&m_boldFont);
    }
    if (m_deviceTypeCombo.m_hWnd) {
        m_deviceTypeCombo.ResetContent();
        // Offers a type only if it is in kSupportedRadioTypes and its Radio carries the flag for
        // DMA profiles. The Radio is created just to read its flags and names and is freed at the
        // end of the pass.
        for (int type = 1; type <= SCAN_HIGHEST_RADIO_TYPE; ++type) {
            bool supported = false;
            for (BYTE known : kSupportedRadioTypes)
                supported = supported || known == type;
            if (!supported) continue;
            std::unique_ptr<Radio> radio(Radio::CreateRadio(type));
            if (!radio || !(radio->flags & RADIO_FLAG_DMA_PROFILES)) continue;
            // A model without a second name shows its name alone, not a dangling comma.
            std::string text = radio->modelName;
            if (!radio->secondModelName.empty()) text += ", " + radio->secondModelName;
            const int index = m_deviceTypeCombo.AddString(text.c_str());
            // The type number travels as item data, because skipped types make the position in the
            // combo box differ from it.
            m_deviceTypeCombo.SetItemData(index, DWORD_PTR(type));
            if (type == root->m_radioType) m_deviceTypeCombo.SetCurSel(index);
        }
    }
    RefreshFileList();
    RefreshProfileList();
    // Shows what the last session left in the shared state; opening the form does not contact the
    // scanner.
    ShowScannerList();
    ShowMemoryReport();
    // The members are filled first, then UpdateData puts them into the name and comment fields.
    m_profileName = root->m_name.c_str();
    m_profileComment = root->m_info.c_str();
    UpdateData(FALSE);
}

// Files and profile can both change while the view is in the background, so their lists are read
// again. The Scanner list is left as it stands.
void CDRMSystemManager::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) {
    CEnhancedFormView::OnActivateView(activate, activateView, deactiveView);
    if (!activate) return;
    RefreshFileList();
    RefreshProfileList();
}

// ---- Lists ----

void CDRMSystemManager::RefreshFileList() {
    if (!m_fileList.m_hWnd) return;
    std::string pattern = DocPath("*.qxs");
    // DlgDirList wants a buffer it may write to, so the pattern is copied out of the string. One
    // byte is held back and the array starts as zeros, which keeps the text terminated even if a
    // path of more than 259 characters is cut.
    char buffer[260] = {};
    pattern.copy(buffer, sizeof buffer - 1);
    DlgDirList(buffer, int(IDC_SM_FILE_LIST), 0, DDL_READWRITE);
}

void CDRMSystemManager::RefreshProfileList() {
    if (!m_hWnd || !m_profileList.m_hWnd) return;
    // Emptied before the profile is looked up, so a view without one shows an empty list rather
    // than old rows.
    m_profileList.ResetContent();
    Root* root = Profile();
    if (!root) return;
    for (Object* child : root->List())
        if (child->Type() == OBJECT_TYPE_SYSTEM) m_profileList.AddString(child->m_name.c_str());
}

// Fills the list from the shared state alone. An entry made of "County", the separator and "12"
// becomes a row reading County with 12 as its item data, and that index is what later reads and
// deletions address the system by.
void CDRMSystemManager::ShowScannerList() {
    if (!m_scannerList.m_hWnd) return;
    const std::vector<std::string> systems = ScannerSystems().systems;
    m_scannerList.ResetContent();
    for (const std::string& entry : systems) {
        const size_t separator = entry.find(kIndexSeparator);
        // An entry without the separator has no index to address it by, so it gets no row.
        if (separator == std::string::npos) continue;
        const int index = m_scannerList.AddString(entry.substr(0, separator).c_str());
        m_scannerList.SetItemData(index, DWORD_PTR(std::strtoul(entry.c_str() + separator + 1, nullptr, 10)));
    }
}

// Puts the shared figures into the text members, the first one as a percentage: 37 reads "37%".
// The closing UpdateData(FALSE) writes all exchanged members to the form, not just these.
void CDRMSystemManager::ShowMemoryReport() {
    const ScannerSystemState& state = ScannerSystems();
    m_memoryReport[0].Format("%u%%", state.memoryReport[0]);
    for (int i = 1; i < 5; ++i)
        m_memoryReport[i].Format("%u", state.memoryReport[size_t(i)]);
    m_freeBanks.Format("%u", state.freeBanks);
    if (m_hWnd) UpdateData(FALSE);
}

// Judges by the number of chosen rows whether the button had any effect. With 2 of 5 rows chosen,
// All goes from 2 to 5 and returns silently; pressed again it stays at 5, and the operator is told
// why nothing happened.
void CDRMSystemManager::SelectRange(CListBox& list, BOOL select) {
    const int before = list.GetSelCount();
    for (int i = 0; i < list.GetCount(); ++i)
        list.SetSel(i, select);
    if (list.GetSelCount() != before) return;
    // Nothing changed: the operator reads why.
    ShowQuietRefusal(list.GetCount() == 0 ? "The list holds no systems"
                     : select             ? "Every system of the list is chosen already"
                                          : "No system of the list is chosen");
}

void CDRMSystemManager::OnRefreshProfileButton() {
    // The lines are kept from before the refresh, since a refresh that changes nothing is
    // otherwise invisible to the operator.
    const std::vector<std::string> before = SystemManagerLines(m_profileList);
    RefreshProfileList();
    if (SystemManagerLines(m_profileList) == before) ShowNotice("The Profile list is up to date");
}

void CDRMSystemManager::OnRefreshScannerButton() {
    const std::vector<std::string> before = SystemManagerLines(m_scannerList);
    RefreshScannerList();
    if (SystemManagerLines(m_scannerList) == before) ShowNotice("The Scanner list is up to date");
}

void CDRMSystemManager::OnRefreshFilesButton() {
    const std::vector<std::string> before = SystemManagerLines(m_fileList);
    RefreshFileList();
    if (SystemManagerLines(m_fileList) == before) ShowNotice("The PC Files list is up to date");
}
void CDRMSystemManager::SelectAllProfile() {
    SelectRange(m_profileList, TRUE);
}
void CDRMSystemManager::SelectNoneProfile() {
    SelectRange(m_profileList, FALSE);
}
void CDRMSystemManager::SelectAllFiles() {
    SelectRange(m_fileList, TRUE);
}
void CDRMSystemManager::SelectNoneFiles() {
    SelectRange(m_fileList, FALSE);
}
void CDRMSystemManager::SelectAllScanner() {
    SelectRange(m_scannerList, TRUE);
}
void CDRMSystemManager::SelectNoneScanner() {
    SelectRange(m_scannerList, FALSE);
}

// Opens a read session, takes over the list, the ESN and the memory figures into the shared state,
// and then redraws from that state. If no session can be begun, the method returns before it
// touches the state, so the old list stays.
void CDRMSystemManager::RefreshScannerList() {
    Root* root = Profile();
    auto* document = dynamic_cast<CDocument*>(GetDocument());
    if (!root) return;
    CMemoryLoader loader;
    CTransfer* dialog = loader.BeginReadSession(root->m_radioType, nullptr, document, Frame());
    if (!dialog) return;
    ScannerSystemState& state = ScannerSystems();
    loader.ReadSystemList(&state.systems, &state.esn, dialog);
    loader.EndProgramSession(dialog);
    // The figures are members of the loader and are still there after the session has ended.
    for (size_t i = 0; i < 5; ++i)
        state.memoryReport[i] = loader.m_memoryReport[i];
    state.freeBanks = loader.m_freeBanks;
    ShowMemoryReport();
    ShowScannerList();
}

// Does nothing while the frame has no quick key tab.
void CDRMSystemManager::RefreshQuickKeys() {
    CDRMFrame* frame = Frame();
    if (frame && frame->m_quickKeysView) frame->m_quickKeysView->RefreshTree();
}

// Adds one system to the profile tree without rebuilding it. It needs the profile itself to be in
// the tree, because the new item is inserted under the profile's item; without that the system is
// still in the profile, just not drawn.
void CDRMSystemManager::ShowAddedSystem(Root* root, System* system) {
    CDRMFrame* frame = Frame();
    CDRMTreeView* tree = frame ? frame->m_treeView : nullptr;
    if (!tree || !tree->ShowsObject(root)) return;
    system->TreeInsert(tree->Adapter(), root->m_treeItem, nullptr, 0);
    tree->UpdateItem(system, 0);
    // The insertion leaves its handle in the system. Without one there is nothing to sort, expand
    // or scroll to.
    if (!system->m_treeItem) return;
    auto item = static_cast<HTREEITEM>(system->m_treeItem);
    tree->SortChildren(item);
    tree->GetTreeCtrl().Expand(item, TVE_EXPAND);
    tree->GetTreeCtrl().EnsureVisible(item);
}

// ---- Copies between the profile and the files ----

void CDRMSystemManager::OnCopyProfileToFiles() {
    // Checked first, so the operator gets the reason at once and no wait cursor appears.
    if (SystemManagerNoneChosen(m_profileList, "copy", "Profile")) return;
    Root* root = Profile();
    if (!root) return;
    WaitCursor wait;
    const std::vector<Entry> chosen = SelectedEntries(m_profileList);
    // Walks the profile, not the chosen rows, so every system whose name matches a chosen one is
    // saved. If two share a name, the second finds the file of the first and the operator is asked
    // about it.
    for (Object* child : root->List()) {
        if (child->Type() != OBJECT_TYPE_SYSTEM) continue;
        bool selected = false;
        for (const Entry& entry : chosen)
            selected = selected || SameName(entry.text, child->m_name);
        if (!selected) continue;
        const std::string path = DocPath(SystemFileName(child->m_name));
        // A system file of that name is another system's: ask before it is replaced.
        if (::access(path.c_str(), F_OK) == 0) {
            MessageBeep(MB_ICONINFORMATION);
            const std::string text =
                "The file " + SystemFileName(child->m_name) + " already exists. Do you want to replace it?";
            // Cancel passes over this system only; the rest are still copied.
            if (MessageBox(text.c_str(), "Replace System File", MB_ICONWARNING | MB_OKCANCEL) != IDOK)
                continue;
        }
        File file;
        file.m_path = path;
        // The file gets a copy of its own, since the original goes on belonging to the profile.
        file.SetObject(child->clone());
        SaveAndReport(file);
    }
    RefreshFileList();
}

void CDRMSystemManager::OnCopyFilesToProfile() {
    if (SystemManagerNoneChosen(m_fileList, "copy", "PC Files")) return;
    Root* root = Profile();
    if (!root) return;
    WaitCursor wait;
    auto* document = GetDocument();
    for (const Entry& entry : SelectedEntries(m_fileList)) {
        File file(DocPath(entry.text), FILE_MODE_READ);
        file.abandon();
        // Null when the file gave no object or one that is not a system; the file is then passed
        // over.
        auto* system = dynamic_cast<System*>(file.GetObject());
        if (!system) continue;
        // Takes the system out of the File, which is destroyed at the end of this pass, while the
        // profile keeps the system.
        file.Detach();
        root->AddObject(system, 1);
        // Follows AddObject, as the tree item is made for a system that already belongs to the
        // profile.
        ShowAddedSystem(root, system);
        if (document) document->SetModifiedFlag(TRUE);
    }
    RefreshProfileList();
    RefreshQuickKeys();
}

// Removes the chosen systems after one confirmation for all of them. The order protects the other
// views: the object tab and the tree drop their pointers first, then the systems go, and at the
// end everything that lists them is rebuilt.
void CDRMSystemManager::OnDeleteFromProfile() {
    if (SystemManagerNoneChosen(m_profileList, "delete", "Profile")) return;
    MessageBeep(MB_ICONINFORMATION);
    if (MessageBox("This will delete the selected system(s) files from this profile. Press OK to continue or "
                   "CANCEL to abort.",
                   "Are you sure?", MB_ICONERROR | MB_OKCANCEL) != IDOK)
        return;
    Root* root = Profile();
    if (!root) return;
    CDRMFrame* frame = Frame();
    // Taken first: showing the profile's tabs again lists the profile anew.
    const auto selected = SelectedEntries(m_profileList);
    // The object tab may show one of the systems: it lets go of it before they go.
    if (frame) frame->ShowObject(nullptr, 0);
    // The tree view must not keep a current object that the loop below may remove.
    if (frame && frame->m_treeView) frame->m_treeView->m_currentObject = nullptr;
    auto* document = GetDocument();
    for (const Entry& entry : selected) {
        // Looked up afresh for each row, so two chosen rows with one name remove two systems: once
        // the first is gone, the search finds the next.
        System* system = FirstSystemNamed(root, entry.text);
        if (system && root->RemoveObject(system) && document) document->SetModifiedFlag(TRUE);
    }
    if (frame && frame->m_treeView) frame->m_treeView->RebuildTree();
    RefreshProfileList();
    // The quick key tree stores System pointers as item data and as its selection, so it has to be
    // rebuilt once systems have been removed.
    RefreshQuickKeys();
}

void CDRMSystemManager::OnDeleteFiles() {
    if (SystemManagerNoneChosen(m_fileList, "delete", "PC Files")) return;
    MessageBeep(MB_ICONINFORMATION);
    if (MessageBox(
            "This will delete the selected system(s) files from your computer. Press OK to continue or "
            "CANCEL to abort.",
            "Are you sure?", MB_ICONERROR | MB_OKCANCEL) != IDOK)
        return;
    for (const Entry& entry : SelectedEntries(m_fileList))
        RemoveFile(DocPath(entry.text));
    // Reads the folder again instead of taking rows out, so a file that could not be removed stays
    // in the list.
    RefreshFileList();
}

// ---- Copies from the scanner ----

void CDRMSystemManager::OnCopyScannerToFiles() {
    CopyFromScanner(false);
}

void CDRMSystemManager::OnCopyScannerToProfile() {
    CopyFromScanner(true);
}

// Each chosen scanner system is read in one read session: into the profile, or into a system
// file of its own, whose copy must still carry the name the list showed.
void CDRMSystemManager::CopyFromScanner(bool toProfile) {
    // Asked before a session is begun, so an empty choice does not reach the scanner.
    if (SystemManagerNoneChosen(m_scannerList, "copy", "Scanner")) return;
    Root* root = Profile();
    if (!root) return;
    WaitCursor wait;
    CMemoryLoader loader;
    CTransfer* dialog = nullptr;
    CDocument* document = GetDocument();
    for (const Entry& entry : SelectedEntries(m_scannerList)) {
        // The session is opened for the first system and kept for the others. Only the first pass
        // can fail here, so nothing has been copied when the method returns.
        if (!dialog) {
            dialog = loader.BeginReadSession(root->m_radioType, nullptr, document, Frame());
            if (!dialog) {
                MessageBeep(MB_ICONINFORMATION);
                return;
            }
        }
        const std::string path = toProfile ? std::string() : DocPath(SystemFileName(entry.text));
        dialog->SetDlgItemText(27734, toProfile ? entry.text.c_str() : SystemFileName(entry.text).c_str());
        // Held by a unique_ptr until it is handed over, so a system that could not be read is
        // freed by the continue below.
        auto system = std::make_unique<System>();
        // For a copy into the profile the root serves as owner during the read only. The link is
        // cleared straight after, whether or not the read worked, and AddObject then takes the
        // system in the regular way.
        if (toProfile) system->m_owner = root;
        // The index from the chosen row tells the loader which system to read.
        system->m_scannerIndex = uint32_t(entry.data);
        const bool read = loader.ReadSystem(system.get(), dialog) == 0;
        system->m_owner = nullptr;
        // The list may be older than the scanner's contents, so the index can meanwhile lead to
        // another system. A file copy is refused when the name differs from the listed one,
        // because the file is named after the row; a copy into the profile takes the name just
        // read.
        if (!read || (!toProfile && !SameName(system->m_name, entry.text))) {
            MessageBeep(MB_ICONINFORMATION);
            CString text;
            text.Format(
                "Unable to copy %s from the radio. The contents of the radio may have changed. Please "
                "refresh.",
                toProfile ? entry.text.c_str() : path.c_str());
            MessageBox(text, "Unable to Copy System", MB_ICONERROR);
            // A failed system does not end the copy; the next one is read in the same session.
            continue;
        }
        if (toProfile) {
            // From here the profile holds the system, so the pointer is released before the system
            // is added.
            System* added = system.release();
            root->AddObject(added, 1);
            ShowAddedSystem(root, added);
            if (document) document->SetModifiedFlag(TRUE);
        } else {
            // Listed only once it is written.
            File file;
            file.m_path = path;
            file.SetObject(system.release());
            if (SaveAndReport(file) == FILE_OK)
                m_fileList.AddString(CScanApp::GetScanApp()->RemoveDocPath(path).c_str());
        }
    }
    // Null when no row had a text, in which case no session was begun.
    if (dialog) loader.EndProgramSession(dialog);
    if (toProfile) {
        RefreshProfileList();
        RefreshQuickKeys();
    } else {
        // Reads the folder anew, which replaces the rows added one by one during the copy.
        RefreshFileList();
    }
}

// ---- Copies to the scanner ----

void CDRMSystemManager::OnCopyProfileToScanner() {
    CopyToScanner(true);
}

void CDRMSystemManager::OnCopyFilesToScanner() {
    CopyToScanner(false);
}

// Writes the chosen systems of the profile or of the PC files in one write session. It first makes
// sure that the Scanner list belongs to the connected scanner, then settles name clashes system by
// system before each write. Cancel in any of the questions about a clash ends the whole copy, but
// still by way of EndProgramSession.
void CDRMSystemManager::CopyToScanner(bool fromProfile) {
    CListBox& source = fromProfile ? m_profileList : m_fileList;
    if (SystemManagerNoneChosen(source, "copy", fromProfile ? "Profile" : "PC Files")) return;
    // The replace and record check boxes have no handlers of their own, so their state is fetched
    // here.
    UpdateData(TRUE);
    Root* root = Profile();
    if (!root) return;
    WaitCursor wait;
    const int radioType = root->m_radioType;
    CDocument* document = GetDocument();
    CMemoryLoader loader;
    // A write needs a write session: files go to the scanner as the profile's systems do.
    CTransfer* dialog = loader.BeginWriteSession(radioType, nullptr, document, Frame());
    if (!dialog) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    ScannerSystemState& state = ScannerSystems();
    // A nonzero result sets stop, which skips the copying but not the end of the session.
    bool stop = loader.SendCommand("ESN\r", fromProfile ? 5757 : 5625, dialog) != 0;
    if (!stop) {
        const int fields = loader.SplitReply("ESN");
        // The scanner counts as known when its reply has exactly two fields and the second equals
        // the ESN stored with the list. Then the list on screen can be used without reading it
        // again.
        const bool known = fields == 2 && SameName(loader.FieldText(1), state.esn);
        // With a reply of any other shape a copy from files ends here, while a copy from the
        // profile goes on and reads the list again.
        if (!fromProfile && fields != 2) {
            stop = true;
        } else if (!known) {
            // Another scanner: its own list decides which names are taken.
            loader.SetTransferDirection(0, dialog);
            // Needs the direction 0 set just before, as the list is read inside a session begun
            // for writing.
            loader.ReadSystemList(&state.systems, &state.esn, dialog);
            ShowScannerList();
        }
        // Turns the session to writing, whether or not the list had to be read in between.
        if (!stop) loader.SetTransferDirection(1, dialog);
    }
    // A stopped copy gets an empty selection, so control falls through to the end of the session
    // instead of leaving early.
    for (const Entry& entry : stop ? std::vector<Entry>{} : SelectedEntries(source)) {
        System* system = nullptr;
        if (fromProfile) {
            system = FirstSystemNamed(root, entry.text);
            if (!system) continue;
        }
        // Clashes are judged by file name, the one form both sources share. A scanner system
        // "Metro/Fire" thus clashes with the file "Metro-Fire.qxs", and names that agree in their
        // first 16 characters clash too.
        const std::string key = fromProfile ? SystemFileName(entry.text) : entry.text;
        bool skip = false;
        // Looks through all rows when replacing, since more than one scanner system can reduce to
        // the same file name.
        for (int j = 0; j < m_scannerList.GetCount() && !skip && !stop; ++j) {
            const std::string present = m_scannerList.GetText(j).GetString();
            if (present.empty() || !SameName(SystemFileName(present), key)) continue;
            // Without permission to replace, OK passes over this system and Cancel gives up the
            // remaining ones as well.
            if (!m_replaceInScanner) {
                MessageBeep(MB_ICONINFORMATION);
                CString text;
                text.Format(
                    "A system named %s already exists in the scanner. This system was not copied to the "
                    "scanner.",
                    present.c_str());
                if (MessageBox(text, "Already in Profile", MB_ICONERROR | MB_OKCANCEL) != IDOK) stop = true;
                skip = true;
                continue;
            }
            // The loader gets a temporary System that carries just the scanner index and the name
            // of the one to be removed.
            System old;
            old.m_scannerIndex = uint32_t(m_scannerList.GetItemData(j));
            old.SetAlphaTag(present, 0);
            if (loader.DeleteObject(&old, radioType, dialog) != 0) {
                MessageBeep(MB_ICONINFORMATION);
                CString text;
                text.Format("Unable to remove system %s from the scanner.", present.c_str());
                // OK goes on to write the new system although the old one could not be removed;
                // Cancel ends the copy.
                if (MessageBox(text, "Unable to Remove System", MB_ICONERROR | MB_OKCANCEL) != IDOK)
                    stop = true;
            }
        }
        if (stop) break;
        if (skip) continue;
        // Declared outside the if because the File keeps the system it read. It has to live until
        // the write and the use of the name below are over.
        std::unique_ptr<File> file;
        if (!fromProfile) {
            file = std::make_unique<File>(DocPath(entry.text), FILE_MODE_READ);
            file->abandon();
            system = dynamic_cast<System*>(file->GetObject());
            if (!system) continue;
        }
        // Only a profile system is written with its root; one from a file has no profile to refer
        // to, so null is passed.
        if (loader.WriteObject(system, fromProfile ? root : nullptr, radioType, dialog,
                               BYTE(m_writeOption)) != 0) {
            MessageBeep(MB_ICONINFORMATION);
            CString text;
            text.Format("Unable to copy %s to the radio.", key.c_str());
            if (MessageBox(text, "Unable to Copy", MB_ICONERROR | MB_OKCANCEL) != IDOK) break;
        }
        const int index = m_scannerList.AddString(system->m_name.c_str());
        m_scannerList.SetItemData(index, DWORD_PTR(system->m_scannerIndex));
    }
    // Reached after a completed copy, after a break and after an early stop, so the session begun
    // above is closed in each case.
    loader.EndProgramSession(dialog);
    if (document) document->SetModifiedFlag(TRUE);
}

// ---- The scanner's own systems ----

void CDRMSystemManager::OnDeleteFromScanner() {
    if (SystemManagerNoneChosen(m_scannerList, "delete", "Scanner")) return;
    MessageBeep(MB_ICONINFORMATION);
    if (MessageBox("This will delete the selected system(s) files from your scanner. Press OK to continue or "
                   "CANCEL to abort.",
                   "Are you sure?", MB_ICONERROR | MB_OKCANCEL) != IDOK)
        return;
    Root* root = Profile();
    if (!root) return;
    WaitCursor wait;
    CMemoryLoader loader;
    CTransfer* dialog = nullptr;
    for (const Entry& entry : SelectedEntries(m_scannerList)) {
        // Opened with the first row that has a text and then reused, as in CopyFromScanner.
        if (!dialog) {
            dialog = loader.BeginWriteSession(root->m_radioType, nullptr, GetDocument(), Frame());
            if (!dialog) {
                MessageBeep(MB_ICONINFORMATION);
                return;
            }
        }
        System old;
        old.m_scannerIndex = uint32_t(entry.data);
        old.SetAlphaTag(entry.text, 0);
        // The row number of the snapshot is still right because no row is removed inside the loop;
        // the list is refilled only afterwards.
        if (loader.DeleteObject(&old, root->m_radioType, dialog) == 0)
            m_scannerList.SetItemData(entry.index, DWORD_PTR(-1));
    }
    if (!dialog) return;
    ScannerSystemState& state = ScannerSystems();
    // The session was begun for writing, so it is turned round before the list can be read.
    loader.SetTransferDirection(0, dialog);
    loader.ReadSystemList(&state.systems, &state.esn, dialog);
    ShowScannerList();
    loader.EndProgramSession(dialog);
}

void CDRMSystemManager::OnEraseScanner() {
    Root* root = Profile();
    if (!root) return;
    MessageBeep(MB_ICONINFORMATION);
    if (MessageBox(
            "This will delete the entire contents of the radio. Press OK to continue or CANCEL to abort.",
            "Are you sure?", MB_ICONERROR | MB_OKCANCEL) != IDOK)
        return;
    {
        // The block ends the wait cursor and the loader before RefreshScannerList, which opens a
        // read session of its own.
        WaitCursor wait;
        CMemoryLoader loader;
        CTransfer* dialog = loader.BeginWriteSession(root->m_radioType, nullptr, GetDocument(), Frame());
        if (!dialog) {
            MessageBeep(MB_ICONINFORMATION);
            return;
        }
        // A failure is reported but does not return: the session must still be ended, and the list
        // read afterwards shows what is left.
        if (loader.ClearMemory(dialog) != 0) {
            MessageBeep(MB_ICONINFORMATION);
            MessageBox("Unable to erase radio memory.", "Unable to Erase", MB_ICONERROR | MB_OKCANCEL);
        }
        loader.EndProgramSession(dialog);
    }
    // Takes the new list and memory figures from the scanner itself instead of assuming that it is
    // empty.
    RefreshScannerList();
}

// ---- The profile's own fields ----

void CDRMSystemManager::OnDeviceTypeChanged() {
    Root* root = Profile();
    if (!root || !m_deviceTypeCombo.m_hWnd) return;
    const int selected = m_deviceTypeCombo.GetCurSel();
    if (selected < 0) return;
    const int type = int(m_deviceTypeCombo.GetItemData(selected));
    // Choosing the present type again asks nothing and closes nothing.
    if (type == root->m_radioType) return;
    MessageBeep(MB_ICONINFORMATION);
    if (MessageBox(
            "You have elected to change the device type associated with this profile. If you continue, "
            "the profile will be closed and you will have to open it again.",
            "Change Device Type", MB_ICONINFORMATION | MB_OKCANCEL) != IDOK) {
        // After Cancel the combo box still shows the refused type, so the row whose item data is
        // the present type is selected again.
        for (int i = 0; i < m_deviceTypeCombo.GetCount(); ++i)
            if (int(m_deviceTypeCombo.GetItemData(i)) == root->m_radioType) m_deviceTypeCombo.SetCurSel(i);
        return;
    }
    root->m_radioType = uint8_t(type);
    if (std::unique_ptr<Radio> radio(Radio::CreateRadio(type)); radio) root->SetAlphaTag(radio->modelName, 1);
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
    // Stays last: the close message goes to the frame this view belongs to, so no member may be
    // used after it.
    if (CFrameWnd* frame = GetParentFrame()) frame->SendMessage(WM_CLOSE, 0, 0);
}

// Runs when the name field loses the focus. UpdateData has to come before the member is read,
// since typing changes only the control.
void CDRMSystemManager::OnProfileNameChanged() {
    Root* root = Profile();
    if (!root) return;
    UpdateData(TRUE);
    root->m_name = m_profileName.GetString();
    CDRMFrame* frame = Frame();
    // The handle in the profile is used only when the tree confirms that it shows the profile.
    if (frame && frame->m_treeView && frame->m_treeView->ShowsObject(root))
        frame->m_treeView->GetTreeCtrl().SetItemText(static_cast<HTREEITEM>(root->m_treeItem),
                                                     root->m_name.c_str());
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
}

void CDRMSystemManager::OnProfileCommentChanged() {
    Root* root = Profile();
    if (!root) return;
    // Fetches the typed text first; without it the comment from the last exchange would be stored.
    UpdateData(TRUE);
    root->m_info = m_profileComment.GetString();
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
}

void AddSystemManagerResources(CResourceModule& module) {
    module.AddDialog(IDD_DRM_SYSTEM_MANAGER, SystemManagerTemplate());
    // Into the profile, onto the PC, into the scanner, delete, erase.
    const struct {
        UINT id;
        Glyph glyph;
        QColor colour;
    } icons[] = {
        {27419, Glyph::Cascade, QColor(30, 140, 70)}, {27877, Glyph::Document, QColor(40, 110, 200)},
        {28140, Glyph::Radio, QColor(40, 110, 200)},  {29216, Glyph::Wand, QColor(190, 40, 40)},
        {27361, Glyph::Target, QColor(190, 40, 40)},  {29316, Glyph::Folder, QColor(40, 110, 200)},
    };
    // An icon already in the module under the same id is kept. The quick key form also draws on
    // this table: its Remove and Go To buttons use 29216 and 29316.
    for (const auto& icon : icons)
        if (!module.FindIcon(icon.id)) module.AddIcon(icon.id, GlyphImage(icon.glyph, icon.colour, 32, 32));
}
