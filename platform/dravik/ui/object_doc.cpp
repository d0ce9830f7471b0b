/*
 * Keeps object files open as documents: opening reads a file into one root object, saving writes
 * it back, and the derived kinds differ in the root they accept and create. The constructor
 * registers a document in a program-wide list, through which a change or a save reaches other
 * documents on the same path. A second table holds files shared by path, counted per document.
 * SetRoot and the destructor free the root, so a range borrowed from a roster entry must be out of
 * m_object before either runs.
 */
#include "mfc/precompiled.h"

#include "dravik/ui/object_doc.h"

#include "dravik/group_objects.h"
#include "dravik/profile_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "win/dialogs.h"
#include "win/file_kit.h"

#include <algorithm>
#include <ctime>
#include <map>

namespace {

// Every object document, so a change can reach the others open on the same file.
std::vector<CObjectDoc*>& Documents() {
    static std::vector<CObjectDoc*> documents;
    return documents;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Files shared between documents: read once, kept while any document holds them.
struct SharedFile {
    std::unique_ptr<File> file;
    int holders = 0;
};
std::map<std::string, SharedFile>& SharedFiles() {
    static std::map<std::string, SharedFile> files;
    return files;
}

// The document templates may name a file "\[]\<path>"; the prefix is not part of the path.
std::string StripOpenPrefix(const char* path) {
    // A null path becomes empty text, and text without the prefix comes back unchanged: \[]\C:\a.x
    // and C:\a.x both give C:\a.x here.
    std::string text = path ? path : "";
    static const std::string prefix = "\\[]\\";
    if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
    return text;
}

} // namespace

// What a failed open or save says: the file's name and the library's reason, with the write's
// own words (the system's error text) where the status alone is general.
void ReportFileFailure(const char* action, const std::string& path, int status, const char* advice) {
    std::string reason = FileStatusText(status);
    if (status == FILE_WRITE_ERROR || status == FILE_LINK_AT_NAME) {
        const std::string detail = LastAtomicWriteFailure();
        if (!detail.empty()) reason += " (" + detail + ")";
    }
    std::string text = std::string(action) + " \"" + path + "\": " + reason + ".";
    if (advice != nullptr) text += advice;
    MessageBeep(MB_ICONERROR);
    MessageBoxA(0, text.c_str(), action, MB_OK | MB_ICONERROR);
}

int SaveAndReport(File& file) {
    const int status = file.Save();
    if (status != FILE_OK) {
        file.abandon();
        ReportFileFailure("Cannot save", file.m_path, status);
    }
    return status;
}

IMPLEMENT_DYNAMIC(CObjectDoc, CDocument)
IMPLEMENT_DYNCREATE(CGroupDoc, CObjectDoc)
IMPLEMENT_DYNCREATE(CRosterDoc, CObjectDoc)
IMPLEMENT_DYNCREATE(CRangeDoc, CObjectDoc)
IMPLEMENT_DYNCREATE(CDRMDoc, CObjectDoc)
IMPLEMENT_DYNCREATE(CSweepDoc, CObjectDoc)
IMPLEMENT_DYNCREATE(CJournalDoc, CObjectDoc)
IMPLEMENT_DYNCREATE(CGenericDoc, CObjectDoc)

CObjectDoc::CObjectDoc() {
    Documents().push_back(this);
}

CObjectDoc::~CObjectDoc() {
    // In a destructor this call reaches CObjectDoc's own version and not an override, so it ends
    // just the shares listed in m_shares.
    ShareClose(nullptr);
    std::vector<CObjectDoc*>& documents = Documents();
    documents.erase(std::remove(documents.begin(), documents.end(), this), documents.end());
    delete m_object;
}

void CObjectDoc::SetRoot(Object* root) {
    // Setting the root already held must do nothing, or the delete below would free the object
    // being kept.
    if (root == m_object) return;
    delete m_object;
    m_object = root;
}

BOOL CObjectDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument()) return FALSE;
    // NewRoot answers null for a kind that does not override it, such as CGenericDoc;
    // OnSaveDocument then refuses until a root is set.
    SetRoot(NewRoot());
    return TRUE;
}

