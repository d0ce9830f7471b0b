/*
 * Shows one radio profile as a tree of systems with their sites, frequencies, pools and talk
 * groups, next to a second tree that groups the same systems by quick key set, and a legend. The
 * document's first slot holds the profile; the initial update and OpenFile both load it and end in
 * ShowProfile, which has FillView build the lines and starts the sync timer. FillView records the
 * line of each profile object it adds in m_items, and the update methods later use that map to
 * recolour and retitle lines without rebuilding them. Item data holds either an object pointer or
 * a line code, and the setting lines are recognised by that code, not by their text.
 */
#include "mfc/precompiled.h"

#include "scan_lists/scan_list_dma_view.h"

#include "dravik/trimmed_text.h"
#include "scan_lists/ez_search_grid.h"
#include "scan_lists/scan_list_roster_view.h"

#include "dravik/device_descriptor.h"
#include "dravik/frequency_format.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/profile_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/file_dialog.h"
#include "mfc/frame.h"
#include "mfc/win_app.h"
#include "radio/device_frame.h"
#include "shell/resource.h"
#include "shell/rig.h"

#include <QFont>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

IMPLEMENT_DYNCREATE(CScanListDMAView, CScanListView)

BEGIN_MESSAGE_MAP(CScanListDMAView, CScanListView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_TIMER()
ON_NOTIFY(NM_RCLICK, kDmaSystemsTreeId, OnSystemsRightClick)
ON_NOTIFY(NM_RCLICK, kDmaQuickKeyTreeId, OnQuickKeysRightClick)
END_MESSAGE_MAP()

namespace {

// The list styles of the legend (the framework's list takes them as given).
constexpr DWORD kListNoLabelWrap = 0x0080;
constexpr DWORD kListAlignLeft = 0x0800;

// A COLORREF keeps red in its lowest byte, so 255 is full red and 192 a darker red.
constexpr COLORREF kLockedOut = 255;    // red
constexpr COLORREF kParentLocked = 192; // dark red: a site, pool or system above is locked out
constexpr COLORREF kNormal = 0;
constexpr COLORREF kLineOn = kEzSearchOnColor;
constexpr COLORREF kLineOff = RGB(128, 128, 128); // grey: red stays the mark of a lock-out

// Indexes into the 16-pixel images of IDB_RIG_SELECT_ICONS. The legend in OnInitialUpdate writes
// the same indexes as plain numbers, so a change to the order of the images has to be made in both
// places.
constexpr int kImageSystemsRoot = 0;
constexpr int kImageRange = 8;
constexpr int kImageTrunked = 14;
constexpr int kImageFrequency = 15;
constexpr int kImageTalkGroup = 18;
constexpr int kImageConventional = 20;
constexpr int kImageSite = 21;
constexpr int kImagePool = 25;
constexpr int kImageOn = 27;
constexpr int kImageOff = 32;

constexpr UINT kResumeScanning = 27038;
constexpr UINT kSyncPeriodMs = 1300;

// The names blob starts with 4 other bytes, followed by one 65-byte field per set: set k begins at
// 4 + k * 65, so set 2 begins at 134.
constexpr size_t kQuickKeyNameAt = 4;
constexpr size_t kQuickKeyNameSize = 65;

// Puts the number together from its lowest byte up, whatever the byte order of the machine: 10 27
// 00 00 in hex gives 10000. Each byte is widened to unsigned before the shift, so a top byte of
// 0x80 or more doesn't run into the sign bit of an int.
uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string ScanListDmaViewTrimLeft(std::string text) {
    // For text of nothing but spaces the search returns npos; the minimum turns that into the full
    // length, so the result is empty.
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    return text;
}

// A name of at most `size` bytes that need not end in a NUL within its field.
std::string FieldText(const uint8_t* p, size_t size) {
    // The search for the NUL stops at the end of the field, so a name that fills its field
    // completely comes back with all `size` characters and the next field isn't read.
    const auto* end = static_cast<const uint8_t*>(std::memchr(p, 0, size));
    return std::string(reinterpret_cast<const char*>(p), end ? size_t(end - p) : size);
}

// Tests for nonzero, so 1 and 255 count alike.
bool Locked(uint8_t flag) {
    return flag != 0;
}

// Range n (1..10) of the blob: record n mod 10.
const uint8_t* RangeRecord(Blob* blob, int n) {
    // Range 10 is kept in record 0 and range 1 in record 1. A blob too short to hold the whole
    // record gives null, which the caller has to test.
    const size_t at = size_t(n % 10) * dma_range::kRecordSize;
    if (!blob || blob->Size() < at + dma_range::kRecordSize) return nullptr;
    return blob->Data() + at;
}

// An empty blob is reported like an absent one, so callers need only one null test before they use
// the data.
Blob* RangesOf(Root* root) {
    Blob* blob = root ? root->FindBlob(kCustomSearchRangesKind, kCustomSearchRangesSize) : nullptr;
    return blob && !blob->IsEmpty() ? blob : nullptr;
}

std::string DocRelative(const std::string& path) {
    CScanApp* app = CScanApp::GetScanApp();
    return app ? app->RemoveDocPath(path) : path;
}

} // namespace

// The profile keeps these states in the system's option bytes: ID search is the first trunk
// option, I-call the fifth; data skip and the record mode have bytes of their own.
uint8_t SystemRecordMode(const System& system) {
    // Values above 2 are taken as 2, so a byte of 255 is shown as "Record All".
    return uint8_t(system.m_optionFlag > 2 ? 2 : system.m_optionFlag);
}
uint8_t SystemDataSkip(const System& system) {
    return system.m_sinFlag7;
}
uint8_t SystemICall(const System& system) {
    return system.m_trunkOptions[4];
}
uint8_t SystemIdSearch(const System& system) {
    return system.m_trunkOptions[0];
}

CScanListDMAView::CScanListDMAView() = default;
CScanListDMAView::~CScanListDMAView() = default;

// Returning -1 makes the creation of the window fail. The caption is created last, and
// LayoutControls relies on that order: once the caption has a window, the trees, the legend and
// the header have theirs too.
int CScanListDMAView::OnCreate(LPCREATESTRUCT cs) {
    if (CView::OnCreate(cs) == -1) return -1;
    if (CWinApp* app = AfxGetApp()) {
        const HICON icon = app->LoadIcon(IDI_SCAN_LIST_ROSTER);
        SetIcon(icon, TRUE);
        SetIcon(icon, FALSE);
    }
    // Only a starting rectangle for all the controls; LayoutControls gives them their real places.
    const CRect start(0, 0, 50, 50);
    const DWORD treeStyle =
        WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;
    if (!m_systemsTree.Create(treeStyle, start, this, kDmaSystemsTreeId)) return -1;
    if (!m_quickKeyTree.Create(treeStyle, start, this, kDmaQuickKeyTreeId)) return -1;
    if (!m_legend.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_LIST | kListAlignLeft | kListNoLabelWrap,
                         start, this, kDmaLegendId))
        return -1;
    // The header carries the same control id as the legend, so the id alone doesn't tell whose
    // notification arrived. OnNotify also checks for the header's own notification code.
    if (!m_header.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, start, this, kDmaLegendId)) return -1;
    if (!m_caption.Create(this, "TI", WS_CHILD | WS_VISIBLE, start, kDmaCaptionId)) return -1;
    return 0;
}

