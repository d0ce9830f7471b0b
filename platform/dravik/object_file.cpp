#include "dravik/object_file.h"

#include "dravik/object_record.h"
#include "dravik/operator_notice.h"
#include "win/file_kit.h"
#include "win/user_folders.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <tuple>

namespace {

// Why the file the walk reached in the user's configuration or data folder is not the user's own,
// in words naming it and its owner; "" elsewhere, or for the user's own.
std::string NotTheUsersDocumentWords(const WalkedPath& reached) {
    const std::string folder = reached.FolderPath();
    for (const std::string& own : {UserDataFolder(), UserConfigFolder()})
        if (!own.empty() && (folder == own || folder.rfind(own + "/", 0) == 0)) {
            std::string why = NotTheUsersFileWords(reached);
            const std::string kept = ": it is left as it is";
            if (why.size() > kept.size() && why.compare(why.size() - kept.size(), kept.size(), kept) == 0)
                why.resize(why.size() - kept.size());
            return why;
        }
    return "";
}

struct ExtensionKind {
    const char* extension;
    uint32_t type;
};

constexpr ExtensionKind kExtensions[] = {
    {".qwg", OBJECT_TYPE_GROUP},  {".qws", OBJECT_TYPE_ROSTER}, {".qwe", OBJECT_TYPE_ROSTER},
    {".qwm", OBJECT_TYPE_ROSTER}, {".qwr", OBJECT_TYPE_RANGE},  {".qwa", OBJECT_TYPE_RANGE},
    {".qwv", OBJECT_TYPE_RANGE},  {".qwy", OBJECT_TYPE_RANGE},  {".qww", OBJECT_TYPE_RANGE},
    {".qwc", OBJECT_TYPE_CHAN},   {".qxr", OBJECT_TYPE_ROOT},   {".qxs", OBJECT_TYPE_SYSTEM},
    {".qwj", OBJECT_TYPE_TRAY},
};

int StatusOfRecord(int recordStatus) {
    switch (recordStatus) {
    case RECORD_OK:
        return FILE_OK;
    case RECORD_TRUNCATED:
        return FILE_TRUNCATED;
    case RECORD_TOO_DEEP:
        return FILE_TOO_DEEP;
    case RECORD_BAD_FIELDS:
        return FILE_BAD_FIELDS;
    case RECORD_TOO_LARGE:
        return FILE_TOO_LARGE;
    default:
        return FILE_BAD_LENGTH;
    }
}

bool KindMatches(uint32_t expected, uint32_t actual) {
    if (expected == 0 || expected == actual) return true;
    // Channel files hold either kind of channel.
    return expected == OBJECT_TYPE_CHAN && actual == OBJECT_TYPE_CHAN_ALT;
}

uint32_t Read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Walks a file's bytes as a reader takes them: the top record (its own fields only for a
// label), then every later record decoded whole and added to the top object's list. A last
// record cut short is a torn tail, ignored (`*torn`); any other damage makes the whole file a
// damaged one. An append judges a file by this same walk, so a file the reader cannot read is
// never appended to or cut. `*top` receives the top object, `*end` where the whole records end.
int WalkRecords(const uint8_t* data, size_t size, bool labelOnly, uint32_t expectedType,
                std::unique_ptr<Object>* top, size_t* end, bool* torn) {
    *torn = false;
    // The objects of one file share a budget: tiny records would otherwise take many times the
    // file's size in memory.
    RecordBudget budget = RecordBudgetFor(size);
    DecodedRecord first = DecodeRecord(data, size, labelOnly, 0, &budget);
    std::unique_ptr<Object> object(first.object);
    if (first.status != RECORD_OK) return StatusOfRecord(first.status);
    if (!KindMatches(expectedType, object->m_type)) return FILE_WRONG_KIND;
    size_t at = first.used;
    if (!labelOnly) {
        while (at < size) {
            DecodedRecord entry = DecodeRecord(data + at, size - at, false, 0, &budget);
            if (entry.status == RECORD_TRUNCATED) {
                if (!IsCutShortRecord(data + at, size - at)) return FILE_BAD_LENGTH;
                *torn = true;
                break;
            }
            if (entry.status != RECORD_OK) return StatusOfRecord(entry.status);
            std::unique_ptr<Object> owned(entry.object);
            try {
                object->AddObject(owned.get(), 1);
            } catch (const std::bad_alloc&) {
                return FILE_TOO_LARGE;
            }
            owned.release();
            at += entry.used;
        }
    }
    *end = at;
    *top = std::move(object);
    return FILE_OK;
}

// The first record of a file only (what a label needs), without reading the rest.
bool ReadFirstRecord(const std::string& path, std::string& bytes) {
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return false;
    uint8_t header[kRecordHeaderSize];
    const ssize_t got = pread(fd, header, sizeof header, 0);
    bool ok = got >= 0;
    if (ok) {
        bytes.assign(reinterpret_cast<const char*>(header), size_t(got));
        if (got == ssize_t(sizeof header)) {
            struct stat info;
            const uint64_t length = Read32(header + 6);
            ok = ::fstat(fd, &info) == 0;
            // A length the file cannot hold is left for the decoder to refuse.
            if (ok && length <= uint64_t(info.st_size) - sizeof header) {
                bytes.resize(sizeof header + length);
                ok = pread(fd, bytes.data() + sizeof header, length, sizeof header) == ssize_t(length);
            }
        }
    }
    ::close(fd);
    return ok;
}

bool WriteAllAt(int fd, const std::string& bytes, off_t at) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, at + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

uint32_t ObjectTypeForPath(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return 0;
    for (const ExtensionKind& e : kExtensions)
        if (strcasecmp(path.c_str() + dot, e.extension) == 0) return e.type;
    return 0;
}

const char* FileStatusText(int status) {
    static const char* const texts[] = {
        "read",
        "file not found",
        "file cannot be read",
        "file is empty",
        "file is cut short",
        "a length in the file is wrong",
        "objects nested too deep",
        "an object's fields are damaged",
        "the file holds another kind of object",
        "file is too large",
        "file cannot be written",
        "file is locked",
        "no object",
        "permission denied",
        "the folder is not there",
        "no space left on device",
        "a symbolic link on the way to the file could be someone else's, and is not followed",
        "the file is not the user's own",
    };
    return status >= 0 && status < int(std::size(texts)) ? texts[status] : "unknown status";
}

bool IsDamagedFileStatus(int status) {
    return status == FILE_TRUNCATED || status == FILE_BAD_LENGTH || status == FILE_TOO_DEEP ||
           status == FILE_BAD_FIELDS || status == FILE_WRONG_KIND;
}

int FileStatusOfErrno(int error, int otherwise) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return FILE_ACCESS_DENIED;
    case ENOENT:
    case ENOTDIR:
        return FILE_NO_FOLDER;
    case ENOSPC:
    case EDQUOT:
        return FILE_DISK_FULL;
    case EFBIG:
        return FILE_TOO_LARGE;
    case ELOOP:
        return FILE_LINK_AT_NAME;
    default:
        return otherwise;
    }
}