BOOL CObjectDoc::OnOpenDocument(LPCSTR path) {
    const std::string file = StripOpenPrefix(path);
    File reader(file, FILE_MODE_READ, RootType());
    m_fileStatus = reader.Status();
    if (m_fileStatus != FILE_OK) {
        ReportFileFailure("Cannot open", file, m_fileStatus, nullptr);
        return FALSE;
    }
    // Detach takes the object out of the local reader, which ends with this method. It waits in a
    // local until the base call has run DeleteContents; set any earlier, the new root would be
    // freed with the old contents.
    Object* root = reader.Detach();
    CDocument::OnOpenDocument(file.c_str()); // the contents go (DeleteContents), unmodified
    SetRoot(root);
    m_strPathName = file.c_str();
    return TRUE;
}

BOOL CObjectDoc::OnSaveDocument(LPCSTR path) {
    if (!m_object) return FALSE;
    const std::string file = StripOpenPrefix(path);
    m_fileStatus = WriteObjectFile(file, *m_object);
    if (m_fileStatus != FILE_OK) {
        // The window stays with the changes in it; the file keeps what it held.
        ReportFileFailure("Cannot save", file, m_fileStatus,
                          "\n\nNothing was changed in the file. The window keeps your changes: save them "
                          "elsewhere with File > Save As.");
        return FALSE;
    }
    RereadEntriesOn(file);
    return CDocument::OnSaveDocument(path);
}

void CObjectDoc::SetPathName(LPCSTR path, BOOL addToRecentFiles) {
    CDocument::SetPathName(StripOpenPrefix(path).c_str(), addToRecentFiles);
}

void CObjectDoc::DeleteContents() {
    // ShareClose comes first because CRosterDoc's override walks the entries of the root, which
    // SetRoot is about to free.
    ShareClose(nullptr);
    SetRoot(nullptr);
}

// Sets the hint object just around each UpdateAllViews call, so views can read it during the
// update and no pointer to it remains afterwards.
void CObjectDoc::ShareUpdate(Object* object, CView* sender, LPARAM hint) {
    std::vector<CObjectDoc*> targets = DocumentsOn(std::string(GetPathName()));
    if (std::find(targets.begin(), targets.end(), this) == targets.end()) targets.push_back(this);
    for (CObjectDoc* document : targets) {
        document->m_hintObject = object;
        document->UpdateAllViews(sender, hint);
        document->m_hintObject = nullptr;
    }
}

std::vector<CObjectDoc*> CObjectDoc::DocumentsOn(const std::string& path) {
    std::vector<CObjectDoc*> found;
    for (CObjectDoc* document : Documents())
        if (SameDocumentPath(std::string(document->GetPathName()), path)) found.push_back(document);
    return found;
}

void CObjectDoc::RereadEntriesOn(const std::string& path) {
    // Walks a copy, because a document registered or removed while views update would invalidate
    // iterators into the list itself.
    for (CObjectDoc* document : std::vector<CObjectDoc*>(Documents())) {
        auto* roster = dynamic_cast<CRosterDoc*>(document);
        Roster* list = roster && roster != this ? roster->GetRoster() : nullptr;
        // A window with changes of its own keeps them: it asks to save them when it closes.
        if (!list || roster->IsModified()) continue;
        bool reread = false;
        for (Object* child : list->List()) {
            // Reload stands last in the test below, so it runs just for an entry that passed the
            // checks before it; if it fails, the views are not told.
            auto* slot = dynamic_cast<Slot*>(child);
            // Groups only: their windows fill again from the entry. An object lent to this
            // document is the file's already.
            if (!slot || !slot->m_loaded || !slot->m_object || slot->m_object->Type() != OBJECT_TYPE_GROUP ||
                !SameDocumentPath(slot->m_path, path) || slot->m_object == m_object ||
                slot->Reload() != FILE_OK)
                continue;
            // The running scan program names its channels by tag: the new objects carry them.
            if (!reread) list->AssignTag(nullptr, nullptr);
            reread = true;
            roster->m_hintObject = slot;
            roster->UpdateAllViews(nullptr, kHintEntryReread);
            roster->m_hintObject = nullptr;
        }
    }
}