void CScanListDMAView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    LayoutControls();
}

// Sets the trees side by side at their stored widths, below the 20 pixels of caption and 20 of
// header, and gives the legend what is left. With both trees at 300, a client 800 wide leaves the
// legend 200; one 500 wide would leave -100, which is raised to 0.
void CScanListDMAView::PlaceTrees() {
    CRect client;
    GetClientRect(&client);
    const int top = client.top + 40;
    const int height = std::max(0, int(client.bottom - top));
    if (m_systemsTree.m_hWnd) m_systemsTree.MoveWindow(client.left, top, m_systemsTreeWidth, height, TRUE);
    const int quickLeft = client.left + m_systemsTreeWidth;
    if (m_quickKeyTree.m_hWnd) m_quickKeyTree.MoveWindow(quickLeft, top, m_quickKeyTreeWidth, height, TRUE);
    const int legendLeft = quickLeft + m_quickKeyTreeWidth;
    if (m_legend.m_hWnd)
        m_legend.MoveWindow(legendLeft, top, std::max(0, int(client.right - legendLeft)), height, TRUE);
}

void CScanListDMAView::LayoutControls() {
    // A size message can arrive before OnCreate has made the controls; the caption, made last,
    // stands for all of them.
    if (!m_caption.m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    m_caption.MoveWindow(client.left, client.top, client.Width(), 20, TRUE);
    m_header.MoveWindow(client.left, client.top + 20, client.Width(), 20, TRUE);
    PlaceTrees();
}

// Gives the slot this view works on. Although const, it adds a new Slot to an empty roster, so a
// caller can fill it in straight away. The result is null when the document is no roster document,
// has no roster, or starts with an object that is not a Slot.
Slot* CScanListDMAView::FirstEntry() const {
    auto* document = dynamic_cast<CRosterDoc*>(GetDocument());
    Roster* roster = document ? document->GetRoster() : nullptr;
    if (!roster) return nullptr;
    if (roster->List().empty()) roster->AddObject(new Slot);
    return dynamic_cast<Slot*>(roster->List().front());
}

// Can run again on the same window: the image lists are deleted before they are created, the
// legend is emptied before it is filled, and the header gets its columns only while it has none.
void CScanListDMAView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    m_treeImages.DeleteImageList();
    m_treeImages.Create(IDB_RIG_SELECT_ICONS, 16, 0, RGB(255, 255, 255));
    m_systemsTree.SetImageList(&m_treeImages, TVSIL_NORMAL);
    m_quickKeyTree.SetImageList(&m_treeImages, TVSIL_NORMAL);

    auto* document = dynamic_cast<CRosterDoc*>(GetDocument());
    Slot* entry = FirstEntry();
    if (!document || !entry) return;
    // A slot of another type makes the view ask for a profile. When SelectFile succeeds, OpenFile
    // has already given this slot the root type and loaded it, so the later type and load checks
    // find nothing to do. When it fails, the type is tested again before the slot is emptied.
    if (entry->m_typeCode != OBJECT_TYPE_ROOT) {
        // Nothing chosen: the list is emptied before the window starts on it, so that the radio
        // window tells the operator no list is selected rather than calling the old one empty.
        if (!SelectFile(nullptr) && entry->m_typeCode != OBJECT_TYPE_ROOT) {
            entry->reset();
            document->SetModifiedFlag(TRUE);
        }
        // The window's engine program was made for another kind of list: have it rebuilt.
        if (CDeviceFrame* frame = DeviceFrame()) frame->m_stallFlag = 255;
        // SendMessage returns only after the command has been handled, so the flag above has to be
        // set first for the handler to see it.
        if (CFrameWnd* frame = GetParentFrame()) frame->SendMessage(WM_COMMAND, kResumeScanning, 0);
    }
    // The section name begins with the rig's own section, so tree widths are kept apart for each
    // rig. OnNotify writes to this same section, which is why it is set before the widths are
    // read.
    m_profileSection = (m_pRig ? m_pRig->profileSection : std::string()) + "-ScanListRootView";
    if (entry->m_typeCode != OBJECT_TYPE_ROOT) {
        entry->reset();
        document->SetModifiedFlag(TRUE);
    }
    // An object already loaded is kept. A slot without a path stays without an object, and
    // FillView then shows only the top line.
    if (!entry->m_object && !entry->m_path.empty()) {
        entry->Load(0);
        document->SetModifiedFlag(TRUE);
    }
    entry->m_log = 255;
    entry->m_audio = 1;
    entry->m_third = 255;

    CScanApp* app = CScanApp::GetScanApp();
    // Read before the columns are inserted, because the first two columns start at these widths
    // and have to line up with the trees beneath them.
    m_systemsTreeWidth = app ? app->GetProfileIntA(m_profileSection.c_str(), "SysTreeWidth", 300) : 300;
    m_quickKeyTreeWidth = app ? app->GetProfileIntA(m_profileSection.c_str(), "SetTreeWidth", 300) : 300;
    if (m_header.GetItemCount() == 0) {
        // The last column is made far wider than a window so that it reaches the right edge at
        // whatever size; OnNotify ignores changes to its width.
        const std::pair<const char*, int> columns[] = {{"Profile Summary", m_systemsTreeWidth},
                                                       {"Quick Key Sets", m_quickKeyTreeWidth},
                                                       {"Notes", 99999}};
        for (int i = 0; i < 3; ++i) {
            HDITEMA item;
            item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
            item.pszText = const_cast<LPSTR>(columns[i].first);
            item.cxy = columns[i].second;
            item.fmt = HDF_LEFT;
            m_header.InsertItem(i, &item);
        }
        m_header.SetMinimumColSize(kDmaMinimumTreeWidth);
        m_header.FreezeColumn(2);
    }

    m_legendImages.DeleteImageList();
    m_legendImages.Create(IDB_RIG_SELECT_ICONS, 16, 0, RGB(255, 255, 255));
    m_legend.SetImageList(&m_legendImages, LVSIL_SMALL);
    // The legend is only there to be read: disabled, it takes no mouse or keyboard input.
    m_legend.EnableWindow(FALSE);
    m_legend.DeleteAllItems();
    const std::pair<const char*, int> legend[] = {{"Conventional Systems", 20},
                                                  {"Trunking Systems", 14},
                                                  {"Sites or Channel Groups", 21},
                                                  {"Frequencies", 15},
                                                  {"Talk Group ID Pools", 25},
                                                  {"Talk Groups", 18},
                                                  {"Quick Key Sets", 20},
                                                  {"Right click to change setting.", 27},
                                                  {"Items shown in RED are locked out.", 28}};
    for (const auto& [text, image] : legend)
        m_legend.InsertItem(m_legend.GetItemCount(), text, image);
    m_legend.EnableUserRowColor(TRUE);

    m_caption.SetBorder(2);
    // Starts from the caption's present font and changes only the weight, so family and size stay
    // as they were.
    QFont bold = m_caption.GetWidget() ? m_caption.GetWidget()->font() : QFont();
    bold.setWeight(QFont::Bold);
    if (m_caption.GetWidget()) m_caption.GetWidget()->setFont(bold);

    // Needed again here because the stored tree widths have been read since the controls were last
    // placed.
    LayoutControls();
    ShowProfile(entry);
}