File::File(const std::string& path, int mode, uint32_t expectedType) : m_path(path) {
    m_expectedType = expectedType ? expectedType : ObjectTypeForPath(path);
    fread(mode);
}

File::~File() {
    if (!m_abandoned && m_writeOnRelease && m_object && !m_path.empty()) Save();
    Unlock();
    delete m_object;
}

int File::fread(int mode) {
    m_mode = mode;
    delete m_object;
    m_object = nullptr;
    m_tornTail = false;
    // A file only read is not written back on release (SetModified asks for it): another
    // window may have appended to it meanwhile.
    m_writeOnRelease = false;

    // Only a regular file is read: a device or a FIFO named here (a received list's slot, say)
    // would be read without end or hold the program.
    struct stat info;
    WalkedPath reached;
    int fd = OpenRegularFile(m_path, O_RDONLY, 0, &reached);
    // A document in the user's own folders is at a name the program chose (a radio's scan list,
    // its group): one that is not the user's own there was put by someone else, and is taken as
    // absent, the operator told whose it is.
    if (fd >= 0)
        if (std::string why = NotTheUsersDocumentWords(reached); !why.empty()) {
            ::close(fd);
            fd = -1;
            errno = ENOENT;
            TellOperatorOnce("not the user's document:" + reached.Path(), "Files",
                             "The program does not read " + why +
                                 ".\n\nIt goes on as if the file were not there.");
        }
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        m_status = errno == ENOENT ? FILE_NOT_FOUND : FILE_READ_ERROR;
        if (fd >= 0) ::close(fd);
        if (m_status == FILE_NOT_FOUND && mode == FILE_MODE_CREATE) m_writeOnRelease = true;
        return m_status;
    }
    // What the reader cannot hold is refused here, before the file is read: past the size
    // bound from its size alone, and a file whose objects would pass their memory budget from
    // its records' headers.
    const bool tooLarge =
        uint64_t(info.st_size) > kMaxObjectFileSize ||
        (mode != FILE_MODE_LABEL &&
         RecordsSurelyExceed(fd, uint64_t(info.st_size), RecordBudgetFor(size_t(info.st_size))));
    ::close(fd);
    if (tooLarge) return m_status = FILE_TOO_LARGE;
    std::string bytes;
    try {
        if (!(mode == FILE_MODE_LABEL ? ReadFirstRecord(m_path, bytes)
                                      : ReadWholeFile(m_path, bytes, size_t(kMaxObjectFileSize))))
            return m_status = errno == EFBIG ? FILE_TOO_LARGE : FILE_READ_ERROR;
    } catch (const std::bad_alloc&) {
        return m_status = FILE_TOO_LARGE;
    }
    if (bytes.empty()) {
        m_status = FILE_EMPTY;
        if (mode == FILE_MODE_CREATE) m_writeOnRelease = true;
        return m_status;
    }

    std::unique_ptr<Object> object;
    size_t end = 0;
    const int status = WalkRecords(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                   mode == FILE_MODE_LABEL, m_expectedType, &object, &end, &m_tornTail);
    if (status != FILE_OK) return m_status = status;
    if (mode != FILE_MODE_LABEL) RememberEnd(off_t(end), off_t(bytes.size()), info);
    m_object = object.release();
    return m_status = FILE_OK;
}