Object* CObjectDoc::ShareOpen(const std::string& path) {
    const std::string key = Lower(path);
    // Indexing creates an empty record for a new path. Two documents asking for A.x and a.x share
    // one File with holders at 2; closing one leaves 1, and closing the other drops the record and
    // its File.
    SharedFile& shared = SharedFiles()[key];
    if (!shared.file) {
        shared.file = std::make_unique<File>(path, FILE_MODE_READ);
        // Shared copies are read-only views of the file.
        shared.file->abandon();
    }
    if (!shared.file->GetObject()) {
        // A failed read that nobody holds is forgotten, so the next call tries the file again
        // instead of finding the failed File.
        if (shared.holders == 0) SharedFiles().erase(key);
        return nullptr;
    }
    // A document counts once per file however often it asks, so a single ShareClose balances
    // repeated calls.
    if (std::find(m_shares.begin(), m_shares.end(), key) == m_shares.end()) {
        m_shares.push_back(key);
        ++shared.holders;
    }
    return shared.file->GetObject();
}

void CObjectDoc::ShareClose(const char* name) {
    const std::string key = name ? Lower(name) : std::string();
    for (auto it = m_shares.begin(); it != m_shares.end();) {
        if (name && *it != key) {
            ++it;
            continue;
        }
        auto shared = SharedFiles().find(*it);
        if (shared != SharedFiles().end() && --shared->second.holders <= 0) SharedFiles().erase(shared);
        it = m_shares.erase(it);
    }
}

void CObjectDoc::RegisterImageTransfer(void*, void*, uint32_t scope, int direction, int,
                                       const std::string& radioName, const Radio* radio) {
    ImageTransferRecord record;
    record.scope = scope;
    record.direction = direction;
    record.radioName = radioName;
    record.radioType = radio ? radio->type : 0;
    record.time = int64_t(std::time(nullptr));
    m_transfers.push_back(record);
    SetModifiedFlag(TRUE);
}

Object* CGroupDoc::NewRoot() {
    return new Group;
}

Group* CGroupDoc::NewGroup(int type) {
    auto* group = new Group;
    group->m_radioType = uint16_t(type);
    SetRoot(group);
    SetModifiedFlag(TRUE);
    return group;
}

Object* CRosterDoc::NewRoot() {
    auto* roster = new Roster;
    roster->AddObject(new Slot, 1);
    return roster;
}