// The last steps of every initial update and open: the trees, the caption and the timers.
void CScanListDMAView::ShowProfile(Slot* entry) {
    // The cast gives null when nothing was loaded or the object is no Root; FillView accepts that
    // and shows the path alone.
    FillView(dynamic_cast<Root*>(entry->m_object), entry->m_path);
    const std::string model = m_pRadio ? m_pRadio->modelName : std::string();
    m_caption.SetWindowText(("DMA Profile: " + DocRelative(entry->m_path) + " [" + model + "]").c_str());
    // Setting a timer under an id already in use replaces the running one, so opening several
    // profiles in turn still leaves a single sync timer.
    SetTimer(kSyncTimer, kSyncPeriodMs);
    KillTimer(kQuickKeyTimer);
}

void CScanListDMAView::OpenFile(CString path) {
    auto* document = dynamic_cast<CRosterDoc*>(GetDocument());
    Slot* entry = FirstEntry();
    if (!document || !entry) return;
    document->ShareClose(nullptr);
    // The lines and the keys of m_items point at objects of the profile shown so far. Both are
    // cleared before the slot is reset, so neither refers to that profile while it is being
    // replaced.
    m_systemsTree.DeleteAllItems();
    m_items.clear();
    entry->reset();
    entry->m_typeCode = OBJECT_TYPE_ROOT;
    entry->m_path = std::string(path);
    entry->m_enabled = 255;
    entry->m_index = 0;
    entry->m_log = 255;
    entry->m_audio = 1;
    entry->m_third = 255;
    // Load is given no path or type, so the slot's fields have to be filled in before this call
    // and after the reset.
    entry->Load(0);
    document->SetModifiedFlag(TRUE);
    ShowProfile(entry);
}

