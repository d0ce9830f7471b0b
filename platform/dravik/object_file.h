// Object files: a group (.qwg), roster (.qws .qwe .qwm), range (.qwr and the scope files
// .qwa .qwv .qwy .qww), channel (.qwc), profile (.qxr), system (.qxs) or journal (.qwj).
//
// A file is a sequence of records (see object_record.h). The first record is the file's top
// object; every later record joins the top object's list, which is how a journal grows: an
// entry is appended as one record under the file's advisory lock, and a last record cut short
// (a crash during an append) is ignored on reading and overwritten by the next append. A
// damaged record with whole records after it is no such tail: that file is a damaged one.
//
// A `File` reads its file whole or not at all: a truncated or malformed file, or one whose top
// object is not the kind its extension names, leaves the `File` without an object and with a
// status saying why, and such a file is never written over from here. Whole writes replace the
// file atomically.
//
// A file is created and written only where the writers' walk reaches it (win/path_walk.h): a
// symbolic link on the way, at the file's name or a folder's, that another user made or that
// sits in a folder others may change is never followed, and nothing is created or changed where
// it leads (FILE_LINK_AT_NAME); the user's own link in the user's own folder (a group kept on
// another disk) is followed. Reading follows links, as the system does.
#pragma once

#include "dravik/object.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>

enum FileStatus : int {
    FILE_OK = 0,
    FILE_NOT_FOUND = 1,
    FILE_READ_ERROR = 2,
    FILE_EMPTY = 3, // no bytes at all (a new journal)
    FILE_TRUNCATED = 4,
    FILE_BAD_LENGTH = 5, // a length or count that lies
    FILE_TOO_DEEP = 6,
    FILE_BAD_FIELDS = 7,
    FILE_WRONG_KIND = 8, // the top object is not the kind the file's extension names
    FILE_TOO_LARGE = 9,
    FILE_WRITE_ERROR = 10,
    FILE_LOCK_ERROR = 11,
    FILE_NO_OBJECT = 12,
    FILE_ACCESS_DENIED = 13, // the user may not write there
    FILE_NO_FOLDER = 14,     // the folder named is not there (any more)
    FILE_DISK_FULL = 15,
    FILE_LINK_AT_NAME = 16,  // a link on the way that the walk refuses: never written through
    FILE_NOT_THE_USERS = 17, // another user's file, or a hard link where others may write (win/file_kit.h)
};

// Reading modes.
inline constexpr int FILE_MODE_READ = 0;
// A missing or empty file is no error: the File starts empty and takes a top object (journals).
inline constexpr int FILE_MODE_CREATE = 1;
// The top object's own fields only, no children and no later records: enough to label a file.
inline constexpr int FILE_MODE_LABEL = 255;

// Larger files are refused rather than read into memory.
inline constexpr uint64_t kMaxObjectFileSize = 256u << 20;

// The type code a file's extension names (0 for other extensions).
uint32_t ObjectTypeForPath(const std::string& path);
// A short text for a status.
const char* FileStatusText(int status);
// Whether `status` says the file's own bytes are damaged or of another kind (not that reading,
// locking or writing failed): trying again changes nothing, and writing over it loses them.
bool IsDamagedFileStatus(int status);
// The status a failed lock, read or write answers for its errno: the causes an operator can act
// on get their own text (a link refused, a full disk, ...), anything else `otherwise`.
int FileStatusOfErrno(int error, int otherwise);

// Moves the file at `path` aside to a free name beside it ("<path>.old", then "<path>.old2"
// and on; `suffix` in place of ".old"), so a new file can take the name and the old one is kept
// whole; `keptAs` receives the new name. Answers a FileStatus.
int SetFileAside(const std::string& path, std::string* keptAs, const std::string& suffix = ".old");
// Puts a file set aside back under `path`, as nothing took its place. Answers a FileStatus; on
// failure `why` (when given) receives a sentence for the operator naming where the file is.
int PutFileBack(const std::string& keptAs, const std::string& path, std::string* why = nullptr);

// Writes `object` to `path` as a one-record file, under the file's lock, replacing it
// atomically. Answers a FileStatus.
int WriteObjectFile(const std::string& path, const Object& object);

class File {
public:
    // An empty record: given a path and an object it writes them when released.
    File() = default;
    // Reads `path`. `expectedType` 0 takes the kind from the extension.
    File(const std::string& path, int mode, uint32_t expectedType = 0);
    // Writes the object (atomically) when it was given one (SetObject) or told it changed
    // (SetModified), unless abandoned or detached.
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // (Re)reads the file; answers the status.
    int fread(int mode);
    int Status() const { return m_status; }
    Object* GetObject() const { return m_object; }
    // Gives the object to the record, which writes it when released.
    void SetObject(Object* object);
    // The object read was changed: write it on release (refused for a file not read whole).
    void SetModified();
    // The caller takes the object; nothing is written on release.
    Object* Detach();
    // Nothing is written on release.
    void abandon() { m_abandoned = true; }
    // Writes the object now; answers the status.
    int Save();
    // Appends `entry` as one record after the last whole record (writing the top object first
    // when the file is empty), under the file's advisory lock, and adds a copy to the top
    // object's list. The file as it stands on disk is not written over; a file damaged before
    // its end (see IsDamagedFileStatus) is refused.
    int Append(const Object& entry);
    // The advisory lock on the file, held between Lock and Unlock (Save and Append take it
    // themselves when it is not held).
    bool Lock();
    void Unlock();

    std::string m_path;
    Object* m_object = nullptr;
    // A last record was cut short and ignored.
    bool m_tornTail = false;

private:
    friend int WriteObjectFile(const std::string& path, const Object& object);
    // The file under the name, reached by the walk and locked; made (empty) when missing and
    // `create` is set, which `*made` tells. -1 with errno (ELOOP: a link the walk refused).
    int LockedFd(bool create, bool* made = nullptr);
    // Where an append goes in the locked file: after its last whole record, judged as a reader
    // judges the file (every record decoded); a file the reader cannot read answers why.
    int AppendEnd(const struct stat& info, off_t* end) const;
    // Where the whole records end, as last judged or written by any record of the process, so
    // an append need not walk a file it already knows; trusted only while the file is the
    // same one with the same size and times.
    void RememberEnd(off_t end, off_t size, const struct stat& info) const;
    bool KnownEnd(const struct stat& info, off_t* end) const;
    int m_status = FILE_NO_OBJECT;
    int m_mode = FILE_MODE_READ;
    uint32_t m_expectedType = 0;
    bool m_abandoned = false;
    bool m_writeOnRelease = true;
    int m_lockFd = -1;
    // The lock made the file (it was not there): a first save that fails removes it again.
    bool m_lockMadeFile = false;
};