// Stops at the first entry that fails: those before it are already written, those after it are not
// tried. A document without a roster has nothing to write and answers TRUE.
BOOL CRosterDoc::SaveChangedEntries() {
    Roster* roster = GetRoster();
    if (!roster) return TRUE;
    for (Object* child : roster->List()) {
        auto* slot = dynamic_cast<Slot*>(child);
        if (!slot) continue;
        if (const int status = slot->SaveChangedObject(); status != FILE_OK) {
            ReportFileFailure("Cannot save", slot->m_path, status,
                              "\n\nNothing was changed in the file. The window keeps your changes.");
            SetModifiedFlag(TRUE);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CRosterDoc::OnSaveDocument(LPCSTR path) {
    // The entries first: they hold what the operator edited in the window.
    if (!SaveChangedEntries()) return FALSE;
    return CObjectDoc::OnSaveDocument(path);
}

void CRosterDoc::ShareClose(const char* name) {
    CObjectDoc::ShareClose(name);
    if (Roster* roster = GetRoster())
        for (Object* child : roster->List())
            if (auto* slot = dynamic_cast<Slot*>(child);
                slot && (!name || SameDocumentPath(slot->m_path, name)))
                slot->Release();
}

Object* CRangeDoc::NewRoot() {
    return new Range;
}

// This runs before ~CObjectDoc, which deletes m_object; a borrowed range has to be out of that
// pointer by then.
CRangeDoc::~CRangeDoc() {
    LetGoOfOwnersRange();
}

// m_pOwner may point to a roster document already destroyed, so it is compared with the registered
// documents and not dereferenced.
CRosterDoc* CRangeDoc::GetOwner() const {
    const std::vector<CObjectDoc*>& documents = Documents();
    if (!m_pOwner || std::find(documents.begin(), documents.end(), m_pOwner) == documents.end())
        return nullptr;
    return m_pOwner;
}

void CRangeDoc::LetGoOfOwnersRange() {
    // A set m_pOwner marks the range as borrowed. The raw pointer is tested rather than GetOwner,
    // so the range is let go of even after its owner has closed.
    if (m_pOwner) m_object = nullptr;
    m_pOwner = nullptr;
}

void CRangeDoc::DeleteContents() {
    // Must precede the base call, whose SetRoot(nullptr) would delete the owner's range; with
    // m_object already null that call does nothing.
    LetGoOfOwnersRange();
    CObjectDoc::DeleteContents();
}

BOOL CRangeDoc::OnOpenDocument(LPCSTR path) {
    static const std::string prefix = "\\[]\\";
    const std::string text = path ? path : "";
    if (text.compare(0, prefix.size(), prefix) == 0) {
        const std::string file = StripOpenPrefix(path);
        for (CObjectDoc* document : Documents()) {
            auto* roster = dynamic_cast<CRosterDoc*>(document);
            Roster* list = roster ? roster->GetRoster() : nullptr;
            if (!list) continue;
            for (Object* child : list->List()) {
                auto* slot = dynamic_cast<Slot*>(child);
                if (!slot || !SameDocumentPath(slot->m_path, file) || !dynamic_cast<Range*>(slot->m_object))
                    continue;
                CDocument::OnOpenDocument(file.c_str()); // the contents go (DeleteContents)
                // Set after the base call, because its DeleteContents clears both m_object and
                // m_pOwner. The range is the slot's own object, so edits made here change the
                // roster's entry directly.
                m_object = slot->m_object;
                m_pOwner = roster;
                m_fileStatus = FILE_OK;
                m_strPathName = file.c_str();
                return TRUE;
            }
        }
    }
    // Reached without the prefix, or when no open roster entry holds the range; the base strips
    // the prefix itself and reads a copy this document owns.
    return CObjectDoc::OnOpenDocument(path);
}

Object* CDRMDoc::NewRoot() {
    return new Root;
}

Root* CDRMDoc::NewDRM(int type) {
    auto* root = new Root;
    root->m_radioType = uint8_t(type);
    // The radio is made just to look up its model name and is freed at the end of this statement.
    // When none can be made, the profile keeps the model and tag it was constructed with.
    if (std::unique_ptr<Radio> radio(Radio::CreateRadio(type)); radio) {
        root->m_model = radio->modelName;
        root->SetAlphaTag(radio->modelName, 1);
    }
    // Cleared before SetRoot frees the old profile, since it may point at an object inside it.
    m_currentObject = nullptr;
    SetRoot(root);
    SetModifiedFlag(TRUE);
    return root;
}

void CDRMDoc::DeleteContents() {
    m_currentObject = nullptr;
    CObjectDoc::DeleteContents();
}

// Defined here and not in the header, where Radio is only declared: unique_ptr needs the complete
// type to delete it.
CSweepDoc::CSweepDoc() = default;
CSweepDoc::~CSweepDoc() = default;

void CSweepDoc::SetRadio(Radio* radio) {
    m_radio.reset(radio);
}

Object* CSweepDoc::NewRoot() {
    return new Range;
}

BOOL CSweepDoc::OnOpenDocument(LPCSTR path) {
    if (!CObjectDoc::OnOpenDocument(path)) {
        // The scope's window does not open: say why rather than leave the operator guessing.
        const std::string text = std::string("The scope file could not be read:\r\n\r\n") +
                                 (path ? path : "") + "\r\n\r\n" + FileStatusText(m_fileStatus);
        CScanApp::GetScanApp()->ErrorMessage("Scope File", text.c_str(), kTraceSource, __LINE__, 0,
                                             MB_ICONERROR);
        return FALSE;
    }
    m_radio.reset(GetRange() ? Radio::CreateRadio(GetRange()->m_radioType) : nullptr);
    return TRUE;
}

Object* CJournalDoc::NewRoot() {
    return new Tray("Journal(*.QWJ)\n*.qwj\n", "QWJ", "History Log");
}