void File::SetObject(Object* object) {
    if (object != m_object) delete m_object;
    m_object = object;
    m_writeOnRelease = true;
    m_status = FILE_OK;
}

namespace {

// Where a file's whole records end, as this program last judged or wrote it, by file (device
// and inode) and the kind read from it. Shared by every record of the process: the journal
// view opens the day's journal afresh for each entry. A file whose size or times differ from
// those seen then was changed by someone else and is walked again.
struct KnownFileEnd {
    off_t end = 0;
    off_t size = 0;
    struct timespec modified {};
    struct timespec changed {};
};

using FileKey = std::tuple<dev_t, ino_t, uint32_t>;

std::mutex& KnownEndsLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::map<FileKey, KnownFileEnd>& KnownEnds() {
    static auto* ends = new std::map<FileKey, KnownFileEnd>;
    return *ends;
}

// Files the program appends to at once are few: past this many, the table starts again.
constexpr size_t kMaxKnownEnds = 64;

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

void File::RememberEnd(off_t end, off_t size, const struct stat& info) const {
    const std::lock_guard<std::mutex> hold(KnownEndsLock());
    auto& ends = KnownEnds();
    if (ends.size() >= kMaxKnownEnds) ends.clear();
    ends[FileKey(info.st_dev, info.st_ino, m_expectedType)] = {end, size, info.st_mtim, info.st_ctim};
}

bool File::KnownEnd(const struct stat& info, off_t* end) const {
    const std::lock_guard<std::mutex> hold(KnownEndsLock());
    auto& ends = KnownEnds();
    const auto known = ends.find(FileKey(info.st_dev, info.st_ino, m_expectedType));
    if (known == ends.end()) return false;
    if (info.st_size != known->second.size || !SameTime(info.st_mtim, known->second.modified) ||
        !SameTime(info.st_ctim, known->second.changed)) {
        ends.erase(known);
        return false;
    }
    *end = known->second.end;
    return true;
}

void File::SetModified() {
    // A file not read whole (or read for a label only) is never written over.
    if (m_object && m_mode != FILE_MODE_LABEL && !m_tornTail) m_writeOnRelease = true;
}

Object* File::Detach() {
    Object* object = m_object;
    m_object = nullptr;
    m_writeOnRelease = false;
    return object;
}

int File::LockedFd(bool create, bool* made) {
    if (made) *made = false;
    // Files are written only where the walk reaches them: whoever may write a folder on the way
    // could have put a link there, leading to a file of the user's or to a place the user may
    // write.
    // A writer may have replaced the file while we waited: lock the file the path names now.
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool making = false;
        WalkedPath at;
        int fd = OpenRegularFile(m_path, O_RDWR, 0666, &at);
        if (fd < 0 && errno == ENOENT && create && at.Folder() >= 0) {
            // Only a name nobody holds is made: a link put there meanwhile refuses it.
            fd = OpenRegularFile(m_path, O_RDWR | O_CREAT | O_EXCL, 0666, &at);
            if (fd < 0 && errno == EEXIST) continue;
            making = fd >= 0;
        }
        if (fd < 0) return -1;
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd);
                return -1;
            }
        }
        struct stat opened, named;
        if (::fstat(fd, &opened) == 0 &&
            ::fstatat(at.Folder(), at.Name().c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            opened.st_ino == named.st_ino && opened.st_dev == named.st_dev) {
            if (made) *made = making;
            return fd;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

bool File::Lock() {
    if (m_lockFd >= 0) return true;
    m_lockFd = LockedFd(true, &m_lockMadeFile);
    return m_lockFd >= 0;
}

void File::Unlock() {
    if (m_lockFd >= 0) ::close(m_lockFd);
    m_lockFd = -1;
    m_lockMadeFile = false;
}

int SetFileAside(const std::string& path, std::string* keptAs, const std::string& suffix) {
    for (int number = 1; number < 1000; ++number) {
        const std::string aside = path + suffix + (number > 1 ? std::to_string(number) : std::string());
        // A name taken, even in the moment before the move, is passed over, never replaced.
        if (!RenameWithoutReplacing(path, aside)) {
            if (errno == EEXIST) continue;
            return FileStatusOfErrno(errno, FILE_WRITE_ERROR);
        }
        if (keptAs) *keptAs = aside;
        return FILE_OK;
    }
    return FILE_WRITE_ERROR;
}

int PutFileBack(const std::string& keptAs, const std::string& path, std::string* why) {
    if (RenameFile(keptAs, path)) return FILE_OK;
    const int error = errno;
    if (why)
        *why = "The file that was under the name could not be put back (" +
               std::string(std::strerror(error)) + "): it is kept as \"" + keptAs + "\".";
    return FileStatusOfErrno(error, FILE_WRITE_ERROR);
}

int WriteObjectFile(const std::string& path, const Object& object) {
    File writer;
    writer.m_path = path;
    if (!writer.Lock()) return FileStatusOfErrno(errno, FILE_LOCK_ERROR);
    std::string bytes;
    EncodeRecord(object, &bytes);
    if (WriteFileAtomically(path, bytes)) return FILE_OK;
    const int status = FileStatusOfErrno(errno, FILE_WRITE_ERROR);
    // The lock made the file this save was to create: a failed first save leaves no empty
    // file behind under the new name (unless someone has written it meanwhile).
    struct stat locked, named;
    WalkedPath at;
    if (writer.m_lockMadeFile && ::fstat(writer.m_lockFd, &locked) == 0 && locked.st_size == 0 &&
        WalkPath(path, &at) && ::fstatat(at.Folder(), at.Name().c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_ino == locked.st_ino && named.st_dev == locked.st_dev)
        ::unlinkat(at.Folder(), at.Name().c_str(), 0);
    return status;
}

int File::Save() {
    if (!m_object || m_path.empty()) return FILE_NO_OBJECT;
    // Locks belong to open files: a second lock of our own would wait for this one.
    const bool held = m_lockFd >= 0;
    Unlock();
    const int status = WriteObjectFile(m_path, *m_object);
    // A lock held before now lies on the file just replaced: take the new one's.
    if (held) Lock();
    if (status != FILE_OK) return status;
    m_tornTail = false;
    m_writeOnRelease = false;
    return FILE_OK;
}

int File::AppendEnd(const struct stat& info, off_t* end) const {
    if (info.st_size == 0) {
        *end = 0;
        return FILE_OK;
    }
    if (uint64_t(info.st_size) > kMaxObjectFileSize ||
        RecordsSurelyExceed(m_lockFd, uint64_t(info.st_size), RecordBudgetFor(size_t(info.st_size))))
        return FILE_TOO_LARGE;
    std::string bytes;
    try {
        bytes.resize(size_t(info.st_size));
    } catch (const std::bad_alloc&) {
        return FILE_TOO_LARGE;
    }
    if (pread(m_lockFd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) return FILE_READ_ERROR;
    std::unique_ptr<Object> top;
    size_t whole = 0;
    bool torn = false;
    const int status = WalkRecords(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false,
                                   m_expectedType, &top, &whole, &torn);
    *end = off_t(whole);
    return status;
}

int File::Append(const Object& entry) {
    if (m_path.empty()) return FILE_NO_OBJECT;
    const bool held = m_lockFd >= 0;
    if (!Lock()) return FileStatusOfErrno(errno, FILE_LOCK_ERROR);
    int status = FILE_OK;
    struct stat info;
    off_t end = 0;
    // A file unchanged since the program last read it whole or appended to it need not be
    // walked again: only a file changed by someone else is judged afresh.
    if (::fstat(m_lockFd, &info) != 0)
        status = FILE_READ_ERROR;
    else if (!KnownEnd(info, &end))
        status = AppendEnd(info, &end);
    if (status == FILE_OK) {
        std::string bytes;
        if (end > 0 && !m_object) {
            // The file holds something this record could not read (or another kind).
            status = m_status == FILE_OK ? FILE_NO_OBJECT : m_status;
        } else if (end == 0) {
            // A new file begins with its top object.
            if (m_object)
                EncodeRecord(*m_object, &bytes);
            else
                status = FILE_NO_OBJECT;
        }
        if (status == FILE_OK) {
            EncodeRecord(entry, &bytes);
            if (!WriteAllAt(m_lockFd, bytes, end) || ::ftruncate(m_lockFd, end + off_t(bytes.size())) != 0 ||
                ::fdatasync(m_lockFd) != 0) {
                status = FileStatusOfErrno(errno, FILE_WRITE_ERROR);
                // What part of the record reached the disk goes again: the file ends on its
                // last whole record, as it did before.
                if (::ftruncate(m_lockFd, end) == 0) ::fdatasync(m_lockFd);
            } else if (::fstat(m_lockFd, &info) == 0)
                RememberEnd(end + off_t(bytes.size()), end + off_t(bytes.size()), info);
        }
    }
    if (!held) Unlock();
    if (status == FILE_OK && m_object) {
        m_object->AddObject(entry.clone(), 1);
        // Disk and memory agree again: nothing left to write on release.
        m_writeOnRelease = false;
        m_tornTail = false;
    }
    return status;
}