// Returns an empty string when the dialog is cancelled. The create prompt lets the operator give
// the name of a file that doesn't exist yet, which SelectFile then creates.
CString CScanListDMAView::ChooseProfile() {
    CScanApp* app = CScanApp::GetScanApp();
    const std::string pattern = app ? app->MakeDocPath("*.qxr") : std::string("*.qxr");
    const std::string folder = app ? app->MakeDocPath("") : std::string();
    CFileDialog dialog(TRUE, "QXR", pattern.c_str(),
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT,
                       "DMA Profiles (*.qxr)|*.qxr||", this);
    // The dialog keeps only a pointer to this text, so `folder` has to live until DoModal has
    // returned.
    dialog.m_ofn.lpstrInitialDir = folder.c_str();
    dialog.m_ofn.lpstrTitle = "Select DMA Profile";
    if (dialog.DoModal() != IDOK) return CString();
    return dialog.GetPathName();
}

// Ignores its argument and always asks the operator. A name that doesn't exist yet is first saved
// as a new profile for the current radio; then the file is read as a check, and only after that
// does OpenFile touch the slot. Each FALSE is returned before that point, so the list on show
// stays as it was.
BOOL CScanListDMAView::SelectFile(const char*) {
    // Names keep their case: Linux file names are case-sensitive.
    const std::string path = std::string(ChooseProfile());
    if (path.empty()) return FALSE;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        auto* root = new Root;
        const std::string model = m_pRadio ? m_pRadio->modelName : std::string();
        root->m_name = "Scan List for " + model + ".";
        CScanApp* app = CScanApp::GetScanApp();
        root->m_info = "Created by " + (app ? app->ApplicationLabel() : std::string()) + ".";
        if (m_pRadio) root->m_radioType = m_pRadio->type;
        File created;
        created.m_path = path.substr(0, 260);
        created.SetObject(root);
        if (SaveAndReport(created) != FILE_OK) return FALSE;
    }
    // This reading only checks that the file holds a profile. The copy that is shown is loaded by
    // OpenFile through the slot, so this one is abandoned on both ways out below.
    File file(path, 0, OBJECT_TYPE_ROOT);
    Object* root = file.GetObject();
    if (!root) return FALSE;
    if (root->m_type != OBJECT_TYPE_ROOT) {
        file.abandon();
        return FALSE;
    }
    file.abandon();
    OpenFile(CString(path));
    return TRUE;
}

// Answers FALSE to every record, so nothing is written into the profile by this route.
BOOL CScanListDMAView::UpdateEntry(const scan_vfo_record*, CString, BYTE) {
    return FALSE;
}

void CScanListDMAView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
    // An object another window changed (renamed, locked out) is shown as it is now.
    auto* document = dynamic_cast<CObjectDoc*>(GetDocument());
    // The changed object need not belong to this profile: RefreshObject ignores whatever has no
    // line in the systems tree.
    if (document && document->HintObject()) RefreshObject(document->HintObject());
    CScanListView::OnUpdate(sender, hint, hintObject);
}

// Rewrites the text of one line, then its state through UpdateObjectItem. The profile itself is
// left out because its line shows "Systems" with the file path, which the object's name would
// overwrite.
void CScanListDMAView::RefreshObject(Object* object) {
    auto* shown = dynamic_cast<DRMBase*>(object);
    const HTREEITEM item = shown ? ItemOf(shown) : nullptr;
    if (!item || shown == Profile()) return;
    m_systemsTree.SetItemText(item, ItemText(shown).c_str());
    UpdateObjectItem(shown);
}

// Frequencies and talk groups are shown as number, dash and name, other objects by name alone. The
// spaces a formatted number may begin with are cut off so that the lines start evenly. The object
// must not be null.
std::string CScanListDMAView::ItemText(const DRMBase* object) {
    if (const auto* freq = dynamic_cast<const Freq*>(object))
        return ScanListDmaViewTrimLeft(format_freq_vhf(freq->m_frequency) + " - " + freq->m_name);
    if (const auto* talk = dynamic_cast<const Talk*>(object))
        return ScanListDmaViewTrimLeft(format_user(talk->m_id) + " - " + talk->m_name);
    return object->m_name;
}

// Null means the object has no line in the systems tree; the update methods take that as nothing
// to do for it. Lines of the quick key tree are not in this map.
HTREEITEM CScanListDMAView::ItemOf(const DRMBase* object) const {
    const auto found = m_items.find(object);
    return found == m_items.end() ? nullptr : found->second;
}

