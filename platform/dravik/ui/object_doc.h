// The documents of the core library: `CObjectDoc` holds one top object read from and written
// to an object file, and its kinds hold the top object of their file kind: `CGroupDoc` (a
// group), `CRosterDoc` (a scan list), `CRangeDoc` (a search range), `CDRMDoc` (a DMA scanner
// profile), `CSweepDoc` (a range and the radio it sweeps), `CJournalDoc` (a journal) and
// `CGenericDoc` (any kind).
//
// The document alone owns its top object: it frees it when the contents go or the object is
// replaced. Views and trees hold plain pointers to it and never delete it.
#pragma once

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object.h"
#include "dravik/object_file.h"
#include "dravik/profile_objects.h"
#include "mfc/document.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Radio;

// One memory transfer between the radio and the document.
struct ImageTransferRecord {
    uint32_t scope = 0; // 0xFFFFFFFF the whole memory, 0xFFFFFFFE a part
    int direction = 0;  // 0 upload (radio to PC), 1 download
    std::string radioName;
    int radioType = 0;
    int64_t time = 0; // seconds since 1970
};

// Shows the operator that `path` could not be opened or saved ("Cannot open", "Cannot save"),
// with the library's reason for `status` and, after it, `advice` when given.
void ReportFileFailure(const char* action, const std::string& path, int status, const char* advice = nullptr);
// Saves `file` now; a failure is shown with the file's name and reason, and the record
// writes nothing more when released. Answers the status.
int SaveAndReport(File& file);

// A scan-list entry's file was read again after another window saved it (hint object: the entry).
inline constexpr LPARAM kHintEntryReread = 1696;

class CObjectDoc : public CDocument {
    DECLARE_DYNAMIC(CObjectDoc)
public:
    CObjectDoc();
    ~CObjectDoc() override;

    Object* GetRoot() const { return m_object; }
    // Replaces the top object; the previous one is freed here (and only here).
    void SetRoot(Object* root);
    // The kind of top object the document holds (0: any).
    virtual uint32_t RootType() const { return 0; }
    // The status of the last open or save (a FileStatus).
    int LastFileStatus() const { return m_fileStatus; }

    BOOL OnNewDocument() override;
    // Reads the file through `File`. A file that cannot be read (or holds another kind)
    // leaves the document as it was and answers FALSE. A leading "\[]\" is not part of the path.
    BOOL OnOpenDocument(LPCSTR path) override;
    BOOL OnSaveDocument(LPCSTR path) override;
    void DeleteContents() override;
    // The document is known by its file's path, without the "\[]\" it may be opened under.
    void SetPathName(LPCSTR path, BOOL addToRecentFiles = TRUE) override;

    // Tells the views of every document open on the same file (this one included) that
    // `object` changed, with `hint`. The object is theirs to read in OnUpdate (HintObject).
    void ShareUpdate(Object* object, CView* sender, LPARAM hint);
    Object* HintObject() const { return m_hintObject; }
    // Another file's top object, read once and shared by every document that asks for it by
    // path (ignoring case); null when it cannot be read. It stays until ShareClose.
    Object* ShareOpen(const std::string& path);
    // Ends this document's sharing of `name`, or of every file when `name` is null.
    virtual void ShareClose(const char* name);
    // The documents open on `path` (ignoring case).
    static std::vector<CObjectDoc*> DocumentsOn(const std::string& path);
    // Scan-list group entries that read `path`, in other documents without unsaved changes, take
    // what the file holds now; each such document's views hear kHintEntryReread with the
    // entry as the hint object.
    void RereadEntriesOn(const std::string& path);

    // Records a memory transfer (transfer record and second argument are the caller's own).
    void RegisterImageTransfer(void* transfer, void* reserved, uint32_t scope, int direction, int flags,
                               const std::string& radioName, const Radio* radio);
    const std::vector<ImageTransferRecord>& ImageTransfers() const { return m_transfers; }

protected:
    // A new, empty top object of the document's kind.
    virtual Object* NewRoot() { return nullptr; }

    Object* m_object = nullptr;
    int m_fileStatus = FILE_OK;

private:
    Object* m_hintObject = nullptr;
    std::vector<std::string> m_shares;
    std::vector<ImageTransferRecord> m_transfers;
};

