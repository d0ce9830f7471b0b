/*
 * Lists the data files of the documents folder under one bold root item and reads a file's object
 * into the tree only once its line is selected. RebuildTree makes the whole listing; after that a
 * timer drains the directory watcher, and ApplyFolderChanges adds, removes or reloads single
 * lines, or rebuilds everything. Two maps carry the state: m_itemsByName finds an item by
 * lower-case file name, fileNames_ finds the real file name by item, and both must follow each
 * insertion and deletion. Item data 0 marks a line whose file is not loaded yet. Dragged objects
 * leave as clones, and drops are refused.
 */
#include "mfc/precompiled.h"

#include "profile_editor/file_tree_view.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/object_record.h"
#include "dravik/position_time_format.h"
#include "dravik/profile_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "mfc/win_app.h"
#include "profile_editor/object_text.h"
#include "profile_editor/trunk_site_selector.h"
#include "win/file_kit.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>

IMPLEMENT_DYNCREATE(CFileTreeView, CObjectTreeView)

BEGIN_MESSAGE_MAP(CFileTreeView, CObjectTreeView)
ON_WM_TIMER()
ON_NOTIFY_REFLECT(TVN_SELCHANGED, OnSelChanged)
END_MESSAGE_MAP()

namespace {

constexpr UINT_PTR kFolderTimer = 1;
constexpr UINT kFolderTimerMs = 100;
constexpr DWORD kWatchBufferSize = 16384;
constexpr const char* kRootName = "Systems Saved on Disk";

// Indexes into the tree's image list, handed to InsertItem as the plain and the selected picture,
// so the values must match the order of that list.
enum Picture : int {
    kPictureFile = 0,
    kPictureFileSelected = 1,
    kPictureRange = 8,
    kPictureTrunked = 14,
    kPictureChannel = 15,
    kPictureLogEntry = 16,
    kPictureGroup = 20,
    kPictureConventional = 50,
};

std::string Lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 become where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Files of other programs' folders that share the extensions, and the sample files.
bool ExcludedName(const std::string& lower) {
    // The parts are matched anywhere in the name and must be written in lower case, since the name
    // arrives lowered.
    for (const char* part : {"hfsample", "ez_search", "pro-96 factory virtual scanner folder"})
        if (lower.find(part) != std::string::npos) return true;
    return false;
}

// The data files: ".qx?", and ".qw?" but for the scan lists, scope files and the like.
bool ListedExtension(const std::string& lower) {
    // Without this test size() - 4 would wrap round for a short name and substr would throw.
    if (lower.size() < 4) return false;
    const std::string_view extension = std::string_view(lower).substr(lower.size() - 4);
    if (extension.compare(0, 3, ".qx") == 0) return true;
    // The last letter decides: ".qws" is refused because 's' is in the set, ".qwc" is listed.
    return extension.compare(0, 3, ".qw") == 0 &&
           std::string_view("qsztxf").find(extension[3]) == std::string_view::npos;
}

// The name and information of a label: trimmed, brackets made braces (the first "[" of a
// label starts the file name), double blanks single.
std::string LabelPart(std::string text) {
    std::replace(text.begin(), text.end(), '[', '{');
    std::replace(text.begin(), text.end(), ']', '}');
    CString cleaned(text);
    // One pass only halves a run of blanks, so it repeats until nothing is replaced: four blanks
    // become two, then one.
    while (cleaned.Replace("  ", " ") > 0) {
    }
    return cleaned.Trim();
}

// One record from the stream: its bytes decoded whole; null when there is none or it does not
// make an object.
std::unique_ptr<Object> ReadRecord(FileReader& in, uint64_t fileSize) {
    uint8_t header[kRecordHeaderSize];
    if (!in.ReadExactly(header, sizeof header)) return nullptr;
    uint32_t length = 0;
    // The length sits at byte 6 of the header, which is not aligned for a uint32_t, hence the
    // copy. It is taken in the machine's byte order and counts only the bytes after the header.
    std::memcpy(&length, header + 6, sizeof length);
    // A length the rest of the file cannot hold is refused before any memory is taken for it.
    if (length > fileSize - in.Consumed()) return nullptr;
    std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
    bytes.resize(sizeof header + length);
    if (!in.ReadExactly(bytes.data() + sizeof header, length)) return nullptr;
    return std::unique_ptr<Object>(Object::read(bytes));
}

// A journal is listed only when it reads as one: its log, then a first entry. The label's log
// is named after the first entry's time, with the radio's model as its information.
bool CheckHistoryLog(const std::string& path, Object* label) {
    FileReader in;
    if (!in.Open(path, kMaxObjectFileSize)) return false;
    const uint64_t size = in.Size();
    if (size == 0) return false;
    std::unique_ptr<Object> log = ReadRecord(in, size);
    if (!log || log->Type() != OBJECT_TYPE_TRAY) return false;
    // A journal saved whole holds its entries inside; an appended one after it.
    std::unique_ptr<Object> appended;
    // An appended entry is owned by `appended` and freed on return, while an inner one stays with
    // the log. When no entry can be read the pointer is null, the cast below gives null too, and
    // the file is refused.
    Object* entry = log->List().empty() ? (appended = ReadRecord(in, size)).get() : log->List().front();
    auto* first = dynamic_cast<Log*>(entry);
    if (!first) return false;
    // The radio type comes from the label object, not from the log just read. The label is changed
    // only from here on, so a refused journal leaves it as it was.
    const auto* tray = dynamic_cast<const Tray*>(label);
    if (tray && tray->m_radioType)
        if (const std::unique_ptr<Radio> radio{Radio::CreateRadio(tray->m_radioType)})
            label->m_info = radio->modelName;
    label->m_name = "History Log Starting " + ObjectTimeText(first->m_startTime);
    return true;
}

} // namespace