// Links line and object both ways: the item data leads from a line to its object, and m_items from
// the object to its line. A line inserted without this method has to be entered in the map by
// hand, as FillView does for the profile, or updates won't find it.
HTREEITEM CScanListDMAView::AddObjectItem(const std::string& text, int image, DRMBase* object,
                                          HTREEITEM parent) {
    const HTREEITEM item = m_systemsTree.InsertItem(text.c_str(), image, image, parent);
    m_systemsTree.SetItemData(item, DWORD_PTR(object));
    m_items[object] = item;
    return item;
}

void CScanListDMAView::SetLine(HTREEITEM item, const char* text, int image, bool on) {
    m_systemsTree.SetItemText(item, text);
    m_systemsTree.SetItemImage(item, image, image);
    m_systemsTree.SetItemColor(item, on ? kLineOn : kLineOff);
    m_systemsTree.SetItemBold(item, on);
}

void CScanListDMAView::FillView(Root* profile, const std::string& path) {
    // Item handles end with their items, so the map has to be emptied together with the tree.
    m_systemsTree.DeleteAllItems();
    m_items.clear();
    // Inserted before the null test so that the path can be seen even when no profile was loaded.
    const HTREEITEM rootItem = m_systemsTree.InsertItem(("Systems [" + DocRelative(path) + "]").c_str(),
                                                        kImageSystemsRoot, kImageSystemsRoot);
    if (!profile) return;
    m_systemsTree.SetItemData(rootItem, DWORD_PTR(profile));
    m_items[profile] = rootItem;
    const BYTE type = m_pRadio ? m_pRadio->type : 0;
    // Only radio types with this trait get a record line. With no radio attached, the question is
    // asked for type 0.
    const bool recordLine = TypeHasTraits(type, MODEL_HOLDS_SITES);

    ChildWalk systems;
    for (Object* o = systems.First(profile, OBJECT_TYPE_SYSTEM); o; o = systems.Next()) {
        auto* system = static_cast<System*>(o);
        const bool trunked = system->m_systemKind != 0;
        const HTREEITEM item =
            AddObjectItem(system->m_name, trunked ? kImageTrunked : kImageConventional, system, rootItem);
        // Adds a setting line whose data is a line code instead of an object pointer.
        // UpdateSystemItem later finds the line by that code, so a new kind of line needs a code
        // of its own and a case there.
        const auto line = [&](const char* text, bool on, DWORD_PTR data) {
            const HTREEITEM l =
                m_systemsTree.InsertItem(text, on ? kImageOn : kImageOff, on ? kImageOn : kImageOff, item);
            m_systemsTree.SetItemData(l, data);
        };
        const bool locked = Locked(system->m_lockedOut);
        // Made without the helper above because its images run the other way: here the set flag,
        // locked out, takes the "off" image.
        const HTREEITEM lockLine =
            m_systemsTree.InsertItem(locked ? "Locked Out" : "Scanning", locked ? kImageOff : kImageOn,
                                     locked ? kImageOff : kImageOn, item);
        m_systemsTree.SetItemData(lockLine, kDmaLockoutLine);
        if (recordLine)
            line(SystemRecordMode(*system) != 0 ? "Record On" : "Record Off", SystemRecordMode(*system) != 0,
                 kDmaRecordLine);
        if (trunked) {
            line(SystemICall(*system) ? "I-Call On" : "I-Call Off", SystemICall(*system) != 0, kDmaICallLine);
            line(SystemIdSearch(*system) ? "ID Search" : "ID Scan", SystemIdSearch(*system) != 0,
                 kDmaIdSearchLine);
        } else {
            line(SystemDataSkip(*system) ? "Data Skip On" : "Data Skip Off", SystemDataSkip(*system) != 0,
                 kDmaDataSkipLine);
        }
        // GetNextSite is given no position, so the walk depends on one kept elsewhere. Code inside
        // this loop must not start a second walk over the same system's sites, as UpdateSystemItem
        // would; the colours are set after all the loops have ended.
        for (Site* site = system->GetFirstSite(); site; site = system->GetNextSite()) {
            const HTREEITEM siteItem = AddObjectItem(site->m_name, kImageSite, site, item);
            for (Freq* freq = site->GetFirstFreq(); freq; freq = site->GetNextFreq())
                AddObjectItem(ItemText(freq), kImageFrequency, freq, siteItem);
        }
        for (Pool* pool = system->GetFirstPool(); pool; pool = system->GetNextPool()) {
            const HTREEITEM poolItem = AddObjectItem(pool->m_name, kImagePool, pool, item);
            for (Talk* talk = pool->GetFirstTalk(); talk; talk = pool->GetNextTalk())
                AddObjectItem(ItemText(talk), kImageTalkGroup, talk, poolItem);
        }
    }
    // Sets colours and bold type, and also replaces the first wording of the setting lines: a
    // system in record mode 1 was inserted as "Record On" and now reads "Record Marked".
    UpdateAllSystems(profile);
    // Sorts the systems before the search ranges are added, so the ranges stay below them instead
    // of being sorted in among their names.
    m_systemsTree.SortChildren(rootItem);

    if (RangesOf(profile)) {
        const HTREEITEM rangesItem =
            m_systemsTree.InsertItem("Custom Search Ranges", kImageSystemsRoot, kImageSystemsRoot, rootItem);
        m_systemsTree.SetItemData(rangesItem, kDmaSearchRangesItem);
        // Each range gets one item and two lines, every one numbered n - 1 above its own base:
        // range 10 has base + 9. The texts given here are placeholders that UpdateSearchRangeItems
        // replaces, working n out again from the item data.
        for (int n = 1; n <= 10; ++n) {
            const HTREEITEM range = m_systemsTree.InsertItem("", kImageRange, kImageRange, rangesItem);
            m_systemsTree.SetItemData(range, DWORD_PTR(kDmaRangeItemBase + n - 1));
            const HTREEITEM scan =
                m_systemsTree.InsertItem("Search During Scan On", kImageOn, kImageOn, range);
            m_systemsTree.SetItemData(scan, DWORD_PTR(kDmaRangeScanLineBase + n - 1));
            const HTREEITEM search =
                m_systemsTree.InsertItem("Search Mode Enabled", kImageOn, kImageOn, range);
            m_systemsTree.SetItemData(search, DWORD_PTR(kDmaRangeSearchLineBase + n - 1));
        }
        UpdateSearchRangeItems(profile);
    }
    m_systemsTree.Expand(rootItem, TVE_EXPAND);

    Blob* names = profile->FindBlob(kQuickKeyNamesKind, kQuickKeyNamesSize);
    if (!names || names->IsEmpty()) return;
    names->m_name = "Quick Key Set Names";
    m_quickKeyTree.DeleteAllItems();
    // New set items show no scanner state yet: the next reading applies whatever it finds.
    std::memset(m_lastQuickKeyState, 0, sizeof m_lastQuickKeyState);
    const HTREEITEM quickRoot =
        m_quickKeyTree.InsertItem("Quick Key Sets", kImageSystemsRoot, kImageSystemsRoot);
    m_quickKeyTree.SetItemData(quickRoot, 0);
    m_quickKeyTree.SetItemBold(quickRoot, TRUE);
    std::string setNames[kQuickKeySets];
    for (int k = 0; k < kQuickKeySets; ++k) {
        uint8_t* field = names->Data() + kQuickKeyNameAt + size_t(k) * kQuickKeyNameSize;
        std::string name = FieldText(field, kQuickKeyNameSize);
        // A node the transfer made is all 0xFF: no name yet.
        if (name.empty() || field[0] == 0xFF) {
            name = "Untitled";
            // Writes the default name into the profile's own blob, not just on the screen. The
            // ending NUL is copied along, 9 bytes in all, so that leftover 0xFF bytes behind it
            // are not read as part of the name.
            std::memcpy(field, name.c_str(), name.size() + 1);
        }
        setNames[k] = name;
        m_quickKeySetItems[k] = m_quickKeyTree.InsertItem((std::to_string(k) + " - " + name).c_str(),
                                                          kImageOff, kImageOff, quickRoot);
        m_quickKeyTree.SetItemData(m_quickKeySetItems[k], DWORD_PTR(k));
        m_quickKeySetCounts[k] = 0;
    }
    for (Object* o = systems.First(profile, OBJECT_TYPE_SYSTEM); o; o = systems.Next()) {
        auto* system = static_cast<System*>(o);
        // A key outside the range belongs to no set. Such a system appears only in the systems
        // tree, and the test also keeps the array indexes below in bounds.
        if (system->m_quickKey >= kQuickKeySets) continue;
        const int image = system->m_systemKind != 0 ? kImageTrunked : kImageConventional;
        const HTREEITEM item = m_quickKeyTree.InsertItem(system->m_name.c_str(), image, image,
                                                         m_quickKeySetItems[system->m_quickKey]);
        m_quickKeyTree.SetItemData(item, DWORD_PTR(system));
        m_quickKeyTree.SetItemBold(item, TRUE);
        ++m_quickKeySetCounts[system->m_quickKey];
    }
    // The counts are complete only after the walk, so sets that hold systems get their text a
    // second time: set 3 with two systems changes from "3 - Untitled" to "3 - Untitled (2)". Empty
    // sets keep the plain text.
    for (int k = 0; k < kQuickKeySets; ++k)
        if (m_quickKeySetCounts[k] != 0)
            m_quickKeyTree.SetItemText(m_quickKeySetItems[k],
                                       (std::to_string(k) + " - " + setNames[k] + " (" +
                                        std::to_string(m_quickKeySetCounts[k]) + ")")
                                           .c_str());
    m_quickKeyTree.Expand(quickRoot, TVE_EXPAND);
}