class CGroupDoc : public CObjectDoc {
    DECLARE_DYNCREATE(CGroupDoc)
public:
    uint32_t RootType() const override { return OBJECT_TYPE_GROUP; }
    // A new, empty group for radio type `type` becomes the top object.
    Group* NewGroup(int type);
    Group* GetGroup() const { return dynamic_cast<Group*>(m_object); }

    // The object the group editor works on (an object of the group, or null).
    Object* m_currentObject = nullptr;
    // Non-zero while the group's radio type must not change.
    int m_blocking = 0;

protected:
    Object* NewRoot() override;
};

class CRosterDoc : public CObjectDoc {
    DECLARE_DYNCREATE(CRosterDoc)
public:
    uint32_t RootType() const override { return OBJECT_TYPE_ROSTER; }
    Roster* GetRoster() const { return dynamic_cast<Roster*>(m_object); }
    // Writes the files of the entries whose objects changed, then the scan list. The first
    // file that cannot be written is named to the operator and ends the save: the document
    // stays modified, and the window keeps every change.
    BOOL OnSaveDocument(LPCSTR path) override;
    // Writes the files of the entries whose objects changed; a failure is told (naming the
    // file) and answers FALSE.
    BOOL SaveChangedEntries();
    // Also lets go of the roster entries' files of that path (or all).
    void ShareClose(const char* name) override;
    // 255 while a group scan-list view shows the roster's one group.
    BYTE m_groupView = 0;

protected:
    // A new roster holds its first, empty entry.
    Object* NewRoot() override;
};

class CRangeDoc : public CObjectDoc {
    DECLARE_DYNCREATE(CRangeDoc)
public:
    ~CRangeDoc() override;
    uint32_t RootType() const override { return OBJECT_TYPE_RANGE; }
    Range* GetRange() const { return dynamic_cast<Range*>(m_object); }
    // A "\[]\<path>" open edits the range a roster entry of an open roster document already
    // holds: that document becomes the owner, and the range stays the entry's (it is never
    // freed here). Any other open reads the range's own copy.
    BOOL OnOpenDocument(LPCSTR path) override;
    void DeleteContents() override;
    // The roster document whose entry holds the range (null for a free-standing range, or
    // once that document has closed).
    CRosterDoc* GetOwner() const;

protected:
    Object* NewRoot() override;

private:
    // The range is the owner's: let go of it without freeing it.
    void LetGoOfOwnersRange();
    CRosterDoc* m_pOwner = nullptr;
};

class CDRMDoc : public CObjectDoc {
    DECLARE_DYNCREATE(CDRMDoc)
public:
    uint32_t RootType() const override { return OBJECT_TYPE_ROOT; }
    // A new profile for radio type `type`, named after the model, becomes the top object.
    Root* NewDRM(int type);
    Root* GetProfile() const { return dynamic_cast<Root*>(m_object); }
    void DeleteContents() override;

    // The object the profile window works on (an object of the profile, or null).
    Object* m_currentObject = nullptr;
    uint32_t m_flags = 0;

protected:
    Object* NewRoot() override;
};

class CSweepDoc : public CObjectDoc {
    DECLARE_DYNCREATE(CSweepDoc)
public:
    // The name its error reports carry.
    static constexpr const char* kTraceSource = "CSweepDoc";

    CSweepDoc();
    ~CSweepDoc() override;
    uint32_t RootType() const override { return OBJECT_TYPE_RANGE; }
    Range* GetRange() const { return dynamic_cast<Range*>(m_object); }
    // The radio the range is swept with (of the range's radio type); null when none.
    Radio* GetRadio() const { return m_radio.get(); }
    // Gives the document a radio description of its own (the sweeping window's rig's type).
    void SetRadio(Radio* radio);
    BOOL OnOpenDocument(LPCSTR path) override;

protected:
    Object* NewRoot() override;

private:
    std::unique_ptr<Radio> m_radio;
};

class CJournalDoc : public CObjectDoc {
    DECLARE_DYNCREATE(CJournalDoc)
public:
    uint32_t RootType() const override { return OBJECT_TYPE_TRAY; }
    Tray* GetTray() const { return dynamic_cast<Tray*>(m_object); }

protected:
    Object* NewRoot() override;
};

class CGenericDoc : public CObjectDoc {
    DECLARE_DYNCREATE(CGenericDoc)
};