CFileTreeView::CFileTreeView() = default;

CFileTreeView::~CFileTreeView() {
    m_watcher.Terminate();
    DeleteRoot();
}

// Clearing m_rootItem as well makes AddFileItem and ApplyFolderChanges do nothing until a new root
// is inserted.
void CFileTreeView::DeleteRoot() {
    delete m_rootObject;
    m_rootObject = nullptr;
    m_rootItem = nullptr;
}

std::string CFileTreeView::DocumentsFolder() {
    std::string folder = CScanApp::GetScanApp()->MakeDocPath("*.qxs");
    folder.resize(folder.size() - std::strlen("*.qxs"));
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

void CFileTreeView::OnInitialUpdate() {
    CObjectTreeView::OnInitialUpdate();
    // The watcher only queues changes; they reach the tree when OnTimer takes them out.
    m_watcher.AddDirectory(DocumentsFolder().c_str(), TRUE, kDirectoryWatchFilter, kWatchBufferSize);
    SetTimer(kFolderTimer, kFolderTimerMs, nullptr);
}

// ---- The listing ----

void CFileTreeView::RebuildTree() {
    BeginWaitCursor();
    CTreeCtrl& tree = GetTreeCtrl();
    // The maps are emptied before the items go, so a selection change sent during the deletion
    // finds no file name in OnSelChanged and loads nothing.
    m_itemsByName.clear();
    fileNames_.clear();
    tree.DeleteAllItems();
    DeleteRoot();
    // The root has to be a Tray, as LoadFileObjects casts it to one before adding a loaded object.
    auto* root = new Tray;
    root->m_name = kRootName;
    m_rootObject = root;
    m_rootItem = static_cast<HTREEITEM>(root->TreeInsert(Adapter(), nullptr, nullptr, 0));
    SetItemBold(m_rootItem, TRUE);
    SetItemColor(m_rootItem, 0);

    CScanApp* app = CScanApp::GetScanApp();
    CWnd* main = AfxGetMainWnd();
    app->BusyPeriodStart(main ? main->m_hWnd : 0, 1687, "Scanning Files", "");
    const std::string folder = DocumentsFolder();
    if (DIR* listing = opendir(folder.c_str())) {
        std::vector<std::string> names;
        while (const dirent* entry = readdir(listing)) {
            // Names are gathered first and the directory closed before any file is opened. Entries
            // that stat cannot reach, such as dangling links, are left out along with the folders.
            struct stat info {};
            if (stat((folder + "/" + entry->d_name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
                names.emplace_back(entry->d_name);
        }
        closedir(listing);
        for (const std::string& name : names) {
            CString text;
            text.Format("Scanning %s... please wait.", name.c_str());
            app->BusyPeriodText(text);
            try {
                AddFileItem(name, TVI_LAST);
            } catch (...) {
                // A file that cannot be handled is skipped; the others are listed.
            }
        }
    }
    app->BusyPeriodEnd();
    UpdateItem(m_rootObject, 0);
    // readdir returns names in no particular order, so the lines are sorted once all are in.
    tree.SortChildren(m_rootItem);
    tree.Expand(m_rootItem, TVE_EXPAND);
    EndWaitCursor();
}

// Adds the unloaded line of one file. Null means the file is not to be listed: wrong name or
// extension, a roster, or a tray that CheckHistoryLog refuses. A file that cannot be read still
// gets a line with its bare name.
HTREEITEM CFileTreeView::AddFileItem(const CString& name, HTREEITEM after) {
    // Names keep their case on this system: the file is opened by its own name, and the
    // lower-case name is the key it is known by.
    const std::string key = Lower(name);
    if (!m_rootItem || ExcludedName(key) || !ListedExtension(key)) return nullptr;
    const std::string path = CScanApp::GetScanApp()->MakeDocPath(name);

    File file(path, FILE_MODE_LABEL);
    Object* first = file.Status() == FILE_OK ? file.GetObject() : nullptr;
    int picture = kPictureFile, selected = kPictureFile;
    CString label;
    if (first) {
        picture = kPictureFile;
        selected = kPictureFileSelected;
        switch (first->Type()) {
        case OBJECT_TYPE_GROUP:
            picture = selected = kPictureGroup;
            break;
        case OBJECT_TYPE_BANK:
            picture = selected =
                static_cast<Bank*>(first)->m_trunkType ? kPictureTrunked : kPictureConventional;
            break;
        case OBJECT_TYPE_CHAN:
            picture = selected = kPictureChannel;
            break;
        case OBJECT_TYPE_RANGE:
            picture = selected = kPictureRange;
            break;
        case OBJECT_TYPE_SYSTEM:
            picture = selected =
                static_cast<System*>(first)->m_systemKind ? kPictureTrunked : kPictureConventional;
            break;
        case OBJECT_TYPE_TRAY:
            // CheckHistoryLog also writes the name and information of `first`, so it must run
            // before the label is put together below.
            if (!CheckHistoryLog(path, first)) {
                file.abandon();
                return nullptr;
            }
            picture = selected = kPictureLogEntry;
            break;
        case OBJECT_TYPE_ROSTER:
            file.abandon();
            return nullptr;
        default:
            break;
        }
        // A name "Fire [East]" without information in a.qxs first gives "Fire {East}  [a.qxs]";
        // the loop below then closes the double blank left by the empty part.
        const std::string objectName = LabelPart(first->m_name), info = LabelPart(first->m_info);
        if (objectName.empty() && info.empty())
            label.Format("%s [%s]", first->descr().c_str(), name.c_str());
        else
            label.Format("%s %s [%s]", objectName.c_str(), info.c_str(), name.c_str());
        while (label.Replace("  ", " ") > 0) {
        }
    } else {
        // Nothing of the file could be read: its name alone.
        label.Format("[%s]", name.c_str());
    }
    // `first` comes from the file and is not used past this point; the label already holds its
    // text.
    file.abandon();

    CTreeCtrl& tree = GetTreeCtrl();
    HTREEITEM item = tree.InsertItem(label, picture, selected, m_rootItem, after ? after : TVI_LAST);
    if (!item) return nullptr;
    // Zero tells OnSelChanged that the file behind this line has still to be loaded.
    tree.SetItemData(item, 0);
    SetItemBold(item, FALSE);
    SetItemColor(item, 0);
    m_itemsByName[key] = item;
    fileNames_[item] = name;
    return item;
}

void CFileTreeView::RemoveFileItem(const CString& name) {
    const auto found = m_itemsByName.find(Lower(name));
    if (found == m_itemsByName.end()) return;
    HTREEITEM item = found->second;
    // The object is looked up before its item is deleted, as the item is the way to it. A line
    // never loaded has none, and then only the item and map entries go.
    Object* object = ItemObject(item);
    GetTreeCtrl().DeleteItem(item);
    m_itemsByName.erase(found);
    fileNames_.erase(item);
    if (object && m_rootObject) {
        object->m_treeItem = nullptr;
        m_rootObject->RemoveObject(object);
    }
}

// Replaces a file's plain line by the full tree of its object. On failure it returns null and
// leaves the plain line and its map entries in place, so selecting it again tries once more.
HTREEITEM CFileTreeView::LoadFileObjects(const CString& name, HTREEITEM item) {
    const std::string key = Lower(name);
    auto file = std::make_unique<File>(CScanApp::GetScanApp()->MakeDocPath(name), FILE_MODE_READ);
    if (file->Status() != FILE_OK || !file->GetObject()) {
        file->abandon();
        return nullptr;
    }
    // Detach hands the object over to this function, which must give it to the tray or delete it.
    Object* object = file->Detach();
    file->abandon();
    auto* tray = dynamic_cast<Tray*>(m_rootObject);
    if (!tray) {
        delete object;
        return nullptr;
    }
    tray->AddObject(object, 1);
    // The new item is inserted right after the old one, which is deleted only afterwards, so the
    // file keeps its place in the list.
    auto loaded = static_cast<HTREEITEM>(object->TreeInsert(Adapter(), m_rootItem, item, 1));
    file.reset();
    GetTreeCtrl().DeleteItem(item);
    fileNames_.erase(item);
    // The file name is added to the information so that the line still shows it: "County" becomes
    // "County [a.qxs]", and empty information becomes "[a.qxs]".
    object->m_info = object->m_info.empty() ? "[" + std::string(name) + "]"
                                            : object->m_info + " [" + std::string(name) + "]";
    UpdateItem(object, 0);
    GetTreeCtrl().SelectItem(loaded);
    GetTreeCtrl().Expand(loaded, TVE_EXPAND);
    // The maps learn the new item only after SelectItem, so the selection change that call sends
    // finds no name for it and does not load the file a second time.
    m_itemsByName[key] = loaded;
    fileNames_[loaded] = name;
    return loaded;
}

void CFileTreeView::OnSelChanged(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* change = reinterpret_cast<NMTREEVIEW*>(header);
    HTREEITEM item = change->itemNew.hItem;
    if (m_frameReady != 1 || !item || GetTreeCtrl().GetItemData(item) != 0) return;
    // The line's file by its item: a label cannot be parsed back when a name holds brackets.
    const auto named = fileNames_.find(item);
    if (named == fileNames_.end()) return;
    // Both maps must agree on this item before its file is loaded; an item that is no longer the
    // one known for its name is passed over.
    const auto listed = m_itemsByName.find(Lower(named->second));
    if (listed != m_itemsByName.end() && listed->second == item) LoadFileObjects(named->second, item);
}

// ---- Following the folder ----

void CFileTreeView::OnTimer(UINT_PTR id) {
    CObjectTreeView::OnTimer(id);
    if (id != kFolderTimer || m_dragItem) return; // during a drag the changes wait
    ApplyFolderChanges();
}

void CFileTreeView::ApplyFolderChanges() {
    if (!m_rootItem) return;
    CScanApp* app = CScanApp::GetScanApp();
    CTreeCtrl& tree = GetTreeCtrl();
    bool rescan = false, resort = false;
    CString path;
    int action = 0;
    // The queue is drained even once a rescan is due, as the rebuild reads the folder afresh and
    // the remaining changes would only repeat work.
    while (m_watcher.Pop(path, action)) {
        if (rescan) continue; // the listing is made again anyway
        const CString name = app->RemoveDocPath(path);
        const auto listed = m_itemsByName.find(Lower(name));
        // A name added that is already listed was written over (a save by rename): refreshed.
        if ((action == DIRECTORY_FILE_ADDED || action == DIRECTORY_FILE_RENAMED_NEW) &&
            listed != m_itemsByName.end())
            action = DIRECTORY_FILE_MODIFIED;
        switch (action) {
        case DIRECTORY_FILE_ADDED:
        case DIRECTORY_FILE_RENAMED_NEW:
            // The call stands left of || so that it runs even when resort is already true.
            resort = AddFileItem(name, TVI_LAST) || resort;
            break;
        case DIRECTORY_FILE_REMOVED:
        case DIRECTORY_FILE_RENAMED_OLD:
            RemoveFileItem(name);
            break;
        case DIRECTORY_FILE_MODIFIED: {
            // Whether the object was loaded is noted first, because RemoveFileItem erases the
            // entry `listed` points to. A loaded file is then loaded again with its new content,
            // and a file that no longer qualifies simply disappears.
            const bool hadObject = listed != m_itemsByName.end() && ItemObject(listed->second);
            RemoveFileItem(name);
            HTREEITEM item = AddFileItem(name, TVI_LAST);
            resort = item || resort;
            if (item && hadObject) LoadFileObjects(name, item);
            break;
        }
        case DIRECTORY_RESCAN:
            rescan = true;
            break;
        default:
            break;
        }
    }
    // RebuildTree sorts by itself; otherwise one sort serves all the lines added in this round.
    if (rescan)
        RebuildTree();
    else if (resort)
        tree.SortChildren(m_rootItem);
}

// ---- Dragging out ----

Object* CFileTreeView::ResolveDropObject(int targetTypeCode, Object* dragged) {
    // The target gets a clone, so this tree keeps its own object. Only a system with a nonzero
    // m_systemKind going to a bank is cut down to one site; cancelling that choice leaves the
    // clone with all its sites.
    Object* copy = dragged ? dragged->clone() : nullptr;
    if (auto* system = dynamic_cast<System*>(copy);
        system && targetTypeCode == int(OBJECT_TYPE_BANK) && system->m_systemKind != 0)
        PickSite(system);
    return copy;
}

int CFileTreeView::DropObject(Object* target, Object* dropped) {
    (void)target;
    (void)dropped;
    return 0;
}

BOOL CFileTreeView::CanAcceptDrop(Object* dragged) {
    (void)dragged;
    return FALSE;
}

void CFileTreeView::PickSite(System* system) {
    int sites = 0;
    for (Site* site = system->GetFirstSite(); site; site = system->GetNextSite())
        ++sites;
    // With no site or a single one there is nothing to choose, and the dialog is not shown.
    if (sites <= 1) return;
    CTrunkSiteSelector selector(system, this);
    if (selector.DoModal() != IDOK || selector.m_selectedSite < 0) return;
    // The selection is a position in the order of this walk: 2 means two steps on from the first
    // site. A position past the end gives null, and nothing is removed.
    Site* chosen = system->GetFirstSite();
    for (int i = 0; chosen && i < selector.m_selectedSite; ++i)
        chosen = system->GetNextSite();
    if (!chosen) return;
    // Every other site goes; the walk starts again after each removal.
    for (bool removed = true; removed;) {
        removed = false;
        for (Site* site = system->GetFirstSite(); site; site = system->GetNextSite()) {
            if (site == chosen) continue;
            site->m_treeItem = nullptr;
            system->RemoveObject(site);
            removed = true;
            break;
        }
    }
}