void CScanListDMAView::UpdateTalkGroupItem(Talk* talk, Pool* pool, System* system) {
    const HTREEITEM item = ItemOf(talk);
    if (!item) return;
    m_systemsTree.SetItemBold(item, TRUE);
    // The object's own lock is tested first. A locked talk group is bright red whatever its
    // parents say; one that is not locked but sits in a locked pool or system is dark red, and it
    // turns black once both are unlocked.
    m_systemsTree.SetItemColor(item, Locked(talk->m_lockedOut) ? kLockedOut
                                     : (Locked(pool->m_lockedOut) || Locked(system->m_lockedOut))
                                         ? kParentLocked
                                         : kNormal);
}

void CScanListDMAView::UpdateFrequencyItem(Freq* freq, Site* site, System* system) {
    const HTREEITEM item = ItemOf(freq);
    if (!item) return;
    m_systemsTree.SetItemBold(item, TRUE);
    // The same order of tests as for a talk group, with the site in place of the pool.
    m_systemsTree.SetItemColor(item, Locked(freq->m_lockedOut) ? kLockedOut
                                     : (Locked(site->m_lockedOut) || Locked(system->m_lockedOut))
                                         ? kParentLocked
                                         : kNormal);
}

void CScanListDMAView::UpdatePoolItem(Pool* pool, System* system) {
    if (const HTREEITEM item = ItemOf(pool)) {
        m_systemsTree.SetItemBold(item, TRUE);
        m_systemsTree.SetItemColor(item, Locked(pool->m_lockedOut)     ? kLockedOut
                                         : Locked(system->m_lockedOut) ? kParentLocked
                                                                       : kNormal);
    }
    // The talk groups are redone along with the pool because its lock decides between dark red and
    // black for them.
    for (Talk* talk = pool->GetFirstTalk(); talk; talk = pool->GetNextTalk())
        UpdateTalkGroupItem(talk, pool, system);
}

void CScanListDMAView::UpdateSiteItem(Site* site, System* system) {
    if (const HTREEITEM item = ItemOf(site)) {
        m_systemsTree.SetItemBold(item, TRUE);
        m_systemsTree.SetItemColor(item, Locked(site->m_lockedOut)     ? kLockedOut
                                         : Locked(system->m_lockedOut) ? kParentLocked
                                                                       : kNormal);
    }
    // A change to the site's lock alters the colour of its frequencies too, so they are updated
    // with it.
    for (Freq* freq = site->GetFirstFreq(); freq; freq = site->GetNextFreq())
        UpdateFrequencyItem(freq, site, system);
}

void CScanListDMAView::UpdateSystemItem(System* system) {
    const HTREEITEM item = ItemOf(system);
    if (!item) return;
    m_systemsTree.SetItemBold(item, TRUE);
    m_systemsTree.SetItemColor(item, Locked(system->m_lockedOut) ? kLockedOut : kNormal);
    for (Site* site = system->GetFirstSite(); site; site = system->GetNextSite())
        UpdateSiteItem(site, system);
    for (Pool* pool = system->GetFirstPool(); pool; pool = system->GetNextPool())
        UpdatePoolItem(pool, system);
    // Goes through the direct children only. Site and pool lines are among them, but they carry
    // object pointers and fall through to the default case.
    for (HTREEITEM line = m_systemsTree.GetChildItem(item); line;
         line = m_systemsTree.GetNextSiblingItem(line)) {
        switch (m_systemsTree.GetItemData(line)) {
        case kDmaIdSearchLine: {
            const bool on = SystemIdSearch(*system) != 0;
            SetLine(line, on ? "Id Search" : "ID Scan", on ? kImageOn : kImageOff, on);
            break;
        }
        case kDmaICallLine: {
            const bool on = SystemICall(*system) != 0;
            SetLine(line, on ? "I-Call On" : "I-Call Off", on ? kImageOn : kImageOff, on);
            break;
        }
        case kDmaDataSkipLine: {
            const bool on = SystemDataSkip(*system) != 0;
            SetLine(line, on ? "Data Skip On" : "Data Skip Off", on ? kImageOn : kImageOff, on);
            break;
        }
        case kDmaRecordLine: {
            // Mode 1 reads "Record Marked" and mode 2 "Record All". Both use the "on" image and
            // colour, so only the text tells them apart.
            const uint8_t mode = SystemRecordMode(*system);
            SetLine(line,
                    mode == 2   ? "Record All"
                    : mode == 1 ? "Record Marked"
                                : "Record Off",
                    mode ? kImageOn : kImageOff, mode != 0);
            break;
        }
        case kDmaLockoutLine: {
            const bool locked = Locked(system->m_lockedOut);
            // Done without SetLine because a locked system needs red, not grey, and this line
            // stays bold in both states.
            m_systemsTree.SetItemText(line, locked ? "Locked Out" : "Scanning");
            m_systemsTree.SetItemImage(line, locked ? kImageOff : kImageOn, locked ? kImageOff : kImageOn);
            m_systemsTree.SetItemColor(line, locked ? kLockedOut : kNormal);
            m_systemsTree.SetItemBold(line, TRUE);
            break;
        }
        default:
            break;
        }
    }
}

void CScanListDMAView::UpdateAllSystems(Root* root) {
    if (!root) return;
    if (const HTREEITEM item = ItemOf(root)) m_systemsTree.SetItemBold(item, TRUE);
    ChildWalk systems;
    for (Object* o = systems.First(root, OBJECT_TYPE_SYSTEM); o; o = systems.Next())
        UpdateSystemItem(static_cast<System*>(o));
}

void CScanListDMAView::UpdateSearchRangeItems(Root* root) {
    Blob* blob = RangesOf(root);
    const HTREEITEM rootItem = ItemOf(root);
    if (!blob || !rootItem) return;
    HTREEITEM ranges = m_systemsTree.GetChildItem(rootItem);
    // No handle of the ranges heading is kept, so it is looked for by its code among the children
    // of the top line, where the systems are too.
    while (ranges && m_systemsTree.GetItemData(ranges) != kDmaSearchRangesItem)
        ranges = m_systemsTree.GetNextSiblingItem(ranges);
    if (!ranges) return;
    for (HTREEITEM item = m_systemsTree.GetChildItem(ranges); item;
         item = m_systemsTree.GetNextSiblingItem(item)) {
        // Reverses the numbering used by FillView: base + 0 gives range 1 and base + 9 gives range
        // 10.
        const int n = int(m_systemsTree.GetItemData(item)) - kDmaRangeItemBase + 1;
        const uint8_t* record = RangeRecord(blob, n);
        if (n < 1 || n > 10 || !record) continue;
        std::string name = FieldText(record + dma_range::kName, kAlphaTagLength);
        char padded[40];
        std::snprintf(padded, sizeof padded, "%-16.16s", name.c_str());
        // The test is made on the name as read, because the padded copy of an empty name would be
        // 16 spaces. The format cuts a longer name to 16 characters, and the padding is trimmed
        // off again when the label is put together.
        name = name.empty() ? "Custon " + std::to_string(n) : std::string(padded);
        // The step is stored in units of 10 Hz: 1250 is shown as "12500 Hz", and 0 as "Auto". It
        // is widened to 64 bits before the multiplication because values above 429496729 would
        // overflow 32 bits.
        const uint32_t step = ReadU32(record + dma_range::kStep);
        const std::string label =
            TrimmedText(name, " \t\n\v\f\r") + ": " +
            TrimmedText(format_freq_vhf(ReadU32(record + dma_range::kLower)), " \t\n\v\f\r") + " -> " +
            TrimmedText(format_frequency_vhf(ReadU32(record + dma_range::kUpper)), " \t\n\v\f\r") + ", " +
            (step ? std::to_string(uint64_t(step) * 10) + " Hz" : std::string("Auto"));
        m_systemsTree.SetItemText(item, label.c_str());
        for (HTREEITEM line = m_systemsTree.GetChildItem(item); line;
             line = m_systemsTree.GetNextSiblingItem(line)) {
            const int data = int(m_systemsTree.GetItemData(line));
            // The two kinds of line are told apart by number range, which needs the scan codes to
            // lie below the search codes and the search codes to be negative. That is why the data
            // is first turned back into a signed int.
            if (data >= kDmaRangeScanLineBase && data < kDmaRangeSearchLineBase) {
                const bool locked = Locked(record[dma_range::kScanLocked]);
                m_systemsTree.SetItemText(line, locked ? "Locked Out in Scan Mode" : "Enabled in Scan Mode");
                m_systemsTree.SetItemColor(line, locked ? kLockedOut : kNormal);
                m_systemsTree.SetItemBold(line, !locked);
            } else if (data >= kDmaRangeSearchLineBase && data < 0) {
                // Locked serves here as a plain test for nonzero. This byte says that searching is
                // enabled, whereas the scan byte above says that the range is locked out, so
                // colour and bold type follow opposite values.
                const bool enabled = Locked(record[dma_range::kSearchEnabled]);
                m_systemsTree.SetItemText(line,
                                          enabled ? "Enabled in Search Mode" : "Locked Out in Search Mode");
                m_systemsTree.SetItemColor(line, enabled ? kNormal : kLockedOut);
                m_systemsTree.SetItemBold(line, enabled);
            }
        }
    }
}

// Follows the operator dragging a column edge in the header: the new width is stored, saved and
// applied to the tree below. Notifications without an item or without the width flag carry no
// usable width and are passed over, as is the last column, which has no tree width of its own.
BOOL CScanListDMAView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* note = reinterpret_cast<const NMHEADER*>(lParam);
    if (note && note->hdr.idFrom == kDmaLegendId && note->hdr.code == HDN_ITEMCHANGED && note->pitem &&
        (note->pitem->mask & HDI_WIDTH) && note->iItem != 2) {
        // The lower limit is applied before the width is stored, so neither the tree nor the saved
        // setting goes below kDmaMinimumTreeWidth.
        const int width = std::max(kDmaMinimumTreeWidth, note->pitem->cxy);
        const bool systems = note->iItem == 0;
        (systems ? m_systemsTreeWidth : m_quickKeyTreeWidth) = width;
        // Uses the same key names that OnInitialUpdate reads, so the width comes back the next
        // time the view is opened.
        if (CScanApp* app = CScanApp::GetScanApp())
            app->WriteProfileInt(m_profileSection.c_str(), systems ? "SysTreeWidth" : "SetTreeWidth", width);
        // The header has changed its own columns already and the caption is not affected, so only
        // the controls beneath them are moved.
        PlaceTrees();
        if (m_legend.m_hWnd) m_legend.UpdateWindow();
    }
    // Every notification still goes to the base class, including the width changes handled above.
    // The right-click entries of the message map are reached through this call and would stop
    // working without it.
    return CScanListView::OnNotify(wParam, lParam, result);
}
